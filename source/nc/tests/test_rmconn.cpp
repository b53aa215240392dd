// The resource-manager repository against a COM server of our own
// (ncrmpeer.dll), registered in the prefix's registry by the test: the
// connection test, searches, attributes, children, per-thread objects and
// the failures of a class that cannot be reached. The repository code is
// compiled in, the repository base linked (repobase.cpp), with stand-ins
// for the module around it.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

#include <functional>

#include <string>
#include <utility>
#include <vector>

#include "direntry.cpp"
#include "lockguard.h"
#include "pxtest_wait.h"
#include "ncrmpeer.h"
#include "rmconn.cpp"

// ---------------------------------------------------- module stand-ins

HMODULE g_ncModule;
static DWORD testModuleError;
// Guards testStates, since a state can be appended while the test thread is still waiting for it.
static CRITICAL_SECTION testLock;
static std::vector<std::pair<TRepository*, int>> testStates;
// A static object sets up the lock during start-up, before any test body runs and SetState can
// enter it.
static struct TTestInit {
  TTestInit() { InitializeCriticalSection(&testLock); }
} testInit;

void NCSetModuleError(DWORD code) { testModuleError = code; }
void NCErrorReport(DWORD code, DWORD, const char*) { testModuleError = code; }
void NCTrace(const char*, ...) {}

// The set only records the states the repository reports.
TRepositories::TRepositories() : count(0), current(0), hasResourceManager(0) {}
TRepositories::~TRepositories() {}
// The pointer serves as a key and is not dereferenced, so entries may outlast their repository.
// Entries keep the order of the reports, which the tests compare exactly.
int TRepositories::SetState(TRepository* repository, int state) {
  TLockGuard hold(testLock);
  testStates.push_back(std::make_pair(repository, state));
  return 1;
}
static TRepositories testSet;
TRepositories* NCRepositories() { return &testSet; }

namespace {

const char kProgId[] = "NcTest.ResourceManager";
const char kClass[] = "{5B0F3A51-7C1E-4D2A-9E64-2F1D0C8A7B31}";
const char kNoServerClass[] = "{5B0F3A51-7C1E-4D2A-9E64-2F1D0C8A7B32}";

// Returns a copy made under the lock, so callers can compare it while further states arrive.
std::vector<int> StatesOf(TRepository* repository) {
  TLockGuard hold(testLock);
  std::vector<int> states;
  for (auto& s : testStates)
    if (s.first == repository) states.push_back(s.second);
  return states;
}

// Entries are keyed by address, and a later repository may occupy the address of an earlier one.
// Clearing keeps old states out of the next comparison.
void ClearStates() {
  TLockGuard hold(testLock);
  testStates.clear();
}

// The peer and classes that fail each step of the connection test.
class TTestClasses : public TRegisteredPeer {
 public:
  // Each key breaks the lookup one step later: no CLSID subkey, then a CLSID whose text does not
  // parse, then a well-formed id that has no server registered here. The chain stops at the first
  // failure and leaves ok false, so tests must check ok first.
  TTestClasses() : TRegisteredPeer(kProgId, kClass) {
    ok = ok && SetClassKey("NcTest.NoClsid", 0, "no class below") &&
         SetClassKey("NcTest.BadClsid\\CLSID", 0, "not a class id") &&
         SetClassKey("NcTest.NoServer\\CLSID", 0, kNoServerClass);
  }
  // Names the top keys, not the CLSID subkeys written above. This also runs when the constructor
  // stopped halfway, so a key may be absent.
  ~TTestClasses() {
    for (const char* key : {"NcTest.NoClsid", "NcTest.BadClsid", "NcTest.NoServer"}) DeleteClassKey(key);
  }
};

LDAPADDR Address(const char* progId) { return LDAPADDR(progId, "COM", "", 0); }

// True means the connection test ended, not that it passed; callers check IsVerified for that.
// False means the timeout ran out first.
bool Settled(RMConnection& rm, DWORD timeout = 30000) {
  return PumpUntil([&] { return !rm.IsBusy(); }, timeout);
}

std::string Attributes(const TDirEntry* entry) {
  char text[4096];
  TAttribute::ListToText(entry->attributes, text, sizeof text);
  return text;
}

// Passes rm and the starting cursor to the thread and brings found and the new cursor back. It
// lives on the test's stack, so the results are read after the thread has ended.
struct TWork {
  RMConnection* rm;
  int found;
  int cursor;
};

DWORD WINAPI SearchOnOwnThread(void* p) {
  TWork* w = (TWork*)p;
  TDirEntry* entry = nullptr;
  w->found = w->rm->Search("ne-beta", 2, w->cursor, entry, 0, nullptr);
  // The caller owns a found entry and must do both steps: Free, then delete.
  if (entry) {
    entry->Free();
    delete entry;
  }
  // The thread's object goes with the thread's own release.
  w->rm->Disconnect();
  return 0;
}

// A repository whose connection test has passed.
class Connected : public ::testing::Test {
 protected:
  Connected() : registered(kProgId, kClass), rm(Address(kProgId)) {}
  // The checks sit here because ASSERT macros need a void function, and a fatal failure in SetUp
  // keeps the test body from running.
  void SetUp() override {
    ASSERT_TRUE(registered.ok);
    rm.Connect();
    ASSERT_TRUE(Settled(rm));
    ASSERT_EQ(1, rm.IsVerified()) << rm.GetErrorText();
  }
  // Declared before rm on purpose: members are built in this order and destroyed in reverse, so
  // the class is registered before the repository exists and stays so until it is gone.
  TRegisteredPeer registered;
  RMConnection rm;
};

}  // namespace

