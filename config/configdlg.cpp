// The configuration utility's main window and its page table.
#include "configdlg.h"

#include <commctrl.h>

#include <algorithm>

#include "cfgdirs.h"
#include "cfglimits.h"
#include "cfgnet.h"
#include "cfgpaths.h"
#include "cfgplugins.h"
#include "cfgres.h"
#include "cfgvault.h"
#include "pxedit.h"
#include "regset.h"

// Runs the main window: it builds the page tree, passes the default directory between pages,
// collects their messages and decides what OK does. Pages report through Report(), which fills a
// message window that stays hidden until an OK shows it. An OK enters Command(), goes through the
// base sheet and reaches Commit() when the pages have applied. From there the window closes, stays
// open beside its errors, or hides until the message window with its warnings is closed and
// MessageWindowClosed() ends the program.
const char CFG_TITLE[] = "Tellarc & Tools Configuration";

// Must run before the main window is made: Windows cannot create a dialog whose template names a
// window class that is not registered.
void PrepareConfigWindows() {
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  TSpinBut::Register();
}

TConfigDlg::TConfigDlg(int administrator)
    : TSheet3Dlg(nullptr, "CONFIGDLG"), administrator(administrator), errorWin(nullptr), messagesShown(0), committed(0), endWithMessages(0),
      channelPage(nullptr), largeIcon(nullptr), smallIcon(nullptr) {}

TConfigDlg::~TConfigDlg() {
  // Destroyed directly and not through Closed(), which would call back into this object while it
  // is going.
  if (errorWin && errorWin->Handle()) DestroyWindow(errorWin->Handle());
  if (largeIcon) DestroyIcon(largeIcon);
  if (smallIcon) DestroyIcon(smallIcon);
}

int TConfigDlg::InitDlg(int focusId) {
  HINSTANCE instance = GetInstance();
  // WM_SETICON leaves the icons with the caller, so they are kept in fields and freed by the
  // destructor.
  largeIcon = (HICON)LoadImageA(instance, MAKEINTRESOURCEA(IDI_CFG_LARGE), IMAGE_ICON, 32, 32, 0);
  smallIcon = (HICON)LoadImageA(instance, MAKEINTRESOURCEA(IDI_CFG_SMALL), IMAGE_ICON, 16, 16, 0);
  if (largeIcon) SendMessageA(hWnd, WM_SETICON, ICON_BIG, (LPARAM)largeIcon);
  if (smallIcon) SendMessageA(hWnd, WM_SETICON, ICON_SMALL, (LPARAM)smallIcon);
  SetWindowTextA(hWnd, CFG_TITLE);
  EnableDlgItem(IDC_CFG_ALLUSERS, administrator);
  return TSheet3Dlg::InitDlg(focusId);
}

HTREEITEM TConfigDlg::Add(TCfgPage* page, HTREEITEM parent, const char* title, const char* description) {
  if (!page) {
    AllocationFailed();
    return 0;
  }
  // Set before the page opens, so that a message it reports while opening already carries its
  // title.
  page->SetTreeTitle(title);
  page->Run(page->HelpContext());
  if (!page->Handle()) {
    // Never made: no window took the object.
    delete page;
    return 0;
  }
  return AddPage(page, parent, nullptr, title, description);
}

void TConfigDlg::AddPages() {
  HTREEITEM network = Add(new TNetworkDlg(this), nullptr, "Network", "Define channel pools");
  if (network && tree) TreeView_Expand(tree->Handle(), network, TVE_EXPAND);

  // A directory page is listed before it opens, so that a default chosen
  // while it opens reaches it; one that was not made leaves the list.
  auto addDirectoryPage = [this](TDirectoryBaseDlg* page, HTREEITEM parent, const char* title,
                                 const char* description) {
    if (page) AddDirectoryPage(page);
    HTREEITEM item = Add(page, parent, title, description);
    // Add has deleted the page by now; only the pointer's value is compared.
    if (!item && page) dirPages.erase(std::remove(dirPages.begin(), dirPages.end(), page), dirPages.end());
    return item;
  };
  HTREEITEM directories =
      addDirectoryPage(new TDefaultDirectoryDlg(this), nullptr, "Directories", "Define default directory");
  TChnlDirDlg* chnl = new TChnlDirDlg(this);
  // The channel page is remembered only once it was made, since Add deletes a page that has no
  // window.
  if (Add(chnl, directories, "Channel files", "Define channel file directory")) SetChannelPage(chnl);
  addDirectoryPage(new TDesktopFilesDlg(this), directories, "Setting files", "Define desktop directory");
  addDirectoryPage(new TCmdFilesDlg(this), directories, "Command files", "Define command file directory");
  addDirectoryPage(new TTransmitDlg(this), directories, "Transmit files", "Define transmit file directory");
  addDirectoryPage(new TLogFilesDlg(this), directories, "Log files", "Define log file directory");
  addDirectoryPage(new TSchedulerFilesDlg(this), directories, "Scheduler files", "Define scheduler file directory");
  addDirectoryPage(new TMacroFilesDlg(this), directories, "Macro files", "Define macro file directory");
  addDirectoryPage(new TMessageFilesDlg(this), directories, "Message files", "Define message file directory");
  addDirectoryPage(new TXmodemFilesDlg(this), directories, "X-modem files", "Define X-modem file directory");

  HTREEITEM tellarc = Add(new TQvInstDlg(this), nullptr, "Tellarc", "Verify installation of Tellarc");
  if (IsInstallDirKnown()) {
    Add(new TPluginDlg(this), tellarc, "Plug-ins", "Configure plug-ins for Tellarc");
    Add(new TMaxChnlDlg(this), tellarc, "Max. channels", "Define maximum number of channels");
  }
}

