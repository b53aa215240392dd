// pxshot: shows a dialog or a sheet dialog of the library for a screenshot.
// Usage: pxshot dialog | sheet | controls | date. Each stays up until it is closed
// or two minutes have passed.
#include <stdlib.h>
#include <string.h>

#include "pxwin.h"
#include "pxshot_res.h"

namespace {

// Start has nothing to do, because WinMain chooses the window and runs it itself.
class TShotApp final : public TApp {
public:
  explicit TShotApp(HINSTANCE inst) : TApp(inst, PxClientWndProc) {}
  void Start() override {}
};

// Ends itself after a while, so that a forgotten window does not stay.
template <class Base>
class TTimed : public Base {
public:
  using Base::Base;
  // The timer is set once the base has prepared the dialog, and the base's answer about the focus
  // is passed on unchanged. The period is 120000 ms, two minutes.
  int InitDlg(int focusId) override {
    int wanted = Base::InitDlg(focusId);
    ::SetTimer(this->Handle(), 77, 120000, 0);
    return wanted;
  }
  // Timer 77 belongs to this class; any other id goes to the base, which may run timers of its
  // own.
  int Timer(int id) override {
    if (id != 77)
      return Base::Timer(id);
    this->EndDlg(IDCANCEL);
    return 1;
  }
};

class TShotDlg : public TTimed<TModalDlg> {
public:
  using TTimed<TModalDlg>::TTimed;
  int InitDlg(int focusId) override {
    int wanted = TTimed<TModalDlg>::InitDlg(focusId);
    // IDC_PATH has no row in the control map of ShowDialog, so its text is set here by hand.
    SetDlgItemFile(IDC_PATH, "C:\\Program Files\\Tellarc\\Stations\\Northern district\\main.cfg");
    return wanted;
  }
};

class TTitledPage : public TChildDlg {
public:
  using TChildDlg::TChildDlg;
  // Has the form the last member of a TSheetMap row asks for, so that the sheet can make this page
  // by itself.
  static TModelessDlg* New(const char* templ, TWin* parent, TControlMap* map) {
    return new TTitledPage(templ, parent, map);
  }
  int InitDlg(int focusId) override {
    TTitleCtrl* title = new TTitleCtrl(this, IDC_TITLE);
    strcpy(title->Name(), "Connection");
    strcpy(hint, "settings of the station");
    SetDlgItemTextA(IDC_TITLE, hint);
    title->SetHint(GetDlgItem(hWnd, IDC_TITLE));
    // The base runs last here, unlike in the other dialogs, so the title control is already in
    // place when it starts.
    return TChildDlg::InitDlg(focusId);
  }
  char hint[64];
};

int ShowDialog() {
  static char name[64] = "North 1";
  static long count = 3;
  static int flag = 1;
  static int speed = 1;
  static TSpinData countData(&count, 1, 9, 1);
  // Each row ties a control id to its data, a size and the function that makes the control; the
  // row of zeros closes the map. The text size is one less than the array, which leaves room for
  // the terminator: 63 characters in 64 bytes. The data must stay alive until Run returns.
  TControlMap map[] = {
      {IDC_NAME, name, sizeof name - 1, TEdit::New, 0},
      {IDC_COUNT, &countData, 4, TSpinEdit::New, 0},
      {IDC_FLAG, &flag, sizeof flag, TButton::New, 0},
      {IDC_GROUP, &speed, 3, TRBGroup::New, 0},
      {0, 0, 0, 0, 0},
  };
  TShotDlg dlg(MAKEINTRESOURCEA(IDD_SHOT), 0, map, TDialog::CentreOnScreen,
               TDialog::CentreOnScreen);
  dlg.SetLocalPrompt();
  return dlg.Run();
}

int ShowSheet() {
  static char station[64] = "North 1";
  static char address[64] = "10.0.0.7";
  static int callBack = 1;
  TControlMap page1[] = {
      {IDC_PAGETEXT, station, sizeof station - 1, TEdit::New, 0},
      {IDC_PAGEFLAG, &callBack, sizeof callBack, TButton::New, 0},
      {0, 0, 0, 0, 0},
  };
  // IDC_PAGETEXT is used on the first page too. Each page is a dialog of its own, so the ids do
  // not clash.
  TControlMap page3[] = {
      {IDC_PAGETEXT, address, sizeof address - 1, TEdit::New, 0},
      {0, 0, 0, 0, 0},
  };
  // The first row describes the sheet itself and has no function to make a page. The three rows
  // after it are the pages, which is the 3 given to the dialog below.
  TSheetMap map[] = {
      {"PxShot sheet", MAKEINTRESOURCEA(IDD_SHOTSHEET), 0, 0, 0},
      {"Station", MAKEINTRESOURCEA(IDD_SHOTPAGE1), page1, 0, TTitledPage::New},
      {"Schedule", MAKEINTRESOURCEA(IDD_SHOTPAGE2), 0, 0, TChildDlg::NewChildDlg},
      {"Network", MAKEINTRESOURCEA(IDD_SHOTPAGE3), page3, 0, TChildDlg::NewChildDlg},
  };
  struct TShotSheet : TTimed<TSheetDlg> {
    using TTimed<TSheetDlg>::TTimed;
    int InitDlg(int focusId) override {
      int wanted = TTimed<TSheetDlg>::InitDlg(focusId);
      // Pages are switched only after the base has set up the dialog, and only if a sheet control
      // is there.
      if (GetSheetCtrl())
        GetSheetCtrl()->EnablePage(1, 0);
      return wanted;
    }
  } dlg(0, 3, IDC_SHEET, map, TDialog::CentreOnScreen, TDialog::CentreOnScreen);
  return dlg.Run();
}

// The stations of the list box, the one at index 1 selected.
class TStationList : public TListData {
public:
  explicit TStationList(int* selection) : TListData(selection) {}
  // The list is walked with a cursor: FirstItem sets it to 0 and NextItem moves it on, returning 0
  // when it goes from 4 to 5. The text and data of an item may be asked for only after a call that
  // returned nonzero.
  int FirstItem() override {
    current = 0;
    return 1;
  }
  int NextItem() override { return ++current < Count; }
  void GetItemText(char* text, int size) override { lstrcpynA(text, Names[current], size); }
  unsigned long GetItemData() override { return current; }

private:
  enum { Count = 5 };
  static const char* const Names[Count];
  int current = 0;
};

// Count fixes the size of the array. With fewer names than that the rest would be null pointers,
// with more the code would not compile.
const char* const TStationList::Names[] = {"North 1", "Harbour", "South gate", "Archive",
                                           "Relay 7"};

struct Connection {
  const char* name;
  int port;
  const char* state;
};

// The position in this array serves as the item data of the list view rows, and Compare uses it to
// find the connection again.
const Connection kConnections[] = {
    {"North 1", 23, "open"},
    {"Harbour", 2323, "closed"},
    {"South gate", 80, "open"},
    {"Archive", 443, "waiting"},
};

// Connections by name, port (as a number) or state.
class TConnView : public TPxListView {
public:
  TConnView(TWin* parent, int id) : TPxListView(parent, id, 0) {}
  // Both values are indexes into kConnections, as stored in lParam. Ports are compared as numbers:
  // 80 against 443 gives -363, while as text "443" would come before "80". The ports are small, so
  // the difference cannot overflow.
  int Compare(long a, long b, int column) override {
    const Connection& x = kConnections[a];
    const Connection& y = kConnections[b];
    if (column == 1)
      return x.port - y.port;
    return lstrcmpiA(column ? x.state : x.name, column ? y.state : y.name);
  }
};

class TControlsDlg : public TTimed<TModalDlg> {
public:
  using TTimed<TModalDlg>::TTimed;
  int InitDlg(int focusId) override {
    // The range has to be there before the linked position of 60 is set, since Windows clips a
    // scroll position to the range.
    SetScrollRange(GetDlgItem(hWnd, IDC_CSCROLL), SB_CTL, 0, 100, FALSE);
    int wanted = TTimed<TModalDlg>::InitDlg(focusId);

    if (TCheckListBox* checks = (TCheckListBox*)GetChild(IDC_CCHECK)) {
      checks->AppendCheck("Telnet", 1);
      checks->AppendCheck("Serial line", 0);
      checks->AppendCheck("Modem", 1);
      checks->AppendCheck("Secure shell", 0);
      checks->SetSel(2);
    }

    TConnView* view = new TConnView(this, IDC_CLVIEW);
    ListView_SetExtendedListViewStyle(view->Handle(), LVS_EX_FULLROWSELECT);
    const char* titles[] = {"Name", "Port", "State"};
    int widths[] = {120, 70, 90};
    for (int i = 0; i < 3; i++) {
      LVCOLUMNA col = {};
      col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      col.fmt = i == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
      col.cx = widths[i];
      col.pszText = (char*)titles[i];
      view->InsertColumn(i, &col);
    }
    for (int i = 0; i < (int)(sizeof kConnections / sizeof kConnections[0]); i++) {
      LVITEMA item = {};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = (char*)kConnections[i].name;
      // The array index stays with the row when sorting moves it; Compare depends on that.
      item.lParam = i;
      // The columns are filled through the returned index, the place where the row really went,
      // and not through i.
      int at = view->Insert(&item);
      char port[16];
      wsprintfA(port, "%d", kConnections[i].port);
      view->SetItemText(at, 1, port);
      view->SetItemText(at, 2, kConnections[i].state);
    }
    view->Sort(1);
    // Focus is set after sorting, because sorting changes which row stands at index 1.
    view->FocusItem(1);

    TTreeView* tree = new TTreeView(this, IDC_CTREE, 0);
    // In each row the first text is the parent and the others are its children; a null ends a
    // shorter row.
    const char* sites[][3] = {{"Northern district", "North 1", "Harbour"},
                              {"Southern district", "South gate", 0}};
    HTREEITEM pick = 0;
    for (auto& site : sites) {
      // One structure serves the parent and its children: only the parent handle and the text are
      // replaced for each child.
      TVINSERTSTRUCTA ins = {};
      ins.hParent = TVI_ROOT;
      ins.hInsertAfter = TVI_LAST;
      ins.item.mask = TVIF_TEXT;
      ins.item.pszText = (char*)site[0];
      HTREEITEM parent = tree->Insert(&ins);
      for (int i = 1; i < 3 && site[i]; i++) {
        ins.hParent = parent;
        ins.item.pszText = (char*)site[i];
        HTREEITEM child = tree->Insert(&ins);
        // Picks the second child of the first site, "Harbour". Once pick is set, later sites leave
        // it alone.
        if (!pick && i == 2)
          pick = child;
      }
      // Expanding comes after the children are in, as an item without children has nothing to
      // open.
      tree->Expand(parent, TVE_EXPAND);
    }
    tree->SelectItem(pick);
    return wanted;
  }
};

int ShowControls() {
  static char title[] = "Stations of the northern district";
  static char path[] = "C:\\Program Files\\Tellarc\\Stations\\Northern district\\main.cfg";
  static int station = 1;
  static int volume = 60;
  static char host[64] = "north-gw.local";
  TStationList stations(&station);
  // The history block belongs to its source from here on.
  static const char entries[] = "north-gw.local\0harbour\0" "10.0.0.7\0relay-7\0";
  // The literal above is split because \0 followed by the digits 10 would be read as the single
  // octal escape \010. Its size counts the hidden terminator as well, so the block ends in two
  // zero bytes and an empty string closes the list.
  char* block = (char*)malloc(sizeof entries);
  memcpy(block, entries, sizeof entries);
  THistData history(host, 8, block);
  // A stock icon of the system is shared and must not be destroyed.
  HICON icon = LoadIconA(0, (LPCSTR)IDI_INFORMATION);
  // The icon row passes the handle itself as the data pointer, and TStaticIcon casts it back. The
  // path and title rows pass their text, the scroll bar row the address of its position. The two
  // frames and the check list have no linked data.
  TControlMap map[] = {
      {IDC_CFRAME, 0, 0, TGrayFrame::New, 0},
      {IDC_CICON, (void*)icon, 1, TStaticIcon::New, 0},
      {IDC_CTITLE, title, sizeof title, TStatic::New, 0},
      {IDC_CPATH, path, sizeof path, TFileStatic::New, 0},
      {IDC_CLIST, &stations, 1, TListBox::New, 0},
      {IDC_CCHECK, 0, 0, TCheckListBox::New, 0},
      {IDC_CHIST, &history, sizeof host - 1, THistCombo::New, 0},
      {IDC_CVOLFRAME, 0, 0, TEtchedFrame::New, 0},
      {IDC_CSCROLL, &volume, sizeof volume, TScrlBar::New, 0},
      {0, 0, 0, 0, 0},
  };
  TControlsDlg dlg(MAKEINTRESOURCEA(IDD_SHOTCONTROLS), 0, map, TDialog::CentreOnScreen,
                   TDialog::CentreOnScreen);
  return dlg.Run();
}

// A frame with a flat tool bar on top, an old-style one on the left and a
// status bar; the first tool's tip shows.
class TToolFrame : public TWin {
public:
  enum { RowHeight = 27, ColumnWidth = 29, StatusHeight = 22, ShowTip = WM_APP + 1 };

