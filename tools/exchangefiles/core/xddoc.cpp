// The document and the automation objects.
#include "xddoc.h"

// Answers late-bound automation clients: the document's OnInvoke hands out the window object or
// quits, and the window object's OnInvoke reads or sets the main window's visibility. The document
// keeps the application locked from its construction to its destruction. Quit and the last
// client's release both end in a WM_CLOSE to the main window, but the release does so only while
// the user has no control, a flag that SetVisible sets.
const IID IID_IXferdeskDocument = {0x21725528, 0x2CA6, 0x11D2, {0xBA, 0x6C, 0x00, 0x60, 0x08, 0xDE, 0xAC, 0x1C}};
const IID IID_IXferdeskWindow = {0x21725540, 0x2CA6, 0x11D2, {0xBA, 0x6C, 0x00, 0x60, 0x08, 0xDE, 0xAC, 0x1C}};

namespace {

HWND MainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

}  // namespace

BOOL CAutoWindow::GetVisible() {
  HWND main = MainWindow();
  return main && ::IsWindowVisible(main);
}

void CAutoWindow::SetVisible(BOOL visible) {
  HWND main = MainWindow();
  if (!main) return;
  ::ShowWindow(main, visible ? SW_SHOW : SW_HIDE);
  // OnFinalRelease of the document tests this flag; hiding the window clears it again.
  AfxOleSetUserCtrl(visible);
}

const TWfDispMember* CAutoWindow::GetDispatchMembers() const {
  static const TWfDispMember members[] = {{"Visible", kDispVisible}, {nullptr, 0}};
  return members;
}

HRESULT CAutoWindow::OnInvoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*) {
  if (id != kDispVisible) return DISP_E_MEMBERNOTFOUND;
  if (IsPropertyPut(flags)) {
    BOOL visible = FALSE;
    HRESULT got = BoolArgument(params, visible);
    if (SUCCEEDED(got)) SetVisible(visible);
    return got;
  }
  // A caller that does not want the value may pass no result.
  if (!result) return S_OK;
  result->vt = VT_BOOL;
  // VARIANT_TRUE is -1, so the BOOL cannot be copied as it is.
  result->boolVal = GetVisible() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

CXferdeskDoc::CXferdeskDoc() : CWfAutomation(IID_IXferdeskDocument), m_root(new CExchangeObject("Ravix")) {
  AfxOleLockApp();
}

CXferdeskDoc::~CXferdeskDoc() {
  delete m_root;
  AfxOleUnlockApp();
}

BOOL CXferdeskDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CXferdeskDoc::Quit() {
  SetModifiedFlag(FALSE);
  // Posted and not sent, so the client's call returns before the window closes.
  if (HWND main = MainWindow()) ::PostMessageA(main, WM_CLOSE, 0, 0);
}

const TWfDispMember* CXferdeskDoc::GetDispatchMembers() const {
  static const TWfDispMember members[] = {{"Window", kDispWindow}, {"Quit", kDispQuit}, {nullptr, 0}};
  return members;
}

HRESULT CXferdeskDoc::OnInvoke(DISPID id, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO* exception) {
  switch (id) {
    case kDispWindow:
      if (IsPropertyPut(flags)) return SetNotSupported(exception);
      if (result) {
        result->vt = VT_DISPATCH;
        // TRUE adds a reference, which the client releases with the returned variant.
        result->pdispVal = m_window.GetIDispatch(TRUE);
      }
      return S_OK;
    case kDispQuit:
      Quit();
      return S_OK;
  }
  return DISP_E_MEMBERNOTFOUND;
}

void CXferdeskDoc::OnFinalRelease() {
  if (AfxOleGetUserCtrl()) return;
  if (HWND main = MainWindow()) ::PostMessageA(main, WM_CLOSE, 0, 0);
}
