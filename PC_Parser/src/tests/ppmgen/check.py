#!/usr/bin/env python3
"""Checking aid only (not run by CI, not a reference implementation): a
small Python reading of the model file, the scanner and the LALR driver,
used to look over the hand-made expectations in tests/models while the C++
parser is written. Where it and an expectation differ, the written rules
decide which is right, not this script.

    check.py MODEL.ppm SAMPLE.txt            dump, or "KIND LINE CHAR"
    check.py MODEL.ppm SAMPLE.txt --tree     the whole tree
    check.py MODEL.ppm SAMPLE.txt --sets F   parameter sets of file F
    check.py --compare PPMDIR MODELSDIR      every sample against its
                                             .dump / .fail / .sets
"""

import glob
import os
import re
import sys

# ---------------------------------------------------------------------------
# data types

HEX = "0123456789abcdefABCDEF"


def is_letter(c):
    return ("a" <= c <= "z") or ("A" <= c <= "Z")


def is_digit(c):
    return "0" <= c <= "9"


def run_of(text, pred, start=0):
    i = start
    while i < len(text) and pred(text[i]):
        i += 1
    return i - start


def rec_unsigned(t, best):
    return run_of(t, is_digit)


def rec_variable(t, best):
    if not t or not is_letter(t[0]):
        return 0
    return 1 + run_of(t, lambda c: is_letter(c) or is_digit(c) or c in "-_", 1)


def rec_hex(before, blank_ok):
    def rec(t, best):
        if not t.startswith("H'"):
            return 0
        if run_of(t[2:2 + before], lambda c: c in HEX) != before or len(t) < 2 + before:
            return 0
        if not blank_ok:
            return 2 + before
        i = 2 + before
        if i < len(t) and t[i] == " " and run_of(t[i + 1:i + 5], lambda c: c in HEX) == 4 \
                and len(t) >= i + 5:
            return i + 5
        if run_of(t[i:i + 4], lambda c: c in HEX) == 4 and len(t) >= i + 4:
            return i + 4
        return 0
    return rec


def rec_character(t, best):
    return 1 if t and " " < t[0] and t[0] != "\x7f" else 0


def rec_linefeed(t, best):
    return 1 if t and t[0] == "\n" else 0


def rec_decadic(t, best):
    return 3 if len(t) >= 3 and t[:2] == "#1" and t[2] in "012345" else 0


def rec_decinum(t, best):
    d = run_of(t, is_digit)
    if d:
        if d < len(t) and t[d] == ".":
            f = run_of(t, is_digit, d + 1)
            if f:
                return d + 1 + f
        return d
    if t.startswith("."):
        f = run_of(t, is_digit, 1)
        return 1 + f if f else 0
    return 0


def rec_symbolic(t, best):
    return run_of(t, lambda c: is_letter(c) or is_digit(c) or c in "#%+")


def rec_sentence(t, best):
    if best is not None and not (best.kind == "D" and best.dtype[4] == "VARIABLE"):
        return 0
    if not t or not is_letter(t[0]):
        return 0
    i = 0
    while i < len(t):
        c = t[i]
        if c == " ":
            if i + 1 < len(t) and t[i + 1] in " \t\r\n\v\f":
                break
            if i + 1 == len(t):
                break
        elif c in "\t\r\n\v\f":
            break
        i += 1
    return i


DATA_TYPES = [
    (0, "U", -1, rec_unsigned, "UNSIGNED"),
    (1, "V", -1, rec_variable, "VARIABLE"),
    (2, "H", 8, rec_hex(4, True), "HEX_8"),
    (3, "H", 7, rec_hex(3, True), "HEX_7"),
    (4, "H", 6, rec_hex(2, True), "HEX_6"),
    (5, "H", 5, rec_hex(1, True), "HEX_5"),
    (6, "H", 4, rec_hex(4, False), "HEX_4"),
    (7, "H", 3, rec_hex(3, False), "HEX_3"),
    (8, "H", 2, rec_hex(2, False), "HEX_2"),
    (9, "H", 1, rec_hex(1, False), "HEX_1"),
    (10, "C", -1, rec_character, "CHARACTER"),
    (11, "F", -1, rec_linefeed, "LINEFEED"),
    (12, "D", -1, rec_decadic, "DECADIC"),
    (13, "N", -1, rec_decinum, "DECINUM"),
    (14, "B", -1, rec_symbolic, "SYMBOLIC"),
    (15, "S", -1, rec_sentence, "SENTENCERX"),
]


