/*
 * Walks the parse tree of a printout depth first, in three ways: parameter by parameter, by a
 * named set of parameters gathered into one record, or by the parts inside a complex value. The
 * iterators share a printout, a start node, a current node and a reset flag, and they step through
 * advance, which does not leave the start node's subtree. The value readers require an iterator
 * that is connected, has been stepped with next and is not done. Found nodes go through visitors
 * that give their text, type or position, and numeric text is then converted under the control of
 * its type. assign hands a node from one iterator to another as the new start, which is how a
 * complex value is opened.
 */
#include "iterators.h"

#include <climits>
#include <cstring>
#include <string>

#include "apdi_string.h"
#include "precondition.h"

namespace {

// Structural rules carry capitals from the "Opt" and "EITHER" markers or the 'A' separators, so a
// name without capitals is taken as one that stands for a value.
bool hasCapital(const char* s) {
  for (; *s; ++s)
    if (*s >= 'A' && *s <= 'Z') return true;
  return false;
}

// Gives null for a null node as well as for a leaf, so callers can pass a parent or first child
// without testing it.
const char* ruleName(const node_numeration* n) {
  const reduced_rule* r = n ? n->asReducedRule() : nullptr;
  return r ? r->name() : nullptr;
}

bool isLeaf(const node_numeration* n) { return n->asTypedString() || n->asCharacter(); }

char* copyText(const char* s) {
  size_t n = std::strlen(s);
  char* c = new char[n + 1];
  std::memcpy(c, s, n + 1);
  return c;
}

// Leaves a printout the iterator is in; a printout that has no record of
// the iterator (it was connected directly) is left alone.
void leavePrintout(APDI_ParsedPrintout* printout, APDI_BasicIterator* iterator) {
  // Disconnecting through the printout may already clear the iterator, so the iterator's own
  // printout is compared again below before it is disconnected directly.
  if (printout->hasParseTree() && printout->isIteratorsConnected())
    printout->disconnectIterator(iterator);
  if (iterator->printout() == printout) iterator->disconnect();
}

// Splits the rule name at runs of 'A' and wants the member as one whole part and the keyword as a
// later part. With rule "cellAOpt" the parts are "cell" and "Opt", so member "cell" passes and
// "cel" does not. A member that itself contains 'A' cannot match.
bool nameTest(const char* member, const char* rule, const char* keyword) {
  if (!member || !rule) return false;
  // Lengths are signed because the bound can go below zero for a short rule. For "cellAOpt" and
  // "Opt" it is 8 - 3 - 1 = 4, the longest member that leaves room for a separator and the
  // keyword.
  long m = (long)std::strlen(member);
  if (m == 0 || m > (long)std::strlen(rule) - (long)std::strlen(keyword) - 1) return false;
  if (rule[0] == 'A') return false;
  bool memberSeen = false;
  const char* p = rule;
  while (*p) {
    while (*p == 'A') ++p;
    if (!*p) break;
    const char* end = p;
    while (*end && *end != 'A') ++end;
    std::string part(p, end - p);
    // The keyword is tested before the member is noted, so one part cannot count as both.
    if (memberSeen && part == keyword) return true;
    if (part == member) memberSeen = true;
    p = end;
  }
  return false;
}

// Accepts one optional sign and then digits alone; a bare sign or an empty text fails and leaves
// number untouched. Values out of range are clamped to INT_MIN or INT_MAX instead of failing.
bool readDecimal(const char* s, int& number) {
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  if (!*s) return false;
  long long v = 0;
  for (; *s; ++s) {
    if (*s < '0' || *s > '9') return false;
    // Once v has passed INT_MAX + 1 it stops growing, so a long digit string cannot overflow it,
    // while the remaining characters are still checked. The extra 1 lets "-2147483648" come out
    // exactly as INT_MIN.
    if (v <= (long long)INT_MAX + 1) v = v * 10 + (*s - '0');
  }
  if (negative)
    number = v > (long long)INT_MAX + 1 ? INT_MIN : (int)-v;
  else
    number = v > INT_MAX ? INT_MAX : (int)v;
  return true;
}

// Takes digits in either case, without sign or prefix, and clamps at INT_MAX: "1F" gives 31,
// "FFFFFFFF" gives INT_MAX. An empty text fails.
bool readHex(const char* s, int& number) {
  if (!*s) return false;
  long long v = 0;
  for (; *s; ++s) {
    int d;
    if (*s >= '0' && *s <= '9')
      d = *s - '0';
    else if (*s >= 'a' && *s <= 'f')
      d = *s - 'a' + 10;
    else if (*s >= 'A' && *s <= 'F')
      d = *s - 'A' + 10;
    else
      return false;
    if (v <= INT_MAX) v = v * 16 + d;
  }
  number = v > INT_MAX ? INT_MAX : (int)v;
  return true;
}

}  // namespace

