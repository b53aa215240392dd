// Dialogs: modal and modeless CDialog, the field exchange between controls
// and members with the standard checks, and the file dialog.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include "wfwnd.h"

class CDataExchange;

class CDialog : public CWnd {
 public:
  CDialog() {}
  explicit CDialog(UINT templateId, CWnd* parent = nullptr) : m_nIDHelp(templateId), m_templateId(templateId), m_parent(parent) {}
  explicit CDialog(const char* templateName, CWnd* parent = nullptr) : m_templateName(templateName), m_parent(parent) {}

  UINT m_nIDHelp = 0;  // the help context of the dialog's Help command

  // Modal: IDOK, IDCANCEL or what EndDialog was given; -1 when the
  // template cannot be made into a window.
  virtual INT_PTR DoModal();
  // Modeless: the dialog stays until DestroyWindow; EndDialog hides it.
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL Create(const char* templateName, CWnd* parent = nullptr);
  void EndDialog(int result);
  bool IsModal() const { return m_modal; }
  int GetResult() const { return m_result; }

  // Moves data between the controls and the members; TRUE saves from the
  // controls and stops at the first field that fails its check.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  BOOL PreTranslateMessage(MSG* msg) override;
  void NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
  void GotoDlgCtrl(CWnd* control) { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)control->m_hWnd, 1); }

 protected:
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK();
  virtual void OnCancel();
  void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  LPCSTR Template() const { return m_templateName ? m_templateName : MAKEINTRESOURCEA(m_templateId); }
  UINT m_templateId = 0;
  const char* m_templateName = nullptr;
  CWnd* m_parent = nullptr;
  bool m_modal = false;
  int m_result = 0;
  friend INT_PTR CALLBACK WfDlgProc(HWND, UINT, WPARAM, LPARAM);
};

// The dialog procedure of CDialog windows: the work is done by the
// window's object; it only calls OnInitDialog.
INT_PTR CALLBACK WfDlgProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);

// One exchange pass over a dialog's fields.
class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_idLastControl = nullptr;  // the control the next check is about
  bool m_lastIsEdit = false;

  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Puts the focus on the field being checked and ends the pass.
  [[noreturn]] void Fail();
};

// Control texts and states to members and back. In the saving direction a
// text that is not a number shows "Please enter an integer." (or, for the
// unsigned kinds, "Please enter a positive integer.") and fails.
void DDX_Text(CDataExchange* dx, int id, int& value);
void DDX_Text(CDataExchange* dx, int id, UINT& value);
void DDX_Text(CDataExchange* dx, int id, long& value);
void DDX_Text(CDataExchange* dx, int id, DWORD& value);
void DDX_Text(CDataExchange* dx, int id, CString& value);
void DDX_Check(CDataExchange* dx, int id, int& value);
// The index of the checked button of the group that starts at id.
void DDX_Radio(CDataExchange* dx, int id, int& value);
void DDX_CBIndex(CDataExchange* dx, int id, int& index);
void DDX_CBString(CDataExchange* dx, int id, CString& value);
void DDX_LBIndex(CDataExchange* dx, int id, int& index);
void DDX_LBString(CDataExchange* dx, int id, CString& value);
// Binds the control object to the dialog's control, once.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);

// Checks of the value just exchanged; they act in the saving direction
// only: "Please enter an integer between %1 and %2." and "Please enter no
// more than %1 characters.".
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxLong(CDataExchange* dx, long value, long minimum, long maximum);
void DDV_MinMaxDWord(CDataExchange* dx, DWORD value, DWORD minimum, DWORD maximum);
void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars);

// The standard texts, with %1 and %2 filled in.
CString WfFieldMessage(const char* text, const char* first = nullptr, const char* second = nullptr);

// A resizable dialog's layout, set from its OnSize: its controls' edges in
// the dialog's client coordinates; an edge given as kKeepEdge stays where
// it is.
const int kKeepEdge = -0x7FFFFFFF - 1;
// The control's rectangle in the dialog's client coordinates; empty when
// the dialog has no such control.
RECT DlgItemClientRect(HWND dialog, int id);
// The control moved to the edges; FALSE when the dialog has no such
// control.
BOOL PlaceDlgItem(HWND dialog, int id, int left, int top, int right, int bottom);

// The open and save dialogs of the system. The filter is pairs of
// description and pattern, each ended by '|', the list ended by "||".
class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr, const char* fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
              CWnd* parent = nullptr);
  OPENFILENAMEA m_ofn;
  // IDOK with the chosen path, or IDCANCEL (also when the dialog failed).
  virtual INT_PTR DoModal();
  CString GetPathName() const { return m_file; }
  CString GetFileName() const;
  CString GetFileExt() const;

 private:
  BOOL open_;
  CString m_defaultExt;
  CString m_filterList;
  char m_file[MAX_PATH * 4];
};
