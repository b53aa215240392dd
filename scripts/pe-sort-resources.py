#!/usr/bin/env python3
"""pe-sort-resources.py FILE...: puts the named entries of every directory
of a PE file's resources in the order in which Windows (and Wine) search
them: by the names' upper-case UTF-16 code units. windres sorts them as if
lower-cased, so a name with one of [ \\ ] ^ _ ` (CHNL_LOCK_DLG beside
CHNLDDEDLG) lands where the loader's binary search does not look and the
resource is not found. Only the 8-byte entries move; the file is rewritten
in place, and left as it is when it needs no change."""
import struct
import sys


def sort_file(path):
    with open(path, 'rb') as f:
        data = bytearray(f.read())
    if data[:2] != b'MZ':
        return False
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        return False
    sections = struct.unpack_from('<H', data, pe + 6)[0]
    optional_size = struct.unpack_from('<H', data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from('<H', data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rva, size = struct.unpack_from('<II', data, directories + 2 * 8)
    if not rva or not size:
        return False
    base = None
    table = optional + optional_size
    for i in range(sections):
        _, vsize, va, raw_size, raw = struct.unpack_from('<8sIIII', data, table + i * 40)
        if va <= rva < va + max(vsize, raw_size):
            base = raw + (rva - va)
    if base is None:
        return False

    def name_key(offset):
        length = struct.unpack_from('<H', data, base + offset)[0]
        units = struct.unpack_from('<%dH' % length, data, base + offset + 2)
        return tuple(ord(chr(u).upper()) if u < 0xD800 or u > 0xDFFF else u for u in units)

    changed = False
    seen = set()

    def walk(offset):
        nonlocal changed
        if offset in seen:
            return
        seen.add(offset)
        named, ids = struct.unpack_from('<HH', data, base + offset + 12)
        first = base + offset + 16
        entries = [bytes(data[first + 8 * k:first + 8 * k + 8]) for k in range(named + ids)]
        keyed = [(name_key(struct.unpack_from('<I', e, 0)[0] & 0x7FFFFFFF), e) for e in entries[:named]]
        ordered = [e for _, e in sorted(keyed, key=lambda pair: pair[0])] + entries[named:]
        if ordered != entries:
            changed = True
            for k, e in enumerate(ordered):
                data[first + 8 * k:first + 8 * k + 8] = e
        for e in ordered:
            target = struct.unpack_from('<I', e, 4)[0]
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF)

    walk(0)
    if changed:
        with open(path, 'r+b') as f:
            f.write(data)
    return changed


if __name__ == '__main__':
    for name in sys.argv[1:]:
        sort_file(name)
