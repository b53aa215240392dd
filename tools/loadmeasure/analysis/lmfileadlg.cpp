// The file-analysis dialog: the two lists and the moves between them, the
// name's check and the transfer-time choice kept in the profile.
#include "lmfileadlg.h"

#include <commctrl.h>

#include "lmmeasureres.h"
#include "lmtext.h"

namespace {

// Lets the user move files between an offered and a chosen list and hands back the chosen names.
// SetFileList has to come before DoModal, because OnInitDialog fills the offered list from those
// entries. DoDataExchange binds both list controls, so code that touches them must run after it.
// Rows change lists through Move, which also decides whether OK is enabled; OnOK checks the name
// and then fills the public members the caller reads.
const char kSection[] = "FileAnalysis";
const char kTransferTimes[] = "TRANSTIME";
const int kNameLength = 20;

// Image 0 for a composite file, by its class exactly.
int ImageOf(const CString& fileClass) { return fileClass == "CMP" ? 0 : 1; }

}  // namespace

BEGIN_MESSAGE_MAP(CFileADlg, CDialog)
ON_BN_CLICKED(IDC_FA_ADD, OnAdd)
ON_BN_CLICKED(IDC_FA_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_FA_HELP, OnHelpButton)
END_MESSAGE_MAP()

CFileADlg::CFileADlg(CSettingsSheet& settings, const CMeasurementHandler& handler, int& sequence)
    : CDialog(IDD_FILE_ANALYSIS), m_settings(settings), m_handler(handler), m_sequence(sequence) {
  CWinApp* app = AfxGetApp();
  // A missing entry reads as 5, and any positive number becomes 1, the value the check box takes;
  // zero or less becomes 0.
  m_transferTimes = (app ? (int)app->GetProfileInt(kSection, kTransferTimes, 5) : 5) > 0 ? 1 : 0;
}

CFileADlg::~CFileADlg() {
  // The check box reaches the member only through UpdateData(TRUE), which OnOK calls, so a
  // cancelled dialog writes back the choice it started with.
  if (CWinApp* app = AfxGetApp()) app->WriteProfileInt(kSection, kTransferTimes, m_transferTimes ? 1 : 0);
  if (m_hWnd) DestroyWindow();
  if (m_images) ImageList_Destroy(m_images);
}

void CFileADlg::SetFileList(const std::vector<CFileTableEntry>& entries) {
  // Only addresses are kept: the caller's vector must neither grow nor go away while the dialog is
  // in use. A second call adds to the first one's entries.
  for (const CFileTableEntry& entry : entries) m_entries.push_back(&entry);
}

void CFileADlg::DoDataExchange(CDataExchange* dx) {
  // Built only on the way to the controls, so the user's text is not overwritten on the way back.
  // "File Analysis" takes 13 of the 20 characters allowed, which leaves 7 for the number.
  if (!dx->m_bSaveAndValidate) m_name = "File Analysis" + Decimal(m_sequence);
  DDX_Control(dx, IDC_FA_OFFERED, m_offered);
  DDX_Control(dx, IDC_FA_CHOSEN, m_chosen);
  DDX_Text(dx, IDC_FA_NAME, m_name);
  DDV_MaxChars(dx, m_name, kNameLength);
  DDX_Check(dx, IDC_FA_TRANSTIME, m_transferTimes);
}

BOOL CFileADlg::OnInitDialog() {
  // The base call comes first: it runs the data exchange that binds the lists used below.
  CDialog::OnInitDialog();
  m_tips.Create(this);
  m_tips.Activate(TRUE);
  if (m_settings.GetDialogToolTips()) {
    const std::pair<int, CString> tips[] = {
        {IDC_FA_ADD, LoadResString(IDS_FA_TIP_ADD)},
        {IDC_FA_REMOVE, LoadResString(IDS_FA_TIP_REMOVE)},
        {IDC_FA_TRANSTIME, "Check this if you want to include data for automatic transfer times for subfiles reported in FPU."},
        {IDC_FA_NAME, "Name of the file analysis"},
        {IDCANCEL, LoadResString(IDS_FA_TIP_CANCEL)},
        {IDOK, LoadResString(IDS_FA_TIP_ANALYSE)},
        {IDC_FA_HELP, LoadResString(IDS_FA_TIP_HELP)}};
    for (const auto& tip : tips) m_tips.AddTool(GetDlgItem(tip.first), tip.second);
  }
  GetDlgItem(IDOK)->EnableWindow(FALSE);
  for (CColumnSortListCtrl* list : {&m_offered, &m_chosen}) {
    LONG style = ::GetWindowLongA(list->m_hWnd, GWL_STYLE);
    // Report view is needed for the three columns, and the ascending sort makes the control choose
    // each new row's place.
    style = (style & ~(LVS_TYPEMASK | LVS_SORTDESCENDING)) | LVS_REPORT | LVS_SORTASCENDING;
    ::SetWindowLongA(list->m_hWnd, GWL_STYLE, style);
  }
  FillLists();
  FocusOffered();
  return FALSE;  // the focus is set
}

