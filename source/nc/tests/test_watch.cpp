// The channel directory watch: its thread base, the tree of a real folder
// and the rescans after files are created, renamed and deleted. The watch
// is compiled in; channel files are read with the property list that
// channel files are made of.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "pathutil.h"
#include "dirwatch.cpp"

// What the watch needs of the module: reading a channel file's properties.
TChannel::TChannel(int, int) : properties(new TPropList("CHN", 256)) {}
// The channel owns the property list that its constructor allocated.
TChannel::~TChannel() { delete properties; }
int TChannel::ReadFile(const char* path) { return properties->Read(path, 256); }
unsigned TChannel::GetProp(const GUID* guid, unsigned index, void* buffer, unsigned size) const {
  return properties->Get(guid, index, buffer, size);
}
static std::vector<std::string> traced;
// NCTrace is called from the watch's thread while a test reads the list, so both sides take this
// lock.
static TCritSec traceLock;
// Formats into a local buffer first and holds the lock just for the append. A message longer than
// 1023 characters is cut. Messages pile up for the life of the program.
void NCTrace(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  TLockGuard hold(traceLock);
  traced.push_back(line);
}

namespace {

bool TracedContains(const std::string& part) {
  TLockGuard hold(traceLock);
  for (const std::string& line : traced)
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// The condition is tested before the clock, so one that already holds succeeds without a sleep.
// The unsigned subtraction stays right when GetTickCount wraps round to zero.
bool PollUntil(const std::function<bool()>& condition, DWORD limit = 10000) {
  DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > limit) return false;
    Sleep(20);
  }
  return true;
}

void RemoveTree(const std::string& folder) {
  DeleteDirectoryTree(folder);
}

// The name is stored with its terminating null: "Channel One" takes 12 bytes. A failed ASSERT in a
// helper like this returns from the helper, not from the calling test.
void WriteChannel(const std::string& path, const char* name, WORD year) {
  TPropList list("CHN", 256);
  list.Set(&GUID_NC_NAME, 0, name, (unsigned)strlen(name) + 1);
  SYSTEMTIME time = {};
  time.wYear = year;
  time.wMonth = 3;
  time.wDay = 4;
  list.Set(&GUID_NC_MODIFIED_TIME, 0, &time, sizeof time);
  ASSERT_EQ(1, list.Write(path.c_str(), 0)) << path;
}

void WriteText(const std::string& path, const char* text) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
  ASSERT_TRUE(h != INVALID_HANDLE_VALUE) << path;
  DWORD written;
  WriteFile(h, text, (DWORD)strlen(text), &written, 0);
  CloseHandle(h);
}

// Entries of one folder of the tree, as the browser reads them.
std::vector<TFileNode> List(TFileTree& tree, const std::string& folder) {
  std::vector<TFileNode> entries;
  // Waits for a load in progress before taking the lock, then copies the nodes out while holding
  // it. The returned entries therefore stay usable after a rescan changes the tree.
  tree.WaitLoaded();
  TLockGuard hold(tree.Lock());
  TFindFile finder(tree);
  TFileNode node;
  for (int more = finder.FindFirst((folder + "\\*.chn").c_str(), node); more; more = finder.FindNext(node))
    entries.push_back(node);
  return entries;
}

// Compares names with exact case. The result points into the vector passed in, so it lives no
// longer than that vector; callers that read fields keep the vector in a local, while those
// passing a temporary just compare with null.
const TFileNode* Named(const std::vector<TFileNode>& entries, const char* name) {
  for (const TFileNode& e : entries)
    if (!strcmp(e.find.cFileName, name)) return &e;
  return nullptr;
}

