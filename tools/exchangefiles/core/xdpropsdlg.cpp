// The properties dialog and the multiple selection window.
#include "xdpropsdlg.h"

#include <commctrl.h>

#include "xdframe.h"
#include "xdfsobject.h"
#include "xdlisthelp.h"
#include "xdres.h"
#include "xdselect.h"

// The texts offered as the frame's copy offers them, then handed to the
// clipboard; half a copy is none.
bool PutPropertiesOnClipboard(const std::string& csv, const std::string& text) {
  COleDataSource source;
  return PutTextAndCsv(csv.c_str(), text.c_str(), source) && source.SetClipboard();
}

// ---- CPropertiesDlg

const int CPropertiesDlg::kRowLabels[kRows] = {1059, 1046, 1047, 1048, 1049, 1050, 1051,
                                               1052, 1053, 1054, 1060, 1064, 1066, 1068};
// Runs parallel to kRowLabels: the same index gives one row's two controls, so row 0 pairs label
// 1059 with value 1008. The ids are not consecutive, so a row's controls can only be found through
// both tables.
const int CPropertiesDlg::kRowValues[kRows] = {1008, 1007, 1055, 1056, 1014, 1057, 1011,
                                               1032, 1013, 1058, 1061, 1065, 1067, 1069};

UINT CPropertiesDlg::KindIcon(int kind) {
  // The range is checked before the table is indexed; for 0 OnInitDialog leaves the icon control
  // untouched.
  return kind >= 0 && kind < kFsTypeCount ? kKindIcons[kind] : 0;
}

BEGIN_MESSAGE_MAP(CPropertiesDlg, CDialog)
  ON_NOTIFY(TCN_SELCHANGE, kTabs, OnTabChange)
  ON_BN_CLICKED(kCopy, OnCopy)
  ON_BN_CLICKED(kHelp, OnHelpButton)
END_MESSAGE_MAP()

BOOL CPropertiesDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_nIDHelp = kHelpContext;
  SetWindowText(CString(m_properties.Name().Text() ? m_properties.Name().Text() : "") + " " + "Properties");
  SetDlgItemText(kLocationLabel, "Location:");
  SetDlgItemText(kTypeLabel, "Type:");
  SetDlgItemText(kName, m_properties.Name().Text() ? m_properties.Name().Text() : "");
  SetDlgItemText(kLocation, m_properties.Location().Text() ? m_properties.Location().Text() : "");
  SetDlgItemText(kType, m_properties.Type().Text() ? m_properties.Type().Text() : "");
  if (UINT icon = KindIcon(m_properties.Kind()))
    ::SendDlgItemMessageA(m_hWnd, kIcon, STM_SETICON,
                          (WPARAM)LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(icon)), 0);
  HWND tabs = ::GetDlgItem(m_hWnd, kTabs);
  // PageCount counts the successful SetPageName calls, not distinct pages, so the second bound
  // keeps PageName from answering null.
  for (int page = 0; page < m_properties.PageCount() && page < CPropertySet::kPages; ++page) {
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(m_properties.PageName(page));
    ::SendMessageA(tabs, TCM_INSERTITEMA, page, (LPARAM)&item);
  }
  ::SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
  // TCM_SETCURSEL sends no TCN_SELCHANGE, so the first page has to be filled in here.
  ShowPage(0);
  CenterWindow();
  // The focus on Close, not on the name's text.
  ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
  // FALSE stops the dialog manager from setting its own default focus over the one just set.
  return FALSE;
}

void CPropertiesDlg::OnTabChange(NMHDR*, LRESULT* result) {
  ShowPage((int)::SendDlgItemMessageA(m_hWnd, kTabs, TCM_GETCURSEL, 0, 0));
  *result = 0;
}

void CPropertiesDlg::ShowPage(int page) {
  // A set without pages gives 0, and a tab index of -1 gives EntryCount's -1; either way no row
  // counts as shown and all are blanked and disabled.
  int count = page < m_properties.PageCount() ? m_properties.EntryCount(page) : 0;
  // Every row is rewritten, not just the filled ones, so nothing of the previous tab stays behind.
  // Entries past the fourteenth get no row here, though CopyTexts still includes them.
  for (int row = 0; row < kRows; ++row) {
    KqString name, value;
    bool shown = row < count;
    if (shown) m_properties.GetEntry(page, row, name, value);
    SetDlgItemText(kRowLabels[row], name.Text() ? name.Text() : "");
    SetDlgItemText(kRowValues[row], value.Text() ? value.Text() : "");
    ::EnableWindow(::GetDlgItem(m_hWnd, kRowLabels[row]), shown);
    ::EnableWindow(::GetDlgItem(m_hWnd, kRowValues[row]), shown);
  }
}

