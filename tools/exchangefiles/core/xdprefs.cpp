// The preferences, their dialog and the small stores beside them.
#include "xdprefs.h"

#include <string.h>

// The working copy of the preferences. The constructor of CPreferencesDlg loads it from the
// profile, OnInitDialog fills the pages from it, OnOK copies the pages back, and the destructor
// writes it out together with g_fileTemplateDefaults.
XdSettings g_xdSettings;
FileTemplateDefaults g_fileTemplateDefaults;
const char kPreferencesSection[] = "Preferences";

namespace {

const char kCaption[] = "Xferdesk";

// A profile integer of 0 or 1; anything else gives the default.
int ProfileFlag(CWinApp* app, const char* entry, int defaultValue) {
  int value = (int)app->GetProfileInt(kPreferencesSection, entry, defaultValue);
  return value == 0 || value == 1 ? value : defaultValue;
}

// Loading and saving both build the entry name here, so they agree: index 0 is "STo0", index 1
// "STo1".
CString SendToEntry(int index) {
  CString entry;
  entry.Format("STo%d", index);
  return entry;
}

struct PageInfo {
  const char* title;
  const char* description;
};
// Indexed by page number, like GetPage, kPageTemplates and kHelpContexts; all four must keep the
// same order.
const PageInfo kPages[] = {
    {"General", ""},
    {"File copy", "Settings for file copy"},
    {"Send To", "Copying files from remote exchange to local client"},
};

}  // namespace

// ------------------------------------------------------------ the settings

void LoadXdSettings(XdSettings& settings) {
  // Starts from a fresh object, so that without an application the caller gets the defaults and
  // not the old values.
  settings = XdSettings();
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < XdSettings::kSendToCount; ++i)
    settings.sendTo[i] = app->GetProfileString(kPreferencesSection, SendToEntry(i), "");
  // ProfileFlag turns a stored value other than 0 or 1 into the default: a 2 reads as 1 here and
  // as 0 for the copy method.
  settings.autoUpdate = ProfileFlag(app, "AU", 1);
  settings.copyMethod = ProfileFlag(app, "IFC", 0);
  settings.pcExtension = app->GetProfileString(kPreferencesSection, "PCExt", "rex");
}

void SaveXdSettings(const XdSettings& settings, const FileTemplateDefaults& defaults) {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  for (int i = 0; i < XdSettings::kSendToCount; ++i)
    app->WriteProfileString(kPreferencesSection, SendToEntry(i), settings.sendTo[i]);
  app->WriteProfileInt(kPreferencesSection, "AU", settings.autoUpdate);
  app->WriteProfileInt(kPreferencesSection, "IFC", settings.copyMethod);
  app->WriteProfileString(kPreferencesSection, "PCExt", settings.pcExtension);
  // These four come from the second argument, not from the settings; LoadXdSettings does not read
  // them back.
  app->WriteProfileInt(kPreferencesSection, "PRF_FC_RLENGTH", defaults.recordLength);
  app->WriteProfileInt(kPreferencesSection, "PRF_FC_EXP", defaults.expansion);
  app->WriteProfileInt(kPreferencesSection, "PRF_FC_SIZE", defaults.size);
  app->WriteProfileInt(kPreferencesSection, "PRF_FC_BLK", defaults.blocking);
}

// ------------------------------------------------------------ placement

RECT CWindowPlacement::Corrected(RECT edges, int screenWidth, int screenHeight) {
  // The right and bottom edges come first, because left and top are compared with the corrected
  // values. On a screen 1024 wide, left 1050 and right 1100 give right 1014; left is now beyond it
  // and becomes 10.
  if (edges.right > screenWidth) edges.right = screenWidth - 10;
  if (edges.bottom > screenHeight) edges.bottom = screenHeight - 10;
  if (edges.left < 0 || edges.left > edges.right) edges.left = 10;
  if (edges.top < 0 || edges.top > edges.bottom) edges.top = 10;
  return edges;
}

