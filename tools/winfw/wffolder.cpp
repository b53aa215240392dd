// The folder browser.
#include "wffolder.h"

#include <shlobj.h>

#include "wfapp.h"

// Runs the shell's folder browser: DoModal hands it this object, the callback selects the initial
// folder once the browser is initialized, and the chosen item is turned into a path.
CFolderDialog::CFolderDialog(const char* title, const char* initialFolder, CWnd* owner)
    : m_title(title ? title : ""), m_initial(initialFolder ? initialFolder : ""), m_owner(owner) {}

int CALLBACK CFolderDialog::Callback(HWND wnd, UINT message, LPARAM, LPARAM data) {
  const CFolderDialog* dialog = (const CFolderDialog*)data;
  if (message == BFFM_INITIALIZED && !dialog->m_initial.IsEmpty())
    ::SendMessageA(wnd, BFFM_SETSELECTIONA, TRUE, (LPARAM)(const char*)dialog->m_initial);
  return 0;
}

INT_PTR CFolderDialog::DoModal() {
  char display[MAX_PATH] = "";
  BROWSEINFOA info = {};
  info.hwndOwner = m_owner ? m_owner->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
  info.pszDisplayName = display;
  info.lpszTitle = m_title;
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = Callback;
  info.lParam = (LPARAM)this;
  // Emptied first, so that a cancelled or failed run does not leave the previous path behind.
  m_path.Empty();
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  if (!chosen) return IDCANCEL;
  char path[MAX_PATH] = "";
  BOOL isFolder = SHGetPathFromIDListA(chosen, path) && path[0];
  // The shell allocated this list and the caller must free it, on success and failure alike.
  CoTaskMemFree(chosen);
  if (!isFolder) return IDABORT;
  m_path = path;
  return IDOK;
}
