// The shell's shared dialogs, settings, off-line registry entries, readers
// and month lengths.
#include "lmshell.h"

#include <commctrl.h>
#include <shlwapi.h>

#include "lmlink.h"

namespace {
const UINT_PTR kProgressTimer = 1;
}

// ------------------------------------------------------------ error dialog

BEGIN_MESSAGE_MAP(CErrorDlg, CDialog)
ON_BN_CLICKED(IDC_ERROR_SECOND, OnSecond)
END_MESSAGE_MAP()

CErrorDlg::CErrorDlg(const CErrorInfo& info, CWnd* parent) : CDialog(IDD_ERROR, parent), m_info(info) {}
CErrorDlg::CErrorDlg(const CErrorInfo& info, const char* secondButton, CWnd* parent)
    : CDialog(IDD_ERROR, parent), m_info(info), m_second(secondButton) {}

BOOL CErrorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_ERROR_HEADLINE, m_info.m_headline);
  SetDlgItemText(IDC_ERROR_DESCRIPTION, m_info.m_description);
  ::SendDlgItemMessageA(m_hWnd, IDC_ERROR_ICON, STM_SETICON, (WPARAM)LoadIconA(nullptr, IDI_WARNING), 0);
  HWND second = ::GetDlgItem(m_hWnd, IDC_ERROR_SECOND);
  if (m_second.IsEmpty()) ::ShowWindow(second, SW_HIDE);
  else ::SetWindowTextA(second, m_second);
  return TRUE;
}

void CErrorDlg::OnSecond() { EndDialog(2); }

// ------------------------------------------------------------ question

CQuestionDlg::CQuestionDlg(CWnd* parent, const char* caption, const char* text, const char* okText)
    : CDialog(IDD_QUESTION, parent), m_caption(caption), m_text(text), m_okText(okText) {}

BOOL CQuestionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  SetDlgItemText(IDC_QUESTION_TEXT, m_text);
  if (!m_okText.IsEmpty()) SetDlgItemText(IDOK, m_okText);
  return TRUE;
}

// ------------------------------------------------------------ progress

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(const char* title, const char* text, const char* stopText, BOOL showAtOnce, int,
                           IStatusText* status)
    : m_title(title), m_text(text), m_stopText(stopText), m_showAtOnce(showAtOnce), m_status(status) {}

CProgressDlg::~CProgressDlg() {
  if (m_hWnd) DestroyWindow();
  if (m_status) m_status->SetStatusText("");
}

BOOL CProgressDlg::Show(CWnd* owner) {
  if (m_hWnd) return TRUE;
  CWnd* main = AfxGetMainWnd();
  if (!owner) owner = main;
  m_owner = main && main->m_hWnd ? main->m_hWnd : (owner ? owner->m_hWnd : nullptr);
  if (!CDialog::Create(IDD_PROGRESS, owner)) return FALSE;
  // The main window takes no input while an operation runs.
  if (m_owner) ::EnableWindow(m_owner, FALSE);
  if (m_showAtOnce) ShowWindow(SW_SHOW);
  SetTimer(kProgressTimer, 250);
  return TRUE;
}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_title);
  SetDlgItemText(IDC_PROGRESS_TEXT, m_text);
  if (!m_stopText.IsEmpty()) SetDlgItemText(IDCANCEL, m_stopText);
  ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETRANGE32, m_low, m_high);
  return TRUE;
}

void CProgressDlg::SetRange(int low, int high) {
  m_low = low;
  m_high = high > low ? high : low + 1;
  m_position = m_low;
  if (m_hWnd) ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETRANGE32, m_low, m_high);
}

void CProgressDlg::SetStep(int step) { m_step = step; }

void CProgressDlg::SetText(const char* text) {
  m_text = text;
  if (m_hWnd) SetDlgItemText(IDC_PROGRESS_TEXT, text);
  if (m_status) m_status->SetStatusText(text);
}

void CProgressDlg::Step() {
  m_position += m_step;
  if (m_position > m_high) m_position = m_low;
  if (m_hWnd) ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETPOS, m_position, 0);
}

void CProgressDlg::OnTimer(UINT_PTR id) {
  if (id == kProgressTimer) Step();
}

// "&Stop" asks the waiting operation to stop; the window stays until the
// operation ends and destroys it.
void CProgressDlg::OnCancel() {
  if (m_owner) ::PostMessageA(m_owner, WM_LINK_STOP, 0, 0);
}

BOOL CProgressDlg::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  KillTimer(kProgressTimer);
  if (m_owner) ::EnableWindow(m_owner, TRUE);
  m_owner = nullptr;
  return CDialog::DestroyWindow();
}

// ------------------------------------------------------------ settings

namespace {
int ProfileInt(const char* entry, int fallback) {
  CWinApp* app = AfxGetApp();
  return app ? (int)app->GetProfileInt(CSettingsSheet::kSection, entry, fallback) : fallback;
}
CString ProfileText(const char* entry, const char* fallback) {
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(CSettingsSheet::kSection, entry, fallback) : CString(fallback);
}
}  // namespace

