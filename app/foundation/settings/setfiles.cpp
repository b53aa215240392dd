// Reading, converting and releasing the system and desktop lists.
#include "setfiles.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "apprec.h"
#include "chanrec.h"
#include "pathutil.h"
#include "pxtrace.h"
#include "pxutil.h"
#include "regset.h"
#include "regutil.h"

// Two global path buffers and two global lists carry the state between calls. A naming step fills
// the paths, a read step makes a fresh list and loads it from its path, and a release step saves
// to that same path if asked and deletes the list. When the desktop file does not load as a
// property list and a converter was given, the same file is read again in its older record form
// and copied over record by record. Paths must therefore be set before the plain read functions
// run.
char SystemFileName[MAX_PATH] = "";
char DesktopFileName[MAX_PATH] = "";

namespace {

// Any earlier list is deleted first, so pointers taken from it end here. When memory runs out the
// list is left null, and callers test the result for that.
TPropList* MakeList(TPropList*& list, const char* signature, unsigned version) {
  delete list;
  list = new (std::nothrow) TPropList(signature, version);
  return list;
}

// The list is deleted and its pointer cleared even when the write fails; the 0 then reports the
// failure. A missing list also gives 0, while discarding without a write gives 1.
int Release(TPropList*& list, const char* fileName, int write) {
  if (!list) return 0;
  int ok = write ? list->Write(fileName, 0) : 1;
  delete list;
  list = nullptr;
  return ok ? 1 : 0;
}

void Trace(unsigned flags, const char* format, const char* name) { TPxTrace::instance().Log(flags, format, name); }

// The records an older desktop held in fixed form: defaults first (as their
// Load gives them), the older record over them, then the fix-ups.
struct LegacyRecord {
  int id;
  unsigned size;
  // Selects which defaults fill the record; the owners argument serves records whose defaults are
  // supplied by the caller of the conversion.
  const GUID* key;
  void (*defaults)(void* record, TLegacyRecordDefaults& owners);
  // Runs after the older data is in, so it overrides what was stored; null when nothing needs
  // correcting.
  void (*fixUp)(void* record);
};

template <class R>
void Defaults(void* record, TLegacyRecordDefaults&) {
  static_cast<R*>(record)->SetDefaults();
}

void MsgWinDefaults(void* record, TLegacyRecordDefaults& owners) {
  owners.MsgWinDefaults(*static_cast<MsgWinOptions*>(record));
}
void PreferenceDefaults(void* record, TLegacyRecordDefaults& owners) {
  owners.PreferenceDefaults(*static_cast<PreferenceRecord*>(record));
}

// The older placement means nothing to this frame.
void MsgWinFixUp(void* record) { static_cast<MsgWinOptions*>(record)->windowState = -1; }

// These four values are forced whatever the older desktop held; the toolbar look follows the
// running shell.
void PreferenceFixUp(void* record) {
  PreferenceRecord* preferences = static_cast<PreferenceRecord*>(record);
  preferences->bCircular = 0;
  preferences->bFlatToolBar = IsNewShell();
  preferences->bAutoFill = 1;
  preferences->bAutoConnect = 0;
}

const LegacyRecord kFixedRecords[] = {
    {1001, sizeof(DesktopOptions), &GUID_QV_DESKTOP_OPTIONS, Defaults<DesktopOptions>, nullptr},
    {1041, sizeof(MsgWinOptions), &GUID_QV_MSGWIN_OPTIONS, MsgWinDefaults, MsgWinFixUp},
    {1025, sizeof(PreferenceRecord), &GUID_QV_PREFERENCES, PreferenceDefaults, PreferenceFixUp},
    {1030, sizeof(FindOptions), &GUID_QV_FIND_OPTIONS, Defaults<FindOptions>, nullptr},
    {1022, sizeof(UndressOptions), &GUID_QV_UNDRESS_OPTIONS, Defaults<UndressOptions>, nullptr},
    {1023, sizeof(CaseOptions), &GUID_QV_CASE_OPTIONS, Defaults<CaseOptions>, nullptr},
};

// Copies a record as it was read; size 0 takes it whole. 0 when absent.
unsigned CopyRecord(TDeskTop* legacy, int id, unsigned size, TPropList* desktop, const GUID& key, unsigned index) {
  // A call without a buffer asks for the stored length, and 0 or less counts as absent.
  int length = legacy->Get(id, nullptr, 0);
  if (length <= 0) return 0;
  // The smaller of the limit and the stored length is used: with size 100, a record of 60 bytes
  // copies 60 and one of 150 copies 100, while size 0 copies all 150.
  std::vector<char> data(size && size < (unsigned)length ? size : (unsigned)length);
  int got = legacy->Get(id, data.data(), (unsigned)data.size());
  if (got <= 0) return 0;
  desktop->Set(&key, index, data.data(), (unsigned)got);
  return (unsigned)got;
}

// Runs of numbered records: from the first identifier until the first missing.
void CopyRun(TDeskTop* legacy, int firstId, unsigned count, unsigned size, TPropList* desktop, const GUID& key) {
  for (unsigned n = 0; n < count; ++n)
    if (!CopyRecord(legacy, firstId + (int)n, size, desktop, key, n)) break;
}

void CopyUserButtons(TDeskTop* legacy, TPropList* desktop) {
  for (unsigned n = 0; n < 15; ++n) {
    // Buttons and images alternate: button 0 is 1070 with its image at 1071, and button 14 is 1098
    // with its image at 1099. The first missing button ends the run.
    const int id = 1070 + 2 * (int)n;
    if (legacy->Get(id, nullptr, 0) <= 0) break;
    UserButton button;
    legacy->Get(id, &button, sizeof button);
    // Type 0 marks a button with an image of its own. If that image has no usable size or is
    // absent, the type becomes 1, and this must happen before the button is stored below.
    if (button.BitMap.bmType == 0) {
      // The image follows its button; a damaged size never reads past it.
      unsigned wanted = BitmapImageSize(button.BitMap);
      int have = legacy->Get(id + 1, nullptr, 0);
      if (wanted && have > 0)
        CopyRecord(legacy, id + 1, wanted, desktop, GUID_QV_BUTTON_IMAGE, n);
      else
        button.BitMap.bmType = 1;
    }
    desktop->Set(&GUID_QV_USER_BUTTON, n, &button, sizeof button);
  }
}

// Only paths with a drive letter are judged: "D:\data" is tested as "D:\", while an empty path or
// a share path gives false for every type.
bool IsDrive(const char* path, UINT type) {
  if (!path[0] || path[1] != ':') return false;
  char root[4] = {path[0], ':', '\\', 0};
  return GetDriveTypeA(root) == type;
}

std::string WindowsDirectory() {
  char directory[MAX_PATH] = "";
  GetWindowsDirectoryA(directory, sizeof directory);
  return directory;
}

std::string Joined(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory[directory.size() - 1] == '\\') return directory + name;
  return directory + "\\" + name;
}

