# What both mingw toolchains share: the compilers, the search paths and Wine as the way to run what is
# built (CTest puts it before every test command that is a target of this build).
set(CMAKE_C_COMPILER ${ZEPHALIN_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${ZEPHALIN_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${ZEPHALIN_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${ZEPHALIN_MINGW_PREFIX}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${ZEPHALIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine/run.sh)