bool APDI_IsEitherAlternative(const char* member, const char* ruleName) {
  return nameTest(member, ruleName, "EITHER");
}

bool APDI_IsOptional(const char* member, const char* ruleName) {
  return nameTest(member, ruleName, "Opt");
}

// The type chooses the format: unsigned text is decimal, and a type name starting with "HEX" wants
// H' followed by hex digits, with blanks allowed between them. "H'00 1F" becomes "001F" and gives
// 31. On failure number is 0.
bool APDI_ConvertNumber(const char* text, APDI_TypeEnum type, const char* typeName, int& number) {
  number = 0;
  if (!text || !*text) return false;
  if (type == APDI_UNSIGNED) return readDecimal(text, number);
  if (typeName && std::strncmp(typeName, "HEX", 3) == 0) {
    size_t n = std::strlen(text);
    // The upper limit of 20 leaves at most 18 characters after the prefix, which with the
    // terminator fit the digits buffer.
    if (n < 3 || n > 20 || text[0] != 'H' || text[1] != '\'') return false;
    char digits[21];
    size_t k = 0;
    for (const char* p = text + 2; *p; ++p)
      if (*p != ' ') digits[k++] = *p;
    digits[k] = 0;
    int value = 0;
    if (!readHex(digits, value)) return false;
    number = value;
    return true;
  }
  return false;
}

// ================================================================ basic

APDI_BasicIterator::APDI_BasicIterator(int resetFlag, int status)
    : resetFlagM(resetFlag), statusM(status), printoutM(nullptr), startM(nullptr),
      currentM(nullptr) {}

// Leaves the printout first, so that one which keeps a record of its iterators is told before this
// object goes.
APDI_BasicIterator::~APDI_BasicIterator() {
  if (printoutM) leavePrintout(printoutM, this);
}

// Goes back to the start node, which stays as it was; the error status of an earlier walk is
// cleared too.
void APDI_BasicIterator::reset() {
  currentM = startM;
  resetFlagM = 1;
  statusM = 0;
}

const char* APDI_BasicIterator::getText() {
  APDI_REQUIRE(!isReset ( ));
  APDI_REQUIRE(!isDone ( ));
  APDI_REQUIRE(isConnected());
  return ruleName(currentM);
}

// Makes the other iterator's current node the start of this one, so the walk is narrowed to that
// subtree and begins afresh. If the other has no current node, as after its last step, this
// iterator ends up disconnected.
void APDI_BasicIterator::assign(APDI_BasicIterator& other) {
  APDI_ParsedPrintout* target = other.printoutM;
  // Both are read before any disconnecting, and the self-assignment case skips the reconnecting,
  // so an iterator can be narrowed to its own current node.
  node_numeration* otherCurrent = other.currentM;
  if (&other != this) {
    if (printoutM) leavePrintout(printoutM, this);
    if (target) target->connectIterator(this);
  }
  printoutM = target;
  if (otherCurrent) {
    if (otherCurrent->asReducedRule())
      startM = otherCurrent;
    else if (isLeaf(otherCurrent))
      startM = otherCurrent->parent();
    else
      startM = nullptr;
  } else if (printoutM) {
    leavePrintout(printoutM, this);
  }
  reset();
}

void APDI_BasicIterator::connect(APDI_ParsedPrintout* thePrintout) {
  if (printoutM && printoutM != thePrintout) leavePrintout(printoutM, this);
  APDI_REQUIRE(thePrintout != 0);
  printoutM = thePrintout;
  startM = currentM = thePrintout->root();
  resetFlagM = 1;
  statusM = 0;
}

void APDI_BasicIterator::disconnect() {
  printoutM = nullptr;
  startM = currentM = nullptr;
  resetFlagM = 1;
  statusM = 0;
}

