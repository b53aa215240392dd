// Property page helpers shared by the drivers.
#include "prtpage.h"

#include <commctrl.h>
#include <prsht.h>
#include <string.h>

// MAKEINTRESOURCEA packs the number into a pointer, so the overload for named templates serves
// both kinds.
int AddDriverPage(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage, int dialog, DLGPROC proc,
                  const char* title, const char* description) {
  return AddDriverPage(record, addPage, MAKEINTRESOURCEA(dialog), proc, title, description);
}

int AddDriverPage(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage, const char* dialog, DLGPROC proc,
                  const char* title, const char* description) {
  ProtocolPageRecord page;
  // Zeroed first, so that a field not set below reaches the host as 0.
  memset(&page, 0, sizeof page);
  page.size = sizeof page;
  page.instance = PrtInstance();
  page.dialog = dialog;
  page.dialogProc = proc;
  // PageChannelObject expects this same pointer back as the lParam of WM_INITDIALOG.
  page.context = (LPARAM)record;
  page.title = title;
  page.description = description;
  return addPage(record, &page);
}

// Messages that arrive before WM_INITDIALOG find the user data still 0 and get null, so callers
// must test the result. WM_DESTROY itself still gets the channel; later messages get null.
TBaseChannel* PageChannelObject(HWND page, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CommChannelRecord* record = reinterpret_cast<CommChannelRecord*>(lParam);
    TBaseChannel* channel = record ? static_cast<TBaseChannel*>(record->driverObject) : 0;
    SetWindowLongPtrA(page, DWLP_USER, (LONG_PTR)channel);
    return channel;
  }
  TBaseChannel* channel = reinterpret_cast<TBaseChannel*>(GetWindowLongPtrA(page, DWLP_USER));
  if (message == WM_DESTROY) SetWindowLongPtrA(page, DWLP_USER, 0);
  return channel;
}

UINT PageSheetCode(UINT message, LPARAM lParam) {
  return message == WM_NOTIFY && lParam ? reinterpret_cast<NMHDR*>(lParam)->code : 0;
}

// A dialog procedure answers a notification through DWLP_MSGRESULT; the TRUE only says that the
// message was handled.
INT_PTR PageHandled(HWND page) {
  SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
  return TRUE;
}

bool PageHelpMessage(HWND page, HWND owner, UINT message, LPARAM lParam, DWORD context) {
  if (message == WM_HELP) {
    // With a context of 0, plain F1 opens nothing on this path; the page's topic comes from
    // PSN_HELP below.
    PrtHelpRequest(owner, reinterpret_cast<const HELPINFO*>(lParam), 0);
    SetWindowLongPtrA(page, DWLP_MSGRESULT, TRUE);
    return true;
  }
  if (PageSheetCode(message, lParam) == (UINT)PSN_HELP) {
    PrtHelpContext(owner, context);
    return true;
  }
  return false;
}
