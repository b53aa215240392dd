// The remote document library driver: the addresses it builds, requests
// opened through the shell's "open" for http, documents fetched from a
// library server over HTTP (the test run starts one) and kept in the file
// cache server, and its settings.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <stdlib.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../../../app/shell/tests/urlhandler.h"
#include "bllibrary.h"
#include "pxtest_peer.h"
#include "pxtest_wait.h"
#include "quillonrmt/remoteurl.h"
#include "regutil.h"

namespace {

TEST(RemoteAddresses, RequestsAsTheLibraryReadsThem) {
  TRemoteSettings plain;
  plain.server = "lib.example:8080/qlib/query";
  TRemoteSettings whole = plain;
  whole.server = "https://lib.example/q";
  whole.defaultBook = "Main.qbk";
  // The book decides its own argument: a leading slash makes it a library path (li=), an equals
  // sign passes it through raw, and other names go into db= with .qbk added. The category picks
  // st= and do=: 7 gives CatchWord and cod, 8 gives Title and pod, 13 gives FullText and no do= at
  // all. Blanks become "+", and characters such as & and # are escaped, so a value stays within
  // its own argument.
  struct Row {
    const char* what;
    const TRemoteSettings* settings;
    const char* book;
    const char* word;
    const char* fault;
    unsigned category;
    const char* url;
  } rows[] = {
      {"word, category 7, no book", &plain, nullptr, "CRE", nullptr, 7,
       "http://lib.example:8080/qlib/query?dt=om&ac=searchext&st=CatchWord&pa=CRE&SS=Database&do=cod"},
      {"a book gets .qbk", &plain, "Lib A", "ALLIP", nullptr, 13,
       "http://lib.example:8080/qlib/query?dt=om&db=Lib+A.qbk&ac=searchext&st=FullText&pa=ALLIP&SS=Database"},
      {"a library path loses its blanks", &plain, "/libs/ one / two", "X", nullptr, 0,
       "http://lib.example:8080/qlib/query?dt=om&li=/libs/one/two&ac=searchext&st=Title&pa=X&SS=Database"},
      {"a raw argument stays", &plain, "li=abc&vr=2", "X", nullptr, 8,
       "http://lib.example:8080/qlib/query?dt=om&li=abc&vr=2&ac=searchext&st=Title&pa=X&SS=Database&do=pod"},
      {"fault code, default book, whole address", &whole, nullptr, "ALARM", "F1 2", 14,
       "https://lib.example/q?dt=om&db=Main.qbk&ac=searchext&st=CatchWord&pa=ALARM&SS=Database&do=19080&ft=F1+2"},
      {"no word: the start page", &whole, nullptr, nullptr, nullptr, 6, "https://lib.example/q?dt=om&db=Main.qbk&ac=link"},
      {"values cannot add keys", &plain, "A\"B", "X&db=Other#", "1&2", 6,
       "http://lib.example:8080/qlib/query?dt=om&db=A%22B.qbk&ac=searchext&st=Title&pa=X%26db%3DOther%23&SS=Database"
       "&do=opi&ft=1%262"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.url, RemoteRequestUrl(*row.settings, row.book, row.word, row.fault, row.category)) << row.what;
  // A default book of four characters or less is no book.
  TRemoteSettings shortBook = plain;
  // "A.qb" has exactly four characters, the longest that still counts as no book, so db= is
  // missing from the address. The empty word is treated like a null one and gives the start page.
  shortBook.defaultBook = "A.qb";
  EXPECT_EQ("http://lib.example:8080/qlib/query?dt=om&ac=link", RemoteRequestUrl(shortBook, "", nullptr, nullptr, 0));
}

TEST(RemoteAddresses, HostPortAndObjectOfAFetch) {
  // The server setting and the full address go in together; the object is what follows host and
  // port, query included, as a GET needs it.
  TRemoteTarget t = RemoteTarget("lib.example:8080/qlib/query", "http://lib.example:8080/qlib/query?dt=om&db=B");
  EXPECT_EQ("lib.example", t.host);
  EXPECT_EQ(8080u, t.port);
  EXPECT_EQ("/qlib/query?dt=om&db=B", t.object);
  TRemoteTarget bare = RemoteTarget("lib.example/q", "http://lib.example/q?dt=om");
  EXPECT_EQ("lib.example", bare.host);
  // Port 0 means that the address names none.
  EXPECT_EQ(0u, bare.port);
  // The scheme is compared without regard to case, and a path with a query is not taken for an
  // address.
  EXPECT_TRUE(IsWebAddress("HTTPS://x"));
  EXPECT_FALSE(IsWebAddress("file:///c:/x"));
  EXPECT_FALSE(IsWebAddress("c:\\windows\\notepad.exe?dt=om"));
}

// ------------------------------------------------------ the driver alone

std::map<std::string, std::string>* Properties;

// Properties are filed under the first field of the GUID alone, as eight capital hex digits such
// as "45E70C90". The tests use the same text to plant and read records.
std::string Key(const GUID* guid) {
  char text[40];
  snprintf(text, sizeof text, "%08lX", guid->Data1);
  return text;
}
// Stands in for the channel's property store. The answer is the full size of the value even when
// the buffer is smaller or null, so a caller can ask for the size first; a property that is not
// there answers 0. The copy never exceeds the caller's size.
unsigned WINAPI GetProp(void*, const GUID* guid, unsigned, void* buffer, unsigned size) {
  auto found = Properties->find(Key(guid));
  if (found == Properties->end()) return 0;
  if (buffer) memcpy(buffer, found->second.data(), std::min<size_t>(size, found->second.size()));
  return (unsigned)found->second.size();
}
// The length comes from the size given, not from a terminator, because the driver's record holds
// zero bytes between its fields.
int WINAPI SetProp(void*, const GUID* guid, unsigned, const void* data, unsigned size) {
  (*Properties)[Key(guid)] = std::string((const char*)data, size);
  return 1;
}

// Loads the driver directly, without the browser library, and looks up its entry points. The
// module must stay the first member: members are initialized in the order they are declared, and
// the lookups below use it.
struct TDriver {
  HMODULE module = LoadLibraryA((BinFolder() + "quillonrmt.brs").c_str());
  BRWSINIT Init = (BRWSINIT)GetProcAddress(module, "BRWSInit");
  BRWSDONE Done = (BRWSDONE)GetProcAddress(module, "BRWSDone");
  BRWSCONFIG Config = (BRWSCONFIG)GetProcAddress(module, "BRWSConfig");
  BRWSACTIVATE Activate = (BRWSACTIVATE)GetProcAddress(module, "BRWSActivate");
  BRWSGETINFO GetInfo = (BRWSGETINFO)GetProcAddress(module, "BRWSGetInfo");
  ~TDriver() { FreeLibrary(module); }
  // Hands the driver the two property callbacks and leaves the rest of the record zero. The handle
  // returned belongs to the caller, who ends it with Done before the module is freed.
  void* Start() {
    BrowserInitRecord init = {};
    init.size = sizeof init;
    init.getProp = GetProp;
    init.setProp = SetProp;
    return Init(&init);
  }
};

class RemoteDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callbacks are plain functions and reach the store through this global, so each test
    // points it at its own empty map before it starts the driver.
    Properties = &properties;
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit");
    ASSERT_NE(nullptr, driver.module);
  }
  void TearDown() override { SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit"); }
  // Joins answer and text so that one comparison checks both: "0 Core" is a success with its
  // value, "1 " a refusal with the buffer left empty.
  std::string Get(void* handle, int operation) {
    char buffer[300] = "";
    int answer = driver.Config(handle, operation, buffer, sizeof buffer);
    return std::to_string(answer) + " " + buffer;
  }
  // Declared before the driver, so it is destroyed after the module has been unloaded.
  std::map<std::string, std::string> properties;
  TDriver driver;
};

TEST_F(RemoteDriver, ItsIdentity) {
  BrowserInfoRecord info = {sizeof info};
  ASSERT_EQ(1, driver.GetInfo(&info));
  EXPECT_STREQ("Quillon Explorer (web)", info.name);
  EXPECT_EQ(0x32D00u, info.flags);
  // 0x220 is 544, the same number that opens the driver's stored record as the bytes 20 02 00 00.
  EXPECT_EQ(0x220u, info.version);
}

TEST_F(RemoteDriver, ConfigurationOperations) {
  void* h = driver.Start();
  ASSERT_NE(nullptr, h);
  EXPECT_EQ("1 ", Get(h, BRWSCFG_GET_BOOK)) << "no book yet";
  char address[] = "http://lib.example/q";
  EXPECT_EQ(0, driver.Config(h, BRWSCFG_SET_COLLECTION, address, 0));
  EXPECT_EQ("0 http://lib.example/q", Get(h, BRWSCFG_GET_COLLECTION));
  char noServer[] = "http:/";
  EXPECT_EQ(1, driver.Config(h, BRWSCFG_SET_COLLECTION, noServer, 0));
  // 263 characters with the scheme, which is more than the driver takes.
  std::string longText = "http://" + std::string(256, 'x');
  EXPECT_EQ(1, driver.Config(h, BRWSCFG_SET_BOOKS_DIR, &longText[0], 0));
  char book[] = "Core";
  EXPECT_EQ(0, driver.Config(h, BRWSCFG_SET_BOOK, book, 0));
  EXPECT_EQ("0 Core", Get(h, BRWSCFG_GET_BOOK));
  // The book from the settings text is kept apart from the one set just above, and there is no
  // settings text here.
  EXPECT_EQ("1 ", Get(h, BRWSCFG_SETTINGS_BOOK));
  // 7 is no operation the driver knows; that gets its own answer, 5, not the 1 of a refused value.
  EXPECT_EQ(5, driver.Config(h, 7, book, 0));
  // Types 1 and 3 open nothing.
  EXPECT_EQ(0, driver.Activate(h, BRWSACT_START));
  EXPECT_EQ(0, driver.Activate(h, BRWSACT_CHECK));
  // Done keeps the settings in the channel record and the registry (the
  // kit's key must be there for the registry).
  RegEnsureKey(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit");
  EXPECT_EQ(1, driver.Done(h));
  std::string record = properties["45E70C90"];
  std::string expected("\x20\x02\0\0lib.example/q\0\0Core.qbk\0http://\0\0\0\0\0", 4 + 14 + 1 + 9 + 8 + 1 + 3);
  EXPECT_EQ(expected, record);
  char value[300] = "";
  EXPECT_TRUE(RegReadValue(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit\\QuillonRemote\\DefaultBook", nullptr,
                           value, sizeof value));
  EXPECT_STREQ("Core.qbk", value);
}

TEST_F(RemoteDriver, SettingsComeFromRecordRegistryAndSettingsText) {
  // The record of another version is ignored; the registry fills the gaps
  // while "BrowserSettingsFromRegistry" allows it.
  properties["45E70C90"] = std::string("\x21\x02\0\0srv\0\0\0\0\0", 12);
  // The version in the record above is 0x221, one more than the driver's own, so its server "srv"
  // must not turn up; the address has to come from this key.
  RegEnsureKey(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit\\QuillonRemote\\Server");
  RegWriteValue(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit\\QuillonRemote\\Server", nullptr,
                "reg.example/x&junk?y", REG_SZ);
  void* h = driver.Start();
  EXPECT_EQ("0 http://reg.example/x?y", Get(h, BRWSCFG_GET_COLLECTION)) << "the part from & to ? goes";
  driver.Done(h);
  DWORD off = 0;
  HKEY kit;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit", 0, nullptr, 0,
                                           KEY_WRITE, nullptr, &kit, nullptr));
  // Zero switches the registry off as a source. The server written above is still there, so the
  // next start shows whether the value is obeyed.
  RegSetValueExA(kit, "BrowserSettingsFromRegistry", 0, REG_DWORD, (const BYTE*)&off, sizeof off);
  RegCloseKey(kit);
  // Done has stored a record in the map, and it would take part in the next start if it stayed.
  properties.clear();
  // The text lists name="value" pairs for several drivers. The leafview book comes first, so a
  // driver that did not look at the prefix would answer "LV".
  properties["01CC85CB"] = "leafview.book=\"LV\",quillonremote.book=\"Book B\",quillonremote.url=\"text.example/u\"";
  h = driver.Start();
  EXPECT_EQ("0 http://text.example/u", Get(h, BRWSCFG_GET_COLLECTION));
  EXPECT_EQ("0 Book B", Get(h, BRWSCFG_SETTINGS_BOOK));
  driver.Done(h);
  // A version-544 record gives server and book, the book without ".qbk".
  properties.clear();
  // The lengths again count each field with its zero: 4, 12, 3, 11 and 8, then 4 closing zeros.
  // The "80" in the second field does not show in the address that comes back.
  properties["45E70C90"] = std::string("\x20\x02\0\0rec.example\0""80\0Stored.qbk\0http://\0\0\0\0\0", 4 + 12 + 3 + 11 + 8 + 4);
  h = driver.Start();
  EXPECT_EQ("0 http://rec.example", Get(h, BRWSCFG_GET_COLLECTION));
  EXPECT_EQ("0 Stored", Get(h, BRWSCFG_GET_BOOK));
  driver.Done(h);
}

// ------------------------------------------ through the library, to a server

std::string Port() {
  // An empty answer means that the run started no library server; the tests that download check
  // for it first and skip.
  const char* port = getenv("TELLARC_TEST_HTTP_PORT");
  return port ? port : "";
}

// Reads the whole log afresh at each call, one request to a line, oldest first. Without a log the
// list is empty.
std::vector<std::string> ServerRequests() {
  std::vector<std::string> lines;
  const char* log = getenv("TELLARC_TEST_HTTP_LOG");
  if (!log) return lines;
  std::ifstream input(log);
  std::string line;
  while (std::getline(input, line)) lines.push_back(line);
  return lines;
}

std::string FileText(const std::string& path) {
  // Opened as binary so that the \r\n of a document and its exact length survive the reading.
  std::ifstream input(path, std::ios::binary);
  std::stringstream text;
  text << input.rdbuf();
  return text.str();
}

std::string Temp(const char* name) {
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  // GetTempPath ends its answer with a backslash, so the name can follow directly.
  return std::string(folder) + name;
}

// How long a browser the library opens may take to show: a wait for an
// open and the proof that nothing opened take the same.
const DWORD kOpenWait = 20000;

class RemoteLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit");
    ASSERT_NE(nullptr, Library().module);
  }
  // The settings text for a channel to the run's own server on this machine; its port changes from
  // run to run.
  std::string Settings() { return "quillonremote.server=\"127.0.0.1:" + Port() + "/qlib\""; }
};