// Finds the next node in preorder. Mode 0 tries the children first, mode 1 passes over them, and
// mode 2 passes over the siblings as well and goes on after the parent. Null means that the start
// node's subtree is used up.
node_numeration* APDI_BasicIterator::advance(node_numeration* node, int mode) const {
  if (!node) return nullptr;
  if (mode == 0) {
    reduced_rule* r = node->asReducedRule();
    if (r && r->firstChild()) return r->firstChild();
  }
  // The start node's own siblings lie outside the walk. This test comes after the descent, since
  // the start's children do belong to it.
  if (node == startM) return nullptr;
  if (mode != 2 && node->nextSibling()) return node->nextSibling();
  // Climbs to the nearest ancestor that has a sibling. If a start S has children P and Q, and P
  // has the single child p, then from p the climb reaches P and returns Q; from Q the parent is S
  // and the walk ends.
  for (node_numeration* n = node->parent(); n && n != startM; n = n->parent())
    if (n->nextSibling()) return n->nextSibling();
  return nullptr;
}

// Stops at the first failed step; zero or a negative n takes no step and succeeds.
bool APDI_BasicIterator::nextTimes(int n) {
  for (int i = 0; i < n; ++i)
    if (!next()) return false;
  return true;
}

// ================================================================ Vexa

Vexa_APDI_Iterator::Vexa_APDI_Iterator() : APDI_BasicIterator(1, 0) {}

// The -1 values stand until applyCopyMode sets a position. Derived copy constructors start this
// way, fill their own fields and then call applyCopyMode themselves.
Vexa_APDI_Iterator::Vexa_APDI_Iterator(Unset) : APDI_BasicIterator(-1, -1) {}

Vexa_APDI_Iterator::Vexa_APDI_Iterator(Vexa_APDI_Iterator& other, int mode)
    : APDI_BasicIterator(-1, -1) {
  applyCopyMode(other, mode);
}

Vexa_APDI_Iterator::~Vexa_APDI_Iterator() {}

// Mode 1 keeps the other's whole walk and its place in it; mode 0 starts a new walk at the other's
// current node. Any other mode leaves the position as it is.
void Vexa_APDI_Iterator::applyCopyMode(Vexa_APDI_Iterator& other, int mode) {
  if (mode == 1)
    copyPosition(other);
  else if (mode == 0)
    assign(other);
}

// Takes over start, current node and reset flag, so both iterators go on from the same place
// independently. The status is not copied but cleared.
void Vexa_APDI_Iterator::copyPosition(Vexa_APDI_Iterator& other) {
  if (&other != this) {
    APDI_ParsedPrintout* target = other.printoutM;
    if (printoutM != target) {
      if (printoutM) leavePrintout(printoutM, this);
      if (target) target->connectIterator(this);
    }
    printoutM = target;
    startM = other.startM;
    currentM = other.currentM;
    resetFlagM = other.resetFlagM;
  }
  statusM = 0;
}

node_numeration* Vexa_APDI_Iterator::nextRuleNode(node_numeration* node) const {
  node_numeration* n = advance(node, 0);
  while (n && !n->asReducedRule()) n = advance(n, 0);
  return n;
}

// ================================================================ parameter set

APDI_ParamSetIterator::APDI_ParamSetIterator()
    : foundM(nullptr), namesM(nullptr), valuesM(nullptr), flagsM(nullptr), myParamSetSize(0),
      valuesStaleM(true), myIsRestarted(false), placeholderM(new reduced_rule("nothing")) {}

// Copies the names and flags of another parameter set, but not its found nodes or values. The set
// is filled in before the position is applied, because copyPosition may then adjust the new state.
APDI_ParamSetIterator::APDI_ParamSetIterator(Vexa_APDI_Iterator& other, int mode)
    : Vexa_APDI_Iterator(Unset()), foundM(nullptr), namesM(nullptr), valuesM(nullptr),
      flagsM(nullptr), myParamSetSize(0), valuesStaleM(true), myIsRestarted(false),
      placeholderM(new reduced_rule("nothing")) {
  if (APDI_ParamSetIterator* set = dynamic_cast<APDI_ParamSetIterator*>(&other)) {
    if (set->myParamSetSize > 0) {
      setParams(set->myParamSetSize, set->namesM);
      for (int i = 0; i < myParamSetSize; ++i) flagsM[i] = set->flagsM[i];
    }
  }
  applyCopyMode(other, mode);
}

APDI_ParamSetIterator::~APDI_ParamSetIterator() {
  freeValues();
  for (int i = 0; i < myParamSetSize; ++i) delete[] namesM[i];
  delete[] namesM;
  delete[] valuesM;
  delete[] foundM;
  delete[] flagsM;
  delete placeholderM;
}

