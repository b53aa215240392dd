// The properties dialog and the multiple selection window.
#include "xdpropsdlg.h"

#include <commctrl.h>
#include <string.h>

#include "xdframe.h"
#include "xdfsobject.h"
#include "xdlisthelp.h"
#include "xdres.h"

// The texts offered as the frame's copy offers them, then handed to the clipboard.
bool PutPropertiesOnClipboard(HWND, const std::string& csv, const std::string& text) {
  COleDataSource source;
  // Half a copy is none: nothing reaches the clipboard unless both could.
  return PutTextAndCsv(csv.c_str(), text.c_str(), source) && source.SetClipboard();
}

// ---- CPropertiesDlg

const int CPropertiesDlg::kRowLabels[kRows] = {1059, 1046, 1047, 1048, 1049, 1050, 1051,
                                               1052, 1053, 1054, 1060, 1064, 1066, 1068};
const int CPropertiesDlg::kRowValues[kRows] = {1008, 1007, 1055, 1056, 1014, 1057, 1011,
                                               1032, 1013, 1058, 1061, 1065, 1067, 1069};

UINT CPropertiesDlg::KindIcon(int kind) {
  static const UINT icons[kFsTypeCount] = {138, 134, 132, 132, 150, 132, 153, 180, 161, 167, 198, 157, 185, 180, 132};
  return kind >= 0 && kind < kFsTypeCount ? icons[kind] : 0;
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
  for (int page = 0; page < m_properties.PageCount() && page < CPropertySet::kPages; ++page) {
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(m_properties.PageName(page));
    ::SendMessageA(tabs, TCM_INSERTITEMA, page, (LPARAM)&item);
  }
  ::SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
  ShowPage(0);
  CenterWindow();
  return TRUE;
}

void CPropertiesDlg::OnTabChange(NMHDR*, LRESULT* result) {
  ShowPage((int)::SendDlgItemMessageA(m_hWnd, kTabs, TCM_GETCURSEL, 0, 0));
  *result = 0;
}

void CPropertiesDlg::ShowPage(int page) {
  int count = page < m_properties.PageCount() ? m_properties.EntryCount(page) : 0;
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
  m_properties.CopyTexts(csv, text);
  PutPropertiesOnClipboard(m_hWnd, csv, text);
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
  window->m_sets = &sets;
  if (!window->LoadFrame(kMenu, WS_OVERLAPPEDWINDOW, parent)) {
    delete window;
    return nullptr;
  }
  window->m_sets = nullptr;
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
  for (int i = 0; i < m_sets->GetCount(); ++i)
    if (const CPropertySet* set = dynamic_cast<const CPropertySet*>(m_sets->GetAt(i)))
      AddRowFromText(m_list, MultiPropertiesRow(*set, names).c_str(), 0, (DWORD_PTR)i);
  return 0;
}

void CMultiPropertiesWnd::OnPaint() {
  PAINTSTRUCT paint;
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
