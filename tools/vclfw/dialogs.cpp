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

bool TOpenDialog::Execute(HWND owner) {
  char name[MAX_PATH] = "";
  lstrcpynA(name, FileName.c_str(), sizeof name);
  AnsiString filter = DialogFilter(Filter);
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = Title.empty() ? nullptr : Title.c_str();
  ofn.lpstrInitialDir = InitialDir.empty() ? nullptr : InitialDir.c_str();
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER;
  if (!GetOpenFileNameA(&ofn)) return false;
  FileName = name;
  return true;
}
