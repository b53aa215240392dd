// The multiple-document windows: the frame makes its client, children are
// created, activated, tiled and closed through it, the menus follow the
// active child, and the recent-file list keeps its order, limit and menu.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "mdiwin.h"
#include "pxtest_app.h"
#include "pxtest_wait.h"

namespace {

// The recent entries take command ids from FirstRecentId upwards, so a list of four answers to 900
// through 903. OwnCommand is handled by TTestChild::Command alone.
enum { MenuId = 100, ChildIdBase = 0xFF00, FirstRecentId = 900, OwnCommand = 300 };

// What the children did; they go with their windows, their logs stay.
struct TChildLog {
  // Holds the argument of each QueryEnd call in order: 0 when a child is closed by itself or by
  // close all, 1 when the whole frame is closing.
  std::vector<int> queryEnds;
  std::vector<std::string> activations;  // "1 <activated> <deactivated>"
  int commands = 0;
};
// Keyed by title instead of window, so a test can still read the log after the child is destroyed.
// Two children with the same title would share one log.
std::map<std::string, TChildLog> childLogs;
// Filled by NewChild once Create has returned. An activation that arrives while the window is
// still being created therefore finds no title here.
std::map<HWND, std::string> titles;

// A null window reads "-", while a window without a title yet reads as an empty string, because
// the map lookup adds an empty entry for it.
std::string TitleOf(HWND wnd) { return wnd ? titles[wnd] : std::string("-"); }

// The overrides answer from plain public fields, so a test sets the state first and then sends the
// message or command that makes the frame ask for it.
class TTestChild : public TMdiChild {
 public:
  TTestChild(TMdiFrame* frame, const char* title) : TMdiChild(frame, "PxTestMdiChild", title), name(title) {}
  int AnySelected() override { return selected; }
  int CanPaste() override { return paste; }
  int CanUndo() override { return undo; }
  // The call is logged before the answer is given, so a refusal leaves its trace too. An answer of
  // 0 keeps the window open.
  int QueryEnd(int ending) override {
    childLogs[name].queryEnds.push_back(ending);
    return agree;
  }
  int MdiActivated(int activated, HWND on, HWND off) override {
    childLogs[name].activations.push_back(std::to_string(activated) + " " + TitleOf(on) + " " + TitleOf(off));
    return 0;
  }
  // Returning 1 marks the command as handled. Every other id goes on to the base class, so the
  // ordinary child commands keep working in the tests.
  int Command(int id, unsigned code) override {
    if (id == OwnCommand) {
      ++childLogs[name].commands;
      return 1;
    }
    return TMdiChild::Command(id, code);
  }
  std::string name;
  // The menu cases use selected as two bits: 1 enables Copy, 2 enables Cut and Delete, 3 all of
  // them. agree starts at 1 so that children close unless a test makes them refuse.
  int selected = 0, paste = 0, undo = 0, agree = 1;
};

struct TRecentSeen {
  std::string name;
  std::string data;
};

class TTestFrame : public TMdiFrame {
 public:
  explicit TTestFrame(int limit = 4)
      : TMdiFrame(0, 2, ChildIdBase, limit, FirstRecentId, "PxTestMdiFrame", "Test frame") {
    // For a window that is not a child, the id slot of the creation data carries the menu handle.
    // The menu is loaded from the test program's own resources.
    wca.nId = (UINT_PTR)LoadMenuA(GetModuleHandleA(0), MAKEINTRESOURCEA(MenuId));
    wca.x = 20;
    wca.y = 20;
    wca.cx = 640;
    wca.cy = 480;
  }
  // Name and data are copied into strings, so the log does not depend on how long the entry itself
  // lives.
  int OpenRecentFile(void* data, const char* name) override {
    opened.push_back({name, std::string((const char*)data)});
    return openAnswer;
  }
  // One string per entry, such as "0 C:\\b db", lets a test compare index, name, data and order in
  // a single step.
  void SaveRecentFile(int index, void* data, const char* name) override {
    saved.push_back(std::to_string(index) + " " + name + " " + (const char*)data);
  }
  // Nonzero tells the frame that the file was opened, which takes its entry off the list; 0 keeps
  // the entry.
  int openAnswer = 1;
  std::vector<TRecentSeen> opened;
  std::vector<std::string> saved;
};

// Every entry gets a heap block of its own, so no two entries share data and none points at a
// string literal.
void* Data(const char* text) { return strdup(text); }

class MdiTest : public AppTest {
 protected:
  // The maps are global and outlive a test. Windows may reuse a window handle, so a title left
  // over from an earlier test could be given to a new window.
  void SetUp() override {
    AppTest::SetUp();
    childLogs.clear();
    titles.clear();
  }
  // Creation is checked with EXPECT because the ASSERT macros return without a value and so cannot
  // be used in a function that returns one.
  TTestFrame* NewFrame(int limit = 4) {
    TTestFrame* frame = new TTestFrame(limit);
    EXPECT_TRUE(frame->Create());
    Own(frame->Handle());
    // Hidden windows take no part in tiling.
    ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
    return frame;
  }
  TTestChild* NewChild(TMdiFrame* frame, const char* title, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
                       int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT) {
    TTestChild* child = new TTestChild(frame, title);
    // wca is static, one record shared by all windows, so it is filled between the construction of
    // the child and its Create, where nothing else can change it. The frame's constructor fills
    // the same record.
    TWin::wca.x = x;
    TWin::wca.y = y;
    TWin::wca.cx = cx;
    TWin::wca.cy = cy;
    TWin::wca.title = title;
    EXPECT_TRUE(child->Create()) << title;
    // The handle exists only after Create, so this is the earliest point at which the title can be
    // recorded.
    titles[child->Handle()] = title;
    return child;
  }
  static std::string Active(TMdiFrame* frame) {
    TMdiChild* child = GetActiveMdiChild(frame->ClientHandle());
    return child ? TitleOf(child->Handle()) : std::string("-");
  }
  static RECT InClient(TMdiFrame* frame, HWND wnd) {
    RECT r;
    GetWindowRect(wnd, &r);
    // A RECT is laid out as two POINTs, hence the count of 2. Mapping from window 0 turns screen
    // coordinates into those of the MDI client, which the tiling checks compare with its client
    // rectangle.
    MapWindowPoints(0, frame->ClientHandle(), (POINT*)&r, 2);
    return r;
  }
  static int MdiChildren(TMdiFrame* frame) {
    int n = 0;
    // Walks the direct children of the client in z-order. Testing the extended style leaves out
    // windows the client may hold that are not MDI children.
    for (HWND wnd = GetWindow(frame->ClientHandle(), GW_CHILD); wnd; wnd = GetWindow(wnd, GW_HWNDNEXT))
      n += (GetWindowLongA(wnd, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
    return n;
  }
  // The recent-file part of the File menu: the item texts after the last
  // item of the template.
  static std::vector<std::string> RecentItems(TMdiFrame* frame) {
    std::vector<std::string> items;
    HMENU menu = frame->RecentMenu();
    // The template's own items take positions 0 to 7, so this start must change along with the
    // menu resource. A null menu gives a count of -1 and thus an empty result.
    for (int i = 8; i < GetMenuItemCount(menu); ++i) {
      char text[400] = "";
      // The state is read by position because a separator has no id of its own to look it up by,
      // and no text to return.
      UINT state = GetMenuState(menu, i, MF_BYPOSITION);
      if (state & MF_SEPARATOR) {
        items.push_back("--");
      } else {
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        // An entry reads like "900 &1 C:\\dir\\e.txt": the command id, then the item text with its
        // number as the keyboard mnemonic.
        items.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + text);
      }
    }
    return items;
  }
};

// Written as Texts({...}) in the checks: the round brackets keep the commas of the list from
// splitting the arguments of the EXPECT macros.
typedef std::vector<std::string> Texts;

}  // namespace

TEST_F(MdiTest, FrameMakesItsClient) {
  TTestFrame* frame = NewFrame();
  HWND client = frame->ClientHandle();
  ASSERT_TRUE(IsWindow(client));
  // The class name is compared without regard to case, as Windows itself treats class names.
  char cls[32] = "";
  GetClassNameA(client, cls, sizeof cls);
  EXPECT_STRCASEEQ("MDIClient", cls);
  EXPECT_EQ(frame->Handle(), GetParent(client));
  EXPECT_EQ(client, app->GetMdiClient()) << "the application knows the client for its accelerators";
  LONG style = GetWindowLongA(client, GWL_STYLE);
  EXPECT_TRUE(style & WS_CLIPCHILDREN);
  EXPECT_TRUE(GetWindowLongA(client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLongA(frame->Handle(), GWL_STYLE) & WS_CLIPCHILDREN);

  // The client paints its background in the button face.
  HDC screen = GetDC(0);
  // Painting into a bitmap in memory makes the result independent of whatever covers the window on
  // the screen.
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen's context, since a fresh memory context holds a monochrome
  // bitmap and would give another monochrome one.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 800, 800);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // An answer of 1 says that the background has been erased, so the default handling has nothing
  // left to paint.
  EXPECT_EQ(1, SendMessageA(client, WM_ERASEBKGND, (WPARAM)dc, 0));
  // The expected colour is rounded to what the bitmap can show, so the comparison also holds on a
  // display with few colours.
  EXPECT_EQ(GetNearestColor(dc, GetSysColor(COLOR_BTNFACE)), GetPixel(dc, 3, 3));
  // The old bitmap goes back first, because a bitmap that is still selected into a context cannot
  // be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(0, screen);
}

TEST_F(MdiTest, CreatesActivatesTilesAndClosesChildren) {
  TTestFrame* frame = NewFrame();
  TTestChild* a = NewChild(frame, "A");
  TTestChild* b = NewChild(frame, "B");
  TTestChild* c = NewChild(frame, "C");
  HWND aw = a->Handle(), bw = b->Handle(), cw = c->Handle();
  for (HWND wnd : {aw, bw, cw}) {
    EXPECT_EQ(frame->ClientHandle(), GetParent(wnd));
    EXPECT_TRUE(IsWindowVisible(wnd)) << TitleOf(wnd);
  }
  EXPECT_EQ("C", Active(frame)) << "the newest child is active";

  // Drops what was logged during creation, when the titles were not yet known, so that the exact
  // comparisons below see only the one switch from C to A.
  childLogs.clear();
  EXPECT_TRUE(a->Activate());
  EXPECT_EQ("A", Active(frame));
  // Both children are told the same pair, A on and C off; only the leading 1 or 0 says which side
  // of the switch the receiver is on.
  EXPECT_EQ(Texts({"1 A C"}), childLogs["A"].activations);
  EXPECT_EQ(Texts({"0 A C"}), childLogs["C"].activations);

  // A minimised child comes back with Activate.
  ShowWindow(bw, SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(bw));
  EXPECT_TRUE(b->Activate());
  EXPECT_FALSE(IsIconic(bw));

  RECT client;
  GetClientRect(frame->ClientHandle(), &client);
  struct {
    int command;
    bool stacked;  // one above the other, else side by side
  } tiles[] = {{TMdiFrame::CmTileHorizontal, true}, {TMdiFrame::CmTileVertical, false}};
  for (auto& t : tiles) {
    SCOPED_TRACE(t.stacked ? "stacked" : "side by side");
    frame->SendCmd(t.command);
    // Measured after tiling: the scroll bars go once all children fit.
    GetClientRect(frame->ClientHandle(), &client);
    RECT r[3] = {InClient(frame, aw), InClient(frame, bw), InClient(frame, cw)};
    // Stacked tiles each span the full client width, share the left edge and have different tops.
    // Side by side the same holds with height, top edge and left edges. Comparing each pair once
    // is enough to show that no two tiles start at the same place.
    for (int i = 0; i < 3; ++i) {
      int across = t.stacked ? r[i].right - r[i].left : r[i].bottom - r[i].top;
      EXPECT_EQ(t.stacked ? client.right - client.left : client.bottom - client.top, across) << i;
      EXPECT_EQ(t.stacked ? r[0].left : r[0].top, t.stacked ? r[i].left : r[i].top) << i;
      for (int j = i + 1; j < 3; ++j)
        EXPECT_NE(t.stacked ? r[i].top : r[i].left, t.stacked ? r[j].top : r[j].left) << i << " " << j;
    }
  }
  frame->SendCmd(TMdiFrame::CmCascade);
  {
    // In a cascade each window is offset from its neighbour in both directions, so left and top
    // must differ for A and B and again for B and C.
    RECT ra = InClient(frame, aw), rb = InClient(frame, bw), rc = InClient(frame, cw);
    EXPECT_NE(ra.left, rb.left);
    EXPECT_NE(rb.left, rc.left);
    EXPECT_NE(ra.top, rb.top);
    EXPECT_NE(rb.top, rc.top);
  }

  std::string before = Active(frame);
  frame->SendCmd(TMdiFrame::CmNextWindow);
  EXPECT_NE(before, Active(frame));

  // Close ends the active child only.
  std::string closing = Active(frame);
  // Three children become two. The title was taken beforehand, since the closed child can
  // afterwards be reached only through its log.
  frame->SendCmd(TFileWin::CmClose);
  EXPECT_EQ(2, MdiChildren(frame));
  EXPECT_NE(closing, Active(frame));
  EXPECT_EQ(std::vector<int>({0}), childLogs[closing].queryEnds) << "asked as the window closes";

  // Close all asks each child; the one that refuses stays.
  std::string refusing;
  // One of the three is gone by now. The first one still alive is made to refuse and the other
  // agrees: if C was closed, A refuses and B goes.
  for (HWND wnd : {aw, bw, cw}) {
    if (!IsWindow(wnd))
      continue;
    // The cast holds because all the children in this test come from NewChild and are therefore
    // TTestChild objects.
    TTestChild* child = static_cast<TTestChild*>(TWin::GetWin(wnd));
    child->agree = refusing.empty() ? 0 : 1;
    if (refusing.empty())
      refusing = child->name;
  }
  frame->SendCmd(TMdiFrame::CmCloseAll);
  EXPECT_EQ(1, MdiChildren(frame));
  EXPECT_EQ(refusing, Active(frame));
  // The survivor has been asked exactly once, and with 0, as for a single close, not with the 1 of
  // a closing frame.
  EXPECT_EQ(std::vector<int>({0}), childLogs[refusing].queryEnds);
}

TEST_F(MdiTest, CommandsGoToTheActiveChildFirst) {
  TTestFrame* frame = NewFrame();
  NewChild(frame, "A");
  NewChild(frame, "B");
  // B was created last and is active, so the command sent to the frame must be counted there and
  // must not reach A as well.
  frame->SendCmd(OwnCommand);
  EXPECT_EQ(1, childLogs["B"].commands);
  EXPECT_EQ(0, childLogs["A"].commands);
}

TEST_F(MdiTest, MenuFollowsTheActiveChild) {
  struct {
    const char* name;
    bool child;
    int selected, paste, undo;
    bool minimised;
    // Enabled: Save, Save as, Close, Print, Undo, Cut, Copy, Paste, Delete,
    // Cascade, Arrange icons.
    const char* expected;
  } cases[] = {
      {"no child", false, 0, 0, 0, false, "00000000000"},
      {"plain child", true, 0, 0, 0, false, "11110000010"},
      {"copy only", true, 1, 0, 0, false, "11110010010"},
      {"cut and copy", true, 3, 0, 0, false, "11110110110"},
      {"cut without copy", true, 2, 0, 0, false, "11110100110"},
      {"paste and undo", true, 0, 1, 1, false, "11111001010"},
      {"a minimised child", true, 0, 0, 0, true, "11110000011"},
  };
  // The command ids stand in the order of the digits in expected: for "copy only" the seventh
  // digit is set, and the seventh id, 67, is Copy.
  const int ids[] = {53, 54, 55, 56, 64, 66, 67, 68, 69, 73, 74};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a frame of its own, destroyed at the end of the row, so no child or menu state
    // carries over to the next.
    TTestFrame* frame = NewFrame();
    if (c.child) {
      // M is made before A, so A ends up as the active child. Arrange icons must therefore depend
      // on any minimised child, not on the active one.
      if (c.minimised)
        ShowWindow(NewChild(frame, "M")->Handle(), SW_MINIMIZE);
      TTestChild* child = NewChild(frame, "A");
      child->selected = c.selected;
      child->paste = c.paste;
      child->undo = c.undo;
      child->Activate();
    }
    HMENU bar = GetMenu(frame->Handle());
    // The message Windows sends before a menu opens is sent by hand, which makes the frame bring
    // its items up to date without showing anything.
    SendMessageA(frame->Handle(), WM_INITMENU, (WPARAM)bar, 0);
    std::string enabled;
    // An id that is not in the menu gives a state of -1, with all bits set, and so counts as
    // disabled.
    for (int id : ids)
      enabled += (GetMenuState(bar, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) ? '0' : '1';
    EXPECT_EQ(c.expected, enabled);
    DestroyWindow(frame->Handle());
  }
}

TEST_F(MdiTest, RecentFileLimitIsSixteenAtMost) {
  // This frame never gets a window, so it is not handed to Own and has to be deleted here.
  TTestFrame* loose = new TTestFrame(20);
  EXPECT_EQ(16, loose->RecentFileLimit());
  // The call returns the limit now in force, but 0 without a window, and then leaves the old limit
  // of 16 as it was.
  EXPECT_EQ(0, loose->SetRecentFileLimit(3)) << "no window yet";
  EXPECT_EQ(16, loose->RecentFileLimit());
  delete loose;

  TTestFrame* frame = NewFrame(20);
  // The cap of 16 holds for later changes too: 30 becomes 16, while 5 is taken as it is.
  EXPECT_EQ(16, frame->SetRecentFileLimit(30));
  EXPECT_EQ(5, frame->SetRecentFileLimit(5));
}

TEST_F(MdiTest, RecentFilesKeepOrderLimitAndMenu) {
  TTestFrame* frame = NewFrame(4);
  EXPECT_EQ(Texts{}, RecentItems(frame));
  // Five names go into a list of four. Each new one is put in front, so e ends at 900 and b at
  // 903, and a falls off the end.
  for (const char* name : {"C:\\dir\\a.txt", "C:\\dir\\b.txt", "C:\\dir\\c.txt", "C:\\dir\\d.txt",
                           "C:\\dir\\e.txt"})
    EXPECT_EQ(1, frame->InsertRecentFile(name, Data(name)));
  EXPECT_EQ(4, frame->RecentFileCount());
  EXPECT_EQ(Texts({"--", "900 &1 C:\\dir\\e.txt", "901 &2 C:\\dir\\d.txt", "902 &3 C:\\dir\\c.txt",
                   "903 &4 C:\\dir\\b.txt"}),
            RecentItems(frame))
      << "the oldest is gone, the newest first";

  // The same file again keeps its place and takes the new data.
  EXPECT_EQ(0, frame->InsertRecentFile("c:\\DIR\\C.TXT", Data("second data")));
  EXPECT_STREQ("C:\\dir\\c.txt", frame->GetRecentFileName(902));
  EXPECT_EQ(4, frame->RecentFileCount());

  struct {
    const char* name;
    void* data;
  } refused[] = {{"", Data("x")}, {nullptr, Data("x")}, {"C:\\dir\\f.txt", nullptr}};
  // An empty name, a null name and null data are each turned down. The result is the same 0 as for
  // a name already listed, so the count is checked as well.
  for (auto& r : refused)
    EXPECT_EQ(0, frame->InsertRecentFile(r.name, r.data));
  EXPECT_EQ(4, frame->RecentFileCount());

  // A refused open keeps the entry.
  frame->openAnswer = 0;
  // 902 is the third entry, c. That it hands over "second data" shows that the repeated insert
  // really replaced the data.
  frame->SendCmd(902);
  ASSERT_EQ(1u, frame->opened.size());
  EXPECT_EQ("C:\\dir\\c.txt", frame->opened[0].name);
  EXPECT_EQ("second data", frame->opened[0].data);
  EXPECT_EQ(4, frame->RecentFileCount());

  frame->openAnswer = 1;
  // Once the open succeeds, c leaves the list and b moves up from 903 to 902, which leaves no
  // entry at 903.
  frame->SendCmd(902);
  EXPECT_EQ(Texts({"--", "900 &1 C:\\dir\\e.txt", "901 &2 C:\\dir\\d.txt", "902 &3 C:\\dir\\b.txt"}),
            RecentItems(frame));
  EXPECT_EQ(nullptr, frame->GetRecentFileName(903));

  // Each accepted open removes the first entry and the next one moves up to 900, so the same
  // command empties the list in three rounds: e, d, b.
  for (int left = 3; left > 0; --left)
    frame->SendCmd(FirstRecentId);
  EXPECT_EQ(Texts{}, RecentItems(frame)) << "the separator goes with the last entry";
  EXPECT_EQ(0, frame->RecentFileCount());
  EXPECT_EQ(frame->Handle(), GetParent(frame->ClientHandle()));

  // A smaller limit drops the oldest at once.
  for (const char* name : {"C:\\a", "C:\\b", "C:\\c"})
    frame->InsertRecentFile(name, Data(name));
  // The list holds c, b, a at this point, so a limit of 2 cuts off a and leaves the ids 900 and
  // 901.
  EXPECT_EQ(2, frame->SetRecentFileLimit(2));
  EXPECT_EQ(Texts({"--", "900 &1 C:\\c", "901 &2 C:\\b"}), RecentItems(frame));
  EXPECT_EQ(0, frame->SetRecentFileLimit(0));
  EXPECT_EQ(Texts{}, RecentItems(frame));
  EXPECT_EQ(0, frame->InsertRecentFile("C:\\d", Data("d"))) << "limit 0 takes nothing";
}

TEST_F(MdiTest, LongRecentNamesAreShortened) {
  TTestFrame* frame = NewFrame(4);
  std::string name = "C:\\a rather long folder name\\and another long folder name\\yet one more\\file.txt";
  frame->InsertRecentFile(name.c_str(), Data("x"));
  Texts items = RecentItems(frame);
  // The first item is the separator and the second is the single entry.
  ASSERT_EQ(2u, items.size());
  const std::string& text = items[1];
  // Only the middle of the path may be replaced by dots: the number in front and the file name,
  // eight characters long, must both survive.
  EXPECT_EQ(0u, text.find("900 &1 ")) << text;
  EXPECT_NE(std::string::npos, text.find("...")) << text;
  EXPECT_EQ("file.txt", text.substr(text.size() - 8)) << text;
  EXPECT_EQ(name, frame->GetRecentFileName(900)) << "the entry keeps the whole name";
}

TEST_F(MdiTest, ChildPlacementAndAddRecentFile) {
  TTestFrame* frame = NewFrame(4);
  TTestChild* child = NewChild(frame, "A", 10, 20, 200, 100);
  // AddRecentFile further down takes the name of the entry from the child, so it has to be set
  // before that call.
  child->FileName("C:\\docs\\one.txt");
  MdiPlacement place = {};
  // The position 10, 20 and the size 200 by 100 come back as edges: right is 10 + 200 = 210 and
  // bottom is 20 + 100 = 120.
  ASSERT_EQ(&place, child->GetPlacement(&place));
  EXPECT_EQ(10, place.rect.left);
  EXPECT_EQ(20, place.rect.top);
  EXPECT_EQ(210, place.rect.right);
  EXPECT_EQ(120, place.rect.bottom);
  EXPECT_EQ(0, place.state);

  child->Maximize();
  EXPECT_TRUE(IsZoomed(child->Handle()));
  child->GetPlacement(&place);
  // The state is 0 for a normal child and 2 for a maximised one, while the rectangle goes on
  // describing the normal place.
  EXPECT_EQ(2, place.state);
  EXPECT_EQ(10, place.rect.left) << "the normal place is kept while maximised";
  EXPECT_EQ(210, place.rect.right);

  // A maximised child follows the frame's size.
  SetWindowPos(frame->Handle(), nullptr, 0, 0, 700, 560, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client, inner;
  GetClientRect(frame->ClientHandle(), &client);
  GetClientRect(child->Handle(), &inner);
  // The new size may reach the child only after further messages, so they are pumped until both
  // rectangles agree. The lambda refreshes both, so the failure text shows the last sizes seen.
  EXPECT_TRUE(PumpUntil([&] {
    GetClientRect(frame->ClientHandle(), &client);
    GetClientRect(child->Handle(), &inner);
    return inner.right == client.right && inner.bottom == client.bottom;
  }, 5000)) << inner.right << "x" << inner.bottom << " in " << client.right << "x" << client.bottom;

  child->Restore();
  EXPECT_FALSE(IsZoomed(child->Handle()));

  frame->AddRecentFile(child);
  frame->SendCmd(FirstRecentId);
  ASSERT_EQ(1u, frame->opened.size());
  EXPECT_EQ("C:\\docs\\one.txt", frame->opened[0].name);
}

TEST_F(MdiTest, ClosingTheFrame) {
  // A child that refuses keeps everything.
  TTestFrame* frame = NewFrame(4);
  TTestChild* child = NewChild(frame, "A");
  frame->InsertRecentFile("C:\\a", Data("da"));
  frame->InsertRecentFile("C:\\b", Data("db"));
  child->agree = 0;
  HWND wnd = frame->Handle();
  // The frame asks its children with 1 before it gives anything up. One refusal leaves the window,
  // both entries and the save log untouched.
  SendMessageA(wnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(wnd));
  EXPECT_EQ(std::vector<int>({1}), childLogs["A"].queryEnds);
  EXPECT_TRUE(frame->saved.empty());
  EXPECT_EQ(2, frame->RecentFileCount());
  // Asked directly, the frame passes on the child's refusal as its own answer.
  EXPECT_EQ(0, frame->QueryEnd(0));

  // Once the children agree, everything goes.
  child->agree = 1;
  // The handle is read before the close, because the child object goes with its window and must
  // not be used afterwards.
  HWND childWnd = child->Handle();
  SendMessageA(wnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_FALSE(IsWindow(childWnd));
  EXPECT_EQ(nullptr, app->GetMdiClient());
}

TEST_F(MdiTest, ClosingHandsOverTheRecentFiles) {
  // The frame lives on the stack here, so the object outlasts its window and its saved list and
  // counters can be read after the close.
  TTestFrame frame(4);
  ASSERT_TRUE(frame.Create());
  HWND wnd = frame.Handle();
  NewChild(&frame, "A");
  frame.InsertRecentFile("C:\\a", Data("da"));
  frame.InsertRecentFile("C:\\b", Data("db"));
  SendMessageA(wnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(wnd));
  // The entries are handed over newest first: b has index 0 and a has index 1.
  EXPECT_EQ(Texts({"0 C:\\b db", "1 C:\\a da"}), frame.saved);
  EXPECT_EQ(0, frame.RecentFileCount());
  EXPECT_EQ(0, frame.RecentFileLimit()) << "nothing more is added";
  EXPECT_EQ(0, frame.InsertRecentFile("C:\\c", Data("dc")));
}
