# What both cross builds share; the width's file sets WT_TRIPLET first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER   ${WT_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${WT_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER  ${WT_TRIPLET}-windres)
set(CMAKE_OBJDUMP      ${WT_TRIPLET}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${WT_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Wine, through the launcher that starts a program again when Wine failed to
# start it at all.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-launch.sh)
