#!/bin/bash
# Size of a launcher executable: bytes, sections and imported DLLs (with the
# functions taken from each), read with pefile.
# Usage: bench/size_report.sh [Korvane.exe]   (default: build/release/Korvane.exe)
set -euo pipefail
exe=${1:-$(dirname "$0")/../build/release/Korvane.exe}
/usr/bin/python3 - "$exe" <<'PY'
import sys
import pefile

path = sys.argv[1]
pe = pefile.PE(path)
size = len(pe.__data__)
machine = pefile.MACHINE_TYPE.get(pe.FILE_HEADER.Machine, hex(pe.FILE_HEADER.Machine))
print(f'{path}: {size} bytes ({size / 1024:.1f} KiB), {machine}')
print('  sections (raw bytes in the file):')
for s in pe.sections:
    name = s.Name.rstrip(b'\0').decode()
    print(f'    {name:<9} {s.SizeOfRawData:>8}')
print('  imports:')
for entry in getattr(pe, 'DIRECTORY_ENTRY_IMPORT', []):
    names = sorted(i.name.decode() if i.name else f'#{i.ordinal}' for i in entry.imports)
    print(f'    {entry.dll.decode():<13} {len(names):>3}: {" ".join(names)}')
for entry in getattr(pe, 'DIRECTORY_ENTRY_DELAY_IMPORT', []):
    print(f'    {entry.dll.decode():<13} (delay-loaded)')
PY
