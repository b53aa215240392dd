// The channel property sheet, run modally by the real module over a channel
// opened from its file, with the tests' pages added by a registered
// provider and driven by messages from inside the sheet's own loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "ncsheet_run.h"
#include "nctest_files.h"

namespace {

// Every notification a test page got, as "title:code" with the code's
// absolute value ("Target:202").
std::vector<std::string>& Log() {
  // Built on first use, so a page can log whatever the order of static construction. Sheet::SetUp
  // empties it, so each fixture test reads only its own notifications.
  static std::vector<std::string> log;
  return log;
}

// Takes the negative NCPN_ constant itself and returns the titles that logged it, in order of
// arrival. For -202 the suffix is ":202"; "Target:202" has 10 characters, and 10 - 4 leaves
// "Target". An entry such as "Target:command 3" never matches, since a blank and not a colon
// stands before its number.
std::vector<std::string> LogOf(int code) {
  std::vector<std::string> out;
  std::string suffix = ":" + std::to_string(-code);
  for (const std::string& each : Log())
    if (each.size() > suffix.size() && each.compare(each.size() - suffix.size(), suffix.size(), suffix) == 0)
      out.push_back(each.substr(0, each.size() - suffix.size()));
  return out;
}

// One page of the tests. Its address travels as the dialog parameter and its strings are lent to
// the page record, so the object must stay in place while the sheet runs.
struct TTestPage {
  std::string title;
  std::string description;
  // Answer to NCPN_KILLACTIVE: nonzero keeps the sheet on this page. A test may change it while
  // the sheet is open.
  LRESULT refuseLeave = 0;
};

// Dialog procedure shared by the test pages. It finds its TTestPage in the window, logs what
// arrives there and gives the page's answer.
INT_PTR CALLBACK TestPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Windows sends messages such as WM_SETFONT before WM_INITDIALOG; until the pointer is stored
    // here the null test on `own` below turns them away.
    SetWindowLongPtrA(page, DWLP_USER, lParam);
    return TRUE;
  }
  TTestPage* own = (TTestPage*)GetWindowLongPtrA(page, DWLP_USER);
  // Command 1000 is neither logged nor taken, so it cannot disturb a test that compares the whole
  // list of commands.
  if (own && message == WM_COMMAND && LOWORD(wParam) != 1000) {
    Log().push_back(own->title + ":command " + std::to_string(LOWORD(wParam)));
    return TRUE;
  }
  if (!own || message != WM_NOTIFY) return FALSE;
  NMHDR* header = (NMHDR*)lParam;
  // The sheet's notifications carry the placeholder's id; those of any other sender are left to
  // default handling and stay out of the log.
  if (header->idFrom != NCSHEET_PLACEHOLDER) return FALSE;
  Log().push_back(own->title + ":" + std::to_string(-(int)header->code));
  // A dialog procedure's return value only says that the message was handled. The answer the
  // sender sees must go into DWLP_MSGRESULT, and TRUE must follow.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, (int)header->code == NCPN_KILLACTIVE ? own->refuseLeave : 0);
  return TRUE;
}

// Builds a valid record: a page from template 100 of this program, appended last under `parent`.
// Title and description are pointers into `page`, not copies. Number 0 means that the page cannot
// be looked up by number.
PropertyPageRecord Record(TTestPage& page, HANDLE parent = TVI_ROOT, DWORD number = 0, HWND window = 0) {
  PropertyPageRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.instance = GetModuleHandleA(0);
  record.pageTemplate = MAKEINTRESOURCEA(100);
  record.page = window;
  record.procedure = TestPageProc;
  record.parameter = (LPARAM)&page;
  record.title = page.title.c_str();
  record.description = page.description.c_str();
  record.parent = parent;
  record.after = TVI_LAST;
  record.number = number;
  return record;
}

// Returns the page's tree entry, which can serve as the parent of a further page, or 0 when the
// module refuses the record.
HANDLE AddPage(HWND sheet, TTestPage& page, HANDLE parent = TVI_ROOT, DWORD number = 0, HWND window = 0) {
  PropertyPageRecord record = Record(page, parent, number, window);
  return nc::NCAddPropertyPage(sheet, &record);
}

