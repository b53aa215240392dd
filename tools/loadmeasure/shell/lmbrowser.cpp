// The I/O-group file browser.
#include "lmbrowser.h"

#include <cstring>

#include "lmshellres.h"
#include "lmtext.h"

// ------------------------------------------------------------ tree

CFileEntry* CVolumeNode::FindFile(const char* name) const {
  for (const auto& file : m_files)
    if (file->m_fileName == name) return file.get();
  return nullptr;
}

CFileEntry* CVolumeNode::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_files[index].get() : nullptr;
}

// Nodes and entries are held through unique_ptr, so a pointer handed out stays valid when either
// vector grows. A volume made by this call starts empty, so its first file cannot be refused as a
// duplicate.
CVolumeNode* CVolumeTree::AddEntry(const char* volume, const CFileEntry& entry) {
  CVolumeNode* node = FindVolume(volume);
  if (!node) {
    m_volumes.push_back(std::make_unique<CVolumeNode>(volume));
    node = m_volumes.back().get();
  }
  if (node->FindFile(entry.m_fileName)) return nullptr;
  node->m_files.push_back(std::make_unique<CFileEntry>(entry));
  return node;
}

// AddEntry's result is dropped: when two rows name the same file in one volume, the second is
// skipped and the first row's class, node and spg stay.
void CVolumeTree::AddFileTable(const std::vector<CFileTableEntry>& rows) {
  for (const CFileTableEntry& row : rows)
    AddEntry(row.m_volume, CFileEntry(row.m_file, row.m_fileClass, row.m_node, row.m_spg));
}

CVolumeNode* CVolumeTree::FindVolume(const char* name) const {
  for (const auto& volume : m_volumes)
    if (volume->GetName() == name) return volume.get();
  return nullptr;
}

CVolumeNode* CVolumeTree::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? m_volumes[index].get() : nullptr;
}

// ------------------------------------------------------------ dialog

namespace {

// These two texts are more than captions: OnItemChanged and OnOpen read column 1 back and compare
// it with them to tell a volume row from a file row.
const char* const kVolumeText = "Volume";
const char* const kFileText = "File";
// Same order as kAllFiles, kCpFiles and kSpFiles, because Passes takes the combo box's index as
// the filter.
const char* const kFileTypes[] = {"All Files  ( * )", "CP load data  ( CP* )", "SP load data  ( SP* )"};

// The list's pictures: a volume, a composite file, a spool file, any other.
enum { kVolumeImage, kCmpImage, kSplImage, kFileImage };

HBITMAP LoadButtonBitmap(UINT id) {
  return (HBITMAP)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0,
                               LR_LOADMAP3DCOLORS);
}

}  // namespace

BEGIN_MESSAGE_MAP(CExchangeFileDlg, CDialog)
ON_BN_CLICKED(IDC_BROWSER_OPEN, OnOpen)
ON_BN_CLICKED(IDC_BROWSER_UP, OnUp)
ON_BN_CLICKED(IDC_BROWSER_HELP, OnHelpButton)
ON_BN_CLICKED(IDC_BROWSER_REPORT, OnReportView)
ON_BN_CLICKED(IDC_BROWSER_ICONS, OnIconView)
ON_CBN_SELCHANGE(IDC_BROWSER_TYPE, OnFileType)
ON_CBN_SELCHANGE(IDC_BROWSER_LOOK_IN, OnLookIn)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_BROWSER_LIST, OnItemChanged)
ON_NOTIFY(NM_DBLCLK, IDC_BROWSER_LIST, OnDoubleClick)
ON_NOTIFY(LVN_KEYDOWN, IDC_BROWSER_LIST, OnListKey)
END_MESSAGE_MAP()

CExchangeFileDlg::CExchangeFileDlg(CVolumeTree& tree, CWnd* parent)
    : CDialog(IDD_EXCHANGE_FILE, parent), m_tree(tree) {
  m_nIDHelp = IDH_EXCHANGE_FILE;
  m_path[0] = tree.GetName();
}

