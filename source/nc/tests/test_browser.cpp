// The "My Channels" page run by the real module in its sheet, over a channel
// directory of the test's own, driven by messages from inside the sheet's
// loop; and the per-user state files read and written on disk.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "histstate.cpp"
#include "ncsheet_run.h"
#include "nctest_files.h"
#include "pxdesk.h"
#include "pxtest_answer.h"
#include "pxtest_peer.h"
#include "pxtest_wait.h"
#include "pxtest_watch.h"

namespace {

// Signature the module's entry is called with: the hook gets context back untouched, and chosen
// must point to a buffer for a whole path, which RunPage makes MAX_PATH long.
typedef int(WINAPI* TRunBrowser)(NCBROWSERHOOK hook, void* context, char* chosen);

// What RunPage hands through the module's void pointer. It lives on RunPage's stack, so it is
// valid only until the module's run returns.
struct TPageRun {
  std::function<void(HWND sheet, HWND page)> script;
  // Tells a page that never came up from one whose script found nothing wrong; without it a run
  // that skipped the script would pass.
  bool ran = false;
};

// Runs inside the sheet's loop. The flag is set before the script starts, so a script that leaves
// early through a failed ASSERT still counts as having run.
void CALLBACK RunScript(HWND sheet, HWND page, void* context) {
  TPageRun* run = (TPageRun*)context;
  run->ran = true;
  run->script(sheet, page);
}


// Runs the page; the script drives it. 1 when a channel was opened.
int RunPage(std::function<void(HWND, HWND)> script, std::string* chosen = 0) {
  // Looked up once, on the first call, and kept for the later ones. A missing entry gives -1,
  // distinct from the 0 and 1 of a real run.
  static TRunBrowser run = (TRunBrowser)nc::Proc("NCRunLocalBrowser");
  if (!run) return -1;
  TPageRun context;
  context.script = script;
  char path[MAX_PATH] = "";
  TBoxWatchdog watchdog("the page");
  // The path starts empty, so chosen comes back as "" when the module writes nothing to it.
  int result = run(RunScript, &context, path);
  if (chosen) *chosen = path;
  EXPECT_TRUE(context.ran) << "the sheet never came up";
  return result;
}

// Rewrites the file's property list with only the time changed. March at ten in the morning is far
// from the turn of the year, so the year the tests look for cannot shift with a time zone.
void SetModified(const std::string& path, WORD year, WORD day) {
  TPropList* list = ReadChannelFile(path);
  ASSERT_TRUE(list) << path;
  SYSTEMTIME time = {};
  time.wYear = year;
  time.wMonth = 3;
  time.wDay = day;
  time.wHour = 10;
  list->Set(&GUID_NC_MODIFIED_TIME, 0, &time, sizeof time);
  ASSERT_TRUE(list->Write(path.c_str(), 0));
  delete list;
}

// A file that cannot be read gives an all-zero time, so its year is 0 and fails the callers'
// comparisons with a real year.
SYSTEMTIME ModifiedOf(const std::string& path) {
  SYSTEMTIME time = {};
  if (TPropList* list = ReadChannelFile(path)) {
    list->Get(&GUID_NC_MODIFIED_TIME, 0, &time, sizeof time);
    delete list;
  }
  return time;
}

// A channel directory with channels in two levels of folders.
struct TChannels {
  TChannelDirectory dir{"browser"};
  std::string a, b, c;
  TChannels() {
    // The upper-case extension is deliberate test data: the page has to list this file just like
    // the lower-case ones.
    a = dir.Path("a.CHN");
    b = dir.Path("sub\\b.chn");
    c = dir.Path("sub\\deep\\c.chn");
    // The outer folder has to come first, since CreateDirectoryA makes one level only.
    CreateDirectoryA(dir.Path("sub").c_str(), 0);
    CreateDirectoryA(dir.Path("sub\\deep").c_str(), 0);
    // The years give a date order of Bravo, Charlie, Alpha, which differs from the order by name,
    // so a list sorted by the wrong column shows up.
    Place(a, "Alpha", 2020);
    Place(b, "Bravo", 2022);
    Place(c, "Charlie", 2021);
    // Lies beside the channels so that the tests can check it is left out: three rows are
    // expected, not four.
    WriteChannelFile(dir.Path("default.chn"), "Defaults");
  }
  // Each file enters the watched directory once, whole and with its time:
  // a second write would race with the naming module reading the first.
  static void Place(const std::string& path, const char* name, WORD year) {
    // The staged file is in the same folder as its target, so the move is a plain rename, and its
    // name does not end in the channel extension meanwhile.
    std::string staged = path + ".new";
    WriteChannelFile(staged, name, path.c_str());
    SetModified(staged, year, 1);
    // ASSERT_TRUE needs a function returning void, which a constructor is not; that is why this
    // step is a function of its own. A failure leaves only this call, and the constructor goes on
    // to the next file.
    ASSERT_TRUE(MoveFileExA(staged.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) << path;
  }
  // The user's "ListD" file in this directory.
  std::string StateFile() const {
    // The file name carries the user's tag from the registry: a tag of "1" gives ListD1.cnf. Page
    // and test must agree on the tag, so a missing or empty one is first written to the registry
    // as "1" and then used here too.
    char tag[16] = "";
    const char* key = "Software\\Norvalis\\Orvel Kit\\UserTag";
    if (!RegReadValue(HKEY_CURRENT_USER, key, 0, tag, sizeof tag) || !tag[0]) {
      RegWriteValue(HKEY_CURRENT_USER, key, 0, "1", REG_SZ);
      strcpy(tag, "1");
    }
    return dir.Path(std::string("ListD") + tag + ".cnf");
  }
};

HWND Tree(HWND page) { return GetDlgItem(page, 321); }
// Shown as far as the page goes: the sheet itself appears only once its
// queue is empty.
bool Shown(HWND view) { return (GetWindowLongA(view, GWL_STYLE) & WS_VISIBLE) != 0; }
HWND List(HWND page) { return GetDlgItem(page, 317); }

// The control fills a buffer in this process, so the message can carry a plain pointer. Text
// beyond 511 characters is cut off.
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

HTREEITEM Child(HWND tree, HTREEITEM item) {
  return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item);
}
HTREEITEM Next(HWND tree, HTREEITEM item) {
  return (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item);
}

// The tree below item as "text(child,child)".
std::string TreeShape(HWND tree, HTREEITEM item) {
  // Children are written in the order the control holds them, so a comparison checks sorting as
  // well as nesting. A leaf has no brackets, which makes an empty folder look the same as a
  // channel.
  std::string out = ItemText(tree, item);
  HTREEITEM child = Child(tree, item);
  if (!child) return out;
  out += "(";
  for (bool first = true; child; child = Next(tree, child), first = false)
    out += (first ? "" : ",") + TreeShape(tree, child);
  return out + ")";
}

// The first top-level item, under which the page hangs all folders and channels.
HTREEITEM DirectoryItem(HWND tree) { return Child(tree, TVI_ROOT); }

// The item under item whose text is text, depth first.
HTREEITEM FindItem(HWND tree, HTREEITEM under, const std::string& text) {
  // Compares whole texts and returns the first match, a child before its own descendants. The item
  // passed as under is not compared itself. A favourite's text ends in " [F]", so it is no longer
  // found by its bare name.
  for (HTREEITEM child = Child(tree, under); child; child = Next(tree, child)) {
    if (ItemText(tree, child) == text) return child;
    if (HTREEITEM found = FindItem(tree, child, text)) return found;
  }
  return 0;
}

// The row travels in the message's first parameter and the column in the structure. In this list
// column 0 is the name, 1 the date and 2 the favourite mark.
std::string Cell(HWND list, int row, int column) {
  char text[512] = "";
  LVITEMA item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, row, (LPARAM)&item);
  return text;
}

