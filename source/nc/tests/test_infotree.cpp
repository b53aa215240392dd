// px-test: own-main
// The information tree of installed drivers, read through the exports of
// cfgvault.dll loaded by name. The test drivers beside it must be listed;
// further driver sets are scanned by a child copy of this program that
// loads a copy of the module from a folder of its own.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modpath.h"
#include "pathutil.h"

namespace {

// The second argument is the node to start from, and null means the root. The signatures are
// written out by hand and nothing checks them against the module, so they have to change together
// with the exports.
typedef void*(WINAPI* QueryProc)(const char*, void*);
typedef int(WINAPI* TextProc)(void*, char*, int);
typedef int(WINAPI* NumberProc)(void*);
typedef DWORD(WINAPI* LastErrorProc)(void*);
typedef int(WINAPI* StartupProc)(int, unsigned);

// The exports of one loaded copy of the module. The library is not freed here, so the nodes it
// hands out, plain pointers to the tests, are not cut off by an unload.
struct TInfoApi {
  HMODULE module = 0;
  QueryProc query = 0;
  TextProc name = 0;
  TextProc text = 0;
  NumberProc number = 0;

  // A bare name leaves the search to the loader, while the child passes a full path to get its own
  // copy. False means that the library or one of the four exports is missing.
  bool Load(const char* path) {
    module = LoadLibraryA(path);
    if (!module)
      return false;
    query = reinterpret_cast<QueryProc>(GetProcAddress(module, "NCGetInfoHandleFromQuery"));
    name = reinterpret_cast<TextProc>(GetProcAddress(module, "NCGetNameFromInfoHandle"));
    text = reinterpret_cast<TextProc>(GetProcAddress(module, "NCGetTextValueFromInfoHandle"));
    number = reinterpret_cast<NumberProc>(GetProcAddress(module, "NCGetNumberValueFromInfoHandle"));
    return query && name && text && number;
  }
  // The node may be null: the module then writes "*ERROR*", and the scan output relies on that for
  // an empty branch. Names longer than 511 characters are cut.
  std::string Name(void* node) const {
    char buffer[512];
    name(node, buffer, sizeof buffer);
    return buffer;
  }
  std::string Text(void* node) const {
    char buffer[512];
    text(node, buffer, sizeof buffer);
    return buffer;
  }
  void* Query(const char* q, void* start = 0) const { return query(q, start); }
};

std::string Lower(std::string text) {
  // The step through unsigned char is needed because tolower is undefined for negative values,
  // which a plain char above 127 would give.
  for (char& c : text)
    c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The result ends in a backslash, as the callers put a file name straight behind it.
std::string ProgramFolder() { return ThisModuleFolder(); }

// Every node below start, one line each: indent by depth, then
// "name=text#number". Walked with <firstsub> and <next> only.
void DumpTree(const TInfoApi& api, void* node, int depth, std::string& out) {
  // The loop goes along the siblings and the recursion goes down, and a null node ends both.
  // Called with the root it writes one tree, since the root has no next node.
  for (; node; node = api.Query("<next>", node)) {
    // A target at depth 2 becomes "    NC Test Target 1=#0", with an empty text and the number 0.
    // The scan tests compare these lines as text, so a change of the form has to be made there
    // too.
    out += std::string(depth * 2, ' ') + api.Name(node) + "=" + api.Text(node) + "#" +
           std::to_string(api.number(node)) + "\n";
    DumpTree(api, api.Query("<firstsub>", node), depth + 1, out);
  }
}

class InfoTree : public ::testing::Test {
 protected:
  // Loaded once for the whole suite, and the tests share the one tree. They compare nodes by
  // pointer, which works because the same node is expected at the same address on each query.
  static void SetUpTestSuite() { ASSERT_TRUE(api.Load("cfgvault.dll")); }
  static TInfoApi api;
};
TInfoApi InfoTree::api;

// The names found under a branch, walking <firstsub> and <next>.
std::vector<std::string> ChildNames(const TInfoApi& api, const char* branch) {
  std::vector<std::string> names;
  // The first query joins branch and step, as in "targets<firstsub>". A branch that is missing or
  // empty gives null at once and so an empty list.
  for (void* node = api.Query((std::string(branch) + "<firstsub>").c_str()); node; node = api.Query("<next>", node))
    names.push_back(api.Name(node));
  return names;
}

TEST_F(InfoTree, RootHoldsTargetsThenProtocols) {
  void* root = api.Query("");
  ASSERT_TRUE(root != 0);
  EXPECT_EQ("nc_root", api.Name(root));
  EXPECT_EQ("", api.Text(root));
  EXPECT_EQ(0, api.number(root));
  EXPECT_EQ(root, api.Query("", root));
  // The two ways to a node must end at the same pointer, which fixes the order of the branches:
  // targets first, protocols second and nothing after them.
  EXPECT_EQ(api.Query("targets"), api.Query("<firstsub>"));
  EXPECT_EQ(api.Query("protocols"), api.Query("<firstsub><next>"));
  EXPECT_TRUE(api.Query("<firstsub><next><next>") == 0);
  EXPECT_TRUE(api.Query("<next>") == 0);
  EXPECT_EQ("", api.Text(api.Query("protocols")));
  EXPECT_EQ(0, api.number(api.Query("targets")));
}

TEST_F(InfoTree, TestTargetsListedSortedAndHiddenOnesLeftOut) {
  std::vector<std::string> ours;
  for (const std::string& name : ChildNames(api, "targets")) {
    void* node = api.Query(("targets:" + name).c_str());
    // Other target drivers may lie in the folder too, so the names are picked by their file. Their
    // order is kept, and the comparison below therefore checks the sorting as well.
    if (api.Text(api.Query("filename", node)) == "nctesttarget.trg")
      ours.push_back(name);
  }
  std::vector<std::string> expected = {"NC Test Target 1", "NC Test Target 2"};
  EXPECT_EQ(expected, ours);
  EXPECT_TRUE(api.Query("targets:NC Test Hidden Target") == 0);
  EXPECT_TRUE(api.Query("targets:NC Test Target After Hidden") == 0);
  // Described, then unloaded.
  EXPECT_TRUE(GetModuleHandleA("nctesttarget.trg") == 0);
}

TEST_F(InfoTree, TargetNodeCarriesPathFileNameAndNumber) {
  struct Row {
    const char* target;
    int number;
  } rows[] = {{"NC Test Target 1", 1}, {"NC Test Target 2", 0}};
  for (const Row& row : rows) {
    std::string base = std::string("targets:") + row.target;
    void* node = api.Query(base.c_str());
    ASSERT_TRUE(node != 0) << row.target;
    EXPECT_EQ("", api.Text(node)) << row.target;
    // Children in walk order: path, filename, number.
    void* first = api.Query("<firstsub>", node);
    EXPECT_EQ("path", api.Name(first)) << row.target;
    EXPECT_EQ("filename", api.Name(api.Query("<next>", first))) << row.target;
    EXPECT_EQ("number", api.Name(api.Query("<next><next>", first))) << row.target;
    EXPECT_TRUE(api.Query("<next><next><next>", first) == 0) << row.target;

    // Compared in lower case, because the folder as the program sees it and the path in the tree
    // may differ in case.
    EXPECT_EQ(Lower(ProgramFolder() + "nctesttarget.trg"), Lower(api.Text(api.Query((base + ":path").c_str()))))
        << row.target;
    EXPECT_EQ("nctesttarget.trg", api.Text(api.Query((base + ":filename").c_str()))) << row.target;
    void* number = api.Query((base + ":number").c_str());
    EXPECT_EQ(row.number, api.number(number)) << row.target;
    EXPECT_EQ(std::to_string(row.number), api.Text(number)) << row.target;
  }
}

TEST_F(InfoTree, TestProtocolListedAndKeptLoaded) {
  void* node = api.Query("protocols:NC Test Protocol");
  ASSERT_TRUE(node != 0);
  // The lookup by name does not load the driver or hold it, so a handle here means that the module
  // itself has kept it loaded.
  HMODULE loaded = GetModuleHandleA("nctestproto.prt");
  ASSERT_TRUE(loaded != 0) << "the protocol driver stays loaded";
  // The node's value is the module handle cut to an int. The same casts are used on both sides, so
  // the comparison also holds where a handle is wider than an int.
  EXPECT_EQ(static_cast<int>(reinterpret_cast<INT_PTR>(loaded)), api.number(node));
  EXPECT_EQ(std::to_string(static_cast<int>(reinterpret_cast<INT_PTR>(loaded))), api.Text(node));

  void* first = api.Query("<firstsub>", node);
  // The children of a protocol come as filename, then path, the other way round than for a target,
  // and the expected dumps further down depend on that order.
  EXPECT_EQ("filename", api.Name(first));
  EXPECT_EQ("path", api.Name(api.Query("<next>", first)));
  EXPECT_EQ("nctestproto.prt", api.Text(api.Query("filename", node)));
  EXPECT_EQ(Lower(ProgramFolder() + "nctestproto.prt"), Lower(api.Text(api.Query("path", node))));
  // A text value read as a number: a path has no leading digits.
  EXPECT_EQ(0, api.number(api.Query("path", node)));
  // Names are looked up among the children of the start node only.
  EXPECT_TRUE(api.Query("protocols", node) == 0);
}

TEST_F(InfoTree, QueriesResolveOrYieldNull) {
  void* target1 = api.Query("targets:NC Test Target 1");
  void* target2 = api.Query("targets:NC Test Target 2");
  ASSERT_TRUE(target1 && target2);
  void* targets = api.Query("targets");
  void* protocols = api.Query("protocols");
  // This grows to 1,600,000 characters. Only the first step resolves, since targets has no child
  // of that name, so the query must give null without trouble from its length.
  std::string longPath;
  for (int i = 0; i < 200000; ++i)
    longPath += "targets:";
  // Other target drivers may lie beside the module too: the walk is taken
  // from the tree, and the two test targets must be on it, side by side.
  void* first = api.Query("targets<firstsub>");
  ASSERT_TRUE(first);
  void* last = first;
  std::string pastEnd = "targets<firstsub><next>";
  bool seen1 = last == target1;
  // The limit of 200 steps ends the walk even if the list ran in a circle.
  for (int i = 0; i < 200 && api.Query("<next>", last); ++i) {
    last = api.Query("<next>", last);
    // The path starts one step past the first node and gains one for each sibling found, so it
    // always ends just behind the last. With three targets it has three steps, and the third finds
    // nothing.
    pastEnd += "<next>";
    seen1 = seen1 || last == target1;
  }
  EXPECT_TRUE(seen1) << "the test target is on the walk";
  std::string longWalk = "<firstsub>";
  for (int i = 0; i < 100000; ++i)
    longWalk += "<next>";
  std::string longWord = "<" + std::string(100000, 'x') + ">";
  // One row is a query, its start node and the node it must give, with 0 for none. The texts and
  // nodes are taken beforehand, so the rows can point to them.
  struct Row {
    const char* query;
    void* start;
    void* expected;
  } rows[] = {
      {"targets", 0, targets},
      {"targets:", 0, targets},
      {"targets:<firstsub>", 0, first},
      {"targets<firstsub><next>", 0, api.Query("<next>", first)},
      {"<firstsub>", targets, first},
      {"<next>", target1, target2},
      {"targets:NC Test Target 1<next>", 0, target2},
      {"targets:NC Test Target 1:number", 0, api.Query("number", target1)},
      {"<firstsub", 0, targets},  // the word may run to the end
      {"<next", target1, target2},
      {"", target1, target1},
      {"Targets", 0, 0},  // case matters
      {"targets:nc test target 1", 0, 0},
      {"targets::NC Test Target 1", 0, 0},
      {":targets", 0, 0},
      {":", 0, 0},
      {"<", 0, 0},
      {"<>", 0, 0},
      {"<FIRSTSUB>", 0, 0},
      {"<first>", 0, 0},
      {"<firstsub >", 0, 0},
      {"targets<", 0, 0},
      {pastEnd.c_str(), 0, 0},
      {"<next>", last, 0},
      {"<firstsub>", api.Query("number", target1), 0},
      {"nosuch", 0, 0},
      {"protocols:NC Test Protocol:filename:more", 0, 0},
      {">", 0, 0},
      {"targets>", 0, 0},
      {"<firstsub>x", protocols, 0},
      {longPath.c_str(), 0, 0},
      {longWalk.c_str(), 0, 0},
      {longWord.c_str(), 0, 0},
  };
  for (const Row& row : rows) {
    // Cut to 60 characters, because the long queries would otherwise fill the failure message.
    std::string shown = std::string(row.query).substr(0, 60);
    EXPECT_EQ(row.expected, api.Query(row.query, row.start)) << "query \"" << shown << "\"";
  }
  // A null query gives null even with a start node, while an empty query gives the start node
  // itself.
  EXPECT_TRUE(api.Query(0) == 0);
  EXPECT_TRUE(api.Query(0, targets) == 0);
}

TEST_F(InfoTree, CopiesAreCutToTheBuffer) {
  void* node = api.Query("targets:NC Test Target 1");
  void* number = api.Query("targets:NC Test Target 1:number");
  ASSERT_TRUE(node && number);
  // The size counts the terminator: "NC Test Target 1" has 16 characters and fits in 17, and a
  // size of 8 leaves the 7 characters "NC Test".
  struct Row {
    const char* label;
    TextProc proc;
    void* node;
    int size;
    const char* expected;
  } rows[] = {
      {"name fits", api.name, node, 17, "NC Test Target 1"},
      {"name cut", api.name, node, 8, "NC Test"},
      {"name one byte", api.name, node, 1, ""},
      {"text cut", api.text, api.Query("filename", node), 5, "ncte"},
      {"number text", api.text, number, 2, "1"},
      {"null node name", api.name, 0, 32, "*ERROR*"},
      {"null node text", api.text, 0, 32, "*ERROR*"},
      {"null node name cut", api.name, 0, 4, "*ER"},
  };
  for (const Row& row : rows) {
    char buffer[64];
    memset(buffer, '~', sizeof buffer);
    row.proc(row.node, buffer, row.size);
    EXPECT_STREQ(row.expected, buffer) << row.label;
    // The byte just behind the given size must still hold the mark. A row's size therefore has to
    // stay below the 64 bytes of the buffer.
    EXPECT_EQ('~', buffer[row.size]) << row.label << ": wrote past the buffer";
  }
  // No room at all: nothing is written, and nothing breaks.
  char untouched[4] = {'~', '~', '~', 0};
  api.name(node, untouched, 0);
  api.text(node, untouched, -5);
  api.name(0, untouched, 0);
  EXPECT_STREQ("~~~", untouched);
  // A null buffer is passed with a size that promises room, so the module has to check the pointer
  // and not just the size.
  api.name(node, 0, 100);
  api.text(0, 0, 100);
  EXPECT_EQ(0, api.number(0));
}

TEST_F(InfoTree, ReadingLeavesTheModuleErrorAlone) {
  LastErrorProc lastError = reinterpret_cast<LastErrorProc>(GetProcAddress(api.module, "NCGetLastError"));
  StartupProc startup = reinterpret_cast<StartupProc>(GetProcAddress(api.module, "NCStartup"));
  ASSERT_TRUE(lastError && startup);
  startup(511, 0);  // a refused start-up leaves an error behind
  // The error is read after the refused start and again at the end. In between come failing and
  // working reads, and none of them may replace or clear it.
  DWORD before = lastError(0);
  char buffer[32];
  api.Query("nosuch");
  api.name(0, buffer, sizeof buffer);
  api.text(0, buffer, sizeof buffer);
  api.number(0);
  api.name(api.Query("targets"), buffer, sizeof buffer);
  EXPECT_EQ(before, lastError(0));
}

// ------------------------------------------------------------------ other driver sets

class TScratchFolder {
 public:
  // In the program's own folder: the test VM serves other folders over a
  // share whose reads stop at 512000 bytes, and the loader would get a hole
  // in the module's code section.
  explicit TScratchFolder(const char* tag) {
    // Tag and process id keep the folders of different tests and runs apart. The closing backslash
    // lets file names follow directly, and ScanInChild takes it off again.
    path = ProgramFolder() + "nc_infotree_" + tag + "_" + std::to_string(GetCurrentProcessId()) + "\\";
    // A folder left by an earlier process with the same id would bring its drivers into the scan.
    DeleteDirectoryTree(path);
    CreateDirectoryPath(path.c_str());
  }
  // Runs on an early return from a test too. The child has ended by then, because ScanInChild
  // waits for it, so it no longer keeps the copied libraries in use.
  ~TScratchFolder() { DeleteDirectoryTree(path); }
  bool Copy(const std::string& from, const char* name) const {
    return CopyFileA(from.c_str(), (path + name).c_str(), FALSE) != 0;
  }
  bool Write(const char* name, const char* content) const {
    std::ofstream out((path + name).c_str(), std::ios::binary);
    out << content;
    // The stream's state tells whether opening or writing failed.
    return bool(out);
  }
  std::string path;
};

// One object for the whole child process, as the thread function gets just a pointer to its answer
// and has to find the loaded module here. RunScan loads it before it starts the threads.
TInfoApi& ChildApi() {
  static TInfoApi api;
  return api;
}

// Runs this program as "--scan <folder> [late]": it loads the module copied there
// and writes its tree to "tree.txt" in that folder.
std::string ScanInChild(const TScratchFolder& folder, const char* mode = "") {
  char program[MAX_PATH];
  GetModuleFileNameA(0, program, sizeof program);
  // No backslash before the closing quote, where it would escape it.
  std::string bare = folder.path.substr(0, folder.path.size() - 1);
  std::string command = "\"" + std::string(program) + "\" --scan \"" + bare + "\"" + (*mode ? " " : "") + mode;
  STARTUPINFOA startup;
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  // CreateProcessA takes the command line as a writable buffer, so the text is copied with its own
  // terminator.
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  if (!CreateProcessA(0, line.data(), 0, 0, FALSE, 0, 0, 0, &startup, &process))
    return "cannot start the child";
  // Two minutes at most, which is longer than the minute the child itself gives its threads. A
  // child that hangs is ended, so the test run goes on.
  DWORD waited = WaitForSingleObject(process.hProcess, 120000);
  if (waited != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 99);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Looked at only after both handles are closed. Failures come back as text in place of the tree,
  // so the caller's comparison fails and shows the reason.
  if (waited != WAIT_OBJECT_0)
    return "child timed out";
  if (code != 0)
    return "child failed with " + std::to_string(code);
  std::ifstream in((folder.path + "tree.txt").c_str());
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

DWORD WINAPI AskForRoot(void* parameter) {
  // Each thread has a slot of its own, so the answers need no lock. They are compared after both
  // threads have ended.
  void** answer = static_cast<void**>(parameter);
  *answer = ChildApi().Query("");
  return 0;
}

// "late": the tree is first asked for after other work, as a program
// does: from another folder, with a driver loaded before, from two
// threads at once.
int RunScan(const char* bare, bool late) {
  // Puts back the backslash that was left off the command line.
  std::string folder = std::string(bare) + "\\";
  TInfoApi& api = ChildApi();
  // The full path makes the loader take the copy in the scratch folder, so the drivers listed are
  // those beside it. The exit codes are 2 for a failed load, 3 for an output file that cannot be
  // opened and 4 for threads that disagree.
  if (!api.Load((folder + "cfgvault.dll").c_str()))
    return 2;
  std::string out;
  // Loading the module scans nothing yet.
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "*.prt").c_str(), &found);
  std::string loaded;
  // This has to come before the first query, as the query starts the scan. A driver of this folder
  // that is already loaded now would be named in the last line of the output.
  for (BOOL more = find != INVALID_HANDLE_VALUE; more; more = FindNextFileA(find, &found))
    if (GetModuleHandleA((folder + found.cFileName).c_str()))
      loaded += std::string(" ") + found.cFileName;
  if (find != INVALID_HANDLE_VALUE)
    FindClose(find);
  if (late) {
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // Shows that the drivers are looked for beside the module and not in the current folder.
    SetCurrentDirectoryA(temp);
    LoadLibraryA((folder + "A.prt").c_str());
    void* answers[2] = {0, 0};
    HANDLE threads[2];
    // Both threads ask before anything else has, so they may meet in the first scan. Both must get
    // the same root, and a later query must give it again.
    for (int i = 0; i < 2; ++i)
      threads[i] = CreateThread(0, 0, AskForRoot, &answers[i], 0, 0);
    WaitForMultipleObjects(2, threads, TRUE, 60000);
    for (HANDLE thread : threads)
      CloseHandle(thread);
    if (!answers[0] || answers[0] != answers[1] || answers[0] != api.Query(""))
      return 4;
  }
  DumpTree(api, api.Query(""), 0, out);
  // The empty branch answers "no first protocol" as a name of its own.
  out += "protocols<firstsub>: " + api.Name(api.Query("protocols<firstsub>")) + "\n";
  out += "protocol drivers loaded with the module:" + (loaded.empty() ? std::string(" none") : loaded) + "\n";
  FILE* file = fopen((folder + "tree.txt").c_str(), "wb");
  if (!file)
    return 3;
  fputs(out.c_str(), file);
  fclose(file);
  return 0;
}

// Working and broken drivers of both kinds, copied into the folder.
void MakeMixedDrivers(const TScratchFolder& folder) {
  // The assertions end only this helper, so the tests that call it look at HasFatalFailure before
  // they go on.
  std::string bin = ProgramFolder();
  ASSERT_TRUE(folder.Copy(bin + "cfgvault.dll", "cfgvault.dll"));
  // Two test drivers serve under many names, and what a copy does depends on its file name: the
  // copy many.trg is expected to list twelve targets. Each kind also stands once under the other's
  // ending, as noinfo.prt and noinfo.trg.
  struct Copy {
    const char* from;
    const char* to;
  } copies[] = {
      {"nctestproto.prt", "B.prt"},         {"nctestproto.prt", "A.prt"},
      {"nctestproto.prt", "fail.prt"},      {"nctestproto.prt", "nullname.prt"},
      {"nctesttarget.trg", "noinfo.prt"},   {"nctesttarget.trg", "nctesttarget.trg"},
      {"nctesttarget.trg", "v271.trg"},     {"nctesttarget.trg", "v273.trg"},
      {"nctesttarget.trg", "many.trg"},     {"nctesttarget.trg", "fail.trg"},
      {"nctesttarget.trg", "nullname.trg"}, {"nctestproto.prt", "noinfo.trg"},
  };
  for (const Copy& copy : copies)
    ASSERT_TRUE(folder.Copy(bin + copy.from, copy.to)) << copy.to;
  ASSERT_TRUE(folder.Write("garbage.prt", "not a library"));
  ASSERT_TRUE(folder.Write("garbage.trg", "not a library"));
}

// Protocol values are module handles, which differ with the order the
// drivers were loaded in: the tree with each one as "<module>".
std::string MaskModules(const std::string& tree) {
  std::istringstream lines(tree);
  std::string line, masked;
  while (std::getline(lines, line)) {
    // Four blanks but not six mark depth 2, and the search in the text so far makes sure that the
    // protocols line has passed. Targets have the same depth but come earlier, so they stay as
    // they are. A line "    A=4096#4096" becomes "    A=<module>".
    if (line.rfind("    ", 0) == 0 && line.rfind("      ", 0) != 0 && masked.find("  protocols=") != std::string::npos)
      line = line.substr(0, line.find('=')) + "=<module>";
    masked += line + "\n";
  }
  return masked;
}

TEST(InfoTreeScan, NoDriversLeaveEmptyBranches) {
  TScratchFolder folder("empty");
  ASSERT_TRUE(folder.Copy(ProgramFolder() + "cfgvault.dll", "cfgvault.dll"));
  // With no drivers both branches still exist. The name of the missing first protocol is the text
  // the module gives for a null node.
  std::string expected =
      "nc_root=#0\n"
      "  targets=#0\n"
      "  protocols=#0\n"
      "protocols<firstsub>: *ERROR*\n"
      "protocol drivers loaded with the module: none\n";
  EXPECT_EQ(expected, ScanInChild(folder));
}

TEST(InfoTreeScan, BrokenDriversAreSkippedAndTheRestSorted) {
  TScratchFolder folder("mixed");
  MakeMixedDrivers(folder);
  if (HasFatalFailure())
    return;

  std::string tree = ScanInChild(folder);
  std::string lowerFolder = Lower(folder.path);
  std::string expected = "nc_root=#0\n  targets=#0\n";
  struct Target {
    std::string name;
    const char* file;
    int number;
  };
  // The names beginning with NC come before "many 00", so the order is by character code, with
  // capitals first.
  std::vector<Target> targets = {{"NC Test Target 1", "nctesttarget.trg", 1},
                                 {"NC Test Target 2", "nctesttarget.trg", 0}};
  for (int i = 0; i < 12; ++i) {
    char name[16];
    // Two digits keep the order of the texts the same as that of the numbers, 00 to 11. With one
    // digit, 10 would come before 2.
    snprintf(name, sizeof name, "many %02d", i);
    targets.push_back({name, "many.trg", i});
  }
  for (const Target& t : targets) {
    std::string n = std::to_string(t.number);
    expected += "    " + t.name + "=#0\n";
    // The path of a target is expected in lower case, while those of the protocols below keep the
    // case of the folder.
    expected += "      path=" + lowerFolder + t.file + "#0\n";
    expected += "      filename=" + std::string(t.file) + "#0\n";
    expected += "      number=" + n + "#" + n + "\n";
  }
  expected += "  protocols=#0\n";
  // Protocol values are module handles: compare the shape around them.
  std::istringstream lines(tree);
  std::string line, rebuilt;
  while (std::getline(lines, line)) {
    // Picks the same lines as MaskModules, but checks the handle before masking it: text and
    // number must agree and not be 0.
    if (line.rfind("    ", 0) == 0 && line.rfind("      ", 0) != 0 && rebuilt.find("  protocols=") != std::string::npos) {
      size_t equals = line.find('=');
      size_t hash = line.find('#');
      // Stops before the text is cut by these positions, which would make no sense for a line
      // without the number sign.
      ASSERT_NE(std::string::npos, hash) << line;
      std::string text = line.substr(equals + 1, hash - equals - 1);
      EXPECT_EQ(text, line.substr(hash + 1)) << "a protocol's text and number are one handle: " << line;
      EXPECT_NE("0", text) << line;
      line = line.substr(0, equals) + "=<module>";
    }
    rebuilt += line + "\n";
  }
  // A stands before B although B was copied first.
  expected += "    A=<module>\n      filename=A.prt#0\n      path=" + folder.path + "A.prt#0\n";
  expected += "    B=<module>\n      filename=B.prt#0\n      path=" + folder.path + "B.prt#0\n";
  expected += "protocols<firstsub>: A\n";
  expected += "protocol drivers loaded with the module: none\n";
  // The whole text has to match, so this also shows that the failing, nameless, mismatched and
  // garbage files left no node behind.
  EXPECT_EQ(expected, rebuilt);
}

// The drivers are scanned when the tree is first asked for; asked at once
// or after other work, the tree is the same.
TEST(InfoTreeScan, SameTreeAskedAtOnceOrAfterOtherWork) {
  TScratchFolder folder("late");
  MakeMixedDrivers(folder);
  if (HasFatalFailure())
    return;
  std::string atOnce = ScanInChild(folder);
  // An error text from the child must not pass for a tree: two equal failures would otherwise
  // compare as equal below.
  ASSERT_NE(std::string::npos, atOnce.find("  protocols=")) << atOnce;
  EXPECT_NE(std::string::npos, atOnce.find("protocol drivers loaded with the module: none\n")) << atOnce;
  // The same folder is used again, but by a new process, so nothing of the first scan is left in
  // memory. The new tree.txt replaces the old one.
  std::string later = ScanInChild(folder, "late");
  EXPECT_EQ(MaskModules(atOnce), MaskModules(later));
}

}  // namespace

int main(int argc, char** argv) {
  // Looked at before the test framework starts, so a child does the scan and returns its code
  // without running any test. Otherwise each child would start children of its own.
  if ((argc == 3 || argc == 4) && strcmp(argv[1], "--scan") == 0)
    return RunScan(argv[2], argc == 4 && strcmp(argv[3], "late") == 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
