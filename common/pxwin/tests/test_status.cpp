// The status bar, its fields and the dialog prompt line.
#include "pxtest_app.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pxdc.h"
#include "pxgdi.h"
#include "pxstatus.h"
#include "test_status_res.h"

namespace {

// --- helpers

std::string Hex(COLORREF c) {
  // Eight hex digits are the most a COLORREF can give, so 16 bytes are ample. The digits come out
  // in COLORREF order, blue first: RGB(255, 0, 0) reads "0000ff". Failure messages in the tests
  // must be read that way.
  char text[16];
  wsprintfA(text, "%06lx", (unsigned long)c);
  return text;
}

// A 32-bit picture that the painting code draws into through a TDC.
class TImage {
public:
  // As a COLORREF this is 0x030201, while the same colour in the bitmap's memory is 0x010203,
  // because a 32-bit DIB keeps red in the high byte. The constructor fills with the second form
  // and At() converts back to the first.
  enum : COLORREF { Blank = RGB(1, 2, 3) };

  // Builds the picture in memory and hands the context to a TDC, so library code can paint here
  // without a window. Pixels that nobody paints keep the Blank colour, which lets the tests tell
  // "not drawn" from "drawn in the background colour".
  TImage(int width, int height) : w(width), h(height) {
    HDC mem = CreateCompatibleDC(0);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // The negative height puts row 0 at the top, so bits[y * w + x] addresses the pixel that the
    // painting code calls (x, y). At 32 bits a pixel the rows have no padding, which the same
    // formula relies on.
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    // The pixel memory belongs to the bitmap: bits stays valid until the destructor deletes it and
    // must not be freed on its own.
    bitmap = CreateDIBSection(mem, &info, DIB_RGB_COLORS, (void**)&bits, 0, 0);
    SelectObject(mem, bitmap);
    dc = new TDC(mem);
    for (int i = 0; i < w * h; ++i)
      bits[i] = 0x010203;  // Blank
  }
  ~TImage() {
    // The context goes first, because GDI does not delete a bitmap that is still selected into
    // one.
    delete dc;
    DeleteObject(bitmap);
  }
  COLORREF At(int x, int y) const {
    // A stored pixel is 0x00RRGGBB. For 0x010203 the shifts give red 1, green 2 and blue 3, which
    // RGB() packs as Blank. No bounds are checked, so x and y must lie inside the picture.
    DWORD v = bits[y * w + x];
    return RGB((v >> 16) & 255, (v >> 8) & 255, v & 255);
  }
  // Returns a copy, so two pictures can be compared as whole vectors, and the result outlives
  // later painting.
  std::vector<DWORD> Pixels() const { return std::vector<DWORD>(bits, bits + w * h); }
  // Columns of the pixels that differ from the other picture, or -1.
  int FirstDiffColumn(const TImage& other) const {
    // Columns form the outer loop, so the first hit is the leftmost differing column whatever its
    // row. The other picture is indexed with this one's width and must therefore have the same
    // size. Compared with a blank picture, this finds the left edge of whatever was drawn.
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y)
        if (bits[y * w + x] != other.bits[y * w + x])
          return x;
    return -1;
  }
  int LastDiffColumn(const TImage& other) const {
    // The same search from the right; together with FirstDiffColumn it gives the span of the drawn
    // text, both ends included.
    for (int x = w - 1; x >= 0; --x)
      for (int y = 0; y < h; ++y)
        if (bits[y * w + x] != other.bits[y * w + x])
          return x;
    return -1;
  }
  bool Has(COLORREF c) const {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (At(x, y) == c)
          return true;
    return false;
  }

  int w;
  int h;
  TDC* dc;

private:
  HBITMAP bitmap;
  DWORD* bits = nullptr;
};

// The look is the system's. The old look is tried by turning the flag off
// in the system object itself (its second field).
void SetSystemNewShell(int on) {
  TSystem* system = TSystem::GetSystem();
  ASSERT_NE(nullptr, system);
  ((int*)system)[1] = on;
  // Reading the flag back through the accessor proves that the write above hit the right field. A
  // failed ASSERT leaves only this helper, so the calling test goes on, with the failure recorded.
  ASSERT_EQ(on, system->NewShell()) << "the system object's layout changed";
}

// A top-level library window that holds the bars.
class TFrame : public TWin {
public:
  // The wca fields have to be filled before Create() uses them. A popup without a border has a
  // client area as large as the window, so the bars can be placed with the plain numbers 300 and
  // 100.
  TFrame(int width, int height) : TWin("PxStatusTestFrame", nullptr, 0) {
    wca.style = WS_POPUP | WS_VISIBLE;
    wca.x = 0;
    wca.y = 0;
    wca.cx = width;
    wca.cy = height;
    wca.wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    Create();
  }
};

// A field that records what the bar asks of it.
class TRecItem : public TStatItem {
public:
  // The fifth argument is what Mouse() will answer, not a help id; that is passed to the base as
  // 0. Different answers per field show which field a bar's return value came from.
  TRecItem(int x, int y, int cx, int cy, int answer = 0)
      : TStatItem(x, y, cx, cy, 0), mouseAnswer(answer) {}
  // Keeps the rectangle handed in by the bar, which is smaller than rcItem because of the frame or
  // separator. It draws nothing, so the picture shows only the bar's own work.
  void Paint(TDC&, TRect& rect) override {
    ++paints;
    painted = rect;
  }
  int Mouse(unsigned message, TPoint p, unsigned keys) override {
    ++mice;
    lastMessage = message;
    lastPoint = p;
    lastKeys = keys;
    return mouseAnswer;
  }
  int mouseAnswer;
  int paints = 0;
  TRect painted;
  int mice = 0;
  unsigned lastMessage = 0;
  TPoint lastPoint;
  unsigned lastKeys = 0;
};

// Which ends first: the bar's timed message or a reference timer of the
// thread. Periods are chosen far apart; the limit only guards a hang.
enum Race { BarFirst, ReferenceFirst, Hung };

const char* RaceName(Race r) {
  return r == BarFirst ? "timed message ended first"
                       : r == ReferenceFirst ? "reference timer first" : "nothing happened";
}

