// Iterators over a parsed printout: callers connect them to an
// APDI_ParsedPrintout and step them instead of walking the tree.
#pragma once

#include <ostream>

#include "parsetree.h"
#include "visitors.h"

class APDI_String;
class APDI_ComplexValueIterator;

// Code table for APDI_ComplexValueIterator::lookupCode: groups named like
// rule nodes, each mapping value texts to codes.
struct APDI_CodeEntry {
  const char* text;
  int code;
};
struct APDI_CodeGroup {
  const char* name;
  const APDI_CodeEntry* entries;
  int count;
};
struct APDI_CodeTable {
  const APDI_CodeGroup* groups;
  int count;
};

class APDI_BasicIterator {
public:
  APDI_BasicIterator(int resetFlag, int status);

  // current = start; reset flag 1; status 0.
  virtual void reset();
  virtual bool next() = 0;
  // Other spellings of next.
  virtual bool operator++() { return next(); }
  virtual bool operator++(int) { return next(); }
  // Leaves the printout the iterator is connected to.
  virtual ~APDI_BasicIterator();
  // The current node's rule name; null for a leaf.
  virtual const char* getText();
  // Joins the other's printout and starts at its current rule node.
  virtual void assign(APDI_BasicIterator& other);
  // Called by APDI_ParsedPrintout::connectIterator, which callers use.
  virtual void connect(APDI_ParsedPrintout* thePrintout);
  // Called by the printout when it lets the iterator go.
  virtual void disconnect();
  // The node after the given one in a walk inside the start node's subtree;
  // mode 0 enters children, 1 does not, 2 also skips the node's own later
  // siblings.
  virtual node_numeration* advance(node_numeration* node, int mode) const;

  bool nextTimes(int n);

  bool isConnected() const { return printoutM != nullptr; }
  bool isReset() const { return resetFlagM != 0; }
  bool isDone() const { return isConnected() && !currentM; }

  APDI_ParsedPrintout* printout() const { return printoutM; }
  node_numeration* startNode() const { return startM; }
  node_numeration* currentNode() const { return currentM; }
  int resetFlag() const { return resetFlagM; }
  int statusWord() const { return statusM; }

protected:
  int resetFlagM;
  int statusM;
  APDI_ParsedPrintout* printoutM;
  node_numeration* startM;
  node_numeration* currentM;

private:
  APDI_BasicIterator(const APDI_BasicIterator&);
  APDI_BasicIterator& operator=(const APDI_BasicIterator&);
};

class Vexa_APDI_Iterator : public APDI_BasicIterator {
public:
  Vexa_APDI_Iterator();
  // Mode 1 copies the other's position, mode 0 assigns from it, any other
  // mode does neither.
  Vexa_APDI_Iterator(Vexa_APDI_Iterator& other, int mode);
  ~Vexa_APDI_Iterator() override;

  // 0, or -1 after a parameter-set search found its members out of order.
  virtual int status() const { return statusM; }
  // Joins the other's printout and takes its printout, start, current node
  // and reset flag.
  virtual void copyPosition(Vexa_APDI_Iterator& other);
  virtual void assignPosition(Vexa_APDI_Iterator& other) { assign(other); }
  // The next rule node in a walk that enters children; null at the end of
  // the start node's subtree.
  virtual node_numeration* nextRuleNode(node_numeration* node) const;

protected:
  // For subclasses' copying constructors: start unset, then apply the mode
  // from the most derived class once it is built.
  struct Unset {};
  explicit Vexa_APDI_Iterator(Unset);
  void applyCopyMode(Vexa_APDI_Iterator& other, int mode);
};

// Finds places where a whole set of named parameters occurs in order and
// answers each member's value.
class APDI_ParamSetIterator : public Vexa_APDI_Iterator {
public:
  APDI_ParamSetIterator();
  // Takes the other's member names and flags too, when it is a set iterator.
  APDI_ParamSetIterator(Vexa_APDI_Iterator& other, int mode);
  ~APDI_ParamSetIterator() override;

  bool next() override;
  void copyPosition(Vexa_APDI_Iterator& other) override;
  void assignPosition(Vexa_APDI_Iterator& other) override;
  virtual node_numeration* complexValue(int theIndex, APDI_ComplexValueIterator& iterator);

