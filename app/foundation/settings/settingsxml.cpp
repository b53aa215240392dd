// Writing and reading the settings XML file.
#include "settingsxml.h"

#include "filetypes.h"

#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <memory>
#include <vector>

#include "company.h"
#include "apprec.h"
#include "propobj.h"
#include "regset.h"
#include "regutil.h"
#include "xml4.h"
#include "xmlfields.h"
#include "xmlwriter.h"

namespace {

using XML4::Element;

// Saves the program's settings as one XML tree under a Tellarc root and puts them back from such a
// file. Writing loads each record from its own store and emits it section by section; reading
// parses the whole file first, then stores the sections it finds and passes over those that are
// absent. A file with too low a version goes to the property list import instead. Sections kept by
// other parts are reached through the objects in this table, so they must be registered before a
// write or read that is to include them. The table only borrows the pointers, and a null entry
// means that section is skipped both ways.
TSettingsXmlSection* sections[XmlPlaces] = {};
// May stay null: ImportUserButtonsXml still saves the buttons then, and only the notice for each
// one is left out.
TSettingsXmlButtons* buttonBars = nullptr;

// Where each registered section stands: its element's name and the path
// that finds it.
const struct {
  const char* name;
  // Rows are indexed by TSettingsXmlPlace, so they must stand in the order of its enumerators. The
  // last part of the path has to equal the name, since the name is what WriteRegistered writes and
  // the path is what ReadRegistered looks up.
  const char* path;
} kPlaces[XmlPlaces] = {{"Preferences", "Tellarc.DeskTop.Preferences"},
                        {"Traffic", "Tellarc.Traffic"},
                        {"Scheduler", "Tellarc.Scheduler"}};

const char kKitKey[] = ORVEL_KIT_KEY;
const char kChnFilesName[] = ORVEL_KIT_KEY "\\ChnFiles";
const char kToolsKey[] = "Software\\Norvalis\\Tellarc Tools";
// Each name serves both as the registry value under the kit key and as the XML element, so
// renaming one here loses the setting in files already written.
const char* const kOrvelInts[] = {"RestrictedShell", "MultipleChannelInstances", "BrowserSettingsFromRegistry",
                                  "PropagateUrlUpdates"};
// Unlike the integers above, each of these is the default value of its own key below
// QuillonRemote, not a named value of one shared key.
const char* const kQuillonValues[] = {"BrowserPath", "DefaultBook", "Server", "Port",
                                      "Protocol",    "Connection",  "Proxy",  "ProxyByPass"};
// Imported buttons get command numbers from kUserButtonCommands upwards, by their slot. The second
// constant bounds the import loop, so one file adds at most 100 buttons.
enum { kUserButtonCommands = 0x4000, kMaxImportedButtons = 100 };

std::string ProductKey(const char* sub) { return std::string(QV_PRODUCT_KEY) + "\\" + sub; }
std::string ToolsKey(const std::string& sub) { return std::string(kToolsKey) + "\\" + sub; }

// A section's value: the text of the child of that name among first and its
// following siblings.
std::string ValueOf(Element* first, const char* name) {
  // A null first stands for a missing or empty section and gives an empty string, which callers
  // treat as "not in the file" and leave the stored setting as it is.
  return first ? first->ReadSettingValue(name) : std::string();
}

// Names are compared without regard to case. A missing element and a missing attribute both give
// an empty string, so callers can pass the result of a failed search straight in; IsAllDigits then
// turns it down.
std::string AttributeOf(Element* element, const char* name) {
  if (!element) return std::string();
  for (size_t i = 0; i < element->GetAttributeCount(); ++i) {
    const XML4::Attribute* attribute = element->GetAttribute(i);
    if (XML4::EqualNoCase(attribute->GetName(), name)) return attribute->GetValue();
  }
  return std::string();
}

// The first child of a section found by its path, or null.
Element* SectionChildren(Element* root, const char* path) {
  Element* section = root->FindElement(path);
  // A section that exists but has no children gives null just as a missing one does, so callers
  // skip both alike.
  return section ? section->GetFirstChild() : nullptr;
}

}  // namespace

// ---------------------------------------------------------- registrations

void RegisterSettingsXmlSection(TSettingsXmlPlace place, TSettingsXmlSection* section) {
  // Registering again for the same place replaces the earlier object, and passing null takes the
  // section out. A place outside the table is ignored.
  if (place >= 0 && place < XmlPlaces) sections[place] = section;
}

