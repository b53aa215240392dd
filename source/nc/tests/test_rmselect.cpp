// Selection through the resource manager, end to end: a copy of the real
// cfgvault.dll with its own nc.cnf naming our COM server (ncrmpeer.dll,
// registered by the test), started by NCStartup; channels generated from
// the server's elements, with the local copy rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "nctest_files.h"
#include "ncrmpeer.h"
#include "pxtest_wait.h"

namespace {

const char kProgId[] = "NcTest.SelectManager";
const char kClass[] = "{5B0F3A51-7C1E-4D2A-9E64-2F1D0C8A7B33}";


typedef int(WINAPI* TStartup)(int, unsigned);
typedef int(WINAPI* TShutDown)();
typedef NCHANNEL(WINAPI* TSelect)(char*, unsigned);
typedef int(WINAPI* TDeselect)(NCHANNEL);
typedef unsigned(WINAPI* TGetProp)(NCHANNEL, const GUID*, unsigned, void*, unsigned);
typedef DWORD(WINAPI* TLastError)(NCHANNEL);

struct TApi {
  explicit TApi(const TModuleCopy& copy)
      : startup(copy.Bind<TStartup>("NCStartup")), shutDown(copy.Bind<TShutDown>("NCShutDown")),
        select(copy.Bind<TSelect>("NCSelectChannelDirectly")), deselect(copy.Bind<TDeselect>("NCDeselectChannel")),
        getProp(copy.Bind<TGetProp>("NCGetProp")), lastError(copy.Bind<TLastError>("NCGetLastError")) {}
  bool Complete() const { return startup && shutDown && select && deselect && getProp && lastError; }
  std::string Text(NCHANNEL channel, const GUID& guid, unsigned index) const {
    unsigned size = getProp(channel, &guid, index, 0, 0);
    if (!size) return "<absent>";
    std::string text(size, '\0');
    getProp(channel, &guid, index, &text[0], size);
    return text.c_str();
  }
  // The connection test runs in the background: ask until it has passed.
  NCHANNEL SelectWhenConnected(const char* name, unsigned flags) const {
    NCHANNEL channel = 0;
    PumpUntil([&] {
      std::string identifier = name;
      channel = select(&identifier[0], flags);
      return channel != 0;
    }, 60000);
    return channel;
  }
  TStartup startup;
  TShutDown shutDown;
  TSelect select;
  TDeselect deselect;
  TGetProp getProp;
  TLastError lastError;
};

struct TEnvironment {
  explicit TEnvironment(const char* value) { SetEnvironmentVariableA("QVLDAPPRIMARYSOURCE", value); }
  ~TEnvironment() { SetEnvironmentVariableA("QVLDAPPRIMARYSOURCE", 0); }
};

}  // namespace

