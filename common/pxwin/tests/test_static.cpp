// Static controls and the scroll bar: linked texts, frames and icons as they
// paint, file names shortened to fit, the focusable file name's caret moved
// by keys, mouse and timer, and the scroll bar's data link and range.
#include "pxtest_app.h"
#include "pxtest_dlg.h"
#include "pxtest_hook.h"
#include "test_static_res.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pxdlg.h"
#include "pxstatic.h"

namespace {

// Returns an empty string when the window has no text or the read fails, because the buffer starts
// out empty. Text beyond 1023 characters would be cut off.
std::string Text(HWND wnd) {
  char buffer[1024] = "";
  GetWindowTextA(wnd, buffer, sizeof buffer);
  return buffer;
}

int ClientWidth(HWND wnd) {
  RECT r = {0, 0, 0, 0};
  GetClientRect(wnd, &r);
  return r.right;
}

// Width of the first count characters of text in the window's font.
int TextWidth(HWND wnd, const char* text, int count) {
  // A DC from GetDC starts with the system font, so the window's own font has to be selected or
  // the widths would not match what the control draws. WM_GETFONT answers null when the control
  // uses the system font, and then nothing needs selecting.
  HDC dc = GetDC(wnd);
  HFONT font = (HFONT)SendMessageA(wnd, WM_GETFONT, 0, 0);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE size = {0, 0};
  GetTextExtentPoint32A(dc, text, count, &size);
  // The font belongs to the window, so the DC gets its former font back before it is released.
  if (old)
    SelectObject(dc, old);
  ReleaseDC(wnd, dc);
  return size.cx;
}

// Measures like TextWidth, with the window's font selected. The tests compare the result with the
// control's caret height.
int FontHeight(HWND wnd) {
  HDC dc = GetDC(wnd);
  HFONT font = (HFONT)SendMessageA(wnd, WM_GETFONT, 0, 0);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  if (old)
    SelectObject(dc, old);
  ReleaseDC(wnd, dc);
  return tm.tmHeight;
}

// The start value of -1000 cannot be mistaken for a real result: the tests expect -1 for a caret
// in front of the first visible character, so a failed GetCaretPos still shows up as a mismatch.
int SystemCaretX() {
  POINT p = {-1000, -1000};
  GetCaretPos(&p);
  return p.x;
}

// A hidden modeless dialog from the test's template, destroyed at the end of
// the scope.
struct Dlg : HiddenDlg {
  explicit Dlg(TControlMap* map = nullptr) : HiddenDlg(IDD_STATICS, map) {}
  // Shown and active with the edit focused, so that a static can take the
  // focus from it.
  void Show() {
    // The window is shown and brought to the front before the edit gets the focus. A later
    // SetFocus on a static is then a real change of focus, with a window to return to.
    ShowWindow(H(), SW_SHOW);
    SetForegroundWindow(H());
    SetFocus(Item(IDC_EDIT));
  }
};

// Sits below the library's subclassing and records the messages that the
// control object passes on to the system's procedure. Make it before the
// control object, so that it goes after it.
class PassWatch {
public:
  explicit PassWatch(HWND target) : wnd(target) {
    // The procedure is put in before the control object subclasses the window, so it sits
    // underneath. A message the object answers itself never gets here, which is why a count of 0
    // means the library handled it.
    Procs()[wnd] = (WNDPROC)SetWindowLongPtrA(wnd, GWLP_WNDPROC, (LONG_PTR)&Proc);
    // The list is shared by the whole class, so making a second watch also empties the counts of
    // the first.
    Seen().clear();
  }
  ~PassWatch() {
    // The old procedure is put back only while Proc is still the topmost one. If something else
    // had subclassed the window since, writing here would cut that out of the chain. IsWindow
    // covers a window that is already gone.
    if (IsWindow(wnd) && (WNDPROC)GetWindowLongPtrA(wnd, GWLP_WNDPROC) == &Proc)
      SetWindowLongPtrA(wnd, GWLP_WNDPROC, (LONG_PTR)Procs()[wnd]);
  }
  int Count(UINT message) const {
    int n = 0;
    for (UINT m : Seen())
      n += m == message;
    return n;
  }
  void Clear() { Seen().clear(); }

private:
  // Window procedures get no object pointer, so the state lives in function statics. The map finds
  // the former procedure by window handle.
  static std::map<HWND, WNDPROC>& Procs() {
    static std::map<HWND, WNDPROC> procs;
    return procs;
  }
  static std::vector<UINT>& Seen() {
    static std::vector<UINT> seen;
    return seen;
  }
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Recorded before it is passed on, so messages sent while this one is being handled are listed
    // after it.
    Seen().push_back(m);
    return CallWindowProcA(Procs()[w], w, m, wp, lp);
  }
  HWND wnd;
};

// What the library asks of the system while a test watches.
std::vector<std::string>& Log() {
  // TimerWatch, CaretWatch and IconWatch all write into this one list and empty it when they are
  // made. A test that creates one of them therefore starts from a blank log.
  static std::vector<std::string> log;
  return log;
}

// Compares whole entries, so "kill 1" does not match "kill 10".
int LogCount(const std::string& entry) {
  int n = 0;
  for (const std::string& s : Log())
    n += s == entry;
  return n;
}

// Timers are recorded and never started: a test sends the ticks itself.
struct TimerWatch {
  static UINT_PTR WINAPI SetTimer_(HWND, UINT_PTR id, UINT ms, TIMERPROC) {
    // An entry reads "set 1 20" for timer 1 with a period of 20 milliseconds.
    Log().push_back("set " + std::to_string(id) + " " + std::to_string(ms));
    // SetTimer reports failure as 0, so handing back the nonzero id makes the caller believe that
    // the timer runs.
    return id;
  }
  static BOOL WINAPI KillTimer_(HWND, UINT_PTR id) {
    Log().push_back("kill " + std::to_string(id));
    return TRUE;
  }
  TimerWatch()
      : set("user32.dll", "SetTimer", &SetTimer_), kill("user32.dll", "KillTimer", &KillTimer_) {
    Log().clear();
  }
  ImportHook<UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC)> set;
  ImportHook<BOOL(WINAPI*)(HWND, UINT_PTR)> kill;
};

// The Ctrl key as the library reads it.
struct CtrlKey {
  typedef SHORT(WINAPI* Fn)(int);
  static bool& Down() {
    static bool down;
    return down;
  }
  static Fn& Orig() {
    static Fn orig;
    return orig;
  }
  // GetKeyState reports a pressed key in the high bit, so 0x8000 as a SHORT is negative and passes
  // both a sign test and a bit test. Keys other than Ctrl go on to the real function.
  static SHORT WINAPI GetKeyState_(int key) {
    if (key == VK_CONTROL)
      return Down() ? (SHORT)0x8000 : 0;
    return Orig()(key);
  }
  CtrlKey() : hook("user32.dll", "GetKeyState", &GetKeyState_) {
    // Has to be filled in before the first query for another key, since those are answered through
    // it.
    Orig() = hook.Original();
    // The flag is static and outlives the test, so it is reset here to keep one test's Ctrl state
    // out of the next.
    Down() = false;
  }
  ImportHook<Fn> hook;
};

// Carets the library makes and destroys.
struct CaretWatch {
  typedef BOOL(WINAPI* CreateFn)(HWND, HBITMAP, int, int);
  typedef BOOL(WINAPI* DestroyFn)();
  static CreateFn& OrigCreate() {
    static CreateFn orig;
    return orig;
  }
  static DestroyFn& OrigDestroy() {
    static DestroyFn orig;
    return orig;
  }
  static BOOL WINAPI CreateCaret_(HWND wnd, HBITMAP bitmap, int w, int h) {
    // An entry reads "create 1x14" for a caret 1 wide and 14 high. The real function is still
    // called, because the tests read the position of the real caret with GetCaretPos.
    Log().push_back("create " + std::to_string(w) + "x" + std::to_string(h));
    return OrigCreate()(wnd, bitmap, w, h);
  }
  static BOOL WINAPI DestroyCaret_() {
    Log().push_back("destroy");
    return OrigDestroy()();
  }
  CaretWatch()
      : create("user32.dll", "CreateCaret", &CreateCaret_),
        destroy("user32.dll", "DestroyCaret", &DestroyCaret_) {
    OrigCreate() = create.Original();
    OrigDestroy() = destroy.Original();
    Log().clear();
  }
  ImportHook<CreateFn> create;
  ImportHook<DestroyFn> destroy;
};