// The provider every sheet of this program calls; each test says what it adds.
std::function<void(NCHANNEL, HWND)>& Pages() {
  // AddTestPages is registered once for the whole program, so a test changes what it adds by
  // replacing this function.
  static std::function<void(NCHANNEL, HWND)> pages;
  return pages;
}

int WINAPI AddTestPages(NCHANNEL channel, HWND sheet) {
  // Tests outside the fixture leave the function empty, and calling an empty std::function throws.
  if (Pages()) Pages()(channel, sheet);
  return 1;
}

// The provider order tests' recorders.
bool recording;
// The N of each Recorder in the order the module called them, for one round.
std::vector<int> calls;
// Never set back: a second registration of Recorder<8> would put another 8 into the second round.
bool registeredLate;

template <int N>
int WINAPI Recorder(NCHANNEL, HWND) {
  // The recorders stay registered after their test, so they must do nothing while other tests show
  // sheets.
  if (!recording) return 1;
  calls.push_back(N);
  // A provider may register another while being called.
  if (N == 7 && !registeredLate) {
    registeredLate = true;
    // Order 6 lies behind the running provider's order 5, so the round in progress still has it
    // ahead.
    nc::NCRegisterCallBack(6, Recorder<8>);
  }
  return 1;
}

// Filler for the provider table: it adds no page and records nothing.
int WINAPI Idle(NCHANNEL, HWND) { return 1; }

// Registers the page provider once, before the first test. Doing it in each fixture would use up
// another place of the provider table per test.
class TProviderEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    InitCommonControls();
    nc::NCRegisterCallBack(10, AddTestPages);
  }
};
::testing::Environment* const providers = ::testing::AddGlobalTestEnvironment(new TProviderEnvironment);

int Show(NCHANNEL channel, HWND parent, unsigned page, const char* caption) {
  return nc::NCShowProperties(channel, parent, page, caption);
}

std::string Text(HWND window, int id) {
  char text[1024] = "";
  GetDlgItemTextA(window, id, text, sizeof text);
  return text;
}

// A key press on the tree as the dialog loop hands it to the message
// filters, with the given keys held; true when a filter took it.
bool FilteredKey(HWND sheet, WPARAM key, std::initializer_list<int> heldKeys) {
  // `keys` keeps the real state for putting back. `held` is a copy with the three modifiers
  // cleared first, so a key really pressed on the machine cannot change the result.
  BYTE keys[256], held[256];
  GetKeyboardState(keys);
  memcpy(held, keys, sizeof held);
  for (int each : {VK_CONTROL, VK_SHIFT, VK_MENU}) held[each] = 0;
  for (int each : heldKeys) held[each] = 0x80;
  // WM_KEYDOWN says nothing about modifiers. They are set in this thread's key table, which is
  // where GetKeyState looks.
  SetKeyboardState(held);
  MSG message = {ncsheet::Tree(sheet), WM_KEYDOWN, key, 0, 0, {0, 0}};
  // CallMsgFilterA runs only the message filter hooks and dispatches nothing, so an untaken key
  // leaves the sheet as it was.
  BOOL taken = CallMsgFilterA(&message, MSGF_DIALOGBOX);
  SetKeyboardState(keys);
  return taken != 0;
}

// Ctrl+Tab (Ctrl+Shift+Tab with shift) on the tree.
bool CtrlTab(HWND sheet, bool shift) {
  return shift ? FilteredKey(sheet, VK_TAB, {VK_CONTROL, VK_SHIFT}) : FilteredKey(sheet, VK_TAB, {VK_CONTROL});
}

