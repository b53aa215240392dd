// The property-list file: a small tag reader and writer of its own, since
// the format is not quite XML and older files must read as they always did.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "pxfile.h"

// Bytes of an open file, read through a buffer.
class TPropReader {
 public:
  explicit TPropReader(HANDLE file) : file(file), next(0), end(0) {}
  bool Get(int& c);

 private:
  HANDLE file;
  unsigned char buffer[4096];
  DWORD next, end;
};

// Lines of a new file, indented by tabs.
class TPropWriter {
 public:
  explicit TPropWriter(TSaveFile& file) : file(file), tabs(0) {}
  int Raw(const std::string& text) { return file.Write(text.data(), (unsigned)text.size()); }
  int Tabs() { return Raw(std::string(tabs > 0 ? tabs : 0, '\t')); }

  enum TTagKind { OpenTag, TypedTag, SelfClosingTag, CloseTag };
  int WritePropTag(TTagKind kind, const char* name, const char* type = nullptr, const char* attributes = nullptr);
  int WriteStringProp(const char* name, const std::string& text);
  int WriteBytesProp(const char* name, const char* data, int length);
  int WriteHexProp(const char* name, const void* data, int length);
  int WriteIntAttrProp(const char* name, long value);

 private:
  TSaveFile& file;
  int tabs;
};

typedef std::map<std::string, std::string> TTagAttributes;

struct TPropTag {
  std::string name;
  std::string type;
  bool closingOrEmpty = false;
  TTagAttributes attributes;
};

int ReadXmlTag(TPropReader& file, TPropTag& tag);
// data is a new[] block (ending in a 0 byte not counted in length), or null
// at the property's closing tag.
int ReadPropValue(TPropReader& file, std::string& name, const char* propertyName, char*& data, int& length);
int ReadPropText(TPropReader& file, const std::string& elementName, char*& data, int& length);
void PropHexToBytes(const char* digits, unsigned char* bytes, int count);
// The bytes of a block as string content, each byte readable back as it was.
std::string EscapedBytes(const char* data, int length);
