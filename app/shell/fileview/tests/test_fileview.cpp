// px-test: own-main
// The file view pane on real folders: filling, hiding and sorting, the
// folder monitors against a second process that changes the folders, new
// folder, rename, delete, moves by drag and drop, and the line search of the
// views.
#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apptest.h"
#include "dropfiles.h"
#include "filetypes.h"
#include "fileview.h"
#include "partfakes.h"
#include "pxtest_app.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "shelluifake.h"
#include "tabline.h"
#include "viewwin.h"

namespace {

typedef std::vector<std::string> Names;

// These are globals because RootFor is a plain function with no object to ask. SetUp gives both a
// new folder before each fixture test opens its pane.
std::string scriptRoot, logRoot;
// Anything other than RootScripts is answered with the log folder.
std::string RootFor(int kind) { return kind == RootScripts ? scriptRoot : logRoot; }

// One message box that the code under test wanted to show.
struct TBox {
  std::string text, caption;
};
std::vector<TBox> boxes;
// The reply RecordBox gives. SetUp puts it back to IDYES, so a test may change it without
// affecting the next.
int boxAnswer = IDYES;
// Takes the place of the message box, so no modal window stops the test. A null text or caption is
// kept as "", since a std::string must not be built from null.
int RecordBox(HWND, const char* text, const char* caption, UINT) {
  boxes.push_back({text ? text : "", caption ? caption : ""});
  return boxAnswer;
}
// Stands for a held shift key. The delete test puts it into the environment before it opens the
// pane.
int ShiftHeld() { return 1; }

// An existing file is emptied and rewritten under the same name, which the monitor test uses to
// change content without changing a name. A failed ASSERT in here leaves this helper only; the
// calling test runs on.
void MakeFile(const std::string& path, const char* content = "x") {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_TRUE(file) << path;
  fputs(content, file);
  fclose(file);
}
// Makes just the last folder of the path and fails if it is already there, so tests make the
// parents first.
void MakeDir(const std::string& path) { ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr)) << path; }
// True for a folder as well as for a file.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Sets the time of the last write to the given minute after 10:00 UTC on 1 January 2020. The
// minute must lie in 0 to 59, or the conversion to a file time fails.
void SetTime(const std::string& path, int minutes) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFile open a folder; without it the sorting test
  // could date files only.
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
  // The fields run year, month, weekday, day, hour, minute. The weekday 0 is ignored by the
  // conversion. With minutes = 30 the result is 10:30.
  SYSTEMTIME st = {2020, 1, 0, 1, 10, 0, 0, 0};
  st.wMinute = (WORD)minutes;
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  // The two null pointers leave the creation and access times as they are.
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
}

// Command-file filter list: description and pattern pairs.
void SetCommandFilters(const std::string& patterns) {
  // The nulls are added as single characters, because a literal would end at the first one.
  // "*.cmd;*.mac" gives 4 + 1 + 11 + 1 + 1 = 18 bytes, and size() counts the nulls inside. The
  // second null at the end closes the list.
  std::string list = std::string("Mine") + '\0' + patterns + '\0' + '\0';
  SetFilterList(QV_FILTER_COMMAND, list.data(), (int)list.size());
}

// Gives each test two new folders, fresh lists and a frame window, but no pane. A test first makes
// its files and sets its filters, then calls OpenPane, and after that reads the tree through
// Children and Child.
class FileViewTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    lists = new TFreshLists;
    scriptRoot = NewTestFolder("fvscripts");
    logRoot = NewTestFolder("fvlogs");
    ASSERT_FALSE(scriptRoot.empty());
    // Folders and message boxes come from the test; the shift key is still the real one unless a
    // test replaces it. This has to be in place before OpenPane hands it over.
    environment = {RootFor, RecordBox, SystemFileViewEnvironment.shiftDown};
    boxes.clear();
    boxAnswer = IDYES;
    // The usual script filter of the tests. The log filter is left at its default.
    SetCommandFilters("*.cmd;*.mac");
    frame = new TWin("FileViewTestFrame", nullptr, 0);
    // The creation values are static members shared by the windows, so they are filled right
    // before Create. The width matters to the placement test, which expects a share of the frame's
    // client area.
    TWin::wca.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE;
    TWin::wca.x = TWin::wca.y = 0;
    TWin::wca.cx = 900;
    TWin::wca.cy = 1200;
    ASSERT_TRUE(frame->Create("frame"));
    Own(frame->Handle());
  }
  // The pane goes first, while the frame and the lists still exist. The lists were made after the
  // base class had set up and are deleted after it has cleaned up.
  void TearDown() override {
    ClosePane();
    AppTest::TearDown();
    delete lists;
  }
  // Null if no pane came up. A startingUp of 1 opens the pane as at program start, which the
  // placement test compares with opening it later.
  TFileTree* OpenPane(int startingUp = 0) {
    pane = ShowFileView(frame, 0, startingUp, environment);
    return pane ? pane->Tree() : nullptr;
  }
  // Can be called again or without a pane. It calls through the pane pointer, so a test that
  // closes the window in another way must clear the pointer itself.
  void ClosePane() {
    if (pane && IsWindow(pane->Handle())) DestroyWindow(pane->Handle());
    pane = nullptr;
  }
  // The first expansion swaps the "_DUMMY_" child for the entries of the folder. The item is
  // handed back so that calls can be nested.
  HTREEITEM Expand(HTREEITEM item) {
    pane->Tree()->Expand(item, TVE_EXPAND);
    return item;
  }
  // Direct children only, in the order shown, so comparing the result with a list checks the
  // sorting too. TVI_ROOT gives the two root nodes.
  Names Children(HTREEITEM item) {
    Names names;
    TFileTree* tree = pane->Tree();
    for (HTREEITEM c = tree->GetChild(item); c; c = tree->GetNextSibling(c)) names.push_back(tree->ItemText(c));
    return names;
  }
  HTREEITEM Child(HTREEITEM item, const char* name) { return pane->Tree()->FindChild(item, name); }
  // The middle of the item's label in client coordinates, as a mouse position for DragOver and
  // Drop. The item is scrolled into view first, since one outside the window has no useful
  // rectangle. TRUE asks for the label alone, not the whole row: edges 40 and 100 give x = 70.
  POINT PointOf(HTREEITEM item) {
    pane->Tree()->EnsureVisible(item);
    RECT r;
    TreeView_GetItemRect(pane->Tree()->Handle(), item, &r, TRUE);
    POINT p = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return p;
  }
  // Edits a label as the operator would; the label that stays.
  std::string Rename(HTREEITEM item, const char* text) {
    TFileTree* tree = pane->Tree();
    tree->SelectItem(item);
    // Null means the tree did not let the edit begin, as for a root. The text returned then cannot
    // be mistaken for a label.
    HWND edit = tree->EditLabel(item);
    if (!edit) return "(no editor)";
    SetWindowTextA(edit, text);
    // FALSE ends the edit as if confirmed; TRUE would drop the typed text. The tree may still
    // refuse the name, hence the label is read back afterwards.
    tree->EndEditLabelNow(FALSE);
    return tree->ItemText(item);
  }

  TFreshLists* lists = nullptr;
  TWin* frame = nullptr;
  TFileTreeWin* pane = nullptr;
  TFileViewEnvironment environment = SystemFileViewEnvironment;
};

