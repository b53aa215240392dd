// The control base: binding to a dialog item or creating the child window,
// and the default data link and notification operations.
#include "pxctrl.h"
#include "pxapp.h"

#include <string.h>

TControl::TControl(const char* className, TWin* parent, int ctrlId, long style)
    : TWin(className, parent, ctrlId), id(ctrlId) {
  wca.style |= (DWORD)style;
  TryLink();
}

TControl::TControl(const TControl& other) : TWin((HWND)0, other.createId), id(other.id) {
  oldWndProc = other.oldWndProc;
  autoDelete = other.autoDelete;
  savedPromptWin = other.savedPromptWin;
  createId = other.createId;
  hWnd = other.hWnd;
}

TControl& TControl::operator=(const TControl& other) {
  if (this != &other) {
    oldWndProc = other.oldWndProc;
    autoDelete = other.autoDelete;
    savedPromptWin = other.savedPromptWin;
    createId = other.createId;
    hWnd = other.hWnd;
    id = other.id;
  }
  return *this;
}

int TControl::TryLink() {
  if (hWnd)
    return 1;
  // The parent recorded by the constructor: Create follows it directly.
  HWND parent = wca.parent;
  if (!parent)
    return 0;
  HWND item = GetDlgItem(parent, id);
  if (!item)
    return 0;
  // An item that has an object already is taken over from it: subclassing
  // it a second time would make our procedure its own old procedure.
  TWin* holder = GetWin(item);
  if (holder && holder != this)
    holder->UnlinkWindow();
  LinkWindow(item);
  return 1;
}

int TControl::Create() {
  if (TryLink())
    return 1;
  return TWin::Create();
}

int TControl::IsControl() { return 1; }
void TControl::SetDataLink(void*, int) {}
int TControl::GetData() { return 0; }
void TControl::SetData() {}
int TControl::Owns() const { return 0; }
int TControl::NotifyCtrl(int, unsigned) { return 0; }
void TControl::NotifyClose() { SendMessageA(hWnd, WM_COMMAND, 0, 0); }
int TControl::DrawItem(DRAWITEMSTRUCT*) { return 0; }
int TControl::DeleteItem(DELETEITEMSTRUCT*) { return 0; }
int TControl::MeasureItem(MEASUREITEMSTRUCT*) { return 0; }

int TControl::ReadTextLink(char* link, int limit, int localeAware) {
  int len = limit > 0 ? limit : 0;
  char* current = new char[len + 1];
  current[0] = 0;
  GetWindowTextA(hWnd, current, len + 1);
  int changed = (localeAware ? lstrcmpA(current, link) : strcmp(current, link)) != 0;
  memcpy(link, current, strlen(current) + 1);
  delete[] current;
  return changed;
}
