// Reading and writing the property-list file.
#include "proplistfile.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "propobj.h"

namespace {

// Reads and writes the tagged text file that holds the property objects. ReadXml finds each
// property's tag and makes its object; FromXml then takes typed values from ReadPropValue and
// hands them to the object's Write until the closing tag. Writing runs the other way, with each
// object's ToXml calling the TPropWriter methods, which keep the indentation. All readers move the
// same file position, so each must consume its element to the end. EscapedBytes and ReadPropText
// must agree on how a byte is spelled.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Attributes after a tag's name, up to the end of the tag. A '/' outside
// quotes marks an empty element; the rest of the tag is skipped.
int ReadAttributes(TPropReader& file, TPropTag& tag) {
  std::string name, value;
  bool inValue = false, quoted = false;
  // Ends the current pair. With no name there is nothing to keep, so it may run again after a
  // value has already ended, as at a '/' that follows a blank.
  auto store = [&]() {
    if (!name.empty()) {
      if (name == "type") tag.type = value;
      tag.attributes[name] = value;
    }
    name.clear();
    value.clear();
    inValue = false;
  };
  auto skipToEnd = [&]() {
    int c;
    do {
      if (!file.Get(c)) return 0;
    } while (c != '>');
    return 1;
  };
  for (;;) {
    int c;
    if (!file.Get(c)) return 0;
    if (!inValue) {
      if (c == '=') {
        inValue = true;
      } else if (c == '>') {
        store();
        return 1;
      } else if (c == '/') {
        store();
        tag.closingOrEmpty = true;
        return skipToEnd();
      } else if (!IsBlank(c)) {
        name += (char)c;
      }
      continue;
    }
    // Quotes are dropped, and between them '/', '>' and blanks belong to the value, so value="a/b"
    // gives a/b.
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      value += (char)c;
    } else if (IsBlank(c)) {
      store();
    } else if (c == '/') {
      store();
      tag.closingOrEmpty = true;
      return skipToEnd();
    } else if (c == '>') {
      store();
      return 1;
    } else {
      value += (char)c;
    }
  }
}

// A tag after its '<'.
int ReadTagBody(TPropReader& file, TPropTag& tag) {
  tag = TPropTag();
  for (;;) {
    int c;
    if (!file.Get(c)) return 0;
    if (c == '>') return 1;
    // The '/' sets the flag and stays out of the name, so a closing tag and an empty element of
    // the same name look alike here. The end of an element is told by its name alone.
    if (c == '/') {
      tag.closingOrEmpty = true;
      continue;
    }
    if (IsBlank(c)) {
      if (!tag.closingOrEmpty) return ReadAttributes(file, tag);
      do {
        if (!file.Get(c)) return 0;
      } while (c != '>');
      return 1;
    }
    tag.name += (char)c;
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

bool TPropReader::Get(int& c) {
  if (next == end) {
    // Both counters go to 0 before the read, so after the end or a failure the next call tries the
    // file again instead of running past the buffer.
    next = end = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &end, nullptr) || end == 0) return false;
  }
  c = buffer[next++];
  return true;
}

int ReadXmlTag(TPropReader& file, TPropTag& tag) {
  int c;
  do {
    if (!file.Get(c)) return 0;
  } while (c != '<');
  return ReadTagBody(file, tag);
}

int ReadPropText(TPropReader& file, const std::string& elementName, char*& data, int& length) {
  data = nullptr;
  length = 0;
  // Grows by 256 zeroed bytes, so the text always ends with a 0 byte.
  std::unique_ptr<char[]> block(new char[256]());
  int size = 256;
  auto append = [&](char byte) {
    // One byte stays free for the final 0: at length 255 and size 256 the block grows to 512
    // before the byte goes in.
    if (length + 1 >= size) {
      char* grown = new char[size + 256]();
      memcpy(grown, block.get(), length);
      block.reset(grown);
      size += 256;
    }
    block[length++] = byte;
  };
  for (;;) {
    int c;
    if (!file.Get(c)) return 0;
    // Tabs and line ends are the layout WriteBytesProp adds; real ones arrive as char elements.
    // Spaces are kept.
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '&') {
      std::string entity;
      for (;;) {
        if (!file.Get(c)) return 0;
        if (c == ';') break;
        entity += (char)c;
      }
      append(entity == "lt" ? '<' : entity == "gt" ? '>' : '?');
      continue;
    }
    if (c != '<') {
      append((char)c);
      continue;
    }
    TPropTag tag;
    if (!ReadTagBody(file, tag)) return 0;
    if (tag.name == "null") {
      append(0);
    } else if (tag.name == "char" && tag.attributes.count("ascii")) {
      append((char)atoi(tag.attributes["ascii"].c_str()));
    } else if (tag.name == elementName) {
      // The caller now owns the block and frees it with delete[]. An empty element still gives a
      // block, with length 0, so it is not mistaken for the null that ends a property.
      data = block.release();
      return 1;
    } else {
      return 0;
    }
  }
}