// ------------------------------------------------------------ filling

TEST_F(FileViewTest, RootsShowTheFoldersTheFilterListsAccept) {
  // A folder whose name starts with a dot is missing from the expected list below, while the file
  // .cmd is in it.
  MakeDir(scriptRoot + "\\.config");
  MakeDir(scriptRoot + "\\sub");
  MakeFile(scriptRoot + "\\.cmd");
  MakeFile(scriptRoot + "\\a.CMD");
  MakeFile(scriptRoot + "\\m.mac");
  MakeFile(scriptRoot + "\\x.bak");
  MakeFile(scriptRoot + "\\noext");
  MakeFile(logRoot + "\\day.log");
  MakeFile(logRoot + "\\a.cmd");
  TFileTree* tree = OpenPane();
  ASSERT_TRUE(tree);
  EXPECT_EQ(Names({"My Script Files", "My Log Files"}), Children(TVI_ROOT));
  // The placeholder gives an unopened folder a child, so the tree can offer to expand it before
  // the folder has been read.
  EXPECT_EQ(Names({"_DUMMY_"}), Children(tree->ScriptsRoot()));
  Expand(tree->ScriptsRoot());
  // x.bak and noext fail the filter, and a.CMD passes in spite of its capitals. The folder sub
  // stands before the files although .cmd would sort ahead of it by name.
  EXPECT_EQ(Names({"sub", ".cmd", "a.CMD", "m.mac"}), Children(tree->ScriptsRoot()));
  EXPECT_EQ(Names({"_DUMMY_"}), Children(Child(tree->ScriptsRoot(), "sub")));
  Expand(tree->LogsRoot());
  // The log files' default filter list ends with "Any file (*.*)".
  EXPECT_EQ(Names({"a.cmd", "day.log"}), Children(tree->LogsRoot()));
}

// The extension begins at the last dot, so a.b.cmd counts as .cmd and the name .cmd is all
// extension. It must match to its end, which rules out a.cmdx. The question mark stands for one
// character: .c?d takes .cod but not .bak. Both "*" and ".*" also take a name without a dot.
TEST(FileViewNames, ExtensionsMatchWholeAndWithoutCase) {
  struct {
    const char* name;
    std::vector<std::string> accepted;
    int expected;
  } cases[] = {
      {"a.cmd", {".cmd"}, 1},       {"a.CMD", {".cmd"}, 1},   {"a.cmdx", {".cmd"}, 0},
      {"a.b.cmd", {".cmd"}, 1},     {"noext", {".cmd"}, 0},   {"noext", {"*"}, 1},
      {"noext", {".*"}, 1},         {"x.bak", {".c?d"}, 0},   {"x.cod", {".c?d"}, 1},
      {".cmd", {".cmd"}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, ExtensionAccepted(c.name, c.accepted)) << c.name;
}

// The filter is changed before the pane opens, replacing the one from SetUp.
TEST_F(FileViewTest, AFilterOfAnyNameShowsFilesWithoutExtension) {
  SetCommandFilters("*");
  MakeFile(scriptRoot + "\\noext");
  MakeFile(scriptRoot + "\\x.bak");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  EXPECT_EQ(Names({"noext", "x.bak"}), Children(tree->ScriptsRoot()));
}

TEST_F(FileViewTest, AFolderThatCannotBeListedStaysUnexpanded) {
  MakeDir(scriptRoot + "\\gone");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  HTREEITEM gone = Child(tree->ScriptsRoot(), "gone");
  ASSERT_TRUE(gone);
  // Taken away before the operator opens it (the monitor may drop the node).
  tree->Data(tree->ScriptsRoot())->monitor->Stop();
  // The node's pointer is cleared along with the delete; otherwise the tree would keep the address
  // of a monitor that no longer exists.
  delete tree->Data(tree->ScriptsRoot())->monitor;
  tree->Data(tree->ScriptsRoot())->monitor = nullptr;
  ASSERT_TRUE(RemoveDirectoryA((scriptRoot + "\\gone").c_str()));
  Expand(gone);
  // A failed listing leaves the node as it was before: the placeholder is still there, populated
  // is unset and the item is not shown as open.
  EXPECT_EQ(Names({"_DUMMY_"}), Children(gone));
  EXPECT_FALSE(tree->Data(gone)->populated);
  EXPECT_FALSE(TreeView_GetItemState(tree->Handle(), gone, TVIS_EXPANDED) & TVIS_EXPANDED);
}

// ------------------------------------------------------------- sorting

TEST_F(FileViewTest, FoldersComeFirstInEverySortOrder) {
  // The times are chosen so that a plain sort by date would mix the kinds. Newest first, that
  // would be y_new.cmd (40), a_new (30), z_old.cmd (2), b_old (1), with a folder between two
  // files.
  MakeDir(scriptRoot + "\\b_old");
  MakeDir(scriptRoot + "\\a_new");
  MakeFile(scriptRoot + "\\z_old.cmd");
  MakeFile(scriptRoot + "\\y_new.cmd");
  SetTime(scriptRoot + "\\b_old", 1);
  SetTime(scriptRoot + "\\a_new", 30);
  SetTime(scriptRoot + "\\z_old.cmd", 2);
  SetTime(scriptRoot + "\\y_new.cmd", 40);
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  // The steps build on each other. FtSortReversed flips a setting that stays when the sort key
  // changes, so the third step sorts by date with the flip from the second still on, and the
  // fourth takes it off again: oldest first within folders and within files.
  struct {
    int command;
    Names order;
  } steps[] = {
      {FtSortName, {"a_new", "b_old", "y_new.cmd", "z_old.cmd"}},
      {FtSortReversed, {"b_old", "a_new", "z_old.cmd", "y_new.cmd"}},
      {FtSortDate, {"a_new", "b_old", "y_new.cmd", "z_old.cmd"}},  // still reversed: newest first
      {FtSortReversed, {"b_old", "a_new", "z_old.cmd", "y_new.cmd"}},
  };
  for (const auto& step : steps) {
    tree->SendCmd(step.command);
    EXPECT_EQ(step.order, Children(tree->ScriptsRoot())) << step.command;
  }
  FileViewRecord record;
  ASSERT_TRUE(ReadFileViewRecord(&record));
  // The commands also store the setting. The last step leaves the date as key, stored as 2, with
  // the reversal off.
  EXPECT_EQ(2, record.sortKey);
  EXPECT_EQ(0, record.reversed);
}

// ---------------------------------------------------------- the record

TEST_F(FileViewTest, PanePlacementFollowsTheRecord) {
  FileViewRecord record;
  // With nothing stored yet the read reports failure and leaves a state of -1 in the record.
  EXPECT_FALSE(ReadFileViewRecord(&record));
  EXPECT_EQ(-1, record.state);
  OpenPane();
  RECT frameClient, paneRect;
  GetClientRect(frame->Handle(), &frameClient);
  GetWindowRect(pane->Handle(), &paneRect);
  // Without a record the pane takes a sixth of the frame's client width, rounded down: 890 would
  // give 148.
  EXPECT_EQ(frameClient.right / 6, paneRect.right - paneRect.left);
  ClosePane();

  // A pane 123 wide that was last an icon. The same record is now opened in two ways: at program
  // start it comes up as an icon again, while opened later it comes up at its normal size.
  record = {0, 0, 123, 456, 1, 1, 0};
  ASSERT_TRUE(StoreFileViewRecord(record));
  OpenPane(1);
  EXPECT_TRUE(IsIconic(pane->Handle()));
  EXPECT_EQ(1, pane->State());
  ClosePane();
  OpenPane(0);
  EXPECT_FALSE(IsIconic(pane->Handle()));
  GetWindowRect(pane->Handle(), &paneRect);
  EXPECT_EQ(123, paneRect.right - paneRect.left);
  SendMessageA(pane->Handle(), WM_CLOSE, 0, 0);
  // The window has been closed by the message, so the pointer is dropped here and TearDown does
  // not call through it.
  pane = nullptr;
  ASSERT_TRUE(ReadFileViewRecord(&record));
  // The state was stored as 1 above, so a 0 shows that the record has been written again since.
  EXPECT_EQ(0, record.state);
  EXPECT_GT(record.right, 0);
}

// ------------------------------------------------------------ monitors

struct TCounter {
  // A window that counts the WM_APP + 7 messages a monitor posts to it. The count changes while
  // the test's own thread pumps messages, so it needs no lock, but it also stays unchanged until
  // the test pumps.
  HWND window = nullptr;
  int count = 0;
  static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_APP + 7) {
      reinterpret_cast<TCounter*>(GetWindowLongPtrA(w, GWLP_USERDATA))->count++;
      return 0;
    }
    return DefWindowProcA(w, m, wp, lp);
  }
  // Two tests make a counter in one process. The second registration of the class fails without
  // harm, because the first one is still valid. HWND_MESSAGE makes a window that is not shown and
  // just receives messages. Its pointer to this object is set after creation, in time for the
  // first counted message.
  TCounter() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(0);
    wc.lpszClassName = "MonitorCounter";
    RegisterClassA(&wc);
    window = CreateWindowA("MonitorCounter", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, GetModuleHandleA(0), 0);
    SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)this);
  }
  ~TCounter() { DestroyWindow(window); }
};

