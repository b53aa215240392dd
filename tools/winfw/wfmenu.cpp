// Menus built at run time and the context menu.
#include "wfmenu.h"

#include "wfapp.h"

// Wraps a system menu handle together with the question of who destroys it. Creating, loading or
// attaching first lets go of the handle held before; created and loaded menus are then owned,
// attached ones only borrowed, and Detach hands the handle to the caller.
BOOL CMenu::CreatePopupMenu() {
  DestroyMenu();
  m_hMenu = ::CreatePopupMenu();
  m_owned = m_hMenu != nullptr;
  return m_owned;
}

BOOL CMenu::CreateMenu() {
  DestroyMenu();
  m_hMenu = ::CreateMenu();
  m_owned = m_hMenu != nullptr;
  return m_owned;
}

BOOL CMenu::LoadMenu(UINT resourceId) {
  DestroyMenu();
  m_hMenu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(resourceId));
  m_owned = m_hMenu != nullptr;
  return m_owned;
}

BOOL CMenu::Attach(HMENU menu) {
  DestroyMenu();
  m_hMenu = menu;
  m_owned = false;
  return menu != nullptr;
}

HMENU CMenu::Detach() {
  HMENU menu = m_hMenu;
  m_hMenu = nullptr;
  m_owned = false;
  return menu;
}

BOOL CMenu::DestroyMenu() {
  BOOL done = m_owned && m_hMenu ? ::DestroyMenu(m_hMenu) : FALSE;
  m_hMenu = nullptr;
  m_owned = false;
  return done;
}

void CMenu::RemoveAll() {
  // Entry 0 is taken each time because the rest move up. A refused removal ends the loop, which
  // would otherwise never finish.
  while (GetMenuItemCount() > 0)
    if (!RemoveMenu(0, MF_BYPOSITION)) break;
}

CString CMenu::GetMenuString(UINT idOrPosition, UINT flags) const {
  char text[256] = "";
  int n = ::GetMenuStringA(m_hMenu, idOrPosition, text, sizeof text, flags);
  return CString(text, n > 0 ? n : 0);
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner) const {
  if (!m_hMenu || !owner || !owner->m_hWnd) return FALSE;
  // The owner must be in front, or a click elsewhere would not end the menu.
  ::SetForegroundWindow(owner->m_hWnd);
  BOOL shown = ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner->m_hWnd, nullptr);
  ::PostMessageA(owner->m_hWnd, WM_NULL, 0, 0);
  return shown;
}

BOOL CMenu::FindMenuItem(HMENU root, UINT id, HMENU* menu, int* position) {
  int count = ::GetMenuItemCount(root);
  for (int i = 0; i < count; ++i) {
    HMENU sub = ::GetSubMenu(root, i);
    // The submenu test comes first because an entry that opens a pop-up has no command id of its
    // own. The position reported counts within *menu, not within the root, and neither output is
    // written when nothing matches.
    if (!sub && ::GetMenuItemID(root, i) == id) {
      if (menu) *menu = root;
      if (position) *position = i;
      return TRUE;
    }
    if (sub && FindMenuItem(sub, id, menu, position)) return TRUE;
  }
  return FALSE;
}
