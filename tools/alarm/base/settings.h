// The alarm tool's settings: the one-object registry, the option file with
// its four sections and defaults, the tool's folders and the small shared
// routines for connection-state texts and colours.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "vclfw.h"

// One object per class name, made at the first request under a lock and
// kept until FreeSingletons, which frees them from the last name to the
// first.
class TSingleton {
 public:
  virtual ~TSingleton() {}
  // Freeing a singleton does nothing before the program's end.
  void Free() {}
  template <class T>
  static T* Instance() {
    return static_cast<T*>(Find(typeid(T).name(), [] { return static_cast<TSingleton*>(new T()); }));
  }

 private:
  static TSingleton* Find(const char* name, TSingleton* (*make)());
};
void FreeSingletons();

// Folders: documents + "\" + product name (made when missing), its
// "\Log Files", and the program's folder with a trailing "\".
AnsiString AppDataFolder();
AnsiString LogFolder();
AnsiString ExeFolder();
AnsiString OptionFileName();
// Makes the folder with every missing parent; false when it cannot be.
bool ForceDirectories(const AnsiString& folder);

enum { SETTINGS_WINDOWS, SETTINGS_CHANNELS, SETTINGS_DISPLAY, SETTINGS_SYSTEM, SETTINGS_SECTIONS };

// Time-outs by number, as the connection states ask for them.
enum TTimeout {
  TO_WAIT_FOR_PROMPT,
  TO_WAIT_FOR_COMMAND_RESULT,
  TO_WAIT_FOR_ALARM_LIST,
  TO_EXTRA,
  TO_WAIT_FOR_LOGON,
  TO_WAIT_FOR_ACTIVE_CONNECT,
  TO_WAIT_FOR_RELEASE,
  TO_NEXT_CONNECTION_TEST,
  TO_MAX_WAIT_FOR_CONNECTION_TEST,
  TO_NEXT_RETRY_OPEN,
  TO_NEXT_LONG_RETRY_OPEN,
  TO_NEXT_RETRY_AFTER_FUNCTION_BUSY,
  TO_WAIT_FOR_ALARM_CHANNEL_HEARTBEAT,
  TO_DELAY_BEFORE_CONNECTING_ALARM_CHANNEL,
  TO_COUNT
};

class TSettings : public TSingleton {
 public:
  // The program's one object over the option file.
  static TSettings* Instance() { return TSingleton::Instance<TSettings>(); }
  TSettings();  // over OptionFileName()
  // Over another file; for the program, use Instance().
  explicit TSettings(const AnsiString& fileName);
  ~TSettings() override;  // writes the file; a failure goes to OnWriteFailed
  // What a failed write at the end is told to: the exception box by default.
  std::function<void(const AnsiString& error)> OnWriteFailed;

  const AnsiString& FileName() const { return fileName_; }
  void ReadSettings();
  // A new file beside the old, then put in its place; false (the old file
  // left as it was) when either step fails, with the reason in LastError.
  bool WriteSettings();
  const AnsiString& LastError() const { return lastError_; }
  TStrings& Section(int section) { return sections_[section]; }

  // Generic access; an integer or boolean answers the default for a missing
  // or non-integer value; an empty text removes the key.
  int GetInt(int section, const AnsiString& key, int fallback) const;
  void SetInt(int section, const AnsiString& key, int value);
  bool GetBool(int section, const AnsiString& key, bool fallback) const;
  void SetBool(int section, const AnsiString& key, bool value);
  AnsiString GetText(int section, const AnsiString& key, const AnsiString& fallback = AnsiString()) const;
  void SetText(int section, const AnsiString& key, const AnsiString& value);