class Watch : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    base = std::string(temp) + "pxtest-watch-" + std::to_string(GetCurrentProcessId());
    watched = base + "\\channels";
    staging = base + "\\staging";
    // CreateDirectoryA makes one level at a time, so the base comes before its two subfolders.
    CreateDirectoryA(base.c_str(), 0);
    CreateDirectoryA(watched.c_str(), 0);
    CreateDirectoryA(staging.c_str(), 0);
  }
  void TearDown() override { RemoveTree(base); }
  // Files are written beside the watched folder and moved in whole.
  void AddChannel(const std::string& relative, const char* name) {
    // One staging name serves all calls, because each successful move frees it. The move puts a
    // finished file under the watched folder, so the watch does not meet one that is half written.
    std::string staged = staging + "\\staged.chn";
    WriteChannel(staged, name, 2001);
    ASSERT_TRUE(MoveFileA(staged.c_str(), (watched + "\\" + relative).c_str())) << relative;
  }
  std::string base, watched, staging;
};

TEST_F(Watch, TreeHoldsFoldersOfThePathAndChannelFilesOnly) {
  ASSERT_TRUE(CreateDirectoryA((watched + "\\sub").c_str(), 0));
  AddChannel("one.chn", "Channel One");
  AddChannel("UPPER.CHN", "Upper");
  AddChannel("sub\\two.chn", "Channel Two");
  WriteText(watched + "\\notes.txt", "not a channel");
  WriteText(watched + "\\corrupt.chn", "this is no property file");

  TFileTree tree;
  tree.Load(watched.c_str());
  std::vector<TFileNode> top = List(tree, watched);
  ASSERT_TRUE(Named(top, "one.chn"));
  EXPECT_STREQ("Channel One", Named(top, "one.chn")->displayName);
  EXPECT_EQ(2001, Named(top, "one.chn")->modifiedTime.wYear);
  EXPECT_EQ(watched + "\\one.chn", Named(top, "one.chn")->path);
  EXPECT_TRUE(Named(top, "UPPER.CHN")) << "the extension in any case";
  EXPECT_FALSE(Named(top, "notes.txt"));
  EXPECT_FALSE(Named(top, "corrupt.chn"));
  EXPECT_TRUE(TracedContains("TFileTree::LoadFiles(); ERROR: Invalid or corrupt file: " + watched + "\\corrupt.chn"));
  const TFileNode* sub = Named(top, "sub");
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->find.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(sub->child == nullptr && sub->sibling == nullptr) << "copies carry no links";
  std::vector<TFileNode> inner = List(tree, watched + "\\sub");
  ASSERT_EQ(1u, inner.size());
  EXPECT_STREQ("Channel Two", inner[0].displayName);

  // Path folders + sub + three readable channel files.
  int pathFolders = 0;
  // Counts separators, which is one less than the folders on the path. For C:\\T\\base\\channels
  // that is 3, so the tree should hold 3 + 1 path folders, sub, and one.chn, UPPER.CHN and
  // two.chn: 8 nodes.
  for (const char* p = watched.c_str(); *p; ++p) pathFolders += *p == '\\';
  EXPECT_EQ(pathFolders + 1 + 1 + 3, tree.NodeCount());

  TFileNode node;
  TFindFile finder(tree);
  EXPECT_EQ(0, finder.FindFirst((base + "\\missing\\x.chn").c_str(), node)) << "folder not in the tree";
  // Windows itself would open this folder as SUB, but the lookup goes through the tree, where it
  // is stored as "sub".
  EXPECT_EQ(0, finder.FindFirst((watched + "\\SUB\\x.chn").c_str(), node)) << "names compare exactly";
}

TEST_F(Watch, FindFirstLoadsAnEmptyTree) {
  AddChannel("lazy.chn", "Lazy");
  TFileTree tree;
  ASSERT_TRUE(tree.IsEmpty());
  TFindFile finder(tree);
  TFileNode node;
  // No Load was called, so FindFirst has to fill the tree from the folder in the path it is given.
  ASSERT_EQ(1, finder.FindFirst((watched + "\\lazy.chn").c_str(), node));
  EXPECT_STREQ("Lazy", node.displayName);
  EXPECT_EQ(0, finder.FindNext(node));
}

