// The create-file dialog and the file templates.
#include "xdcreatedlg.h"

#include <string>

#include "xdfsobject.h"
#include "xdnames.h"
#include "xdopdlgs.h"

// Collects the parameters of a new exchange file in a dialog, and reads and writes the 24-byte
// templates that hold six of them. The constructor takes the defaults from the application
// profile, and OnInitDialog fills the lists before the first exchange selects their entries. OnOK
// validates, stores the values as the next defaults and turns the list indexes into the texts the
// caller reads. Loading and saving a template go through m_template and ExchangeTemplate, so the
// file name and the key field values stay as they are.
const char CCreateFileDlg::kSection[] = "Preferences";

namespace {

const char kTemplateFilter[] = "Xferdesk file template (*.xdxd)|*.xdxd|All Files (*.*)|*.*||";
const char* const kTypes[] = {"DIR", "SEQ", "KEY"};
const char* const kClasses[] = {"CMP", "SPL"};
const char* const kFieldTypes[] = {"KEY", "KEYUNIQUE", "FACULT"};
// The index of "KEY" in kTypes; it is compared with the list's selection and with m_typeIndex, so
// reordering kTypes means changing it too.
const int kKeyType = 2;

CString SystemError(DWORD code) {
  // Starts empty so that a code without a system message gives an empty text. The inserts are
  // ignored because no arguments are passed for placeholders such as %1.
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  return text;
}

void Fill(HWND combo, const char* const* texts, int count) {
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)texts[i]);
}

// An index outside the table, such as the -1 of a list without a selection, gives an empty text
// instead of a read past the array.
CString Entry(const char* const* texts, int count, int index) {
  return index >= 0 && index < count ? texts[index] : "";
}

}  // namespace

// ------------------------------------------------------------ templates

bool CFileTemplate::Load(const char* path, CString& error) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = CString("The file '") + path + "' could not be opened.\n" + SystemError(GetLastError());
    return false;
  }
  unsigned char bytes[kBytes];
  DWORD got = 0;
  BOOL read = ReadFile(file, bytes, kBytes, &got, nullptr);
  CloseHandle(file);
  if (!read) {
    error = CString("The file '") + path + "' could not be read.";
    return false;
  }
  // Only a short file is refused: of a longer one the first 24 bytes are used and the rest is
  // never read.
  if (got < (DWORD)kBytes) {
    error = CString("Unexpected end of file while reading '") + path + "'.";
    return false;
  }
  int values[6];
  // Puts each value together from its lowest byte up, whatever the machine's byte order: 00 08 00
  // 00 gives 8 << 8 = 2048. The bytes are widened to unsigned first, so a high byte of 0x80 or
  // more does not shift into the sign of an int.
  for (int i = 0; i < 6; ++i)
    values[i] = (int)((unsigned)bytes[i * 4] | (unsigned)bytes[i * 4 + 1] << 8 | (unsigned)bytes[i * 4 + 2] << 16 |
                      (unsigned)bytes[i * 4 + 3] << 24);
  // No member is assigned before this point, which is why each error return above leaves the
  // template as it was.
  m_recordLength = values[0];
  m_expansion = values[1];
  m_size = values[2];
  m_typeIndex = values[3];
  m_classIndex = values[4];
  m_blocking = values[5];
  return true;
}

