// A channel's sending without a window: the channel's own link (no driver)
// keeps the port state, a test link carries the traffic, and recording
// parts stand for the view, the line path and the transmission.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "chanlink.h"
#include "channelengine.h"
#include "channellogs.h"
#include "chanrec.h"
#include "pxtest_dir.h"
#include "testlinks.h"

// Builds a channel engine around parts that write down what they are told, so a test can run a
// command and then read what reached the view, the line path and the transmission. The bench hands
// the engine pointers to its own members, then fills the default tables, swaps the scripted link
// in for the traffic and marks the channel's own link connected. Answers are set before the call
// and the recorded lists compared after it. The lists grow as long as the bench lives, so cases
// that must not see each other's entries need a bench each.
class TSendRecordingView : public TChannelView {
 public:
  void RefreshQueueIndicator() override { ++queueRefreshes; }
  void SendModeChanged(int mode) override { modes.push_back(mode); }
  void ActivateInput() override { ++activations; }
  // The answer is the running count, 1 for the first call and 2 for the second, so it is also
  // nonzero.
  int OpenPortForSend() override { return ++portOpens; }
  void StatusBarPrompt(const char* text) override { statuses.push_back(text ? text : ""); }
  void ReplyBoundary() override { ++replyBoundaries; }
  void Beep() override { ++beeps; }
  int AskConfirm(const char* text) override {
    asked.push_back(text);
    return confirmAnswer;
  }
  // With variableAnswer null the answer is 0 and the caller's buffer stays untouched; otherwise
  // the text is cut to size - 1 characters and terminated.
  int AskVariableDlg(const char* prompt, char* answer, int size) override {
    asked.push_back(prompt);
    if (!variableAnswer) return 0;
    lstrcpynA(answer, variableAnswer, size);
    return 1;
  }

  std::vector<int> modes;
  std::vector<std::string> statuses, asked;
  int queueRefreshes = 0, activations = 0, portOpens = 0, replyBoundaries = 0, beeps = 0;
  int confirmAnswer = 0;
  const char* variableAnswer = nullptr;
};

class TSendRecordingLines : public TLinePath {
 public:
  void ShowMessage(const char* text, unsigned) override { messages.push_back(text); }
  void WriteLocalLine(const char* text) override { local.push_back(text); }
  void CommandSent(const char* word) override { words.push_back(word); }

  std::vector<std::string> messages, local, words;
};

class TSendRecordingTransmit : public TTransmitHooks {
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

  std::vector<std::string> errors, pauses, includes;
  std::vector<Event> events;
  std::string note, transmitting;
};

class TSendLinkHost : public TChannelLinkHost {
 public:
  void LinkPortStateChanged() override {}
  void LinkLoginStarts(int) override {}
  bool LinkReleaseWaits() override { return false; }
};

class TSendLogHost : public TChannelLogHost {
 public:
  std::string FrameLogFolder() override { return folder; }
  std::string DailyLogFolder() override { return folder; }
  std::string DailyLogTitle() override { return std::string(); }
  void OutputLogFailed() override {}
  int AskOutputLogRetry(const std::string&) override { return 2; }
  void OutputLogRetried() override {}
  void ReportLogError(int, const std::string&) override {}
  std::string folder;
};

struct TSendBench {
  TSendBench() : engine(Given()) {
    state.tables.BuildDefault();
    engine.SetLink(&link);
    own.SetPortState(PORT_CONNECTED);
  }

  // Runs inside the constructor's initializer list, so the modes and settings are in place before
  // the engine first sees them.
  TEngineParts Given() {
    openMode.openPort = openMode.showDiagnostics = openMode.switchOnText = 0;
    openMode.initialMode = TChannelState::ModeBuffered;
    settings.link = &openMode;
    TEngineParts parts;
    parts.state = &state;
    parts.link = &own;
    parts.view = &view;
    parts.host = &host;
    parts.lines = &lines;
    parts.transmit = &transmit;
    parts.logs = &logs;
    parts.settings = &settings;
    parts.number = 5;
    return parts;
  }

  TSendEngine& Send() { return engine.send; }

  TChannelState state;
  TSendLinkHost linkHost;
  TChannelLink own{nullptr, 5, linkHost};
  TScriptLink link;
  TSendRecordingView view;
  TChannelHost host;
  TSendRecordingLines lines;
  TSendRecordingTransmit transmit;
  TSendLogHost logHost;
  TChannelLogs logs{logHost, 5};
  ChannelOpenModeSettings openMode;
  TChannelSettings settings;
  // Has to stay the last member: members are built in the order they are declared, and Given
  // writes openMode and settings and hands out the addresses of the parts above.
  TChannelEngine engine;
};