  TToolFrame() : TWin("PxShotToolFrame", nullptr, 0), textFont(DEFAULT_GUI_FONT) {
    wca.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    wca.x = 60;
    wca.y = 60;
    wca.cx = 560;
    wca.cy = 340;
    wca.wc.hbrBackground = (HBRUSH)(COLOR_APPWORKSPACE + 1);
    // Creating the window can already bring a call of Sized while the bars are still null; Layout
    // returns at once in that case.
    Create("PxShot toolbar");
    status = new TStatusWin(this, &textFont, StatusHeight, 0);
    TApp::GetApp()->SetPromptWin(status);
    top = new TToolBar(this, TPoint(24, 22), TToolBar::Top);
    top->uDockSides = TToolBar::DockTopBottom | TToolBar::DockLeftRight;
    top->bFlat = 1;
    top->SetFonts(&textFont, &textFont);
    // The tool maps are members and not locals because Other reads pCtrl from the first entry
    // later on.
    top->SetTools(topTools, sizeof topTools / sizeof topTools[0]);
    top->Set(IDT_SHLOG, 1);
    top->Set(IDT_SHCONNECT, 1);
    top->Enable(IDT_SHPRINT, 0);
    side = new TToolBar(this, TPoint(24, 22), TToolBar::Left);
    side->SetFonts(&textFont, &textFont);
    side->SetTools(sideTools, sizeof sideTools / sizeof sideTools[0]);
    Layout();
    SetTimer(77, 120000);
    // Posted and not called directly, so that it is handled by the message loop after the
    // constructor has finished.
    PostMsg(ShowTip);
  }
  // The frame is deleted along with its window, so this is what ends the loop in ShowToolBars.
  ~TToolFrame() override { PostQuitMessage(0); }

