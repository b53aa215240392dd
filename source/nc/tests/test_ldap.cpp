// LDAP repositories against the test directory servers: binds and their
// states, searches, reading entries, server-type detection and the
// attribute mapping of both directory layouts.
#include "nc_ldaptest.h"

namespace {

const char kWexl[] = "ou=wexl,o=tellarc";
const char kMarlix[] = "ou=marlix,o=tellarc";
// Spelled out in full because the detection test expects it as the found base for kWexl, and the
// element searches build their expected DNs on it. It has eight components, so an element right
// below it has a path of nine.
const char kHalvik[] = "ou=neCorvidSpecific,ou=common,ou=bss,ou=nms,ou=norvalis,ou=com,ou=wexl,o=tellarc";

// ------------------------------------------------------------ the library

// The client library is bound by name on first use: a missing library, or
// one without a function the layer calls, is a clear error of its own.
TEST(LdapLibrary, BindsByNameOrSaysWhatIsMissing) {
  // The last two rows fail at different stages. The made-up name cannot be loaded at all, while
  // kernel32.dll loads on Windows but has no LDAP functions, so its error comes from the lookup by
  // name and has to say which function was looked for.
  struct Row {
    const char* file;
    bool binds;
    const char* error;  // the start of the text
  } rows[] = {
      {"wldap32.dll", true, ""},
      {"nc_no_such_ldap.dll", false, "The directory client library nc_no_such_ldap.dll cannot be loaded"},
      {"kernel32.dll", false, "The directory client library kernel32.dll lacks ldap_initA"},
  };
  for (const Row& row : rows) {
    TLdapLibrary library(row.file);
    const TLdapApi* api = library.Api();
    EXPECT_EQ(row.binds, api != nullptr) << row.file;
    // A find result of 0 means the error begins with the row's text. What follows, such as a
    // system error text, may differ between machines and is left open.
    EXPECT_EQ(0u, std::string(library.Error()).find(row.error)) << row.file << ": " << library.Error();
    EXPECT_EQ(api, library.Api()) << row.file << ": the outcome is kept";
    if (api) EXPECT_NE(nullptr, api->ldap_err2stringA(LDAP_SUCCESS)) << row.file;
  }
}

// Without the library a directory cannot be opened, connected or searched,
// and says why; nothing is called through a table that is not there.
TEST(LdapLibrary, MissingLibraryGivesTheDirectoryLayersError) {
  TLdapLibrary missing("nc_no_such_ldap.dll");
  // The library is handed in as a reference and declared first, so it is destroyed after the
  // connection that was given it. Keep that order when adding objects here.
  TNWLdapMarlix ldap(new LDAPADDR("127.0.0.1", "389", kMarlix), missing);
  EXPECT_EQ(0, ldap.Init());
  EXPECT_EQ(0, ldap.Open("127.0.0.1", 389));
  EXPECT_EQ(0, ldap.SetTimeLimit(5));
  // The failure values differ by method: Connect and PollBind give -1, while Init, Open,
  // SetTimeLimit, Search and DetectServerType give 0. A caller that tests for 0 alone would take a
  // failed Connect for something else.
  EXPECT_EQ(-1, ldap.Connect());
  int index = 0;
  TDirEntry* entry = 0;
  EXPECT_EQ(0, ldap.Search("ne", LDAP_SCOPE_SUBTREE, index, entry, kMarlix));
  EXPECT_EQ(nullptr, entry);
  EXPECT_EQ(0, ldap.DetectServerType());
  int bindError = 0;
  EXPECT_EQ(-1, ldap.PollBind(1, bindError));
  EXPECT_STREQ(missing.Error(), ldap.ErrorText());
  EXPECT_NE(nullptr, strstr(ldap.ErrorText(), "nc_no_such_ldap.dll")) << ldap.ErrorText();
  // Disconnect is called on an object that was never opened, and it too has to get by without the
  // library's functions.
  ldap.Disconnect();
}

// ------------------------------------------------------------ the set

TEST(RepositorySet, KindsFollowTheRecords) {
  // The kind comes from the record's fields. A drive path as the first field or a directory as the
  // fourth makes a channel directory, and "com" in place of the port, in either letter case, makes
  // a resource manager. A host with a numeric port is a directory server.
  struct Case {
    LDAPADDR record;
    const char* kind;  // "ldap", "dir", "manager" or "" for none
    const char* dirName;
  } cases[] = {
      {LDAPADDR("ldaphost", "389", "o=x"), "ldap", ""},
      {LDAPADDR("C:\\Channels", "", ""), "dir", "C:\\Channels"},
      {LDAPADDR("", "", "", "D:\\More"), "dir", "D:\\More"},
      {LDAPADDR("Rm.Server.1", "com", ""), "manager", ""},
      {LDAPADDR("Rm.Server.1", "COM", ""), "manager", ""},
      {LDAPADDR("", "", ""), "", ""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    std::unique_ptr<TRepositories> set(MakeRepositories({c.record}));
    SCOPED_TRACE("case " + std::to_string(i));
    // A record that names nothing adds no repository, so the checks on slot 0 below have nothing
    // to look at and are skipped.
    if (!*c.kind) {
      EXPECT_EQ(0, set->count);
      continue;
    }
    ASSERT_EQ(1, set->count);
    EXPECT_EQ(REPO_IDLE, set->states[0]);
    // The first accessor that returns an object names the kind. If none does, the "?" equals no
    // row's kind, so an unknown repository fails the comparison instead of slipping through.
    std::string kind = set->GetLdap(0) ? "ldap" : set->GetDir(0) ? "dir" : set->GetResourceManager(0) ? "manager" : "?";
    EXPECT_EQ(c.kind, kind);
    EXPECT_EQ(kind == "manager" ? 1 : 0, set->hasResourceManager);
    // A channel directory has no bind to wait for, so a set holding just that needs no polling.
    // The other two kinds do.
    EXPECT_EQ(kind == "dir" ? 0 : 1, set->NeedsPolling());
    if (kind == "dir") {
      // The cast is unchecked and holds only for the directory kind, where the test set contains a
      // TFakeRepository. Moving it out of this branch would read another class's memory as a fake.
      EXPECT_EQ(c.dirName, static_cast<TFakeRepository*>(set->items[0])->what);
    }
    if (kind == "ldap") {
      // Servers that come from records are made as the mapping class TNWLdapMarlix. A server added
      // later through AddServer is a plain TNWLdap, as a test further down checks.
      EXPECT_NE(nullptr, dynamic_cast<TNWLdapMarlix*>(set->items[0]));
    }
  }
}

TEST(RepositorySet, FileWithoutGroupsLeavesTheSetEmptyAndSetsItsTimeLimit) {
  // The 7 is the time limit passed along with the records. Making the set stores it where
  // NCLdapTimeLimit reads it, even though there are no records to go with it.
  std::unique_ptr<TRepositories> set(MakeRepositories({}, 7));
  EXPECT_EQ(0, set->count);
  EXPECT_EQ(7u, NCLdapTimeLimit());
  EXPECT_EQ(0, set->StartConnect());
  // The limit is not part of the set and would outlive it, so it goes back to 0 here. Otherwise
  // later tests would search with a limit of 7.
  NCSetLdapTimeLimit(0);
}

TEST(RepositorySet, FindServerIgnoresCase) {
  // The directory takes slot 0, so the servers sit in slots 1 and 2. Both have the same host,
  // which means the port has to decide between them, and the directory's path must not be found as
  // a server name.
  std::unique_ptr<TRepositories> set(
      MakeRepositories({LDAPADDR("C:\\x", "", ""), LDAPADDR("host", "389", "o=x"), LDAPADDR("host", "390", "o=y")}));
  ASSERT_EQ(3, set->count);
  EXPECT_EQ(set->GetLdap(1), set->FindServer("HOST", "389"));
  EXPECT_EQ(set->GetLdap(2), set->FindServer("Host", "390"));
  EXPECT_EQ(nullptr, set->FindServer("host", "391"));
  EXPECT_EQ(nullptr, set->FindServer("C:\\x", ""));
}

TEST(RepositorySet, SearchAllGoesOnWhereTheLastHitWas) {
  std::unique_ptr<TRepositories> set(MakeRepositories({}));
  set->Append(new TFakeRepository("a", 2));
  set->Append(new TFakeRepository("b", 3));
  // The steps share one set, and each begins at the current repository the step before left
  // behind, so their order matters. Index 3 from a: 3 less a's 2 leaves 1, which is b's second
  // entry. Index 9 from b: 9 less 3 less 2 leaves 4, and current stays at 1 because nothing was
  // found.
  struct Step {
    int index;
    int found;
    int current;
    int indexAfter;
  } steps[] = {
      {0, 1, 0, 0},  // first of a
      {3, 1, 1, 1},  // a counts 2 off; b has the second of its own
      {0, 1, 1, 0},  // starts at b now
      {9, 0, 1, 4},  // b counts 3, a 2: none left
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    TDirEntry* entry = 0;
    int index = steps[i].index;
    EXPECT_EQ(steps[i].found, set->SearchAll("x", 2, index, entry, 0)) << "step " << i;
    EXPECT_EQ(steps[i].current, set->current) << "step " << i;
    EXPECT_EQ(steps[i].indexAfter, index) << "step " << i;
    if (steps[i].found) {
      // The entry's source tells which repository it came from, and it has to be the one that
      // current points to after the search.
      EXPECT_EQ(set->items[steps[i].current], entry->source) << "step " << i;
    }
    NCFreeEntry(entry);
  }
}

TEST(RepositorySet, AddServerOnAFullSetChangesNothing) {
  std::unique_ptr<TRepositories> set(MakeRepositories({}));
  for (int i = 0; i < REPO_MAX; ++i) ASSERT_TRUE(set->Append(new TFakeRepository("f")));
  EXPECT_EQ(0, set->AddServer("127.0.0.1", "389", "o=x"));
  EXPECT_EQ(REPO_MAX, set->count);
  // This object lives on the stack and is destroyed before the set. If the full set kept the
  // pointer, it would hold a dead object, so the refusal has to leave the list untouched.
  TFakeRepository extra("g");
  EXPECT_FALSE(set->Append(&extra));
}

TEST(RepositorySet, StatesAreFoundAndReset) {
  std::unique_ptr<TRepositories> set(MakeRepositories({}));
  for (int i = 0; i < 4; ++i) set->Append(new TFakeRepository("f"));
  // The states are given out of slot order so that the Find calls below must return the slot
  // number. Slot 2 failed, slot 1 is connected and slot 3 is connecting.
  EXPECT_EQ(1, set->SetState(set->items[2], REPO_FAILED));
  EXPECT_EQ(1, set->SetState(set->items[1], REPO_CONNECTED));
  EXPECT_EQ(1, set->SetState(set->items[3], REPO_CONNECTING));
  // SetState finds its slot by the repository's address. An object that was never appended has no
  // slot, so the call returns 0 and no state changes.
  TFakeRepository stranger("s");
  EXPECT_EQ(0, set->SetState(&stranger, REPO_CONNECTED));
  int state = 0;
  EXPECT_EQ(2, set->FindFailed(state));
  EXPECT_EQ(REPO_FAILED, state);
  EXPECT_EQ(1, set->FindConnected());
  EXPECT_EQ(3, set->FindConnecting());
  set->ResetState(2);
  // Slot 2 held the one failed state, so after its reset FindFailed returns -1. It cannot return 0
  // for "none", since 0 is a valid slot.
  EXPECT_EQ(-1, set->FindFailed(state));
}

// ------------------------------------------------------- binds and states

TEST(LdapConnect, BindsAndIsPolledToConnected) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  std::string port = ServerPort();
  std::unique_ptr<TRepositories> set(MakeRepositories({LDAPADDR("127.0.0.1", port.c_str(), kWexl)}));
  ASSERT_EQ(1, set->count);
  // InitAll comes before StartConnect, which then returns the number of binds it started, here 1.
  // The bind is not finished at that point: polling takes it from the message id to
  // REPO_CONNECTED.
  set->InitAll();
  ASSERT_EQ(1, set->StartConnect());
  EXPECT_GE(set->states[0], 1) << "a pending bind's state is its message id";
  EXPECT_EQ(REPO_CONNECTED, WaitSettled(*set, 0));
  EXPECT_EQ(1, set->items[0]->IsConnected());
  EXPECT_EQ(0, set->items[0]->IsBusy());
  EXPECT_EQ(0, set->items[0]->HasError());
  EXPECT_TRUE(Traced("multi Connected to 127.0.0.1"));
  // Poll returns 1 when there is nothing left to wait for, and a further pass over a settled set
  // gives the same answer.
  EXPECT_EQ(1, set->Poll());
  EXPECT_EQ(1, NCAllSettled());
}

TEST(LdapConnect, WithoutTheClientLibraryMarkerNothingIsPolled) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  std::string port = ServerPort();
  std::unique_ptr<TRepositories> set(MakeRepositories({LDAPADDR("127.0.0.1", port.c_str(), kWexl)}));
  set->InitAll();
  // The marker is dropped before the connect. StartConnect still sends the bind, as the message id
  // in the state shows. It is the polling that depends on the marker.
  NCDropDirectoryClientMarker();
  set->StartConnect();
  int pending = set->states[0];
  EXPECT_GE(pending, 1);
  // A pass leaves the bind alone: it counts as settled and takes nothing.
  EXPECT_EQ(1, set->Poll());
  EXPECT_EQ(pending, set->states[0]);
  EXPECT_EQ(0, set->items[0]->IsConnected());
  // No second StartConnect follows: once the marker is back, polling completes the same bind that
  // was left pending. The marker also has to be restored for the tests that run after this one.
  ASSERT_TRUE(NCMakeDirectoryClientMarker());
  EXPECT_EQ(REPO_CONNECTED, WaitSettled(*set, 0));
}

