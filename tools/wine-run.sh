#!/bin/bash
# Runs one Windows test program under wine64 in the test run's prefix.
# Drives D: and E: are mapped to fresh temporary folders for this run alone;
# arguments that are absolute Unix paths are handed on as Z: paths.
set -euo pipefail
# Address-space randomisation off for Wine and all it starts (see the file).
source "$(dirname "$0")/no-aslr.sh"
prefix=$1
shift
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
scratch=$(mktemp -d /tmp/korvane-drives.XXXXXX)
cleanup() {
  rm -f "$prefix/dosdevices/d:" "$prefix/dosdevices/e:"
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$scratch/d" "$scratch/e"
ln -sfn "$scratch/d" "$prefix/dosdevices/d:"
ln -sfn "$scratch/e" "$prefix/dosdevices/e:"

args=()
for a in "$@"; do
  if [[ $a == /* ]]; then a="Z:${a//\//\\}"; fi
  args+=("$a")
done
/usr/lib/wine/wine64 "${args[@]}"
