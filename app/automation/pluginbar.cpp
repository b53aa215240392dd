// Plug-in menu entries, the plug-in button table and plug-in private data.
#include "pluginbar.h"

#include <string.h>

#include <new>

#include "propaccess.h"
#include "pxprop.h"

namespace {

PluginMenuEntry* MenuHead = nullptr;
PluginButton Buttons[QV_PLUGIN_BUTTONS];
int ButtonCount = 0;
int ButtonCursor = 0;

char* Copy(const char* text) {
  if (!text) text = "";
  size_t length = strlen(text);
  char* copy = new (std::nothrow) char[length + 1];
  if (copy) memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace

PluginMenuEntry* AddPluginMenu(DWORD id, const char* text, const char* prompt, DWORD stateMask, DWORD menuIndex,
                               DWORD position, HMENU popup) {
  if (PluginMenuEntry* found = FindPluginMenu(id)) return found;
  PluginMenuEntry* entry = new (std::nothrow) PluginMenuEntry();
  if (!entry) return nullptr;
  entry->text = Copy(text);
  entry->prompt = Copy(prompt);
  if (!entry->text || !entry->prompt) {
    delete[] entry->text;
    delete[] entry->prompt;
    delete entry;
    return nullptr;
  }
  entry->id = id;
  entry->flags = 1;
  entry->stateMask = stateMask;
  entry->menuIndex = menuIndex;
  entry->position = position;
  entry->popup = popup;
  entry->next = MenuHead;
  MenuHead = entry;
  return entry;
}

PluginMenuEntry* FindPluginMenu(DWORD id) {
  for (PluginMenuEntry* e = MenuHead; e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}

PluginMenuEntry* FindNextPluginMenu(PluginMenuEntry* after, DWORD menuIndex) {
  for (PluginMenuEntry* e = after ? after->next : MenuHead; e; e = e->next)
    if (e->menuIndex == menuIndex) return e;
  return nullptr;
}

const char* GetPluginMenuPrompt(DWORD id) {
  PluginMenuEntry* e = FindPluginMenu(id);
  return e && (e->flags & 1) ? e->prompt : nullptr;
}

const char* GetPluginPopupPrompt(HMENU popup, DWORD* id) {
  for (PluginMenuEntry* e = MenuHead; e; e = e->next)
    if ((e->flags & 1) && e->popup && e->popup == popup) {
      if (id) *id = e->id;
      return e->prompt;
    }
  return nullptr;
}

void InsertPluginMenuEntries(HMENU menu, DWORD menuIndex, DWORD state) {
  if (!menu) return;
  for (PluginMenuEntry* e = FindNextPluginMenu(nullptr, menuIndex); e; e = FindNextPluginMenu(e, menuIndex)) {
    if (!(e->flags & 1)) continue;
    UINT flags = MF_BYPOSITION | MF_STRING | ((state & e->stateMask) ? MF_GRAYED : 0);
    if (e->popup) flags |= MF_POPUP;
    InsertMenuA(menu, e->position, flags, e->popup ? (UINT_PTR)e->popup : e->id, e->text);
  }
}

void FreePluginMenus() {
  while (MenuHead) {
    PluginMenuEntry* e = MenuHead;
    MenuHead = e->next;
    delete[] e->text;
    delete[] e->prompt;
    delete e;
  }
}

int AddPluginButton(DWORD id, LONG position, const char* text, const char* prompt, HBITMAP bitmap) {
  if (ButtonCount >= QV_PLUGIN_BUTTONS) {
    if (bitmap) DeleteObject(bitmap);
    return 0;
  }
  PluginButton& b = Buttons[ButtonCount++];
  b.id = id;
  b.position = position;
  b.text = Copy(text);
  b.prompt = Copy(prompt);
  b.bitmap = bitmap;
  ButtonCursor = 0;
  return 1;
}

const PluginButton* FindPluginButton(DWORD id) {
  for (int i = 0; i < ButtonCount; ++i)
    if (Buttons[i].id == id) return &Buttons[i];
  return nullptr;
}

const PluginButton* FirstPluginButton() {
  ButtonCursor = 0;
  return ButtonCount ? &Buttons[0] : nullptr;
}

const PluginButton* NextPluginButton() {
  if (++ButtonCursor < ButtonCount) return &Buttons[ButtonCursor];
  ButtonCursor = 0;
  return nullptr;
}

int PluginButtonCount() { return ButtonCount; }

void FreePluginButtons() {
  for (int i = 0; i < ButtonCount; ++i) {
    delete[] Buttons[i].text;
    delete[] Buttons[i].prompt;
    if (Buttons[i].bitmap) DeleteObject(Buttons[i].bitmap);
    Buttons[i] = PluginButton();
  }
  ButtonCount = ButtonCursor = 0;
}

DWORD PluginDataKey(const char* path, const char* name) {
  if (!path) return 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
  unsigned char record[QV_PLUGIN_KEY_RECORD];
  memset(record, 0, sizeof record);
  memcpy(record, path, strnlen(path, 259));
  if (name) memcpy(record + 260, name, strnlen(name, 41));
  memcpy(record + 304, &data.ftLastWriteTime, 8);
  return (DWORD)CalcCRC(record, sizeof record, 0xFFFFFFFF);
}

unsigned GetPluginPrivateData(const char* path, const char* name, DWORD* buffer, unsigned words) {
  DWORD key = PluginDataKey(path, name);
  // A size of 0 would make the list copy the whole value.
  if (!key || !buffer || !words) return 0;
  return TPropPlace::Desktop().Get(GUID_QV_PLUGIN_PRIVATE_DATA, key, buffer, words * 4) / 4;
}

int SetPluginPrivateData(const char* path, const char* name, const DWORD* data, unsigned words) {
  DWORD key = PluginDataKey(path, name);
  if (!key) return 0;
  if (!words || !data) return TPropPlace::Desktop().Delete(GUID_QV_PLUGIN_PRIVATE_DATA, key);
  return TPropPlace::Desktop().Set(GUID_QV_PLUGIN_PRIVATE_DATA, key, data, words * 4);
}

DWORD GetNextPluginDataIndex() {
  DWORD value = 0;
  TPropPlace::Desktop().Get(GUID_QV_PLUGIN_NEXT_VALUE, 0, &value, sizeof value);
  return value >= QV_PLUGIN_FIRST_VALUE ? value : (DWORD)QV_PLUGIN_FIRST_VALUE;
}

void SetNextPluginDataIndex(DWORD value) {
  TPropPlace::Desktop().Set(GUID_QV_PLUGIN_NEXT_VALUE, 0, &value, sizeof value);
}
