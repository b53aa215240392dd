// The streaming writer of the settings XML file: one element per line,
// three blanks per level, closes by a stack of open names.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pxfile.h"

// The four characters that would end a value or an attribute early become
// entities; every other byte is copied unchanged.
std::string XmlEscape(const std::string& text);

class TXmlWriter {
 public:
  TXmlWriter();
  ~TXmlWriter();  // an unfinished file is discarded; the old one stays

  // Starts a new file beside the path; the old file stays until Close.
  bool Open(const char* path);
  void StartElement(const char* name);
  void StartElementAttr(const char* name, const char* attributeName, const char* attributeValue);
  void StartElementRaw(const char* name, const char* attributeText);
  void WriteElement(const char* name, const char* attributeName, const char* attributeValue, const char* text,
                    const char* type);
  void WriteValue(const char* name, const char* text, const char* type);
  void WriteInt(const char* name, long value, const char* type);
  void WriteHex(const char* name, const void* data, int length);
  // A null-terminated list of texts.
  void WriteStringArray(const char* name, const char* const* list);
  // NUL-terminated texts ended by an empty text.
  void WriteMultiString(const char* name, const char* block);
  void EndElement();
  // Closes every open element and puts the new file in the old one's place;
  // false when anything could not be written (the old file then stays).
  bool Close();
  bool Good() const { return good; }
  int Indentation() const { return indentation; }

 private:
  TXmlWriter(const TXmlWriter&) = delete;
  TXmlWriter& operator=(const TXmlWriter&) = delete;
  void WriteIndent();
  void Line(const std::string& markup);

  int indentation;
  std::vector<std::string> open;
  TSaveFile file;
  bool good;
  bool opened;
};

// Opens an element for its lifetime, so that an unwinding caller still
// closes its section.
class XmlElementScope {
 public:
  XmlElementScope(TXmlWriter* writer, const char* name);
  XmlElementScope(TXmlWriter* writer, const char* name, const char* attributeName, const char* attributeValue);
  ~XmlElementScope();

 private:
  XmlElementScope(const XmlElementScope&) = delete;
  XmlElementScope& operator=(const XmlElementScope&) = delete;
  TXmlWriter* writer;
};
