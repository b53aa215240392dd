// What the frame changes in its menu bar each time it opens, the prompts of
// menu items and popups, and the transmission-related commands.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "chancmds.h"
#include "dispatch.h"
#include "docwin.h"
#include "iowin.h"
#include "pluginbar.h"
#include "plugins.h"
#include "doclink.h"
#include "pxapp.h"
#include "pxtool.h"
#include "quiskwin.h"
#include "statwin.h"
#include "tools.h"

namespace {

// The menu values are popup positions in the bar before MenuOffset is added; a popup added to or
// removed from the bar shifts them. kMaxListed is a count, the most command-file windows the
// Window menu lists.
enum { kWindowMenu = 8, kChannelMenu = 0, kEditMenu = 2, kToolsMenu = 6, kHelpMenu = 9, kMaxListed = 8 };
enum { kBrowserItem = 400, kBrowserAt = 6 };

// A null menu gives -1, so callers can pass the result of GetSubMenu unchecked.
int FindPosition(HMENU menu, UINT id) {
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
    if (GetMenuItemID(menu, i) == id) return i;
  return -1;
}

// The text must match in full, with its ampersand and any tab and shortcut, so a changed caption
// in the menu resource must be changed in the callers too. An item with the right text but no
// submenu is passed over.
int FindPopup(HMENU menu, const char* text) {
  for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
    char item[64] = "";
    GetMenuStringA(menu, (UINT)i, item, sizeof item, MF_BYPOSITION);
    if (strcmp(item, text) == 0 && GetSubMenu(menu, i)) return i;
  }
  return -1;
}

// Deletes an item and inserts it again with new text at its own place.
void ReplaceText(HMENU bar, UINT id, const std::string& text, int enabled) {
  // Looks at the direct items of each top-level popup and stops at the first match; items in
  // deeper submenus are not found.
  for (int top = 0; top < GetMenuItemCount(bar); ++top) {
    HMENU popup = GetSubMenu(bar, top);
    int at = FindPosition(popup, id);
    if (at < 0) continue;
    DeleteMenu(popup, (UINT)at, MF_BYPOSITION);
    InsertMenuA(popup, (UINT)at, MF_BYPOSITION | MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text.c_str());
    return;
  }
}

}  // namespace

int TQuiskWin::IsMenuItemChecked(int id) {
  HMENU bar = FrameMenu();
  return bar && (GetMenuState(bar, (UINT)id, MF_BYCOMMAND) & MF_CHECKED) ? 1 : 0;
}

// Modes 0, 1 and 2 mark items 394, 395 and 396. Without a channel, or with a mode outside that
// range, 396 is marked.
void TQuiskWin::CheckModeItem() {
  HMENU popup = modePopup;
  if (!popup) return;
  TIOWin* ch = GetChannel(0);
  const int mode = ch ? windows->ChannelQuery(ch, ChQSendMode) : 2;
  CheckMenuRadioItem(popup, 394, 396, (UINT)(394 + (mode >= 0 && mode <= 2 ? mode : 2)), MF_BYCOMMAND);
}

void TQuiskWin::UpdateTransmitCommands() {
  static const int ids[] = {CmQueueDlg, CmCompile, CmRunMacro};
  ApplyCommandStates(activeWindowType, ids, 3);
}

