#!/usr/bin/env python3
"""Builds a printout model file ("#@PPM") from a bison grammar.

    python3 ppmgen.py [--bison BISON] grammar.y out.ppm

bison computes the LALR(1) automaton (its --xml report); this script maps
the report and the grammar's own annotations onto the model file, written
exactly as the model writer writes it.

Conventions of the grammar (see tests/models/README.md for the full list):
- symbol numbers are bison's; token codes are bison's (y.tab.h) codes.
- $end, error and the undefined token are pattern terminals ("P").
- a token with a string alias ("SUBSCRIBER DATA") is a plain text ("F");
  a character literal other than '\\n' is a one-character plain text.
- '\\n' is the line feed (data type LINEFEED).
- tokens named after a data type (UNSIGNED, VARIABLE, HEX_8 .. HEX_1,
  CHARACTER, DECADIC, DECINUM, SYMBOLIC, SENTENCERX) are hand-coded ("D").
- COL<n> is the column symbol for end column n; its code must be
  offset + 1 + n. FIXED is the fixed-field symbol.
- nonterminals are "R" with the full name "<name>".
- annotations are comments that bison ignores:
    /*@ version N */   in the declarations: the model's version (default 1)
    /*@ offset N */    in the declarations: the column symbols' base
    /*@ LEVEL */       inside an alternative of a rule: its level word
                       (P, L, SLF, TCL, NML or Dnn; default P)
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

DATA_TYPES = {
    # name: (letter, size)
    "UNSIGNED": ("U", -1),
    "VARIABLE": ("V", -1),
    "HEX_8": ("H", 8),
    "HEX_7": ("H", 7),
    "HEX_6": ("H", 6),
    "HEX_5": ("H", 5),
    "HEX_4": ("H", 4),
    "HEX_3": ("H", 3),
    "HEX_2": ("H", 2),
    "HEX_1": ("H", 1),
    "CHARACTER": ("C", -1),
    "DECADIC": ("D", -1),
    "DECINUM": ("N", -1),
    "SYMBOLIC": ("B", -1),
    "SENTENCERX": ("S", -1),
}

LEVEL_RE = re.compile(r"^(P|L|SLF|TCL|NML|D\d\d)$")


class ModelError(Exception):
    pass


# ---------------------------------------------------------------------------
# The grammar file: annotations and the alternatives of the rules section.

def split_sections(text):
    """Declarations, rules, epilogue: split at lines that are "%%"."""
    parts = re.split(r"^%%[ \t]*$", text, maxsplit=2, flags=re.M)
    if len(parts) < 2:
        raise ModelError("grammar has no rules section")
    return parts[0], parts[1]


def declaration_annotations(decls):
    notes = {}
    for body in re.findall(r"/\*@(.*?)\*/", decls, flags=re.S):
        words = body.split()
        if len(words) != 2 or words[0] not in ("version", "offset"):
            raise ModelError("unknown declaration annotation: /*@%s*/" % body)
        notes[words[0]] = int(words[1])
    return notes


def rule_alternatives(rules):
    """[(lhs, number of right-side symbols, level word)] in grammar order.

    Only what the models use is understood: identifiers, character and
    string literals, %empty, comments; actions are refused (bison would
    make extra rules for mid-rule actions)."""
    token_re = re.compile(r"""
        (?P<space>\s+)
      | (?P<note>/\*@.*?\*/)
      | (?P<comment>/\*.*?\*/|//[^\n]*)
      | (?P<char>'(?:\\.|[^'\\])+')
      | (?P<string>"(?:\\.|[^"\\])*")
      | (?P<empty>%empty)
      | (?P<ident>[A-Za-z_.][A-Za-z0-9_.\-]*)
      | (?P<punct>[:|;])
    """, re.S | re.X)
    result = []
    pos = 0
    lhs = None
    count = 0
    level = None
    expect_colon = False
    while pos < len(rules):
        m = token_re.match(rules, pos)
        if not m:
            raise ModelError("cannot read the rules near: %r" % rules[pos:pos + 30])
        pos = m.end()
        kind = m.lastgroup
        value = m.group(kind)
        if kind in ("space", "comment"):
            continue
        if kind == "note":
            word = value[3:-2].strip()
            if not LEVEL_RE.match(word):
                raise ModelError("unknown level annotation /*@%s*/" % value[3:-2])
            if lhs is None:
                raise ModelError("level annotation outside a rule: %s" % value)
            if level is not None:
                raise ModelError("two level annotations in one alternative of %s" % lhs)
            level = word
            continue
        if expect_colon:
            if value != ":":
                raise ModelError("expected ':' after %s" % lhs)
            expect_colon = False
            continue
        if kind == "ident" and lhs is None:
            lhs = value
            count = 0
            level = None
            expect_colon = True
            continue
        if lhs is None:
            raise ModelError("unexpected %r outside a rule" % value)
        if kind in ("char", "string", "ident"):
            count += 1
        elif kind == "empty":
            pass
        elif value in "|;":
            result.append((lhs, count, level or "P"))
            count = 0
            level = None
            if value == ";":
                lhs = None
        else:
            raise ModelError("unexpected %r in rule %s" % (value, lhs))
    if lhs is not None:
        raise ModelError("rule %s is not ended with ';'" % lhs)
    return result


# ---------------------------------------------------------------------------
# bison's report

def run_bison(bison, grammar_path, workdir):
    xml_path = os.path.join(workdir, "report.xml")
    c_path = os.path.join(workdir, "parser.c")
    cmd = [bison, "-Wall", "-Werror", "-d", "--xml=" + xml_path, "-o", c_path, grammar_path]
    proc = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        raise ModelError("bison failed:\n" + proc.stderr)
    with open(os.path.join(workdir, "parser.h"), encoding="utf-8") as f:
        header = f.read()
    m = re.search(r"\bYYUNDEF\s*=\s*(\d+)", header)
    undefined_code = int(m.group(1)) if m else 257
    return ET.parse(xml_path).getroot(), undefined_code


def c_unescape(text):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            n = text[i + 1]
            simple = {"n": "\n", "t": "\t", "\\": "\\", "'": "'", '"': '"'}
            if n in simple:
                out.append(simple[n])
                i += 2
                continue
            raise ModelError("escape \\%s is not supported in %r" % (n, text))
        out.append(c)
        i += 1
    return "".join(out)


class Symbol:
    def __init__(self, number, code, kind, name):
        self.number = number
        self.code = code
        self.kind = kind       # "C", "D", "F", "P", "R"
        self.name = name       # bison's name
        self.text = None       # F/P text, R full name
        self.letter = None     # D letter, C "T"/"F"
        self.size = None       # D size


def classify_terminal(number, code, name, offset):
    s = Symbol(number, code, None, name)
    if name in ("$end", "error", "$undefined"):
        s.kind, s.text = "P", name
    elif name.startswith('"'):
        text = c_unescape(name[1:-1])
        if '"' in text or "\n" in text or not text:
            raise ModelError("plain text %s cannot be written in a model" % name)
        if len(text) > 98:
            raise ModelError("plain text %s is longer than 98 characters" % name)
        s.kind, s.text = "F", text
    elif name.startswith("'"):
        if code == 10:
            s.kind, s.letter, s.size = "D", "F", -1
        else:
            ch = chr(code)
            if ch == '"' or code <= 32 or code >= 127:
                raise ModelError("character literal %s cannot be a plain text" % name)
            s.kind, s.text = "F", ch
    elif name in DATA_TYPES:
        s.kind = "D"
        s.letter, s.size = DATA_TYPES[name]
    elif re.match(r"^COL\d+$", name):
        column = int(name[3:])
        if offset < 0:
            raise ModelError("%s needs an offset annotation" % name)
        if not 1 <= column <= 99:
            raise ModelError("%s: column symbols are COL1 to COL99" % name)
        if code != offset + 1 + column:
            raise ModelError("%s must have token code %d (offset + 1 + %d), not %d"
                             % (name, offset + 1 + column, column, code))
        s.kind, s.letter = "C", "T"
    elif name == "FIXED":
        s.kind, s.letter = "C", "F"
    else:
        raise ModelError("token %s has no kind: give it a string alias or a data type's name" % name)
    return s


def build_model(grammar_path, bison):
    with open(grammar_path, encoding="utf-8") as f:
        source = f.read()
    decls, rules = split_sections(source)
    notes = declaration_annotations(decls)
    version = notes.get("version", 1)
    offset = notes.get("offset", -1)
    if version == -1:
        raise ModelError("version -1 is not allowed")
    alternatives = rule_alternatives(rules)

    workdir = tempfile.mkdtemp(prefix="ppmgen")
    try:
        root, undefined_code = run_bison(bison, os.path.abspath(grammar_path), workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)

    grammar = root.find("grammar")
    symbols = {}
    by_name = {}
    for t in grammar.find("terminals"):
        number = int(t.get("symbol-number"))
        s = classify_terminal(number, int(t.get("token-number")), t.get("name"), offset)
        symbols[number] = s
        by_name[s.name] = s
    nonterminals = list(grammar.find("nonterminals"))
    first_nonterminal = min(int(n.get("symbol-number")) for n in nonterminals)
    for number in range(first_nonterminal):
        if number not in symbols:
            # bison leaves its undefined token out of the report
            s = Symbol(number, undefined_code, "P", "$undefined")
            s.text = "$undefined"
            symbols[number] = s
            by_name[s.name] = s
    for n in nonterminals:
        number = int(n.get("symbol-number"))
        s = Symbol(number, -1, "R", n.get("name"))
        s.text = "<%s>" % s.name
        symbols[number] = s
        by_name[s.name] = s
    count = len(symbols)
    if sorted(symbols) != list(range(count)):
        raise ModelError("symbol numbers are not contiguous")
    codes = {}
    for s in symbols.values():
        if s.kind != "R":
            if s.code in codes:
                raise ModelError("token code %d used twice" % s.code)
            codes[s.code] = s
    data_types = [s.name for s in symbols.values() if s.kind == "D"]
    if len(data_types) != len(set(data_types)):
        raise ModelError("a data type is named twice")
    if sum(1 for s in symbols.values() if s.kind == "C" and s.letter == "F") > 1:
        raise ModelError("more than one fixed-field symbol")

    # productions
    productions = []
    for r in grammar.find("rules"):
        number = int(r.get("number"))
        if r.get("usefulness") != "useful":
            raise ModelError("rule %d is useless" % number)
        lhs = r.find("lhs").text
        rhs = [x.text for x in r.find("rhs") if x.tag == "symbol"]
        productions.append((number, lhs, rhs))
    productions.sort()
    if [p[0] for p in productions] != list(range(len(productions))):
        raise ModelError("rule numbers are not contiguous")
    productions = productions[1:]
    if len(productions) != len(alternatives):
        raise ModelError("found %d alternatives in the grammar, bison has %d rules"
                         % (len(alternatives), len(productions)))
    levels = []
    for (number, lhs, rhs), (alt_lhs, alt_count, level) in zip(productions, alternatives):
        if lhs != alt_lhs or len(rhs) != alt_count:
            raise ModelError("rule %d: bison has %s (%d symbols), the grammar reader %s (%d)"
                             % (number, lhs, len(rhs), alt_lhs, alt_count))
        if level == "L":
            if len(rhs) != 2 or rhs[0] != lhs or symbols[by_name[rhs[1]].number].kind != "R":
                raise ModelError("rule %d: a list production must be 'x: x item' with a "
                                 "nonterminal item" % number)
        levels.append(level)

    # table
    states = []
    accept_from = None
    accept_state = None
    for st in root.find("automaton"):
        number = int(st.get("number"))
        items = [(int(i.get("rule-number")), int(i.get("dot"))) for i in st.find("itemset")]
        if (0, 1) in items:
            accept_from = number
        if (0, 2) in items:
            accept_state = number
        actions = st.find("actions")
        if len(actions.find("errors")):
            raise ModelError("state %d has explicit errors (%%nonassoc)" % number)
        entries = {}
        default = None
        for tr in actions.find("transitions"):
            sym = by_name[tr.get("symbol")]
            kind = "S" if tr.get("type") == "shift" else "G"
            entries[sym.number] = [kind, int(tr.get("state"))]
        for rd in actions.find("reductions"):
            if rd.get("enabled") != "true":
                continue
            if rd.get("rule") == "accept":
                continue
            rule = int(rd.get("rule"))
            if rd.get("symbol") == "$default":
                default = rule
            else:
                sym = by_name[rd.get("symbol")]
                if sym.number in entries:
                    raise ModelError("state %d: conflict on %s" % (number, sym.name))
                entries[sym.number] = ["R", rule]
        states.append((number, entries, default))
    states.sort(key=lambda x: x[0])
    if [s[0] for s in states] != list(range(len(states))):
        raise ModelError("state numbers are not contiguous")
    if accept_from is None or accept_state is None:
        raise ModelError("no accepting state found")

    # The state after $accept: start $end . goes; the shift on $end that led
    # there becomes the accept entry.
    def renumber(n):
        return n - 1 if n > accept_state else n

    table = []
    for number, entries, default in states:
        if number == accept_state:
            if entries or default is not None:
                raise ModelError("accepting state %d has actions" % number)
            continue
        new_entries = {}
        for sym, (kind, target) in entries.items():
            if number == accept_from and sym == 0:
                if kind != "S" or target != accept_state:
                    raise ModelError("state %d: unexpected action on $end" % number)
                new_entries[sym] = ["A", 0]
            elif kind in ("S", "G"):
                if target == accept_state:
                    raise ModelError("state %d: transition into the accepting state" % number)
                new_entries[sym] = [kind, renumber(target)]
            else:
                new_entries[sym] = [kind, target]
        if not new_entries and default is None:
            raise ModelError("state %d has no actions" % number)
        table.append((renumber(number), new_entries, default))

    # A production that switches the scanner's modes takes effect for the
    # next token only if it is reduced without a lookahead token in hand.
    for number, entries, default in table:
        lookahead = any(kind == "S" or (kind == "R" and symbols[sym].kind != "R")
                        for sym, (kind, _) in entries.items())
        if not lookahead:
            continue
        reduced = [t for _, (k, t) in entries.items() if k == "R"]
        if default is not None:
            reduced.append(default)
        for rule in reduced:
            if levels[rule - 1] not in ("P", "L"):
                sys.stderr.write("ppmgen: warning: %s: rule %d (%s, level %s) is reduced with a "
                                 "lookahead token in state %d; its mode change comes one token late\n"
                                 % (grammar_path, rule, productions[rule - 1][1],
                                    levels[rule - 1], number))

    return {
        "version": version,
        "offset": offset,
        "symbols": [symbols[i] for i in range(count)],
        "by_name": by_name,
        "productions": productions,
        "levels": levels,
        "table": table,
    }


def write_model(model, out):
    symbols = model["symbols"]
    by_name = model["by_name"]
    max_code = max(s.code for s in symbols)
    lines = []
    lines.append("#@PPM")
    lines.append(str(model["version"]))
    lines.append("Prod#\tStates#\tSymbols#\ty.tab.h#\tOffset#")
    lines.append("%d\t%d\t%d\t\t%d\t\t%d" % (len(model["productions"]), len(model["table"]),
                                            len(symbols), max_code, model["offset"]))
    lines.append("Symbols:")
    lines.append("Number\ty.tab.h\tType\tAnchor/Adjust\tName/Text or Type&Size")
    for s in symbols:
        head = "%d\t%d\t%s" % (s.number, s.code, s.kind)
        if s.kind == "C":
            lines.append(head + "\t" + s.letter)
        elif s.kind == "D":
            lines.append(head + "\t\t\t%s\t%d" % (s.letter, s.size))
        elif s.kind in ("F", "P"):
            lines.append(head + '\tB\t\t"%s"' % s.text)
        else:
            lines.append(head + '\t\t\t"%s"' % s.text)
    lines.append("Productions:")
    lines.append("Number\tLHS\tLength\tLevel\tRight Hand Side (RHS)")
    for (number, lhs, rhs), level in zip(model["productions"], model["levels"]):
        line = "%d\t%d\t%d\t%s" % (number, by_name[lhs].number, len(rhs), level)
        for name in rhs:
            line += "\t%d" % by_name[name].number
        lines.append(line)
    lines.append("Table entries:")
    lines.append("State\tSymbol\t\tAction\tNew State / Production")
    lines.append("\t\t\t(G)oto, (S)hift, (R)educe, (A)ccept")
    for number, entries, default in model["table"]:
        for sym in sorted(entries):
            kind, target = entries[sym]
            lines.append("%d\t%d\t\t%s\t%d" % (number, sym, kind, target))
        if default is not None:
            lines.append("%d\t.\t\tR\t%d" % (number, default))
    out.write("".join(line + "\n" for line in lines))


def main(argv=None):
    parser = argparse.ArgumentParser(description="bison grammar to printout model file")
    parser.add_argument("--bison", default="bison")
    parser.add_argument("grammar")
    parser.add_argument("output")
    args = parser.parse_args(argv)
    try:
        model = build_model(args.grammar, args.bison)
    except (ModelError, OSError) as e:
        sys.stderr.write("ppmgen: %s: %s\n" % (args.grammar, e))
        return 1
    tmp = args.output + ".tmp"
    with open(tmp, "w", encoding="latin-1", newline="\n") as f:
        write_model(model, f)
    os.replace(tmp, args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
