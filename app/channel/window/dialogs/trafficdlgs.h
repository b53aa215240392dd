// The traffic setup sheet with its five pages, the breakpoint dialog and its
// list, and the error exceptions dialog. The sheet edits a working copy; the
// frame writes it back.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "pxfiledlg.h"
#include "pxlview.h"
#include "pxsheet.h"
#include "traffic.h"
#include "treesheet.h"

// Controls of the sheet and its pages.
enum {
  IDC_TRF_COMMON = 976,
  IDC_TRF_PAUSE_ERROR = 979,
  IDC_TRF_PAUSE_SCRIPT = 980,
  IDC_TRF_PAUSE_SEMICOLON = 981,
  IDC_TRF_PAUSE_STEP = 982,
  IDC_TRF_EXCEPT = 984,
  IDC_TRF_EXCEPT_ICON = 985,
  IDC_TRF_EXCEPT_COUNT = 986,
  IDC_TRF_BP_LIST = 992,
  IDC_TRF_BP_ADD = 993,
  IDC_TRF_BP_DELETE = 994,
  IDC_TRF_BP_MODIFY = 995,
  IDC_TRF_BP_CLEAR = 996,
  IDC_TRF_BP_DISABLE = 997,
  IDC_TRF_AUTO_CONFIRM = 1000,
  IDC_TRF_AUTO_RETRY = 1001,
  IDC_TRF_COMMENTS = 1002,
  IDC_TRF_AUTO_RELEASE = 1003,
  IDC_TRF_AUTO_RECONNECT = 1004,
  IDC_TRF_WAIT_RECONNECT = 1005,
  IDC_TRF_WAIT_SPIN = 1006,
  IDC_TRF_BEEP_ERROR = 1008,
  IDC_TRF_BEEP_READY = 1009,
  IDC_TRF_BEEP_BREAK = 1010,
  IDC_TRF_NO_SCRIPT = 1011,
  IDC_TRF_NO_SCRIPT_VARS = 1012,
  IDC_TRF_TPL_LOAD = 1013,
  IDC_TRF_TPL_SAVE = 1014,
  IDC_TRF_TPL_ALL = 1015,
  IDC_TRF_TPL_LIST = 1016,
  IDC_TRF_EX_COMMAND = 1017,
  IDC_TRF_EX_PARAMS = 1018,
  IDC_TRF_EX_FAULTS = 1019,
  IDC_TRF_EX_LIST = 1020,
  IDC_TRF_EX_ADD = 1021,
  IDC_TRF_EX_DELETE = 1022,
  IDC_TRF_END_SUBMODE = 1521,
  IDC_TRF_ENTER_SUBMODE = 1522,
  IDC_BP_PAGE_AREA = 1408,
  IDC_BP_LINE_TYPE = 1409,  // to 1413: line, bookmark, receive, command, end of file
  IDC_BP_AUTO_RESET = 1414,
  IDC_BP_LINE = 1415,
  IDC_BP_LINE_SPIN = 1416,
  IDC_BP_BOOKMARK = 1417,
  IDC_BP_BOOKMARK_SPIN = 1418,
  IDC_BP_FILE = 1419,
  IDC_BP_TEXT = 1420,
  IDC_BP_COMMAND = 1421,
  IDC_BP_BROWSE = 1422,
};

// The sheet's commands to every page: take the controls' data, show it.
enum { TrfTakeData = 30, TrfShowData = 31 };
// Told to the sheet: the channel (1) or another channel (2) is locked.
enum { TrfLockedMsg = 1025 };

class TTrfc2Dlg;

// A page whose check boxes are bound to options of the working copy.
class TTrfPage : public TPageDlg {
 public:
  struct Binding {
    int id;
    int TTrafficSetup::*field;
  };
  TTrfPage(const char* templ, TTrfc2Dlg* sheet, std::vector<Binding> bindings);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int GetData() override;
  void SetData() override;

 protected:
  TTrfc2Dlg* sheet;
  std::vector<Binding> bindings;
};

class TTrfPauseDlg : public TTrfPage {
 public:
  explicit TTrfPauseDlg(TTrfc2Dlg* sheet);
  int Command(int id, unsigned notifyCode) override;
  void SetData() override;
  void ShowCount();
};

class TTrfFlowDlg : public TTrfPage {
 public:
  explicit TTrfFlowDlg(TTrfc2Dlg* sheet);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int GetData() override;
  void SetData() override;
  int Apply() override;
  void Enable();
};

// The breakpoint list: type, data and command file; sorted by a column.
class TBPListView : public TPxListView {
 public:
  TBPListView(TWin* parent, int id, std::vector<TTrafficBreakpoint>* list);
  int Compare(long lParam1, long lParam2, int column) override;
  void Fill();
  // The row of a breakpoint; -1 when it has none.
  int RowOf(const TTrafficBreakpoint* b) const;
  TTrafficBreakpoint* Selected() const;
  std::string Text(int row, int column) const;
  static std::string DataText(const TTrafficBreakpoint& b);