// Copies the names and empties all results and flags, so flags must be set again after each call.
// In the middle of a walk the position is kept and myIsRestarted is set: reading is refused until
// next has gone on from there with the new set.
void APDI_ParamSetIterator::setParams(int theNumberOfParams, const char* const* theParamSet) {
  APDI_REQUIRE(theNumberOfParams > 0);
  valuesStaleM = true;
  if (isConnected() && !isReset() && !isDone()) myIsRestarted = true;
  // The new names may be the old ones (a copy of this iterator's own set):
  // copy them before the old ones go.
  char** fresh = new char*[theNumberOfParams];
  for (int i = 0; i < theNumberOfParams; ++i) {
    APDI_REQUIRE(theParamSet[i] != 0);
    APDI_REQUIRE(theParamSet[i][0] != '\0');
    fresh[i] = copyText(theParamSet[i]);
  }
  // This must run while myParamSetSize still has the old count, which is the length of the old
  // arrays.
  freeValues();
  for (int i = 0; i < myParamSetSize; ++i) delete[] namesM[i];
  if (theNumberOfParams != myParamSetSize) {
    delete[] valuesM;
    delete[] foundM;
    delete[] flagsM;
    valuesM = new char*[theNumberOfParams];
    foundM = new node_numeration*[theNumberOfParams];
    flagsM = new int[theNumberOfParams];
  }
  delete[] namesM;
  namesM = fresh;
  myParamSetSize = theNumberOfParams;
  for (int i = 0; i < myParamSetSize; ++i) {
    foundM[i] = nullptr;
    valuesM[i] = nullptr;
    flagsM[i] = 0;
  }
}

// Only the array of pointers is temporary here; the other overload copies the texts before it is
// deleted.
void APDI_ParamSetIterator::setParams(int theNumberOfParams, const APDI_String* theParamSet) {
  APDI_REQUIRE(theNumberOfParams > 0);
  const char** names = new const char*[theNumberOfParams];
  for (int i = 0; i < theNumberOfParams; ++i) names[i] = theParamSet[i].text();
  setParams(theNumberOfParams, names);
  delete[] names;
}

void APDI_ParamSetIterator::setParamFlag(int theIndex, int flag) {
  APDI_REQUIRE(theIndex < myParamSetSize);
  APDI_REQUIRE(theIndex >= 0);
  flagsM[theIndex] = flag;
}

const char* APDI_ParamSetIterator::paramName(int index) const {
  return index >= 0 && index < myParamSetSize ? namesM[index] : nullptr;
}

int APDI_ParamSetIterator::paramFlag(int index) const {
  return index >= 0 && index < myParamSetSize ? flagsM[index] : 0;
}

node_numeration* APDI_ParamSetIterator::foundNode(int index) const {
  return index >= 0 && index < myParamSetSize ? foundM[index] : nullptr;
}

// The cached text belongs to the previous node, so it is dropped together with it. Nodes
// themselves are not owned by foundM.
void APDI_ParamSetIterator::record(int i, node_numeration* node) {
  delete[] valuesM[i];
  valuesM[i] = nullptr;
  foundM[i] = node;
}

void APDI_ParamSetIterator::clearFound() {
  for (int i = 0; i < myParamSetSize; ++i) foundM[i] = nullptr;
}

void APDI_ParamSetIterator::freeValues() {
  for (int i = 0; i < myParamSetSize; ++i) {
    delete[] valuesM[i];
    valuesM[i] = nullptr;
  }
}

// After this every member has a text of its own, empty if it has no node or the visitor gives
// none. The copies keep the earlier values apart from the visitor, which is used again for the
// next member.
void APDI_ParamSetIterator::makeValues() {
  if (valuesStaleM) freeValues();
  for (int i = 0; i < myParamSetSize; ++i) {
    if (valuesM[i]) continue;
    const char* v = foundM[i] ? valueVisitorM.visit(foundM[i]) : nullptr;
    valuesM[i] = copyText(v ? v : "");
  }
  valuesStaleM = false;
}

