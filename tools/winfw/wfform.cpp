// The form view: a dialog template made a child window bound to the view.
#include "wfform.h"

#include "wfapp.h"

INT_PTR CALLBACK WfFormProc(HWND wnd, UINT message, WPARAM, LPARAM lParam) {
  if (message != WM_INITDIALOG) return FALSE;
  CFormView* view = reinterpret_cast<CFormView*>(lParam);
  view->SubclassWindow(wnd);
  // The frame decides where the focus goes.
  return FALSE;
}

BOOL CFormView::CreateView(CWnd* parent, UINT id, const RECT& rect) {
  if (!parent || m_hWnd) return FALSE;
  HWND wnd = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(m_templateId), parent->m_hWnd, WfFormProc,
                                (LPARAM)this);
  if (!wnd) return FALSE;
  if (!m_hWnd || !(::GetWindowLongA(wnd, GWL_STYLE) & WS_CHILD)) {
    ::DestroyWindow(wnd);
    return FALSE;
  }
  ::SetWindowLongPtrA(wnd, GWLP_ID, (LONG_PTR)id);
  ::SetWindowPos(wnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  return TRUE;
}