TEST(DirectoryMonitor, NamesChangePostsAndContentDoesNot) {
  std::string folder = NewTestFolder("fvmonitor");
  MakeFile(folder + "\\file.cmd", "one");
  TCounter counter;
  TDirectoryMonitorThread* monitor = new TDirectoryMonitorThread;
  ASSERT_EQ(1, monitor->Start(counter.window, folder.c_str(), WM_APP + 7, 5, 0));
  // The thread sets its watch up when it first runs, which under load can be
  // late: a new folder a few seconds apart until one is reported shows the
  // watch is there. The folders stay until the end, so no removal is
  // reported later.
  std::vector<std::string> probes;
  // Up to 60 seconds in all, with up to 3 seconds of waiting for each probe. The difference of the
  // unsigned tick counts stays right even when the counter wraps to zero.
  for (DWORD start = GetTickCount(); counter.count == 0 && GetTickCount() - start < 60000;) {
    probes.push_back(folder + "\\probe" + std::to_string(probes.size()));
    ASSERT_TRUE(CreateDirectoryA(probes.back().c_str(), 0));
    PumpUntil([&] { return counter.count >= 1; }, 3000);
  }
  ASSERT_GE(counter.count, 1) << "the monitor never watched";
  // Posts caused by the probes may still be queued. They are taken out before the count is
  // cleared, or they would be counted against the content change below.
  PumpPending();
  counter.count = 0;
  // A watch of our own on content shows when the content change has been
  // seen, so that a message it caused would be queued by then.
  HANDLE writes = FindFirstChangeNotificationA(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE |
                                                                          FILE_NOTIFY_CHANGE_SIZE);
  ASSERT_NE(INVALID_HANDLE_VALUE, writes);
  // The name stays and the content grows from 3 to 11 bytes, so both the write time and the size
  // change.
  MakeFile(folder + "\\file.cmd", "two, longer");
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(writes, 60000));
  PumpPending();
  EXPECT_EQ(0, counter.count) << "a content change was posted";
  // Then a new name posts. Under load Wine's watch has been seen to miss a
  // single new file: a new marker a few seconds apart until one is reported.
  // The watch of our own stays open till then, since closing it changes
  // what Wine watches in the folder.
  std::vector<std::string> markers;
  const DWORD start = GetTickCount();
  // Runs at least once, so there is a marker even if the count were not zero at the start. Up to 5
  // seconds pass between markers and about 60 in all.
  do {
    markers.push_back(folder + "\\marker" + std::to_string(markers.size()) + ".cmd");
    MakeFile(markers.back());
    PumpUntil([&] { return counter.count >= 1; }, 5000);
  } while (counter.count == 0 && GetTickCount() - start < 60000);
  FindCloseChangeNotification(writes);
  PumpPending();
  EXPECT_GE(counter.count, 1) << "a new name was never posted";
  // A new file may cause one post at most: with three markers made, four posts would mean
  // something else was reported.
  EXPECT_LE(counter.count, (int)markers.size()) << "more posts than new names";
  const int posted = counter.count;
  // Ending the monitor lets go of the folder at once.
  delete monitor;
  // The folder can be removed only when it is empty, so the files and probes go first. These
  // removals are name changes as well, which makes them the test for the ended monitor.
  DeleteFileA((folder + "\\file.cmd").c_str());
  for (const std::string& marker : markers) DeleteFileA(marker.c_str());
  for (const std::string& probe : probes) RemoveDirectoryA(probe.c_str());
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
  PumpPending();
  // Any message still sent after the delete would have been pumped by now and would raise the
  // count above the saved value.
  EXPECT_EQ(posted, counter.count);
}

