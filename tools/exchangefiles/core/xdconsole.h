// The MML console: a window owned by the main frame that shows the MML
// text the session logs. Closing it only hides it; it goes with the frame.
#pragma once

#include "winfw.h"

class CMMLConsoleWnd : public CFrameWnd {
 public:
  // The window from resource 4 (menu and icon), hidden, owned by the frame.
  BOOL CreateConsole(CWnd* owner);
  // Appends the text at the end, its line feeds made CR LF for the control.
  void AppendText(const char* text);
  CString GetText() const;
  void Clear();

  static const char kTitle[];
  static const int kMostText = 10000;
  static const int kCutLines = 20;

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);
  void OnClose();
  void OnClear();

 private:
  CEdit m_text;
};
