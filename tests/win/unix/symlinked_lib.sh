#!/bin/bash
# An installation whose "lib" is a Unix symbolic link to a folder, as Wine
# presents it: a folder with the reparse-point attribute but no reparse data.
# The launcher must list the jars through it and start the runtime. A message
# box instead would never be dismissed here, so the time-out fails the test.
set -euo pipefail
prefix=$1 launcher=$2 standin=$3
wine_run=$(dirname "$0")/../../../tools/wine-run.sh
work=$(mktemp -d /tmp/korvane-symlink.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/App/jre/bin" "$work/shared"
: > "$work/shared/a.jar"
ln -s ../shared "$work/App/lib"
cp "$launcher" "$work/App/Korvane.exe"
cp "$standin" "$work/App/jre/bin/javaw.exe"
status=0
timeout 60 "$wine_run" "$prefix" "$work/App/Korvane.exe" || status=$?
if [[ $status -ne 0 ]]; then
  echo "launcher ended with status $status: it reported a failure (124: its box waited)"
  exit 1
fi
record="$work/App/jre/bin/standin.rec"
[[ -f $record ]] || { echo "the runtime was never started"; exit 1; }
expected="Z:${work//\//\\}\\App\\lib\\a.jar"
if ! iconv -f UTF-16LE -t UTF-8 < "$record" 2>/dev/null | grep -aqF -- "-classpath $expected com.tesmond"; then
  echo "class path is not $expected"
  exit 1
fi
echo "passed: lib through a Unix symbolic link lists $expected"