// Gives each test a fresh channel file, an open channel and four provider pages. Run shows the
// sheet and executes a script inside its loop; the script has to end the sheet, or Run does not
// come back.
class Sheet : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.reset(new TChannelDirectory("ncsheet"));
    path = directory->Path("Exchange.chn");
    ASSERT_TRUE(WriteChannelFile(path, "Exchange"));
    Open();
    Log().clear();
    // General, Protocol (4), Target (5) with Password under it, and Setup:
    // a page window of the provider's own.
    Pages() = [this](NCHANNEL, HWND sheet) {
      AddPage(sheet, protocol, TVI_ROOT, 4);
      // The local handle hides the member of the same name, hence this->target for the page.
      HANDLE target = AddPage(sheet, this->target, TVI_ROOT, 5);
      AddPage(sheet, password, target);
      // Setup's window exists before it is added, unlike the other pages, whose records only name
      // a template. It must be a child of the sheet to be accepted.
      HWND own = CreateDialogParamA(GetModuleHandleA(0), MAKEINTRESOURCEA(100), sheet, TestPageProc, (LPARAM)&setup);
      AddPage(sheet, setup, TVI_ROOT, 0, own);
    };
  }
  void Open(unsigned flags = 0) {
    // The old handle goes first, because a reserved channel cannot be selected a second time.
    // `channel` is then overwritten at once, so after a failed open TearDown finds 0 and does not
    // release twice.
    if (channel) nc::NCDeselectChannel(channel);
    channel = OpenChannel(path, flags);
    ASSERT_TRUE(channel != 0);
  }
  void TearDown() override {
    // The function holds `this`, which is about to die, while the provider that calls it stays
    // registered.
    Pages() = nullptr;
    // Released before the directory member is destroyed, so the channel's folder still exists at
    // that moment.
    if (channel) nc::NCDeselectChannel(channel);
  }
  int Run(unsigned page, std::function<void(HWND)> script, const char* caption = 0) {
    // Needed besides the result: a sheet that never opened and a cancelled one could both answer
    // 0.
    bool ran = false;
    int result = ncsheet::Run(Show, channel, page, caption, script, 0, &ran);
    EXPECT_TRUE(ran) << "the sheet did not come up";
    return result;
  }

  std::unique_ptr<TChannelDirectory> directory;
  std::string path;
  NCHANNEL channel = 0;
  TTestPage protocol{"Protocol", "About the protocol"}, target{"Target", "About the target"},
      password{"Password", "About passwords"}, setup{"Setup", "About the setup"};
};

}  // namespace

// ------------------------------------------------------------- providers

TEST(SheetProviders, CalledByIncreasingOrderThenRegistrationOrder) {
  TChannelDirectory directory("ncsheetorder");
  std::string path = directory.Path("Order.chn");
  ASSERT_TRUE(WriteChannelFile(path, "Order"));
  NCHANNEL channel = OpenChannel(path);
  ASSERT_TRUE(channel != 0);
  // Sorted by order and then by registration, order 4 gives 2, 6; 5 gives 7; 6 gives the late 8; 7
  // gives 1; 31 gives 5; and 32 gives 3, 4, with 3 registered as 0.
  const struct {
    unsigned order;
    NCPAGEPROVIDER provider;
  } registrations[] = {{7, Recorder<1>}, {4, Recorder<2>}, {0, Recorder<3>},  {32, Recorder<4>},
                       {31, Recorder<5>}, {4, Recorder<6>}, {5, Recorder<7>}};
  for (const auto& each : registrations) ASSERT_EQ(1, nc::NCRegisterCallBack(each.order, each.provider));
  // A null provider is refused and must take no place, which the count at the end of the test
  // relies on.
  EXPECT_EQ(0, nc::NCRegisterCallBack(3, 0));

  // Order 0 counts as 32; the one registered by Recorder<7> (order 6) is
  // called in the same round.
  const std::vector<int> expected = {2, 6, 7, 8, 1, 5, 3, 4};
  // The first round registers Recorder<8> while it runs; the second finds it already in the table.
  // Both must give the same list.
  for (int round = 0; round < 2; ++round) {
    calls.clear();
    recording = true;
    ncsheet::Run(Show, channel, 1, 0, [](HWND sheet) { ncsheet::Press(sheet, ncsheet::CANCEL); });
    recording = false;
    EXPECT_EQ(expected, calls) << "round " << round;
  }

  // The table holds 32: ours, the eight above and these.
  int added = 0;
  while (nc::NCRegisterCallBack(30, Idle)) ++added;
  // The nine are AddTestPages and Recorder<1> to Recorder<8>, which leaves 23 places for Idle.
  EXPECT_EQ(32 - 9, added);
  // Nothing here takes a provider out again, so the table stays full until the program ends and a
  // later test cannot register one.
  EXPECT_EQ(0, nc::NCRegisterCallBack(1, Idle));
  nc::NCDeselectChannel(channel);
}