// The lines the library draws, with the colour of the pen it drew them with.
struct LineWatch {
  typedef HPEN(WINAPI* CreatePenFn)(int, int, COLORREF);
  typedef HGDIOBJ(WINAPI* SelectFn)(HDC, HGDIOBJ);
  typedef BOOL(WINAPI* MoveFn)(HDC, int, int, LPPOINT);
  typedef BOOL(WINAPI* LineFn)(HDC, int, int);
  // What the hooks need to turn GDI calls into readable lines: the real functions, the colours of
  // pens by handle, the selected pen's colour and the current position. It is static because the
  // hook functions have no object.
  struct State {
    CreatePenFn createPen;
    SelectFn select;
    MoveFn move;
    LineFn line;
    std::map<HGDIOBJ, COLORREF> pens;
    // CLR_INVALID stands for a pen that did not come from CreatePen, and Name turns it into
    // "other".
    COLORREF current = CLR_INVALID;
    POINT pos = {0, 0};
    std::vector<std::string> lines;
  };
  static State& S() {
    static State s;
    return s;
  }
  static std::string Name(COLORREF c) {
    if (c == GetSysColor(COLOR_BTNSHADOW))
      return "shadow";
    if (c == GetSysColor(COLOR_BTNHIGHLIGHT))
      return "highlight";
    return "other";
  }
  static std::string Line(const std::string& pen, int x1, int y1, int x2, int y2) {
    return pen + " (" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" +
           std::to_string(x2) + "," + std::to_string(y2) + ")";
  }
  static HPEN WINAPI CreatePen_(int style, int width, COLORREF colour) {
    HPEN pen = S().createPen(style, width, colour);
    // Windows may give a deleted pen's handle to a new one. Assigning overwrites the old colour,
    // so the newest pen wins.
    S().pens[pen] = colour;
    return pen;
  }
  static HGDIOBJ WINAPI SelectObject_(HDC dc, HGDIOBJ object) {
    // Selecting a known pen sets the current colour. Selecting an unknown pen, such as the DC's
    // former one being put back, forgets it. Fonts, brushes and bitmaps leave it alone, since they
    // do not change what LineTo draws with.
    auto found = S().pens.find(object);
    if (found != S().pens.end())
      S().current = found->second;
    else if (GetObjectType(object) == OBJ_PEN)
      S().current = CLR_INVALID;
    return S().select(dc, object);
  }
  static BOOL WINAPI MoveToEx_(HDC dc, int x, int y, LPPOINT old) {
    // LineTo is given only the end point, so the start has to be remembered here.
    S().pos = {x, y};
    return S().move(dc, x, y, old);
  }
  static BOOL WINAPI LineTo_(HDC dc, int x, int y) {
    // After MoveToEx to (0,9), a LineTo (0,0) with the shadow pen is recorded as "shadow
    // (0,9)-(0,0)".
    S().lines.push_back(Line(Name(S().current), S().pos.x, S().pos.y, x, y));
    // GDI moves the current position to the end of a line, and the copy must follow so that a
    // chain of LineTo calls gets the right start points.
    S().pos = {x, y};
    return S().line(dc, x, y);
  }
  LineWatch()
      : createPen("gdi32.dll", "CreatePen", &CreatePen_),
        select("gdi32.dll", "SelectObject", &SelectObject_),
        move("gdi32.dll", "MoveToEx", &MoveToEx_),
        line("gdi32.dll", "LineTo", &LineTo_) {
    S().createPen = createPen.Original();
    S().select = select.Original();
    S().move = move.Original();
    S().line = line.Original();
    S().pens.clear();
    S().lines.clear();
  }
  std::vector<std::string> Lines() const { return S().lines; }
  ImportHook<CreatePenFn> createPen;
  ImportHook<SelectFn> select;
  ImportHook<MoveFn> move;
  ImportHook<LineFn> line;
};

// A one-pixel 3D frame as the lines that draw it: first pen left and top,
// second pen right and bottom.
std::vector<std::string> Shadow(int l, int t, int r, int b, bool sunken) {
  // The lines come in drawing order, because the tests compare whole lists. Shadow(0, 0, 9, 5,
  // true) gives shadow (0,5)-(0,0) and (0,0)-(9,0), then highlight (9,0)-(9,5) and (9,5)-(0,5). A
  // raised frame swaps the two colours.
  std::string first = sunken ? "shadow" : "highlight";
  std::string second = sunken ? "highlight" : "shadow";
  return {LineWatch::Line(first, l, b, l, t), LineWatch::Line(first, l, t, r, t),
          LineWatch::Line(second, r, t, r, b), LineWatch::Line(second, r, b, l, b)};
}

struct IconWatch {
  typedef BOOL(WINAPI* Fn)(HDC, int, int, HICON);
  static Fn& Orig() {
    static Fn orig;
    return orig;
  }
  static BOOL WINAPI DrawIcon_(HDC dc, int x, int y, HICON icon) {
    // The handle goes into the entry as a number, so a test can check that the linked icon was
    // drawn and not just some icon.
    Log().push_back("icon " + std::to_string(x) + "," + std::to_string(y) + " " +
                    std::to_string((uintptr_t)icon));
    return Orig()(dc, x, y, icon);
  }
  IconWatch() : hook("user32.dll", "DrawIcon", &DrawIcon_) {
    Orig() = hook.Original();
    Log().clear();
  }
  ImportHook<Fn> hook;
};

// Sending the message runs the window procedure at once, whether or not an area is invalid, so a
// watch holds the complete record when this returns.
void Paint(HWND wnd) { SendMessageA(wnd, WM_PAINT, 0, 0); }

// Ctrl is down just for this one message. It reaches the library through the CtrlKey hook, so the
// ctrl argument has an effect only in tests whose fixture has that hook. The 1 in lParam is the
// repeat count.
LRESULT Key(HWND wnd, WPARAM key, bool ctrl = false) {
  CtrlKey::Down() = ctrl;
  LRESULT result = SendMessageA(wnd, WM_KEYDOWN, key, 1);
  CtrlKey::Down() = false;
  return result;
}

LRESULT MouseMsg(HWND wnd, UINT message, int x, int y = 3) {
  // The coordinates are packed as 16-bit values. The cast to short keeps the sign, so x = -10
  // travels as 0xFFF6 and can be read back as -10 for a pointer left of the control.
  return SendMessageA(wnd, message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                      MAKELPARAM((short)x, (short)y));
}

// The key tests rely on these indices: "dir" starts at 3, "file" at 7, "txt" at 12, and the length
// is 15.
const char kPath[] = "C:\\dir\\file.txt";
// 53 characters, meant to be too wide for the narrow statics. Tests that depend on that assert it
// first.
const char kLongPath[] = "C:\\Program Files\\Vendor\\Product\\Settings\\settings.ini";

typedef AppTest StaticTest;

// The focusable file static's tests: the Ctrl key and the timers are the
// test's.
class XStaticTest : public AppTest {
protected:
  // As a fixture member the hook is in place before a test body starts and stays until it ends.
  CtrlKey ctrl;
};

// --- factories ---

