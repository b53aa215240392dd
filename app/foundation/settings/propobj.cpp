// The property objects, the program-wide property list and the import of
// a property-list settings file.
#include "propobj.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "apprec.h"
#include "cfgvault.h"
#include "chanrec.h"
#include "ncbind.h"
#include "proplistfile.h"
#include "pxtrace.h"
#include "regset.h"
#include "regutil.h"
#include "xml4.h"
#include "xmlwriter.h"

namespace {

// The program's tag with trace level 7 (details) and 1 (errors).
const unsigned kTraceDetail = 0x8007;
const unsigned kTraceError = 0x8001;

// The order is the directory kind minus one, as in DirPropKey, and also the index into texts:
// LogDir is kind 3 and texts[2].
const char* const kDirKeys[9] = {"DfltDir", "TrsmDir", "LogDir", "ChnlDir", "MacDir",
                                 "MsgDir",  "XmdmDir", "BmpDir", "ScdDir"};
const char* const kFilterKeys[4] = {"DfltFilter", "LogFilter", "TrsmFilter", nullptr};
// PrnData has to stay third, because TBlockProp writes the entry at index 2 as hex when lastIsHex
// is set.
const char* const kPrintKeys[4] = {"Printer", "PrnDev", "PrnData", nullptr};
const char* const kLdapKeys[3] = {"Host", "Port", "SearchBase"};
const char* const kSupportKeys[1] = {"Email"};

int Index(const char* const* keys, int count, const char* subKey) {
  for (int i = 0; i < count && keys[i]; ++i)
    if (subKey && strcmp(keys[i], subKey) == 0) return i;
  return -1;
}

// Text of a write: the data up to its NUL, never past its length.
std::string TextOf(const void* data, int length) {
  const char* text = static_cast<const char*>(data);
  if (!text || length <= 0) return std::string();
  // strnlen keeps the search inside data that has no NUL. The 6 bytes a, b, 0, c, d, e give ab.
  return std::string(text, strnlen(text, length));
}

// Splits at the first dot: PropDir.LogDir gives PropDir and LogDir. Without a dot the sub-key is
// empty, which no key table holds, so the read or write that follows returns 0. key must not be
// null.
void SplitKey(const char* key, std::string& property, std::string& subKey) {
  const char* dot = strchr(key, '.');
  property = dot ? std::string(key, dot - key) : std::string(key);
  subKey = dot ? std::string(dot + 1) : std::string();
}

}  // namespace

// ------------------------------------------------------------ directories

TDirProp::TDirProp() {}

// A read has two forms, which the other property classes share: with a null buffer or length 0 it
// returns a size, otherwise it copies and returns 1 rather than a count. An unknown sub-key gives
// 0.
int TDirProp::Read(const char* subKey, void* buffer, int length) {
  int i = Index(kDirKeys, 9, subKey);
  if (i < 0) return 0;
  if (!buffer || length == 0) return (int)texts[i].size() + 1;
  lstrcpynA(static_cast<char*>(buffer), texts[i].c_str(), length);
  return 1;
}

int TDirProp::Write(const char* subKey, const void* data, int length) {
  int i = Index(kDirKeys, 9, subKey);
  if (i < 0) return 0;
  texts[i] = TextOf(data, length);
  return 1;
}

int TDirProp::ToXml(TPropWriter& file) {
  for (int i = 0; i < 9; ++i)
    if (!file.WriteStringProp(kDirKeys[i], texts[i])) return 0;
  return 1;
}

// ------------------------------------------------------------- byte blocks

TBlockProp::TBlockProp(const char* const* subKeys, bool endWithNul, bool lastIsHex)
    : subKeys(subKeys), endWithNul(endWithNul), lastIsHex(lastIsHex) {
  // Null means never written: the destructor can delete it and ToXml leaves it out. subKeys is
  // kept as a pointer, so the table must outlive the object.
  for (int i = 0; i < 3; ++i) {
    blocks[i] = nullptr;
    lengths[i] = 0;
  }
}

TBlockProp::~TBlockProp() {
  for (int i = 0; i < 3; ++i) delete[] blocks[i];
}

int TBlockProp::Index(const char* subKey) const { return ::Index(subKeys, 3, subKey); }

int TBlockProp::Read(const char* subKey, void* buffer, int length) {
  int i = Index(subKey);
  if (i < 0) return 0;
  if (!buffer || length == 0) return lengths[i];
  // A block never written leaves the buffer as it was and still returns 1, so a caller has to ask
  // for the size first or clear the buffer beforehand.
  if (blocks[i]) memcpy(buffer, blocks[i], length < lengths[i] ? length : lengths[i]);
  return 1;
}

