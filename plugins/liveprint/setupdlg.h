// The "Active printouts" page of the channel property sheet and its add
// and modify dialog.
#pragma once

#include "plpage.h"
#include "printouts.h"

enum {
  IDC_AP_LIST = 256,
  IDC_AP_ADD = 257,
  IDC_AP_DELETE = 258,
  IDC_AP_MODIFY = 259,
  IDC_AP_PATTERN = 260,
  IDC_AP_LOGFILE = 261,
  IDC_AP_SHOWNLOG = 262,
  IDC_AP_COMMON = 264,
  IDC_AP_PRIVATE_VIEW = 266,
  IDC_AP_COMMON_VIEW = 267,
  IDC_AP_BOTH_VIEW = 268,
  IDC_AP_DOCS = 269,
  IDC_AP_WARNING = 270,
  AP_PAGE_HELP = 512,
  AP_ADD_HELP = 513,
  AP_MODIFY_HELP = 514,
};

// The view of every page of the module.
extern int PrintoutView;

class TSetupDlg : public TQvPage {
 public:
  // owned: the record is the sheet's own and goes with the page.
  TSetupDlg(PrintoutChannel* record, bool owned, PrintoutChannel* common, TPrintoutHost& host, char* helpFile,
            const char* hostName);
  ~TSetupDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

 protected:
  void ApplyPage() override;
  void CancelPage() override;

 private:
  void Fill(ActivePrintout* select);
  void SetButtons();
  ActivePrintout* Selected();
  void Add();
  void Modify();
  void Delete();

  PrintoutChannel* record;
  bool owned;
  PrintoutChannel* common;
  TPrintoutHost& host;
  std::string hostName;
};

class TAddDlg : public TModalDlg {
 public:
  // editing: null to add.
  TAddDlg(TWin* parent, const PrintoutChannel& own, const PrintoutChannel& common, ActivePrintout* editing,
          const char* hostName);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

  std::string pattern, logFile;
  int common = 0;

 private:
  void Validate();

  const PrintoutChannel& own;
  const PrintoutChannel& commonList;
  ActivePrintout* editing;
  std::string title;
  bool logEdited = false;
  bool settingLog = false;
};