// Gathers one record: the walk goes on until the last member of the set has been reached in order.
// Members not met in this call keep their nodes from the previous record, so with names x, y, z a
// second record may start at y and still show the old x. It returns false at the end of the tree
// or when members come out of order.
bool APDI_ParamSetIterator::next() {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isDone ( ));
  APDI_REQUIRE(myParamSetSize > 0);
  valuesStaleM = true;
  if (isReset() || myIsRestarted) {
    // A fresh or restarted set begins with each member absent, so nothing carries over from
    // before.
    for (int i = 0; i < myParamSetSize; ++i) record(i, placeholderM);
    currentM = isReset() ? startM : nextRuleNode(currentM);
  } else {
    currentM = nextRuleNode(currentM);
  }
  const int size = myParamSetSize;
  // n is the index of the member expected next, and n == size means that no record has been
  // started yet.
  int n = size;
  resetFlagM = 0;
  statusM = 0;
  myIsRestarted = false;
  bool matched = false;
  bool nothingPending = false;
  int pendingMember = -1;

  while (currentM) {
    reduced_rule* rule = currentM->asReducedRule();
    const char* text = rule ? rule->name() : "";
    int stop = -1;
    if (std::strstr(text, "AEITHER")) {
      // Alternatives: those not taken are absent.
      const char* taken = ruleName(rule->firstChild());
      for (int i = 0; i < size; ++i) {
        // Before a record has started, an absent member counts only if its flag is 2; once one is
        // under way, any member may be absent.
        bool eligible = n != size || flagsM[i] == 2;
        if (eligible && APDI_IsEitherAlternative(namesM[i], text) &&
            !(taken && std::strcmp(taken, namesM[i]) == 0)) {
          // Flag 1 means that the previous value is held: the member is counted as passed, but its
          // node stays.
          if (flagsM[i] != 1) record(i, placeholderM);
          stop = i;
          break;
        }
      }
    } else if (std::strcmp(text, "nothing") == 0) {
      // One "nothing" node can stand for several optional members of the same parent. The walk
      // stays on it, and each new pass looks beyond the member found last, so the passes come to
      // an end.
      int from = nothingPending ? pendingMember + 1 : 0;
      nothingPending = false;
      const char* parentName = ruleName(currentM->parent());
      for (int i = from; i < size; ++i) {
        bool eligible = n != size || flagsM[i] == 2;
        if (eligible && APDI_IsOptional(namesM[i], parentName)) {
          if (flagsM[i] != 1) record(i, currentM);
          if (i != size - 1) {
            // The same node may stand for the next optional member too.
            nothingPending = true;
            pendingMember = i;
          }
          stop = i;
          break;
        }
      }
    } else {
      for (int i = 0; i < size && stop < 0; ++i) {
        if (std::strcmp(namesM[i], text) != 0) continue;
        const char* value = valueVisitorM.visit(currentM);
        if (value && value[0]) {
          matched = true;
          record(i, currentM);
          stop = i;
        } else if (flagsM[i] == 0 && !matched) {
          stop = i;
        } else if (flagsM[i] == 1) {
          stop = i;
        } else if (flagsM[i] == 0 || flagsM[i] == 2) {
          record(i, placeholderM);
          stop = i;
        }
      }
    }
    // Stops do not count until some member has had a non-empty value, so a record is never made of
    // absent members alone.
    if (stop >= 0 && matched) {
      if (n == size) {
        // The first stop may be any member. With size 3, a stop at 1 sets n to 2, and a stop at 2
        // then completes the record.
        n = stop + 1;
      } else if (stop == n) {
        ++n;
      } else {
        // The reset clears the status, so -1 has to be set after it. The next call begins again
        // from the start node.
        reset();
        statusM = -1;
        return false;
      }
      if (n == size) return true;
    }
    if (!nothingPending) currentM = nextRuleNode(currentM);
  }
  return false;
}

void APDI_ParamSetIterator::checkReadable(int index) {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isReset ( ));
  APDI_REQUIRE(!isDone ( ));
  APDI_REQUIRE(!myIsRestarted);
  APDI_REQUIRE(myParamSetSize > 0);
  APDI_REQUIRE(index < myParamSetSize);
  APDI_REQUIRE(index >= 0);
}

// The array and its texts stay with the iterator, and stepping or setting new parameters can free
// them.
const char* const* APDI_ParamSetIterator::getValues() {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isReset ( ));
  APDI_REQUIRE(!isDone ( ));
  APDI_REQUIRE(!myIsRestarted);
  APDI_REQUIRE(myParamSetSize > 0);
  makeValues();
  return valuesM;
}

const char* APDI_ParamSetIterator::getValue(int index) {
  checkReadable(index);
  // Values are built for the whole set at the first read after a step; later reads use the cached
  // texts.
  if (valuesStaleM || !valuesM[index]) makeValues();
  return valuesM[index];
}

void APDI_ParamSetIterator::getValueString(int index, APDI_String& value) {
  value.assign(getValue(index));
}

const char* APDI_ParamSetIterator::getType(int index) {
  APDI_REQUIRE(index < myParamSetSize);
  APDI_REQUIRE(index >= 0);
  reduced_rule* rule = foundM[index] ? foundM[index]->asReducedRule() : nullptr;
  if (!rule || !typeVisitorM.visit(rule)) return nullptr;
  return typeVisitorM.typeName();
}

