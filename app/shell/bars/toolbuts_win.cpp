// The button classes of the bars.
#include <stdio.h>
#include <string.h>

#include "barwin.h"
#include "dispatch.h"
#include "doclink.h"
#include "iowin.h"
#include "macrorunner.h"
#include "pxapp.h"
#include "quiskwin.h"
#include "toolbuts.h"
#include "userbut.h"

namespace {

// Gives the bars' buttons their faces, prompts, context menus and actions. The shared base class
// answers the Remove and Customize commands by handing them to the bar or its window, while the
// derived classes replace the painting, the prompt or the action. Picture buttons own a bitmap and
// a monochrome mask made from it, and SetPicture replaces the two together. A press on a user
// button and a hot key both end in RunUserButtonCommand, which chooses the action from the start
// of the command text.
void StatusPrompt(const char* text) {
  TApp* app = TApp::GetApp();
  if (TPromptWin* prompt = app ? app->GetPromptWin() : nullptr) prompt->Prompt(text, 0);
}

// Cuts the text to size - 1 characters and ends it with a zero; null counts as empty text. The
// size must be at least 1, because size - 1 would wrap around for 0.
void CopyText(char* to, size_t size, const char* from) {
  if (!from) from = "";
  size_t n = strnlen(from, size - 1);
  memcpy(to, from, n);
  to[n] = 0;
}

// One bit per pixel, set where the picture is black.
HBITMAP MakeBlackMask(HBITMAP picture) {
  BITMAP bm = {};
  if (!picture || !GetObjectA(picture, sizeof bm, &bm)) return nullptr;
  HDC screen = GetDC(nullptr);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
  HGDIOBJ oldFrom = SelectObject(from, picture), oldTo = SelectObject(to, mask);
  // Colour to mono: pixels of the background colour become 1. Black is
  // wanted, so black is the background here.
  SetBkColor(from, RGB(0, 0, 0));
  BitBlt(to, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  return mask;
}

}  // namespace

// The help id starts as the tool number; derived constructors overwrite it where a whole group of
// buttons shares one help topic.
TQvToolBut::TQvToolBut(TToolBar* bar, int tool, unsigned kind) : TToolBut(bar, kind, tool, 0, 0), helpId(tool) {}

// Extends the base class's menu, or a new one when there is none, so Remove and Customize are
// offered either way. The help item is added only to an empty menu. The ids appended here come
// back through Command.
HMENU TQvToolBut::BuildPopupMenu() {
  HMENU menu = TToolBut::BuildPopupMenu();
  if (!menu) menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (GetMenuItemCount(menu) == 0) AppendMenuA(menu, MF_STRING, 9, "&What's This?");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, QV_CMD_REMOVE_TOOL, "&Remove");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, QV_CMD_CUSTOMIZE, "&Customize...");
  return menu;
}

int TQvToolBut::Command(int id, unsigned notifyCode) {
  if (id == QV_CMD_REMOVE_TOOL) {
    // Yes and No both end in the return of 1, so the base class does not see the removal command.
    if (MessageBoxA(HostHandle(), "Do you want remove this button from the toolbar?", "Tellarc - Confirm Button Removal",
                    MB_ICONQUESTION | MB_YESNO) == IDYES) {
      TToolBar2* bar = static_cast<TToolBar2*>(pBar);
      // Removed after the menu has closed.
      if (bar && bar->pBarWin) bar->pBarWin->PostMsg(QV_WM_REMOVE_TOOL, (WPARAM)iID, (LPARAM)bar);
    }
    return 1;
  }
  if (id == QV_CMD_CUSTOMIZE && pBar) {
    pBar->PassCmd(id, 0);
    return 1;
  }
  return TToolBut::Command(id, notifyCode);
}