TEST(DirectoryMonitor, AMissingFolderEndsTheThreadWithoutMessage) {
  // Declared before the monitor and thus destroyed after it, so the window outlives the thread
  // that could post to it.
  TCounter counter;
  TDirectoryMonitorThread monitor;
  // Start succeeds although the folder is missing. The failure shows only in the thread, which
  // ends by itself.
  ASSERT_EQ(1, monitor.Start(counter.window, "C:\\no\\such\\folder\\here", WM_APP + 7, 0, 0));
  EXPECT_EQ(1, monitor.WaitEnded(60000));
  PumpPending();
  EXPECT_EQ(0, counter.count);
}

// The test program starts itself as the second process, so it needs the path of its own
// executable.
std::string selfPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// The second process: two rounds of changes, the second after the event.
int ChildMain(const char* folder) {
  // Each step that fails has its own exit code from 3 to 10. The parent compares the code with 0,
  // so the test output names the step that went wrong.
  std::string f = folder;
  // Opens the event and does not create it: the parent must have made it before starting this
  // process, otherwise the code is 3.
  HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, "FileViewTestRound2");
  if (!go) return 3;
  FILE* file = fopen((f + "\\new.cmd").c_str(), "wb");
  if (!file) return 4;
  fclose(file);
  if (!MoveFileA((f + "\\a.cmd").c_str(), (f + "\\b.cmd").c_str())) return 5;
  if (!DeleteFileA((f + "\\c.cmd").c_str())) return 6;
  if (!CreateDirectoryA((f + "\\newdir").c_str(), nullptr)) return 7;
  // Holds back the second round until the parent has seen the result of the first. Without the
  // wait newdir could be gone again before the tree had shown it.
  if (WaitForSingleObject(go, 120000) != WAIT_OBJECT_0) return 8;
  if (!RemoveDirectoryA((f + "\\newdir").c_str())) return 9;
  if (!MoveFileA((f + "\\new.cmd").c_str(), (f + "\\z.cmd").c_str())) return 10;
  return 0;
}

// The first round turns a, c, keep into newdir, b, keep, new; the second removes newdir and
// renames new.cmd to z.cmd. The tree must follow without being told, through the monitor of the
// opened script folder.
TEST_F(FileViewTest, TheTreeFollowsASecondProcess) {
  MakeFile(scriptRoot + "\\a.cmd");
  MakeFile(scriptRoot + "\\c.cmd");
  MakeFile(scriptRoot + "\\keep.cmd");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  ASSERT_EQ(Names({"a.cmd", "c.cmd", "keep.cmd"}), Children(tree->ScriptsRoot()));
  // A manual reset event, unset at first. It stays set once signalled, so it does not matter
  // whether the child is already waiting.
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, "FileViewTestRound2");
  std::string command = "\"" + selfPath() + "\" child \"" + scriptRoot + "\"";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  // CreateProcess needs a command line it may write to, hence the address of the string's own
  // buffer. The quotes in it keep paths with spaces in one piece.
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HTREEITEM root = tree->ScriptsRoot();
  Names first = {"newdir", "b.cmd", "keep.cmd", "new.cmd"};
  // The messages of the monitor arrive at a window of this thread, so waiting has to pump them.
  // The comparison after it prints both lists if the time ran out.
  EXPECT_TRUE(PumpUntil([&] { return Children(root) == first; }, 120000));
  EXPECT_EQ(first, Children(root));
  SetEvent(go);
  Names second = {"b.cmd", "keep.cmd", "z.cmd"};
  EXPECT_TRUE(PumpUntil([&] { return Children(root) == second; }, 120000));
  EXPECT_EQ(second, Children(root));
  // ChildMain has no exit code 99, so a failed query cannot pass for success.
  DWORD code = 99;
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 120000));
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(0u, code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  CloseHandle(go);
}

// ---------------------------------------------------------- new folder

TEST_F(FileViewTest, ANewFolderTakesTheNextFreeNumber) {
  MakeDir(scriptRoot + "\\New Folder");
  MakeDir(scriptRoot + "\\New Folder (1)");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  // The selected node decides where the new folder is made.
  tree->SelectItem(tree->ScriptsRoot());
  tree->SendCmd(FtNewFolder);
  // The plain name and number 1 are taken, so 2 is the first that is free.
  EXPECT_TRUE(Exists(scriptRoot + "\\New Folder (2)"));
  HTREEITEM added = Child(tree->ScriptsRoot(), "New Folder (2)");
  ASSERT_TRUE(added);
  EXPECT_EQ(added, tree->GetSelection());
  EXPECT_TRUE(tree->GetEditControl());  // the operator names it at once
  // TRUE cancels the edit, so the folder keeps the name it was made with.
  tree->EndEditLabelNow(TRUE);
  EXPECT_EQ(Names({"New Folder", "New Folder (1)", "New Folder (2)"}), Children(tree->ScriptsRoot()));
}

// -------------------------------------------------------------- rename

TEST_F(FileViewTest, RenamesThatTheTreeRefuses) {
  MakeFile(scriptRoot + "\\a.cmd");
  MakeFile(scriptRoot + "\\taken.cmd");
  MakeDir(scriptRoot + "\\sub");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  // Five refusals: an extension outside the filter, a dot at the end, a name already in the
  // folder, and two labels with a backslash, which would move the file elsewhere. The last two are
  // refused without a message box.
  struct {
    const char* label;
    const char* box;  // the start of the box's text, "" for none
  } cases[] = {
      {"x.bak", "The file couldn't be renamed to 'x.bak'"},
      {"x.", "'x.' is not a valid filename!"},
      {"taken.cmd", "This folder already contains a file named 'taken.cmd'"},
      {"sub\\b.cmd", ""},
      {"..\\b.cmd", ""},
  };
  for (const auto& c : cases) {
    boxes.clear();
    // Looked up again for each case, which also shows that the node is still there under its old
    // name.
    HTREEITEM a = Child(tree->ScriptsRoot(), "a.cmd");
    ASSERT_TRUE(a) << c.label;
    EXPECT_EQ("a.cmd", Rename(a, c.label)) << c.label;
    EXPECT_TRUE(Exists(scriptRoot + "\\a.cmd")) << c.label;
    if (*c.box) {
      ASSERT_EQ(1u, boxes.size()) << c.label;
      // A position of 0 means that the box's text begins with the expected words; what follows
      // them is left open.
      EXPECT_EQ(0u, boxes[0].text.find(c.box)) << boxes[0].text;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.label;
    }
  }
  EXPECT_FALSE(Exists(scriptRoot + "\\b.cmd"));
  EXPECT_FALSE(Exists(scriptRoot + "\\sub\\b.cmd"));
}