  // Windows
  RECT GetNormalRect() const;
  void SetNormalRect(const RECT& rect);
  POINT GetMinPosition() const;
  void SetMinPosition(POINT p);
  POINT GetMaxPosition() const;
  void SetMaxPosition(POINT p);
  int GetFlags() const { return GetInt(SETTINGS_WINDOWS, "Flags", 0); }
  void SetFlags(int v) { SetInt(SETTINGS_WINDOWS, "Flags", v); }
  int GetShowCmd() const { return GetInt(SETTINGS_WINDOWS, "ShowCmd", 1); }
  void SetShowCmd(int v) { SetInt(SETTINGS_WINDOWS, "ShowCmd", v); }
  int GetChannelListWidth() const { return GetInt(SETTINGS_WINDOWS, "ChannelListWidth", 320); }
  void SetChannelListWidth(int v) { SetInt(SETTINGS_WINDOWS, "ChannelListWidth", v); }
  int GetChannelListColWidth(int column) const;
  void SetChannelListColWidth(int column, int width);  // raises for column < 0
  int GetAlarmListColWidth(int column) const;
  void SetAlarmListColWidth(int column, int width);  // raises for column < 0
  int GetAlarmListHeight() const { return GetInt(SETTINGS_WINDOWS, "AlarmListHeight", 240); }
  void SetAlarmListHeight(int v) { SetInt(SETTINGS_WINDOWS, "AlarmListHeight", v); }
  int GetSelectedPage() const { return GetInt(SETTINGS_WINDOWS, "Selected Page", 0); }
  void SetSelectedPage(int v) { SetInt(SETTINGS_WINDOWS, "Selected Page", v); }
  int GetChannelListItemHeight() const;  // clamped to 90..200
  void SetChannelListItemHeight(int v) { SetInt(SETTINGS_WINDOWS, "ChannelListItemHeight", v); }
  bool GetShowSplashScreen() const { return GetBool(SETTINGS_WINDOWS, "ShowSplashScreen", true); }
  void SetShowSplashScreen(bool v) { SetBool(SETTINGS_WINDOWS, "ShowSplashScreen", v); }
  // Channels
  AnsiString GetOpenChannelName(int n) const;
  void SetOpenChannelName(int n, const AnsiString& name);
  bool GetOpenChannelStarted(int n) const;
  void SetOpenChannelStarted(int n, bool started);
  int GetSelectedChannel() const { return GetInt(SETTINGS_CHANNELS, "SelectedChannel", -1); }
  void SetSelectedChannel(int v) { SetInt(SETTINGS_CHANNELS, "SelectedChannel", v); }
  int GetMaxNumberOfCeasedAlarms() const { return GetInt(SETTINGS_CHANNELS, "MaxNumberOfCeasedAlarms", 200); }
  void SetMaxNumberOfCeasedAlarms(int v) { SetInt(SETTINGS_CHANNELS, "MaxNumberOfCeasedAlarms", v); }
  // Display Properties
  bool GetShowText() const { return GetBool(SETTINGS_DISPLAY, "Text", true); }
  void SetShowText(bool v) { SetBool(SETTINGS_DISPLAY, "Text", v); }
  int GetPanelType() const { return GetInt(SETTINGS_DISPLAY, "PanelType", 1); }
  void SetPanelType(int v) { SetInt(SETTINGS_DISPLAY, "PanelType", v); }
  bool GetShowAlarmListCount() const { return GetBool(SETTINGS_DISPLAY, "ShowAlarmListCount", true); }
  AnsiString GetSoundAlarmClassFileName(int n) const;
  bool GetSoundAlarmClassEnabled(int n) const;
  void SetSoundAlarmClassEnabled(int n, bool enabled);
  AnsiString GetSoundLostConnectionFileName() const;
  bool GetSoundLostConnectionEnabled() const { return GetBool(SETTINGS_DISPLAY, "SoundLostConnectionEnabled", true); }
  void SetSoundLostConnectionEnabled(bool v) { SetBool(SETTINGS_DISPLAY, "SoundLostConnectionEnabled", v); }
  bool GetDebugLogToFile() const { return GetBool(SETTINGS_DISPLAY, "DebugLogToFile", false); }
  void SetDebugLogToFile(bool v) { SetBool(SETTINGS_DISPLAY, "DebugLogToFile", v); }
  bool GetDebugLogToScreen() const { return GetBool(SETTINGS_DISPLAY, "DebugLogToScreen", false); }
  void SetDebugLogToScreen(bool v) { SetBool(SETTINGS_DISPLAY, "DebugLogToScreen", v); }
  // System
  int GetTimeout(int number) const;
  static const char* TimeoutKey(int number);

 private:
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;
  AnsiString fileName_;
  AnsiString lastError_;
  TStringList sections_[SETTINGS_SECTIONS];
  // Sections of the file the tool does not know, kept for the next write.
  std::vector<std::pair<AnsiString, TStringList>> others_;
};

extern const char* const kSettingsSections[SETTINGS_SECTIONS];

// Connection states 0 stopped, 1 connecting, 2 connected, 3 error.
AnsiString StateText(int state);
COLORREF StateColour(int state);
// The whole file as one text; raises Exception on a read error (text empty).
AnsiString ReadFileText(const AnsiString& fileName);
// "%.2d:%.2d" of the hours and minutes.
AnsiString FormatHourMinute(TDateTime time);
// The text in the device context's font turned by the angle in degrees, on a
// transparent background; nothing for an empty text.
void DrawAngledText(HDC canvas, int x, int y, const AnsiString& text, int angle);
