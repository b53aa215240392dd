// The connection maintainer of one exchange channel: the MML bindings, a
// hidden window that takes the module's notifications, the commands and a
// one-second tick, and the state machine they drive. Everything learnt goes
// out through the channel's event transmitter.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "alarmtext.h"
#include "extctrls.h"
#include "orvel.h"
#include "states.h"
#include "transmitter.h"

class TSettings;

const UINT WM_CONNECTION_MAINTAINER = 37428;
enum { CMCMT_START = 0, CMCMT_UPDATE = 1, CMCMT_STOP = 2 };
enum { MAINTAINER_MASTER = 0x8000, MAINTAINER_SINK = 0x8001, MAINTAINER_SOURCE = 0x8002 };
enum { PROMPT_MML = 0, PROMPT_SHELL = 1, PROMPT_LOGIN = 2, PROMPT_UNKNOWN = 3 };

// Where an internal error of a message goes: the main window's exception
// report in the program; nowhere until it is there.
class IInternalErrors {
 public:
  virtual ~IInternalErrors() {}
  virtual void Report(const Exception& error) = 0;
};
class TNullInternalErrors : public IInternalErrors {
 public:
  void Report(const Exception&) override {}
};

class TConnectionMaintainer {
 public:
  // settings: the program's one object when null; errors: a null object
  // when null.
  TConnectionMaintainer(HCHANNEL channel, TAlarmEventTransmitter* transmitter, TSettings* settings = nullptr,
                        IInternalErrors* errors = nullptr);
  ~TConnectionMaintainer();

  void Start() { PostMessageA(Window(), WM_CONNECTION_MAINTAINER, CMCMT_START, 0); }
  void Update() { PostMessageA(Window(), WM_CONNECTION_MAINTAINER, CMCMT_UPDATE, 0); }
  void Stop() { PostMessageA(Window(), WM_CONNECTION_MAINTAINER, CMCMT_STOP, 0); }
  HWND Window() const { return window_->Handle(); }
  TConnectionState* Current() const { return current_; }

  // For the states.
  void SetStateTimeout(int seconds);
  void ExtendStateTimeout(int seconds);
  void ClearStateTimeout() { timeoutArmed_ = false; }
  void SetTimeoutOf(int number);  // SetStateTimeout of the option's seconds
  int Timeout(int number) const;
  void SendCommand(const AnsiString& text);
  int ClassifyPrompt();
  void LogStateMessage(const AnsiString& text);
  void ConsoleText(const AnsiString& text) { transmitter_->ConsoleText(text); }
  void ErrorReport(const AnsiString& text, const TStrings* lines, bool fileOnlyWhenLogging) {
    transmitter_->ErrorReport(text, lines, fileOnlyWhenLogging);
  }
  void StateChanged(int state, const AnsiString& text) { transmitter_->StateChanged(state, text); }
  TAlarmEventTransmitter& Transmitter() { return *transmitter_; }
  void Go(TConnectionState* next) { next_ = next; }
  void Retry(const AnsiString& reason);
  // Opens the MML channel with the flags of the use-alarm-channel flag.
  bool OpenChannel();
  bool AttachSourceAndSink();
  void CloseAll();  // closes the MML channel, detaches source and sink
  bool SourceConnect() { return source_->Connect(); }
  bool SourceRelease() { return source_->Release(); }
  bool CpLost() const { return TGeneralPrintoutAnalyzer::HasCpNotObtainable(lastPrintout_.Lines); }
  bool Busy() const { return TGeneralPrintoutAnalyzer::IsFunctionBusy(lastPrintout_.Lines); }
  TStringList& Printout() { return lastPrintout_.Lines; }

  // Per-connection data the states use.
  TConnectionState* returnState = nullptr;
  std::unique_ptr<TAlarmClasses> alarmClasses;
  std::unique_ptr<TAlarmCategories> alarmCategories;
  bool mmlSetupSupported = false;
  bool alarmChannelSupported = false;
  bool useAlarmChannel = false;
  // The alarm channel failed to open since the last start: the MML road
  // is kept.
  bool alarmChannelRefused = false;
  AnsiString dtdText;
  AnsiString xmlElementText;
  AnsiString alarmSourceText;
  AnsiString incompleteLine;
  int elapsedSeconds = 0;
  int remainingSeconds = 0;
  bool timeoutArmed() const { return timeoutArmed_; }
  bool updateRequested = false;
  AnsiString fatalReason = "*unset*";
  AnsiString retryReason = "*unset*";
  bool processorLoadSupported = true;
  int retryCounter = 0;
  HCHANNEL channel() const { return channel_; }

  // The message handling, as the window runs it; true with the result set
  // for the messages it takes.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Stream assembly of an incomplete line on the alarm channel.
  void AssembleStream(const AnsiString& line);

 private:
  TConnectionMaintainer(const TConnectionMaintainer&) = delete;
  TConnectionMaintainer& operator=(const TConnectionMaintainer&) = delete;
  void Tick();
  void Command(WPARAM command);
  // A notification as it arrived, with the sink's line or printout
  // copied: the record lives only while the module's send lasts.
  struct TNotice {
    UINT message;
    WPARAM code;
    AnsiString line;
    TOrvelPrintout printout;
  };
  void Notification(const TNotice& notice);
  void Handle(UINT message, WPARAM wParam, const TNotice* notice);
  void PrintoutDebugLines();
  void RunTransitions();
  void Unhandled(const char* name);
  TConnectionState* current_;
  TConnectionState* next_;
  CRITICAL_SECTION lock_;
  bool timeoutArmed_ = false;
  TAlarmEventTransmitter* transmitter_;
  TSettings* settings_;
  IInternalErrors* errors_;
  TNullInternalErrors nullErrors_;
  std::unique_ptr<THiddenWindow> window_;
  std::unique_ptr<TOrvelMaster> master_;
  std::unique_ptr<TOrvelSink> sink_;
  std::unique_ptr<TOrvelSource> source_;
  HCHANNEL channel_;
  AnsiString streamBuffer_;
  // Set while a message is handled. The module's calls (an open, a send)
  // may take its notifications on this thread before they return: those
  // wait here, and run in order once the message in hand is done.
  bool handling_ = false;
  std::vector<TNotice> deferred_;
  TOrvelPrintout lastPrintout_;
};
