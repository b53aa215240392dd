// The shell's tests of the main frame: a folder of the test's own with the
// printout model files the frame checks (all, or all but some), and the
// frame loaded in it so that the check finds what the test put there.
#pragma once

#include <windows.h>

#include <cstring>
#include <set>
#include <string>

#include "lmframe.h"
#include "pxtest_dir.h"

// The folder with empty model files of the given names left out.
inline std::string ModelFolder(const char* stem, const std::set<std::string>& without = {}) {
  std::string folder = NewTestFolder(stem);
  for (const char* file : kPpmFiles) {
    std::string name = file + 2;  // past ".\"
    if (without.count(name)) continue;
    HANDLE handle = CreateFileA((folder + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  return folder;
}

// Runs the step with the folder as the current one.
template <class Step>
auto InFolder(const std::string& folder, Step step) {
  char previous[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof previous, previous);
  SetCurrentDirectoryA(folder.c_str());
  struct TBack {
    const char* path;
    ~TBack() { SetCurrentDirectoryA(path); }
  } back{previous};
  return step();
}

// The frame loaded where every model is present.
inline BOOL LoadFrameWithModels(CMainFrame& frame) {
  static std::string folder = ModelFolder("lmframe");
  return InFolder(folder, [&] { return frame.LoadMainFrame(); });
}

// The splash: the dialog of this process captioned "RavixTool".
inline HWND FindSplash() {
  struct TSearch {
    HWND found = nullptr;
    static BOOL CALLBACK Visit(HWND wnd, LPARAM arg) {
      char cls[32] = "", title[64] = "";
      GetClassNameA(wnd, cls, sizeof cls);
      GetWindowTextA(wnd, title, sizeof title);
      DWORD process = 0;
      GetWindowThreadProcessId(wnd, &process);
      if (process != GetCurrentProcessId() || strcmp(cls, "#32770") || strcmp(title, "RavixTool")) return TRUE;
      ((TSearch*)arg)->found = wnd;
      return FALSE;
    }
  } search;
  EnumWindows(TSearch::Visit, (LPARAM)&search);
  return search.found;
}

