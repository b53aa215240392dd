// Channel settings: locking channel windows through the lock dialogs, and
// the session options and gateway pages driven by messages over a real
// channel of the naming module.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "apptest.h"
#include "sheetdriver.h"
#include "frametest.h"
#include "chanlock.h"
#include "chanpages.h"
#include "install.h"
#include "channelengine.h"
#include "iowin.h"
#include "mmlemu.h"
#include "ncsheet_run.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "sessopts.h"
#include "sessparam.h"
#include "shotsave.h"
#include "targetlib.h"
#include "targetpages.h"
#include "textutil.h"
#include "chanrec.h"
#include "startup.h"

namespace {

// The texts of a list box, or of a combo box.
std::vector<std::string> ItemTexts(HWND box, bool combo) {
  std::vector<std::string> items;
  int n = (int)SendMessageA(box, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    // LB_GETTEXT and CB_GETLBTEXT take no buffer size, so this array has to be longer than the
    // longest item. 2100 bytes leave room for the 2047-character limit that Shown() uses for the
    // same lists.
    char text[2100] = "";
    SendMessageA(box, combo ? CB_GETLBTEXT : LB_GETTEXT, i, (LPARAM)text);
    items.push_back(text);
  }
  return items;
}

// Started once for a suite and used by ChannelFile(), which writes its port into the channel
// files. The derived fixtures inherit the suite set-up, so their suites start and delete an
// emulator of their own.
TMmlEmulator* Emulator = nullptr;

class ChanPagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    Emulator = new TMmlEmulator();
    ASSERT_NE(0, Emulator->Start());
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }
  static void TearDownTestSuite() {
    delete Emulator;
    Emulator = nullptr;
  }
  void SetUp() override {
    // The guard is made before the bench and deleted after it, so it also covers opening and
    // closing the frame.
    guard = new THangGuard;
    bench = new TFrameBench("lockchn", "chanpages");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    // LockChoices outlives a single test. The reset keeps an earlier choice from making the lock
    // dialogs here insist on a password.
    LockChoices.passwordRequired = 0;
  }
  void TearDown() override {
    delete bench;
    bench = nullptr;
    delete guard;
  }

  std::string ChannelFile(const std::string& file) {
    TTestChannelFile setup;
    setup.name = file;
    // The file points at the emulator's port, so the emulator must be running before a test opens
    // a channel.
    return WriteTestChannelFile(folder, file, Emulator->Port(), setup);
  }

  // Opens a channel window, which becomes the current one.
  TIOWin* Open(const char* name) {
    std::string path = ChannelFile(name);
    // A refused open returns null, which is why callers assert the result before using it. On
    // success index 0 is the window just opened, and scope 0 locks act on that window too.
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) return nullptr;
    return frame->GetChannel(0);
  }

  THangGuard* guard = nullptr;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
};

// ------------------------------------------------------------- locking

TEST_F(ChanPagesTest, LockAllSkipsSchedulerAndClientLocks) {
  TIOWin* scheduled = Open("sched.chn");
  ASSERT_TRUE(scheduled);
  // LockByScheduler() refuses a channel on which no transmission has started, so this call must
  // come first. SetScheduledTransmission() then decides the wording: "Locked by Scheduler" rather
  // than "Locked by transmission".
  scheduled->SetTransmissionStarted();
  scheduled->SetScheduledTransmission(1);
  ASSERT_EQ(1, scheduled->LockByScheduler(1));
  TIOWin* client = Open("client.chn");
  ASSERT_TRUE(client);
  // The counter is raised directly instead of through LockClient(), so the window is held by a
  // client without the notifications and the mode change that go with a real client lock.
  client->Locks().clients += 1;
  TIOWin* current = Open("current.chn");
  ASSERT_TRUE(current);

  // The script must exist before the command runs, because the dialog is answered while
  // CmdLockChannel() is still executing. One answer holds the button, the field texts and the
  // check box states.
  DialogAnswerer answers({{IDOK, "", {{IDC_LOCK_USER, "op"}, {IDC_LOCK_PASSWORD, "secret"}},
                           {{IDC_LOCK_USE_PASSWORD, true}, {IDC_LOCK_ALL, true}, {IDC_LOCK_CURRENT, false}}}});
  EXPECT_EQ(1, frame->CmdLockChannel());
  ASSERT_EQ(1u, answers.Used());
  EXPECT_EQ("Tellarc - Lock channel", answers.SeenBoxes()[0].caption);

  EXPECT_EQ(1, current->Locks().users);
  EXPECT_STREQ("op", current->Locks().user);
  EXPECT_STREQ("secret", current->Locks().password);
  EXPECT_STREQ("All channels locked", current->Locks().message);
  // Scope 1 is the value LockChannels() takes for all channels. It is stored with the lock, and
  // the unlock dialog later picks its caption and reach from it.
  EXPECT_EQ(1, current->Locks().scope);
  // The count stays at 1 and the scheduler's name and message survive: the window was skipped, not
  // locked a second time.
  EXPECT_EQ(1, scheduled->Locks().users);
  EXPECT_STREQ("Scheduler", scheduled->Locks().user);
  EXPECT_STREQ("Locked by Scheduler", scheduled->Locks().message);
  EXPECT_EQ(0, client->Locks().users);
  EXPECT_STREQ("", client->Locks().user);
  EXPECT_EQ(1, client->Locks().clients);

  // The next lock dialog starts from the window's scope with its stored
  // password gone.
  DialogAnswerer cancel({}, IDCANCEL);
  EXPECT_EQ(0, frame->CmdLockChannel());
  EXPECT_STREQ("", current->Locks().password);
  // Cancelling returns 0 and clears only the stored password. The lock itself still counts 1.
  EXPECT_EQ(1, current->Locks().users);
}

TEST_F(ChanPagesTest, UnlockAllKeepsOtherPasswordsAndWrongPasswordFails) {
  TIOWin* a = Open("a.chn");
  ASSERT_TRUE(a);
  // Arguments are scope, password, user and message. Scope 0 takes the current window, so the
  // order of Open() and LockChannels() decides which window gets which password: a gets "one" and
  // b gets "two".
  ASSERT_EQ(1, frame->LockChannels(0, "one", "u", nullptr));
  TIOWin* b = Open("b.chn");
  ASSERT_TRUE(b);
  ASSERT_EQ(1, frame->LockChannels(0, "two", "u", nullptr));
  TIOWin* c = Open("c.chn");
  ASSERT_TRUE(c);
  // a and b are held already: only c is locked, with the message given.
  ASSERT_EQ(1, frame->LockChannels(1, "one", "boss", "gone home"));
  EXPECT_STREQ("gone home", c->Locks().message);
  EXPECT_STREQ("", a->Locks().message);
  EXPECT_EQ(1, a->Locks().users);

  {
    // The stored password is "one", so "ONE" shows that the comparison minds upper and lower case.
    // A refused password returns 0 and leaves the three counters as they were.
    DialogAnswerer wrong({{IDOK, "", {{IDC_UNLOCK_PASSWORD, "ONE"}}, {}}});
    EXPECT_EQ(0, frame->CmdUnlockChannel());
    ASSERT_EQ(1u, wrong.Used());
    // The current window is c, locked with scope 1, so the dialog speaks of all channels although
    // a and b were locked one by one.
    EXPECT_EQ("Tellarc - Unlock all channels", wrong.SeenBoxes()[0].caption);
  }
  EXPECT_EQ(1, a->Locks().users);
  EXPECT_EQ(1, b->Locks().users);
  EXPECT_EQ(1, c->Locks().users);

  DialogAnswerer right({{IDOK, "", {{IDC_UNLOCK_PASSWORD, "one"}}, {}}});
  EXPECT_EQ(1, frame->CmdUnlockChannel());
  // Unlocking all goes by password, not by how the lock was made: a was locked alone, but with
  // "one", so it is released together with c.
  EXPECT_EQ(0, a->Locks().users);
  EXPECT_EQ(1, b->Locks().users) << "locked with another password";
  EXPECT_EQ(0, c->Locks().users);
}