 private:
  void InsertRow(int index, int listIndex);
  std::vector<TTrafficBreakpoint>* list;
};

class TTrfBreakDlg : public TTrfPage {
 public:
  explicit TTrfBreakDlg(TTrfc2Dlg* sheet);
  ~TTrfBreakDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  // A new (edited null) or changed breakpoint from the dialog: refused with
  // the box when the same one exists. 1 when taken.
  int StoreBreakpoint(const TTrafficBreakpoint& b, TTrafficBreakpoint* edited);
  void DeleteSelected();
  void ClearAll();
  void UpdateButtons();
  TBPListView* List() const { return list; }

 private:
  void RunBreakpointDlg(int modify);
  void Refill(const TTrafficBreakpoint* select);
  TBPListView* list = nullptr;
};

class TTrfFileDlg : public TTrfPage {
 public:
  // The help contexts of the save and load file dialogs.
  enum { TemplateSaveHelp = 3977, TemplateLoadHelp = 3978 };
  explicit TTrfFileDlg(TTrfc2Dlg* sheet);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  // The template page's choices, kept for the program's run.
  static int selection[TTrafficSetup::TemplateOptions];
  static int selectionBuilt;
  int SaveTemplateTo(const char* path);
  int LoadTemplateFrom(const char* path);

 private:
  void TakeChecks();
  int filling = 0;
};

class TTrfc2Dlg : public TSheet2Dlg {
 public:
  // value: the channel's number, negative for the common setup, 0 without
  // a channel; locks: 1 the channel is locked, 2 another channel is.
  TTrfc2Dlg(TWin* owner, TTrafficSetup* copy, int value, int locks);
  void AddPages() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Other(TMsg& msg) override;

  TTrafficSetup* Setup() const { return setup; }
  int Value() const { return value; }
  // The file a new breakpoint names first: the one the current channel
  // transmits; empty when none.
  void SetTransmitFile(const char* path) { transmitFile = path ? path : ""; }
  const std::string& TransmitFile() const { return transmitFile; }
  // Sends a command to every page.
  void ToPages(int command);
  void MarkBreakpointsEdited() { breakpointsEdited = 1; }
  int BreakpointsEdited() const { return breakpointsEdited; }
  TTrfBreakDlg* BreakPage() const { return breakPage; }
  TTrfPauseDlg* PausePage() const { return pausePage; }
  TTrfFileDlg* FilePage() const { return filePage; }
  // The pages in their order: pause, breakpoints, flow, other, template.
  TPageDlg* Page(int i) const { return i >= 0 && i < (int)pages.size() ? pages[i] : nullptr; }

 private:
  void ShowTitle();
  void EnableOk();
  TTrafficSetup* setup;
  int value;
  int locks;
  int breakpointsEdited = 0;
  std::string transmitFile;
  std::vector<TPageDlg*> pages;
  TTrfPauseDlg* pausePage = nullptr;
  TTrfBreakDlg* breakPage = nullptr;
  TTrfFileDlg* filePage = nullptr;
};

// Adds or edits one breakpoint; its type's page shows beside the radio
// buttons.
class TBreakPointDlg : public TModalDlg {
 public:
  enum { IdOpenedFiles = 1423 };
  TBreakPointDlg(TWin* parent, TTrafficBreakpoint* breakpoint, int editing, const char* defaultFile);
  ~TBreakPointDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  HWND Page() const { return page; }
  int Type() const { return type; }
  void SelectType(int type);
  // Whether the current page has what it needs.
  int Complete() const;
  // The breakpoint dialog's choices, kept for the program's run.
  static int lastType, lastAutoReset;

 private:
  std::string PageText(int id) const;
  TTrafficBreakpoint* breakpoint;
  int editing;
  std::string file;
  int type;
  HWND page = nullptr;
};

// The file chooser of the breakpoint dialog: the command-file folder and
// filter, and below them a list of the open command-file windows' files;
// picking one puts its name into the dialog's file name. A chosen name need
// not exist: an unsaved window has none.
class TBPBrowseDlg : public TFileOpenDlg {
 public:
  enum { HelpId = 3975 };
  // path: the start name in, the chosen one out (MAX_PATH bytes).
  TBPBrowseDlg(TWin* parent, char* path);
  ~TBPBrowseDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

 private:
  std::vector<std::string> names;
  char* filter;
  char directory[MAX_PATH];
};

// The error exceptions of the working copy, one item each and an empty one
// at the end.
class TExceptDlg : public TModalDlg {
 public:
  TExceptDlg(TWin* parent, TTrafficSetup* setup);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  int ItemCount() const { return (int)items.size(); }
  static std::string ItemText(const TTrafficException& e);

 private:
  void ShowItem(int index);
  void RefreshItem(int index);
  TTrafficSetup* setup;
  std::vector<TTrafficException> items;
  int current = -1;
  int showing = 0;
};

// The caption of the sheet for a channel value.
std::string TrafficSheetTitle(int value);
