// Command-line parsing.
#include "wfcmdline.h"

#include <windows.h>
#include <shellapi.h>

#include <vector>

// The line is widened first because the system's splitter takes only wide text; each argument is
// then turned back to ANSI and passed to ParseParam, which records it in the object. Flags and the
// file name may come in either order, so the choice of FileNothing waits for the last argument.
void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL last) {
  if (flag) {
    if (lstrcmpiA(param, "p") == 0) {
      m_nShellCommand = FilePrint;
    } else if (lstrcmpiA(param, "Embedding") == 0) {
      m_bRunEmbedded = TRUE;
      m_bShowSplash = FALSE;
    } else if (lstrcmpiA(param, "Automation") == 0) {
      m_bRunAutomated = TRUE;
      m_bShowSplash = FALSE;
    }
  } else if (m_strFileName.IsEmpty()) {
    m_strFileName = param;
    // A "p" flag seen earlier stays in force: "/p a.txt" ends as FilePrint with the name a.txt.
    if (m_nShellCommand == FileNew) m_nShellCommand = FileOpen;
  }
  // A program started for automation makes no document of its own.
  if (last && m_nShellCommand == FileNew && (m_bRunEmbedded || m_bRunAutomated)) m_nShellCommand = FileNothing;
}

void WfParseCommandLine(CCommandLineInfo& info, const char* commandLine) {
  int wideLength = MultiByteToWideChar(CP_ACP, 0, commandLine ? commandLine : "", -1, nullptr, 0);
  std::vector<WCHAR> wide(wideLength > 0 ? wideLength : 1);
  MultiByteToWideChar(CP_ACP, 0, commandLine ? commandLine : "", -1, wide.data(), (int)wide.size());
  int count = 0;
  // An empty line would be read as the program's own path.
  LPWSTR* args = wide[0] ? CommandLineToArgvW(wide.data(), &count) : nullptr;
  // Index 0 is the program's name. With no further arguments ParseParam is not called and the
  // object keeps its defaults.
  for (int i = 1; i < count; ++i) {
    int length = WideCharToMultiByte(CP_ACP, 0, args[i], -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> arg(length > 0 ? length : 1);
    WideCharToMultiByte(CP_ACP, 0, args[i], -1, arg.data(), (int)arg.size(), nullptr, nullptr);
    const char* text = arg.data();
    BOOL flag = text[0] == '-' || text[0] == '/';
    info.ParseParam(flag ? text + 1 : text, flag, i == count - 1);
  }
  if (args) LocalFree(args);
}