TEST_F(ChanPagesTest, LockWithoutPasswordAndScopeTable) {
  TIOWin* win = Open("plain.chn");
  ASSERT_TRUE(win);
  // Only scopes 0 and 1 are used elsewhere here. Scope 2 is refused with 0 before a counter moves.
  EXPECT_EQ(0, frame->LockChannels(2, "", "u", nullptr)) << "no such scope";
  EXPECT_EQ(0, win->Locks().users);
  ASSERT_EQ(1, frame->LockChannels(0, "", "u", "m"));
  EXPECT_EQ(0, win->Locks().scope);
  // Locked alone: the dialog names this channel; the password field is off.
  DialogAnswerer answers({{IDOK, "", {}, {}}});
  EXPECT_EQ(1, frame->CmdUnlockChannel());
  EXPECT_EQ("Tellarc - Unlock this channel", answers.SeenBoxes().at(0).caption);
  EXPECT_EQ(0, win->Locks().users);
  EXPECT_EQ(0, frame->UnlockChannels(0, "a", "b"));
}

// The two lock counters: the channel is locked while either is above 0;
// only the crossing of 0 tells the DDE item, the clients and the plug-ins.
TEST_F(ChanPagesTest, ClientAndOperatorLocksCountApart) {
  TIOWin* win = Open("counted.chn");
  ASSERT_TRUE(win);
  // Each row gives the call, its argument and the state expected after it. The rows build on each
  // other, so their order matters: the operator's lock in row 2 finds the client's already there
  // and tells nothing, while in row 7 it is the first one and tells "LockChanged 1".
  struct Step {
    const char* what;
    int (TIOWin::*call)(int);
    int on;
    LONG users, clients;
    int locked;
    const char* change;  // the lock change told, or null
  } steps[] = {
      {"client locks", &TIOWin::LockClient, 1, 0, 1, 1, "LockChanged 1"},
      {"operator locks", &TIOWin::SetLocked, 1, 1, 1, 1, nullptr},
      {"operator unlocks", &TIOWin::SetLocked, 0, 0, 1, 1, nullptr},
      {"operator unlocks again", &TIOWin::SetLocked, 0, 0, 1, 1, nullptr},
      {"client lets go", &TIOWin::LockClient, 0, 0, 0, 0, "LockChanged 0"},
      {"client lets go again", &TIOWin::LockClient, 0, 0, 0, 0, nullptr},
      {"operator locks after", &TIOWin::SetLocked, 1, 1, 0, 1, "LockChanged 1"},
      {"operator unlocks after", &TIOWin::SetLocked, 0, 0, 0, 0, "LockChanged 0"},
  };
  for (const Step& step : steps) {
    // The recorded calls are dropped before each step, so the counts below belong to this step
    // alone.
    TestParts().Clear();
    // The calls return 1 even when nothing is left to release. A counter stops at 0 instead of
    // going negative; otherwise the next lock would bring it only back to 0 and the channel would
    // stay open.
    EXPECT_EQ(1, (win->*step.call)(step.on)) << step.what;
    EXPECT_EQ(step.users, win->Locks().users) << step.what;
    EXPECT_EQ(step.clients, win->Locks().clients) << step.what;
    EXPECT_EQ(step.locked, win->IsLocked()) << step.what;
    // Both directions are added up, so a doubled notice or one of the wrong kind fails as well. A
    // step without a change expects a sum of 0.
    EXPECT_EQ(step.change ? 1 : 0, TestParts().Count("LockChanged 0") + TestParts().Count("LockChanged 1"))
        << step.what;
    if (step.change) {
      EXPECT_TRUE(TestParts().Called(step.change)) << step.what;
      EXPECT_TRUE(TestParts().Called(step.locked ? "DdeEvent Locked" : "DdeEvent Unlocked")) << step.what;
    }
  }
}

// A lock takes the typing away from the exchange: a TTY channel sends
// buffered from then on.
TEST_F(ChanPagesTest, LockingATtyChannelMakesItSendBuffered) {
  TIOWin* win = Open("tty.chn");
  ASSERT_TRUE(win);
  // The mode is set on the engine itself, and the assertion below makes sure the channel really
  // starts in TTY. Without that the later check for buffered could pass with nothing having
  // changed.
  win->Engine().send.SetSendMode(TChannelState::ModeTty);
  ASSERT_EQ(TChannelState::ModeTty, win->SendMode());
  win->LockClient(1);
  EXPECT_EQ(TChannelState::ModeBuffered, win->SendMode());
  win->LockClient(0);
  EXPECT_EQ(TChannelState::ModeBuffered, win->SendMode()) << "unlocking leaves the mode";
}

TEST_F(ChanPagesTest, SchedulerLockLeavesTheOperatorsAlone) {
  TIOWin* never = Open("never.chn");
  ASSERT_TRUE(never);
  // Without SetTransmissionStarted() the call returns 0 and takes no lock, not even for a moment.
  EXPECT_EQ(0, never->LockByScheduler(1)) << "no transmission on it yet";
  EXPECT_EQ(0, never->Locks().users);

  TIOWin* win = Open("oplocked.chn");
  ASSERT_TRUE(win);
  ASSERT_EQ(1, frame->LockChannels(0, "", "op", "mine"));
  win->SetTransmissionStarted();
  // The result is 1 although no lock is added: the channel is already held by the operator. The
  // matching release must then leave that lock alone, which the checks after LockByScheduler(0)
  // confirm.
  EXPECT_EQ(1, win->LockByScheduler(1));
  EXPECT_EQ(1, win->Locks().users) << "no second lock";
  EXPECT_STREQ("op", win->Locks().user);
  EXPECT_EQ(1, win->LockByScheduler(0));
  EXPECT_EQ(1, win->Locks().users) << "the operator's lock stays";
  EXPECT_STREQ("op", win->Locks().user);
  EXPECT_TRUE(win->IsLocked());

  // On its own the transmission's lock comes and goes; it names the
  // scheduler for the scheduler's transmission only.
  win->SetLocked(0);
  ASSERT_FALSE(win->IsLocked());
  EXPECT_EQ(1, win->LockByScheduler(1));
  EXPECT_STREQ("Scheduler", win->Locks().user);
  EXPECT_STREQ("Locked by transmission", win->Locks().message);
  EXPECT_EQ(1, win->LockByScheduler(0));
  win->SetScheduledTransmission(1);
  EXPECT_EQ(1, win->LockByScheduler(1));
  EXPECT_STREQ("Locked by Scheduler", win->Locks().message);
  EXPECT_EQ(1, win->LockByScheduler(0));
  EXPECT_FALSE(win->IsLocked());
  // Releasing puts "noname" in the user field and empties the message. A window that was never
  // locked has an empty user instead, as the client's window in
  // LockAllSkipsSchedulerAndClientLocks shows.
  EXPECT_STREQ("noname", win->Locks().user);
  EXPECT_STREQ("", win->Locks().message);
}