// With *.bak in the filter the tree accepts x.bak, the same label that the test above sees
// refused.
TEST_F(FileViewTest, RenameMovesTheFileOrFolderOnDisk) {
  SetCommandFilters("*.cmd;*.bak");
  MakeFile(scriptRoot + "\\a.cmd");
  MakeDir(scriptRoot + "\\old");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  EXPECT_EQ("x.bak", Rename(Child(tree->ScriptsRoot(), "a.cmd"), "x.bak"));
  EXPECT_TRUE(Exists(scriptRoot + "\\x.bak"));
  EXPECT_EQ("fresh", Rename(Child(tree->ScriptsRoot(), "old"), "fresh"));
  EXPECT_TRUE(Exists(scriptRoot + "\\fresh"));
  EXPECT_FALSE(Exists(scriptRoot + "\\old"));
  EXPECT_TRUE(boxes.empty());
  // A root keeps its name.
  tree->SelectItem(tree->ScriptsRoot());
  // No edit control is made for a root, so there is nothing to confirm or cancel.
  EXPECT_FALSE(tree->EditLabel(tree->ScriptsRoot()));
}

// --------------------------------------------------------- context menu

std::vector<std::string> MenuTexts(HMENU menu) {
  // Turns a menu into strings that can be compared: "-" for a separator and " (grey)" after an
  // item that cannot be chosen. The separator is handled first, as it has no text to read.
  std::vector<std::string> texts;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    char text[64] = "";
    UINT state = GetMenuState(menu, i, MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      texts.push_back("-");
      continue;
    }
    GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
    texts.push_back(std::string(text) + ((state & MF_GRAYED) ? " (grey)" : ""));
  }
  return texts;
}