  void setParams(int theNumberOfParams, const char* const* theParamSet);
  void setParams(int theNumberOfParams, const APDI_String* theParamSet);
  // 0 ordinary, 1 absences not recorded, 2 may be recorded absent before
  // the set has started.
  void setParamFlag(int theIndex, int flag);

  const char* const* getValues();
  const char* getValue(int index);
  void getValueString(int index, APDI_String& value);
  const char* getType(int index);
  bool getTypeEnum(int index, APDI_TypeEnum& type);
  bool getNumber(int index, int& number);

  int paramCount() const { return myParamSetSize; }
  const char* paramName(int index) const;
  int paramFlag(int index) const;
  node_numeration* foundNode(int index) const;
  bool isRestarted() const { return myIsRestarted; }
  bool valuesStale() const { return valuesStaleM; }

private:
  void record(int i, node_numeration* node);
  void clearFound();
  void freeValues();
  void makeValues();
  void checkReadable(int index);

  APDI_ValueVisitor valueVisitorM;
  APDI_TypeVisitor typeVisitorM;
  node_numeration** foundM;
  char** namesM;
  char** valuesM;
  int* flagsM;
  int myParamSetSize;
  bool valuesStaleM;
  bool myIsRestarted;
  reduced_rule* placeholderM;
};

// Visits rule nodes one by one, optionally only those of one name.
class APDI_ParamIterator : public Vexa_APDI_Iterator {
public:
  APDI_ParamIterator();
  // Takes the other's name filter and skip mode too, when it is a
  // parameter iterator.
  APDI_ParamIterator(Vexa_APDI_Iterator& other, int mode);
  ~APDI_ParamIterator() override;

  bool next() override;
  void copyPosition(Vexa_APDI_Iterator& other) override;
  // Null removes the filter.
  virtual void setName(const char* text);
  virtual node_numeration* complexValue(APDI_ComplexValueIterator& iterator);

  // Without a filter, visit only rule nodes named in small letters.
  void setSkipMode() { skipModeM = 1; }
  int skipMode() const { return skipModeM; }
  const char* name() const { return nameM; }

  const char* getType();
  bool getTypeEnum(APDI_TypeEnum& type);
  const char* getValue();
  void getValueString(APDI_String& value);
  int getPosition(int& line, int& column);
  bool getNumber(int& number);
  void getSubPrintout(std::ostream& out);
  void getSubPrintoutString(APDI_String& text);

private:
  void checkReadable();

  APDI_ValueVisitor valueVisitorM;
  APDI_SubPrintoutVisitor* subPrintoutM;
  APDI_TypeVisitor typeVisitorM;
  APDI_VisitorPosition positionM;
  char* nameM;
  char skipModeM;
};

// Walks the parts of one compound value.
class APDI_ComplexValueIterator : public APDI_BasicIterator {
public:
  APDI_ComplexValueIterator();
  ~APDI_ComplexValueIterator() override;

  bool next() override;

  const char* getType();
  bool getTypeEnum(APDI_TypeEnum& type);
  const char* getValue();
  void getValueString(APDI_String& value);
  int getPosition(int& line, int& column);
  bool getNumber(int& number);
  bool lookupCode(int& code);
  node_numeration* complexValue(APDI_ComplexValueIterator& other);

  // Not owned; null for none.
  void setCodeTable(const APDI_CodeTable* table) { codeTableM = table; }
  const APDI_CodeTable* codeTable() const { return codeTableM; }

private:
  friend class APDI_ParamSetIterator;
  friend class APDI_ParamIterator;
  void checkReadable();
  void setStart(node_numeration* node);

  APDI_ValueVisitor valueVisitorM;
  const APDI_CodeTable* codeTableM;
  APDI_TypeVisitor typeVisitorM;
  bool steppedOverM;
};

// Reads a value as a signed 32-bit number: decimal for the unsigned type,
// hexadecimal after "H'" (blanks removed) for a type name beginning "HEX".
// Values above 2147483647 give 2147483647. False unless the whole text was
// read.
bool APDI_ConvertNumber(const char* text, APDI_TypeEnum type, const char* typeName, int& number);

// Name tests on rule names cut at every "A": some part is the member name
// and a later part is "EITHER" (or "Opt").
bool APDI_IsEitherAlternative(const char* member, const char* ruleName);
bool APDI_IsOptional(const char* member, const char* ruleName);