// A command accepted into the queue before a transmission starts goes after
// it: the transmission's own lock keeps the queue. Any other lock (the
// operator's, a client's) still drops what was queued.
TEST_F(ChanPagesTest, TransmissionLockKeepsTheQueue) {
  TIOWin* win = Open("queued.chn");
  ASSERT_TRUE(win);
  TSendEngine& send = win->Engine().send;
  // Needed for the transmission case: without it LockByScheduler() would refuse and the channel
  // would stay unlocked.
  win->SetTransmissionStarted();
  // The number is how many of the one queued command survive the lock. The operator case locks
  // through the frame, which takes the current window, and unlocks through the window itself.
  const struct {
    const char* who;
    std::function<void(int)> lock;
    int kept;
  } cases[] = {
      {"transmission", [&](int on) { win->LockByScheduler(on); }, 1},
      {"operator", [&](int on) { on ? frame->LockChannels(0, "", "op", "") : win->SetLocked(0); }, 0},
      {"client", [&](int on) { win->LockClient(on); }, 0},
  };
  for (const auto& c : cases) {
    // Emptying the queue first makes QueuedCount() 1 or 0 for this case alone, without leftovers
    // from the one before.
    send.ClearQueue(0);
    ASSERT_EQ(1, send.QueueCommand("ZZQ1;", 0));
    c.lock(1);
    EXPECT_TRUE(win->IsLocked()) << c.who;
    EXPECT_EQ(c.kept, send.QueuedCount()) << c.who;
    c.lock(0);
    EXPECT_FALSE(win->IsLocked()) << c.who;
  }
  // Resuming takes the transmission's lock again: still kept.
  send.ClearQueue(0);
  ASSERT_EQ(1, send.QueueCommand("ZZQ2;", 0));
  // Lock, release and lock again is the sequence of a pause and a resume. The command must survive
  // the release in the middle as well as both locks.
  win->LockByScheduler(1);
  win->LockByScheduler(0);
  win->LockByScheduler(1);
  EXPECT_EQ(1, send.QueuedCount());
  win->LockByScheduler(0);
  send.ClearQueue(0);
}

// ------------------------------------------------- session options page

// One attribute as the element and the stored form have it: its code and
// text, the next code right behind.
std::string Attr(int code, const char* text) { return std::string(1, (char)code) + text; }

// Drives one dialog page without a property sheet around it. The tests store properties on the
// channel, open the page, send it the messages a user or the sheet would cause, and read the
// properties back.
class SessionPageTest : public ChanPagesTest {
 protected:
  void SetUp() override {
    ChanPagesTest::SetUp();
    win = Open("session.chn");
    ASSERT_TRUE(win);
    channel = win->NcChannel();
  }
  void TearDown() override {
    // The page is a child of the bench's frame and works on its channel, so it goes before the
    // base class deletes the bench.
    if (page) DestroyWindow(page);
    ChanPagesTest::TearDown();
  }
  void Store(const GUID& guid, const std::string& bytes) {
    ASSERT_TRUE(WriteChannelProp(channel, guid, bytes.data(), (unsigned)bytes.size()));
  }
  std::string Read(const GUID& guid) {
    std::vector<BYTE> data;
    // A missing property and an empty one both come back as "", so a comparison with "" cannot
    // tell them apart.
    if (!ReadChannelProp(channel, guid, data)) return "";
    return std::string(data.begin(), data.end());
  }
  void OpenPage(int id, DLGPROC proc) {
    // The page receives the channel as its creation parameter and reads the store while it opens.
    // Store() therefore has to come before OpenPage().
    page = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), frame->Handle(), proc, (LPARAM)channel);
    ASSERT_TRUE(page);
  }
  HWND List() { return GetDlgItem(page, IDC_SO_LIST); }
  int Rows() { return (int)SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0); }
  std::string Cell(int row, int column) {
    char text[256] = "";
    LVITEMA item = {};
    // The row travels in wParam; the item carries only the column and the buffer. A message that
    // fails leaves the text empty.
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(List(), LVM_GETITEMTEXTA, row, (LPARAM)&item);
    return text;
  }
  void Select(int row) {
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = 0;
    // Index -1 addresses every row. Clearing the old selection first leaves exactly one row
    // selected, and selecting the same row again still counts as a change.
    SendMessageA(List(), LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&item);
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(List(), LVM_SETITEMSTATE, row, (LPARAM)&item);
  }
  std::vector<std::string> Choices() { return ItemTexts(GetDlgItem(page, IDC_SO_CHOICES), true); }
  void Choose(const char* text) {
    HWND combo = GetDlgItem(page, IDC_SO_CHOICES);
    int at = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
    ASSERT_GE(at, 0) << text;
    SendMessageA(combo, CB_SETCURSEL, at, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE by itself, so the notice is sent by hand. The Apply
    // button is then pressed to carry the choice into the selected row, so Select() has to come
    // first.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SO_CHOICES, CBN_SELCHANGE), (LPARAM)combo);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SO_APPLY, BN_CLICKED), 0);
  }
  void ApplySheet() {
    // Stands in for the sheet's own apply notice. Until it arrives the edits live in the list, and
    // the stored options do not change.
    NMHDR note = {page, NCSHEET_PLACEHOLDER, (UINT)NCPN_APPLY};
    SendMessageA(page, WM_NOTIFY, NCSHEET_PLACEHOLDER, (LPARAM)&note);
  }

  TIOWin* win = nullptr;
  HCHANNEL channel = nullptr;
  HWND page = nullptr;
};

// The stored form is a four-byte header, pairs of code 0 with a name and code 1 with a value, and
// two closing bytes. The NUL in the header is added on its own, since a literal without a length
// would stop there. An empty value is just its code.
const std::string kChosen = std::string("\xff\xfa\x64", 3) + std::string(1, '\0') + Attr(0, "CPNAME") +
                            Attr(1, "CP1") + Attr(0, "CPGROUP") + Attr(1, "") + Attr(0, "COMPAREPRTS") +
                            Attr(1, "TRUE") + Attr(0, "ECHO") + Attr(1, "yes") + "\xff\xf0";
// The supported list has no header and no closing bytes. Code 0 names the option, code 2 its type
// and code 3, once for each, the values on offer. A boolean has no values listed, and its type is
// written in both cases to show that case does not matter.
const std::string kSupported = Attr(0, "CPNAME") + Attr(2, "ENUM") + Attr(3, "CP1") + Attr(3, "CP2") +
                               Attr(0, "CPGROUP") + Attr(2, "ENUM") + Attr(3, "G1") + Attr(0, "COMPAREPRTS") +
                               Attr(2, "BOOL") + Attr(0, "ECHO") + Attr(2, "bool");

