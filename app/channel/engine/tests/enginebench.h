// A channel engine without a window or a frame, for every engine test: a
// scripted link, a port, a view and a host that record what the engine asks
// of them, and recording stand-ins for the engines a test leaves out. The
// bench wires them with its own state, settings and logs.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "channelengine.h"
#include "channellogs.h"
#include "channelportview.h"
#include "enginelogs.h"
#include "chanrec.h"
#include "enginefakes.h"
#include "pxtest_dir.h"
#include "sabdlg.h"
#include "target.h"
#include "testlinks.h"

// The port as the window keeps it over its link: the state it is in, each
// state the engine set, in order, and the port operations it was asked for.
class TRecordingPort : public TChannelPort {
 public:
  int PortState() const override { return state; }
  void SetPortState(int to) override {
    state = to;
    changes.push_back(to);
  }
  int DriverType() const override { return driverType; }
  // As the window: the communication is up and the port not closed.
  int IsConnected() const override { return commUp && state != PORT_CLOSED; }
  int HasWindow() const override { return window; }
  void UpdatePortStateDisplay() override {
    ++portRefreshes;
    if (onPortRefresh) onPortRefresh();
  }
  int OpenPortForSend() override { return ++portOpens; }
  int ShowDiagnostics(int always) override {
    diagnostics.push_back(always);
    return 1;
  }
  void AbortOpen() override { ++openAborts; }

  int state = PORT_CLOSED;
  std::vector<int> changes;
  int driverType = 0;
  int commUp = 1;
  int window = 1;
  int portRefreshes = 0;
  std::function<void()> onPortRefresh;
  int portOpens = 0;
  std::vector<int> diagnostics;
  int openAborts = 0;
};

// The window as the communication and the port operations see it: what
// they asked of it, in order ("focus", "pane focus", "mode", "title",
// "wait on", "wait off", "properties 4", "close later", "ask <title>"), and
// the diagnostics dialog's answers from a list (IDOK when none is left).
class TRecordingPortView : public TChannelPortView {
 public:
  HWND EventWindow() override { return eventWindow; }
  int HasWindow() const override { return eventWindow != nullptr; }
  void FocusInput() override { calls.push_back("focus"); }
  void FocusInputPane() override { calls.push_back("pane focus"); }
  void ModeToInputPane() override { calls.push_back("mode"); }
  void UpdateTitle() override { calls.push_back("title"); }
  void WaitCursor(int on) override { calls.push_back(on ? "wait on" : "wait off"); }
  int AskDiagnostics(const char* title, const char* text) override {
    calls.push_back(std::string("ask ") + title);
    texts.push_back(text);
    if (answers.empty()) return IDOK;
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowPropertiesLater(int page) override { calls.push_back("properties " + std::to_string(page)); }
  void CloseLater() override { calls.push_back("close later"); }
  void TargetTypeLoaded(int type) override { targetTypes.push_back(type); }

  // How often a call was made.
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& made : calls) n += made == call;
    return n;
  }

  HWND eventWindow = nullptr;
  std::vector<std::string> calls, texts;
  std::deque<int> answers;
  // The target types told as each driver loaded.
  std::vector<int> targetTypes;
};

// Stands in for the channel and the frame of a transmission control dialog:
// records what the dialog tells them and answers the resume question from
// a list. A question with no answer left fails the test. Where it is
// given, onReport carries each code on, as the channel does.
class TRecordingDlgOwner : public TTransmitDlgOwner {
 public:
  void ReportTransmitControl(int code) override {
    codes.push_back(code);
    if (onReport) onReport(code);
  }
  int AskResume() override {
    if (answers.empty()) {
      ADD_FAILURE() << "the resume question came with no answer left";
      return 2;
    }
    int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  void ShowTransmitLine() override { ++linesShown; }
  int IsLocked() const override { return locked; }
  void PassCommand(int id) override { passed.push_back(id); }
  void PostCommand(int id) override { posted.push_back(id); }
  TTransmitDlgOptions& DlgOptions() override { return options; }
  void DlgActivated() override { ++activated; }
  void StatusPrompt(const char* text) override { prompts.push_back(text); }

  void Forget() {
    codes.clear();
    passed.clear();
    posted.clear();
    prompts.clear();
    linesShown = activated = 0;
  }

  std::vector<int> codes, answers, passed, posted;
  std::vector<std::string> prompts;
  int linesShown = 0, activated = 0, locked = 0;
  TTransmitDlgOptions options;
  std::function<void(int)> onReport;
};

// The window as the engine sees it: the pane's lines, status texts, modes,
// beeps, the hidden-input flag and the refreshes it was asked for, and
// answers to questions from a script.
class TRecordingView : public TChannelView, public TLogRetryQuestion {
 public:
  struct TShown {
    std::string line;
    unsigned flags;
    int complete;
    int batch;  // the batch of lines it came in, 0 when none
  };

