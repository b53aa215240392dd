// The console window: lines cut to 80 characters in the pane and the log,
// the pane that keeps the last 380 lines behind "...", the close that
// hides the window and asks for a break, "&Copy all", Clear and the
// window's place.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "ivconsole.h"
#include "ivconsoletest.h"
#include "ivops.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"

namespace {



// Drives the console through IConsoleWnd and checks it from three sides: the frame window, the
// pane's text and the log file. The fixture makes a hidden console over a log that already holds
// text, and a cast to CConsole2 reaches its windows. Tests that compare what was printed with the
// log release the console first and null the pointer, so that TearDown does not release it again.
// The break request is state outside the console, so TearDown clears it for the next test.
std::string Numbered(int i) { return "LINE " + std::to_string(i); }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = NewTestFolder("ivconsole");
    log = folder + "\\mml.log";
    // An earlier log is emptied by the new console.
    std::ofstream(log) << "OLD RUN\n";
    ASSERT_EQ(0, CreateConsoleWindow(nullptr, kConsoleIcon, "IVK - Full update", false, log.c_str(), &console));
    ASSERT_TRUE(console != nullptr);
  }
  void TearDown() override {
    if (console) console->Release();
    ClearBreak();
  }
  HWND Frame() const { return static_cast<CConsole2*>(console)->Frame(); }

  std::string folder, log;
  IConsoleWnd* console = nullptr;
};

TEST_F(ConsoleTest, IsMadeHiddenWithItsMenuAndPlace) {
  ASSERT_TRUE(IsWindow(Frame()));
  EXPECT_FALSE(IsWindowVisible(Frame()));
  EXPECT_EQ(0, console->IsShown());
  char name[64] = "";
  GetClassNameA(Frame(), name, sizeof name);
  EXPECT_STREQ(kConsoleClass, name);
  char title[64] = "";
  GetWindowTextA(Frame(), title, sizeof title);
  EXPECT_STREQ("IVK - Full update", title);
  HMENU menu = GetMenu(Frame());
  ASSERT_TRUE(menu != nullptr);
  char item[32] = "";
  GetMenuStringA(menu, 0, item, sizeof item, MF_BYPOSITION);
  EXPECT_STREQ("&Copy all", item);
  EXPECT_EQ(kConsoleCopyAll, GetMenuItemID(menu, 0));

  RECT desk;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &desk, 0);
  int w = desk.right - desk.left, h = desk.bottom - desk.top;
  // The expected width depends on the work area. At 1024 wide, 1004 is at least 580, so the width
  // is 580 and the left edge 1024 - 20 - 580 = 424. At 500 wide, 480 is too little, so the width
  // is 475 and the left edge 5.
  int width = w - 20 >= 580 ? 580 : w - 25;
  RECT place;
  GetWindowRect(Frame(), &place);
  EXPECT_EQ(width, place.right - place.left);
  // Integer division cuts the height: a work area 728 high gives 50960 / 100 = 509, and the top is
  // then 364 - 254 = 110. The expectation must round in the same places as the console does.
  EXPECT_EQ(h * 70 / 100, place.bottom - place.top);
  EXPECT_EQ(w - 20 - width, place.left);
  EXPECT_EQ(h / 2 - (h * 70 / 100) / 2, place.top);

  EXPECT_EQ(0, console->Show());
  EXPECT_TRUE(IsWindowVisible(Frame()));
  EXPECT_EQ(1, console->IsShown());
  console->Hide();
  EXPECT_FALSE(IsWindowVisible(Frame()));
  EXPECT_EQ(0, console->IsShown());
}

TEST_F(ConsoleTest, LinesAreCutTo80CharactersInThePaneAndTheLog) {
  std::string longLine(200, 'x');
  // The letters run through the alphabet so that a cut at the wrong place shows. The last
  // character kept has index 79, and 79 % 26 = 1 makes it a 'B'.
  for (int i = 0; i < 200; ++i) longLine[i] = (char)('A' + i % 26);
  console->PrintLine(longLine.c_str());
  console->PrintLine("EXCH01   AT-4   TIME 261225 1200");
  // A null line adds nothing, not even a line end, while the empty string after it adds a bare
  // one. That is why the expected text ends in two line ends.
  console->PrintLine(nullptr);  // nothing
  console->PrintLine("");
  std::string expected = longLine.substr(0, 80) + "\r\nEXCH01   AT-4   TIME 261225 1200\r\n\r\n";
  EXPECT_EQ(expected, PaneText(console));
  // The log has them once the console lets go.
  console->Release();
  console = nullptr;
  EXPECT_EQ(expected, FileText(log));
}