bool CFileTemplate::Save(const char* path, CString& error) const {
  const int values[6] = {m_recordLength, m_expansion, m_size, m_typeIndex, m_classIndex, m_blocking};
  unsigned char bytes[kBytes];
  // The reverse of Load: 2048 is 0x0800 and goes out as 00 08 00 00. The order of values must
  // match the order of the assignments in Load.
  for (int i = 0; i < 6; ++i)
    for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = (unsigned char)((unsigned)values[i] >> (8 * b));
  std::string fresh = std::string(path) + ".new";
  // CREATE_ALWAYS overwrites a ".new" file left behind by an interrupted save.
  HANDLE file = CreateFileA(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = CString("The file '") + path + "' could not be created.\n" + SystemError(GetLastError());
    return false;
  }
  DWORD put = 0;
  // A short write counts as a failure, and the flush comes before the rename so that the old file
  // is not replaced by one whose data is still in the cache.
  BOOL written = WriteFile(file, bytes, kBytes, &put, nullptr) && put == (DWORD)kBytes && FlushFileBuffers(file);
  // The file was opened without sharing, so it must be closed before MoveFileExA can rename it.
  CloseHandle(file);
  // After a failed write the move is skipped, so the target is not touched; in both failure cases
  // the partial file is removed.
  if (!written || !MoveFileExA(fresh.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = CString("The file '") + path + "' could not be written.\n" + SystemError(GetLastError());
    DeleteFileA(fresh.c_str());
    return false;
  }
  return true;
}

// ------------------------------------------------------------ the dialog

BEGIN_MESSAGE_MAP(CCreateFileDlg, CDialog)
  ON_CBN_SELCHANGE(kType, OnTypeChange)
  ON_BN_CLICKED(kLoad, OnLoad)
  ON_BN_CLICKED(kSave, OnSave)
  ON_BN_CLICKED(kHelp, OnHelpButton)
END_MESSAGE_MAP()

CCreateFileDlg::CCreateFileDlg(CFsObject* context, CWnd* parent) : CDialog(IDD, parent), m_context(context) {
  m_nIDHelp = kHelpContext;
  CWinApp* app = AfxGetApp();
  // Without an application object the member initializers of the two classes serve as the
  // defaults.
  if (!app) return;
  m_template.m_recordLength = (int)app->GetProfileInt(kSection, "FC_RLENGTH", 2048);
  m_template.m_expansion = (int)app->GetProfileInt(kSection, "FC_EXP", 1);
  m_template.m_size = (int)app->GetProfileInt(kSection, "FC_SIZE", 1);
  // Types and classes are kept as list indexes: the default 1 means "SEQ" here and "SPL" for the
  // class. Reordering the tables would change the meaning of stored profiles and templates.
  m_template.m_typeIndex = (int)app->GetProfileInt(kSection, "FC_TYPE", 1);
  m_template.m_classIndex = (int)app->GetProfileInt(kSection, "FC_FCLASS", 1);
  m_template.m_blocking = (int)app->GetProfileInt(kSection, "FC_BLK", 0);
  m_fieldStart = (int)app->GetProfileInt(kSection, "FC_FSTART", 1);
  m_fieldTypeIndex = (int)app->GetProfileInt(kSection, "FC_FTYPE", 0);
  m_fieldLength = (int)app->GetProfileInt(kSection, "FC_FLENGTH", 1);
}

BOOL CCreateFileDlg::OnInitDialog() {
  // The lists first: the exchange selects their entries.
  Fill(::GetDlgItem(m_hWnd, kType), kTypes, 3);
  Fill(::GetDlgItem(m_hWnd, kClass), kClasses, 2);
  Fill(::GetDlgItem(m_hWnd, kFieldType), kFieldTypes, 3);
  // Runs the first DoDataExchange, so it has to come before UpdateEnabling, which reads the
  // selection of the type list.
  CDialog::OnInitDialog();
  CString volume;
  if (m_context && m_context->GetType() == kFsVolume) volume = m_context->GetName().Text();
  ::SetDlgItemTextA(m_hWnd, kVolume, volume);
  UpdateEnabling();
  CenterWindow();
  return TRUE;
}

// Uses its own CDataExchange instead of UpdateData, which would also bring in the file name and
// its checks; a template can thus be loaded or saved before a name is entered.
void CCreateFileDlg::ExchangeTemplate(BOOL save) {
  CDataExchange dx(this, save);
  DDX_Text(&dx, kRecordLength, m_template.m_recordLength);
  DDX_Text(&dx, kExpansion, m_template.m_expansion);
  DDX_Text(&dx, kSize, m_template.m_size);
  DDX_CBIndex(&dx, kType, m_template.m_typeIndex);
  DDX_CBIndex(&dx, kClass, m_template.m_classIndex);
  DDX_Text(&dx, kBlocking, m_template.m_blocking);
}

void CCreateFileDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Text(dx, kFile, m_file);
  // Each DDV call must directly follow the DDX call of the same control, because a failed check
  // puts the focus on the control exchanged last.
  DDV_MaxChars(dx, m_file, 12);
  DDX_Text(dx, kRecordLength, m_template.m_recordLength);
  DDV_MinMaxInt(dx, m_template.m_recordLength, 10, 4096);
  DDX_Text(dx, kExpansion, m_template.m_expansion);
  DDX_Text(dx, kSize, m_template.m_size);
  DDX_CBIndex(dx, kType, m_template.m_typeIndex);
  DDX_CBIndex(dx, kClass, m_template.m_classIndex);
  DDX_Text(dx, kBlocking, m_template.m_blocking);
  DDX_CBIndex(dx, kFieldType, m_fieldTypeIndex);
  DDX_Text(dx, kFieldStart, m_fieldStart);
  DDX_Text(dx, kFieldLength, m_fieldLength);
  DDV_MinMaxInt(dx, m_fieldLength, 1, 125);
}

void CCreateFileDlg::UpdateEnabling() {
  // Asks the list itself, since m_typeIndex still has the old value when the selection has just
  // changed.
  bool keyed = SendDlgItemMessageA(m_hWnd, kType, CB_GETCURSEL, 0, 0) == kKeyType;
  for (int id : {(int)kFieldType, (int)kFieldStart, (int)kFieldLength}) ::EnableWindow(::GetDlgItem(m_hWnd, id), keyed);
}

