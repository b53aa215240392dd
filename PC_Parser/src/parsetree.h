// The parse tree of a printout and the parsed printout that owns it.
// Rule nodes come from reductions of the model's grammar, token and character
// nodes from scanned tokens. Parameters are rule nodes whose names hold
// capital letters; names in small letters only give the tree its structure.
#pragma once

#include "pditoken.h"

class API_treeVisitor;
class APDI_Arena;
class APDI_BasicIterator;
class character;
class typed_string;
class reduced_rule;

enum APDI_TypeEnum {
  APDI_COMPLEX = 0,
  APDI_UNSIGNED,
  APDI_VARIABLE,
  APDI_HEX_8,
  APDI_HEX_7,
  APDI_HEX_6,
  APDI_HEX_5,
  APDI_HEX_4,
  APDI_HEX_3,
  APDI_HEX_2,
  APDI_HEX_1,
  APDI_CHARACTER,
  APDI_LINEFEED,
  APDI_DECADIC,
  APDI_DECINUM,
  APDI_SYMBOLIC,
  APDI_SENTENCERX,
  APDI_TEXT,
  APDI_PST,
  APDI_DCFTOKEN
};

// Type of a token by its type name. Names the table does not know count as
// text.
APDI_TypeEnum APDI_TypeOfName(const char* typeName);

// True for the names of column-marker rules: "Clm" and four digits.
bool APDI_IsColumnMarker(const char* ruleName);

// Picks the constructors of nodes that the parse driver makes in a tree's
// arena: their names and texts are in the same arena, and the arena frees
// them all with the tree.
struct APDI_InArena {};

// Intrusive singly linked list link.
class enhLink00 {
public:
  enhLink00() : linkNextM(nullptr) {}
  enhLink00* linkNext() const { return linkNextM; }
  void setLinkNext(enhLink00* next) { linkNextM = next; }

protected:
  enhLink00* linkNextM;

private:
  enhLink00(const enhLink00&);
  enhLink00& operator=(const enhLink00&);
};

// The link typed for its element class.
template <class T>
class enhLink0D : public enhLink00 {
public:
  T* next() const { return static_cast<T*>(linkNextM); }
};

// Intrusive list head: first and last element.
class enhList00 {
public:
  enhList00() : firstM(nullptr), lastM(nullptr) {}

protected:
  enhLink00* firstM;
  enhLink00* lastM;

private:
  enhList00(const enhList00&);
  enhList00& operator=(const enhList00&);
};

// The list head typed for its owner and element classes.
template <class Owner, class T>
class enhListDD : public enhList00 {
public:
  T* first() const { return static_cast<T*>(firstM); }
  T* last() const { return static_cast<T*>(lastM); }
};

class node_numeration : public enhLink0D<node_numeration> {
public:
  enum { KIND_RULE = 1, KIND_TOKEN = 2, KIND_CHARACTER = 3 };

  virtual void accept(API_treeVisitor& visitor) = 0;
  virtual character* asCharacter() { return nullptr; }
  virtual const character* asCharacter() const { return nullptr; }
  virtual typed_string* asTypedString() { return nullptr; }
  virtual const typed_string* asTypedString() const { return nullptr; }
  virtual reduced_rule* asReducedRule() { return nullptr; }
  virtual const reduced_rule* asReducedRule() const { return nullptr; }
  // Deletes the node's following siblings too (and a rule node's children),
  // without recursing once per sibling.
  virtual ~node_numeration();
  // Name of the parameter the node belongs to (see findNamedAncestor).
  virtual const char* paramName() const;

  int kind() const { return kindM & KIND_MASK; }
  bool inArena() const { return (kindM & IN_ARENA) != 0; }
  reduced_rule* parent() const { return parentM; }
  node_numeration* nextSibling() const { return next(); }

  // The nearest ancestor, above the parent included, whose name has no
  // capital letter and is not "Printout"; below gets the node under it on
  // the path (null when that ancestor is the node's parent). Null when there
  // is none or the node has no parent.
  reduced_rule* findNamedAncestor(node_numeration*& below) const;

  // Frees a node with its children and following siblings, whether on the
  // heap or in an arena (whose memory stays with the arena).
  static void destroy(node_numeration* node);

protected:
  enum { KIND_MASK = 0xff, IN_ARENA = 0x100 };
  explicit node_numeration(int kind) : kindM(kind), parentM(nullptr) {}

private:
  friend class reduced_rule;
  // Deletes a chain linked by next-sibling links, children included.
  static void freeChain(node_numeration* chain);

  int kindM;
  reduced_rule* parentM;
};

