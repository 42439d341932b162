#!/bin/bash
# Runs every test: the pure core natively under ASan/UBSan, and its fuzzer;
# the release launcher checked as a file; the x86_64 build of the same
# sources under bookworm's wine64 (Wine 8); and, under Wine 10 in a Debian
# trixie root (tools/wow64-root.sh), the release file that ships,
# dist/Korvane.exe, with the i686 test programs in Wine's WoW64 mode. Each
# Wine run has a prefix and an Xvfb display of its own.
#
# WoW64 needs a machine that runs 32-bit x86 code; "tools/wow64-root.sh
# check" tells. Where it can, Wine 10 runs the i686 suite against the
# shipped file; where it cannot, it runs the x86_64 build's suite instead,
# and the run says plainly that the shipped file was not run, and why.
# KORVANE_WOW64=on insists on the i686 run (and fails where it cannot run);
# KORVANE_WOW64=off asks for the x86_64 one. A root that cannot be made
# always fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
jobs=$(nproc)

case ${KORVANE_WOW64:-} in
  on)
    tools/wow64-root.sh check
    wow64=on ;;
  off)
    wow64=off why="KORVANE_WOW64=off asked for the x86_64 build." ;;
  "")
    if why=$(tools/wow64-root.sh check 2>&1); then wow64=on; else wow64=off; fi ;;
  *)
    echo "$0: KORVANE_WOW64 is on, off or unset, not '$KORVANE_WOW64'" >&2
    exit 2 ;;
esac
wine10_build=build/win64
wine10_suite="the x86_64 suite (dist/Korvane.exe not run)"
if [[ $wow64 == on ]]; then
  wine10_build=build/win32
  wine10_suite="the i686 suite, with dist/Korvane.exe under WoW64"
fi
echo "Wine 10 will run $wine10_suite."

# The trixie root is made (or found) while the builds and native tests run.
mkdir -p build
# In a session of its own, so that a step that fails and ends the run ends
# the root's maker with all its children too.
setsid tools/wow64-root.sh ensure > build/wow64-root.log 2>&1 &
root_job=$!
trap 'kill -- "-$root_job" 2>/dev/null || true' EXIT

# The release launcher, written to dist/Korvane.exe as the build command does.
tools/build.sh
ctest --preset release

cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"
tests/fuzz/run.sh 10

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$jobs"
ctest --preset win32 -LE wine

cmake --preset win64 >/dev/null
cmake --build --preset win64 -j"$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset win64

if ! wait "$root_job"; then
  cat build/wow64-root.log >&2
  echo "$0: the trixie root for the Wine 10 run could not be made" >&2
  exit 1
fi
cat build/wow64-root.log
# In the root: Wine 10 runs the Wine tests of $wine10_build. Its Xvfb starts
# at display 199, as the root cannot see the displays the host's runs hold.
tools/wow64-root.sh run xvfb-run -a -n 199 -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$PWD/$wine10_build" -L wine --output-on-failure

echo "Every suite passed. Wine 10 ran $wine10_suite."
if [[ $wow64 == off ]]; then
  cat >&2 <<EOF
*****************************************************************************
* dist/Korvane.exe (i686) was NOT run under Wine's WoW64 mode; Wine 10 ran
* the x86_64 build instead. Why:
*   ${why#*wow64-root.sh: }
* Where "tools/wow64-root.sh check" passes, the run takes the i686 build.
*****************************************************************************
EOF
fi
