// The channel directory and its registry settings, the directory server
// lists and the distinguished-name test, through the module's exports.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "pathutil.h"
#include "cfgvault.h"

namespace {

// The exports are reached by name, as a client that loads the module does.
HMODULE module = LoadLibraryA("cfgvault.dll");
// The type comes from the global declaration, named with ::, while the pointer of the same name
// lies in this namespace and hides the function, so the tests below call through the pointer. The
// pointers are set in the order they stand here, after module, which has to be loaded first. An
// export that is not found leaves a null pointer, which AllAreThere reports by its place in the
// table.
#define NC_IMPORT(name) decltype(&::name) name = (decltype(&::name))(void*)GetProcAddress(module, #name)
NC_IMPORT(NCIsDistinguishedName);
NC_IMPORT(NCGetFolderPath);
NC_IMPORT(NCGetChannelDirectory);
NC_IMPORT(NCSetChannelDirectory);
NC_IMPORT(NCGetLdapConfig);
NC_IMPORT(NCClearLdapConfig);
NC_IMPORT(NCAddLdapConfig);
NC_IMPORT(NCGetOrvelDirectory);
NC_IMPORT(NCGetDefaultChannelDirectory);
NC_IMPORT(NCGetLdapConfigEx);

TEST(Exports, AllAreThere) {
  ASSERT_TRUE(module != 0);
  const void* functions[] = {(void*)NCIsDistinguishedName, (void*)NCGetFolderPath, (void*)NCGetChannelDirectory,
                             (void*)NCSetChannelDirectory, (void*)NCGetLdapConfig, (void*)NCClearLdapConfig,
                             (void*)NCAddLdapConfig, (void*)NCGetOrvelDirectory, (void*)NCGetDefaultChannelDirectory,
                             (void*)NCGetLdapConfigEx};
  for (size_t i = 0; i < sizeof functions / sizeof functions[0]; ++i) EXPECT_TRUE(functions[i] != 0) << "export " << i;
}

const char kKit[] = "Software\\Norvalis\\Orvel Kit";
const char kChnFiles[] = "Software\\Norvalis\\Orvel Kit\\ChnFiles";

// A registry value as it was, to put back.
struct TSavedValue {
  HKEY root;
  // An empty name stands for the key's default value, which ValueName turns into the null pointer
  // the registry functions take for it.
  std::string key, name;
  // Stays false when the key or the value is missing, and then Restore deletes the value instead
  // of writing one.
  bool existed = false;
  DWORD type = 0;
  std::vector<BYTE> data;

  TSavedValue(HKEY root, const char* key, const char* name) : root(root), key(key), name(name ? name : "") {
    HKEY h;
    if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return;
    DWORD bytes = 0;
    // The first query has no buffer and gives just the size in bytes. The second one reads the
    // data.
    if (RegQueryValueExA(h, ValueName(), 0, &type, 0, &bytes) == ERROR_SUCCESS) {
      // One byte more than needed, so that data() is a real pointer even for a value of no bytes.
      // The resize after the read takes the spare byte off again, and Restore writes the exact
      // length.
      data.resize(bytes + 1);
      existed = RegQueryValueExA(h, ValueName(), 0, &type, data.data(), &bytes) == ERROR_SUCCESS;
      data.resize(bytes);
    }
    RegCloseKey(h);
  }
  const char* ValueName() const { return name.empty() ? 0 : name.c_str(); }
  // Puts the value back with its old type and bytes, or removes the one a test has written. A key
  // that a test created stays behind without that value.
  void Restore() const {
    HKEY h;
    if (existed) {
      // Creates the key where it is gone, since some tests delete the whole key and not just its
      // value.
      if (RegCreateKeyExA(root, key.c_str(), 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0) != ERROR_SUCCESS) return;
      RegSetValueExA(h, ValueName(), 0, type, data.data(), (DWORD)data.size());
      RegCloseKey(h);
    } else if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &h) == ERROR_SUCCESS) {
      RegDeleteValueA(h, ValueName());
      RegCloseKey(h);
    }
  }
};

struct TLdapEntry {
  std::string server, port, searchBase;
};

