// The "Clock synch..." command's parts: the reader of the I/O group's
// clock, the dialog that shows it beside the PC's clock, and the setting
// of the PC's clock.
#pragma once

#include <windows.h>

#include "lmclockres.h"
#include "lmreader.h"
#include "winfw.h"

// The clock of "CACLP;": its date (YYMMDD) and time (HHMMSS) as printed.
class CClockReader : public CPrintoutReader {
 public:
  int Read(const char* printout, const char* modelPath) override;
  // 1 with the time when the date and the time have six characters each
  // and convert, else 0 (the time unchanged).
  int ReadTime(CTime& time) const;
  CString m_date, m_time;
};

// Dialog 201: the PC's clock and the I/O group's; IDOK is "Synchronize".
class CClockSynchDlg : public CDialog {
 public:
  CClockSynchDlg(CWnd* parent, CTime ioGroupTime);
  BOOL PreTranslateMessage(MSG* msg) override;
  CToolTipCtrl& ToolTips() { return m_tips; }

 protected:
  BOOL OnInitDialog() override;
  DECLARE_MESSAGE_MAP()
  void OnHelpButton();

 private:
  CTime m_ioGroupTime;
  CToolTipCtrl m_tips;
};

// What sets the machine's local time: the system's SetLocalTime, unless
// another is put in its place.
extern BOOL(WINAPI* PcClockSetter)(const SYSTEMTIME* local);
// Sets the PC's clock to the time, with the system-time privilege enabled
// for the change on Windows NT: 1 when it was set, else 0.
int SetPcClock(CTime time);
