// The MML command grammar model: a tree of nodes per command, the argument
// family (the values a parameter takes) and the expression family (the
// parameter structure), held together by intrusive lists that own their
// elements.
#pragma once

#include <string.h>

// Holds one command's grammar as a tree that owns itself downwards: deleting a node deletes its
// children, while the parent link is a plain back pointer. Code reaches a node's concrete type in
// two ways, through accept and a visitor, or through the "as" queries, which answer null for a
// node of another type. Siblings are chained through a link inside each element, so a node can
// stand in only one list at a time. Trees grow from the leaves up, since lists and parents take a
// child in their constructor; parent links are set separately through setParent.
class m3lVisitor;
class command_expression;
class expression;
class param_arg;
class alternation_exp;
class sequence_exp;
class atLeastOne_exp;
class parameter_exp;
class numeral;
class alphanumeric;
class literal;
class alternative;
class hyphenList;
class promptedExpr;
class paraAtLeast1;

// The kind each node carries (also the order of the kind table).
enum CMB_Kind {
  CMB_PARAMETER_EXP = 0,
  CMB_SEQUENCE_EXP = 1,
  CMB_ATLEASTONE_EXP = 2,
  CMB_PROMPTEDEXPR = 3,
  CMB_ALPHANUMERIC = 4,
  CMB_HYPHENLIST = 5,
  CMB_NUMERAL = 6,
  CMB_ALTERNATIVE = 7,
  CMB_LITERAL = 8,
  CMB_PARAATLEAST1 = 9,
  CMB_COMMAND_EXPRESSION = 10,
  CMB_ALTERNATION_EXP = 11,
};

// Two adjacent slots per query: a read-only and a modifiable overload.
#define CMB_QUERY(T, name)                                \
  virtual const T* name() const { return nullptr; }      \
  virtual T* name() { return nullptr; }
// Both overloads are replaced together, so a const and a non-const caller get the same answer.
// Returning this converts to T*, which adjusts the address where a class has several bases.
#define CMB_ANSWER(T, name)                               \
  const T* name() const override { return this; }        \
  T* name() override { return this; }

class parseTreeNode {
 public:
  // Virtual because lists delete their elements as param_arg or expression pointers, and the
  // derived part with its own children must go too.
  virtual ~parseTreeNode() {}
  virtual void accept(m3lVisitor& visitor) = 0;
  CMB_QUERY(expression, asExpression)
  CMB_QUERY(command_expression, asCommandExpression)
  CMB_QUERY(param_arg, asParamArg)
  CMB_QUERY(alternation_exp, asAlternationExp)
  CMB_QUERY(sequence_exp, asSequenceExp)
  CMB_QUERY(atLeastOne_exp, asAtLeastOneExp)
  CMB_QUERY(parameter_exp, asParameterExp)
  CMB_QUERY(numeral, asNumeral)
  CMB_QUERY(alphanumeric, asAlphanumeric)
  CMB_QUERY(literal, asLiteral)
  CMB_QUERY(alternative, asAlternative)
  CMB_QUERY(hyphenList, asHyphenList)
  CMB_QUERY(promptedExpr, asPromptedExpr)
  virtual paraAtLeast1* asParaAtLeast1() { return nullptr; }

  int getKind() const { return kind; }
  parseTreeNode* getParent() const { return parent; }
  void setParent(parseTreeNode* node) { parent = node; }

 protected:
  explicit parseTreeNode(int kind) : kind(kind), parent(nullptr) {}

 private:
  int kind;
  // Not owned, and null until setParent is called; the constructors of the lists and of
  // promptedExpr do not set it on their children.
  parseTreeNode* parent;

  // A copy would hold the same child pointers, and both destructors would then delete them.
  parseTreeNode(const parseTreeNode&) = delete;
  parseTreeNode& operator=(const parseTreeNode&) = delete;
};

template <class T>
class intrusiveLink {
 public:
  intrusiveLink() : next(nullptr) {}
  virtual ~intrusiveLink() {}
  T* getNext() const { return next; }
  void setNext(T* element) { next = element; }

