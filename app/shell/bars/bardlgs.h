// Customising the button bars: the "Tool bars" and "Buttons" pages, the
// user button dialog with its program browser, the bitmap picker, and the
// mouse hook that lets buttons be dragged off the bars while the "Buttons"
// page is active.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "barwin.h"
#include "dirpages.h"
#include "pxfiledlg.h"
#include "pxlist.h"
#include "pxlview.h"
#include "pxsheet.h"
#include "userbut.h"

enum {
  IDC_BAND_LIST = 1552, IDC_BAND_ADD = 1553, IDC_BAND_RENAME = 1554, IDC_BAND_DELETE = 1555, IDC_BAND_NAME = 1556,
  IDC_BAND_DEFAULT = 1557, IDC_BAND_TOP = 1558, IDC_BAND_BOTTOM = 1559,
  IDC_BUT_LIST = 1561, IDC_BUT_ADD = 1562, IDC_BUT_MODIFY = 1563, IDC_BUT_DELETE = 1564, IDC_BUT_EXPLAIN = 1565,
  IDC_UB_TYPE = 1568, IDC_UB_MML = 1569, IDC_UB_SCRIPT = 1570, IDC_UB_MACRO = 1571, IDC_UB_WEB = 1572,
  IDC_UB_PROGRAM = 1573, IDC_UB_ACTION = 1574, IDC_UB_NAME = 1575, IDC_UB_HOTKEY = 1576, IDC_UB_PICTURE = 1577,
  IDC_UB_BROWSE_MACRO = 1578, IDC_UB_BROWSE_PROGRAM = 1579, IDC_UB_CLEAR = 1580,
  IDC_BM_NOPICTURE = 682, IDC_BM_VIEW = 683, IDC_BM_INFO = 684,
};

// The "Tool bars" page.
class TBandDlg : public TPageDlg {
 public:
  TBandDlg(TWin* parent, TBarWin* bars, int orientation);
  ~TBandDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int Apply() override;
  void Cancelled();

  // A deleted user button leaves the working records.
  void DropUserTool(int tool);
  // A new user button: band 3 is checked and shown when band 4 is not.
  void UserToolAdded();
  std::vector<BandRecord*>& Records() { return records; }
  int Orientation() const { return orientation; }
  // Sets the frame's bar location (0 top, 2 bottom); the frame's own
  // operation until it takes the pages over.
  std::function<void(int)> setLocation;

 private:
  void UpdateButtons();
  void Fill();
  void FreeRecords();
  void WriteRecords();
  int AskName(std::string& name, int help);
  int Count();

  TBarWin* bars;
  TCheckListBox* list = nullptr;
  std::vector<BandRecord*> records;
  int openedWith = 0;
  int orientation;
  int userToolDropped = 0;
};

class TListButDlg;

// The list of every button on the "Buttons" page; rows are dragged onto
// the bars.
class TButtonListView : public TPxListView {
 public:
  enum { Idle, Armed, Dragging };
  TButtonListView(TListButDlg* page, int id);
  ~TButtonListView() override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Other(TMsg& msg) override;
  int Compare(long lParam1, long lParam2, int column) override;
  // A drag that the hook started on a bar (move mode).
  void StartMoveDrag(int tool);
  int State() const { return state; }

  static int SortColumn;
  static int SortAscending;

 private:
  int Track(TPoint screen, int phase);
  TListButDlg* page;
  int state = Idle;
  int tool = 0;
  int copyMode = 1;
  HCURSOR moveCursor, deleteCursor, copyCursor;
};

// The "Buttons" page.
class TListButDlg : public TPageDlg {
 public:
  TListButDlg(TWin* parent, TBarWin* bars, TBandDlg* bandPage, int selectUser);
  ~TListButDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int Apply() override;
  // Customise mode and the drag hook while the page is active.
  void Activate(int on);

  int AddUserButton();
  int ModifyUserButton();
  int DeleteUserButton();
  void Explain();
  // The tool of the selected row, 0 without one.
  int SelectedTool();
  void SelectTool(int tool);
  int RowOf(int tool);
  bool Draggable(int tool);
  int UserCount() const { return userCount; }
  TButtonListView* ListView() { return view; }
  TBarWin* Bars() { return bars; }
  // The sub-item texts of a row.
  std::string RowText(int row, int column);
  int Rows();

  // Runs the user button dialog; tests put their own here.
  static std::function<int(TWin*, int)> RunUserButton;
  // Asks "Do you want to delete this button?": IDYES or IDNO.
  static std::function<int(HWND)> AskDelete;
  // The page the drag hook serves, null when none.
  static TListButDlg* Active;

 private:
  void FillImages();
  void FillRows();
  int AddRow(int tool, const std::string& name, int image);
  int UserImage(int n);
  HBITMAP ListPicture(HBITMAP face, int ax, int xx, bool pluginStrip);

