// Menus built at run time: a menu object that owns or borrows its handle,
// entries appended, inserted and removed, the search for an entry through
// every submenu, and the pop-up shown at a point (the context menu).
#pragma once

#include <windows.h>

#include "wfwnd.h"

class CMenu {
 public:
  CMenu() {}
  ~CMenu() { DestroyMenu(); }
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  operator HMENU() const { return m_hMenu; }
  HMENU GetSafeHmenu() const { return m_hMenu; }
  // An owned empty pop-up, or the menu resource of the resource module.
  BOOL CreatePopupMenu();
  BOOL CreateMenu();
  BOOL LoadMenu(UINT resourceId);
  // A borrowed handle (a submenu, a window's menu): not destroyed.
  BOOL Attach(HMENU menu);
  HMENU Detach();
  BOOL DestroyMenu();

  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, const char* text = nullptr) {
    return ::AppendMenuA(m_hMenu, flags, idOrPopup, text);
  }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup = 0, const char* text = nullptr) {
    return ::InsertMenuA(m_hMenu, position, flags, idOrPopup, text);
  }
  // Takes the entry out; a pop-up behind it stays alive.
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  // Takes the entry out and destroys a pop-up behind it.
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  // Removes every entry, leaving pop-ups behind them alive.
  void RemoveAll();
  int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  UINT GetMenuState(UINT idOrPosition, UINT flags) const { return ::GetMenuState(m_hMenu, idOrPosition, flags); }
  CString GetMenuString(UINT idOrPosition, UINT flags) const;
  HMENU GetSubMenu(int position) const { return ::GetSubMenu(m_hMenu, position); }
  UINT EnableMenuItem(UINT idOrPosition, UINT flags) { return ::EnableMenuItem(m_hMenu, idOrPosition, flags); }
  DWORD CheckMenuItem(UINT idOrPosition, UINT flags) { return ::CheckMenuItem(m_hMenu, idOrPosition, flags); }
  // Shows the pop-up at the screen point until a choice or a cancel; the
  // choice goes to the owner as WM_COMMAND.
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) const;

  // The menu (the root or one of its submenus, at any depth) and the
  // position of the entry with the command; FALSE when none has it.
  static BOOL FindMenuItem(HMENU root, UINT id, HMENU* menu, int* position);

  HMENU m_hMenu = nullptr;

 private:
  bool m_owned = false;
};
