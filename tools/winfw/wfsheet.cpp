// CPropertySheet and CPropertyPage over the common controls' sheet.
#include "wfsheet.h"

#include "wfapp.h"

namespace {
// The sheet being made: its callback has no other way to find it.
thread_local CPropertySheet* t_making = nullptr;
}  // namespace

// Runs a modal tabbed sheet over dialog pages. DoModal hands the system each page's template with
// the page object in lParam, and PageProc ties that object to its window when the window is
// created. From then on the sheet's notifications reach the page's OnNotify, which asks the
// virtual handlers and sets the sheet's m_applied when an apply passes. The sheet stores plain
// page pointers, so pages have to be added before DoModal and stay alive until it returns.
CPropertyPage::CPropertyPage(UINT templateId) : CDialog(templateId), m_pageTemplate(templateId) {}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND wnd, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  CPropertyPage* page = reinterpret_cast<CPropertyPage*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
  // Subclassing comes before OnInitDialog, which needs the window handle to reach the controls.
  if (!page->SubclassWindow(wnd)) return TRUE;
  return page->OnInitDialog();
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  NMHDR* header = (NMHDR*)lParam;
  if (!header) return FALSE;
  switch (header->code) {
    case PSN_SETACTIVE:
      *result = OnSetActive() ? 0 : -1;
      break;
    case PSN_KILLACTIVE:
      // TRUE keeps the sheet on this page.
      *result = OnKillActive() ? FALSE : TRUE;
      break;
    case PSN_APPLY:
      // The fields are moved and checked first, so OnApply runs only with data that passed.
      if (UpdateData(TRUE) && OnApply()) {
        if (m_sheet) m_sheet->m_applied = true;
        *result = PSNRET_NOERROR;
      } else {
        *result = PSNRET_INVALID_NOCHANGEPAGE;
      }
      break;
    case PSN_RESET:
      *result = 0;
      break;
    default:
      return CDialog::OnNotify(wParam, lParam, result);
  }
  // A dialog procedure's return value only says that the message was handled; the sheet reads the
  // answer itself from DWLP_MSGRESULT, so without this a refusal would be lost.
  SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, *result);
  return TRUE;
}

CPropertySheet::CPropertySheet(const char* caption, CWnd* parent, UINT selectPage)
    : m_caption(caption), m_parent(parent), m_startPage(selectPage) {}

void CPropertySheet::AddPage(CPropertyPage* page) {
  page->m_sheet = this;
  m_pages.push_back(page);
}

int CALLBACK CPropertySheet::SheetProc(HWND wnd, UINT message, LPARAM) {
  if (message == PSCB_INITIALIZED && t_making) t_making->m_hWnd = wnd;
  return 0;
}

INT_PTR CPropertySheet::DoModal() {
  if (m_pages.empty()) return -1;
  std::vector<PROPSHEETPAGEA> pages(m_pages.size());
  for (size_t i = 0; i < m_pages.size(); ++i) {
    PROPSHEETPAGEA& page = pages[i];
    ZeroMemory(&page, sizeof page);
    page.dwSize = sizeof page;
    page.hInstance = AfxGetResourceHandle();
    page.pszTemplate = MAKEINTRESOURCEA(m_pages[i]->m_pageTemplate);
    page.pfnDlgProc = CPropertyPage::PageProc;
    page.lParam = (LPARAM)m_pages[i];
  }
  PROPSHEETHEADERA header;
  ZeroMemory(&header, sizeof header);
  header.dwSize = sizeof header;
  // PSH_PROPSHEETPAGE makes the system read ppsp as an array of structures, not of page handles.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK;
  HWND owner = m_parent ? m_parent->m_hWnd : nullptr;
  if (!owner && AfxGetMainWnd()) owner = AfxGetMainWnd()->m_hWnd;
  header.hwndParent = owner;
  header.hInstance = AfxGetResourceHandle();
  header.pszCaption = m_caption;
  header.nPages = (UINT)pages.size();
  header.nStartPage = m_startPage < pages.size() ? m_startPage : 0;
  header.ppsp = pages.data();
  header.pfnCallback = SheetProc;
  m_applied = false;
  // The previous value is put back afterwards, so a sheet opened from a page of another leaves the
  // outer one in place.
  CPropertySheet* outer = t_making;
  t_making = this;
  INT_PTR answer = PropertySheetA(&header);
  t_making = outer;
  m_hWnd = nullptr;
  // The pages' windows are gone with the sheet.
  for (CPropertyPage* page : m_pages)
    if (page->m_hWnd) page->UnsubclassWindow();
  if (answer < 0) return -1;
  return m_applied ? IDOK : IDCANCEL;
}
