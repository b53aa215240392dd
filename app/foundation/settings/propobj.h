// The property list of settings files older than "6.4.0": a program-wide map
// from property names to objects that each hold one group of settings, and
// the directory-server and support sections of the settings XML file.
#pragma once

#include <windows.h>

#include <map>
#include <string>

class TXmlWriter;
class TPropReader;
class TPropWriter;
namespace XML4 {
class Element;
}

class TPropBase {
 public:
  virtual ~TPropBase() {}
  // With no buffer or length 0: the value's size. 0 for an unknown sub-key.
  virtual int Read(const char* subKey, void* buffer, int length) = 0;
  virtual int Write(const char* subKey, const void* data, int length) = 0;
  // Reads value elements up to the property's closing tag.
  virtual int FromXml(TPropReader& file, const char* propertyName);
  virtual int ToXml(TPropWriter& file) = 0;
};

// Nine texts, one per directory kind.
class TDirProp : public TPropBase {
 public:
  TDirProp();
  int Read(const char* subKey, void* buffer, int length) override;
  int Write(const char* subKey, const void* data, int length) override;
  int ToXml(TPropWriter& file) override;

 private:
  std::string texts[9];
};

// Three byte blocks (filter lists, or the printer's name, device and set-up).
class TBlockProp : public TPropBase {
 public:
  TBlockProp(const char* const* subKeys, bool endWithNul, bool lastIsHex);
  ~TBlockProp() override;
  int Read(const char* subKey, void* buffer, int length) override;
  int Write(const char* subKey, const void* data, int length) override;
  int ToXml(TPropWriter& file) override;

 private:
  TBlockProp(const TBlockProp&) = delete;
  TBlockProp& operator=(const TBlockProp&) = delete;
  int Index(const char* subKey) const;
  const char* const* subKeys;
  bool endWithNul;
  bool lastIsHex;
  char* blocks[3];
  int lengths[3];
};

class TFilterProp : public TBlockProp {
 public:
  TFilterProp();
};

class TPrintProp : public TBlockProp {
 public:
  TPrintProp();
};

// 64 bytes under one sub-key (custom colours, the window font).
class TBytes64Prop : public TPropBase {
 public:
  explicit TBytes64Prop(const char* subKey);
  int Read(const char* subKey, void* buffer, int length) override;
  int Write(const char* subKey, const void* data, int length) override;
  int ToXml(TPropWriter& file) override;

 private:
  const char* subKey;
  unsigned char bytes[64];
};

class TColorProp : public TBytes64Prop {
 public:
  TColorProp();
};

class TFontProp : public TBytes64Prop {
 public:
  TFontProp();
};

// Thirty 32-bit values: desktop options, then the editor's preferences.
class TDeskTopProp : public TPropBase {
 public:
  enum { Values = 30 };
  TDeskTopProp();
  int Read(const char* subKey, void* buffer, int length) override;
  int Write(const char* subKey, const void* data, int length) override;
  int ToXml(TPropWriter& file) override;
  static int IndexOf(const char* subKey);
  static const char* const kNames[Values];

 private:
  LONG values[Values];
};

// Texts under fixed sub-keys (a directory server's, the support address).
class TTextsProp : public TPropBase {
 public:
  TTextsProp(const char* const* subKeys, int count);
  int Read(const char* subKey, void* buffer, int length) override;
  int Write(const char* subKey, const void* data, int length) override;
  int ToXml(TPropWriter& file) override;

 private:
  int Index(const char* subKey) const;
  const char* const* subKeys;
  int count;
  std::string texts[3];
};

class TLdapProp : public TTextsProp {
 public:
  explicit TLdapProp(int number);
  int Number() const { return number; }

 private:
  int number;
};

class TSupportProp : public TTextsProp {
 public:
  TSupportProp();
};

// The property named (up to its first ".") by the name, or none.
TPropBase* CreatePropObject(const char* name);
const char* DirPropKey(int kind, char* buffer);
const char* FilterPropKey(int kind);

class TPropertyList {
 public:
  static TPropertyList& Instance();
  int Get(const char* key, void* buffer, int length);
  int Set(const char* key, const void* data, int length);
  int Set(const char* key, DWORD value);
  void Clear();
  int ReadXml(const char* path);
  int WriteXml(const char* path);
  size_t Count() const { return properties.size(); }
  // The object of a property name, or none.
  TPropBase* Find(const char* name) const;

 private:
  TPropertyList() {}
  ~TPropertyList() { Clear(); }
  TPropertyList(const TPropertyList&) = delete;
  TPropertyList& operator=(const TPropertyList&) = delete;

  std::map<std::string, TPropBase*> properties;
};

int ImportPropertyListSettings(const char* path);
int WriteLdapSectionXml(TXmlWriter* writer);
int ReadLdapSectionXml(XML4::Element* first);
int WriteSupportSectionXml(TXmlWriter* writer);
int ReadSupportSectionXml(XML4::Element* first);