TEST_F(StaticTest, FactoriesCreateTheirWindowsWithTheirStyles) {
  // typeMask picks out the style bits that hold the control's type, so type is compared exactly.
  // That matters for SS_LEFT, which is 0 and could not be tested as a flag. flags lists bits that
  // must be set on top of it.
  struct Row {
    const char* name;
    TControlFactory factory;
    const char* windowClass;
    long typeMask;
    long type;
    long flags;
  } rows[] = {
      {"TStatic", TStatic::New, "Static", SS_TYPEMASK, SS_LEFT, SS_NOPREFIX},
      {"TEtchedFrame", TEtchedFrame::New, "Static", SS_TYPEMASK, SS_ETCHEDFRAME, 0},
      {"TGrayFrame", TGrayFrame::New, "Static", SS_TYPEMASK, SS_GRAYFRAME, 0},
      {"TStaticIcon", TStaticIcon::New, "Static", SS_TYPEMASK, SS_ICON, 0},
      {"TFileStatic", TFileStatic::New, "Static", SS_TYPEMASK, SS_LEFTNOWORDWRAP, 0},
      {"TXStatic", TXStatic::New, "Static", SS_TYPEMASK, SS_LEFTNOWORDWRAP, 0},
      {"TScrlBar", TScrlBar::New, "ScrollBar", SBS_VERT, SBS_VERT, 0},
  };
  Dlg d;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TControl* control = row.factory(&d.dlg, IDC_NEW);
    ASSERT_NE(control, nullptr);
    // The template has no item with this id, so the new object stays without a window until Create
    // makes one.
    EXPECT_EQ(control->Handle(), nullptr) << "no item to bind to";
    ASSERT_TRUE(control->Create());
    HWND wnd = control->Handle();
    ASSERT_NE(wnd, nullptr);
    char cls[32] = "";
    GetClassNameA(wnd, cls, sizeof cls);
    // Window class names are not case sensitive, so the comparison ignores case.
    EXPECT_EQ(lstrcmpiA(cls, row.windowClass), 0) << cls;
    long style = GetWindowLongA(wnd, GWL_STYLE);
    EXPECT_EQ(style & row.typeMask, row.type);
    EXPECT_EQ(style & row.flags, row.flags);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
    EXPECT_EQ(GetDlgCtrlID(wnd), IDC_NEW);
    EXPECT_EQ(TWin::GetWin(wnd), control);
    EXPECT_TRUE(control->IsAutoDelete()) << "deleted with its window";
    // The object deletes itself along with its window, so control must not be used after this.
    DestroyWindow(wnd);
  }
}

TEST_F(StaticTest, ConstructorsBindToTheDialogItem) {
  // The dialog is declared before the controls and so outlives them. They are locals, which is why
  // auto delete has to be off: destroying the window must not delete an object on the stack.
  Dlg d;
  TStatic text(&d.dlg, IDC_TEXT, 0);
  TFileStatic file(&d.dlg, IDC_FILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  TScrlBar bar(&d.dlg, IDC_SCROLL, 0);
  EXPECT_EQ(text.Handle(), d.Item(IDC_TEXT));
  EXPECT_EQ(file.Handle(), d.Item(IDC_FILE));
  EXPECT_EQ(x.Handle(), d.Item(IDC_XFILE));
  EXPECT_EQ(bar.Handle(), d.Item(IDC_SCROLL));
  EXPECT_EQ(TWin::GetWin(d.Item(IDC_XFILE)), &x);
  EXPECT_FALSE(x.IsAutoDelete());
  EXPECT_EQ(x.CaretHeight(), 13) << "until a font is known";
}

// --- TStatic ---

TEST_F(StaticTest, LinkedTextIsShownAndNeverReadBack) {
  char text[16] = "Linked";
  // A row names the item id, the linked data, its size and the factory. The dialog stores the
  // control it made in the last field, and a row of zeros ends the map.
  TControlMap map[] = {{IDC_TEXT, text, sizeof text, TStatic::New, nullptr}, {0}};
  Dlg d(map);
  ASSERT_NE(map[0].control, nullptr);
  EXPECT_EQ(Text(d.Item(IDC_TEXT)), "Linked") << "the dialog's SetData shows it";

  // The control is linked to the buffer itself, so changing it in place and calling SetData is
  // enough to show the new text.
  strcpy(text, "Changed");
  d.dlg.SetData();
  EXPECT_EQ(Text(d.Item(IDC_TEXT)), "Changed");

  // Even when the window text differs from the linked text, GetData reports no change, the dialog
  // stays unmodified and the linked buffer is left as it was.
  SetWindowTextA(d.Item(IDC_TEXT), "typed");
  EXPECT_EQ(d.dlg.GetData(), 0);
  EXPECT_EQ(d.dlg.Modified(), 0);
  EXPECT_STREQ(text, "Changed");
}

TEST_F(StaticTest, WithoutALinkSetDataKeepsTheText) {
  Dlg d;
  TStatic text(&d.dlg, IDC_TEXT, 0);
  text.SetData();
  EXPECT_EQ(Text(d.Item(IDC_TEXT)), "start");
  char value[] = "shown";
  text.SetDataLink(value, 0);
  text.SetData();
  EXPECT_EQ(Text(d.Item(IDC_TEXT)), "shown") << "the size is not used";
  // A null link turns SetData back into a no-op. The text set next would otherwise be overwritten
  // with "shown".
  text.SetDataLink(nullptr, 0);
  SetWindowTextA(d.Item(IDC_TEXT), "kept");
  text.SetData();
  EXPECT_EQ(Text(d.Item(IDC_TEXT)), "kept");
  EXPECT_EQ(text.GetData(), 0);
}

// --- frames and icons ---

TEST_F(StaticTest, FramesPaintTheirShadowsOnTheClientArea) {
  struct Row {
    const char* name;
    int id;
    bool etched;
  } rows[] = {{"etched", IDC_ETCHED, true}, {"gray", IDC_GRAY, false}};
  Dlg d;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    HWND wnd = d.Item(row.id);
    // Made before the frame object and destroyed after it, as PassWatch requires.
    PassWatch passed(wnd);
    TStatic* frame = row.etched ? (TStatic*)new TEtchedFrame(&d.dlg, row.id, 0)
                                : (TStatic*)new TGrayFrame(&d.dlg, row.id, 0);
    RECT rc;
    GetClientRect(wnd, &rc);
    // The etched frame draws a second rectangle one pixel further in. At a width of 5 the outer
    // one spans 0 to 4 and the inner one 1 to 3, so anything smaller would collapse.
    ASSERT_GT(rc.right, 4);
    ASSERT_GT(rc.bottom, 4);
    // The last pixel of the client area is at right - 1 and bottom - 1. For a client area of 40 by
    // 20 the outer frame runs from (0,0) to (39,19), and the etched frame adds a raised one from
    // (1,1) to (38,18). Sunken outside and raised inside gives the look of a groove.
    std::vector<std::string> expected = Shadow(0, 0, rc.right - 1, rc.bottom - 1, true);
    if (row.etched) {
      std::vector<std::string> inner = Shadow(1, 1, rc.right - 2, rc.bottom - 2, false);
      expected.insert(expected.end(), inner.begin(), inner.end());
    }
    {
      // The watch gets its own scope so that it records this one paint.
      LineWatch lines;
      Paint(wnd);
      EXPECT_EQ(lines.Lines(), expected);
    }
    EXPECT_EQ(passed.Count(WM_PAINT), 0) << "the library painted it";
    // Deleted before the PassWatch goes out of scope, so that the watch finds its own procedure on
    // top and can take it out.
    delete frame;
  }
}

TEST_F(StaticTest, WithoutThe3DLookTheSystemPaintsTheFrames) {
  app->Use3D(0);
  Dlg d;
  for (int id : {IDC_ETCHED, IDC_GRAY}) {
    SCOPED_TRACE(id == IDC_ETCHED ? "etched" : "gray");
    PassWatch passed(d.Item(id));
    TControl* frame = id == IDC_ETCHED ? (TControl*)new TEtchedFrame(&d.dlg, id, 0)
                                       : (TControl*)new TGrayFrame(&d.dlg, id, 0);
    LineWatch lines;
    Paint(d.Item(id));
    EXPECT_TRUE(lines.Lines().empty());
    // Exactly one WM_PAINT passed on and no lines drawn means the object left the work to the
    // system's procedure.
    EXPECT_EQ(passed.Count(WM_PAINT), 1);
    delete frame;
  }
}