void CopyOut(char* out, const std::string& text) {
  // strncpy adds no NUL when the text fills the space, so the last byte is set by hand. The target
  // must hold MAX_PATH bytes; longer text is cut to 259 characters.
  strncpy(out, text.c_str(), MAX_PATH - 1);
  out[MAX_PATH - 1] = 0;
}

// The file a switch names: its parameter when that is a file, else the
// default name inside it. Empty when neither exists.
std::string FileFromSwitch(const char* commandLine, const char* option, const char* fileName) {
  char value[MAX_PATH];
  if (!commandLine || !GetCmdLinePrm(commandLine, option, value)) return std::string();
  ExpandEnvInPlace(value);
  if (FileExists(value)) return value;
  std::string inside = Joined(value, fileName);
  return FileExists(inside.c_str()) ? inside : std::string();
}

void NameFile(char* out, const char* commandLine, const char* option, const char* fileName, int kind) {
  std::string path = FileFromSwitch(commandLine, option, fileName);
  if (path.empty()) {
    char directory[MAX_PATH];
    // The result is ignored on purpose of the text: GetAppPath can return 0 and still supply a
    // directory, for example one below the current directory when the documents folder is not
    // found.
    GetAppPath(kind, directory, sizeof directory);
    path = directory[0] ? Joined(directory, fileName) : std::string(fileName);
  }
  CopyOut(out, path);
}