// Pumps the thread's messages until either timer ends the race. The reference timer has no window,
// so its message is recognised by a null hwnd and the id SetTimer returned. The bar's end is read
// from szTimeText, which becomes empty when its message is over. A timed message must be showing
// on entry, otherwise the answer is BarFirst without any race.
Race RaceTimedMessage(TStatusWin* bar, unsigned referenceMs) {
  UINT_PTR reference = SetTimer(0, 0, referenceMs, 0);
  DWORD start = GetTickCount();
  Race result = Hung;
  // The unsigned difference stays right even if the tick count wraps to zero during the wait.
  while (GetTickCount() - start < 60000) {
    MSG msg;
    if (!PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      // Sleeps until something arrives, at most 100 ms, so the loop neither spins nor misses the
      // 60 second limit when no message comes.
      MsgWaitForMultipleObjects(0, 0, FALSE, 100, QS_ALLINPUT);
      continue;
    }
    if (msg.message == WM_TIMER && !msg.hwnd && msg.wParam == reference) {
      // The text is looked at once more, so a message that has already ended still counts as
      // BarFirst when the reference timer is seen.
      result = bar->szTimeText[0] ? ReferenceFirst : BarFirst;
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // Checked after dispatching, since it is the bar's own window procedure that handles its timer
    // and empties the text.
    if (!bar->szTimeText[0]) {
      result = BarFirst;
      break;
    }
  }
  // A timer set with SetTimer repeats, so without this it would go on posting messages into the
  // races that follow in the same test.
  KillTimer(0, reference);
  return result;
}

bool HasUpdate(HWND wnd, TRect* rect = nullptr) {
  RECT r;
  // Only asks: the pending area stays invalid, so a test can call this repeatedly. With nothing
  // pending the rectangle is set to zeros and the result is false. FALSE keeps the background from
  // being erased.
  BOOL any = GetUpdateRect(wnd, &r, FALSE);
  if (rect)
    *rect = r;
  return any != 0;
}

class StatusTest : public AppTest {
protected:
  void SetUp() override {
    AppTest::SetUp();
    // The fixture creates the system object only if there is none yet. A non-null system member
    // therefore means that the fixture owns it and TearDown has to delete it. The look found here
    // is kept in newShell, and the tests derive their expected coordinates from it.
    if (!TSystem::GetSystem()) {
      system = new TSystem;
      newShell = system->NewShell();
    } else {
      newShell = TSystem::GetSystem()->NewShell();
    }
    frame = new TFrame(300, 100);
    // Tests take a working frame for granted; if this fails, gtest skips the test body but still
    // runs TearDown, which copes with a frame that has no window.
    ASSERT_NE(nullptr, frame->Handle());
  }
  void TearDown() override {
    // The frame deletes itself with its window, and so do the bars in it.
    if (frame && frame->Handle())
      DestroyWindow(frame->Handle());
    else
      delete frame;
    if (system) {
      // SetSystemNewShell reaches the object through GetSystem() and asserts that it exists, so it
      // must come before the delete.
      SetSystemNewShell(newShell);
      delete system;
    }
    AppTest::TearDown();
  }

  // A bar along the frame's bottom, painted and validated.
  TStatusWin* NewBar(int bitmapId = IDB_STATUS, int width = 300, int height = 22) {
    // The test does not delete the bar: it goes with its window, either through Destroy() or when
    // TearDown destroys the frame. It keeps a pointer to the fixture's font, which outlives it
    // because members are destroyed after TearDown.
    TStatusWin* bar = new TStatusWin(frame, &font, height, bitmapId);
    // 100 is the frame's height, so a bar 22 high starts at y 78. The constructor sets only the
    // height, and without this call the position and width would be undefined for the tests.
    bar->MoveWin(0, 100 - height, width, height);
    // Flushes pending painting, so that a later HasUpdate() reports what the test itself
    // invalidated and not the first display of the bar.
    UpdateWindow(frame->Handle());
    return bar;
  }

  // The bar painted into a picture of its size.
  void PaintInto(TStatusWin* bar, TImage& image) { bar->Paint(*image.dc); }

  TSystem* system = nullptr;
  int newShell = 0;
  TFrame* frame = nullptr;
  TFont font{DEFAULT_GUI_FONT};
};

}  // namespace

// --- construction

TEST_F(StatusTest, ConstructionMakesAVisibleChildWithDefaults) {
  TStatusWin* bar = NewBar();
  HWND wnd = bar->Handle();
  ASSERT_NE(nullptr, wnd);
  EXPECT_TRUE(bar->IsAutoDelete());
  char cls[64] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  EXPECT_STREQ("PxStatusWin", cls);
  // Both bits are masked and compared together, so a window that is a child but not visible fails
  // too.
  EXPECT_EQ((LONG)(WS_CHILD | WS_VISIBLE), GetWindowLongA(wnd, GWL_STYLE) & (WS_CHILD | WS_VISIBLE));
  EXPECT_EQ((DWORD)(CS_DBLCLKS | CS_HREDRAW), GetClassLongA(wnd, GCL_STYLE));
  // Window classes name a system colour brush by its index plus one, hence the addition.
  EXPECT_EQ((ULONG_PTR)(COLOR_BTNFACE + 1), GetClassLongPtrA(wnd, GCLP_HBRBACKGROUND));
  EXPECT_EQ(frame->Handle(), ::GetParent(wnd));

  // The height is the constructor's; position and width the owner's.
  TStatusWin* own = new TStatusWin(frame, &font, 17, 0);
  EXPECT_EQ(17, own->WindowRect().Height());

  EXPECT_EQ(newShell, bar->bNewShell);
  EXPECT_EQ(nullptr, bar->ppItems);
  EXPECT_EQ(0, bar->nItems);
  EXPECT_EQ(&font, bar->pFont);
  // The three margins appear as plain numbers in the painting tests: with a bar of 300 by 22 they
  // give the right edge 300 - 2 = 298 and the bottom edge 22 - 1 = 21.
  EXPECT_EQ(2, bar->yTopMargin);
  EXPECT_EQ(2, bar->xRightMargin);
  EXPECT_EQ(1, bar->yBottomMargin);
  EXPECT_EQ(0, bar->lBarTotal);
  EXPECT_EQ(0, bar->lBarPos);
  EXPECT_STREQ("", bar->szTimeText);
  EXPECT_EQ(2000u, bar->uTimeDefault);
  EXPECT_STREQ("", bar->PromptText());
  EXPECT_EQ(6, TStatusWin::xTextOffs);
}

TEST_F(StatusTest, StatusBitmapsAndTextEdge) {
  struct Row {
    const char* name;
    int id;
    // This is set for a non-zero id even if nothing can be loaded, as the third row shows. The
    // text edge depends on the loaded bitmap instead: its width plus 3, so 8 + 3 = 11, and 0
    // without one. The 11 returns in the later tests as the left edge of the text area.
    int bitmap;      // bBitmap
    int xText;
    bool first;      // bmStatus loaded
    bool second;     // bmStatus2 loaded
  } rows[] = {
      {"no bitmap", 0, 0, 0, false, false},
      {"bitmap 200 (8 wide) and 201", IDB_STATUS, 1, 8 + 3, true, true},
      {"id without resources", IDB_MISSING, 1, 0, false, false},
  };
  for (const Row& row : rows) {
    TStatusWin* bar = NewBar(row.id);
    EXPECT_EQ(row.bitmap, bar->bBitmap) << row.name;
    EXPECT_EQ(row.xText, bar->xText) << row.name;
    EXPECT_EQ(row.first, bar->bmStatus.GetHandle() != nullptr) << row.name;
    EXPECT_EQ(row.second, bar->bmStatus2.GetHandle() != nullptr) << row.name;
    if (row.second) {
      EXPECT_EQ(4, bar->bmStatus2.Width()) << row.name;
      EXPECT_TRUE(bar->bmStatus2.IsOwner()) << row.name;
    }
    bar->Destroy();
  }
}

// --- fields

TEST_F(StatusTest, FieldPositionsAndHelpIds) {
  TStatItem item(10, 2, 50, 18, 77);
  // The constructor takes a size, the rectangle holds edges: x 10 and width 50 give right 60, y 2
  // and height 18 give bottom 20.
  EXPECT_EQ(TRect(10, 2, 60, 20), item.GetRect());
  EXPECT_EQ(77, item.HelpID());
  // Called with an argument, HelpID stores the new id and returns that one, not the 77 it
  // replaces.
  EXPECT_EQ(91, item.HelpID(91));
  EXPECT_EQ(91, item.iHelpID);

  // The new look leaves two pixels between fields.
  struct Row {
    int newShell;
    int next;
  } rows[] = {{1, 142}, {0, 140}};
  for (const Row& row : rows) {
    SetSystemNewShell(row.newShell);
    TStatItem field(0, 2, 10, 18, 0);
    // SetPos moves the field horizontally and returns where the next one starts: 100 + 40 = 140,
    // plus 2 in the new look. The gap is not part of the field, whose right edge is 140 in both
    // looks, and top and bottom stay as constructed.
    EXPECT_EQ(row.next, field.SetPos(100, 40)) << "new shell " << row.newShell;
    EXPECT_EQ(TRect(100, 2, 140, 20), field.rcItem) << "new shell " << row.newShell;
  }

  // The base field paints nothing and handles no mouse message.
  TImage image(80, 20);
  TImage blank(80, 20);
  TRect r(0, 0, 80, 20);
  item.Paint(*image.dc, r);
  EXPECT_EQ(-1, image.FirstDiffColumn(blank));
  EXPECT_EQ(0, item.Mouse(WM_LBUTTONDOWN, TPoint(20, 5), 0));
}