int TDocBut::PaintBitmap(TDC& dc, int x, int y, int enabled) {
  TIOWin* win = QuiskFrame ? QuiskFrame->GetChannel(0) : nullptr;
  // The conditions are tested from the left, so the link is asked for an icon only when the button
  // is enabled, the bars are not being customised and a channel exists.
  HICON icon = enabled && !s_bCustomize && win ? win->Host().DocLink().BrowserIcon(win->Number()) : nullptr;
  // Without an icon the face looks disabled (the class library draws it
  // plainly while the bars are customised).
  if (!icon) return TQvToolBut::PaintBitmap(dc, x, y, 0);
  const int size = s_bLarge ? 24 : 16;
  TPoint button = pBar ? pBar->DfltButSize() : TPoint(24, 22);
  // Centred after taking 4 pixels off the button: for 24 x 22 and a 16-pixel icon the offsets are
  // (24 - 16 - 4) / 2 = 2 and (22 - 16 - 4) / 2 = 1.
  DrawIconEx(dc.GetHandle(), x + (button.x - size - 4) / 2, y + (button.y - size - 4) / 2, icon, size, size, 0,
             nullptr, DI_NORMAL);
  return 1;
}

TPluginBut::TPluginBut(TToolBar* bar, int tool, const char* name, const char* prompt, HBITMAP bitmap)
    : TQvToolBut(bar, tool), face(bitmap) {
  // The parameter hides the member of the same name, hence this->. A missing or empty prompt
  // becomes a single blank.
  CopyText(this->prompt, sizeof this->prompt, prompt && *prompt ? prompt : " ");
  Rename(name);
}

int TPluginBut::PaintBitmap(TDC& dc, int x, int y, int enabled) {
  if (!face) return TQvToolBut::PaintBitmap(dc, x, y, enabled);
  // The plug-in's strip: AND mask at x = 1, image at x = 21.
  HDC mem = CreateCompatibleDC(dc.GetHandle());
  HGDIOBJ old = SelectObject(mem, face);
  TPoint size = pBar ? pBar->DfltButSize() : TPoint(24, 22);
  int cx = x + (size.x - 20 - 4) / 2, cy = y + (size.y - 18 - 4) / 2;
  // The AND pass blackens the picture's shape and keeps the background where the mask is 1; the
  // XOR pass then puts the image into the black. In the other order the mask would cut into the
  // image.
  BitBlt(dc.GetHandle(), cx, cy, 20, 18, mem, 1, 0, SRCAND);
  BitBlt(dc.GetHandle(), cx, cy, 20, 18, mem, 21, 0, SRCINVERT);
  SelectObject(mem, old);
  DeleteDC(mem);
  return 1;
}

void TPluginBut::ShowPrompt(unsigned flags) {
  if (flags & 2) StatusPrompt(prompt);
  else TQvToolBut::ShowPrompt(flags);
}

TBMBut::TBMBut(TToolBar* bar, int tool) : TQvToolBut(bar, tool) { prompt[0] = 0; }

TBMBut::~TBMBut() {
  if (picture) DeleteObject(picture);
  if (mask) DeleteObject(mask);
}

// Takes ownership of the bitmap and frees the previous pair first, so the handle passed in must
// not be the one already held. Null is accepted: the mask becomes null too and PaintBitmap then
// draws nothing.
void TBMBut::SetPicture(HBITMAP bitmap) {
  if (picture) DeleteObject(picture);
  if (mask) DeleteObject(mask);
  picture = bitmap;
  mask = MakeBlackMask(bitmap);
  Repaint();
}

