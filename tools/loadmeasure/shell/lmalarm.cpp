// The registry entries dialog and the alarm log.
#include "lmalarm.h"

#include "lmframe.h"
#include "lmlink.h"
#include "lmregistry.h"
#include "lmshell.h"
#include "pxfile.h"
#include "soundout.h"

// ------------------------------------------------------------ registry

namespace {

std::vector<CString> SubKeys(HKEY root, const CString& path) {
  // The result of the read is not looked at, so a key that cannot be read simply adds no names and
  // gives an empty list.
  std::vector<CString> names;
  CRegistry(root).ReadSubkeyNames(path, names);
  return names;
}

bool ReadText(HKEY root, const CString& path, const char* name, CString& text) {
  // True only when the value exists and can be given as text; callers must not rely on the text
  // otherwise.
  CRegistryValue value;
  return CRegistryKey(root).ReadValue(path, name, value) && value.GetText(text);
}

}  // namespace

// Both kind buttons and Update lead to OnKind, which rebuilds the list from the registry, so a
// change of kind also picks up new entries.
BEGIN_MESSAGE_MAP(CRegistryEntriesDlg, CDialog)
ON_BN_CLICKED(IDC_REG_CP, OnKind)
ON_BN_CLICKED(IDC_REG_SP, OnKind)
ON_BN_CLICKED(IDC_REG_UPDATE, OnKind)
ON_LBN_SELCHANGE(IDC_REG_IDS, OnSelect)
END_MESSAGE_MAP()

CRegistryEntriesDlg::CRegistryEntriesDlg(CWnd* parent)
    : CDialog(IDD_REGISTRY_ENTRIES, parent), m_root(HKEY_LOCAL_MACHINE), m_channelKey(MeasurementNamesBase()) {}

CRegistryEntriesDlg::CRegistryEntriesDlg(HKEY root, const char* channelKey, CWnd* parent)
    : CDialog(IDD_REGISTRY_ENTRIES, parent), m_root(root), m_channelKey(channelKey) {}

BOOL CRegistryEntriesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Checked before List runs, since List and KindKey take the kind from the buttons.
  CheckDlgButton(IDC_REG_CP, BST_CHECKED);
  List();
  return TRUE;
}

CString CRegistryEntriesDlg::KindKey() const {
  // The buttons are the only record of the kind; anything but a checked SP counts as CP.
  return m_channelKey + (IsDlgButtonChecked(IDC_REG_SP) ? "\\SP" : "\\CP");
}

void CRegistryEntriesDlg::OnKind() { List(); }

void CRegistryEntriesDlg::List() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_REG_IDS);
  ::SendMessageA(list, LB_RESETCONTENT, 0, 0);
  // Resetting the list also drops its selection, so the names of the former one must go too.
  SetDlgItemText(IDC_REG_LOCALNAME, "");
  SetDlgItemText(IDC_REG_RAVIXNAME, "");
  bool sp = IsDlgButtonChecked(IDC_REG_SP) != 0;
  SetDlgItemText(IDC_REG_LABEL, sp ? "TRG:" : "MP:");
  CString key = KindKey();
  SetDlgItemText(IDC_REG_BASE, key);
  for (const CString& name : SubKeys(m_root, key)) {
    if (!sp) {
      ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)(const char*)name);
      continue;
    }
    // An SPG: its recording groups, and itself when it holds an entry.
    CString text;
    // For an SPG 0 with the groups 3 and 17 the list gets 0\3 and 0\17, and a plain 0 only if the
    // SPG's own key has a LocalName.
    if (ReadText(m_root, key + "\\" + name, "LocalName", text))
      ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)(const char*)name);
    for (const CString& trg : SubKeys(m_root, key + "\\" + name)) {
      // The id is the path below the kind's key, so OnSelect can append it unchanged to find the
      // entry.
      CString id = name + "\\" + trg;
      ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)(const char*)id);
    }
  }
}