TEST_F(StaticTest, IconIsLinkedByTheControlMap) {
  // Loaded without a module, this is a shared system icon, so the test does not destroy it.
  HICON icon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  // The data field holds the icon handle itself, not the address of a variable that holds one.
  TControlMap map[] = {{IDC_PICTURE, (void*)icon, 1, TStaticIcon::New, nullptr}, {0}};
  Dlg d(map);
  TStaticIcon* control = static_cast<TStaticIcon*>(map[0].control);
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(control->Handle(), d.Item(IDC_PICTURE));
  EXPECT_EQ(control->GetIcon(), icon);
}

TEST_F(StaticTest, IconIsDrawnAtTheTopLeftEvenWithout3DLook) {
  HICON icon = LoadIconA(nullptr, (LPCSTR)IDI_APPLICATION);
  ASSERT_NE(icon, nullptr);
  Dlg d;
  PassWatch passed(d.Item(IDC_PICTURE));
  TStaticIcon control(&d.dlg, IDC_PICTURE, 0);
  control.SetDataLink(icon);
  const std::string drawn = "icon 0,0 " + std::to_string((uintptr_t)icon);
  // The same control is painted under both settings. Unlike the frames, it must draw its icon and
  // keep WM_PAINT from the system either way.
  for (int use3D : {1, 0}) {
    SCOPED_TRACE(use3D ? "3D look" : "no 3D look");
    app->Use3D(use3D);
    // The counts of the first round would otherwise run into the second. The new IconWatch empties
    // the log in the same way.
    passed.Clear();
    IconWatch icons;
    Paint(d.Item(IDC_PICTURE));
    EXPECT_EQ(Log(), std::vector<std::string>{drawn});
    EXPECT_EQ(passed.Count(WM_PAINT), 0);
  }
}

TEST_F(StaticTest, IconlessStaticIconPaintsNothingAndKeepsTheSystemOut) {
  Dlg d;
  PassWatch passed(d.Item(IDC_PICTURE));
  TStaticIcon control(&d.dlg, IDC_PICTURE, 0);
  control.SetDataLink((HICON) nullptr);
  IconWatch icons;
  Paint(d.Item(IDC_PICTURE));
  EXPECT_TRUE(Log().empty());
  // WM_PAINT is swallowed even though there is nothing to draw. Passing it on would let the
  // system's static paint its own content.
  EXPECT_EQ(passed.Count(WM_PAINT), 0);
}

// --- TFileStatic ---

TEST_F(StaticTest, FileTextIsShortenedToTheControlWidth) {
  // The link needs a writable buffer whose content the test can change later, so the constant is
  // copied.
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  TControlMap map[] = {{IDC_FILE, path, 1, TFileStatic::New, nullptr}, {0}};
  Dlg d(map);
  TFileStatic* file = static_cast<TFileStatic*>(map[0].control);
  ASSERT_NE(file, nullptr);
  HWND wnd = d.Item(IDC_FILE);
  // If the path fitted it would be shown unchanged, and the checks for the dots below would fail
  // for the wrong reason.
  ASSERT_GT(TextWidth(wnd, path, (int)strlen(path)), ClientWidth(wnd))
      << "the path must not fit for this test";
  std::string shown = Text(wnd);
  EXPECT_EQ(shown, file->GetShownText());
  EXPECT_NE(shown, path);
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  EXPECT_LE(TextWidth(wnd, shown.c_str(), (int)shown.size()), ClientWidth(wnd)) << shown;
  EXPECT_STREQ(path, kLongPath) << "the linked text stays whole";

  // The new text goes into the same buffer, and SetData works out the shown text afresh. Being
  // short, it must come through without dots.
  strcpy(path, "C:\\a.txt");
  d.dlg.SetData();
  EXPECT_EQ(Text(wnd), "C:\\a.txt") << "a path that fits is shown as it is";
  EXPECT_STREQ(file->GetShownText(), "C:\\a.txt");
  EXPECT_EQ(file->GetData(), 0);
}

TEST_F(StaticTest, OverlongFileTextStaysWithinTheShownBuffer) {
  std::string longPath = "C:";
  // Adding 7 characters at a time from 2, the loop stops at 401, and the file name brings the path
  // to 410. That is well beyond MAX_PATH, which is 260.
  while (longPath.size() < 400)
    longPath += "\\folder";
  longPath += "\\file.txt";
  std::vector<char> path(longPath.begin(), longPath.end());
  path.push_back(0);
  Dlg d;
  TFileStatic file(&d.dlg, IDC_FILE);
  file.SetDataLink(path.data());
  file.SetData();
  std::string shown = file.GetShownText();
  // Strictly less than the buffer size, which leaves room for the terminating zero.
  EXPECT_LT(shown.size(), (size_t)TFileStatic::ShownSize);
  EXPECT_EQ(Text(d.Item(IDC_FILE)), shown);
  // Without this the subtraction below would wrap around for a shorter text and substr would
  // throw.
  ASSERT_GE(shown.size(), 8u);
  EXPECT_EQ(shown.substr(shown.size() - 8), "file.txt") << shown;
}

TEST_F(StaticTest, FileStaticWithoutLinkLeavesItsText) {
  Dlg d;
  SetWindowTextA(d.Item(IDC_FILE), "as it was");
  TFileStatic file(&d.dlg, IDC_FILE);
  // With no link the window text is left alone, and GetShownText returns an empty string instead
  // of a null pointer.
  file.SetData();
  EXPECT_EQ(Text(d.Item(IDC_FILE)), "as it was");
  EXPECT_STREQ(file.GetShownText(), "");
}

// --- TXStatic: messages ---

