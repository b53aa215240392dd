// Elements, attributes, contents, lookups, texts and the tree iterator.
#include "xml4.h"

#include <ostream>

namespace XML4 {

namespace {

// The length 6 in TrimText() must match this set; it keeps the terminating zero out.
const char kWhiteSpace[] = " \t\n\v\f\r";

// Changes A to Z and nothing else, so names with other bytes above 127 must match exactly there.
char LowerC(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

// One pass of the entity decoding: the result of replacing the reference
// again and again, each time searching from the start. The reference holds
// '&' only at its start, so a replacement can only form a new reference
// beginning at the replaced place: checking the tail of the output after
// every character gives the same result in one linear walk.
std::string ReplaceAll(const std::string& text, const std::string& reference, char by) {
  std::string out;
  out.reserve(text.size());
  const size_t n = reference.size();
  for (char c : text) {
    out += c;
    // The reference must end in ';', as the tail is compared at that character alone. With
    // "&amp;amp;" the first five characters become '&', the following "amp;" completes "&amp;"
    // again, and the result is a single '&'. The size test keeps the subtraction from wrapping.
    if (c == ';' && out.size() >= n && out.compare(out.size() - n, n, reference) == 0) {
      out.resize(out.size() - n);
      out += by;
    }
  }
  return out;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerC(a[i]) != LowerC(b[i])) return false;
  return true;
}

std::string TrimChars(const std::string& text, const std::string& set) {
  size_t first = text.find_first_not_of(set);
  // Text made up entirely of trimmed characters, or empty text, ends here, so the search from the
  // back is sure to find something. For "  ab " the positions are 2 and 3, giving two characters.
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(set);
  return text.substr(first, last - first + 1);
}

std::string TrimText(const std::string& text) { return TrimChars(text, std::string(kWhiteSpace, 6)); }

std::string DecodeEntities(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  // The order matters: '&' is decoded first, and the later passes see its result. "&amp;lt;"
  // becomes "&lt;" and then '<'.
  std::string out = ReplaceAll(text, "&amp;", '&');
  out = ReplaceAll(out, "&lt;", '<');
  out = ReplaceAll(out, "&gt;", '>');
  return ReplaceAll(out, "&quot;", '"');
}

// Works on the source characters one by one, so the '&' of an added reference isn't escaped again.
std::string EscapeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Runs of dots count as one separator, and dots at either end are ignored: ".a..b." has 2 parts.
// GetPathPart() must split in the same way, as FindElement() uses this count as the limit for its
// index.
int CountPathParts(const std::string& path) {
  int count = 0;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '.') ++i;
    if (i == path.size()) break;
    ++count;
    while (i < path.size() && path[i] != '.') ++i;
  }
  return count;
}

// The index starts at 0: part 1 of "a..b" is "b". An index past the last part gives an empty
// string, which can't be mistaken for a part, since parts have at least one character.
std::string GetPathPart(const std::string& path, int index) {
  int count = 0;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '.') ++i;
    if (i == path.size()) break;
    size_t start = i;
    while (i < path.size() && path[i] != '.') ++i;
    if (count++ == index) return path.substr(start, i - start);
  }
  return std::string();
}

// ----- Attribute, Content, Comment -----

Attribute::Attribute(const std::string& name, const std::string& value)
    : name(TrimText(name)), value(TrimText(value)) {}

// The value is stored trimmed but still encoded; decoding happens on each call.
std::string Attribute::GetValue() const { return DecodeEntities(value); }

void Content::SetText(const std::string& newText) { text = TrimText(newText); }

std::string Content::GetText() const { return DecodeEntities(text); }

// Puts back the delimiters that the lexer removed. The body is not trimmed.
void Comment::SetText(const std::string& body) { text = "<!--" + body + "-->"; }

// ----- Element -----

Element::Element(const std::string& name) : name(TrimText(name)) {}

Element::~Element() {
  // Child and sibling chains are taken apart here, one element at a time:
  // letting each owner destroy the next would recurse once per element of
  // a long sibling chain and run out of stack.
  std::vector<std::unique_ptr<Element>> pending;
  // Destroying an element also destroys the siblings after it, because each one owns the next.
  if (next) pending.push_back(std::move(next));
  if (firstChild) pending.push_back(std::move(firstChild));
  while (!pending.empty()) {
    std::unique_ptr<Element> element = std::move(pending.back());
    pending.pop_back();
    // Both links are emptied before the element is destroyed at the end of the round, so its own
    // destructor finds nothing to do and the recursion stays one level deep.
    if (element->next) pending.push_back(std::move(element->next));
    if (element->firstChild) pending.push_back(std::move(element->firstChild));
  }
}

// The new element belongs to this one; the returned pointer is for access and must not be deleted.
Element* Element::NewChildElement(const std::string& childName) {
  Element* element = new Element(childName);
  AddChild(element);
  return element;
}

// The new element goes to the end of the sibling chain, not directly behind this element.
Element* Element::NewSiblingElement(const std::string& siblingName) {
  Element* last = this;
  while (last->next) last = last->next.get();
  last->next.reset(new Element(siblingName));
  return last->next.get();
}

