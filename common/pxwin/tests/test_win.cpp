// Window objects: creation, binding, automatic deletion and dispatch.
#include "pxtest_app.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Records each handler call as text; every handler answers with ret.
class TRecWin : public TWin {
public:
  explicit TRecWin(const char* cls = "PxRecWin", TWin* parent = nullptr, int id = 0)
      : TWin(cls, parent, id) {}

  // Keeps a copy of the message before dispatch, so that a test can look at raw parameters which
  // the handler's arguments leave out, such as the window handle in lParam of a command.
  LRESULT MsgProc(TMsg& msg) override {
    last = msg;
    return TWin::MsgProc(msg);
  }
  int Activated(unsigned state, int minimized) override {
    return Rec("Activated(%u,%d)", state, minimized);
  }
  int Closed() override { return Rec("Closed()"); }
  int Enabled(int enable) override { return Rec("Enabled(%d)", enable); }
  // Prints a word in place of the address, which differs from run to run. "info" proves that the
  // very pointer sent has arrived; the same is done for the notify header.
  int HelpContext(HELPINFO* info) override {
    return Rec("HelpContext(%s)", info == expectedHelp ? "info" : "?");
  }
  int Key(TMsg& msg) override { return Rec("Key(%u,%u)", msg.message, (unsigned)msg.wParam); }
  int IntoFocus(TWin* win) override { return Rec("IntoFocus(%s)", Name(win)); }
  int OutofFocus(TWin* win) override { return Rec("OutofFocus(%s)", Name(win)); }
  int MenuInit(HMENU menu) override { return Rec("MenuInit(%x)", (unsigned)(ULONG_PTR)menu); }
  int MenuSelected(int item, unsigned flags, HMENU menu) override {
    return Rec("MenuSelected(%d,%x,%x)", item, flags, (unsigned)(ULONG_PTR)menu);
  }
  int Mouse(unsigned message, TPoint p, unsigned keys) override {
    return Rec("Mouse(%x,%ld,%ld,%u)", message, p.x, p.y, keys);
  }
  int Moved(int x, int y) override { return Rec("Moved(%d,%d)", x, y); }
  int QueryEnd(int arg) override { return Rec("QueryEnd(%d)", arg); }
  int QueryMaximize() override { return Rec("QueryMaximize()"); }
  int Scrolled(unsigned code, int id, int pos) override {
    return Rec("Scrolled(%u,%d,%d)", code, id, pos);
  }
  int Sized(TRect& r, unsigned type) override {
    return Rec("Sized(%ld,%ld,%ld,%ld;%u)", r.left, r.top, r.right, r.bottom, type);
  }
  int Timer(int id) override { return Rec("Timer(%d)", id); }
  int Other(TMsg& msg) override {
    // The result is set whatever ret says. HandlerResultDecidesWhoAnswers uses this to show that a
    // result counts only when the handler also returns nonzero.
    msg.result = result;
    return Rec("Other(%u)", msg.message);
  }
  int SysCommand(int command, TPoint p) override {
    return Rec("SysCommand(%d,%ld,%ld)", command, p.x, p.y);
  }
  int Command(int id, unsigned code) override { return Rec("Command(%d,%u)", id, code); }
  int Notify(int id, NMHDR* hdr, long* res) override {
    *res = result;
    return Rec("Notify(%d,%s)", id, hdr == expectedHdr ? "hdr" : "?");
  }
  int Paint() override { return Rec("Paint()"); }

  // Formats one call, appends it to the list and returns ret, so each handler can record and
  // answer in one statement. Text beyond 199 characters is cut off.
  int Rec(const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    calls.push_back(text);
    return ret;
  }
  const char* Name(TWin* win) { return !win ? "null" : win == other ? "other" : "?"; }

  // The default of 1 means handled, so messages stop at the object and do not go on to the old
  // window procedure unless a test asks for that.
  int ret = 1;
  LRESULT result = 0;
  TMsg last = {};
  TWin* other = nullptr;
  HELPINFO* expectedHelp = nullptr;
  NMHDR* expectedHdr = nullptr;
  std::vector<std::string> calls;
};

// Class procedure of windows whose old procedure the tests watch.
int oldProcCalls;
int oldProcCreates;

// Answers WM_USER + n with 0xABC0 + n, for n from 0 to 99, so a sender can tell that this
// procedure replied: WM_USER + 3 gives 0xABC3. Creations are counted but still passed on to the
// default procedure, since a window whose WM_NCCREATE is not accepted is not created.
LRESULT CALLBACK OldProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE)
    ++oldProcCreates;
  if (message >= WM_USER && message < WM_USER + 100) {
    ++oldProcCalls;
    return 0xABC0 + (message - WM_USER);
  }
  return DefWindowProcA(wnd, message, wParam, lParam);
}

const char kOldProcClass[] = "PxOldProcWin";

// Several tests call this in the same process. Registering a class that exists already does no
// harm: RegisterPxWinClass then returns 1 and leaves it as it is. The cursor value 1 asks for the
// arrow.
void RegisterOldProcClass() {
  RegisterPxWinClass(GetModuleHandleA(0), kOldProcClass, 0, OldProc, (HCURSOR)1, 0, 0, 0, 0, 0);
}

// Counts destructor calls in a static member, which can still be read when the objects are gone.
// Tests set it to 0 before they start counting.
class TTracked : public TWin {
public:
  TTracked(TWin* parent, int id) : TWin("PxTracked", parent, id) {}
  ~TTracked() override { ++deaths; }
  static int deaths;
};
int TTracked::deaths = 0;

// Not a window object itself, so new TOwner uses the ordinary operator new. Its child lies on the
// heap but must not delete itself, because it is not the start of an allocated block.
struct TOwner {
  explicit TOwner(TWin* parent) : child(parent, 6) {}
  TTracked child;
};

