// What the automation objects ask of the program's main frame, and the
// scheduler's entry a client's scheduled transmission goes to. The frame
// binds the first when it is made; until then, and without a frame, every
// answer is that of a program with no window.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TIOWin;

class TAutomationFrame {
 public:
  virtual ~TAutomationFrame() {}
  virtual unsigned ChannelLimit() { return 0; }
  // The channel window of a number (0: the active one); null when none.
  virtual TIOWin* Channel(unsigned number) { return nullptr; }
  // The active channel's number, 0 when none.
  virtual int ActiveChannel() { return 0; }
  // The status bar: a prompt (timeout below 0) or a text for a while; 0
  // when the program has none.
  virtual int ShowStatusText(const char* text, int timeout) { return 0; }
  // Files: a channel file into a new window under number (0: the frame
  // chooses), a parameter string, a command file, the message window, a
  // macro. 0 when it failed.
  virtual int OpenChannelFile(const char* file, unsigned number, unsigned flags) { return 0; }
  virtual int OpenChannelParam(const char* param, unsigned number, unsigned flags) { return 0; }
  // A command file bound to the channel (0: none).
  virtual int OpenCmdFile(const char* file, int channel = 0) { return 0; }
  virtual int OpenMessageFile(const char* file) { return 0; }
  virtual int RunMacro(const char* file) { return 0; }
  // The list of open channels by number with their display names.
  virtual void ChannelNames(std::vector<std::pair<int, std::string>>& out) {}
  // Whether the DDE server runs (the plug-ins' DDE entries are reached
  // through it).
  virtual int DdeReady() { return 0; }
  // The status sheet's automation page, when it is open.
  virtual void RefreshAutomationStatus(int rebuild) {}
  // The status sheet's DDE page, when it is open.
  virtual void RefreshDdeStatus() {}
  // A file name completed with the directory of its file type.
  virtual std::string CompletePath(int type, const char* name) { return name ? name : ""; }
};

// The scheduler's entry for a scheduled transmission of a channel: start
// time (local), repeat 1 to 999, period 1 to 999 and unit 0 (immediately)
// to 6 (year). Non-zero when the job was added. Without a scheduler nothing
// is added.
class TScheduledTransmissions {
 public:
  virtual ~TScheduledTransmissions() {}
  virtual int AddScheduledTransmission(const char* file, int channel, const SYSTEMTIME& start, int repeat,
                                       int period, int unit) {
    return 0;
  }
};

// The documentation link's look-up for a client of a channel: the document
// of a keyword in a book (null: none) with a fault-code text (null: none)
// and a category index 0 to 14. Non-zero when the browser took the
// request. Without a documentation link nothing is found.
class TDocumentRequests {
 public:
  virtual ~TDocumentRequests() {}
  virtual int FindDocument(int channel, const char* book, const char* keyword, const char* faultText,
                           int category) {
    return 0;
  }
};