TSettingsXmlSection* SettingsXmlSection(TSettingsXmlPlace place) {
  return place >= 0 && place < XmlPlaces ? sections[place] : nullptr;
}

void RegisterSettingsXmlButtons(TSettingsXmlButtons* buttons) { buttonBars = buttons; }

TSettingsXmlButtons* SettingsXmlButtons() { return buttonBars; }

// ---------------------------------------------------------------- helpers

bool IsVersionAtLeast(const char* version, const char* minimum) {
  // A null or empty minimum means the version this program writes itself.
  if (!minimum || !*minimum) minimum = QV_SETTINGS_XML_VERSION;
  // Versions are compared as text, not as numbers. A null version counts as empty text and so
  // ranks below every minimum that is not empty.
  return _stricmp(version ? version : "", minimum) >= 0;
}

// The names are element names in the Directory section, used by both WriteSections and
// ApplySections. Kinds count from 1, so kind 3 takes kNames[2], "Log"; the 1 to 9 here must match
// the loops in those two methods.
const char* DirKindName(int kind) {
  static const char* const kNames[] = {"Default", "Transmit", "Log", "Channel", "Macro",
                                       "Message", "Xmdm",     "Bmp", "Scheduler"};
  return kind >= 1 && kind <= 9 ? kNames[kind - 1] : "Unknown";
}

// Same scheme as DirKindName, for the four lists of the Filter section. Changing the order would
// put a list read from an existing file under another kind.
const char* FilterKindName(int kind) {
  static const char* const kNames[] = {"Default", "Log", "Transmit", "Setting"};
  return kind >= 1 && kind <= 4 ? kNames[kind - 1] : "Unknown";
}

