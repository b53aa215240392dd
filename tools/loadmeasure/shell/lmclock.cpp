// The clock synchronisation: the I/O group's clock read twice, the second
// reading after the operator confirmed becomes the PC's time.
#include "lmclock.h"

#include "lmframe.h"
#include "lmtext.h"

// SetPcClock changes the time through this pointer, so replacing it leaves the machine's own clock
// untouched. A replacement must return nonzero for success, as SetLocalTime does.
BOOL(WINAPI* PcClockSetter)(const SYSTEMTIME* local) = ::SetLocalTime;

namespace {

const char kFormat[] = "%Y-%m-%d %H:%M:%S";
const char kStopText[] = "Please Wait. Cleaning up...";
const char kNotInterpreted[] = "Could not interpret the Ravix time.";

// Enables or disables the privilege in the token: TRUE when the system
// reported no error.
BOOL AdjustPrivilege(HANDLE token, const LUID& privilege, BOOL enable) {
  TOKEN_PRIVILEGES change = {};
  change.PrivilegeCount = 1;
  change.Privileges[0].Luid = privilege;
  change.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // AdjustTokenPrivileges can return success although the token lacks the privilege and says so
  // only in the last error, so that is cleared first and is what gets tested.
  SetLastError(ERROR_SUCCESS);
  AdjustTokenPrivileges(token, FALSE, &change, 0, nullptr, nullptr);
  return GetLastError() == ERROR_SUCCESS;
}

}  // namespace

// The walk hands over names and values; only date and time are kept, and a later one replaces an
// earlier. The values stay text until ReadTime converts them.
int CClockReader::Read(const char* printout, const char* modelPath) {
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    if (!strcmp(name, "date"))
      m_date = value;
    else if (!strcmp(name, "time"))
      m_time = value;
  });
}

int CClockReader::ReadTime(CTime& time) const {
  // A reader that met no date or time still has empty strings and stops here.
  if (m_date.GetLength() != 6 || m_time.GetLength() != 6) return 0;
  return ParseClockDateTime(m_date, m_time, time);
}

// ------------------------------------------------------------ dialog

BEGIN_MESSAGE_MAP(CClockSynchDlg, CDialog)
ON_BN_CLICKED(IDC_CLOCK_HELP, OnHelpButton)
END_MESSAGE_MAP()

CClockSynchDlg::CClockSynchDlg(CWnd* parent, CTime ioGroupTime)
    : CDialog(IDD_CLOCK_SYNCH, parent), m_ioGroupTime(ioGroupTime) {}

BOOL CClockSynchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Both times are taken once and do not tick while the dialog is open.
  SetDlgItemText(IDC_CLOCK_PC, CTime::GetCurrentTime().Format(kFormat));
  SetDlgItemText(IDC_CLOCK_RAVIX, m_ioGroupTime.Format(kFormat));
  m_tips.Create(this);
  m_tips.Activate(TRUE);
  TSettingsHold settings;
  // The tip window exists either way; the setting only decides whether it gets any controls to
  // show tips for.
  if (settings->GetDialogToolTips()) {
    m_tips.AddTool(GetDlgItem(IDCANCEL), "Closes the dialog box without synchronizing the clocks.");
    m_tips.AddTool(GetDlgItem(IDOK), "Synchronize the PC clock with the time on the Ravix.");
    m_tips.AddTool(GetDlgItem(IDC_CLOCK_HELP), LoadResString(IDS_DIALOG_TIP_HELP));
  }
  return TRUE;
}

BOOL CClockSynchDlg::PreTranslateMessage(MSG* msg) {
  if (m_tips.m_hWnd) m_tips.RelayEvent(msg);
  return CDialog::PreTranslateMessage(msg);
}

void CClockSynchDlg::OnHelpButton() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(IDH_CLOCK_SYNCH, HELP_CONTEXT);
}

// ------------------------------------------------------------ the PC's clock

int SetPcClock(CTime time) {
  // Zeroed, so the milliseconds, which CTime does not carry, are 0.
  SYSTEMTIME local = {};
  local.wYear = (WORD)time.GetYear();
  local.wMonth = (WORD)time.GetMonth();
  // CTime counts Sunday as 1, SYSTEMTIME as 0.
  local.wDayOfWeek = (WORD)(time.GetDayOfWeek() - 1);
  local.wDay = (WORD)time.GetDay();
  local.wHour = (WORD)time.GetHour();
  local.wMinute = (WORD)time.GetMinute();
  local.wSecond = (WORD)time.GetSecond();
  // The high bit marks the Windows 95 family, which has no privileges to enable.
  if (GetVersion() & 0x80000000) return PcClockSetter(&local) ? 1 : 0;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return 0;
  int set = 0;
  LUID privilege;
  if (LookupPrivilegeValueA(nullptr, "SeSystemtimePrivilege", &privilege)) {
    if (AdjustPrivilege(token, privilege, TRUE) && PcClockSetter(&local)) set = 1;
    // Given back whether or not the clock changed.
    AdjustPrivilege(token, privilege, FALSE);
  }
  CloseHandle(token);
  return set;
}

// ------------------------------------------------------------ command

void CMainFrame::OnClockSynch() {
  CExchangeLink* link = m_link;
  CTime ioGroupTime;
  {
    CProgressDlg progress("Working...", "Getting Ravix time.", kStopText, TRUE, FALSE, this);
    progress.Show(this);
    progress.SetRange(0, 1);
    CClockReader reader;
    // A null link is reported like a failed command. Past this return link is not null, which the
    // second reading relies on.
    if (!link || link->SendCommandAndRead("CACLP;", &reader, 0, 1) != 0) {
      progress.DestroyWindow();
      ::MessageBoxA(m_hWnd, "Connection with exchange lost, please try after sometime.", AfxGetAppName(), MB_OK);
      return;
    }
    progress.Step();
    int read = reader.ReadTime(ioGroupTime);
    progress.DestroyWindow();
    if (!read) {
      ::MessageBoxA(m_hWnd, kNotInterpreted, LoadResString(IDR_MAINFRAME), MB_OK | MB_ICONWARNING);
      return;
    }
  }
  CClockSynchDlg dialog(this, ioGroupTime);
  if (dialog.DoModal() != IDOK) return;

  CProgressDlg progress("Working...", "Synchronize clocks.", kStopText, TRUE, FALSE, this);
  progress.Show(this);
  progress.SetRange(0, 3);
  // Read afresh, because the dialog may have stood open for a while: confirmed after 40 seconds,
  // the first reading would put the PC 40 seconds behind. The new reader also holds nothing from
  // the first printout.
  CClockReader reader;
  if (link->SendCommandAndRead("CACLP;", &reader, 0, 1) != 0) {
    progress.DestroyWindow();
    ShowError(CErrorInfo("Could not get the Ravix time.", link->GetErrorText()));
    return;
  }
  progress.Step();
  CTime now;
  int read = reader.ReadTime(now);
  progress.Step();
  if (!read) {
    progress.DestroyWindow();
    ::MessageBoxA(m_hWnd, kNotInterpreted, LoadResString(IDR_MAINFRAME), MB_OK | MB_ICONWARNING);
    return;
  }
  // The result is held until the progress window is gone, so the message does not open over it.
  int set = SetPcClock(now);
  progress.DestroyWindow();
  if (!set)
    ::MessageBoxA(m_hWnd, "Could not change the PC clock. \nYou must be authorized to perform this action.",
                  "RavixTool", MB_OK | MB_ICONWARNING);
}
