// Menus: a value wrapper round one menu handle, with item helpers.
//
// No menu object owns its handle: copies share it, and the menu goes only
// by an explicit Destroy or with the window that uses it.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"

class TBitMap;

class PXAPI TMenu {
public:
  // A new empty menu bar.
  TMenu();
  // From a menu template in memory.
  explicit TMenu(const MENUTEMPLATEA* templ);
  // The window's menu.
  explicit TMenu(const TWin& win);
  TMenu(HMENU menu) : hMenu(menu) {}
  TMenu& operator=(HMENU menu) {
    hMenu = menu;
    return *this;
  }

  HMENU operator()() const { return hMenu; }
  bool operator==(const TMenu& other) const { return hMenu == other.hMenu; }
  bool operator!=(const TMenu& other) const { return hMenu != other.hMenu; }

  // Queries. idOrPos is read as flags say: MF_BYCOMMAND (the default) or
  // MF_BYPOSITION.
  int Count() const;
  UINT ItemID(int pos) const;
  UINT State(UINT idOrPos, UINT flags = MF_BYCOMMAND) const;
  int GetText(UINT idOrPos, char* buffer, int size, UINT flags = MF_BYCOMMAND) const;
  // The first position whose submenu is that menu, -1 when none.
  int SubMenuIndex(const TMenu& sub) const { return SubMenuIndex(sub.hMenu); }
  int SubMenuIndex(HMENU sub) const;
  // The first position whose command item has that id, -1 when none.
  int ItemPos(int id) const;

  // Changes; each returns the system's answer.
  DWORD CheckItem(UINT idOrPos, int check, UINT flags = MF_BYCOMMAND);
  BOOL EnableItem(UINT idOrPos, int enable, UINT flags = MF_BYCOMMAND);
  BOOL HiliteItem(const TWin& win, UINT idOrPos, int highlight, UINT flags = MF_BYCOMMAND);
  BOOL HiliteItem(HWND wnd, UINT idOrPos, int highlight, UINT flags = MF_BYCOMMAND);

  BOOL Append(UINT id, const char* text, UINT flags = MF_STRING);
  BOOL Append(const TMenu& sub, const char* text);
  BOOL AppendSep();
  // pos is read as flags say; the default is by position.
  BOOL Insert(UINT pos, UINT id, const char* text, UINT flags = MF_BYPOSITION);
  BOOL Insert(UINT pos, const TMenu& sub, const char* text, UINT flags = MF_BYPOSITION);
  BOOL InsertSep(UINT pos, UINT flags = MF_BYPOSITION);
  BOOL Modify(UINT pos, UINT id, const char* text, UINT flags = MF_BYPOSITION);
  BOOL Modify(UINT pos, const TMenu& sub, const char* text, UINT flags = MF_BYPOSITION);
  // Detaches the item; a submenu survives.
  BOOL Remove(UINT pos, UINT flags = MF_BYPOSITION);
  // Destroys the item and its submenu.
  BOOL Delete(UINT pos, UINT flags = MF_BYPOSITION);

  // A new empty menu attached as a pop-up item; none when attaching fails.
  HMENU AppendPopup(const char* text);
  HMENU InsertPopup(UINT pos, const char* text, UINT flags = MF_BYPOSITION);

  // The item's check-mark bitmaps.
  BOOL SetBitMaps(UINT pos, const TBitMap& unchecked, const TBitMap& checked,
                  UINT flags = MF_BYPOSITION);

  // Tracks the menu as a pop-up at the screen point; the window gets the
  // chosen command.
  BOOL TrackPopup(const TWin& win, TPoint p);

  // Destroys the menu and forgets the handle.
  BOOL Destroy();

  HMENU hMenu;
};

static_assert(sizeof(TMenu) == sizeof(HMENU), "TMenu holds the handle only");

// The submenu at a position of a menu.
class PXAPI TSubMenu : public TMenu {
public:
  TSubMenu(const TMenu& menu, int pos);
};

// A new pop-up menu.
class PXAPI TPopupMenu : public TMenu {
public:
  TPopupMenu();
};

// A window's system menu.
class PXAPI TSysMenu : public TMenu {
public:
  explicit TSysMenu(const TWin& win);
  // Restores the system's default menu; this object then holds none.
  void Revert(const TWin& win);
};
