# Cross build for 32-bit Windows with Debian's mingw-w64 compilers (win32 thread model). The instruction
# set (SSE2 or none) is chosen by the preset through ZEPHALIN_ARCH_FLAGS.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZEPHALIN_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