int Rows(HWND list) { return (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); }

// Top to bottom as shown, so comparing with a vector checks the sort order too.
std::vector<std::string> Names(HWND list) {
  std::vector<std::string> names;
  for (int i = 0; i < Rows(list); ++i) names.push_back(Cell(list, i, 0));
  return names;
}

// The search begins after row -1, that is at the first row, and gives -1 when nothing is selected.
int SelectedRow(HWND list) { return (int)SendMessageA(list, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED); }

// Index -1 addresses all rows, so the first message clears the old selection and the second leaves
// exactly one row selected. The row must exist: a -1 from RowOf would select the whole list.
void SelectRow(HWND list, int row) {
  LVITEMA state = {};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&state);
  state.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(list, LVM_SETITEMSTATE, row, (LPARAM)&state);
}

// Matches the name column exactly and gives -1 for an absent name. The index holds only until the
// next sort, deletion or insertion, so the tests look it up right before use.
int RowOf(HWND list, const std::string& name) {
  for (int i = 0; i < Rows(list); ++i)
    if (Cell(list, i, 0) == name) return i;
  return -1;
}

// Sent, not posted, so the page has handled the command when this returns. The menu texts further
// down name the numbers: 316 deletes, 322 and 323 show the tree and the list, 325 and 326 make a
// folder and a channel, 335 toggles the favourite.
void Command(HWND window, int id) { SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void Select(HWND tree, HTREEITEM item) { SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)item); }

// True for folders as well as files, since only the attributes' presence is tested.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it will overwrite;
// memcpy puts it there whatever the handle's size. TRUE asks for the label's rectangle only, so
// the point lies on the text. The result is in the tree's client coordinates and needs an item
// that is scrolled into view.
POINT Centre(HWND tree, HTREEITEM item) {
  RECT r = {};
  memcpy(&r, &item, sizeof item);
  SendMessageA(tree, TVM_GETITEMRECT, TRUE, (LPARAM)&r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A drag of item to target as the mouse would make it: the tree's drag
// notification, a move and a release over the target.
void Drag(HWND page, HTREEITEM item, HTREEITEM target) {
  // Both items are scrolled into view because Centre needs their rectangles. The target goes last,
  // since the release has to hit it.
  HWND tree = Tree(page);
  SendMessageA(tree, TVM_ENSUREVISIBLE, 0, (LPARAM)item);
  SendMessageA(tree, TVM_ENSUREVISIBLE, 0, (LPARAM)target);
  NMTREEVIEWA info = {};
  info.hdr.hwndFrom = tree;
  info.hdr.idFrom = 321;
  info.hdr.code = TVN_BEGINDRAGA;
  info.itemNew.hItem = item;
  info.itemNew.mask = TVIF_HANDLE;
  info.ptDrag = Centre(tree, item);
  // The notification goes straight to the page, filled in as the control would do it, because no
  // real button press takes place.
  SendMessageA(page, WM_NOTIFY, 321, (LPARAM)&info);
  // Measured only after the page has handled the start of the drag, so that any change this made
  // to the tree's layout is taken into account.
  POINT to = Centre(tree, target);
  SendMessageA(tree, WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y));
  SendMessageA(tree, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

// Builds a state file record by record with numbers of the test's choosing, so that older layouts
// and odd values can be set up without the code under test writing them.
void WriteDesk(const std::string& file, const std::vector<std::pair<int, std::string>>& records) {
  TDeskTop desk("CNF", "---", 256);
  // Data and size are passed because the values hold zero bytes, at which a C string would end.
  for (const auto& record : records) desk.Put(record.first, record.second.data(), (unsigned)record.second.size());
  ASSERT_EQ(0, desk.Write(file.c_str()));
}

// The four raw bytes as they lie in memory: 51 becomes 33 00 00 00 in hexadecimal. The length has
// to be given, or the string would stop at the first zero.
std::string Int(DWORD value) { return std::string((const char*)&value, 4); }

// One entry record as the file holds it, the whole fixed-size structure. It is zeroed first so
// that the bytes after the path are defined, and the path has to fit the field.
std::string StoredEntry(const std::string& path, DWORD favourite) {
  ListStateEntry entry = {};
  strcpy(entry.path, path.c_str());
  entry.favourite = favourite;
  return std::string((const char*)&entry, sizeof entry);
}

// ---------------------------------------------------------------- filling

TEST(Browser, ListsTheDirectoryAsTreeAndListWithoutTheDefaults) {
  TChannels channels;
  // Without a state file the page starts from its defaults: the tree in front, newest first, no
  // favourites.
  DeleteFileA(channels.StateFile().c_str());
  // The root item shows only the last part of the directory's path, so everything up to the last
  // backslash is cut off.
  std::string leaf = channels.dir.Folder().substr(channels.dir.Folder().find_last_of('\\') + 1);
  RunPage([&](HWND sheet, HWND page) {
    // Folders come before channels on each level: sub before Alpha, and inside sub the folder deep
    // before Bravo. The defaults file must not appear.
    EXPECT_EQ(leaf + "(sub(deep(Charlie),Bravo),Alpha)", TreeShape(Tree(page), DirectoryItem(Tree(page))));
    EXPECT_TRUE(Shown(Tree(page)));
    // Newest first; the date column shows a date and a time.
    EXPECT_EQ((std::vector<std::string>{"Bravo", "Charlie", "Alpha"}), Names(List(page)));
    EXPECT_NE(std::string::npos, Cell(List(page), 0, 1).find("2022")) << Cell(List(page), 0, 1);
    EXPECT_EQ("", Cell(List(page), 0, 2));
    // Nothing is selected yet: neither Delete nor Open.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 316)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDOK)));
    // The list is filled and can be selected in even while the tree is the view in front.
    SelectRow(List(page), RowOf(List(page), "Alpha"));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 316)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, IDOK)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(sheet, 308)));
    // The list shown: its selection stays, the tree hides.
    Command(page, 323);
    EXPECT_TRUE(Shown(List(page)));
    EXPECT_FALSE(Shown(Tree(page)));
    EXPECT_EQ(RowOf(List(page), "Alpha"), SelectedRow(List(page)));
  });
}