int TBlockProp::Write(const char* subKey, const void* data, int length) {
  int i = Index(subKey);
  if (i < 0 || length < 0 || (!data && length)) return 0;
  // The copy is made before the old block goes, so data may point into that block. The extra NUL
  // is not counted in lengths: LPT1 takes 5 bytes and has length 4.
  char* copy = new char[length + (endWithNul ? 1 : 0)];
  if (length) memcpy(copy, data, length);
  if (endWithNul) copy[length] = 0;
  delete[] blocks[i];
  blocks[i] = copy;
  lengths[i] = length;
  return 1;
}

int TBlockProp::ToXml(TPropWriter& file) {
  for (int i = 0; i < 3 && subKeys[i]; ++i) {
    int ok = lastIsHex && i == 2 ? file.WriteHexProp(subKeys[i], blocks[i], lengths[i])
                                 : file.WriteBytesProp(subKeys[i], blocks[i], lengths[i]);
    if (!ok) return 0;
  }
  return 1;
}

TFilterProp::TFilterProp() : TBlockProp(kFilterKeys, false, false) {}

TPrintProp::TPrintProp() : TBlockProp(kPrintKeys, true, true) {}

// ---------------------------------------------------------------- 64 bytes

TBytes64Prop::TBytes64Prop(const char* subKey) : subKey(subKey) { memset(bytes, 0, sizeof bytes); }

int TBytes64Prop::Read(const char* key, void* buffer, int length) {
  if (!key || strcmp(key, subKey) != 0) return 0;
  if (!buffer || length == 0) return (int)sizeof bytes;
  memcpy(buffer, bytes, length < (int)sizeof bytes ? length : sizeof bytes);
  return 1;
}

int TBytes64Prop::Write(const char* key, const void* data, int length) {
  if (!key || strcmp(key, subKey) != 0 || !data || length < 0) return 0;
  // Shorter data replaces only the first bytes and longer data is cut at 64.
  memcpy(bytes, data, length < (int)sizeof bytes ? length : sizeof bytes);
  return 1;
}

int TBytes64Prop::ToXml(TPropWriter& file) { return file.WriteHexProp(subKey, bytes, sizeof bytes); }

TColorProp::TColorProp() : TBytes64Prop("CustColors") {}

TFontProp::TFontProp() : TBytes64Prop("FixedFont") {}

// ----------------------------------------------------------------- desktop

const char* const TDeskTopProp::kNames[Values] = {
    "Maximized",  "MsgWin",         "ScdWin",      "ReopenWin",      "SaveHist",       "AskQuit",
    "ReopenChnl", "iLineSize",      "iRightMargin", "iTabSize",      "bTrack",         "uBlockType",
    "iUndoLevels", "bHorCaret",     "bDynCaret",   "bCaretInTabs",   "bIndent",        "bOldKeys",
    "bSwitchChannel", "bAutoSwitch", "bMoveCursor", "bBeepMsg",      "uAutoLogMethod", "bCircular",
    "bFlatToolBar", "bAutoFill",    "bAutoConnect", "bShareMinimize", "bShareHideData", "bShareLockChnl"};

// Zeroed, so that a value the file does not give never reads as garbage.
TDeskTopProp::TDeskTopProp() { memset(values, 0, sizeof values); }

int TDeskTopProp::IndexOf(const char* subKey) { return Index(kNames, Values, subKey); }

// A value is 4 bytes, and a smaller buffer is refused rather than filled in part, as the block and
// text classes do.
int TDeskTopProp::Read(const char* subKey, void* buffer, int length) {
  int i = IndexOf(subKey);
  if (i < 0) return 0;
  if (!buffer || length == 0) return 4;
  if (length < 4) return 0;
  memcpy(buffer, &values[i], 4);
  return 1;
}

int TDeskTopProp::Write(const char* subKey, const void* data, int length) {
  int i = IndexOf(subKey);
  // Needs at least 4 bytes and takes the first 4, which is what ReadPropValue makes of an int.
  if (i < 0 || !data || length < 4) return 0;
  memcpy(&values[i], data, 4);
  return 1;
}