// The window goes first, while this class's handlers still exist and before the image list and
// bitmaps its controls draw with are freed. Handles that were never loaded are null and are passed
// over.
CExchangeFileDlg::~CExchangeFileDlg() {
  if (m_hWnd) DestroyWindow();
  if (m_images) ImageList_Destroy(m_images);
  for (HBITMAP bitmap : {m_upBitmap, m_reportBitmap, m_iconBitmap})
    if (bitmap) ::DeleteObject(bitmap);
}

void CExchangeFileDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Control(dx, IDC_BROWSER_LIST, m_list);
  DDX_Control(dx, IDC_BROWSER_LOOK_IN, m_lookIn);
  DDX_Control(dx, IDC_BROWSER_TYPE, m_fileType);
  DDX_Text(dx, IDC_BROWSER_NAME, m_fileName);
}

BOOL CExchangeFileDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which binds the list and both combo boxes; the code below
  // uses them, so it has to come first.
  CDialog::OnInitDialog();
  SetWindowText(LoadResString(IDS_BROWSER_CAPTION));

  m_images = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
  // Added in the order of the image enum, since AddItem passes an enum value as the picture's
  // index: volume 0, cmp 1, spl 2, other 3. The image list copies each icon, so the loaded one can
  // be destroyed at once.
  for (UINT id : {IDI_BROWSER_VOLUME, IDI_BROWSER_CMP, IDI_BROWSER_SPL, IDI_BROWSER_FILE}) {
    HICON icon = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_ICON, 16, 16, 0);
    ImageList_AddIcon(m_images, icon);
    if (icon) ::DestroyIcon(icon);
  }
  // The list shares the pictures (its template says so): the dialog frees them.
  ::SendMessageA(m_list.m_hWnd, LVM_SETIMAGELIST, LVSIL_SMALL, (LPARAM)m_images);
  m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
  m_list.InsertColumn(1, "Description", LVCFMT_LEFT, 90);
  m_list.InsertColumn(2, "Fclass", LVCFMT_LEFT, 70);
  m_list.InsertColumn(3, "Node", LVCFMT_LEFT, 60);
  ListVolumes();

  m_upBitmap = LoadButtonBitmap(IDB_BROWSER_UP);
  m_iconBitmap = LoadButtonBitmap(IDB_BROWSER_ICONS);
  m_reportBitmap = LoadButtonBitmap(IDB_BROWSER_REPORT);
  SendDlgItemMessageA(m_hWnd, IDC_BROWSER_UP, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)m_upBitmap);
  SendDlgItemMessageA(m_hWnd, IDC_BROWSER_ICONS, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)m_iconBitmap);
  SendDlgItemMessageA(m_hWnd, IDC_BROWSER_REPORT, BM_SETIMAGE, IMAGE_BITMAP, (LPARAM)m_reportBitmap);

  m_tips.Create(this);
  const struct {
    int control;
    UINT text;
  } tips[] = {{IDC_BROWSER_UP, IDS_BROWSER_UP_TIP},         {IDC_BROWSER_REPORT, IDS_BROWSER_REPORT_TIP},
              {IDC_BROWSER_ICONS, IDS_BROWSER_ICONS_TIP},   {IDCANCEL, IDS_BROWSER_CANCEL_TIP},
              {IDC_BROWSER_OPEN, IDS_BROWSER_OPEN_TIP},     {IDC_BROWSER_HELP, IDS_BROWSER_HELP_TIP}};
  for (const auto& tip : tips) m_tips.AddTool(GetDlgItem(tip.control), LoadResString(tip.text));
  m_tips.Activate(TRUE);

  CheckDlgButton(IDC_BROWSER_REPORT, BST_CHECKED);
  CheckDlgButton(IDC_BROWSER_ICONS, BST_UNCHECKED);
  m_fileType.ResetContent();
  for (const char* type : kFileTypes) m_fileType.AddString(type);
  m_fileType.SetCurSel(kAllFiles);
  return TRUE;
}

