// The open dialog.
#include "dialogs.h"

#include <commdlg.h>

#include <algorithm>

AnsiString DialogFilter(const AnsiString& filter) {
  AnsiString text = filter;
  std::replace(text.begin(), text.end(), '|', '\0');
  text.append(2, '\0');
  return text;
}

bool RunFileDialog(bool save, HWND owner, const AnsiString& filter, const AnsiString& title,
                   const AnsiString& initialDir, const AnsiString& defaultExt, DWORD flags, AnsiString& fileName) {
  char name[MAX_PATH] = "";
  lstrcpynA(name, fileName.c_str(), sizeof name);
  AnsiString zeros = DialogFilter(filter);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = filter.empty() ? nullptr : zeros.c_str();
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
  ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  ofn.Flags = flags;
  if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
  fileName = name;
  return true;
}

bool TOpenDialog::Execute(HWND owner) {
  return RunFileDialog(false, owner, Filter, Title, InitialDir, AnsiString(),
                       OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER, FileName);
}
