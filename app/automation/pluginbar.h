// What plug-ins add to the frame: menu entries, tool-bar buttons, and their
// private data and command-id counter in the desktop file.
#pragma once

#include <windows.h>

#include "appguids.h"
#include "plrecords.h"  // QvPluginMenu

QV_GUID(GUID_QV_PLUGIN_PRIVATE_DATA, 0x315BCFD0, 0x3390, 0x11D3, 0xB8, 0x79, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33);
QV_GUID(GUID_QV_PLUGIN_NEXT_VALUE, 0x315BCFD1, 0x3390, 0x11D3, 0xB8, 0x79, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33);

enum { QV_PLUGIN_BUTTONS = 32, QV_PLUGIN_KEY_RECORD = 312 };

enum {
  QV_MENU_SYSTEM = 0,
  QV_MENU_LAST_POPUP = 10,
  QV_MENU_BUTTON = 14,
  QV_MENU_SEPARATOR = 15,
  QV_MENU_REGISTER = 17,
  QV_MENU_TARGETS = 18,
  QV_MENU_NO_GREYING = 0x20000,
};

// What the plug-ins' menu items need of the frame.
class TPluginMenuHost {
 public:
  virtual ~TPluginMenuHost() {}
  virtual HMENU MainMenu() = 0;
  // 1 while a maximised child puts its system menu in front.
  virtual int MenuOffset() = 0;
  virtual HMENU SystemMenu() = 0;
  // The place of one of the program's own dynamic items of a main-menu
  // pop-up (index from 0); null past the pop-up's counters.
  virtual int* MenuCounter(int target, int index) = 0;
  // A tool-bar button, or a separator with id 0; 0 when the frame takes no
  // new buttons (the strip is then freed).
  virtual int AddButton(DWORD id, LONG position, const char* text, const char* prompt, HBITMAP strip) = 0;
};

// The frame while it holds the plug-ins; null before and after.
void SetPluginMenuHost(TPluginMenuHost* host);
// PLNewMenu: adds or removes an item or button (result by target).
int PluginNewMenu(const void* record);
// The flag a counter records in the entry: Channel 0x2-0x8, Tools
// 0x20-0x80, Window 0x100-0x200; 0 for none.
DWORD PluginMenuCounterFlag(int target, int index);
// One strip of the button's bitmaps side by side (three wide when a second
// is given); null without a first.
HBITMAP MakeButtonStrip(HBITMAP first, HBITMAP second, HBITMAP third);

struct PluginMenuEntry {
  PluginMenuEntry* next;
  DWORD id;
  char* prompt;
  DWORD flags;  // bit 0 valid
  DWORD stateMask;
  DWORD menuIndex;
  DWORD position;
  char* text;
  HMENU popup;
};

PluginMenuEntry* AddPluginMenu(DWORD id, const char* text, const char* prompt, DWORD stateMask, DWORD menuIndex,
                               DWORD position, HMENU popup);
PluginMenuEntry* FindPluginMenu(DWORD id);
// The newest entry; the list follows next.
PluginMenuEntry* FirstPluginMenu();
PluginMenuEntry* FindNextPluginMenu(PluginMenuEntry* after, DWORD menuIndex);
const char* GetPluginMenuPrompt(DWORD id);
const char* GetPluginPopupPrompt(HMENU popup, DWORD* id);
// Puts every valid entry of the menu index into the menu, greyed while the
// state shares a bit with the entry's mask.
void InsertPluginMenuEntries(HMENU menu, DWORD menuIndex, DWORD state);
void FreePluginMenus();

struct PluginButton {
  DWORD id;
  LONG position;
  char* text;
  char* prompt;
  HBITMAP bitmap;  // owned
};

// 0 when the table is full; the bitmap is owned from then on either way.
int AddPluginButton(DWORD id, LONG position, const char* text, const char* prompt, HBITMAP bitmap);
const PluginButton* FindPluginButton(DWORD id);
const PluginButton* FirstPluginButton();
const PluginButton* NextPluginButton();
int PluginButtonCount();
void FreePluginButtons();

// CRC-32 of path, data name and the file's write time; 0 when the time
// cannot be read.
DWORD PluginDataKey(const char* path, const char* name);
// Words read (the stored size / 4), 0 without key or record.
unsigned GetPluginPrivateData(const char* path, const char* name, DWORD* buffer, unsigned words);
// 0 words deletes. The property list's result, 0 without key.
int SetPluginPrivateData(const char* path, const char* name, const DWORD* data, unsigned words);
DWORD GetNextPluginDataIndex();
void SetNextPluginDataIndex(DWORD value);
