// The selection routes of the real module, each with the channel it gives
// or the module's error: by identifier through files and the directory
// server (slapd, through a module copy whose nc.cnf names it), by
// parameter text and from a template.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "nctest_files.h"
#include "pxtest_wait.h"

namespace {

typedef int(WINAPI* TStartup)(int, unsigned);
typedef int(WINAPI* TShutDown)();
typedef NCHANNEL(WINAPI* TSelect)(char*, unsigned);
typedef int(WINAPI* TDeselect)(NCHANNEL);
typedef unsigned(WINAPI* TGetProp)(NCHANNEL, const GUID*, unsigned, void*, unsigned);
typedef DWORD(WINAPI* TLastError)(NCHANNEL);
typedef int(WINAPI* TReserved)(char*);

// The port of the open test directory server ("" when the run started none).
std::string ServerPort() {
  char value[64] = "";
  GetEnvironmentVariableA("TELLARC_TEST_LDAP_PORT", value, sizeof value);
  return value;
}


struct TApi {
  explicit TApi(const TModuleCopy& copy)
      : startup(copy.Bind<TStartup>("NCStartup")), shutDown(copy.Bind<TShutDown>("NCShutDown")),
        select(copy.Bind<TSelect>("NCSelectChannelDirectly")), deselect(copy.Bind<TDeselect>("NCDeselectChannel")),
        getProp(copy.Bind<TGetProp>("NCGetProp")), lastError(copy.Bind<TLastError>("NCGetLastError")),
        reserved(copy.Bind<TReserved>("NCIsChannelReserved")) {}
  bool Complete() const { return startup && shutDown && select && deselect && getProp && lastError && reserved; }
  std::string Text(NCHANNEL channel, const GUID& guid, unsigned index) const {
    unsigned size = getProp(channel, &guid, index, 0, 0);
    if (!size) return "<absent>";
    std::string text(size, '\0');
    getProp(channel, &guid, index, &text[0], size);
    return text.c_str();
  }
  TStartup startup;
  TShutDown shutDown;
  TSelect select;
  TDeselect deselect;
  TGetProp getProp;
  TLastError lastError;
  TReserved reserved;
};

std::string Text(NCHANNEL channel, const GUID& guid, unsigned index) {
  unsigned size = nc::NCGetProp(channel, &guid, index, 0, 0);
  if (!size) return "<absent>";
  std::string text(size, '\0');
  nc::NCGetProp(channel, &guid, index, &text[0], size);
  return text.c_str();
}

struct TPrimarySource {
  explicit TPrimarySource(const char* value) { SetEnvironmentVariableA("QVLDAPPRIMARYSOURCE", value); }
  ~TPrimarySource() { SetEnvironmentVariableA("QVLDAPPRIMARYSOURCE", 0); }
};

// The server connects in the background: asks until it answers (0 when it
// never does).
NCHANNEL SelectOnceConnected(TApi& api, const std::string& dn) {
  NCHANNEL channel = 0;
  PumpUntil(
      [&] {
        std::string identifier = dn;
        channel = api.select(&identifier[0], 0);
        return channel != 0;
      },
      60000);
  return channel;
}

}  // namespace

// ------------------------------------------------------ file, text, template