TEST_F(SessionPageTest, RowsChoicesAndControlPointRules) {
  Store(GUID_SESSION_OPTIONS, kChosen);
  Store(GUID_SESSION_SUPPORTED, kSupported);
  OpenPage(QV_DLG_SESSION_OPTIONS, SessionOptionsDlgProc);
  ASSERT_EQ(4, Rows());
  EXPECT_EQ("CPNAME", Cell(0, 0));
  EXPECT_EQ("CP1", Cell(0, 1));
  // With no row selected yet there is nothing to edit, so the field is off.
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_SO_EDIT)));

  // CPNAME has two listed values and two blanks, CPGROUP one value and two blanks, the booleans
  // TRUE, FALSE and one blank. COMPAREPRTS is off because it depends on a group, and the stored
  // group is empty.
  struct Row {
    int row;
    std::vector<std::string> choices;
    bool enabled;
  } rows[] = {
      {0, {"CP1", "CP2", " ", " "}, true},
      {1, {"G1", " ", " "}, true},
      {2, {"TRUE", "FALSE", " "}, false},  // CPGROUP is empty
      {3, {"TRUE", "FALSE", " "}, true},   // a boolean offers a blank too
  };
  for (const Row& r : rows) {
    Select(r.row);
    // The page may be hidden: the controls' own style says which editor is shown.
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(page, IDC_SO_CHOICES), GWL_STYLE) & WS_VISIBLE) << r.row;
    EXPECT_FALSE(GetWindowLongA(GetDlgItem(page, IDC_SO_EDIT), GWL_STYLE) & WS_VISIBLE) << r.row;
    EXPECT_EQ(r.choices, Choices()) << "row " << r.row;
    EXPECT_EQ(r.enabled, IsWindowEnabled(GetDlgItem(page, IDC_SO_CHOICES)) != 0) << "row " << r.row;
  }

  // Choosing a group empties the name; then the comparison can change.
  Select(1);
  // The name and the group exclude each other. Here CP1 is cleared when G1 is chosen; further down
  // CP2 clears G1, and the comparison goes with it because it needs a group.
  Choose("G1");
  EXPECT_EQ("G1", Cell(1, 1));
  EXPECT_EQ("", Cell(0, 1));
  // Set by an edit and put back to 0 by the sheet's apply, so it tells whether the list differs
  // from the store.
  EXPECT_EQ(1, SessionOptionsChanged);
  Select(2);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SO_CHOICES)));
  // Choosing a name empties the group and the comparison.
  Select(0);
  Choose("CP2");
  EXPECT_EQ("CP2", Cell(0, 1));
  EXPECT_EQ("", Cell(1, 1));
  EXPECT_EQ("", Cell(2, 1));

  ApplySheet();
  EXPECT_EQ(0, SessionOptionsChanged);
  // Cleared options keep their place: CPGROUP and COMPAREPRTS are written as a name followed by a
  // bare code 1, not left out. ECHO was not touched and keeps "yes".
  std::string expected = std::string("\xff\xfa\x64", 3) + std::string(1, '\0') + Attr(0, "CPNAME") + Attr(1, "CP2") +
                         Attr(0, "CPGROUP") + Attr(1, "") + Attr(0, "COMPAREPRTS") + Attr(1, "") + Attr(0, "ECHO") +
                         Attr(1, "yes") + "\xff\xf0";
  EXPECT_EQ(expected, Read(GUID_SESSION_OPTIONS));
}

TEST_F(SessionPageTest, DamagedStoreClearAllAndEmptyApply) {
  // No closing 255: the reader stops at the property's end.
  std::string cut = kChosen.substr(0, kChosen.size() - 2);
  // The first cut removes the two closing bytes, this one the last letter of the value, so ECHO
  // ends as "ye". The damaged pair still counts as a row, which makes four.
  cut.resize(cut.size() - 1);
  Store(GUID_SESSION_OPTIONS, cut);
  OpenPage(QV_DLG_SESSION_OPTIONS, SessionOptionsDlgProc);
  EXPECT_EQ(4, Rows());
  // An unknown option takes the edit field.
  Select(3);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_SO_EDIT)));
  SetDlgItemTextA(page, IDC_SO_EDIT, "no");
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SO_APPLY, BN_CLICKED), 0);
  EXPECT_EQ("no", Cell(3, 1));

  // Clearing works on the store at once, without waiting for the sheet's apply, and it still
  // raises the changed flag.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_SO_CLEAR, BN_CLICKED), 0);
  EXPECT_EQ(0, Rows());
  EXPECT_EQ("", Read(GUID_SESSION_OPTIONS));
  EXPECT_EQ(1, SessionOptionsChanged);
  ApplySheet();  // an empty list writes nothing
  EXPECT_EQ("", Read(GUID_SESSION_OPTIONS));
  EXPECT_EQ(0, SessionOptionsChanged);
  DestroyWindow(page);
  // The page reads the store only when it opens, so a new one is needed for the next case. Setting
  // the handle to null keeps TearDown() from destroying the old window again.
  page = nullptr;
  // A store shorter than its header shows no rows.
  Store(GUID_SESSION_OPTIONS, std::string("\xff\xfa", 2));
  OpenPage(QV_DLG_SESSION_OPTIONS, SessionOptionsDlgProc);
  EXPECT_EQ(0, Rows());
}

TEST_F(SessionPageTest, GatewaySwitches) {
  DWORD one = 1, zero = 0;
  ASSERT_TRUE(WriteChannelProp(channel, GUID_GW_COMPARE_APPLIES, &one, 4));
  ASSERT_TRUE(WriteChannelProp(channel, GUID_GW_COMPARE_ON, &one, 4));
  ASSERT_TRUE(WriteChannelProp(channel, GUID_GW_EXPERT_ON, &zero, 4));
  OpenPage(QV_DLG_GATEWAY_PARAMS, GatewayParamsDlgProc);
  // A switch is enabled by its "applies" property and checked by its "on" property. Only the
  // comparison has the first one written, so the other two are off for the user. The header has
  // neither and still shows as checked.
  struct Row {
    int id;
    bool enabled, checked;
  } rows[] = {
      {IDC_GW_HEADER, false, true},  // never written: on
      {IDC_GW_COMPARE, true, true},
      {IDC_GW_EXPERT, false, false},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.enabled, IsWindowEnabled(GetDlgItem(page, r.id)) != 0) << r.id;
    EXPECT_EQ(r.checked, IsDlgButtonChecked(page, r.id) == BST_CHECKED) << r.id;
  }
  CheckDlgButton(page, IDC_GW_COMPARE, BST_UNCHECKED);
  ApplySheet();
  // Starts as neither 0 nor 1, so a read that leaves it untouched cannot pass for a stored value.
  DWORD value = 7;
  EXPECT_EQ(4u, Nc.GetChannelProp(channel, &GUID_GW_COMPARE_ON, 0, &value, 4));
  EXPECT_EQ(0u, value);
  // Apply writes the disabled header switch too: the property did not exist before and now holds
  // the 1 the box was showing.
  EXPECT_EQ(4u, Nc.GetChannelProp(channel, &GUID_GW_HEADER_ON, 0, &value, 4));
  EXPECT_EQ(1u, value);
}

// ------------------------------------------------------ channel sheet

const int kSheetOk = 294;

