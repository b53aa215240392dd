// A channel engine without a window or a frame: a view and a host that
// record what the engine asks of them, and the bench that wires an engine
// to them, to its own state, settings and logs and to a test link.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "channelengine.h"
#include "channellogs.h"
#include "chanrec.h"
#include "plugins.h"
#include "target.h"
#include "testlinks.h"

// The window as the engine sees it: the pane's lines, status texts, beeps,
// the hidden-input flag and the refreshes it was asked for, and answers to
// questions from a script.
class TRecordingView : public TChannelView {
 public:
  struct PaneLine {
    std::string text;
    unsigned flags;
  };
  struct DlgEvent {
    int event;
    int value;
    std::string message;
  };

  // As the pane: a partial line is replaced as it grows, and a complete
  // line ends it.
  void ShowInPane(const char* line, unsigned flags, int complete) override {
    if (partial && !pane.empty()) pane.pop_back();
    pane.push_back({line ? line : "", flags});
    partial = !complete;
  }
  void DropPartialLine() override {
    if (partial && !pane.empty()) pane.pop_back();
    partial = false;
  }
  void StatusBarPrompt(const char* text) override { statusTexts.push_back(text ? text : ""); }
  void Beep() override { ++beeps; }
  void SetHiddenInput(int on) override { hiddenInput = on; }
  void RefreshQueueIndicator() override { ++queueRefreshes; }
  void UpdatePortStateDisplay() override {
    ++portRefreshes;
    if (onPortRefresh) onPortRefresh();
  }
  void NotifyTransmitDlg(int event, int value, const char* message) override {
    dlgEvents.push_back({event, value, message ? message : ""});
  }
  int AskConfirm(const char* text) override { return Answer(text); }
  int AskVariableDlg(const char* prompt, char* answer, int size) override { return Answer(prompt); }
  int AskLogWriteError() override { return Answer("log write error"); }
  int GetChannelName(char* name) const override {
    if (channelName.empty()) return 0;
    strcpy(name, channelName.c_str());
    return 1;
  }

  // The pane's line n (from the end when negative); empty when none.
  std::string Line(int n) const {
    if (n < 0) n += (int)pane.size();
    return n >= 0 && n < (int)pane.size() ? pane[n].text : std::string();
  }
  // The first line of the pane with the text; -1 when none.
  int Find(const std::string& text) const {
    for (size_t i = 0; i < pane.size(); ++i)
      if (pane[i].text == text) return (int)i;
    return -1;
  }

  std::vector<PaneLine> pane;
  bool partial = false;
  std::vector<std::string> statusTexts;
  int beeps = 0;
  int hiddenInput = 0;
  int queueRefreshes = 0;
  int portRefreshes = 0;
  std::function<void()> onPortRefresh;
  std::vector<DlgEvent> dlgEvents;
  // The answers to the questions still to come, in order.
  std::deque<int> answers;
  std::vector<std::string> asked;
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

// The frame as the engine sees it: plug-in notifications, reported errors
// and command-state refreshes are kept; the plug-ins are asked as in the
// program; other channels' engines are found in a table.
class TRecordingHost : public TChannelHost {
 public:
  struct Call {
    int code;
    unsigned value;
    std::string text;
  };
  explicit TRecordingHost(int number) : number(number) {}

  void NotifyPlugins(int code, unsigned value = 0) override { notified.push_back({code, value, ""}); }
  int PluginsAllowSend(const char* line, int kind) override { return AskPluginsCanSend(number, line, kind); }
  // The name stays as it is.
  int ExpandFilePath(int type, char* name, int size) override { return 1; }
  int ReportError(int code, const char* argument) override {
    reported.push_back({code, 0, argument ? argument : ""});
    return 1;
  }
  std::string LogDirectory() override { return folder; }
  TChannelEngine* EngineOf(int to) override {
    auto at = engines.find(to);
    return at == engines.end() ? nullptr : at->second;
  }
  void RefreshCommandStates() override { ++commandRefreshes; }

  int number;
  std::string folder;
  std::vector<Call> notified;
  std::vector<Call> reported;
  int commandRefreshes = 0;
  std::map<int, TChannelEngine*> engines;
};

// One channel's engine with its own state, settings, logs, view and host.
class TEngineBench : private TChannelLogHost {
 public:
  explicit TEngineBench(int number = 1, const std::string& folder = std::string())
      : number(number), host(number), logs(*this, number), engine(Given()) {
    host.folder = folder;
    host.engines[number] = &engine;
  }
  TEngineBench(const TEngineBench&) = delete;
  TEngineBench& operator=(const TEngineBench&) = delete;

  // The link in place, the port connected and open.
  void Attach(TTargetLink* link) {
    engine.SetLink(link);
    portState = PORT_CONNECTED;
    state.stateFlags |= CHS_PORT_OPEN;
  }

  int number;
  TChannelState state;
  ChannelAppearanceSettings appearance = {};
  ChannelOpenModeSettings link = {};
  ChannelPreferenceSettings logging = {};
  ChannelLoggingOptions extra = {};
  TChannelSettings settings;
  TRecordingView view;
  TRecordingHost host;
  TChannelLogs logs;
  TChannelEngine engine;
  // The port state the window would keep.
  int portState = PORT_CLOSED;

 private:
  TEngineParts Given() {
    settings.appearance = &appearance;
    settings.link = &link;
    settings.logging = &logging;
    settings.extra = &extra;
    TEngineParts parts;
    parts.state = &state;
    parts.view = &view;
    parts.host = &host;
    parts.logs = &logs;
    parts.settings = &settings;
    parts.number = number;
    return parts;
  }

  std::string FrameLogFolder() override { return host.LogDirectory(); }
  std::string DailyLogFolder() override { return host.folder; }
  std::string DailyLogTitle() override { return view.channelName; }
  void OutputLogFailed() override {
    if (TTransmitHooks* transmit = engine.Parts().transmit) transmit->RaiseError("Log file write error", 0);
  }
  int AskOutputLogRetry(const std::string& name) override { return view.AskLogWriteError(); }
  void OutputLogRetried() override {}
  void ReportLogError(int code, const std::string& name) override { host.ReportError(code, name.c_str()); }
};

// The transfer's observer as the dialog would be: the port state it is
// given is the window's, and what it was told is kept.
class TXModemRecord : public TXModemObserver {
 public:
  explicit TXModemRecord(TEngineBench& bench) : bench(bench) {}
  void PortSwitched(int state) override {
    bench.portState = state;
    ports.push_back(state);
  }
  void Started() override { ++started; }
  void Changed() override { ++changes; }
  void Ended(int ready) override { ends.push_back(ready); }

  TEngineBench& bench;
  std::vector<int> ports;
  int started = 0;
  int changes = 0;
  std::vector<int> ends;
};