// digits must hold 2 * count characters. The high digit comes first: 4F is 4 * 16 + 15 = 79.
void PropHexToBytes(const char* digits, unsigned char* bytes, int count) {
  for (int i = 0; i < count; ++i) bytes[i] = (unsigned char)(HexDigit(digits[2 * i]) * 16 + HexDigit(digits[2 * i + 1]));
}

int ReadPropValue(TPropReader& file, std::string& name, const char* propertyName, char*& data, int& length) {
  data = nullptr;
  length = 0;
  TPropTag tag;
  if (!ReadXmlTag(file, tag)) return 0;
  name = tag.name;
  // The name is tested before the type because the closing tag has no type. data is still null,
  // which tells FromXml to stop.
  if (tag.name == propertyName) return 1;
  if (tag.type == "hex") {
    char* digits;
    int count;
    if (!ReadPropText(file, tag.name, digits, count)) return 0;
    // An odd last digit is dropped: 5 digits give 2 bytes.
    length = count / 2;
    data = new char[length + 1]();
    PropHexToBytes(digits, reinterpret_cast<unsigned char*>(data), length);
    delete[] digits;
    return 1;
  }
  if (tag.type == "string") return ReadPropText(file, tag.name, data, length);
  if (tag.type != "int") return 0;
  std::string text;
  // An int comes either as the value attribute of an empty element, which is how WriteIntAttrProp
  // writes it, or as text between two tags.
  if (tag.closingOrEmpty) {
    TTagAttributes::const_iterator value = tag.attributes.find("value");
    if (value == tag.attributes.end()) return 0;
    text = value->second;
  } else {
    char* content;
    int count;
    if (!ReadPropText(file, tag.name, content, count)) return 0;
    text.assign(content, count);
    delete[] content;
  }
  // Twelve characters leave room for the longest LONG, -2147483648, which has 11.
  if (text.size() > 12) return 0;
  LONG number = atoi(text.c_str());
  // The number goes on as its 4 raw bytes, the form TDeskTopProp::Write takes.
  data = new char[sizeof number + 1]();
  memcpy(data, &number, sizeof number);
  length = sizeof number;
  return 1;
}

int TPropBase::FromXml(TPropReader& file, const char* propertyName) {
  for (;;) {
    std::string name;
    char* data;
    int length;
    if (!ReadPropValue(file, name, propertyName, data, length)) return 0;
    if (!data) return 1;
    // The result is not looked at, so a sub-key the object does not know is passed over and the
    // reading goes on.
    Write(name.c_str(), data, length);
    delete[] data;
  }
}

// '&' goes as a character reference too: the reader takes any '&' for the
// start of an entity.
std::string EscapedBytes(const char* data, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) {
    unsigned char byte = (unsigned char)data[i];
    char reference[24];
    if (byte == 0) {
      out += "<null/>";
    } else if (byte == '<') {
      out += "&lt;";
    } else if (byte == '>') {
      out += "&gt;";
    } else if (byte < 0x20 || byte >= 0x80 || byte == '&') {
      snprintf(reference, sizeof reference, "<char ascii=\"%u\"/>", byte);
      out += reference;
    } else {
      out += (char)byte;
    }
  }
  return out;
}