// Needs DesktopList to exist already. Gives 2 for a list read directly or converted and 0
// otherwise; after a failure the list stays allocated until it is released or replaced.
int ReadDesktopInto(const char* name, unsigned oldest, TDesktopConverter converter, unsigned legacyVersion,
                    unsigned oldestLegacy) {
  if (DesktopList->Read(DesktopFileName, oldest)) {
    Trace(QV_TRACE_INFO, "Read desktop file %s", DesktopFileName);
    return 2;
  }
  int converted = 0;
  if (converter) {
    TDeskTop legacy("DSK", name, legacyVersion);
    // The older reader reports success with 0, unlike the property list, whose Read gives nonzero.
    if (legacy.Read(DesktopFileName, oldestLegacy) == 0 && converter(&legacy, DesktopList)) {
      converted = 1;
      // The converted list replaces the older file; a failed write keeps it.
      DesktopList->Write(DesktopFileName, 0);
    }
  }
  if (!converted) Trace(QV_TRACE_ERROR, "Could not read desktop file %s", DesktopFileName);
  return converted ? 2 : 0;
}

}  // namespace

// Replaces SystemList, then reads the path already in SystemFileName. The list stays allocated
// after a failed read, so it still has to be released.
int ReadSystemFile(const char*, unsigned version, unsigned oldest) {
  if (!MakeList(SystemList, "SYS", version)) return 0;
  if (SystemList->Read(SystemFileName, oldest)) {
    Trace(QV_TRACE_INFO, "Read system file %s", SystemFileName);
    return 2;
  }
  Trace(QV_TRACE_ERROR, "Could not read system file %s", SystemFileName);
  return 0;
}

int ReadDesktopFile(const char* name, unsigned version, unsigned oldest, TDesktopConverter converter,
                    unsigned legacyVersion, unsigned oldestLegacy) {
  if (!MakeList(DesktopList, "DSK", version)) return 0;
  return ReadDesktopInto(name, oldest, converter, legacyVersion, oldestLegacy);
}

int WriteDesktopFile(int write) { return Release(DesktopList, DesktopFileName, write); }

int WriteSystemFile(int write) { return Release(SystemList, SystemFileName, write); }

// Absent records are skipped and leave no entry from here. The result is 1 even when a list is
// null and nothing was copied.
int ConvertLegacyDesktop(TDeskTop* legacy, TPropList* desktop, TLegacyRecordDefaults& defaults) {
  if (!legacy || !desktop) return 1;
  for (const LegacyRecord& row : kFixedRecords) {
    if (legacy->Get(row.id, nullptr, 0) <= 0) continue;
    // The order matters: defaults fill the record, the older data goes over them, and the fix-up
    // comes last so that stored values cannot undo it.
    std::vector<char> record(row.size);
    row.defaults(record.data(), defaults);
    legacy->Get(row.id, record.data(), row.size);
    if (row.fixUp) row.fixUp(record.data());
    desktop->Set(row.key, 0, record.data(), row.size);
  }
  CopyRun(legacy, 1110, ToolsMenu::Entries, sizeof(ToolsMenu), desktop, GUID_QV_TOOLS_MENU);
  // Each phone run may take 1000 identifiers, here 6000 to 6999, which ends just before the next
  // run starts at 7000.
  CopyRun(legacy, 6000, 1000, 0, desktop, GUID_QV_PHONE_NUMBERS);
  CopyRun(legacy, 7000, 1000, 0, desktop, GUID_QV_PHONE_MACROS_A);
  CopyRun(legacy, 8000, 1000, 0, desktop, GUID_QV_PHONE_MACROS_B);
  CopyRun(legacy, 9000, 1000, 0, desktop, GUID_QV_PHONE_COMMANDS);
  // A record of a single byte is passed over like a missing one.
  if (legacy->Get(1399, nullptr, 0) > 1) CopyRecord(legacy, 1399, 0, desktop, GUID_QV_PHONE_AREA_CODE, 0);
  CopyRecord(legacy, 1015, sizeof(TrafficHeader), desktop, GUID_QV_TRAFFIC_HEADER, 0);
  CopyUserButtons(legacy, desktop);
  return 1;
}

