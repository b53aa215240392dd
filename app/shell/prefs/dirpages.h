// The filter-editing dialog and the four directory pages of the
// preferences: command, transmit, log and other files.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "filetypes.h"
#include "pxdlg.h"
#include "pxsheet.h"

// Control ids of the filter dialog and the pages.
enum {
  IDC_FILTER_LIST = 808,
  IDC_FILTER_PATTERN = 809,
  IDC_FILTER_DESCRIPTION = 810,
  IDC_FILTER_ADD = 811,
  IDC_FILTER_DELETE = 812,
  IDC_CMDDIR_EDIT = 768,
  IDC_CMDDIR_BROWSE = 769,
  IDC_CMDDIR_KEEP = 770,
  IDC_CMDDIR_FILETYPE = 774,
  IDC_CMDDIR_FILTERS = 778,
  IDC_CMDDIR_DEFAULT = 779,
  IDC_TRSDIR_KEEP = 783,
  IDC_TRSDIR_EDIT = 785,
  IDC_TRSDIR_BROWSE = 786,
  IDC_TRSDIR_FILTERS = 789,
  IDC_TRSDIR_FILETYPE = 790,
  IDC_TRSDIR_DEFAULT = 791,
  IDC_LOGDIR_EDIT = 793,
  IDC_LOGDIR_BROWSE = 794,
  IDC_LOGDIR_KEEP = 795,
  IDC_LOGDIR_FILTERS = 797,
  IDC_LOGDIR_FILETYPE = 798,
  IDC_LOGDIR_DEFAULT = 799,
  IDC_OTHERDIR_SCHEDULER = 800,
  IDC_OTHERDIR_MACRO = 802,
  IDC_OTHERDIR_MESSAGE = 804,
  IDC_OTHERDIR_XMODEM = 806,
  IDC_LOG_APPEND = 861,
  IDC_LOG_OVERWRITE = 862
};

// The filter list of a user kind, edited as "pattern<TAB>description"
// items; OK stores it for the kind.
class TFilterDlg : public TModalDlg {
 public:
  TFilterDlg(TWin* parent, int kind, const char* defaultList);
  ~TFilterDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

  // The items as the list box holds them, the empty last one included.
  std::vector<std::string> Items() const;

 private:
  void Selected();
  void RewriteSelected();
  void Add();
  void Remove();
  void Store();

  int kind;
  char* list;
  int size;
  HWND box = nullptr;
  // Clear while the dialog itself fills the edits.
  int editing = 0;
};

// What the directory pages edit.
struct TDirPageData {
  char cmdDir[256];
  char transmitDir[256];
  char logDir[256];
  int keepCmdDir, cmdFileType;
  int keepTransmitDir, transmitFileType;
  int keepLogDir, logFileType;
  int logMode;  // 0 append, 1 overwrite
  char schedulerDir[256];
  char macroDir[256];
  char messageDir[256];
  char xmodemDir[256];
};
class TQuiskWin;
// From the system file's directory settings and the frame's remember words.
void LoadDirPageData(TQuiskWin* frame, TDirPageData& data);
// Back into the settings (and the user's registry paths) and the frame.
void SaveDirPageData(TQuiskWin* frame, const TDirPageData& data);

// The control maps of the four pages over the data, in page order; each
// map ends with an entry of id 0.
enum { QV_DIR_PAGE_MAP_SIZE = 8 };
typedef TControlMap TDirPageMap[QV_DIR_PAGE_MAP_SIZE];
void MakeDirPageMaps(TDirPageData& data, TDirPageMap maps[4]);

// One row of a directory: its edit, browse and use-default buttons (0 when
// none), its label in the messages and where its default comes from.
struct TDirRow {
  int edit, browse, useDefault;
  const char* label;
  int (*defaultDir)(char* out, int size);
};

// The dialogs a directory page opens: the directory picker of the browse
// buttons ("Browse directory", 1 with the choice in path) and the filter
// dialog of the filter button. The program's are the system's picker and
// TFilterDlg; tests give their own.
struct TDirPageDialogs {
  int (*browse)(HWND owner, char* path, int size);
  int (*editFilters)(TWin* parent, int kind, const char* defaultList);
};
extern const TDirPageDialogs SystemDirPageDialogs;

// A directory page: the rows, the remember-directory and remember-file-type
// check boxes and the filter button of its kind.
class TDirPage : public TPageDlg {
 public:
  struct TLayout {
    const char* templ;
    int helpId;
    TDirRow rows[4];
    int rowCount;
    int keepBox, fileTypeBox, filterButton, filterKind;
    const char* defaultList;
  };
  TDirPage(const TLayout& layout, TWin* parent, TControlMap* map,
           const TDirPageDialogs& dialogs = SystemDirPageDialogs);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int Apply() override;
  // 1 when every directory of the page may be used.
  int ValidateAll();
  // Who answers the page's questions about its directories (the user
  // unless set).
  void SetDirQuestions(TDirQuestions* questions) { dirQuestions = questions ? questions : &UserDirQuestions(); }
  const TLayout& Layout() const { return layout; }
  // The program's own help file, used while a page is active (null: the
  // application's stays).
  static const char* HelpFile;

 private:
  void EnableRows();
  const TLayout& layout;
  TDirQuestions* dirQuestions = &UserDirQuestions();
  TDirPageDialogs dialogs;
  char* savedHelpFile = nullptr;
  bool helpSwitched = false;
};

class TDfltDirDlg : public TDirPage {
 public:
  TDfltDirDlg(TWin* parent, TControlMap* map, const TDirPageDialogs& dialogs = SystemDirPageDialogs);
};
class TTrsmDirDlg : public TDirPage {
 public:
  TTrsmDirDlg(TWin* parent, TControlMap* map, const TDirPageDialogs& dialogs = SystemDirPageDialogs);
};
class TLogDirDlg : public TDirPage {
 public:
  TLogDirDlg(TWin* parent, TControlMap* map, const TDirPageDialogs& dialogs = SystemDirPageDialogs);
};
class TOtherDirDlg : public TDirPage {
 public:
  TOtherDirDlg(TWin* parent, TControlMap* map, const TDirPageDialogs& dialogs = SystemDirPageDialogs);
};

// The sheet the pages are added to: its add-page operation.
class TPageSheet {
 public:
  virtual ~TPageSheet() {}
  virtual void AddPage(TPageDlg* page, const char* title, const char* prompt) = 0;
};
// The four pages in order, each with the map from the first index on.
void AddDirectoryPages(TPageSheet* sheet, TWin* parent, TDirPageMap* maps, int first,
                       const TDirPageDialogs& dialogs = SystemDirPageDialogs);