TEST(LdapConnect, FailuresSettleAsFailedWithTheLibrarysCode) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_STRICT_PORT");
  // The two failures arise in different places. With a dead port there is no server to answer,
  // while the strict server is reached and turns the anonymous bind down. Both have to end in
  // REPO_FAILED and keep their own code in lastError.
  struct Case {
    const char* what;
    std::string port;
    DWORD code;
  } cases[] = {
      {"nothing listens", DeadPort(), LDAP_SERVER_DOWN},
      {"anonymous bind refused", ServerPort("TELLARC_TEST_LDAP_STRICT_PORT"), LDAP_INAPPROPRIATE_AUTH},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TRepositories> set(MakeRepositories({LDAPADDR("127.0.0.1", c.port.c_str(), kWexl)}));
    set->InitAll();
    set->StartConnect();
    // The clock starts after StartConnect and covers the wait and the polling below. The unsigned
    // difference stays right even if the tick counter wraps around in between.
    DWORD start = GetTickCount();
    EXPECT_EQ(REPO_FAILED, WaitSettled(*set, 0)) << c.what;
    EXPECT_EQ(0, set->items[0]->IsConnected()) << c.what;
    EXPECT_EQ(c.code, set->GetLdap(0)->lastError) << c.what;
    int state = 0;
    // The 0 is the slot of the failed repository and not a "nothing found", which would be -1.
    EXPECT_EQ(0, set->FindFailed(state)) << c.what;
    // Settled: a pass no longer waits for this repository.
    EXPECT_TRUE(PumpUntil([&] { return set->Poll() == 1; }, 30000)) << c.what;
    EXPECT_LT(GetTickCount() - start, 60000u) << c.what;
  }
}

