// Dialogs run by the library's own modal loop, so that their
// PreTranslateMessage sees every message as it does when modeless.
#include "wfdialog.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "wfapp.h"

namespace {

// Thrown by a failed check; UpdateData ends the pass with it.
struct TFieldFailed {};

// The buffer has one character more than the length, for the terminator. A null control yields an
// empty text.
CString ControlText(HWND control) {
  CString text;
  int length = GetWindowTextLengthA(control);
  char* buffer = text.GetBuffer(length + 1);
  int n = GetWindowTextA(control, buffer, length + 1);
  text.ReleaseBuffer(n > 0 ? n : 0);
  return text;
}

// A whole number with optional blanks around it; unsigned refuses a sign.
bool ParseWhole(const CString& raw, bool isSigned, long long low, long long high, long long* out) {
  CString text(raw);
  text.Trim(" \t");
  if (text.IsEmpty()) return false;
  // strtoll would take "+5" without complaint, so the sign is refused before it is called.
  if (!isSigned && (text[0] == '-' || text[0] == '+')) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  long long value = strtoll(text, &end, 10);
  // A leftover character refuses input such as "12a". The limits are compared in 64 bits, before
  // the caller narrows the value to its own type.
  if (errno || *end || value < low || value > high) return false;
  *out = value;
  return true;
}

// Does not return: Fail throws. The message comes first, so that the focus is set after the box
// has closed.
void FailWith(CDataExchange* dx, const CString& message) {
  AfxMessageBox(message, MB_ICONEXCLAMATION);
  dx->Fail();
}

// Moves a number between an edit control and its variable. When the text is refused, FailWith
// leaves by exception and the variable keeps its old value.
template <class T>
void ExchangeWhole(CDataExchange* dx, int id, T& value, bool isSigned, long long low, long long high) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    long long parsed = 0;
    if (!ParseWhole(ControlText(control), isSigned, low, high, &parsed))
      FailWith(dx, isSigned ? "Please enter an integer." : "Please enter a positive integer.");
    value = (T)parsed;
  } else {
    CString text;
    if (isSigned)
      text.Format("%ld", (long)value);
    else
      text.Format("%lu", (unsigned long)value);
    SetWindowTextA(control, text);
  }
}

// Checks only while saving. A failure puts the focus on the control prepared last, so the check
// must directly follow the exchange of the same control.
template <class T>
void CheckRange(CDataExchange* dx, T value, T minimum, T maximum, const char* format) {
  if (!dx->m_bSaveAndValidate || (value >= minimum && value <= maximum)) return;
  CString low, high;
  low.Format(format, minimum);
  high.Format(format, maximum);
  FailWith(dx, WfFieldMessage("Please enter an integer between %1 and %2.", low, high));
}

}  // namespace

// ---- CDialog ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

INT_PTR CALLBACK WfDlgProc(HWND wnd, UINT message, WPARAM, LPARAM lParam) {
  // Only the first setup message is handled here. Once the window is subclassed, its messages
  // reach the object's map, and FALSE leaves the others to the system's dialog handling.
  if (message != WM_INITDIALOG) return FALSE;
  CDialog* dialog = reinterpret_cast<CDialog*>(lParam);
  if (!dialog->SubclassWindow(wnd)) return TRUE;
  // TRUE lets the system give the focus to the first control; an override that sets the focus
  // itself returns FALSE.
  return dialog->OnInitDialog();
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_templateId = templateId;
  // Cleared because the overload called below keeps the stored name when it is given null.
  m_templateName = nullptr;
  // The template's id doubles as the help context unless one was set before.
  if (!m_nIDHelp) m_nIDHelp = templateId;
  return Create((const char*)nullptr, parent);
}

