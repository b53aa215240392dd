// The operation dialogs.
#include "xdopdlgs.h"

#include "xdnames.h"

// Runs the dialogs that collect the values for an operation. Each one moves values between its
// controls and members through its data exchange. The OK handlers here read the controls first,
// then check the values; a refused value brings a message and returns the focus to its field with
// the dialog still open. The format dialog also keeps its choices in the application's profile for
// the next time.
const char CFormatMediaDlg::kSection[] = "Format";

// The caller must return without ending the dialog, so that the user can correct the field.
void RefuseField(CWnd* dialog, const char* text, int control) {
  ::MessageBoxA(dialog->m_hWnd, text, "Xferdesk", MB_OK | MB_ICONEXCLAMATION);
  // The dialog manager selects an edit's text as it gets the focus so.
  ::SendMessageA(dialog->m_hWnd, WM_NEXTDLGCTL, (WPARAM)::GetDlgItem(dialog->m_hWnd, control), 1);
}

// ------------------------------------------------------------ external file

CCreateExternalFileDlg::CCreateExternalFileDlg(CWnd* parent) : CDialog(IDD, parent) { m_nIDHelp = kHelpContext; }

BOOL CCreateExternalFileDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("Xferdesk - Create external file");
  ::SetDlgItemTextA(m_hWnd, kMediaLabel, "Media:");
  ::SetDlgItemTextA(m_hWnd, kFileLabel, "&File:");
  ::SetDlgItemTextA(m_hWnd, kGenerationLabel, "&Generation:");
  ::SetDlgItemTextA(m_hWnd, kSizeLabel, "&Size:");
  ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)::GetDlgItem(m_hWnd, kFile), 1);
  // The focus was placed by hand above, and TRUE would let the dialog manager move it.
  return FALSE;
}

void CCreateExternalFileDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kMedia, m_media);
  DDX_Text(dx, kFile, m_file);
  // Each length check directly follows the exchange of its own field, because a failure returns
  // the focus to the control exchanged last.
  DDV_MaxChars(dx, m_file, 12);
  DDX_Text(dx, kGeneration, m_generation);
  DDV_MaxChars(dx, m_generation, 8);
  DDX_Text(dx, kSize, m_size);
}

void CCreateExternalFileDlg::OnOK() {
  // False means a length check failed; the user has already been told, so the handler just leaves
  // the dialog open.
  if (!UpdateData(TRUE)) return;
  // Tested apart so that an empty field gets a plain request instead of the name check's length
  // message.
  if (m_file.IsEmpty()) {
    RefuseField(this, "Please enter a file name.", kFile);
    return;
  }
  COpResult valid = ValidateFileName(KqString((const char*)m_file));
  if (!valid.Succeeded()) {
    RefuseField(this, valid.CStr(), kFile);
    return;
  }
  EndDialog(IDOK);
}

// ------------------------------------------------------------ format media

BEGIN_MESSAGE_MAP(CFormatMediaDlg, CDialog)
  ON_BN_CLICKED(kQuick, OnQuick)
END_MESSAGE_MAP()

CFormatMediaDlg::CFormatMediaDlg(CWnd* parent) : CDialog(IDD, parent) {
  m_nIDHelp = kHelpContext;
  // Without an application object the members keep their initial values.
  if (CWinApp* app = AfxGetApp()) {
    m_format = (int)app->GetProfileInt(kSection, "Format", 0);
    m_quick = (int)app->GetProfileInt(kSection, "QuickFormat", 0);
  }
}

const char* CFormatMediaDlg::FormatText(int index) {
  static const char* const texts[] = {"APN", "MSDOS", "NSR02"};
  // Index 1 gives "MSDOS"; one outside 0 to 2, such as the -1 that DDX_Radio stores when no button
  // is selected, gives an empty text.
  return index >= 0 && index < 3 ? texts[index] : "";
}

