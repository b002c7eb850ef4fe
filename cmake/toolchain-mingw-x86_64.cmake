# Cross-compiles the 64-bit Windows DLLs with mingw-w64, for 64-bit hosts.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(RECOGN_MINGW_TARGET x86_64-w64-mingw32)
set(RECOGN_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