TEST_F(FileViewTest, ContextMenusByNode) {
  MakeFile(scriptRoot + "\\a.cmd");
  MakeDir(logRoot + "\\Diverging Printouts");
  MakeDir(logRoot + "\\Diverging Printouts\\#1");
  MakeDir(logRoot + "\\Diverging Printouts\\#1\\20240101 101500 MSC");
  MakeDir(logRoot + "\\Diverging Printouts\\#1\\other");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  Expand(tree->LogsRoot());
  HTREEITEM diverging = Child(tree->LogsRoot(), "Diverging Printouts");
  Expand(diverging);
  HTREEITEM hash = Child(diverging, "#1");
  Expand(hash);
  // The nodes are looked up while the table is being built, so their parents have to be expanded
  // before this point. The two folders below #1 differ by name alone, and only the one named with
  // a date and time can be compared.
  struct {
    const char* what;
    HTREEITEM item;
    std::vector<std::string> texts;
  } cases[] = {
      {"script root", tree->ScriptsRoot(), {"&New"}},
      {"log root", tree->LogsRoot(), {"&New"}},
      {"script file",
       Child(tree->ScriptsRoot(), "a.cmd"),
       {"&New", "&Open", "-", "&Transmit... (grey)", "&Schedule...", "-", "&Sort by", "-", "&Delete", "&Rename"}},
      {"printout folder",
       Child(hash, "20240101 101500 MSC"),
       {"&New", "&Open (grey)", "&Compare printouts...", "-", "&Sort by", "-", "&Delete", "&Rename"}},
      {"other folder there",
       Child(hash, "other"),
       {"&New", "&Open (grey)", "&Compare printouts... (grey)", "-", "&Sort by", "-", "&Delete", "&Rename"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.item) << c.what;
    HMENU menu = tree->BuildContextMenu(c.item);
    ASSERT_TRUE(menu) << c.what;
    EXPECT_EQ(c.texts, MenuTexts(menu)) << c.what;
    // The menu belongs to the caller and is not attached to a window, so it has to be destroyed
    // here.
    DestroyMenu(menu);
  }
}

// -------------------------------------------------------------- delete

TEST_F(FileViewTest, DeleteRemovesTheFolderAndItsNode) {
  // Set before OpenPane, which passes the environment on.
  environment.shiftDown = ShiftHeld;  // no confirmation
  // Should the shell ask anyway (a recycle bin it cannot use), it is told yes.
  DialogAnswerer answerer({}, IDYES);
  MakeDir(scriptRoot + "\\doomed");
  MakeFile(scriptRoot + "\\doomed\\in.cmd");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  HTREEITEM doomed = Child(tree->ScriptsRoot(), "doomed");
  Expand(doomed);  // now watched as well
  tree->SelectItem(doomed);
  tree->SendCmd(FtDelete);
  EXPECT_FALSE(Exists(scriptRoot + "\\doomed"));
  // Checked without pumping messages in between, so the command itself has to remove the node and
  // not wait for the monitor.
  EXPECT_EQ(Names({}), Children(tree->ScriptsRoot()));
  // Where the shell put it: the desktop's trash of the user, if it has one.
  const char* home = getenv("HOME");
  // Under Wine, Z: stands for the root of the Unix file system, so HOME can be used as a Windows
  // path once its slashes are turned. Whether the folder is found there depends on the machine, so
  // the result is printed and not checked.
  std::string trash = std::string("Z:") + (home ? home : "") + "\\.local\\share\\Trash\\files\\doomed";
  std::replace(trash.begin(), trash.end(), '/', '\\');
  printf("deleted folder %s the trash (%s)\n", Exists(trash) ? "is in" : "is not in", trash.c_str());
  // A root is never deleted.
  tree->SelectItem(tree->ScriptsRoot());
  tree->SendCmd(FtDelete);
  EXPECT_TRUE(Exists(scriptRoot));
}

// ------------------------------------------------------- drag and drop

TEST_F(FileViewTest, DropTargetsThatAreRefused) {
  MakeDir(scriptRoot + "\\scripts");
  MakeDir(scriptRoot + "\\scripts\\inner");
  MakeFile(scriptRoot + "\\one.cmd");
  MakeFile(scriptRoot + "\\two.cmd");
  MakeFile(logRoot + "\\day.log");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  Expand(tree->LogsRoot());
  HTREEITEM scripts = Child(tree->ScriptsRoot(), "scripts");
  Expand(scripts);
  HTREEITEM inner = Child(scripts, "inner");
  HTREEITEM log = Child(tree->LogsRoot(), "day.log");
  HTREEITEM one = Child(tree->ScriptsRoot(), "one.cmd");
  HTREEITEM two = Child(tree->ScriptsRoot(), "two.cmd");
  // A move must stay within its own root, must change the folder, and must not put a folder inside
  // itself. Dropping on a file counts as dropping on its folder, so one.cmd onto two.cmd would
  // move nothing and is refused.
  struct {
    const char* what;
    HTREEITEM dragged, target;
    int allowed;
  } cases[] = {
      {"log file onto a script folder", log, scripts, 0},
      {"file onto a file beside it", one, two, 0},
      {"file onto its own folder", one, tree->ScriptsRoot(), 0},
      {"folder into its own subtree", scripts, inner, 0},
      {"a root onto a folder", tree->ScriptsRoot(), scripts, 0},
      {"file into another folder", one, scripts, 1},
      {"file onto a file in another folder", one, inner, 1},
  };
  for (const auto& c : cases) {
    // Starts at -1, so a DragOver that leaves the value unset fails the comparison with 0 or 1.
    int allowed = -1;
    tree->DragOver(c.dragged, PointOf(c.target), &allowed);
    EXPECT_EQ(c.allowed, allowed) << c.what;
  }
}

// Moves a folder with two open and watched levels into one that was never opened. The files must
// arrive on disk, and the tree must show the same content at the new place.
TEST_F(FileViewTest, AFolderMovesWhole) {
  MakeDir(scriptRoot + "\\from");
  MakeDir(scriptRoot + "\\from\\s1");
  MakeDir(scriptRoot + "\\from\\s2");
  MakeFile(scriptRoot + "\\from\\s1\\deep.cmd");
  for (const char* name : {"f1.cmd", "f2.cmd", "f3.cmd"}) MakeFile(scriptRoot + "\\from\\" + name);
  MakeDir(scriptRoot + "\\to");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  HTREEITEM from = Child(tree->ScriptsRoot(), "from");
  Expand(from);
  Expand(Child(from, "s1"));  // watched folders inside the moved one
  HTREEITEM to = Child(tree->ScriptsRoot(), "to");
  tree->Drop(from, PointOf(to));
  EXPECT_FALSE(Exists(scriptRoot + "\\from"));
  EXPECT_TRUE(Exists(scriptRoot + "\\to\\from\\s1\\deep.cmd"));
  EXPECT_TRUE(Exists(scriptRoot + "\\to\\from\\f3.cmd"));
  EXPECT_EQ(Names({"to"}), Children(tree->ScriptsRoot()));
  // Looked up again, since the node is now a child of another folder and the old handle need not
  // be valid.
  HTREEITEM moved = Child(to, "from");
  ASSERT_TRUE(moved);
  EXPECT_EQ(Names({"s1", "s2", "f1.cmd", "f2.cmd", "f3.cmd"}), Children(moved));
  EXPECT_EQ(Names({"deep.cmd"}), Children(Child(moved, "s1")));
  EXPECT_EQ(moved, tree->GetSelection());
  // The moved folder is watched where it is now.
  MakeFile(scriptRoot + "\\to\\from\\later.cmd");
  // The new file was made behind the tree's back. Its node can appear only through a monitor on
  // the new path, whose message has to be pumped.
  EXPECT_TRUE(PumpUntil([&] { return Child(moved, "later.cmd") != nullptr; }, 60000));
}

// The drop point lies on there.cmd, so the target is the folder of that file. The node also takes
// its sorted place: mine.cmd before there.cmd.
TEST_F(FileViewTest, AFileMovesIntoTheFolderOfTheFileItIsDroppedOn) {
  MakeDir(scriptRoot + "\\other");
  MakeFile(scriptRoot + "\\other\\there.cmd");
  MakeFile(scriptRoot + "\\mine.cmd");
  TFileTree* tree = OpenPane();
  Expand(tree->ScriptsRoot());
  HTREEITEM other = Child(tree->ScriptsRoot(), "other");
  Expand(other);
  tree->Drop(Child(tree->ScriptsRoot(), "mine.cmd"), PointOf(Child(other, "there.cmd")));
  EXPECT_TRUE(Exists(scriptRoot + "\\other\\mine.cmd"));
  EXPECT_EQ(Names({"mine.cmd", "there.cmd"}), Children(other));
  EXPECT_EQ(Names({"other"}), Children(tree->ScriptsRoot()));
}

TEST(FileViewCopy, CopyDirectoryTreeResults) {
  std::string base = NewTestFolder("fvcopy");
  // A missing source counts as success and makes no destination folder.
  EXPECT_EQ(1, CopyDirectoryTree((base + "\\missing").c_str(), (base + "\\dest").c_str(), 1));
  EXPECT_FALSE(Exists(base + "\\dest"));
  MakeDir(base + "\\src");
  MakeFile(base + "\\src\\a.cmd");
  MakeFile(base + "\\blocker");
  // The destination cannot be made below a file.
  EXPECT_EQ(0, CopyDirectoryTree((base + "\\src").c_str(), (base + "\\blocker\\dest").c_str(), 1));
  EXPECT_TRUE(Exists(base + "\\src\\a.cmd"));
}

// ------------------------------------------------------------- search

TEST(ViewSearch, LineSearchTable) {
  // A global setting that the table depends on: with 8 columns to a tab, the word in "\tword"
  // begins at column 8.
  TTabLine::TabSize = 8;
  SquareBlockMode = 0;
  // Results are columns counted from 0, with -1 for no match. The search text is in capitals
  // throughout, so finding "abc" needs caseSensitive off. For whole words a dot, a semicolon, a
  // tab and the line's end are limits, while an underscore is part of the word.
  struct {
    const char* what;
    const char* line;
    const char* search;
    // startColumn counts on startLine only and endColumn on endLine only, unless square makes both
    // count on every line. endColumn itself is outside: in "xx ab" the match covers columns 3 and
    // 4, so an end of 4 cuts it off. With bounds 3 and 5, "ab ab ab" on a middle line gives 3 when
    // square is set.
    int lineNo, startColumn, startLine, endColumn, endLine, backward, caseSensitive, whole, square;
    int expected;
  } cases[] = {
      {"forward plain", "abc abc", "ABC", 0, 0, 0, 100, 5, 0, 0, 0, 0, 0},
      {"forward from the start column", "abc abc", "ABC", 0, 1, 0, 100, 5, 0, 0, 0, 0, 4},
      {"start column only on the first line", "abc abc", "ABC", 1, 1, 0, 100, 5, 0, 0, 0, 0, 0},
      {"case sensitive misses", "abc", "ABC", 0, 0, 0, 100, 5, 0, 1, 0, 0, -1},
      {"cut at the end column on the last line", "xx ab", "AB", 5, 0, 0, 4, 5, 0, 0, 0, 0, -1},
      {"backward range end", "xxab", "AB", 5, 0, 0, 3, 5, 1, 0, 0, 0, -1},
      {"backward takes the last", "ab ab x", "AB", 2, 0, 0, 100, 5, 1, 0, 0, 0, 3},
      {"backward lower limit", "ab ab", "AB", 0, 1, 0, 100, 5, 1, 0, 0, 0, 3},
      {"whole word after a dot and before ;", "a.cmd;", "CMD", 0, 0, 0, 100, 5, 0, 0, 1, 0, 2},
      {"whole word at the line end", "cmd", "CMD", 0, 0, 0, 100, 5, 0, 0, 1, 0, 0},
      {"not inside cmd_1", "cmd_1", "CMD", 0, 0, 0, 100, 5, 0, 0, 1, 0, -1},
      {"not inside xcmd", "xcmd", "CMD", 0, 0, 0, 100, 5, 0, 0, 1, 0, -1},
      {"a word after a tab", "\tword", "WORD", 0, 0, 0, 100, 5, 0, 0, 1, 0, 8},
      {"square block bounds a middle line", "ab ab ab", "AB", 2, 3, 0, 5, 5, 0, 0, 0, 1, 3},
      {"square block end on a middle line", "ab xxxab", "AB", 2, 1, 0, 5, 5, 0, 0, 0, 1, -1},
      {"no square: middle line is whole", "ab xxxab", "AB", 2, 1, 0, 5, 5, 0, 0, 0, 0, 0},
      {"empty line", "", "AB", 0, 0, 0, 100, 5, 0, 0, 0, 0, -1},
      {"longer than the rest", "xa", "AB", 0, 0, 0, 100, 5, 0, 0, 0, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, FindInLine(c.line, c.search, c.lineNo, c.startColumn, c.startLine, c.endColumn, c.endLine,
                                     c.backward, c.caseSensitive, c.whole, c.square))
        << c.what;
}

TEST_F(FileViewTest, SearchTextMovesCaretAndBlock) {
  HWND host = Own(CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 600, 500, nullptr, nullptr,
                                  nullptr, nullptr));
  TViewWin* viewWin = new TViewWin(nullptr);
  // The parent is another of the shared creation values, so it is set just before Create.
  TWin::wca.parent = host;
  ASSERT_TRUE(viewWin->Create());
  TViewWin& view = *viewWin;
  ReplaceMode = 0;
  SquareBlockMode = 0;
  EXPECT_EQ(0, view.SearchText("nothing here", "ABC", 3, 0, 3, 100, 9, 0, 0, 0, 0));
  // The match in "xx abc" covers columns 3 to 5. The block therefore runs from 3 to 6, and the
  // caret and the search column both stand right behind it at 6.
  ASSERT_EQ(1, view.SearchText("xx abc", "ABC", 3, 0, 3, 100, 9, 0, 0, 0, 0));
  EXPECT_EQ(6, view.CaretColumn());
  EXPECT_EQ(3, view.CaretLine());
  EXPECT_EQ(3, view.AnchorColumn());
  EXPECT_EQ(6, view.EndColumn());
  EXPECT_EQ(6, view.SearchColumn());
  // Quiet replace-all sets the block and caret only.
  ReplaceMode = 2;
  ASSERT_EQ(1, view.SearchText("abc", "ABC", 4, 0, 3, 100, 9, 0, 0, 0, 2));
  EXPECT_EQ(0, view.AnchorColumn());
  EXPECT_EQ(4, view.AnchorLine());
  EXPECT_EQ(3, view.EndColumn());
  EXPECT_EQ(3, view.CaretColumn());
  // Still the 6 from the search before. Had this search moved it, it would be 3, the end of "abc".
  EXPECT_EQ(6, view.SearchColumn());
  // ReplaceMode is global, so it is put back for the tests that follow.
  ReplaceMode = 0;
}


// ------------------------------------------------------------- drops

struct TDropFolder {
  // Made when the object is constructed, so each test with a TDropFolder works in its own folder.
  std::string folder = NewTestFolder("fvdrop");
  // Returns the full path. The first letters of the content matter here, as files are told apart
  // by them.
  std::string File(const char* name, const char* content) {
    std::string path = folder + "\\" + name;
    MakeFile(path, content);
    return path;
  }
};

TEST(DroppedFiles, WhatTheFrameTakes) {
  TDropFolder d;
  std::string chn = d.File("a.chn", "CHN channel"), fake = d.File("x.chn", "not one"),
              m1 = d.File("m1.msg", "MSG one"), m2 = d.File("m2.msg", "MSG two"), txt = d.File("t.txt", "text"),
              mac = d.File("q.qvm", "MAC macro");
  // Both files end in .chn. Just the one whose content starts with CHN is taken as a channel.
  EXPECT_EQ(DroppedChannel, DroppedFileKind(chn.c_str()));
  EXPECT_EQ(DroppedPlain, DroppedFileKind(fake.c_str()));
  // A result of 0 refuses the whole drop, 1 takes a single file of a known kind, and 2 stands for
  // plain files. A channel file needs a free channel: with 0 free it is refused, with 1 it is
  // taken. Plain files do not need one.
  struct {
    const char* what;
    std::vector<std::string> files;
    int freeChannels, expected;
  } cases[] = {
      {"two message files", {m1, m2}, 5, 0},
      {"a channel file with a text file", {chn, txt}, 5, 0},
      {"a macro with a text file", {mac, txt}, 5, 0},
      {"more channels than free", {chn}, 0, 0},
      {"one channel file", {chn}, 1, 1},
      {"one message file", {m1}, 5, 1},
      {"one macro", {mac}, 5, 1},
      {"x.chn without signature is plain", {fake, txt}, 0, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, CheckFrameDrop(c.files, c.freeChannels)) << c.what;
}

// A shell drop handle as the shell makes it: DROPFILES and the names.
HGLOBAL MakeDrop(const std::vector<std::string>& files, POINT at) {
  // The header, then each name with its null, then one more null that ends the list. For the names
  // C:\\a and C:\\bc, written with single backslashes, 5 + 6 + 1 = 12 bytes follow the header.
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& f : files) size += f.size() + 1;
  HGLOBAL memory = GlobalAlloc(GHND | GMEM_SHARE, size);
  DROPFILES* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // The offset from the start of the block to the first name. Together with fWide = FALSE it tells
  // the shell functions to read single-byte names there.
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = at;
  drop->fNC = FALSE;
  drop->fWide = FALSE;
  char* names = reinterpret_cast<char*>(drop) + sizeof(DROPFILES);
  for (const std::string& f : files) {
    memcpy(names, f.c_str(), f.size() + 1);
    names += f.size() + 1;
  }
  *names = 0;
  GlobalUnlock(memory);
  // The block now belongs to whoever receives the drop; DropTargetProc releases it with
  // DragFinish.
  return memory;
}

// A window procedure has no argument for an object of ours, so the frame is found here. It must be
// set before a drop is posted and is cleared at the end of the test.
TQuiskWin* dropFrame = nullptr;
LRESULT CALLBACK DropTargetProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_DROPFILES) {
    dropFrame->DropFiles((HDROP)wp);
    // Frees the names, so it has to come after DropFiles has read them.
    DragFinish((HDROP)wp);
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST_F(FileViewTest, DropsPostedToTheFrame) {
  TDropFolder d;
  std::string m1 = d.File("m1.msg", "MSG one"), m2 = d.File("m2.msg", "MSG two"), chn = d.File("a.chn", "CHN x"),
              txt = d.File("t.txt", "text"), fake = d.File("x.chn", "plain");
  TRecordingShellUi ui;
  TestParts().Clear();
  TQuiskWin frameObject(TestParts().Parts(), &ui);
  frameObject.SetChannelLimit(10);
  dropFrame = &frameObject;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DropTargetProc;
  wc.hInstance = GetModuleHandleA(0);
  wc.lpszClassName = "DropTarget";
  RegisterClassA(&wc);
  HWND target = Own(CreateWindowA("DropTarget", "", WS_OVERLAPPED, 0, 0, 100, 100, 0, 0, GetModuleHandleA(0), 0));
  // The beeps are totals, because one ui records all cases: the first two drops are refused with a
  // beep each, and the third adds none, so the number stays at 2.
  struct {
    std::vector<std::string> files;
    int beeps;
    std::string opened;
  } cases[] = {
      {{m1, m2}, 1, ""},
      {{chn, txt}, 2, ""},
      {{fake}, 2, "open command file " + fake},
  };
  for (const auto& c : cases) {
    // Marks where this case begins in the shared record. Beeps are left out of the comparison
    // below, as they have been counted already.
    size_t before = ui.calls.size();
    POINT at = {5, 5};
    ASSERT_TRUE(PostMessageA(target, WM_DROPFILES, (WPARAM)MakeDrop(c.files, at), 0));
    PumpPending();
    EXPECT_EQ(c.beeps, ui.Count("beep"));
    std::vector<std::string> opened;
    for (size_t i = before; i < ui.calls.size(); ++i)
      if (ui.calls[i] != "beep") opened.push_back(ui.calls[i]);
    EXPECT_EQ(c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened}, opened);
    EXPECT_TRUE(TestParts().calls.empty()) << "no macro and no scheduler";
  }
  dropFrame = nullptr;
}

