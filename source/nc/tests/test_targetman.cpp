// The channel selection sheet run by NCSelectChannel of the real module,
// driven by messages from inside its own loop: a local channel file opened
// and reserved, Cancel, a channel in use, the caption and buttons, a new
// channel made on the local page, and a channel of a local directory
// repository opened on the Network page.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "histstate.cpp"
#include "nctest_files.h"
#include "pxhelp.h"
#include "pxtest_answer.h"
#include "pxtest_wait.h"
#include "pxtest_watch.h"

namespace {

// Drives the modal selection sheet from inside and then checks what it left behind. The select
// call blocks until the sheet closes, so RunSheet stores a script, starts a thread timer and makes
// the call; Tick, dispatched by the sheet's own loop, finds the window and runs the script once.
// Scripts find a control through the page holding it and send it messages. Afterwards the tests
// compare the returned channel, its reservation, the channel files and the state files. TChannels
// must exist before the sheet runs, and tests with a repository call through functions bound from
// their module copy.
typedef NCHANNEL(WINAPI* TSelectSheet)(HWND parent, unsigned flags, const char* text);
typedef int(WINAPI* TStartup)(int, unsigned);
typedef int(WINAPI* TShutDown)();
typedef int(WINAPI* TDeselect)(NCHANNEL);
typedef unsigned(WINAPI* TGetProp)(NCHANNEL, const GUID*, unsigned, void*, unsigned);

const char kSheetCaption[] = "Roredi Dizoder";

// ------------------------------------------------------- running the sheet

struct TSheetRun {
  std::function<void(HWND)> script;
  // Set before the script starts, because a script pumps messages and a tick already queued could
  // otherwise start it a second time.
  bool ran = false;
  DWORD started = 0;
};

// A timer callback gets no pointer of the caller's, so the current run is reached through this
// static. It is returned by reference for RunSheet to set and clear, and is null outside a run.
TSheetRun*& CurrentRun() {
  static TSheetRun* run = 0;
  return run;
}

// Matches the caption as a part of the text, since a caller's title goes before it, as in "Site A
// - Roredi Dizoder". A hidden window is passed over, so no script starts on a sheet that is not up
// yet. Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK FindSheet(HWND window, LPARAM found) {
  char text[4096] = "";
  GetWindowTextA(window, text, sizeof text);
  if (IsWindowVisible(window) && strstr(text, kSheetCaption)) {
    *(HWND*)found = window;
    return FALSE;
  }
  return TRUE;
}

// Looks at the windows of the calling thread alone, so a sheet of the same caption in another
// program is not taken. Null while there is none.
HWND OpenSheet() {
  HWND sheet = 0;
  EnumThreadWindows(GetCurrentThreadId(), FindSheet, (LPARAM)&sheet);
  return sheet;
}

void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD) {
  TSheetRun* run = CurrentRun();
  if (!run || run->ran) return;
  HWND sheet = OpenSheet();
  if (!sheet) {
    // After 60 seconds without a sheet the timer gives up and ran stays false, which RunSheet
    // reports once the call returns. The unsigned difference stays right when the tick count
    // wraps.
    if (GetTickCount() - run->started > 60000) KillTimer(0, timer);
    return;
  }
  KillTimer(0, timer);
  run->ran = true;
  run->script(sheet);
  // A script that leaves the sheet open has it cancelled.
  if (IsWindow(sheet) && IsWindowVisible(sheet)) PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
}


// Runs NCSelectChannel through select; script gets the sheet once it is up.
NCHANNEL RunSheet(TSelectSheet select, unsigned flags, const char* text, std::function<void(HWND)> script,
                  bool* ran = 0) {
  TSheetRun run;
  run.script = script;
  run.started = GetTickCount();
  // The record lives on this stack frame. That works because select returns after the sheet has
  // closed, and the pointer is cleared before the frame goes.
  CurrentRun() = &run;
  TBoxWatchdog watchdog("the sheet");
  // With no window given, the timer belongs to the thread and Windows picks its id, which is
  // needed to kill it. Its ticks arrive when the loop inside select dispatches them.
  UINT_PTR timer = SetTimer(0, 0, 20, Tick);
  NCHANNEL channel = select(0, flags, text);
  // Tick kills the timer before running the script; this covers a call that came back without one.
  if (!run.ran) KillTimer(0, timer);
  CurrentRun() = 0;
  if (ran) *ran = run.ran;
  EXPECT_TRUE(run.ran) << "the sheet never came up";
  return channel;
}

