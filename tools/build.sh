#!/bin/bash
# Builds the release launcher, dist/Korvane.exe (32-bit, GUI subsystem).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
mkdir -p dist
cp build/release/Korvane.exe dist/Korvane.exe
echo "built dist/Korvane.exe ($(stat -c %s dist/Korvane.exe) bytes)"
