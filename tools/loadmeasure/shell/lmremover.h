// The removal of a measurement's result file from the I/O group: the AF
// device that holds it, its infinite-file attribute, its FPU destination
// and the file itself, each by its own command. Every refusal is numbered
// into one error report; only a sub-mode that cannot be entered ends the
// removal early.
#pragma once

#include <windows.h>

#include "lmerror.h"
#include "lmlink.h"
#include "winfw.h"

class CFileRemover {
 public:
  // The program's link and main window.
  CFileRemover();
  CFileRemover(CExchangeLink& link, HWND mainWindow);

  // cp 1: a CP load result (destination "CPSTAT"), 0: an SP one
  // ("DCSSTAT"); the file is removed in the sub-mode of the SPG. 1 when
  // every step succeeded.
  int RemoveFile(const char* fileName, int cp, int spg);
  CErrorInfo GetErrorInfo() const { return m_error; }

  // How long the removal waits for the source to go idle after the
  // infinite file was made an ordinary one.
  static const DWORD kIdleWaitMs = 16000;

 private:
  void Fail(const CString& message, const CString& description);
  void Fail(const CString& message);
  void WaitForIdle(DWORD ms);

  CExchangeLink* m_link;
  HWND m_mainWindow;
  CErrorInfo m_error;
  CString m_messages, m_descriptions;
  int m_failures = 0;
  int m_result = 1;
};