int TPropWriter::WritePropTag(TTagKind kind, const char* name, const char* type, const char* attributes) {
  // A closing tag steps back before the indent is made and an opening one steps forward after it,
  // so the two line up.
  if (kind == CloseTag) --tabs;
  std::string line = std::string(tabs > 0 ? tabs : 0, '\t');
  if (kind == CloseTag) {
    line += std::string("</") + name + ">\n";
  } else if (kind == OpenTag) {
    line += std::string("<") + name;
    if (attributes && *attributes) line += std::string(" ") + attributes;
    line += ">\n";
    ++tabs;
  } else {
    line += std::string("<") + name + " type=\"" + (type ? type : "") + "\"";
    if (attributes && *attributes) line += std::string(" ") + attributes;
    if (kind == SelfClosingTag)
      line += "/";
    else
      ++tabs;
    line += ">\n";
  }
  return Raw(line);
}

int TPropWriter::WriteStringProp(const char* name, const std::string& text) {
  return WriteBytesProp(name, text.c_str(), (int)text.size());
}

int TPropWriter::WriteBytesProp(const char* name, const char* data, int length) {
  // A null block writes nothing and counts as success, while an empty one still gets its element.
  if (!data) return 1;
  return WritePropTag(TypedTag, name, "string") && Tabs() && Raw(EscapedBytes(data, length) + "\n") &&
         WritePropTag(CloseTag, name);
}

int TPropWriter::WriteHexProp(const char* name, const void* data, int length) {
  if (!data) return 1;
  static const char kDigits[] = "0123456789ABCDEF";
  std::string digits;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (int i = 0; i < length; ++i) {
    digits += kDigits[bytes[i] >> 4];
    digits += kDigits[bytes[i] & 15];
  }
  return WritePropTag(TypedTag, name, "hex") && Tabs() && Raw(digits + "\n") && WritePropTag(CloseTag, name);
}

int TPropWriter::WriteIntAttrProp(const char* name, long value) {
  char attribute[32];
  snprintf(attribute, sizeof attribute, "value=\"%ld\"", value);
  return WritePropTag(SelfClosingTag, name, "int", attribute);
}

// A version older than "6.4.0", so that the settings reader hands the file
// to the property-list reader.
static const char kPropListVersion[] = "version=\"6.3.0\"";

// 0 means only that the file could not be opened. A broken file, or one with an unknown property,
// returns 1 with what was read up to that point.
int TPropertyList::ReadXml(const char* path) {
  HANDLE handle = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  TPropReader file(handle);
  TPropTag declaration, root, list;
  // The first three tags are taken by position, not by name. The old objects are dropped only once
  // all three were read.
  if (ReadXmlTag(file, declaration) && ReadXmlTag(file, root) && ReadXmlTag(file, list)) {
    Clear();
    for (;;) {
      TPropTag tag;
      if (!ReadXmlTag(file, tag) || tag.name == list.name) break;
      TPropBase* object = CreatePropObject(tag.name.c_str());
      if (!object) break;
      // A second property of the same name is read past; the first stays.
      std::unique_ptr<TPropBase> duplicate;
      if (!properties.insert(std::make_pair(tag.name, object)).second) duplicate.reset(object);
      if (!object->FromXml(file, tag.name.c_str())) break;
    }
  }
  CloseHandle(handle);
  return 1;
}

// The new file replaces the old one only when it was written whole.
int TPropertyList::WriteXml(const char* path) {
  TSaveFile save;
  if (!save.Begin(path)) return 0;
  TPropWriter file(save);
  bool ok = file.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n") &&
            file.WritePropTag(TPropWriter::OpenTag, "Tellarc", nullptr, kPropListVersion) &&
            file.WritePropTag(TPropWriter::OpenTag, "Property");
  for (std::map<std::string, TPropBase*>::const_iterator entry = properties.begin();
       ok && entry != properties.end(); ++entry) {
    // TPropertyList::Set leaves a null entry for a name CreatePropObject does not know. Written
    // out, it would make ReadXml stop there and lose the entries after it.
    if (!entry->second || entry->first.empty()) continue;
    ok = file.WritePropTag(TPropWriter::OpenTag, entry->first.c_str()) && entry->second->ToXml(file) &&
         file.WritePropTag(TPropWriter::CloseTag, entry->first.c_str());
  }
  ok = ok && file.WritePropTag(TPropWriter::CloseTag, "Property") &&
       file.WritePropTag(TPropWriter::CloseTag, "Tellarc");
  return ok && save.Commit() ? 1 : 0;
}