// ------------------------------------------------------------ the sheet

TEST_F(Sheet, ShowsGeneralThenTheProvidersPagesInTheirOrder) {
  // SYSTEMTIME puts the day of the week before the day, so 2 is Tuesday and 5 the day of the
  // month.
  SYSTEMTIME created = {2024, 3, 2, 5, 14, 30, 15, 0};  // Tuesday 5 March 2024
  ASSERT_EQ(1, nc::NCSetProp(channel, &GUID_NC_CREATED_TIME, 0, &created, sizeof created));
  // Eight letters and the terminating null.
  ASSERT_EQ(1, nc::NCSetProp(channel, &GUID_NC_OWNER, 0, "operator", 9));
  int result = Run(1, [&](HWND sheet) {
    EXPECT_EQ((std::vector<std::string>{"General", "Protocol", "Target", "  Password", "Setup"}),
              ncsheet::Entries(sheet));
    EXPECT_EQ("General", ncsheet::SelectedText(sheet));
    char caption[256] = "";
    GetWindowTextA(sheet, caption, sizeof caption);
    EXPECT_STREQ("Channel properties", caption);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(sheet, NCSHEET_PLACEHOLDER)));

    HWND general = ncsheet::CurrentPage(sheet);
    ASSERT_TRUE(general != 0);
    EXPECT_TRUE(IsWindowVisible(general));
    const struct {
      int id;
      std::string text;
    } fields[] = {{297, "Exchange"}, {298, "operator"}, {301, path}, {300, ""}};
    for (const auto& field : fields) EXPECT_EQ(field.text, Text(general, field.id)) << "control " << field.id;
    std::string when = Text(general, 299);
    // The text is weekday, two blanks, date, two blanks, time. "Tuesday  " takes 9 characters, so
    // the search for the second gap starts at 9. Date and time themselves are not compared.
    EXPECT_EQ(0u, when.find("Tuesday  ")) << when;
    EXPECT_NE(std::string::npos, when.find("  ", 9)) << when;

    // Each page shows alone, where the placeholder was, named by its
    // description.
    ASSERT_TRUE(ncsheet::Choose(sheet, "Password"));
    HWND page = ncsheet::CurrentPage(sheet);
    EXPECT_TRUE(IsWindowVisible(page));
    EXPECT_FALSE(IsWindowVisible(general));
    char text[256] = "";
    GetWindowTextA(page, text, sizeof text);
    EXPECT_STREQ("About passwords", text);
    RECT placeholder, shown;
    // Both rectangles are in screen coordinates, so they compare directly. The placeholder is
    // hidden but still marks the place.
    GetWindowRect(GetDlgItem(sheet, NCSHEET_PLACEHOLDER), &placeholder);
    GetWindowRect(page, &shown);
    EXPECT_EQ(placeholder.left, shown.left);
    EXPECT_EQ(placeholder.top, shown.top);
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
  EXPECT_EQ(0, result);
  // Only Password was shown among the test pages. General is the module's own and writes nothing
  // to the log.
  EXPECT_EQ((std::vector<std::string>{"Password"}), LogOf(NCPN_SETACTIVE));
}

TEST_F(Sheet, OpensOnTheAskedPageElseOnTheRemembered) {
  // The rows form one sequence: a page left in one row is what page 0 opens in the next. Row four
  // opens on Target and leaves on Password, so row five opens on Password. No page carries 2, 36
  // or 12; those rows pin what opens then.
  const struct {
    unsigned page;
    const char* expected;
    const char* leaveOn;  // chosen before closing; null: close where it opened
  } rows[] = {
      {1, "General", 0},   {4, "Protocol", 0}, {5, "Target", 0}, {0, "Target", "Password"},
      {0, "Password", 0},  {2, "Password", 0}, {36, "Protocol", 0}, {12, "General", 0},
  };
  for (const auto& row : rows) {
    std::string opened;
    Run(row.page, [&](HWND sheet) {
      opened = ncsheet::SelectedText(sheet);
      if (row.leaveOn) ncsheet::Choose(sheet, row.leaveOn);
      ncsheet::Press(sheet, ncsheet::CANCEL);
    }, "Exchange settings");
    EXPECT_EQ(row.expected, opened) << "page " << row.page;
  }
}