TEST(Browser, StoredFavouritesMatchByFileNameInTheChannelDirectoryOnly) {
  TChannels channels;
  // Stored under another directory: a.CHN is matched there by name, b.chn
  // lives in a subfolder and is not.
  WriteDesk(channels.StateFile(), {{1, Int(51)},
                                   {3, Int(1)},
                                   {4, StoredEntry("D:\\ch\\sub\\a.CHN", 1)},
                                   {5, StoredEntry("D:\\ch\\b.chn", 1)},
                                   {32769, Int(0)}});
  RunPage([&](HWND, HWND page) {
    // The stored view may not be in front yet when the hook is called, so messages are pumped
    // until it is, for at most ten seconds.
    PumpUntil([&] { return Shown(List(page)) != 0; }, 10000);
    EXPECT_TRUE(Shown(List(page))) << "check state 0 starts in the list";
    int a = RowOf(List(page), "Alpha"), b = RowOf(List(page), "Bravo");
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ("F", Cell(List(page), a, 2));
    EXPECT_EQ("", Cell(List(page), b, 2));
    // The tree shows the mark as part of the label, where the list has a column for it.
    EXPECT_TRUE(FindItem(Tree(page), TVI_ROOT, "Alpha [F]"));
    // The favourite toggles off and on.
    SelectRow(List(page), b);
    Command(page, 335);
    EXPECT_EQ("F", Cell(List(page), b, 2));
    EXPECT_TRUE(FindItem(Tree(page), TVI_ROOT, "Bravo [F]"));
  });
}

TEST(Browser, CheckStatesOtherThanZeroOrOneStartInTheTree) {
  TChannels channels;
  // Stored 0 means the list; 1 and a value outside the two, here 7, both mean the tree.
  struct Row {
    DWORD stored;
    bool tree;
  } rows[] = {{0, false}, {1, true}, {7, true}};
  for (const Row& row : rows) {
    // Written anew for each run, because closing the page updates the view records of an existing
    // state file and would replace the value under test.
    WriteDesk(channels.StateFile(), {{1, Int(51)}, {3, Int(1)}, {32769, Int(row.stored)}});
    RunPage([&](HWND, HWND page) {
      PumpPending();
      EXPECT_EQ(row.tree, Shown(Tree(page)) != 0) << "stored " << row.stored;
      // Checked as well as the tree, so that a page showing both views or neither fails.
      EXPECT_EQ(!row.tree, Shown(List(page)) != 0) << "stored " << row.stored;
    });
  }
}

// ---------------------------------------------------------------- delete

TEST(Browser, DeletesChannelsAndSelectsTheNextOrTheLast) {
  TChannels channels;
  DeleteFileA(channels.StateFile().c_str());
  RunPage([&](HWND, HWND page) {
    Command(page, 323);
    HWND list = List(page);
    // No: nothing goes.
    {
      // The inner block ends this answerer before the next one for the same title is made, so each
      // counts only its own boxes.
      DialogAnswerer no({{IDNO, ""}}, IDNO, "Confirm Channel Delete");
      SelectRow(list, RowOf(list, "Alpha"));
      Command(page, 316);
      EXPECT_EQ(1u, no.Used());
    }
    EXPECT_TRUE(Exists(channels.a));
    // Refusing the confirmation must leave the list as it was, not just the file.
    EXPECT_EQ(3, Rows(list));
    DialogAnswerer yes({}, IDYES, "Confirm Channel Delete");
    // The last row: the new last is selected.
    std::string rows;
    // Collected before the check so that a failure prints the order together with the dates that
    // caused it.
    for (int i = 0; i < Rows(list); ++i) rows += " | " + Cell(list, i, 0) + " " + Cell(list, i, 1);
    // The steps below use fixed row numbers and hold only if Bravo, Charlie and Alpha are rows 0,
    // 1 and 2.
    ASSERT_EQ(2, RowOf(list, "Alpha")) << "newest first:" << rows;
    SelectRow(list, 2);
    Command(page, 316);
    EXPECT_FALSE(Exists(channels.a));
    EXPECT_EQ((std::vector<std::string>{"Bravo", "Charlie"}), Names(list));
    // Row 2 of three went, so the last row is now 1, which is Charlie.
    EXPECT_EQ(1, SelectedRow(list));
    EXPECT_FALSE(FindItem(Tree(page), TVI_ROOT, "Alpha"));
    // The first row: the one after it moves up and is selected.
    SelectRow(list, 0);
    Command(page, 316);
    EXPECT_FALSE(Exists(channels.b));
    // Bravo was row 0; Charlie moves up from row 1 into its place and takes the selection.
    EXPECT_EQ(0, SelectedRow(list));
    // The only one: no selection remains.
    Command(page, 316);
    // Charlie was not selected by the test. Its deletion also proves that the selection left by
    // the previous one is the one the command works on.
    EXPECT_FALSE(Exists(channels.c));
    EXPECT_EQ(0, Rows(list));
    EXPECT_EQ(-1, SelectedRow(list));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 316)));
    // One confirmation each for Alpha, Bravo and Charlie, so no deletion went through unasked or
    // asked twice.
    EXPECT_EQ(3u, yes.Used());
  });
}

TEST(Browser, DeletesOnlyEmptyFolders) {
  TChannels channels;
  // Made before the page runs, so that it is already there when the tree is filled.
  CreateDirectoryA(channels.dir.Path("empty").c_str(), 0);
  RunPage([&](HWND, HWND page) {
    HWND tree = Tree(page);
    Command(page, 322);
    HTREEITEM sub = FindItem(tree, TVI_ROOT, "sub");
    ASSERT_TRUE(sub);
    Select(tree, sub);
    {
      DialogAnswerer warned({}, IDOK, "Tellarc - Warning");
      Command(page, 316);
      // An ASSERT, because the next line reads the first box's text and needs one to exist.
      ASSERT_EQ(1u, warned.Used());
      EXPECT_NE(std::string::npos, warned.Texts()[0].find("Folder is not empty"));
    }
    EXPECT_TRUE(Exists(channels.dir.Path("sub")));
    HTREEITEM empty = FindItem(tree, TVI_ROOT, "empty");
    ASSERT_TRUE(empty);
    Select(tree, empty);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 316)));
    DialogAnswerer yes({}, IDYES, "Confirm Folder Delete");
    Command(page, 316);
    EXPECT_EQ(1u, yes.Used());
    EXPECT_FALSE(Exists(channels.dir.Path("empty")));
    EXPECT_FALSE(FindItem(tree, TVI_ROOT, "empty"));
    // The channel directory itself is never offered.
    Select(tree, DirectoryItem(tree));
    // The root is selectable like any folder, but the button must stay disabled for it.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 316)));
  });
}

