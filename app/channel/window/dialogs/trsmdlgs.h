// The transmit dialog that picks a command file for the current channel,
// the queue dialog that prunes a channel's queued commands, and the window
// list of the command-file windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "pxdlg.h"
#include "pxfiledlg.h"


// Controls of "TRSMFILEDLG95".
enum { IDC_TRSM_SCHEDULE = 816, IDC_TRSM_START = 817, IDC_TRSM_SPIN = 818, IDC_TRSM_AUTOLOG = 1043 };
// Controls of "QUEUEDLG".
enum { IDC_QUEUE_LIST = 540, IDC_QUEUE_DELETEALL = 541, IDC_QUEUE_DELETE = 542, IDC_QUEUE_COUNT = 543 };
// Controls of "MOREWINDLG".
enum {
  IDC_MORE_LIST = 592, IDC_MORE_SAVE = 593, IDC_MORE_CLOSE = 594, IDC_MORE_ACTIVATE = 595, IDC_MORE_CANCEL = 596
};
enum { TransmitLineMax = 10000000 };

// The automatic log of a transmitted file: the file name's extension
// replaced by ".log", or ".log" added when the name has none. A '.' in a
// folder name is not an extension.
std::string TransmitLogName(const char* file);

class TTrsmDlg : public TFileOpenDlg {
 public:
  // path: PX_PATHSIZE bytes, the starting name or pattern in, the chosen file
  // out; extension: the transmit files' default extension whose filter is
  // chosen first (null: none).
  TTrsmDlg(TWin* parent, const char* extension, char* path, int channel, int* startLine, int* autoLog, int* schedule);
  ~TTrsmDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;

 private:
  void UpdateStates();
  void ReadControls();
  char caption[64];
  char* filter;
  int* startLine;
  int* autoLog;
  int* schedule;
};

class TQueueDlg : public TModalDlg {
 public:
  struct Entry {
    std::string text;
    bool deleted;
  };
  TQueueDlg(TWin* parent, int channel, std::vector<Entry>& entries);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

 private:
  // The entry shown on a line of the list.
  int EntryOfLine(int line) const;
  void ShowCount();
  std::vector<Entry>& entries;
  char caption[64];
};

class TMoreDlg : public TModalDlg {
 public:
  // client: the MDI client whose command-file windows are listed.
  TMoreDlg(TWin* parent, HWND client);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  // The window to activate after "Activate", else null.
  HWND Chosen() const { return chosen; }
  // The list's lines as shown.
  static std::string LineOf(HWND window, HWND list);

 private:
  void UpdateButtons();
  void ShowLine(int line);
  int Selected() const;
  HWND client;
  std::vector<HWND> windows;
  HWND chosen = nullptr;
};
