// The option file, the tool's folders and the shared state routines.
#include "settings.h"

#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "inifiles.h"
#include "keptfolders.h"
#include "version.h"

namespace {

// Holds the program's option values in memory and the helpers around them. TSettings reads the
// whole option file into one string list per section when made; typed getters look values up by
// section and key with a default, setters change only the lists, and the file is written back by
// WriteSettings, at the latest in the destructor. Objects shared by name live in a locked list
// that creates them on first request and frees them together. The remaining routines find or
// create folders, describe connection states and draw or format text.
struct TSingletonList {
  CRITICAL_SECTION lock;
  // Sorted by name.
  std::map<std::string, TSingleton*> objects;
  TSingletonList() { InitializeCriticalSection(&lock); }
};

TSingletonList& Singletons() {
  // Allocated once and not deleted, so the list and its lock remain usable while other static
  // objects are being destroyed.
  static TSingletonList* list = new TSingletonList;
  return *list;
}

// Runs parallel to kTimeoutDefaults and is indexed by the same time-out number: entry 2,
// WaitForAlarmList, defaults to 55. A new entry must go to the same place in both.
const char* const kTimeoutKeys[TO_COUNT] = {"WaitForPrompt",
                                            "WaitForCommandResult",
                                            "WaitForAlarmList",
                                            "ExtraTimeOut",
                                            "WaitForLogon",
                                            "WaitForActiveConnect",
                                            "WaitForRelease",
                                            "NextConnectionTest",
                                            "MaxWaitForConnectionTest",
                                            "NextRetryOpen",
                                            "NextLongRetryOpen",
                                            "NextRetryAfterFunctionBusy",
                                            "WaitForAlarmChannelHeartbeat",
                                            "DelayBeforeConnectingAlarmChannel"};
const int kTimeoutDefaults[TO_COUNT] = {60, 30, 55, 10, 30, 60, 30, 60, 180, 35, 120, 10, 360, 2};

AnsiString Numbered(const char* key, int n) { return AnsiString(key) + IntToStr(n); }

}  // namespace

// The position of a name is the section index used for sections_ and by the SETTINGS_ constants,
// and also the order in which sections are written. Reordering it alone would make the getters
// read the wrong section.
const char* const kSettingsSections[SETTINGS_SECTIONS] = {"Windows", "Channels", "Display Properties", "System"};

// Returns the object registered under the name, calling make only when there is none. The lock is
// held during make, so two threads can't both create it; as a critical section may be re-entered
// by its owner, make may itself ask for another name.
TSingleton* TSingleton::Find(const char* name, TSingleton* (*make)()) {
  TSingletonList& list = Singletons();
  EnterCriticalSection(&list.lock);
  // The lookup inserts an empty entry for a new name. A map reference stays valid when a nested
  // call adds other entries.
  TSingleton*& object = list.objects[name];
  if (!object) {
    try {
      object = make();
    } catch (...) {
      // Takes the empty entry out again, so the next call tries anew and FreeSingletons finds no
      // null object.
      list.objects.erase(name);
      LeaveCriticalSection(&list.lock);
      throw;
    }
  }
  TSingleton* found = object;
  LeaveCriticalSection(&list.lock);
  return found;
}

// Deletes in descending order of name, not in reverse order of creation: "B" goes before "A"
// whichever was made first.
void FreeSingletons() {
  TSingletonList& list = Singletons();
  EnterCriticalSection(&list.lock);
  while (!list.objects.empty()) {
    auto last = std::prev(list.objects.end());
    TSingleton* object = last->second;
    // Removed before it is deleted, so a destructor that calls Find can't be handed the object
    // being destroyed. The loop tests for empty each time, which also covers entries added
    // meanwhile.
    list.objects.erase(last);
    delete object;
  }
  LeaveCriticalSection(&list.lock);
}