  // As the pane: a partial line is replaced as it grows, and a complete
  // line ends it.
  void ShowInPane(const char* line, unsigned flags, int complete) override {
    if (partial && !shown.empty()) shown.pop_back();
    shown.push_back({line ? line : "", flags, complete, batchDepth > 0 ? batches : 0});
    partial = !complete;
  }
  void BeginShownLines() override {
    if (!batchDepth++) ++batches;
  }
  void EndShownLines() override { --batchDepth; }
  void DropPartialLine() override {
    if (partial && !shown.empty()) shown.pop_back();
    partial = false;
  }
  // Takes all but an unfinished escape sequence at the end.
  void TerminalOutput(std::string& rest) override {
    size_t escape = rest.rfind('\x1b');
    size_t keep = escape != std::string::npos && rest.find('m', escape) == std::string::npos ? escape : rest.size();
    terminal += rest.substr(0, keep);
    rest.erase(0, keep);
  }
  int OutputHasFocus() override { return focused; }
  // As the pane: after takesBeforePaint reads it paints and takes nothing
  // until the next read tick (negative: it always takes).
  int OutputCanTake() override {
    if (takesBeforePaint < 0) return 1;
    if (takesBeforePaint == 0) return 0;
    --takesBeforePaint;
    return 1;
  }
  // As the window: with a transfer shown the read is the transfer's, and
  // the remote side's refusal is received text.
  int ReceiveXModem() override {
    ++xmodemReads;
    if (!engine || !engine->xmodem.Observer()) return 0;
    char refusal[TChannelState::ChunkSize + 1];
    if (engine->xmodem.Receive(refusal, sizeof refusal)) return 1;
    engine->receive.AssembleLines(refusal, (int)strlen(refusal));
    return 1;
  }
  void StatusBarPrompt(const char* text) override { statusTexts.push_back(text ? text : ""); }
  void SetHiddenInput(int on) override { hiddenInput = on; }
  void ReplyBoundary() override { ++replyBoundaries; }
  void Beep() override { ++beeps; }
  void RefreshOutput() override { ++outputRefreshes; }
  void ShowChannel() override { ++shows; }
  void RefreshQueueIndicator() override { ++queueRefreshes; }
  void SendModeChanged(int mode) override { modes.push_back(mode); }
  void ActivateInput() override { ++activations; }
  int LockByScheduler(int on) override {
    locks.push_back(on);
    return 1;
  }
  int AskConfirm(const char* text) override { return Answer(text); }
  int AskVariableDlg(const char* prompt, char* answer, int size) override {
    int given = Answer(prompt);
    if (given && !variables.empty()) {
      lstrcpynA(answer, variables.front().c_str(), size);
      variables.pop_front();
    }
    return given;
  }
  int AskLogWriteError() override { return Answer("log write error"); }
  int AskOutputLogRetry(const std::string& name) override {
    retryNames.push_back(name);
    return Answer("log write error");
  }
  int IsLocked() const override { return locked; }
  int GetChannelName(char* name) const override {
    if (channelName.empty()) return 0;
    strcpy(name, channelName.c_str());
    return 1;
  }