def data_type(letter, size):
    for row in DATA_TYPES:
        if row[1] == letter and (letter != "H" or row[2] == size):
            return row
    raise ValueError("no data type %s %d" % (letter, size))


# ---------------------------------------------------------------------------
# model

class Sym:
    def __init__(self, number, code, kind):
        self.number, self.code, self.kind = number, code, kind
        self.text = None
        self.dtype = None
        self.column = None
        self.significant = kind in ("D", "F", "P")
        self.short = None

    def match(self, t, best):
        if self.kind == "F":
            return len(self.text) if t.startswith(self.text) else 0
        if self.kind == "D":
            return self.dtype[3](t, best)
        return 0


class Model:
    def __init__(self, path):
        with open(path, encoding="latin-1") as f:
            lines = f.read().split("\n")
        assert lines[0] == "#@PPM"
        self.version = int(lines[1])
        nprod, nstates, nsyms, maxcode, self.offset = map(int, lines[3].split())
        self.symbols = []
        self.columns = [-1] * 100
        dts = [None] * 16
        pos = 6
        for i in range(nsyms):
            f = lines[pos].split("\t")
            pos += 1
            number, code, kind = int(f[0]), int(f[1]), f[2]
            assert number == i
            s = Sym(number, code, kind)
            if kind == "C":
                s.column = f[3] == "T"
                self.columns[code - self.offset - 1 if s.column else 0] = number
            elif kind == "D":
                s.dtype = data_type(f[5], int(f[6]))
                dts[s.dtype[0]] = s
                if code == 10:
                    s.significant = False
            elif kind in ("F", "P"):
                s.text = f[5][1:-1]
            else:
                s.text = f[5][1:-1]
                m = re.match(r"[^:> ]+", s.text[1:])
                s.short = m.group(0)
            self.symbols.append(s)
        if dts[11] is None:
            lf = Sym(10, 10, "D")
            lf.dtype = DATA_TYPES[11]
            lf.significant = False
            dts[11] = lf
        pos += 2
        self.productions = [None]
        for j in range(1, nprod + 1):
            f = lines[pos].split("\t")
            pos += 1
            word = f[3]
            level = {"P": 1, "L": 2, "SLF": 3, "TCL": 4, "NML": 5}.get(word)
            if level is None:
                level = 6 + int(word[1:3])
            self.productions.append((j, int(f[1]), int(f[2]), level, [int(x) for x in f[4:]]))
            assert int(f[0]) == j and len(f[4:]) == int(f[2])
        pos += 3
        self.cells = [dict() for _ in range(nstates)]
        self.default = [None] * nstates
        self.nolook = [True] * nstates
        previous = 0
        for line in lines[pos:]:
            if not line:
                continue
            f = line.split("\t")
            state = int(f[0])
            assert state == previous or state == previous + 1
            previous = state
            if f[1] == ".":
                assert f[3] == "R"
                self.default[state] = (-126 if not self.cells[state] else -125, int(f[4]))
            else:
                sym, act, target = int(f[1]), f[3], int(f[4])
                self.cells[state][sym] = (act, target)
                if act == "S" or (act == "R" and self.symbols[sym].kind != "R"):
                    self.nolook[state] = False
        self.terminals = [s for s in self.symbols if s.kind in ("F", "P")]
        self.linefeeds_place = None
        for idx, s in enumerate(dts):
            if s is not None:
                if idx == 11:
                    self.linefeeds_place = len(self.terminals)
                self.terminals.append(s)
        self.linefeed = dts[11]

    def lookup(self, state, sym):
        d = self.default[state]
        cell = self.cells[state].get(sym, ("E", -123))
        if d is not None and (d[0] == -126 or cell[0] == "E"):
            return "R", d[1]
        return cell

    def type_name(self, sym):
        s = self.symbols[sym]
        if s.kind == "C":
            return "DCFTOKEN"
        if s.kind == "D":
            return s.dtype[4]
        if s.kind == "F":
            return "TEXT"
        if s.kind == "P":
            return "PST"
        return None


# ---------------------------------------------------------------------------
# tree

class Rule:
    kind = 1

    def __init__(self, name):
        self.name = name
        self.children = []
        self.parent = None


class Leaf:
    def __init__(self, kind, type_name, text, line, column):
        self.kind, self.type_name, self.text = kind, type_name, text
        self.line, self.column = line, column
        self.parent = None


def is_marker(node):
    return node.kind == 1 and re.fullmatch(r"Clm\d\d\d\d", node.name) is not None


def leaves(node):
    if is_marker(node):
        return
    for c in node.children:
        if c.kind == 1:
            yield from leaves(c)
        else:
            yield c