// Only the window options go to the file, as older releases wrote them.
int TDeskTopProp::ToXml(TPropWriter& file) {
  // Each name here must also stand in kNames, since the -1 that IndexOf gives for an unknown one
  // would be used as an array index. A value left out here can still be set and read, but is 0
  // again once the list is written and read back.
  static const char* const kWritten[] = {"AskQuit", "Maximized", "MsgWin", "ReopenChnl", "ReopenWin", "SaveHist", "ScdWin"};
  for (const char* name : kWritten)
    if (!file.WriteIntAttrProp(name, values[IndexOf(name)])) return 0;
  return 1;
}

// ------------------------------------------------------------------- texts

TTextsProp::TTextsProp(const char* const* subKeys, int count) : subKeys(subKeys), count(count) {}

int TTextsProp::Index(const char* subKey) const { return ::Index(subKeys, count, subKey); }

int TTextsProp::Read(const char* subKey, void* buffer, int length) {
  int i = Index(subKey);
  if (i < 0) return 0;
  // The size leaves out the NUL, unlike in TDirProp. An empty text therefore gives 0, the same as
  // an unknown sub-key.
  if (!buffer || length == 0) return (int)texts[i].size();
  int n = (int)texts[i].size() + 1;
  // The NUL is copied only when there is room: a text of 3 characters read with length 3 comes
  // without it.
  memcpy(buffer, texts[i].c_str(), length < n ? length : n);
  return 1;
}

int TTextsProp::Write(const char* subKey, const void* data, int length) {
  int i = Index(subKey);
  if (i < 0) return 0;
  texts[i] = TextOf(data, length);
  return 1;
}

int TTextsProp::ToXml(TPropWriter& file) {
  for (int i = 0; i < count; ++i)
    if (!file.WriteStringProp(subKeys[i], texts[i])) return 0;
  return 1;
}

TLdapProp::TLdapProp(int number) : TTextsProp(kLdapKeys, 3), number(number) {}

TSupportProp::TSupportProp() : TTextsProp(kSupportKeys, 1) {}

// ------------------------------------------------------------------- names

TPropBase* CreatePropObject(const char* name) {
  if (!name) return nullptr;
  std::string property, subKey;
  SplitKey(name, property, subKey);
  if (property == "PropDir") return new TDirProp;
  if (property == "PropFilter") return new TFilterProp;
  if (property == "PropColor") return new TColorProp;
  if (property == "PropFont") return new TFontProp;
  if (property == "PropPrinter") return new TPrintProp;
  if (property == "PropDeskTop") return new TDeskTopProp;
  if (property == "PropSupport") return new TSupportProp;
  const char kLdap[] = "PropLdapServer";
  if (property.compare(0, sizeof kLdap - 1, kLdap) == 0) {
    std::string number = property.substr(sizeof kLdap - 1);
    if (number.empty() || number.size() > 2 || number.find_first_not_of("0123456789") != std::string::npos) return nullptr;
    int n = atoi(number.c_str());
    // Turning the number back into text refuses a leading zero: 01 gives 1, which is not 01. So a
    // server has only one valid name.
    if (n >= 1 && n <= 10 && std::to_string(n) == number) return new TLdapProp(n);
  }
  return nullptr;
}

const char* DirPropKey(int kind, char* buffer) {
  static const char* const kKeys[] = {"PropDir.DfltDir", "PropDir.TrsmDir", "PropDir.LogDir",
                                      "PropDir.ChnlDir", "PropDir.MacDir",  "PropDir.MsgDir",
                                      "PropDir.XmdmDir", "PropDir.BmpDir",  "PropDir.ScdDir"};
  // In this range the result is a fixed string and buffer stays untouched. Otherwise the result is
  // buffer itself, which needs up to 23 bytes and must live as long as the key is used.
  if (kind >= 1 && kind <= 9) return kKeys[kind - 1];
  sprintf(buffer, "PropDir.Dir%i", kind);
  return buffer;
}

const char* FilterPropKey(int kind) {
  static const char* const kKeys[] = {"PropFilter.DfltFilter", "PropFilter.LogFilter", "PropFilter.TrsmFilter",
                                      "PropFilter.SettingFilter"};
  return kind >= 1 && kind <= 4 ? kKeys[kind - 1] : "PropFilter";
}

// ------------------------------------------------------------------- list

TPropertyList& TPropertyList::Instance() {
  // Function statics are made once, under the runtime's own lock.
  static TPropertyList* list = new TPropertyList;
  // A static pointer has no destructor to run at exit, so the list stays usable until the process
  // ends.
  return *list;
}