// Creates the folder with its missing parents, parents first. For "C:\a\b\" the trailing slash is
// cut, the call for "C:\a" comes first, and there the colon before the slash stops the recursion
// at the drive. An empty path gives false.
bool ForceDirectories(const AnsiString& folder) {
  AnsiString path = folder;
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesA(path.c_str());
  // An existing path counts as success only if it is a folder; a file of that name gives false.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  size_t slash = path.find_last_of("\\/");
  if (slash != AnsiString::npos && slash > 0 && path[slash - 1] != ':' && !ForceDirectories(path.substr(0, slash)))
    return false;
  // Another process may have made the folder since the check above, which is as good as having
  // made it here.
  return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

AnsiString AppDataFolder() {
  char documents[MAX_PATH] = "";
  // The system is asked only when no kept path is found. Only a successful answer is kept, so a
  // failed lookup is tried again on the next call.
  if (!FindKeptFolder(CSIDL_PERSONAL, 0, documents)) {
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents) == S_OK)
      KeepFolder(CSIDL_PERSONAL, 0, documents);
    else
      documents[0] = 0;
  }
  AnsiString folder = AnsiString(documents) + "\\" + ProductTexts().ProductName;
  ForceDirectories(folder);
  return folder;
}

AnsiString LogFolder() { return AppDataFolder() + "\\Log Files"; }

AnsiString ExeFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  AnsiString folder = path;
  size_t slash = folder.find_last_of('\\');
  // Keeps the trailing backslash, so callers append a file name directly.
  return slash == AnsiString::npos ? AnsiString() : folder.substr(0, slash + 1);
}

AnsiString OptionFileName() { return AppDataFolder() + "\\Alertdesk.opt"; }

TSettings::TSettings() : TSettings(OptionFileName()) {}

TSettings::TSettings(const AnsiString& fileName)
    : OnWriteFailed([](const AnsiString& error) { ShowException(Exception(error)); }), fileName_(fileName) {
  ReadSettings();
}

TSettings::~TSettings() {
  // A destructor has no result to return, so a failed write is reported through the callback, if
  // one is set.
  if (!WriteSettings() && OnWriteFailed) OnWriteFailed(lastError_);
}

void TSettings::ReadSettings() {
  TIniFile file(fileName_);
  for (int i = 0; i < SETTINGS_SECTIONS; ++i) file.ReadSectionValues(kSettingsSections[i], sections_[i]);
  others_.clear();
  TStringList names;
  file.ReadSections(names);
  for (int i = 0; i < names.Count(); ++i) {
    bool known = false;
    // Compared without regard to case: a section "[windows]" is already in sections_ and must not
    // be written a second time from others_.
    for (const char* section : kSettingsSections) known = known || AnsiSameText(names[i], section);
    if (known) continue;
    // Sections this program doesn't know are carried along, so that rewriting the file doesn't
    // lose them.
    others_.emplace_back(names[i], TStringList());
    file.ReadSectionValues(names[i], others_.back().second);
  }
  // The key is written back so that the next file holds it.
  if (GetMaxNumberOfCeasedAlarms() == 200) SetMaxNumberOfCeasedAlarms(200);
}

// Rebuilds the whole file from memory: the four known sections in fixed order, then the others,
// with a blank line between. Changes made to the file by someone else since it was read are
// overwritten.
bool TSettings::WriteSettings() {
  AnsiString text;
  for (int i = 0; i < SETTINGS_SECTIONS; ++i) {
    if (i) text += "\r\n";
    text += AnsiString("[") + kSettingsSections[i] + "]\r\n" + sections_[i].Text();
  }
  for (const auto& other : others_) text += "\r\n[" + other.first + "]\r\n" + other.second.Text();
  unsigned long error = 0;
  if (!WriteWholeFile(fileName_, text, &error)) {
    lastError_ = "Failed to write the option file " + fileName_ + ", GetLastError = " + IntToStr(error);
    return false;
  }
  lastError_.clear();
  return true;
}

int TSettings::GetInt(int section, const AnsiString& key, int fallback) const {
  int value = 0;
  // Text that isn't a number gives the fallback, the same as a value that was never set.
  return TryStrToInt(sections_[section].Values(key), value) ? value : fallback;
}

void TSettings::SetInt(int section, const AnsiString& key, int value) { sections_[section].SetValue(key, IntToStr(value)); }

bool TSettings::GetBool(int section, const AnsiString& key, bool fallback) const {
  // Any number but 0 is true. A word such as "yes" isn't a number and so gives the fallback.
  return GetInt(section, key, fallback ? 1 : 0) != 0;
}