TEST_F(RemoteLibrary, RequestsOpenTheQueryInTheBrowser) {
  std::string record = Temp("qrmt_open.txt");
  DeleteFileA(record.c_str());
  // While it lives, the handler takes the place of the browser for http and writes what it was
  // asked to open into the record file, which the test then polls.
  TUrlHandler handler("http", record);
  TChannel c("quillonrmt.brs", "quillonremote.server=\"lib.example:8080/qlib\"");
  ASSERT_EQ(1, c.Start());
  BrowserRequestRecord request = {sizeof request, 0, "Core", "CRE", nullptr, nullptr, 7};
  EXPECT_EQ(1, Library().Request(c.channel, &request, 5000));
  ASSERT_TRUE(PumpUntil([&] { return !ReadRecordText(record).empty(); }, kOpenWait));
  EXPECT_NE(std::string::npos,
            ReadRecordText(record).find(
                "http://lib.example:8080/qlib?dt=om&db=Core.qbk&ac=searchext&st=CatchWord&pa=CRE&SS=Database&do=cod"))
      << ReadRecordText(record);
  // Types 1 and 3 open nothing; 0 opens the start page.
  DeleteFileA(record.c_str());
  EXPECT_EQ(1, Library().Activate(c.channel, BRWSACT_START));
  EXPECT_EQ(1, Library().Activate(c.channel, BRWSACT_CHECK));
  // Waits the full twenty seconds, as long as a real open may take; the record was deleted before
  // the two calls, so any text in it would be theirs.
  EXPECT_FALSE(PumpUntil([&] { return !ReadRecordText(record).empty(); }, kOpenWait)) << ReadRecordText(record);
  EXPECT_EQ(1, Library().Activate(c.channel, BRWSACT_START_RAISE));
  ASSERT_TRUE(PumpUntil([&] { return !ReadRecordText(record).empty(); }, kOpenWait));
  EXPECT_NE(std::string::npos, ReadRecordText(record).find("http://lib.example:8080/qlib?dt=om&ac=link"));
}