  // The pane's line n (from the end when negative); empty when none.
  std::string Line(int n) const {
    if (n < 0) n += (int)shown.size();
    return n >= 0 && n < (int)shown.size() ? shown[n].line : std::string();
  }
  // The first line of the pane with the text; -1 when none.
  int Find(const std::string& text) const {
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i].line == text) return (int)i;
    return -1;
  }

  std::vector<TShown> shown;
  bool partial = false;
  int batchDepth = 0, batches = 0;
  std::string terminal;
  int focused = 0;
  int takesBeforePaint = -1;
  int xmodemReads = 0;
  std::vector<std::string> statusTexts;
  int hiddenInput = -1;
  int replyBoundaries = 0;
  int beeps = 0;
  int outputRefreshes = 0;
  int shows = 0;
  int queueRefreshes = 0;
  std::vector<int> modes;
  int activations = 0;
  // The engine shown: its transfer takes the reads.
  TChannelEngine* engine = nullptr;
  std::vector<int> locks;
  int locked = 0;
  // The answers to the questions still to come, in order; an answer that
  // is not 0 to a variable question gives the next text of variables.
  std::deque<int> answers;
  std::deque<std::string> variables;
  std::vector<std::string> asked;
  // The logs named by the retry questions.
  std::vector<std::string> retryNames;
  std::string channelName;

 private:
  int Answer(const char* question) {
    asked.push_back(question ? question : "");
    if (answers.empty()) {
      ADD_FAILURE() << "asked with no answer left: " << asked.back();
      return 0;
    }
    int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// The transmission's control dialog as the engine sees it: the events it
// was told, and a dialog that may be bound without its window.
class TRecordingDlgView : public TTransmitDlgView {
 public:
  struct DlgEvent {
    int event;
    int value;
    std::string message;
  };

  // Without a bound dialog a take-over (22) is reported back at once, as
  // the program's dialog would; a bound one reports what it reports.
  void NotifyTransmitDlg(int event, int value, const char* message) override {
    dlgEvents.push_back({event, value, message ? message : ""});
    if (dialogBound) {
      if (dialog) dialog->Notify(event, value, message);
    } else if (event == 22 && engine) {
      engine->transmit.Dialog().ReportTransmitControl(22);
    }
  }
  // The bound dialog as the window keeps it, without its window: it is
  // opened once and reports to the driver until it closes.
  void OpenTransmitDlg() override {
    if (dialogBound && !dialog) dialog = new TSABDlg(nullptr, &dlgOwner, engine ? engine->Parts().number : 0, 0, 0, 0);
  }
  void SetTransmitDlgSource(int kind, const char* name) override {
    if (dialog) dialog->SetFileLabel(kind, name);
  }
  int TransmitDlgState() const override {
    return dialog ? dialog->DriverState() : 0;
  }
  void TransmitDlgResumed() override {
    if (dialog) dialog->MarkTransmitting();
  }
  void EnableTransmitPause(int on) override {
    pauseEnabled.push_back(on);
    if (dialog) dialog->EnableDlgItem(IDC_SAB_PAUSE, on);
  }
  // Binds a control dialog: the driver's codes come from it, as in the
  // program, and the resume question is answered from dlgOwner.answers.
  void BindTransmitDlg() {
    dialogBound = 1;
    dlgOwner.onReport = [this](int code) {
      if (engine) engine->transmit.Dialog().ReportTransmitControl(code);
      // The closed dialog frees itself.
      if (code == 0) dialog = nullptr;
    };
  }
  // The dialog goes as the window's does when the window goes.
  void CloseTransmitDlg() {
    TSABDlg* open = dialog;
    dialog = nullptr;
    if (!open) return;
    open->Detach();
    open->CloseDlg(0);
  }
  void ShowError(const char* title, const char* text) override { errors.push_back(text ? text : ""); }
  void PortClosing() override { ++portClosings; }

  std::vector<DlgEvent> dlgEvents;
  int portClosings = 0;
  std::vector<std::string> errors;
  // The engine told: its driver hears a take-over and the bound dialog's
  // codes.
  TChannelEngine* engine = nullptr;
  int dialogBound = 0;
  TSABDlg* dialog = nullptr;
  // What the dialog's Pause button was set to, in order.
  std::vector<int> pauseEnabled;
  TRecordingDlgOwner dlgOwner;
};

// The frame as the engine sees it: plug-in notifications (code, value),
// reported errors, command-state refreshes, the window types, send modes,
// status messages, echo-print switches and output logs shown it was told
// are kept; a line may go unless the test's send question refuses it;
// other channels' engines are found in a table; the parts record
// their calls.
class TRecordingHost : public TFakePartsHost {
 public:
  explicit TRecordingHost(int number) : number(number) {}

  void NotifyPlugins(int code, unsigned value = 0) override { notified.push_back({code, (int)value}); }
  int PluginsAllowSend(const char* line, int kind) override { return allowSend ? allowSend(number, line, kind) : 1; }
  // The name stays as it is.
  int ExpandFilePath(int type, char* name, int size) override { return 1; }
  int ReportError(int code, const char* argument) override {
    reported.push_back({code, argument ? argument : ""});
    return 1;
  }
  std::string LogDirectory() override { return folder; }
  TChannelEngine* EngineOf(int to) override {
    auto at = engines.find(to);
    return at == engines.end() ? nullptr : at->second;
  }
  void RefreshCommandStates() override { ++commandRefreshes; }
  HWND FrameWindow() override { return frame; }
  int IsFrameVisible() override { return frameVisible; }
  int SetActiveWindowType(int type) override {
    windowTypes.push_back(type);
    return 0;
  }
  void ShowSendMode(int mode) override { sendModes.push_back(mode); }
  void StatusMessage(const char* text) override { statusMessages.push_back(text ? text : ""); }
  int SetEchoPrint(int on) override {
    echoPrints.push_back(on);
    return 1;
  }
  void ShowOutputLog(const char* name) override { outputLogs.push_back(name ? name : ""); }
  void ShowDataReceived(int received) override { dataReceived.push_back(received); }
  int IsFileUsedByOtherChannel(const char* file) override { return usedElsewhere == (file ? file : ""); }

  int number;
  // The plug-ins' send question (channel, line, kind); none: every line goes.
  int (*allowSend)(int channel, const char* line, int kind) = nullptr;
  std::string folder;
  // The frame's window, where a test gives one, and whether it shows.
  HWND frame = nullptr;
  int frameVisible = 0;
  std::vector<int> windowTypes, sendModes;
  std::vector<std::string> statusMessages;
  std::vector<std::pair<int, int>> notified;
  std::vector<std::pair<int, std::string>> reported;
  int commandRefreshes = 0;
  std::map<int, TChannelEngine*> engines;
  std::vector<int> echoPrints;
  std::vector<std::string> outputLogs;
  // The status bar's data-received mark as it was set.
  std::vector<int> dataReceived;
  // A file another channel logs to or transmits.
  std::string usedElsewhere;
};

// Sending as the other engines see it: the lines sent, the queue's count
// and the queued lines taken, the terminal connects.
class TRecordingSender : public TSender {
 public:
  int SendLine(const char* line, int kind, unsigned flags, int append) override {
    sent.push_back(line);
    return answer ? answer(line) : 1;
  }
  int SendNextQueued() override {
    ++queuedSent;
    if (queued) --queued;
    return 1;
  }
  int QueuedCount() const override { return queued; }
  void ClearQueue(int refresh) override {
    queued = 0;
    ++queueClears;
  }
  void ConnectTerminal(int user, unsigned flags) override { ++connects; }
  void StartDelay(long seconds) override { delays.push_back(seconds); }
  void ReportScriptError(std::string& out, const char* format, ...) override { out += std::string("## ") + format + "\n"; }
  int CheckWaitTexts(const char* line) override { return !waitText.empty() && line && strstr(line, waitText.c_str()); }

  // The result of a line sent (1 when none is set).
  std::function<int(const std::string&)> answer;
  std::string waitText;
  std::vector<std::string> sent;
  int queued = 0, queuedSent = 0, connects = 0, queueClears = 0;
  std::vector<long> delays;
};

// The line path: messages, local lines and the command words it was given.
class TRecordingLines : public TLinePath {
 public:
  void ShowMessage(const char* text, unsigned) override { messages.push_back(text); }
  void WriteLocalLine(const char* text) override { local.push_back(text); }
  void CommandSent(const char* word) override { words.push_back(word); }

  std::vector<std::string> messages, local, words;
};

// The transmission: errors, pauses, dialog events, includes and the last
// message; one file counts as being transmitted.
class TRecordingTransmit : public TTransmitHooks {
 public:
  struct Event {
    int event;
    std::string message;
  };
  void RaiseError(const char* cause, unsigned flags) override { errors.push_back(cause); }
  void RequestPause(const char* reason) override { pauses.push_back(reason); }
  void UpdateTransmitDlg(int event, int, const char* message) override {
    events.push_back({event, message ? message : ""});
  }
  void NoteTransmitMessage(const char* text) override { note = text; }
  int IncludeFile(const char* path, int firstLine, int individually, const char*) override {
    includes.push_back(std::string(path) + "#" + std::to_string(firstLine) + (individually ? "!" : ""));
    return 1;
  }
  int IsTransmittingFile(const char* path) override { return transmitting == path; }
  int AutoTransmit(int) override {
    ++autoTransmits;
    return 0;
  }

  int autoTransmits = 0;
  std::vector<std::string> errors, pauses, includes;
  std::vector<Event> events;
  std::string note, transmitting;
};

// The word lists straight from the link, never cached, so that a test may
// change them between reads.
class TLinkWords : public TWordSource {
 public:
  explicit TLinkWords(TTargetLink& link) : link(link) {}
  const std::vector<std::string>& LinkStrings(int list) override {
    lists[list].clear();
    if (list >= 1 && list < 17) link.Strings(list, lists[list]);
    return lists[list];
  }
  TTargetLink& link;
  std::vector<std::string> lists[17];
};

// One channel's engine with its own state, settings, logs, scripted link,
// port, view and host. The engines named in standIns are played by the
// bench's recording parts; the others are the engine's own. The logs ask
// the engine, and the view answers their retry question. The port starts
// closed: a test sets the state it needs.
class TEngineBench {
 public:
  enum StandIn { OwnEngines = 0, StandInSend = 1, StandInLines = 2, StandInTransmit = 4, StandInWords = 8 };

  explicit TEngineBench(int number = 1, const std::string& folder = std::string(), unsigned standIns = OwnEngines)
      : number(number), standIns(standIns), host(number), logHost(engine, &view), logs(logHost, number), engine(Given()) {
    host.folder = folder;
    host.engines[number] = &engine;
    view.engine = &engine;
    dlgView.engine = &engine;
    state.tables.BuildDefault();
  }
  ~TEngineBench() { dlgView.CloseTransmitDlg(); }
  TEngineBench(const TEngineBench&) = delete;
  TEngineBench& operator=(const TEngineBench&) = delete;

  // A link in place (the bench's own when none is given), the port
  // connected and open.
  void Attach(TTargetLink* other = nullptr) {
    engine.SetLink(other ? other : &link);
    port.state = PORT_CONNECTED;
    state.stateFlags |= CHS_PORT_OPEN;
  }

  // Connects a socket link to the emulator's port and reads until its first
  // prompt.
  bool Connect(TSocketLink& socketLink, int port) {
    if (!socketLink.Open(port)) return false;
    Attach(&socketLink);
    return ReadUntil([&] { return state.promptState == 2; });
  }
  // Runs the read command until the condition holds or the time is up; each
  // second the window's one-second step runs, where one is given.
  bool ReadUntil(const std::function<bool()>& condition, DWORD timeoutMs = 60000,
                 const std::function<void()>& eachSecond = nullptr) {
    DWORD start = GetTickCount(), second = start;
    for (;;) {
      engine.receive.Receive();
      if (condition()) return true;
      DWORD now = GetTickCount();
      if (now - start > timeoutMs) return false;
      if (eachSecond && now - second >= 1000) {
        second += 1000;
        eachSecond();
      }
      Sleep(5);
    }
  }

  TReceiveEngine& Receiving() { return engine.receive; }
  TSendEngine& Send() { return engine.send; }
  TTransmitDriver& Driver() { return engine.transmit; }
  // The messages of the dialog events of one kind the driver sent.
  std::vector<std::string> Events(int kind) {
    std::vector<std::string> out;
    for (const auto& e : Driver().Dialog().TransmitDlgEvents())
      if (e.event == kind) out.push_back(e.message);
    return out;
  }

  int number;
  unsigned standIns;
  TChannelState state;
  ChannelAppearanceSettings appearance = {};
  ChannelOpenModeSettings openMode = {};
  ChannelPreferenceSettings preferences = {};
  ChannelLoggingOptions extra = {};
  TChannelSettings settings;
  TScriptLink link;
  TRecordingPort port;
  TRecordingView view;
  TRecordingPortView portView;
  TRecordingDlgView dlgView;
  TRecordingHost host;
  TRecordingSender sender;
  TRecordingLines lines;
  TRecordingTransmit transmit;
  TLinkWords words{link};
  TEngineLogHost logHost;
  TChannelLogs logs;
  TChannelEngine engine;

 private:
  TEngineParts Given() {
    openMode.initialMode = TChannelState::ModeBuffered;
    settings.appearance = &appearance;
    settings.link = &openMode;
    settings.logging = &preferences;
    settings.extra = &extra;
    TEngineParts parts;
    parts.state = &state;
    parts.link = &link;
    parts.port = &port;
    parts.view = &view;
    parts.portView = &portView;
    parts.transmitDlg = &dlgView;
    parts.host = &host;
    parts.logs = &logs;
    parts.settings = &settings;
    parts.number = number;
    if (standIns & StandInSend) parts.send = &sender;
    if (standIns & StandInLines) parts.lines = &lines;
    if (standIns & StandInTransmit) parts.transmit = &transmit;
    if (standIns & StandInWords) parts.words = &words;
    return parts;
  }
};

// Sending and the @-commands as channel 5: recording line path and
// transmission, the bench's link on a connected port.
struct TSendBench : TEngineBench {
  TSendBench() : TEngineBench(5, std::string(), StandInLines | StandInTransmit) { port.state = PORT_CONNECTED; }
};

// The transfer's observer as the dialog would be: what it was told is kept.
class TXModemRecord : public TXModemObserver {
 public:
  void Started() override { ++started; }
  void Changed() override { ++changes; }
  void Ended(int ready) override { ends.push_back(ready); }

  int started = 0;
  int changes = 0;
  std::vector<int> ends;
};