bool APDI_ParamSetIterator::getTypeEnum(int index, APDI_TypeEnum& type) {
  APDI_REQUIRE(index < myParamSetSize);
  APDI_REQUIRE(index >= 0);
  reduced_rule* rule = foundM[index] ? foundM[index]->asReducedRule() : nullptr;
  if (!rule || !typeVisitorM.visit(rule)) return false;
  type = typeVisitorM.typeEnum();
  return true;
}

// The number of a value whose type must be known and numeric; shared by
// the three iterators.
template <class TypeOf>
static bool TypedNumber(const char* value, const char* typeString, TypeOf typeOf, int& number) {
  // An empty value is turned away before the type is required, so an absent member gives false
  // rather than breaking a precondition.
  if (!value || !value[0]) return false;
  APDI_REQUIRE(typeString != 0);
  APDI_TypeEnum typeEnum = APDI_COMPLEX;
  bool dataTypeOk = typeOf(typeEnum);
  APDI_REQUIRE(dataTypeOk);
  APDI_REQUIRE(typeEnum == APDI_UNSIGNED || strncmp(typeString, "HEX_", 4) == 0);
  return APDI_ConvertNumber(value, typeEnum, typeString, number);
}

bool APDI_ParamSetIterator::getNumber(int index, int& number) {
  number = 0;
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isReset());
  APDI_REQUIRE(!isDone());
  APDI_REQUIRE(!myIsRestarted);
  APDI_REQUIRE(myParamSetSize > 0);
  APDI_REQUIRE(index < myParamSetSize);
  APDI_REQUIRE(index >= 0);
  const char* value = getValue(index);
  return TypedNumber(value, getType(index), [&](APDI_TypeEnum& t) { return getTypeEnum(index, t); },
                     number);
}

node_numeration* APDI_ParamSetIterator::complexValue(int theIndex,
                                                     APDI_ComplexValueIterator& iterator) {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isReset());
  APDI_REQUIRE(!isDone());
  APDI_REQUIRE(theIndex < myParamSetSize);
  APDI_REQUIRE(theIndex >= 0);
  APDI_REQUIRE(!myIsRestarted);
  APDI_TypeEnum typeEnum = APDI_TEXT;
  bool dataTypeOk = getTypeEnum(theIndex, typeEnum);
  APDI_REQUIRE(dataTypeOk);
  APDI_REQUIRE(typeEnum == APDI_COMPLEX);
  node_numeration* node = foundM[theIndex];
  // assign must come first: it connects the iterator and resets it, with the start at this set's
  // current node. setStart then moves it to the chosen member's node, which may lie earlier in the
  // tree.
  iterator.assign(*this);
  iterator.setCodeTable(nullptr);
  iterator.setStart(node);
  return node;
}

void APDI_ParamSetIterator::copyPosition(Vexa_APDI_Iterator& other) {
  Vexa_APDI_Iterator::copyPosition(other);
  valuesStaleM = true;
  // Reading is refused until next has been called, since no found nodes were copied along with the
  // position.
  myIsRestarted = true;
  freeValues();
  clearFound();
}

void APDI_ParamSetIterator::assignPosition(Vexa_APDI_Iterator& other) {
  assign(other);
  valuesStaleM = true;
  // assign has reset the walk, so next takes the start node itself; a restart would matter for a
  // position in mid-walk.
  myIsRestarted = false;
  freeValues();
  clearFound();
}

// ================================================================ parameter

APDI_ParamIterator::APDI_ParamIterator()
    : subPrintoutM(nullptr), nameM(nullptr), skipModeM(0) {}

APDI_ParamIterator::APDI_ParamIterator(Vexa_APDI_Iterator& other, int mode)
    : Vexa_APDI_Iterator(Unset()), subPrintoutM(nullptr), nameM(nullptr), skipModeM(0) {
  if (APDI_ParamIterator* p = dynamic_cast<APDI_ParamIterator*>(&other)) {
    setName(p->nameM);
    skipModeM = p->skipModeM;
  }
  applyCopyMode(other, mode);
}

APDI_ParamIterator::~APDI_ParamIterator() {
  delete subPrintoutM;
  delete[] nameM;
}

void APDI_ParamIterator::setName(const char* text) {
  // Without this test the name would be deleted before it was copied.
  if (text == nameM) return;
  delete[] nameM;
  nameM = text ? copyText(text) : nullptr;
}