TEST(LdapConnect, AddedServerIsAPlainLdapOnTheLastPartOfTheBase) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  std::string port = ServerPort();
  std::unique_ptr<TRepositories> set(MakeRepositories({}));
  // The base given is an element's DN, but the new server searches from its last component:
  // "cn=NE1,o=tellarc" becomes "o=tellarc". AddServer also starts the connect itself, so there is
  // no InitAll or StartConnect here.
  ASSERT_EQ(1, set->AddServer("127.0.0.1", port.c_str(), "cn=NE1,o=tellarc"));
  ASSERT_EQ(1, set->count);
  TNWLdap* ldap = set->GetLdap(0);
  ASSERT_NE(nullptr, ldap);
  EXPECT_EQ(nullptr, dynamic_cast<TNWLdapWexl*>(ldap));
  EXPECT_STREQ("o=tellarc", ldap->GetSearchBase());
  // The add-server poll thread settles it.
  EXPECT_TRUE(PumpUntil([&] { return ldap->IsConnected() == 1 && !NCConnectThreadRunning(); }, 60000));
  // The wait above also lets the poll thread end. That way the state is final when it is read, and
  // no thread still works on the set when the test destroys it.
  EXPECT_EQ(REPO_CONNECTED, set->states[0]);
  EXPECT_EQ(1, NCAllSettled());
}

