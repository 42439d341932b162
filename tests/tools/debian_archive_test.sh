#!/bin/bash
# The trixie root is made from the Debian archive that the machine's own apt
# configuration names. Each case lays out an /etc of its own and checks the
# archive that tools/wow64-root.sh finds there, or that it finds none and
# says so. The lookup hands a URI on as written (less trailing slashes), so
# the cases use bare placeholders ("uri-NAME/...") in place of addresses.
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
# a comment: uri-old/debian
URIs: uri-mirror/debian/
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb
URIs: uri-mirror/debian-security
Suites: bookworm-security
Components: main'
expect "deb822, trailing slash dropped" uri-mirror/debian

etc sources.list.d/debian.sources 'Types: deb
URIs: uri-mirror/debian-security
Suites: bookworm-security
Components: main

Types: deb-src
URIs: uri-src/debian
Suites: bookworm
Components: main

Types: deb
URIs: uri-off/debian
Suites: bookworm
Components: main
Enabled: no

types: deb
uris:
 uri-snapshot/archive/debian/20250520T000000Z
suites: bookworm
components: contrib main'
expect "security, sources and disabled stanzas skipped; lower-case fields, value on the next line" \
  uri-snapshot/archive/debian/20250520T000000Z

etc sources.list.d/a-third-party.sources 'Types: deb
URIs: uri-vendor/node
Suites: nodistro
Components: main

Types: deb
URIs: uri-vendor/debian
Suites: bookworm
Components: contrib non-free' \
  sources.list.d/b-old.list.disabled 'deb uri-disabled/debian bookworm main' \
  sources.list.d/c-debian.sources 'Types: deb
URIs: uri-proxy/debian
Suites: bookworm
Components: main'
expect "other suites, other components and other file names skipped" uri-proxy/debian

etc sources.list '# deb uri-commented/debian bookworm main
deb-src uri-src/debian bookworm main
deb uri-mirror/debian-security bookworm-security main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] uri-one/debian bookworm main contrib # the archive' \
  sources.list.d/debian.sources 'Types: deb
URIs: uri-later/debian
Suites: bookworm
Components: main'
expect "one-line form with options, read before sources.list.d" uri-one/debian

etc sources.list.d/a.list 'deb uri-list/debian bookworm-updates main' \
  sources.list.d/b.sources 'Types: deb
URIs: uri-first/debian
Suites: bookworm
Components: main' \
  sources.list.d/c.list 'deb uri-second/debian bookworm main'
expect "both forms in file-name order" uri-first/debian

etc sources.list.d/debian.sources 'Types: deb
URIs: uri-mirror/debian
Suites: bookworm-updates
Components: main'
expect_none "only an updates suite"

etc sources.list.d/debian.sources.disabled 'Types: deb
URIs: uri-mirror/debian
Suites: bookworm
Components: main'
expect_none "no file apt reads"

if got=$(KORVANE_DEBIAN_MIRROR=uri-override/debian "$tool" archive "$dir") &&
   [[ $got == uri-override/debian ]]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL KORVANE_DEBIAN_MIRROR does not override: got '$got'"; fi

echo "$passed passed, $failed failed"
((failed == 0))