def value_of(node):
    if node.kind != 1:
        return node.text
    return "".join(l.text for l in leaves(node))


def type_of(node):
    if is_marker(node):
        return None
    seen = list(leaves_for_type(node))
    if not seen:
        return None
    if len(seen) > 1:
        return "COMPLEX"
    return "CHARACTER" if seen[0].kind == 3 else seen[0].type_name


def leaves_for_type(node):
    for c in node.children:
        if c.kind == 1:
            if not is_marker(c):
                yield from leaves_for_type(c)
        else:
            yield c


def preorder(node):
    yield node
    for c in node.children:
        if c.kind == 1:
            yield from preorder(c)


def dump(root):
    out = []
    for n in preorder(root):
        if re.search("[A-Z]", n.name):
            out.append("%s\t%s\t%s" % (n.name, type_of(n) or "-", value_of(n)))
    return out


def tree_lines(node, depth=0):
    pad = "  " * depth
    if node.kind == 1:
        yield "%s%s" % (pad, node.name)
        for c in node.children:
            yield from tree_lines(c, depth + 1)
    elif node.kind == 2:
        yield "%s%s %r %d:%d" % (pad, node.type_name, node.text, node.line, node.column)
    else:
        yield "%sCHAR %r %d:%d" % (pad, node.text, node.line, node.column)


# ---------------------------------------------------------------------------
# scanner

class Scanner:
    def __init__(self, model, text, origin=0):
        self.m = model
        self.text = text
        self.at = 0
        self.line = ""
        self.pos = 0
        self.lineno = 0
        self.status = 0
        self.column_mode = False
        self.pending = None
        self.origin = origin
        self.field_end = 0

    def is_header(self, t):
        for p in ("* AD-* TIME ?????? ???? *", "* AT-* TIME ?????? ???? *", "* NVT-* TIME ?????? ???? *"):
            rx = "".join(".*" if c == "*" else "." if c == "?" else re.escape(c) for c in p)
            if re.fullmatch(rx, t, re.S | re.I):
                return True
        return False

    def is_alarm(self, t):
        return re.fullmatch(r" {0,10}\*\*\* ALARM .* \d{6} \d{4}\r?\n", t, re.S) is not None

    def read_line(self):
        while True:
            if self.at >= len(self.text):
                self.status = 1
                self.pos = 0
                self.line = ""
                return
            end = self.text.find("\n", self.at)
            if end < 0:
                end = len(self.text)
            if end - self.at > 118:
                line = self.text[self.at:self.at + 118]
                self.at += 118
                had_lf = False
            else:
                line = self.text[self.at:end]
                had_lf = end < len(self.text)
                self.at = end + 1 if had_lf else end
            self.lineno += 1
            self.pos = 0
            if line.strip(" \t\r\n\v\f") == "":
                continue
            if had_lf:
                line += "\n"
            if self.is_header(line) or self.is_alarm(line):
                continue
            self.line = line
            return

    def token_in_line(self):
        while True:
            while self.pos < len(self.line) and self.line[self.pos] in " \t\r\x03\x07":
                self.pos += 1
            if self.pos >= len(self.line):
                self.status = 0
                return None
            rest = self.line[self.pos:]
            best, length = None, 0
            for t in self.m.terminals:
                n = t.match(rest, best)
                if n > length:
                    best, length = t, n
            if best is None:
                code = self.m.offset - self.origin + self.pos + 1
                if self.column_mode and code > 256:
                    sym = self.m.columns[self.pos - self.origin + 1]
                    return (sym, code, ("", self.lineno, self.pos))
                self.status = 3
                return None
            start = self.pos
            text = rest[:length]
            if self.column_mode and best.kind != "F" and best is not self.m.linefeed:
                self.pending = (best.number, best.code, (text, self.lineno, start))
                end = self.pos + length
                sym = self.m.columns[end - self.origin]
                self.pos = end
                if sym == -1:
                    self.status = 4
                    return None
                return (sym, self.m.offset - self.origin + end, ("", self.lineno, start))
            self.pos += length
            if not best.significant:
                continue
            value = (text, self.lineno, start)
            if best.code <= 256 and length != 1:
                value = None
            return (best.number, best.code, value)

    def next(self):
        if self.pos >= len(self.line):
            self.read_line()
        if self.field_end:
            stop = self.origin + self.field_end
            chars = ""
            while self.pos < stop and self.pos < len(self.line) and self.line[self.pos] != "\n":
                chars += self.line[self.pos]
                self.pos += 1
            if self.pending:
                sym, code, (t, l, c) = self.pending
                self.pending = (self.m.columns[0], 10000, (t + chars, l, c))
            else:
                self.pending = (self.m.columns[0], 10000, (chars, self.lineno, self.pos - len(chars)))
            self.field_end = 0
        if self.pending:
            p, self.pending = self.pending, None
            return p
        if self.status == 1:
            return self.end_token()
        if self.status == 4:
            return None
        while True:
            if self.pos >= len(self.line):
                self.read_line()
                if self.status == 1:
                    return self.end_token()
            tok = self.token_in_line()
            if tok is not None:
                return tok
            if self.status != 0:
                return None

    def end_token(self):
        return (0, self.m.terminals[0].code, ("$", self.lineno, self.pos))


