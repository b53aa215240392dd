// The file field dialogs.
#include "xdfielddlg.h"

#include "xdfsobject.h"

// Lets the user enter changes to an exchange file's fields or size and keeps the checked values
// for the caller. The base dialog shows the file's name and fills type lists from this table,
// while the derived ones move their members to and from the controls in DoDataExchange. The field
// dialogs turn list positions into type texts in OnOK, so list order and table order must agree.
const char* const kFieldTypeTexts[4] = {"KEY", "KEYUNIQUE", "FACULT", "DATA"};

namespace {

// A list without a selection gives -1, which yields an empty type instead of a read outside the
// table; 2 yields "FACULT".
CString FieldType(int index) { return index >= 0 && index < 4 ? kFieldTypeTexts[index] : ""; }

}  // namespace

// ------------------------------------------------------------ the base

BEGIN_MESSAGE_MAP(CFileFieldDlg, CDialog)
  ON_BN_CLICKED(kHelp, OnHelpButton)
END_MESSAGE_MAP()

CFileFieldDlg::CFileFieldDlg(UINT templateId, UINT helpContext, CFsObject* file, bool compositeOnly, CWnd* parent)
    : CDialog(templateId, parent), m_fileObject(file), m_compositeOnly(compositeOnly) {
  m_nIDHelp = helpContext;
}

void CFileFieldDlg::FillTypes(int list) {
  HWND combo = ::GetDlgItem(m_hWnd, list);
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // The entry's position serves as the table index, so the list must not sort itself: "FACULT"
  // would move from 2 to 1 and be read back as "KEYUNIQUE".
  for (const char* type : kFieldTypeTexts) ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)type);
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

BOOL CFileFieldDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, kFileLabel, "File:");
  // The -1 for no file has to differ from both file type values, since a match reads the name
  // through the pointer.
  int type = m_fileObject ? m_fileObject->GetType() : -1;
  bool named = type == kFsCompositeFile || (!m_compositeOnly && type == kFsSimpleFile);
  ::SetDlgItemTextA(m_hWnd, kFile, named ? m_fileObject->GetName().Text() : "");
  CenterWindow();
  return TRUE;
}

// ------------------------------------------------------------ add fields

const int CAddFieldsDlg::kTypeIds[kRows] = {1089, 1035, 1036};
const int CAddFieldsDlg::kStartIds[kRows] = {1090, 1021, 1022};
const int CAddFieldsDlg::kLengthIds[kRows] = {1091, 1034, 1037};

BEGIN_MESSAGE_MAP(CAddFieldsDlg, CFileFieldDlg)
  ON_BN_CLICKED(kUse2, UpdateEnabling)
  ON_BN_CLICKED(kUse3, UpdateEnabling)
END_MESSAGE_MAP()

CAddFieldsDlg::CAddFieldsDlg(CFsObject* file, CWnd* parent)
    : CFileFieldDlg(IDD, kHelpContext, file, false, parent) {}

BOOL CAddFieldsDlg::OnInitDialog() {
  // The lists first: the exchange selects their entries.
  for (int id : kTypeIds) FillTypes(id);
  CFileFieldDlg::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, kTypeLabel, "FT&ype:");
  ::SetDlgItemTextA(m_hWnd, kStartLabel, "FSt&art:");
  ::SetDlgItemTextA(m_hWnd, kLengthLabel, "F&Length:");
  UpdateEnabling();
  return TRUE;
}

void CAddFieldsDlg::DoDataExchange(CDataExchange* dx) {
  // On saving, the boxes must be read before the rows, because the loop skips by m_use. Row 0 has
  // no box.
  DDX_Check(dx, kUse2, m_use[1]);
  DDX_Check(dx, kUse3, m_use[2]);
  for (int row = 0; row < kRows; ++row) {
    // A row not in use is cleared whatever its disabled edits hold.
    if (dx->m_bSaveAndValidate && !m_use[row]) continue;
    DDX_CBIndex(dx, kTypeIds[row], m_typeIndex[row]);
    DDX_Text(dx, kStartIds[row], m_start[row]);
    DDX_Text(dx, kLengthIds[row], m_length[row]);
  }
}

void CAddFieldsDlg::UpdateEnabling() {
  const int boxes[kRows] = {0, kUse2, kUse3};
  for (int row = 1; row < kRows; ++row) {
    BOOL on = ::IsDlgButtonChecked(m_hWnd, boxes[row]) == BST_CHECKED;
    for (int id : {kTypeIds[row], kStartIds[row], kLengthIds[row]}) ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
  }
}

void CAddFieldsDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  CDialog::EndDialog(IDOK);
  for (int row = 0; row < kRows; ++row) {
    // The reset removes what an earlier OK left. A used row with type index 3, start 5 and length
    // 2 becomes "DATA", 5, 2.
    m_rows[row] = TFieldRow();
    if (!m_use[row]) continue;
    m_rows[row].type = FieldType(m_typeIndex[row]);
    m_rows[row].start = (int)m_start[row];
    m_rows[row].length = (int)m_length[row];
  }
}

// ------------------------------------------------------------ change field

CChangeFieldDlg::CChangeFieldDlg(CFsObject* file, CWnd* parent)
    : CFileFieldDlg(IDD, kHelpContext, file, false, parent) {}

BOOL CChangeFieldDlg::OnInitDialog() {
  FillTypes(kType);
  return CFileFieldDlg::OnInitDialog();
}

void CChangeFieldDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kNumber, m_number);
  // The check directly follows its own field's exchange, as a failure returns the focus to the
  // control exchanged last; 0 and 126 are refused.
  DDV_MinMaxUInt(dx, m_number, 1, kMostFields);
  DDX_CBIndex(dx, kType, m_typeIndex);
  DDX_Text(dx, kStart, m_start);
  DDX_Text(dx, kLength, m_length);
}

void CChangeFieldDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  CDialog::EndDialog(IDOK);
  m_typeText = FieldType(m_typeIndex);
}

// ------------------------------------------------------------ change size

CChangeSizeDlg::CChangeSizeDlg(CFsObject* file, CWnd* parent) : CFileFieldDlg(IDD, kHelpContext, file, true, parent) {}

void CChangeSizeDlg::DoDataExchange(CDataExchange* dx) {
  // Only the expansion factor has a range check here; the size takes whatever DDX_Text accepts for
  // a UINT.
  DDX_Text(dx, kSize, m_size);
  DDX_Text(dx, kExpansion, m_expansion);
  DDV_MinMaxUInt(dx, m_expansion, 0, kMostExpansion);
}