// A window object that contains another. Here new does go through TWin's operator, and the base
// part is constructed before inner, so the two must not be mistaken for each other.
class TPanel : public TWin {
public:
  TPanel() : TWin("PxPanel", nullptr, 0), inner(nullptr, 9) {}
  TTracked inner;
};

}  // namespace

// --- construction ---

TEST_F(AppTest, ConstructorFillsCreateArgs) {
  // Constructing an object makes no window. It fills the static record TWin::wca, which Create
  // uses later and which a test may change in between. The record describes the object constructed
  // last.
  TWin win("PxArgs", nullptr, 3);
  const WINCREATEARGS& a = TWin::wca;
  EXPECT_EQ((UINT)(CS_HREDRAW | CS_VREDRAW), a.wc.style);
  EXPECT_EQ((WNDPROC)DefWindowProcA, a.wc.lpfnWndProc);
  EXPECT_EQ(0, a.wc.cbClsExtra);
  EXPECT_EQ(0, a.wc.cbWndExtra);
  EXPECT_EQ(app->Handle(), a.wc.hInstance);
  EXPECT_EQ(nullptr, a.wc.hIcon);
  EXPECT_EQ(LoadCursorA(0, (LPCSTR)IDC_ARROW), a.wc.hCursor);
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), (HGDIOBJ)a.wc.hbrBackground);
  EXPECT_EQ(nullptr, a.wc.lpszMenuName);
  EXPECT_STREQ("PxArgs", a.wc.lpszClassName);
  EXPECT_EQ(nullptr, a.title);
  EXPECT_EQ(0u, a.style);
  EXPECT_EQ(0u, a.exStyle);
  EXPECT_EQ(CW_USEDEFAULT, a.x);
  EXPECT_EQ(CW_USEDEFAULT, a.y);
  EXPECT_EQ(CW_USEDEFAULT, a.cx);
  EXPECT_EQ(CW_USEDEFAULT, a.cy);
  EXPECT_EQ(3, a.id());
  EXPECT_EQ(nullptr, a.parent);
  EXPECT_EQ(nullptr, a.param);
  EXPECT_EQ(nullptr, win.Handle());
  EXPECT_EQ(3, win.OwnHelpID(TPoint(0, 0)));
}

TEST_F(AppTest, ChildStyleOnlyUnderAParentWithWindow) {
  TWin parent("PxArgsParent", nullptr, 0);
  {
    // This object has a parent object but the parent has no window yet, so it is described as a
    // top-level window: no child style and no parent handle.
    TWin unborn("PxArgs", &parent, 4);
    EXPECT_EQ(0u, TWin::wca.style) << "parent without window";
    EXPECT_EQ(nullptr, TWin::wca.parent);
  }
  // The creation record is shared: describe the parent again before creating it.
  TWin::wca.nId = 0;
  TWin::wca.wc.lpszClassName = "PxArgsParent";
  ASSERT_TRUE(parent.Create());
  TWin child("PxArgs", &parent, 4);
  // This is WS_CHILD (0x40000000) together with WS_VISIBLE (0x10000000), the default under a
  // parent that has a window.
  EXPECT_EQ(0x50000000u, TWin::wca.style);
  EXPECT_EQ(parent.Handle(), TWin::wca.parent);
  parent.Destroy();
}

TEST_F(AppTest, AutoDeleteOnlyForHeapObjects) {
  TWin stack("PxAuto", nullptr, 0);
  EXPECT_EQ(0, stack.IsAutoDelete());
  TWin* heap = new TWin("PxAuto", nullptr, 0);
  EXPECT_EQ(1, heap->IsAutoDelete());
  // The allocation is remembered from operator new until the constructor. An object on the stack
  // constructed right after a heap object shows whether that memory is used up by the first one.
  TWin after("PxAuto", nullptr, 0);
  EXPECT_EQ(0, after.IsAutoDelete()) << "the slot was not cleared";
  delete heap;

  // The base constructor of the panel runs first and claims the allocation. By the time inner is
  // constructed nothing is left to claim, so inner does not count as a heap object although it
  // lies inside one.
  TPanel* panel = new TPanel;
  EXPECT_EQ(1, panel->IsAutoDelete());
  EXPECT_EQ(0, panel->inner.IsAutoDelete()) << "a member is no heap object of its own";
  delete panel;

  TOwner* owner = new TOwner(nullptr);  // not allocated by TWin's operator
  EXPECT_EQ(0, owner->child.IsAutoDelete());
  delete owner;
}

TEST_F(AppTest, InitAsMainDescribesAMainWindow) {
  struct TMain : public TWin {
    // InitAsMain changes the shared record, so it has to come after the base constructor has
    // filled it and before Create reads it.
    TMain() : TWin("PxMainTest", nullptr, 0) { InitAsMain(WS_OVERLAPPEDWINDOW); }
  } main;
  EXPECT_EQ((DWORD)WS_OVERLAPPEDWINDOW, TWin::wca.style);
  EXPECT_STREQ("AppMenu", TWin::wca.wc.lpszMenuName);
  // The test program has no icon 1.
  EXPECT_EQ(LoadIconA(0, (LPCSTR)IDI_APPLICATION), TWin::wca.wc.hIcon);
  ASSERT_TRUE(main.Create("main"));
  EXPECT_EQ(nullptr, GetMenu(main.Handle())) << "no AppMenu resource";
  char title[16] = "";
  main.GetText(title, sizeof title);
  EXPECT_STREQ("main", title);
  main.Destroy();
}

// --- creation and binding ---