# ---------------------------------------------------------------------------
# driver

class Failed(Exception):
    def __init__(self, kind, line, char):
        self.kind, self.line, self.char = kind, line, char


def parse(model, text, origin=0):
    sc = Scanner(model, text, origin)
    states = [0]
    values = [(0, model.symbols[0].code, None)]
    outcome = [0]
    root = [None]

    def reduce(prod):
        number, lhs, length, level, rhs = model.productions[prod]
        if level == 2:
            node = values[-2][2]
            child = values[-1][2]
            assert values[-1][1] == -1 and values[-2][1] == -1
            child.parent = node
            node.children.append(child)
        else:
            node = Rule(model.symbols[lhs].short)
            for sym, code, value in values[len(values) - length:]:
                if code == -1:
                    child = value
                elif code > 256:
                    child = Leaf(2, model.type_name(sym), value[0], value[1], value[2])
                else:
                    assert value is not None, "character token without value"
                    child = Leaf(3, "CHARACTER", value[0], value[1], value[2])
                child.parent = node
                node.children.append(child)
            if level == 3:
                model.linefeed.significant = True
                sc.column_mode = False
            elif level == 4:
                model.linefeed.significant = True
                sc.column_mode = True
            elif level == 5:
                model.linefeed.significant = False
                sc.field_end = 0
                sc.column_mode = False
            elif level >= 6:
                sc.field_end = level - 6
        if length:
            del states[-length:]
            del values[-length:]
        states.append(model.cells[states[-1]][lhs][1])
        values.append((lhs, -1, node))

    def defaults(token):
        while True:
            act, target = model.lookup(states[-1], token[0])
            if act != "R":
                outcome[0] = 3
                return
            reduce(target)
            if not model.nolook[states[-1]]:
                return

    def fail():
        if sc.status == 3:
            raise Failed(3, sc.lineno, sc.pos)
        raise Failed(4, sc.lineno, sc.pos)

    token = sc.next()
    if token is None:
        fail()
    while True:
        act, target = model.lookup(states[-1], token[0])
        if act == "A":
            root[0] = values[-1][2]
            return root[0]
        if act == "E":
            raise Failed(2, sc.lineno, sc.pos)
        if act == "R":
            reduce(target)
            continue
        if act == "S":
            states.append(model.cells[states[-1]][token[0]][1])
            values.append(token)
            if model.nolook[states[-1]]:
                defaults(token)
            token = sc.next()
            if token is None:
                fail()


def prepare(raw):
    return raw.replace('"', "$")


# ---------------------------------------------------------------------------
# parameter-set iterator

def parts(name):
    if name.startswith("A"):
        return []
    return re.split("A+", name)


def name_test(member, rule, keyword):
    if not member or len(member) > len(rule) - len(keyword) - 1:
        return False
    p = parts(rule)
    for i, x in enumerate(p):
        if x == member and keyword in p[i + 1:]:
            return True
    return False