void CWindowPlacement::Restore() {
  CWinApp* app = AfxGetApp();
  if (!m_window || !m_window->m_hWnd) return;
  RECT edges = {kLeft, kTop, kRight, kBottom};
  if (app) {
    // Each edge has its own default, so a profile with only some of the entries still gives four
    // values.
    edges.left = (int)app->GetProfileInt(m_section, m_prefix + "_l", kLeft);
    edges.top = (int)app->GetProfileInt(m_section, m_prefix + "_t", kTop);
    edges.right = (int)app->GetProfileInt(m_section, m_prefix + "_r", kRight);
    edges.bottom = (int)app->GetProfileInt(m_section, m_prefix + "_b", kBottom);
  }
  // Applied to the defaults as well, since the screen may be smaller than they assume.
  edges = Corrected(edges, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
  ::MoveWindow(m_window->m_hWnd, edges.left, edges.top, edges.right - edges.left, edges.bottom - edges.top, TRUE);
}

void CWindowPlacement::Save() {
  CWinApp* app = AfxGetApp();
  if (!app || !m_window || !m_window->m_hWnd) return;
  HWND wnd = m_window->m_hWnd;
  // A minimized or maximized window is not saved: its rectangle is not the normal one, and the
  // last saved placement is kept instead.
  if (::IsIconic(wnd) || ::IsZoomed(wnd)) return;
  RECT edges;
  if (!::GetWindowRect(wnd, &edges)) return;
  app->WriteProfileInt(m_section, m_prefix + "_l", edges.left);
  app->WriteProfileInt(m_section, m_prefix + "_t", edges.top);
  app->WriteProfileInt(m_section, m_prefix + "_r", edges.right);
  app->WriteProfileInt(m_section, m_prefix + "_b", edges.bottom);
}

// ------------------------------------------------------------ folder, registry

bool ChooseFolder(char* buffer, const char* title, CWnd* owner) {
  if (!buffer) return false;
  // The browser opens on the folder the buffer names; it knows "C:\out"
  // but not "C:\out\".
  CString start(buffer);
  // Lengths up to 3 are left alone because "C:\" needs its backslash to mean the root. "C:\out\"
  // has 7 characters and becomes "C:\out".
  if (start.GetLength() > 3 && start[start.GetLength() - 1] == '\\') start = start.Left(start.GetLength() - 1);
  CFolderDialog browser(title, start.IsEmpty() ? nullptr : (const char*)start, owner);
  // Three outcomes: IDABORT shows a message, any other answer but IDOK returns quietly, and only
  // IDOK changes the buffer.
  INT_PTR answer = browser.DoModal();
  if (answer == IDABORT) {
    AfxMessageBox("The operation could not be completed.", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (answer != IDOK) return false;
  // The buffer must hold MAX_PATH characters, whatever text it came with; a longer path is cut and
  // still terminated.
  lstrcpynA(buffer, browser.GetPath(), MAX_PATH);
  return true;
}

CRegWriter::~CRegWriter() {
  // The heap exists only once WriteString has been called; destroying it releases everything
  // allocated from it.
  if (m_heap) HeapDestroy(m_heap);
}

// Creates the key if it is missing, otherwise opens it, and sets one string value. A null text is
// written as an empty one. False means that the copy, the key or the value failed; a key already
// created then stays.
bool CRegWriter::WriteString(const char* subKey, const char* name, const char* text) {
  if (!text) text = "";
  // REG_SZ data is stored with its terminator, hence the extra byte: "abc" is written as 4 bytes.
  size_t bytes = strlen(text) + 1;
  // The text is handed on from a copy of the writer's own.
  if (!m_heap) m_heap = HeapCreate(0, 0, 0);
  char* copy = m_heap ? (char*)HeapAlloc(m_heap, 0, bytes) : nullptr;
  if (!copy) return false;
  memcpy(copy, text, bytes);
  HKEY key = nullptr;
  bool written = false;
  if (RegCreateKeyExA(m_root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    // A null name addresses the key's default value, so an empty name is treated the same way.
    written = RegSetValueExA(key, name && *name ? name : nullptr, 0, REG_SZ, (const BYTE*)copy, (DWORD)bytes) ==
              ERROR_SUCCESS;
    RegCloseKey(key);
  }
  // Reached whether or not the key could be opened, so the copy is freed on both paths; the heap
  // itself stays for the next call.
  HeapFree(m_heap, 0, copy);
  return written;
}

// ------------------------------------------------------------ the pages

void CGeneralPage::DoDataExchange(CDataExchange* dx) { DDX_Check(dx, kAutoUpdate, m_autoUpdate); }

// DDX_Radio turns the group of buttons that starts at kLogical into an index, 0 for the first
// button; that index is what is saved as the copy method.
void CFileCopyPage::DoDataExchange(CDataExchange* dx) { DDX_Radio(dx, kLogical, m_copyMethod); }

const char CSendToPage::kExampleName[] = "EXCHFILE";

BEGIN_MESSAGE_MAP(CSendToPage, CDialog)
  ON_EN_CHANGE(kExtension, OnExtensionChange)
  ON_COMMAND_EX_RANGE(kFirstBrowse, kFirstBrowse + XdSettings::kSendToCount - 1, OnBrowse)
END_MESSAGE_MAP()

BOOL CSendToPage::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kNote, "Paths defined here will show up in the 'File | Send to' menu");
  SetDlgItemText(kExtensionNote,
                 "When copying files from a remote exchange to a local client, append this extension to the "
                 "exchange file name:");
  SetDlgItemText(kRemoteLabel, "Remote exchange file name:");
  SetDlgItemText(kLocalLabel, "Local client file name:");
  // Fills the example names once from the loaded extension, so that they are right before the user
  // types anything.
  OnExtensionChange();
  return TRUE;
}

void CSendToPage::DoDataExchange(CDataExchange* dx) {
  // Relies on the folder fields having consecutive control numbers from kFirstFolder on; OnBrowse
  // counts on the same.
  for (int i = 0; i < XdSettings::kSendToCount; ++i) DDX_Text(dx, kFirstFolder + i, m_folders[i]);
  DDX_Text(dx, kExtension, m_extension);
}

void CSendToPage::OnExtensionChange() {
  CString extension;
  GetDlgItemText(kExtension, extension);
  SetDlgItemText(kRemoteExample, kExampleName);
  // With "rex" in the field the local name reads "EXCHFILE.rex"; with an empty field the dot is
  // dropped as well.
  SetDlgItemText(kLocalExample, extension.IsEmpty() ? CString(kExampleName) : CString(kExampleName) + "." + extension);
}

void CSendToPage::OnBrowse(UINT id) {
  // Browse buttons and folder fields are numbered in parallel: button kFirstBrowse + 2 serves
  // field kFirstFolder + 2.
  int edit = kFirstFolder + (int)(id - kFirstBrowse);
  char folder[MAX_PATH] = "";
  ::GetDlgItemTextA(m_hWnd, edit, folder, sizeof folder);
  // The choice goes only into the field. It reaches m_folders when OnOK of the preferences dialog
  // calls UpdateData on this page.
  if (ChooseFolder(folder, "Select a folder", this)) SetDlgItemText(edit, folder);
}

// ------------------------------------------------------------ the dialog

const int CPreferencesDlg::kHelpContexts[kPageCount] = {1016, 1017, 1018};
const UINT CPreferencesDlg::kPageTemplates[kPageCount] = {CGeneralPage::IDD, CFileCopyPage::IDD, CSendToPage::IDD};
const char CPreferencesDlg::kNoHelp[] = "There is no help available for this page.";

BEGIN_MESSAGE_MAP(CPreferencesDlg, CDialog)
  ON_BN_CLICKED(kHelp, OnHelpButton)
  ON_NOTIFY(TVN_SELCHANGEDA, kTree, OnSelChanged)
  ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CPreferencesDlg::CPreferencesDlg(CWnd* parent) : CDialog(IDD, parent) { LoadXdSettings(g_xdSettings); }

// Destroys a window that is still open first, so that OnDestroy runs while the pages and the tree
// exist. The settings are written after Cancel too, but then they are unchanged, as only OnOK
// copies the pages into them.
CPreferencesDlg::~CPreferencesDlg() {
  if (m_hWnd) DestroyWindow();
  SaveXdSettings(g_xdSettings, g_fileTemplateDefaults);
}

INT_PTR CPreferencesDlg::DoModal(int startPage) {
  // A start page out of range becomes the general page. The -1 below means that no page is shown
  // yet, so the first ShowPage really shows one.
  m_startPage = startPage >= 0 && startPage < kPageCount ? startPage : kGeneral;
  m_page = -1;
  return CDialog::DoModal();
}

CDialog* CPreferencesDlg::GetPage(int index) {
  switch (index) {
    case kGeneral:
      return &m_general;
    case kFileCopy:
      return &m_fileCopy;
    case kSendTo:
      return &m_sendTo;
  }
  // ShowPage relies on the null for -1: on the first call there is no old page to hide.
  return nullptr;
}

BOOL CPreferencesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Each page starts from the settings as they are now.
  m_general.m_autoUpdate = g_xdSettings.autoUpdate;
  m_fileCopy.m_copyMethod = g_xdSettings.copyMethod;
  for (int i = 0; i < XdSettings::kSendToCount; ++i) m_sendTo.m_folders[i] = g_xdSettings.sendTo[i];
  m_sendTo.m_extension = g_xdSettings.pcExtension;

  m_tree.SubclassDlgItem(kTree, this);
  // Each item carries its page number as data; OnSelChanged reads it to know which page to show.
  for (int i = 0; i < kPageCount; ++i) {
    m_items[i] = m_tree.InsertItem(kPages[i].title);
    m_tree.SetItemData(m_items[i], (DWORD_PTR)i);
  }
  // The pages take the place of the placeholder control. Its rectangle comes in screen coordinates
  // and is mapped to the dialog's, since the pages are positioned as its children.
  RECT area = {};
  if (HWND placeholder = ::GetDlgItem(m_hWnd, kPageArea)) {
    ::GetWindowRect(placeholder, &area);
    ::MapWindowPoints(nullptr, m_hWnd, (POINT*)&area, 2);
  }
  // All pages are created up front and hidden. They must exist before the first selection, because
  // ShowPage shows and hides their windows.
  for (int i = 0; i < kPageCount; ++i) {
    CDialog* page = GetPage(i);
    if (!page->Create(kPageTemplates[i], this)) return TRUE;
    ::SetWindowPos(page->m_hWnd, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    page->ShowWindow(SW_HIDE);
  }
  SelectPageItem(m_startPage);
  // The tree's notice may not come when the item was already the caret.
  ShowPage(m_startPage);
  SetWindowText(CString(kCaption) + " - " + "General preferences");
  return TRUE;
}

void CPreferencesDlg::SelectPageItem(int index) {
  if (index >= 0 && index < kPageCount && m_tree.m_hWnd) m_tree.SelectItem(m_items[index]);
}

void CPreferencesDlg::OnSelChanged(NMHDR* header, LRESULT* result) {
  const NMTREEVIEWA* change = (const NMTREEVIEWA*)header;
  if (change->itemNew.hItem) ShowPage((int)m_tree.GetItemData(change->itemNew.hItem));
  *result = 0;
}

void CPreferencesDlg::ShowPage(int index) {
  if (index < 0 || index >= kPageCount) return;
  // Selecting a tree item can bring ShowPage here twice, by the tree's notice and by the direct
  // call. The second time this test skips the switch, and only the header texts are set again.
  if (index != m_page) {
    if (CDialog* old = GetPage(m_page)) old->ShowWindow(SW_HIDE);
    GetPage(index)->ShowWindow(SW_SHOW);
    m_page = index;
  }
  m_title = kPages[index].title;
  m_description = kPages[index].description;
  // The header strip is owner-drawn: invalidating it brings a WM_DRAWITEM, and DrawHeader then
  // uses the two texts just set.
  if (HWND strip = ::GetDlgItem(m_hWnd, kHeader)) ::InvalidateRect(strip, nullptr, TRUE);
}

LRESULT CPreferencesDlg::OnDrawItem(WPARAM id, LPARAM lParam) {
  const DRAWITEMSTRUCT* item = (const DRAWITEMSTRUCT*)lParam;
  // Any other control's request is left unhandled.
  if ((int)id != kHeader || !item) return FALSE;
  DrawHeader(*item);
  return TRUE;
}

void CPreferencesDlg::DrawHeader(const DRAWITEMSTRUCT& item) {
  HDC dc = item.hDC;
  RECT strip = item.rcItem;
  ::FillRect(dc, &strip, GetSysColorBrush(COLOR_BTNSHADOW));
  HFONT normal = (HFONT)::SendMessageA(m_hWnd, WM_GETFONT, 0, 0);
  LOGFONTA face = {};
  // The bold font is made from the dialog's own font, so that title and description match in face
  // and size. Without such a font the stock GUI font serves as the model, and the description is
  // drawn in it as well.
  if (!normal || !::GetObjectA(normal, sizeof face, &face)) ::GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof face, &face);
  face.lfWeight = FW_BOLD;
  HFONT bold = ::CreateFontIndirectA(&face);
  int mode = ::SetBkMode(dc, TRANSPARENT);
  RECT text = strip;
  text.left += 5;
  text.right -= 5;
  // The first font is remembered and selected again at the end; a font must not be deleted while
  // it is selected in a device context.
  HGDIOBJ old = ::SelectObject(dc, bold);
  ::DrawTextA(dc, m_title, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(dc, normal ? (HGDIOBJ)normal : GetStockObject(DEFAULT_GUI_FONT));
  ::DrawTextA(dc, m_description, -1, &text, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  ::SelectObject(dc, old);
  ::SetBkMode(dc, mode);
  ::DeleteObject(bold);
}

void CPreferencesDlg::OnOK() {
  // Each page is brought up before its fields are read, so if one refuses its contents the user is
  // looking at it, and the dialog stays open on that page.
  for (int i = 0; i < kPageCount; ++i) {
    SelectPageItem(i);
    ShowPage(i);
    if (!GetPage(i)->UpdateData(TRUE)) return;
  }
  // Reached only when every page has accepted its fields, so a refusal on the last page leaves the
  // settings untouched. The profile itself is written later, by the destructor.
  g_xdSettings.autoUpdate = m_general.m_autoUpdate;
  g_xdSettings.copyMethod = m_fileCopy.m_copyMethod;
  for (int i = 0; i < XdSettings::kSendToCount; ++i) g_xdSettings.sendTo[i] = m_sendTo.m_folders[i];
  g_xdSettings.pcExtension = m_sendTo.m_extension;
  EndDialog(IDOK);
}

void CPreferencesDlg::OnDestroy() {
  for (int i = 0; i < kPageCount; ++i)
    if (GetPage(i)->m_hWnd) GetPage(i)->DestroyWindow();
  // The tree control still exists at this point, as a parent gets WM_DESTROY before its children
  // are destroyed, so the subclassing can be undone.
  if (m_tree.m_hWnd) m_tree.UnsubclassWindow();
  m_page = -1;
}

void CPreferencesDlg::OnHelpButton() {
  // m_page indexes the table of help contexts below, and is -1 while no page is shown.
  if (m_page < 0 || m_page >= kPageCount) {
    AfxMessageBox(kNoHelp, MB_OK | MB_ICONINFORMATION);
    return;
  }
  WinHelp(kHelpContexts[m_page], HELP_CONTEXT);
}
