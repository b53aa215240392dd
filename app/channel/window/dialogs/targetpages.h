// The target pages of the channel property sheet: "Target" (the exchange
// type, its keys, prompts and translation file) and under it the password
// and login-failure prompt pages, "Session Options" and the gateway page.
#pragma once

#include <windows.h>

#include <string>

#include "chanpages.h"
#include "targetlib.h"

enum {
  // Target page
  IDC_TRG_SEND = 912,
  IDC_TRG_SEND_SPIN = 913,
  IDC_TRG_CONNECT = 914,
  IDC_TRG_CONNECT_SPIN = 915,
  IDC_TRG_RELEASE = 916,
  IDC_TRG_RELEASE_SPIN = 917,
  IDC_TRG_BREAK = 918,
  IDC_TRG_BREAK_SPIN = 919,
  IDC_TRG_BREAK_ON = 920,
  IDC_TRG_DEFAULTS = 925,
  IDC_TRG_TRANSLATION = 926,
  IDC_TRG_HEADER = 927,
  IDC_TRG_PROMPTS = 1344,
  IDC_TRG_PROMPT_ADD = 1346,
  IDC_TRG_PROMPT_DELETE = 1347,
  IDC_TRG_SUBCOMMAND = 1348,
  IDC_TRG_PROMPT_TEXT = 1349,
  IDC_TRG_TYPE = 1475,
  IDC_TRG_ICON = 1476,
  // Password page
  IDC_PWD_LIST = 612,
  IDC_PWD_ADD = 613,
  IDC_PWD_DELETE = 614,
  IDC_PWD_DEFAULTS = 615,
  IDC_PWD_TEXT = 616,
  // Login failure page
  IDC_FAIL_LIST = 617,
  IDC_FAIL_DEFAULTS = 618,
  IDC_FAIL_DELETE = 619,
  IDC_FAIL_TEXT = 620,
  IDC_FAIL_ADD = 621,
};

enum { QV_HELP_TARGET = 3889, QV_HELP_PASSWORD = 4055, QV_HELP_LOGIN_FAIL = 4056 };
enum { QV_MAX_PROMPTS = 64, QV_PROMPT_TEXT_MAX = 2047 };
// The target type whose element has an exchange header switch.
enum { QV_TARGET_HEADER = 9 };

// {18C55817-3B41-40EE-B8CD-0360B9D805F7}: the exchange header switch.
extern const GUID GUID_QV_EXCHANGE_HEADER;

int WINAPI TargetPagesProvider(NCHANNEL channel, HWND sheet);

class TTargetDlg : public TChannelPage {
 public:
  TTargetDlg(NCHANNEL channel, HWND sheet);
  ~TTargetDlg() override;
  // The selected entry, null without one.
  TTargetLib* GetTargetEntry() const { return selected; }
  // The combo index last selected, -1 for none.
  int Selection() const { return selection; }

 protected:
  void Init() override;
  void Command(int id, unsigned code) override;
  void Notify(int code) override;
  void Apply() override;

 private:
  struct TEntryNode {
    TTargetLib* lib;
    char file[260];
    TEntryNode* next;
  };
  void FillDriverList();
  void FillTranslations();
  void SelectEntry(int opening);
  void FillFromTarget();
  void ClearPage();
  void UpdateButtons();
  void ShowDriverInfo();
  void WriteUsage(DWORD type, DWORD caps);
  TEntryNode* SelectedNode() const;
  // The prompts of list 1 (data 0) or 2 (data 1), double-NUL terminated.
  std::string BuildList(LPARAM data) const;

  TEntryNode* entries = nullptr;
  int selection = -1;
  TTargetLib* selected = nullptr;
  const char* list1 = nullptr;
  const char* list2 = nullptr;
  DWORD keys[4] = {};  // send, connect, release, break as typed
  int promptState = 0;
  int headerState = 0;
  int applied = 0;
  DWORD openType = 0, openCaps = 0;
  int openKnown = 0;
  char translation[MAX_PATH] = "None";
};

// One design for the two prompt lists the Target page's entry keeps.
class TPromptListDlg : public TChannelPage {
 public:
  struct TControls {
    int list, edit, add, remove, defaults;
  };
  TPromptListDlg(TTargetDlg* target, NCHANNEL channel, HWND sheet, HWND targetWindow, int listId,
                 const TControls& controls, int helpId);

 protected:
  void Init() override;
  void Command(int id, unsigned code) override;
  void Notify(int code) override;
  void Apply() override;

 private:
  void Show();
  void Fill();
  TTargetDlg* target;
  HWND combo;
  int listId;
  TControls ids;
  const char* list = nullptr;
  int lastIndex = -1;
  int state = 0;
};

class TPasswordDlg : public TPromptListDlg {
 public:
  TPasswordDlg(TTargetDlg* target, NCHANNEL channel, HWND sheet, HWND targetWindow);
};

class TLoginFailDlg : public TPromptListDlg {
 public:
  TLoginFailDlg(TTargetDlg* target, NCHANNEL channel, HWND sheet, HWND targetWindow);
};