TEST(Browser, AChannelInUseCannotBeOpenedDeletedOrRenamed) {
  TChannels channels;
  // A copy, because the call takes a writable string and channels.a is still needed below.
  std::string identifier = channels.a;
  NCHANNEL held = nc::NCSelectChannelDirectly(&identifier[0], 0);
  ASSERT_TRUE(held);
  std::string chosen;
  int result = RunPage(
      [&](HWND sheet, HWND page) {
        HWND list = List(page);
        SelectRow(list, RowOf(list, "Alpha"));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 316)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(sheet, IDOK)));
        // Were a confirmation to appear, it would be answered with yes and counted instead of
        // blocking the run, and the file would be gone. The count of zero further down shows that
        // none came up.
        DialogAnswerer boxes({}, IDYES, "Confirm Channel Delete");
        // Sent to the page directly, past the disabled button, so the command itself has to
        // refuse.
        Command(page, 316);
        HWND tree = Tree(page);
        HTREEITEM item = FindItem(tree, TVI_ROOT, "Alpha");
        ASSERT_TRUE(item);
        // The message returns the edit control, so null means that the page turned the edit down.
        EXPECT_FALSE(SendMessageA(tree, TVM_EDITLABELA, 0, (LPARAM)item));
        // Open leaves the sheet up.
        Command(sheet, IDOK);
        // Gives a close that was merely posted the chance to happen before the sheet is looked
        // for.
        PumpPending();
        EXPECT_TRUE(IsWindow(sheet));
        EXPECT_EQ(0u, boxes.Used());
      },
      &chosen);
  EXPECT_EQ(0, result);
  EXPECT_TRUE(Exists(channels.a));
  // Released only after the run, as the channel has to be in use for as long as the page is up.
  nc::NCDeselectChannel(held);
}

// ------------------------------------------------------------ context menus

// The menu shown by the views' own TrackPopupMenu, read from inside its loop:
// each item as its text and identifier, "~" before a grayed one, "*" before
// a checked one, "-" for a separator, a submenu's items in brackets. Then
// the menu is left, or the item of the key `choose` is picked.
struct TMenuShot {
  std::string text;
  // The letter underlined in the wanted item, or 0 to close the menu without a choice.
  char choose = 0;
  // Set by the timer on its first sight of the menu, so that one menu is read once.
  bool seen = false;
};
// A timer procedure gets no context of the caller's, so the shot is reached through this pointer.
// It is set only while RightClickMenu runs, since it points to a local variable there.
TMenuShot* menuShot;

std::string DescribeMenu(HMENU menu) {
  std::string out;
  int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    char text[256] = "";
    // Built anew for each item: GetMenuItemInfoA overwrites cch with the length it found, and a
    // shorter leftover would cut the next item's text.
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    // TRUE asks by position, which also reaches separators and submenus that have no identifier of
    // their own worth asking for.
    GetMenuItemInfoA(menu, i, TRUE, &info);
    if (i) out += "|";
    if (info.fType & MFT_SEPARATOR) {
      out += "-";
      continue;
    }
    // Grayed comes before checked, so an item that is both reads "~*text=id".
    if (info.fState & MFS_GRAYED) out += "~";
    if (info.fState & MFS_CHECKED) out += "*";
    out += text;
    if (info.hSubMenu)
      out += "(" + DescribeMenu(info.hSubMenu) + ")";
    else
      out += "=" + std::to_string(info.wID);
  }
  return out;
}

// Called from within the menu's own loop, which still dispatches timer messages while the code
// that opened the menu is blocked.
void CALLBACK MenuTick(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND popup = FindWindowA("#32768", 0);
  // "#32768" is the window class of menus. Until one is visible the tick does nothing and leaves
  // the timer running for another try.
  if (!menuShot || menuShot->seen || !popup || !IsWindowVisible(popup)) return;
  // Stopped before the menu is read, so that no further tick meets a menu that is already closing.
  KillTimer(0, timer);
  menuShot->seen = true;
  menuShot->text = DescribeMenu((HMENU)SendMessageA(popup, MN_GETHMENU, 0, 0));
  // The posted character reaches the menu's loop and picks the item with that mnemonic, as the key
  // would. Without one EndMenu closes the menu and no command follows.
  if (menuShot->choose)
    PostMessageA(popup, WM_CHAR, menuShot->choose, 0);
  else
    EndMenu();
}

// Right-clicks the view at point and gives the menu it showed ("" for none).
std::string RightClickMenu(HWND view, POINT at, char choose = 0) {
  TMenuShot shot;
  shot.choose = choose;
  menuShot = &shot;
  // Started before the clicks, because the message that opens the menu does not return until the
  // menu is closed. With no window given, the system makes up the identifier returned here.
  UINT_PTR timer = SetTimer(0, 0, 50, MenuTick);
  SendMessageA(view, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y));
  SendMessageA(view, WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  // Only needed when no menu came up; otherwise the tick has stopped the timer itself.
  if (!shot.seen) KillTimer(0, timer);
  // A command picked from the menu may still be in the queue, and the caller expects its effect on
  // return.
  PumpPending();
  // Cleared before the shot goes out of scope, so that the pointer does not outlive it.
  menuShot = 0;
  return shot.text;
}

// What DescribeMenu gives for the sort submenu when the date is the sort column: the asterisk
// stands before Date only.
const char kSortByDate[] = "&Sort by \t (&Name \t =329|*&Date \t =330|&Favorites \t =331)";