int TBMBut::PaintBitmap(TDC& dc, int x, int y, int enabled) {
  if (!picture) return 0;
  BITMAP bm = {};
  GetObjectA(picture, sizeof bm, &bm);
  TPoint size = pBar ? pBar->DfltButSize() : TPoint(24, 22);
  int c = (size.x - 24) / 2 + 2;
  HDC mem = CreateCompatibleDC(dc.GetHandle());
  if (enabled || s_bCustomize) {
    // A held button shifts its picture one pixel right and down, so that it looks pushed in.
    int pressed = iState == HeldInside ? 1 : 0;
    HGDIOBJ old = SelectObject(mem, picture);
    BitBlt(dc.GetHandle(), x + c + pressed, y + c + pressed, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
  } else if (mask) {
    HGDIOBJ old = SelectObject(mem, mask);
    // When a monochrome bitmap is copied to a colour context, 0 bits take the text colour and 1
    // bits the background colour. The mask has 1 where the picture is black, so those parts appear
    // in the shadow colour and the rest in the face colour. Both colours are put back afterwards
    // because the context belongs to the caller.
    COLORREF text = SetTextColor(dc.GetHandle(), GetSysColor(COLOR_BTNFACE));
    COLORREF back = SetBkColor(dc.GetHandle(), GetSysColor(COLOR_BTNSHADOW));
    BitBlt(dc.GetHandle(), x + c, y + c, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SetTextColor(dc.GetHandle(), text);
    SetBkColor(dc.GetHandle(), back);
    SelectObject(mem, old);
  }
  DeleteDC(mem);
  return 1;
}

void TBMBut::ShowPrompt(unsigned flags) {
  if (flags & 2) StatusPrompt(prompt);
  else TQvToolBut::ShowPrompt(flags);
}

TUserBut::TUserBut(TToolBar* bar, int n, const UserButtonRecord& record) : TBMBut(bar, QV_FIRST_USER_TOOL + n) {
  helpId = QV_HELP_USER_BUTTON;
  command[0] = 0;
  LoadPicture(record, n);
  SetTexts(record);
}

void TUserBut::LoadPicture(const UserButtonRecord& record, int n) { SetPicture(LoadUserButtonPicture(n, record)); }

void TUserBut::SetTexts(const UserButtonRecord& record) {
  CopyText(command, sizeof command, record.Command);
  Rename(record.name);
  CopyText(prompt, sizeof prompt, UserButtonPrompt(record).c_str());
}

int RunUserButtonCommand(const char* command) {
  TQuiskWin* frame = QuiskFrame;
  if (!frame || !command || !*command) return 0;
  switch (UserButtonTypeOf(command)) {
    case UserWeb: return frame->ShellOpen(command);
    // The first character only marks the type, so it is skipped here and for programs; a web
    // address is passed whole.
    case UserMacro: return frame->Parts().macros->RunMacro(command + 1);
    case UserProgram: return frame->RunTool(command + 1, nullptr, nullptr);
    // An '@' line stays whole: the channel takes it as an @-command.
    default: return frame->SendToActiveChannel(command, 9, 1);
  }
}

// The index yields only the button's number. The record is then loaded again, so the stored
// command runs even if no such button is on a bar.
int RunUserButtonByHotKey(DWORD code) {
  UserButtonRecord record;
  const int n = FindUserButtonByHotKey(code);
  return n >= 0 && LoadUserButtonRecord(n, record) ? RunUserButtonCommand(record.Command) : 0;
}

void TUserBut::Tell(int inside, int) {
  if (inside) RunUserButtonCommand(command);
}

HMENU TUserBut::BuildPopupMenu() {
  HMENU menu = TQvToolBut::BuildPopupMenu();
  if (!menu) return nullptr;
  // Turns the inherited Customize item into one whose id carries this button's tool number plus
  // 256. If that item is not found, a separate Modify item with the same id is appended instead.
  if (!ModifyMenuA(menu, QV_CMD_CUSTOMIZE, MF_BYCOMMAND | MF_STRING, iID + 256, "&Customize...")) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, iID + 256, "&Modify");
  }
  return menu;
}

// Whether the button is enabled depends on its command's type as well as on the flags. The
// previous state is returned.
int TUserBut::Enable(int flags) {
  int was = bEnabled;
  bEnabled = UserButtonEnabled(command, (unsigned)flags) ? 1 : 0;
  Repaint();
  return was;
}

TShareBut::TShareBut(TToolBar* bar, int tool, HBITMAP bitmap, const char* name) : TBMBut(bar, tool) {
  helpId = QV_HELP_SHARE_BUTTON;
  SetPicture(bitmap);
  // Without a name the prompt stays the empty text set by the TBMBut constructor; a long name is
  // cut to fit the field.
  if (name && *name) {
    Rename(name);
    snprintf(prompt, sizeof prompt, "Share channel with %s", name);
  }
}

void TShareBut::Tell(int inside, int) {
  // The distance from the first share tool number is the index of the launch tool.
  if (inside && QuiskFrame) QuiskFrame->RunLaunchTool(iID - QV_FIRST_SHARE_TOOL);
}

void TAssocBut::AboutToShowMenu() {
  // The menu lives only while it is shown: it is filled afresh each time, and HasShownMenu
  // destroys it and clears the handle so that it cannot be destroyed twice.
  hMenu = CreatePopupMenu();
  if (QuiskFrame) QuiskFrame->FillChannelMenu(hMenu, CmChannelAssocFirst, CmAssocMore);
}

void TAssocBut::HasShownMenu(int) {
  if (hMenu) DestroyMenu(hMenu);
  hMenu = nullptr;
}
