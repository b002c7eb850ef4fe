# The installed package as a host developer meets it: installed into a
# fresh prefix, its layout checked (no SDK beside the shipped libraries, the
# simulated one in its own folder with copies of what runs beside it; the
# binaries stripped, and on Windows each with its version resource), then
# the ten-line C host built with find_package and with pkg-config and run
# against the simulator folder, the installed idcard and Python example run
# there, and the bindings' files looked for. On the Windows build also a
# host linked by an MSVC-style linker (lld-link) through recogn.lib, and the
# CPack zip's contents; programs run under Wine there.
#
# cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DCC=... -DWINDOWS=ON|OFF
#       -DBITS=32|64 -DOBJDUMP=... -DVERSION=... -DSTRIPPED=0|1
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
  set(SIMDIR simulator)
  set(SDK termb.dll)
  set(EXE .exe)
  set(NAME_LINE_HEX 4e616d653a20c0eecbc4)  # "Name: 李四" in GBK
  set(SHIPPED bin/recogn.dll bin/el.dll bin/idcard.exe bin/idcardw.exe bin/recogn_helper.exe)
  set(SIMULATED simulator/termb.dll simulator/recogn.dll simulator/el.dll simulator/idcard.exe
    simulator/recogn_helper.exe)
  # The 64-bit package's recogn_helper.exe is the 32-bit helper, for a
  # 32-bit SDK; its own helper is recogn_helper64.exe.
  if(BITS EQUAL 64)
    list(APPEND SHIPPED bin/recogn_helper64.exe)
    list(APPEND SIMULATED simulator/recogn_helper64.exe)
  endif()
  expect_files(include/recogn.h ${SHIPPED} lib/recogn.dll.a lib/recogn.lib lib/recogn.def
    lib/pkgconfig/recogn.pc lib/cmake/recogn/recognConfig.cmake ${SIMULATED} USAGE.txt)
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
  foreach(entry ${SHIPPED} include/recogn.h lib/recogn.lib USAGE.txt ${SIMULATED} ${BINDING_FILES})
    expect_contains("the zip" "${listing}" "/${entry}")
  endforeach()
  string(REGEX MATCHALL "[^\n]*termb.dll" sdks "${listing}")
  list(LENGTH sdks count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the zip should hold the simulated SDK once, in simulator/: ${sdks}")
  endif()
else()
  set(LIBDIR lib)
  set(SIMDIR lib/recogn/simulator)
  set(SDK libtermb.so)
  set(EXE "")
  set(NAME_LINE_HEX 4e616d653a20e69d8ee59b9b)  # "Name: 李四" in UTF-8
  set(SHIPPED lib/librecogn.so lib/libel.so lib/recogn_helper bin/idcard)
  set(SIMULATED ${SIMDIR}/libtermb.so ${SIMDIR}/librecogn.so ${SIMDIR}/libel.so ${SIMDIR}/idcard
    ${SIMDIR}/recogn_helper)
  expect_files(include/recogn.h ${SHIPPED} lib/pkgconfig/recogn.pc lib/cmake/recogn/recognConfig.cmake
    ${SIMULATED})
  list(TRANSFORM BINDING_FILES PREPEND share/recogn/bindings/)
  expect_files(${BINDING_FILES})
  set(RPATH -Wl,-rpath,${PREFIX}/lib)
  # A host tried without a reader loads the simulator folder's recogn.
  set(RUN ${CMAKE_COMMAND} -E env TERMB_SIM_SCENARIO=${SCENARIOS}/resident-card.json
          EL_LOG=${WORK_DIR}/el.log LD_LIBRARY_PATH=${PREFIX}/${SIMDIR})
endif()
expect_files(${SIMDIR}/scenarios/resident-card.json)

# The simulated SDK is in its folder and nowhere else.
file(GLOB_RECURSE sdks RELATIVE ${PREFIX} ${PREFIX}/*${SDK})
if(NOT sdks STREQUAL "${SIMDIR}/${SDK}")
  message(FATAL_ERROR "the simulated SDK belongs in ${SIMDIR}/ alone, not: ${sdks}")
endif()

# Stripped, with a debug link to the build folder's debug/ (and on Windows
# a version resource naming the file, the product and the version).
function(utf16_hex text out)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "\\100" hex "${hex}")
  set(${out} ${hex} PARENT_SCOPE)
endfunction()
foreach(file IN LISTS SHIPPED SIMULATED)
  check(WHAT "objdump -h ${file}" COMMAND ${OBJDUMP} -h ${PREFIX}/${file} OUTPUT sections)
  if(STRIPPED)
    string(FIND "${sections}" ".debug_info" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} is not stripped:\n${sections}")
    endif()
    expect_contains("${file}'s sections" "${sections}" ".gnu_debuglink")
    # A library's debug file is named after the file its links lead to.
    file(REAL_PATH ${PREFIX}/${file} real)
    get_filename_component(name ${real} NAME)
    if(NOT EXISTS ${BUILD_DIR}/debug/${name}.debug)
      message(FATAL_ERROR "no debug information kept for ${file} in ${BUILD_DIR}/debug")
    endif()
  endif()
  if(WINDOWS)
    check(WHAT "objdump -p ${file}" COMMAND ${OBJDUMP} -p ${PREFIX}/${file} OUTPUT headers)
    expect_contains("${file}" "${headers}" "Resource Directory [.rsrc]")
    # Every file of the build's own bitness, PE32 or PE32+, but the 64-bit
    # package's 32-bit helper.
    get_filename_component(name ${file} NAME)
    if(BITS EQUAL 64 AND NOT name STREQUAL "recogn_helper.exe")
      expect_contains("${file}" "${headers}" "(PE32+)")
    else()
      expect_contains("${file}" "${headers}" "(PE32)")
    endif()
    file(READ ${PREFIX}/${file} binary HEX)
    get_filename_component(name ${file} NAME)
    foreach(text "ProductName" "recogn" "FileDescription" "FileVersion" "${VERSION}" "${name}")
      utf16_hex("${text}" hex)
      string(FIND "${binary}" "${hex}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${file}: no \"${text}\" in its version resource")
      endif()
    endforeach()
  endif()
endforeach()

# The shipped folder alone cannot read: it has no SDK.
set(RUN_SHIPPED ${RUN})
list(FILTER RUN_SHIPPED EXCLUDE REGEX "^LD_LIBRARY_PATH=")
execute_process(COMMAND ${RUN_SHIPPED} ${PREFIX}/bin/idcard${EXE} read RESULT_VARIABLE status
  OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "bin/idcard read without an SDK: status ${status}, not 2:\n${err}")
endif()
expect_contains("bin/idcard read" "${err}" "${SDK}")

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

# The hosts run from the simulator folder on Windows, beside its DLLs.
set(HOSTS ${HOST}/read_card${EXE} ${WORK_DIR}/pkg_config/read_card${EXE})
if(WINDOWS)
  file(COPY_FILE ${HOST}/read_card.exe ${PREFIX}/simulator/read_card_cmake.exe)
  file(COPY_FILE ${WORK_DIR}/pkg_config/read_card.exe ${PREFIX}/simulator/read_card.exe)
  set(HOSTS ${PREFIX}/simulator/read_card_cmake.exe ${PREFIX}/simulator/read_card.exe)

  # An MSVC-style link: clang for the MSVC target and lld-link, with no C
  # runtime, against lib/recogn.lib alone.
  find_program(CLANG clang)
  find_program(LLD_LINK lld-link)
  if(CLANG AND LLD_LINK)
    set(MSVC_HOST ${WORK_DIR}/msvc)
    file(MAKE_DIRECTORY ${MSVC_HOST})
    file(WRITE ${MSVC_HOST}/host.c [=[
#include "recogn.h"
/* 0 when the ID number (index 8 of table A) has its 18 digits. */
int __cdecl entry(void) {
    int status = 1;
    if (InitIdCard() != 0) return 2;
    if (ReadIdCard() == 0 && GetIdCardData(RECOGN_A_ID_NUMBER, 0) == 19) status = 0;
    DeinitIdCard();
    return status;
}
]=])
    if(BITS EQUAL 64)
      set(msvc_target x86_64-pc-windows-msvc)
      set(msvc_link -machine:x64)
    else()
      # /safeseh as Visual Studio's x86 projects link by default.
      set(msvc_target i686-pc-windows-msvc)
      set(msvc_link -machine:x86 -safeseh)
    endif()
    check(WHAT "compiling for the MSVC target" COMMAND ${CLANG} --target=${msvc_target} -ffreestanding
      -fno-stack-protector -I${PREFIX}/include -c ${MSVC_HOST}/host.c -o ${MSVC_HOST}/host.obj)
    check(WHAT "lld-link with recogn.lib" COMMAND ${LLD_LINK} -nologo ${msvc_link} -subsystem:console
      -entry:entry -nodefaultlib ${MSVC_HOST}/host.obj ${PREFIX}/lib/recogn.lib
      -out:${PREFIX}/simulator/msvc_host.exe)
    check(WHAT "running the MSVC-linked host" COMMAND ${RUN} ${PREFIX}/simulator/msvc_host.exe)
  else()
    message(STATUS "no clang and lld-link: the MSVC-style link is not tried")
  endif()
endif()
foreach(host IN LISTS HOSTS)
  check(WHAT "running ${host}" COMMAND ${RUN} ${host} OUTPUT out)
  # The host prints the library's text as it comes: GBK on Windows.
  file(READ ${WORK_DIR}/out.txt hex HEX)
  expect_contains(${host} "${hex}" "${NAME_LINE_HEX}")
  expect_contains(${host} "${out}" "ID number: 440304198506120035")
endforeach()
check(WHAT "running the simulator folder's idcard" COMMAND ${RUN} ${PREFIX}/${SIMDIR}/idcard${EXE} read OUTPUT out)
expect_contains("idcard" "${out}" "李四")
expect_contains("idcard" "${out}" "simulated reader")
if(NOT WINDOWS)
  # The Python example as installed, given the simulator folder.
  find_program(PYTHON python3 REQUIRED)
  check(WHAT "the installed Python example" OUTPUT out
    COMMAND ${RUN} ${PYTHON} ${PREFIX}/share/recogn/examples/python/read_card.py ${PREFIX}/${SIMDIR})
  expect_contains("the installed Python example" "${out}" "李四")
endif()
message(STATUS "the package installs, links and reads a card")
