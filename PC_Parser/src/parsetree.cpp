/*
 * Builds, types and frees the nodes of a parse tree, and keeps the table of iterators connected to
 * the printout that owns it. Appending turns token values into child nodes and sets the parent
 * links that the upward name searches follow. Freeing works through one chain of nodes in loops.
 * Arena nodes only have their destructors run, as their memory belongs to the arena, so a tree
 * must be destroyed before its arena. The printout disconnects its iterators before it frees or
 * replaces a tree.
 */
#include "parsetree.h"

#include <cstring>

#include "arena.h"
#include "iterators.h"
#include "precondition.h"
#include "visitors.h"

// Whole names are compared before the first letter, because the switch has no case for D or S and
// would make these types text.
APDI_TypeEnum APDI_TypeOfName(const char* name) {
  if (!name || !name[0]) return APDI_TEXT;
  if (std::strcmp(name, "DCFTOKEN") == 0) return APDI_DCFTOKEN;
  if (std::strcmp(name, "DECADIC") == 0) return APDI_DECADIC;
  if (std::strcmp(name, "DECINUM") == 0) return APDI_DECINUM;
  if (std::strcmp(name, "SYMBOLIC") == 0) return APDI_SYMBOLIC;
  if (std::strcmp(name, "SENTENCERX") == 0) return APDI_SENTENCERX;
  switch (name[0]) {
    case 'U': return APDI_UNSIGNED;
    case 'V': return APDI_VARIABLE;
    // Relies on the HEX enumerators standing in a row from 8 down to 1: for "HEX_5", '8' - '5' is
    // 3, and APDI_HEX_8 + 3 is APDI_HEX_5.
    case 'H':
      // "HEX_8" .. "HEX_1": the fifth character is the size.
      if (std::strlen(name) >= 5 && name[4] >= '1' && name[4] <= '8')
        return (APDI_TypeEnum)(APDI_HEX_8 + ('8' - name[4]));
      return APDI_TEXT;
    case 'C': return APDI_CHARACTER;
    case 'L': return APDI_LINEFEED;
    case 'T': return APDI_TEXT;
    case 'P': return APDI_PST;
    default: return APDI_TEXT;
  }
}