TEST_F(Watch, CreatedRenamedAndDeletedFilesReachTheTree) {
  TNCDirectoryWatch watch;
  ASSERT_EQ(1, watch.Start(watched.c_str(), 1));
  TFileTree& tree = watch.Tree();
  tree.WaitLoaded();
  EXPECT_TRUE(List(tree, watched).empty());

  AddChannel("first.chn", "First");
  ASSERT_TRUE(PollUntil([&] { return Named(List(tree, watched), "first.chn") != nullptr; })) << "created";
  {
    std::vector<TFileNode> entries = List(tree, watched);
    EXPECT_STREQ("First", Named(entries, "first.chn")->displayName);
  }

  // Written before the rename, so the watch has had reason to look at the folder again with
  // plain.txt in it by the time the absence check below runs.
  WriteText(watched + "\\plain.txt", "x");
  ASSERT_TRUE(MoveFileA((watched + "\\first.chn").c_str(), (watched + "\\renamed.chn").c_str()));
  ASSERT_TRUE(PollUntil([&] {
    // Both names are looked up in one listing, so the old and the new name are judged against the
    // same state of the tree.
    std::vector<TFileNode> entries = List(tree, watched);
    return Named(entries, "renamed.chn") && !Named(entries, "first.chn");
  })) << "renamed";
  EXPECT_FALSE(Named(List(tree, watched), "plain.txt"));

  ASSERT_TRUE(CreateDirectoryA((watched + "\\deeper").c_str(), 0));
  AddChannel("deeper\\inner.chn", "Inner");
  ASSERT_TRUE(PollUntil([&] { return Named(List(tree, watched + "\\deeper"), "inner.chn") != nullptr; }))
      << "created in a subfolder";

  ASSERT_TRUE(DeleteFileA((watched + "\\renamed.chn").c_str()));
  ASSERT_TRUE(PollUntil([&] { return !Named(List(tree, watched), "renamed.chn"); })) << "deleted";
  EXPECT_TRUE(Named(List(tree, watched), "deeper"));

  // Stop comes before the wait. The trace is checked last, when the thread has ended and has
  // written its closing messages.
  watch.Stop();
  EXPECT_TRUE(watch.WaitFor(5000)) << "the stop event ends the thread";
  EXPECT_TRUE(TracedContains("TNCDirectoryWatch::Execute(); Termination event signalled!"));
  EXPECT_TRUE(TracedContains("TNCDirectoryWatch::Execute(); <-- leaving monitoring thread"));
}

TEST_F(Watch, MissingDirectoryIsNotWatched) {
  TNCDirectoryWatch watch;
  EXPECT_EQ(0, watch.Start((base + "\\absent").c_str(), 1));
  EXPECT_TRUE(watch.Finished());
  EXPECT_TRUE(watch.Tree().IsEmpty());
}

TEST_F(Watch, DestroyingARunningWatchEndsItsThread) {
  DWORD start = GetTickCount();
  {
    TNCDirectoryWatch watch;
    ASSERT_EQ(1, watch.Start(watched.c_str(), 1));
    watch.Tree().WaitLoaded();
  }
  EXPECT_LT(GetTickCount() - start, 10000u);
}

// A thread that counts its runs; optionally deletes itself when done.
class TCounter : public TThreadBase {
 public:
  TCounter(int selfDelete, volatile LONG* runs, volatile LONG* destroyed)
      : TThreadBase(selfDelete), runs(runs), destroyed(destroyed) {}
  ~TCounter() override {
    if (destroyed) InterlockedIncrement(destroyed);
  }
  // With waitForTerminate false the loop is skipped and the run is counted at once. When it is
  // true the count goes up after Terminate, which shows that Execute left in the normal way. The
  // flag is a plain bool, so it is set before Start.
  void Execute() override {
    while (!Terminated() && waitForTerminate) Sleep(5);
    InterlockedIncrement(runs);
  }
  bool waitForTerminate = false;
  volatile LONG* runs;
  volatile LONG* destroyed;
};

