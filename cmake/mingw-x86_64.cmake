# Cross build for 64-bit Windows: the same sources, run by the tests under
# bookworm's wine64 (Wine 8, which has no WoW64 mode), and under Wine 10 on a
# machine that cannot run 32-bit x86 code.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KORVANE_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