BOOL CDialog::Create(const char* templateName, CWnd* parent) {
  if (templateName) m_templateName = templateName;
  if (parent) m_parent = parent;
  // One object stands for one window, so a second creation is refused while the first window
  // lives.
  if (m_hWnd) return FALSE;
  m_modal = false;
  m_result = 0;
  HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
  HWND wnd = CreateDialogParamA(AfxGetResourceHandle(), Template(), owner, WfDlgProc, (LPARAM)this);
  return wnd != nullptr;
}

// Creates the dialog as a modeless one and runs its own message loop until EndDialog clears
// m_modal. Returns -1 if the window cannot be created, otherwise the stored result.
INT_PTR CDialog::DoModal() {
  HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
  if (!owner && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;
  // The owner is disabled while the dialog runs, as the system's modal
  // loop does; it gets the activation back before the dialog goes.
  bool ownerWasEnabled = owner && ::IsWindowEnabled(owner);
  HWND wnd = CreateDialogParamA(AfxGetResourceHandle(), Template(), owner, WfDlgProc, (LPARAM)this);
  if (!wnd) return -1;
  m_modal = true;
  // This is the result if the loop ends without EndDialog, for instance on a quit message.
  m_result = IDCANCEL;
  // An owner that was already disabled, say by an outer dialog, is left alone here and is not
  // enabled at the end either.
  if (ownerWasEnabled) ::EnableWindow(owner, FALSE);
  ::ShowWindow(wnd, SW_SHOW);
  bool quit = false;
  WPARAM quitCode = 0;
  while (m_modal && m_hWnd) {
    MSG msg;
    if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    // A message taken by the filters must not be dispatched a second time.
    if (!WfPreTranslate(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  m_modal = false;
  // The owner must be enabled before the dialog is destroyed; a disabled window cannot be
  // activated, and the system would pick some other window.
  if (ownerWasEnabled) {
    ::EnableWindow(owner, TRUE);
    SetActiveWindow(owner);
  }
  if (m_hWnd) ::DestroyWindow(m_hWnd);
  // The loop that runs the program must see the quit as well.
  if (quit) PostQuitMessage((int)quitCode);
  return m_result;
}

// Stores the result and hides the window without destroying it, so the handler that called this
// can still use the controls. DoModal destroys it after its loop; a modeless dialog stays hidden
// until other code destroys it.
void CDialog::EndDialog(int result) {
  m_result = result;
  if (m_modal) {
    m_modal = false;  // ends the loop of DoModal after this message
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
  } else if (m_hWnd) {
    ::ShowWindow(m_hWnd, SW_HIDE);
  }
}

// Fills the controls from the members. An override that does not call this has to run
// UpdateData(FALSE) itself.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A refused field keeps the dialog open, with the focus where Fail put it.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

// Ends without UpdateData, so entries not yet saved do not reach the members.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnHelp() { WinHelp(m_nIDHelp, HELP_CONTEXT); }

// The exception leaves DoDataExchange at the first bad field: members exchanged before it already
// have their new values, later ones are untouched.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const TFieldFailed&) {
    return FALSE;
  }
  return TRUE;
}

// Lets the system handle keys such as Tab, Enter and Escape for this dialog and its children.
// IsDialogMessage dispatches what it handles, so TRUE tells the loop to do nothing more.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
  if (msg->hwnd != m_hWnd && !IsChild(m_hWnd, msg->hwnd)) return FALSE;
  return IsDialogMessageA(m_hWnd, msg);
}

// ---- field exchange ----

HWND CDataExchange::PrepareCtrl(int id) {
  m_idLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  m_lastIsEdit = false;
  return m_idLastControl;
}

// PrepareCtrl clears the edit mark, so it has to run before the mark is set.
HWND CDataExchange::PrepareEditCtrl(int id) {
  PrepareCtrl(id);
  m_lastIsEdit = true;
  return m_idLastControl;
}

// Always leaves by exception, so code after a call to it does not run. While saving it first moves
// the focus to the last control and, in an edit control, selects the whole text for retyping.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_idLastControl) {
    ::SetFocus(m_idLastControl);
    if (m_lastIsEdit) ::SendMessageA(m_idLastControl, EM_SETSEL, 0, -1);
  }
  throw TFieldFailed();
}