// Reads the entries from index 0 upwards until the export answers 0, so the list has no fixed
// length. RestoreLdap writes such a list back in the same order.
std::vector<TLdapEntry> ReadLdapList(HKEY root) {
  std::vector<TLdapEntry> list;
  for (int n = 0;; ++n) {
    char server[2048], port[2048], base[2048];
    // The size goes in and comes out, so it is set anew in each round. One number serves all three
    // buffers, which is why they have the same length.
    unsigned size = sizeof server;
    if (!NCGetLdapConfigEx(root, server, port, base, &size, n)) break;
    list.push_back({server, port, base});
  }
  return list;
}

// Holds the tests' registry mutex and puts back every setting this
// program changes.
class RegistryState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    // No name is given, so it is the default value of the key that is saved. That is where
    // SetString writes.
    saved.emplace_back(HKEY_CURRENT_USER, kChnFiles, nullptr);
    saved.emplace_back(HKEY_LOCAL_MACHINE, kChnFiles, nullptr);
    userServers = ReadLdapList(HKEY_CURRENT_USER);
    machineServers = ReadLdapList(HKEY_LOCAL_MACHINE);
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    // The folder is just named here and not created. The process id keeps two runs at the same
    // time apart, and the tests rely on the folder being absent until the module makes it.
    scratch = std::string(temp) + "pxtest-dirs-" + std::to_string(GetCurrentProcessId());
  }
  void TearDown() override {
    for (const TSavedValue& value : saved) value.Restore();
    // In the calls that take a number for the root, 2 is the machine and 1 the user.
    // NCGetLdapConfigEx takes the registry root itself.
    RestoreLdap(2, machineServers);
    RestoreLdap(1, userServers);
    RemoveTree(scratch);
  }
  static void RestoreLdap(int root, const std::vector<TLdapEntry>& list) {
    // Adding appends behind the entries already there, so the tests' own entries have to go first.
    NCClearLdapConfig(root);
    for (const TLdapEntry& e : list) NCAddLdapConfig(root, e.server.c_str(), e.port.c_str(), e.searchBase.c_str());
  }
  static void RemoveTree(const std::string& folder) {
    DeleteDirectoryTree(folder);
  }
  // Writes the default value and creates the key if needed. It returns nothing because ASSERT_EQ
  // can stand only in a function without a result.
  static void SetString(HKEY root, const char* key, const char* value) {
    HKEY h;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, key, 0, 0, 0, KEY_ALL_ACCESS, 0, &h, 0));
    // The length counts the terminator, as REG_SZ data should. The type also means that a %TEMP%
    // in the text is not marked for expansion, so the module has to see to that itself.
    RegSetValueExA(h, 0, 0, REG_SZ, (const BYTE*)value, (DWORD)strlen(value) + 1);
    RegCloseKey(h);
  }
  // The marker texts tell a missing key and a missing value from an empty value, and they show up
  // as they are in the message of a failed comparison.
  static std::string GetString(HKEY root, const char* key, const char* name) {
    char value[2048] = "";
    // The last byte is kept out of the read and stays zero, so the text ends even if the stored
    // data has no terminator.
    DWORD bytes = sizeof value - 1;
    HKEY h;
    if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return "<no key>";
    LONG rc = RegQueryValueExA(h, name, 0, 0, (BYTE*)value, &bytes);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS ? std::string(value) : "<no value>";
  }
  // The result is ignored, since the key may be absent already. RegDeleteKeyA does not remove a
  // key that has subkeys.
  static void DeleteKey(HKEY root, const char* key) { RegDeleteKeyA(root, key); }
  static bool IsFolder(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // The first test is needed because INVALID_FILE_ATTRIBUTES has all bits set, so a missing path
    // would pass as a folder on the second alone.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
  static std::string Expand(const char* text) {
    char out[MAX_PATH];
    ExpandEnvironmentStringsA(text, out, sizeof out);
    return out;
  }

  // Declared first, so it is built before SetUp asks whether it is held, and destroyed last, after
  // TearDown has put the settings back.
  TTestLock lock{"pxtest-nc-registry"};
  std::vector<TSavedValue> saved;
  std::vector<TLdapEntry> userServers, machineServers;
  std::string scratch;
};