struct TDropDialogState {
  // The values stay at -1 if the box was never seen, which fails the check for BST_CHECKED.
  int scheduleChecked = -1, transmitEnabled = -1, okToAllEnabled = -1, startEnabled = -1;
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  static DWORD WINAPI Watch(void* arg) {
    TDropDialogState* self = static_cast<TDropDialogState*>(arg);
    // Runs in a thread of its own, because the modal box keeps the test's thread busy. It looks
    // every 20 milliseconds until it finds the box or the stop event is set.
    while (WaitForSingleObject(self->stop, 20) == WAIT_TIMEOUT) {
      HWND box = FindWindowA("#32770", "Tellarc - Dropped file #3");
      if (!box || !IsWindowVisible(box)) continue;
      self->scheduleChecked = IsDlgButtonChecked(box, IDC_DROP_SCHEDULE);
      self->transmitEnabled = IsWindowEnabled(GetDlgItem(box, IDC_DROP_TRANSMIT));
      self->okToAllEnabled = IsWindowEnabled(GetDlgItem(box, DropOkToAll));
      self->startEnabled = IsWindowEnabled(GetDlgItem(box, IDC_DROP_START));
      // Posted, so this thread does not wait for the box to act on it. The controls were read
      // before, as the box may be gone afterwards.
      PostMessageA(box, WM_COMMAND, DropOkToAll, 0);
      return 0;
    }
    return 0;
  }
};