// Takes a bare property name such as PropDir, not a key with a sub-key. The list keeps the object,
// and Clear deletes it.
TPropBase* TPropertyList::Find(const char* name) const {
  std::map<std::string, TPropBase*>::const_iterator entry = properties.find(name ? name : "");
  return entry == properties.end() ? nullptr : entry->second;
}

// Looks up the part before the dot and passes the rest to the object's Read, so the result follows
// that class: 0, a size or 1. A property that is not there is not created, unlike in Set.
int TPropertyList::Get(const char* key, void* buffer, int length) {
  std::string property, subKey;
  SplitKey(key ? key : "", property, subKey);
  std::map<std::string, TPropBase*>::const_iterator entry = properties.find(property);
  if (entry == properties.end()) {
    TPxTrace::instance().Log(kTraceDetail, "TPropertyList::Get  return FALSE because %s is not found",
                             property.c_str());
    return 0;
  }
  if (!entry->second) {
    TPxTrace::instance().Log(kTraceDetail, "TPropertyList::Get  return FALSE because second is null");
    return 0;
  }
  return entry->second->Read(subKey.c_str(), buffer, length);
}

int TPropertyList::Set(const char* key, const void* data, int length) {
  std::string property, subKey;
  SplitKey(key ? key : "", property, subKey);
  std::map<std::string, TPropBase*>::iterator entry = properties.find(property);
  // An unknown name is entered too, with a null object, so a later Set for it ends at the null
  // test below without trying to make one again.
  if (entry == properties.end()) entry = properties.insert(std::make_pair(property, CreatePropObject(property.c_str()))).first;
  TPxTrace::instance().Log(kTraceDetail, "TPropertyList::Set  Found %s = %x", property.c_str(),
                           (unsigned)(UINT_PTR)entry->second);
  if (!entry->second) {
    TPxTrace::instance().Log(kTraceDetail, "TPropertyList::Set  return FALSE because second is null");
    return 0;
  }
  return entry->second->Write(subKey.c_str(), data, length);
}

int TPropertyList::Set(const char* key, DWORD value) { return Set(key, &value, sizeof value); }

void TPropertyList::Clear() {
  for (auto& entry : properties) delete entry.second;
  properties.clear();
}

// ------------------------------------------------------------------ import

namespace {

// A value of a size asked first; empty when the list does not have it.
std::string ReadSized(TPropertyList& list, const char* key, int limit = 0) {
  // Size 0 means absent or empty, and both come back as an empty string.
  int size = list.Get(key, nullptr, 0);
  if (size <= 0) return std::string();
  if (limit && size > limit) size = limit;
  std::string value(size, '\0');
  if (list.Get(key, &value[0], size) != 1) return std::string();
  return value;
}

std::string TextOf(const std::string& value) { return std::string(value.c_str()); }

// The directory servers of the file replace the user's, through the
// module's own list, as the settings XML file's do.
void ImportLdapServers(TPropertyList& list) {
  bool cleared = false;
  for (int n = 1; n <= 9; ++n) {
    char host[40], port[40], base[40];
    snprintf(host, sizeof host, "PropLdapServer%i.Host", n);
    snprintf(port, sizeof port, "PropLdapServer%i.Port", n);
    snprintf(base, sizeof base, "PropLdapServer%i.SearchBase", n);
    // A server counts only with host, port and search base all present and not empty. A gap in the
    // numbers does not end the loop.
    if (list.Get(host, nullptr, 0) <= 0 || list.Get(port, nullptr, 0) <= 0 || list.Get(base, nullptr, 0) <= 0) continue;
    std::string hostText = TextOf(ReadSized(list, host, 49) + std::string(1, '\0'));
    std::string portText = TextOf(ReadSized(list, port, 49) + std::string(1, '\0'));
    std::string baseText = TextOf(ReadSized(list, base, 2047) + std::string(1, '\0'));
    if (!Nc.LoadNaming()) return;
    // The old list is cleared just before the first full server is added, so a file that gives
    // none leaves the user's servers as they are.
    if (!cleared) Nc.ClearLdapConfig(1);
    cleared = true;
    Nc.AddLdapConfig(1, hostText.c_str(), portText.c_str(), baseText.c_str());
  }
}

}  // namespace

