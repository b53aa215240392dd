// The monitor's dialog bases and the setup-dialog frame.
#include "qvdialogs.h"

#include <stdio.h>
#include <string.h>

#include "plkit.h"
#include "pxapp.h"
#include "pxhelp.h"
#include "qvmodel.h"

const char* QvHelpFile() {
  static char file[MAX_PATH];
  char module[MAX_PATH] = "", host[MAX_PATH] = "";
  GetModuleFileNameA(QvModuleInstance(), module, sizeof module);
  GetModuleFileNameA(nullptr, host, sizeof host);
  const char* name = module;
  for (const char* p = module; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  char* slash = strrchr(host, '\\');
  if (slash) slash[1] = 0; else host[0] = 0;
  char stem[MAX_PATH];
  strncpy(stem, name, sizeof stem - 1);
  stem[sizeof stem - 1] = 0;
  if (char* dot = strrchr(stem, '.')) *dot = 0;
  snprintf(file, sizeof file, "%s%s.hlp", host, stem);
  return file;
}

void QvHelp(int context, unsigned command) {
  // A help request of its own ends any pending F1 that a filter turned into
  // this command.
  TWin::bEatHelpMessage = 0;
  TApp* app = TApp::GetApp();
  HWND owner = app && app->GetMainWin() ? app->GetMainWin()->Handle() : nullptr;
  BOOL shown;
  if (context == 3) {
    shown = PxHelp(owner, QvHelpFile(), HELP_FINDER, 0);
  } else {
    if (context == 0) {
      context = app ? app->GetHelpId() : 0;
      if (!context) return;
    }
    shown = PxHelp(owner, QvHelpFile(), command, (ULONG_PTR)context);
  }
  // The frame closes the help engine at exit only when it was used; a
  // request that showed nothing must not forget an earlier one.
  if (shown && app) app->HelpUsed(1);
}

namespace {

// F1 that a keyboard filter already turned into a help command is eaten
// here, once.
void ControlPopup(HELPINFO* info) {
  if (TWin::bEatHelpMessage) {
    TWin::bEatHelpMessage = 0;
    return;
  }
  if (!info) return;
  PxHelp((HWND)info->hItemHandle, QvHelpFile(), HELP_CONTEXTPOPUP, (ULONG_PTR)info->iCtrlId);
}

}  // namespace

QvModalDlg::QvModalDlg(int resource, TWin* parent)
    : TModalDlg(QvModuleInstance(), MAKEINTRESOURCEA(resource), parent) {}

int QvModalDlg::Help(int helpId, unsigned command) {
  QvHelp(helpId, command);
  return 1;
}

int QvModalDlg::HelpContext(HELPINFO* info) {
  ControlPopup(info);
  return 1;
}

// While the dialog runs, the plug-in's help file is the application's.
void QvModalDlg::InitDlgEx() {
  TModalDlg::InitDlgEx();
  if (TApp* app = TApp::GetApp()) {
    previousHelp = app->GetHelpFile();
    app->SetHelpFile((char*)QvHelpFile());
  }
}

void QvModalDlg::DoneDlgEx() {
  if (TApp* app = TApp::GetApp()) app->SetHelpFile(previousHelp);
  TModalDlg::DoneDlgEx();
}

QvModelessDlg::QvModelessDlg(int resource, TWin* parent)
    : TModelessDlg(QvModuleInstance(), MAKEINTRESOURCEA(resource), parent) {}

int QvModelessDlg::Help(int helpId, unsigned command) {
  QvHelp(helpId, command);
  return 1;
}

int QvModelessDlg::HelpContext(HELPINFO* info) {
  ControlPopup(info);
  return 1;
}

QvDriverDialog::QvDriverDialog(int resource, QvEveMonComponentInterface* component)
    : QvModelessDlg(resource, nullptr), component(component) {}

void QvDriverDialog::SetGroupCaption(const char* text) {
  if (HWND parent = hWnd ? ::GetParent(hWnd) : nullptr) ::SetDlgItemTextA(parent, groupId, text ? text : "");
}

int QvDriverDialog::CreateAsChild(HWND parent) {
  wca.parent = parent;
  return Create() && hWnd;
}

void QvDriverDialog::FocusFirst() {
  if (HWND child = hWnd ? GetWindow(hWnd, GW_CHILD) : nullptr) ::SetFocus(child);
}

void QvDriverDialog::PlaceOverGroup() {
  HWND parent = hWnd ? ::GetParent(hWnd) : nullptr;
  HWND group = parent ? GetDlgItem(parent, groupId) : nullptr;
  if (!group) return;
  RECT r;
  GetWindowRect(group, &r);
  MapWindowPoints(nullptr, parent, (POINT*)&r, 2);
  SetWindowPos(hWnd, HWND_TOP, r.left, r.top, 0, 0, SWP_NOSIZE);
  ShowWindow(hWnd, SW_SHOW);
  UpdateWindow(hWnd);
}

int QvDriverDialog::InitDlg(int focusId) {
  int focus = QvModelessDlg::InitDlg(focusId);
  PlaceOverGroup();
  return focus;
}

void QvDriverDialog::SetData() {
  QvModelessDlg::SetData();
  FillControls();
}

int QvDriverDialog::GetData() {
  int changed = QvModelessDlg::GetData();
  ReadControls();
  return changed;
}

// Escape in a setup dialog cancels the monitoring dialog.
int QvDriverDialog::Cancel() {
  if (HWND parent = hWnd ? ::GetParent(hWnd) : nullptr) PostMessageA(parent, WM_COMMAND, IDCANCEL, 0);
  return 1;
}

void QvChannelXDlg::FillControls() { SetGroupCaption(component ? component->GetName() : ""); }