// What the drop handed to the scheduler, in order, as "file #channel".
std::vector<std::string> scheduled;
int RecordSchedule(void*, const char* file, int channel) {
  scheduled.push_back(std::string(file) + " #" + std::to_string(channel));
  return 1;
}

// The channel is busy transmitting, so the box must offer Schedule already chosen, with Transmit
// and Start disabled, even though the remembered action is to transmit.
TEST_F(FileViewTest, FilesDroppedOnATransmittingChannelAreScheduled) {
  InitCommonControls();
  RememberedDropAction = DropTransmit;
  scheduled.clear();
  TDropDialogState state;
  // Started before the drop, since RunChannelDrop does not return until its box has been answered.
  HANDLE watcher = CreateThread(nullptr, 0, TDropDialogState::Watch, &state, 0, nullptr);
  TChannelDropActions actions = {nullptr, RecordSchedule, nullptr, nullptr, nullptr};
  // The result 3 is the number of files. The watcher answers one box and ends, so its "OK to all"
  // has to cover all three; a second box would be left waiting.
  EXPECT_EQ(3, RunChannelDrop(frame, 3, 1, {"C:\\a.cmd", "C:\\b.cmd", "C:\\c.cmd"}, actions));
  // Ends the watcher if no box came up. The fields of state are read after the wait, when the
  // thread no longer writes them.
  SetEvent(state.stop);
  WaitForSingleObject(watcher, 60000);
  CloseHandle(watcher);
  EXPECT_EQ(BST_CHECKED, state.scheduleChecked);
  EXPECT_FALSE(state.transmitEnabled);
  EXPECT_TRUE(state.okToAllEnabled);
  EXPECT_FALSE(state.startEnabled);
  EXPECT_EQ(std::vector<std::string>({"C:\\a.cmd #3", "C:\\b.cmd #3", "C:\\c.cmd #3"}), scheduled);
  // The choice made in the box replaces the remembered action that was set at the start.
  EXPECT_EQ(DropSchedule, RememberedDropAction);
}

}  // namespace

// The child call is handled before the test framework starts, so the second process makes its
// changes and runs no tests. With argc at least 3 the folder in argv[2] is there.
int main(int argc, char** argv) {
  if (argc >= 3 && strcmp(argv[1], "child") == 0) return ChildMain(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
