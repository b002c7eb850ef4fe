# The 64-bit Windows build gives hosts exactly what the 32-bit one gives:
# for each example scenario, `idcard read --json --photo --fp` of both
# builds (each beside its own recogn, el and simulated SDK) must exit alike,
# print the same card (the same field texts) and write the same photo
# pixels and fingerprint bytes. Both run in this build's 64-bit Wine prefix,
# the 32-bit one as on 64-bit Windows. A third reading has this build's
# idcard and recogn beside the other build's SDK: the library meets an SDK
# it cannot load and reads through the helper of the SDK's bitness that
# this build ships (the other build's own), with the same results. Skipped
# when the other build has not been built.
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
file(MAKE_DIRECTORY ${WORK_DIR}/this ${WORK_DIR}/other ${WORK_DIR}/mixed ${WORK_DIR}/mixed_bin)

# This build's files with the other build's SDK: the helper that reaches it
# must be the other build's.
file(SHA256 ${BIN}/recogn_helper.exe shipped_helper)
file(SHA256 ${OTHER_BIN}/recogn_helper.exe other_helper)
if(NOT shipped_helper STREQUAL other_helper)
  message(FATAL_ERROR "${BIN}/recogn_helper.exe is not the other build's helper")
endif()
set(MIXED_BIN ${WORK_DIR}/mixed_bin)
file(COPY ${BIN}/idcard.exe ${BIN}/recogn.dll ${BIN}/el.dll ${BIN}/recogn_helper.exe ${OTHER_BIN}/termb.dll
  DESTINATION ${MIXED_BIN})
file(GLOB scenarios ${SCENARIOS}/*.json)
set(compared 0)
foreach(scenario IN LISTS scenarios)
  get_filename_component(name ${scenario} NAME_WE)
  read_card(this ${BIN} ${scenario})
  read_card(other ${OTHER_BIN} ${scenario})
  read_card(mixed ${MIXED_BIN} ${scenario})
  # Marked simulated as in-process too: the tool, which cannot load the
  # 32-bit SDK, tells the simulator by its export table.
  foreach(side other mixed)
    if(NOT this_status STREQUAL ${side}_status OR NOT this_out STREQUAL ${side}_out)
      message(FATAL_ERROR "${name}: the builds differ\n"
        "this build (${this_status}):\n${this_out}${this_err}\n${side} (${${side}_status}):\n${${side}_out}${${side}_err}")
    endif()
    foreach(file ${name}.bmp ${name}.fp)
      set(a ${WORK_DIR}/this/${file})
      set(b ${WORK_DIR}/${side}/${file})
      if(EXISTS ${a} AND NOT EXISTS ${b} OR EXISTS ${b} AND NOT EXISTS ${a})
        message(FATAL_ERROR "${name}: ${file} written by this build or ${side} only")
      endif()
      if(EXISTS ${a})
        file(SHA256 ${a} sum_a)
        file(SHA256 ${b} sum_b)
        if(NOT sum_a STREQUAL sum_b)
          message(FATAL_ERROR "${name}: ${file} differs between this build and ${side}")
        endif()
        math(EXPR compared "${compared} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()
if(compared EQUAL 0)
  message(FATAL_ERROR "no photo or fingerprint file was compared: the scenarios in ${SCENARIOS}?")
endif()
list(LENGTH scenarios count)
# The reads above went through the helper: the library's log says so.
file(READ ${WORK_DIR}/mixed/el.log mixed_log)
if(NOT mixed_log MATCHES "sdk is of another bitness, using the sdk helper"
   OR NOT mixed_log MATCHES "sdk helper chosen by the sdk's bitness: 32-bit, recogn_helper.exe")
  message(FATAL_ERROR "the mixed folder's reads did not go through the 32-bit helper:\n${mixed_log}")
endif()
# And the tool says so, with no word of a missing 64-bit SDK.
execute_process(COMMAND ${WINE_RUN} ${MIXED_BIN}/idcard.exe doctor WORKING_DIRECTORY ${MIXED_BIN}
  OUTPUT_VARIABLE doctor_out ERROR_VARIABLE doctor_err)
if(NOT doctor_out MATCHES "a 32-bit SDK, which this 64-bit recogn runs in [^\n]*recogn_helper.exe \\(32-bit\\)"
   OR doctor_out MATCHES "needs a 64-bit")
  message(FATAL_ERROR "idcard doctor beside the 32-bit SDK:\n${doctor_out}${doctor_err}")
endif()
message(STATUS "${count} scenarios read alike by both builds and through the helper, "
  "${compared} photo and fingerprint files the same")