BOOL CExchangeFileDlg::PreTranslateMessage(MSG* msg) {
  // The tips learn where the mouse is before the controls act on it.
  if (m_tips.m_hWnd && (msg->message == WM_MOUSEMOVE || msg->message == WM_LBUTTONDOWN ||
                        msg->message == WM_LBUTTONUP))
    m_tips.RelayEvent(msg);
  return CDialog::PreTranslateMessage(msg);
}

int CExchangeFileDlg::AddItem(const char* name, int image, const char* description, const char* fileClass,
                              const char* node) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_IMAGE;
  item.iItem = m_list.GetItemCount();
  item.pszText = const_cast<char*>(name);
  item.iImage = image;
  int index = m_list.InsertItem(&item);
  m_list.SetItemText(index, 1, description);
  m_list.SetItemText(index, 2, fileClass);
  m_list.SetItemText(index, 3, node);
  return index;
}

void CExchangeFileDlg::ListVolumes() {
  m_list.DeleteAllItems();
  for (int i = 0; i < m_tree.GetCount(); ++i) AddItem(m_tree.GetAt(i)->GetName(), kVolumeImage, kVolumeText, "", "");
  SetView(LVS_REPORT);
  FillLookIn();
}

// One entry per level, indented by its depth: at the root just the root's name, inside a volume
// that name and then the volume's with one leading space. Entry index and level must agree, as the
// selection is set from m_depth and OnLookIn compares the two.
void CExchangeFileDlg::FillLookIn() {
  m_lookIn.ResetContent();
  for (int level = 0; level <= m_depth; ++level) m_lookIn.AddString(CString(' ', level) + m_path[level]);
  m_lookIn.SetCurSel(m_depth);
}

BOOL CExchangeFileDlg::Passes(const CString& name) const {
  switch (m_fileType.GetCurSel()) {
    case kCpFiles: return strncmp(name, "CP", 2) == 0;
    case kSpFiles: return strncmp(name, "SP", 2) == 0;
    default: return TRUE;
  }
}

void CExchangeFileDlg::ListFiles() {
  // At the root the list holds volumes, which the file type does not filter, so a change of type
  // there leaves it alone.
  if (m_depth != 1) return;
  // An emptied list has nothing selected.
  m_list.DeleteAllItems();
  m_selected = -1;
  CVolumeNode* volume = m_tree.FindVolume(m_volume);
  for (int i = 0; volume && i < volume->GetCount(); ++i) {
    const CFileEntry& file = *volume->GetAt(i);
    if (!Passes(file.m_fileName)) continue;
    // Only this copy is lowered to pick the picture, so "CMP" and "cmp" both get kCmpImage while
    // the column shows the class as stored.
    CString fileClass = file.m_fileClass;
    fileClass.MakeLower();
    int image = fileClass == "cmp" ? kCmpImage : fileClass == "spl" ? kSplImage : kFileImage;
    AddItem(file.m_fileName, image, kFileText, file.m_fileClass, file.m_node);
  }
}

// Goes one level down. m_depth and m_volume must be set before the two calls at the end:
// FillLookIn shows the levels up to m_depth, and ListFiles returns at once unless it is 1.
void CExchangeFileDlg::EnterVolume(const CString& name) {
  if (m_depth + 1 >= kMaxDepth) return;
  m_selected = -1;
  ++m_depth;
  m_path[m_depth] = name;
  m_volume = name;
  FillLookIn();
  ListFiles();
}