TEST_F(StatusTest, TextFieldDrawsTheIndexedTextLeftOrCentred) {
  const char* texts[] = {"INS", "OVR", nullptr};
  const char* overOnly[] = {"OVR"};
  TRect r(10, 2, 110, 18);
  // Paints one text field into a picture. The font is selected here because the field draws with
  // whatever the context holds. Paint takes its rectangle by non-const reference, so a copy is
  // passed and compared afterwards.
  auto draw = [&](TImage& image, const char* const* table, int* index, int centre) {
    image.dc->Select(font);
    TStatText field(r.left, r.top, r.Width(), r.Height(), table, index, centre);
    TRect copy = r;
    field.Paint(*image.dc, copy);
    EXPECT_EQ(r, copy) << "the caller's rectangle is left as it is";
  };
  TImage blank(120, 20);

  // The index chooses the text; no index means the first.
  int index = 1;
  TImage byIndex(120, 20), direct(120, 20);
  draw(byIndex, texts, &index, 0);
  draw(direct, overOnly, nullptr, 0);
  // Index 1 of the two-text table must give the same pixels as a table with only that text and no
  // index. The comparison with index 0 below shows that the equality is not merely two empty
  // pictures.
  EXPECT_EQ(direct.Pixels(), byIndex.Pixels());
  index = 0;
  TImage first(120, 20);
  draw(first, texts, &index, 0);
  EXPECT_NE(direct.Pixels(), first.Pixels());

  // Left-aligned text is indented by xTextOffs.
  int left = direct.FirstDiffColumn(blank);
  // The field starts at 10 and the indent is 6, so the text begins at 16. Up to two more columns
  // are allowed, because a glyph may leave some space before its first visible pixel.
  EXPECT_GE(left, r.left + TStatusWin::xTextOffs);
  EXPECT_LE(left, r.left + TStatusWin::xTextOffs + 2);

  // Centred text sits in the middle, without indent.
  TImage centred(120, 20);
  draw(centred, overOnly, nullptr, 1);
  int cl = centred.FirstDiffColumn(blank), cr = centred.LastDiffColumn(blank);
  ASSERT_GE(cl, 0);
  // The field spans 10 to 110, so its middle is 60. The tolerance of 2 absorbs rounding and the
  // empty columns at the glyphs' sides.
  int middle = (cl + cr + 1) / 2;
  EXPECT_NEAR((r.left + r.right) / 2, middle, 2) << "text spans " << cl << ".." << cr;

  // A missing text draws nothing.
  index = 2;
  // Index 2 selects the null entry of the table, which has to be accepted as "no text".
  TImage none(120, 20);
  draw(none, texts, &index, 0);
  EXPECT_EQ(-1, none.FirstDiffColumn(blank));
}

TEST_F(StatusTest, MouseGoesToTheFieldUnderThePointer) {
  TStatusWin* bar = NewBar();
  EXPECT_EQ(-1, bar->GetStatItem(TPoint(50, 5))) << "without fields";
  EXPECT_EQ(0, bar->Mouse(WM_LBUTTONDOWN, TPoint(50, 5), 0));
  EXPECT_EQ(0, bar->MouseItem(0, WM_LBUTTONDOWN, TPoint(50, 5), 0));

  // The fields cover x 20 to 79, 70 to 129 and 200 to 239; the right edge itself no longer belongs
  // to a field. a and b overlap from 70 to 79 so that the search order shows. The answers 5, 9 and
  // 0 identify the field that was asked.
  TRecItem a(20, 2, 60, 18, 5), b(70, 2, 60, 18, 9), c(200, 2, 40, 18, 0);
  TStatItem* items[] = {&a, &b, &c};
  bar->ppItems = items;
  bar->nItems = 3;

  struct Row {
    int x;
    int index;
  } rows[] = {{19, -1}, {20, 0}, {75, 0} /* overlap: the first wins */, {80, 1},
              {129, 1}, {130, -1}, {239, 2}, {240, -1}};
  for (const Row& row : rows)
    EXPECT_EQ(row.index, bar->GetStatItem(TPoint(row.x, 10))) << "x " << row.x;
  EXPECT_EQ(-1, bar->GetStatItem(TPoint(50, 1))) << "above the fields";

  // Clicks reach the field also while a prompt hides the fields.
  bar->Prompt("Reading", 1);
  // x 100 lies in b alone. Sending a real window message also checks how the bar unpacks the point
  // from lParam and the keys from wParam.
  LRESULT answer = SendMessageA(bar->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 8));
  EXPECT_EQ(1, b.mice);
  EXPECT_EQ((unsigned)WM_LBUTTONDOWN, b.lastMessage);
  EXPECT_EQ(TPoint(100, 8), b.lastPoint);
  EXPECT_EQ((unsigned)MK_LBUTTON, b.lastKeys);
  EXPECT_EQ(0, a.mice);
  (void)answer;
  // The field's answer is the bar's.
  EXPECT_EQ(9, bar->Mouse(WM_LBUTTONUP, TPoint(100, 8), 0));
  EXPECT_EQ(5, bar->Mouse(WM_LBUTTONUP, TPoint(30, 8), 0));
  EXPECT_EQ(0, bar->Mouse(WM_LBUTTONUP, TPoint(210, 8), 0)) << "not handled by the field";
  EXPECT_EQ(0, bar->Mouse(WM_LBUTTONUP, TPoint(150, 8), 0)) << "no field";
  // Both 0 answers above look alike to the caller. The count tells them apart: c was asked and
  // declined, while at x 150 there was no field to ask.
  EXPECT_EQ(1, c.mice);
  // The fields and their array live on this test's stack, but the bar lives until TearDown. They
  // are taken out here so that the bar is not left with pointers to dead objects while its window
  // is destroyed.
  bar->ppItems = nullptr;
  bar->nItems = 0;
}

TEST_F(StatusTest, RepaintItemInvalidatesTheNormalisedField) {
  TStatusWin* bar = NewBar();
  TRecItem a(20, 2, 60, 18), b(0, 0, 0, 0);
  b.rcItem = TRect(150, 20, 100, 2);  // reversed
  TStatItem* items[] = {&a, &b};
  bar->ppItems = items;
  bar->nItems = 2;

  TRect update;
  bar->RepaintItem(1, 0);
  ASSERT_TRUE(HasUpdate(bar->Handle(), &update));
  // The stored edges (150, 20, 100, 2) are swapped into (100, 2, 150, 20). An unsorted rectangle
  // counts as empty to Windows and would invalidate nothing.
  EXPECT_EQ(TRect(100, 2, 150, 20), update);
  // The second argument asks for painting at once. This also settles the area left pending by the
  // call before, so nothing remains to be reported.
  bar->RepaintItem(0, 1);
  EXPECT_FALSE(HasUpdate(bar->Handle())) << "updated at once";

  // With two fields the valid indices are 0 and 1; the tests take the first value beyond each end.
  bar->RepaintItem(2, 0);
  bar->RepaintItem(-1, 0);
  EXPECT_FALSE(HasUpdate(bar->Handle())) << "no such field";
  bar->ppItems = nullptr;
  bar->nItems = 0;
}