void CCreateFileDlg::OnTypeChange() { UpdateEnabling(); }

void CCreateFileDlg::OnLoad() {
  CFileDialog open(TRUE, nullptr, "*.xdxd", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, kTemplateFilter,
                   this);
  if (open.DoModal() != IDOK) return;
  // Loads into a copy, so m_template and the controls change together and only after a good read.
  CFileTemplate loaded = m_template;
  CString error;
  if (!loaded.Load(open.GetPathName(), error)) {
    ::MessageBoxA(m_hWnd, error, "Xferdesk", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_template = loaded;
  ExchangeTemplate(FALSE);
  // Needed explicitly: a selection set by the program sends no CBN_SELCHANGE, so OnTypeChange does
  // not run.
  UpdateEnabling();
}

void CCreateFileDlg::OnSave() {
  // Fetches what the controls show now; m_template otherwise holds the values of the last
  // exchange.
  ExchangeTemplate(TRUE);
  CFileDialog save(FALSE, nullptr, nullptr, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   kTemplateFilter, this);
  if (save.DoModal() != IDOK) return;
  CString error;
  if (!m_template.Save(save.GetPathName(), error)) ::MessageBoxA(m_hWnd, error, "Xferdesk", MB_OK | MB_ICONEXCLAMATION);
}

bool CCreateFileDlg::Refuse(const char* text, int control) {
  RefuseField(this, text, control);
  return false;
}

void CCreateFileDlg::OnOK() {
  // The exchange itself reports a bad number or a broken limit. Each return before CDialog::OnOK
  // keeps the dialog open for a correction.
  if (!UpdateData(TRUE)) return;
  if (m_file.IsEmpty()) {
    Refuse("Please enter a file name.", kFile);
    return;
  }
  COpResult valid = ValidateFileName(KqString((const char*)m_file));
  if (!valid.Succeeded()) {
    Refuse(valid.CStr(), kFile);
    return;
  }
  if (m_template.m_size < 0) {
    Refuse("Illegal file size. Should be non negative number.\n", kSize);
    return;
  }
  if (m_template.m_blocking < 0) {
    Refuse("Illegal blocking factor. Should be non negative number.\n", kBlocking);
    return;
  }
  if (m_template.m_expansion < 0) {
    Refuse("Illegal expansion factor. Should be non negative number.\n", kExpansion);
    return;
  }
  // One of the two may be 0: size 0 with expansion 1 passes, 0 with 0 is refused.
  if (m_template.m_size == 0 && m_template.m_expansion == 0) {
    Refuse("The size and expansion factor may not both be 0.\n", kSize);
    return;
  }
  bool keyed = m_template.m_typeIndex == kKeyType;
  // Positions count from 1 and the record's last octet is allowed: with a record length of 2048, 1
  // and 2048 pass while 0 and 2049 are refused. Other file types skip the check, as their key
  // fields are disabled.
  if (keyed && (m_fieldStart < 1 || m_fieldStart > m_template.m_recordLength)) {
    Refuse("Illegal octet length.\nEnter integer between 1 and record length.", kFieldStart);
    return;
  }
  CDialog::OnOK();
  if (CWinApp* app = AfxGetApp()) {
    app->WriteProfileInt(kSection, "FC_RLENGTH", m_template.m_recordLength);
    app->WriteProfileInt(kSection, "FC_EXP", m_template.m_expansion);
    app->WriteProfileInt(kSection, "FC_SIZE", m_template.m_size);
    app->WriteProfileInt(kSection, "FC_TYPE", m_template.m_typeIndex);
    app->WriteProfileInt(kSection, "FC_FCLASS", m_template.m_classIndex);
    app->WriteProfileInt(kSection, "FC_BLK", m_template.m_blocking);
    app->WriteProfileInt(kSection, "FC_FSTART", m_fieldStart);
    app->WriteProfileInt(kSection, "FC_FTYPE", m_fieldTypeIndex);
    app->WriteProfileInt(kSection, "FC_FLENGTH", m_fieldLength);
  }
  m_fieldTypeText = Entry(kFieldTypes, 3, m_fieldTypeIndex);
  m_classText = Entry(kClasses, 2, m_template.m_classIndex);
  m_typeText = Entry(kTypes, 3, m_template.m_typeIndex);
  // Comes after the profile is written, so the next dialog starts with the last real start and
  // length and not with -1.
  if (!keyed) {
    m_fieldTypeText = "";
    m_fieldStart = -1;
    m_fieldLength = -1;
  }
}
