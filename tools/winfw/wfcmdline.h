// The command line of a program of the library: each argument that begins
// with "-" or "/" is a flag (given without that character), the first other
// argument the file to open, and the shell command what the program does
// with it (a new document, open, print), or nothing when it was started for
// automation.
#pragma once

#include "wfstring.h"

class CCommandLineInfo {
 public:
  enum { FileNew, FileOpen, FilePrint, FileNothing = -1 } m_nShellCommand = FileNew;
  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;   // "/Embedding": started by COM
  BOOL m_bRunAutomated = FALSE;  // "/Automation"
  CString m_strFileName;

  virtual ~CCommandLineInfo() {}
  // One argument; last is set for the last one. "p" prints the file,
  // "Embedding" and "Automation" (in any case) start without a document;
  // other flags are left to a derived class.
  virtual void ParseParam(const char* param, BOOL flag, BOOL last);
};

// Splits a whole command line as the system does (quotes keep blanks; the
// program's name comes first and is left out) and hands each argument to
// the object.
void WfParseCommandLine(CCommandLineInfo& info, const char* commandLine);
