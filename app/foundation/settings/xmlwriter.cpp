// The settings XML writer.
#include "xmlwriter.h"

#include <stdio.h>
#include <string.h>

#include "xml4.h"

namespace {

// Null and all-blank texts both come back empty. Only blanks and tabs at the ends go, so "  a b\t"
// gives "a b" and line breaks stay.
std::string Trimmed(const char* text) {
  std::string value = text ? text : "";
  size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  size_t last = value.find_last_not_of(" \t");
  return value.substr(first, last - first + 1);
}

std::string Text(const char* text) { return text ? text : ""; }

}  // namespace

std::string XmlEscape(const std::string& text) { return XML4::EscapeText(text); }

TXmlWriter::TXmlWriter() : indentation(0), good(false), opened(false) {}

TXmlWriter::~TXmlWriter() {}

bool TXmlWriter::Open(const char* path) {
  indentation = 0;
  open.clear();
  // opened records that there is a new file to commit or discard, while good drops at the first
  // failed write. Close needs both to choose between the two.
  opened = good = file.Begin(path, FILE_ATTRIBUTE_NORMAL) != 0;
  if (good) Line("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
  return good;
}

void TXmlWriter::WriteIndent() {
  // The write is skipped at level 0, and a failed one clears good, which Line tests again before
  // it writes the markup.
  if (indentation > 0 && good) good = file.Write(std::string(indentation, ' ').data(), indentation) != 0;
}

// Every line goes to the file at once, ended by CR LF as a text-mode stream
// would end it.
void TXmlWriter::Line(const std::string& markup) {
  // After one failure nothing more is written, so callers can go on emitting elements and look
  // only at the result of Close.
  if (!good) return;
  WriteIndent();
  std::string line = markup + "\r\n";
  if (good) good = file.Write(line.data(), (unsigned)line.size()) != 0;
}

void TXmlWriter::StartElement(const char* name) {
  Line("<" + Text(name) + ">");
  indentation += 3;
  // The name is pushed even when writing has failed, which keeps starts and ends balanced for
  // EndElement and Close.
  open.push_back(Text(name));
}

void TXmlWriter::StartElementAttr(const char* name, const char* attributeName, const char* attributeValue) {
  std::string markup = "<" + Trimmed(name);
  if (attributeName && *attributeName)
    markup += " " + Text(attributeName) + "=\"" + XmlEscape(Text(attributeValue)) + "\"";
  Line(markup + ">");
  indentation += 3;
  open.push_back(Text(name));
}

// The attribute text goes out unescaped, so the caller must pass finished markup such as
// type="array" with its values already escaped.
void TXmlWriter::StartElementRaw(const char* name, const char* attributeText) {
  std::string markup = "<" + Trimmed(name);
  if (attributeText && *attributeText) markup += " " + Text(attributeText);
  Line(markup + ">");
  indentation += 3;
  open.push_back(Text(name));
}

void TXmlWriter::WriteElement(const char* name, const char* attributeName, const char* attributeValue,
                              const char* text, const char* type) {
  std::string markup = "<" + Text(name);
  if (attributeName && *attributeName)
    markup += " " + Text(attributeName) + "=\"" + XmlEscape(Text(attributeValue)) + "\"";
  markup += " type=\"" + Text(type) + "\"";
  // Trimming comes before the test for empty, so a text of blanks is written as a self-closed
  // element, just like null.
  std::string content = Trimmed(text);
  if (content.empty())
    markup += "/>";
  else
    markup += ">" + XmlEscape(content) + "</" + Text(name) + ">";
  Line(markup);
}

void TXmlWriter::WriteValue(const char* name, const char* text, const char* type) {
  WriteElement(name, nullptr, nullptr, text, type);
}

void TXmlWriter::WriteInt(const char* name, long value, const char* type) {
  // A 32-bit long needs at most 11 characters, as in "-2147483648", and the terminator, so 16
  // bytes are enough.
  char number[16];
  snprintf(number, sizeof number, "%ld", value);
  WriteValue(name, number, type);
}

void TXmlWriter::WriteHex(const char* name, const void* data, int length) {
  char size[16];
  snprintf(size, sizeof size, "%d", length > 0 ? length : 0);
  std::string markup = "<" + Text(name) + " type=\"hex\" size=\"" + size + "\"";
  if (length <= 0 || !data) {
    Line(markup + "/>");
    return;
  }
  static const char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  digits.reserve(length * 2);
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (int i = 0; i < length; ++i) {
    // The high half of the byte comes first: 0x5A becomes "5A".
    digits += kDigits[bytes[i] >> 4];
    digits += kDigits[bytes[i] & 15];
  }
  Line(markup + ">" + digits + "</" + Text(name) + ">");
}

void TXmlWriter::WriteStringArray(const char* name, const char* const* list) {
  StartElementRaw(name, "type=\"array\" arrayType=\"string\"");
  for (; list && *list; ++list) WriteValue("item", *list, "string");
  EndElement();
}

void TXmlWriter::WriteMultiString(const char* name, const char* block) {
  StartElementRaw(name, "type=\"array\" arrayType=\"string\"");
  // Each step passes one text and its terminator: "a\0bc\0\0" gives the items "a" and "bc". An
  // empty text ends the block, so it can't be an item.
  for (const char* text = block; text && *text; text += strlen(text) + 1) WriteValue("item", text, "string");
  EndElement();
}

void TXmlWriter::EndElement() {
  // An end without an open element is ignored, so one call too many does no harm to the file.
  if (open.empty()) return;
  std::string name = open.back();
  open.pop_back();
  // The level drops before the line is written, so that the closing tag stands under its opening
  // tag.
  if (indentation > 0) indentation -= 3;
  Line("</" + name + ">");
}

bool TXmlWriter::Close() {
  while (!open.empty()) EndElement();
  if (!opened) return false;
  // Cleared before the outcome is decided, so a second Close returns false and neither commits nor
  // discards again.
  opened = false;
  if (!good) {
    file.Discard();
    return false;
  }
  good = file.Commit() != 0;
  return good;
}

XmlElementScope::XmlElementScope(TXmlWriter* writer, const char* name) : writer(writer) {
  writer->StartElement(name);
}

XmlElementScope::XmlElementScope(TXmlWriter* writer, const char* name, const char* attributeName,
                                 const char* attributeValue)
    : writer(writer) {
  writer->StartElementAttr(name, attributeName, attributeValue);
}

// EndElement closes whichever element was opened last. Scopes must therefore end in reverse order
// of their start, and the writer must outlive them.
XmlElementScope::~XmlElementScope() { writer->EndElement(); }