TEST_F(AppTest, CreateBindsAndSubclasses) {
  RegisterOldProcClass();
  // Set to 0 here because the counter is global and other tests create windows of the same class.
  oldProcCreates = 0;
  TRecWin win(kOldProcClass);
  ASSERT_EQ(1, win.Create());
  HWND wnd = win.Handle();
  ASSERT_NE(nullptr, wnd);
  Own(wnd);
  EXPECT_EQ(&win, TWin::GetWin(wnd));
  EXPECT_EQ((HANDLE)1, GetPropA(wnd, "PXHelpHook"));
  // Binding leaves three traces on the window: the property, the object's address in the user
  // data, and TheWndProc as window procedure. UnlinkRestoresTheOldProcedure checks that all three
  // are removed.
  EXPECT_EQ((LONG_PTR)&win, GetWindowLongPtrA(wnd, GWLP_USERDATA));
  EXPECT_EQ((LONG_PTR)TheWndProc, GetWindowLongPtrA(wnd, GWLP_WNDPROC));
  // The class's own procedure is saved when TheWndProc takes its place, so that messages the
  // object does not handle can still reach it.
  EXPECT_EQ((WNDPROC)OldProc, win.GetOldWndProc());
  EXPECT_EQ(1, oldProcCreates);
  // Creation messages went to the class procedure, not to the object.
  EXPECT_TRUE(win.calls.empty()) << win.calls[0];

  // A second Create keeps the window.
  EXPECT_EQ(1, win.Create());
  EXPECT_EQ(1, win.Create("again"));
  EXPECT_EQ(wnd, win.Handle());
  EXPECT_EQ(1, oldProcCreates) << "a second window was created";
  win.Destroy();
  EXPECT_EQ(nullptr, win.Handle());
}

TEST_F(AppTest, CreateFailsWithoutClassOrParent) {
  TWin noClass((const char*)0, nullptr, 0);
  EXPECT_EQ(0, noClass.Create());
  EXPECT_EQ(nullptr, noClass.Handle());

  RegisterOldProcClass();
  TWin orphan(kOldProcClass, nullptr, 0);
  // Set after the constructor, which would otherwise overwrite it. Windows refuses to create a
  // child window without a parent, and the failure must leave the object without a handle.
  TWin::wca.style = WS_CHILD;  // a child needs a parent
  EXPECT_EQ(0, orphan.Create());
  EXPECT_EQ(nullptr, orphan.Handle());
}

TEST_F(AppTest, SystemClassesNeedNoRegistration) {
  TWin parent("PxSysParent", nullptr, 0);
  ASSERT_TRUE(parent.Create());
  Own(parent.Handle());
  // Not deleted in this test, since an object made with new goes together with its window, here
  // when the parent is destroyed.
  TWin* edit = new TWin("EDIT", &parent, 12);
  ASSERT_TRUE(edit->Create("text"));
  EXPECT_EQ(12, edit->GetID());
  EXPECT_EQ(edit, parent.GetChild(12));
  EXPECT_TRUE(parent.ChildExists(12));
  EXPECT_FALSE(parent.ChildExists(13));
  EXPECT_EQ(&parent, edit->GetParent());
  char text[16] = "";
  edit->GetText(text, sizeof text);
  EXPECT_STREQ("text", text);
  // Without a buffer GetText returns the length, 4 for "text".
  EXPECT_EQ(4, edit->GetText());
}

TEST_F(AppTest, NewChildIsDeletedWithParentMemberIsOnlyUnbound) {
  TTracked::deaths = 0;
  // The parent is a heap object as well, so destroying its window below deletes it. It must not be
  // used after that, which is why its handle is copied out.
  TWin* parent = new TWin("PxParent", nullptr, 0);
  ASSERT_TRUE(parent->Create());
  HWND parentWnd = parent->Handle();

  TTracked* heapChild = new TTracked(parent, 5);
  ASSERT_TRUE(heapChild->Create());
  EXPECT_EQ(1, heapChild->IsAutoDelete());
  EXPECT_EQ(WS_CHILD | WS_VISIBLE, heapChild->Style() & (WS_CHILD | WS_VISIBLE));
  EXPECT_EQ(5, heapChild->GetID());

  // Its child gets a window under the same parent but is a member of a local object, so its memory
  // is released when this function ends.
  TOwner owner(parent);
  ASSERT_TRUE(owner.child.Create());
  HWND memberWnd = owner.child.Handle();
  EXPECT_EQ(0, owner.child.IsAutoDelete());

  // Destroying the parent destroys both child windows. The heap child deletes itself, which makes
  // the count 1. The member just loses its handle; deleting it as well would free memory that was
  // not allocated on its own.
  DestroyWindow(parentWnd);
  EXPECT_EQ(1, TTracked::deaths) << "only the heap child is deleted";
  EXPECT_EQ(nullptr, owner.child.Handle()) << "the member is unbound";
  EXPECT_FALSE(IsWindow(memberWnd));
  EXPECT_EQ(nullptr, TWin::GetWin(memberWnd));
}

TEST_F(AppTest, BindingAnExistingWindowDoesNotSubclass) {
  HWND wnd = Own(CreateWindowExA(0, "STATIC", "s", 0, 0, 0, 10, 10, 0, 0, 0, 0));
  ASSERT_NE(nullptr, wnd);
  LONG_PTR proc = GetWindowLongPtrA(wnd, GWLP_WNDPROC);
  // This constructor takes a window that exists already. It marks the window and stores the object
  // but leaves the window procedure alone, so there is no old procedure to remember.
  TWin bound(wnd, 8);
  EXPECT_EQ(wnd, bound.Handle());
  EXPECT_EQ(&bound, TWin::GetWin(wnd));
  EXPECT_EQ((HANDLE)1, GetPropA(wnd, "PXHelpHook"));
  EXPECT_EQ(proc, GetWindowLongPtrA(wnd, GWLP_WNDPROC));
  EXPECT_EQ(nullptr, bound.GetOldWndProc());
  EXPECT_EQ(8, bound.OwnHelpID(TPoint()));
  bound.UnlinkWindow();
  EXPECT_EQ(nullptr, TWin::GetWin(wnd));
  EXPECT_EQ(proc, GetWindowLongPtrA(wnd, GWLP_WNDPROC));
}