// Gives the control's rectangle in the dialog's client coordinates, mapping its two corners from
// the screen. A missing control gives an all-zero rectangle.
RECT DlgItemClientRect(HWND dialog, int id) {
  RECT rect = {};
  HWND control = ::GetDlgItem(dialog, id);
  if (!control) return rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, dialog, (POINT*)&rect, 2);
  return rect;
}

// Each edge is set or kept on its own, so moving one edge resizes the control: with edges at 10
// and 110, a new left of 30 alone gives a width of 80.
BOOL PlaceDlgItem(HWND dialog, int id, int left, int top, int right, int bottom) {
  HWND control = ::GetDlgItem(dialog, id);
  if (!control) return FALSE;
  RECT now = DlgItemClientRect(dialog, id);
  if (left != kKeepEdge) now.left = left;
  if (top != kKeepEdge) now.top = top;
  if (right != kKeepEdge) now.right = right;
  if (bottom != kKeepEdge) now.bottom = bottom;
  return ::SetWindowPos(control, nullptr, now.left, now.top, now.right - now.left, now.bottom - now.top,
                        SWP_NOZORDER | SWP_NOACTIVATE);
}

// A null argument leaves its mark in the text.
CString WfFieldMessage(const char* text, const char* first, const char* second) {
  CString message(text);
  if (first) message.Replace("%1", first);
  if (second) message.Replace("%2", second);
  return message;
}

// Each overload passes the limits of its own type, so the cast in ExchangeWhole cannot lose
// digits.
void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeWhole(dx, id, value, true, INT_MIN, INT_MAX); }
void DDX_Text(CDataExchange* dx, int id, long& value) { ExchangeWhole(dx, id, value, true, LONG_MIN, LONG_MAX); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeWhole(dx, id, value, false, 0, UINT_MAX); }
void DDX_Text(CDataExchange* dx, int id, DWORD& value) { ExchangeWhole(dx, id, value, false, 0, ULONG_MAX); }

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = ControlText(control);
  else
    SetWindowTextA(control, value);
}

// The variable holds the button's BST_ value, so a three-state box can also give 2.
void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    value = (int)SendMessageA(control, BM_GETCHECK, 0, 0);
  else
    SendMessageA(control, BM_SETCHECK, value, 0);
}

// The id names the first button of the group and the variable holds a zero-based index: with the
// second of three buttons checked it is 1. It is -1 if none is checked, and loading -1 unchecks
// them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = -1;
  // The buttons of the group: from the first up to the next one that
  // starts a group.
  int index = 0;
  for (HWND button = control; button; button = GetWindow(button, GW_HWNDNEXT), ++index) {
    // The first button normally carries WS_GROUP itself, so it is exempt; otherwise the loop would
    // end at once.
    if (index > 0 && (GetWindowLongA(button, GWL_STYLE) & WS_GROUP)) break;
    if (!(SendMessageA(button, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      if (SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

// An index of -1 means no selection in both directions.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    index = (int)SendMessageA(control, CB_GETCURSEL, 0, 0);
  else
    SendMessageA(control, CB_SETCURSEL, index, 0);
}

// Loading selects the first item that begins with the value. If there is none, the value goes in
// as the control's own text.
void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = ControlText(control);
  } else if (SendMessageA(control, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(const char*)value) == CB_ERR) {
    SetWindowTextA(control, value);
  }
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate)
    index = (int)SendMessageA(control, LB_GETCURSEL, 0, 0);
  else
    SendMessageA(control, LB_SETCURSEL, index, 0);
}

// Saving with nothing selected leaves the value empty.
void DDX_LBString(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    int at = (int)SendMessageA(control, LB_GETCURSEL, 0, 0);
    value.Empty();
    if (at != LB_ERR) {
      int length = (int)SendMessageA(control, LB_GETTEXTLEN, at, 0);
      char* buffer = value.GetBuffer(length + 1);
      SendMessageA(control, LB_GETTEXT, at, (LPARAM)buffer);
      value.ReleaseBuffer();
    }
  } else {
    SendMessageA(control, LB_SELECTSTRING, (WPARAM)-1, (LPARAM)(const char*)value);
  }
}

