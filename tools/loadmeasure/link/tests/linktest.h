// Helpers of the exchange link's tests: the emulator as a Ravix I/O group,
// a channel file that reaches it through telnet.prt and tgtravix.trg, and
// recording stand-ins for the program around the link.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "lmlink.h"
#include "lmreader.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"

// A Ravix 11 I/O group with two SPGs, a result file, recording groups and
// two measurement programs, the second one passive.
inline TMmlEmulatorOptions IoGroupOptions(int ravix = 11) {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  options.exchange = "EXCH01";
  options.ioGroup.on = true;
  options.ioGroup.ravix = ravix;
  options.ioGroup.terminal = ravix == 20 ? "NVT-2" : "AT-4";
  TMmlIoFile file;
  file.name = "RESCP1";
  file.contents = {"TRAFFIC RECORDING IDENTITY", "MP  CONTENTS", "1   CP LOAD"};
  options.ioGroup.files = {file};
  TMmlRecordingGroup group;
  group.trg = 3;
  group.object = 12;
  group.objectText = "SPG0";
  options.ioGroup.groups = {group};
  TMmlMeasurementProgram first, second;
  first.mp = 1;
  second.mp = 2;
  second.state = "PASSIVE";
  options.ioGroup.programs = {first, second};
  TMmlLink link;
  options.ioGroup.links = {link};
  return options;
}

// A channel selected from a channel file of its own; the link that opens
// it also deselects it.
inline HCHANNEL IoGroupChannel(int port, const char* name = "iogroup") {
  static std::string folder = NewTestFolder("lmlink");
  std::string path = folder + "\\" + name + ".chn";
  if (!WriteMmlChannelFile(path, name, port, 0)) return nullptr;
  std::string identifier = path;
  return NCSelectChannelDirectly(&identifier[0], NCSEL_NORESERVE);
}

// Opens the link on a channel of its own to the emulator at the port; the
// channel's first header decides the terminal kind again.
inline bool OpenIoGroupLink(CExchangeLink& link, int port, const char* name) {
  CExchangeLink::ClearTerminalKindChecked();
  HCHANNEL channel = IoGroupChannel(port, name);
  return channel && link.OpenChannel(channel) && link.VerifyConnection();
}

// The program around the link, recorded: a hidden frame window, the
// time-out, the I/O group type, the busy flag, the status panes and the
// errors shown.
class TFakeHost : public ILinkHost {
 public:
  TFakeHost() {
    frame.CreateEx(0, nullptr, "link test frame", WS_OVERLAPPED, CFrameWnd::rectDefault, nullptr, 0);
  }
  ~TFakeHost() override { frame.DestroyWindow(); }
  HWND FrameWindow() override { return frame.m_hWnd; }
  int TimeoutSeconds() override { return timeout; }
  int IoGroupType() override { return iogType; }
  int& BusyFlag() override { return busy; }
  void SetChannelStatus(const char* text, int pane) override { status.push_back(std::to_string(pane) + ":" + text); }
  void ShowError(const CErrorInfo& info) override { errors.push_back(info); }
  void ShowMessage(const char* text) override { messages.push_back(text); }

  CWnd frame;
  int timeout = 10;
  int iogType = IOG_RAVIX11;
  int busy = 0;
  std::vector<std::string> status;
  std::vector<CErrorInfo> errors;
  std::vector<std::string> messages;
};

class TFakeConsole : public IMmlConsoleSink {
 public:
  void AppendText(const char* text) override {
    all += text;
    if (onText) onText(text);
  }
  std::string all;
  std::function<void(const char*)> onText;
};

class TFakeResults : public ILoadResultTaker {
 public:
  int TakeCpLoadResult(const char* piece, const char* modelPath) override {
    cp.push_back(piece);
    models.push_back(modelPath);
    return answer;
  }
  int TakeSpLoadResult(const char* piece, const char* modelPath) override {
    sp.push_back(piece);
    models.push_back(modelPath);
    return answer;
  }
  std::vector<std::string> cp, sp, models;
  int answer = 0;
};

// A reader that keeps the text it was given and answers a set result.
class TKeepingReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override {
    texts.push_back(printout);
    models.push_back(modelPath ? modelPath : "");
    return answer;
  }
  std::vector<std::string> texts, models;
  int answer = 0;
};

// Rows read, each as "a|b|c".
inline std::vector<std::string> JoinedRows(const std::vector<std::vector<CString>>& rows) {
  std::vector<std::string> lines;
  for (const std::vector<CString>& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += std::string(i ? "|" : "") + (const char*)row[i];
    lines.push_back(line);
  }
  return lines;
}

// Every value of a printout by its parameter name, in printout order.
class TNamedReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override {
    values.clear();
    return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) { values[name].push_back(value); });
  }
  std::string First(const char* name) { return values[name].empty() ? "(none)" : values[name][0]; }
  std::string Last(const char* name) { return values[name].empty() ? "(none)" : values[name].back(); }
  std::map<std::string, std::vector<std::string>> values;
};

// The command lines the emulator's first client typed (empty ones left
// out), from a mark on.
class TSentLog {
 public:
  explicit TSentLog(const TMmlEmulator& emulator) : emulator_(emulator) {}
  void Mark() { before_ = All().size(); }
  std::vector<std::string> All() const {
    std::vector<std::string> lines;
    for (const std::string& line : emulator_.Client(1).commands)
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> Sent() const {
    std::vector<std::string> all = All();
    return std::vector<std::string>(all.begin() + (before_ < all.size() ? before_ : all.size()), all.end());
  }
  // The lines came in this order, others between them allowed.
  bool InOrder(const std::vector<std::string>& lines) const {
    size_t at = 0;
    for (const std::string& line : Sent())
      if (at < lines.size() && line == lines[at]) ++at;
    return at == lines.size();
  }
  bool SentAny(const char* part) const {
    for (const std::string& line : Sent())
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  const TMmlEmulator& emulator_;
  size_t before_ = 0;
};

inline std::string ReadFileText(const std::string& path) {
  std::string text;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
  }
  return text;
}

// A test against the emulator's I/O group through a link of its own.
class TIoGroupLinkTest : public ::testing::Test {
 protected:
  void Open(const TMmlEmulatorOptions& options, const char* name) {
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(link.Create(&host.frame));
    ASSERT_TRUE(OpenIoGroupLink(link, port, name));
  }
  void TearDown() override {
    if (link.GetSource()) link.CloseChannel();
    emulator.Stop();
  }
  TMmlEmulator emulator;
  int port = 0;
  TFakeHost host;
  CExchangeLink link{host};
};
