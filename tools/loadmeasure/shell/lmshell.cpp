// The shell's shared dialogs, readers and month lengths.
#include "lmshell.h"

#include <commctrl.h>
#include <shlwapi.h>
#include <stdlib.h>
#include <string.h>

#include "lmlink.h"
#include "lmtext.h"

// ------------------------------------------------------------ error dialog

namespace {
const char kInformationCaption[] = "RavixTool - Information";
}

// The info is copied into the dialog, so the caller's object need not outlive it. Without a button
// text m_second stays empty, which OnInitDialog takes as the sign to hide the second button.
CErrorDlg::CErrorDlg(const CErrorInfo& info, CWnd* parent) : CDialog(IDD_ERROR, parent), m_info(info) {}
CErrorDlg::CErrorDlg(const CErrorInfo& info, const char* secondButton, CWnd* parent)
    : CDialog(IDD_ERROR, parent), m_info(info), m_second(secondButton) {}

BOOL CErrorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(kInformationCaption);
  ::SendDlgItemMessageA(m_hWnd, IDC_ERROR_ICON, STM_SETICON, (WPARAM)LoadIconA(nullptr, IDI_WARNING), 0);
  // The edits break lines at CR LF only.
  CString description(m_info.m_description), headline(m_info.m_headline);
  // Only the local copies are changed; m_info keeps the texts as they were given.
  NormalizeLineEnds(description);
  NormalizeLineEnds(headline);
  SetDlgItemText(IDC_ERROR_DESCRIPTION, description);
  SetDlgItemText(IDC_ERROR_HEADLINE, headline);
  HWND second = ::GetDlgItem(m_hWnd, IDC_ERROR_SECOND);
  if (m_second.IsEmpty()) ::ShowWindow(second, SW_HIDE);
  else ::SetWindowTextA(second, m_second);
  return TRUE;
}

// ------------------------------------------------------------ question

CQuestionDlg::CQuestionDlg(CWnd* parent, const char* caption, const char* text, const char* okText)
    : CQuestionBase(IDD_QUESTION, IDC_QUESTION_TEXT, IDC_QUESTION_ICON, parent, caption, text, okText) {}

CInformationDlg::CInformationDlg(CWnd* parent, const char* caption, const char* text, const char* okText)
    : CQuestionBase(IDD_INFORMATION, IDC_INFORMATION_TEXT, IDC_INFORMATION_ICON, parent, caption, text, okText,
                    IDI_INFORMATION) {}

// ------------------------------------------------------------ progress

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
ON_BN_CLICKED(IDC_PROGRESS_STOP, OnStop)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg(const char* title, const char* text, const char* stopText, BOOL showNow, BOOL autoStep,
                           IStatusText* status)
    : m_title(title), m_text(text), m_stopText(stopText), m_autoStep(autoStep), m_status(status) {
  // The percentage text must exist before the window does, because OnInitDialog already writes it
  // to the status pane through SetText.
  UpdatePercent();
  if (showNow) Show(nullptr);
}

// Clear hands the status pane back even if no window was ever shown, so a status object given to
// the constructor must outlive the dialog. DestroyWindow is called here because the base class's
// destructor no longer reaches this class's override, which enables the owner again.
CProgressDlg::~CProgressDlg() {
  Clear();
  if (m_hWnd) DestroyWindow();
}

// Looked up at each use. Without a main window, or with one that is no IStatusText, the result is
// null and callers must test for it.
IStatusText* CProgressDlg::Status() const {
  return m_status ? m_status : dynamic_cast<IStatusText*>(AfxGetMainWnd());
}

void CProgressDlg::UpdatePercent() {
  // Equal bounds have no share to show: 0 %.
  int span = m_high - m_low;
  // The division is done in double, as whole numbers would give 0 below the upper bound; the cast
  // then drops the fraction. With bounds 0 and 3, position 1 gives 33.
  int percent = span ? (int)((double)m_position / span * 100) : 0;
  m_percent.Format("( %d %% )", percent);
}

void CProgressDlg::ShowStatus() {
  if (IStatusText* status = Status()) status->SetChannelStatus(m_text + m_percent, 1);
}

