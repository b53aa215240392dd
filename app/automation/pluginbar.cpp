// Plug-in menu entries, the plug-in button table and plug-in private data.
#include "pluginbar.h"

#include <string.h>

#include <new>

#include "propaccess.h"
#include "pxprop.h"

namespace {

// Keeps the plug-ins' menu entries in a linked list and their buttons in a fixed array, and stores
// their private data in the desktop's property list under a checksum key. PluginNewMenu takes a
// plug-in's request: it checks the record, adds or finds the entry, then changes the live menu or
// adds the button through MenuHost, which may be null. InsertPluginMenuEntries later puts the
// recorded entries of one index into a given menu. The list, the array and its cursor are shared
// by all callers.
PluginMenuEntry* MenuHead = nullptr;
TPluginMenuHost* MenuHost = nullptr;
PluginButton Buttons[QV_PLUGIN_BUTTONS];
int ButtonCount = 0;
// The index NextPluginButton gave last. Adding a button or reaching the end puts it back to 0, so
// a walk must not be mixed with additions or with another walk.
int ButtonCursor = 0;

// Null text becomes an empty string, so a null result means only that memory ran out. The caller
// owns the array and frees it with delete[].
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
  // An id is entered once: a repeated one gives back the existing entry, and the new text, mask
  // and position are not taken over.
  if (PluginMenuEntry* found = FindPluginMenu(id)) return found;
  PluginMenuEntry* entry = new (std::nothrow) PluginMenuEntry();
  if (!entry) return nullptr;
  entry->text = Copy(text);
  entry->prompt = Copy(prompt);
  // The entry is linked only when both copies exist. Either one may be null here, which delete[]
  // accepts.
  if (!entry->text || !entry->prompt) {
    delete[] entry->text;
    delete[] entry->prompt;
    delete entry;
    return nullptr;
  }
  entry->id = id;
  // Bit 0 marks the entry as in use; the prompt lookups and InsertPluginMenuEntries pass over
  // entries without it. PluginNewMenu clears the flags on removal but leaves the entry linked, so
  // pointers to it stay valid until FreePluginMenus.
  entry->flags = 1;
  entry->stateMask = stateMask;
  entry->menuIndex = menuIndex;
  entry->position = position;
  entry->popup = popup;
  entry->next = MenuHead;
  MenuHead = entry;
  return entry;
}

PluginMenuEntry* FirstPluginMenu() { return MenuHead; }

PluginMenuEntry* FindPluginMenu(DWORD id) {
  for (PluginMenuEntry* e = MenuHead; e; e = e->next)
    if (e->id == id) return e;
  return nullptr;
}

// Null starts at the head. Otherwise the entry passed in must still be linked, since the walk goes
// on from its next pointer.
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
    // One shared bit is enough to grey the item: state 5 greys an entry with mask 4, but not one
    // with mask 2.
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
    // The table owns the bitmap from the call on, even when it is full, so the caller must not
    // delete it in either case.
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
  // FirstPluginButton has already handed out index 0, so the cursor moves before it is used; a
  // walk has to begin there.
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

// The key is a checksum of the path, the name and the file's last write time, so data saved before
// the plug-in file was rewritten is normally not found afterwards. 0 means no key: the path is
// null or the file's attributes can't be read.
DWORD PluginDataKey(const char* path, const char* name) {
  if (!path) return 0;
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
  unsigned char record[QV_PLUGIN_KEY_RECORD];
  // The whole record goes into the checksum, so the bytes behind short texts must be zero for
  // equal input to give equal keys.
  memset(record, 0, sizeof record);
  memcpy(record, path, strnlen(path, 259));
  // At most 41 characters from byte 260 end at byte 300, clear of the time at 304.
  if (name) memcpy(record + 260, name, strnlen(name, 41));
  memcpy(record + 304, &data.ftLastWriteTime, 8);
  return (DWORD)CalcCRC(record, sizeof record, 0xFFFFFFFF);
}

unsigned GetPluginPrivateData(const char* path, const char* name, DWORD* buffer, unsigned words) {
  DWORD key = PluginDataKey(path, name);
  // A size of 0 would make the list copy the whole value.
  if (!key || !buffer || !words) return 0;
  // Callers count in DWORDs, the list in bytes: 3 words ask for 12 bytes, and 8 bytes read are
  // returned as 2.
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
  // The value starts at 0, so a read that leaves it alone, like a stored value that is too low,
  // gives the first plug-in command.
  return value >= QV_FIRST_PLUGIN_COMMAND ? value : (DWORD)QV_FIRST_PLUGIN_COMMAND;
}

void SetNextPluginDataIndex(DWORD value) {
  TPropPlace::Desktop().Set(GUID_QV_PLUGIN_NEXT_VALUE, 0, &value, sizeof value);
}

// ------------------------------------------------------------ PLNewMenu

void SetPluginMenuHost(TPluginMenuHost* host) { MenuHost = host; }

// Each counter has its own bit, clear of bit 0: 2, 4 and 8 for target 1, 0x20 to 0x80 for target
// 7, 0x100 and 0x200 for target 9. The result 0 ends the loops in PluginNewMenu.
DWORD PluginMenuCounterFlag(int target, int index) {
  // Counters per pop-up: Channel 3, Tools 3, Window 2.
  switch (target) {
    case 1: return index >= 0 && index < 3 ? 0x2u << index : 0;
    case 7: return index >= 0 && index < 3 ? 0x20u << index : 0;
    case 9: return index >= 0 && index < 2 ? 0x100u << index : 0;
  }
  return 0;
}