  TBarWin* bars;
  TBandDlg* bandPage;
  TButtonListView* view = nullptr;
  HIMAGELIST images = nullptr;
  std::vector<HBITMAP> bitmaps;
  int selectUser;
  int userCount = 0;
  int firstPluginImage = 69;
  int customising = 0;
};

// The pages on a sheet: "Tool bars", then "Buttons"; the user button
// 0x4000 + n to select, or -1.
void AddButtonBarPages(TPageSheet* sheet, TWin* parent, TBarWin* bars, int orientation, int selectUser,
                       TBandDlg** bandPage = nullptr, TListButDlg** buttonPage = nullptr);

// The mouse hook of customise mode: a left press on a bar's button outside
// the sheet starts a move drag of that button in the list view.
bool InstallBarDragHook(HWND sheet);
void RemoveBarDragHook();
bool BarDragHookInstalled();
// The hook's procedure.
LRESULT CALLBACK BarDragHookProc(int code, WPARAM wParam, LPARAM lParam);

// ------------------------------------------------------------ user button

class TKeyEdit;

class TUserButDlg : public TModalDlg {
 public:
  TUserButDlg(TWin* parent, int n);
  ~TUserButDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  int Index() const { return index; }
  // The macro's stored title (empty when none); the macro library's.
  static std::function<std::string(const char*)> MacroTitle;
  // The macro and program choosers: 1 with the chosen file.
  static std::function<int(TWin*, std::string&)> ChooseMacro;
  static std::function<int(TWin*, std::string&)> ChooseProgram;
  // The picker: 1 OK with the cut picture, 7 no picture, 2 cancel.
  static std::function<int(TWin*, HBITMAP*)> PickPicture;
  // The black-colour question: IDYES or IDNO.
  static std::function<int(HWND)> AskNoBlack;

 private:
  void SetType(int type);
  void ActionChanged();
  // A browsed macro or program: the name follows it again.
  void SetBrowsedAction(const std::string& text);
  void DeriveName();
  void UpdateOk();
  void ShowPicture();
  void SetPicture(HBITMAP picture);
  std::string Text(int id);

  int index;
  UserButtonRecord record;
  std::string action, name;
  int type = UserMml;
  HBITMAP picture = nullptr;
  THotKeySet keys;
  TKeyEdit* keyEdit = nullptr;
  int changed = 0, initialising = 1, nameFollows = 1, pictureFollows = 1;
};

// Runs the dialog for user button n (-1: a new one): the defined index on
// OK, -1 on cancel.
int RunUserButtonDlg(TWin* parent, int n);

class TBrowseAppDlg : public TFileOpenDlg {
 public:
  TBrowseAppDlg(TWin* parent, char* path);
};

// ------------------------------------------------------------------ picker

class TOpenBMDlg;

// The preview of the picker.
class TBMView : public TControl {
 public:
  // Registers the window class "QVBMVIEW" on first use.
  TBMView(TWin* parent, int id);
  ~TBMView() override;
  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Scrolled(unsigned code, int id, int pos) override;
  int Timer(int id) override;
  int Other(TMsg& msg) override;
  int Paint() override;

  // Loads a bitmap file; the information text, empty when not shown.
  std::string Load(const char* path);
  void MoveSelection(int x, int y, int immediate);
  void ScrollBy(int dx, int dy);
  HBITMAP Bitmap() const { return bitmap; }
  POINT Selection() const { return sel; }
  POINT ScrollPos() const { return scroll; }
  POINT ScrollMax() const { return scrollMax; }

 private:
  void UpdateScroll();
  void DrawFrame(HDC dc);
  HBITMAP bitmap = nullptr;
  POINT sel = {-1, -1};
  POINT scroll = {0, 0};
  POINT scrollMax = {0, 0};
  POINT size = {0, 0};
  POINT autoStep = {0, 0};
  POINT offset = {0, 0};
  int dragging = 0, focused = 0;
};

class TOpenBMDlg : public TFileOpenDlg {
 public:
  TOpenBMDlg(TWin* parent, char* path);
  ~TOpenBMDlg() override;
  int Create() override;
  using TWin::Create;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int Other(TMsg& msg) override;
  // The cut picture, the caller's from now on.
  HBITMAP TakePicture();
  int Result() const { return result; }
  TBMView* View() { return view; }
  // Cuts the picture out of the preview (null without a bitmap).
  void Cut();

 private:
  TBMView* view = nullptr;
  HBITMAP picture = nullptr;
  int result = 2;
};

// Runs the picker; 1 with the cut picture, 7 no picture, 2 cancel.
int RunBitmapPicker(TWin* parent, HBITMAP* picture);
