#!/bin/bash
# Runs every test: the pure core natively under ASan/UBSan, the i686 product
# checked as a file (its tests compiled), and the x86_64 build of the same
# sources under wine64 and Xvfb, in a Wine prefix of this run's own.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
jobs=$(nproc)

cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"
tests/fuzz/run.sh 10

cmake --preset release >/dev/null
cmake --build --preset release -j"$jobs"
ctest --preset release

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$jobs"
ctest --preset win32

cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset win64