BOOL CFileADlg::PreTranslateMessage(MSG* msg) {
  // Messages can pass through here before OnInitDialog has created the tip window.
  if (m_tips.m_hWnd) m_tips.RelayEvent(msg);
  return CDialog::PreTranslateMessage(msg);
}

void CFileADlg::FillLists() {
  if (m_images) ImageList_Destroy(m_images);
  m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 0);
  // The order gives the image numbers: the composite icon becomes 0 and the other 1, as ImageOf
  // returns them.
  for (UINT id : {IDI_FA_COMPOSITE, IDI_FA_FILE}) {
    HICON icon = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0);
    ImageList_AddIcon(m_images, icon);
    // The image list holds its own copy of the picture.
    if (icon) ::DestroyIcon(icon);
  }
  const char* titles[] = {"Name", "Volume", "FClass"};
  for (CColumnSortListCtrl* list : {&m_offered, &m_chosen})
    ::SendMessageA(list->m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)m_images);
  RECT rect;
  m_chosen.GetWindowRect(&rect);
  // Each column is as wide as the whole list, so volume and class are reached by scrolling.
  for (int c = 0; c < 3; ++c) m_chosen.InsertColumn(c, titles[c], LVCFMT_LEFT, rect.right - rect.left);
  m_offered.GetWindowRect(&rect);
  int width = rect.right - rect.left;
  // The shares add up to the full width: 400 pixels give 150, 150 and 100.
  const int widths[] = {width * 3 / 8, width * 3 / 8, width / 4};
  for (int c = 0; c < 3; ++c) m_offered.InsertColumn(c, titles[c], LVCFMT_LEFT, widths[c]);
  for (const CFileTableEntry* entry : m_entries) Insert(m_offered, entry->m_file, entry->m_volume, entry->m_fileClass);
}

void CFileADlg::Insert(CColumnSortListCtrl& list, const CString& name, const CString& volume,
                       const CString& fileClass) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = list.GetItemCount();
  item.pszText = const_cast<char*>((const char*)name);
  item.iImage = ImageOf(fileClass);
  // The list sorts what it takes: the row is where it landed.
  int row = list.InsertItem(&item);
  list.SetItemText(row, 1, volume);
  list.SetItemText(row, 2, fileClass);
}

void CFileADlg::FocusOffered() {
  m_offered.SetFocus();
  m_offered.SetExtendedStyle(m_offered.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  if (m_offered.GetItemCount() > 0) m_offered.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CFileADlg::Move(CColumnSortListCtrl& from, CColumnSortListCtrl& to) {
  // The search starts again from the top after each move, because deleting a row shifts those
  // below it: with rows 1 and 3 selected, row 3 has become row 2 once row 1 is gone. Deleting the
  // row also takes it out of the selection, which ends the loop.
  for (int row = from.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = from.GetNextItem(-1, LVNI_SELECTED)) {
    CString name = from.GetItemText(row, 0), volume = from.GetItemText(row, 1), fileClass = from.GetItemText(row, 2);
    from.DeleteItem(row);
    Insert(to, name, volume, fileClass);
  }
  GetDlgItem(IDOK)->EnableWindow(m_chosen.GetItemCount() > 0);
}

void CFileADlg::OnAdd() {
  Sleep(100);
  Move(m_offered, m_chosen);
  FocusOffered();
}

void CFileADlg::OnRemove() { Move(m_chosen, m_offered); }

void CFileADlg::OnHelpButton() {
  if (CWinApp* app = AfxGetApp()) app->WinHelp(IDH_FILE_ANALYSIS, HELP_CONTEXT);
}

void CFileADlg::OnOK() {
  CString name;
  // Read straight from the control, since m_name still holds the proposed name until UpdateData
  // runs.
  GetDlgItemText(IDC_FA_NAME, name);
  if (m_handler.NameExists(name)) {
    ::MessageBoxA(m_hWnd, "Please enter a name not previously used.", LoadResString(IDS_MEASURE_CAPTION),
                  MB_OK | MB_ICONWARNING);
    return;
  }
  if (!UpdateData(TRUE)) return;
  m_files.clear();
  // Only the names leave the dialog, in the order the list shows them.
  for (int row = 0; row < m_chosen.GetItemCount(); ++row) m_files.push_back(m_chosen.GetItemText(row, 0));
  // Counted on acceptance only, so a cancelled dialog proposes the same number next time.
  ++m_sequence;
  EndDialog(IDOK);
}
