// What plug-ins add to the frame: menu entries, tool-bar buttons, and their
// private data and command-id counter in the desktop file.
#pragma once

#include <windows.h>

#include "appguids.h"

QV_GUID(GUID_QV_PLUGIN_PRIVATE_DATA, 0x315BCFD0, 0x3390, 0x11D3, 0xB8, 0x79, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33);
QV_GUID(GUID_QV_PLUGIN_NEXT_VALUE, 0x315BCFD1, 0x3390, 0x11D3, 0xB8, 0x79, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33);

enum { QV_PLUGIN_BUTTONS = 32, QV_PLUGIN_FIRST_VALUE = 0x3000, QV_PLUGIN_KEY_RECORD = 312 };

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
