# The installed package as a host developer meets it: installed into a
# fresh prefix, its layout checked, the simulated SDK put beside the
# library (where the vendor's goes), then the ten-line C host built with
# find_package and with pkg-config and run, the installed idcard and Python
# example run, and the bindings' files looked for.
# On the Windows build also the CPack zip's contents; programs run under
# Wine there.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCC=... -DWINDOWS=ON|OFF
#       [-DTOOLCHAIN=... -DWINE_RUN=...] -P package_test.cmake
cmake_minimum_required(VERSION 3.25)

function(check)
  cmake_parse_arguments(R "" "WHAT;OUTPUT" "COMMAND" ${ARGN})
  execute_process(COMMAND ${R_COMMAND} RESULT_VARIABLE status
    OUTPUT_FILE ${WORK_DIR}/out.txt ERROR_FILE ${WORK_DIR}/err.txt)
  file(READ ${WORK_DIR}/out.txt out)
  file(READ ${WORK_DIR}/err.txt err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${R_WHAT} failed (${status}):\n${out}\n${err}")
  endif()
  if(R_OUTPUT)
    set(${R_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

function(expect_files)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${PREFIX}/${file})
      message(FATAL_ERROR "the package lacks ${file}")
    endif()
  endforeach()
endfunction()

function(expect_contains what text part)
  string(FIND "${text}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: \"${part}\" not in:\n${text}")
  endif()
endfunction()

set(PREFIX ${WORK_DIR}/prefix)
set(SCENARIOS ${SOURCE_DIR}/examples/scenarios)
# The wrapper of each language and its example, below the bindings folder.
set(BINDING_FILES dotnet/Recogn.cs dotnet/ReadCard.cs java/recogn/IdCardReader.java java/ReadCard.java
  pascal/recogn.pas pascal/readcard.dpr)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
check(WHAT "cmake --install" COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

if(WINDOWS)
  set(LIBDIR bin)
  set(SDK termb.dll)
  set(EXE .exe)
  set(NAME_LINE_HEX 4e616d653a20c0eecbc4)  # "Name: 李四" in GBK
  expect_files(include/recogn.h bin/recogn.dll bin/el.dll bin/idcard.exe lib/recogn.dll.a
    lib/pkgconfig/recogn.pc lib/cmake/recogn/recognConfig.cmake simulator/termb.dll USAGE.txt)
  set(SIMULATOR ${PREFIX}/simulator/termb.dll)
  list(TRANSFORM BINDING_FILES PREPEND bindings/)
  expect_files(${BINDING_FILES})
  # Windows paths for the programs under Wine.
  string(REPLACE "/" "\\" SCENARIO "Z:${SCENARIOS}/resident-card.json")
  set(RUN ${CMAKE_COMMAND} -E env RECOGN_BUILD_DIR=${BUILD_DIR} TERMB_SIM_SCENARIO=${SCENARIO}
          EL_LOG=Z:${WORK_DIR}/el.log ${WINE_RUN})

  check(WHAT "cpack" COMMAND ${CMAKE_COMMAND} -E chdir ${BUILD_DIR}
    cpack -G ZIP -B ${WORK_DIR}/cpack)
  file(GLOB zip ${WORK_DIR}/cpack/*.zip)
  check(WHAT "listing the zip" COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} OUTPUT listing)
  foreach(entry bin/recogn.dll bin/el.dll bin/idcard.exe include/recogn.h USAGE.txt
                simulator/termb.dll ${BINDING_FILES})
    expect_contains("the zip" "${listing}" "/${entry}")
  endforeach()
  string(FIND "${listing}" "bin/termb.dll" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the zip has the simulated SDK beside recogn.dll")
  endif()
else()
  set(LIBDIR lib)
  set(SDK libtermb.so)
  set(EXE "")
  set(NAME_LINE_HEX 4e616d653a20e69d8ee59b9b)  # "Name: 李四" in UTF-8
  expect_files(include/recogn.h lib/librecogn.so lib/libel.so bin/idcard lib/pkgconfig/recogn.pc
    lib/cmake/recogn/recognConfig.cmake lib/recogn/simulator/libtermb.so)
  set(SIMULATOR ${PREFIX}/lib/recogn/simulator/libtermb.so)
  list(TRANSFORM BINDING_FILES PREPEND share/recogn/bindings/)
  expect_files(${BINDING_FILES})
  set(RPATH -Wl,-rpath,${PREFIX}/lib)
  set(RUN ${CMAKE_COMMAND} -E env TERMB_SIM_SCENARIO=${SCENARIOS}/resident-card.json
          EL_LOG=${WORK_DIR}/el.log)
endif()
if(EXISTS ${PREFIX}/${LIBDIR}/${SDK})
  message(FATAL_ERROR "the simulated SDK was installed beside the library")
endif()
# Deployed as on a host's machine: the SDK beside the library.
file(COPY ${SIMULATOR} DESTINATION ${PREFIX}/${LIBDIR})

# find_package(recogn).
set(HOST ${WORK_DIR}/find_package)
if(WINDOWS)
  set(CONFIGURE -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -Drecogn_DIR=${PREFIX}/lib/cmake/recogn)
else()
  set(CONFIGURE -DCMAKE_PREFIX_PATH=${PREFIX})
endif()
check(WHAT "configuring the example host" COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/c -B ${HOST}
  ${CONFIGURE} -DCMAKE_C_FLAGS=-Wall\ -Wextra\ -Werror)
check(WHAT "building the example host" COMMAND ${CMAKE_COMMAND} --build ${HOST})

# pkg-config.
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/lib/pkgconfig)
check(WHAT "pkg-config" COMMAND pkg-config --cflags --libs recogn OUTPUT flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
file(MAKE_DIRECTORY ${WORK_DIR}/pkg_config)
check(WHAT "building with pkg-config" COMMAND ${CC} -Wall -Wextra -Werror
  ${SOURCE_DIR}/examples/c/read_card.c ${flags} ${RPATH}
  -o ${WORK_DIR}/pkg_config/read_card${EXE})

# The hosts run beside the DLLs on Windows, as programs there do.
set(HOSTS ${HOST}/read_card${EXE} ${WORK_DIR}/pkg_config/read_card${EXE})
if(WINDOWS)
  file(COPY ${HOST}/read_card.exe DESTINATION ${PREFIX}/bin/find_package)
  file(COPY ${PREFIX}/bin/recogn.dll ${PREFIX}/bin/el.dll ${PREFIX}/bin/termb.dll
    DESTINATION ${PREFIX}/bin/find_package)
  file(COPY ${WORK_DIR}/pkg_config/read_card.exe DESTINATION ${PREFIX}/bin)
  set(HOSTS ${PREFIX}/bin/find_package/read_card.exe ${PREFIX}/bin/read_card.exe)
endif()
foreach(host IN LISTS HOSTS)
  check(WHAT "running ${host}" COMMAND ${RUN} ${host} OUTPUT out)
  # The host prints the library's text as it comes: GBK on Windows.
  file(READ ${WORK_DIR}/out.txt hex HEX)
  expect_contains(${host} "${hex}" "${NAME_LINE_HEX}")
  expect_contains(${host} "${out}" "ID number: 440304198506120035")
endforeach()
check(WHAT "running the installed idcard" COMMAND ${RUN} ${PREFIX}/bin/idcard${EXE} read OUTPUT out)
expect_contains("idcard" "${out}" "李四")
if(NOT WINDOWS)
  # The Python example as installed, run with no argument: it finds lib/.
  find_program(PYTHON python3 REQUIRED)
  check(WHAT "the installed Python example" OUTPUT out
    COMMAND ${RUN} ${PYTHON} ${PREFIX}/share/recogn/examples/python/read_card.py)
  expect_contains("the installed Python example" "${out}" "李四")
endif()
message(STATUS "the package installs, links and reads a card")
