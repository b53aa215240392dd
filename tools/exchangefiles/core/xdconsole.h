// The MML console: a window owned by the main frame that shows the MML
// text the session logs. It has no close box, and a close only hides it;
// it goes with the frame. Its place on the screen is remembered.
#pragma once

#include "winfw.h"

// Appends the text at the end of a multi-line edit, its line feeds made
// CR LF; past 10,000 characters the first 20 lines go first.
void AppendToEdit(HWND edit, const char* text);

// The text written to a new file beside the path, which then replaces the
// path: a failed write leaves the old file as it was.
bool WriteFileReplacing(const char* path, const char* data, DWORD size);

class CMMLConsoleWnd : public CFrameWnd {
 public:
  // The window from resource 4 (menu, accelerators and icon), hidden,
  // owned by the frame.
  BOOL CreateConsole(CWnd* owner);
  // Appends the text when the console's edit exists.
  void AppendText(const char* text);
  CString GetText() const;
  void Clear();
  HWND GetEdit() const { return m_text.m_hWnd; }
  // The whole text into the file; FALSE after the error box.
  BOOL SaveTo(const char* path);

  static const char kTitle[];
  static const char kPlacement[];
  static const char kDefaultFile[];
  static const char kWriteFailed[];
  static const char kWriteFailedCaption[];
  static const int kMostText = 10000;
  static const int kCutLines = 20;
  static const int kHelpContext = 1004;

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);
  void OnClose();
  void OnDestroy();
  void OnSaveAs();
  void OnCopy();
  void OnSelectAll();
  void OnClear();
  void OnHelpConsole();

 private:
  CEdit m_text;
};