TEST(Browser, TreeMenuFollowsTheItemUnderTheClick) {
  TChannels channels;
  // Leaves the date as sort column and no favourites, which the expected texts below take for
  // granted.
  DeleteFileA(channels.StateFile().c_str());
  std::string identifier = channels.b;
  NCHANNEL held = nc::NCSelectChannelDirectly(&identifier[0], 0);
  ASSERT_TRUE(held);
  const std::string head = "&View as List \t =323|&New \t (&Folder \t=325|&Channel... \t =326)|-|";
  struct Row {
    const char* item;
    std::string menu;
  } rows[] = {
      {"Alpha", head + "&Favorite \t =335|" + kSortByDate + "|-|&Delete \t =316|Rena&me \t =308|-|&Properties... \t =308"},
      // In use by this process's selection: nothing that changes it.
      {"Bravo", head + "&Favorite \t =335|" + kSortByDate + "|-|~&Delete \t =316|~Rena&me \t =308|-|~&Properties... \t =308"},
      {"sub", head + kSortByDate + "|-|&Delete \t =316|Rena&me \t =334|-|~&Properties... \t =308"},
      {"", head + kSortByDate + "|-|~&Delete \t =316|~Rena&me \t =334|-|~&Properties... \t =308"},
  };
  RunPage([&](HWND sheet, HWND page) {
    (void)sheet;
    HWND tree = Tree(page);
    HTREEITEM directory = DirectoryItem(tree);
    for (const Row& row : rows) {
      // The empty name stands for the channel directory, which is taken directly because FindItem
      // does not compare the item it starts from.
      HTREEITEM item = *row.item ? FindItem(tree, directory, row.item) : directory;
      ASSERT_TRUE(item) << row.item;
      // A click elsewhere first, so that the menu must select the item itself.
      Select(tree, *row.item ? directory : FindItem(tree, directory, "Alpha"));
      SendMessageA(tree, TVM_ENSUREVISIBLE, 0, (LPARAM)item);
      EXPECT_EQ(row.menu, RightClickMenu(tree, Centre(tree, item))) << row.item;
      // The click must also have moved the selection, since the menu's commands act on it.
      EXPECT_EQ(item, (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)) << row.item;
    }
    // A favourite is checked; a command picked reaches the page.
    HTREEITEM alpha = FindItem(tree, directory, "Alpha");
    Select(tree, alpha);
    Command(page, 335);
    // Uses the handle kept from before: the label now reads "Alpha [F]", so a search for "Alpha"
    // would fail.
    EXPECT_NE(std::string::npos, RightClickMenu(tree, Centre(tree, alpha)).find("|*&Favorite \t =335|"));
    // 'v' is the mnemonic of "&View as List", so command 323 is expected to reach the page.
    RightClickMenu(tree, Centre(tree, alpha), 'v');
    EXPECT_TRUE(Shown(List(page))) << "View as List";
    EXPECT_FALSE(Shown(tree));
  });
  nc::NCDeselectChannel(held);
}

TEST(Browser, ListMenuFollowsTheSelectedEntry) {
  TChannels channels;
  DeleteFileA(channels.StateFile().c_str());
  std::string identifier = channels.b;
  NCHANNEL held = nc::NCSelectChannelDirectly(&identifier[0], 0);
  ASSERT_TRUE(held);
  const std::string head = "&View as Tree \t =322|&New... \t =326|-|";
  struct Row {
    const char* entry;  // "" for no selection
    std::string menu;
  } rows[] = {
      {"Alpha", head + "&Favorite \t =335|" + kSortByDate + "|-|&Delete... \t =316|Rena&me \t =308|-|&Properties... \t =308"},
      {"Bravo", head + "&Favorite \t =335|" + kSortByDate + "|-|~&Delete... \t =316|~Rena&me \t =308|-|~&Properties... \t =308"},
      {"", head + kSortByDate + "|-|~&Delete... \t =316|~Rena&me \t =308|-|~&Properties... \t =308"},
  };
  RunPage([&](HWND sheet, HWND page) {
    (void)sheet;
    Command(page, 323);
    HWND list = List(page);
    // The clicks below are meant for a visible list, so there is no point in going on without it.
    ASSERT_TRUE(Shown(list));
    for (const Row& row : rows) {
      if (*row.entry) {
        SelectRow(list, RowOf(list, row.entry));
      } else {
        // A zero state under the mask, applied to index -1, takes selection and focus from all
        // rows.
        LVITEMA none = {};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, (WPARAM)-1, (LPARAM)&none);
      }
      // The click stays at one point for all rows of the table, so the menus can differ only by
      // what is selected.
      EXPECT_EQ(row.menu, RightClickMenu(list, POINT{5, 5})) << row.entry;
    }
    RightClickMenu(list, POINT{5, 5}, 'v');
    EXPECT_TRUE(Shown(Tree(page))) << "View as Tree";
    EXPECT_FALSE(Shown(list));
  });
  nc::NCDeselectChannel(held);
}

// ---------------------------------------------------------- folders, names