TEST(ThreadBase, SuspendedStartAndResume) {
  volatile LONG runs = 0;
  TCounter counter(0, &runs, nullptr);
  EXPECT_TRUE(counter.Finished()) << "finished before the start";
  ASSERT_EQ(1, counter.Start(1));
  EXPECT_FALSE(counter.Finished());
  // A wait that times out returns false; together with the zero count it shows that the thread has
  // not run yet.
  EXPECT_FALSE(counter.WaitFor(100));
  EXPECT_EQ(0, runs) << "a suspended thread does not run";
  EXPECT_EQ(1u, counter.Resume());
  EXPECT_TRUE(counter.WaitFor(5000));
  EXPECT_EQ(1, runs);
  EXPECT_TRUE(counter.Finished());

  // A second start runs again on a new thread.
  ASSERT_EQ(1, counter.Start(0));
  EXPECT_TRUE(counter.WaitFor(5000));
  EXPECT_EQ(2, runs);
}

TEST(ThreadBase, TerminateReachesASuspendedThread) {
  volatile LONG runs = 0;
  TCounter counter(0, &runs, nullptr);
  counter.waitForTerminate = true;
  ASSERT_EQ(1, counter.Start(1));
  // Nothing calls Resume here, so Terminate itself must let the suspended thread run to its end.
  counter.Terminate();
  EXPECT_TRUE(counter.WaitFor(5000));
  EXPECT_EQ(1, runs);
}

TEST(ThreadBase, SelfDeletingThreadDestroysItself) {
  volatile LONG runs = 0, destroyed = 0;
  // Must come from the heap, since the thread deletes it. After Start the pointer may already be
  // dangling, so the test watches its own locals. Execute counts the run before the destructor
  // counts the destruction, so runs is final once destroyed is 1.
  TCounter* counter = new TCounter(1, &runs, &destroyed);
  ASSERT_EQ(1, counter->Start(0));
  EXPECT_TRUE(PollUntil([&] { return destroyed == 1; }, 5000));
  EXPECT_EQ(1, runs);
}

// The module starts its watch at attach on the registry's channel
// directory and stops it at detach: loading and unloading must not hang.
static DWORD WINAPI LoadAndFree(void*) {
  HMODULE nc = LoadLibraryA("cfgvault.dll");
  if (!nc) return 1;
  Sleep(200);
  FreeLibrary(nc);
  return 0;
}

TEST_F(Watch, ModuleLoadsAndUnloadsWithTheWatch) {
  TTestLock lock("pxtest-nc-registry");
  ASSERT_TRUE(lock.Held());
  const char* key = "Software\\Norvalis\\Orvel Kit\\ChnFiles";
  char saved[2048] = "";
  DWORD bytes = sizeof saved - 1, type = 0;
  HKEY h;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0));
  bool existed = RegQueryValueExA(h, 0, 0, &type, (BYTE*)saved, &bytes) == ERROR_SUCCESS;
  RegSetValueExA(h, 0, 0, REG_SZ, (const BYTE*)watched.c_str(), (DWORD)watched.size() + 1);
  // Placed before the module loads, so the watch finds a channel file already there when it
  // starts.
  AddChannel("at-attach.chn", "At attach");

  HANDLE worker = CreateThread(0, 0, LoadAndFree, 0, 0, 0);
  DWORD ended = WaitForSingleObject(worker, 30000);
  // 99 is neither of LoadAndFree's own results, so it cannot be taken for one of them if the exit
  // code cannot be read.
  DWORD code = 99;
  GetExitCodeThread(worker, &code);
  CloseHandle(worker);

  // The user's value goes back before the assertions, because a failing ASSERT leaves the test at
  // once.
  if (existed)
    RegSetValueExA(h, 0, 0, type, (const BYTE*)saved, bytes);
  else
    RegDeleteValueA(h, 0);
  RegCloseKey(h);

  ASSERT_EQ(WAIT_OBJECT_0, ended) << "loading and unloading the module hangs";
  EXPECT_EQ(0u, code) << "the module loads";
}

}  // namespace
