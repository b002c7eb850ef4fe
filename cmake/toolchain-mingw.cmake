# What the two Windows toolchains share: mingw-w64's -posix compilers for
# RECOGN_MINGW_TARGET (the -win32 flavour has no std::thread or std::mutex),
# the runtime linked in, and the test programs run under Wine in a prefix of
# RECOGN_WINE_ARCH. toolchain-mingw-i686.cmake and -x86_64.cmake set both.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${RECOGN_MINGW_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RECOGN_MINGW_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${RECOGN_MINGW_TARGET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${RECOGN_MINGW_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Ship no mingw runtime DLL: everything but the system DLLs is linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine. cmake/wine-server and cmake/wine-run read
# the prefix's architecture (WINEARCH) from the build's cache: a 32-bit
# build keeps a 32-bit prefix even where 64-bit Wine is installed too.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run")
set(RECOGN_WINE_ARCH ${RECOGN_WINE_ARCH} CACHE STRING "WINEARCH of the build's Wine prefix" FORCE)
