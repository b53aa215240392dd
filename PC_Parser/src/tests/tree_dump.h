// Large printouts for the test models, made the same way every time, and
// their parse trees written out whole, one line per node in tree order.
// No Windows calls: the parser's native build uses it too.
#pragma once

#include <cstdio>
#include <string>

#include "parsetree.h"

// "<depth> R <name>", "<depth> T <type> <line>:<column> <text>",
// "<depth> C <line>:<column> <character code>".
inline std::string DumpTree(const node_numeration* root) {
  // Walks the tree parent first without recursion, so depth costs no stack. A null root gives an
  // empty text. Only numbers and the type name pass through the 160-byte buffer; rule names and
  // token texts are appended directly and so are not cut at its size.
  std::string dump;
  char line[160];
  int depth = 0;
  const node_numeration* n = root;
  while (n) {
    if (const reduced_rule* r = n->asReducedRule()) {
      std::snprintf(line, sizeof line, "%d R ", depth);
      dump += line;
      dump += r->name();
    } else if (const typed_string* t = n->asTypedString()) {
      std::snprintf(line, sizeof line, "%d T %s %d:%d ", depth, t->typeName(), t->line(),
                    t->column());
      dump += line;
      dump += t->text();
    } else if (const character* c = n->asCharacter()) {
      // The cast keeps the printed code within 0 to 255 where char is signed: a value of -28 is
      // written as 228.
      std::snprintf(line, sizeof line, "%d C %d:%d %d", depth, c->line(), c->column(),
                    (unsigned char)c->value());
      dump += line;
    } else {
      std::snprintf(line, sizeof line, "%d ?", depth);
      dump += line;
    }
    dump += '\n';
    const reduced_rule* r = n->asReducedRule();
    if (r && r->firstChild()) {
      n = r->firstChild();
      ++depth;
      continue;
    }
    // Climbs until a node has a next sibling, taking one off the depth for each step so that it
    // still fits the node printed next. From a last child at depth 2 whose parent has a sibling,
    // one step up gives depth 1, and the sibling is printed at depth 1.
    while (n && n != root && !n->nextSibling()) {
      n = n->parent();
      --depth;
    }
    // Reaching the root ends the walk even if the root has siblings, so dumping a subtree never
    // runs into its neighbours.
    n = n && n != root ? n->nextSibling() : nullptr;
  }
  return dump;
}