// Takes ownership, so the element must come from new and have no other owner. The walk to the last
// child keeps the order of insertion but costs more with each child added.
void Element::AddChild(Element* element) {
  if (!element) return;
  if (!firstChild) {
    firstChild.reset(element);
    return;
  }
  Element* last = firstChild.get();
  while (last->next) last = last->next.get();
  last->next.reset(element);
}

void Element::AddAttribute(const std::string& attributeName, const std::string& value) {
  attributes.emplace_back(new Attribute(attributeName, value));
}

void Element::AddContent(const std::string& text) {
  std::unique_ptr<Content> content(new Content);
  content->SetText(text);
  contents.push_back(std::move(content));
}

// Comments share one list with the texts, in the order added, so an index into the contents counts
// both.
void Element::AddComment(const std::string& text) {
  std::unique_ptr<Content> comment(new Comment);
  comment->SetText(text);
  contents.push_back(std::move(comment));
}

// ----- Lookups -----

Element* Element::FindSibling(Element* start, const std::string& siblingName) {
  for (Element* element = start ? start : this; element; element = element->next.get())
    if (EqualNoCase(element->name, siblingName)) return element;
  return nullptr;
}

// The first part is matched against the start and its following siblings, not its children. "a.b"
// finds "a" on that level, then "b" among the children of that "a".
Element* Element::FindElement(const std::string& path, Element* start) {
  Element* current = start ? start : this;
  int parts = CountPathParts(path);
  for (int i = 0; i < parts; ++i) {
    // An element without children has nothing below it to match the next part.
    if (!current) return nullptr;
    Element* found = FindSibling(current, GetPathPart(path, i));
    if (!found) return nullptr;
    if (i + 1 == parts) return found;
    // The search follows the first match on each level and doesn't go back: if the first "a" has
    // no "b", a later "a" is not tried.
    current = found->firstChild.get();
  }
  // Reached when the path has no parts, which yields the starting element itself.
  return current;
}

// An unknown path and an element without contents both give an empty string.
std::string Element::ReadSettingValue(const std::string& path, Element* start) {
  Element* element = FindElement(path, start);
  if (!element || element->contents.empty()) return std::string();
  return element->contents.front()->GetText();
}

std::string Element::ReadAttribute(const std::string& path, const std::string& attributeName,
                                   Element* start) {
  Element* element = FindElement(path, start);
  if (!element) return std::string();
  // If a name occurs twice, the first attribute wins.
  for (const auto& attribute : element->attributes)
    if (EqualNoCase(attribute->GetName(), attributeName)) return attribute->GetValue();
  return std::string();
}

void Element::ReadArray(const std::string& path, std::vector<std::string>& list, Element* start) {
  // Clearing first means that the early returns leave an empty list, not old entries.
  list.clear();
  Element* element = FindElement(path, start);
  if (!element) return;
  bool isArray = false;
  for (const auto& attribute : element->attributes) {
    // The first "type" attribute decides. Its name is compared without regard to case, its value
    // must be exactly "array".
    if (EqualNoCase(attribute->GetName(), "type")) {
      isArray = attribute->GetValue() == "array";
      break;
    }
  }
  if (!isArray || !element->firstChild) return;
  // From the first child, the walk covers exactly the descendants.
  XmlTreeIterator walk(element->firstChild.get());
  for (Element* item = walk.Current(); item; item = walk.Next()) {
    if (!EqualNoCase(item->name, "item")) continue;
    // An item with two contents adds two entries; one without contents adds none.
    for (const auto& content : item->contents) list.push_back(content->GetText());
  }
}

// ----- Tree iterator -----

Element* XmlTreeIterator::Next() {
  if (!current) return nullptr;
  if (current->GetFirstChild()) {
    open.push_back(current);
    current = current->GetFirstChild();
    return current;
  }
  // The climb stops when the stack is empty, so the walk doesn't rise above the level it started
  // on. With no sibling left there, the result is null.
  while (!current->GetNextSibling() && !open.empty()) {
    current = open.back();
    open.pop_back();
  }
  current = current->GetNextSibling();
  return current;
}

// ----- Debugging dump -----

void DumpTree(Element* element, std::ostream& out, int depth) {
  if (!element) return;
  std::string indent(depth, '\t');
  out << indent << "Tag Name: " << element->GetName() << "\n";
  for (size_t i = 0; i < element->GetAttributeCount(); ++i) {
    const Attribute* attribute = element->GetAttribute(i);
    out << indent << "attribute: " << attribute->GetName() << "='" << attribute->GetValue() << "'\n";
  }
  for (size_t i = 0; i < element->GetContentCount(); ++i)
    out << indent << "content: '" << element->GetContent(i)->GetText() << "'\n";
  for (Element* child = element->GetFirstChild(); child; child = child->GetNextSibling())
    DumpTree(child, out, depth + 1);
}

}  // namespace XML4