void TSettings::SetBool(int section, const AnsiString& key, bool value) { SetInt(section, key, value ? 1 : 0); }

AnsiString TSettings::GetText(int section, const AnsiString& key, const AnsiString& fallback) const {
  // Looks for the key itself, not its value, so a key present with empty text returns that empty
  // text and not the fallback.
  int index = sections_[section].IndexOfName(key);
  return index < 0 ? fallback : sections_[section].ValueFromIndex(index);
}

void TSettings::SetText(int section, const AnsiString& key, const AnsiString& value) {
  sections_[section].SetValue(key, value);
}

RECT TSettings::GetNormalRect() const {
  // Each edge falls back on its own; with none stored the window is 640 by 480 at (100, 100).
  RECT r = {GetInt(SETTINGS_WINDOWS, "Left", 100), GetInt(SETTINGS_WINDOWS, "Top", 100),
            GetInt(SETTINGS_WINDOWS, "Right", 740), GetInt(SETTINGS_WINDOWS, "Bottom", 580)};
  return r;
}

void TSettings::SetNormalRect(const RECT& r) {
  SetInt(SETTINGS_WINDOWS, "Left", r.left);
  SetInt(SETTINGS_WINDOWS, "Top", r.top);
  SetInt(SETTINGS_WINDOWS, "Right", r.right);
  SetInt(SETTINGS_WINDOWS, "Bottom", r.bottom);
}

POINT TSettings::GetMinPosition() const {
  return POINT{GetInt(SETTINGS_WINDOWS, "MinPosX", -1), GetInt(SETTINGS_WINDOWS, "MinPosY", -1)};
}

void TSettings::SetMinPosition(POINT p) {
  SetInt(SETTINGS_WINDOWS, "MinPosX", p.x);
  SetInt(SETTINGS_WINDOWS, "MinPosY", p.y);
}

POINT TSettings::GetMaxPosition() const {
  return POINT{GetInt(SETTINGS_WINDOWS, "MaxPosX", -1), GetInt(SETTINGS_WINDOWS, "MaxPosY", -1)};
}

void TSettings::SetMaxPosition(POINT p) {
  SetInt(SETTINGS_WINDOWS, "MaxPosX", p.x);
  SetInt(SETTINGS_WINDOWS, "MaxPosY", p.y);
}

int TSettings::GetChannelListColWidth(int column) const {
  return GetInt(SETTINGS_WINDOWS, Numbered("ChannelListColWidth", column), 224);
}

void TSettings::SetChannelListColWidth(int column, int width) {
  // Checked before storing, so no key with a negative number gets into the file. Column 2 is
  // stored as "ChannelListColWidth2".
  if (column < 0) throw Exception("Column need to be at least 0");
  SetInt(SETTINGS_WINDOWS, Numbered("ChannelListColWidth", column), width);
}

int TSettings::GetAlarmListColWidth(int column) const {
  return GetInt(SETTINGS_WINDOWS, Numbered("AlarmListColWidth", column), 100);
}

void TSettings::SetAlarmListColWidth(int column, int width) {
  if (column < 0) throw Exception("Column need to be at least 0");
  SetInt(SETTINGS_WINDOWS, Numbered("AlarmListColWidth", column), width);
}

int TSettings::GetChannelListItemHeight() const {
  // Limits what the file says to 90 through 200: a stored 250 gives 200, a stored 20 gives 90. The
  // stored value itself isn't changed.
  return std::min(200, std::max(90, GetInt(SETTINGS_WINDOWS, "ChannelListItemHeight", 140)));
}

AnsiString TSettings::GetOpenChannelName(int n) const { return GetText(SETTINGS_CHANNELS, Numbered("OpenChannelName_", n)); }

void TSettings::SetOpenChannelName(int n, const AnsiString& name) {
  SetText(SETTINGS_CHANNELS, Numbered("OpenChannelName_", n), name);
}

bool TSettings::GetOpenChannelStarted(int n) const {
  return GetBool(SETTINGS_CHANNELS, Numbered("OpenChannelStarted_", n), true);
}

