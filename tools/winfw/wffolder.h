// The shell's folder browser, limited to file-system folders.
#pragma once

#include <windows.h>

#include "wfwnd.h"

class CFolderDialog {
 public:
  // The title shows above the folders; the browser opens on the initial
  // folder when one is given.
  CFolderDialog(const char* title, const char* initialFolder = nullptr, CWnd* owner = nullptr);
  // IDOK with the folder's path, IDCANCEL when cancelled, IDABORT when the
  // chosen item has no file-system path.
  INT_PTR DoModal();
  CString GetPath() const { return m_path; }

 private:
  static int CALLBACK Callback(HWND wnd, UINT message, LPARAM, LPARAM data);
  CString m_title, m_initial, m_path;
  CWnd* m_owner;
};