// Brings the whole bar up to date before it is shown. The popup handles it stores on the way are
// what PopupMenuSelected later compares with, so they must be taken again here whenever the menus
// could have changed.
int TQuiskWin::MenuInit(HMENU bar) {
  TToolTip::HideAny();
  HMENU frameBar = FrameMenu();
  // Other menus and a minimised frame are left alone, since the positions below hold for the
  // frame's own bar.
  if (IsIconic() || !bar || bar != frameBar) return 0;
  menuOpen = 1;
  const int offset = MenuOffset();
  HWND activeWnd = ClientHandle() ? (HWND)SendMessageA(ClientHandle(), WM_MDIGETACTIVE, 0, 0) : nullptr;
  TMdiWin* child = activeWnd ? dynamic_cast<TMdiWin*>(TWin::GetWin(activeWnd)) : nullptr;
  TIOWin* ch = GetChannel(0);
  // A command file that may not be edited now (it is being transmitted).
  const int readOnly = child && child->Kind() == TMdiWin::KindCmdFile && activeWindowType == 4;

  // Window menu: the channels and up to eight command-file windows.
  HMENU windowMenu = GetSubMenu(bar, offset + kWindowMenu);
  int listed = 0, activeListed = 0;
  if (windowMenu) {
    int at = FindPopup(windowMenu, "Cha&nnel");
    if (at >= 0) FillChannelMenu(channelPopup = GetSubMenu(windowMenu, at), CmChannelGotoFirst, CmGotoMore);
    // The entries of the last opening go first; otherwise each opening would add another set.
    for (UINT id = CmListedWinFirst; id <= CmListedWinLast; ++id) DeleteMenu(windowMenu, id, MF_BYCOMMAND);
    for (TMdiWin* w = NextMdiWin(ClientHandle(), nullptr); w && listed < kMaxListed;
         w = NextMdiWin(ClientHandle(), w)) {
      if (w->Kind() != TMdiWin::KindCmdFile) continue;
      char text[300];
      const char* file = w->FileName();
      snprintf(text, sizeof text, "&%d %s", listed + 1, FitMenuWidth(file, 40).c_str());
      // Each entry goes directly before item 484, so the entries stand in the order they are
      // found. If 484 is missing, -1 appends them at the end.
      int before = FindPosition(windowMenu, 484);
      InsertMenuA(windowMenu, before < 0 ? (UINT)-1 : (UINT)before, MF_BYPOSITION | MF_STRING,
                  (UINT_PTR)(CmListedWinFirst + listed), text);
      // Set when the active child is the first window listed. The mark below can therefore fall on
      // the first entry but on no later one.
      if (w == child && !listed) activeListed = 1;
      ++listed;
    }
  }
  EnableMenuItem(bar, 484, MF_BYCOMMAND | (listed ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(bar, 75, MF_BYCOMMAND | (listed ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(bar, 380, MF_BYCOMMAND | (parts.docs->AtCaret() ? MF_ENABLED : MF_GRAYED));

  // Help > Send Feedback is always there.
  HMENU helpMenu = GetSubMenu(bar, offset + kHelpMenu);
  // The item stays in the menu between openings, so it is inserted only when the search does not
  // find it.
  if (helpMenu && FindPosition(helpMenu, 1618) < 0)
    InsertMenuA(helpMenu, 3, MF_BYPOSITION | MF_STRING, 1618, "Send Feedbac&k");
  EnableMenuItem(bar, 1618, MF_BYCOMMAND | MF_ENABLED);

  // The Window menu's radio mark.
  if (windowMenu) {
    UINT mark = 0;
    // A read-only command file is turned into -1 and leaves the group without a mark.
    switch (readOnly ? -1 : activeWindowType) {
      case -1: break;
      case 2: mark = 370; break;
      case 1: mark = 368; break;
      case 6: mark = 374; break;
      case 7: mark = 1446; break;
      default: mark = activeListed ? CmListedWinFirst : 0;
    }
    // These are separate check marks, not a radio group of the system, so the old one has to be
    // cleared by hand.
    for (UINT id : {370u, 368u, 374u, 1446u, (UINT)CmListedWinFirst}) CheckMenuItem(bar, id, MF_BYCOMMAND | MF_UNCHECKED);
    if (mark) CheckMenuItem(bar, mark, MF_BYCOMMAND | MF_CHECKED);
  }

  EnableMenuItem(bar, 55, MF_BYCOMMAND | (child ? MF_ENABLED : MF_GRAYED));
  // The logs, echo printing and the port's state.
  ApplyCommandChecks(activeWindowType);

  // Tools: the channel's documentation browser by its name.
  HMENU tools = GetSubMenu(bar, offset + kToolsMenu);
  if (ch && tools) {
    // The item is built anew at each opening because its text depends on the current channel.
    // After the deletion the position is limited to the item count: with four items left it goes
    // in at 4, the end, and with ten at 6.
    std::string name = parts.docs->BrowserName((int)ch->Number());
    std::string text = (name.empty() ? std::string("Browser") : name) + " \t Shift+F1";
    int at = FindPosition(tools, kBrowserItem);
    if (at >= 0) DeleteMenu(tools, (UINT)at, MF_BYPOSITION);
    int count = GetMenuItemCount(tools);
    InsertMenuA(tools, (UINT)(count < kBrowserAt ? count : kBrowserAt),
                MF_BYPOSITION | MF_STRING | (parts.docs->CanShowDocuments() ? MF_ENABLED : MF_GRAYED), kBrowserItem,
                text.c_str());
  }
  // Taken after the browser item is back, because the submenu is found by its position, which that
  // item can shift.
  if (tools) toolsSub = GetSubMenu(tools, *PluginMenuCounter(7, 0));

  UpdateTransmitCommands();

  // Channel menu: Mode, Associate with and Share with.
  if (HMENU channelMenu = GetSubMenu(bar, offset + kChannelMenu)) {
    int modeAt = FindPopup(channelMenu, "&Mode \t Alt+F5");
    int assocAt = FindPopup(channelMenu, "&Associate with");
    int shareAt = FindPopup(channelMenu, "&Share with");
    // A popup that is not found sets its handle to null, so no handle from an earlier opening
    // stays behind.
    modePopup = modeAt >= 0 ? GetSubMenu(channelMenu, modeAt) : nullptr;
    assocPopup = assocAt >= 0 ? GetSubMenu(channelMenu, assocAt) : nullptr;
    sharePopup = shareAt >= 0 ? GetSubMenu(channelMenu, shareAt) : nullptr;
    // Needs modePopup, which was set just above.
    CheckModeItem();
    const int mayChange = ch && windows->ChannelQuery(ch, ChQMayChangeMode);
    if (modeAt >= 0) EnableMenuItem(channelMenu, (UINT)modeAt, MF_BYPOSITION | (mayChange ? MF_ENABLED : MF_GRAYED));
    // Associating needs a current channel, an active window of type 3 and no transmission in
    // progress.
    const int assoc = ch && activeWindowType == 3 && !windows->ChildQuery(CdQTransmitting);
    if (assocAt >= 0) EnableMenuItem(channelMenu, (UINT)assocAt, MF_BYPOSITION | (assoc ? MF_ENABLED : MF_GRAYED));
    FillChannelMenu(assocPopup, CmChannelAssocFirst, CmAssocMore);
    const int share = ch && dialogs->CanShareChannel();
    if (shareAt >= 0) EnableMenuItem(channelMenu, (UINT)shareAt, MF_BYPOSITION | (share ? MF_ENABLED : MF_GRAYED));
  }
  int result = TMdiFrame::MenuInit(bar);

  // Set after the base class has had its turn, so that these states are the last ones written
  // here.
  const int canSave = windows->ChildQuery(CdQCanSave);
  EnableMenuItem(bar, 53, MF_BYCOMMAND | (canSave ? MF_ENABLED : MF_GRAYED));
  EnableMenuItem(bar, 54, MF_BYCOMMAND | (canSave ? MF_ENABLED : MF_GRAYED));
  const char* undo = child ? child->UndoName() : nullptr;
  const char* redo = child ? child->RedoName() : nullptr;
  // An undo name of "Typing" gives "&Undo Typing" with the shortcut; a null or empty name gives
  // the plain item.
  ReplaceText(bar, 64, undo && *undo ? std::string("&Undo ") + undo + " \t Ctrl+Z" : "&Undo \t Ctrl+Z",
              windows->ChildQuery(CdQCanUndo));
  ReplaceText(bar, 65, redo && *redo ? std::string("&Redo ") + redo + " \t Shift+Ctrl+Z" : "&Redo \t Shift+Ctrl+Z",
              windows->ChildQuery(CdQCanRedo));
  return result;
}

// Shows the prompt and sets the help id for the item under the cursor. Items with text made at run
// time are answered here with 1; the rest, and all popups, go to the base class.
int TQuiskWin::MenuSelected(int id, unsigned flags, HMENU bar) {
  TApp* app = TApp::GetApp();
  auto show = [&](const std::string& text, int help) {
    if (statusBar) statusBar->Prompt(text.c_str(), 1);
    if (app) app->SetHelpId(help);
    return 1;
  };
  if (!(flags & MF_POPUP)) {
    if (id >= CmToolFirst && id <= CmToolLast) {
      // The tools menu shows its entry's own status text.
      TToolEntry entry;
      if (statusBar && ReadToolEntry((unsigned)(id - CmToolFirst), entry)) statusBar->Prompt(entry.hint.c_str(), 1);
      if (app) app->SetHelpId(CmToolFirst);
      return 1;
    }
    if (id >= CmLaunchFirst && id <= CmLaunchLast) return show("Share current channel with selected tool", 1352);
    if (id >= 474 && id <= 483) {
      // Counts command-file windows in the same order as MenuInit lists them: id 476 gives index
      // 1, the second window. If no window has that index, the id goes on to the general case
      // below.
      int index = id - 475;
      int n = 0;
      for (TMdiWin* w = NextMdiWin(ClientHandle(), nullptr); w; w = NextMdiWin(ClientHandle(), w)) {
        if (w->Kind() != TMdiWin::KindCmdFile) continue;
        if (n++ == index) {
          const char* file = w->FileName();
          return show(std::string("Activate the command file window '") + (file ? file : "") + "'", 474);
        }
      }
    }
    // Each of these ranges shares one prompt, so its ids are reduced to a single one before the
    // lookup.
    int mapped = id;
    if (id >= CmChannelAssocFirst && id <= CmChannelAssocLast)
      mapped = 1368;
    else if (id >= CmChannelGotoFirst && id <= CmChannelGotoLast)
      mapped = 1369;
    else if (id >= CmReopenFirst && id <= CmReopenLast)
      mapped = 393;
    else if (id >= CmUserButtonFirst && id <= CmUserButtonLast)
      mapped = CmUserButtonFirst;
    // A plug-in item shows its own prompt; choosing it is a command.
    if (mapped >= QV_FIRST_PLUGIN_COMMAND) {
      if (const char* prompt = GetPluginMenuPrompt((DWORD)mapped)) return show(prompt, mapped);
    }
    return TMdiFrame::MenuSelected(mapped, flags, bar);
  }
  return TMdiFrame::MenuSelected(id, flags, bar);
}

int TQuiskWin::PopupMenuSelected(HMENU popup) {
  // Must come before the comparisons: stored handles can be null, and a null popup would match one
  // of them.
  if (!popup) return 0;
  if (popup == modePopup) return 262;
  if (popup == assocPopup) return 1368;
  if (popup == sharePopup) return 1367;
  if (popup == toolsSub) return 399;
  if (popup == channelPopup) return 1369;
  return TMdiFrame::PopupMenuSelected(popup);
}
