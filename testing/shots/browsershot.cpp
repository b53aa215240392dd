// browsershot FOLDER: the "My Channels" page over a small channel directory
// of its own, saved as FOLDER\browser-0.bmp (folder tree) and
// FOLDER\browser-1.bmp (channel list).
#include <windows.h>

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "cfgvault.h"
#include "pxprop.h"
#include "shotsave.h"

namespace {

// Builds four channel property files in two subfolders and the top folder, points the channel
// library at them, then runs its browser page with Show as the hook. Show switches the page
// between its two views and has Shoot save each. The shared shots counter names the pictures and
// decides the exit code, so success needs both saved.
std::string folder;
int shots;

void Pump() {
  MSG msg;
  DWORD until = GetTickCount() + 700;
  // The signed difference keeps the 700 ms wait right even when the tick count wraps past zero.
  while ((int)(until - GetTickCount()) > 0) {
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(20);
  }
}

void Shoot(HWND sheet) {
  RedrawWindow(sheet, 0, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  char name[32];
  snprintf(name, sizeof name, "\\browser-%d.bmp", shots);
  if (SaveWindow(sheet, folder + name)) {
    printf("browsershot: %s%s\n", folder.c_str(), name);
    // Counts saved pictures only, so after a failed first save the second view would take the name
    // browser-0.bmp.
    ++shots;
  }
}

void CALLBACK Show(HWND sheet, HWND page, void*) {
  // A modal sheet shows itself only once its queue is empty; the hook runs
  // before that.
  ShowWindow(sheet, SW_SHOW);
  SetForegroundWindow(sheet);
  HWND tree = GetDlgItem(page, 321);
  SendMessageA(page, WM_COMMAND, 322, 0);
  // Expanding an item makes its children the next visible ones, so this single walk reaches nested
  // folders too.
  for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextVisible(tree, item))
    TreeView_Expand(tree, item, TVE_EXPAND);
  Shoot(sheet);
  SendMessageA(page, WM_COMMAND, 323, 0);
  HWND list = GetDlgItem(page, 317);
  ListView_SetItemState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  Shoot(sheet);
}

void Channel(const std::string& path, const char* name, WORD day) {
  TPropList list("CHN", 256);
  // The sizes of both strings include the terminating zero.
  list.Set(&GUID_NC_NAME, 0, name, (unsigned)strlen(name) + 1);
  list.Set(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str(), (unsigned)path.size() + 1);
  SYSTEMTIME time = {};
  time.wYear = 2026;
  time.wMonth = 11;
  time.wDay = day;
  time.wHour = 9;
  list.Set(&GUID_NC_MODIFIED_TIME, 0, &time, sizeof time);
  list.Write(path.c_str(), 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: browsershot FOLDER\n");
    return 2;
  }
  folder = argv[1];
  InitCommonControls();
  std::string channels = folder + "\\channels";
  CreateDirectoryA(channels.c_str(), 0);
  CreateDirectoryA((channels + "\\North").c_str(), 0);
  CreateDirectoryA((channels + "\\South").c_str(), 0);
  Channel(channels + "\\Lab exchange.chn", "Lab exchange", 3);
  Channel(channels + "\\North\\Exchange North.chn", "Exchange North", 12);
  Channel(channels + "\\North\\Exchange North 2.chn", "Exchange North 2", 9);
  Channel(channels + "\\South\\Exchange South.chn", "Exchange South", 14);
  NCSetChannelDirectory(&channels[0], 0);
  NCRunLocalBrowser(Show, 0, 0);
  return shots == 2 ? 0 : 1;
}