TEST_F(XStaticTest, HitTestAndDialogCodeAreAnsweredByTheControl) {
  Dlg d;
  HWND wnd = d.Item(IDC_XFILE);
  PassWatch passed(wnd);
  TXStatic x(&d.dlg, IDC_XFILE);
  // The system's static answers HTTRANSPARENT here, which sends the mouse on to the dialog. The
  // control must answer HTCLIENT itself or it would get no clicks.
  EXPECT_EQ(SendMessageA(wnd, WM_NCHITTEST, 0, 0), HTCLIENT);
  EXPECT_EQ(x.CursorSet(), 0) << "no file text yet";
  // DLGC_WANTARROWS keeps the dialog manager from using the arrow keys to move the focus between
  // controls.
  EXPECT_EQ(SendMessageA(wnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  EXPECT_EQ(passed.Count(WM_NCHITTEST), 0);
  EXPECT_EQ(passed.Count(WM_GETDLGCODE), 0);
  // A plain static lets the point through to the dialog.
  EXPECT_EQ(SendMessageA(d.Item(IDC_PLAIN), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST_F(XStaticTest, IBeamCursorForThisControlOnly) {
  Dlg d;
  HWND wnd = d.Item(IDC_XFILE);
  // Remembered because a class cursor belongs to every window of that class in the process. The
  // control has to set its cursor for its own window and leave this one as it is.
  HCURSOR classCursor = (HCURSOR)GetClassLongPtrA(wnd, GCLP_HCURSOR);
  HCURSOR ibeam = LoadCursorA(nullptr, (LPCSTR)IDC_IBEAM);
  char path[] = "C:\\a.txt";
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  // WM_SETCURSOR carries the hit test result in the low word and the mouse message in the high
  // word.
  const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);

  SendMessageA(wnd, WM_SETCURSOR, (WPARAM)wnd, overClient);
  EXPECT_NE(GetCursor(), ibeam) << "before the first hit test the system's cursor";

  // The hit test is what switches the cursor on, provided there is a linked text. From then on the
  // control answers WM_SETCURSOR itself and returns TRUE.
  EXPECT_EQ(SendMessageA(wnd, WM_NCHITTEST, 0, 0), HTCLIENT);
  EXPECT_EQ(x.CursorSet(), 1);
  EXPECT_EQ(SendMessageA(wnd, WM_SETCURSOR, (WPARAM)wnd, overClient), TRUE);
  EXPECT_EQ(GetCursor(), ibeam);
  EXPECT_EQ((HCURSOR)GetClassLongPtrA(wnd, GCLP_HCURSOR), classCursor)
      << "the cursor of every static of the process stays";
  EXPECT_EQ((HCURSOR)GetClassLongPtrA(d.Item(IDC_PLAIN), GCLP_HCURSOR), classCursor);
}

TEST_F(XStaticTest, DialogManagerHandsArrowKeysToTheControl) {
  Dlg d;
  d.Show();
  char path[sizeof kPath];
  strcpy(path, kPath);
  TXStatic x(&d.dlg, IDC_XWIDE);
  x.SetDataLink(path);
  SetFocus(x.Handle());
  ASSERT_EQ(GetFocus(), x.Handle());
  // The message is built by hand and goes through IsDialogMessage, the way a dialog's message loop
  // would pass it. That brings in the dialog manager's own handling of arrow keys, which a
  // directly sent WM_KEYDOWN would skip.
  MSG msg = {x.Handle(), WM_KEYDOWN, VK_RIGHT, 1, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessageA(d.H(), &msg));
  EXPECT_EQ(GetFocus(), x.Handle()) << "the arrow did not move the focus on";
  EXPECT_EQ(x.Caret(), 1);
}

// --- TXStatic: focus ---

TEST_F(XStaticTest, FocusShowsTheWholeTextWithACaretAndLeavingShortensIt) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  x.SetData();
  std::string shortened = Text(wnd);
  ASSERT_NE(shortened, path);
  EXPECT_EQ(shortened, x.GetShownText());

  // Made before the focus moves, so that the creation of the caret is logged.
  CaretWatch carets;
  SetFocus(wnd);
  ASSERT_EQ(GetFocus(), wnd);
  EXPECT_EQ(x.Focused(), 1);
  EXPECT_EQ(Text(wnd), path);
  EXPECT_EQ(x.Length(), (int)strlen(path));
  EXPECT_EQ(x.FirstVisible(), 0);
  EXPECT_EQ(x.Font().GetHandle(), (HFONT)SendMessageA(wnd, WM_GETFONT, 0, 0));
  EXPECT_EQ(x.CaretHeight(), FontHeight(wnd));
  // The caret is 1 pixel wide and one pixel taller than the font: a font height of 13 gives
  // "create 1x14".
  EXPECT_EQ(Log(), std::vector<std::string>{"create 1x" + std::to_string(FontHeight(wnd) + 1)});
  // The caret stands one pixel left of the character it precedes, so its x is the width of the
  // text from the first visible character up to it, minus 1. At index 0 that is 0 - 1.
  EXPECT_EQ(SystemCaretX(), -1) << "at index 0";

  x.SetCaretPos(4);
  // Drops the entry for creating the caret, so what follows comes from leaving the control.
  Log().clear();
  SetFocus(d.Item(IDC_EDIT));
  EXPECT_EQ(x.Focused(), 0);
  EXPECT_EQ(Text(wnd), shortened);
  EXPECT_EQ(LogCount("destroy"), 1);

  // Leaving destroys the system caret, but the object keeps the index and uses it again when the
  // focus returns.
  SetFocus(wnd);
  EXPECT_EQ(x.Caret(), 4) << "the caret comes back where it was";
  EXPECT_EQ(SystemCaretX(), TextWidth(wnd, path, 4) - 1);
}

TEST_F(XStaticTest, CaretScrollsTheTextToStayVisible) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  const int len = (int)strlen(path);
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  SetFocus(wnd);
  // The caret's x is the text width minus 1 and may reach the client width. With a client width of
  // 100, a text of 101 pixels puts it at 100, which still counts as visible.
  const int limit = ClientWidth(wnd) + 1;
  int first = 0;
  // Finds the smallest start index whose tail fits. The control should scroll exactly this far
  // when the caret goes to the end, and no further.
  while (TextWidth(wnd, path + first, len - first) > limit)
    first++;
  ASSERT_GT(first, 0) << "the path must not fit for this test";

  Key(wnd, VK_END);
  EXPECT_EQ(x.Caret(), len);
  EXPECT_EQ(x.FirstVisible(), first);
  EXPECT_EQ(Text(wnd), path + first);
  EXPECT_EQ(SystemCaretX(), TextWidth(wnd, path + first, len - first) - 1);

  Key(wnd, VK_LEFT);
  EXPECT_EQ(x.Caret(), len - 1);
  EXPECT_EQ(x.FirstVisible(), first) << "still visible: no scrolling";
  EXPECT_EQ(SystemCaretX(), TextWidth(wnd, path + first, len - 1 - first) - 1);

  // This index lies left of the visible part, so the text has to scroll back until the caret's
  // character is the first one shown.
  x.SetCaretPos(first - 3);
  EXPECT_EQ(x.FirstVisible(), first - 3) << "a caret before the first visible one leads";
  EXPECT_EQ(Text(wnd), path + first - 3);
  EXPECT_EQ(SystemCaretX(), -1);

  Key(wnd, VK_HOME);
  EXPECT_EQ(x.Caret(), 0);
  EXPECT_EQ(x.FirstVisible(), 0);
  EXPECT_EQ(Text(wnd), path);
}

TEST_F(XStaticTest, CaretIndexIsClampedToAShortenedLink) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  SetFocus(wnd);
  Key(wnd, VK_END);
  // The buffer shrinks to 4 characters without the control being told, while its caret and first
  // visible index still refer to the long text. Using them unclamped would read past the
  // terminator.
  strcpy(path, "C:\\x");
  Key(wnd, VK_LEFT);
  EXPECT_LE(x.Caret(), 4);
  // The first visible index may never lie beyond the caret, not even after clamping.
  EXPECT_LE(x.FirstVisible(), x.Caret());
  Key(wnd, VK_END);
  EXPECT_EQ(x.Caret(), 4);
  x.SetCaretPos(1000);
  EXPECT_EQ(x.Caret(), 4);
}

// --- TXStatic: keys ---

TEST_F(XStaticTest, CtrlRightWalksThePathWordByWord) {
  Dlg d;
  d.Show();
  char path[sizeof kPath];
  strcpy(path, kPath);
  HWND wnd = d.Item(IDC_XWIDE);
  TXStatic x(&d.dlg, IDC_XWIDE);
  x.SetDataLink(path);
  SetFocus(wnd);
  std::vector<int> stops;
  for (int i = 0; i < 4; i++) {
    Key(wnd, VK_RIGHT, true);
    stops.push_back(x.Caret());
  }
  // A step goes over the rest of the word and the delimiters after it: ":\" leads to 3, "\" to 7
  // and "." to 12. No word follows that one, so the last step ends at the length, 15.
  EXPECT_EQ(stops, (std::vector<int>{3, 7, 12, 15}));
  Key(wnd, VK_LEFT, true);
  EXPECT_EQ(x.Caret(), 12);
}

TEST_F(XStaticTest, KeysMoveTheCaret) {
  // from is the index the caret is put at before the key, to the one expected after it. A word
  // step left goes back over delimiters first and then to the start of the word before them: from
  // 12 it passes the "." at 11 and stops at 7.
  struct Row {
    const char* name;
    WPARAM key;
    bool ctrl;
    int from;
    int to;
  } rows[] = {
      {"Right", VK_RIGHT, false, 0, 1},
      {"Down steps right", VK_DOWN, false, 4, 5},
      {"Left", VK_LEFT, false, 5, 4},
      {"Up steps left", VK_UP, false, 5, 4},
      {"Left at the start", VK_LEFT, false, 0, 0},
      {"Right at the end", VK_RIGHT, false, 15, 15},
      {"End", VK_END, false, 2, 15},
      {"Home", VK_HOME, false, 9, 0},
      {"Ctrl+Down steps a word right", VK_DOWN, true, 0, 3},
      {"Ctrl+Right inside a word", VK_RIGHT, true, 9, 12},
      {"Ctrl+Right on a delimiter", VK_RIGHT, true, 2, 3},
      {"Ctrl+Right at the end", VK_RIGHT, true, 15, 15},
      {"Ctrl+Left from the end", VK_LEFT, true, 15, 12},
      {"Ctrl+Left from a word start", VK_LEFT, true, 12, 7},
      {"Ctrl+Left over two delimiters", VK_LEFT, true, 3, 0},
      {"Ctrl+Left inside a word", VK_LEFT, true, 9, 7},
      {"Ctrl+Left at the start", VK_LEFT, true, 0, 0},
      {"Ctrl+Up steps a word left", VK_UP, true, 7, 3},
      {"Ctrl+Home", VK_HOME, true, 9, 0},
  };
  Dlg d;
  d.Show();
  char path[sizeof kPath];
  strcpy(path, kPath);
  HWND wnd = d.Item(IDC_XWIDE);
  TXStatic x(&d.dlg, IDC_XWIDE);
  x.SetDataLink(path);
  SetFocus(wnd);
  ASSERT_EQ(x.Length(), 15);
  for (const Row& row : rows) {
    // Sets the start for this row, so that a failing row does not disturb the next.
    x.SetCaretPos(row.from);
    ASSERT_EQ(x.Caret(), row.from) << row.name;
    Key(wnd, row.key, row.ctrl);
    EXPECT_EQ(x.Caret(), row.to) << row.name;
    // The whole path fits in the wide control and nothing is scrolled, so the caret's x can be
    // measured from the start of the path.
    EXPECT_EQ(SystemCaretX(), TextWidth(wnd, path, row.to) - 1) << row.name;
  }
}

TEST_F(XStaticTest, OtherKeysDoNothingAndStayWithTheControl) {
  Dlg d;
  d.Show();
  char path[sizeof kPath];
  strcpy(path, kPath);
  HWND wnd = d.Item(IDC_XWIDE);
  PassWatch passed(wnd);
  TXStatic x(&d.dlg, IDC_XWIDE);
  x.SetDataLink(path);
  SetFocus(wnd);
  x.SetCaretPos(5);
  for (WPARAM key : {(WPARAM)'A', (WPARAM)VK_DELETE, (WPARAM)VK_BACK, (WPARAM)VK_SPACE,
                     (WPARAM)VK_F2, (WPARAM)VK_PRIOR, (WPARAM)VK_INSERT}) {
    Key(wnd, key);
    Key(wnd, key, true);
    EXPECT_EQ(x.Caret(), 5) << "key " << key;
  }
  // Unused keys are swallowed too, so the system's procedure sees no WM_KEYDOWN.
  EXPECT_EQ(passed.Count(WM_KEYDOWN), 0);
  EXPECT_EQ(Text(wnd), path);
}

TEST_F(XStaticTest, WordStepsStopOnlyAtTheDelimiters) {
  // Some rows traced: in "a  b" a step from 0 passes both blanks and lands on 3. In "(x)[y]{z}" a
  // step from 1 passes x and then ")[" to 4. In "a\tb,c" it runs to the end at 5, because neither
  // the tab nor the comma is a delimiter.
  struct Row {
    const char* text;
    int from;
    int next;
    int prev;
  } rows[] = {
      {"", 0, 0, 0},
      {"name", 0, 4, 0},
      {"name", 4, 4, 0},
      {"a  b", 0, 3, 0},
      {"a  b", 4, 4, 3},
      {"(x)[y]{z}", 0, 1, 0},
      {"(x)[y]{z}", 1, 4, 0},
      {"(x)[y]{z}", 4, 7, 1},
      {"(x)[y]{z}", 9, 9, 7},
      {"a*b-c+d", 0, 2, 0},
      {"a*b-c+d", 5, 6, 4},
      {"a\tb,c", 0, 5, 0},
      {"  ", 0, 2, 0},
      {"  ", 2, 2, 0},
  };
  Dlg d;
  TXStatic x(&d.dlg, IDC_XWIDE);
  for (const Row& row : rows) {
    // Copied into a writable buffer for the link. The + 1 takes the terminating zero along, which
    // gives the empty row a valid text too.
    std::vector<char> text(row.text, row.text + strlen(row.text) + 1);
    x.SetDataLink(text.data());
    EXPECT_EQ(x.NextWord(row.from), row.next) << "next in \"" << row.text << "\" from " << row.from;
    EXPECT_EQ(x.PrevWord(row.from), row.prev) << "prev in \"" << row.text << "\" from " << row.from;
  }
}

// --- TXStatic: mouse ---

TEST_F(XStaticTest, IndexAtAPointIsTheFirstCharacterWhoseMiddleIsThere) {
  Dlg d;
  char path[sizeof kPath];
  strcpy(path, kPath);
  const int len = (int)strlen(path);
  HWND wnd = d.Item(IDC_XWIDE);
  TXStatic x(&d.dlg, IDC_XWIDE);
  x.SetDataLink(path);
  for (int i = 0; i < len; i++) {
    int left = TextWidth(wnd, path, i);
    // For a character covering 10 to 17 the middle is 10 + 7 / 2 = 13. A point at 13 still gives
    // this character's index, and 14 gives the next, so the caret goes to the nearer side.
    int middle = left + (TextWidth(wnd, path, i + 1) - left) / 2;
    EXPECT_EQ(x.GetCaretPos(middle), i) << "middle of character " << i;
    EXPECT_EQ(x.GetCaretPos(middle + 1), i + 1) << "just after the middle of character " << i;
  }
  EXPECT_EQ(x.GetCaretPos(TextWidth(wnd, path, len) + 20), len) << "beyond the text";
  EXPECT_EQ(x.GetCaretPos(-1), 0);
  // A negative x asks for the character before the first visible one. With nothing scrolled there
  // is none, and the index stays at 0.
  EXPECT_EQ(x.GetCaretPos(-2), 0) << "left of the control at the first visible one";

  TXStatic empty(&d.dlg, IDC_XFILE);
  EXPECT_EQ(empty.GetCaretPos(10), 0) << "no file text: the first visible index";
}

TEST_F(XStaticTest, IndexLeftOfAScrolledTextIsTheHiddenCharacter) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  SetFocus(wnd);
  Key(wnd, VK_END);
  int first = x.FirstVisible();
  ASSERT_GT(first, 0);
  // Any point left of the control gives just one hidden character, however far out it is. Here -5
  // gives the index right before the first visible one.
  EXPECT_EQ(x.GetCaretPos(-5), first - 1);
  EXPECT_EQ(x.GetCaretPos(0), first);
  int w = TextWidth(wnd, path + first, 1);
  EXPECT_EQ(x.GetCaretPos(w), first + 1);
}