BOOL CProgressDlg::Show(CWnd* owner) {
  // A second call keeps the existing window and its first owner, whatever owner is passed.
  if (m_hWnd) return TRUE;
  if (!owner) owner = AfxGetMainWnd();
  // The top-level window is taken, since disabling a child window would leave the rest of its
  // frame open to input.
  HWND top = owner && owner->m_hWnd ? ::GetAncestor(owner->m_hWnd, GA_ROOT) : nullptr;
  m_owner = top;
  m_disabledOwner = FALSE;
  // The owner takes no input while the operation runs.
  if (top && ::IsWindowEnabled(top)) {
    ::EnableWindow(top, FALSE);
    // Set only when this call did the disabling, so that DestroyWindow does not enable a window
    // that something else had disabled before.
    m_disabledOwner = TRUE;
  }
  CWnd* parent = top ? CWnd::FromHandle(top) : nullptr;
  if (!CDialog::Create(IDD_PROGRESS, parent)) {
    // No window means no later DestroyWindow that would do this, so the owner is given its input
    // back here.
    if (m_disabledOwner) ::EnableWindow(top, TRUE);
    m_disabledOwner = FALSE;
    m_owner = nullptr;
    return FALSE;
  }
  ShowWindow(SW_SHOW);
  return TRUE;
}

// Passes on what the setters collected before the window existed. The range goes in before the
// position, because the bar limits a position to its current range.
BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETRANGE32, m_low, m_high);
  ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETSTEP, m_step, 0);
  ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETPOS, m_position, 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROGRESS_STOP), !m_stopText.IsEmpty());
  SetWindowText(m_title);
  SetText(m_text);
  // With the initial bounds 0 and 2 and step 1, the window opens at position 1, "( 50 % )".
  if (m_autoStep) Step();
  return TRUE;
}

// The position is left alone, and the status pane shows the new percentage only at the next
// SetText or Step.
void CProgressDlg::SetRange(int low, int high) {
  m_low = low;
  m_high = high;
  UpdatePercent();
  if (m_hWnd) ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETRANGE32, m_low, m_high);
}

void CProgressDlg::SetStep(int step) {
  m_step = step;
  if (m_hWnd) ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETSTEP, m_step, 0);
}

void CProgressDlg::SetText(const char* text) {
  m_text = text;
  ShowStatus();
  if (m_hWnd) SetDlgItemText(IDC_PROGRESS_TEXT, m_text);
}

// The position is counted here and not by the bar, so it also advances without a window. Past the
// upper bound it starts again at the lower one: bounds 0 and 2 with step 1 give 1, 2, 0, 1.
void CProgressDlg::Step() {
  m_position += m_step;
  if (m_position > m_high) m_position = m_low;
  UpdatePercent();
  ShowStatus();
  if (m_hWnd) ::SendDlgItemMessageA(m_hWnd, IDC_PROGRESS_BAR, PBM_SETPOS, m_position, 0);
}

// The position and percentage are kept, so a later Step writes the percentage to the pane again.
void CProgressDlg::Clear() {
  m_text.Empty();
  if (IStatusText* status = Status()) status->SetChannelStatus("", 1);
}

// "&Stop" asks the running command to break; the window stays until the
// operation ends and destroys it.
void CProgressDlg::OnStop() {
  // One request per dialog object: m_stopped is never reset, not even when the window is destroyed
  // and shown again.
  if (m_stopped) return;
  if (CWnd* main = AfxGetMainWnd())
    if (main->m_hWnd) ::PostMessageA(main->m_hWnd, WM_LINK_STOP, 0, 0);
  SetText(m_stopText);
  m_stopped = TRUE;
}

// A modeless dialog has to be destroyed; the usual EndDialog would only hide it and leave the
// owner disabled.
void CProgressDlg::OnCancel() { DestroyWindow(); }

BOOL CProgressDlg::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // The owner is enabled before the window goes; otherwise Windows could not activate it and might
  // bring another program's window to the front.
  if (m_disabledOwner && m_owner) ::EnableWindow(m_owner, TRUE);
  m_disabledOwner = FALSE;
  m_owner = nullptr;
  return CDialog::DestroyWindow();
}

// No year is passed, so leap years are not considered. A number outside 1 to 12 gives 31.
int MonthLength(int month) {
  if (month == 2) return 28;
  if (month == 4 || month == 6 || month == 9 || month == 11) return 30;
  return 31;
}

// ------------------------------------------------------------ readers

int CSpHardwareReader::Read(const char* printout, const char* modelPath) {
  return ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    if (!strcmp(name, "ravixtype")) m_types.push_back(value);
  });
}

int CSpLinkReader::Read(const char* printout, const char* modelPath) {
  // Rows of earlier reads stay in m_rows, so only the new ones are examined; otherwise their SPGs
  // would be added again. With three old rows and two new ones the loop takes indexes 3 and 4.
  size_t first = m_rows.size();
  int result = CRowReader::Read(printout, modelPath);
  for (size_t i = first; i < m_rows.size(); ++i)
    if (m_rows[i][1].Find('A') >= 0 || m_rows[i][1].Find('1') >= 0) m_spgs.push_back(m_rows[i][0]);
  return result;
}