TEST_F(RemoteLibrary, AServerFromTheChannelThatIsNoWebAddressIsNotOpened) {
  std::string record = Temp("qrmt_file.txt");
  DeleteFileA(record.c_str());
  // Registered for "file", so that if the driver did pass the address to the shell, the open would
  // be recorded here and the check below would fail.
  TUrlHandler handler("file", record);
  TChannel c("quillonrmt.brs", "quillonremote.server=\"file:///c:/windows/notepad.exe\"");
  // The channel still starts with such a server; the refusal comes with the request.
  ASSERT_EQ(1, c.Start());
  BrowserRequestRecord request = {sizeof request, 0, "Core", "CRE", nullptr, nullptr, 7};
  EXPECT_EQ(0, Library().Request(c.channel, &request, 5000));
  EXPECT_FALSE(PumpUntil([&] { return !ReadRecordText(record).empty(); }, kOpenWait)) << ReadRecordText(record);
}

TEST_F(RemoteLibrary, DocumentsAreDownloadedAndErrorPagesRefused) {
  if (Port().empty()) PX_SKIP_WITHOUT_PEER("no library server was started for this run");
  TChannel c("quillonrmt.brs", Settings().c_str());
  ASSERT_EQ(1, c.Start());
  std::string file = Temp("qrmt_doc.txt");
  DeleteFileA(file.c_str());
  BrowserFetchRecord fetch = {sizeof fetch, 0, "Core", "cre", file.c_str()};
  ASSERT_EQ(1, Library().Fetch(c.channel, &fetch, 20000)) << c.Error();
  EXPECT_EQ("Document CRE.pcm of Core\r\n", FileText(file));
  std::vector<std::string> requests = ServerRequests();
  ASSERT_FALSE(requests.empty());
  // A fetch names the book without .qbk, unlike a request, and puts the document into fn= in
  // capitals with .pcm added: "cre" became CRE.pcm.
  EXPECT_EQ("GET /qlib?dt=om&db=Core&ac=link&fn=CRE.pcm", requests.back());
  // A long document whole, in blocks.
  BrowserFetchRecord big = {sizeof big, 0, "Core", "BIG.txt", file.c_str()};
  ASSERT_EQ(1, Library().Fetch(c.channel, &big, 20000));
  // 108,500 bytes.
  EXPECT_EQ(3500u * 31, FileText(file).size());
  // An error page of the library: not found, and no file.
  DeleteFileA(file.c_str());
  BrowserFetchRecord missing = {sizeof missing, 0, "Core", "MISSING", file.c_str()};
  EXPECT_EQ(0, Library().Fetch(c.channel, &missing, 20000));
  EXPECT_EQ(2u, c.Error());
  // The file was deleted before this fetch, so one found here could only hold the error page.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str()));
}

