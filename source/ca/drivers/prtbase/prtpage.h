// What every driver's property pages share: the page record handed to the
// host, the channel object a page works on, and the answers to the sheet.
#pragma once

#include <windows.h>
#include <string.h>

#include "prtbase.h"

// Hands one page (dialog resource number) to the host's add-page callback,
// with the start-up record as the page's context.
int AddDriverPage(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage, int dialog, DLGPROC proc,
                  const char* title, const char* description);
// The same with a named dialog template.
int AddDriverPage(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage, const char* dialog, DLGPROC proc,
                  const char* title, const char* description);

// The page's channel object: taken from the start-up record at
// WM_INITDIALOG and kept in the dialog's user data; cleared at WM_DESTROY.
TBaseChannel* PageChannelObject(HWND page, UINT message, LPARAM lParam);
template <class T>
T* PageChannelAs(HWND page, UINT message, LPARAM lParam) {
  return static_cast<T*>(PageChannelObject(page, message, lParam));
}

// The notification code of a sheet message; 0 for other messages.
UINT PageSheetCode(UINT message, LPARAM lParam);
// A notification answered without objection.
INT_PTR PageHandled(HWND page);
// The sheet's help button opens the page's topic, and help on a control
// its pop-up, in the driver's help file owned by the application window.
// True when the message was help (answered).
bool PageHelpMessage(HWND page, HWND owner, UINT message, LPARAM lParam, DWORD context);

// A text field read whole into a fixed record field, the rest zeroed.
template <size_t N>
void PageReadText(HWND page, int id, char (&field)[N]) {
  memset(field, 0, N);
  GetDlgItemTextA(page, id, field, (int)N);
}
// A text field filled, holding at most limit characters.
inline void PageSetText(HWND page, int id, const char* text, int limit) {
  SendDlgItemMessageA(page, id, EM_LIMITTEXT, limit, 0);
  SetDlgItemTextA(page, id, text);
}
