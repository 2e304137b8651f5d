# Cross-compiles for Windows with Debian's mingw-w64 (i686, POSIX thread model).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMVEX_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