TEST_F(AppTest, UnlinkRestoresTheOldProcedure) {
  RegisterOldProcClass();
  TRecWin win(kOldProcClass);
  ASSERT_TRUE(win.Create());
  // The handle is kept in a local because Handle() is null after the unlink.
  HWND wnd = Own(win.Handle());
  win.UnlinkWindow();
  EXPECT_EQ(nullptr, win.Handle());
  EXPECT_EQ(nullptr, win.GetOldWndProc());
  EXPECT_EQ((LONG_PTR)OldProc, GetWindowLongPtrA(wnd, GWLP_WNDPROC));
  EXPECT_EQ(0, GetWindowLongPtrA(wnd, GWLP_USERDATA));
  EXPECT_EQ(nullptr, GetPropA(wnd, "PXHelpHook"));
  EXPECT_EQ(nullptr, TWin::GetWin(wnd));
  win.UnlinkWindow();  // unbound: nothing to do
}

TEST_F(AppTest, GetWinIgnoresWindowsThatAreNotOurs) {
  HWND wnd = Own(CreateWindowExA(0, "STATIC", "s", 0, 0, 0, 10, 10, 0, 0, 0, 0));
  // Another library keeps its own pointer in the user data.
  SetWindowLongPtrA(wnd, GWLP_USERDATA, 0x12345678);
  EXPECT_EQ(nullptr, TWin::GetWin(wnd));
  EXPECT_EQ(nullptr, TWin::GetWin(0));
  EXPECT_EQ(nullptr, TWin::GetWin((HWND)(ULONG_PTR)0x0BADBAD0));
}

// A bound window that is not subclassed goes without telling its object:
// it is not found, before or after the object goes, nor from another thread.
TEST_F(AppTest, AWindowGoneUnderItsObjectIsNotFound) {
  HWND wnd = CreateWindowExA(0, "STATIC", "s", 0, 0, 0, 10, 10, 0, 0, 0, 0);
  ASSERT_NE(nullptr, wnd);
  {
    TWin bound(wnd, 8);
    TWin* seen = nullptr;
    // The lookup runs in another thread. It is joined before seen is read, so the two threads do
    // not touch that variable at the same time.
    std::thread other([&] { seen = TWin::GetWin(wnd); });
    other.join();
    EXPECT_EQ(&bound, seen) << "the binding holds for every thread of the process";
    // No window procedure of the library is in place here, so nothing tells the object that its
    // window is going. GetWin must find that out without the object's help.
    DestroyWindow(wnd);
    EXPECT_EQ(nullptr, TWin::GetWin(wnd));
  }
  // The destructor has now run with a handle whose window was already gone, and this must not
  // bring the binding back.
  EXPECT_EQ(nullptr, TWin::GetWin(wnd));
}

TEST_F(AppTest, DeletingAnObjectWithLiveWindowUnbindsIt) {
  RegisterOldProcClass();
  TTracked::deaths = 0;
  TRecWin* win = new TRecWin(kOldProcClass);
  ASSERT_TRUE(win->Create());
  HWND wnd = Own(win->Handle());
  // The destructor has to put the old procedure back. Otherwise the next message would go through
  // TheWndProc to an object that no longer exists.
  delete win;
  EXPECT_TRUE(IsWindow(wnd)) << "the destructor does not destroy the window";
  EXPECT_EQ(nullptr, TWin::GetWin(wnd));
  EXPECT_EQ((LONG_PTR)OldProc, GetWindowLongPtrA(wnd, GWLP_WNDPROC));
  oldProcCalls = 0;
  EXPECT_EQ(0xABC3, SendMessageA(wnd, WM_USER + 3, 0, 0));
  EXPECT_EQ(1, oldProcCalls);
}

// --- dispatch ---

namespace {

// Says how a parameter in a table row is to be read. kValue and kGarbage need nothing from the
// test; the others stand for handles and pointers that exist only while it runs and are filled in
// just before sending.
enum Param { kValue, kOther, kScrollBar, kPlain, kGarbage, kHelp, kHdr };

// One message to send and the text that Rec must record for it. Each parameter has a kind beside
// it; its number counts only when the kind is kValue.
struct DispatchRow {
  UINT message;
  WPARAM wParam;
  Param wKind;
  LPARAM lParam;
  Param lKind;
  const char* expected;
};

}  // namespace