 private:
  T* next;
};

// Never empty: made with its first element. Owns its elements.
template <class Owner, class T>
class intrusiveList {
 public:
  // first must not be null, since append writes through tail. It must also be a single element:
  // with a chain A, B passed in, tail would stay at A and the next append would cut B off the
  // list.
  explicit intrusiveList(T* first) : head(first), tail(first) {}
  virtual ~intrusiveList() {
    T* element = head;
    while (element) {
      // The link lives inside the element, so it is read before the delete.
      T* next = element->getNext();
      delete element;
      element = next;
    }
  }
  T* getHead() const { return head; }
  // Takes over the element. Its next must still be null, as a new node's is, because that null
  // ends the walks over the list. Appending A to a list made with B gives B, A.
  void append(T* element) {
    tail->setNext(element);
    tail = element;
  }

 private:
  T* head;
  T* tail;
};

class name_15 {
 public:
  // A null text becomes the empty name, and a longer text is cut to 31 characters.
  explicit name_15(const char* text) {
    strncpy(name, text ? text : "", sizeof name - 1);
    // strncpy writes no terminator when the text fills all 31 characters, so the last byte is set
    // here.
    name[sizeof name - 1] = 0;
  }
  virtual ~name_15() {}
  const char* getName() const { return name; }

 private:
  char name[32];
};

// --- argument nodes

class param_arg : public parseTreeNode, public intrusiveLink<param_arg> {
 public:
  CMB_ANSWER(param_arg, asParamArg)

 protected:
  explicit param_arg(int kind) : parseTreeNode(kind) {}
};

// Base of the arguments that carry both a name and the && flag; a literal has a name but no flag,
// so it derives from name_15 directly.
class tangible_arg : public param_arg, public name_15 {
 public:
  int getAndAnd() const { return andAnd; }
  // Lets the flag be given after construction, which a hyphenList needs because its constructor
  // passes 0.
  void setAndAnd(int flag) { andAnd = flag; }

 protected:
  tangible_arg(int kind, const char* name, int andAnd) : param_arg(kind), name_15(name), andAnd(andAnd) {}

 private:
  int andAnd;
};

class alphanumeric : public tangible_arg {
 public:
  // listOptional comes before quoted here, the reverse of the member order. Both are unsigned
  // char, so swapped arguments would compile without an error.
  alphanumeric(const char* name, int andAnd, unsigned char listOptional, unsigned char quoted)
      : tangible_arg(CMB_ALPHANUMERIC, name, andAnd), quoted(quoted), listOptional(listOptional) {}
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(alphanumeric, asAlphanumeric)
  unsigned char isQuoted() const { return quoted; }
  unsigned char isListOptional() const { return listOptional; }

 private:
  unsigned char quoted;
  unsigned char listOptional;
};

class numeral : public tangible_arg {
 public:
  // The numbers are stored as given, and the two applicable flags tell whether the range and the
  // default count. With flags 1 and 1, the values -3, 12 and 4 mean a range of -3..12 and a
  // default of 4.
  numeral(const char* name, int rangeApplicable, int rangeFrom, int rangeTo, int defaultApplicable,
          int defaultValue, int andAnd, unsigned char listOptional)
      : tangible_arg(CMB_NUMERAL, name, andAnd),
        rangeApplicable(rangeApplicable),
        rangeFrom(rangeFrom),
        rangeTo(rangeTo),
        defaultApplicable(defaultApplicable),
        defaultValue(defaultValue),
        listOptional(listOptional) {}
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(numeral, asNumeral)
  int isRangeApplicable() const { return rangeApplicable; }
  int getRangeFrom() const { return rangeFrom; }
  int getRangeTo() const { return rangeTo; }
  int isDefaultApplicable() const { return defaultApplicable; }
  int getDefaultValue() const { return defaultValue; }
  unsigned char isListOptional() const { return listOptional; }

 private:
  int rangeApplicable;
  int rangeFrom;
  int rangeTo;
  int defaultApplicable;
  int defaultValue;
  unsigned char listOptional;
};

