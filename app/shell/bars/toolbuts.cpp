// Hot-key codes, documentation kind names and icon pictures of the buttons.
#include "toolbuts.h"

#include <shellapi.h>
#include <stdio.h>

// Packs a function key and its modifier into one small code, turns such codes back into text, and
// makes button pictures from program icons. The low four bits of a code hold the key number and
// the bits above them choose the modifier, so Ctrl+F5 is 5 + 0x20 = 0x25, which FKeyText splits
// again into prefix 2 and key 5. An icon passes from GetProgramIcon to IconToBitmap, which draws
// it, destroys it and hands on only the bitmap.
DWORD MakeFKeyCode(UINT virtualKey, int shift, int ctrl, int alt) {
  if (virtualKey < VK_F1 || virtualKey > VK_F12) return 0;
  DWORD code = virtualKey - VK_F1 + 1;
  if (shift && ctrl) return 0;
  if (shift) code += 0x10;
  if (ctrl) code += 0x20;
  if (!alt) return code;
  if (shift || ctrl) return 0;
  return code + 0x30;
}

char* FKeyText(DWORD code, char* buffer) {
  static char shared[32];
  static const char* const kPrefix[] = {"", "Shift+", "Ctrl+", "Alt+", "Shift+Ctrl+"};
  if (!buffer) buffer = shared;
  buffer[0] = 0;
  if (code == 0 || code >= 0x50) return buffer;
  sprintf(buffer, "%sF%d", kPrefix[(code >> 4) & 7], (int)(code & 0xF));
  return buffer;
}

const char* GetDocKindText(int index) {
  static const char* const kKinds[] = {"",   "AMOD", "BMOD", "DMOD", "FMOD", "HMOD", "OPI", "COD",
                                       "POD", "ADI", "AI",   "JP",   "SUR",  "FULL", "MAN"};
  return index >= 0 && index < 15 ? kKinds[index] : "";
}

HICON GetProgramIcon(const char* file) {
  if (!file || GetFileAttributesA(file) == INVALID_FILE_ATTRIBUTES) return nullptr;
  HICON large = nullptr;
  if (ExtractIconExA(file, 0, &large, nullptr, 1) > 0 && large) return large;
  SHFILEINFOA info = {};
  if (SHGetFileInfoA(file, 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON) && info.hIcon) return info.hIcon;
  return nullptr;
}

HBITMAP IconToBitmap(const char* file, int large) {
  HICON icon = GetProgramIcon(file);
  if (!icon) return nullptr;
  int size = large ? 24 : 16, width = large ? 30 : 20, height = large ? 26 : 18;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context holds a monochrome bitmap and
  // would yield a monochrome picture.
  HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (picture) {
    HGDIOBJ old = SelectObject(dc, picture);
    RECT all = {0, 0, width, height};
    FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
    // Half of the spare room goes on each side: a small icon lands at (20 - 16) / 2 = 2 and (18 -
    // 16) / 2 = 1.
    DrawIconEx(dc, (width - size) / 2, (height - size) / 2, icon, size, size, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  DestroyIcon(icon);
  return picture;
}