// ---------------------------------------------------------------- search

TEST(LdapSearch, NameSearchSortsByEqAndStepsToTheIndex) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<TNWLdap> server(kWexl);
  ASSERT_EQ(REPO_CONNECTED, server.state);
  const std::string h = std::string(",") + kHalvik;
  // "NE" matches three entries, in the order NE2, NE3, NE1, which is not the order of their names.
  // Asking for index 5 uses up those three and leaves 2, the same remainder that SearchAll carries
  // to the next repository. A part of a name in either letter case is enough, but the star and the
  // brackets of the last rows are taken literally.
  struct Case {
    const char* name;
    int index;
    int found;
    int indexAfter;
    std::string dn;
  } cases[] = {
      {"NE", 0, 1, 0, "cn=NE2" + h},
      {"NE", 1, 1, 1, "cn=NE3" + h},
      {"ne", 2, 1, 2, "cn=NE1" + h},
      {"NE", 5, 0, 2, ""},
      {"NE2", 0, 1, 0, "cn=NE2" + h},
      {"io", 0, 1, 0, std::string("cn=ioOne,") + kWexl},  // an ioInfo object
      {"nothing", 0, 0, 0, ""},
      {"*", 0, 0, 0, ""},  // a name is no pattern
      {"NE*)(cn=*", 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    TDirEntry* entry = 0;
    int index = c.index;
    SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(c.index));
    // The last argument is the base. With 0 the search runs below the base the connection was
    // bound with, here kWexl.
    EXPECT_EQ(c.found, server.ldap->Search(c.name, REPO_SCOPE_SUBTREE, index, entry, 0, 0));
    EXPECT_EQ(c.indexAfter, index);
    if (c.found) {
      ASSERT_NE(nullptr, entry);
      EXPECT_EQ(c.dn, DnText(entry));
      EXPECT_EQ(server.ldap, static_cast<TNWLdap*>(entry->source));
    }
    NCFreeEntry(entry);
  }
}

TEST(LdapSearch, EntriesKeepTheirPathAndAtMostTenValues) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<TNWLdap> server(kWexl);
  TDirEntry* entry = 0;
  int index = 0;
  ASSERT_EQ(1, server.ldap->Search("NE1", REPO_SCOPE_SUBTREE, index, entry, 0, 0));
  ASSERT_NE(nullptr, entry);
  // The path runs from the entry's own component to the root.
  EXPECT_STREQ("cn", entry->path->name);
  EXPECT_STREQ("NE1", entry->path->value);
  EXPECT_STREQ("o", TAttribute::Last(entry->path)->name);
  // Nine is the entry's own cn plus the eight components of kHalvik.
  EXPECT_EQ(9, TAttribute::Count(entry->path));
  std::vector<std::string> labels = Values(entry, "userLabel");
  // The count is asserted because front and back below are undefined on an empty vector. The
  // labels keep their order, so the tenth is the last one kept.
  ASSERT_EQ(10u, labels.size());
  EXPECT_EQ("label01", labels.front());
  EXPECT_EQ("label10", labels.back());
  EXPECT_EQ(std::vector<std::string>{"networkElement"}, Values(entry, "objectClass"));
  EXPECT_EQ("osshost1", Value(entry, "neOSSHostname"));
  NCFreeEntry(entry);
}

TEST(LdapSearch, ABaseOutsideTheDirectoryFails) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<TNWLdap> server(kWexl);
  TDirEntry* entry = 0;
  int index = 0;
  // No name is given, so the base alone decides the outcome. The server's code is kept in
  // lastError, which tells a missing base from a search that ran and matched nothing.
  EXPECT_EQ(0, server.ldap->Search(0, REPO_SCOPE_SUBTREE, index, entry, 0, "ou=none,o=tellarc"));
  EXPECT_EQ(nullptr, entry);
  EXPECT_EQ((DWORD)LDAP_NO_SUCH_OBJECT, server.ldap->lastError);
}

