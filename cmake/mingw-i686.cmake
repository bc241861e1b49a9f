# Cross build for 32-bit Windows with the posix-threads MinGW-w64 compiler
# (the win32-threads one has no std::mutex, which the logger needs).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(WT_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