void CRegistryEntriesDlg::OnSelect() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_REG_IDS);
  int at = (int)::SendMessageA(list, LB_GETCURSEL, 0, 0);
  CString localName, ravixName;
  // Without a selection the index is LB_ERR (-1); both names then stay empty and clear the fields.
  if (at >= 0) {
    // The length does not count the terminating zero, hence the one extra character in the buffer.
    int length = (int)::SendMessageA(list, LB_GETTEXTLEN, at, 0);
    CString id;
    ::SendMessageA(list, LB_GETTEXT, at, (LPARAM)id.GetBuffer(length + 1));
    id.ReleaseBuffer(length);
    CString key = KindKey() + "\\" + id;
    // Both names or neither: LocalName may already be filled when Ravix turns out to be missing,
    // so both are emptied.
    if (!ReadText(m_root, key, "LocalName", localName) || !ReadText(m_root, key, "Ravix", ravixName)) {
      localName.Empty();
      ravixName.Empty();
    }
  }
  SetDlgItemText(IDC_REG_LOCALNAME, localName);
  SetDlgItemText(IDC_REG_RAVIXNAME, ravixName);
}

// ------------------------------------------------------------ alarm log

int& AlarmTicks() {
  // Outlives the dialog and is not reset when an alarm ends, so the next alarm goes on from the
  // count reached.
  static int ticks = 0;
  return ticks;
}

BEGIN_MESSAGE_MAP(CAlarmLogDlg, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_ALARM_STOP, OnStopSignaling)
ON_BN_CLICKED(IDC_ALARM_SAVE, OnSaveLog)
ON_BN_CLICKED(IDC_ALARM_CLEAR, OnClearLog)
ON_BN_CLICKED(IDC_ALARM_HELP, OnHelpButton)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CAlarmLogDlg::CAlarmLogDlg(CWnd* parent) : CDialog(IDD_ALARM_LOG, parent), m_parentWnd(parent) {}

CAlarmLogDlg::~CAlarmLogDlg() {
  // The window is destroyed here, while the members still exist, because OnDestroy detaches the
  // controls.
  if (m_hWnd) DestroyWindow();
  if (m_images) ImageList_Destroy(m_images);
}

BOOL CAlarmLogDlg::Create(CWnd* parent) {
  // A second call keeps the existing window and its log.
  if (m_hWnd) return TRUE;
  return CDialog::Create(IDD_ALARM_LOG, parent ? parent : m_parentWnd);
}

BOOL CAlarmLogDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_stop.Attach(::GetDlgItem(m_hWnd, IDC_ALARM_STOP));
  m_log.Attach(::GetDlgItem(m_hWnd, IDC_ALARM_TEXT));
  // Zero raises the edit control's default limit to its maximum, so that a long log is not cut
  // off.
  m_log.SetLimitText(0);
  if (!m_images) {
    m_images = ImageList_Create(32, 32, ILC_COLOR32 | ILC_MASK, 1, 0);
    HICON icon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_ALARM));
    if (icon) {
      ImageList_AddIcon(m_images, icon);
      ::SendDlgItemMessageA(m_hWnd, IDC_ALARM_ICON, STM_SETICON, (WPARAM)icon, 0);
    }
  }
  return TRUE;
}

// The controls go with the dialog; a new window binds them again.
void CAlarmLogDlg::OnDestroy() {
  KillTimer(kTimer);
  m_stop.Detach();
  // This leaves m_log without a window handle, which AppendLog and LogText test before they touch
  // the control.
  m_log.Detach();
  CWnd::OnDestroy();
}

void CAlarmLogDlg::AddAlarm(const char* name, const char* load, const char* date, const char* time, int kind) {
  if (kind == 1)
    m_cpAlarm = 1;
  else if (kind == 0)
    m_spAlarm = 1;
  // Without a window the alarm is still noted in its flag, but no timer starts and AppendLog drops
  // the line.
  if (m_hWnd) {
    // Setting the timer again under the same id restarts its second rather than adding another
    // timer.
    SetTimer(kTimer, 1000);
    ShowWindow(SW_SHOW);
  }
  CString line = CString(name) + "\t" + load + "%\t" + date + (kind == 0 ? "\t" : "\t\t") + time + "\n";
  AppendLog(line);
}

