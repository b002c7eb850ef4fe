# Cross-compiles the 32-bit Windows DLLs with mingw-w64.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(RECOGN_MINGW_TARGET i686-w64-mingw32)
set(RECOGN_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
