// Menus: thin calls on one menu handle.
#include "pxmenu.h"
#include "pxgdi.h"
#include "pxwnd.h"

// Wraps one Windows menu handle, hMenu, and passes nearly all of its methods straight to the
// system's menu calls. The constructors and derived types differ in where the handle comes from:
// made new, loaded from a template, or borrowed from a window or a parent menu. Whether an item is
// named by id or by position depends on the flags the caller passes on.
TMenu::TMenu() : hMenu(CreateMenu()) {}

TMenu::TMenu(const MENUTEMPLATEA* templ) : hMenu(LoadMenuIndirectA(templ)) {}

TMenu::TMenu(const TWin& win) : hMenu(GetMenu(win.Handle())) {}

int TMenu::Count() const { return GetMenuItemCount(hMenu); }

UINT TMenu::ItemID(int pos) const { return GetMenuItemID(hMenu, pos); }

// For an item that opens a submenu the system packs two values: flags in the low byte, item count
// in the next. A plain pop-up of 5 items reads 0x0510. A missing item gives (UINT)-1.
UINT TMenu::State(UINT idOrPos, UINT flags) const { return GetMenuState(hMenu, idOrPos, flags); }

int TMenu::GetText(UINT idOrPos, char* buffer, int size, UINT flags) const {
  return GetMenuStringA(hMenu, idOrPos, buffer, size, flags);
}

int TMenu::SubMenuIndex(HMENU sub) const {
  // Every command item has no submenu: a null menu would match the first.
  if (!sub)
    return -1;
  // Count gives -1 for a bad menu handle, so the loop is skipped and the answer is -1.
  int count = Count();
  for (int i = 0; i < count; i++)
    if (GetSubMenu(hMenu, i) == sub)
      return i;
  return -1;
}

// Searches this menu's own level and does not descend into submenus. Separators made by AppendSep
// have id 0, so ItemPos(0) finds the first of them.
int TMenu::ItemPos(int id) const {
  int count = Count();
  for (int i = 0; i < count; i++) {
    // A pop-up item reads as id -1 but is no command.
    if (GetSubMenu(hMenu, i))
      continue;
    if (GetMenuItemID(hMenu, i) == (UINT)id)
      return i;
  }
  return -1;
}

DWORD TMenu::CheckItem(UINT idOrPos, int check, UINT flags) {
  return CheckMenuItem(hMenu, idOrPos, check ? flags | MF_CHECKED : flags);
}

// The result is the item's previous state, not success: 0 means it was enabled, -1 that there is
// no such item.
BOOL TMenu::EnableItem(UINT idOrPos, int enable, UINT flags) {
  return EnableMenuItem(hMenu, idOrPos, enable ? flags : flags | MF_GRAYED);
}

BOOL TMenu::HiliteItem(const TWin& win, UINT idOrPos, int highlight, UINT flags) {
  return HiliteItem(win.Handle(), idOrPos, highlight, flags);
}

BOOL TMenu::HiliteItem(HWND wnd, UINT idOrPos, int highlight, UINT flags) {
  return HiliteMenuItem(wnd, hMenu, idOrPos, highlight ? flags | MF_HILITE : flags);
}

BOOL TMenu::Append(UINT id, const char* text, UINT flags) {
  return AppendMenuA(hMenu, flags, id, text);
}

// The submenu's handle travels in the id argument. Once attached, it is destroyed along with this
// menu.
BOOL TMenu::Append(const TMenu& sub, const char* text) {
  return AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)sub.hMenu, text);
}

BOOL TMenu::AppendSep() { return AppendMenuA(hMenu, MF_SEPARATOR, 0, 0); }

BOOL TMenu::Insert(UINT pos, UINT id, const char* text, UINT flags) {
  return InsertMenuA(hMenu, pos, flags, id, text);
}

BOOL TMenu::Insert(UINT pos, const TMenu& sub, const char* text, UINT flags) {
  return InsertMenuA(hMenu, pos, flags | MF_POPUP, (UINT_PTR)sub.hMenu, text);
}

BOOL TMenu::InsertSep(UINT pos, UINT flags) {
  return InsertMenuA(hMenu, pos, flags | MF_SEPARATOR, 0, 0);
}

// Replaces the whole item, so a check mark or grayed state not repeated in flags is lost.
BOOL TMenu::Modify(UINT pos, UINT id, const char* text, UINT flags) {
  return ModifyMenuA(hMenu, pos, flags, id, text);
}

BOOL TMenu::Modify(UINT pos, const TMenu& sub, const char* text, UINT flags) {
  return ModifyMenuA(hMenu, pos, flags | MF_POPUP, (UINT_PTR)sub.hMenu, text);
}

// Detaches a submenu but leaves it alive, whereas Delete destroys it with its item.
BOOL TMenu::Remove(UINT pos, UINT flags) { return RemoveMenu(hMenu, pos, flags); }

BOOL TMenu::Delete(UINT pos, UINT flags) { return DeleteMenu(hMenu, pos, flags); }

HMENU TMenu::AppendPopup(const char* text) {
  HMENU sub = CreateMenu();
  if (!sub)
    return 0;
  if (!AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)sub, text)) {
    // Not attached to a menu yet, so nothing else would free it.
    DestroyMenu(sub);
    return 0;
  }
  return sub;
}

HMENU TMenu::InsertPopup(UINT pos, const char* text, UINT flags) {
  HMENU sub = CreateMenu();
  if (!sub)
    return 0;
  if (!InsertMenuA(hMenu, pos, flags | MF_POPUP, (UINT_PTR)sub, text)) {
    DestroyMenu(sub);
    return 0;
  }
  return sub;
}

BOOL TMenu::SetBitMaps(UINT pos, const TBitMap& unchecked, const TBitMap& checked, UINT flags) {
  return SetMenuItemBitmaps(hMenu, pos, flags, unchecked(), checked());
}

BOOL TMenu::TrackPopup(const TWin& win, TPoint p) {
  return TrackPopupMenu(hMenu, TPM_LEFTBUTTON, p.x, p.y, 0, win.Handle(), 0);
}

BOOL TMenu::Destroy() {
  BOOL done = DestroyMenu(hMenu);
  // A second Destroy then fails on a null handle instead of touching a dead one.
  hMenu = 0;
  return done;
}

TSubMenu::TSubMenu(const TMenu& menu, int pos) : TMenu(GetSubMenu(menu.hMenu, pos)) {}

TPopupMenu::TPopupMenu() : TMenu(CreatePopupMenu()) {}

TSysMenu::TSysMenu(const TWin& win) : TMenu(GetSystemMenu(win.Handle(), FALSE)) {}

// Passing TRUE restores the standard menu and returns null, so this object holds no menu
// afterwards.
void TSysMenu::Revert(const TWin& win) { hMenu = GetSystemMenu(win.Handle(), TRUE); }