TEST(ResourceManager, ConnectionTestOutcomes) {
  TTestClasses registered;
  ASSERT_TRUE(registered.ok);
  struct Case {
    const char* progId;
    // The final state expected after REPO_CONNECTING: 1 for a passed test, -1 for a failed one.
    int state;
    const char* textStart;  // error text
    DWORD moduleError;      // 0: left alone
  } cases[] = {
      {kProgId, 1, "No error specified", 0},
      {"NcTest.Unregistered", -1, "ProgID could not be opened in Registry: ", NCERR_REGOPENKEY},
      {"NcTest.NoClsid", -1, "Subkey CLSID could not be opened in Registry: ", NCERR_REGOPENKEY},
      {"NcTest.BadClsid", -1, "CLSID could not be gotten from string: ", 0},
      {"NcTest.NoServer", -1, "Creation of instance failed: ", 0},
  };
  for (const Case& c : cases) {
    testModuleError = 0;
    ClearStates();
    RMConnection rm(Address(c.progId));
    // Connect returns 0 even for the good class, because the outcome comes later through the
    // reported states.
    EXPECT_EQ(0, rm.Connect()) << c.progId;
    ASSERT_TRUE(Settled(rm)) << c.progId << ": the test never ended";
    // The end of the busy phase is not taken as proof that the final state was recorded, so the
    // second state is awaited separately.
    ASSERT_TRUE(PumpUntil([&] { return StatesOf(&rm).size() >= 2; }, 30000)) << c.progId;
    EXPECT_EQ((std::vector<int>{REPO_CONNECTING, c.state}), StatesOf(&rm)) << c.progId;
    EXPECT_EQ(c.state == 1 ? 1 : 0, rm.IsVerified()) << c.progId;
    EXPECT_EQ(c.state == 1 ? 1 : 0, rm.IsConnected()) << c.progId;
    EXPECT_EQ(c.state == 1 ? 0 : 1, rm.HasError()) << c.progId;
    std::string text = rm.GetErrorText();
    // Position 0 means the text starts with the expected words; the system's reason after them is
    // not compared.
    EXPECT_EQ(0u, text.find(c.textStart)) << c.progId << ": " << text;
    if (c.state != 1) {
      EXPECT_GT(text.size(), strlen(c.textStart)) << c.progId << ": no reason after the colon";
    }
    if (c.moduleError) {
      EXPECT_EQ(c.moduleError, testModuleError) << c.progId;
    }
    // Without a verified connection no object is handed out, and a new test
    // is started in its place.
    if (c.state != 1) {
      EXPECT_TRUE(rm.GetObject() == nullptr) << c.progId;
      // The refused GetObject started another test, which must end before rm is destroyed at the
      // end of this pass.
      ASSERT_TRUE(Settled(rm)) << c.progId;
    }
  }
  // Every repository of the loop is destroyed by now, so a count above zero would mean a leaked
  // peer object.
  EXPECT_EQ(0, registered.Live());
}