TEST_F(XStaticTest, PressTakesTheFocusAndCapturesTheMouse) {
  Dlg d;
  d.Show();
  char path[sizeof kPath];
  strcpy(path, kPath);
  HWND wnd = d.Item(IDC_XWIDE);
  PassWatch passed(wnd);
  TXStatic x(&d.dlg, IDC_XWIDE);
  x.SetDataLink(path);
  x.SetData();
  // Measured from the start of the path, which is right as long as the wide control shows it
  // unscrolled.
  auto middle = [&](int i) {
    int left = TextWidth(wnd, path, i);
    return left + (TextWidth(wnd, path, i + 1) - left) / 2;
  };

  // A single press has to do three things: take the focus, put the caret under the pointer and
  // capture the mouse. The caret can only be shown once the focus is there.
  MouseMsg(wnd, WM_LBUTTONDOWN, middle(7));
  EXPECT_EQ(GetFocus(), wnd);
  EXPECT_EQ(x.Focused(), 1);
  EXPECT_EQ(x.Caret(), 7);
  EXPECT_EQ(SystemCaretX(), TextWidth(wnd, path, 7) - 1);
  EXPECT_EQ(x.Captured(), 1);
  EXPECT_EQ(GetCapture(), wnd);

  MouseMsg(wnd, WM_MOUSEMOVE, middle(3));
  EXPECT_EQ(x.Caret(), 3) << "dragging inside moves the caret";
  MouseMsg(wnd, WM_LBUTTONUP, middle(3));
  EXPECT_EQ(x.Captured(), 0);
  EXPECT_EQ(GetCapture(), nullptr);

  // Although the message says that the button is down, the control goes by its own capture state
  // and ignores the move.
  MouseMsg(wnd, WM_MOUSEMOVE, middle(10));
  EXPECT_EQ(x.Caret(), 3) << "moves without the capture change nothing";

  // This time the focus does not change, so the caret must move without any help from the focus
  // handling.
  MouseMsg(wnd, WM_LBUTTONDOWN, middle(12));
  EXPECT_EQ(x.Caret(), 12) << "pressed while focused";
  MouseMsg(wnd, WM_LBUTTONUP, middle(12));

  EXPECT_EQ(passed.Count(WM_LBUTTONDOWN), 0);
  EXPECT_EQ(passed.Count(WM_LBUTTONUP), 0);
  EXPECT_EQ(passed.Count(WM_MOUSEMOVE), 0);
}

