// The information tree of installed drivers: typed values, named nodes
// and the path queries that walk them.
#pragma once

#include <string>

class TValue {
 public:
  TValue() {}
  virtual ~TValue() {}
  virtual const char* TypeName() const;
  virtual std::string Text() const;
  virtual int Number() const;
  virtual TValue* Clone() const;
};

class TIntegerValue : public TValue {
 public:
  explicit TIntegerValue(int number) : number(number) {}
  const char* TypeName() const override;
  std::string Text() const override;
  int Number() const override { return number; }
  TValue* Clone() const override;

 private:
  int number;
};

class TStringValue : public TValue {
 public:
  explicit TStringValue(const std::string& text) : text(text) {}
  const char* TypeName() const override;
  std::string Text() const override { return text; }
  int Number() const override;
  TValue* Clone() const override;

 private:
  std::string text;
};

// A name with a value of its own (a clone of the one given).
class TKeyVal {
 public:
  TKeyVal(const std::string& name, const TValue& value);
  virtual ~TKeyVal();

  const std::string& Name() const { return name; }
  const TValue& Value() const { return *value; }

 private:
  TKeyVal(const TKeyVal&) = delete;
  TKeyVal& operator=(const TKeyVal&) = delete;

  std::string name;
  TValue* value;
};

// A node owns its first child and its next sibling.
class TKeyValTree : public TKeyVal {
 public:
  TKeyValTree(const std::string& name, const TValue& value) : TKeyVal(name, value), next(0), firstChild(0) {}
  ~TKeyValTree() override;

  TKeyValTree* Next() const { return next; }
  TKeyValTree* FirstChild() const { return firstChild; }

  // Puts child first among the children; a node that already has a next
  // sibling belongs elsewhere and is refused.
  bool AddChild(TKeyValTree* child);
  // The first child named exactly name, or null.
  TKeyValTree* FindChild(const char* name, size_t length) const;
  // Path "a:b:c" below this node; unlinks and destroys the last one.
  bool RemoveChild(const char* path);
  // Evaluates a path query from this node; null when it cannot be resolved.
  TKeyValTree* Query(const char* query);

 private:
  TKeyValTree* next;
  TKeyValTree* firstChild;
};

// Decimal text of a number, "-" before a negative one.
std::string NumberText(int number);
// Decimal number at the start of text after blanks and a sign; 0 without digits.
int TextNumber(const char* text);