// Both a list element and a list: getNext, from param_arg, leads to its own sibling, while getHead
// leads to its first part.
class hyphenList : public tangible_arg, public intrusiveList<hyphenList, param_arg> {
 public:
  hyphenList(const char* name, param_arg* first)
      : tangible_arg(CMB_HYPHENLIST, name, 0), intrusiveList<hyphenList, param_arg>(first) {}
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(hyphenList, asHyphenList)
};

class literal : public param_arg, public name_15 {
 public:
  explicit literal(const char* name) : param_arg(CMB_LITERAL), name_15(name) {}
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(literal, asLiteral)
};

class alternative : public param_arg, public intrusiveList<alternative, param_arg> {
 public:
  explicit alternative(param_arg* first) : param_arg(CMB_ALTERNATIVE), intrusiveList<alternative, param_arg>(first) {}
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(alternative, asAlternative)
};

class paraAtLeast1 : public param_arg, public intrusiveList<paraAtLeast1, param_arg> {
 public:
  explicit paraAtLeast1(param_arg* first)
      : param_arg(CMB_PARAATLEAST1), intrusiveList<paraAtLeast1, param_arg>(first) {}
  void accept(m3lVisitor& visitor) override;
  // Written out by hand because parseTreeNode declares this query only in the modifiable form, so
  // the const override in CMB_ANSWER would have nothing to override.
  paraAtLeast1* asParaAtLeast1() override { return this; }
};

// The one argument kind that holds an expression, so a walk over arguments can lead back into the
// expression family.
class promptedExpr : public param_arg {
 public:
  promptedExpr(param_arg* keyword, expression* prompted);
  ~promptedExpr() override;
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(promptedExpr, asPromptedExpr)
  param_arg* getKeyword() const { return keyword; }
  expression* getExpression() const { return prompted; }

 private:
  param_arg* keyword;
  expression* prompted;
};

// --- expression nodes

class expression : public parseTreeNode, public intrusiveLink<expression> {
 public:
  CMB_ANSWER(expression, asExpression)
  bool isOptional() const { return optional; }

 protected:
  expression(int kind, bool optional) : parseTreeNode(kind), optional(optional) {}

 private:
  bool optional;
};

class combined : public expression, public intrusiveList<combined, expression> {
 protected:
  combined(int kind, expression* first, bool optional)
      : expression(kind, optional), intrusiveList<combined, expression>(first) {}
};

class sequence_exp : public combined {
 public:
  sequence_exp(expression* first, bool optional) : combined(CMB_SEQUENCE_EXP, first, optional) {}
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(sequence_exp, asSequenceExp)
};

class atLeastOne_exp : public combined {
 public:
  // Passes false for optional, so isOptional never answers true for this kind.
  explicit atLeastOne_exp(expression* first) : combined(CMB_ATLEASTONE_EXP, first, false) {}
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(atLeastOne_exp, asAtLeastOneExp)
};

class alternation_exp : public combined {
 public:
  alternation_exp(expression* first, bool optional) : combined(CMB_ALTERNATION_EXP, first, optional) {}
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(alternation_exp, asAlternationExp)
};

class parameter_exp : public expression, public name_15 {
 public:
  parameter_exp(const char* name, param_arg* argument, bool optional)
      : expression(CMB_PARAMETER_EXP, optional), name_15(name), argument(argument), helpText(nullptr) {}
  // argument is null for a parameter without a value ("pop:0" in the file), and deleting null does
  // nothing. helpText is left alone because the command's table frees it.
  ~parameter_exp() override { delete argument; }
  void accept(m3lVisitor& visitor) override;
  CMB_ANSWER(parameter_exp, asParameterExp)
  param_arg* getArgument() const { return argument; }
  // Points into the command's help table; not owned.
  const char* getHelpText() const { return helpText; }
  void setHelpText(const char* text) { helpText = text; }

 private:
  param_arg* argument;
  const char* helpText;
};

#undef CMB_QUERY
#undef CMB_ANSWER