TEST_F(AppTest, DispatchTable) {
  TRecWin win;
  ASSERT_TRUE(win.Create());
  Own(win.Handle());
  TRecWin other("PxRecWin", nullptr, 0);
  ASSERT_TRUE(other.Create());
  Own(other.Handle());
  win.other = &other;
  // The scroll bar has the id 77, which a scroll message with its handle must report in place of
  // the ids for the window's own bars.
  HWND bar = Own(CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | SBS_HORZ, 0, 0, 50, 10,
                                 win.Handle(), (HMENU)77, 0, 0));
  ASSERT_NE(nullptr, bar);
  // A real window without an object. As the window losing the focus it must give null, the same as
  // a handle that is no window at all.
  HWND plain = Own(CreateWindowExA(0, "STATIC", "", 0, 0, 0, 5, 5, 0, 0, 0, 0));
  HELPINFO help = {};
  help.cbSize = sizeof help;
  win.expectedHelp = &help;
  NMHDR hdr = {};
  win.expectedHdr = &hdr;

  // Coordinates and sizes are signed 16-bit halves, so a width of 0xFFFF arrives as -1. Scrolling
  // without a control reports -2 for the horizontal and -1 for the vertical bar. Menu flags of
  // 0xFFFF are widened to ffffffff. A system command keeps its low bits: 0xF123 is 61731. The
  // mouse handler gets 0x200 to 0x209, so the neighbours 0x1FF (511) and 0x20A (522) go to Other.
  const DispatchRow rows[] = {
      {WM_MOVE, 0, kValue, MAKELPARAM(-5, 7), kValue, "Moved(-5,7)"},
      {WM_SIZE, SIZE_MAXIMIZED, kValue, MAKELPARAM(30, 40), kValue, "Sized(0,0,30,40;2)"},
      {WM_SIZE, 0, kValue, MAKELPARAM(0xFFFF, 5), kValue, "Sized(0,0,-1,5;0)"},
      {WM_ACTIVATE, MAKEWPARAM(WA_CLICKACTIVE, 1), kValue, 0, kValue, "Activated(2,1)"},
      {WM_ACTIVATE, WA_INACTIVE, kValue, 0, kValue, "Activated(0,0)"},
      {WM_SETFOCUS, 0, kOther, 0, kValue, "IntoFocus(other)"},
      {WM_SETFOCUS, 0, kGarbage, 0, kValue, "IntoFocus(null)"},
      {WM_SETFOCUS, 0, kPlain, 0, kValue, "IntoFocus(null)"},
      {WM_KILLFOCUS, 0, kOther, 0, kValue, "OutofFocus(other)"},
      {WM_KILLFOCUS, 0, kValue, 0, kValue, "OutofFocus(null)"},
      {WM_ENABLE, 1, kValue, 0, kValue, "Enabled(1)"},
      {WM_PAINT, 0, kValue, 0, kValue, "Paint()"},
      {WM_CLOSE, 0, kValue, 0, kValue, "Closed()"},
      {WM_NOTIFY, 12, kValue, 0, kHdr, "Notify(12,hdr)"},
      {WM_HELP, 0, kValue, 0, kHelp, "HelpContext(info)"},
      {WM_KEYDOWN, 'A', kValue, 0, kValue, "Key(256,65)"},
      {WM_KEYUP, 'A', kValue, 0, kValue, "Key(257,65)"},
      {WM_CHAR, 'a', kValue, 0, kValue, "Key(258,97)"},
      {WM_DEADCHAR, '^', kValue, 0, kValue, "Key(259,94)"},
      {WM_COMMAND, MAKEWPARAM(101, 5), kValue, 0, kValue, "Command(101,5)"},
      {WM_SYSCOMMAND, 0xF123, kValue, MAKELPARAM(-2, 3), kValue, "SysCommand(61731,-2,3)"},
      {WM_TIMER, 9, kValue, 0, kValue, "Timer(9)"},
      {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), kValue, 0, kValue, "Scrolled(5,-2,300)"},
      {WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), kValue, 0, kValue, "Scrolled(1,-1,0)"},
      {WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 300), kValue, 0, kScrollBar, "Scrolled(5,77,300)"},
      {WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), kValue, 0, kScrollBar, "Scrolled(2,77,0)"},
      {WM_INITMENU, 0x1234, kValue, 0, kValue, "MenuInit(1234)"},
      {WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), kValue, 0, kValue, "MenuSelected(0,ffffffff,0)"},
      {WM_MENUSELECT, MAKEWPARAM(40, 0x90), kValue, 0x5678, kValue, "MenuSelected(40,90,5678)"},
      {WM_MOUSEMOVE, MK_SHIFT, kValue, MAKELPARAM(-3, 4), kValue, "Mouse(200,-3,4,4)"},
      {WM_LBUTTONDOWN, MK_LBUTTON, kValue, MAKELPARAM(10, 20), kValue, "Mouse(201,10,20,1)"},
      {WM_MBUTTONDBLCLK, 0, kValue, MAKELPARAM(1, 2), kValue, "Mouse(209,1,2,0)"},
      {0x20A, 0, kValue, 0, kValue, "Other(522)"},  // first message after the mouse range
      {0x1FF, 0, kValue, 0, kValue, "Other(511)"},
      {WM_USER + 5, 0, kValue, 0, kValue, "Other(1029)"},
      {WM_QUERYENDSESSION, 0, kValue, 0, kValue, "QueryEnd(1)"},
      {WM_QUERYOPEN, 0, kValue, 0, kValue, "QueryMaximize()"},
  };
  // Turns a kind into the real parameter at the moment of sending. For kValue, the default case,
  // the row's own number is used.
  auto value = [&](Param kind, ULONG_PTR v) -> ULONG_PTR {
    switch (kind) {
      case kOther: return (ULONG_PTR)other.Handle();
      case kScrollBar: return (ULONG_PTR)bar;
      case kPlain: return (ULONG_PTR)plain;
      case kGarbage: return 0x0BADBAD0;
      case kHelp: return (ULONG_PTR)&help;
      case kHdr: return (ULONG_PTR)&hdr;
      default: return v;
    }
  };
  for (const DispatchRow& row : rows) {
    win.calls.clear();
    // The window belongs to this thread, so SendMessageA returns after the handler has run and the
    // record can be read at once.
    SendMessageA(win.Handle(), row.message, value(row.wKind, row.wParam),
                 (LPARAM)value(row.lKind, (ULONG_PTR)row.lParam));
    // Exactly one handler must answer each message. This has to be an assertion that stops the
    // test, because the next line reads calls[0].
    ASSERT_EQ(1u, win.calls.size()) << "message 0x" << std::hex << row.message << " "
                                    << row.expected;
    EXPECT_EQ(row.expected, win.calls[0]) << "message 0x" << std::hex << row.message;
  }
}

