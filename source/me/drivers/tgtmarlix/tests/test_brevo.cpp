// The gateway session library binding, seen through what the stand-in
// library was told and asked, and the credentials of the first target: from
// the name service settings on the private network, from the library, or
// none, when the operator must be asked.
#include <windows.h>

#include <string>
#include <vector>

#include "marlixtest.h"

namespace {

using Binding = MarlixTest;

// Each row sets a name service host and port, loads the driver and reads back what the library was
// told. Both values must be present and the host not empty; an empty port becomes 12468, while an
// absent one means no call. The rows on each side of the length limits show that 58 characters of
// host and 18 of port still pass, and one more of either drops the call.
TEST_F(Binding, NameServiceToldAtLoad) {
  struct Row {
    const char* name;
    const char* host;  // null: absent
    const char* port;  // null: absent
    bool portNumber;   // a DWORD of 4200 in place of the text
    int calls;
    const char* toldHost;
    const char* toldPort;
  } rows[] = {
      {"empty port", "127.0.0.1", "", false, 1, "127.0.0.1", "12468"},
      {"port text", "127.0.0.1", "4100", false, 1, "127.0.0.1", "4100"},
      {"port number", "127.0.0.1", 0, true, 1, "127.0.0.1", "4200"},
      {"port of 18 characters", "127.0.0.1", "123456789012345678", false, 1, "127.0.0.1", "123456789012345678"},
      {"port too long", "127.0.0.1", "1234567890123456789", false, 0, "", ""},
      {"empty host", "", "4100", false, 0, "", ""},
      {"no host", 0, "4100", false, 0, "", ""},
      {"no port", "127.0.0.1", 0, false, 0, "", ""},
      {"host of 58 characters", "127.0.0.1.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "", false, 1,
       "127.0.0.1.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "12468"},
      {"host too long", "127.0.0.1.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "", false, 0, "", ""},
  };
  // The settings must be in the registry before the driver is loaded, because the binding reads
  // them at load.
  for (const Row& row : rows) {
    ClearSettings();
    if (row.host) SetText(kNameServiceKey, "Host", row.host);
    if (row.port) SetText(kNameServiceKey, "Port", row.port);
    if (row.portNumber) SetNumber(kNameServiceKey, "Port", 4200);
    // Loading the driver for its type record alone binds the library.
    driver.reset(new TDriver("tgtmarlix.trg"));
    ASSERT_TRUE(driver->Loaded());
    TargetInfoRecord info;
    memset(&info, 0, sizeof info);
    info.size = sizeof info;
    EXPECT_EQ(1, driver->getInfo(&info, 0));
    // Without the library in the process StandInLog returns a zeroed log, and the rows that expect
    // no call would pass for the wrong reason.
    ASSERT_TRUE(GetModuleHandleA("brevo.dll")) << row.name;
    BrevoStandInLog log = StandInLog();
    EXPECT_EQ(row.calls, log.nameServiceCalls) << row.name;
    EXPECT_STREQ(row.toldHost, log.host) << row.name;
    EXPECT_STREQ(row.toldPort, log.port) << row.name;
    // Loading asks for no password; that request comes with the first target, as PasswordRequest
    // shows.
    EXPECT_EQ(0, log.passwordCalls) << row.name;
    driver.reset();
    EXPECT_EQ(nullptr, GetModuleHandleA("brevo.dll")) << row.name << ": freed with the driver";
  }
}

// The element's directory data chooses the tag and the secured flag. Quotes and outer blanks are
// dropped, an empty tag falls back to CORVIDAREA, and of two tags the last one wins: T2 followed
// by T3 asks for T3.
TEST_F(Binding, PasswordRequest) {
  struct Row {
    const char* plugins;
    const char* tag;
    int secured;
  } rows[] = {
      {"pontusInternalName=EXCH01", "CORVIDAREA", 0},
      {"pontusPwTag=TAG7", "TAG7", 0},
      {"pontusPwTag=\"\"", "CORVIDAREA", 0},
      {"pontusPwTag= \"AREA 2\" ", "AREA 2", 0},
      {"nodeSecurityState=ON", "CORVIDAREA", 1},
      {"nodeSecurityState=\"ON\"", "CORVIDAREA", 1},
      {"nodeSecurityState=OFF", "CORVIDAREA", 0},
      {"pontusPwTag=T2,nodeSecurityState=\"ON\",pontusPwTag=T3", "T3", 1},
  };
  int calls = 0;
  for (const Row& row : rows) {
    auto host = MakeHost(row.plugins);
    void* target = Create(*host);
    ASSERT_TRUE(target) << row.plugins;
    BrevoStandInLog log = StandInLog();
    EXPECT_EQ(++calls, log.passwordCalls) << row.plugins;
    EXPECT_STREQ(row.tag, log.tag) << row.plugins;
    EXPECT_EQ(row.secured, log.secured) << row.plugins;
    EXPECT_EQ(WindowsUser(), log.userName) << row.plugins;
    // Makes the next row's target a first target again; beside a living one it would not ask the
    // library.
    Destroy(target);
  }
}

// Targets that live at the same time share one password request. The count stays 1 for the second
// target and becomes 2 only for a target created after both are gone.
TEST_F(Binding, OnlyTheFirstTargetAsks) {
  auto first = MakeHost(), second = MakeHost();
  void* a = FirstWithPassword(*first, "pw9");
  void* b = Create(*second);
  EXPECT_EQ(1, StandInLog().passwordCalls);
  EXPECT_EQ(1, StandInLog().answered);
  Destroy(a);
  Destroy(b);
  auto third = MakeHost();
  Create(*third);
  EXPECT_EQ(2, StandInLog().passwordCalls);
}

TEST_F(Binding, PasswordOfTheTagSent) {
  StorePassword("TAG7", WindowsUser(), "tagpass");
  // A decoy under the default tag: if the driver ignored pontusPwTag, "wrong" would be sent and
  // the password step would fail.
  StorePassword("CORVIDAREA", WindowsUser(), "wrong");
  auto host = MakeHost("pontusInternalName=EXCH01,pontusPwTag=TAG7");
  void* target = Create(*host);
  std::vector<Step> steps = NewLogin(WindowsUser(), "tagpass");
  Run(target, *host, steps, "tag");
}

// No password known: the credentials stay empty and the operator is asked.
TEST_F(Binding, NoKnownPassword) {
  // The tag is right but the user is not, so the library is asked and has no answer.
  StorePassword("CORVIDAREA", "someone else", "pw");
  TCommandWindow window;
  auto host = MakeHost();
  host->record.hostWindow = window;
  void* target = Create(*host);
  EXPECT_EQ(0, StandInLog().answered);
  ASSERT_TRUE(host->record.userName);
  EXPECT_STREQ("", host->record.userName);
  // MakeHost forbids dialogs, so the prompt goes through to the host unanswered and the port is
  // released.
  Run(target, *host, {{"", "", "", PORT_CONNECTING}, {"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}}, "asked");
  EXPECT_EQ((DWORD)TRG_LOGIN_REFUSED, host->record.result);
  // The command for the host window arrives through the message loop, so it must be pumped before
  // the check.
  PumpFor(200);
  EXPECT_EQ(std::vector<WPARAM>{245}, window.commands);
}

// The name service's user and password count only when PrivateNetPrefix holds two numbers, here
// 127.0; with one or three numbers, or no prefix, the library is asked for the Windows user.
// Absent and empty differ: an absent user means the Windows user, an empty one means nobody; an
// absent password is fetched from the library, an empty one is sent as it is.
TEST_F(Binding, NameServiceCredentials) {
  struct Row {
    const char* name;
    const char* prefix;    // null: no setting
    const char* user;      // null: absent
    const char* password;  // null: absent
    const char* libraryUser;  // the library knows "libpass" for this user
    const char* sentUser;     // null: nobody known, the operator is asked
    const char* sentPassword;
    int libraryCalls;
  } rows[] = {
      {"both from the name service", "127.0", "nsuser", "nspass", 0, "nsuser", "nspass", 0},
      {"password from the library", "127.0", "nsuser", 0, "nsuser", "nsuser", "libpass", 1},
      {"empty user", "127.0", "", "nspass", 0, 0, 0, 0},
      {"no user value", "127.0", 0, "nspass", 0, "*", "nspass", 0},
      {"empty password", "127.0", "nsuser", "", 0, "nsuser", "", 0},
      {"off the private network", 0, "nsuser", "nspass", "*", "*", "libpass", 1},
      {"prefix of one number", "127", "nsuser", "nspass", "*", "*", "libpass", 1},
      {"prefix of three numbers", "127.0.0", "nsuser", "nspass", "*", "*", "libpass", 1},
  };
  std::string me = WindowsUser();
  // Turns "*" into the Windows user, which is known only at run time, and null into an empty
  // string.
  auto who = [&](const char* name) { return std::string(name && strcmp(name, "*") == 0 ? me : name ? name : ""); };
  for (const Row& row : rows) {
    ClearSettings();
    // A fresh driver for each row, so that libraryCalls counts from zero; Create loads it again
    // after the row's settings are written.
    driver.reset();
    if (row.prefix) SetText(kNameServiceKey, "PrivateNetPrefix", row.prefix);
    if (row.user) SetText(kNameServiceKey, "User", row.user);
    if (row.password) SetText(kNameServiceKey, "Password", row.password);
    if (row.libraryUser) StorePassword("CORVIDAREA", who(row.libraryUser), "libpass");
    auto host = MakeHost();
    void* target = Create(*host);
    ASSERT_TRUE(target) << row.name;
    EXPECT_EQ(row.libraryCalls, StandInLog().passwordCalls) << row.name;
    if (!row.sentUser) {
      Run(target, *host, {{"", "", "", PORT_CONNECTING}, {"\r\nUserid:", "\r\nUserid:", "", PORT_RELEASED}},
          row.name);
    } else {
      std::string user = who(row.sentUser);
      EXPECT_EQ(user, host->record.userName) << row.name;
      Run(target, *host,
          {{"", "", "", PORT_CONNECTING},
           {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
           {"\r\nPassword:", "", std::string(row.sentPassword) + "\r", PORT_CONNECTING}},
          row.name);
    }
    // Must come before the next row unloads the driver. It also clears the entry in targets, so
    // TearDown does not hand this pointer to another driver instance.
    Destroy(target);
  }
}

}  // namespace