BOOL CFormatMediaDlg::OnInitDialog() {
  ::SetDlgItemTextA(m_hWnd, kGroup, "Format");
  ::SetDlgItemTextA(m_hWnd, kQuick, "&Quick format");
  ::SetDlgItemTextA(m_hWnd, kVolumeLabel, "&Volume name:");
  ::SetDlgItemTextA(m_hWnd, IDOK, "OK");
  ::SetDlgItemTextA(m_hWnd, IDCANCEL, "Cancel");
  ::SetDlgItemTextA(m_hWnd, ID_HELP, "&Help");
  // The base call copies the members, already restored from the profile, into the controls.
  CDialog::OnInitDialog();
  SetWindowText("Xferdesk - Format media");
  // Typed names stop at 12; the check of OK is the length's lower end.
  ::SendDlgItemMessageA(m_hWnd, kVolume, EM_LIMITTEXT, 12, 0);
  // The quick choice may come from the profile, so the format buttons must match it before the
  // first click.
  UpdateEnabling();
  ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)::GetDlgItem(m_hWnd, IDOK), 1);
  return FALSE;
}

void CFormatMediaDlg::DoDataExchange(CDataExchange* dx) {
  // Stores the position within the radio group starting at kApn, so 0 stands for that first
  // button.
  DDX_Radio(dx, kApn, m_format);
  DDX_Text(dx, kVolume, m_volume);
  DDX_Check(dx, kQuick, m_quick);
}

void CFormatMediaDlg::UpdateEnabling() {
  // A quick format greys the format buttons but leaves their selection, which returns to use when
  // the box is cleared.
  for (int id : {(int)kApn, (int)kMsdos, (int)kNsr02}) ::EnableWindow(::GetDlgItem(m_hWnd, id), !m_quick);
}

void CFormatMediaDlg::OnQuick() {
  // Brings the new state of the box into m_quick first; the enabling reads the member, not the
  // control.
  UpdateData(TRUE);
  UpdateEnabling();
}

void CFormatMediaDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // A full format accepts 0 to 12 characters and a quick one 1 to 12, so an empty name is refused
  // only with the quick box set.
  int length = m_volume.GetLength();
  // A quick format only names the volume: the name must be there.
  if (length > 12 || (m_quick && length < 1)) {
    RefuseField(this, "Volume name must be between 1 and 12 characters.", kVolume);
    return;
  }
  // Saved only after the checks, so a cancelled or refused dialog leaves the stored choices as
  // they were. The volume name is not stored.
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileInt(kSection, "Format", m_format);
    app->WriteProfileInt(kSection, "QuickFormat", m_quick);
  }
  EndDialog(IDOK);
}

// ------------------------------------------------------------ FPU destination

BEGIN_MESSAGE_MAP(CDefineFpuDlg, CDialog)
  ON_BN_CLICKED(kPoll, OnPoll)
  ON_BN_CLICKED(kHelp, OnHelpButton)
END_MESSAGE_MAP()

CDefineFpuDlg::CDefineFpuDlg(CFsObject* first, CWnd* parent) : CDialog(IDD, parent), m_first(first) {
  m_nIDHelp = kHelpContext;
}

BOOL CDefineFpuDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText("Xferdesk - Define file to FPU");
  ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, (WPARAM)::GetDlgItem(m_hWnd, kDestination), 1);
  return FALSE;
}

void CDefineFpuDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kDestination, m_destination);
  DDX_Check(dx, kPoll, m_poll);
}

void CDefineFpuDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Both ends are checked here because the data exchange of this dialog sets no length limit.
  if (m_destination.IsEmpty() || m_destination.GetLength() > 15) {
    RefuseField(this, "Illegal destination name.\nEnter name between 1 and 15 characters.", kDestination);
    return;
  }
  EndDialog(IDOK);
}

// ------------------------------------------------------------ manual transfer

void CManualTransferDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kPcName, m_pcName);
  DDX_Text(dx, kRavixName, m_ravixName);
  DDV_MaxChars(dx, m_ravixName, 12);
  DDX_Text(dx, kRavixSubname, m_ravixSubname);
  DDX_Text(dx, kRavixGeneration, m_ravixGeneration);
  DDV_MaxChars(dx, m_ravixGeneration, 12);
  // The direction is a position in the radio group too: 0 means kUpload is selected.
  DDX_Radio(dx, kUpload, m_direction);
}