class ParamSet:
    def __init__(self, root, names, flags=None):
        self.root = root
        self.names = names
        self.flags = flags or [0] * len(names)
        self.placeholder = Rule("nothing")
        self.found = [None] * len(names)
        self.current = root
        self.reset = True
        self.status = 0

    def walk_next(self, node):
        # advance mode 0, passing over leaves, staying under the root
        def advance(n):
            if n.kind == 1 and n.children:
                return n.children[0]
            while n is not self.root:
                sib = sibling(n)
                if sib is not None:
                    return sib
                n = n.parent
            return None

        def sibling(n):
            p = n.parent
            i = p.children.index(n)
            return p.children[i + 1] if i + 1 < len(p.children) else None

        n = advance(node)
        while n is not None and n.kind != 1:
            n = advance(n)
        return n

    def next(self):
        count = len(self.names)
        if self.reset:
            self.found = [self.placeholder] * count
            self.current = self.root
        else:
            self.current = self.walk_next(self.current)
        n = count
        self.reset = False
        self.status = 0
        matched = False
        pending = False
        pending_index = -1
        while self.current is not None:
            node = self.current
            text = node.name
            stop = None

            def eligible(i):
                return n != count or self.flags[i] == 2
            if "AEITHER" in text:
                first = node.children[0] if node.children else None
                for i in range(count):
                    if eligible(i) and name_test(self.names[i], text, "EITHER") and \
                            not (first is not None and first.kind == 1 and first.name == self.names[i]):
                        if self.flags[i] != 1:
                            self.found[i] = self.placeholder
                        stop = i
                        break
            elif text == "nothing":
                start = pending_index + 1 if pending else 0
                pending = False
                for i in range(start, count):
                    if eligible(i) and node.parent is not None and \
                            name_test(self.names[i], node.parent.name, "Opt"):
                        if self.flags[i] != 1:
                            self.found[i] = node
                        if i != count - 1:
                            pending = True
                            pending_index = i
                        stop = i
                        break
            else:
                for i in range(count):
                    if self.names[i] != text:
                        continue
                    if value_of(node) != "":
                        matched = True
                        self.found[i] = node
                        stop = i
                        break
                    f = self.flags[i]
                    if f == 0 and not matched:
                        stop = i
                        break
                    if f == 1:
                        stop = i
                        break
                    if (f == 0 and matched) or f == 2:
                        self.found[i] = self.placeholder
                        stop = i
                        break
            if stop is not None and matched:
                if n == count:
                    n = stop + 1
                elif stop == n:
                    n += 1
                else:
                    self.reset = True
                    self.current = self.root
                    self.status = -1
                    return False
                if n == count:
                    return True
            if not pending:
                self.current = self.walk_next(self.current)
        return False

    def values(self):
        return [value_of(f) for f in self.found]


def sets_lines(root, sets_path):
    out = []
    with open(sets_path, encoding="latin-1") as f:
        for line in f.read().split("\n"):
            if line.startswith("set\t"):
                names = line.split("\t")[1:]
                out.append(line)
                it = ParamSet(root, names)
                while it.next():
                    out.append("row\t" + "\t".join(v if v != "" else "-" for v in it.values()))
                out.append("end")
    return out


# ---------------------------------------------------------------------------

def run_one(ppm, sample):
    model = Model(ppm)
    with open(sample, encoding="latin-1", newline="") as f:
        text = prepare(f.read())
    try:
        return parse(model, text), None
    except Failed as e:
        return None, "%d %d %d" % (e.kind, e.line, e.char)


def read_lines(path):
    with open(path, encoding="latin-1", newline="") as f:
        return f.read().split("\n")[:-1]


def compare(ppmdir, modelsdir):
    bad = 0
    for sample in sorted(glob.glob(os.path.join(modelsdir, "*_*.txt"))):
        base = sample[:-4]
        model = os.path.basename(base).rsplit("_", 1)[0]
        root, failure = run_one(os.path.join(ppmdir, model + ".ppm"), sample)
        problems = []
        if os.path.exists(base + ".fail"):
            want = read_lines(base + ".fail")[0]
            if failure != want:
                problems.append("fail: want %s, got %s" % (want, failure or "a tree"))
        else:
            if failure:
                problems.append("failed: %s" % failure)
            else:
                got = dump(root)
                want = read_lines(base + ".dump")
                if got != want:
                    problems.append("dump differs:\n  want " + "\n  want ".join(want) +
                                    "\n  got  " + "\n  got  ".join(got))
                if os.path.exists(base + ".sets"):
                    got = sets_lines(root, base + ".sets")
                    want = read_lines(base + ".sets")
                    if got != want:
                        problems.append("sets differ:\n  want " + "\n  want ".join(want) +
                                        "\n  got  " + "\n  got  ".join(got))
        print("%-28s %s" % (os.path.basename(sample), "ok" if not problems else "DIFFERS"))
        for p in problems:
            print("  " + p)
        bad += bool(problems)
    return 1 if bad else 0


def main(argv):
    if argv[:1] == ["--compare"]:
        return compare(argv[1], argv[2])
    ppm, sample = argv[0], argv[1]
    root, failure = run_one(ppm, sample)
    if failure:
        print(failure)
        return 0
    if "--tree" in argv:
        print("\n".join(tree_lines(root)))
    elif "--sets" in argv:
        print("\n".join(sets_lines(root, argv[argv.index("--sets") + 1])))
    else:
        print("\n".join(dump(root)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
