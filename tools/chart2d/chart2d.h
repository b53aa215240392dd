// The class library's wrapper of a chart window: a window of the class
// "OlectraChart2D" with its chart attached.
#pragma once

#include "winfw.h"
#include "xrt.h"

class CChart2D : public CWnd {
 public:
  ~CChart2D() override;
  // 1 when the window was made and its chart attached, else 0.
  BOOL Create(const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  XrtHandle GetChart() const { return m_chart; }
  BOOL DestroyWindow() override;

 private:
  XrtHandle m_chart = nullptr;
};
