// The message window of the configuration utility.
#include "errorwin.h"

#include <stdio.h>

#include "configdlg.h"
#include "pxapp.h"

// Collects the pages' messages in a list box and shows them when asked. Make() creates the window
// and its list and must succeed before messages are added; Add() fills it while hidden and
// ShowMessages() brings it up. Closed() tells the owner first and then destroys the window.
TErrorListBox::TErrorListBox(TErrorWin* owner, int id)
    : TListBox(owner, id, WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT | LBS_NOTIFY), window(owner), font(nullptr) {}

TErrorListBox::~TErrorListBox() {
  if (font) DeleteObject(font);
}

// Needs the list's window, so it follows Create(). If the font cannot be made, the list keeps the
// one it has.
void TErrorListBox::UseFont() {
  if (!font) font = CreateFontA(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  if (font) SendMessageA(hWnd, WM_SETFONT, (WPARAM)font, 0);
}

int TErrorListBox::Key(TMsg& msg) {
  if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
    // Posted, so that Key() returns before the window and this list go.
    PostMessageA(window->Handle(), WM_CLOSE, 0, 0);
    return 1;
  }
  return TListBox::Key(msg);
}

TErrorWin::TErrorWin(TErrorWinOwner* owner, HWND mainWindow)
    : TWin("ErrorWindow", nullptr, 0), owner(owner), mainWindow(mainWindow), list(nullptr), errorFlag(0) {
  HINSTANCE instance = TApp::TheApp ? TApp::TheApp->Handle() : GetModuleHandleA(nullptr);
  wca.wc.hInstance = instance;
  wca.wc.hIcon = (HICON)LoadImageA(instance, MAKEINTRESOURCEA(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE);
  wca.wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
  wca.title = CFG_TITLE;
  wca.style = WS_OVERLAPPEDWINDOW;
  // Without a main window these bounds stand in, giving a 400 by 150 window at 60, 120.
  RECT main = {0, 0, 400, 300};
  if (mainWindow) GetWindowRect(mainWindow, &main);
  wca.x = main.left + 60;
  wca.y = main.top + 120;
  wca.cx = main.right - main.left;
  wca.cy = (main.bottom - main.top) / 2;
}

int TErrorWin::Make() {
  if (!Create()) return 0;
  HINSTANCE instance = wca.wc.hInstance;
  HICON small = (HICON)LoadImageA(instance, MAKEINTRESOURCEA(2), IMAGE_ICON, 16, 16, 0);
  if (small) SendMessageA(hWnd, WM_SETICON, ICON_SMALL, (LPARAM)small);
  list = new TErrorListBox(this, ListId);
  if (!list || !list->Create()) return 0;
  list->UseFont();
  // Sized() does nothing until the list has a window, so the first fit is made here.
  TRect client = ClientRect();
  list->MoveWin(client);
  return 1;
}

void TErrorWin::Add(const char* pageTitle, const char* text, int error) {
  char line[4096];
  snprintf(line, sizeof line, "%s:  %s", pageTitle ? pageTitle : "", text ? text : "");
  lines.push_back(line);
  // Never cleared: one error among warnings makes the title "Errors" and keeps Commit() from
  // ending the program.
  if (error) errorFlag = 1;
  if (list) SendMessageA(list->Handle(), LB_ADDSTRING, 0, (LPARAM)line);
}

void TErrorWin::ShowMessages() {
  char title[256];
  snprintf(title, sizeof title, "%s - %s", CFG_TITLE, errorFlag ? "Errors" : "Warnings");
  SetText(title);
  Show(SW_SHOW);
  SetForeground();
  // The list needs the focus for its Escape and Return keys to work.
  if (list) list->SetFocus();
}

int TErrorWin::Sized(TRect& rect, unsigned type) {
  if (list && list->Handle()) list->MoveWin(ClientRect());
  return TWin::Sized(rect, type);
}

int TErrorWin::Closed() {
  // Cleared before the call, so that a second Closed() tells nobody.
  TErrorWinOwner* told = owner;
  owner = nullptr;
  // The owner forgets the window before it goes.
  if (told) told->MessageWindowClosed();
  DestroyWindow(hWnd);
  return 1;
}