TEST(ResourceManagerRoute, ChannelFromAnElementAndItsLocalCopy) {
  TRegisteredPeer registration(kProgId, kClass);
  ASSERT_TRUE(registration.ok);
  TChannelDirectory directory("ncrmselect_chn");
  TModuleCopy copy(std::string("DIRSERVER = ") + kProgId + "\r\nDIRPORT = COM\r\nSEARCHBASE = root\r\n", "ncrmselect");
  TApi api(copy);
  ASSERT_TRUE(api.Complete());
  ASSERT_EQ(1, api.startup(NC_VERSION, 0));

  const std::string dn = "ROOT=Root,NW=North,NE=ne-alpha";
  const std::string file = directory.Path("ne-alpha.chn");
  NCHANNEL channel = api.SelectWhenConnected("ne-alpha", NCSEL_NORESERVE);
  ASSERT_TRUE(channel != 0) << api.lastError(0);
  struct Row {
    const GUID* guid;
    unsigned index;
    std::string value;
  } rows[] = {
      {&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, file + ";" + dn},
      {&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file},
      {&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, dn},
      {&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, "North,ne-alpha"},
      {&GUID_NC_NAME, 0, "ne-alpha"},
      {&GUID_NC_PROTOCOL_DATA, 0, "telnet.host=\"10.0.0.1\",telnet.port=\"23\""},
      {&GUID_NC_PLUGINS, 0, "name=\"ne-alpha\",host=\"10.0.0.1\",port=\"23\",objectclass=\"terminal\""},
  };
  for (const Row& r : rows) EXPECT_EQ(r.value, api.Text(channel, *r.guid, r.index)) << r.value;
  EXPECT_EQ(1, api.deselect(channel));
  ASSERT_TRUE(FileExists(file));

  // An element without a "name" is filed under its path; its local copy,
  // renamed by its user, then meets the directory's data.
  const std::string gammaFile = directory.Path("ne-gammaSouthRoot.chn");
  NCHANNEL gamma = api.SelectWhenConnected("ne-gamma", NCSEL_NORESERVE);
  ASSERT_TRUE(gamma != 0) << api.lastError(0);
  EXPECT_EQ(gammaFile, api.Text(gamma, GUID_NC_CHANNEL_ID, NCPROP_FILENAME));
  EXPECT_EQ("ne-gamma", api.Text(gamma, GUID_NC_NAME, 0));
  EXPECT_EQ("login:=\"ops\"", api.Text(gamma, GUID_NC_LOGIN_SEQ, NCPROP_LOGIN_SEQ));
  EXPECT_EQ(1, api.deselect(gamma));
  {
    std::unique_ptr<TPropList> local(ReadChannelFile(gammaFile));
    ASSERT_TRUE(local != nullptr);
    SetText(*local, GUID_NC_NAME, 0, "my gamma");
    SetText(*local, GUID_NC_PROTOCOL_DATA, 0, "telnet.host=\"old\"");
    ASSERT_TRUE(local->Write(gammaFile.c_str(), 0));
  }
  // The environment wins over the registry; an empty variable counts as
  // neither source; with neither the local copy wins and nobody is asked.
  struct Source {
    const char* primary;   // null: not set
    const char* registry;  // null: no value
    const char* name;
    std::string file;
  } sources[] = {
      {"file", 0, "my gamma", gammaFile},                                       // the local copy is read
      {"ldap", 0, "ne-gamma (1)", directory.Path("ne-gammaSouthRoot (1).chn")},  // the directory's data, numbered
      {0, 0, "my gamma", gammaFile},
      {"", "ldap", "my gamma", gammaFile},
      {"FILE", "ldap", "my gamma", gammaFile},
      {0, "LDAP", "ne-gamma (2)", directory.Path("ne-gammaSouthRoot (2).chn")},
      {0, "file", "my gamma", gammaFile},
      {"Ldap", "file", "ne-gamma (3)", directory.Path("ne-gammaSouthRoot (3).chn")},
  };
  for (const Source& s : sources) {
    if (s.registry)
      RegWriteValue(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit", "LdapPrimarySource", s.registry, REG_SZ);
    else
      RegDeleteValueAt(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit", "LdapPrimarySource");
    TEnvironment primary(s.primary);
    NCHANNEL again = api.SelectWhenConnected("ne-gamma", NCSEL_NORESERVE);
    const std::string what = std::string(s.primary ? s.primary : "<unset>") + "/" + (s.registry ? s.registry : "<none>");
    ASSERT_TRUE(again != 0) << what;
    EXPECT_EQ(s.name, api.Text(again, GUID_NC_NAME, 0)) << what;
    EXPECT_EQ(s.file, api.Text(again, GUID_NC_CHANNEL_ID, NCPROP_FILENAME)) << what;
    // The directory's settings win over the copy's in both cases.
    EXPECT_EQ("telnet.host=\"10.0.0.3\",telnet.port=\"23\"", api.Text(again, GUID_NC_PROTOCOL_DATA, 0)) << what;
    api.deselect(again);
  }
  RegDeleteValueAt(HKEY_CURRENT_USER, "Software\\Norvalis\\Orvel Kit", "LdapPrimarySource");

  // An element the server does not know.
  std::string unknown = "no-such-element";
  EXPECT_TRUE(api.select(&unknown[0], NCSEL_NORESERVE) == 0);
  api.shutDown();
}

TEST(ResourceManagerRoute, UnregisteredClassAnswersWithoutHanging) {
  TChannelDirectory directory("ncrmselect_none");
  TModuleCopy copy("DIRSERVER = NcTest.NotRegistered\nDIRPORT = COM\nSEARCHBASE = root\n", "ncrmselect");
  TApi api(copy);
  ASSERT_TRUE(api.Complete());
  ASSERT_EQ(1, api.startup(NC_VERSION, 0));
  std::string name = "ne-alpha";
  DWORD start = GetTickCount();
  EXPECT_TRUE(api.select(&name[0], NCSEL_NORESERVE) == 0);
  // Two pauses of a second at most, however slow the machine.
  EXPECT_LT(GetTickCount() - start, 20000u);
  EXPECT_EQ((DWORD)NCERR_NO_RESOURCE_MANAGER, api.lastError(0));
  api.shutDown();
}

// The gateway target's default dangerous-commands file lies beside the
// module; an entry's own file 0 takes its place.
TEST(ModuleCopy, GatewayTargetGetsTheDefaultRiskGuards) {
  TChannelDirectory directory("ncrmselect_guards");
  TModuleCopy copy("", "ncrmselect");
  typedef NCHANNEL(WINAPI * TSelectParam)(const char*, unsigned);
  TSelectParam selectParam = copy.Bind<TSelectParam>("NCSelectChannelParam");
  TApi api(copy);
  ASSERT_TRUE(api.Complete() && selectParam);
  const std::string guards = copy.folder + "\\marlix_default_riskguards.txt";
  ASSERT_TRUE(WriteBytes(guards, "rm -rf\n"));
  struct Case {
    const char* params;
    std::string first;  // DANGEROUS_COMMANDS index 0
  } cases[] = {
      {"name=g1,target=pontus", guards},
      {"name=g2,target=oss,login.type=pontus3single", guards},
      {"name=g3,target=pontus,dangerous.0=own.txt", "own.txt"},
      {"name=g4,target=oss", "<absent>"},
  };
  for (const Case& c : cases) {
    NCHANNEL channel = selectParam(c.params, NCSEL_READONLY);
    ASSERT_TRUE(channel != 0) << c.params;
    EXPECT_EQ(c.first, api.Text(channel, GUID_NC_DANGEROUS_COMMANDS, 0)) << c.params;
    api.deselect(channel);
  }
}
