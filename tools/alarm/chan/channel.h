// One exchange channel as the alarm tool's windows see it: its alarm lists,
// log and console lines, the exchange's classes and categories, the load
// history and the connection's state. It takes what the channel's
// maintainer posts to its hidden window, merges alarms, sounds them and
// tells its views, batching the list changes into a 2-second tick.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "alarm.h"
#include "alarmtext.h"
#include "extctrls.h"
#include "lockguard.h"
#include "maintainer.h"
#include "procload.h"
#include "source.h"
#include "subject.h"

class TSettings;

// The events the views are told.
enum {
  CHANNEL_REFRESH = 0,
  CHANNEL_CLASSES = 1,
  CHANNEL_CATEGORIES = 2,
  CHANNEL_LISTS = 3,
  CHANNEL_MERGED = 4,
  CHANNEL_STATE = 5,
  CHANNEL_CONSOLE = 6,
  CHANNEL_DEBUG = 7,
  CHANNEL_ERRORS = 8,
  CHANNEL_LOAD = 9,
  CHANNEL_TIMEOUT = 10,
  CHANNEL_CEASED_CHANGING = 11,
  CHANNEL_CEASED = 12,
  CHANNEL_STREAM_STARTED = 13,
  CHANNEL_CP_LOST = 14,
  CHANNEL_CP_REGAINED = 15,
  CHANNEL_CP_OUT_OF_SYNC = 16,
  CHANNEL_HEARTBEAT = 17,
  CHANNEL_EVENTS = 18
};

// Connection states.
enum { CHANNEL_STOPPED = 0, CHANNEL_CONNECTING = 1, CHANNEL_CONNECTED = 2, CHANNEL_ERROR = 3 };

// The text buffers' bounds and what a trim takes.
const int kConsoleLines = 2500, kConsoleTrim = 626;
const int kLogLines = 1300, kLogTrim = 326;
// The load history keeps its newest rows: a few days of the exchange's
// 15-minute intervals.
const int kLoadHistoryRows = 1000;
const unsigned kNotificationMs = 2000;

class TChannel : public TSubject {
 public:
  // settings: the program's one object when null; errors: where internal
  // errors of a message go (a null object when null).
  explicit TChannel(TSettings* settings = nullptr, IInternalErrors* errors = nullptr,
                    const TBrowserCalls& browser = ShelfcoreCalls());
  ~TChannel() override;

  HWND Window() const { return window_->Handle(); }
  // The message intake; true with the result set for the messages taken.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The notification tick: pending events, then at most one alarm sound.
  void NotificationTick();
  TTimer& NotificationTimer() { return timer_; }

  // Channel operations.
  bool OpenChannel(const AnsiString& identifier);
  AnsiString ChannelIdentifier() const;
  AnsiString ChannelName() const;
  AnsiString StateText() const;
  void Start();
  void Stop();
  void Update() { RequestUpdate(); }
  bool ViewOPI(const TAlarm* alarm);
  bool ViewPOD(const TAlarm* alarm);
  bool BrowserReady();
  bool ShowProperties(HWND owner, const AnsiString& title);
  // Raises Exception (the old file left as it was) when it cannot be written.
  void ExportCsv(const AnsiString& fileName);
  // The export's lines.
  void CsvLines(TStrings& lines) const;

  // The alarm lists.
  void Acknowledge(const std::vector<TAlarm*>& alarms);
  void Unacknowledge(const std::vector<TAlarm*>& alarms);
  void RequestUpdate();
  void ClearCeased();
  void ClearFull();
  void ClearLog() { log_.Clear(); }
  void ClearConsole() { console_.Clear(); }
  int CountByClass(int classIndex) const;
  int CountByClassAndCategory(int classIndex, int categoryIndex) const;

  // Accessors.
  TAlarmSource* Source() const { return source_.get(); }
  TAlarmList& ActiveAlarms() { return active_; }
  TAlarmList& AcknowledgedAlarms() { return acknowledged_; }
  TAlarmList& CeasedAlarms() { return ceased_; }
  TAlarmList& FullListAlarms() { return full_; }
  TAlarmList& RememberedAcknowledgements() { return remembered_; }
  const TAlarmList& ActiveAlarms() const { return active_; }
  const TAlarmList& AcknowledgedAlarms() const { return acknowledged_; }
  TStringList& LogLines() { return log_; }
  TStringList& ConsoleLines() { return console_; }
  const TAlarmClasses& AlarmClasses() const { return classes_; }
  const TAlarmCategories& AlarmCategories() const { return categories_; }
  const TProcessorLoadDataList& LoadHistory() const { return load_; }
  int State() const { return state_; }
  int TimeoutTotal() const { return timeoutTotal_; }
  int TimeoutRemaining() const { return timeoutRemaining_; }
  bool EventPending(int event) const { return event >= 0 && event < CHANNEL_EVENTS && pendingEvents_[event]; }
  bool SoundPending(int classNumber) const {
    return classNumber >= 1 && classNumber <= 5 && pendingSounds_[classNumber - 1];
  }
  const AnsiString& Identifier() const { return identifier_; }
  const AnsiString& LastErrorLine() const { return lastErrorLine_; }
  const TStringList& StateTexts() const { return stateTexts_; }
  const AnsiString& ClassSound(int classNumber) const { return classSounds_[classNumber - 1]; }
  const TStringList& LostCpSources() const { return lostSources_; }

 private:
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;
  void Take(UINT message, WPARAM wParam, LPARAM lParam);
  void AlarmClassesReceived(TAlarmClasses* posted);
  void AlarmCategoriesReceived(TAlarmCategories* posted);
  void AlarmListReceived(TAlarmList* posted);
  void AlarmsMerged(TAlarmList* posted);
  // True when the alarm went into a list.
  bool Merge(TAlarm* alarm);
  void StateChanged(int state, TStringList* texts);
  void ConsoleLine(TStringList* posted);
  void DebugLine(TStringList* posted);
  void ErrorLines(TStringList* posted);
  void LoadReceived(TProcessorLoadDataList* posted);
  void EventReceived(int n, TStringList* posted);
  void MarkSound(const TAlarm& alarm);
  void PlayLostConnectionSound();
  void Pend(int event) { pendingEvents_[event] = true; }
  static void TrimLines(TStringList& lines, int bound, int trim);
  static void FreePayload(UINT message, WPARAM wParam, LPARAM lParam);
  TSettings& Settings() const { return *settings_; }

  TSettings* settings_;
  IInternalErrors* errors_;
  TNullInternalErrors nullErrors_;
  std::unique_ptr<THiddenWindow> window_;
  TCritSec lock_;
  std::unique_ptr<TAlarmSource> source_;
  TAlarmList active_{true};
  TAlarmList acknowledged_{true};
  TAlarmList ceased_{true};
  TAlarmList full_{true};
  TAlarmList remembered_{true};
  TStringList log_;
  TStringList console_;
  TAlarmClasses classes_;
  TAlarmCategories categories_;
  TProcessorLoadDataList load_;
  int state_ = CHANNEL_STOPPED;
  int timeoutTotal_ = 0;
  int timeoutRemaining_ = -1;
  TTimer timer_;
  bool pendingEvents_[CHANNEL_EVENTS] = {};
  bool pendingSounds_[5] = {};
  AnsiString identifier_;
  AnsiString lastErrorLine_;
  TStringList stateTexts_;
  AnsiString classSounds_[5];
  AnsiString classSoundFiles_[5];
  bool playedFromMemory_ = false;
  TStringList lostSources_;
};