TEST(Browser, NewFoldersTakeTheFirstFreeNumberUpToAHundred) {
  TChannels channels;
  struct Row {
    int existing;  // "New Folder" and "(1)" to "(existing - 1)"
    const char* made;
  } rows[] = {{0, "New Folder"}, {2, "New Folder (2)"}, {101, ""}};
  // With 2 existing, the loop makes "New Folder" and "New Folder (1)", so (2) is the first free
  // number. With 101 it makes everything up to "New Folder (100)", and no name is left.
  for (const Row& row : rows) {
    TChannelDirectory dir("folders");
    for (int i = 0; i < row.existing; ++i)
      CreateDirectoryA(dir.Path(i ? "New Folder (" + std::to_string(i) + ")" : "New Folder").c_str(), 0);
    RunPage([&](HWND, HWND page) {
      HWND tree = Tree(page);
      Command(page, 322);
      Select(tree, DirectoryItem(tree));
      // Counted beforehand to show that a refused folder leaves no item behind in the tree either.
      int before = (int)SendMessageA(tree, TVM_GETCOUNT, 0, 0);
      // This command goes to the tree window itself, unlike the others, which go to the page.
      Command(tree, 325);
      if (!*row.made) {
        EXPECT_EQ(before, (int)SendMessageA(tree, TVM_GETCOUNT, 0, 0));
        EXPECT_FALSE(Exists(dir.Path("New Folder (101)")));
        // Leaves the script only; nothing was made, so there is no label to edit.
        return;
      }
      EXPECT_TRUE(Exists(dir.Path(row.made))) << row.made;
      HTREEITEM made = FindItem(tree, TVI_ROOT, row.made);
      ASSERT_TRUE(made) << row.made;
      EXPECT_EQ(made, (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
      // Its name is being edited at once; the typed name renames it.
      ASSERT_TRUE(PumpUntil([&] { return SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0) != 0; }, 10000));
      SetWindowTextA((HWND)SendMessageA(tree, TVM_GETEDITCONTROL, 0, 0), "Sites");
      // FALSE accepts the typed text; TRUE would cancel the edit and keep the old name.
      SendMessageA(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
      EXPECT_TRUE(Exists(dir.Path("Sites")));
      EXPECT_FALSE(Exists(dir.Path(row.made)));
      // Still the same handle, so the item was renamed in place and not removed and added again.
      EXPECT_EQ("Sites", ItemText(tree, made));
    });
  }
}

TEST(Browser, RenamesChannelsAndFoldersByEditingTheirLabels) {
  TChannels channels;
  std::string chosen;
  int result = RunPage([&](HWND, HWND page) {
    HWND tree = Tree(page);
    Command(page, 322);
    // The channel directory's own name is not offered.
    EXPECT_FALSE(SendMessageA(tree, TVM_EDITLABELA, 0, (LPARAM)DirectoryItem(tree)));
    HTREEITEM alpha = FindItem(tree, TVI_ROOT, "Alpha");
    ASSERT_TRUE(alpha);
    // The call returns the edit control that the new name is then typed into.
    HWND edit = (HWND)SendMessageA(tree, TVM_EDITLABELA, 0, (LPARAM)alpha);
    ASSERT_TRUE(edit);
    SetWindowTextA(edit, "Zulu");
    SendMessageA(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
    EXPECT_FALSE(Exists(channels.a));
    // The file takes the channel's new name with a lower-case extension, although it was a.CHN
    // before.
    std::string renamed = channels.dir.Path("Zulu.chn");
    ASSERT_TRUE(Exists(renamed));
    TPropList* list = ReadChannelFile(renamed);
    ASSERT_TRUE(list);
    // The name stored inside the file has to change along with the file's own name.
    EXPECT_EQ("Zulu", TextOf(*list, GUID_NC_NAME, 0));
    delete list;
    // The rename was made in the tree, but the hidden list must know the new name too.
    EXPECT_GE(RowOf(List(page), "Zulu"), 0);
    // A folder: its channels move along with it.
    HTREEITEM sub = FindItem(tree, TVI_ROOT, "sub");
    edit = (HWND)SendMessageA(tree, TVM_EDITLABELA, 0, (LPARAM)sub);
    ASSERT_TRUE(edit);
    SetWindowTextA(edit, "north");
    SendMessageA(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
    EXPECT_TRUE(Exists(channels.dir.Path("north\\b.chn")));
    EXPECT_EQ("north", ItemText(tree, sub));
    // Bravo opens from where it is now.
    Command(page, 323);
    SelectRow(List(page), RowOf(List(page), "Bravo"));
    // Posted, so the script returns before the sheet handles it. The page's parent is the sheet,
    // which owns the button.
    PostMessageA(GetParent(page), WM_COMMAND, IDOK, 0);
  }, &chosen);
  EXPECT_EQ(1, result);
  // The path handed out must follow the renamed folder; the one read when the page was filled,
  // under sub, no longer exists.
  EXPECT_EQ(channels.dir.Path("north\\b.chn"), chosen);
}

TEST(Browser, RenamingAFolderOntoATakenNameIsReported) {
  TChannels channels;
  CreateDirectoryA(channels.dir.Path("other").c_str(), 0);
  RunPage([&](HWND, HWND page) {
    HWND tree = Tree(page);
    Command(page, 322);
    HTREEITEM other = FindItem(tree, TVI_ROOT, "other");
    HWND edit = (HWND)SendMessageA(tree, TVM_EDITLABELA, 0, (LPARAM)other);
    ASSERT_TRUE(edit);
    SetWindowTextA(edit, "sub");
    // Has to exist before the edit ends, because the error box opens inside that message and would
    // wait for an answer.
    DialogAnswerer boxes({}, IDOK, "Tellarc - Error");
    SendMessageA(tree, TVM_ENDEDITLABELNOW, FALSE, 0);
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_NE(std::string::npos, boxes.Texts()[0].find("Rename of folder failed"));
    // The label falls back to the old name, so the tree keeps agreeing with the disk.
    EXPECT_EQ("other", ItemText(tree, other));
    EXPECT_TRUE(Exists(channels.dir.Path("other")));
  });
}

// ------------------------------------------------------------ drag and drop

TEST(Browser, DragsChannelsAndFoldersIntoFolders) {
  TChannels channels;
  RunPage([&](HWND, HWND page) {
    HWND tree = Tree(page);
    Command(page, 322);
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)FindItem(tree, TVI_ROOT, "sub"));
    // A channel into a folder.
    Drag(page, FindItem(tree, TVI_ROOT, "Alpha"), FindItem(tree, TVI_ROOT, "sub"));
    EXPECT_FALSE(Exists(channels.a));
    EXPECT_TRUE(Exists(channels.dir.Path("sub\\a.CHN")));
    HTREEITEM alpha = FindItem(tree, TVI_ROOT, "Alpha");
    ASSERT_TRUE(alpha);
    // The tree must show the move as well: the item's parent is now the folder it was dropped on.
    EXPECT_EQ("sub", ItemText(tree, (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)alpha)));
    // Onto its own folder: the folder has it already.
    {
      DialogAnswerer boxes({}, IDOK, "Tellarc - Error");
      // Alpha already lies in sub, so the target holds a channel of that name: itself.
      Drag(page, alpha, FindItem(tree, TVI_ROOT, "sub"));
      ASSERT_EQ(1u, boxes.Used());
      EXPECT_NE(std::string::npos, boxes.Texts()[0].find("Folder 'sub' already contains a channel named 'Alpha'"))
          << boxes.Texts()[0];
    }
    EXPECT_TRUE(Exists(channels.dir.Path("sub\\a.CHN")));
    // A folder up to the channel directory, with what is in it.
    Drag(page, FindItem(tree, TVI_ROOT, "deep"), DirectoryItem(tree));
    EXPECT_TRUE(Exists(channels.dir.Path("deep\\c.chn")));
    EXPECT_FALSE(Exists(channels.c));
    HTREEITEM deep = FindItem(tree, TVI_ROOT, "deep");
    ASSERT_TRUE(deep);
    // The folder is now a direct child of the root item and no longer sits under sub.
    EXPECT_EQ(DirectoryItem(tree), (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)deep));
    EXPECT_TRUE(FindItem(tree, deep, "Charlie"));
    // The moved channel opens from its new place.
    SelectRow(List(page), RowOf(List(page), "Charlie"));
    Command(page, 323);
    // Selected again after the switch to the list, so that the open below works on Charlie
    // whatever the switch did to the selection.
    SelectRow(List(page), RowOf(List(page), "Charlie"));
    PostMessageA(GetParent(page), WM_COMMAND, IDOK, 0);
  });
  // Opening stamps the file with the current time. The file was made with the year 2021, so a
  // later year shows that the stamp went to the moved file.
  EXPECT_GT(ModifiedOf(channels.dir.Path("deep\\c.chn")).wYear, 2021);
}

// ------------------------------------------------------------ sort, open

TEST(Browser, ClickingTheDateColumnTwiceSortsOldestThenNewestFirst) {
  TChannels channels;
  struct Row {
    std::string path, name, year;
  } rows[] = {{channels.a, "Alpha", "2020"}, {channels.b, "Bravo", "2022"}, {channels.c, "Charlie", "2021"}};
  // The sort goes by these times: a wrong order must not hide a wrong time.
  for (const Row& row : rows) ASSERT_EQ(atoi(row.year.c_str()), ModifiedOf(row.path).wYear) << row.name;
  RunPage([&](HWND, HWND page) {
    // The same notification the header sends: no item, hence -1, and the clicked column in
    // iSubItem. It can be sent repeatedly with only the column changed.
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = List(page);
    click.hdr.idFrom = 317;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = 1;
    for (const Row& row : rows) {
      std::string date = Cell(List(page), RowOf(List(page), row.name), 1);
      EXPECT_NE(std::string::npos, date.find(row.year)) << row.name << ": " << date;
    }
    EXPECT_EQ((std::vector<std::string>{"Bravo", "Charlie", "Alpha"}), Names(List(page)));
    // The list is already sorted by date, newest first, so the first click on that column turns
    // the order round.
    SendMessageA(page, WM_NOTIFY, 317, (LPARAM)&click);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Charlie", "Bravo"}), Names(List(page)));
    SendMessageA(page, WM_NOTIFY, 317, (LPARAM)&click);
    EXPECT_EQ((std::vector<std::string>{"Bravo", "Charlie", "Alpha"}), Names(List(page)));
    // By name from the menu's command, in the direction last chosen.
    click.iSubItem = 0;
    SendMessageA(page, WM_NOTIFY, 317, (LPARAM)&click);
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Bravo", "Charlie"}), Names(List(page)));
  });
}