// The rows mark out what is accepted: parts of name=value parted by commas, with blanks allowed
// around names, signs and values. Blanks inside a value need quotes, and an empty part, name or
// value spoils the whole text. The form after VORPA: needs a semicolon, but both sides of it may
// be empty.
TEST(DistinguishedName, Table) {
  struct Case {
    const char* text;
    int expected;
  } cases[] = {
      {"cn=A, ou=B", 1},
      {"cn=A,ou=B,o=C", 1},
      {"cn=\" John Smith \"", 1},
      {" cn = A ,\tou = B ", 1},
      {"cn=A", 1},
      {"word", 0},
      {"C:\\Channels\\a=b.chn", 0},
      {"", 0},
      {"cn=A,", 0},
      {"cn=", 0},
      {"=A", 0},
      {"cn=A=B", 0},
      {"cn=John Smith", 0},
      {"cn=\"open", 0},
      {"cn=A,,ou=B", 0},
      {"VORPA:m;c", 1},
      {"VORPA:", 0},
      {"VORPA:mc", 0},
      {"VORPA:;", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, NCIsDistinguishedName(c.text)) << "text: [" << c.text << "]";
  EXPECT_EQ(0, NCIsDistinguishedName(nullptr));
}

TEST(FolderPath, DocumentsFolderIsFound) {
  char path[MAX_PATH] = "";
  ASSERT_EQ(1, NCGetFolderPath(CSIDL_PERSONAL, 0, 0, path));
  EXPECT_TRUE(path[0] != 0);
  // Kept as a copy, because the failing call below is given the same buffer.
  const std::string first = path;
  EXPECT_EQ(0, NCGetFolderPath(0x7ffe, 0, 0, path)) << "an unknown folder";
  // The lookup found once serves the later calls with the same answers.
  char again[MAX_PATH] = "";
  ASSERT_EQ(1, NCGetFolderPath(CSIDL_PERSONAL, 0, 0, again));
  EXPECT_EQ(first, again);
  char system[MAX_PATH] = "";
  ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(0, CSIDL_PERSONAL, 0, 0, system)));
  EXPECT_STREQ(system, again);
}

// Answers are kept, but a folder removed after its answer is asked for
// anew: with the flag to create it, it is made again; without, the answer
// is the shell's own for a missing folder.
TEST(FolderPath, FolderGoneAfterItsAnswerIsAskedForAgain) {
  const int folder = CSIDL_FAVORITES;
  auto IsFolder = [](const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  };
  char path[MAX_PATH] = "";
  ASSERT_EQ(1, NCGetFolderPath(folder | CSIDL_FLAG_CREATE, 0, 0, path));
  const std::string made = path;
  ASSERT_TRUE(IsFolder(made));
  char plain[MAX_PATH] = "";
  // Asked without the flag as well, so both forms of the question have had an answer before the
  // folder goes.
  ASSERT_EQ(1, NCGetFolderPath(folder, 0, 0, plain));
  EXPECT_EQ(made, plain);
  // RemoveDirectoryA takes away only an empty folder, so one with content stops the test here and
  // loses nothing.
  ASSERT_TRUE(RemoveDirectoryA(made.c_str())) << "the test prefix's folder " << made << " must be empty";

  char system[MAX_PATH] = "";
  // The shell is asked first and its success becomes the expected result, so the test does not fix
  // what a missing folder should give.
  int shell = SUCCEEDED(SHGetFolderPathA(0, folder, 0, 0, system)) ? 1 : 0;
  char missing[MAX_PATH] = "";
  EXPECT_EQ(shell, NCGetFolderPath(folder, 0, 0, missing)) << "a missing folder is answered as the shell answers";
  EXPECT_FALSE(IsFolder(made));

  char again[MAX_PATH] = "";
  ASSERT_EQ(1, NCGetFolderPath(folder | CSIDL_FLAG_CREATE, 0, 0, again));
  EXPECT_EQ(made, again);
  EXPECT_TRUE(IsFolder(made)) << "the flag to create it makes it again";
}