TEST_F(Sheet, APageThatRefusesCannotBeLeftByTreeKeysOrOk) {
  protocol.refuseLeave = 1;
  // Taken before the sheet opens, to show at the end that OK wrote the file although no field was
  // edited.
  std::string before = ReadBytes(path);
  int result = Run(4, [&](HWND sheet) {
    ASSERT_EQ("Protocol", ncsheet::SelectedText(sheet));
    EXPECT_FALSE(ncsheet::Choose(sheet, "Target"));
    EXPECT_TRUE(CtrlTab(sheet, false)) << "the sheet takes Ctrl+Tab";
    EXPECT_EQ("Protocol", ncsheet::SelectedText(sheet));
    ncsheet::Press(sheet, ncsheet::OK);
    EXPECT_TRUE(GetPropA(sheet, "NCPropPtr") != 0) << "OK left the sheet open";
    // The refusal stops OK before any page is told to apply, so no page has stored half of a
    // change.
    EXPECT_TRUE(LogOf(NCPN_APPLY).empty());

    protocol.refuseLeave = 0;
    // The walk follows the tree from top to bottom, a child right after its parent, and wraps at
    // both ends: Setup goes on to General, and General goes back to Setup.
    const struct {
      bool back;
      const char* expected;
    } steps[] = {{false, "Target"}, {false, "Password"}, {false, "Setup"}, {false, "General"},
                 {true, "Setup"},    {true, "Password"}};
    for (const auto& step : steps) {
      EXPECT_TRUE(CtrlTab(sheet, step.back));
      EXPECT_EQ(step.expected, ncsheet::SelectedText(sheet));
    }
    ncsheet::Press(sheet, ncsheet::OK);
  });
  EXPECT_EQ(1, result);
  EXPECT_NE(before, ReadBytes(path)) << "OK writes the file";
}

TEST_F(Sheet, OkAppliesEveryPageChildrenFirstAndWritesTheChannelFile) {
  int result = Run(1, [&](HWND sheet) {
    // One change goes through a control of the General page and one straight into the channel;
    // both have to reach the file.
    HWND general = ncsheet::CurrentPage(sheet);
    SetDlgItemTextA(general, 298, "night shift");
    // 13 counts the 12 characters of the text and the terminating null.
    nc::NCSetProp(channel, &GUID_NC_LOGIN_SEQ, NCPROP_LOGIN_SEQ, "login:=\"ops\"", 13);
    ncsheet::Press(sheet, ncsheet::OK);
  });
  EXPECT_EQ(1, result);
  // Password comes before its parent Target; otherwise the pages keep the order of the tree.
  EXPECT_EQ((std::vector<std::string>{"Protocol", "Password", "Target", "Setup"}), LogOf(NCPN_APPLY));
  EXPECT_TRUE(LogOf(NCPN_RESET).empty());
  // Read from disk while the channel is still selected, so the values were written by OK and not
  // by the later release.
  std::unique_ptr<TPropList> file(ReadChannelFile(path));
  ASSERT_TRUE(file != nullptr);
  EXPECT_EQ("night shift", TextOf(*file, GUID_NC_OWNER, 0));
  EXPECT_EQ("login:=\"ops\"", TextOf(*file, GUID_NC_LOGIN_SEQ, NCPROP_LOGIN_SEQ));
  EXPECT_EQ("Exchange", TextOf(*file, GUID_NC_NAME, 0));
}