TEST(Browser, OpenWritesTheTimeAndTheStateFile) {
  TChannels channels;
  DeleteFileA(channels.StateFile().c_str());
  std::string chosen;
  // Taken before the run, and a second time after it, to bound the year that the page may write.
  SYSTEMTIME before;
  GetLocalTime(&before);
  int result = RunPage(
      [&](HWND sheet, HWND page) {
        HWND list = List(page);
        Command(page, 323);
        SelectRow(list, RowOf(list, "Alpha"));
        Command(page, 335);  // favourite
        SelectRow(list, RowOf(list, "Charlie"));
        Command(page, 335);
        // Posted to the sheet, so that the script is finished before the page closes and writes
        // its file.
        PostMessageA(sheet, WM_COMMAND, IDOK, 0);
      },
      &chosen);
  EXPECT_EQ(1, result);
  EXPECT_EQ(channels.c, chosen);
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The year the page ran in, New Year or not.
  WORD stamped = ModifiedOf(channels.c).wYear;
  EXPECT_TRUE(stamped >= before.wYear && stamped <= now.wYear) << stamped;
  TListState state;
  ASSERT_EQ(0, ReadListState(channels.StateFile().c_str(), state));
  EXPECT_EQ(51, state.format);
  EXPECT_EQ(1, state.kind);
  // The list was in front when the page closed, which is stored as 0.
  EXPECT_EQ(0, state.treeCheck);
  EXPECT_GT(state.widths[0], 0);
  // One entry for each channel, favourite or not; the defaults file gets none.
  ASSERT_EQ(3u, state.entries.size());
  std::vector<std::string> favourites;
  for (const ListStateEntry& entry : state.entries)
    if (entry.favourite) favourites.push_back(entry.path);
  EXPECT_EQ(2u, favourites.size());
  // The next start finds the list shown and Alpha a favourite; Charlie,
  // stored in a subfolder, is matched only directly in the channel
  // directory, where it is not.
  RunPage([&](HWND, HWND page) {
    // The view comes from the state file that the first run has just written.
    PumpUntil([&] { return Shown(List(page)); }, 10000);
    EXPECT_TRUE(Shown(List(page)));
    EXPECT_EQ("F", Cell(List(page), RowOf(List(page), "Alpha"), 2));
    EXPECT_EQ("", Cell(List(page), RowOf(List(page), "Charlie"), 2));
  });
}

TEST(Browser, CancelUpdatesOnlyTheViewRecordsOfAnExistingStateFile) {
  TChannels channels;
  std::string file = channels.StateFile();
  DeleteFileA(file.c_str());
  // A script that does nothing, so the page ends without a channel being opened.
  RunPage([&](HWND, HWND) {});
  EXPECT_FALSE(Exists(file)) << "Cancel makes no state file";
  WriteDesk(file, {{1, Int(51)}, {3, Int(1)}, {4, StoredEntry("X:\\kept.chn", 1)}, {32769, Int(0)}});
  RunPage([&](HWND, HWND page) {
    // Waits until the stored list view is in front; switching to the tree earlier could be undone
    // when the stored view takes effect.
    PumpUntil([&] { return Shown(List(page)) != 0; }, 10000);
    Command(page, 322);
  });
  TListState state;
  ASSERT_EQ(0, ReadListState(file.c_str(), state));
  // Was 0 in the file, so the 1 can only come from the switch to the tree.
  EXPECT_EQ(1, state.treeCheck);
  ASSERT_EQ(1u, state.entries.size());
  // The entry names no channel of this directory. That it survives shows that Cancel leaves the
  // entries alone and does not build them anew from the list.
  EXPECT_STREQ("X:\\kept.chn", state.entries[0].path);
}

// A new channel's property sheet, confirmed by a timer once it is up.
void CALLBACK ConfirmSheet(HWND, UINT, UINT_PTR timer, DWORD) {
  // Null until the property sheet is up; the timer then simply ticks again.
  HWND sheet = ncsheet::OpenSheet();
  if (!sheet) return;
  KillTimer(0, timer);
  PostMessageA(sheet, WM_COMMAND, 294, 0);
}

TEST(Browser, NewChannelGoesIntoTheSelectedFolder) {
  TChannels channels;
  RunPage([&](HWND, HWND page) {
    HWND tree = Tree(page);
    Command(page, 322);
    // The selected item is a channel, not a folder, so the new one has to go into the folder that
    // holds it.
    Select(tree, FindItem(tree, TVI_ROOT, "Bravo"));
    // Started before the command, which does not return until the property sheet has been closed.
    UINT_PTR timer = SetTimer(0, 0, 20, ConfirmSheet);
    Command(page, 326);
    // Normally already stopped by the tick; this covers a sheet that never opened, where the timer
    // would otherwise run on.
    KillTimer(0, timer);
    EXPECT_TRUE(Exists(channels.dir.Path("sub\\New Channel.chn")));
    HTREEITEM made = FindItem(tree, TVI_ROOT, "New Channel");
    ASSERT_TRUE(made);
    EXPECT_EQ("sub", ItemText(tree, (HTREEITEM)SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, (LPARAM)made)));
    // The list is sorted newest first, so the channel just made is at the top.
    EXPECT_EQ(0, RowOf(List(page), "New Channel"));
    // A second one in the same folder takes the next name.
    timer = SetTimer(0, 0, 20, ConfirmSheet);
    Command(page, 326);
    KillTimer(0, timer);
    EXPECT_TRUE(Exists(channels.dir.Path("sub\\New Channel 1.chn")));
  });
}

// ------------------------------------------------------------ state files

