// CFileRemover: the commands that take a result file off the I/O group.
#include "lmremover.h"

#include "lmframe.h"
#include "lmshell.h"

CFileRemover::CFileRemover() {
  CRavixtApp* app = CRavixtApp::Instance();
  m_link = app ? app->m_link : nullptr;
  m_mainWindow = app ? app->m_frame.m_hWnd : nullptr;
}

CFileRemover::CFileRemover(CExchangeLink& link, HWND mainWindow) : m_link(&link), m_mainWindow(mainWindow) {}

void CFileRemover::Fail(const CString& message, const CString& description) {
  CString number;
  number.Format("%d:  ", ++m_failures);
  m_messages += number + message;
  m_descriptions += number + description + "\n";
  m_error = CErrorInfo(m_messages, m_descriptions);
  m_result = 0;
}

void CFileRemover::Fail(const CString& message) { Fail(message, m_link->GetErrorText()); }

// Until the main window hears that the source is idle, or the time is up;
// everything else is handled meanwhile.
void CFileRemover::WaitForIdle(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    // One look at the queue: the idle message may come between two looks.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_LINK_IDLE && (!m_mainWindow || msg.hwnd == m_mainWindow)) return;
      if (msg.message == WM_QUIT) {
        PostQuitMessage((int)msg.wParam);
        return;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else {
      DWORD spent = GetTickCount() - start;
      if (spent >= ms) return;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
    }
    if (GetTickCount() - start >= ms) return;
  }
}

int CFileRemover::RemoveFile(const char* fileName, int cp, int spg) {
  m_messages.Empty();
  m_descriptions.Empty();
  m_failures = 0;
  m_result = 1;
  if (!m_link) {
    m_error = CErrorInfo("", CExchangeLink::ErrorText(LINK_NO_CHANNEL));
    return 0;
  }
  CExchangeLink& link = *m_link;
  CString name(fileName);
  name.MakeUpper();

  // The AF device that holds the file lets it go.
  CFileDateReader devices;
  if (link.SendCommandAndRead("IOAFP:IO1=ALL;", &devices, 0, 1)) {
    Fail("Could not list alphanumerical file device data.\n");
  } else {
    for (const CFileDateEntry& row : devices.m_entries) {
      if (row.m_file != name) continue;
      if (!row.m_io.IsEmpty() && link.SendCommandExpectExecuted("IOIOR:IO=" + row.m_io + ";", 0, 0))
        Fail("Could not remove alphanumerical device " + row.m_io + ".\n");
      break;
    }
  }
  link.Wait(1000);

  CPrintoutTextReader infinite;
  if (link.SendCommandAndRead("IOIFR:FILE=" + name + ";", &infinite, 0, 0) ||
      infinite.m_text.Find("NOT EXECUTED") >= 0)
    Fail("Could not remove infinite sequential file " + name + ".\n");
  WaitForIdle(kIdleWaitMs);

  CPrintoutTextReader destination;
  int result = link.SendCommandAndRead("INFDR:FILE=" + name + ",DEST=" + (cp ? "CPSTAT;" : "DCSSTAT;"),
                                       &destination, 0, 0);
  if (!result && destination.m_text.Find("DESTINATION BUSY") >= 0) {
    // A busy destination stays; the FPU file is ended instead.
    CPrintoutTextReader ended;
    result = link.SendCommandAndRead("INFUE:FILE=" + name, &ended, 0, 0);
    if (result || ended.m_text.Find("NOT EXECUTED") >= 0 || ended.m_text.Find("FILE REMOVAL RESULT") < 0 ||
        ended.m_text.Find(name) < 0 || ended.m_text.Find("EXECUTED") < 0)
      Fail("Could not remove file " + name + " in FPU.\n");
  } else if (result || destination.m_text.Find("NOT EXECUTED") >= 0) {
    Fail("Could not remove file " + name + " in FPU.\n");
  }

  CString subMode;
  subMode.Format("INMCT:SPG=%d;", spg);
  if (link.SendCommand(subMode)) {
    m_error = CErrorInfo("Could not enter subcommand mode. File " + name + " is not removed", link.GetErrorText());
    return 0;
  }

  CPrintoutTextReader removal;
  if (link.SendCommandTwiceAndRead("INFIR:FILE=" + name + ";", &removal, 0, 0) ||
      removal.m_text.Find("NOT EXECUTED") >= 0) {
    Fail("Could not remove file " + name + ".\n");
  } else {
    // The file is gone when the exchange no longer knows it: attributes
    // that can still be read mean that it stayed.
    link.Wait(2000);
    link.SendCommand(subMode);
    CFileAttributesReader attributes;
    int check = link.SendCommandAndRead("INFIP:FILE=" + name + ";", &attributes, 1, 1);
    if (check == LINK_OK)
      Fail("Could not remove file " + name + ".\n", "The file is still on the I/O group.");
    else if (check != LINK_NOT_ACCEPTED)
      Fail("Could not find out if the file " + name + " was removed.\n");
  }

  link.SendCommandExpectExecuted("END;", 1, 0);
  link.Release();
  return m_result;
}