TEST(LdapDetect, ServerTypeFollowsTheLayout) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  // Where a layout has its own root, detection moves foundBase down to it: to pontus_root for
  // Marlix and to the element unit for Halvik. For Bremo and for an unknown layout foundBase is
  // the base the search began with, so a filled foundBase does not mean that a type was found.
  struct Case {
    const char* base;
    int result;
    DWORD type;
    const char* foundBase;
  } cases[] = {
      {kMarlix, 1, ST_MARLIX_PONTUS, "cn=pontus_root,ou=marlix,o=tellarc"},
      {kWexl, 1, ST_HALVIK, kHalvik},
      {"ou=bremo,o=tellarc", 1, ST_BREMO, "ou=bremo,o=tellarc"},
      {"ou=empty,o=tellarc", 0, ST_UNKNOWN, "ou=empty,o=tellarc"},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh connection, because an object that already knows its type does not
    // search again.
    TBoundLdap<TNWLdap> server(c.base);
    EXPECT_EQ(c.result, server.ldap->DetectServerType()) << c.base;
    EXPECT_EQ(c.type, server.ldap->serverType) << c.base;
    EXPECT_STREQ(c.foundBase, server.ldap->foundBase) << c.base;
  }
}

TEST(LdapDetect, AKnownTypeIsNotSearchedAgain) {
  // No connection at all: a search would fail.
  TNWLdap ldap(new LDAPADDR("127.0.0.1", DeadPort().c_str(), kWexl));
  ldap.serverType = ST_BREMO;
  EXPECT_EQ(1, ldap.DetectServerType());
  EXPECT_EQ((DWORD)ST_BREMO, ldap.serverType);
  // The early return leaves foundBase empty. Code that sets serverType by hand therefore cannot
  // count on DetectServerType to fill in the base.
  EXPECT_STREQ("", ldap.foundBase);
}

// --------------------------------------------------------------- mapping

struct TExpected {
  const char* key;
  std::string value;
};

void ExpectKeys(const TDirEntry* entry, const std::vector<TExpected>& expected) {
  for (const TExpected& e : expected) EXPECT_EQ(e.value, Value(entry, e.key)) << "key " << e.key;
}

// Holds the RestrictedShell value in the current user's registry for the life of one object. The
// destructor deletes the value, so it does not leak into the next case or test, even when an
// assertion leaves the test early.
struct Restricted {
  explicit Restricted(DWORD value) {
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, ORVEL_KIT_KEY, 0, 0, 0, KEY_WRITE, 0, &key, 0);
    RegSetValueExA(key, "RestrictedShell", 0, REG_DWORD, (const BYTE*)&value, sizeof value);
    RegCloseKey(key);
  }
  ~Restricted() {
    HKEY key;
    // If the key cannot be opened there is no value to delete, and a destructor has nobody to
    // report to.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, ORVEL_KIT_KEY, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, "RestrictedShell");
    RegCloseKey(key);
  }
};

TEST(LdapMapping, WexlElementGetsItsKeysAndLoginScript) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  // Set before the element is read, because the mapping expands the commands file's path from the
  // environment. Dangerous.0 below carries the result.
  SetEnvironmentVariableA("TELLARC_TEST_CMDS", "C:\\cmds");
  TBoundLdap<> server(kWexl);
  // The login goes in before the attributes are fetched, since the login script is built from it
  // during the mapping: the user becomes response 1 and the password response 2.
  server.ldap->SetLogin("ops", "s3cret!");
  TDirEntry* entry = 0;
  ASSERT_EQ(1, server.ldap->GetAttributesForNetworkElement(kWexl, "NE1", entry));
  ASSERT_NE(nullptr, entry);
  std::string complemented = "s3cret!";
  // The password is stored with the bits of each byte inverted, so 's', 0x73, becomes 0x8c. The
  // test builds the same form to compare with and to look for in the trace.
  for (char& c : complemented) c = (char)~c;
  ExpectKeys(entry, {
                        {"protocol", "telnet"},
                        {"IsWexl", "TRUE"},
                        {"Target", "OSS"},
                        {"protocol.telnet.host", "osshost1"},
                        {"protocol.telnet.port", "2323"},
                        {"name", "NE1"},
                        {"Browser", "quillonremote"},
                        {"Browser.quillonremote.book", "book1"},
                        {"Browser.quillonremote.server", "http://books.test/one"},
                        {"Browser.quillonremote.url", "http://books.test/one"},
                        {"Dangerous.0", "C:\\cmds/cmds.txt"},
                        {"Dangerous.1", "plain.txt"},
                        {"login.type", "oss"},
                        {"login.prompt.1", "login:"},
                        {"login.response.1", "ops"},
                        {"login.prompt.2", "Password:"},
                        {"login.response.2", complemented},
                        {"login.response.4", "tcsh"},
                        {"login.response.6", "set prompt = \\\"tellarc:$prompt\\\""},
                        {"login.prompt.9", "tellarc:"},
                        {"login.response.9", "mml -n NE1"},
                    });
  // The password never reaches the trace, plain or complemented.
  for (const std::string& line : TraceLines()) {
    EXPECT_EQ(std::string::npos, line.find("s3cret!")) << line;
    EXPECT_EQ(std::string::npos, line.find(complemented)) << line;
  }
  NCFreeEntry(entry);
}