class reduced_rule : public node_numeration, public enhListDD<reduced_rule, node_numeration> {
public:
  // The name is copied; it must be neither null nor empty.
  explicit reduced_rule(const char* rule_name_);
  // The name is kept, not copied.
  reduced_rule(APDI_InArena, const char* rule_name_)
      : node_numeration(KIND_RULE | IN_ARENA), nameM(const_cast<char*>(rule_name_)),
        valueM(nullptr), typeNameM(nullptr), typeM(APDI_COMPLEX) {}
  ~reduced_rule() override;

  void accept(API_treeVisitor& visitor) override;
  reduced_rule* asReducedRule() override { return this; }
  const reduced_rule* asReducedRule() const override { return this; }

  const char* name() const { return nameM; }
  node_numeration* firstChild() const { return first(); }
  node_numeration* lastChild() const { return last(); }

  // The node (and any siblings linked after it) becomes the last child.
  void appendChild(node_numeration* node);
  // The same for a node with no siblings.
  void appendSingle(node_numeration* node) {
    node->parentM = this;
    if (lastM)
      static_cast<node_numeration*>(lastM)->linkNextM = node;
    else
      firstM = node;
    lastM = node;
  }
  // A token node from the value's text, line and column; the node takes the
  // text and the value record is freed.
  void appendTypedString(PDI_TokenValue* value, const char* type_name);
  // A character node from the value; the record is freed. A null value
  // (a token with no one-character match) appends nothing.
  void appendCharacter(PDI_TokenValue* value);

  // Caches filled by the value and type visitors.
  char* valueCache() const { return valueM; }
  // Takes ownership; frees the previous text unless it is the same.
  void setValueCache(char* text);
  const char* typeNameCache() const { return typeNameM; }
  APDI_TypeEnum typeCache() const { return typeM; }
  void setTypeCache(const char* typeName, APDI_TypeEnum type);

private:
  friend class node_numeration;

  char* nameM;
  char* valueM;
  const char* typeNameM;
  APDI_TypeEnum typeM;
};

class typed_string : public node_numeration {
public:
  // Takes the text (new[]); the type name is not copied and must outlive
  // the node. The text may be empty only for "DCFTOKEN".
  typed_string(const char* type_, char* value_, int line_, int col_);
  // The text is kept, not copied; the type is the one of the type name.
  typed_string(APDI_InArena, const char* type_, APDI_TypeEnum type, char* value_, int line_,
               int col_);
  ~typed_string() override;

  void accept(API_treeVisitor& visitor) override;
  typed_string* asTypedString() override { return this; }
  const typed_string* asTypedString() const override { return this; }

  const char* text() const { return valueM; }
  const char* typeName() const { return typeNameM; }
  int line() const { return lineM; }
  int column() const { return columnM; }
  APDI_TypeEnum type() const { return typeM; }

private:
  int lineM;
  int columnM;
  const char* typeNameM;
  char* valueM;
  APDI_TypeEnum typeM;
};

class character : public node_numeration {
public:
  character(char c, int line, int column);
  character(APDI_InArena, char c, int line, int column)
      : node_numeration(KIND_CHARACTER | IN_ARENA), lineM(line), columnM(column), charM(c),
        textM(nullptr) {}
  ~character() override;

  void accept(API_treeVisitor& visitor) override;
  character* asCharacter() override { return this; }
  const character* asCharacter() const override { return this; }

  char value() const { return charM; }
  int line() const { return lineM; }
  int column() const { return columnM; }
  // The character as a one-character text.
  const char* text();

private:
  int lineM;
  int columnM;
  char charM;
  const char* textM;
};

class APDI_ParsedPrintout {
public:
  APDI_ParsedPrintout();
  // Disconnects every connected iterator, then frees the tree.
  ~APDI_ParsedPrintout();

  bool hasParseTree() const { return rootM != nullptr; }
  bool isIteratorsConnected() const { return connectedM > 0; }

  void connectIterator(APDI_BasicIterator* iterator);
  void disconnectIterator(APDI_BasicIterator* iterator);
  // Disconnects every iterator, frees the old tree and takes the new one.
  void setParseTree(reduced_rule* root, int option);
  // The same for a tree in an arena, which the printout then owns.
  void setParseTree(reduced_rule* root, int option, APDI_Arena* arena);

  reduced_rule* root() const { return rootM; }
  int option() const { return optionM; }
  int connectedCount() const { return connectedM; }
  int tableSize() const { return tableSizeM; }

private:
  APDI_ParsedPrintout(const APDI_ParsedPrintout&);
  APDI_ParsedPrintout& operator=(const APDI_ParsedPrintout&);
  void disconnectAll();

  reduced_rule* rootM;
  int optionM;
  APDI_BasicIterator** tableM;
  int connectedM;
  int tableSizeM;
  APDI_Arena* arenaM;
};
