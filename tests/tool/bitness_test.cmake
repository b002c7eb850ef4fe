# The 64-bit Windows build gives hosts exactly what the 32-bit one gives:
# for each example scenario, `idcard read --json --photo --fp` of both
# builds (each beside its own recogn, el and simulated SDK) must exit alike,
# print the same card (the same field texts) and write the same photo
# pixels and fingerprint bytes. Both run in this build's 64-bit Wine prefix,
# the 32-bit one as on 64-bit Windows. Skipped when the other build has not
# been built.
#
# cmake -DBIN=<this build's bin> -DOTHER_BIN=<the other build's bin>
#       -DSCENARIOS=<folder> -DWORK_DIR=<folder> -DWINE_RUN=<wine-run> -P bitness_test.cmake
cmake_minimum_required(VERSION 3.25)

if(NOT EXISTS ${OTHER_BIN}/idcard.exe)
  message(STATUS "skipped: no other Windows build in ${OTHER_BIN} to compare with")
  return()
endif()

function(windows_path path out)
  string(REPLACE "/" "\\" path "Z:${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Runs one build's idcard on a scenario into WORK_DIR/<side>/.
function(read_card side bin scenario)
  get_filename_component(name ${scenario} NAME_WE)
  set(dir ${WORK_DIR}/${side})
  windows_path(${scenario} scenario_w)
  windows_path(${dir}/${name}.bmp photo)
  windows_path(${dir}/${name}.fp fingerprint)
  windows_path(${dir}/el.log log)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TERMB_SIM_SCENARIO=${scenario_w} EL_LOG=${log}
      ${WINE_RUN} ${bin}/idcard.exe read --json --photo ${photo} --fp ${fingerprint}
    WORKING_DIRECTORY ${bin} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # The files' own folder is the one difference the output may show.
  windows_path(${dir} dir_w)
  string(REPLACE "${dir_w}" "<out>" out "${out}")
  string(REPLACE "${dir_w}" "<out>" err "${err}")
  string(REPLACE "\\" "\\\\" dir_json "${dir_w}")
  string(REPLACE "${dir_json}" "<out>" out "${out}")
  set(${side}_status ${status} PARENT_SCOPE)
  set(${side}_out "${out}" PARENT_SCOPE)
  set(${side}_err "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/this ${WORK_DIR}/other)
file(GLOB scenarios ${SCENARIOS}/*.json)
set(compared 0)
foreach(scenario IN LISTS scenarios)
  get_filename_component(name ${scenario} NAME_WE)
  read_card(this ${BIN} ${scenario})
  read_card(other ${OTHER_BIN} ${scenario})
  if(NOT this_status STREQUAL other_status OR NOT this_out STREQUAL other_out)
    message(FATAL_ERROR "${name}: the builds differ\n"
      "this build (${this_status}):\n${this_out}${this_err}\nthe other (${other_status}):\n${other_out}${other_err}")
  endif()
  foreach(file ${name}.bmp ${name}.fp)
    set(a ${WORK_DIR}/this/${file})
    set(b ${WORK_DIR}/other/${file})
    if(EXISTS ${a} AND NOT EXISTS ${b} OR EXISTS ${b} AND NOT EXISTS ${a})
      message(FATAL_ERROR "${name}: ${file} written by one build only")
    endif()
    if(EXISTS ${a})
      file(SHA256 ${a} sum_a)
      file(SHA256 ${b} sum_b)
      if(NOT sum_a STREQUAL sum_b)
        message(FATAL_ERROR "${name}: ${file} differs between the builds")
      endif()
      math(EXPR compared "${compared} + 1")
    endif()
  endforeach()
endforeach()
if(compared EQUAL 0)
  message(FATAL_ERROR "no photo or fingerprint file was compared: the scenarios in ${SCENARIOS}?")
endif()
list(LENGTH scenarios count)
message(STATUS "${count} scenarios read alike by both builds, ${compared} photo and fingerprint files the same")