TEST(LdapMapping, LoginScriptByShellAndPassword) {
  // A pair is one prompt and one response, so 9 pairs make 18 attributes and 4 make 8. The full
  // script starts tcsh at step 4 and reaches mml at step 9, while the restricted one has mml at
  // step 4 already. For "ab", 0x61 and 0x62 invert to 0x9e and 0x9d.
  struct Case {
    DWORD restricted;
    const char* password;
    int pairs;
    const char* response2;
    const char* response4;
  } cases[] = {
      {0, "", 9, "*", "tcsh"},
      {1, "", 4, "*", "mml -n NE9"},
      {1, "ab", 4, "\x9e\x9d", "mml -n NE9"},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that the registry value is in place before the script is built
    // and gone again before the next case.
    Restricted shell(c.restricted);
    TNWLdapWexl ldap(new LDAPADDR("h", "1", "o=x"));
    ldap.SetLogin("u", c.password);
    TDirEntry entry;
    EXPECT_EQ(1, ldap.CreateLoginAttributes(&entry, "NE9"));
    SCOPED_TRACE("restricted " + std::to_string(c.restricted) + " password '" + c.password + "'");
    EXPECT_EQ(2 * c.pairs, TAttribute::Count(entry.attributes));
    EXPECT_EQ(c.response2, Value(&entry, "login.response.2"));
    EXPECT_EQ(c.response4, Value(&entry, "login.response.4"));
    EXPECT_TRUE(Traced("Use Restricted login for OSS = " + std::to_string(c.restricted)));
    // The entry is on the stack, but its attribute list is not, and Free releases that list.
    entry.Free();
  }
}

TEST(LdapMapping, MarlixElementIsFoundThroughItsManagedElement) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<> server(kMarlix);
  TDirEntry* entry = 0;
  // The call asks for the element NE7, yet the name key comes out as me7, the managed element's
  // own. The entry returned therefore has to be known by its keys and not by the name that was
  // asked for.
  ASSERT_EQ(1, server.ldap->GetAttributesForNetworkElement(kMarlix, "NE7", entry));
  ExpectKeys(entry, {
                        {"IsMarlix", "TRUE"},
                        {"target", "pontus"},
                        {"protocol", "telnet"},
                        {"protocol.telnet.host", "gw7.test"},
                        {"protocol.telnet.port", "5023"},
                        {"protocol.telnet.cluster", "10.0.0.7"},
                        {"protocol.telnet.node.a", "10.0.0.71"},
                        {"protocol.telnet.node.b", "10.0.0.72"},
                        {"node.security", "secure"},
                        {"user.label", "Seven"},
                        {"name", "me7"},
                        {"browser", "quillonremote"},
                        {"browser.quillonremote.book", "book7"},
                        {"browser.quillonremote.server", "http://books.test/seven"},
                        {"browser.quillonremote.url", "http://books.test/seven"},
                        {"dangerous.0", "$UNDEFINED_TELLARC_TEST/x"},
                        {"login.type", "PONTUS3SINGLE-x"},
                    });
  NCFreeEntry(entry);
}

TEST(LdapMapping, MarlixSearchMapsWithTheSettingsBelowTheLink) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<> server(kMarlix);
  const std::string vesk = std::string("ou=vesk,ou=nms,ou=norvalis,ou=com,") + kMarlix;
  TDirEntry* entry = 0;
  int index = 0;
  // Here the first argument is a whole filter in brackets and the base is given, unlike the plain
  // name search of TNWLdap. The index also comes back as a count and not as what is left of the
  // position asked for.
  ASSERT_EQ(1, server.ldap->Search("(cn=me7)", REPO_SCOPE_SUBTREE, index, entry, 0, vesk.c_str()));
  EXPECT_EQ(1u, server.ldap->pontusRootFound);
  EXPECT_EQ(1, index) << "the number of entries found";
  ExpectKeys(entry, {
                        {"target", "pontus"},
                        {"protocol.telnet.host", "gw7.test"},
                        {"protocol.telnet.cluster", "10.0.0.7"},
                        {"node.security", "secure"},
                        {"browser", "quillonremote"},
                        {"browser.quillonremote.book", "book7"},
                        {"dangerous.0", "$UNDEFINED_TELLARC_TEST/x"},
                    });
  NCFreeEntry(entry);
}

TEST(LdapMapping, MarlixOnAServerWithNeitherLayoutDetectsAgainEachSearch) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<> server("ou=bremo,o=tellarc");
  // Both rounds use the same object. The two detect flags are still 1 after a search that found
  // neither layout, so the second search looks again. The entry is found all the same but comes
  // back without the mapped keys.
  for (int round = 0; round < 2; ++round) {
    TDirEntry* entry = 0;
    int index = 0;
    EXPECT_EQ(1, server.ldap->Search("(cn=term1)", REPO_SCOPE_SUBTREE, index, entry, 0, 0));
    EXPECT_EQ(0u, server.ldap->pontusRootFound);
    EXPECT_EQ(0u, server.ldap->networkElementFound);
    EXPECT_EQ(1u, server.ldap->detectPontusRoot) << "round " << round;
    EXPECT_EQ(1u, server.ldap->detectNetworkElements) << "round " << round;
    EXPECT_EQ("<none>", Value(entry, "IsMarlix"));
    NCFreeEntry(entry);
  }
}