TEST_F(RegistryState, UserValueWithTempIsExpandedAndCreated) {
  std::string wanted = Expand("%TEMP%") + "\\pxtest-dirs-" + std::to_string(GetCurrentProcessId()) + "\\user";
  std::string raw = "%TEMP%\\pxtest-dirs-" + std::to_string(GetCurrentProcessId()) + "\\user";
  SetString(HKEY_LOCAL_MACHINE, kChnFiles, (scratch + "\\machine").c_str());
  SetString(HKEY_CURRENT_USER, kChnFiles, raw.c_str());
  // Without this check a folder left from before would make the later test for its creation pass
  // for nothing.
  ASSERT_FALSE(IsFolder(wanted));
  char buffer[MAX_PATH];
  unsigned size = sizeof buffer;
  ASSERT_EQ(1, NCGetChannelDirectory(buffer, &size));
  EXPECT_STREQ(wanted.c_str(), buffer);
  EXPECT_TRUE(IsFolder(wanted));
  EXPECT_FALSE(IsFolder(scratch + "\\machine")) << "the user's value comes first";
}

TEST_F(RegistryState, MachineValueThenDefault) {
  DeleteKey(HKEY_CURRENT_USER, kChnFiles);
  // Two levels below a scratch folder that does not exist yet, so the module has to create the
  // parents too.
  std::string machine = scratch + "\\machine\\deep";
  SetString(HKEY_LOCAL_MACHINE, kChnFiles, machine.c_str());
  char buffer[MAX_PATH];
  unsigned size = sizeof buffer;
  ASSERT_EQ(1, NCGetChannelDirectory(buffer, &size));
  EXPECT_STREQ(machine.c_str(), buffer);
  EXPECT_TRUE(IsFolder(machine));

  // An empty user value does not hide the machine's.
  SetString(HKEY_CURRENT_USER, kChnFiles, "");
  ASSERT_EQ(1, NCGetChannelDirectory(buffer, &size));
  EXPECT_STREQ(machine.c_str(), buffer);

  DeleteKey(HKEY_CURRENT_USER, kChnFiles);
  DeleteKey(HKEY_LOCAL_MACHINE, kChnFiles);
  char documents[MAX_PATH];
  ASSERT_EQ(1, NCGetFolderPath(CSIDL_PERSONAL, 0, 0, documents));
  std::string fallback = std::string(documents) + "\\Tellarc\\ChnFiles";
  char byDefault[MAX_PATH];
  // No size is given here, and the call must still succeed. The buffer therefore has room for a
  // full path.
  ASSERT_EQ(1, NCGetDefaultChannelDirectory(byDefault, nullptr));
  EXPECT_STREQ(fallback.c_str(), byDefault);
  ASSERT_EQ(1, NCGetChannelDirectory(buffer, &size));
  EXPECT_STREQ(fallback.c_str(), buffer);
  EXPECT_TRUE(IsFolder(fallback));
}

