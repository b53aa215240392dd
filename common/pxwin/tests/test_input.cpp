// Mouse, keyboard, cursor, caret and clipboard objects of panelux32.
#include <gtest/gtest.h>

#include <string>

#include <cstring>

#include "pxinput.h"
#include "pxwnd.h"

namespace {

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// A visible top-level window bound to a plain window object.
class WithWindow : public ::testing::Test {
protected:
  // The class stays registered for the whole process, so registering it again in a later test
  // fails harmlessly and goes unchecked. A popup without a border has a client area as large as
  // the window: 40,50 to 240,150, which the clip test relies on.
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "PxInputTestWin";
    RegisterClassA(&wc);
    wnd = CreateWindowExA(0, "PxInputTestWin", "input", WS_POPUP | WS_VISIBLE, 40, 50, 200, 100,
                          0, 0, GetModuleHandleA(0), 0);
    ASSERT_NE(nullptr, wnd);
    win = new TWin(wnd, 0);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at its ASSERT. Then win is still null, which delete
    // accepts, and wnd is checked before it is destroyed.
    delete win;
    if (wnd)
      DestroyWindow(wnd);
  }
  HWND wnd = 0;
  TWin* win = nullptr;
};

}  // namespace

// --- TKeyBoard ---

TEST(KeyBoard, ArrowKeyTable) {
  // Only 0x25 to 0x28 count as arrows, so both neighbours are tried. 0x125 has the low byte of
  // VK_LEFT and must still give 0, which shows the code is not cut to a byte.
  struct Row {
    int vk;
    int expected;
  } rows[] = {
      {0x24, 0},  // Home, just below the arrows
      {VK_LEFT, 1}, {VK_UP, 1}, {VK_RIGHT, 1}, {VK_DOWN, 1},
      {0x29, 0},  // Select, just above
      {0, 0},       {VK_RETURN, 0}, {VK_PRIOR, 0}, {VK_NUMPAD4, 0}, {-1, 0}, {0x125, 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.expected, TKeyBoard::ArrowKey(row.vk)) << "vk 0x" << std::hex << row.vk;
}

TEST(KeyBoard, StateTableRoundTrip) {
  BYTE saved[256];
  ASSERT_TRUE(TKeyBoard::GetState(saved));
  BYTE table[256];
  memcpy(table, saved, sizeof table);
  // In the table, bit 0x80 means the key is down and bit 0x01 that it is toggled. State reports
  // the same two facts as 0x8000 and 0x0001.
  table[VK_SHIFT] = 0x80;    // down
  table[VK_CAPITAL] = 0x01;  // toggled, up
  ASSERT_TRUE(TKeyBoard::SetState(table));
  EXPECT_TRUE(TKeyBoard::State(VK_SHIFT) & 0x8000);
  EXPECT_EQ(1, TKeyBoard::State(VK_CAPITAL) & 0x8001);
  BYTE back[256];
  ASSERT_TRUE(TKeyBoard::GetState(back));
  EXPECT_EQ(0x80, back[VK_SHIFT] & 0x80);
  EXPECT_EQ(0x01, back[VK_CAPITAL] & 0x81);
  // Puts the key states back, or later code on this thread would see Shift held and Caps Lock on.
  TKeyBoard::SetState(saved);
}

TEST(KeyBoard, FunctionKeysReported) {
  // Every keyboard type the system knows has at least ten function keys.
  EXPECT_GE(TKeyBoard::NumFnKeys(), 10);
  EXPECT_NE(0u, TKeyBoard::CodePage());
}

// --- TMouse ---

TEST_F(WithWindow, MouseCaptureReturnsPreviousHolder) {
  // Drops a capture an earlier test may have left, so the first holder reads as null.
  TMouse::Release();
  EXPECT_EQ(nullptr, TMouse::Capture());
  EXPECT_EQ(nullptr, TMouse::Capture(win));
  EXPECT_EQ(win, TMouse::Capture());
  // Capturing again hands back the holder, which is the same object.
  EXPECT_EQ(win, TMouse::Capture(win));
  EXPECT_TRUE(TMouse::Release());
  EXPECT_EQ(nullptr, TMouse::Capture());
}

TEST_F(WithWindow, MouseCaptureOfWindowWithoutObject) {
  HWND bare = CreateWindowExA(0, "PxInputTestWin", "bare", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                              0, 0, GetModuleHandleA(0), 0);
  ASSERT_NE(nullptr, bare);
  // Goes to the system directly, because this window has no TWin that could be passed to
  // TMouse::Capture.
  SetCapture(bare);
  // The holder has no object: the previous holder reads as null.
  EXPECT_EQ(nullptr, TMouse::Capture(win));
  EXPECT_EQ(win, TMouse::Capture());
  TMouse::Release();
  DestroyWindow(bare);
}

// --- TCursor and temporary cursors ---

TEST(Cursor, SetReturnsPreviousCursor) {
  HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
  HCURSOR wait = LoadCursorA(0, IDC_WAIT);
  ASSERT_NE(nullptr, wait);
  // Sets a known cursor first, since the next call is checked for returning exactly this one.
  TCursor::Set(arrow);
  EXPECT_EQ(arrow, TCursor::SetSys(IDC_WAIT));
  EXPECT_EQ(wait, GetCursor());
  EXPECT_EQ(wait, TCursor::Set(arrow));
  EXPECT_EQ(arrow, GetCursor());
}

// The library's system cursor is the system's own handle, the same at each
// load; a name that is no system cursor goes to the system as it is.
TEST(Cursor, SystemCursorsAreTheSystemsHandles) {
  const char* names[] = {IDC_ARROW, IDC_WAIT, IDC_IBEAM, IDC_SIZENS, IDC_HAND, IDC_APPSTARTING, IDC_HELP};
  for (const char* name : names) {
    // These names are small numbers in pointer form. They are traced as numbers because reading
    // them as text would follow an invalid address.
    SCOPED_TRACE((UINT_PTR)name);
    HCURSOR system = ::LoadCursorA(0, name);
    ASSERT_NE(nullptr, system);
    // With one argument the call goes to the library's overload, with two to the system's. The
    // test compares the handles of both.
    EXPECT_EQ(system, ::LoadCursorA(name));
    EXPECT_EQ(system, ::LoadCursorA(name)) << "the second load";
  }
  EXPECT_NE(::LoadCursorA(IDC_ARROW), ::LoadCursorA(IDC_WAIT));
  const char* others[] = {MAKEINTRESOURCEA(32511), MAKEINTRESOURCEA(32700), "NoSuchCursor"};
  for (const char* other : others) {
    // Only a real string may be turned into a std::string, so numeric ids are told apart with
    // IS_INTRESOURCE first.
    SCOPED_TRACE(IS_INTRESOURCE(other) ? std::to_string((UINT_PTR)other) : std::string(other));
    EXPECT_EQ(::LoadCursorA(0, other), ::LoadCursorA(other));
  }
}

TEST(Cursor, ShowAndHideMoveTheCounter) {
  // Show and Hide return the counter after the change. From 0 the four calls give 1, 2, 1, 0, so
  // the counter ends where it began.
  int start = TCursor::Show();
  EXPECT_EQ(start + 1, TCursor::Show());
  EXPECT_EQ(start, TCursor::Hide());
  EXPECT_EQ(start - 1, TCursor::Hide());
}

TEST(Cursor, TemporaryCursorsRestoreCursorAndCounter) {
  // Each scope function makes the temporary cursor as a local, reads the state while it lives, and
  // destroys it on return. The checks after the call therefore see the restored state.
  struct Row {
    const char* name;
    const char* sysCursor;
    void (*scope)(HCURSOR* inside, int* counterInside);
  } rows[] = {
      {"TWaitCursor", IDC_WAIT,
       [](HCURSOR* c, int* n) {
         TWaitCursor wc;
         *c = GetCursor();
         *n = ShowCursor(TRUE) - 1;
         ShowCursor(FALSE);
       }},
      {"TStartCursor", IDC_APPSTARTING,
       [](HCURSOR* c, int* n) {
         TStartCursor sc;
         *c = GetCursor();
         *n = ShowCursor(TRUE) - 1;
         ShowCursor(FALSE);
       }},
      {"TTempCursor(name, int)", IDC_CROSS,
       [](HCURSOR* c, int* n) {
         TTempCursor tc(IDC_CROSS, 1);
         *c = GetCursor();
         *n = ShowCursor(TRUE) - 1;
         ShowCursor(FALSE);
       }},
  };
  HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
  for (const Row& row : rows) {
    SetCursor(arrow);
    // ShowCursor can only be read by changing it. From 0 the TRUE call returns 1, less 1 is the 0
    // from before, and the FALSE call then undoes the step.
    int before = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    HCURSOR inside = 0;
    int counterInside = 0;
    row.scope(&inside, &counterInside);
    EXPECT_EQ(LoadCursorA(0, row.sysCursor), inside) << row.name;
    EXPECT_EQ(before + 1, counterInside) << row.name;
    EXPECT_EQ(arrow, GetCursor()) << row.name << ": previous cursor restored";
    int after = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    EXPECT_EQ(before, after) << row.name << ": counter restored";
  }
}

TEST(Cursor, NestedTemporaryCursorsUnwindInOrder) {
  HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
  SetCursor(arrow);
  {
    TWaitCursor outer;
    {
      // The inner object must remember the wait cursor, not the arrow, so that leaving its block
      // brings back the outer one's cursor.
      TStartCursor inner;
      EXPECT_EQ(LoadCursorA(0, IDC_APPSTARTING), GetCursor());
    }
    EXPECT_EQ(LoadCursorA(0, IDC_WAIT), GetCursor());
  }
  EXPECT_EQ(arrow, GetCursor());
}

TEST(Cursor, PositionRoundTrip) {
  TPoint saved = TCursor::GetPos();
  ASSERT_TRUE(TCursor::SetPos(33, 44));
  EXPECT_EQ(TPoint(33, 44), TCursor::GetPos());
  TCursor cursor;
  // Assigning a point to the object moves the real pointer, and calling the object reads it back.
  EXPECT_EQ(TPoint(50, 60), (cursor = TPoint(50, 60)));
  EXPECT_EQ(TPoint(50, 60), cursor());
  ASSERT_TRUE(TCursor::SetPos(TPoint(7, 8)));
  EXPECT_EQ(TPoint(7, 8), cursor());
  TCursor::SetPos(saved);
}

TEST_F(WithWindow, ClipToRectAndWindow) {
  TRect clip(10, 20, 110, 220);
  ASSERT_TRUE(TCursor::Clip(clip));
  RECT got;
  GetClipCursor(&got);
  EXPECT_TRUE(TRect(got) == clip);
  // A move outside the clip rectangle stops at its edge.
  TCursor::SetPos(500, 500);
  // The right and bottom edges are outside the clip area: 110 and 220 stop the pointer at 109 and
  // 219.
  EXPECT_EQ(TPoint(109, 219), TCursor::GetPos());

  ASSERT_TRUE(TCursor::Clip(win));
  GetClipCursor(&got);
  EXPECT_TRUE(TRect(got) == TRect(40, 50, 240, 150)) << "client area in screen coordinates";

  // The cast picks the window overload, which refuses a null window.
  EXPECT_FALSE(TCursor::Clip((TWin*)0));
  ASSERT_TRUE(TCursor::Unclip());
  GetClipCursor(&got);
  EXPECT_TRUE(TRect(got).Contains(TPoint(0, 0)));
  // At least, not equal: with several monitors the free area can be larger than the main screen.
  EXPECT_GE(got.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GE(got.bottom, GetSystemMetrics(SM_CYSCREEN));
}

// --- TCaret ---

TEST_F(WithWindow, CaretPositionAndLifetime) {
  // Both values of the last argument are tried. A thread has one caret at a time, so each round
  // destroys its own before the next is created.
  for (int gray = 0; gray <= 1; ++gray) {
    ASSERT_TRUE(TCaret::Create(win, 2, 12, gray)) << "gray " << gray;
    EXPECT_TRUE(TCaret::SetPos(5, 7));
    EXPECT_EQ(TPoint(5, 7), TCaret::GetPos());
    TCaret caret;
    EXPECT_EQ(TPoint(9, 3), (caret = TPoint(9, 3)));
    EXPECT_EQ(TPoint(9, 3), caret());
    EXPECT_TRUE(TCaret::Show(win));
    EXPECT_TRUE(TCaret::Hide(win));
    EXPECT_TRUE(TCaret::Destroy());
  }
}

TEST(Caret, BlinkTimeRoundTrip) {
  UINT saved = TCaret::GetBlinkTime();
  ASSERT_TRUE(TCaret::SetBlinkTime(321));
  EXPECT_EQ(321u, TCaret::GetBlinkTime());
  // The blink time is a system setting that outlasts the test, so the old value is put back.
  TCaret::SetBlinkTime((unsigned short)saved);
}

// --- TClipBoard ---

namespace {

// Makes movable memory, which SetClipboardData asks for, with room for the terminator. Once the
// clipboard accepts the handle the system owns it, so the callers do not free it.
HGLOBAL GlobalText(const char* text) {
  size_t n = strlen(text) + 1;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, n);
  if (mem) {
    memcpy(GlobalLock(mem), text, n);
    GlobalUnlock(mem);
  }
  return mem;
}

}  // namespace

TEST(ClipBoard, RegisterFormatTwiceGivesSameId) {
  UINT first = TClipBoard::RegisterFormat("SquareText");
  UINT second = TClipBoard::RegisterFormat("SquareText");
  EXPECT_GE(first, 0xC000u) << "registered formats live above 0xC000";
  EXPECT_EQ(first, second);
  EXPECT_NE(first, TClipBoard::RegisterFormat("PxInputTestOther"));
  char name[64] = "";
  // The result is the length without the terminator, 10 for SquareText. A buffer of 5 leaves room
  // for four characters and the terminator.
  EXPECT_EQ(10, TClipBoard::FormatName(first, name, sizeof name));
  EXPECT_STREQ("SquareText", name);
  // A short buffer gets a cut, terminated name.
  char small[5];
  TClipBoard::FormatName(first, small, sizeof small);
  EXPECT_STREQ("Squa", small);
}

TEST_F(WithWindow, ClipBoardTextAndColumnText) {
  UINT square = TClipBoard::RegisterFormat("SquareText");
  ASSERT_TRUE(TClipBoard::Open(win));
  // Emptying the clipboard also makes win's window its owner, which has to happen before data is
  // put on it.
  ASSERT_TRUE(TClipBoard::Clear());
  EXPECT_EQ(0, TClipBoard::NumFormats());
  EXPECT_FALSE(TClipBoard::Available(CF_TEXT));
  EXPECT_FALSE(TClipBoard::Available(square));

  ASSERT_NE(nullptr, SetClipboardData(CF_TEXT, GlobalText("ab\ncd")));
  EXPECT_TRUE(TClipBoard::Available(CF_TEXT));
  EXPECT_FALSE(TClipBoard::Available(square));
  // The system offers further text formats converted from CF_TEXT, so the count after one entry is
  // not fixed. Only the growth by one for the second format is checked exactly.
  int withText = TClipBoard::NumFormats();
  EXPECT_GE(withText, 1);

  ASSERT_NE(nullptr, SetClipboardData(square, GlobalText("ab\ncd")));
  EXPECT_TRUE(TClipBoard::Available(square));
  EXPECT_EQ(withText + 1, TClipBoard::NumFormats());

  // The order of the array is the order of preference. Both formats are present, so the first one
  // wins.
  UINT prefer[] = {square, CF_TEXT};
  EXPECT_EQ((int)square, TClipBoard::GetPriorityFormat(prefer, 2));
  UINT none[] = {CF_BITMAP, CF_DIB};
  // The clipboard holds data, but none of the listed formats, and the answer is -1. An empty
  // clipboard would give 0.
  EXPECT_EQ(-1, TClipBoard::GetPriorityFormat(none, 2));
  EXPECT_TRUE(TClipBoard::Close());

  // The data outlives closing; its owner is the window that emptied it.
  EXPECT_EQ(wnd, GetClipboardOwner());
  EXPECT_TRUE(TClipBoard::Available(square));
  ASSERT_TRUE(TClipBoard::Open(win));
  HANDLE data = GetClipboardData(square);
  ASSERT_NE(nullptr, data);
  EXPECT_STREQ("ab\ncd", (const char*)GlobalLock(data));
  // The handle still belongs to the clipboard, so it is unlocked but not freed. That must come
  // before Clear, which releases the memory.
  GlobalUnlock(data);
  EXPECT_TRUE(TClipBoard::Clear());
  EXPECT_EQ(0, TClipBoard::NumFormats());
  TClipBoard::Close();
}

TEST_F(WithWindow, ClipBoardOpenTwiceFailsUntilClosed) {
  ASSERT_TRUE(TClipBoard::Open(win));
  // The same window may open it again; another window may not.
  HWND other = CreateWindowExA(0, "PxInputTestWin", "other", WS_POPUP, 0, 0, 10, 10, 0, 0,
                               GetModuleHandleA(0), 0);
  ASSERT_NE(nullptr, other);
  TWin otherWin(other, 0);
  // The clipboard is still open for win's window, so another one is turned away. The same call
  // succeeds once Close has run.
  EXPECT_FALSE(TClipBoard::Open(&otherWin));
  EXPECT_TRUE(TClipBoard::Close());
  EXPECT_TRUE(TClipBoard::Open(&otherWin));
  EXPECT_TRUE(TClipBoard::Close());
  EXPECT_FALSE(TClipBoard::Close()) << "nothing left open";
  DestroyWindow(other);
}