TEST(LdapMapping, MarlixKeysFromTheEntryAndItsSettings) {
  // The login type may come from the entry or from its settings, and the target follows it: the
  // two pontus spellings give "pontus", while "oss" or no type gives "oss". A name already there
  // wins over cn, "ManagedElement=NE4" is cut to "NE4", and a browser URL fills both the url and
  // the server key.
  struct Case {
    std::vector<std::pair<const char*, const char*>> entry, settings;
    std::vector<TExpected> expected;
  } cases[] = {
      {{{"LoginType", "PONTUS3SINGLE-x"}}, {}, {{"target", "pontus"}, {"login.type", "PONTUS3SINGLE-x"}}},
      {{}, {{"qvLoginType", "pontusSingle"}}, {{"target", "pontus"}, {"login.type", "pontusSingle"}}},
      {{{"LoginType", "oss"}}, {}, {{"target", "oss"}}},
      {{}, {}, {{"target", "oss"}, {"login.type", "<none>"}, {"browser", "quillonremote"}}},
      {{{"qvBrowser", "Quillon"}}, {}, {{"browser", "quillonremote"}}},
      {{},
       {{"browser", "leafview"}, {"bookname", "b"}, {"browserURL", "u"}},
       {{"browser", "leafview"}, {"browser.leafview.book", "b"}, {"browser.leafview.url", "u"},
        {"browser.leafview.server", "u"}}},
      {{{"name", "kept"}, {"cn", "c"}}, {}, {{"name", "kept"}}},
      {{{"managedElementID", "ManagedElement=NE4"}}, {}, {{"name", "NE4"}}},
      {{{"protocol", "ssh"}}, {}, {{"protocol", "telnet"}}},
  };
  // One object that was never connected serves all the cases, since this mapping works on the two
  // entries alone.
  TNWLdapMarlix ldap(new LDAPADDR("h", "1", "o=x"));
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    TDirEntry entry, settings;
    for (auto& a : cases[i].entry) TAttribute::Append(entry.attributes, a.first, a.second);
    for (auto& a : cases[i].settings) TAttribute::Append(settings.attributes, a.first, a.second);
    ldap.SetAttributesForMarlix(&entry, &settings);
    SCOPED_TRACE("case " + std::to_string(i));
    EXPECT_EQ("TRUE", Value(&entry, "IsMarlix"));
    ExpectKeys(&entry, cases[i].expected);
    // The values are counted because Value shows just one. An entry that came with "ssh" must have
    // it replaced by "telnet" and not get a second protocol beside it.
    EXPECT_EQ(1u, Values(&entry, "protocol").size());
    entry.Free();
    settings.Free();
  }
}

TEST(LdapMapping, CommandsFileValuesAreExpanded) {
  SetEnvironmentVariableA("TELLARC_TEST_X", "C:\\x");
  // A null value removes the variable, so the case below does not depend on the environment the
  // tests are started in.
  SetEnvironmentVariableA("TELLARC_TEST_UNSET", 0);
  // A name after "$" ends at a slash, a backslash or the end of the text, and that separator is
  // kept as written. An unset name leaves the text as it was, so the path stays recognizable.
  struct Case {
    const char* value;
    const char* expected;
  } cases[] = {
      {"$TELLARC_TEST_X/cmds.txt", "C:\\x/cmds.txt"},
      {"$TELLARC_TEST_X\\cmds.txt", "C:\\x\\cmds.txt"},
      {"$TELLARC_TEST_X", "C:\\x"},
      {"$TELLARC_TEST_UNSET/x", "$TELLARC_TEST_UNSET/x"},
      {"%TELLARC_TEST_X%\\y", "C:\\x\\y"},
      {"plain.txt", "plain.txt"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, NCExpandCommandsFile(c.value)) << c.value;
}

// ------------------------------------------------ settings and gateway

// A path list from a distinguished name, the entry's own component first.
TAttribute* PathOf(const std::string& dn) { return TDirEntry::FromText(dn.c_str()).attributes; }

TEST(LdapSettings, SettingsEntryIsSearchedFromTheElementAboveTheSpecificUnit) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<TNWLdap> server(kWexl);
  ASSERT_EQ(REPO_CONNECTED, server.state);
  const std::string halvik = kHalvik;
  // The result tells whether the search could run, not whether it found settings. NE2 exists but
  // has none, so it gives 1 and no entry. The ghost element is no valid base, so it gives 0.
  struct Case {
    std::string path;
    int result;
    std::string found;  // the settings entry's DN, own component first; "" for none
  } cases[] = {
      {"cn=NE1," + halvik, 1, "cn=settings,cn=NE1," + halvik},
      // Below the element: the search still starts at the element.
      {"cn=shelf,cn=NE1," + halvik, 1, "cn=settings,cn=NE1," + halvik},
      {"cn=NE2," + halvik, 1, ""},
      {"cn=ghost," + halvik, 0, ""},
      // No unit to stand on: the empty base, which the server refuses.
      {"cn=term1,ou=bremo,o=tellarc", 0, ""},
  };
  for (const Case& c : cases) {
    // The list belongs to the test, which uses it for both calls and frees it at the end of the
    // round.
    TAttribute* path = PathOf(c.path);
    TDirEntry* entry = 0;
    EXPECT_EQ(c.result, server.ldap->GetSettingsEntry(path, entry)) << c.path;
    if (c.found.empty()) {
      EXPECT_EQ(nullptr, entry) << c.path;
    } else {
      ASSERT_NE(nullptr, entry) << c.path;
      EXPECT_EQ(c.found, DnText(entry)) << c.path;
      EXPECT_EQ("book1", Value(entry, "qvBookname")) << c.path;
    }
    // An entry the caller holds is replaced only by one found.
    TDirEntry* held = new TDirEntry(0, PathOf("cn=held"), 0, 0);
    // Kept just to compare addresses. After a hit the entry it points to has been replaced, so it
    // must not be read through. For NE2 the result is 1 although the held entry stays, so a caller
    // has to look at the entry and not at the result.
    TDirEntry* before = held;
    server.ldap->GetSettingsEntry(path, held);
    if (c.found.empty())
      EXPECT_EQ(before, held) << c.path;
    else
      EXPECT_EQ(c.found, DnText(held)) << c.path;
    NCFreeEntry(held);
    NCFreeEntry(entry);
    TAttribute::FreeList(path);
  }
}