// After a reset the start node itself is the first candidate, then the rule nodes below it. A set
// name decides alone; without one, skip mode 1 stops at names that have no capitals and are not
// "nothing", and other modes stop at every rule node.
bool APDI_ParamIterator::next() {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isDone ( ));
  currentM = isReset() ? startM : nextRuleNode(currentM);
  resetFlagM = 0;
  if (nameM) {
    while (currentM) {
      const char* name = ruleName(currentM);
      if (name && std::strcmp(name, nameM) == 0) break;
      currentM = nextRuleNode(currentM);
    }
  } else if (skipModeM == 1) {
    while (currentM) {
      const char* name = ruleName(currentM);
      if (name && !hasCapital(name) && std::strcmp(name, "nothing") != 0) break;
      currentM = nextRuleNode(currentM);
    }
  }
  return currentM != nullptr;
}

void APDI_ParamIterator::copyPosition(Vexa_APDI_Iterator& other) {
  Vexa_APDI_Iterator::copyPosition(other);
  // This iterator reads rule nodes, so a leaf position is moved up to the rule that holds the
  // leaf.
  if (currentM && !currentM->asReducedRule())
    currentM = isLeaf(currentM) ? currentM->parent() : nullptr;
}

void APDI_ParamIterator::checkReadable() {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isReset ( ));
  APDI_REQUIRE(!isDone ( ));
}

const char* APDI_ParamIterator::getType() {
  checkReadable();
  reduced_rule* rule = currentM->asReducedRule();
  if (!rule || !typeVisitorM.visit(rule)) return nullptr;
  return typeVisitorM.typeName();
}

bool APDI_ParamIterator::getTypeEnum(APDI_TypeEnum& type) {
  checkReadable();
  reduced_rule* rule = currentM->asReducedRule();
  if (!rule || !typeVisitorM.visit(rule)) return false;
  type = typeVisitorM.typeEnum();
  return true;
}

const char* APDI_ParamIterator::getValue() {
  checkReadable();
  return valueVisitorM.visit(currentM);
}

void APDI_ParamIterator::getValueString(APDI_String& value) { value.assign(getValue()); }

int APDI_ParamIterator::getPosition(int& line, int& column) {
  checkReadable();
  // The visitor is kept between calls, so what it found for an earlier node has to be cleared.
  positionM.resetPosition();
  currentM->accept(positionM);
  return positionM.getPosition(line, column);
}

bool APDI_ParamIterator::getNumber(int& number) {
  number = 0;
  checkReadable();
  const char* value = getValue();
  // The value came from valueVisitorM and is still in use here; the type calls go through
  // typeVisitorM.
  return TypedNumber(value, getType(), [&](APDI_TypeEnum& t) { return getTypeEnum(t); }, number);
}

void APDI_ParamIterator::getSubPrintout(std::ostream& out) {
  checkReadable();
  if (!subPrintoutM) subPrintoutM = new APDI_SubPrintoutVisitor;
  subPrintoutM->render(currentM);
  subPrintoutM->write(out);
}

void APDI_ParamIterator::getSubPrintoutString(APDI_String& text) {
  checkReadable();
  if (!subPrintoutM) subPrintoutM = new APDI_SubPrintoutVisitor;
  subPrintoutM->render(currentM);
  subPrintoutM->textString(text);
}

// assign makes this parameter's node the start of the other iterator, so its next goes through the
// parts below it. Any code table it had is dropped and must be set again afterwards.
node_numeration* APDI_ParamIterator::complexValue(APDI_ComplexValueIterator& iterator) {
  checkReadable();
  APDI_TypeEnum typeEnum = APDI_TEXT;
  bool dataTypeOk = getTypeEnum(typeEnum);
  APDI_REQUIRE(dataTypeOk);
  APDI_REQUIRE(typeEnum == APDI_COMPLEX);
  iterator.assign(*this);
  iterator.setCodeTable(nullptr);
  iterator.steppedOverM = false;
  return iterator.startNode();
}

// ================================================================ complex value

APDI_ComplexValueIterator::APDI_ComplexValueIterator()
    : APDI_BasicIterator(1, 0), codeTableM(nullptr), steppedOverM(false) {}

APDI_ComplexValueIterator::~APDI_ComplexValueIterator() {}

void APDI_ComplexValueIterator::setStart(node_numeration* node) {
  startM = currentM = node;
  steppedOverM = false;
}