TEST(Routes, ByFileParameterTextAndTemplate) {
  TChannelDirectory directory("ncroutes_chn");
  TPrimarySource files("files");
  ASSERT_TRUE(WriteChannelFile(directory.Path("abc.chn"), "Abc"));
  struct Row {
    const char* what;
    std::string identifier;
    unsigned flags;
    std::string name;  // "" for no channel
    DWORD error;
  } rows[] = {
      // A bare name is a file of the channel directory.
      {"bare name", "abc", 0, "Abc", 0},
      {"full path", directory.Path("abc.chn"), 0, "Abc", 0},
      {"first field names the file", "abc;host1;23", NCSEL_NORESERVE, "Abc", 0},
      // No file and no resource manager: the last route says so.
      {"missing file", "nosuch", 0, "", NCERR_NO_RESOURCE_MANAGER},
  };
  for (const Row& row : rows) {
    std::string identifier = row.identifier;
    NCHANNEL channel = nc::NCSelectChannelDirectly(&identifier[0], row.flags);
    if (row.name.empty()) {
      EXPECT_TRUE(channel == 0) << row.what;
      EXPECT_EQ(row.error, nc::NCGetLastError(0)) << row.what;
      continue;
    }
    ASSERT_TRUE(channel != 0) << row.what << ": " << nc::NCGetLastError(0);
    EXPECT_EQ(row.name, Text(channel, GUID_NC_NAME, 0)) << row.what;
    EXPECT_EQ(1, nc::NCIsChannelSelected(channel)) << row.what;
    // A reserved channel is refused a second time.
    if (!(row.flags & NCSEL_NORESERVE)) {
      std::string again = row.identifier;
      EXPECT_TRUE(nc::NCSelectChannelDirectly(&again[0], 0) == 0) << row.what;
      EXPECT_EQ((DWORD)NCERR_IN_USE, nc::NCGetLastError(0)) << row.what;
    }
    EXPECT_EQ(1, nc::NCDeselectChannel(channel)) << row.what;
  }

  // By parameter text: never reserved, no file.
  NCHANNEL made = nc::NCSelectChannelParam("name=\"P1\",protocol=\"telnet\",host=\"10.0.0.9\",port=\"23\"", 0);
  ASSERT_TRUE(made != 0) << nc::NCGetLastError(0);
  EXPECT_EQ("P1", Text(made, GUID_NC_NAME, 0));
  EXPECT_EQ(1, nc::NCIsChannelSelected(made));
  EXPECT_EQ(1, nc::NCDeselectChannel(made));

  // From a template: a file in the channel directory, reserved.
  NCHANNEL templated = nc::NCCreateChannelFromTemplate(
      "protocol=telnet,telnet.host=10.0.0.8,telnet.port=23,telnet.mode=line,target=Sarnex", "T1", 0);
  ASSERT_TRUE(templated != 0) << nc::NCGetLastError(0);
  const std::string file = directory.Path("T1.chn");
  EXPECT_EQ(file, Text(templated, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  EXPECT_TRUE(FileExists(file));
  std::string id = file;
  EXPECT_EQ(1, nc::NCIsChannelReserved(&id[0]));
  EXPECT_EQ(1, nc::NCDeselectChannel(templated));
  // A template without its host is refused.
  EXPECT_TRUE(nc::NCCreateChannelFromTemplate("protocol=telnet,telnet.port=23,telnet.mode=line,target=Sarnex", "T2",
                                              0) == 0);
  EXPECT_EQ((DWORD)NCERR_INVALID_PARAMETER, nc::NCGetLastError(0));
}

// ------------------------------------------------------------- directory

TEST(Routes, ByDistinguishedNameThroughTheDirectoryServer) {
  if (ServerPort().empty()) FAIL() << "TELLARC_TEST_LDAP_PORT is not set: no test directory server";
  const std::string port = ServerPort();
  TChannelDirectory directory("ncroutes_dir");
  TPrimarySource files("files");
  TModuleCopy copy("DIRSERVER = 127.0.0.1\r\nDIRPORT = " + port + "\r\nSEARCHBASE = \"ou=bremo,o=tellarc\"\r\n", "ncroutes");
  TApi api(copy);
  ASSERT_TRUE(api.Complete());
  ASSERT_EQ(1, api.startup(NC_VERSION, 0));

  const std::string dn = "cn=term1,ou=bremo,o=tellarc";
  NCHANNEL first = SelectOnceConnected(api, dn);
  if (!first) {
    // What the route does with the server named: how long it waits tells
    // whether the server ever connected.
    std::string addressed = dn + ";127.0.0.1;" + port;
    DWORD started = GetTickCount();
    NCHANNEL named = api.select(&addressed[0], 0);
    ADD_FAILURE() << "named server: " << (named != 0) << " error " << api.lastError(0) << " after "
                  << GetTickCount() - started << " ms";
    if (named) api.deselect(named);
  }
  ASSERT_TRUE(first != 0) << api.lastError(0);
  const std::string id = api.Text(first, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID);
  const std::string file = api.Text(first, GUID_NC_CHANNEL_ID, NCPROP_FILENAME);
  // The file, the name from the root down, and the server.
  EXPECT_EQ(directory.Path("term1.chn") + ";o=tellarc,ou=bremo,cn=term1;127.0.0.1;" + port, id);
  EXPECT_EQ(0u, file.find(directory.Folder() + "\\")) << file;
  EXPECT_TRUE(FileExists(file)) << "the route writes the channel file";
  // Held: the same element is refused while the channel lives.
  std::string again = dn;
  EXPECT_TRUE(api.select(&again[0], 0) == 0);
  EXPECT_EQ((DWORD)NCERR_IN_USE, api.lastError(0));
  EXPECT_EQ(1, api.deselect(first));

  struct Row {
    const char* what;
    std::string identifier;
    std::string cutTo;  // the caller's text afterwards
    bool found;
    DWORD error;
  } rows[] = {
      {"name as given", dn, dn, true, 0},
      {"components reversed", "o=tellarc,ou=bremo,cn=term1", "o=tellarc,ou=bremo,cn=term1", true, 0},
      {"server named", dn + ";127.0.0.1;" + port, dn + ";127.0.0.1;" + port, true, 0},
      {"credentials cut off", dn + ";127.0.0.1;" + port + ";user=ops;psw=\"se;cret\"", dn + ";127.0.0.1;" + port,
       true, 0},
      // Not in the directory: the resource-manager route runs last and
      // finds no manager.
      {"no such element", "cn=nobody,ou=bremo,o=tellarc", "cn=nobody,ou=bremo,o=tellarc", false,
       NCERR_NO_RESOURCE_MANAGER},
  };
  for (const Row& row : rows) {
    std::vector<char> identifier(row.identifier.begin(), row.identifier.end());
    identifier.push_back(0);
    NCHANNEL channel = api.select(identifier.data(), 0);
    EXPECT_EQ(row.cutTo, std::string(identifier.data())) << row.what;
    if (!row.found) {
      EXPECT_TRUE(channel == 0) << row.what;
      EXPECT_EQ(row.error, api.lastError(0)) << row.what;
      continue;
    }
    EXPECT_TRUE(channel != 0) << row.what << ": " << api.lastError(0);
    if (!channel) continue;
    EXPECT_NE(std::string::npos, api.Text(channel, GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID).find("term1")) << row.what;
    EXPECT_EQ(1, api.deselect(channel)) << row.what;
  }
  EXPECT_EQ(1, api.shutDown());
}

// A channel generated from the directory by distinguished name, over a
// local copy of it: the route names the file to use, so the directory's
// data replace the copy whatever source the user prefers.
TEST(Routes, ByDistinguishedNameOverALocalCopy) {
  if (ServerPort().empty()) FAIL() << "TELLARC_TEST_LDAP_PORT is not set: no test directory server";
  const std::string port = ServerPort();
  TChannelDirectory directory("ncroutes_copy");
  TModuleCopy copy("DIRSERVER = 127.0.0.1\r\nDIRPORT = " + port + "\r\nSEARCHBASE = \"ou=bremo,o=tellarc\"\r\n",
                   "ncroutes_copy");
  TApi api(copy);
  ASSERT_TRUE(api.Complete());
  ASSERT_EQ(1, api.startup(NC_VERSION, 0));
  const std::string dn = "cn=term1,ou=bremo,o=tellarc";
  NCHANNEL first = SelectOnceConnected(api, dn);
  ASSERT_TRUE(first != 0) << api.lastError(0);
  EXPECT_EQ(1, api.deselect(first));
  const std::string local = directory.Path("term1.chn");
  const char* sources[] = {0, "file", "ldap"};
  for (const char* source : sources) {
    const std::string what = source ? source : "<unset>";
    {
      std::unique_ptr<TPropList> list(ReadChannelFile(local));
      ASSERT_TRUE(list != nullptr) << what;
      SetText(*list, GUID_NC_NAME, 0, "my term");
      ASSERT_TRUE(list->Write(local.c_str(), 0)) << what;
    }
    TPrimarySource primary(source);
    std::string identifier = dn;
    NCHANNEL channel = api.select(&identifier[0], 0);
    ASSERT_TRUE(channel != 0) << what << ": error " << api.lastError(0);
    struct Row {
      const GUID* guid;
      unsigned index;
      std::string value;
    } rows[] = {
        {&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, local + ";o=tellarc,ou=bremo,cn=term1;127.0.0.1;" + port},
        {&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, local},
        {&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, "o=tellarc,ou=bremo,cn=term1"},
        {&GUID_NC_NAME, 0, "term1"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.value, api.Text(channel, *r.guid, r.index)) << what;
    EXPECT_EQ(1, api.deselect(channel)) << what;
    std::unique_ptr<TPropList> written(ReadChannelFile(local));
    ASSERT_TRUE(written != nullptr) << what;
    char name[256] = "";
    written->Get(&GUID_NC_NAME, 0, name, sizeof name - 1);
    EXPECT_STREQ("term1", name) << what << ": the file holds the directory's data";
  }
  EXPECT_EQ(1, api.shutDown());
}

TEST(Routes, ByDistinguishedNameWithoutAStartedModule) {
  TChannelDirectory directory("ncroutes_none");
  // Without a client's start-up there are no directory servers to ask.
  std::string identifier = "cn=term1,ou=bremo,o=tellarc";
  EXPECT_TRUE(nc::NCSelectChannelDirectly(&identifier[0], 0) == 0);
  DWORD error = nc::NCGetLastError(0);
  EXPECT_TRUE(error == NCERR_NO_LDAP || error == NCERR_NO_RESOURCE_MANAGER) << error;
}