void TSettings::SetOpenChannelStarted(int n, bool started) {
  SetBool(SETTINGS_CHANNELS, Numbered("OpenChannelStarted_", n), started);
}

AnsiString TSettings::GetSoundAlarmClassFileName(int n) const {
  // Only the default file name is limited to classes 1 to 5. For class 7 the key still ends in 7,
  // but the fallback is sound_alarm_class_1.wav.
  int file = n >= 1 && n <= 5 ? n : 1;
  return GetText(SETTINGS_DISPLAY, Numbered("SoundAlarmCLassFileName_", n),
                 ExeFolder() + "sound_alarm_class_" + IntToStr(file) + ".wav");
}

bool TSettings::GetSoundAlarmClassEnabled(int n) const {
  // Without a stored value, only classes 1 and 2 sound.
  return GetBool(SETTINGS_DISPLAY, Numbered("SoundAlarmCLassEnabled_", n), n == 1 || n == 2);
}

void TSettings::SetSoundAlarmClassEnabled(int n, bool enabled) {
  SetBool(SETTINGS_DISPLAY, Numbered("SoundAlarmCLassEnabled_", n), enabled);
}

AnsiString TSettings::GetSoundLostConnectionFileName() const {
  return GetText(SETTINGS_DISPLAY, "SoundLostConnectionFileName", ExeFolder() + "sound_lost_connection.wav");
}

const char* TSettings::TimeoutKey(int number) { return number >= 0 && number < TO_COUNT ? kTimeoutKeys[number] : ""; }

int TSettings::GetTimeout(int number) const {
  // Unlike TimeoutKey, which answers an unknown number with an empty text, this throws, as there
  // is no default to return.
  if (number < 0 || number >= TO_COUNT) throw Exception("Unknown time-out " + IntToStr(number));
  return GetInt(SETTINGS_SYSTEM, kTimeoutKeys[number], kTimeoutDefaults[number]);
}

AnsiString StateText(int state) {
  static const char* const texts[] = {"Stopped", "Connecting...", "Connected", "ERROR - Stopped"};
  return state >= 0 && state < 4 ? texts[state] : AnsiString();
}

// Uses the same state numbers as StateText, so the two tables must change together. An unknown
// state gets the grey of state 0.
COLORREF StateColour(int state) {
  static const COLORREF colours[] = {RGB(192, 192, 192), RGB(255, 153, 0), RGB(176, 208, 176), RGB(255, 0, 0)};
  return state >= 0 && state < 4 ? colours[state] : RGB(192, 192, 192);
}

AnsiString ReadFileText(const AnsiString& fileName) {
  AnsiString text;
  unsigned long error = 0;
  if (!ReadWholeFile(fileName, text, &error))
    throw Exception("Cannot read file \"" + fileName + "\", GetLastError = " + IntToStr((int)error));
  return text;
}

AnsiString FormatHourMinute(TDateTime time) {
  int hour, minute, second, millisecond;
  DecodeTime(time, hour, minute, second, millisecond);
  char text[16];
  // Seconds are dropped, not rounded: 9:05:59 becomes "09:05".
  snprintf(text, sizeof text, "%.2d:%.2d", hour, minute);
  return text;
}

void DrawAngledText(HDC canvas, int x, int y, const AnsiString& text, int angle) {
  if (text.empty() || !canvas) return;
  LOGFONTA font = {};
  HFONT current = (HFONT)GetCurrentObject(canvas, OBJ_FONT);
  if (!current || !GetObjectA(current, sizeof font, &font)) return;
  // GDI counts in tenths of a degree, counterclockwise, so 90 becomes 900. Both fields get the
  // same angle, as the default graphics mode expects; the rest of the font stays as it was.
  font.lfEscapement = font.lfOrientation = angle * 10;
  HFONT turned = CreateFontIndirectA(&font);
  if (!turned) return;
  HGDIOBJ old = SelectObject(canvas, turned);
  int mode = SetBkMode(canvas, TRANSPARENT);
  TextOutA(canvas, x, y, text.data(), (int)text.size());
  SetBkMode(canvas, mode);
  // The old font goes back first, because a font must not be deleted while it is selected into a
  // device context.
  SelectObject(canvas, old);
  DeleteObject(turned);
}