// Read from the check box at each call, so a page that applies gets the scope as it stands at that
// moment. Without a window the answer is the user's own scope.
int TConfigDlg::AllUsers() const {
  return administrator && hWnd && IsDlgButtonChecked(hWnd, IDC_CFG_ALLUSERS) == BST_CHECKED;
}

void TConfigDlg::Report(const char* pageTitle, const char* text, int error) {
  if (!hWnd) {
    MessageBoxA(nullptr, text, "ZT&C Error", MB_OK | MB_ICONSTOP);
    return;
  }
  if (!errorWin) {
    errorWin = new TErrorWin(this, hWnd);
    if (!errorWin || !errorWin->Make()) {
      // Once the window exists the object goes with it; before that it must be deleted here.
      if (errorWin && errorWin->Handle()) DestroyWindow(errorWin->Handle());
      else delete errorWin;
      errorWin = nullptr;
      MessageBoxA(hWnd, "Memory allocation error", "ZT&C: AddError", MB_OK | MB_ICONSTOP);
      return;
    }
  }
  errorWin->Add(pageTitle, text, error);
}

void TConfigDlg::AllocationFailed() {
  MessageBoxA(hWnd, "Memory allocation error. ZT&C will exit.", "ZT&C Error", MB_OK | MB_ICONSTOP);
  // Posted, so that the page now being set up can return before the cancel is handled.
  if (hWnd) PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
}

// The new value is stored before the pages refresh, so one that asks DefaultDirectory() meanwhile
// gets it. Pages without a window yet are passed over. On a user's choice of C:\Data the channel
// page's edit becomes C:\Data\ChnFiles; an empty directory brings back the default channel
// directory.
void TConfigDlg::SetDefaultDirectory(const std::string& directory, TDirectoryBaseDlg* from, int userChoice) {
  defaultDir = directory;
  for (TDirectoryBaseDlg* page : dirPages)
    if (page != from && page->Handle()) page->RefreshDefault();
  if (userChoice && channelPage && channelPage->Handle()) {
    if (directory.empty()) {
      char path[MAX_PATH] = "";
      if (NCGetDefaultChannelDirectory(path, nullptr)) channelPage->SetEditedDirectory(path);
    } else {
      channelPage->SetEditedDirectory(PathJoined(directory, "ChnFiles"));
    }
  }
}

int TConfigDlg::Command(int id, unsigned notifyCode) {
  // Messages reported before the first OK, as while the pages opened, are not dropped here:
  // messagesShown is still 0, so that OK shows them with its own.
  if (id == IDOK && !notifyCode && messagesShown) {
    // The messages of the last OK were read: this one starts afresh.
    messagesShown = 0;
    if (errorWin) {
      errorWin->Closed();
      errorWin = nullptr;
    }
  }
  if (id != IDOK || notifyCode) return TSheet3Dlg::Command(id, notifyCode);
  // Kept in a local, because the base call may close the window and delete this object; no field
  // may be read before the IsWindow test.
  HWND wnd = hWnd;
  committed = 0;
  int handled = TSheet3Dlg::Command(id, notifyCode);
  // Closed: the object went with its window.
  if (!IsWindow(wnd)) return handled;
  // A page refused: what it reported is shown, or OK would seem to do
  // nothing.
  if (!committed && errorWin && !errorWin->Lines().empty()) {
    messagesShown = 1;
    errorWin->ShowMessages();
  }
  return handled;
}

// Returns 1 to let the sheet close, which needs an empty message list. With an error among the
// messages the window stays for another try.
int TConfigDlg::Commit() {
  committed = 1;
  if (!errorWin || errorWin->Lines().empty()) return 1;
  messagesShown = 1;
  errorWin->ShowMessages();
  // With warnings only everything was applied: the program ends with the
  // message window.
  endWithMessages = !errorWin->HasError();
  if (endWithMessages) ShowWindow(hWnd, SW_HIDE);
  return 0;
}

// Called by TErrorWin::Closed() before that window is destroyed. The fields are cleared first
// because DestroyWindow() deletes this object, and its destructor would otherwise destroy the
// message window too.
void TConfigDlg::MessageWindowClosed() {
  int end = endWithMessages;
  errorWin = nullptr;
  messagesShown = 0;
  endWithMessages = 0;
  if (end) {
    DestroyWindow(hWnd);
    return;
  }
  if (hWnd) SetForegroundWindow(hWnd);
}
