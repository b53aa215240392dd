// The create-subfile and load-tape dialogs.
#include "xdsubfiledlg.h"

#include "xdnames.h"

// Only the Help button needs an entry here; OK reaches the class through the OnOK override.
BEGIN_MESSAGE_MAP(CCreateSubfileDlg, CDialog)
  ON_BN_CLICKED(kHelp, OnHelpButton)
END_MESSAGE_MAP()

BOOL CCreateSubfileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(CString("Xferdesk") + " - " + "Create subfile");
  SetDlgItemText(kFileLabel, "File:");
  SetDlgItemText(kSubfileLabel, "Sub&file:");
  SetDlgItemText(kGenerationLabel, "&Generation:");
  SetDlgItemText(kSizeLabel, "&Size:");
  SetDlgItemText(IDOK, "OK");
  SetDlgItemText(IDCANCEL, "Cancel");
  SetDlgItemText(kHelp, "&Help");
  ::SendDlgItemMessageA(m_hWnd, kSubfile, EM_LIMITTEXT, kMostName, 0);
  ::SendDlgItemMessageA(m_hWnd, kGeneration, EM_LIMITTEXT, kMostGeneration, 0);
  CenterWindow();
  ::SetFocus(::GetDlgItem(m_hWnd, kSubfile));
  // FALSE tells Windows that the focus was set by hand; TRUE would move it to the default control.
  return FALSE;
}

// The edit limits set at start-up stop only typing, so the lengths are checked again here, each
// right after its own field's transfer: 12 characters for names, 8 for the generation.
void CCreateSubfileDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kFile, m_file);
  DDV_MaxChars(dx, m_file, kMostName);
  DDX_Text(dx, kSubfile, m_subfile);
  DDV_MaxChars(dx, m_subfile, kMostName);
  DDX_Text(dx, kGeneration, m_generation);
  DDV_MaxChars(dx, m_generation, kMostGeneration);
  DDX_Text(dx, kSize, m_size);
}

// WM_NEXTDLGCTL with a window handle moves the focus and keeps the dialog's default button in
// step, which a bare SetFocus would not.
void CCreateSubfileDlg::Refuse(const char* text) {
  ::MessageBoxA(m_hWnd, text, "Xferdesk", MB_OK | MB_ICONEXCLAMATION);
  ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)::GetDlgItem(m_hWnd, kSubfile), 1);
}

// Every refusal returns before EndDialog, so the dialog stays open with the entries kept. The
// empty name is tested first to get its own message.
void CCreateSubfileDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_subfile.IsEmpty()) {
    Refuse("Please enter a file name.");
    return;
  }
  COpResult valid = ValidateFileName(KqString((const char*)m_subfile));
  if (!valid.Succeeded()) {
    Refuse(valid.CStr());
    return;
  }
  EndDialog(IDOK);
}

const char* const CLoadTapeDlg::kFormats[] = {"AXIBM", "AXISO", "BT", "FR", "STANDARD", "USA"};

BOOL CLoadTapeDlg::OnInitDialog() {
  HWND list = ::GetDlgItem(m_hWnd, kFormat);
  ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
  // The entries are in alphabetical order, so index 4 is "STANDARD" whether or not the list sorts
  // itself.
  for (const char* format : kFormats) ::SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)format);
  CDialog::OnInitDialog();
  ::SendMessageA(list, CB_SETCURSEL, kDefaultFormat, 0);
  CenterWindow();
  ::SetFocus(list);
  return FALSE;
}

void CLoadTapeDlg::DoDataExchange(CDataExchange* dx) { DDX_Check(dx, kLcat, m_lcat); }

// The format is not part of DoDataExchange, so it is read from the control here, while the window
// still exists.
void CLoadTapeDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  CString shown;
  GetDlgItemText(kFormat, shown);
  EndDialog(IDOK);
  shown.MakeUpper();
  m_format = shown;
}