  int Sized(TRect&, unsigned) override {
    Layout();
    return 0;
  }
  int Command(int id, unsigned) override {
    // The four ids must be consecutive and in the order of the orientations: the distance from the
    // first is used as the orientation, so the first id plus 2 gives orientation 2.
    if (id >= TToolBar::Orient2ID[0] && id <= TToolBar::Orient2ID[3]) {
      top->Orientation(id - TToolBar::Orient2ID[0]);
      Layout();
    }
    return 1;
  }
  int Timer(int id) override {
    if (id == 77)
      Destroy();
    return 1;
  }
  int Other(TMsg& msg) override {
    if (msg.message != ShowTip)
      return 0;
    // The pointer rests on the first tool.
    SetForeground();
    TToolCtrl* first = topTools[0].pCtrl;
    TRect r = first->WindowRect();
    SetCursorPos(r.left + 10, r.top + 10);
    // Sent by hand so that the tool sees the pointer without waiting for real mouse input. The
    // point is the same one as above, here relative to the tool and there on the screen.
    first->SendMsg(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    return 1;
  }

private:
  // Shares out the client area: status bar at the bottom, top bar on its docked side, side bar at
  // the left of what remains. With a client of 500 by 300 and the bar docked at the top, h is 278,
  // and the side bar starts at y 27 with a size of 29 by 251.
  void Layout() {
    if (!top || !side || !status)
      return;
    TRect c = ClientRect();
    int w = c.Width();
    int h = c.Height() - StatusHeight;
    status->MoveWin(0, h, w, StatusHeight);
    // The rectangles of all four sides are renewed at each layout, not just the current one, since
    // the bar can be docked elsewhere at any time.
    top->SetSizeRect(TToolBar::Top, 0, 0, w, RowHeight);
    top->SetSizeRect(TToolBar::Left, 0, 0, ColumnWidth, h);
    top->SetSizeRect(TToolBar::Bottom, 0, h - RowHeight, w, RowHeight);
    top->SetSizeRect(TToolBar::Right, w - ColumnWidth, 0, ColumnWidth, h);
    top->MoveWin(top->pSizeRects[top->Orientation()]);
    TRect rest(0, 0, w, h);
    switch (top->Orientation()) {
      case TToolBar::Top: rest.top = RowHeight; break;
      case TToolBar::Bottom: rest.bottom -= RowHeight; break;
      case TToolBar::Left: rest.left = ColumnWidth; break;
      default: rest.right -= ColumnWidth; break;
    }
    side->MoveWin(rest.left, rest.top, ColumnWidth, rest.Height());
  }

  TFont textFont;
  TStatusWin* status = nullptr;
  TToolBar* top = nullptr;
  TToolBar* side = nullptr;
  TToolMap topTools[12] = {
      {TToolCtrl::KindPush, IDT_SHOPEN, 0, 0, 0},   {TToolCtrl::KindPush, IDT_SHSAVE, 0, 0, 0},
      {TToolCtrl::KindPush, IDT_SHPRINT, 0, 0, 0},  {TToolCtrl::KindSeparator, 0, 8, 8, 0},
      {TToolCtrl::KindToggle, IDT_SHLOG, 0, 0, 0},  {TToolCtrl::KindSeparator, 0, 8, 8, 0},
      {TToolCtrl::KindText, IDT_SHLABEL, 50, 0, 0}, {TToolCtrl::KindLatch, IDT_SHCONNECT, 0, 0, 0},
      {TToolCtrl::KindLatch, IDT_SHHOLD, 0, 0, 0},  {TToolCtrl::KindSeparator, 0, 8, 8, 0},
      {TToolCtrl::KindPush, IDT_SHHELP, 0, 0, 0},   {TToolCtrl::KindSeparator, 0, 8, 8, 0},
  };
  TToolMap sideTools[3] = {
      {TToolCtrl::KindPush, IDT_SHBACK, 0, 0, 0},
      {TToolCtrl::KindSeparator, 0, 6, 6, 0},
      {TToolCtrl::KindPush, IDT_SHNEXT, 0, 0, 0},
  };
};

int ShowToolBars() {
  TToolFrame* frame = new TToolFrame;
  MSG msg;
  // GetMessageA returns 0 for the quit message and -1 on an error; the comparison ends the loop
  // for both.
  while (GetMessageA(&msg, 0, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  (void)frame;  // deleted with its window
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE prev, LPSTR cmdLine, int show) {
  if (!CheckPxWinDebugVersion(inst, 0, 1))
    return 1;
  // The system object is made before the application and so outlives it, as locals are destroyed
  // in reverse order.
  TSystem system;
  TShotApp app(inst);
  app.Init(prev, cmdLine, show);
  TSpinBut::Register();
  // The whole command line must match a word exactly, in lower case. Anything else, or none at
  // all, shows the plain dialog.
  const char* args = app.GetCmdLine();
  if (args && !strcmp(args, "sheet"))
    return ShowSheet();
  if (args && !strcmp(args, "date")) {
    unsigned year = 2012, month = 1, day = 14;
    // The dialog gets the addresses of these locals, so they have to live until Run returns.
    TTimed<TDateDlg> dlg(nullptr, &year, &month, &day);
    dlg.SetTitle("PxShot date");
    return dlg.Run();
  }
  if (args && !strcmp(args, "toolbar"))
    return ShowToolBars();
  if (args && !strcmp(args, "controls")) {
    // The dialog template names common control classes.
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&init);
    return ShowControls();
  }
  return ShowDialog();
}