void CPropertiesDlg::OnCopy() {
  std::string csv, text;
  // Copies the entries of all named pages, not only the tab in view, and restarts the set's walk.
  m_properties.CopyTexts(csv, text);
  PutPropertiesOnClipboard(csv, text);
}

// ---- CMultiPropertiesWnd

const char CMultiPropertiesWnd::kTitle[] = "Multiple selection properties";

BEGIN_MESSAGE_MAP(CMultiPropertiesWnd, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_COMMAND(ID_MULTIPROPS_COPY, OnEditCopy)
END_MESSAGE_MAP()

CMultiPropertiesWnd* CMultiPropertiesWnd::Open(const CObjList& sets, CWnd* parent) {
  CMultiPropertiesWnd* window = new CMultiPropertiesWnd;
  // Set before LoadFrame because the window's creation runs OnCreate, which reads the sets to fill
  // the list.
  window->m_sets = &sets;
  if (!window->LoadFrame(kMenu, WS_OVERLAPPEDWINDOW, parent)) {
    delete window;
    return nullptr;
  }
  // The list was filled during LoadFrame, so the pointer is dropped and the caller's sets need not
  // outlive this call.
  window->m_sets = nullptr;
  // From here the window deletes itself in PostNcDestroy; until here a failure leaves the deleting
  // to Open, so the object is never deleted twice.
  window->m_owned = true;
  window->SetWindowText(kTitle);
  window->ShowWindow(SW_SHOW);
  return window;
}

int CMultiPropertiesWnd::OnCreate(LPCREATESTRUCT create) {
  if (CFrameWnd::OnCreate(create) == -1) return -1;
  RECT client;
  GetClientRect(&client);
  if (!m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, client, this, kList)) return -1;
  if (!m_sets) return 0;
  std::vector<KqString> names;
  InsertColumnsFromHeader(m_list, MultiPropertiesHeader(*m_sets, names).c_str());
  // Each row goes in at index 0 and pushes the earlier ones down: sets A, B, C show as C, B, A.
  // The item data keeps the set's index in the list.
  for (int i = 0; i < m_sets->GetCount(); ++i)
    if (const CPropertySet* set = dynamic_cast<const CPropertySet*>(m_sets->GetAt(i)))
      AddRowFromText(m_list, MultiPropertiesRow(*set, names).c_str(), 0, (DWORD_PTR)i);
  // Each column as wide as its widest text or its header.
  for (int column = 0; column < m_list.GetColumnCount(); ++column) {
    CString heading = m_list.GetColumnHeading(column);
    // LVSCW_AUTOSIZE measures the items only, so the heading is measured apart, with 16 pixels of
    // margin. A 60 pixel heading needs 76; a column autosized to 50 is then widened to 76.
    int header = (int)m_list.SendMessage(LVM_GETSTRINGWIDTHA, 0, (LPARAM)(const char*)heading) + 16;
    m_list.SetColumnWidth(column, LVSCW_AUTOSIZE);
    if (m_list.GetColumnWidth(column) < header) m_list.SetColumnWidth(column, header);
  }
  return 0;
}

void CMultiPropertiesWnd::OnPaint() {
  PAINTSTRUCT paint;
  // The empty BeginPaint and EndPaint pair validates the window; without it WM_PAINT would keep
  // coming.
  BeginPaint(m_hWnd, &paint);
  EndPaint(m_hWnd, &paint);
  RECT client;
  GetClientRect(&client);
  if (m_list.m_hWnd)
    m_list.MoveWindow(client.left, client.top, client.right - client.left, client.bottom - client.top);
}

void CMultiPropertiesWnd::OnEditCopy() { AfxMessageBox("Nooo, not yet!", MB_OK); }

void CMultiPropertiesWnd::PostNcDestroy() {
  CFrameWnd::PostNcDestroy();
  // A window that failed while it was made is deleted by Open.
  if (m_owned) delete this;
}
