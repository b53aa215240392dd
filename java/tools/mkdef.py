#!/usr/bin/env python3
"""Writes a bridge's .def from its sources: every JNIEXPORT function, under
its decorated stdcall name (each JNI argument takes 4 bytes, jlong and
jdouble 8). Run by hand after adding a native: mkdef.py LIB out.def src...
The build runs it with --list over the headers javac -h makes, for the
export test."""
import re
import sys

# With --list, one line per export instead: "LIB _Name@N".
listing = sys.argv[1] == '--list'
if listing:
    del sys.argv[1]
lib, out, sources = sys.argv[1], sys.argv[2], sys.argv[3:]
import os
paths = []
for source in sources:
    if os.path.isdir(source):
        paths += [os.path.join(source, n) for n in sorted(os.listdir(source)) if n.endswith('.h')]
    else:
        paths.append(source)
names = []
for path in paths:
    text = open(path).read()
    for m in re.finditer(r'JNIEXPORT\s+\w+\s+JNICALL\s+(Java_\w+)\s*\(([^)]*)\)', text):
        args = [a.strip() for a in m.group(2).split(',') if a.strip()]
        size = sum(8 if re.match(r'(jlong|jdouble)\b', a) else 4 for a in args)
        if listing:
            names.append('%s _%s@%d' % (lib, m.group(1), size))
        else:
            names.append('  _%s@%d = %s@%d' % (m.group(1), size, m.group(1), size))
with open(out, 'w') as f:
    if not listing:
        f.write('LIBRARY %s\nEXPORTS\n' % lib)
    f.write('\n'.join(sorted(names)) + '\n')