TEST_F(Connected, SearchReadsEntriesInTreeOrder) {
  struct Case {
    const char* name;
    // The search resumes after this node, and on success the cursor holds the node found. From 2,
    // "NE-" finds node 3, which also shows that case is ignored; from 3, "ne-" passes South at 4
    // and finds 5.
    int cursor;
    int found;  // -1: none
    const char* attributes;
    const char* path;  // root-most first
  } cases[] = {
      {"ne-", 0, 2, "name=ne-alpha,protocol=telnet,host=10.0.0.1,port=23,target=oss,status=free,objectclass=terminal",
       "ROOT=Root,NW=North,NE=ne-alpha"},
      {"NE-", 2, 3,
       "name=ne-beta,protocol=ssh,host=10.0.0.2,port=22,target=kestrax,userLabel=Beta,status=busy,"
       "objectclass=terminal",
       "ROOT=Root,NW=North,NE=ne-beta"},
      {"ne-", 3, 5,
       "protocol=telnet,host=10.0.0.3,port=23,login.prompt.1=login:,login.response.1=ops,status=unavailable,"
       "objectclass=terminal",
       "ROOT=Root,NW=South,NE=ne-gamma"},
      {"ne-", 5, -1, "", ""},
      {"South", 0, 4, "status=free", "ROOT=Root,NW=South"},
      {"North", 0, 1, "region=north,status=free", "ROOT=Root,NW=North"},
  };
  for (const Case& c : cases) {
    // Search writes to its cursor, so it gets a copy and the table row stays intact.
    int cursor = c.cursor;
    TDirEntry* entry = nullptr;
    int found = rm.Search(c.name, 2, cursor, entry, 0, nullptr);
    std::string row = std::string(c.name) + " after " + std::to_string(c.cursor);
    // Running off the end of the tree is reported as a failed search with an error text, not as a
    // silent empty result.
    if (c.found < 0) {
      EXPECT_EQ(0, found) << row;
      EXPECT_TRUE(entry == nullptr) << row;
      EXPECT_EQ(0u, rm.GetErrorText().find("Search next failed: ")) << row << ": " << rm.GetErrorText();
      continue;
    }
    ASSERT_EQ(1, found) << row << ": " << rm.GetErrorText();
    ASSERT_TRUE(entry != nullptr) << row;
    EXPECT_EQ(c.found, cursor) << row;
    EXPECT_EQ(c.attributes, Attributes(entry)) << row;
    EXPECT_EQ(c.path, TAttribute::PathToText(entry->path)) << row;
    EXPECT_TRUE(entry->source == &rm) << row;
    entry->Free();
    delete entry;
  }
  // A failed search leaves the connection as it was.
  EXPECT_EQ(1, rm.IsConnected());
}

TEST_F(Connected, NodesChildrenAndParents) {
  struct Case {
    LONG node;
    std::vector<LONG> children;
    const char* name;
    // The root counts as level 1, so node 5 under 4 under 0 has depth 3.
    int depth;
    int network, hasChildren;
    LONG parent;  // -1: root
  } cases[] = {
      {0, {1, 4}, "Root", 1, 1, 1, -1}, {1, {2, 3}, "North", 2, 1, 1, 0}, {2, {}, "ne-alpha", 3, 0, 0, 1},
      {3, {}, "ne-beta", 3, 0, 0, 1},   {4, {5}, "South", 2, 1, 1, 0},    {5, {}, "ne-gamma", 3, 0, 0, 4},
  };
  for (const Case& c : cases) {
    std::vector<LONG> children;
    EXPECT_TRUE(rm.GetChildNodes(c.node, children)) << c.node;
    EXPECT_EQ(c.children, children) << c.node;
    std::string name;
    EXPECT_TRUE(rm.GetNodeName(c.node, name)) << c.node;
    EXPECT_EQ(c.name, name) << c.node;
    EXPECT_EQ(c.depth, rm.Depth(c.node)) << c.node;
    EXPECT_EQ(c.network, rm.IsNetwork(c.node)) << c.node;
    EXPECT_EQ(c.hasChildren, rm.HasChildren(c.node)) << c.node;
    // 77 is neither a node nor -1, so the comparison below proves that GetParentId wrote the
    // value. For the root it returns 0 and stores -1, the same result as for an unknown node.
    LONG parent = 77;
    EXPECT_EQ(c.parent >= 0 ? 1 : 0, rm.GetParentId(c.node, &parent)) << c.node;
    EXPECT_EQ(c.parent, parent) << c.node;
  }
  // An unknown node: each call fails with its own text.
  struct Failure {
    std::function<void()> call;
    const char* textStart;
  } failures[] = {
      {[&] { std::vector<LONG> none; EXPECT_FALSE(rm.GetChildNodes(99, none)); }, "Getting child nodes failed: "},
      {[&] { std::string none; EXPECT_FALSE(rm.GetNodeName(99, none)); }, "Getting node info failed: "},
      {[&] { EXPECT_EQ(256, rm.GetStatus(99)); }, "Getting status failed: "},
      {[&] { LONG p = 5; EXPECT_EQ(0, rm.GetParentId(99, &p)); EXPECT_EQ(-1, p); }, "Getting parent ID failed: "},
      {[&] { EXPECT_EQ(0, rm.GetParentId(2, nullptr)); },
       "Getting parent id failed because the pointer parameter was NULL."},
      {[&] { EXPECT_EQ(0, rm.GetEntry(nullptr, 2)); },
       "Getting attributes failed because the attributes parameter was NULL."},
  };
  for (const Failure& f : failures) {
    // The error text is read straight after its call, before the next failing call replaces it.
    f.call();
    EXPECT_EQ(0u, rm.GetErrorText().find(f.textStart)) << f.textStart << " / " << rm.GetErrorText();
  }
}