TEST_F(AppTest, HandlerResultDecidesWhoAnswers) {
  RegisterOldProcClass();
  TRecWin win(kOldProcClass);
  ASSERT_TRUE(win.Create());
  Own(win.Handle());
  // Each row sets what the handler returns and what result it leaves, then gives the answer the
  // sender must see and how often the old procedure runs. The row with ret 1 and result 0 tells
  // "handled, answer 0" apart from "not handled".
  struct Row {
    int ret;
    LRESULT result;
    LRESULT expected;
    int oldCalls;
  } rows[] = {
      {0, 0, 0xABC1, 1},   // not handled: the old procedure answers
      {0, 77, 0xABC1, 1},  // a result without "handled" is ignored
      {1, 77, 77, 0},      // handled: the message's result answers
      {1, 0, 0, 0},
      {-1, 5, 5, 0},       // any nonzero is handled
  };
  for (const Row& row : rows) {
    win.ret = row.ret;
    win.result = row.result;
    oldProcCalls = 0;
    // The old procedure answers WM_USER + 1 with 0xABC1, a value no row uses as its own result, so
    // the sender's answer shows who gave it.
    EXPECT_EQ(row.expected, SendMessageA(win.Handle(), WM_USER + 1, 0, 0))
        << "ret " << row.ret << " result " << row.result;
    EXPECT_EQ(row.oldCalls, oldProcCalls) << "ret " << row.ret << " result " << row.result;
  }
  // The notify handler answers through the message's result too.
  NMHDR hdr = {};
  win.expectedHdr = &hdr;
  win.ret = 1;
  win.result = 55;
  EXPECT_EQ(55, SendMessageA(win.Handle(), WM_NOTIFY, 3, (LPARAM)&hdr));
}

TEST_F(AppTest, ThinSendersReachTheHandlers) {
  TRecWin parent;
  ASSERT_TRUE(parent.Create());
  Own(parent.Handle());
  TRecWin child("PxRecWin", &parent, 44);
  ASSERT_TRUE(child.Create());
  child.calls.clear();

  // Each sender must arrive as if Windows had sent the message. The two scroll senders name no
  // scroll bar control, so the handler sees -2 for horizontal and -1 for vertical.
  child.SendCmd(7, 2);
  child.SendHScroll(SB_LINEUP, 9);
  child.SendVScroll(SB_BOTTOM, 0);
  // The fields are message, wParam, lParam and result. The message reaches Other, and the two
  // parameters are checked through the copy in last.
  TMsg msg = {WM_USER + 3, 1, 2, 0};
  SendMsg(child.Handle(), msg);
  EXPECT_EQ((std::vector<std::string>{"Command(7,2)", "Scrolled(0,-2,9)", "Scrolled(7,-1,0)",
                                      "Other(1027)"}),
            child.calls);
  EXPECT_EQ(1u, child.last.wParam);
  EXPECT_EQ(2, child.last.lParam);

  parent.calls.clear();  // the child's creation was told to the parent
  // Tells the parent in the form of a control's command message: the child's id 44, the code 3,
  // and the child's handle in lParam.
  child.NotifyParent(3);
  ASSERT_EQ(1u, parent.calls.size());
  EXPECT_EQ("Command(44,3)", parent.calls[0]);
  EXPECT_EQ((LPARAM)child.Handle(), parent.last.lParam);
}

// --- prompt windows follow activation ---

namespace {

// Offers a prompt window of its own, or none when the pointer is null. The pointer is borrowed, so
// the prompt object must outlive the holder; the tests declare it first.
class TPromptHolder : public TRecWin {
public:
  TPromptHolder(TWin* parent, TPromptWin* prompt) : TRecWin("PxRecWin", parent, 0), mine(prompt) {}
  TPromptWin* GetPromptWin() override { return mine; }
  TPromptWin* mine;
};

}  // namespace