TEST_F(RegistryState, BuffersKeepToTheSizeGiven) {
  DeleteKey(HKEY_CURRENT_USER, kChnFiles);
  std::string machine = scratch + "\\sized";
  SetString(HKEY_LOCAL_MACHINE, kChnFiles, machine.c_str());
  struct Case {
    const char* what;
    unsigned size;
    int expected;
  } cases[] = {{"one short of the terminator", (unsigned)machine.size(), 0},
               {"exactly fitting", (unsigned)machine.size() + 1, 1},
               {"zero", 0, 0}};
  for (const Case& c : cases) {
    // The buffer is longer than the size the module is told and filled with a mark, so a write
    // past that size shows, also when the call fails.
    std::vector<char> buffer(machine.size() + 16, '#');
    unsigned size = c.size;
    EXPECT_EQ(c.expected, NCGetChannelDirectory(buffer.data(), &size)) << c.what;
    for (size_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ('#', buffer[i]) << c.what << ", byte " << i;
  }

  // This local name hides the module handle of the same name, so the handle is asked for again.
  // The expected folder is the module's path cut at its last backslash.
  char module[MAX_PATH];
  GetModuleFileNameA(GetModuleHandleA("cfgvault.dll"), module, sizeof module);
  *strrchr(module, '\\') = 0;
  char orvel[MAX_PATH];
  unsigned size = sizeof orvel;
  ASSERT_EQ(1, NCGetOrvelDirectory(orvel, &size));
  EXPECT_STREQ(module, orvel);
  std::vector<char> small(strlen(module) + 8, '#');
  size = (unsigned)strlen(module);
  EXPECT_EQ(0, NCGetOrvelDirectory(small.data(), &size));
  for (size_t i = size; i < small.size(); ++i) ASSERT_EQ('#', small[i]) << "module folder, byte " << i;

  std::vector<char> shortDefault(10, '#');
  // Too small for any default folder, as the ending \Tellarc\ChnFiles alone has 17 characters.
  size = 4;
  EXPECT_EQ(0, NCGetDefaultChannelDirectory(shortDefault.data(), &size));
  for (size_t i = 4; i < shortDefault.size(); ++i) ASSERT_EQ('#', shortDefault[i]) << "default, byte " << i;
}

TEST_F(RegistryState, SetForMachineStoresProfileVariableAndDropsUserValue) {
  SetString(HKEY_CURRENT_USER, kChnFiles, (scratch + "\\user").c_str());
  std::string profile = Expand("%USERPROFILE%");
  // A variable that is not set is left as written by the expansion. The test needs a real profile
  // folder to see it turned back into the variable.
  ASSERT_NE("%USERPROFILE%", profile);
  char path[MAX_PATH];
  // A writable array and not a literal, because the call changes the text in place.
  strcpy(path, (profile + "\\pxtest-channels").c_str());
  ASSERT_EQ(1, NCSetChannelDirectory(path, 1));
  EXPECT_EQ("%USERPROFILE%\\pxtest-channels", GetString(HKEY_LOCAL_MACHINE, kChnFiles, 0));
  EXPECT_STREQ("%USERPROFILE%\\pxtest-channels", path) << "rewritten in place";
  HKEY h;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kChnFiles, 0, KEY_READ, &h)) << "user key removed";

  char user[MAX_PATH];
  strcpy(user, (scratch + "\\mine").c_str());
  ASSERT_EQ(1, NCSetChannelDirectory(user, 0));
  EXPECT_EQ(scratch + "\\mine", GetString(HKEY_CURRENT_USER, kChnFiles, 0));
  char buffer[MAX_PATH];
  unsigned size = sizeof buffer;
  ASSERT_EQ(1, NCGetChannelDirectory(buffer, &size));
  // The machine's value from the first half is still there, so this also shows the new user value
  // winning over it.
  EXPECT_EQ(scratch + "\\mine", buffer);
}

TEST_F(RegistryState, AddServerWithoutPortWritesEmptyTexts) {
  NCClearLdapConfig(1);
  ASSERT_EQ(1, NCAddLdapConfig(1, "ldap.example", nullptr, nullptr));
  const std::string network = std::string(kKit) + "\\Network\\";
  EXPECT_EQ("ldap.example", GetString(HKEY_CURRENT_USER, (network + "Server").c_str(), "Value0"));
  // A null text is stored as an empty value and not left out. GetString would answer "<no value>"
  // if it were missing.
  EXPECT_EQ("", GetString(HKEY_CURRENT_USER, (network + "Port").c_str(), "Value0"));
  EXPECT_EQ("", GetString(HKEY_CURRENT_USER, (network + "SearchBase").c_str(), "Value0"));
  // An entry without a server is refused and must take no number: the next one added is expected
  // as Value1.
  EXPECT_EQ(0, NCAddLdapConfig(1, "", "389", "o=x"));
  EXPECT_EQ(0, NCAddLdapConfig(1, nullptr, "389", "o=x"));
  ASSERT_EQ(1, NCAddLdapConfig(1, "second", "636", "o=y"));
  EXPECT_EQ("second", GetString(HKEY_CURRENT_USER, (network + "Server").c_str(), "Value1"));

  ASSERT_EQ(1, NCClearLdapConfig(1));
  HKEY h;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kKit) + "\\Network").c_str(), 0, KEY_READ, &h));
}