// The name field decides first. Inside a volume, the name of a file it holds ends the dialog; at
// the root a volume's name enters that volume; another name gives the not-found message. Only an
// empty field falls through to the selected row.
void CExchangeFileDlg::OnOpen() {
  if (!UpdateData(TRUE)) return;
  if (!m_fileName.IsEmpty()) {
    if (m_depth == 1) {
      CVolumeNode* volume = m_tree.FindVolume(m_volume);
      // The whole volume is searched, not the list, so a typed name counts even when the file type
      // filter hides it. m_fileName and m_volume are then what the caller reads.
      if (volume && volume->FindFile(m_fileName)) {
        EndDialog(IDOK);
        return;
      }
    } else if (m_depth == 0 && m_tree.FindVolume(m_fileName)) {
      EnterVolume(m_fileName);
      return;
    }
    CString text;
    FormatVarText(text, IDS_BROWSER_NOT_FOUND, "s", (const char*)m_fileName);
    ::MessageBoxA(m_hWnd, text, LoadResString(IDR_MAINFRAME), MB_OK | MB_ICONWARNING);
    return;
  }
  if (m_selected >= 0 && m_list.GetItemText(m_selected, 1) == kVolumeText)
    EnterVolume(m_list.GetItemText(m_selected, 0));
}

void CExchangeFileDlg::OnUp() {
  if (m_depth == 0) {
    ::MessageBoxA(m_hWnd, LoadResString(IDS_BROWSER_TOP_LEVEL), LoadResString(IDR_MAINFRAME), MB_OK | MB_ICONERROR);
    return;
  }
  m_selected = -1;
  m_path[m_depth].Empty();
  --m_depth;
  if (m_depth == 0) m_volume.Empty();
  FillLookIn();
  m_list.DeleteAllItems();
  // Member and field are both emptied: a file name left over would be read by OnOpen at the root
  // and looked up there as a volume.
  m_fileName.Empty();
  SetDlgItemText(IDC_BROWSER_NAME, "");
  ListVolumes();
}

void CExchangeFileDlg::OnLookIn() {
  // With two levels, a different entry picked inside a volume can only be the root, so one step up
  // is enough.
  if (m_lookIn.GetCurSel() != m_depth) OnUp();
}

void CExchangeFileDlg::OnHelpButton() { AfxGetApp()->WinHelp(IDH_EXCHANGE_FILE, HELP_CONTEXT); }

void CExchangeFileDlg::SetView(DWORD view) {
  DWORD style = (DWORD)m_list.GetStyle();
  // The view lives in the style bits under LVS_TYPEMASK, so the old ones are cleared before the
  // new are set: report to small icons turns 1 into 2 and leaves the other bits. An unchanged view
  // is not written again.
  if ((style & LVS_TYPEMASK) != view) ::SetWindowLongA(m_list.m_hWnd, GWL_STYLE, (style & ~LVS_TYPEMASK) | view);
}

void CExchangeFileDlg::OnReportView() {
  UpdateData(TRUE);
  SetView(LVS_REPORT);
}

void CExchangeFileDlg::OnIconView() {
  UpdateData(TRUE);
  SetView(LVS_SMALLICON);
}

void CExchangeFileDlg::OnFileType() { ListFiles(); }

void CExchangeFileDlg::OnItemChanged(NMHDR* header, LRESULT* result) {
  const NMLISTVIEW* change = (const NMLISTVIEW*)header;
  *result = 0;
  // Only a change of the selection counts (focus moves alone do not).
  if (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) return;
  m_selected = (change->uNewState & LVIS_SELECTED) ? change->iItem : -1;
  if (m_selected < 0) return;
  // A volume row yields an empty name, so that OnOpen goes by the selected row. The field must be
  // written as well as the member, because OnOpen's UpdateData reads the field back over it.
  m_fileName = m_list.GetItemText(m_selected, 1) == kFileText ? m_list.GetItemText(m_selected, 0) : CString();
  SetDlgItemText(IDC_BROWSER_NAME, m_fileName);
}

void CExchangeFileDlg::OnDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_selected >= 0) OnOpen();
}

void CExchangeFileDlg::OnListKey(NMHDR* header, LRESULT* result) {
  *result = 0;
  if (((const NMLVKEYDOWN*)header)->wVKey == VK_BACK) OnUp();
}