TEST_F(AppTest, ActivationFindsThePromptWindowUpTheParents) {
  // No window is created for it. The test just compares which prompt object the application has as
  // its current one.
  TPromptWin bar("PxBar", nullptr);
  TPromptHolder parent(nullptr, &bar);
  ASSERT_TRUE(parent.Create());
  Own(parent.Handle());

  // Creating a child looks for the prompt window already.
  app->SetPromptWin(nullptr);
  TRecWin child("PxRecWin", &parent, 1);
  ASSERT_TRUE(child.Create());
  EXPECT_EQ(&bar, app->GetPromptWin());

  app->SetPromptWin(nullptr);
  // The child has no prompt window of its own, so the search goes on to its parent, which offers
  // bar. The current one was set to null just before, so bar can only come from this search.
  child.SendMsg(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(&bar, app->GetPromptWin());
  child.SendMsg(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(&bar, app->GetPromptWin()) << "nothing was saved to go back to";
}

TEST_F(AppTest, DeactivationRestoresTheSavedPromptWindow) {
  TPromptWin before("PxBar", nullptr), own("PxBar", nullptr);
  TPromptHolder win(nullptr, &own);
  ASSERT_TRUE(win.Create());
  Own(win.Handle());
  // Set after the window exists, because creating a window may already change the current prompt
  // window.
  app->SetPromptWin(&before);
  // Activation installs the window's own prompt and saves the one it replaces; deactivation puts
  // the saved one back. In the test above null was replaced, so there was nothing to restore and
  // bar stayed.
  win.SendMsg(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(&own, app->GetPromptWin());
  win.SendMsg(WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(&before, app->GetPromptWin());
}

TEST_F(AppTest, NoPromptWindowAnywhereKeepsTheCurrentOne) {
  TPromptHolder win(nullptr, nullptr);
  ASSERT_TRUE(win.Create());
  Own(win.Handle());
  app->SetPromptWin(nullptr);
  // The search reaches the end of the parents without a prompt window. It must then install
  // nothing and get by without an object to call.
  win.SendMsg(WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(nullptr, app->GetPromptWin());
}

// --- help ---

TEST_F(AppTest, HelpReturnsBeforeTheEngineWhenThereIsNothingToShow) {
  TWin win("PxHelp", nullptr, 0);
  ASSERT_TRUE(win.Create());
  Own(win.Handle());
  // Every row lacks something needed for help: the first five have no file, the last has a file
  // but neither a current id nor one in the call.
  struct Row {
    char* file;
    int current;
    int helpId;
  } rows[] = {
      {nullptr, 0, 3}, {nullptr, 0, 0}, {nullptr, 12, 0}, {nullptr, 0, 50}, {nullptr, 0, 7},
      {(char*)"tellarc.hlp", 0, 0},  // no id at all
  };
  for (const Row& row : rows) {
    TWin::HelpFile(row.file);
    TWin::HelpID(row.current);
    // Set to 1 on purpose, to show that Help clears it even when it returns early. Left at 1 it
    // would carry over to a later help message.
    TWin::bEatHelpMessage = 1;
    EXPECT_EQ(0, win.Help(row.helpId, HELP_CONTEXT)) << "id " << row.helpId;
    EXPECT_EQ(0, TWin::bEatHelpMessage) << "id " << row.helpId;
    EXPECT_EQ(0, app->HelpUsed()) << "id " << row.helpId;
  }
  // The help file belongs to the application and not to this window, so it is taken back at the
  // end. The next test does the same.
  TWin::HelpFile(nullptr);
}

TEST_F(AppTest, HelpIdAndFileAreTheApplications) {
  TWin::HelpID(321);
  EXPECT_EQ(321, app->GetHelpId());
  EXPECT_EQ(321, TWin::HelpID());
  char file[] = "x.hlp";
  // The application keeps this pointer and makes no copy, so the array has to live as long as the
  // setting. It is a local here, which is why the file is set back to null before the test ends.
  TWin::HelpFile(file);
  EXPECT_EQ(file, app->GetHelpFile()) << "the pointer is kept";
  EXPECT_EQ(file, TWin::HelpFile());
  TWin::HelpFile(nullptr);
}

// --- helpers ---

TEST_F(AppTest, ChildListSkipsChildrenWithoutObjects) {
  TWin parent("PxListParent", nullptr, 0);
  ASSERT_TRUE(parent.Create());
  Own(parent.Handle());
  TChildWinList empty(&parent);
  EXPECT_EQ(nullptr, empty.First());

  TWin a("PxListChild", &parent, 1);
  ASSERT_TRUE(a.Create());
  // Children 2 and 4 are plain windows without objects. They are created in turn with 1 and 3, so
  // the list has to step over one between two objects and one at an end.
  CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, parent.Handle(), (HMENU)2, 0, 0);
  TWin c("PxListChild", &parent, 3);
  ASSERT_TRUE(c.Create());
  CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, parent.Handle(), (HMENU)4, 0, 0);

  // The expected order is taken from the windows themselves, so the test makes no assumption about
  // where a new child stands among its siblings.
  std::vector<TWin*> expected;
  for (HWND w = GetWindow(parent.Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (GetDlgCtrlID(w) == 1 || GetDlgCtrlID(w) == 3)
      expected.push_back(GetDlgCtrlID(w) == 1 ? &a : &c);
  ASSERT_EQ(2u, expected.size());

  TChildWinList list(&parent);
  std::vector<TWin*> got;
  for (TWin* w = list.First(); w; w = list.Next())
    got.push_back(w);
  EXPECT_EQ(expected, got);
  // Asking again after the end must give null again.
  EXPECT_EQ(nullptr, list.Next());
}

TEST_F(AppTest, DeferredPositionsMoveAtTheEnd) {
  TWin parent("PxDeferParent", nullptr, 0);
  // A popup style without border or caption makes the client area the same as the window.
  TWin::wca.style = WS_POPUP | WS_VISIBLE;
  TWin::wca.x = TWin::wca.y = 0;
  TWin::wca.cx = TWin::wca.cy = 200;
  ASSERT_TRUE(parent.Create());
  Own(parent.Handle());
  TWin a("PxDeferChild", &parent, 1);
  // The position and size must be set between the constructor and Create, since each constructor
  // resets the shared record. This is why a is created before b is constructed.
  TWin::wca.x = TWin::wca.y = 0;
  TWin::wca.cx = TWin::wca.cy = 10;
  ASSERT_TRUE(a.Create());
  TWin b("PxDeferChild", &parent, 2);
  TWin::wca.x = TWin::wca.y = 0;
  TWin::wca.cx = TWin::wca.cy = 10;
  ASSERT_TRUE(b.Create());
  {
    // The moves are collected and carried out together when this object is destroyed at the end of
    // the block. The count 2 is the number of windows to be moved.
    TWinDefer defer(2);
    // This form takes position and size: 1 + 30 = 31 and 2 + 40 = 42, hence the rectangle (1, 2,
    // 31, 42) checked below. The other form takes the edges as they are.
    defer.Position(&a, 1, 2, 30, 40, SWP_NOZORDER);
    defer.Position(&b, TRect(5, 6, 25, 36), SWP_NOZORDER);
    EXPECT_EQ(TRect(0, 0, 10, 10), TRect(a.Handle(), parent.Handle())) << "moved early";
  }
  EXPECT_EQ(TRect(1, 2, 31, 42), TRect(a.Handle(), parent.Handle()));
  EXPECT_EQ(TRect(5, 6, 25, 36), TRect(b.Handle(), parent.Handle()));
}

TEST_F(AppTest, RectanglesAreNormalizedBeforeInvalidating) {
  TWin win("PxPaintWin", nullptr, 0);
  TWin::wca.style = WS_POPUP | WS_VISIBLE;
  TWin::wca.x = 100;
  TWin::wca.y = 120;
  TWin::wca.cx = TWin::wca.cy = 80;
  ASSERT_TRUE(win.Create());
  Own(win.Handle());
  // A new visible window may still be waiting for its first paint. Clearing that first makes the
  // update rectangle below come from the Invalidate call alone.
  win.Validate();
  // Left is greater than right and top greater than bottom, which Windows would treat as an empty
  // area. Swapped into order the rectangle becomes (10, 5, 50, 40).
  EXPECT_TRUE(win.Invalidate(TRect(50, 40, 10, 5), 0));
  EXPECT_EQ(TRect(10, 5, 50, 40), win.UpdateRect());
  // Put in order this is (0, 0, 60, 60), which covers the whole invalid area, so nothing remains
  // to be painted.
  EXPECT_TRUE(win.Validate(TRect(60, 60, 0, 0)));
  EXPECT_EQ(TRect(), win.UpdateRect());

  TRect r(0, 0, 10, 10);
  // The window has no frame, so client point (0, 0) lies at its corner (100, 120) on the screen.
  // Both conversions change the rectangle in place.
  EXPECT_TRUE(win.Client2Screen(r));
  EXPECT_EQ(TRect(100, 120, 110, 130), r);
  EXPECT_TRUE(win.Screen2Client(r));
  EXPECT_EQ(TRect(0, 0, 10, 10), r);
  EXPECT_EQ(TRect(100, 120, 180, 200), win.WindowRect());
  EXPECT_EQ(TRect(0, 0, 80, 80), win.ClientRect());
}

TEST(Helpers, RegisterPxWinClass) {
  HINSTANCE inst = GetModuleHandleA(0);
  // A null procedure stands for the default one and the cursor value 1 for the arrow. The result
  // is the new class's atom, which is greater than 1; the value 1 is kept for a class that exists
  // already.
  UINT atom = RegisterPxWinClass(inst, "PxRegTest", CS_DBLCLKS, nullptr, (HCURSOR)1, 0, 0,
                                 nullptr, 4, 8);
  EXPECT_GT(atom, 1u);
  WNDCLASSA wc;
  ASSERT_TRUE(GetClassInfoA(inst, "PxRegTest", &wc));
  EXPECT_EQ((UINT)CS_DBLCLKS, wc.style);
  EXPECT_EQ(LoadCursorA(0, (LPCSTR)IDC_ARROW), wc.hCursor);
  EXPECT_EQ(4, wc.cbClsExtra);
  EXPECT_EQ(8, wc.cbWndExtra);
  // Creating a window sends messages to the class's procedure, so this succeeds only if a working
  // procedure was put in place of the null.
  HWND wnd = CreateWindowExA(0, "PxRegTest", "", 0, 0, 0, 5, 5, 0, 0, inst, 0);
  ASSERT_NE(nullptr, wnd) << "the default procedure was not installed";
  EXPECT_EQ(DefWindowProcA(wnd, WM_GETTEXTLENGTH, 0, 0), SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0));
  DestroyWindow(wnd);

  EXPECT_EQ(1u, RegisterPxWinClass(inst, "PxRegTest", 0, nullptr, 0, 0, 0, nullptr, 0, 0))
      << "an existing class";
  // A cursor of 0 stays null, unlike the value 1. A window of such a class has to set its cursor
  // itself.
  UINT other = RegisterPxWinClass(inst, "PxRegTest2", 0, nullptr, (HCURSOR)0, 0, 0, nullptr, 0, 0);
  EXPECT_GT(other, 1u);
  ASSERT_TRUE(GetClassInfoA(inst, "PxRegTest2", &wc));
  EXPECT_EQ(nullptr, wc.hCursor);
}

TEST(Helpers, SystemIconAndCursor) {
  // The overload with one argument must also accept the number of a system icon in place of a name
  // and find the same shared icon as Windows does. The cursor overload is checked in the same way.
  EXPECT_EQ(LoadIconA(0, (LPCSTR)IDI_APPLICATION), LoadIconA((const char*)IDI_APPLICATION));
  EXPECT_NE(nullptr, LoadIconA((const char*)IDI_APPLICATION));
  EXPECT_EQ(LoadCursorA(0, (LPCSTR)IDC_WAIT), LoadCursorA((const char*)IDC_WAIT));
  EXPECT_NE(nullptr, LoadCursorA((const char*)IDC_WAIT));
}

TEST_F(AppTest, ActivateWindowRestoresAMinimizedWindow) {
  TWin win("PxActivate", nullptr, 0);
  TWin::wca.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  ASSERT_TRUE(win.Create());
  Own(win.Handle());
  win.Show(SW_MINIMIZE);
  // The test depends on this state, since a window that was not minimized would pass the next
  // check without being restored.
  ASSERT_TRUE(win.IsMinimized());
  ActivateWindow(win.Handle());
  EXPECT_FALSE(win.IsMinimized());
  ActivateWindow(win.Handle());  // not minimized: brought forward
  EXPECT_FALSE(win.IsMinimized());
  EXPECT_TRUE(win.IsVisible());
}