// --- prompts

TEST_F(StatusTest, PromptStoresTheTextAndRepaintsTheTextArea) {
  TStatusWin* bar = NewBar();
  TRect update;
  bar->Prompt("Ready", 0);
  EXPECT_STREQ("Ready", bar->PromptText());
  ASSERT_TRUE(HasUpdate(bar->Handle(), &update));
  // Only the part from the text edge is invalidated, x 11 to 300, so the status bitmap to its left
  // is not repainted with a new prompt.
  EXPECT_EQ(TRect(bar->xText, 0, 300, 22), update);

  bar->Prompt("Printing", 1);
  EXPECT_STREQ("Printing", bar->PromptText());
  EXPECT_FALSE(HasUpdate(bar->Handle())) << "repainted at once";

  std::string longText(200, 'x');
  bar->Prompt(longText.c_str(), 1);
  // Longer text is cut at 127 characters without an error, so a caller cannot expect to read back
  // what it passed in.
  EXPECT_EQ(std::string(127, 'x'), bar->PromptText());
}

TEST_F(StatusTest, PromptWithoutTextEndsTheProgressBar) {
  TStatusWin* bar = NewBar();
  struct Row {
    const char* text;
    long totalAfter;
  } rows[] = {{"Copying", 500}, {nullptr, 0}, {"", 0}};
  for (const Row& row : rows) {
    // Opened anew for each row, because the null and the empty text end the bar: the total drops
    // from 500 to 0, while "Copying" leaves it at 500.
    bar->OpenBar(500);
    bar->DrawBar(120);
    bar->Prompt(row.text, 0);
    std::string name = row.text ? std::string("\"") + row.text + "\"" : "null";
    EXPECT_EQ(row.totalAfter, bar->lBarTotal) << name;
    EXPECT_STREQ(row.text ? row.text : "", bar->PromptText()) << name;
  }
}

TEST_F(StatusTest, PromptByStringIdKeepsTheMode) {
  TStatusWin* bar = NewBar();
  HINSTANCE module = GetModuleHandleA(0);
  // The return value is the id that was passed, also when the string is missing or the mode clears
  // the text, so it does not tell whether a prompt is shown. The mode goes into a static member
  // and is thus shared by the status bars.
  EXPECT_EQ(IDS_SAVE, bar->Prompt(module, IDS_SAVE, 6, 1));
  EXPECT_EQ(6u, TStatusWin::uHowPrompt);
  EXPECT_STREQ("Saves the document", bar->PromptText());

  // A missing string leaves the prompt; the mode is kept all the same.
  EXPECT_EQ(IDS_MISSING, bar->Prompt(module, IDS_MISSING, 5, 1));
  EXPECT_EQ(5u, TStatusWin::uHowPrompt);
  EXPECT_STREQ("Saves the document", bar->PromptText());

  // A closing menu clears it.
  EXPECT_EQ(IDS_NAME, bar->Prompt(module, IDS_NAME, 1, 1));
  EXPECT_EQ(1u, TStatusWin::uHowPrompt);
  EXPECT_STREQ("", bar->PromptText());
}

TEST_F(StatusTest, PromptFrmFormatsIntoTheApplicationsBuffer) {
  TStatusWin* bar = NewBar();
  bar->PromptFrm("%s: %d of %u", "Copying", -3, 12u);
  EXPECT_STREQ("Copying: -3 of 12", bar->PromptText());
  // The formatted text can be read both in the application's buffer and in the bar. The next
  // formatted prompt will overwrite that shared buffer, so a pointer to it is good only until
  // then.
  EXPECT_STREQ("Copying: -3 of 12", app->PromptBuffer());
  EXPECT_FALSE(HasUpdate(bar->Handle())) << "shown at once";
}

// --- timed messages

TEST_F(StatusTest, TimedMessageEndsWhenItsTimerFires) {
  TStatusWin* bar = NewBar();
  bar->Prompt("Ready", 1);
  bar->TimePrompt("Saved", 30);
  EXPECT_STREQ("Saved", bar->szTimeText);
  EXPECT_FALSE(HasUpdate(bar->Handle())) << "shown at once";

  // 30 ms against 20 seconds: even a slow machine cannot turn the result round.
  Race race = RaceTimedMessage(bar, 20000);
  EXPECT_EQ(BarFirst, race) << RaceName(race);
  EXPECT_STREQ("", bar->szTimeText);
  EXPECT_STREQ("Ready", bar->PromptText()) << "the prompt is independent";
  // The timed text is gone, but "Ready" is still stored, and either of the two is enough for the
  // text area to need painting.
  EXPECT_TRUE(bar->NeedPaintText());
  EXPECT_FALSE(HasUpdate(bar->Handle())) << "repainted at once";
}

TEST_F(StatusTest, ZeroMillisecondsMeansTheDefaultTime) {
  TStatusWin* bar = NewBar();
  ASSERT_EQ(2000u, bar->uTimeDefault);
  bar->TimePrompt("Saved", 0);
  Race race = RaceTimedMessage(bar, 300);
  EXPECT_EQ(ReferenceFirst, race) << "not gone after 300 ms: " << RaceName(race);
  // This continues with the same message: about 1700 of its 2000 ms are left, well below the 30
  // seconds of the reference. The two races together place the end between 300 ms and roughly 30
  // seconds.
  race = RaceTimedMessage(bar, 30000);
  EXPECT_EQ(BarFirst, race) << RaceName(race);

  // It is the member that counts.
  bar->uTimeDefault = 30;
  bar->TimePrompt("Saved", 0);
  race = RaceTimedMessage(bar, 5000);
  EXPECT_EQ(BarFirst, race) << RaceName(race);
}

TEST_F(StatusTest, SecondTimedMessageRestartsThePeriod) {
  TStatusWin* bar = NewBar();
  // A long period replaces a short one...
  bar->TimePrompt("first", 200);
  bar->TimePrompt("second", 60000);
  // Had the first timer survived, it would fire after 200 ms and clear the second message well
  // within this second.
  Race race = RaceTimedMessage(bar, 1000);
  EXPECT_EQ(ReferenceFirst, race) << RaceName(race);
  EXPECT_STREQ("second", bar->szTimeText);

  // ...a short one a long one...
  bar->TimePrompt("third", 30);
  race = RaceTimedMessage(bar, 10000);
  EXPECT_EQ(BarFirst, race) << RaceName(race);

  // ...and the same period starts anew: 4.5 s after the first message of
  // 4 s, the second one (1.5 s later) is still there.
  bar->TimePrompt("fourth", 4000);
  race = RaceTimedMessage(bar, 1500);
  ASSERT_EQ(ReferenceFirst, race) << RaceName(race);
  bar->TimePrompt("fifth", 4000);
  // Measured from "fourth", this race runs from 1500 to 4500 ms. A timer that was not restarted
  // would fire at 4000, inside the race; the restarted one is due at 5500, after it.
  race = RaceTimedMessage(bar, 3000);
  EXPECT_EQ(ReferenceFirst, race) << RaceName(race);
  EXPECT_STREQ("fifth", bar->szTimeText);
}