TEST(LdapGateway, BrowserAttributesComeFromTheLinkedElement) {
  REQUIRE_SERVER("TELLARC_TEST_LDAP_PORT");
  TBoundLdap<> server(kMarlix);
  ASSERT_EQ(REPO_CONNECTED, server.state);
  const std::string me9 = std::string("cn=me9,cn=pontus_root,") + kMarlix;
  const std::string ne7 = std::string("cn=NE7,ou=elements,") + kMarlix;
  // The link is looked for on the entry first and then upwards along its path.
  // "cn=slot,cn=port1,cn=me9,..." has none of its own and reaches me9 after two steps. In the last
  // row pontus_root is passed on the way up and gives no link either.
  struct Case {
    const char* what;
    std::string path;
    const char* linked;  // the entry's own link, or none
    bool found;
  } cases[] = {
      {"link on the entry", me9, ne7.c_str(), true},
      {"link on the parent", "cn=port1," + me9, 0, true},
      {"link two levels up", "cn=slot,cn=port1," + me9, 0, true},
      {"no link on the way", std::string("cn=x,cn=pontus_root,") + kMarlix, 0, false},
  };
  for (const Case& c : cases) {
    TAttribute* attributes = 0;
    TAttribute::Append(attributes, "cn", "entry");
    if (c.linked) TAttribute::Append(attributes, "pontusLinkedManagedElement", c.linked);
    // The entry is built by hand, so the attributes it has at the start are just the cn and, in
    // the first row, the link. The addressing checked below must then have been added by the call.
    TDirEntry* entry = new TDirEntry(PathOf(c.path), attributes, server.ldap, 0);
    TDirEntry* kept = new TDirEntry(0, 0, 0, 0);
    // The value "earlier" marks the caller's own settings, so that they cannot be mistaken for the
    // "book7" of the linked element.
    TAttribute::Append(kept->attributes, "qvBookname", "earlier");
    TDirEntry* settings = kept;
    EXPECT_EQ(c.found ? 1 : 0, server.ldap->GetBrowserAttributesForMarlix(settings, entry)) << c.what;
    if (c.found) {
      ASSERT_NE(nullptr, settings) << c.what;
      EXPECT_NE(kept, settings) << c.what << ": the settings found replace the caller's";
      EXPECT_EQ("Quillon", Value(settings, "qvBrowser")) << c.what;
      EXPECT_EQ("book7", Value(settings, "qvBookname")) << c.what;
      EXPECT_EQ("$UNDEFINED_TELLARC_TEST/x", Value(settings, "qvDangerousCmdsFile0")) << c.what;
      // The element's addressing and its own attributes join the entry.
      EXPECT_EQ("10.0.0.7", Value(entry, "ioIpAddressCluster")) << c.what;
      EXPECT_EQ("10.0.0.72", Value(entry, "ioIpAddressNodeB")) << c.what;
      EXPECT_EQ("secure", Value(entry, "nodeSecurityState")) << c.what;
    } else {
      // Without a link the caller keeps the very same settings object, and the entry gains no
      // addressing.
      EXPECT_EQ(kept, settings) << c.what;
      EXPECT_EQ("<none>", Value(entry, "ioIpAddressCluster")) << c.what;
      EXPECT_TRUE(Traced("nwldap GetBrowserAttributesForMarlix <--- Not found")) << c.what;
    }
    // Released through settings and not through kept, because after a hit settings points to the
    // new entry and kept is no longer the caller's to free.
    NCFreeEntry(settings);
    NCFreeEntry(entry);
  }
}

}  // namespace