// Tries the command-line switch, then the registry key, then the default path. Both path and
// directory must hold MAX_PATH bytes. Despite its name, directory receives a folder only in the
// switch case; the other cases put a full file path there.
void LocateSettingsFile(char* path, const char* option, const char* defaultPath, int networkAllowed,
                        const char* registryKey, char* directory, int* missing) {
  path[0] = directory[0] = 0;
  *missing = 0;
  std::string given = defaultPath ? defaultPath : "";
  // "C:\cfg\a.sys" splits into "C:\cfg" and "a.sys"; without a backslash the folder is empty and
  // the program's own folder is used further down.
  size_t slash = given.find_last_of('\\');
  std::string folder = slash == std::string::npos ? std::string() : given.substr(0, slash);
  std::string file = slash == std::string::npos ? given : given.substr(slash + 1);

  char value[MAX_PATH];
  if (GetCmdLinePrm(GetCommandLineA(), option, value)) {
    // A switch without a value means the Windows directory.
    std::string place = value[0] ? std::string(value) : WindowsDirectory();
    CopyOut(directory, place);
    CopyOut(path, Joined(place, file));
    return;
  }
  if (registryKey && RegReadValue(HKEY_CURRENT_USER, registryKey, nullptr, value, sizeof value)) {
    CopyOut(path, Joined(value, file));
    CopyOut(directory, path);
    return;
  }
  if (folder.empty()) {
    char program[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, program, sizeof program);
    char* part = strrchr(program, '\\');
    if (part) *part = 0;
    folder = program;
  }
  CopyOut(directory, Joined(folder, file));
  // A default on a network drive is accepted only when the caller allows it; otherwise the Windows
  // directory takes its place.
  if (!IsDrive(directory, DRIVE_REMOTE) || networkAllowed) {
    strcpy(path, directory);
    return;
  }
  std::string instead = Joined(WindowsDirectory(), file);
  // The path points to the replacement whether or not it exists. If it does not, missing is set
  // and directory keeps the refused network path.
  CopyOut(path, instead);
  if (FileExists(instead.c_str()))
    CopyOut(directory, instead);
  else
    *missing = 1;
}

// Gives 0 when the read fails, 1 when it succeeds although the replacement file was reported
// missing, and 2 otherwise.
int ReadSystemFileLocated(const char* name, unsigned version, unsigned oldest, const char* defaultPath,
                          int networkAllowed, const char* registryKey) {
  char directory[MAX_PATH];
  int missing = 0;
  LocateSettingsFile(SystemFileName, "/S", defaultPath, networkAllowed, registryKey, directory, &missing);
  if (!ReadSystemFile(name, version, oldest)) return 0;
  return missing ? 1 : 2;
}

int ReadDesktopFileLocated(const char* name, unsigned version, unsigned oldest, const char* defaultPath,
                           int networkAllowed, const char* registryKey, TDesktopConverter converter,
                           unsigned legacyVersion, unsigned oldestLegacy) {
  // The list is made before the path is worked out, so a failed allocation leaves DesktopFileName
  // unchanged. ReadDesktopInto then fills this list without making another.
  if (!MakeList(DesktopList, "DSK", version)) return 0;
  char directory[MAX_PATH];
  int missing = 0;
  LocateSettingsFile(DesktopFileName, "/D", defaultPath, networkAllowed, registryKey, directory, &missing);
  if (!ReadDesktopInto(name, oldest, converter, legacyVersion, oldestLegacy)) return 0;
  return missing ? 1 : 2;
}

// Call this before ReadSystemFile and ReadDesktopFile, which take their paths from these buffers;
// the located variants set the paths themselves.
void NameSettingsFiles(const char* commandLine) {
  NameFile(SystemFileName, commandLine, "/S", QV_SYSTEM_FILE, QV_DIR_SYSTEM);
  NameFile(DesktopFileName, commandLine, "/D", QV_DESKTOP_FILE, QV_DIR_DESKTOP);
}

// Tells whether the switch leads to an existing file, directly or inside the folder it names;
// SystemFileName is not touched.
int SystemFileFromSwitch(const char* commandLine) {
  return !FileFromSwitch(commandLine, "/S", QV_SYSTEM_FILE).empty();
}
