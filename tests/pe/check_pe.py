#!/usr/bin/python3
"""Check the file-level properties of the built launcher executable.

Prints one line per check ("ok" or "FAIL") and exits with status 1 if any
check fails, 2 if the file cannot be read as a PE image.

Usage: check_pe.py [--machine i386|amd64] Korvane.exe
"""

import argparse
import struct
import sys

import pefile

MACHINES = {
    # name: (IMAGE_FILE_MACHINE_*, optional-header magic, format name)
    'i386': (pefile.MACHINE_TYPE['IMAGE_FILE_MACHINE_I386'], pefile.OPTIONAL_HEADER_MAGIC_PE, 'PE32'),
    'amd64': (pefile.MACHINE_TYPE['IMAGE_FILE_MACHINE_AMD64'], pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS, 'PE32+'),
}
# The launcher may depend on system DLLs only; the C++ and GCC runtimes and
# winpthread must be linked in statically.
ALLOWED_DLLS = {'kernel32.dll', 'user32.dll', 'shell32.dll', 'msvcrt.dll'}
ICON_SIZES = [32, 24, 16]

RT_ICON = pefile.RESOURCE_TYPE['RT_ICON']
RT_GROUP_ICON = pefile.RESOURCE_TYPE['RT_GROUP_ICON']
RT_VERSION = pefile.RESOURCE_TYPE['RT_VERSION']
RT_MANIFEST = pefile.RESOURCE_TYPE['RT_MANIFEST']


class Checker:
    def __init__(self):
        self.failures = 0

    def check(self, ok, what, detail=''):
        print(f"{'ok  ' if ok else 'FAIL'} {what}" + (f': {detail}' if detail else ''))
        if not ok:
            self.failures += 1
        return ok


def imported_dlls(pe):
    names = []
    for attr in ('DIRECTORY_ENTRY_IMPORT', 'DIRECTORY_ENTRY_DELAY_IMPORT'):
        for entry in getattr(pe, attr, []):
            names.append(entry.dll.decode('ascii', 'replace'))
    return names


def resource_leaves(pe, type_id):
    """(name-or-id, data entry) of every language leaf under one resource type."""
    leaves = []
    root = getattr(pe, 'DIRECTORY_ENTRY_RESOURCE', None)
    for rtype in root.entries if root else []:
        if rtype.id != type_id:
            continue
        for rname in rtype.directory.entries:
            key = rname.id if rname.name is None else str(rname.name)
            for rlang in rname.directory.entries:
                leaves.append((key, rlang.data.struct))
    return leaves


def resource_bytes(pe, data):
    return pe.get_data(data.OffsetToData, data.Size)


def check_icons(pe, c):
    groups = resource_leaves(pe, RT_GROUP_ICON)
    if not c.check(len(groups) == 1, 'exactly one RT_GROUP_ICON', f'found {len(groups)}'):
        return
    blob = resource_bytes(pe, groups[0][1])
    reserved, kind, count = struct.unpack_from('<HHH', blob)
    if not c.check(reserved == 0 and kind == 1 and len(blob) >= 6 + 14 * count,
                   'icon group header', f'reserved={reserved} type={kind} count={count} bytes={len(blob)}'):
        return
    entries = [struct.unpack_from('<BBBBHHIH', blob, 6 + 14 * i) for i in range(count)]
    sizes = [e[0] or 256 for e in entries]
    c.check(sorted(sizes, reverse=True) == ICON_SIZES and all(e[0] == e[1] for e in entries),
            'icon group holds 32, 24 and 16 pixel squares',
            ', '.join(f'{e[0] or 256}x{e[1] or 256}' for e in entries))
    c.check(all(e[5] == 32 for e in entries), 'icon group entries are 32 bpp',
            ', '.join(str(e[5]) for e in entries))

    images = {key: data for key, data in resource_leaves(pe, RT_ICON)}
    for width, height, _, _, _, bpp, size, icon_id in entries:
        width, height = width or 256, height or 256
        what = f'RT_ICON {icon_id} ({width}x{height})'
        data = images.get(icon_id)
        if not c.check(data is not None, what + ' exists'):
            continue
        image = resource_bytes(pe, data)
        c.check(len(image) == size, what + ' size matches the group entry',
                f'{len(image)} bytes, group says {size}')
        if image[:8] == b'\x89PNG\r\n\x1a\n':
            c.check(False, what + ' is a DIB', 'it is a PNG')
            continue
        if len(image) < 40:
            c.check(False, what + ' is a DIB', f'{len(image)} bytes, too short for a BITMAPINFOHEADER')
            continue
        hdr_size, bw, bh, _, bits = struct.unpack_from('<IiiHH', image)
        # An icon DIB's height covers the colour image and the AND mask.
        c.check(hdr_size == 40 and bw == width and bh == 2 * height and bits == bpp == 32,
                what + ' DIB matches the group entry',
                f'header {hdr_size}, {bw}x{bh // 2} (height {bh}), {bits} bpp')
        stride = (width + 31) // 32 * 4
        need = 40 + width * height * 4 + height * stride
        c.check(len(image) >= need, what + ' holds pixels and mask', f'{len(image)} bytes, needs {need}')
    unused = sorted(set(images) - {e[7] for e in entries}, key=str)
    c.check(not unused, 'every RT_ICON belongs to the group', f'unreferenced {unused}' if unused else '')


def main(argv):
    parser = argparse.ArgumentParser(description='Check the PE properties of the launcher.')
    parser.add_argument('--machine', choices=sorted(MACHINES), default='i386')
    parser.add_argument('exe')
    args = parser.parse_args(argv)

    try:
        pe = pefile.PE(args.exe)
    except (OSError, pefile.PEFormatError) as e:
        print(f'FAIL cannot read {args.exe}: {e}')
        return 2

    c = Checker()
    machine, magic, fmt = MACHINES[args.machine]
    c.check(pe.FILE_HEADER.Machine == machine, f'machine is {args.machine}',
            f'0x{pe.FILE_HEADER.Machine:04x}')
    c.check(pe.OPTIONAL_HEADER.Magic == magic, f'format is {fmt}', f'magic 0x{pe.OPTIONAL_HEADER.Magic:03x}')
    gui = pefile.SUBSYSTEM_TYPE['IMAGE_SUBSYSTEM_WINDOWS_GUI']
    c.check(pe.OPTIONAL_HEADER.Subsystem == gui, 'subsystem is WINDOWS_GUI',
            str(pe.OPTIONAL_HEADER.Subsystem))

    dlls = imported_dlls(pe)
    foreign = [d for d in dlls if d.lower() not in ALLOWED_DLLS]
    c.check(not foreign, 'imports system DLLs only',
            ', '.join(dlls) + (f'; not allowed: {", ".join(foreign)}' if foreign else ''))

    check_icons(pe, c)
    manifests = resource_leaves(pe, RT_MANIFEST)
    c.check(not manifests, 'no RT_MANIFEST resource', f'found {len(manifests)}' if manifests else '')
    versions = resource_leaves(pe, RT_VERSION)
    c.check(not versions, 'no RT_VERSION resource', f'found {len(versions)}' if versions else '')

    print(f'{c.failures} check(s) failed' if c.failures else 'all checks passed')
    return 1 if c.failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