TEST_F(RemoteLibrary, ASecondFetchComesFromTheCacheServer) {
  if (Port().empty()) PX_SKIP_WITHOUT_PEER("no library server was started for this run");
  // The cache server registered in this program's own prefix.
  std::string server = "\"" + BinFolder() + "bl\\blobstash.exe\" /RegServer";
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process;
  // CreateProcess wants a command line it may write to, hence the string's own buffer, and the
  // quotes keep a path with blanks in one piece.
  ASSERT_TRUE(CreateProcessA(nullptr, &server[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  // The cache server has to be registered before the channel below makes its first fetch.
  WaitForSingleObject(process.hProcess, 60000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::string file = Temp("qrmt_cached.txt");
  // A name of this run's own: the server's log and the cache outlive a run,
  // and an earlier run's fetch must neither count here nor be in the cache.
  GUID unique;
  ASSERT_EQ(S_OK, CoCreateGuid(&unique));
  char name[24];
  // Sixteen characters, four letters and twelve hex digits, which fit in the 24 with the closing
  // zero. The digits are capitals like the rest, so the driver's change to capitals leaves the
  // name as it is and it can be searched for in the server's log.
  snprintf(name, sizeof name, "ONCE%08lX%04X", unique.Data1, unique.Data2);
  const std::string document = std::string(name) + ".pcm";
  {
    TChannel c("quillonrmt.brs", Settings().c_str());
    ASSERT_EQ(1, c.Start());  // options 5: with the cache
    for (int round = 0; round < 2; ++round) {
      // Deleted in each round, so that the second has to write the file again and cannot pass on
      // what the first one left.
      DeleteFileA(file.c_str());
      BrowserFetchRecord fetch = {sizeof fetch, 0, "Cached", name, file.c_str()};
      ASSERT_EQ(1, Library().Fetch(c.channel, &fetch, 20000)) << "round " << round;
      EXPECT_EQ("Document " + document + " of Cached\r\n", FileText(file)) << "round " << round;
    }
  }
  // Both rounds delivered the same text, so the server's log is what tells a download from a copy
  // out of the cache: one GET for two fetches.
  int gets = 0;
  for (const std::string& line : ServerRequests())
    if (line.find("fn=" + document) != std::string::npos) ++gets;
  EXPECT_EQ(1, gets) << "the second came from the cache";
}

TEST_F(RemoteLibrary, ADownloadThatFailsLeavesTheOldFile) {
  if (Port().empty()) PX_SKIP_WITHOUT_PEER("no library server was started for this run");
  TChannel c("quillonrmt.brs", Settings().c_str());
  ASSERT_EQ(1, c.Start());
  std::string file = Temp("qrmt_old.txt");
  {
    // The inner block closes the stream, so the text is on disk and the file is free before the
    // driver turns to it.
    std::ofstream old(file, std::ios::binary);
    old << "the old document";
  }
  // The server goes silent after the first part; the fetch's time-out ends it.
  BrowserFetchRecord slow = {sizeof slow, 0, "Core", "SLOW", file.c_str()};
  EXPECT_EQ(0, Library().Fetch(c.channel, &slow, 2000));
  EXPECT_EQ("the old document", FileText(file));
  // Nothing of the broken download may stay beside the old document either.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((file + ".part").c_str()));
}

}  // namespace
