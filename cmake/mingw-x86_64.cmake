# Cross build for 64-bit Windows with the posix-threads MinGW-w64 compiler.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(WT_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
