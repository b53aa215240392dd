// cfgshot FOLDER: the configuration utility's main window on each of its
// pages, as FOLDER\config-N.bmp, and its message window with a warning and
// an error, as FOLDER\config-messages.bmp. Taken by scripts/config-shots.sh
// under Xvfb, over settings of its own prefix.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfgvault.h"
#include "configdlg.h"
#include "pxwnd.h"
#include "regset.h"
#include "regutil.h"
#include "shotsave.h"

namespace {

class TShotApp : public TApp {
 public:
  explicit TShotApp(HINSTANCE instance) : TApp(instance, PxClientWndProc) {}
  void Start() override {}
};

std::string folder;
TConfigDlg* dlg;
std::vector<HTREEITEM> items;
size_t shot;
int stage;

void Walk(HWND tree, HTREEITEM item) {
  for (; item; item = TreeView_GetNextSibling(tree, item)) {
    items.push_back(item);
    Walk(tree, TreeView_GetChild(tree, item));
  }
}

void Save(HWND window, const std::string& name) {
  if (SaveWindow(window, folder + "\\" + name)) printf("cfgshot: %s\\%s\n", folder.c_str(), name.c_str());
  fflush(stdout);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  HWND main = dlg->Handle();
  HWND tree = GetDlgItem(main, SheetTreeId);
  if (stage == 0) {
    // The page chosen on the last tick has been painted since.
    if (shot > 0) Save(main, "config-" + std::to_string(shot - 1) + ".bmp");
    if (shot < items.size()) {
      TreeView_SelectItem(tree, items[shot++]);
      RedrawWindow(main, 0, 0, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      return;
    }
    TreeView_SelectItem(tree, items[0]);
    dlg->Report("Log files", "Failed to create the directory: X:\\Logs", 1);
    SendMessageA(main, WM_COMMAND, IDOK, 0);
    stage = 1;
    return;
  }
  if (stage == 1) {
    if (TErrorWin* win = dlg->MessageWindow()) Save(win->Handle(), "config-messages.bmp");
    stage = 2;
    DestroyWindow(main);
    PostQuitMessage(0);
  }
}

void Settings() {
  std::string appPaths = std::string(QV_PRODUCT_KEY) + "\\AppPaths";
  // The program's folder stands for the installation: its plug-ins are the
  // candidates, the first one registered.
  char bin[MAX_PATH];
  GetModuleFileNameA(nullptr, bin, sizeof bin);
  *strrchr(bin, '\\') = 0;
  RegWriteValue(HKEY_LOCAL_MACHINE, appPaths.c_str(), nullptr, (std::string(bin) + "\\tellarc.exe").c_str(), REG_SZ);
  DeletePluginEntries(1);
  WritePluginEntry("Test plug-in A", (std::string(bin) + "\\app_testplugin_a.dll").c_str(), 0);
  RegWriteValue(HKEY_LOCAL_MACHINE, QV_PRODUCT_KEY, nullptr, "Tellarc 7.2 (Build 57)", REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, appPaths.c_str(), "LogFiles", "%USERPROFILE%\\Logs", REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, (std::string(QV_PRODUCT_KEY) + "\\MaxChannels").c_str(), nullptr, "64", REG_SZ);
  NCClearLdapConfig(1);
  NCClearLdapConfig(2);
  NCAddLdapConfig(1, "C:\\Central\\Channels", "", "");
  NCAddLdapConfig(1, "ldap.example.org", "389", "o=Exchanges,c=SE");
  NCAddLdapConfig(1, "Orvel.ResourceManager", "COM", "");
  NCAddLdapConfig(2, "directory.example.org", "636", "o=Network");
  // The server without a search base is reported when the page loads.
  NCAddLdapConfig(2, "nobase.example.org", "389", "");
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  char out[MAX_PATH] = ".";
  if (argv && argc > 1) WideCharToMultiByte(CP_ACP, 0, argv[1], -1, out, sizeof out, nullptr, nullptr);
  folder = out;
  TSystem* system = new TSystem();
  {
    TShotApp app(instance);
    Settings();
    PrepareConfigWindows();
    NCStartup(512, 0);
    dlg = new TConfigDlg(1);
    dlg->Run();
    if (!dlg->Handle()) return 1;
    ShowWindow(dlg->Handle(), SW_SHOW);
    SetForegroundWindow(dlg->Handle());
    HWND tree = GetDlgItem(dlg->Handle(), SheetTreeId);
    Walk(tree, TreeView_GetRoot(tree));
    for (HTREEITEM item : items) TreeView_Expand(tree, item, TVE_EXPAND);
    SetTimer(nullptr, 0, 700, Tick);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      if (!IsDialogMessageA(dlg && IsWindow(dlg->Handle()) ? dlg->Handle() : nullptr, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    NCShutDown();
  }
  delete system;
  return 0;
}