TEST(StateFiles, ListFileRoundTrips) {
  TChannelDirectory dir("liststate");
  std::string file = dir.Path("ListD1.cnf");
  TListState state;
  for (int i = 0; i < 5; ++i) state.widths[i] = 40 + i;
  state.kind = 0;
  state.treeCheck = 0;
  state.AddEntry("C:\\ch\\one.chn", true);
  state.AddEntry(std::string(2047, 'x').c_str(), true);  // too long to keep
  state.AddEntry("C:\\ch\\two.chn", false);
  ASSERT_EQ(0, WriteListState(file.c_str(), state));
  // Read into a fresh state, so that the values checked below come from the file and not from the
  // one written.
  TListState read;
  ASSERT_EQ(0, ReadListState(file.c_str(), read));
  EXPECT_EQ(51, read.format);
  EXPECT_EQ(0, read.kind);
  EXPECT_EQ(0, read.treeCheck);
  // Columns 0 to 4 carry 40 to 44; the five that were not set come back as 0.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(i < 5 ? 40 + i : 0, read.widths[i]) << "column " << i;
  ASSERT_EQ(3u, read.entries.size());
  EXPECT_STREQ("C:\\ch\\one.chn", read.entries[0].path);
  EXPECT_EQ(1u, read.entries[0].favourite);
  // The overlong path is dropped but its entry stays, so three entries are read and the third
  // keeps its place.
  EXPECT_STREQ("", read.entries[1].path);
  EXPECT_EQ(0u, read.entries[2].favourite);
}

TEST(StateFiles, OlderListFileIsReadAndUpdatedIntoTheCurrentForm) {
  TChannelDirectory dir("oldstate");
  std::string file = dir.Path("ListD1.cnf");
  // The older form: the entries start at record 2, and there is no record 32769 for the view.
  WriteDesk(file, {{1, Int(0)}, {2, StoredEntry("C:\\a.chn", 1)}, {3, StoredEntry("C:\\b.chn", 0)}});
  TListState read;
  ASSERT_EQ(0, ReadListState(file.c_str(), read));
  EXPECT_EQ(0, read.kind);
  // With no stored view the reader settles on the tree.
  EXPECT_EQ(1, read.treeCheck);
  ASSERT_EQ(2u, read.entries.size());
  EXPECT_STREQ("C:\\b.chn", read.entries[1].path);
  // An update of the views keeps both entries, now after the view records.
  TListState views;
  views.widths[0] = 99;
  views.treeCheck = 0;
  // Only the view settings are taken from views, whose own entry list is empty; the entries are
  // those already in the file.
  ASSERT_EQ(0, UpdateListState(file.c_str(), views));
  TListState updated;
  ASSERT_EQ(0, ReadListState(file.c_str(), updated));
  EXPECT_EQ(51, updated.format);
  EXPECT_EQ(99, updated.widths[0]);
  EXPECT_EQ(0, updated.treeCheck);
  ASSERT_EQ(2u, updated.entries.size());
  EXPECT_STREQ("C:\\a.chn", updated.entries[0].path);
  EXPECT_EQ(1u, updated.entries[0].favourite);
  // Without a file nothing is made.
  EXPECT_EQ(46, UpdateListState(dir.Path("none.cnf").c_str(), views));
  EXPECT_FALSE(Exists(dir.Path("none.cnf")));
}

TEST(StateFiles, TreeFileRoundTripsAndADamagedOneRestoresNothing) {
  TChannelDirectory dir("treestate");
  std::string file = dir.Path("TreeD1.cnf");
  std::vector<TreeStateNode> nodes(3);
  for (size_t i = 0; i < nodes.size(); ++i) {
    // The structures are compared and written with their fixed-size text fields, so the bytes
    // behind each text should be defined.
    memset(&nodes[i], 0, sizeof nodes[i]);
    // A value with no meaning outside this process, set so that the check for 0 after reading can
    // show it was not carried over.
    nodes[i].link = 0xDEADBEEF;
    nodes[i].level = (DWORD)i;
    sprintf(nodes[i].path, "o=net%u", (unsigned)i);
    sprintf(nodes[i].name, "node %u", (unsigned)i);
    nodes[i].expanded = i < 2;
    nodes[i].selected = i == 2;
  }
  ASSERT_EQ(0, WriteTreeState(file.c_str(), nodes));
  std::vector<TreeStateNode> read;
  ASSERT_EQ(0, ReadTreeState(file.c_str(), read));
  ASSERT_EQ(3u, read.size());
  for (size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(0u, read[i].link);
    EXPECT_EQ(i, read[i].level);
    EXPECT_EQ(nodes[i].name, std::string(read[i].name));
    EXPECT_EQ(nodes[i].path, std::string(read[i].path));
    EXPECT_EQ(nodes[i].expanded, read[i].expanded);
    EXPECT_EQ(nodes[i].selected, read[i].selected);
  }
  // Record 1 at its offset in the file: the layout other versions read.
  std::string bytes = ReadBytes(file);
  // One record of 4112 bytes after 18 and 4 bytes in front of it, 4134 in all; the size is checked
  // first because the next line reads within that range.
  ASSERT_GE(bytes.size(), 18u + 4 + 4112);
  // The name lies 2056 bytes into the record, at offset 2078 of the file. Comparing through the C
  // string stops at the name's terminating zero.
  EXPECT_EQ(std::string("node 0"), bytes.c_str() + 18 + 4 + 2056);
  WriteBytes(file, "CNF garbage");
  // Emptied first, so that what is found afterwards can only come from the failed read.
  read.clear();
  EXPECT_NE(0, ReadTreeState(file.c_str(), read));
  EXPECT_TRUE(read.empty());
}

TEST(StateFiles, AFailedWriteKeepsTheOldFile) {
  TFullDisk disk("statefull");
  if (disk.Folder().empty()) PX_SKIP_WITHOUT_PEER("no full-disk drive");
  std::string list = disk.Path("ListD1.cnf"), tree = disk.Path("TreeD1.cnf");
  TListState state;
  state.AddEntry("C:\\ch\\one.chn", true);
  // Written while there is still room, to give the later failing write a good file to preserve.
  ASSERT_EQ(0, WriteListState(list.c_str(), state));
  std::vector<TreeStateNode> nodes(1);
  memset(&nodes[0], 0, sizeof nodes[0]);
  strcpy(nodes[0].name, "root");
  ASSERT_EQ(0, WriteTreeState(tree.c_str(), nodes));
  std::string oldList = ReadBytes(list), oldTree = ReadBytes(tree);
  ASSERT_TRUE(disk.Fill());
  // Brings the list to 41 entries, far larger than the file on disk, so that the new content
  // cannot fit into the space of the old.
  for (int i = 0; i < 40; ++i) state.AddEntry(("C:\\ch\\more" + std::to_string(i) + ".chn").c_str(), false);
  EXPECT_NE(0, WriteListState(list.c_str(), state));
  // The 39 added nodes are copies of the first, for the same reason.
  nodes.resize(40, nodes[0]);
  EXPECT_NE(0, WriteTreeState(tree.c_str(), nodes));
  // Room is given back before the files are read and counted; both writes have failed by then.
  disk.Free();
  EXPECT_EQ(oldList, ReadBytes(list));
  EXPECT_EQ(oldTree, ReadBytes(tree));
  EXPECT_EQ(2, disk.Count("*.cnf")) << "no half-written files left";
}

}  // namespace