TEST_F(Sheet, CancelResetsEveryPageAndLeavesTheFile) {
  std::string before = ReadBytes(path);
  int result = Run(1, [&](HWND sheet) {
    // The same edit followed by OK would rename the file, so the checks below look for both a
    // changed file and a new one.
    SetDlgItemTextA(ncsheet::CurrentPage(sheet), 297, "Other name");
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
  EXPECT_EQ(0, result);
  EXPECT_EQ((std::vector<std::string>{"Protocol", "Password", "Target", "Setup"}), LogOf(NCPN_RESET));
  EXPECT_EQ(before, ReadBytes(path));
  EXPECT_FALSE(FileExists(directory->Path("Other name.chn")));
}

TEST_F(Sheet, ANewNameRenamesTheFileOnOk) {
  // Each row renames the file the row before left. A taken name gets a number, "Taken (1)", in
  // file and channel name alike; in "a/b" the slash becomes a blank in the file name only.
  const struct {
    const char* typed;
    const char* taken;  // a file already there
    const char* file;
    const char* name;
  } rows[] = {
      {"Renamed", 0, "Renamed.chn", "Renamed"},
      {"Taken", "Taken.chn", "Taken (1).chn", "Taken (1)"},
      {"a/b", 0, "a b.chn", "a/b"},
  };
  for (const auto& row : rows) {
    // The occupant carries a name of its own, read back below to show that it was not overwritten.
    if (row.taken) ASSERT_TRUE(WriteChannelFile(directory->Path(row.taken), "someone else's"));
    std::string old = path;
    int result = Run(1, [&](HWND sheet) {
      SetDlgItemTextA(ncsheet::CurrentPage(sheet), 297, row.typed);
      ncsheet::Press(sheet, ncsheet::OK);
    });
    EXPECT_EQ(1, result) << row.typed;
    std::string now = directory->Path(row.file);
    EXPECT_FALSE(FileExists(old)) << row.typed;
    std::unique_ptr<TPropList> file(ReadChannelFile(now));
    ASSERT_TRUE(file != nullptr) << row.typed;
    EXPECT_EQ(row.name, TextOf(*file, GUID_NC_NAME, 0));
    EXPECT_EQ(now, TextOf(*file, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
    // The identifier's first field follows the file, and the fields behind it survive the
    // renaming.
    EXPECT_EQ(now + ";host1;23", TextOf(*file, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID));
    if (row.taken) {
      std::unique_ptr<TPropList> other(ReadChannelFile(directory->Path(row.taken)));
      ASSERT_TRUE(other != nullptr);
      EXPECT_EQ("someone else's", TextOf(*other, GUID_NC_NAME, 0));
    }
    path = now;
  }
}

TEST_F(Sheet, SaveAsDefaultAlsoWritesTheDefaultFile) {
  std::string defaults = directory->Path("default.chn");
  // The file must not exist beforehand, or finding it later would prove nothing.
  ASSERT_FALSE(FileExists(defaults));
  int result = Run(1, [&](HWND sheet) {
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, ncsheet::SAVE_DEFAULT)));
    SetDlgItemTextA(ncsheet::CurrentPage(sheet), 298, "template owner");
    // This button ends the sheet too, after the pages have applied; no further press is needed for
    // Run to return.
    ncsheet::Press(sheet, ncsheet::SAVE_DEFAULT);
  });
  EXPECT_EQ(0, result) << "only OK counts as OK";
  std::unique_ptr<TPropList> file(ReadChannelFile(defaults));
  ASSERT_TRUE(file != nullptr);
  EXPECT_EQ("template owner", TextOf(*file, GUID_NC_OWNER, 0));
  EXPECT_EQ((std::vector<std::string>{"Protocol", "Password", "Target", "Setup"}), LogOf(NCPN_APPLY));

  // Same file, now opened read-only; only the state of the button is of interest.
  Open(NCSEL_READONLY);
  Run(1, [&](HWND sheet) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, ncsheet::SAVE_DEFAULT))) << "a read-only channel";
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
}

