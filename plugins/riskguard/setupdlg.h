// The "Dangerous cmds." page of the channel property sheet: both lists of
// the channel shown, the public one edited when its file is writable, the
// list files chosen. Changes reach the channel's record at once.
#pragma once

#include "cmdcheck.h"
#include "plpage.h"
#include "pxlview.h"

enum {
  IDC_DC_LIST = 512,
  IDC_DC_SYSTEM = 514,
  IDC_DC_PUBLIC = 515,
  IDC_DC_ADD = 516,
  IDC_DC_DELETE = 517,
  IDC_DC_MODIFY = 518,
  IDC_DC_FILE = 519,
  IDC_DC_DOCS = 520,
  IDC_DC_CLEAR = 522,
  IDC_DC_COMMAND = 528,
  IDC_DC_WARNING = 529,
  IDC_DC_STATUS = 530,
  DC_PAGE_HELP = 576,
  DC_ADD_HELP = 578,
  DC_MODIFY_HELP = 579,
  DC_FILE_HELP = 580,
  DC_ICON_SYSTEM = 768,
  DC_ICON_PUBLIC = 769,
  DC_ICON_BOTH = 770,
};

// The view of every page of the module: 0 the system list, 1 the public.
extern int DangerView;

class TDCList : public TPxListView {
 public:
  TDCList(TWin* parent);
  ~TDCList() override;
  void Setup();
  int Compare(long lParam1, long lParam2, int column) override;
  // Its entry's item; the index.
  int InsertEntry(DangerousCommandEntry* entry, int icon);
  DangerousCommandEntry* EntryAt(int index) const;
  void Clicked(NMLISTVIEW* info);

 private:
  HIMAGELIST images = nullptr;
  bool sorted = false;
};

class TSetupDlg : public TQvPage {
 public:
  // owned: the record is the sheet's own and goes with the page.
  TSetupDlg(CheckChannel* record, bool owned, TCheckHost& host, char* helpFile, const char* hostName);
  ~TSetupDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;

 protected:
  void ApplyPage() override;
  void CancelPage() override;
  int LeavePage() override;

 private:
  DangerousCommandList* Shown() const;
  DangerousCommandList* Other() const;
  bool Editable() const;
  int IconOf(const DangerousCommandEntry* entry) const;
  void Fill();
  void SetButtons();
  void AddOrModify(bool modify);
  void Delete();
  void ChooseFile();
  void ClearList();
  void SayUnwritten(const std::vector<std::string>& files);

  CheckChannel* record;
  bool owned;
  TCheckHost& host;
  std::string hostName;
  TDCList* list = nullptr;
  DangerousCommandEntry* selected = nullptr;
  int selectedIndex = -1;
};

class TAddDlg : public TModalDlg {
 public:
  // editing: null to add.
  TAddDlg(TWin* parent, DangerousCommandList* shown, DangerousCommandList* other, bool otherIsSystem,
          const DangerousCommandEntry* editing, const char* hostName);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

  std::string command, warning;

 private:
  void Validate();

  DangerousCommandList* shown;
  DangerousCommandList* other;
  bool otherIsSystem;
  const DangerousCommandEntry* editing;
  std::string title;
};