TEST_F(StatusTest, OnlyTimerOneEndsTheTimedMessage) {
  TStatusWin* bar = NewBar();
  bar->TimePrompt("Saved", 60000);
  // The handler is called directly, and the period of a minute keeps the real timer out of the
  // way. Its result tells whether the id was the bar's: 0 for any number other than 1 that is
  // tried here, 1 after ending the message.
  EXPECT_EQ(0, bar->Timer(2));
  EXPECT_STREQ("Saved", bar->szTimeText);
  EXPECT_EQ(1, bar->Timer(1));
  EXPECT_STREQ("", bar->szTimeText);
  // No prompt was set in this test, so with the timed text gone there is nothing left to paint in
  // the text area.
  EXPECT_FALSE(bar->NeedPaintText());

  // Timer 1 is gone with it: nothing comes later.
  bar->TimePrompt("again", 60000);
  bar->Timer(1);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, bar->Handle(), WM_TIMER, WM_TIMER, PM_NOREMOVE));
}

// --- invalidation

TEST_F(StatusTest, ClearInvalidatesRightOfTheTextEdge) {
  TStatusWin* bar = NewBar();
  TRect update;
  bar->Clear(0, 0);
  ASSERT_TRUE(HasUpdate(bar->Handle(), &update));
  // The left edge 11 is the bitmap's width 8 plus 3. This form of Clear takes the text area by
  // itself; the form with a TRect below invalidates just the rectangle given, even left of that
  // edge.
  EXPECT_EQ(TRect(11, 0, 300, 22), update);
  bar->Clear(1, 1);
  EXPECT_FALSE(HasUpdate(bar->Handle()));

  bar->Clear(TRect(40, 3, 90, 10), 1, 0);
  ASSERT_TRUE(HasUpdate(bar->Handle(), &update));
  EXPECT_EQ(TRect(40, 3, 90, 10), update);
  bar->Clear(TRect(0, 0, 5, 5), 1, 1);
  EXPECT_FALSE(HasUpdate(bar->Handle()));
}

// --- progress bar

TEST_F(StatusTest, ProgressBarState) {
  TStatusWin* bar = NewBar();
  bar->DrawBar(40);
  // A total of zero means that no progress bar is open. The position is then left alone, which
  // also keeps the division by the total from being reached.
  EXPECT_EQ(0, bar->lBarPos) << "nothing without a total";

  bar->OpenBar(200);
  EXPECT_EQ(200, bar->lBarTotal);
  EXPECT_EQ(0, bar->lBarPos);
  EXPECT_FALSE(HasUpdate(bar->Handle())) << "nothing drawn by opening";
  bar->DrawBar(80);
  EXPECT_EQ(80, bar->lBarPos);
  bar->OpenBar(10);
  // Opening again starts from zero; the 80 of the earlier bar would otherwise lie beyond the new
  // total of 10.
  EXPECT_EQ(0, bar->lBarPos);

  bar->CloseBar();
  EXPECT_EQ(0, bar->lBarTotal);
  TRect update;
  ASSERT_TRUE(HasUpdate(bar->Handle(), &update));
  // Closing invalidates the whole client area, not just the part from the text edge as Clear does,
  // and leaves the painting for later.
  EXPECT_EQ(TRect(0, 0, 300, 22), update);
}

TEST_F(StatusTest, DrawBarInvertsTheStripBetweenOldAndNewPosition) {
  TStatusWin* bar = NewBar();
  UpdateWindow(bar->Handle());
  // The bar's strip in client coordinates (new look one pixel lower and
  // further right): x from L over W = R - L, rows top to bottom.
  int L = 11 + 2 + (newShell ? 1 : 0), R = 300 - 2, W = R - L;
  int top = 2 + (newShell ? 1 : 0), bottom = 22 - 1;
  // In the new look half of the total ends at 14 + 142 = 156, a quarter at 85 and three quarters
  // at 227. The product comes before the division, since p / total alone would be 0 for any part
  // of the whole.
  auto X = [&](long long p, long long total) { return L + (int)(W * p / total); };

  TWinDC dc(bar);
  // One row of pixels as it was before any progress. Inverting is judged against this row, so the
  // test needs no knowledge of the background colour or of frame lines that cross it.
  std::vector<COLORREF> before;
  for (int x = 0; x < 300; ++x)
    before.push_back(dc.Pixel(x, 10));
  ASSERT_NE(CLR_INVALID, before[50]) << "the window's pixels cannot be read";
  auto expectRow = [&](int from, int to, const char* what) {
    for (int x = 0; x < 300; ++x) {
      // The complement also flips the unused top byte, which the mask removes again. The right end
      // is exclusive, and pixels outside the strip must be unchanged.
      COLORREF expected = x >= from && x < to ? (~before[x] & 0xffffff) : before[x];
      ASSERT_EQ(Hex(expected), Hex(dc.Pixel(x, 10))) << what << ", x " << x;
    }
  };

  // Totals near the range of a long take the product in 64 bits.
  const long total = 2000000000;
  bar->OpenBar(total);
  bar->DrawBar(total / 2);
  expectRow(L, X(1, 2), "half");
  EXPECT_EQ(Hex(~before[L] & 0xffffff), Hex(dc.Pixel(L, top))) << "top row";
  EXPECT_NE(Hex(~before[L] & 0xffffff), Hex(dc.Pixel(L, top - 1))) << "above";
  EXPECT_EQ(Hex(~before[L] & 0xffffff), Hex(dc.Pixel(L, bottom - 1))) << "bottom row";

  // Only the part between the old and the new position may be inverted. Inverting from the left
  // edge again would turn the first half back to its original colours.
  bar->DrawBar(total / 4 * 3);
  expectRow(L, X(3, 4), "three quarters");
  // Backwards clears again.
  bar->DrawBar(total / 4);
  expectRow(L, X(1, 4), "back to a quarter");
  bar->DrawBar(0);
  expectRow(0, 0, "back to nothing");
}

// --- painting

TEST_F(StatusTest, PaintShowsFieldsOnlyWithoutText) {
  TStatusWin* bar = NewBar();
  TRecItem a(14, 2, 60, 18), b(80, 2, 100, 18);
  TStatItem* items[] = {&a, &b};
  bar->ppItems = items;
  bar->nItems = 2;
  // The new look frames each field and paints inside the frame; the old
  // look separates fields and paints right of the separator.
  TRect inA = bar->bNewShell ? TRect(15, 3, 73, 19) : TRect(16, 3, 74, 20);
  TRect inB = bar->bNewShell ? TRect(81, 3, 179, 19) : TRect(82, 3, 180, 20);

  struct Row {
    const char* name;
    const char* prompt;
    const char* timed;
    int paints;
  } rows[] = {{"nothing shown", "", "", 1},
              {"prompt", "Ready", "", 0},
              {"timed message", "", "Saved", 0}};
  for (const Row& row : rows) {
    bar->Prompt(row.prompt, 0);
    // Written straight into the member instead of through TimePrompt, so the text is present
    // without a running timer that could clear it or repaint the window.
    lstrcpyA(bar->szTimeText, row.timed);
    // Reset after the prompt was set, so that only the painting into the picture below is counted.
    a.paints = b.paints = 0;
    TImage image(300, 22);
    PaintInto(bar, image);
    EXPECT_EQ(row.paints, a.paints) << row.name;
    EXPECT_EQ(row.paints, b.paints) << row.name;
    if (row.paints) {
      EXPECT_EQ(inA, a.painted) << row.name;
      EXPECT_EQ(inB, b.painted) << row.name;
    }
  }
  bar->szTimeText[0] = 0;
  bar->ppItems = nullptr;
  bar->nItems = 0;
}