// Empty text is refused, and so are signs, blanks and decimal points. This lets callers use it
// both as a check that the value is present and as a guard before atoi or strtoul.
bool IsAllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Turns pairs of hex digits into bytes: "0AFF" gives 0x0A and 0xFF with length 2. One character
// that is not a hex digit refuses the whole text, and empty text or a single digit gives null too;
// length is 0 in all these cases. With an odd count the last digit is dropped. The caller owns the
// array and must release it with delete[].
unsigned char* HexToBytes(const std::string& text, int* length) {
  *length = 0;
  if (text.empty() || text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return nullptr;
  int count = (int)text.size() / 2;
  if (!count) return nullptr;
  unsigned char* bytes = new unsigned char[count];
  for (int i = 0; i < count; ++i) bytes[i] = (unsigned char)strtoul(text.substr(2 * i, 2).c_str(), nullptr, 16);
  *length = count;
  return bytes;
}

// Builds the double-null-terminated block that SetFileFilter is given: items "ab" and "c" become
// ab, null, c, null, null, 6 bytes in all. Children with other names and items without content are
// passed over. With no usable item the block stays empty, without even a terminator, so the caller
// can test it with empty().
std::string ReadItemArray(Element* element) {
  std::string block;
  for (Element* item = element ? element->GetFirstChild() : nullptr; item; item = item->GetNextSibling()) {
    if (!XML4::EqualNoCase(item->GetName(), "item") || !item->GetContentCount()) continue;
    std::string text = item->GetContent(0)->GetText();
    // An empty text would end the list early.
    if (!text.empty()) block += text + std::string(1, '\0');
  }
  if (!block.empty()) block += std::string(1, '\0');
  return block;
}

// ----------------------------------------------------------- the records

namespace {

// The texts in these three tables are the element names in the file, and the same table drives
// writing and reading, so a field added here is handled in both directions.
const TIntField<FramePlacement> kFrameFields[] = {
    {"WinMax", &FramePlacement::WinMax},   {"ButBarPos", &FramePlacement::ButBarPos},
    {"F1Help", &FramePlacement::F1Help},   {"BakFile", &FramePlacement::BakFile},
    {"AutoBackup", &FramePlacement::AutoBackup}, {"Insert", &FramePlacement::Insert},
    {"LargeButtons", &FramePlacement::LargeButtons}, {"Dir", &FramePlacement::Dir},
    {"Ext", &FramePlacement::Ext}};
const TIntField<DesktopOptions> kDesktopFields[] = {
    {"AskQuit", &DesktopOptions::AskQuit},     {"Maximized", &DesktopOptions::Maximized},
    {"MsgWin", &DesktopOptions::MsgWin},       {"FileTree", &DesktopOptions::FileTree},
    {"ReopenChnl", &DesktopOptions::ReopenChnl}, {"ReopenWin", &DesktopOptions::ReopenWin},
    {"SaveHist", &DesktopOptions::SaveHist},   {"ScdWin", &DesktopOptions::ScdWin},
    {"NumCFWin", &DesktopOptions::NumCFWin}};
const TIntField<PrintOptions> kPrintFields[] = {
    {"LeftMargin", &PrintOptions::LeftMargin}, {"TopMargin", &PrintOptions::TopMargin},
    {"FontSize", &PrintOptions::FontSize},     {"LineDist", &PrintOptions::LineDist},
    {"Default", &PrintOptions::Default},       {"FormFeed", &PrintOptions::FormFeed},
    {"Direct", &PrintOptions::Direct}};

}  // namespace

void FramePlacement::WriteXml(TXmlWriter* writer) const {
  XmlElementScope section(writer, "Main");
  WriteIntFields(writer, *this, kFrameFields);
}

void FramePlacement::ReadXml(Element* first) { ReadIntFields(first, *this, kFrameFields); }

void DesktopOptions::WriteXml(TXmlWriter* writer) const {
  XmlElementScope section(writer, "Mdi");
  WriteIntFields(writer, *this, kDesktopFields);
}

void DesktopOptions::ReadXml(Element* first) { ReadIntFields(first, *this, kDesktopFields); }

// Opens no element of its own, unlike the two records above: WriteSections opens Printer around
// it, because the printer's name, device and setup data go into the same element.
void PrintOptions::WriteXml(TXmlWriter* writer) const {
  WriteIntFields(writer, *this, kPrintFields);
  writer->WriteValue("Spooler", Spooler, "string");
}

void PrintOptions::ReadXml(Element* first) {
  ReadIntFields(first, *this, kPrintFields);
  std::string spooler = ValueOf(first, "Spooler");
  // The record keeps the spooler it was loaded with when the file has none. A longer name is cut
  // to fit the field, with its terminating null.
  if (!spooler.empty()) lstrcpynA(Spooler, spooler.c_str(), sizeof Spooler);
}

// ------------------------------------------------------------ user buttons

void WriteUserButtonsXml(TXmlWriter* writer) {
  XmlElementScope section(writer, "UserButtons");
  UserButton button;
  // Buttons are stored in consecutive slots from 0, and the first slot that fails to load ends the
  // list. The element names count from 1, so slot 0 is written as Button1.
  for (unsigned n = 0; LoadUserButton(button, n); ++n) {
    char name[24];
    snprintf(name, sizeof name, "Button%u", n + 1);
    char title[sizeof button.name + 1];
    // The copy has one byte more than the field, so a name that fills the field completely is
    // still written whole and terminated.
    lstrcpynA(title, button.name, sizeof title);
    XmlElementScope element(writer, name, "name", title);
    char command[sizeof button.Command + 1];
    lstrcpynA(command, button.Command, sizeof command);
    writer->WriteValue("Command", command, "string");
    writer->WriteInt("HotKey", button.HotKey, "int");
    writer->WriteHex("BitMap", &button.BitMap, sizeof button.BitMap);
    // The BitMap record goes out in every case; the pixels follow as a separate Image only when
    // bmType is 0. ImportUserButtonsXml makes the same test before it looks for an Image.
    if (button.BitMap.bmType == 0) {
      unsigned size = DibSize(button.BitMap);
      // At least one byte is allocated so that data() is valid even for size 0. The image is
      // written only when the load returns exactly the expected size, so a partial one never
      // reaches the file.
      std::vector<unsigned char> image(size ? size : 1);
      if (size && LoadButtonBitmap(n, image.data(), size) == size) writer->WriteHex("Image", image.data(), (int)size);
    }
    // Starts the next load from a fresh record, so nothing of this button can carry over into the
    // next one.
    button = UserButton();
  }
}

// Appends the file's buttons after the user's own instead of replacing them. With three buttons
// stored, index starts at 3 and command at 0x4003, and Button1 of the file goes into slot 3. Index
// and command then advance together, so a button's number is always 0x4000 plus its slot.
// Importing the same file twice therefore adds its buttons twice.
void ImportUserButtonsXml(Element* first) {
  unsigned index = 0;
  UserButton probe;
  while (LoadUserButton(probe, index)) ++index;
  int command = kUserButtonCommands + (int)index;
  for (int k = 1; k <= kMaxImportedButtons; ++k) {
    char name[24];
    snprintf(name, sizeof name, "Button%d", k);
    Element* element = first ? first->FindSibling(first, name) : nullptr;
    // The numbering must have no gaps: the first missing or empty ButtonN ends the import, even if
    // higher numbers follow.
    if (!element || !element->GetFirstChild()) break;
    Element* values = element->GetFirstChild();
    UserButton button;
    button.number = command;
    std::string title = AttributeOf(element, "name");
    if (!title.empty()) lstrcpynA(button.name, title.c_str(), sizeof button.name);
    std::string text = ValueOf(values, "Command");
    if (!text.empty()) UserButtonSetCommand(button, text.substr(0, 255).c_str());
    ReadIntValue(values, "HotKey", button.HotKey);
    Element* bitmap = values->FindSibling(values, "BitMap");
    std::string digits = ValueOf(values, "BitMap");
    int length = 0;
    std::unique_ptr<unsigned char[]> bytes(IsAllDigits(AttributeOf(bitmap, "size")) ? HexToBytes(digits, &length)
                                                                                      : nullptr);
    // The bytes are a raw copy of the structure, so they are taken only when their count matches
    // its size in this build. Otherwise the button keeps the bitmap record it was constructed
    // with.
    if (bytes && length == (int)sizeof button.BitMap) memcpy(&button.BitMap, bytes.get(), sizeof button.BitMap);
    if (button.BitMap.bmType == 0) {
      Element* image = values->FindSibling(values, "Image");
      std::string size = AttributeOf(image, "size");
      int imageLength = 0;
      std::unique_ptr<unsigned char[]> data(HexToBytes(ValueOf(values, "Image"), &imageLength));
      // The size attribute and the number of decoded bytes must agree, so an image that was cut
      // short or edited is not stored.
      if (data && IsAllDigits(size) && atoi(size.c_str()) == imageLength)
        SaveButtonBitmap(index, data.get(), (unsigned)imageLength);
    }
    SaveUserButton(button, index);
    // The notice comes after the save, so the receiver can already load the button from its slot.
    if (buttonBars) buttonBars->ButtonImported(command);
    ++index;
    ++command;
  }
}

// ------------------------------------------------------------- Orvel kit

void WriteOrvelSectionXml(TXmlWriter* writer) {
  XmlElementScope section(writer, "Orvel", "version", "7.0");
  char text[2048];
  for (const char* name : kOrvelInts)
    if (RegReadValue(HKEY_CURRENT_USER, kKitKey, name, text, sizeof text)) writer->WriteValue(name, text, "int");
  if (RegReadValue(HKEY_CURRENT_USER, kKitKey, "LdapPrimarySource", text, sizeof text))
    writer->WriteValue("LdapPrimarySource", text, "string");
  std::string chnFiles = ToolsKey(kChnFilesName);
  if (RegReadValue(HKEY_CURRENT_USER, chnFiles.c_str(), nullptr, text, sizeof text) ||
      RegReadValue(HKEY_LOCAL_MACHINE, chnFiles.c_str(), nullptr, text, sizeof text))
    writer->WriteValue(kChnFilesName, text, "string");
  // Opened while the Orvel element is still open, so QuillonRemote is nested inside it.
  // ReadOrvelSectionXml looks for it there, among the children of Orvel.
  XmlElementScope quillon(writer, "QuillonRemote");
  for (const char* name : kQuillonValues) {
    std::string key = ToolsKey(std::string("QuillonRemote\\") + name);
    if (RegReadValue(HKEY_CURRENT_USER, key.c_str(), nullptr, text, sizeof text)) writer->WriteValue(name, text, "string");
  }
}

void ReadOrvelSectionXml(Element* first) {
  for (const char* name : kOrvelInts) {
    std::string value = ValueOf(first, name);
    // The value is handed over as text along with the type REG_DWORD, whereas the settings below
    // are stored as REG_SZ. Empty or missing values are not written, so the registry keeps what it
    // has.
    if (!value.empty()) RegWriteValue(HKEY_CURRENT_USER, kKitKey, name, value.c_str(), REG_DWORD);
  }
  std::string source = ValueOf(first, "LdapPrimarySource");
  if (!source.empty()) RegWriteValue(HKEY_CURRENT_USER, kKitKey, "LdapPrimarySource", source.c_str(), REG_SZ);
  std::string chnFiles = ValueOf(first, kChnFilesName);
  if (!chnFiles.empty()) RegWriteValue(HKEY_CURRENT_USER, ToolsKey(kChnFilesName).c_str(), nullptr, chnFiles.c_str(), REG_SZ);
  Element* quillon = first ? first->FindSibling(first, "QuillonRemote") : nullptr;
  Element* values = quillon ? quillon->GetFirstChild() : nullptr;
  for (const char* name : kQuillonValues) {
    std::string value = ValueOf(values, name);
    if (!value.empty())
      RegWriteValue(HKEY_CURRENT_USER, ToolsKey(std::string("QuillonRemote\\") + name).c_str(), nullptr, value.c_str(),
                    REG_SZ);
  }
}

// ------------------------------------------------------------------ write

namespace {

void WriteRegistered(TXmlWriter* writer, TSettingsXmlPlace place) {
  if (!sections[place]) return;
  XmlElementScope section(writer, kPlaces[place].name);
  sections[place]->WriteXml(writer);
}

void ReadRegistered(Element* root, TSettingsXmlPlace place) {
  if (!sections[place]) return;
  if (Element* first = SectionChildren(root, kPlaces[place].path)) sections[place]->ReadXml(first);
}

void WriteRegistryList(TXmlWriter* writer, const char* name) {
  // The element is written even when the registry key does not exist, giving an empty array.
  // ReadRegistryList insists on the type "array", so this attribute text must stay in step with
  // it.
  writer->StartElementRaw(name, "type=\"array\" arrayType=\"string\"");
  std::string list = ProductKey(name);
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, list.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char entry[101];
      // RegEnumKeyExA overwrites length with the length of the name it returns, so it has to be
      // set to the full buffer size again on each pass.
      DWORD length = sizeof entry;
      if (RegEnumKeyExA(key, i, entry, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      char value[261];
      // Each entry is a subkey whose name becomes the item's name attribute and whose default
      // value becomes the item's text. A subkey without a readable default value is left out.
      if (RegReadValue(HKEY_CURRENT_USER, (list + "\\" + entry).c_str(), nullptr, value, sizeof value))
        writer->WriteElement("item", "name", entry, value, "string");
    }
    RegCloseKey(key);
  }
  writer->EndElement();
}

// The braces matter: each XmlElementScope ends its element when its block ends, so they decide
// which sections are siblings and which are nested. Every element name here has a matching path in
// ApplySections, and the two methods must be changed together.
void WriteSections(TXmlWriter* writer) {
  XmlElementScope root(writer, "Tellarc", "version", QV_SETTINGS_XML_VERSION);
  char text[2048];
  {
    XmlElementScope general(writer, "General");
    std::string key = ProductKey("MaxChannels");
    // The user's own value wins; the machine-wide one is read only when the user has none.
    if (RegReadValue(HKEY_CURRENT_USER, key.c_str(), nullptr, text, sizeof text) ||
        RegReadValue(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, text, sizeof text))
      writer->WriteValue("MaxChannels", text, "int");
  }
  {
    XmlElementScope desktop(writer, "DeskTop");
    FramePlacement frame;
    frame.Load();
    frame.WriteXml(writer);
    DesktopOptions options;
    options.Load();
    options.WriteXml(writer);
    WriteRegistered(writer, XmlPreferences);
    WriteUserButtonsXml(writer);
  }
  WriteRegistered(writer, XmlTraffic);
  {
    XmlElementScope directory(writer, "Directory");
    if (RegReadValue(HKEY_CURRENT_USER, ProductKey("DskPath").c_str(), nullptr, text, sizeof text))
      writer->WriteValue("DskPath", text, "string");
    for (int kind = 1; kind <= 9; ++kind) {
      char path[MAX_PATH];
      if (GetDirSetting(path, kind) && path[0]) writer->WriteValue(DirKindName(kind), path, "string");
    }
  }
  {
    XmlElementScope filter(writer, "Filter");
    for (int kind = 1; kind <= 4; ++kind) {
      int length = 0;
      std::unique_ptr<char[]> list(GetFilterList(kind, &length, DefaultFilterListOfKind(kind)));
      // A list that is empty or starts with a null is not written, so on reading the kind counts
      // as absent and its filter stays unchanged.
      if (list && length > 0 && list[0]) writer->WriteMultiString(FilterKindName(kind), list.get());
    }
  }
  {
    XmlElementScope color(writer, "Color");
    COLORREF colours[16];
    // Written as the raw 64 bytes of 16 COLORREF values, which is the exact length ApplySections
    // asks for.
    if (GetCustomColors(colours)) writer->WriteHex("Custom", colours, sizeof colours);
  }
  {
    XmlElementScope font(writer, "Font");
    WindowFontRecord record;
    if (LoadWindowFont(nullptr, &record)) writer->WriteHex("Fixed", &record, sizeof record);
  }
  WriteRegistered(writer, XmlScheduler);
  {
    XmlElementScope printer(writer, "Printer");
    PrintOptions options;
    options.Load();
    options.WriteXml(writer);
    char name[80];
    if (GetPrinterName(name, sizeof name)) writer->WriteValue("Name", name, "string");
    if (GetPrinterDeviceName(text, sizeof text)) writer->WriteValue("Device", text, "string");
    // The first call, without a buffer, asks for the size; 0 means there is no setup to save. The
    // second call fills a buffer of that size.
    unsigned size = GetPrinterSetup(nullptr, 0);
    if (size) {
      std::vector<unsigned char> setup(size);
      if (GetPrinterSetup(setup.data(), size)) writer->WriteHex("Data", setup.data(), (int)size);
    }
  }
  {
    XmlElementScope ldap(writer, "Ldap");
    WriteLdapSectionXml(writer);
  }
  {
    XmlElementScope support(writer, "Support");
    WriteSupportSectionXml(writer);
  }
  WriteRegistryList(writer, "Plugins");
  WriteRegistryList(writer, "Launch");
  WriteOrvelSectionXml(writer);
}

}  // namespace

int WriteSettingsXml(const char* path) {
  TXmlWriter writer;
  if (!writer.Open(path)) return 0;
  WriteSections(&writer);
  // Close is part of the result: a file that opened but could not be completed also returns 0.
  return writer.Close() ? 1 : 0;
}

// ------------------------------------------------------------------- read

namespace {

// Plug-ins and launch tools of the file become the user's; a name that
// would reach outside its list is refused by the registry writers.
void ReadRegistryList(Element* root, const char* name) {
  Element* list = root->FindElement(std::string("Tellarc.") + name);
  // The comparison is exact and case-sensitive, unlike that of the element names. A missing type
  // attribute refuses the list as well.
  if (!list || AttributeOf(list, "type") != "array") return;
  for (Element* item = list->GetFirstChild(); item; item = item->GetNextSibling()) {
    if (!XML4::EqualNoCase(item->GetName(), "item") || !item->GetContentCount()) continue;
    std::string text = item->GetContent(0)->GetText();
    std::string entry = AttributeOf(item, "name");
    // An item needs both a name and a text, since the name becomes the entry and the text its
    // value.
    if (text.empty() || entry.empty()) continue;
    if (strcmp(name, "Plugins") == 0)
      WritePluginEntry(entry.c_str(), text.c_str(), 0);
    else
      WriteLaunchEntry(entry.c_str(), text.c_str(), 0);
  }
}

// Stores section by section as it goes, with no way back, which is why ReadSettingsXml calls it
// only after the whole document has parsed and its version has passed.
void ApplySections(Element* root) {
  std::string maxChannels = root->ReadSettingValue("Tellarc.General.MaxChannels");
  if (IsAllDigits(maxChannels)) WriteMaxChannels((unsigned)strtoul(maxChannels.c_str(), nullptr, 10), 0);

  if (Element* first = SectionChildren(root, "Tellarc.DeskTop.Main")) {
    FramePlacement frame;
    // Loading before reading keeps the stored value of whatever ReadXml does not set; without it,
    // Save would overwrite those fields with the defaults of a new record. The desktop and print
    // options below follow the same order.
    frame.Load();
    frame.ReadXml(first);
    frame.Save();
  }
  if (Element* first = SectionChildren(root, "Tellarc.DeskTop.Mdi")) {
    DesktopOptions options;
    options.Load();
    options.ReadXml(first);
    options.Save();
  }
  ReadRegistered(root, XmlPreferences);
  if (Element* first = SectionChildren(root, "Tellarc.DeskTop.UserButtons")) ImportUserButtonsXml(first);
  ReadRegistered(root, XmlTraffic);
  if (Element* first = SectionChildren(root, "Tellarc.Directory")) {
    std::string dskPath = ValueOf(first, "DskPath");
    if (!dskPath.empty()) RegWriteValue(HKEY_CURRENT_USER, ProductKey("DskPath").c_str(), nullptr, dskPath.c_str(), REG_SZ);
    for (int kind = 1; kind <= 9; ++kind) {
      std::string path = ValueOf(first, DirKindName(kind));
      if (!path.empty()) SetDirSetting(path.c_str(), kind);
    }
  }
  if (Element* first = SectionChildren(root, "Tellarc.Filter")) {
    for (int kind = 1; kind <= 4; ++kind) {
      Element* list = first->FindSibling(first, FilterKindName(kind));
      if (!list || !list->GetFirstChild()) continue;
      std::string block = ReadItemArray(list);
      // The size passed includes both closing nulls of the block.
      if (!block.empty()) SetFileFilter(block.data(), kind, (unsigned)block.size());
    }
  }
  int length = 0;
  std::unique_ptr<unsigned char[]> colours(HexToBytes(root->ReadSettingValue("Tellarc.Color.Custom"), &length));
  if (colours && length == 16 * (int)sizeof(COLORREF)) SetCustomColors(reinterpret_cast<COLORREF*>(colours.get()));
  std::string fontSize = root->ReadAttribute("Tellarc.Font.Fixed", "size");
  // HexToBytes sets length to 0 before anything else, so the count left over from the colours
  // cannot be mistaken for the font's.
  std::unique_ptr<unsigned char[]> font(HexToBytes(root->ReadSettingValue("Tellarc.Font.Fixed"), &length));
  // The bytes are used directly as a WindowFontRecord, so both the stated size and the decoded
  // count must equal the structure's size. A record of another size is ignored and the current
  // font stays.
  if (font && IsAllDigits(fontSize) && atoi(fontSize.c_str()) == (int)sizeof(WindowFontRecord) &&
      length == (int)sizeof(WindowFontRecord))
    SaveWindowFont(nullptr, reinterpret_cast<WindowFontRecord*>(font.get()));
  ReadRegistered(root, XmlScheduler);
  if (Element* first = SectionChildren(root, "Tellarc.Printer")) {
    PrintOptions options;
    options.Load();
    options.ReadXml(first);
    options.Save();
    std::string name = ValueOf(first, "Name");
    if (!name.empty()) SetPrinterName(name.c_str());
    std::string device = ValueOf(first, "Device");
    if (!device.empty()) SetPrinterDeviceName(device.c_str());
    std::unique_ptr<unsigned char[]> setup(HexToBytes(ValueOf(first, "Data"), &length));
    if (setup) SetPrinterSetup(setup.get(), (unsigned)length);
  }
  if (Element* first = SectionChildren(root, "Tellarc.Ldap")) ReadLdapSectionXml(first);
  if (Element* first = SectionChildren(root, "Tellarc.Support")) ReadSupportSectionXml(first);
  ReadRegistryList(root, "Plugins");
  ReadRegistryList(root, "Launch");
  if (Element* first = SectionChildren(root, "Tellarc.Orvel")) ReadOrvelSectionXml(first);
}

}  // namespace

int ReadSettingsXml(const char* path) {
  // One settings document for the program, kept until exit.
  static XML4::Parser* document = new XML4::Parser;
  std::ifstream input(path ? path : "", std::ios::binary);
  if (!input) return 0;
  // A damaged or half-written file changes nothing.
  if (!document->Parse(input) || !document->GetRoot()) return 0;
  Element* root = document->GetRoot();
  std::string version = root->ReadAttribute("Tellarc", "version");
  // A Tellarc element with an empty version ranks lowest and so takes the import path too.
  if (!IsVersionAtLeast(version.c_str(), QV_PROPLIST_VERSION_LIMIT)) {
    // The stream is closed first because the import is given the path, not the stream, and has to
    // open the file itself.
    input.close();
    return ImportPropertyListSettings(path);
  }
  ApplySections(root);
  return 1;
}

int ImportSettingsXml(HWND owner, const char* path) {
  // The message appears for every 0 result, whether the file could not be opened, did not parse,
  // or failed in the property list import.
  int result = ReadSettingsXml(path);
  if (!result) MessageBoxA(owner, "Could not read settings file from disk", "Tellarc", MB_OK | MB_ICONEXCLAMATION);
  return result;
}