TEST_F(Sheet, AddPropertyPageRefusesBadRecordsAndForeignWindows) {
  Run(1, [&](HWND sheet) {
    std::vector<std::string> entries = ncsheet::Entries(sheet);
    // A popup with no tie to the sheet. It serves both as a page window the sheet must refuse and
    // as a target that is not a sheet.
    HWND stranger = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, 0);
    TTestPage extra{"Extra", "An extra page"};
    // Each row spoils one thing in an otherwise valid call, so a refusal can be put down to that
    // one thing. The last two rows keep the record good and pass the wrong window instead.
    const struct {
      const char* what;
      std::function<void(PropertyPageRecord&)> change;
      HWND target;
    } rows[] = {
        {"size 48", [](PropertyPageRecord& r) { r.size = 48; }, sheet},
        {"parent first", [](PropertyPageRecord& r) { r.parent = TVI_FIRST; }, sheet},
        {"parent last", [](PropertyPageRecord& r) { r.parent = TVI_LAST; }, sheet},
        {"foreign window", [&](PropertyPageRecord& r) { r.page = stranger; }, sheet},
        {"no template", [](PropertyPageRecord& r) { r.pageTemplate = MAKEINTRESOURCEA(999); }, sheet},
        {"not a sheet", [](PropertyPageRecord&) {}, stranger},
        {"a page, not the sheet", [](PropertyPageRecord&) {}, ncsheet::CurrentPage(sheet)},
    };
    for (const auto& row : rows) {
      PropertyPageRecord record = Record(extra);
      row.change(record);
      EXPECT_EQ((HANDLE)0, nc::NCAddPropertyPage(row.target, &record)) << row.what;
    }
    EXPECT_EQ((HANDLE)0, nc::NCAddPropertyPage(sheet, 0));
    // A refused record must leave no entry behind in the tree.
    EXPECT_EQ(entries, ncsheet::Entries(sheet));
    DestroyWindow(stranger);

    // After the start a page is still welcome, and numbered pages are found.
    HANDLE added = AddPage(sheet, extra, ncsheet::Find(sheet, "Target"), 9);
    ASSERT_TRUE(added != 0);
    EXPECT_EQ(added, nc::NCGetPropertyPage(sheet, 9));
    EXPECT_EQ((HANDLE)ncsheet::Find(sheet, "Protocol"), nc::NCGetPropertyPage(sheet, 4));
    EXPECT_EQ((HANDLE)ncsheet::Find(sheet, "General"), nc::NCGetPropertyPage(sheet, 1));
    // Password and Setup were added with number 0, yet asking for 0 finds neither of them.
    for (int number : {0, 2, 33, -1}) EXPECT_EQ((HANDLE)0, nc::NCGetPropertyPage(sheet, number)) << number;
    EXPECT_EQ((std::vector<std::string>{"General", "Protocol", "Target", "  Password", "  Extra", "Setup"}),
              ncsheet::Entries(sheet));
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
}

TEST_F(Sheet, DeleteAndFocusPages) {
  Run(1, [&](HWND sheet) {
    HANDLE target = ncsheet::Find(sheet, "Target");
    ASSERT_EQ(1, nc::NCFocusPropertyPage(sheet, target));
    EXPECT_EQ("Target", ncsheet::SelectedText(sheet));
    // A page's window can be fetched only while it is current, so Password is visited for its
    // handle and Target chosen again before it is deleted.
    HWND targetPage = ncsheet::CurrentPage(sheet);
    ASSERT_TRUE(ncsheet::Choose(sheet, "Password"));
    HWND passwordPage = ncsheet::CurrentPage(sheet);
    ASSERT_TRUE(ncsheet::Choose(sheet, "Target"));

    // The current page goes: the first entry takes its place; its child
    // page goes with it.
    EXPECT_EQ(1, nc::NCDeletePropertyPage(sheet, target));
    EXPECT_EQ("General", ncsheet::SelectedText(sheet));
    EXPECT_FALSE(IsWindow(targetPage));
    EXPECT_FALSE(IsWindow(passwordPage));
    EXPECT_EQ((std::vector<std::string>{"General", "Protocol", "Setup"}), ncsheet::Entries(sheet));
    // The number 5 goes with the page that carried it.
    EXPECT_EQ((HANDLE)0, nc::NCGetPropertyPage(sheet, 5));

    // The first entry itself: its next sibling.
    EXPECT_EQ(1, nc::NCDeletePropertyPage(sheet, ncsheet::Find(sheet, "General")));
    EXPECT_EQ("Protocol", ncsheet::SelectedText(sheet));
    // The first argument has to be the sheet itself; with a page's window the call is refused and
    // Setup stays.
    EXPECT_EQ(0, nc::NCDeletePropertyPage(ncsheet::CurrentPage(sheet), ncsheet::Find(sheet, "Setup")));
    EXPECT_EQ(0, nc::NCDeletePropertyPage(sheet, 0));
    EXPECT_EQ((std::vector<std::string>{"Protocol", "Setup"}), ncsheet::Entries(sheet));
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
}

TEST_F(Sheet, NewChannelNameIsSelectedForTyping) {
  // 14 is the 13 characters of the name and the null. A selection from 0 to 13 therefore covers
  // the whole name, and the first key typed replaces it.
  ASSERT_EQ(1, nc::NCSetProp(channel, &GUID_NC_NAME, 0, "new channel 3", 14));
  Run(1, [&](HWND sheet) {
    HWND name = GetDlgItem(ncsheet::CurrentPage(sheet), 297);
    DWORD start = 0, end = 0;
    SendMessageA(name, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(0u, start);
    EXPECT_EQ(13u, end);
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
}

namespace {
// Set to 0 inside the test, after the procedure is registered, so earlier events do not count.
int propertyEvents;
void WINAPI CountEvents(int event, DWORD, NCHANNEL) {
  if (event == NCEVENT_PROPERTIES) ++propertyEvents;
}
}  // namespace

TEST_F(Sheet, OneSheetPerChannelAndNoneForNoChannel) {
  ASSERT_EQ(1, nc::NCRegisterNotificationProc(CountEvents, 0, 1));
  propertyEvents = 0;
  // -1 is no expected answer, so the 0 checked below shows that the inner call was made and came
  // back.
  int inner = -1;
  Run(1, [&](HWND sheet) {
    EXPECT_EQ(1, propertyEvents);
    // A second sheet would run a modal loop of its own here and the script would not get to its
    // OK.
    inner = nc::NCShowProperties(channel, sheet, 1, 0);
    ncsheet::Press(sheet, ncsheet::OK);
  });
  EXPECT_EQ(0, inner) << "the second call returns at once";
  // Still 1: the refused call announced nothing.
  EXPECT_EQ(1, propertyEvents);
  EXPECT_EQ(0, nc::NCShowProperties(0, 0, 1, 0));
  EXPECT_EQ((DWORD)NCERR_INVALID_CHANNEL, nc::NCGetLastError(0));
  nc::NCRegisterNotificationProc(CountEvents, 0, 0);
}

TEST_F(Sheet, HelpAndPageCommandsGoToTheCurrentPage) {
  Run(5, [&](HWND sheet) {
    ASSERT_EQ("Target", ncsheet::SelectedText(sheet));
    EXPECT_TRUE(FilteredKey(sheet, VK_F1, {})) << "plain F1";
    EXPECT_FALSE(FilteredKey(sheet, VK_F1, {VK_SHIFT})) << "Shift+F1 stays context help";
    EXPECT_FALSE(FilteredKey(sheet, VK_TAB, {})) << "plain Tab moves the focus";
    // Control 9 asks for help like F1, which makes the two NCPN_HELP entries expected below.
    // Shift+F1 adds none.
    ncsheet::Press(sheet, 9);
    // All four go to the sheet, but 1060 is missing from the expected list: it must not reach the
    // page.
    for (int command : {3, 1047, 1064, 1060}) SendMessageA(sheet, WM_COMMAND, command, 0);
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
  EXPECT_EQ((std::vector<std::string>{"Target", "Target"}), LogOf(NCPN_HELP));
  std::vector<std::string> commands;
  // Commands and notifications share one log; the word after the colon tells them apart.
  for (const std::string& each : Log())
    if (each.find(":command ") != std::string::npos) commands.push_back(each);
  EXPECT_EQ((std::vector<std::string>{"Target:command 3", "Target:command 1047", "Target:command 1064"}), commands);
}