void CAlarmLogDlg::AppendLog(const char* text) {
  if (!m_log.m_hWnd) return;
  CString converted(text);
  // Edit controls break lines at CR LF. Callers pass a bare LF, as a text with CR LF would get a
  // second CR.
  converted.Replace("\n", "\r\n");
  int end = m_log.GetWindowTextLength();
  // An empty selection at the end makes ReplaceSel insert there instead of overwriting text.
  m_log.SetSel(end, end, TRUE);
  m_log.ReplaceSel(converted);
  m_log.SendMessage(EM_SCROLLCARET);
  m_log.LineScroll((int)m_log.SendMessage(EM_GETFIRSTVISIBLELINE));
}

CString CAlarmLogDlg::LogText() const {
  CString text;
  if (m_log.m_hWnd) m_log.GetWindowText(text);
  return text;
}

void CAlarmLogDlg::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CDialog::OnTimer(id);
    return;
  }
  int& n = AlarmTicks();
  if (m_signaling == 1) {
    TSettingsHold settings;
    ISoundOutput& sound = SoundOutput();
    // The four signals share a cycle of 12 ticks, one tick a second, and lie three ticks apart: CP
    // beep at 0, CP sound at 3, SP beep at 6, SP sound at 9. For instance, n = 9 gives (9 + 3) %
    // 12 = 0. A signal needs its alarm flag as well as its setting.
    if (n % 12 == 0 && m_cpAlarm && settings->GetCpThresholdBeep()) sound.Beep(MB_ICONEXCLAMATION);
    if ((n + 6) % 12 == 0 && m_spAlarm && settings->GetSpThresholdBeep()) sound.Beep(MB_ICONEXCLAMATION);
    if ((n + 3) % 12 == 0 && m_spAlarm && settings->GetSpPlaySound()) sound.PlayFile(settings->GetSpSoundPath(), false);
    if ((n + 9) % 12 == 0 && m_cpAlarm && settings->GetCpPlaySound()) sound.PlayFile(settings->GetCpSoundPath(), false);
  }
  // The count goes on even when signaling is stopped. 10000 is still used before the return to 0;
  // as it is no multiple of 12, the cycle at the wrap is cut short.
  if (++n > 10000) n = 0;
}

void CAlarmLogDlg::OnStopSignaling() {
  // Later alarms stay silent too, since AddAlarm does not switch signaling on again; EndAlarm
  // does.
  m_signaling = 0;
  SoundOutput().StopSound();
}

void CAlarmLogDlg::EndAlarm() {
  m_cpAlarm = m_spAlarm = 0;
  m_signaling = 1;
  KillTimer(kTimer);
  // Hidden, not destroyed, so the log text is still there when the next alarm shows the window.
  ShowWindow(SW_HIDE);
}

// The base class is not called: its EndDialog is meant for modal dialogs, and this one is
// modeless.
void CAlarmLogDlg::OnOK() { EndAlarm(); }
void CAlarmLogDlg::OnCancel() { EndAlarm(); }

void CAlarmLogDlg::OnClearLog() { m_log.SetWindowText(""); }

void CAlarmLogDlg::OnHelpButton() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(IDH_ALARM_LOG);
}

// A new log may be saved under a name not yet taken: the file need not
// exist.
void CAlarmLogDlg::OnSaveLog() {
  CFileDialog dialog(FALSE, "*.txt", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                     "Text Files (*.txt)|*.txt||", this);
  if (dialog.DoModal() != IDOK) return;
  CString path = dialog.GetPathName();
  if (!SaveTextFile(path, LogText())) {
    MessageBox("Unable to write to the file", "Error saving alarm log", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Added after the save, so the saved file does not contain this line.
  AppendLog("Log saved as: " + path);
}

int SaveTextFile(const char* path, const CString& text) {
  TSaveFile file;
  // The chain stops at the first step that fails, so Commit is reached only after the whole text
  // was written.
  return file.Begin(path) && file.Write((const char*)text, (unsigned)text.GetLength()) && file.Commit() ? 1 : 0;
}
