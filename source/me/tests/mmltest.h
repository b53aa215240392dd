// Test helpers of cmdcore: a channel file that reaches the loopback
// emulator through telnet.prt with a target type of tgtravix.trg, recorders
// for the master, source and sink notifications, and message pumping.
// Call CAInitialisation nowhere: cmdcore does it at the first open.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "cmdcore.h"
#include "letest.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"

// A message-only window of the calling thread with the class of that name
// (registered at its first use) and `user` as its user data.
inline HWND MmlTestWindow(const char* className, WNDPROC procedure, void* user = 0) {
  WNDCLASSA cls;
  memset(&cls, 0, sizeof cls);
  cls.lpfnWndProc = procedure;
  cls.hInstance = GetModuleHandleA(0);
  cls.lpszClassName = className;
  RegisterClassA(&cls);
  HWND window = CreateWindowExA(0, className, "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, GetModuleHandleA(0), 0);
  if (window && user) SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)user);
  return window;
}

// A new command file with that content, in the program's folder of them.
inline std::string MmlCommandFile(const std::string& content) {
  static std::string folder = NewTestFolder("mecmd");
  static int serial = 0;
  std::string path = folder + "\\commands" + std::to_string(++serial) + ".mml";
  FILE* file = fopen(path.c_str(), "wb");
  if (file) {
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
  }
  return path;
}

// tgtravix's type indexes used here.
enum { MML_TEST_RAVIX11 = 0, MML_TEST_GENERIC = 6 };

// The prompt of a Ravix 11 exchange: ETX and "<".
const char kMmlTestPrompt[] = "\x03<";

inline std::vector<TProp> MmlChannelProps(int port, int typeIndex = MML_TEST_RAVIX11,
                                          const char* driver = "tgtravix.trg") {
  NCDRIVERSEL target;
  memset(&target, 0, sizeof target);
  lstrcpynA(target.DriverFile, driver, sizeof target.DriverFile);
  target.Number = typeIndex;
  std::string config = "telnet.host=\"127.0.0.1\",telnet.port=\"" + std::to_string(port) + "\"";
  return {TextProperty(GUID_NC_PROTOCOL_DATA, 0, config),
          TProp{GUID_NC_TARGET_TYPE, 0, std::string((const char*)&target, sizeof target)}};
}