// Fills the shared property list from the file, then copies each property into the program's own
// settings. A property the file does not hold gives 0 or an empty string, and its setting stays as
// it was. The setters' results are not looked at; 0 comes back only when the file cannot be
// opened.
int ImportPropertyListSettings(const char* path) {
  TPropertyList& list = TPropertyList::Instance();
  if (!list.ReadXml(path)) {
    TPxTrace::instance().Log(kTraceError, "Could not read settings file %s", path);
    return 0;
  }
  for (int kind = 1; kind <= 9; ++kind) {
    char key[32], text[256];
    // A directory the file does not give reads empty: the setting stays.
    if (list.Get(DirPropKey(kind, key), text, sizeof text) == 1 && text[0]) SetDirSetting(text, kind);
  }
  for (int kind = 1; kind <= 4; ++kind) {
    std::string block = ReadSized(list, FilterPropKey(kind));
    if (!block.empty()) SetFileFilter(block.data(), kind, (unsigned)block.size());
  }
  COLORREF colours[16];
  // 16 colours of 4 bytes fill exactly the 64 bytes of the property.
  if (list.Get("PropColor.CustColors", colours, sizeof colours) == 1) SetCustomColors(colours);
  WindowFontRecord font;
  if (list.Get("PropFont.FixedFont", &font, sizeof font) == 1) SaveWindowFont(nullptr, &font);
  // The zeroed buffer and the length of 79 give the name its NUL, since the copy brings none. A
  // printer never written leaves the buffer empty and is skipped.
  char printer[80] = {0};
  if (list.Get("PropPrinter.Printer", printer, sizeof printer - 1) == 1 && printer[0]) SetPrinterName(printer);
  std::string device = ReadSized(list, "PropPrinter.PrnDev");
  if (!device.empty()) SetPrinterDeviceName(TextOf(device).c_str());
  std::string setup = ReadSized(list, "PropPrinter.PrnData");
  // The setup goes on whole with its size, while the device name above ends at its first zero
  // byte.
  if (!setup.empty()) SetPrinterSetup(setup.data(), (unsigned)setup.size());
  ImportLdapServers(list);
  std::string email = ReadSized(list, "PropSupport.Email");
  if (!email.empty())
    RegWriteValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, "SupportEmail", TextOf(email + std::string(1, '\0')).c_str(), REG_SZ);
  return 1;
}

// ---------------------------------------------------- XML file sections

int WriteLdapSectionXml(TXmlWriter* writer) {
  if (!Nc.LoadNaming()) return 1;
  for (int i = 0; i < 10; ++i) {
    int scope = 0;
    char host[2048], port[2048], base[2048];
    unsigned size = sizeof host;
    if (!Nc.GetLdapConfig(&scope, host, port, base, &size, i)) break;
    char name[16];
    snprintf(name, sizeof name, "Server%i", i);
    writer->StartElementAttr(name, "scope", scope == 2 ? "global" : "local");
    writer->WriteValue("Host", host, "string");
    writer->WriteValue("Port", port, "string");
    writer->WriteValue("SearchBase", base, "string");
    writer->EndElement();
  }
  return 1;
}

int ReadLdapSectionXml(XML4::Element* first) {
  if (!Nc.LoadNaming()) return 1;
  // The old list goes first, even when the section turns out empty, unlike in ImportLdapServers.
  Nc.ClearLdapConfig(1);
  for (int i = 0; first && i < 10; ++i) {
    char name[16];
    snprintf(name, sizeof name, "Server%i", i);
    XML4::Element* server = first->FindSibling(first, name);
    // Servers must be numbered from 0 without a gap: if Server1 is absent, Server2 is not read.
    if (!server || !server->GetFirstChild()) break;
    XML4::Element* child = server->GetFirstChild();
    std::string host = child->ReadSettingValue("Host");
    std::string port = child->ReadSettingValue("Port");
    std::string base = child->ReadSettingValue("SearchBase");
    // A server without a host is left out, but the ones after it are still read.
    if (host.empty()) continue;
    if (!Nc.AddLdapConfig(1, host.c_str(), port.c_str(), base.c_str())) break;
  }
  return 1;
}

int WriteSupportSectionXml(TXmlWriter* writer) {
  char email[2048];
  int ok = RegReadValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, "SupportEmail", email, sizeof email);
  if (ok && email[0]) writer->WriteValue("Email", email, "string");
  // This is the result of the registry read, so an empty address writes no element and still
  // returns nonzero.
  return ok;
}

int ReadSupportSectionXml(XML4::Element* first) {
  if (!first) return 0;
  std::string email = first->ReadSettingValue("Email");
  // An empty or absent address leaves the registry as it is and counts as success, while a null
  // section returns 0.
  if (email.empty()) return 1;
  return RegWriteValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, "SupportEmail", email.c_str(), REG_SZ);
}