TEST_F(StatusTest, NarrowBarWidensItsLastFieldInTheNewLook) {
  if (!newShell)
    GTEST_SKIP() << "the system has the old look";
  TRecItem a(14, 2, 60, 18), b(80, 2, 100, 18);
  TStatItem* items[] = {&a, &b};
  // The last field ends at x 180, so inside its frame the painting stops at 179. In the bar of
  // width 250 that edge moves two pixels to the right, while the first field keeps 73 in both
  // cases.
  struct Row {
    int width;
    int rightOfLast;
  } rows[] = {{300, 179}, {250, 181}};
  for (const Row& row : rows) {
    TStatusWin* bar = NewBar(IDB_STATUS, row.width);
    bar->ppItems = items;
    bar->nItems = 2;
    TImage image(row.width, 22);
    PaintInto(bar, image);
    EXPECT_EQ(73, a.painted.right) << "width " << row.width;
    EXPECT_EQ(row.rightOfLast, b.painted.right) << "width " << row.width;
    bar->ppItems = nullptr;
    bar->nItems = 0;
    bar->Destroy();
  }
}

TEST_F(StatusTest, PaintDrawsTheStatusBitmapAtTwoOne) {
  TStatusWin* bar = NewBar(IDB_STATUS);
  TImage image(300, 22);
  PaintInto(bar, image);
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  // The bitmap's corner pixel is blue and the rest that is tested is red, so the corner pins down
  // the origin. With 8 columns from x 2 the last one is 9, and the last row is 6; the checks at
  // 10, 7 and 1 lie just outside.
  EXPECT_EQ(Hex(blue), Hex(image.At(2, 1)));
  EXPECT_EQ(Hex(red), Hex(image.At(3, 1)));
  EXPECT_EQ(Hex(red), Hex(image.At(9, 6)));
  EXPECT_NE(Hex(red), Hex(image.At(10, 6)));
  EXPECT_NE(Hex(red), Hex(image.At(9, 7)));
  EXPECT_NE(Hex(red), Hex(image.At(1, 1)));
  EXPECT_FALSE(image.Has(RGB(0, 255, 0))) << "the second bitmap is not drawn";

  // No bitmap id, or one without a resource: nothing drawn there.
  for (int id : {0, IDB_MISSING}) {
    TStatusWin* other = NewBar(id);
    TImage plain(300, 22);
    PaintInto(other, plain);
    // The pixel must still have the picture's fill colour, which shows that nothing at all was
    // painted there, not even a background.
    EXPECT_EQ(Hex(TImage::Blank), Hex(plain.At(2, 1))) << "id " << id;
  }
}

TEST_F(StatusTest, PromptTextStartsAfterTheIndent) {
  TStatusWin* bar = NewBar();
  TImage empty(300, 22), ready(300, 22);
  // A single space counts as text, so the frame is drawn in both pictures and the only difference
  // left between them is the glyphs of "Ready".
  bar->Prompt(" ", 1);  // frame, no visible text
  PaintInto(bar, empty);
  bar->Prompt("Ready", 1);
  PaintInto(bar, ready);
  // Text edge 11 plus indent 6 gives 17, with two columns allowed for the space before the first
  // glyph's visible part.
  int x = bar->xText + TStatusWin::xTextOffs;
  int first = ready.FirstDiffColumn(empty);
  EXPECT_GE(first, x);
  EXPECT_LE(first, x + 2);

  // Without any text no frame is drawn either (new look) and the area keeps
  // its background.
  bar->Prompt("", 1);
  TImage none(300, 22);
  PaintInto(bar, none);
  if (bar->bNewShell) {
    EXPECT_EQ(Hex(TImage::Blank), Hex(none.At(bar->xText, 10)));
  }
}

TEST_F(StatusTest, TimedMessageIsPaintedOnTheSelectionColourAndWins) {
  TStatusWin* bar = NewBar();
  const COLORREF fill = GetSysColor(COLOR_HIGHLIGHT);
  lstrcpyA(bar->szTimeText, "Saved");
  TImage timed(300, 22);
  PaintInto(bar, timed);
  // The prompt is really stored, but the picture must not change by a single pixel while the timed
  // message is there.
  bar->Prompt("Ready to print", 0);
  TImage both(300, 22);
  PaintInto(bar, both);
  EXPECT_EQ(timed.Pixels(), both.Pixels()) << "the timed message hides the prompt";

  // The filled area: client less the margins, from xText + 2 (new look: one
  // further left and one lower).
  int shift = bar->bNewShell ? 1 : 0;
  // New look (12, 3, 298, 21), old look (13, 2, 298, 21). The rows below test the corner pixels
  // inside and the neighbours just outside; right and bottom are exclusive, so the last filled
  // pixel is (297, 20).
  TRect area(11 + 2 - shift, 2 + shift, 300 - 2, 22 - 1);
  struct Row {
    int x, y;
    bool filled;
  } rows[] = {{area.left, area.top, true},          {area.right - 1, area.top, true},
              {area.right - 1, area.bottom - 1, true}, {area.left, area.bottom - 1, true},
              {area.left - 1, 10, false},            {area.right, 10, false},
              {150, area.top - 1, false},            {150, area.bottom, false}};
  for (const Row& row : rows)
    EXPECT_EQ(row.filled, timed.At(row.x, row.y) == fill)
        << "(" << row.x << ", " << row.y << ") " << Hex(timed.At(row.x, row.y));

  // The text is drawn in the selection's text colour (white here: some
  // pixel of the text is far brighter than the fill) and the context's
  // text colour is restored.
  const COLORREF textColour = GetSysColor(COLOR_HIGHLIGHTTEXT);
  ASSERT_EQ(Hex(RGB(255, 255, 255)), Hex(textColour)) << "other system colours";
  bool bright = false;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      COLORREF c = timed.At(x, y);
      // A limit below pure white is used because smoothed glyphs may have no fully white pixel.
      if (GetRValue(c) > 0xc0 && GetGValue(c) > 0xc0 && GetBValue(c) > 0xc0)
        bright = true;
    }
  EXPECT_TRUE(bright);
  EXPECT_EQ(Hex(GetSysColor(COLOR_BTNTEXT)), Hex(timed.dc->TextColor()));
  bar->szTimeText[0] = 0;
}

TEST_F(StatusTest, PaintInvertsTheProgressSoFar) {
  TStatusWin* bar = NewBar();
  bar->Prompt("Copying", 1);
  TImage plain(300, 22);
  PaintInto(bar, plain);
  bar->OpenBar(4);
  // Set directly, since DrawBar would invert pixels in the window. Here it is Paint that must
  // rebuild the strip from the stored position, as it has to after the window was covered.
  bar->lBarPos = 1;
  TImage progress(300, 22);
  PaintInto(bar, progress);

  int shift = bar->bNewShell ? 1 : 0;
  int L = 11 + 2 + shift, W = 298 - L;
  // In the new look W is 284, so a quarter is 71 columns and the strip runs from x 14 to 85, rows
  // 3 to 20.
  TRect strip(L, 2 + shift, L + W / 4, 21);
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 300; ++x) {
      // The inversion applies to whatever lies beneath, the prompt's text included, so the
      // expected picture is the plain one with the strip complemented. Comparing all pixels also
      // catches drawing outside it.
      COLORREF expected = strip.Contains(TPoint(x, y)) ? (~plain.At(x, y) & 0xffffff) : plain.At(x, y);
      ASSERT_EQ(Hex(expected), Hex(progress.At(x, y))) << "(" << x << ", " << y << ")";
    }
}

