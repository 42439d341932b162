#!/bin/bash
# Installs what the build (and, with "test", the test suite) needs, from
# Debian's packages only.
set -euo pipefail
packages=(cmake make g++ python3 mingw-w64 g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32)
# The test builds use the posix thread-model compilers (see cmake/mingw-common.cmake).
[[ ${1:-} == test ]] && packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix)
if [[ ${1:-} == test ]]; then
  packages+=(googletest libgtest-dev libbenchmark-dev wine64 xvfb xauth python3-pefile clang-14 libclang-rt-14-dev
             debootstrap)
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [[ $(id -u) -eq 0 ]] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
