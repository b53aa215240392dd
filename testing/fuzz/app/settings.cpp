// The terminal's settings files as start-up and the import command read
// them: the system file, the desktop file (older tagged-record desktops
// converted), "Settings.xml", and the property-list form of older files.
// A file the read refuses, and every file the read takes as it is, stays
// as it was; the name the read went through stays the same.
#include <windows.h>
#include <shlwapi.h>

#include <string.h>

#include <string>

#include "apptargets.h"
#include "propaccess.h"
#include "propcrc.h"
#include "propobj.h"
#include "regset.h"
#include "setfiles.h"
#include "settingsxml.h"

namespace {

std::string folder;

// The keys a read of Settings.xml writes, taken away after each input.
const char* const kKeys[] = {QV_PRODUCT_KEY, "Software\\Norvalis\\Tellarc Tools", "Software\\Norvalis\\Orvel Kit\\Network"};

void ClearRegistry() {
  for (const char* key : kKeys) {
    SHDeleteKeyA(HKEY_CURRENT_USER, key);
    SHDeleteKeyA(HKEY_LOCAL_MACHINE, key);
  }
}

// The defaults of the older records, as the parts above give them.
struct TFuzzDefaults : TLegacyRecordDefaults {
  void MsgWinDefaults(MsgWinOptions& record) override { memset(&record, 0, sizeof record); }
  void PreferenceDefaults(PreferenceRecord& record) override { memset(&record, 0, sizeof record); }
} defaults;

int Convert(TDeskTop* legacy, TPropList* desktop) { return ConvertLegacyDesktop(legacy, desktop, defaults); }

void SetUp() {
  folder = FuzzAppFolder("fuzz_settings");
  ClearRegistry();
}

bool Holds(const std::string& path, const std::string& bytes) {
  std::string now;
  return FuzzReadFile(path, now) && now == bytes;
}

void Lists() {
  delete DesktopList;
  delete SystemList;
  DesktopList = new TPropList("DSK", QV_LIST_VERSION);
  SystemList = new TPropList("SYS", QV_LIST_VERSION);
}

// Byte 0 chooses the file (system, desktop, Settings.xml, the older
// property-list form) and, for the binary files, whether the CRC is made
// right so that mutated values get past the check; the rest is the file.
int RunSettings(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int form = data[0] % 4;
  std::string bytes = (data[0] & 4) ? FuzzWithValidCrc(data + 1, size - 1)
                                    : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* names[] = {"tellarc.sys", "tellarc.dsk", "Settings.xml", "Settings.xml"};
  const std::string path = folder + "\\" + names[form];
  if (!FuzzWriteFile(path, bytes)) {
    FuzzFail("the input file could not be written");
    return -1;
  }
  int outcome = 0;
  switch (form) {
    case 0: {
      lstrcpynA(SystemFileName, path.c_str(), MAX_PATH);
      outcome = ReadSystemFile(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION);
      if (path != SystemFileName) FuzzFail("the system file's name changed");
      if (!Holds(path, bytes)) FuzzFail("reading the system file changed it");
      WriteSystemFile(0);
      break;
    }
    case 1: {
      lstrcpynA(DesktopFileName, path.c_str(), MAX_PATH);
      outcome = ReadDesktopFile(QV_LEGACY_NAME, QV_LIST_VERSION, QV_OLDEST_VERSION, Convert, QV_LEGACY_VERSION,
                                QV_OLDEST_LEGACY_VERSION);
      if (path != DesktopFileName) FuzzFail("the desktop file's name changed");
      WriteDesktopFile(0);
      if (!Holds(path, bytes)) {
        // Only a converted older desktop is replaced, by a list that reads.
        TPropList list("DSK", QV_LIST_VERSION);
        if (outcome != 2 || !list.Read(path.c_str(), QV_OLDEST_VERSION))
          FuzzFail("reading the desktop file changed it (read %d)", outcome);
        outcome = 3;
      }
      break;
    }
    case 2: {
      Lists();
      outcome = ReadSettingsXml(path.c_str());
      if (!Holds(path, bytes)) FuzzFail("reading Settings.xml changed it");
      ClearRegistry();
      break;
    }
    case 3: {
      TPropertyList& list = TPropertyList::Instance();
      list.Clear();
      outcome = list.ReadXml(path.c_str()) + (list.Count() ? 2 : 0);
      if (!Holds(path, bytes)) FuzzFail("reading the property list changed it");
      list.Clear();
      break;
    }
  }
  return form * 8 + outcome;
}

const char* const kSettingsTokens[] = {"SYS", "DSK", "QV32A", "\x20\x07", "\x90\x03", "<?xml version=\"1.0\"?>",
                                       "<Tellarc version=\"7.2.0\">", "<Tellarc version=\"6.3.0\">", "</Tellarc>",
                                       " type=\"int\"", " type=\"string\"", " type=\"hex\" size=\"", " value=\"",
                                       " type=\"array\" arrayType=\"string\"", "<item name=\"", "&amp;", "&lt;",
                                       "<char ascii=\"", "<null/>", "<Property>", "<PropDeskTop>", nullptr};

}  // namespace

const TFuzzTarget kFuzzSettings = {"settings", RunSettings, 16384, SetUp, kSettingsTokens};