bool APDI_IsColumnMarker(const char* name) {
  if (!name || std::strncmp(name, "Clm", 3) != 0) return false;
  // A short name stops the loop at its terminator, which is no digit, so nothing beyond it is
  // read: "Clm12" fails at i = 5.
  for (int i = 3; i < 7; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return name[7] == 0;
}

static bool hasCapital(const char* s) {
  for (; *s; ++s)
    if (*s >= 'A' && *s <= 'Z') return true;
  return false;
}

// ---------------------------------------------------------------- node

node_numeration::~node_numeration() {
  // For a rule node this chain may start with its own children, which ~reduced_rule has just
  // linked in here.
  node_numeration* rest = next();
  linkNextM = nullptr;
  if (rest) freeChain(rest);
}

void node_numeration::destroy(node_numeration* node) {
  if (!node) return;
  // The destructor must run for arena nodes too, since a rule node's cached value is on the heap
  // even there.
  if (node->inArena())
    node->~node_numeration();
  else
    delete node;
}

// The chain itself serves as the work list: a rule node's children are
// spliced in front of the remaining nodes before the node is deleted with
// its links cleared, so no destructor recurses.
void node_numeration::freeChain(node_numeration* work) {
  while (work) {
    node_numeration* n = work;
    work = n->next();
    n->linkNextM = nullptr;
    if (n->kind() == KIND_RULE) {
      reduced_rule* r = static_cast<reduced_rule*>(n);
      node_numeration* children = r->first();
      if (children) {
        // The stored last child is used only if nothing follows it; splicing onto a node in
        // mid-chain would lose the nodes after it.
        node_numeration* tail = r->last();
        if (!tail || tail->next()) {
          tail = children;
          while (tail->next()) tail = tail->next();
        }
        tail->linkNextM = work;
        work = children;
      }
      // With the list emptied, ~reduced_rule finds no children and does not free those already
      // moved to the work list.
      r->firstM = r->lastM = nullptr;
    }
    destroy(n);
  }
}

reduced_rule* node_numeration::findNamedAncestor(node_numeration*& below) const {
  below = nullptr;
  const node_numeration* path = this;
  for (reduced_rule* a = parentM; a; path = a, a = a->parent()) {
    if (!hasCapital(a->name()) && std::strcmp(a->name(), "Printout") != 0) {
      // For a token under "Value" under "list", path has moved up to "Value" when "list" matches,
      // so below is "Value".
      below = path == this ? nullptr : const_cast<node_numeration*>(path);
      return a;
    }
  }
  return nullptr;
}

const char* node_numeration::paramName() const {
  node_numeration* below = nullptr;
  // The cast holds because below, when set, is an ancestor and so a rule node. If the parent
  // itself matched, the node answers with its own rule or type name, and a character with null.
  if (findNamedAncestor(below) && below) return static_cast<reduced_rule*>(below)->name();
  if (const reduced_rule* r = asReducedRule()) return r->name();
  if (const typed_string* t = asTypedString()) return t->typeName();
  return nullptr;
}

// ---------------------------------------------------------------- rule

static char* copyText(const char* s) {
  size_t n = std::strlen(s);
  char* c = new char[n + 1];
  std::memcpy(c, s, n + 1);
  return c;
}

reduced_rule::reduced_rule(const char* rule_name_)
    : node_numeration(KIND_RULE), nameM(nullptr), valueM(nullptr), typeNameM(nullptr),
      typeM(APDI_COMPLEX) {
  APDI_REQUIRE(rule_name_);
  APDI_REQUIRE(rule_name_[0]);
  nameM = copyText(rule_name_);
}


reduced_rule::~reduced_rule() {
  node_numeration* children = first();
  if (children) {
    node_numeration* tail = last();
    // Free the children together with the node's own later siblings, in
    // one loop.
    if (tail && !tail->next()) {
      // With children a, b and a later sibling s the chain becomes a, b, s, which the base
      // destructor, running next, frees.
      tail->linkNextM = linkNextM;
      linkNextM = children;
    } else {
      freeChain(children);
    }
    firstM = lastM = nullptr;
  }
  if (!inArena()) delete[] nameM;
  delete[] valueM;
}

void reduced_rule::accept(API_treeVisitor& visitor) { visitor.visit(*this); }

void reduced_rule::appendChild(node_numeration* node) {
  if (!node) return;
  if (lastM)
    last()->linkNextM = node;
  else
    firstM = node;
  // A node that brings later siblings brings them all along.
  node_numeration* n = node;
  for (;;) {
    n->parentM = this;
    if (!n->next()) break;
    n = n->next();
  }
  lastM = n;
}

void reduced_rule::appendTypedString(PDI_TokenValue* value, const char* type_name) {
  APDI_REQUIRE(type_name);
  APDI_REQUIRE(type_name[0]);
  if (!value) return;
  char* text = value->text;
  // The node now owns the text, and deleting the record frees the record alone.
  value->text = nullptr;
  typed_string* node = new typed_string(type_name, text, value->line, value->column);
  delete value;
  appendChild(node);
}

void reduced_rule::appendCharacter(PDI_TokenValue* value) {
  if (!value) return;
  character* node = new character(value->ch, value->line, value->column);
  delete value;
  appendChild(node);
}

void reduced_rule::setValueCache(char* text) {
  // The text must come from new[]. Passing the cached pointer again keeps it alive instead of
  // freeing it.
  if (text != valueM) delete[] valueM;
  valueM = text;
}

void reduced_rule::setTypeCache(const char* typeName, APDI_TypeEnum type) {
  // The name is not copied, so it must outlive this node.
  typeNameM = typeName;
  typeM = type;
}

// ---------------------------------------------------------------- token

typed_string::typed_string(const char* type_, char* value_, int line_, int col_)
    : node_numeration(KIND_TOKEN), lineM(line_), columnM(col_), typeNameM(type_),
      valueM(value_), typeM(APDI_TEXT) {
  APDI_REQUIRE(line_ > 0);
  APDI_REQUIRE(col_ >= 0);
  APDI_REQUIRE(type_);
  APDI_REQUIRE(type_[0]);
  APDI_REQUIRE(value_);
  APDI_REQUIRE(!strcmp(type_, "DCFTOKEN") || value_[0]);
  typeM = APDI_TypeOfName(type_);
}

typed_string::typed_string(APDI_InArena, const char* type_, APDI_TypeEnum type, char* value_,
                           int line_, int col_)
    : node_numeration(KIND_TOKEN | IN_ARENA), lineM(line_), columnM(col_), typeNameM(type_),
      valueM(value_), typeM(type) {
  APDI_REQUIRE(line_ > 0);
  APDI_REQUIRE(col_ >= 0);
  APDI_REQUIRE(value_[0] || !strcmp(type_, "DCFTOKEN"));
}

typed_string::~typed_string() {
  if (!inArena()) delete[] valueM;
}

void typed_string::accept(API_treeVisitor& visitor) { visitor.visit(*this); }

// ---------------------------------------------------------------- character

character::character(char c, int line, int column)
    : node_numeration(KIND_CHARACTER), lineM(line), columnM(column), charM(c), textM(nullptr) {}

character::~character() {}

void character::accept(API_treeVisitor& visitor) { visitor.visit(*this); }

// Every one-character text, shared by all character nodes.
static char g_singles[256][2];

const char* character::text() {
  if (!textM) {
    // The unsigned cast keeps the index within 0 to 255 where char is signed, so -1 uses entry
    // 255. The second byte stays zero from static storage and ends the text.
    char* single = g_singles[(unsigned char)charM];
    single[0] = charM;
    textM = single;
  }
  return textM;
}

// ---------------------------------------------------------------- printout

static const int kTableStep = 65;

APDI_ParsedPrintout::APDI_ParsedPrintout()
    : rootM(nullptr), optionM(0), tableM(new APDI_BasicIterator*[kTableStep]()), connectedM(0),
      tableSizeM(kTableStep), arenaM(nullptr) {}

APDI_ParsedPrintout::~APDI_ParsedPrintout() {
  disconnectAll();
  delete[] tableM;
  // Nodes in the arena are still touched here, so the arena can go only afterwards.
  node_numeration::destroy(rootM);
  delete arenaM;
}

void APDI_ParsedPrintout::disconnectAll() {
  for (int i = 0; i < tableSizeM; ++i) {
    if (APDI_BasicIterator* it = tableM[i]) {
      tableM[i] = nullptr;
      --connectedM;
      it->disconnect();
    }
  }
  connectedM = 0;
}

void APDI_ParsedPrintout::connectIterator(APDI_BasicIterator* iterator) {
  APDI_REQUIRE(hasParseTree());
  if (!iterator) return;
  int freeSlot = -1;
  // The scan goes on past a free slot, because the iterator may already stand in a later one and
  // must not be entered twice.
  for (int i = 0; i < tableSizeM; ++i) {
    if (tableM[i] == iterator) return;
    if (!tableM[i] && freeSlot < 0) freeSlot = i;
  }
  if (freeSlot < 0) {
    // The added slots start null, which marks them free: a full table of 65 grows to 130 and the
    // newcomer takes slot 65.
    APDI_BasicIterator** grown = new APDI_BasicIterator*[tableSizeM + kTableStep]();
    std::memcpy(grown, tableM, sizeof(*tableM) * tableSizeM);
    delete[] tableM;
    tableM = grown;
    freeSlot = tableSizeM;
    tableSizeM += kTableStep;
  }
  tableM[freeSlot] = iterator;
  ++connectedM;
  iterator->connect(this);
}

void APDI_ParsedPrintout::disconnectIterator(APDI_BasicIterator* iterator) {
  APDI_REQUIRE(hasParseTree());
  APDI_REQUIRE(isIteratorsConnected ( ));
  for (int i = 0; i < tableSizeM; ++i) {
    if (tableM[i] == iterator) {
      tableM[i] = nullptr;
      iterator->disconnect();
      --connectedM;
      return;
    }
  }
}

void APDI_ParsedPrintout::setParseTree(reduced_rule* root, int option) {
  setParseTree(root, option, nullptr);
}

void APDI_ParsedPrintout::setParseTree(reduced_rule* root, int option, APDI_Arena* arena) {
  disconnectAll();
  // Handing back the current root must not destroy it. For a new root the old tree goes before its
  // arena, and an arena passed in again is kept.
  if (root != rootM) {
    node_numeration::destroy(rootM);
    if (arena != arenaM) delete arenaM;
    arenaM = arena;
  } else if (arena) {
    arenaM = arena;
  }
  rootM = root;
  optionM = option;
}