TEST_F(StatusTest, OldLookFramesTheBarAndSeparatesTheFields) {
  // Must come before the bar is made: a bar takes the look into bNewShell when it is constructed,
  // as the check below confirms.
  SetSystemNewShell(0);
  TStatusWin* bar = NewBar(0);
  ASSERT_EQ(0, bar->bNewShell);
  TRecItem field(100, 2, 50, 18);
  TStatItem* items[] = {&field};
  bar->ppItems = items;
  bar->nItems = 1;
  TImage image(300, 22);
  PaintInto(bar, image);
  COLORREF frameColour = GetSysColor(COLOR_WINDOWFRAME), hl = GetSysColor(COLOR_BTNHIGHLIGHT),
           sh = GetSysColor(COLOR_BTNSHADOW);
  struct Row {
    int x, y;
    COLORREF colour;
    const char* what;
  } rows[] = {{50, 0, frameColour, "top edge"},     {50, 1, hl, "highlight below it"},
              {0, 10, hl, "left edge"},             {299, 10, sh, "right edge"},
              {50, 21, sh, "bottom edge"},          {100, 10, sh, "field separator"},
              {101, 10, hl, "its highlight"}};
  for (const Row& row : rows)
    EXPECT_EQ(Hex(row.colour), Hex(image.At(row.x, row.y)))
        << row.what << " (" << row.x << ", " << row.y << ")";
  // The field starts at x 100; the shadow and highlight columns take 100 and 101, so its painting
  // begins at 102, one row below its top.
  EXPECT_EQ(TRect(102, 3, 150, 20), field.painted);

  // The text area: a shadow and a highlight line at its left edge, the text
  // at y 2.
  bar->Prompt("Ready", 1);
  TImage text(300, 22);
  PaintInto(bar, text);
  // This bar has no bitmap, so xText is 0 and the two lines are the columns 0 and 1.
  EXPECT_EQ(Hex(sh), Hex(text.At(0 + bar->xText, 10)));
  EXPECT_EQ(Hex(hl), Hex(text.At(1 + bar->xText, 10)));
  bar->ppItems = nullptr;
  bar->nItems = 0;
}

// --- the dialog prompt line

namespace {

// FALSE means "not handled", which leaves the messages to the standard dialog processing.
INT_PTR CALLBACK PlainDlgProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class DlgPromptTest : public StatusTest {
protected:
  void SetUp() override {
    StatusTest::SetUp();
    HWND wnd = CreateDialogParamA(GetModuleHandleA(0), MAKEINTRESOURCEA(IDD_PROMPTDLG), 0,
                                  PlainDlgProc, 0);
    ASSERT_NE(nullptr, wnd);
    // Wraps the window that already exists, so the object and the window are released separately
    // in TearDown.
    dialog = new TWin(wnd, 0);
    dlgFont = (HFONT)SendMessageA(wnd, WM_GETFONT, 0, 0);
  }
  void TearDown() override {
    if (dialog) {
      // The dialog goes before the frame and the fixture's other objects. Its prompt lines are
      // child windows that delete themselves with it, so only the wrapper remains to be deleted; a
      // test may also have destroyed the window already.
      if (IsWindow(dialog->Handle()))
        DestroyWindow(dialog->Handle());
      delete dialog;
    }
    StatusTest::TearDown();
  }
  TWin* dialog = nullptr;
  HFONT dlgFont = 0;
};

}  // namespace

TEST_F(DlgPromptTest, LineAlongTheBottomOfTheDialog) {
  TRect client = dialog->ClientRect();
  SIZE x;
  HDC dc = GetDC(dialog->Handle());
  // No font is selected, so this measures the context's default font. Its height is what a prompt
  // line of height 0 is expected to take.
  GetTextExtentPoint32A(dc, "X", 1, &x);
  ReleaseDC(dialog->Handle(), dc);

  struct Row {
    int height;
    int expected;
  } rows[] = {{0, (int)x.cy}, {18, 18}};
  for (const Row& row : rows) {
    TDlgPromptWin* line = new TDlgPromptWin(dialog, dlgFont, row.height);
    ASSERT_NE(nullptr, line->Handle()) << "height " << row.height;
    EXPECT_TRUE(line->IsAutoDelete());
    char cls[64] = "";
    GetClassNameA(line->Handle(), cls, sizeof cls);
    EXPECT_STREQ("PxDlgPromptWin", cls);
    EXPECT_TRUE(line->IsVisible());
    EXPECT_EQ((ULONG_PTR)(COLOR_BTNFACE + 1),
              GetClassLongPtrA(line->Handle(), GCLP_HBRBACKGROUND));
    TRect placed(line->Handle(), dialog->Handle());
    // One pixel stays free at the left, the right and the bottom. With a client height of 200 and
    // a line of 18, the top is 200 - 18 - 1 = 181 and the bottom 199.
    EXPECT_EQ(TRect(1, client.bottom - row.expected - 1, client.right - 1, client.bottom - 1),
              placed)
        << "height " << row.height;
    EXPECT_EQ(dlgFont, line->fontPrompt.GetHandle());
    EXPECT_FALSE(line->fontPrompt.IsOwner());
    line->Destroy();
  }
  // The dialog's font survives its prompt lines.
  LOGFONTA lf;
  // GetObject fails with 0 for a deleted handle, so this notices a prompt line that released the
  // font it was merely lent.
  EXPECT_NE(0, GetObjectA(dlgFont, sizeof lf, &lf));
}

TEST_F(DlgPromptTest, PromptsByIdZeroAreIgnored) {
  TDlgPromptWin* line = new TDlgPromptWin(dialog, dlgFont, 0);
  HINSTANCE module = GetModuleHandleA(0);
  line->Prompt("Before", 1);
  EXPECT_EQ(0, line->Prompt(module, 0, 6, 1));
  EXPECT_EQ(0, line->Prompt(module, 0, 0, 1)) << "even the modes that clear";
  EXPECT_STREQ("Before", line->PromptText());

  EXPECT_EQ(IDS_NAME, line->Prompt(module, IDS_NAME, 6, 1));
  EXPECT_STREQ("Enter the name", line->PromptText());
  EXPECT_EQ(IDS_MISSING, line->Prompt(module, IDS_MISSING, 6, 1));
  EXPECT_STREQ("Enter the name", line->PromptText());

  // The focused control's prompt.
  line->SetFocusCtrl(module, GetDlgItem(dialog->Handle(), IDC_NAME), IDS_SAVE);
  EXPECT_STREQ("Saves the document", line->PromptText());
  // Here an id of 0 does clear the line, unlike Prompt with id 0 above, so moving to a control
  // without a prompt does not leave the previous control's text behind.
  line->SetFocusCtrl(module, 0, 0);
  EXPECT_STREQ("", line->PromptText());
}

TEST_F(DlgPromptTest, PromptInvalidatesAndUpdatesWhenAsked) {
  TDlgPromptWin* line = new TDlgPromptWin(dialog, dlgFont, 0);
  UpdateWindow(dialog->Handle());
  TRect update;
  line->Prompt("Enter the name", 0);
  ASSERT_TRUE(HasUpdate(line->Handle(), &update));
  // The whole client area is invalidated, since this line has no bitmap part to spare as the
  // status bar has.
  EXPECT_EQ(line->ClientRect(), update);
  line->Prompt("Enter the name", 1);
  EXPECT_FALSE(HasUpdate(line->Handle()));
}

