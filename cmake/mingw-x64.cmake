# Cross build for 64-bit Windows with Debian's mingw-w64 compilers (the win32 thread model, whose runtime
# needs nothing that older Windows lacks). Tests and tools run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ZEPHALIN_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
