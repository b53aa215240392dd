// XML4: the suite's small, lenient XML reader. It builds a tree of elements
// with attributes, text contents and comments, records only the last syntax
// error with its line and column, and finds things by dotted paths. It
// writes no XML.
#pragma once

#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace XML4 {

enum XmlTokenKind {
  XT_START_TAG = 2,      // "<"
  XT_END_TAG = 3,        // "</"
  XT_TEXT = 4,           // a text (set by the content reader)
  XT_CLOSE = 5,          // ">"
  XT_EMPTY_CLOSE = 6,    // "/>"
  XT_DECLARATION = 8,    // "<!" followed by anything but "-"
  XT_COMMENT = 9,        // comment body
  XT_EQUALS = 10,        // "="
  XT_NAME = 13,
  XT_STRING = 14,        // text between the quotes
  XT_CHAR = 15,          // any other single character
  XT_END_OF_INPUT = 16,
  XT_BAD_COMMENT = 17    // what was read of a malformed comment
};

struct XmlToken {
  XmlTokenKind kind = XT_END_OF_INPUT;
  std::string text;
};

class Attribute {
 public:
  Attribute(const std::string& name, const std::string& value);
  const std::string& GetName() const { return name; }
  const std::string& GetRawValue() const { return value; }  // as written
  std::string GetValue() const;                              // decoded

 private:
  std::string name;
  std::string value;
};

class Content {
 public:
  virtual ~Content() {}
  virtual void SetText(const std::string& text);
  const std::string& GetRawText() const { return text; }  // as written
  std::string GetText() const;                             // decoded

 protected:
  std::string text;
};

class Comment : public Content {
 public:
  void SetText(const std::string& body) override;
};

class Element {
 public:
  explicit Element(const std::string& name);
  ~Element();

  const std::string& GetName() const { return name; }
  Element* GetNextSibling() const { return next.get(); }
  Element* GetFirstChild() const { return firstChild.get(); }
  size_t GetAttributeCount() const { return attributes.size(); }
  const Attribute* GetAttribute(size_t i) const { return i < attributes.size() ? attributes[i].get() : nullptr; }
  size_t GetContentCount() const { return contents.size(); }
  const Content* GetContent(size_t i) const { return i < contents.size() ? contents[i].get() : nullptr; }

  // Building.
  Element* NewChildElement(const std::string& name);
  Element* NewSiblingElement(const std::string& name);
  void AddChild(Element* element);  // takes ownership
  void AddAttribute(const std::string& name, const std::string& value);
  void AddContent(const std::string& text);
  void AddComment(const std::string& text);

  // Lookups; a null start means this element. Names compare without case.
  Element* FindSibling(Element* start, const std::string& name);
  Element* FindElement(const std::string& path, Element* start = nullptr);
  std::string ReadSettingValue(const std::string& path, Element* start = nullptr);
  std::string ReadAttribute(const std::string& path, const std::string& attributeName,
                            Element* start = nullptr);
  void ReadArray(const std::string& path, std::vector<std::string>& list, Element* start = nullptr);

 private:
  friend class Parser;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  std::string name;
  std::vector<std::unique_ptr<Attribute>> attributes;
  std::vector<std::unique_ptr<Content>> contents;
  std::unique_ptr<Element> next;
  std::unique_ptr<Element> firstChild;
};

class Lexer {
 public:
  void Reset(std::istream* input);
  XmlToken NextToken();
  // Appends to the token every character up to the next '<', which stays
  // unread; the end of input turns the token into XT_END_OF_INPUT.
  void ReadContentText(XmlToken& token);
  int GetLine() const { return line; }
  int GetColumn() const { return column; }

 private:
  int Get();
  void PushBack(int c);
  bool SkipProcessingInstruction();
  XmlToken ReadComment();

  std::streambuf* input = nullptr;
  int line = 1;
  int column = 1;
  int pushed = -1;
  int savedLine = 1;    // position before the last character read, for
  int savedColumn = 1;  // a push-back
};

class Parser {
 public:
  // Deeper documents are refused (error 1) before the recursive descent
  // can exhaust the stack.
  static constexpr int kMaxDepth = 256;

  Parser() {}
  ~Parser() {}
  bool Parse(std::istream& input);
  Element* GetRoot() const { return root.get(); }
  int GetError(int& line, int& column) const;

 private:
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  void Advance();
  void Expect(XmlTokenKind kind);
  void RecordError(int code);
  bool EndsList();
  std::unique_ptr<Element> ParseElement(int depth);
  void ParseStartTag(Element& element);
  void ParseAttributes(Element& element);
  void ParseContent(Element& element, int depth);
  void ParseEnd();

  XmlToken token;
  Lexer lexer;
  std::unique_ptr<Element> root;
  std::istream* input = nullptr;
  int errorCode = 0;
  int errorLine = 0;
  int errorColumn = 0;
  bool abandoned = false;  // nesting limit hit: the rest is not read
};

class XmlTreeIterator {
 public:
  explicit XmlTreeIterator(Element* start) : current(start) {}
  Element* Current() const { return current; }
  int Depth() const { return (int)open.size(); }
  // Steps to the next element; null at the end.
  Element* Next();

 private:
  Element* current;
  std::vector<Element*> open;
};

int CountPathParts(const std::string& path);
std::string GetPathPart(const std::string& path, int index);

std::string DecodeEntities(const std::string& text);
std::string EscapeText(const std::string& text);
std::string TrimText(const std::string& text);
std::string TrimChars(const std::string& text, const std::string& set);
bool EqualNoCase(const std::string& a, const std::string& b);

// The tree as indented lines; the second form writes to standard output.
void DumpTree(Element* element, std::ostream& out, int depth = 0);
void DumpTree(Element* element, int depth = 0);

}  // namespace XML4
