// What the console's and the terminal's tests read back: the console's
// pane and a file's whole text.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ivconsole.h"

inline std::string PaneText(IConsoleWnd* console) {
  HWND edit = static_cast<CConsole2*>(console)->Edit();
  int length = GetWindowTextLengthA(edit);
  std::string text(length + 1, '\0');
  GetWindowTextA(edit, &text[0], length + 1);
  text.resize(length);
  return text;
}

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}