TEST_F(ConsoleTest, ThePaneKeepsTheLast380LinesBehindAMarker) {
  struct {
    int printed;
    bool marked;
  } cases[] = {{380, false}, {381, true}, {382, true}, {450, true}};
  int printed = 0;
  // The cases build on each other: the console is not cleared between them, and each prints just
  // the lines still lacking. Going from 381 to 382 shows that the marker stays single and does not
  // count as one of the 380 lines.
  for (const auto& c : cases) {
    while (printed < c.printed) console->PrintLine(Numbered(++printed).c_str());
    std::string pane = PaneText(console);
    std::string expected = c.marked ? "...\r\n" : "";
    for (int i = c.printed - 379 > 1 ? c.printed - 379 : 1; i <= c.printed; ++i) expected += Numbered(i) + "\r\n";
    EXPECT_EQ(expected, pane) << c.printed << " lines";
  }
  // The log keeps every line.
  console->Release();
  console = nullptr;
  std::string all = FileText(log);
  EXPECT_EQ(0u, all.find("LINE 1\r\n"));
  EXPECT_NE(std::string::npos, all.find("LINE 450\r\n"));
}

// Lines printed from within a wait that pumps messages (the terminal's
// reception), past a shown pane's height: each line leaves the pane painted,
// so no scroll moves lines not yet drawn up the screen.
IConsoleWnd* g_printing = nullptr;
// Counts the lines after which the pane still had an area to repaint. It is a global because a
// timer callback gets no pointer of the test's own.
int g_stale = 0;
void CALLBACK PrintFromTheWait(HWND, UINT, UINT_PTR timer, DWORD) {
  // A timer repeats until it is killed, and a second call would print the sixty lines again.
  KillTimer(nullptr, timer);
  HWND edit = static_cast<CConsole2*>(g_printing)->Edit();
  for (int i = 1; i <= 60; ++i) {
    g_printing->PrintLine(Numbered(i).c_str());
    // Asked right after the print, before the wait can dispatch a WM_PAINT that would hide a
    // missing repaint. The null rectangle and FALSE make it a plain question that erases nothing.
    if (GetUpdateRect(edit, nullptr, FALSE)) ++g_stale;
  }
}

TEST_F(ConsoleTest, LinesPrintedWithinAWaitArePaintedAsTheyCome) {
  // The window must be visible here: a hidden one gathers no update area, so the count would stay
  // 0 whatever the console did.
  console->Show();
  g_printing = console;
  g_stale = 0;
  // Without a window the timer's message goes to this thread's queue, so the callback runs from
  // inside PumpMessagesFor.
  SetTimer(nullptr, 0, 1, PrintFromTheWait);
  // The program's own wait runs the timer, as the terminal's does.
  DWORD until = GetTickCount() + 60000;
  while (PaneText(console).find("LINE 60\r\n") == std::string::npos && GetTickCount() < until)
    PumpMessagesFor(50);
  EXPECT_EQ(0, g_stale) << "lines left unpainted";
  std::string expected;
  for (int i = 1; i <= 60; ++i) expected += Numbered(i) + "\r\n";
  EXPECT_EQ(expected, PaneText(console));
  g_printing = nullptr;
}