// The pictures are copied side by side into a new bitmap, which the caller owns; the sources are
// not deleted. The first one sets the size of a cell, so three pictures 16 wide give a strip of
// 48.
HBITMAP MakeButtonStrip(HBITMAP first, HBITMAP second, HBITMAP third) {
  BITMAP size;
  if (!first || !GetObjectA(first, sizeof size, &size)) return nullptr;
  int width = size.bmWidth, height = size.bmHeight;
  HDC screen = GetDC(nullptr);
  HDC to = CreateCompatibleDC(screen);
  HDC from = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, second ? width * 3 : width, height);
  if (strip && to && from) {
    HGDIOBJ oldTo = SelectObject(to, strip);
    HBITMAP parts[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
      if (!parts[i]) continue;
      HGDIOBJ oldFrom = SelectObject(from, parts[i]);
      BitBlt(to, width * i, 0, width, height, from, 0, 0, SRCCOPY);
      SelectObject(from, oldFrom);
    }
    // The strip must leave the device context before the context is deleted and the strip is
    // handed out.
    SelectObject(to, oldTo);
  }
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return strip;
}

int PluginNewMenu(const void* data) {
  const QvPluginMenu* record = (const QvPluginMenu*)data;
  // The size is compared before any other field is read, so a record of another layout is refused
  // early.
  if (!record || record->size != sizeof(QvPluginMenu) || record->target >= QV_MENU_TARGETS) return 0;
  const DWORD target = record->target;
  if (record->popup) {
    if (target == QV_MENU_SYSTEM || target == QV_MENU_BUTTON || target == QV_MENU_SEPARATOR ||
        target == QV_MENU_REGISTER)
      return 0;
  } else if (record->id < QV_FIRST_PLUGIN_COMMAND) {
    return 0;
  }
  PluginMenuEntry* entry;
  if (record->text) {
    entry = AddPluginMenu(record->id, record->text, record->prompt, record->stateMask, target,
                          (DWORD)record->position, record->popup);
    if (!entry) return 0;
    entry->flags |= 1;
  } else {
    entry = FindPluginMenu(record->id);
    if (!entry) return 0;
  }
  // Taken before the flags are cleared, because the removal below needs the counter bits to see
  // which counters this item had moved.
  const DWORD flags = entry->flags;
  if (!record->text) entry->flags = 0;
  if (target == QV_MENU_REGISTER) return 1;
  TPluginMenuHost* host = MenuHost;
  if (target >= 1 && target <= QV_MENU_LAST_POPUP) {
    HMENU bar = host ? host->MainMenu() : nullptr;
    if (!record->text) {
      if (bar) DeleteMenu(bar, record->popup ? (UINT)(UINT_PTR)record->popup : record->id, MF_BYCOMMAND);
      // Counters moved when the item came go back, once each.
      for (int i = 0; host; ++i) {
        DWORD flag = PluginMenuCounterFlag((int)target, i);
        int* counter = host->MenuCounter((int)target, i);
        if (!flag || !counter) break;
        if (flags & flag) --*counter;
      }
      return 1;
    }
    // Targets count from 1 and GetSubMenu from 0, with the host's offset added: target 7 with
    // offset 1 is the pop-up at position 7.
    HMENU popup = bar ? GetSubMenu(bar, (int)target - 1 + host->MenuOffset()) : nullptr;
    if (!popup) return 0;
    UINT how = MF_BYPOSITION | MF_STRING | (record->popup ? MF_POPUP : 0);
    UINT_PTR item = record->popup ? (UINT_PTR)record->popup : record->id;
    // A negative position becomes -1, which appends the item; nothing then lies behind it, so no
    // counter has to move.
    if (!InsertMenuA(popup, record->position < 0 ? (UINT)-1 : (UINT)record->position, how, item, record->text))
      return 0;
    if (record->position >= 0) {
      // The program's own items at or after the new one are one further on.
      for (int i = 0;; ++i) {
        DWORD flag = PluginMenuCounterFlag((int)target, i);
        int* counter = host->MenuCounter((int)target, i);
        if (!flag || !counter) break;
        // With counters at 4 and 6, an item inserted at 5 moves only the second, to 7. Its bit is
        // noted in the entry so that removal takes back just that step.
        if (*counter >= record->position) {
          ++*counter;
          entry->flags |= flag;
        }
      }
    }
    return 1;
  }
  if (target == QV_MENU_SYSTEM) {
    HMENU system = host ? host->SystemMenu() : nullptr;
    if (system) {
      if (record->text)
        InsertMenuA(system, record->position < 0 ? (UINT)-1 : (UINT)record->position, MF_BYPOSITION | MF_STRING,
                    record->id, record->text);
      else
        DeleteMenu(system, record->id, MF_BYCOMMAND);
    }
    return 0;
  }
  if (target == QV_MENU_BUTTON) {
    // The strip is a new bitmap, so it is deleted here when there is no host to take it. It is
    // null without a first picture, and the button is still added.
    HBITMAP strip = MakeButtonStrip(record->bitmaps[0], record->bitmaps[1], record->bitmaps[2]);
    if (host)
      host->AddButton(record->id, record->position, record->text, record->prompt, strip);
    else if (strip)
      DeleteObject(strip);
    return 0;
  }
  if (target == QV_MENU_SEPARATOR) {
    if (host) host->AddButton(0, record->position, nullptr, nullptr, nullptr);
    return 0;
  }
  // 11-13 and 16: kept for the context menus.
  return 0;
}
