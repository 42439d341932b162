# The product is built with the win32 thread model, so nothing of it needs
# winpthread. GoogleTest needs std::mutex, which this GCC offers only with
# the posix thread model; the test builds therefore use that variant, always
# linked statically. A build without tests is the product's build.
if(NOT KORVANE_MINGW_THREADS)
  if(DEFINED KORVANE_TESTS AND NOT KORVANE_TESTS)
    set(KORVANE_MINGW_THREADS win32)
  else()
    set(KORVANE_MINGW_THREADS posix)
  endif()
  set(KORVANE_MINGW_THREADS ${KORVANE_MINGW_THREADS} CACHE STRING "mingw-w64 thread model: win32 or posix")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_MINGW_THREADS)
set(CMAKE_C_COMPILER ${KORVANE_MINGW_TRIPLE}-gcc-${KORVANE_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${KORVANE_MINGW_TRIPLE}-g++-${KORVANE_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${KORVANE_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KORVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
