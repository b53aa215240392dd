// A view that is a dialog template's controls: the template is a child
// window's (WS_CHILD, no caption or frame), made a child of the frame that
// shows the view.
#pragma once

#include <windows.h>

#include "wfviews.h"

class CFormView : public CView {
 public:
  explicit CFormView(UINT templateId) : m_templateId(templateId) {}
  // FALSE when the template cannot be made, or is not a child's.
  BOOL CreateView(CWnd* parent, UINT id, const RECT& rect) override;
  UINT GetTemplateId() const { return m_templateId; }

 private:
  friend INT_PTR CALLBACK WfFormProc(HWND, UINT, WPARAM, LPARAM);
  UINT m_templateId;
};

// The dialog procedure of a form view: it binds the window to its object.
INT_PTR CALLBACK WfFormProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam);