TEST_F(ConsoleTest, CloseHidesTheWindowAndAsksForABreak) {
  console->Show();
  ASSERT_FALSE(IsBreakRequested());
  // SendMessageA returns once the close has been handled, so the checks below need no wait.
  SendMessageA(Frame(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(Frame()));
  EXPECT_FALSE(IsWindowVisible(Frame()));
  EXPECT_TRUE(IsBreakRequested());
  ClearBreak();
  console->Show();
  EXPECT_TRUE(IsWindowVisible(Frame()));
  console->PrintLine("STILL THERE");
  EXPECT_EQ("STILL THERE\r\n", PaneText(console));
}

TEST_F(ConsoleTest, CopyAllPutsThePaneOnTheClipboard) {
  console->PrintLine("FIRST");
  console->PrintLine("SECOND");
  // Emptied first, so that text left by an earlier copy cannot pass for this one.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  SendMessageA(Frame(), WM_COMMAND, kConsoleCopyAll, 0);
  std::string copied;
  // The clipboard is shared with other programs and opening it fails while one of them holds it,
  // hence the retries for up to ten seconds.
  ASSERT_TRUE(PumpUntil(
      [&] {
        if (!OpenClipboard(nullptr)) return false;
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
          // The memory belongs to the clipboard, so the text is copied out before the clipboard is
          // closed, and the handle is not freed.
          if (const char* text = (const char*)GlobalLock(data)) copied = text;
          GlobalUnlock(data);
        }
        CloseClipboard();
        return !copied.empty();
      },
      10000));
  EXPECT_EQ("FIRST\r\nSECOND\r\n", copied);
  // The selection is as it was: nothing selected at the end.
  DWORD start = 1, end = 1;
  SendMessageA(static_cast<CConsole2*>(console)->Edit(), EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
  EXPECT_EQ(start, end);
}

TEST_F(ConsoleTest, ClearEmptiesThePaneAndTruncatesTheLog) {
  // Read while the console is still open, so the old text must go when the console is made, not at
  // its first line or its release.
  EXPECT_EQ("", FileText(log)) << "the earlier run's log is gone";
  console->PrintLine("BEFORE");
  console->Clear();
  EXPECT_EQ("", PaneText(console));
  // The log must start again at its first byte. Had the write position stayed behind "BEFORE", the
  // file would hold a gap ahead of "AFTER".
  console->PrintLine("AFTER");
  EXPECT_EQ("AFTER\r\n", PaneText(console));
  console->Release();
  console = nullptr;
  EXPECT_EQ("AFTER\r\n", FileText(log));
}

TEST(Console, WithoutALogFileOrTitle) {
  IConsoleWnd* console = nullptr;
  ASSERT_EQ(0, CreateConsoleWindow(nullptr, 0, nullptr, true, nullptr, &console));
  ASSERT_TRUE(console != nullptr);
  HWND frame = static_cast<CConsole2*>(console)->Frame();
  EXPECT_FALSE(IsWindowVisible(frame));
  EXPECT_TRUE(IsIconic(frame));
  console->PrintLine("NO LOG");
  console->Clear();
  // A new console carries one reference, the caller's. The count goes to 2, back to 1 and then to
  // 0, which destroys the frame, so the pointer is not used after that.
  EXPECT_EQ(2u, console->AddRef());
  EXPECT_EQ(1u, console->Release());
  EXPECT_EQ(0u, console->Release());
  EXPECT_FALSE(IsWindow(frame));
}

// Not a check: scripts/invtrak-shots.sh runs it for the console's picture.
// The console shows an update's dialogue until the operator closes it.
TEST(ConsolePicture, DISABLED_ShownUntilClosed) {
  IConsoleWnd* console = nullptr;
  ASSERT_EQ(0, CreateConsoleWindow(nullptr, kConsoleIcon, "IVK - Full update", false, nullptr, &console));
  const char* lines[] = {"<caclp;",
                         "",
                         "AT-4 EXCH01             TIME 261225 1200  PAGE    1",
                         "EXCHANGE TIME",
                         "DATE    CLOCK",
                         "261225  120000",
                         "END",
                         "<exhwc;",
                         "ORDERED",
                         "",
                         "AT-4 EXCH01             TIME 261225 1201  PAGE    1",
                         "HARDWARE LIST RESULT",
                         "PART       RESULT",
                         "MAGAZINES  EXECUTED",
                         "BOARDS     EXECUTED",
                         "CABINETS   EXECUTED",
                         "END"};
  console->Show();
  for (const char* line : lines) console->PrintLine(line);
  // Closing the window raises the break request, which ends this wait; otherwise it gives up after
  // five minutes.
  PumpUntil([] { return IsBreakRequested(); }, 300000);
  ClearBreak();
  console->Release();
}

}  // namespace
