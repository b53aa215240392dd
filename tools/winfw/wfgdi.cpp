// Device contexts and the font and print dialogs.
#include "wfgdi.h"

#include "wfapp.h"

// Wraps device contexts around one ownership flag that decides whether destruction deletes the
// handle, and fills the system structures behind the font and print dialogs. Attach borrows a
// handle, AttachOwned goes through Attach and then claims it, and Detach gives it up. The client
// and paint contexts borrow theirs and detach before the base destructor runs, because those
// handles go back through ReleaseDC or EndPaint and not DeleteDC.
CDC::~CDC() {
  if (m_owned) DeleteDC();
}

BOOL CDC::CreateDC(const char* driver, const char* device, const char* output, const DEVMODEA* mode) {
  return AttachOwned(::CreateDCA(driver, device, output, mode));
}

BOOL CDC::AttachOwned(HDC dc) {
  if (!Attach(dc)) return FALSE;
  // Set after Attach, which clears the flag.
  m_owned = true;
  return TRUE;
}

BOOL CDC::Attach(HDC dc) {
  // A second handle is refused, so the one already held is not lost.
  if (!dc || m_hDC) return FALSE;
  m_hDC = dc;
  m_owned = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  m_owned = false;
  return dc;
}

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  BOOL ok = ::DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_owned = false;
  return ok;
}

int CDC::StartDoc(const char* docName) {
  DOCINFOA info = {};
  info.cbSize = sizeof info;
  info.lpszDocName = docName;
  return ::StartDocA(m_hDC, &info);
}

CClientDC::CClientDC(CWnd* wnd) : m_wnd(wnd ? wnd->m_hWnd : nullptr) { Attach(::GetDC(m_wnd)); }

CClientDC::~CClientDC() {
  if (HDC dc = Detach()) ::ReleaseDC(m_wnd, dc);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_wnd(wnd->m_hWnd) { Attach(::BeginPaint(m_wnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  Detach();
  ::EndPaint(m_wnd, &m_ps);
}

namespace {
HWND OwnerOf(CWnd* parent) {
  if (parent) return parent->m_hWnd;
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}
}  // namespace

CFontDialog::CFontDialog(const LOGFONTA* initial, DWORD flags, CWnd* parent) {
  ZeroMemory(&m_cf, sizeof m_cf);
  ZeroMemory(&m_lf, sizeof m_lf);
  m_cf.lStructSize = sizeof m_cf;
  m_cf.hwndOwner = OwnerOf(parent);
  // ChooseFont writes the choice through this pointer into m_lf, which GetCurrentFont copies out.
  m_cf.lpLogFont = &m_lf;
  m_cf.Flags = flags;
  if (initial) {
    m_lf = *initial;
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
}

INT_PTR CFontDialog::DoModal() { return ChooseFontA(&m_cf) ? IDOK : IDCANCEL; }

CPrintDialog::CPrintDialog(BOOL printSetupOnly, DWORD flags, CWnd* parent) {
  ZeroMemory(&m_pd, sizeof m_pd);
  m_pd.lStructSize = sizeof m_pd;
  m_pd.hwndOwner = OwnerOf(parent);
  m_pd.Flags = flags | PD_RETURNDC | (printSetupOnly ? PD_PRINTSETUP : 0);
  m_pd.nCopies = 1;
}

CPrintDialog::~CPrintDialog() {
  // The dialog allocates these global blocks and leaves freeing them to its caller.
  if (m_pd.hDevMode) GlobalFree(m_pd.hDevMode);
  if (m_pd.hDevNames) GlobalFree(m_pd.hDevNames);
}

INT_PTR CPrintDialog::DoModal() { return PrintDlgA(&m_pd) ? IDOK : IDCANCEL; }

int CPrintDialog::GetOrientation() const {
  int orientation = DMORIENT_PORTRAIT;
  if (m_pd.hDevMode)
    if (DEVMODEA* mode = (DEVMODEA*)GlobalLock(m_pd.hDevMode)) {
      // dmOrientation means something only when its dmFields bit is set; otherwise portrait
      // stands.
      if (mode->dmFields & DM_ORIENTATION) orientation = mode->dmOrientation;
      GlobalUnlock(m_pd.hDevMode);
    }
  return orientation;
}