TEST_F(XStaticTest, DraggingBeyondTheRightEdgeScrollsToTheEnd) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  const int len = (int)strlen(path);
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  // In place before the press, so no real timer can start and the ticks are exactly those the test
  // sends.
  TimerWatch timers;
  const int width = ClientWidth(wnd);

  MouseMsg(wnd, WM_LBUTTONDOWN, 1);
  ASSERT_EQ(x.Caret(), 0);
  MouseMsg(wnd, WM_MOUSEMOVE, width + 10);
  int atEdge = x.Caret();
  EXPECT_GT(atEdge, 0) << "the caret goes to the right edge at once";
  EXPECT_LT(atEdge, len);
  EXPECT_EQ(x.ScrollDirection(), 1);
  // A further move outside must not start the timer again, or a moving mouse would keep putting
  // off the next tick.
  MouseMsg(wnd, WM_MOUSEMOVE, width + 30);
  EXPECT_EQ(Log(), std::vector<std::string>{"set 1 20"}) << "one timer of 20 milliseconds";

  std::vector<int> carets;
  // The limit of 200 ends the loop should the direction never return to 0. The 53 characters of
  // the path need far fewer ticks.
  for (int tick = 0; tick < 200 && x.ScrollDirection(); tick++) {
    EXPECT_EQ(SendMessageA(wnd, WM_TIMER, 1, 0), 0);
    carets.push_back(x.Caret());
  }
  // The tick that reaches the end also stops the scrolling. From an edge index of 20, for example,
  // it would take 33 ticks to get to 53.
  ASSERT_EQ((int)carets.size(), len - atEdge) << "one character a tick";
  for (size_t i = 0; i < carets.size(); i++)
    EXPECT_EQ(carets[i], atEdge + 1 + (int)i) << "tick " << i;
  EXPECT_EQ(LogCount("kill 1"), 1) << "stopped at the end";
  EXPECT_EQ(Text(wnd), path + x.FirstVisible());
  EXPECT_GT(x.FirstVisible(), 0);
  EXPECT_LE(TextWidth(wnd, path + x.FirstVisible(), len - x.FirstVisible()), width + 1);

  // KillTimer does not remove a WM_TIMER that is already queued, so a tick can still arrive after
  // the stop and must do no harm.
  SendMessageA(wnd, WM_TIMER, 1, 0);
  EXPECT_EQ(x.Caret(), len) << "a late tick changes nothing";

  MouseMsg(wnd, WM_LBUTTONUP, width + 30);
  EXPECT_EQ(x.Captured(), 0);
}

TEST_F(XStaticTest, DraggingBeyondTheLeftEdgeScrollsToTheStart) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  SetFocus(wnd);
  Key(wnd, VK_END);
  const int first = x.FirstVisible();
  ASSERT_GT(first, 0);
  TimerWatch timers;

  // The text is scrolled to its end, so a press near the right edge lands well after the first
  // visible character and leaves the drag some way to go.
  MouseMsg(wnd, WM_LBUTTONDOWN, ClientWidth(wnd) - 2);
  int pressed = x.Caret();
  ASSERT_GT(pressed, first);
  MouseMsg(wnd, WM_MOUSEMOVE, -10);
  EXPECT_EQ(x.Caret(), first) << "to the first visible character at once";
  EXPECT_EQ(x.ScrollDirection(), -1);
  EXPECT_EQ(Log(), std::vector<std::string>{"set 1 20"});

  int ticks = 0;
  while (x.ScrollDirection() && ticks < 200) {
    SendMessageA(wnd, WM_TIMER, 1, 0);
    ticks++;
    // When scrolling left the caret leads, so the text must move along with it one character at a
    // time.
    EXPECT_EQ(x.FirstVisible(), x.Caret()) << "tick " << ticks;
  }
  // The caret starts at the first visible index and loses one per tick, so it takes exactly that
  // many ticks to reach 0.
  EXPECT_EQ(ticks, first);
  EXPECT_EQ(x.Caret(), 0);
  EXPECT_EQ(Text(wnd), path);
  EXPECT_EQ(LogCount("kill 1"), 1);
  MouseMsg(wnd, WM_LBUTTONUP, -10);
}

TEST_F(XStaticTest, ComingBackInsideOrReleasingStopsTheScrolling) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  TimerWatch timers;
  const int width = ClientWidth(wnd);

  MouseMsg(wnd, WM_LBUTTONDOWN, 1);
  MouseMsg(wnd, WM_MOUSEMOVE, width + 5);
  SendMessageA(wnd, WM_TIMER, 1, 0);
  SendMessageA(wnd, WM_TIMER, 1, 0);
  // Back inside, the timer has to be killed and the caret must follow the pointer. The text stays
  // scrolled, so the expected index is asked from the control instead of being assumed to be 0.
  MouseMsg(wnd, WM_MOUSEMOVE, 1);
  EXPECT_EQ(x.ScrollDirection(), 0);
  EXPECT_EQ(LogCount("kill 1"), 1);
  EXPECT_EQ(x.Caret(), x.GetCaretPos(1)) << "the caret follows the pointer again";

  MouseMsg(wnd, WM_MOUSEMOVE, width + 5);
  EXPECT_EQ(LogCount("set 1 20"), 2) << "leaving again starts it again";
  // Released outside while the timer runs: the release has to end the scrolling as well as the
  // capture.
  MouseMsg(wnd, WM_LBUTTONUP, width + 5);
  EXPECT_EQ(x.ScrollDirection(), 0);
  EXPECT_EQ(LogCount("kill 1"), 2);
  EXPECT_EQ(x.Captured(), 0);
}

TEST_F(XStaticTest, LosingTheCaptureEndsTheDragAndLeavesTheNewOwnerAlone) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  x.SetDataLink(path);
  TimerWatch timers;
  MouseMsg(wnd, WM_LBUTTONDOWN, 1);
  MouseMsg(wnd, WM_MOUSEMOVE, ClientWidth(wnd) + 5);
  ASSERT_EQ(x.ScrollDirection(), 1);

  HWND other = d.Item(IDC_EDIT);
  // Windows tells the old owner with WM_CAPTURECHANGED. No button release follows, so the control
  // must end its drag on that message.
  SetCapture(other);
  EXPECT_EQ(x.Captured(), 0);
  EXPECT_EQ(x.ScrollDirection(), 0);
  EXPECT_EQ(LogCount("kill 1"), 1);
  // Ending the drag must not call ReleaseCapture here, because that would take the mouse away from
  // the window that has just captured it.
  EXPECT_EQ(GetCapture(), other);
  ReleaseCapture();
}

TEST_F(XStaticTest, WithoutFileTextItTakesTheFocusButShowsNothing) {
  Dlg d;
  d.Show();
  HWND wnd = d.Item(IDC_XFILE);
  TXStatic x(&d.dlg, IDC_XFILE);
  TimerWatch timers;
  MouseMsg(wnd, WM_LBUTTONDOWN, 20);
  EXPECT_EQ(GetFocus(), wnd);
  EXPECT_EQ(x.Focused(), 1);
  EXPECT_EQ(Text(wnd), "");
  EXPECT_EQ(x.Caret(), 0);
  for (WPARAM key : {(WPARAM)VK_END, (WPARAM)VK_RIGHT, (WPARAM)VK_LEFT})
    Key(wnd, key);
  Key(wnd, VK_RIGHT, true);
  EXPECT_EQ(x.Caret(), 0);

  // Dragging outside with no text must not leave a scroll direction set, since there is no end for
  // the ticks to reach.
  MouseMsg(wnd, WM_MOUSEMOVE, ClientWidth(wnd) + 5);
  SendMessageA(wnd, WM_TIMER, 1, 0);
  EXPECT_EQ(x.ScrollDirection(), 0) << "nothing to scroll";
  EXPECT_EQ(x.Caret(), 0);
  MouseMsg(wnd, WM_LBUTTONUP, 0);
  EXPECT_EQ(GetCapture(), nullptr);

  SetFocus(d.Item(IDC_EDIT));
  EXPECT_EQ(x.Focused(), 0);
  EXPECT_EQ(Text(wnd), "");
}