TSelectSheet Select() { return (TSelectSheet)nc::Proc("NCSelectChannel"); }

// ------------------------------------------------------------- the pages

struct TPageFind {
  int item;
  HWND page;
};

// GetDlgItem looks at direct children, while the enumeration visits all descendants of the sheet.
// The window found is therefore the immediate parent of the control, which is the page and not the
// sheet.
BOOL CALLBACK FindPage(HWND child, LPARAM arg) {
  TPageFind* find = (TPageFind*)arg;
  if (GetDlgItem(child, find->item)) {
    find->page = child;
    return FALSE;
  }
  return TRUE;
}

// The page holding the item: 317 the local list, 312 the network tree.
HWND PageWith(HWND sheet, int item) {
  // Stays null when no page holds the item, and the tests use that to tell that a page is missing.
  TPageFind find = {item, 0};
  EnumChildWindows(sheet, FindPage, (LPARAM)&find);
  return find.page;
}

HWND LocalList(HWND sheet) { return GetDlgItem(PageWith(sheet, 317), 317); }

// The row travels in the message's wParam and the column in iSubItem, with 0 for the item's own
// label. Text beyond 511 characters is cut.
std::string Cell(HWND list, int row, int column) {
  char text[512] = "";
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
  return text;
}

// Gives the first exact match counted from the top, or -1. The index is also the position shown,
// so 0 means the entry is on top.
int RowOf(HWND list, const std::string& name) {
  int rows = (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  for (int i = 0; i < rows; ++i)
    if (Cell(list, i, 0) == name) return i;
  return -1;
}

// Item -1 addresses every row, so the first message clears the old selection and the second marks
// the one wanted. Pass a row that exists: the -1 RowOf gives for a missing name would select all
// of them.
void SelectRow(HWND list, int row) {
  LVITEMA state = {};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)&state);
}

// Sent and not posted, so the handler has finished when this returns and the script can check its
// effect on the next line.
void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