TEST_F(DlgPromptTest, PaintsASunkenLineWithBlackText) {
  TDlgPromptWin* line = new TDlgPromptWin(dialog, dlgFont, 16);
  // With an empty prompt the inside shows just the background, which the last of the rows checks.
  line->Prompt("", 1);
  TRect c = line->ClientRect();
  TWinDC dc(line);
  ASSERT_NE(CLR_INVALID, dc.Pixel(10, 8)) << "the window's pixels cannot be read";
  COLORREF hl = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW),
           face = GetSysColor(COLOR_BTNFACE);
  struct Row {
    int x, y;
    COLORREF colour;
    const char* what;
  } rows[] = {{0, 8, sh, "left"},         {40, 0, sh, "top"},
              {c.right - 1, 8, hl, "right"}, {40, c.bottom - 1, hl, "bottom"},
              {40, 8, face, "inside"}};
  for (const Row& row : rows)
    EXPECT_EQ(Hex(row.colour), Hex(dc.Pixel(row.x, row.y))) << row.what;

  line->Prompt("HHHH", 1);
  // 255 * 3 is the sum of a white pixel's channels and so the upper end for the minimum. The scan
  // goes column by column inside the frame lines, so the first pixel that is not background gives
  // the text's left edge.
  int first = -1, darkest = 255 * 3;
  for (int x = 1; x < c.right - 1; ++x)
    for (int y = 1; y < c.bottom - 1; ++y) {
      COLORREF p = dc.Pixel(x, y);
      if (p == face)
        continue;
      if (first < 0)
        first = x;
      darkest = std::min(darkest, GetRValue(p) + GetGValue(p) + GetBValue(p));
    }
  EXPECT_GE(first, 4) << "text at x 4";
  EXPECT_LE(first, 6) << "text at x 4";
  // Smoothing may keep even a stem from being pure black, so each channel may be up to 0x30 on
  // average.
  EXPECT_LE(darkest, 0x30 * 3) << "black text";
}

TEST_F(DlgPromptTest, TabsExpandToTheDefaultStops) {
  TDlgPromptWin* line = new TDlgPromptWin(dialog, dlgFont, 16);
  TWinDC dc(line);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Reads the window's current pixels on every call, so the prompt must have been painted at once
  // before it is used. The frame lines are left out of the search.
  auto firstText = [&]() {
    TRect c = line->ClientRect();
    for (int x = 1; x < c.right - 1; ++x)
      for (int y = 1; y < c.bottom - 1; ++y)
        if (dc.Pixel(x, y) != face)
          return x;
    return -1;
  };
  line->Prompt("H", 1);
  int plain = firstText();
  line->Prompt("\tH", 1);
  int tabbed = firstText();
  // The default tab stop: eight average characters of the font.
  TEXTMETRICA tm;
  HDC measure = GetDC(line->Handle());
  HGDIOBJ old = SelectObject(measure, dlgFont);
  GetTextMetricsA(measure, &tm);
  SelectObject(measure, old);
  ReleaseDC(line->Handle(), measure);
  ASSERT_GE(plain, 0);
  // The text starts at x 4, but tab stops count from x 0. With an average width of 6 the stop is
  // at 48: the plain H is at 4, the tabbed one at 48, and 48 - 4 + 4 = 48. The space before the
  // glyph's visible part is in both readings and cancels out.
  EXPECT_EQ(8 * tm.tmAveCharWidth, tabbed - plain + 4) << "W at " << plain << ", after a tab at "
                                                      << tabbed;
}

// --- GDI objects

namespace {

// GDI objects of this process. Wine answers GetGuiResources with 0; there
// the entries of the process's GDI handle table (in the PEB) are counted.
int GdiObjects(std::string& how) {
  DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (n) {
    how = "GetGuiResources";
    return (int)n;
  }
  how = "the GDI handle table";
  BYTE* peb;
  // This works only in a 32-bit x86 process, where fs:0x30 holds the address of the PEB; the
  // offset used below belongs to that layout as well.
  asm("movl %%fs:0x30, %0" : "=r"(peb));
  BYTE* table = *(BYTE**)(peb + 0x94);
  // With -1 for every count the probe in the test cannot add one, so the test stops there instead
  // of passing without having counted anything.
  if (!table)
    return -1;
  // 64-bit kernel object, owner, unique, type, flags, user pointer: 24 bytes.
  int count = 0;
  // The type is byte 14 of an entry, and an entry with a non-zero type is taken as in use. Only
  // differences between two counts matter to the caller.
  for (int i = 0; i < 0x10000; ++i)
    if (table[i * 24 + 14])
      ++count;
  return count;
}

}  // namespace

TEST_F(StatusTest, GdiObjectsAreReleased) {
  std::string how;
  int start = GdiObjects(how);
  // Proves the counter before it is trusted: one pen must raise it by exactly one, and deleting
  // the pen must bring it back.
  HPEN probe = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
  int withPen = GdiObjects(how);
  DeleteObject(probe);
  ASSERT_EQ(start + 1, withPen) << "GDI objects cannot be counted through " << how;
  ASSERT_EQ(start, GdiObjects(how));

  HINSTANCE module = GetModuleHandleA(0);
  TRecItem field(150, 2, 60, 18);
  TStatItem* items[] = {&field};
  // Runs a status bar and a prompt line through creation, painting, prompts, progress and a timed
  // message, then destroys both, so a GDI object forgotten in any of these steps adds up over the
  // cycles. The fields outlive the bar here, so they need not be taken out.
  auto cycle = [&](int i) {
    TStatusWin* bar = new TStatusWin(frame, &font, 22, IDB_STATUS);
    bar->MoveWin(0, 78, 300, 22);
    bar->ppItems = items;
    bar->nItems = 1;
    UpdateWindow(bar->Handle());  // fields
    bar->Prompt(module, IDS_SAVE, 5, 1);
    bar->OpenBar(100);
    bar->DrawBar(i % 100);
    bar->TimePrompt("Saved", 60000);
    bar->Timer(1);
    bar->PromptFrm("%d", i);
    // The handles are copied first, because Destroy() also deletes the bar object and its members
    // cannot be read afterwards.
    HBITMAP first = bar->bmStatus.GetHandle(), second = bar->bmStatus2.GetHandle();
    bar->Destroy();
    // GetObjectType returns 0 for a handle that no longer names an object.
    EXPECT_EQ(0u, GetObjectType(first)) << "cycle " << i;
    EXPECT_EQ(0u, GetObjectType(second)) << "cycle " << i;

    TDlgPromptWin* line = new TDlgPromptWin(frame, font.GetHandle(), 0);
    line->Prompt("Enter\tthe name", 1);
    line->Destroy();
  };
  for (int i = 0; i < 10; ++i)
    cycle(i);  // caches of the system fill up first
  int before = GdiObjects(how);
  // Ends at the first failure, which would otherwise be reported up to a thousand times.
  for (int i = 0; i < 1000 && !HasFailure(); ++i)
    cycle(i);
  int after = GdiObjects(how);
  // A leak of one object per cycle would show as 1000, so the allowance of 5 hides none of that
  // kind and only tolerates the system's own changes.
  EXPECT_LE(after - before, 5) << "counted through " << how << ": " << before << " before, "
                               << after << " after 1000 cycles";
  EXPECT_NE(0u, GetObjectType(font.GetHandle())) << "the bar's font is not its own";
  std::printf("GDI objects counted through %s: %d before, %d after 1000 cycles\n", how.c_str(),
              before, after);
}
