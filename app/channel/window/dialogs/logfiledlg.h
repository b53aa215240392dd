// The dialog that chooses a channel's output or input log file.
#pragma once

#include <string>

#include "pxfiledlg.h"

class TFileLogDlg : public TFileSaveDlg {
 public:
  enum { OutputLog = 0, InputLog = 1 };
  // path: the proposed name (PX_PATHSIZE bytes), which gets the chosen
  // one; openLog: the log open now (choosing it again cancels); title: the
  // active window's title, null or empty for the channel number; matchType:
  // the filter of the proposed name is preselected (else the first).
  TFileLogDlg(TWin* frame, char* path, const char* openLog, int which, int channel, const char* title,
              int matchType = 1);
  ~TFileLogDlg() override;
  TFileLogDlg(const TFileLogDlg&) = delete;
  TFileLogDlg& operator=(const TFileLogDlg&) = delete;

  // 1 when a new log file was chosen.
  int Create() override;
  using TWin::Create;
  int Notify(int id, NMHDR* hdr, long* result) override;
  const char* Caption() const { return caption.c_str(); }

 private:
  std::string caption;
  std::string openLog;
  char* filter;
  int matchType;
};
