// The settings XML file "Settings.xml": the user's settings carried from one
// installation to another, exported from the desktop and system lists and
// the registry and imported back into them.
#pragma once

#include <windows.h>

#include <string>

#include "chanrec.h"

class TXmlWriter;
namespace XML4 {
class Element;
}

constexpr char QV_SETTINGS_XML_FILE[] = "Settings.xml";
constexpr char QV_SETTINGS_XML_VERSION[] = "7.2.0";
// Files of older versions are property-list files.
constexpr char QV_PROPLIST_VERSION_LIMIT[] = "6.4.0";

// 1 when the whole file was written and has replaced the old one.
int WriteSettingsXml(const char* path);
// 1 when parsed and applied, 0 when it could not be opened or parsed (then
// nothing was changed); the property-list reader's result for older files.
int ReadSettingsXml(const char* path);
// The import command: reads the file and tells the user when it could not.
int ImportSettingsXml(HWND owner, const char* path);

bool IsVersionAtLeast(const char* version, const char* minimum);
const char* DirKindName(int kind);
const char* FilterKindName(int kind);

// A section of the file whose values belong to a part above the settings
// files. Its owner registers it while it exists; a section that nobody
// registered is left out when the file is written and passed by when it is
// read.
class TSettingsXmlSection {
 public:
  // The values inside the section's element, which the caller opened.
  virtual void WriteXml(TXmlWriter* writer) = 0;
  // The section's element was found with values: first is the first.
  virtual void ReadXml(XML4::Element* first) = 0;

 protected:
  ~TSettingsXmlSection() = default;
};

// The registered sections and where they stand in the file.
enum TSettingsXmlPlace {
  XmlPreferences,  // "Preferences" inside "DeskTop"
  XmlTraffic,      // "Traffic"
  XmlScheduler,    // "Scheduler"
  XmlPlaces
};
// Null takes the place's section back.
void RegisterSettingsXmlSection(TSettingsXmlPlace place, TSettingsXmlSection* section);
TSettingsXmlSection* SettingsXmlSection(TSettingsXmlPlace place);

// The button bars learn of each user button that a file adds, by its
// command; they register while they exist.
class TSettingsXmlButtons {
 public:
  virtual void ButtonImported(int command) = 0;

 protected:
  ~TSettingsXmlButtons() = default;
};
void RegisterSettingsXmlButtons(TSettingsXmlButtons* buttons);
TSettingsXmlButtons* SettingsXmlButtons();

void WriteUserButtonsXml(TXmlWriter* writer);
void ImportUserButtonsXml(XML4::Element* first);
void WriteOrvelSectionXml(TXmlWriter* writer);
void ReadOrvelSectionXml(XML4::Element* first);

// A new[] block of half the text's length; null when the text is empty or
// is not all hexadecimal digits.
unsigned char* HexToBytes(const std::string& text, int* length);
bool IsAllDigits(const std::string& text);
// The texts of an element's "item" children as NUL-terminated texts ended
// by an empty one; empty when there is no item.
std::string ReadItemArray(XML4::Element* element);
