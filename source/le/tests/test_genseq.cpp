// Generated login and logout sequences become scripts when the channel is
// started, and the generated entries are gone afterwards.
#include <gtest/gtest.h>

#include <string>

#include "letest.h"

namespace {

// Feeds quoted prompt and response pairs to CAStartUp as GUID_NC_LOGIN_SEQ properties and reads
// back the script texts and settings that replace them. Sequence index 0 is the host login, 1 the
// host logout and 2 the node login, whose results are stored under settings index 1. ReadSettings
// zeroes its record first, so bytes that NCGetProp does not fill compare as 0 and not as stack
// garbage. Conversion happens in CAStartUp, so most tests here need no open; one also runs the
// converted script through the fake driver.
LoginSettings ReadSettings(HCHANNEL channel, unsigned index) {
  LoginSettings settings;
  memset(&settings, 0, sizeof settings);
  NCGetProp(channel, &GUID_LE_LOGIN_SETTINGS, index, &settings, sizeof settings);
  return settings;
}

class Generated : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, CAInitialisation(0, "Generated test", 0)); }
  void TearDown() override { CAFinale(0); }
  TEventLog events;
};

TEST_F(Generated, SequencesBecomeScripts) {
  const std::string pass = ComplementOf("pw1"), pin = ComplementOf("9");
  // A script starts with the zero-based numbers of its hidden lines, if there are some, then lists
  // prompts and responses. A value in complement form counts as hidden and stays in that form in
  // the script. An access pair sets the access word and is no script line: in "access pair" the
  // password is third in the sequence but has number 1.
  struct Row {
    const char* name;
    std::string login, logout;
    std::string loginScript, logoutScript;
    // Read is 1 and write is 2; a sequence without an access pair gives both, 3.
    WORD access;
  } rows[] = {
      {"user and hidden password", "user:=\"oper\",password:=\"" + pass + "\"", "",
       "1\r\nPrompt:\r\nuser:\r\npassword:\r\nResponse:\r\noper\r\n" + pass, "", 3},
      {"two hidden values", "a:=\"" + pass + "\",b:=\"x\",c:=\"y\",d:=\"" + pin + "\"", "",
       "0,3\r\nPrompt:\r\na:\r\nb:\r\nc:\r\nd:\r\nResponse:\r\n" + pass + "\r\nx\r\ny\r\n" + pin, "", 3},
      {"access pair", "access=\"read only\",u:=\"oper\",p:=\"" + pass + "\"", "",
       "1\r\nPrompt:\r\nu:\r\np:\r\nResponse:\r\noper\r\n" + pass, "", 1},
      {"access none", "u:=\"oper\",access=\"none\"", "", "Prompt:\r\nu:\r\nResponse:\r\noper", "", 0},
      {"access write only", "access=\"write only\"", "", "Prompt:\r\nResponse:\r\n", "", 2},
      {"quotes and backslashes", "say:=\"a \\\"b\\\" c\\d\"", "", "Prompt:\r\nsay:\r\nResponse:\r\na \"b\" cd", "", 3},
      {"logout only", "", "<=\"EXIT;\"", "", "Prompt:\r\n<\r\nResponse:\r\nEXIT;", 3},
      {"both", "l:=\"in\"", "<=\"out\"", "Prompt:\r\nl:\r\nResponse:\r\nin", "Prompt:\r\n<\r\nResponse:\r\nout", 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Both file entries exist beforehand, so a row with one sequence shows that just the matching
    // entry is removed and the other survives.
    std::vector<TProp> props = {TextProperty(GUID_LE_LOGIN_SCRIPT_FILE, 0, "C:\\old.les"),
                                TextProperty(GUID_LE_LOGOUT_SCRIPT_FILE, 0, "C:\\old-out.les")};
    if (!row.login.empty()) props.push_back(TextProperty(GUID_NC_LOGIN_SEQ, 0, row.login));
    if (!row.logout.empty()) props.push_back(TextProperty(GUID_NC_LOGIN_SEQ, 1, row.logout));
    TLeChannel channel("lhfake.prt", props);
    ASSERT_TRUE(channel.Handle());
    ASSERT_EQ(1, CAStartUp(channel, 1, events));
    EXPECT_FALSE(HasProp(channel, GUID_NC_LOGIN_SEQ, 0));
    EXPECT_FALSE(HasProp(channel, GUID_NC_LOGIN_SEQ, 1));
    EXPECT_EQ(row.loginScript, TextProp(channel, GUID_LE_LOGIN_SCRIPT, 0));
    EXPECT_EQ(row.logoutScript, TextProp(channel, GUID_LE_LOGOUT_SCRIPT, 0));
    // A converted script is used in place of a file.
    EXPECT_EQ(row.login.empty(), HasProp(channel, GUID_LE_LOGIN_SCRIPT_FILE, 0));
    EXPECT_EQ(row.logout.empty(), HasProp(channel, GUID_LE_LOGOUT_SCRIPT_FILE, 0));
    LoginSettings settings = ReadSettings(channel, 0);
    // No settings were stored, so the conversion has to create the record and fill in its size.
    EXPECT_EQ(32u, settings.size);
    EXPECT_EQ(row.access, settings.access);
    EXPECT_EQ(row.login.empty() ? 0u : 1u, settings.loginEnabled);
    EXPECT_EQ(row.logout.empty() ? 0u : 1u, settings.logoutEnabled);
  }
}

TEST_F(Generated, ConvertedScriptRunsWithTheRestoredPassword) {
  // The fake driver loops the written bytes back, so the second prompt is
  // the first response coming back.
  std::string sequence = "=\"oper\",oper=\"" + ComplementOf("pw1") + "\"";
  TLeChannel channel("lhfake.prt", {TextProperty(GUID_NC_LOGIN_SEQ, 0, sequence)});
  ASSERT_EQ(1, CAStartUp(channel, 1, events));
  ASSERT_EQ(1, CAOpen(channel, "plain"));
  char buffer[79];
  for (int i = 0; i < 5 && !events.Has(LOGIN_STOP); ++i) CARead(channel, buffer, sizeof buffer);
  EXPECT_EQ("1,2,2,3", events.Text());
  int got = CARead(channel, buffer, sizeof buffer);
  // The loopback returns what was really sent: the password in plain form with a CR, although the
  // script holds its complement.
  EXPECT_EQ("pw1\r", std::string(buffer, got > 0 ? got : 0));
  CAClose(channel, 0);
}

TEST_F(Generated, NodeSequencesLeaveTheHostAlone) {
  LoginSettings host = Settings(true, true, true);
  TLeChannel channel("lhfake.prt", {SettingsProperty(host, 0), TextProperty(GUID_LE_LOGIN_SCRIPT, 0, "host"),
                                    TextProperty(GUID_NC_LOGIN_SEQ, 2, "n:=\"node\"")});
  // Starting the channel is enough here. The host script is the bare word "host", which is
  // compared but not run.
  ASSERT_EQ(1, CAStartUp(channel, 1, events));
  EXPECT_EQ("Prompt:\r\nn:\r\nResponse:\r\nnode", TextProp(channel, GUID_LE_LOGIN_SCRIPT, 1));
  EXPECT_EQ("host", TextProp(channel, GUID_LE_LOGIN_SCRIPT, 0));
  LoginSettings stillHost = ReadSettings(channel, 0);
  EXPECT_EQ(0, memcmp(&host, &stillHost, sizeof host)) << "host settings untouched";
  LoginSettings node = ReadSettings(channel, 1);
  EXPECT_EQ(1u, node.loginEnabled);
  EXPECT_EQ(0u, node.logoutEnabled);
  EXPECT_FALSE(HasProp(channel, GUID_NC_LOGIN_SEQ, 2));
}

TEST_F(Generated, ExistingSettingsKeepTheirOtherWords) {
  // Login is stored as off and logout as on, the reverse of what the single login sequence calls
  // for. Both switches must flip while the progress and echo words stay set.
  LoginSettings stored = Settings(false, true, true, true, true);
  TLeChannel channel("lhfake.prt", {SettingsProperty(stored, 0), TextProperty(GUID_NC_LOGIN_SEQ, 0, "a=\"b\"")});
  ASSERT_EQ(1, CAStartUp(channel, 1, events));
  LoginSettings settings = ReadSettings(channel, 0);
  EXPECT_EQ(1u, settings.loginEnabled);
  EXPECT_EQ(0u, settings.logoutEnabled) << "no logout sequence";
  EXPECT_EQ(1u, settings.loginShowProgress);
  EXPECT_EQ(1u, settings.loginEcho);
}

}  // namespace