TEST_F(RegistryState, ConfigExSizeProtocol) {
  NCClearLdapConfig(1);
  ASSERT_EQ(1, NCAddLdapConfig(1, "srv", "389", "o=longest"));
  char server[64], port[64], base[64];
  // Size 0 is a question. The call succeeds and gives the longest of the three lengths, here 3, 3
  // and 9, without the terminator, so the caller has to come back with 10.
  unsigned size = 0;
  EXPECT_EQ(1, NCGetLdapConfigEx(HKEY_CURRENT_USER, server, port, base, &size, 0));
  EXPECT_EQ(9u, size) << "length of the longest text";
  size = 9;
  EXPECT_EQ(0, NCGetLdapConfigEx(HKEY_CURRENT_USER, server, port, base, &size, 0)) << "no room for the terminator";
  EXPECT_EQ(9u, size);
  size = 10;
  ASSERT_EQ(1, NCGetLdapConfigEx(HKEY_CURRENT_USER, server, port, base, &size, 0));
  EXPECT_STREQ("srv", server);
  EXPECT_STREQ("389", port);
  EXPECT_STREQ("o=longest", base);
  size = sizeof server;
  EXPECT_EQ(0, NCGetLdapConfigEx(HKEY_CURRENT_USER, server, port, base, &size, 1)) << "missing entry";
}

TEST_F(RegistryState, MergedListGivesUserThenMachineEntries) {
  NCClearLdapConfig(1);
  NCClearLdapConfig(2);
  ASSERT_EQ(1, NCAddLdapConfig(1, "user0", "389", "o=u0"));
  ASSERT_EQ(1, NCAddLdapConfig(1, "user1", "", ""));
  ASSERT_EQ(1, NCAddLdapConfig(2, "machine0", "636", "o=m0"));

  struct Row {
    // The index runs through both lists, so index 2 is the machine's entry 0. The kind tells where
    // a row came from, 1 for the user and 2 for the machine.
    int index, kind;
    const char *server, *port, *base;
  } rows[] = {{0, 1, "user0", "389", "o=u0"}, {1, 1, "user1", "", ""}, {2, 2, "machine0", "636", "o=m0"}};
  for (const Row& r : rows) {
    // The marks show whether the empty port and search base of user1 are really written as empty
    // texts.
    char server[64] = "?", port[64] = "?", base[64] = "?";
    unsigned size = sizeof server;
    int kind = -1;
    EXPECT_EQ(1, NCGetLdapConfig(&kind, server, port, base, &size, r.index)) << "index " << r.index;
    EXPECT_EQ(r.kind, kind) << "index " << r.index;
    EXPECT_STREQ(r.server, server) << "index " << r.index;
    EXPECT_STREQ(r.port, port) << "index " << r.index;
    EXPECT_STREQ(r.base, base) << "index " << r.index;
  }
  char server[64], port[64], base[64];
  unsigned size = sizeof server;
  int kind = -1;
  EXPECT_EQ(0, NCGetLdapConfig(&kind, server, port, base, &size, 3));
  EXPECT_EQ(0u, size);
  EXPECT_EQ(0, kind);

  // Size query on index 0: the longest entry as stored ("GLOBAL" tab machine0 tab 636 tab o=m0).
  size = 0;
  EXPECT_EQ(0, NCGetLdapConfig(&kind, server, port, base, &size, 0));
  // The length is 6 + 1 + 8 + 1 + 3 + 1 + 4 = 24. Unlike NCGetLdapConfigEx, this call answers 0 to
  // a size query, and it counts the whole stored entry instead of the longest single text.
  EXPECT_EQ(strlen("GLOBAL\tmachine0\t636\to=m0"), size);
  // A text that does not fit: the length of the whole entry.
  size = 5;
  EXPECT_EQ(0, NCGetLdapConfig(&kind, server, port, base, &size, 2));
  EXPECT_EQ(strlen("GLOBAL\tmachine0\t636\to=m0"), size);
  EXPECT_EQ(0, kind);
}

}  // namespace
