/*
 * Creates a window together with its chart and ends both, window first, also from the destructor;
 * if attaching fails the chart is destroyed and Create returns 0.
 */
#include "chart2d.h"

CChart2D::~CChart2D() { DestroyWindow(); }

BOOL CChart2D::Create(const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CWnd::CreateEx(0, XrtWindowClass(), title ? title : "", style, rect, parent, id)) return 0;
  m_chart = XrtCreate();
  if (!XrtAttachWindow(m_chart, m_hWnd)) {
    XrtDestroy(m_chart);
    m_chart = nullptr;
    return 0;
  }
  return 1;
}

BOOL CChart2D::DestroyWindow() {
  BOOL done = m_hWnd ? CWnd::DestroyWindow() : FALSE;
  if (m_chart) XrtDestroy(m_chart);
  m_chart = nullptr;
  return done;
}