// Binds in whichever pass comes first; later passes return at once because the object already has
// a window. A failed binding ends the pass, and UpdateData returns FALSE.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  HWND wnd = dx->PrepareCtrl(id);
  if (!wnd || !control.SubclassWindow(wnd)) dx->Fail();
}

// The type is named explicitly so that the value and limits match the "%ld" format.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
  CheckRange<long>(dx, value, minimum, maximum, "%ld");
}
void DDV_MinMaxLong(CDataExchange* dx, long value, long minimum, long maximum) {
  CheckRange<long>(dx, value, minimum, maximum, "%ld");
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum) {
  CheckRange<unsigned long>(dx, value, minimum, maximum, "%lu");
}
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minimum, DWORD maximum) {
  CheckRange<unsigned long>(dx, value, minimum, maximum, "%lu");
}

// Loading sets the typing limit of the control prepared last, so this must directly follow that
// control's exchange. Saving still checks the length, because the limit does not bind text set by
// the program.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_idLastControl) SendMessageA(dx->m_idLastControl, EM_LIMITTEXT, maxChars, 0);
    return;
  }
  if (value.GetLength() <= maxChars) return;
  CString count;
  count.Format("%d", maxChars);
  FailWith(dx, WfFieldMessage("Please enter no more than %1 characters.", count));
}

// ---- CFileDialog ----

CFileDialog::CFileDialog(BOOL openFileDialog, const char* defaultExt, const char* fileName, DWORD flags,
                         const char* filter, CWnd* parent)
    : open_(openFileDialog), m_defaultExt(defaultExt) {
  memset(&m_ofn, 0, sizeof m_ofn);
  m_file[0] = '\0';
  // A longer name is cut so that it and its terminator fit the buffer.
  if (fileName) lstrcpynA(m_file, fileName, sizeof m_file);
  if (filter) {
    m_filterList = filter;
    // The system wants strings that each end in a null and an empty one to close the list:
    // "Text|*.txt||" becomes "Text", "*.txt" and the closing empty string.
    m_filterList.Replace('|', '\0');
  }
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
  m_ofn.hInstance = AfxGetResourceHandle();
  m_ofn.lpstrFilter = filter ? (const char*)m_filterList : nullptr;
  // The system writes the chosen path into this member, where GetFileName reads it. The structure
  // points into the object, so the object must outlive the call.
  m_ofn.lpstrFile = m_file;
  m_ofn.nMaxFile = sizeof m_file;
  m_ofn.lpstrDefExt = defaultExt ? (const char*)m_defaultExt : nullptr;
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
}

// Without a parent the main window is looked up now, not in the constructor. IDCANCEL also covers
// a system dialog that failed to open.
INT_PTR CFileDialog::DoModal() {
  if (!m_ofn.hwndOwner && AfxGetMainWnd()) m_ofn.hwndOwner = AfxGetMainWnd()->m_hWnd;
  BOOL chosen = open_ ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  return chosen ? IDOK : IDCANCEL;
}

// For "C:\docs\a.txt" the last backslash is at 7, so the name starts at 8. Without a backslash the
// search gives -1 and the whole text is kept.
CString CFileDialog::GetFileName() const {
  CString path(m_file);
  return path.Mid(path.ReverseFind('\\') + 1);
}

// Searches the file name only, so a dot in a folder's name does not count. "a.tar.gz" gives "gz",
// without the dot.
CString CFileDialog::GetFileExt() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}