std::string Text(HWND window) {
  char text[4096] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Asks for the size first and then fills a buffer of that size. Size 0 becomes "<absent>", which
// keeps a missing property apart from an empty one, and c_str() drops the terminator and anything
// after it. The getter is a parameter so that a channel from a module copy can be read through
// that same copy.
std::string Prop(TGetProp get, NCHANNEL channel, const GUID& guid, unsigned index) {
  unsigned size = get(channel, &guid, index, 0, 0);
  if (!size) return "<absent>";
  std::string text(size, '\0');
  get(channel, &guid, index, &text[0], size);
  return text.c_str();
}

std::string Prop(NCHANNEL channel, const GUID& guid, unsigned index) {
  return Prop((TGetProp)nc::Proc("NCGetProp"), channel, guid, index);
}

// The export takes a writable char*, so it gets a copy and the caller's path stays as it was.
bool Reserved(const std::string& path) {
  std::string identifier = path;
  return nc::NCIsChannelReserved(&identifier[0]) == 1;
}

// Returns nothing because ASSERT_TRUE needs a void function. A failure here leaves this helper but
// not the test that called it.
void SetModified(const std::string& path, WORD year) {
  TPropList* list = ReadChannelFile(path);
  ASSERT_TRUE(list) << path;
  SYSTEMTIME time = {};
  time.wYear = year;
  time.wMonth = 3;
  time.wDay = 1;
  list->Set(&GUID_NC_MODIFIED_TIME, 0, &time, sizeof time);
  ASSERT_TRUE(list->Write(path.c_str(), 0));
  delete list;
}

// Gives 0 when the file cannot be read, a year that no range check in the tests accepts.
WORD ModifiedYear(const std::string& path) {
  SYSTEMTIME time = {};
  if (TPropList* list = ReadChannelFile(path)) {
    list->Get(&GUID_NC_MODIFIED_TIME, 0, &time, sizeof time);
    delete list;
  }
  return time.wYear;
}

WORD ThisYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

// A channel directory with a.chn "Alpha" (last changed in 2020) and
// b.chn "Bravo", no state files, no directory server of the user.
struct TChannels {
  // Must stay ahead of a and b: members are initialised in the order of declaration, and both
  // paths are built from dir.
  TChannelDirectory dir{"targetman"};
  std::string a = dir.Path("a.chn"), b = dir.Path("b.chn");
  TChannels() {
    WriteChannelFile(a, "Alpha");
    WriteChannelFile(b, "Bravo");
    SetModified(a, 2020);
    RegDeleteValueAt(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit\\Network\\Server", 0);
  }
  std::string ListState() const { return StateFile("ListD"); }
  std::string TreeState() const { return StateFile("TreeD"); }
  std::string StateFile(const char* stem) const {
    char tag[16] = "";
    const char* key = "Software\\Norvalis\\Orvel Kit\\UserTag";
    // A missing or empty tag is stored as "1", so later calls give the same name: "ListD" with tag
    // "1" becomes ListD1.cnf in the channel directory.
    if (!RegReadValue(HKEY_CURRENT_USER, key, 0, tag, sizeof tag) || !tag[0]) {
      RegWriteValue(HKEY_CURRENT_USER, key, 0, "1", REG_SZ);
      strcpy(tag, "1");
    }
    return dir.Path(std::string(stem) + tag + ".cnf");
  }
};

}  // namespace

// ------------------------------------------------------------------ tests

TEST(TargetManager, OpensALocalChannelStampsItAndReservesIt) {
  TChannels channels;
  TSelectSheet select = Select();
  ASSERT_TRUE(select);
  WORD yearBefore = ThisYear();
  NCHANNEL channel = RunSheet(select, 0, 0, [&](HWND sheet) {
    EXPECT_EQ(kSheetCaption, Text(sheet));
    // No server and no repositories: only "My Channels".
    EXPECT_TRUE(PageWith(sheet, 317));
    EXPECT_FALSE(PageWith(sheet, 312));
    EXPECT_EQ("Open", Text(GetDlgItem(sheet, IDOK)));
    HWND list = LocalList(sheet);
    // The rows may come in while messages are handled, so the script keeps the loop going until
    // the one it needs is there.
    PumpUntil([&] { return RowOf(list, "Alpha") >= 0; }, 60000);
    // A fatal failure leaves the script and not the test. Tick then cancels the sheet, no channel
    // comes back, and the assertion after RunSheet ends the test.
    ASSERT_GE(RowOf(list, "Alpha"), 0);
    SelectRow(list, RowOf(list, "Alpha"));
    PumpPending();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDOK)));
    // Item 308 is the button that opens the properties of the selected channel.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 308)));
    Command(sheet, IDOK);
  });
  ASSERT_TRUE(channel != 0) << nc::NCGetLastError(0);
  EXPECT_EQ("Alpha", Prop(channel, GUID_NC_NAME, 0));
  EXPECT_EQ(channels.a, Prop(channel, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  EXPECT_EQ(1, nc::NCIsChannelSelected(channel));
  // Flags 0 ask for a reservation; NCSEL_NORESERVE would leave the file free. The deselect at the
  // end must give it up again.
  EXPECT_TRUE(Reserved(channels.a));
  // The year of the stamp is the one the sheet ran in, New Year or not.
  WORD stamped = ModifiedYear(channels.a);
  EXPECT_TRUE(stamped >= yearBefore && stamped <= ThisYear()) << stamped << ": Open writes the time of use into the file";
  // The state file: the current form, the local page's kind, Alpha on top
  // of this test's channels (other programs of the shared prefix may add
  // theirs to the same user's file at any time).
  TListState state;
  ASSERT_EQ(0, ReadListState(channels.ListState().c_str(), state));
  EXPECT_EQ(1, state.kind);
  // The trailing backslash is kept, so a neighbouring folder whose name merely begins the same
  // does not count as ours.
  const std::string folder = channels.a.substr(0, channels.a.find_last_of('\\') + 1);
  std::vector<std::string> ours;
  for (const auto& entry : state.entries)
    if (std::string(entry.path).compare(0, folder.size(), folder) == 0) ours.push_back(entry.path);
  ASSERT_FALSE(ours.empty());
  EXPECT_EQ(channels.a, ours[0]);
  EXPECT_EQ(1, nc::NCDeselectChannel(channel));
  EXPECT_FALSE(Reserved(channels.a));
}

TEST(TargetManager, CancelGivesNoChannelAndKeepsTheStoredEntries) {
  TChannels channels;
  TSelectSheet select = Select();
  ASSERT_TRUE(select);
  // Without a state file Cancel makes none.
  DeleteFileA(channels.ListState().c_str());
  NCHANNEL channel = RunSheet(select, 0, 0, [&](HWND sheet) { Command(sheet, IDCANCEL); });
  EXPECT_TRUE(channel == 0);
  // Cancel is no failure: the null channel comes with error 0, unlike the refusal of a channel in
  // use.
  EXPECT_EQ(0u, nc::NCGetLastError(0));
  EXPECT_FALSE(FileExists(channels.ListState()));
  EXPECT_FALSE(Reserved(channels.a));

  // With one, its view records are written and its entries stay.
  TListState stored;
  stored.kind = 1;
  // Starts at 0, so the 1 read back at the end comes from the tree view command in the script.
  stored.treeCheck = 0;
  stored.AddEntry(channels.b.c_str(), true);
  ASSERT_EQ(0, WriteListState(channels.ListState().c_str(), stored));
  channel = RunSheet(select, 0, 0, [&](HWND sheet) {
    Command(PageWith(sheet, 317), 322);  // the tree view
    Command(sheet, IDCANCEL);
  });
  EXPECT_TRUE(channel == 0);
  TListState after;
  ASSERT_EQ(0, ReadListState(channels.ListState().c_str(), after));
  // One entry, although the directory holds two channel files: cancelling adds nothing to the
  // stored list.
  ASSERT_EQ(1u, after.entries.size());
  EXPECT_STREQ(channels.b.c_str(), after.entries[0].path);
  EXPECT_EQ(1u, after.entries[0].favourite);
  EXPECT_EQ(1, after.treeCheck);
}

TEST(TargetManager, AChannelTakenWhileTheSheetRunsIsRefused) {
  TChannels channels;
  TSelectSheet select = Select();
  ASSERT_TRUE(select);
  // Declared outside the script because the rival holder has to outlive the sheet; the test
  // releases it at the end.
  NCHANNEL other = 0;
  NCHANNEL channel = RunSheet(select, 0, 0, [&](HWND sheet) {
    HWND list = LocalList(sheet);
    PumpUntil([&] { return RowOf(list, "Bravo") >= 0; }, 60000);
    SelectRow(list, RowOf(list, "Bravo"));
    PumpPending();
    // Someone takes the channel before the user presses Open.
    std::string identifier = channels.b;
    other = nc::NCSelectChannelDirectly(&identifier[0], 0);
    EXPECT_TRUE(other != 0) << nc::NCGetLastError(0);
    Command(sheet, IDOK);
  });
  EXPECT_TRUE(channel == 0);
  // Read ahead of the other calls into the module, which might replace the last error.
  EXPECT_EQ((DWORD)NCERR_IN_USE, nc::NCGetLastError(0));
  ASSERT_TRUE(other != 0);
  EXPECT_TRUE(Reserved(channels.b)) << "the holder keeps it";
  EXPECT_EQ(1, nc::NCDeselectChannel(other));
  EXPECT_FALSE(Reserved(channels.b));
}

TEST(TargetManager, PropertiesOfOneChannelDoNotGoIntoTheNextOneOpened) {
  TChannels channels;
  TSelectSheet select = Select();
  ASSERT_TRUE(select);
  DialogAnswerer answers({}, 295, "Channel Properties");
  NCHANNEL channel = RunSheet(select, 0, 0, [&](HWND sheet) {
    HWND list = LocalList(sheet);
    PumpUntil([&] { return RowOf(list, "Bravo") >= 0; }, 60000);
    SelectRow(list, RowOf(list, "Alpha"));
    PumpPending();
    // Comes back after the property sheet has been answered, so the count can be checked at once.
    Command(sheet, 308);
    EXPECT_EQ(1u, answers.Used()) << "the property sheet of Alpha";
    // The selection moves on while the sheet stays open. Anything kept from Alpha's properties
    // would show up below in Bravo's name or file name.
    SelectRow(list, RowOf(list, "Bravo"));
    PumpPending();
    Command(sheet, IDOK);
  });
  ASSERT_TRUE(channel != 0) << nc::NCGetLastError(0);
  EXPECT_EQ("Bravo", Prop(channel, GUID_NC_NAME, 0));
  EXPECT_EQ(channels.b, Prop(channel, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  EXPECT_EQ(1, nc::NCDeselectChannel(channel));
  // The file is read as well as the channel, because opening writes to it and could carry a wrong
  // name to disk.
  TPropList* stored = ReadChannelFile(channels.b);
  ASSERT_TRUE(stored);
  EXPECT_EQ("Bravo", TextOf(*stored, GUID_NC_NAME, 0));
  delete stored;
}

TEST(TargetManager, CaptionAndOpenButtonFollowTheCaller) {
  TChannels channels;
  TSelectSheet select = Select();
  ASSERT_TRUE(select);
  // Too long for the caption: the row expects the plain caption and no shortened title. The string
  // must outlive the table, which holds just its pointer.
  const std::string longTitle(2100, 'x');
  struct Row {
    const char* title;
    unsigned flags;
    std::string caption;
    // The "OK" row sets NCSEL_NORESERVE and 2 together, so the table does not tell which of the
    // two changes the button.
    std::string open;
  } rows[] = {
      {0, 0, kSheetCaption, "Open"},
      {"Site A", 0, "Site A - Roredi Dizoder", "Open"},
      {longTitle.c_str(), NCSEL_NORESERVE | 2, kSheetCaption, "OK"},
  };
  for (const Row& row : rows) {
    // Copied out by the script, since the windows are gone by the time the texts are compared.
    std::string caption, open;
    NCHANNEL channel = RunSheet(select, row.flags, row.title, [&](HWND sheet) {
      caption = Text(sheet);
      open = Text(GetDlgItem(sheet, IDOK));
      Command(sheet, IDCANCEL);
    });
    EXPECT_TRUE(channel == 0);
    EXPECT_EQ(row.caption, caption) << (row.title ? strlen(row.title) : 0);
    EXPECT_EQ(row.open, open) << row.flags;
  }
}

TEST(TargetManager, ANewChannelOfTheLocalPageIsOpened) {
  TChannels channels;
  WriteChannelFile(channels.dir.Path("default.chn"), "Defaults");
  TSelectSheet select = Select();
  ASSERT_TRUE(select);
  // The property sheet of the new channel is confirmed as it opens.
  DialogAnswerer answers({}, 294, "Channel Properties");
  const std::string made = channels.dir.Path("New Channel.chn");
  NCHANNEL channel = RunSheet(select, 0, 0, [&](HWND sheet) {
    HWND page = PageWith(sheet, 317);
    HWND list = LocalList(sheet);
    // Waits for the existing rows first, so that the new entry's place on top is measured against
    // a filled list.
    PumpUntil([&] { return RowOf(list, "Alpha") >= 0; }, 60000);
    // This command goes to the page, while the property and Open commands go to the sheet itself.
    Command(page, 326);
    EXPECT_EQ(1u, answers.Used());
    EXPECT_TRUE(FileExists(made));
    EXPECT_EQ(0, RowOf(list, "New Channel")) << "a new entry goes on top";
    // The script selects no row here, so an enabled button shows that the new entry became the
    // selection by itself.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDOK)));
    Command(sheet, IDOK);
  });
  ASSERT_TRUE(channel != 0) << nc::NCGetLastError(0);
  EXPECT_EQ("New Channel", Prop(channel, GUID_NC_NAME, 0));
  EXPECT_EQ(made, Prop(channel, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  // For a local channel the identifier is the bare path, without the name and server fields that a
  // directory channel adds after semicolons.
  EXPECT_EQ(made, Prop(channel, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID));
  // The defaults' protocol data, not their identity.
  EXPECT_EQ("telnet.host=\"h\",telnet.port=\"23\"", Prop(channel, GUID_NC_PROTOCOL_DATA, 0));
  EXPECT_TRUE(Reserved(made));
  EXPECT_EQ(1, nc::NCDeselectChannel(channel));
  // default.chn itself was not written over.
  TPropList* defaults = ReadChannelFile(channels.dir.Path("default.chn"));
  ASSERT_TRUE(defaults);
  EXPECT_EQ("Defaults", TextOf(*defaults, GUID_NC_NAME, 0));
  delete defaults;
}

namespace {


HWND NetTree(HWND sheet) { return GetDlgItem(PageWith(sheet, 312), 312); }

std::string ItemText(HWND tree, HTREEITEM item) {
  char text[512] = "";
  TVITEMA data = {};
  data.mask = TVIF_TEXT | TVIF_HANDLE;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = sizeof text;
  SendMessageA(tree, TVM_GETITEMA, 0, (LPARAM)&data);
  return text;
}

// Walks the tree depth first, each node before its children, and gives the first match or 0. The
// item passed as under is not compared. It sees just the nodes already inserted, so a branch
// filled on opening has to be opened first.
HTREEITEM FindItem(HWND tree, HTREEITEM under, const std::string& text) {
  for (HTREEITEM child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)under); child;
       child = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)child)) {
    if (ItemText(tree, child) == text) return child;
    if (HTREEITEM found = FindItem(tree, child, text)) return found;
  }
  return 0;
}

}  // namespace

TEST(TargetManager, AChannelOfALocalRepositoryIsCopiedIntoTheChannelDirectory) {
  TChannels channels;
  // Removes an earlier list state, so the kind read at the end was written by this run.
  DeleteFileA(channels.ListState().c_str());
  std::string source = NewFolder("nctargetman_repo");
  ASSERT_TRUE(WriteChannelFile(source + "\\far.chn", "Faraway"));
  TModuleCopy copy("DIRECTORY = " + source + "\r\n", "nctargetman");
  TStartup startup = copy.Bind<TStartup>("NCStartup");
  TShutDown shutDown = copy.Bind<TShutDown>("NCShutDown");
  TSelectSheet select = copy.Bind<TSelectSheet>("NCSelectChannel");
  TDeselect deselect = copy.Bind<TDeselect>("NCDeselectChannel");
  TGetProp getProp = copy.Bind<TGetProp>("NCGetProp");
  ASSERT_TRUE(startup && shutDown && select && deselect && getProp);
  ASSERT_EQ(1, startup(NC_VERSION, 0));
  // Filled in by the script and checked after it, so a script that stops early still leaves a
  // clear report of how far it got.
  bool pages = false, found = false;
  NCHANNEL channel = RunSheet(select, 0, 0, [&](HWND sheet) {
    pages = PageWith(sheet, 312) && PageWith(sheet, 317);
    HWND tree = NetTree(sheet);
    HTREEITEM root = (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    ASSERT_TRUE(root);
    // Opened as from the keyboard, which the page hears every time.
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)root);
    // The key acts on the item with the caret, which is why the root is selected first.
    SendMessageA(tree, WM_KEYDOWN, VK_ADD, 0);
    HTREEITEM item = 0;
    // The search starts anew on each pass and keeps the handle it finds, so item is the node to
    // select afterwards, or 0 after the timeout.
    PumpUntil([&] { return (item = FindItem(tree, root, "Faraway")) != 0; }, 60000);
    found = item != 0;
    ASSERT_TRUE(item);
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item);
    PumpPending();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDOK)));
    Command(sheet, IDOK);
  });
  EXPECT_TRUE(pages) << "a repository brings the Network page";
  EXPECT_TRUE(found);
  const std::string local = channels.dir.Path("far.chn");
  // A plain branch and no fatal assertion, so the state files are still checked and the module is
  // still shut down when no channel came.
  if (channel) {
    EXPECT_EQ("Faraway", Prop(getProp, channel, GUID_NC_NAME, 0));
    EXPECT_TRUE(FileExists(local)) << "the copy in the channel directory";
    // The source must still be there: the channel is copied and not moved.
    EXPECT_TRUE(FileExists(source + "\\far.chn"));
    EXPECT_EQ(1, deselect(channel));
  } else {
    ADD_FAILURE() << "no channel";
  }
  // The network page's state: the opened node is stored as selected.
  std::vector<TreeStateNode> nodes;
  ASSERT_EQ(0, ReadTreeState(channels.TreeState().c_str(), nodes));
  bool selected = false;
  for (const TreeStateNode& n : nodes)
    if (n.selected && !strcmp(n.name, "Faraway")) selected = true;
  EXPECT_TRUE(selected);
  TListState state;
  ASSERT_EQ(0, ReadListState(channels.ListState().c_str(), state));
  // Kind 0 stands for the Network page, where the local page stores 1.
  EXPECT_EQ(0, state.kind);
  EXPECT_EQ(1, shutDown());
}