TEST_F(XStaticTest, DeletedWhileDraggingLeavesNoTimerOrCapture) {
  Dlg d;
  d.Show();
  char path[sizeof kLongPath];
  strcpy(path, kLongPath);
  HWND wnd = d.Item(IDC_XFILE);
  // Declared outside the inner block so that it still records when the control is destroyed.
  TimerWatch timers;
  {
    // The object goes away in the middle of a drag while its window lives on. Its destructor has
    // to kill the timer, release the capture and unbind from the window, or later messages would
    // reach a deleted object.
    TXStatic x(&d.dlg, IDC_XFILE);
    x.SetDataLink(path);
    MouseMsg(wnd, WM_LBUTTONDOWN, 1);
    MouseMsg(wnd, WM_MOUSEMOVE, ClientWidth(wnd) + 5);
    ASSERT_EQ(GetCapture(), wnd);
  }
  EXPECT_EQ(LogCount("kill 1"), 1);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(TWin::GetWin(wnd), nullptr);
}

// --- TScrlBar and SetScrollInfo ---

TEST_F(StaticTest, ScrollInfoMakesMaxPosTheThumbsHighestPosition) {
  // The system stops the thumb at nMax - (nPage - 1), so for maxPos to be reachable the range must
  // end at maxPos + page - 1: 90 + 10 - 1 = 99 and 40 + 20 - 1 = 59. Without a page nothing is
  // added and 50 stays 50.
  struct Row {
    const char* name;
    int pos;
    int page;
    int min;
    int maxPos;
    int expectedMax;
  } rows[] = {
      {"page 10 up to 90", 5, 10, 0, 90, 99},
      {"page 1", 0, 1, 0, 50, 50},
      {"page 20 from -10", 3, 20, -10, 40, 59},
      {"no page", 0, 0, 0, 50, 50},
  };
  Dlg d;
  TScrlBar bar(&d.dlg, IDC_SCROLL, 0);
  for (const Row& row : rows) {
    EXPECT_EQ(bar.ScrollInfo(row.pos, row.page, row.min, row.maxPos, SIF_ALL), row.pos)
        << row.name;
    SCROLLINFO si = {sizeof si, SIF_ALL};
    ASSERT_TRUE(GetScrollInfo(bar.Handle(), SB_CTL, &si)) << row.name;
    EXPECT_EQ(si.nMin, row.min) << row.name;
    EXPECT_EQ(si.nMax, row.expectedMax) << row.name;
    EXPECT_EQ((int)si.nPage, row.page) << row.name;
    EXPECT_EQ(si.nPos, row.pos) << row.name;
    int low = 0, high = 0;
    bar.ScrollRange(low, high);
    EXPECT_EQ(low, row.min) << row.name;
    EXPECT_EQ(high, row.expectedMax) << row.name;
    // Asks for a position far beyond the range. With a maximum of 99 and a page of 10 the system
    // holds it at 99 - 9 = 90, which is maxPos again.
    bar.ScrollPos(row.maxPos + 100, 1);
    EXPECT_EQ(bar.ScrollPos(), row.maxPos) << row.name << ": the thumb stops at maxPos";
  }
}

TEST_F(StaticTest, SetScrollInfoAppliesOnlyTheMaskedParts) {
  HWND wnd = Own(CreateWindowExA(0, "STATIC", "bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                                 0, 0, 200, 200, nullptr, nullptr, GetModuleHandleA(nullptr),
                                 nullptr));
  ASSERT_NE(wnd, nullptr);
  // A known range of 0 to 20, so that a change made by the next call would show. It also has room
  // for position 7.
  SetScrollRange(wnd, SB_VERT, 0, 20, FALSE);
  // The page of 10 and the maximum of 90 are passed but not in the mask, so they must have no
  // effect.
  EXPECT_EQ(SetScrollInfo(wnd, SB_VERT, 7, 10, 0, 90, SIF_POS), 7);
  SCROLLINFO si = {sizeof si, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(wnd, SB_VERT, &si));
  EXPECT_EQ(si.nMax, 20) << "range not in the mask";
  EXPECT_EQ(si.nPos, 7);

  // With the range and the page in the mask, the maximum becomes 90 + 10 - 1 = 99.
  EXPECT_EQ(SetScrollInfo(wnd, SB_HORZ, 30, 10, 0, 90, SIF_RANGE | SIF_PAGE | SIF_POS), 30);
  si = {sizeof si, SIF_ALL};
  ASSERT_TRUE(GetScrollInfo(wnd, SB_HORZ, &si));
  EXPECT_EQ(si.nMax, 99);
  EXPECT_EQ((int)si.nPage, 10);
  si = {sizeof si, SIF_ALL};
  GetScrollInfo(wnd, SB_VERT, &si);
  EXPECT_EQ(si.nPos, 7) << "the other bar stays";
}

TEST_F(StaticTest, ScrollBarDataLinkReportsAMovedThumb) {
  int position = 30;
  TControlMap map[] = {{IDC_SCROLL, &position, 1, TScrlBar::New, nullptr}, {0}};
  Dlg d(map);
  TScrlBar* bar = static_cast<TScrlBar*>(map[0].control);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->GetPosLink(), &position);
  // A scroll bar control starts with an empty range, in which position 30 would be cut to 0. The
  // range is therefore set first and the linked value is sent again afterwards.
  bar->ScrollRange(0, 100, 1);
  d.dlg.SetData();
  EXPECT_EQ(bar->ScrollPos(), 30);
  EXPECT_EQ(d.dlg.GetData(), 0) << "nothing moved";
  EXPECT_EQ(d.dlg.Modified(), 0);

  // The parent moves the thumb when the user drags it.
  SetScrollPos(bar->Handle(), SB_CTL, 55, TRUE);
  // GetData compares the thumb with the position it last knew. The change to 55 is written to the
  // linked variable, reported once and marks the dialog as modified.
  EXPECT_EQ(d.dlg.GetData(), 1);
  EXPECT_EQ(d.dlg.Modified(), 1);
  EXPECT_EQ(position, 55);
  EXPECT_EQ(bar->GetData(), 0) << "read once";

  // Changing the variable does nothing to the thumb until SetData carries it over.
  position = 80;
  bar->SetData();
  EXPECT_EQ(bar->ScrollPos(), 80);
}

TEST_F(StaticTest, ScrollBarWithoutLinkNeitherReadsNorWrites) {
  Dlg d;
  TScrlBar bar(&d.dlg, IDC_SCROLL, 0);
  bar.ScrollRange(0, 100, 1);
  // The setter returns the position from before the call, which is 0 on a fresh bar.
  EXPECT_EQ(bar.ScrollPos(40, 1), 0) << "the previous position";
  bar.SetData();
  EXPECT_EQ(bar.ScrollPos(), 40);
  EXPECT_EQ(bar.GetData(), 0);
  int position = 0;
  bar.SetDataLink(&position);
  // Takes the link away again. Had it stayed, SetData would move the thumb to 0 and GetData could
  // write to the variable.
  bar.SetDataLink(nullptr, 0);
  bar.SetData();
  EXPECT_EQ(bar.ScrollPos(), 40);
  EXPECT_EQ(bar.GetData(), 0);
  EXPECT_EQ(position, 0);

  bar.ShowScrollBar(0);
  EXPECT_FALSE(GetWindowLongA(bar.Handle(), GWL_STYLE) & WS_VISIBLE);
  bar.ShowScrollBar(1);
  EXPECT_TRUE(GetWindowLongA(bar.Handle(), GWL_STYLE) & WS_VISIBLE);
}

}  // namespace
