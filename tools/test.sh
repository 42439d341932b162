#!/bin/bash
# Runs every test: the pure core natively under ASan/UBSan; the release
# launcher checked as a file; the x86_64 build of the same sources under
# bookworm's wine64 (Wine 8); and the release file that ships,
# dist/Korvane.exe, with the i686 test programs, under Wine 10's WoW64 mode
# in a Debian trixie root (tools/wow64-root.sh). Each Wine run has a prefix
# and an Xvfb display of its own.
#
# KORVANE_WOW64=off leaves the WoW64 run out, loudly, on a machine that
# cannot run 32-bit code; otherwise such a machine fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
jobs=$(nproc)
wow64=${KORVANE_WOW64:-on}

# The trixie root is made (or found) while the builds and native tests run.
# On a machine that cannot run 32-bit code the other tests still run first.
root_job=
if [[ $wow64 != off ]] && tools/wow64-root.sh check; then
  mkdir -p build
  tools/wow64-root.sh ensure > build/wow64-root.log 2>&1 &
  root_job=$!
fi

# The release launcher, written to dist/Korvane.exe as the build command does.
tools/build.sh
ctest --preset release

cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$jobs"
ctest --preset win32 -LE wine

cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset win64

if [[ $wow64 == off ]]; then
  echo "*** KORVANE_WOW64=off: the shipped i686 launcher was NOT run under WoW64 ***" >&2
  exit 0
fi
if [[ -z $root_job ]]; then
  echo "$0: the WoW64 run cannot run on this machine (see above); set KORVANE_WOW64=off to leave it out" >&2
  exit 1
fi
if ! wait "$root_job"; then
  cat build/wow64-root.log >&2
  echo "$0: the trixie root for the WoW64 run could not be made" >&2
  exit 1
fi
cat build/wow64-root.log
# In the root: Wine 10 runs the i686 build's Wine tests against
# dist/Korvane.exe. Its Xvfb starts at display 199, as the root cannot see
# the displays the host's runs hold.
tools/wow64-root.sh run xvfb-run -a -n 199 -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$PWD/build/win32" -L wine --output-on-failure