int CSettingsSheet::GetTimeout() { return ProfileInt("Timeout", 30); }
int CSettingsSheet::GetBrpl() { return ProfileInt("BRPL", 15); }
int CSettingsSheet::GetCpThreshold() { return ProfileInt("CPTreshold", 80); }
int CSettingsSheet::GetSpThreshold() { return ProfileInt("SPTreshold", 80); }
int CSettingsSheet::GetCpThresholdBeep() { return ProfileInt("CPTresholdBeep", 0); }
int CSettingsSheet::GetSpThresholdBeep() { return ProfileInt("SPTresholdBeep", 0); }
int CSettingsSheet::GetCpPlaySound() { return ProfileInt("CPPlayW", 0); }
int CSettingsSheet::GetSpPlaySound() { return ProfileInt("SPPlayW", 0); }
CString CSettingsSheet::GetCpSoundPath() { return ProfileText("CPSoundPath", ""); }
CString CSettingsSheet::GetSpSoundPath() { return ProfileText("SPSoundPath", ""); }
CString CSettingsSheet::GetMeasurementRecordLength() { return ProfileText("RecordLength", "80"); }
CString CSettingsSheet::GetMeasurementSize() { return ProfileText("Size", "100"); }
CString CSettingsSheet::GetMeasurementExpansion() { return ProfileText("Expansion", "50"); }
CString CSettingsSheet::GetMeasurementVolume() { return ProfileText("Volume", ""); }
CString CSettingsSheet::GetMeasurementMaxTime() { return ProfileText("MaxTime", "60"); }
CString CSettingsSheet::GetRemoveTime() { return ProfileText("RemoveTime", "00100"); }
int CSettingsSheet::GetDialogToolTips() { return ProfileInt("ToolTips", 1); }

// ------------------------------------------------------------ off-line entries

CString COfflineEntries::CpKey(int mp) const {
  CString key;
  key.Format("%s\\CP\\%d", (const char*)m_channelKey, mp);
  return key;
}

CString COfflineEntries::SpKey(const char* trg, const char* spg) const {
  return m_channelKey + "\\SP\\" + spg + "\\" + trg;
}

int COfflineEntries::Write(const CString& key, const TNameFilePair& pair, CErrorInfo* error) {
  HKEY handle = nullptr;
  LONG status = RegCreateKeyExA(m_root, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExA(handle, "LocalName", 0, REG_SZ, (const BYTE*)(const char*)pair.name,
                            (DWORD)pair.name.GetLength() + 1);
    if (status == ERROR_SUCCESS)
      status = RegSetValueExA(handle, "Ravix", 0, REG_SZ, (const BYTE*)(const char*)pair.file,
                              (DWORD)pair.file.GetLength() + 1);
    RegCloseKey(handle);
  }
  if (status == ERROR_SUCCESS) return 1;
  if (error) {
    CString why;
    why.Format("The registry key \"%s\" could not be written (error %ld). The off-line measurement \"%s\" "
               "will not be known when the program starts again.",
               (const char*)key, status, (const char*)pair.name);
    *error = CErrorInfo("Could not store the off-line measurement.", why);
  }
  return 0;
}

int COfflineEntries::Read(const CString& key, TNameFilePair& pair) {
  HKEY handle = nullptr;
  if (RegOpenKeyExA(m_root, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return 0;
  char name[512], file[512];
  DWORD type = 0, nameSize = sizeof name - 1, fileSize = sizeof file - 1;
  bool ok = RegQueryValueExA(handle, "LocalName", nullptr, &type, (BYTE*)name, &nameSize) == ERROR_SUCCESS &&
            type == REG_SZ &&
            RegQueryValueExA(handle, "Ravix", nullptr, &type, (BYTE*)file, &fileSize) == ERROR_SUCCESS &&
            type == REG_SZ;
  RegCloseKey(handle);
  if (!ok) return 0;
  name[nameSize] = file[fileSize] = 0;
  pair.name = name;
  pair.file = file;
  return 1;
}

int COfflineEntries::WriteCp(int mp, const TNameFilePair& pair, CErrorInfo* error) {
  return Write(CpKey(mp), pair, error);
}
int COfflineEntries::WriteSp(const char* trg, const char* spg, const TNameFilePair& pair, CErrorInfo* error) {
  return Write(SpKey(trg, spg), pair, error);
}
int COfflineEntries::ReadCp(int mp, TNameFilePair& pair) { return Read(CpKey(mp), pair); }
int COfflineEntries::ReadSp(const char* trg, const char* spg, TNameFilePair& pair) {
  return Read(SpKey(trg, spg), pair);
}

int COfflineEntries::RemoveCp(int mp, CErrorInfo* error) {
  CString key = CpKey(mp);
  LONG status = (LONG)SHDeleteKeyA(m_root, key);
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) return 1;
  if (error) {
    CString why;
    why.Format("The registry key \"%s\" could not be removed (error %ld).", (const char*)key, status);
    *error = CErrorInfo("Could not remove the off-line measurement.", why);
  }
  return 0;
}

int MonthLength(int month) {
  if (month == 2) return 28;
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  return 31;
}

// ------------------------------------------------------------ readers

int CSpHardwareReader::Read(const char* printout, const char* modelPath) {
  m_types.clear();
  int result = CRowReader::Read(printout, modelPath);
  for (const std::vector<CString>& row : m_rows) m_types.push_back(row[0] + " " + row[1]);
  return result;
}

int CSpLinkReader::Read(const char* printout, const char* modelPath) {
  m_spgs.clear();
  int result = CRowReader::Read(printout, modelPath);
  for (const std::vector<CString>& row : m_rows)
    if (row[1].Find('A') >= 0 || row[1].Find('1') >= 0) m_spgs.push_back(row[0]);
  return result;
}