// One printout as a sink saw it at notification 53.
struct TMmlPrintout {
  std::vector<std::string> lines;  // header line first, end line last
  DWORD lineCount = 0;
  DWORD flags = 0;
  DWORD faultCode = 0;
  std::string header;
  std::string Text() const {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

// Records every notification of a channel, from any thread.
class TMmlRecorder {
 public:
  void Attach(MmlOpenRecord& record) {
    record.userValue = (DWORD)(UINT_PTR)this;
    record.callback = Master;
  }
  void Attach(MmlSinkRecord& record) {
    record.userValue = (DWORD)(UINT_PTR)this;
    record.callback = Sink;
  }
  void Attach(MMLSOURCE& record) {
    record.userValue = (DWORD)(UINT_PTR)this;
    record.callback = Source;
  }

  std::vector<DWORD> MasterCodes() const { return Copy(master); }
  std::vector<DWORD> SourceCodes() const { return Copy(source); }
  std::vector<std::string> SourceTexts() const { return Copy(sourceTexts); }
  std::vector<TMmlPrintout> Printouts() const { return Copy(printouts); }
  std::vector<std::pair<DWORD, std::string>> Lines() const { return Copy(lines); }
  bool HasMaster(DWORD code) const { return Has(master, code); }
  bool HasSource(DWORD code) const { return Has(source, code); }
  size_t PrintoutCount() const {
    std::lock_guard<std::mutex> hold(lock);
    return printouts.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock);
    master.clear();
    source.clear();
    sourceTexts.clear();
    printouts.clear();
    lines.clear();
  }

  // The answer to SWP_NEXTLINE: lines handed out one by one; none at the end.
  void SetCommands(const std::vector<std::string>& commands) {
    std::lock_guard<std::mutex> hold(lock);
    this->commands = commands;
    nextCommand = 0;
  }
  // Hook for a test that acts inside a notification (code, channel).
  std::function<void(DWORD, HCHANNEL)> onMaster;
  std::function<void(DWORD, SinkCallbackRecord*)> onSink;

 private:
  template <class T>
  T Copy(const T& value) const {
    std::lock_guard<std::mutex> hold(lock);
    return value;
  }
  bool Has(const std::vector<DWORD>& codes, DWORD code) const {
    std::lock_guard<std::mutex> hold(lock);
    for (DWORD c : codes)
      if (c == code) return true;
    return false;
  }

  static DWORD CALLBACK Master(DWORD code, MasterCallbackRecord* record) {
    TMmlRecorder* self = (TMmlRecorder*)(UINT_PTR)record->userValue;
    {
      std::lock_guard<std::mutex> hold(self->lock);
      self->master.push_back(code);
    }
    if (self->onMaster) self->onMaster(code, record->channel);
    return 1;
  }

  static DWORD CALLBACK Sink(DWORD code, SinkCallbackRecord* record) {
    // Port events reach the sinks without a record.
    if (!record) return 0;
    TMmlRecorder* self = (TMmlRecorder*)(UINT_PTR)record->userValue;
    if (code == SWP_CANRECEIVE) return 1;
    if (self->onSink) self->onSink(code, record);
    std::lock_guard<std::mutex> hold(self->lock);
    if (code == SWP_RECEIVED && record->line) {
      self->lines.push_back({record->type, record->line});
    } else if (code == SWP_PRINTOUT) {
      TMmlPrintout printout;
      for (const char* line = record->printout; line; line = MML_ISink_GetNextLine(line))
        printout.lines.push_back(line);
      printout.lineCount = record->lines;
      printout.flags = record->flags;
      printout.faultCode = record->faultCode;
      printout.header = record->header ? record->header : "";
      self->printouts.push_back(printout);
    }
    return 1;
  }

  static DWORD CALLBACK Source(DWORD code, SourceCallbackRecord* record) {
    TMmlRecorder* self = (TMmlRecorder*)(UINT_PTR)record->userValue;
    std::lock_guard<std::mutex> hold(self->lock);
    self->source.push_back(code);
    if (record->text) self->sourceTexts.push_back(record->text);
    if (code == SWP_NEXTLINE) {
      if (self->nextCommand >= self->commands.size()) return 0;
      lstrcpynA(record->buffer, self->commands[self->nextCommand++].c_str(), (int)record->bufferSize);
      return 1;
    }
    if (code == SWP_EOF) return self->nextCommand >= self->commands.size() ? 1 : 0;
    return 1;
  }

  mutable std::mutex lock;
  std::vector<DWORD> master, source;
  std::vector<std::string> sourceTexts;
  std::vector<TMmlPrintout> printouts;
  std::vector<std::pair<DWORD, std::string>> lines;
  std::vector<std::string> commands;
  size_t nextCommand = 0;
};

// The emulator as a Ravix 11 exchange without a login.
inline TMmlEmulatorOptions MmlEmulatorOptions() {
  TMmlEmulatorOptions options;
  options.prompt = kMmlTestPrompt;
  options.controlKeys = "\x04";
  options.controlAnswers = {"\r\nLOGGED OFF\r\n"};
  return options;
}

// A cmdcore channel on a channel file for the emulator's port: opened by
// Open, closed when the object goes.
class TMmlChannel {
 public:
  explicit TMmlChannel(int port, int typeIndex = MML_TEST_RAVIX11, const std::vector<TProp>& extra = {},
                       const char* driver = "tgtravix.trg")
      : file("telnet.prt", Props(port, typeIndex, extra, driver), "mmlchannel") {}
  ~TMmlChannel() { Close(); }

  // Opens with the flags; the recorder gets the master notifications.
  bool Open(DWORD flags = MML_OPEN_THREAD, TMmlRecorder* recorder = 0) {
    MmlOpenRecord record;
    memset(&record, 0, sizeof record);
    record.size = sizeof record;
    record.appName = "cmdcore test";
    record.flags = flags;
    if (recorder) recorder->Attach(record);
    open = MML_IMaster3_OpenChannel(file.Handle(), &record) == 1;
    return open;
  }
  void Close() {
    if (open) MML_IMaster3_CloseChannel(file.Handle());
    open = false;
  }
  HCHANNEL Handle() const { return file.Handle(); }
  operator HCHANNEL() const { return file.Handle(); }
  DWORD LastError() const { return MML_IMaster3_GetLastError(file.Handle()); }
  void Forget() { open = false; }

 private:
  static std::vector<TProp> Props(int port, int typeIndex, const std::vector<TProp>& extra, const char* driver) {
    std::vector<TProp> props = MmlChannelProps(port, typeIndex, driver);
    props.insert(props.end(), extra.begin(), extra.end());
    return props;
  }
  TLeChannel file;
  bool open = false;
};

// Attaches a sink that records into the recorder; returns its handle.
inline HMMLSINK AttachSink(HCHANNEL channel, TMmlRecorder& recorder) {
  MmlSinkRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  recorder.Attach(record);
  return MML_ISink_Init(channel, &record);
}

// Attaches a source that records into the recorder.
inline int AttachSource(HCHANNEL channel, TMmlRecorder& recorder, const char* user = 0, const char* password = 0) {
  MMLSOURCE record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.name = "test source";
  record.userName = user;
  record.password = password;
  recorder.Attach(record);
  return MML_ISource_Init(channel, &record);
}
