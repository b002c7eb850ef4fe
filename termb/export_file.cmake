# cmake -DINPUT=<preprocessed exports.in> -DOUTPUT=<.def or .map> [-DOMIT=<entry point>] -P export_file.cmake
#
# Lays out the preprocessed export list one entry a line, as exports.in
# marks them, without the entry point OMIT (a variant's missing one).
# Whatever the preprocessor wrote before the first TERMB_LINE (the list
# header's own declarations) is not part of the file.
file(READ ${INPUT} text)
string(FIND "${text}" "TERMB_LINE" start)
if(start LESS 0)
  message(FATAL_ERROR "${INPUT}: no export lines")
endif()
string(SUBSTRING "${text}" ${start} -1 text)
# CMake's list separator kept out of the text until the end.
string(REPLACE ";" " <semicolon>" text "${text}")
string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
string(REPLACE "TERMB_LINE" ";" lines "${text}")

set(out "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  string(REGEX REPLACE " *@ *" "@" line "${line}")
  string(REGEX REPLACE " *<semicolon>" "<semicolon>" line "${line}")
  set(indent "")
  set(body "${line}")
  while(body MATCHES "^TERMB_INDENT (.*)$")
    set(body "${CMAKE_MATCH_1}")
    string(APPEND indent "  ")
  endwhile()
  if(body MATCHES "@" AND NOT body MATCHES "^[A-Za-z0-9_]+ = [A-Za-z0-9_]+@[0-9]+$")
    message(FATAL_ERROR "${INPUT}: '${body}' has a kind of call with no argument size (exports.in)")
  endif()
  string(REGEX MATCH "^[A-Za-z0-9_]+" name "${body}")
  if(NOT "${OMIT}" STREQUAL "" AND name STREQUAL OMIT)
    continue()
  endif()
  string(APPEND out "${indent}${body}\n")
endforeach()
string(REPLACE "<semicolon>" ";" out "${out}")
file(WRITE ${OUTPUT} "${out}")