TEST_F(ChanPagesTest, SheetPagesReadMigrateAndStore) {
  TIOWin* win = Open("sheet.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  // No extra record: daily and raw logging come from the logging record.
  ChannelPreferenceSettings logging;
  logging.Load(channel);
  logging.oldDailyLog = 1;
  logging.oldRawLog = 1;
  ASSERT_TRUE(logging.Save(channel));
  // Writing null with size 0 removes the record, so the sheet has to fall back to the old logging
  // fields saved above.
  Nc.SetChannelProp(channel, &GUID_QV_CHANNEL_SETTINGS, 4, nullptr, 0);
  ChannelUsageRecord usage = {};
  usage.size = sizeof usage;
  // This type leaves the mode page no choice: TTY is checked and disabled, and OK stores mode 0
  // whatever was there before.
  usage.targetType = QV_TARGET_TTY_ONLY;
  ASSERT_TRUE(Nc.SetChannelProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage));
  ChannelDdeSettings dde;
  dde.Load(channel);
  int comBefore = dde.maxComClients;
  // A program-wide switch, put back to 0 after the sheet closes so that later tests find COM on.
  ComSwitchedOff = 1;

  // Everything starts at -1, so a page the driver did not find shows up as a failure instead of
  // passing for an unchecked or disabled control.
  struct Seen {
    int daily = -1, raw = -1, ttyChecked = -1, ttyEnabled = -1, rawAfterWarning = -1, comShown = -1, comEnabled = -1;
    std::string warning;
  } seen;
  {
    // ShowChannelProperties() does not return until the sheet is closed, so the driver must exist
    // beforehand. Its callback works from another thread while the sheet runs, and it has to end
    // with OK or Cancel.
    TSheetDriver driver([&](HWND sheet) {
      HWND log = TSheetDriver::Page(sheet, {IDC_LOG_DAILY, IDC_LOG_RAW, IDC_LOG_NODE_PREFIX});
      HWND mode = TSheetDriver::Page(sheet, {IDC_MODE_TTY, IDC_MODE_BUFFERED});
      HWND dde = TSheetDriver::Page(sheet, {IDC_DDE_CLIENTS, IDC_COM_CLIENTS});
      if (log) {
        seen.daily = IsDlgButtonChecked(log, IDC_LOG_DAILY);
        seen.raw = IsDlgButtonChecked(log, IDC_LOG_RAW);
        // Checking the raw box again; the warning is closed without OK.
        CheckDlgButton(log, IDC_LOG_RAW, BST_CHECKED);
        // Posted, not sent: the page answers with a modal warning, and a sent message would not
        // return until that box was closed. The check mark is set first because the notice alone
        // does not toggle the box.
        PostMessageA(log, WM_COMMAND, MAKEWPARAM(IDC_LOG_RAW, BN_CLICKED), (LPARAM)GetDlgItem(log, IDC_LOG_RAW));
        HWND box = TSheetDriver::WaitForBox("Tellarc - Warning", sheet);
        if (box) {
          seen.warning = "shown";
          PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
          DWORD start = GetTickCount();
          while (IsWindow(box) && GetTickCount() - start < 60000) Sleep(20);
        }
        seen.rawAfterWarning = IsDlgButtonChecked(log, IDC_LOG_RAW);
      }
      if (mode) {
        seen.ttyChecked = IsDlgButtonChecked(mode, IDC_MODE_TTY);
        seen.ttyEnabled = IsWindowEnabled(GetDlgItem(mode, IDC_MODE_TTY));
      }
      if (dde) {
        char text[8] = "";
        GetDlgItemTextA(dde, IDC_COM_CLIENTS, text, sizeof text);
        seen.comShown = atoi(text);
        seen.comEnabled = IsWindowEnabled(GetDlgItem(dde, IDC_COM_CLIENTS));
        // Setting text works on a disabled control too. The COM field therefore holds 1 when OK is
        // pressed, but the page must ignore it and keep the old count, while the 3 for DDE is
        // stored.
        SetDlgItemTextA(dde, IDC_DDE_CLIENTS, "3");
        SetDlgItemTextA(dde, IDC_COM_CLIENTS, "1");
      }
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  ComSwitchedOff = 0;
  EXPECT_EQ(1, seen.daily);
  EXPECT_EQ(1, seen.raw);
  EXPECT_EQ("shown", seen.warning);
  EXPECT_EQ(0, seen.rawAfterWarning);
  EXPECT_EQ(1, seen.ttyChecked);
  EXPECT_EQ(0, seen.ttyEnabled);
  EXPECT_EQ(0, seen.comShown);
  EXPECT_EQ(0, seen.comEnabled);

  ChannelLoggingOptions extra = {};
  // The record removed above exists again in full size: OK has moved the daily setting into it,
  // and raw logging is 0 because the warning was not confirmed.
  ASSERT_EQ(sizeof extra, Nc.GetChannelProp(channel, &GUID_QV_CHANNEL_SETTINGS, 4, &extra, sizeof extra));
  EXPECT_EQ(1, extra.dailyLog);
  EXPECT_EQ(0, extra.rawData);
  ChannelOpenModeSettings link;
  link.Load(channel);
  EXPECT_EQ(0, link.initialMode) << "type 12 stores TTY";
  dde.Load(channel);
  EXPECT_EQ(3, dde.maxDdeClients);
  EXPECT_EQ(comBefore, dde.maxComClients);
  EXPECT_TRUE(win->changeFlags & CHG_DDE);
  EXPECT_FALSE(win->changeFlags & CHG_COM) << "COM is off";
  // Daily logging was on through the old field and is on through the new record, so moving it does
  // not count as a change.
  EXPECT_FALSE(win->changeFlags & CHG_DAILY_LOG);
}

TEST_F(ChanPagesTest, SheetCancelledWritesNothing) {
  TIOWin* win = Open("cancel.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  ChannelDdeSettings before;
  before.Load(channel);
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND dde = TSheetDriver::Page(sheet, {IDC_DDE_CLIENTS, IDC_COM_CLIENTS});
      if (dde) SetDlgItemTextA(dde, IDC_DDE_CLIENTS, "1");
      PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    // The result is 1 after Cancel as well, so it says only that the sheet was shown. What was
    // stored has to be checked separately.
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  ChannelDdeSettings after;
  after.Load(channel);
  EXPECT_EQ(before.maxDdeClients, after.maxDdeClients);
  // An exact comparison, unlike the single-bit checks after OK: no page may have added a flag of
  // its own.
  EXPECT_EQ((unsigned)CHG_SHEET, win->changeFlags);
  EXPECT_EQ(0u, Nc.GetChannelProp(channel, &GUID_QV_CHANNEL_SETTINGS, 4, nullptr, 0)) << "no extra record";
}

}  // namespace

// ------------------------------------------------------- target pages

namespace {

void SetTargetType(HCHANNEL channel, const char* file, int index) {
  NCDRIVERSEL record = {};
  strcpy(record.DriverFile, file);
  // Number picks one of the entries inside the driver file: in tgtravix.trg 0 is Ravix 11 and 1 is
  // Ravix 3.
  record.Number = index;
  ASSERT_TRUE(Nc.SetChannelProp(channel, &GUID_NC_TARGET_TYPE, 0, &record, sizeof record));
}

NCDRIVERSEL TargetType(HCHANNEL channel) {
  // Zeroed first, so a channel without the property yields an empty file name and number 0.
  NCDRIVERSEL record = {};
  Nc.GetChannelProp(channel, &GUID_NC_TARGET_TYPE, 0, &record, sizeof record);
  return record;
}

ChannelUsageRecord UsageOf(HCHANNEL channel) {
  ChannelUsageRecord usage = {};
  Nc.GetChannelProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
  return usage;
}

std::string MultiString(const char* list) {
  std::string out;
  // The list is a run of NUL-ended strings closed by an empty one: "A\0B\0\0" becomes "A\nB\n".
  // Null and an empty list both give an empty string.
  for (const char* p = list; p && *p; p += strlen(p) + 1) out += std::string(p) + '\n';
  return out;
}

// A target object of one driver entry on the channel, as a window loads it.
class TTargetProbe {
 public:
  TTargetProbe(HCHANNEL channel, const char* file, int index)
      : lib((NamingModuleDirectory() + file).c_str(), index, 0) {
    lib.InitTarget(channel, nullptr);
  }
  // With save at 0 the object is released without storing; a test sets it to 1 to write its
  // changes to the channel. Since this happens on destruction, a probe is closed in its own block
  // before other code reads the channel.
  ~TTargetProbe() { lib.ReleaseTarget(save); }
  // With defaults at 1 the entry returns its built-in list instead of the one in effect on the
  // channel.
  std::string List(int n, int defaults = 0) { return MultiString(lib.entry.getStrings(lib.Handle(), n, defaults)); }
  TTargetLib lib;
  int save = 0;
};

std::vector<std::string> ListItems(HWND page, int id) { return ItemTexts(GetDlgItem(page, id), false); }

// The items of a list as the prompt pages show them.
std::vector<std::string> Shown(const std::string& lines) {
  std::vector<std::string> items;
  size_t start = 0;
  // Each item must end in a line break, as MultiString() writes it; text after the last one would
  // be dropped. "a\nb\n" gives two items.
  for (size_t end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
    char text[2100];
    MakePrintable(text, lines.substr(start, end - start).c_str(), 2047);
    items.push_back(text);
  }
  return items;
}

void Click(HWND page, int id) { SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)GetDlgItem(page, id)); }

// Selects an entry and tells the page about it, since CB_SETCURSEL sends no notice. An unknown
// text returns false and leaves the selection as it was, so it can be called in a driver callback
// without assertions.
bool ChooseCombo(HWND page, int id, const char* text) {
  HWND combo = GetDlgItem(page, id);
  int at = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  if (at < 0) return false;
  SendMessageA(combo, CB_SETCURSEL, at, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
  return true;
}

void Activate(HWND page) {
  // Tells a page that it is being shown, which makes it read again what other pages have changed
  // on the channel.
  NMHDR note = {page, NCSHEET_PLACEHOLDER, (UINT)NCPN_SETACTIVE};
  SendMessageA(page, WM_NOTIFY, NCSHEET_PLACEHOLDER, (LPARAM)&note);
}

// The page is found by controls that sit on it together, not by its title or place in the tree.
HWND TargetPage(HWND sheet) { return TSheetDriver::Page(sheet, {IDC_TRG_TYPE, IDC_TRG_PROMPTS, IDC_TRG_TRANSLATION}); }

}  // namespace

TEST_F(ChanPagesTest, SwitchingProtocolSelectsBufferedAndNumber) {
  TIOWin* win = Open("proto.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  ChannelOpenModeSettings mode;
  mode.Load(channel);
  // Starts from TTY so that the buffered mode found later can only come from the protocol switch.
  mode.initialMode = ChannelOpenModeSettings::ModeTty;
  ASSERT_TRUE(mode.Save(channel));
  int modeSeen = -1;
  std::string listSeen;
  {
    TSheetDriver driver([&](HWND sheet) {
      // The protocol page chose a modem line: another kind, dialling.
      ChannelUsageRecord usage = UsageOf(channel);
      usage.size = sizeof usage;
      // Both values must differ from what the channel had. The kind moves by 7, and the
      // capabilities swap: 0x100000 becomes 0x100004, anything else becomes 0x100000.
      usage.protocolKind += 7;
      usage.protocolCapabilities = usage.protocolCapabilities == 0x100000 ? 0x100004 : 0x100000;
      Nc.SetChannelProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
      HWND modePage = TSheetDriver::Page(sheet, {IDC_MODE_TTY, IDC_MODE_BUFFERED});
      HWND links = TSheetDriver::Page(sheet, {IDC_LINK_PHONE_BOOK, IDC_LINK_SHORT_FILE});
      if (modePage) {
        // The pages have already read the old usage, so they need the activation to notice the new
        // one.
        Activate(modePage);
        // Gives 2 for buffered, 0 for TTY and 1 when neither is checked; -1 remains if the page
        // was not found.
        modeSeen = IsDlgButtonChecked(modePage, IDC_MODE_BUFFERED) ? 2 : IsDlgButtonChecked(modePage, IDC_MODE_TTY) ? 0 : 1;
      }
      if (links) {
        Activate(links);
        char text[64] = "";
        GetDlgItemTextA(links, IDC_LINK_PHONE_BOOK, text, sizeof text);
        listSeen = text;
      }
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
    EXPECT_TRUE(driver.ran);
  }
  EXPECT_EQ(2, modeSeen) << "&Buffered";
  EXPECT_EQ("Number", listSeen);
  mode.Load(channel);
  EXPECT_EQ(ChannelOpenModeSettings::ModeBuffered, mode.initialMode);
  ChannelPreferenceSettings links;
  links.Load(channel);
  EXPECT_EQ(1, links.phoneBookEntry);
}

TEST_F(ChanPagesTest, TargetApplyReloadsTargetAndTranslation) {
  TIOWin* win = Open("target.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  SetTargetType(channel, "tgtravix.trg", 0);
  ASSERT_TRUE(win->Comm().StartCommInterface());
  ASSERT_TRUE(win->Comm().LoadChannelTarget());
  // The type counts from 1 while the entry number counts from 0: entry 0 reports 1, and the 2
  // expected after the sheet closes means entry 1 was loaded.
  ASSERT_EQ(1, win->Link().DriverType());
  std::string xlt = NamingModuleDirectory() + "chanpg.xlt";
  {
    FILE* file = fopen(xlt.c_str(), "w");
    ASSERT_TRUE(file);
    // Maps character 65, 'A', to 0x42, 'B', which is what the receive table must show after OK.
    // The file is closed before the sheet opens, so its content is on disk when the page looks for
    // it.
    fputs("65 = 0x42\n", file);
    fclose(file);
  }
  std::vector<std::string> names;
  DWORD typeDuring = 0;
  int headerShown = -1;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TargetPage(sheet);
      // Without the page the sheet still has to be closed, or ShowChannelProperties() would not
      // return.
      if (!page) return PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0), void();
      names = ItemTexts(GetDlgItem(page, IDC_TRG_TYPE), true);
      // A detour through another driver: it is chosen only to see how the header box and the
      // gateway property react, and the type to be stored is selected right after it.
      ChooseCombo(page, IDC_TRG_TYPE, "OSS (Pontus)");
      headerShown = (GetWindowLongA(GetDlgItem(page, IDC_TRG_HEADER), GWL_STYLE) & WS_VISIBLE) != 0;
      ChooseCombo(page, IDC_TRG_TYPE, "Ravix 3 (Corvid)");
      // Read before OK is pressed, to show that choosing a type updates the usage record at once
      // and not on apply.
      typeDuring = UsageOf(channel).targetType;
      ChooseCombo(page, IDC_TRG_TRANSLATION, "chanpg.xlt");
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
    EXPECT_TRUE(driver.ran);
  }
  DeleteFileA(xlt.c_str());
  // Every entry of the four drivers, sorted.
  for (const char* name : {"Kestrax", "LUMORA", "OSS (Pontus)", "Ravix 11 (Corvid)", "Ravix 3 (Corvid)", "Generic NE"})
    EXPECT_NE(names.end(), std::find(names.begin(), names.end(), name)) << name;
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                             [](const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }));
  // The Pontus driver offers the exchange header on the gateway page.
  DWORD gatewayHeader = 0;
  Nc.GetChannelProp(channel, &GUID_GW_HEADER_APPLIES, 0, &gatewayHeader, sizeof gatewayHeader);
  EXPECT_EQ(1u, gatewayHeader);
  EXPECT_EQ(0, headerShown);
  EXPECT_EQ(2u, typeDuring) << "the other pages follow at once";

  NCDRIVERSEL record = TargetType(channel);
  EXPECT_STREQ("tgtravix.trg", record.DriverFile);
  EXPECT_EQ(1, record.Number);
  EXPECT_TRUE(win->changeFlags & CHG_TARGET);
  EXPECT_TRUE(win->changeFlags & CHG_TRANSLATION);
  EXPECT_EQ(2, win->Link().DriverType()) << "reloaded";
  EXPECT_TRUE(win->Link().IsLoaded());
  // The translation file has been deleted by now, so this table was filled while the sheet was
  // being applied.
  EXPECT_EQ('B', win->Tables().receive['A']);
  char name[MAX_PATH] = "";
  GetTranslationFileName(channel, name);
  EXPECT_STREQ("chanpg.xlt", name);
  EXPECT_EQ(2u, UsageOf(channel).targetType);
}

TEST_F(ChanPagesTest, TargetPromptsControlCharactersAndLimit) {
  TIOWin* win = Open("prompts.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  SetTargetType(channel, "tgtravix.trg", 0);
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TargetPage(sheet);
      if (page) {
        // Add creates the new entry and the text field then edits it, so the click has to come
        // before the text.
        Click(page, IDC_TRG_PROMPT_ADD);
        SetDlgItemTextA(page, IDC_TRG_PROMPT_TEXT, "X(27)Y");
      }
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  EXPECT_TRUE(win->changeFlags & CHG_TARGET_STRINGS);
  {
    TTargetProbe probe(channel, "tgtravix.trg", 0);
    // The typed "(27)" is the printable form of character 27 and must be stored as that single
    // byte. Read back through the page, it appears as "(27)" again.
    std::string prompts = probe.List(1);
    EXPECT_NE(std::string::npos, prompts.find("X\x1bY\n")) << prompts;
  }

  std::vector<std::string> items;
  int enabledAt63 = -1, enabledAt64 = -1, count = 0;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TargetPage(sheet);
      if (page) {
        items = ListItems(page, IDC_TRG_PROMPTS);
        HWND add = GetDlgItem(page, IDC_TRG_PROMPT_ADD);
        HWND box = GetDlgItem(page, IDC_TRG_PROMPTS);
        // The count is taken anew before each click. At 63 entries the button must still work; the
        // click that follows makes 64, which ends the loop, and the button must then be off. The
        // loop also stops if the button goes off early, and the count shows where.
        while ((count = (int)SendMessageA(box, LB_GETCOUNT, 0, 0)) < 64 && IsWindowEnabled(add)) {
          if (count == 63) enabledAt63 = IsWindowEnabled(add) != 0;
          Click(page, IDC_TRG_PROMPT_ADD);
        }
        enabledAt64 = IsWindowEnabled(add) != 0;
      }
      // Cancelled, so the many added prompts do not reach the channel.
      PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  EXPECT_NE(items.end(), std::find(items.begin(), items.end(), "X(27)Y"));
  EXPECT_EQ(64, count);
  EXPECT_EQ(1, enabledAt63);
  EXPECT_EQ(0, enabledAt64);
}

TEST_F(ChanPagesTest, OtherTypeShowsItsPasswordPromptsAndRestoreStoresDefaults) {
  TIOWin* win = Open("restore.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  SetTargetType(channel, "tgtravix.trg", 0);
  std::string password11, password3, defaults1, defaults2;
  TargetKeyCodes defaultKeys = {};
  {
    TTargetProbe ravix11(channel, "tgtravix.trg", 0);
    password11 = ravix11.List(TRG_LIST_PASSWORD);
  }
  {
    // Ravix 3 on this channel starts from lists and keys of its own.
    TTargetProbe ravix3(channel, "tgtravix.trg", 1);
    password3 = ravix3.List(TRG_LIST_PASSWORD);
    defaults1 = ravix3.List(1, 1);
    defaults2 = ravix3.List(2, 1);
    // setDefault() fills a copy, so the probe's own record keeps its values until the send key is
    // changed on purpose below.
    TargetInitRecord record = ravix3.lib.init;
    ASSERT_TRUE(ravix3.lib.entry.setDefault(ravix3.lib.Handle(), &record));
    defaultKeys = record.keys;
    // The literal's own end adds a second NUL after the written one, which closes the list of a
    // single string.
    ravix3.lib.entry.setStrings(ravix3.lib.Handle(), 1, "OWN>\0");
    ravix3.lib.entry.setStrings(ravix3.lib.Handle(), 2, "SUB>\0");
    ravix3.lib.init.keys.send = 0x30007;
    // Stores the changed lists and the changed key when the block ends. Without it Ravix 3 would
    // already be at its defaults and the restore button would prove nothing.
    ravix3.save = 1;
  }
  // If both types had the same password prompts, the lists before and after the switch could not
  // show which type the page is using.
  ASSERT_NE(password11, password3);
  ASSERT_TRUE(win->Comm().StartCommInterface());
  ASSERT_TRUE(win->Comm().LoadChannelTarget());
  std::vector<std::string> before, after;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TargetPage(sheet);
      HWND password = TSheetDriver::Page(sheet, {IDC_PWD_LIST, IDC_PWD_ADD});
      if (page && password) {
        Activate(password);
        before = ListItems(password, IDC_PWD_LIST);
        ChooseCombo(page, IDC_TRG_TYPE, "Ravix 3 (Corvid)");
        // The password page fills its list when it is shown, so it is activated again after the
        // type has changed.
        Activate(password);
        after = ListItems(password, IDC_PWD_LIST);
        // Pressed after the type was switched, so the defaults restored are those of Ravix 3.
        Click(page, IDC_TRG_DEFAULTS);
      }
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  EXPECT_EQ(Shown(password11), before);
  EXPECT_EQ(Shown(password3), after);
  EXPECT_EQ(1, TargetType(channel).Number);
  TTargetProbe ravix3(channel, "tgtravix.trg", 1);
  EXPECT_EQ(defaults1, ravix3.List(1)) << "list 1 stored as null";
  EXPECT_EQ(defaults2, ravix3.List(2)) << "list 2 stored as null";
  EXPECT_EQ(0, memcmp(&defaultKeys, &ravix3.lib.init.keys, sizeof defaultKeys));
  EXPECT_EQ(2, win->Link().DriverType()) << "reloaded";
}

TEST_F(ChanPagesTest, TargetCancelRestoresUsageAndBadKeyIsRefused) {
  TIOWin* win = Open("usage.chn");
  ASSERT_TRUE(win);
  HCHANNEL channel = win->NcChannel();
  SetTargetType(channel, "tgtravix.trg", 0);
  ChannelUsageRecord usage = {};
  usage.size = sizeof usage;
  // Values that fit neither entry used here. They make it visible that opening the sheet replaces
  // them, and that Cancel returns to the entry the sheet opened with and not to this record.
  usage.targetType = 77;
  usage.targetCapabilities = 0x1234;
  ASSERT_TRUE(Nc.SetChannelProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage));
  TargetKeyCodes keys = {};
  DWORD ravixCaps = 0;
  {
    TTargetProbe probe(channel, "tgtravix.trg", 0);
    keys = probe.lib.init.keys;
    ravixCaps = probe.lib.info.flags;
  }
  DWORD during = 0;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TargetPage(sheet);
      if (page) {
        ChooseCombo(page, IDC_TRG_TYPE, "Kestrax");
        // Kestrax is type 3, and the record shows it while the sheet is still open. After Cancel
        // it must be back at 1, the type of Ravix 11.
        during = UsageOf(channel).targetType;
      }
      PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  EXPECT_EQ(3u, during);
  usage = UsageOf(channel);
  EXPECT_EQ(1u, usage.targetType) << "the opening entry's";
  EXPECT_EQ(ravixCaps, usage.targetCapabilities);
  EXPECT_EQ(0, TargetType(channel).Number);

  // A key the controls cannot hold leaves its word alone.
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TargetPage(sheet);
      if (page) {
        // 255 is the largest key, so 300 cannot be taken and the send word must stay as it was.
        // The valid 7 beside it is still stored: one bad box does not hold back the others.
        SetDlgItemTextA(page, IDC_TRG_SEND, "300");
        SetDlgItemTextA(page, IDC_TRG_CONNECT, "7");
      }
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  TTargetProbe probe(channel, "tgtravix.trg", 0);
  EXPECT_EQ(keys.send, probe.lib.init.keys.send);
  // The bit 0x10000 is kept from the old word, 0x20000 is set and the key replaces the low part.
  // An old word of 0x10003 would become 0x30007.
  EXPECT_EQ((keys.connect & 0x10000) | 0x20000 | 7, probe.lib.init.keys.connect);
  EXPECT_EQ(keys.release, probe.lib.init.keys.release);
  // New key codes alone do not raise the flag that a change of target type raises.
  EXPECT_FALSE(win->changeFlags & CHG_TARGET);
}

// The arrows of each key box take their room out of the box itself: what
// is left still shows the largest key, and the arrows cover no neighbour.
TEST_F(ChanPagesTest, KeyBoxesShowThreeDigitsBesideTheirArrows) {
  TIOWin* win = Open("keyboxes.chn");
  ASSERT_TRUE(win);
  SetTargetType(win->NcChannel(), "tgtravix.trg", 0);
  struct Box {
    int edit, spin;
    const char* what;
  } const boxes[] = {{IDC_TRG_SEND, IDC_TRG_SEND_SPIN, "send"},
                     {IDC_TRG_CONNECT, IDC_TRG_CONNECT_SPIN, "connect"},
                     {IDC_TRG_RELEASE, IDC_TRG_RELEASE_SPIN, "release"},
                     {IDC_TRG_BREAK, IDC_TRG_BREAK_SPIN, "break"}};
  // The values are gathered in the driver's callback and checked after the sheet has closed. The
  // -1 marks a box that was not measured.
  struct Seen {
    int room = -1, text = -1;
    std::string covered;
  } seen[4];
  bool found = false;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND page = TargetPage(sheet);
      found = page != nullptr;
      for (size_t at = 0; page && at < 4; ++at) {
        HWND edit = GetDlgItem(page, boxes[at].edit), spin = GetDlgItem(page, boxes[at].spin);
        RECT client;
        GetClientRect(edit, &client);
        DWORD margins = (DWORD)SendMessageA(edit, EM_GETMARGINS, 0, 0);
        // EM_GETMARGINS packs the left margin in the low word and the right one in the high word.
        // What remains of the client width is the room for digits; with 40 pixels and margins of 2
        // and 14 it would be 24.
        seen[at].room = client.right - LOWORD(margins) - HIWORD(margins);
        HDC dc = GetDC(edit);
        // A fresh device context has the system's default font, so the box's own font is selected
        // for measuring and the old one put back before the release.
        HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(edit, WM_GETFONT, 0, 0));
        SIZE size = {};
        GetTextExtentPoint32A(dc, "255", 3, &size);
        SelectObject(dc, old);
        ReleaseDC(edit, dc);
        seen[at].text = size.cx;
        RECT arrows, other, both;
        GetWindowRect(spin, &arrows);
        for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
          // The box itself is meant to lie under its arrows, and a hidden control covers nothing.
          // Group boxes are skipped below because they enclose the others and would always
          // overlap.
          if (child == spin || child == edit || !(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE)) continue;
          char kind[32] = "";
          GetClassNameA(child, kind, sizeof kind);
          if (!lstrcmpiA(kind, "Button") && (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) continue;
          GetWindowRect(child, &other);
          // Rectangles that only touch along an edge have an empty intersection and are not
          // reported.
          if (IntersectRect(&both, &arrows, &other)) {
            char text[64] = "";
            GetWindowTextA(child, text, sizeof text);
            seen[at].covered += std::string(" ") + kind + " '" + text + "'";
          }
        }
      }
      PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  ASSERT_TRUE(found);
  for (size_t at = 0; at < 4; ++at) {
    // A failed measurement leaves 0 or -1, and the comparison of room and text could then pass
    // without meaning anything.
    EXPECT_GT(seen[at].text, 0) << boxes[at].what;
    EXPECT_GE(seen[at].room, seen[at].text) << boxes[at].what;
    EXPECT_EQ("", seen[at].covered) << boxes[at].what;
  }
}

// ------------------------------------------------------------ pictures

namespace {

// "Login failure" -> "login-failure".
std::string FileStem(const std::string& title) {
  std::string stem;
  // One dash for each other character, without joining them: "a & b" becomes "a---b". The cast
  // matters because isalnum() and tolower() are undefined for negative values.
  for (char c : title) stem += isalnum((unsigned char)c) ? (char)tolower((unsigned char)c) : '-';
  return stem;
}

}  // namespace

// The pictures' frame is shown on a real display, as the program's is.
class TargetPictures : public ChanPagesTest {
 protected:
  void SetUp() override {
    // Must exist before the base class opens the frame, and goes only after the base class has
    // closed it. If there is one already it is used, the pointer stays null and the delete in
    // TearDown() does nothing.
    if (!TSystem::GetSystem()) system = new TSystem;
    ChanPagesTest::SetUp();
  }
  void TearDown() override {
    ChanPagesTest::TearDown();
    delete system;
  }
  TSystem* system = nullptr;
};

// Not a test: the pictures that scripts/target-shots.sh takes under Xvfb of
// the "Target" page and each page under it (the prompt pages, the session
// options and the gateway page), as QV_SHOT_FOLDER\target-<page>.bmp.
TEST_F(TargetPictures, DISABLED_Pictures) {
  char shots[MAX_PATH] = "";
  // The call returns 0 when the variable is not set, and the test is then skipped. The DISABLED_
  // prefix already keeps it out of ordinary runs unless disabled tests are asked for.
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", shots, sizeof shots)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  TIOWin* win = Open("pictures.chn");
  ASSERT_TRUE(win);
  SetTargetType(win->NcChannel(), "tgtravix.trg", 0);
  std::vector<std::string> taken;
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND tree = ncsheet::Tree(sheet);
      HTREEITEM target = ncsheet::Find(sheet, "Target");
      // The "Target" entry itself and its direct children, in tree order. If the entry is missing
      // the list stays empty, and the sheet is still closed.
      std::vector<HTREEITEM> items;
      if (target) items.push_back(target);
      for (HTREEITEM item = target ? TreeView_GetChild(tree, target) : nullptr; item;
           item = TreeView_GetNextSibling(tree, item))
        items.push_back(item);
      SetForegroundWindow(sheet);
      for (HTREEITEM item : items) {
        TreeView_SelectItem(tree, item);
        // Painted before the picture: the sheet's thread paints while this
        // one waits for the redraw to return.
        RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        std::string name = "target-" + FileStem(ncsheet::EntryText(tree, item)) + ".bmp";
        // Only pictures that were really saved are listed, so the count of 5 below also catches a
        // failed write.
        if (SaveWindow(sheet, std::string(shots) + "\\" + name)) taken.push_back(name);
      }
      PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(1, win->ShowChannelProperties(0));
  }
  EXPECT_EQ(5u, taken.size());
  for (const std::string& name : taken) printf("picture: %s\n", name.c_str());
}