int CFileAttributesReader::Read(const char* printout, const char* modelPath) {
  // Only the subfile list starts afresh, because it is appended to; an attribute the reply does
  // not name keeps its value from the previous read.
  m_subfiles.clear();
  int result = ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    if (!strcmp(name, "rlength")) m_record.m_recordLength = m_recordLength = PrintoutNumber(value);
    else if (!strcmp(name, "blk")) m_record.m_block = m_block = PrintoutNumber(value);
    else if (!strcmp(name, "size")) m_record.m_size = m_size = PrintoutNumber(value);
    else if (!strcmp(name, "exp")) m_record.m_expansion = m_expansion = PrintoutNumber(value);
    else if (!strcmp(name, "type")) m_type = value;
    else if (!strcmp(name, "fclass")) m_record.m_fileClass = m_fileClass = value;
    else if (!strcmp(name, "subfile")) m_subfiles.push_back(value);
  });
  if (result == 0) m_record.m_name.Empty();
  return result;
}

// The indexes follow the column names given to the CRowReader constructor in the header; the two
// must be changed together. The same holds for the other TakeRow methods.
void CFileTableReader::TakeRow(std::vector<CString>& row) {
  CFileTableEntry entry;
  entry.m_file = row[0];
  entry.m_fileClass = row[1];
  entry.m_spg = PrintoutNumber(row[2]);
  entry.m_volume = row[3];
  entry.m_node = row[4];
  entry.m_io = row[5];
  m_entries.push_back(entry);
}

void CFileDateReader::TakeRow(std::vector<CString>& row) {
  CFileDateEntry entry;
  entry.m_io = row[0];
  entry.m_file = row[1];
  entry.m_date = row[2];
  entry.m_time = row[3];
  m_entries.push_back(entry);
}

void CTimeScheduleReader::TakeRow(std::vector<CString>& row) {
  CTimeSchedule entry;
  entry.m_date = row[0];
  entry.m_time = row[1];
  entry.m_days = PrintoutNumber(row[2]);
  entry.m_trg = PrintoutNumber(row[3]);
  entry.m_io = row[4];
  m_entries.push_back(entry);
}

void CRecordingGroupReader::TakeRow(std::vector<CString>& row) {
  CRecordingGroup group;
  group.m_trg = PrintoutNumber(row[0]);
  group.m_rpl = PrintoutNumber(row[1]);
  group.m_nrp = PrintoutNumber(row[2]);
  group.m_id = PrintoutNumber(row[3]);
  group.m_ro = row[4];
  // The list counts from 0 but the table from 1: the TRG of m_groups[0] is at m_trgs[1].
  m_groups.push_back(group);
  // Past the table's last place only the list grows.
  if (m_trgCount < TRG_TABLE_SIZE) m_trgs[m_trgCount++] = group.m_trg;
}

void CProgramStateReader::TakeRow(std::vector<CString>& row) {
  CProgramState entry;
  entry.mp = PrintoutNumber(row[0]);
  entry.io = row[1];
  entry.state = row[2];
  m_entries.push_back(entry);
}

void CProgramScheduleReader::TakeRow(std::vector<CString>& row) {
  CProgramSchedule entry;
  entry.mp = PrintoutNumber(row[0]);
  // NRP comes before RPL here, the reverse of the recording groups' columns.
  entry.nrp = PrintoutNumber(row[1]);
  entry.rpl = PrintoutNumber(row[2]);
  entry.date = row[3];
  entry.ndays = PrintoutNumber(row[4]);
  entry.dcat = row[5];
  entry.time = row[6];
  m_entries.push_back(entry);
}

int CFreeProgramReader::Read(const char* printout, const char* modelPath) {
  // Reset first, so that a reply without a program leaves -1 although the result is 0; callers
  // must look at m_mp as well as the result.
  m_mp = -1;
  m_contents.Empty();
  CString program;
  bool found = false;
  int result = ParseAndWalk(printout, modelPath, [&](const char* name, const char* value) {
    if (!strcmp(name, "mp")) {
      found = true;
      program = value;
    } else if (!strcmp(name, "Contents")) {
      m_contents = value;
    }
  });
  if (result) {
    // The walk may have stored contents before it failed. m_mp needs no reset, as it is converted
    // only after a successful walk.
    m_contents.Empty();
    return result;
  }
  if (found) m_mp = PrintoutNumber(program);
  return 0;
}