TEST_F(Connected, EachThreadMakesItsOwnObject) {
  // Taken after SetUp, so objects made by the connection test do not count.
  LONG before = registered.Created();

  TWork work = {&rm, 0, 0};
  HANDLE thread = CreateThread(0, 0, SearchOnOwnThread, &work, 0, 0);
  ASSERT_TRUE(thread != 0);
  // The zero timeout turns the wait into a poll, so PumpUntil keeps control and its own limit
  // applies.
  ASSERT_TRUE(PumpUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }, 30000));
  CloseHandle(thread);
  EXPECT_EQ(1, work.found) << rm.GetErrorText();
  EXPECT_EQ(3, work.cursor);
  EXPECT_EQ(before + 1, registered.Created());

  // This thread then makes one of its own, once, and keeps it.
  std::string name;
  EXPECT_TRUE(rm.GetNodeName(1, name));
  EXPECT_TRUE(rm.GetNodeName(2, name));
  // Two calls add one object: the first makes it, the second reuses it. With the worker's object
  // that gives before + 2, and one is live because the worker released its own.
  EXPECT_EQ(before + 2, registered.Created());
  EXPECT_EQ(1, registered.Live());
  rm.Disconnect();
  EXPECT_EQ(0, registered.Live());
}

TEST_F(Connected, UnreachableServerStartsANewTest) {
  // Drops the states from SetUp, so the sequence checked below begins with the failure.
  ClearStates();
  int cursor = 0;
  TDirEntry* entry = nullptr;
  // This gives the same error text as a search without a match, but here the connection is given
  // up too. The recorded states tell the two apart.
  EXPECT_EQ(0, rm.Search("unreachable", 2, cursor, entry, 0, nullptr));
  EXPECT_EQ(0u, rm.GetErrorText().find("Search next failed: ")) << rm.GetErrorText();
  // Failed, then a new test that connects again.
  ASSERT_TRUE(PumpUntil([&] { return StatesOf(&rm).size() >= 3; }, 30000));
  EXPECT_EQ((std::vector<int>{REPO_FAILED, REPO_CONNECTING, 1}), StatesOf(&rm));
  // The passing state may be recorded while the test is still finishing, so the busy phase is
  // awaited as well.
  ASSERT_TRUE(Settled(rm));
  EXPECT_EQ(1, rm.IsConnected());
  EXPECT_EQ(1, rm.Search("ne-", 2, cursor, entry, 0, nullptr)) << rm.GetErrorText();
  if (entry) {
    entry->Free();
    delete entry;
  }
}

TEST(ResourceManager, NoObjectBeforeTheFirstTest) {
  TRegisteredPeer registered(kProgId, kClass);
  ASSERT_TRUE(registered.ok);
  RMConnection rm(Address(kProgId));
  EXPECT_EQ("No error specified", rm.GetErrorText());
  // GetObject does not wait for the test it starts: it returns null at once and leaves its reason
  // in the error text.
  EXPECT_TRUE(rm.GetObject() == nullptr);
  EXPECT_EQ("Not bound to Resource Manager", rm.GetErrorText());
  // The call started the test; once it passed objects are made on demand.
  ASSERT_TRUE(Settled(rm));
  EXPECT_EQ(1, rm.IsVerified());
  EXPECT_TRUE(rm.GetObject() != nullptr);
}