// F1 without Shift opens the help file at the sheet's or the page's own
// topic at once, without a box that waits; with Shift the dialog's own
// handling runs instead.
TEST(TargetManager, F1OpensTheTopicOfTheSheetAndOfEachPage) {
  TChannels channels;
  // The folder needs no channels, since naming a repository is enough to bring up the Network page
  // that the table asks for.
  std::string source = NewFolder("nctargetman_help");
  TModuleCopy copy("DIRECTORY = " + source + "\r\n", "nctargetman_help");
  TStartup startup = copy.Bind<TStartup>("NCStartup");
  TShutDown shutDown = copy.Bind<TShutDown>("NCShutDown");
  TSelectSheet select = copy.Bind<TSelectSheet>("NCSelectChannel");
  ASSERT_TRUE(startup && shutDown && select);
  ASSERT_EQ(1, startup(NC_VERSION, 0));
  struct Row {
    const char* what;
    HWND window;
    ULONG_PTR topic;
  };
  std::vector<std::string> failures;
  RunSheet(select, 0, 0, [&](HWND sheet) {
    Row rows[] = {
        {"sheet", sheet, 258},
        {"My Channels page", PageWith(sheet, 317), 260},
        {"Network page", PageWith(sheet, 312), 259},
    };
    BYTE saved[256];
    GetKeyboardState(saved);
    for (const Row& row : rows) {
      if (!row.window) {
        failures.push_back(std::string(row.what) + ": not found");
        continue;
      }
      for (bool shift : {false, true}) {
        PumpPending();
        // The counter keeps running from one round to the next, so each round reads it again and
        // looks for a rise of exactly one.
        TPxHelpRequest before = {};
        PxLastHelp(&before);
        BYTE keys[256];
        memcpy(keys, saved, sizeof keys);
        // The high bit marks a key as held down. The message carries no Shift state, so it has to
        // be set in the thread's key table before sending.
        keys[VK_F1] = 0x80;
        // The general and both sided codes change together, so a handler sees the same Shift
        // whichever of them it asks for.
        keys[VK_SHIFT] = keys[VK_LSHIFT] = keys[VK_RSHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        // The context id is 0, so the topic has to come from the window that gets the message.
        HELPINFO info = {sizeof info, HELPINFO_WINDOW, 0, row.window, 0, {0, 0}};
        SendMessageA(row.window, WM_HELP, 0, (LPARAM)&info);
        SetKeyboardState(saved);
        TPxHelpRequest after = {};
        PxLastHelp(&after);
        std::string what = std::string(row.what) + (shift ? " Shift+F1" : " F1");
        // All three parts must hold. With Shift, just a request for this very topic counts as a
        // failure; an unmoved counter or another topic passes.
        bool asked = after.count == before.count + 1 && after.command == HELP_CONTEXT && after.data == row.topic;
        if (!shift) {
          if (!asked)
            failures.push_back(what + ": requests " + std::to_string(before.count) + " -> " +
                               std::to_string(after.count) + ", command " + std::to_string(after.command) +
                               ", topic " + std::to_string(after.data));
          else if (!strstr(after.file, "nameconf.hlp"))
            failures.push_back(what + ": file " + after.file);
        } else if (asked) {
          failures.push_back(what + ": opened the topic");
        }
      }
    }
    PumpPending();
    // FindWindowA gives one notice at a time, and DestroyWindow fails on a window of another
    // thread, so the loop has a fixed bound and does not wait for the last one to go.
    for (int i = 0; i < 10; ++i)
      if (HWND notice = FindWindowA(PX_HELPNOTICE_CLASS, 0)) DestroyWindow(notice);
    Command(sheet, IDCANCEL);
  });
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(1, shutDown());
}
