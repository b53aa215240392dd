// sheetshot FOLDER: opens a channel's property sheet with the pages of the
// layers found beside it (cmdcore's target pages when present) and saves a
// picture of the sheet on each page as FOLDER\sheet-N.bmp.
#include <windows.h>

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfgvault.h"

namespace {

std::string folder;
std::vector<HTREEITEM> entries;
size_t shot;
HWND sheet;

BOOL CALLBACK FindSheet(HWND window, LPARAM found) {
  if (GetPropA(window, "NCPropPtr") && IsWindowVisible(window)) {
    *(HWND*)found = window;
    return FALSE;
  }
  return TRUE;
}

void Walk(HWND tree, HTREEITEM entry) {
  for (; entry; entry = TreeView_GetNextSibling(tree, entry)) {
    entries.push_back(entry);
    Walk(tree, TreeView_GetChild(tree, entry));
  }
}

bool SaveWindow(HWND window, const std::string& path) {
  RECT box;
  GetWindowRect(window, &box);
  int width = box.right - box.left, height = box.bottom - box.top;
  HDC screen = GetDC(0);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = 0;
  HBITMAP picture = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, 0, 0);
  HGDIOBJ old = SelectObject(memory, picture);
  BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY);
  SelectObject(memory, old);
  DWORD rowBytes = ((DWORD)width * 3 + 3) & ~3u, size = rowBytes * (DWORD)height;
  BITMAPFILEHEADER head;
  memset(&head, 0, sizeof head);
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof head + sizeof info.bmiHeader;
  head.bfSize = head.bfOffBits + size;
  bool saved = false;
  if (FILE* file = fopen(path.c_str(), "wb")) {
    saved = fwrite(&head, sizeof head, 1, file) == 1 && fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, file) == 1 &&
            fwrite(bits, size, 1, file) == 1;
    fclose(file);
  }
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(0, screen);
  return saved;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (!sheet) {
    EnumThreadWindows(GetCurrentThreadId(), FindSheet, (LPARAM)&sheet);
    if (!sheet) return;
    SetForegroundWindow(sheet);
    HWND tree = GetDlgItem(sheet, 291);
    Walk(tree, TreeView_GetRoot(tree));
    shot = 0;
  } else {
    // The page chosen on the last tick has been painted since.
    char name[32];
    snprintf(name, sizeof name, "\\sheet-%u.bmp", (unsigned)shot);
    if (SaveWindow(sheet, folder + name)) printf("sheetshot: %s%s\n", folder.c_str(), name);
    ++shot;
  }
  if (shot >= entries.size()) {
    PostMessageA(sheet, WM_COMMAND, 295, 0);
    return;
  }
  TreeView_SelectItem(GetDlgItem(sheet, 291), entries[shot]);
  RedrawWindow(sheet, 0, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: sheetshot FOLDER\n");
    return 2;
  }
  folder = argv[1];
  InitCommonControls();
  LoadLibraryA("cmdcore.dll");  // its target pages, when it is there
  // A channel made from attributes, as for an exchange reached by telnet.
  NCHANNEL channel = NCSelectChannelParam("name=Exchange North,host=127.0.0.1,port=23", NCSEL_NORESERVE);
  if (!channel) {
    fprintf(stderr, "sheetshot: no channel\n");
    return 1;
  }
  SetTimer(0, 0, 1500, Tick);
  NCShowProperties(channel, 0, 1, "Exchange North");
  NCDeselectChannel(channel);
  return shot ? 0 : 1;
}
