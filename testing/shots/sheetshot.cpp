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
#include "shotsave.h"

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
    if (SaveWindowPicture(sheet, folder + name)) printf("sheetshot: %s%s\n", folder.c_str(), name);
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