// A printout of `records` records for one of the test models ("table",
// "columns", "nested", "paramlist"), with page headers, alarm lines and
// blank lines here and there; empty for another model.
inline std::string LargePrintout(const std::string& model, int records) {
  // The seed starts afresh in each call. Adding, removing or moving a call of random changes the
  // data of everything generated after it.
  unsigned seed = 23;
  auto random = [&seed](unsigned n) {
    // Unsigned overflow wraps by definition. The shift drops the low bits, which repeat quickly in
    // such a generator: without it random(2) would simply alternate. The argument must not be 0.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  // Depends on the record number alone and draws no random numbers. Page headers come before
  // records 5, 102 and 199, alarms before 7, 96 and 185. The tests are independent, so record 393
  // gets both a header and a blank line.
  auto interruption = [&](std::string& text, int i) {
    if (i % 97 == 5) text += "  AD-EXCH01  TIME 261214 0707  PAGE " + std::to_string(i) + "\n";
    if (i % 89 == 7) text += "   *** ALARM " + std::to_string(i) + " A2/EMU $EXCH01$ 261214 0709\n";
    if (i % 13 == 3) text += "\n";
  };
  char row[160];
  std::string text;
  if (model == "table") {
    text = "LINK TABLE\n\nLINK     DEV   STATE  PEER      SPEED\n";
    for (int i = 1; i <= records; ++i) {
      interruption(text, i);
      const char* state = random(3) == 0 ? "BL" : "WO";
      // The shapes differ in spacing and in which fields are present: case 1 has no device, case 2
      // has single blanks and no speed.
      switch (random(4)) {
        case 0: std::snprintf(row, sizeof row, "LNK-%d    %u    %s     %u      64\n", i, random(100), state, random(9999)); break;
        case 1: std::snprintf(row, sizeof row, "LNK-%d          %s     NODE-%u    2048\n", i, state, random(7)); break;
        case 2: std::snprintf(row, sizeof row, "LNK-%d %u %s %u\n", i, random(10), state, random(500)); break;
        default: std::snprintf(row, sizeof row, "LNK_%d    %u    AB     PEER-X    %u\n", i, random(50), random(99999)); break;
      }
      text += row;
    }
  } else if (model == "columns") {
    text = "TRUNK GROUPS\n\nGROUP LOCATION    IN  OUT NOTE\n";
    static const char* const places[] = {"BLDG A/2-17", "ROOF#3     ", "CELLAR     ", "ANNEX      ", "X          "};
    for (int i = 1; i <= records; ++i) {
      interruption(text, i);
      // This prefix is 16 characters long: T, three digits (100 to 999), a blank and a place
      // padded to 11.
      std::string line = "T" + std::to_string(100 + random(900)) + " " + places[random(5)];
      // Bit 0 selects the IN number, bit 1 the OUT number, and 4 or 5 a note. Shape 5 therefore
      // gives IN, five blanks for the absent OUT, then the note; shape 0 ends after three blanks.
      unsigned shape = random(6);
      char in[8], out[8];
      std::snprintf(in, sizeof in, "%3u", random(1000));
      std::snprintf(out, sizeof out, "%5u", random(100000));
      if (shape & 1) line += in;
      else line += "   ";
      if (shape & 2) line += out;
      else if (shape >= 4) line += "     ";
      if (shape >= 4) line += random(2) ? " *NOTE " + std::to_string(i) : " X/" + std::to_string(i);
      text += line + "\n";
    }
  } else if (model == "nested") {
    text = "ROUTING DATA\n";
    for (int i = 1; i <= records; ++i) {
      interruption(text, i);
      text += "DEST     = " + std::to_string(1000 + i) + "\nROUTE    = ";
      int hops = 1 + (int)random(4);
      for (int h = 0; h < hops; ++h)
        text += (h ? "&" : "") + std::to_string(random(50)) + "-" + std::to_string(random(50));
      text += random(2) ? "\nLINK     = " + std::to_string(random(300)) : "\nLINK     = WEST-" + std::to_string(i);
      text += "\nCODES    = (";
      int codes = 1 + (int)random(4);
      // About one code in three is a nested group, so two codes may come out as (K17,(C1,(D,E4))).
      for (int c = 0; c < codes; ++c) {
        if (c) text += ",";
        if (random(3) == 0)
          text += "(C" + std::to_string(c) + ",(D,E" + std::to_string(random(9)) + "))";
        else
          text += "K" + std::to_string(random(90));
      }
      text += ")\n\n";
    }
  } else if (model == "paramlist") {
    text = "SUBSCRIBER DATA\n\n";
    static const char* const names[] = {"ORDINARY LINE", "COIN BOX", "PBX", "ISDN BASIC ACCESS"};
    for (int i = 1; i <= records; ++i) {
      interruption(text, i);
      text += "SNT      = " + std::to_string(i) + "\nEQUIP    = " + std::to_string(random(9)) + "-" +
              std::to_string(random(9)) + "-" + std::to_string(random(99)) + "\n";
      if (random(2)) text += "DEV      = " + std::to_string(random(30)) + "\n";
      text += random(4) ? "STATE    = WO\n" : "STATE    = -\n";
      text += std::string("NAME     = ") + names[random(4)] + "\n";
      std::snprintf(row, sizeof row, "MASK     = H'%04X\n\n", random(65536));
      text += row;
    }
  } else {
    // Leaves before END is added, so an unknown model differs from a known one with 0 records,
    // which still has its heading and END.
    return std::string();
  }
  return text + "END\n";
}
