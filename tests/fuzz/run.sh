#!/bin/bash
# Builds the reparse-reply fuzzer with clang 14 (libFuzzer, ASan, UBSan) and runs
# it for a few seconds from a small seed corpus: a symbolic link, a junction,
# another tag and a reply cut short. Usage: tests/fuzz/run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-10}
out=build/fuzz
mkdir -p "$out/corpus"

clang++-14 -std=c++20 -g -O1 -Wall -Wextra -Werror \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I launcher/core tests/fuzz/reparse_fuzz.cpp launcher/core/reparse.cpp launcher/core/text.cpp \
  -o "$out/reparse_fuzz"

# Seeds, little-endian: tag, data length, reserved; substitute and print
# names' offsets and lengths; a symbolic link's flags; the path buffer.
seed() { printf "$2" >"$out/corpus/$1"; }
seed symlink '\x0c\x00\x00\xa0\x14\x00\x00\x00\x00\x00\x08\x00\x08\x00\x00\x00\x00\x00\x00\x00\\\x00?\x00?\x00\\\x00'
seed relative '\x0c\x00\x00\xa0\x0e\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x01\x00\x00\x00x\x00'
seed junction '\x03\x00\x00\xa0\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\\\x00?\x00?\x00\\\x00U\x00N\x00C\x00\\\x00'
seed other '\x13\x00\x00\x80\x00\x00\x00\x00'
seed short '\x0c\x00\x00\xa0\x0c\x00\x00\x00\x00\x00'

"$out/reparse_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$out/" "$out/corpus"