// Unlike the parameter iterators, this starts below the start node. It stops at leaves and at
// rules with names of their own, passes over column markers with all they contain, and goes down
// into rules with capitals in their names.
bool APDI_ComplexValueIterator::next() {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isDone ( ));
  node_numeration* n;
  if (isReset()) {
    n = advance(startM, 0);
    steppedOverM = false;
  } else if (steppedOverM) {
    // The part returned last was a rule read as a whole, so mode 1 keeps its leaves from being
    // returned a second time.
    n = advance(currentM, 1);
    steppedOverM = false;
  } else {
    n = advance(currentM, 0);
  }
  resetFlagM = 0;
  while (n) {
    if (isLeaf(n)) break;
    const char* name = ruleName(n);
    if (name && APDI_IsColumnMarker(name)) {
      n = advance(n, 1);
      continue;
    }
    if (name && !hasCapital(name) && std::strcmp(name, "nothing") != 0) {
      // A part of its own: the next step passes over its children.
      steppedOverM = true;
      break;
    }
    n = advance(n, 0);
  }
  currentM = n;
  return n != nullptr;
}

void APDI_ComplexValueIterator::checkReadable() {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isReset ( ));
  APDI_REQUIRE(!isDone ( ));
}

// A leaf tells its own type, while a rule's type is worked out by the visitor.
const char* APDI_ComplexValueIterator::getType() {
  checkReadable();
  if (reduced_rule* rule = currentM->asReducedRule())
    return typeVisitorM.visit(rule) ? typeVisitorM.typeName() : nullptr;
  if (typed_string* t = currentM->asTypedString()) return t->typeName();
  if (currentM->asCharacter()) return "CHARACTER";
  return nullptr;
}

bool APDI_ComplexValueIterator::getTypeEnum(APDI_TypeEnum& type) {
  checkReadable();
  if (typed_string* t = currentM->asTypedString()) {
    type = t->type();
    return true;
  }
  if (currentM->asCharacter()) {
    type = APDI_CHARACTER;
    return true;
  }
  if (reduced_rule* rule = currentM->asReducedRule()) {
    if (!typeVisitorM.visit(rule)) return false;
    type = typeVisitorM.typeEnum();
    return true;
  }
  return false;
}

const char* APDI_ComplexValueIterator::getValue() {
  checkReadable();
  return valueVisitorM.visit(currentM);
}

void APDI_ComplexValueIterator::getValueString(APDI_String& value) { value.assign(getValue()); }

int APDI_ComplexValueIterator::getPosition(int& line, int& column) {
  checkReadable();
  APDI_VisitorPosition position;
  currentM->accept(position);
  return position.getPosition(line, column);
}

bool APDI_ComplexValueIterator::getNumber(int& number) {
  number = 0;
  checkReadable();
  const char* value = getValue();
  return TypedNumber(value, getType(), [&](APDI_TypeEnum& t) { return getTypeEnum(t); }, number);
}

// Translates the current text into a number from the code table. It returns false and leaves code
// alone if there is no table, group or matching entry.
bool APDI_ComplexValueIterator::lookupCode(int& code) {
  APDI_REQUIRE(isConnected());
  APDI_REQUIRE(!isReset());
  APDI_REQUIRE(!isDone());
  if (!codeTableM) return false;
  // A leaf has no rule name, so its group is that of the complex value being walked.
  const char* group = currentM->asReducedRule() ? ruleName(currentM) : ruleName(startM);
  const char* value = valueVisitorM.visit(currentM);
  if (!group || !value) return false;
  for (int g = 0; g < codeTableM->count; ++g) {
    const APDI_CodeGroup& grp = codeTableM->groups[g];
    if (!grp.name || std::strcmp(grp.name, group) != 0) continue;
    for (int e = 0; e < grp.count; ++e) {
      if (grp.entries[e].text && std::strcmp(grp.entries[e].text, value) == 0) {
        code = grp.entries[e].code;
        return true;
      }
    }
    // The first group with the right name decides; later groups of the same name are not searched.
    return false;
  }
  return false;
}

// Opens a nested complex value and passes the code table on, where the parameter iterators clear
// it. The table is shared by pointer, not copied.
node_numeration* APDI_ComplexValueIterator::complexValue(APDI_ComplexValueIterator& other) {
  checkReadable();
  APDI_TypeEnum typeEnum = APDI_TEXT;
  bool dataTypeOk = getTypeEnum(typeEnum);
  APDI_REQUIRE(dataTypeOk);
  APDI_REQUIRE(typeEnum == APDI_COMPLEX);
  const APDI_CodeTable* table = codeTableM;
  other.assign(*this);
  other.codeTableM = table;
  other.steppedOverM = false;
  return other.startNode();
}
