#!/bin/bash
# The trixie root is made from the Debian archive that the machine's own apt
# configuration names. Each case lays out an /etc of its own and checks the
# archive that tools/wow64-root.sh finds there, or that it finds none and
# says so.
set -uo pipefail
tool=$(cd "$(dirname "$0")/../.." && pwd)/tools/wow64-root.sh
work=$(mktemp -d /tmp/korvane-archive.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0 passed=0 n=0

# etc FILE CONTENT [FILE CONTENT]...: a fresh /etc for one bookworm machine.
etc() {
  n=$((n + 1))
  dir=$work/$n
  mkdir -p "$dir/apt/sources.list.d"
  printf 'ID=debian\nVERSION_CODENAME=bookworm\n' > "$dir/os-release"
  while (($#)); do printf '%s\n' "$2" > "$dir/apt/$1"; shift 2; done
}

expect() {  # expect NAME URI: the lookup in the last etc gives URI
  local got
  got=$(env -u KORVANE_DEBIAN_MIRROR "$tool" archive "$dir" 2>&1)
  if [[ $got == "$2" ]]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL $1: expected '$2', got '$got'"; fi
}

expect_none() {  # expect_none NAME: no archive, a failure that says so
  local got status=0
  got=$(env -u KORVANE_DEBIAN_MIRROR "$tool" archive "$dir" 2>&1) || status=$?
  if [[ $status -ne 0 && $got == *"found no Debian archive"*KORVANE_DEBIAN_MIRROR* ]]; then
    passed=$((passed + 1)); else
    failed=$((failed + 1)); echo "FAIL $1: expected a failure naming KORVANE_DEBIAN_MIRROR, got status $status: '$got'"; fi
}

etc sources.list.d/debian.sources 'Types: deb
# a comment: http://old.example/debian
URIs: http://mirror.example/debian/
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main'
expect "deb822, trailing slash dropped" http://mirror.example/debian

etc sources.list.d/debian.sources 'Types: deb
URIs: http://mirror.example/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: http://src.example/debian
Suites: bookworm
Components: main

Types: deb
URIs: http://off.example/debian
Suites: bookworm
Components: main
Enabled: no

types: deb
uris:
 http://snapshot.example/archive/debian/20250520T000000Z
suites: bookworm
components: contrib main'
expect "security, sources and disabled stanzas skipped; lower-case fields, value on the next line" \
  http://snapshot.example/archive/debian/20250520T000000Z

etc sources.list.d/a-third-party.sources 'Types: deb
URIs: http://vendor.example/node
Suites: nodistro
Components: main

Types: deb
URIs: http://vendor.example/debian
Suites: bookworm
Components: contrib non-free' \
  sources.list.d/b-old.list.disabled 'deb http://disabled.example/debian bookworm main' \
  sources.list.d/c-debian.sources 'Types: deb
URIs: http://proxy.example:3142/debian
Suites: bookworm
Components: main'
expect "other suites, other components and other file names skipped" http://proxy.example:3142/debian

etc sources.list '# deb http://commented.example/debian bookworm main
deb-src http://src.example/debian bookworm main
deb http://mirror.example/debian-security bookworm-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://one.example/debian bookworm main contrib # the archive' \
  sources.list.d/debian.sources 'Types: deb
URIs: http://later.example/debian
Suites: bookworm
Components: main'
expect "one-line form with options, read before sources.list.d" http://one.example/debian

etc sources.list.d/a.list 'deb http://list.example/debian bookworm-updates main' \
  sources.list.d/b.sources 'Types: deb
URIs: http://first.example/debian
Suites: bookworm
Components: main' \
  sources.list.d/c.list 'deb http://second.example/debian bookworm main'
expect "both forms in file-name order" http://first.example/debian

etc sources.list.d/debian.sources 'Types: deb
URIs: http://mirror.example/debian
Suites: bookworm-updates
Components: main'
expect_none "only an updates suite"

etc sources.list.d/debian.sources.disabled 'Types: deb
URIs: http://mirror.example/debian
Suites: bookworm
Components: main'
expect_none "no file apt reads"

if got=$(KORVANE_DEBIAN_MIRROR=http://override.example/debian "$tool" archive "$dir") &&
   [[ $got == http://override.example/debian ]]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL KORVANE_DEBIAN_MIRROR does not override: got '$got'"; fi

echo "$passed passed, $failed failed"
((failed == 0))
