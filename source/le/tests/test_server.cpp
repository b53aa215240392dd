// px-test: own-main
// The login engine in a process that runs as a server: the naming module is
// started with the in-server flag before anything else, as a server does,
// and the flag then holds for the whole process. Nobody is there to answer
// a question, so a login that needs an answer ends instead of waiting, and
// the settings page offers no progress or echo options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "letest.h"
#include "mmlemu.h"
#include "ncsheet_run.h"
#include "pxtest_wait.h"

namespace {

class ServerLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NCIsRunningInServer()) << "main starts the naming module as a server";
    TMmlEmulatorOptions options;
    options.login = true;
    options.loginFailure = "Login incorrect";
    emulator.SetOptions(options);
    port = emulator.Start();
    ASSERT_NE(0, port);
    // A visible application: outside a server the engine would show its
    // dialog and wait for the operator.
    app = CreateWindowExA(0, "STATIC", "Tellarc - server test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400,
                          0, 0, 0, 0);
    ASSERT_TRUE(app);
    ASSERT_EQ(1, CAInitialisation(app, "Server test", 0));
  }
  void TearDown() override {
    emulator.Stop();
    CAFinale(0);
    if (app) DestroyWindow(app);
  }

  TMmlEmulator emulator;
  int port = 0;
  TEventLog events;
  HWND app = 0;
};

// A login whose script leaves an answer to the operator, with the progress
// dialog hidden by the settings: the script ends at that prompt, no dialog
// comes up, nothing is sent for it, and the channel is the caller's.
TEST_F(ServerLogin, AnAnswerLeftToTheOperatorEndsTheLogin) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::string, std::string>> lines;
    std::vector<int> hidden;
    std::vector<std::string> userNames;  // what the exchange was sent
    std::vector<std::string> passwords;
    const char* events;
  } rows[] = {
      {"plain answer asked", {{"USERCODE:", ""}, {"PASSWORD:", "SECRET"}}, {1}, {}, {}, "1,3"},
      {"hidden answer asked", {{"USERCODE:", "SYSTEM"}, {"PASSWORD:", "*"}}, {}, {"SYSTEM"}, {}, "1,2,3"},
      // After the failure text the user code is asked again.
      {"asked again after a failure", {{"USERCODE:", "SYSTEM"}, {"PASSWORD:", "WRONG"}, {"<", "\\r"}}, {1},
       {"SYSTEM"}, {"WRONG"}, "1,2,2,3"},
  };
  int client = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    events.Clear();
    TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false)),
                                      TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText(row.lines, row.hidden))});
    ASSERT_TRUE(channel.Handle());
    ASSERT_EQ(1, CAStartUp(channel, 1, events));
    ASSERT_EQ(1, CAOpen(channel, ("127.0.0.1," + std::to_string(port)).c_str()));
    ++client;
    bool shown = false;
    RunLogin(channel, events, 60000, [&] {
      HWND dialog = FindConnectDialog();
      if (dialog && IsWindowVisible(dialog)) shown = true;
    });
    EXPECT_EQ(row.events, events.Text());
    EXPECT_FALSE(shown) << "a dialog came up in a server";
    EXPECT_FALSE(FindConnectDialog()) << "the dialog goes with the script";
    EXPECT_FALSE(events.Has(LOGIN_FAILED)) << events.Text();
    TMmlClientLog log = emulator.Client(client);
    EXPECT_FALSE(log.loggedIn);
    EXPECT_EQ(row.userNames, log.userNames);
    EXPECT_EQ(row.passwords, log.passwords);
    // The script ended: the line is the caller's again.
    EXPECT_EQ(1, CAState(channel));
    EXPECT_EQ(1, CAWrite(channel, "\r", 1));
    EXPECT_EQ(1, CAClose(channel, 0));
  }
}

// The settings page: the progress and echo boxes are off and disabled
// whatever the record and the enable boxes say, and an apply stores them off.
TEST_F(ServerLogin, TheSettingsPageOffersNoProgressOrEcho) {
  LoginSettings all = Settings(true, true, true, true, true);
  all.logoutEcho = 1;
  TLeChannel channel("telnet.prt", {SettingsProperty(all)}, "serverpage");
  ASSERT_TRUE(channel.Handle());
  bool ran = false;
  ncsheet::Run(NCShowProperties, channel.Handle(), 0, 0, [&](HWND sheet) {
    ASSERT_TRUE(ncsheet::Choose(sheet, "Login/logout"));
    HWND page = ncsheet::CurrentPage(sheet);
    ASSERT_TRUE(page != 0);
    PumpPending();
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 1014)) << "login enabled";
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 1016)) << "logout enabled";
    for (int id : {1018, 1020, 1022, 1024}) {
      EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, id)) << id;
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    }
    // Switching login off and on again leaves them disabled.
    for (int i = 0; i < 2; ++i) {
      CheckDlgButton(page, 1014, IsDlgButtonChecked(page, 1014) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(1014, BN_CLICKED), (LPARAM)GetDlgItem(page, 1014));
    }
    for (int id : {1018, 1020}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    ncsheet::Press(sheet, ncsheet::OK);
  }, 0, &ran);
  ASSERT_TRUE(ran) << "the sheet did not come up";
  LoginSettings stored;
  memset(&stored, 0, sizeof stored);
  ASSERT_EQ(32u, NCGetProp(channel.Handle(), &GUID_LE_LOGIN_SETTINGS, LE_INDEX_HOST, &stored, sizeof stored));
  EXPECT_EQ(1u, stored.loginEnabled);
  EXPECT_EQ(1u, stored.logoutEnabled);
  EXPECT_EQ(0u, stored.loginShowProgress);
  EXPECT_EQ(0u, stored.loginEcho);
  EXPECT_EQ(0u, stored.logoutShowProgress);
  EXPECT_EQ(0u, stored.logoutEcho);
}

}  // namespace

int main(int argc, char** argv) {
  // As a server starts the naming module: the flag holds from here on.
  if (!NCStartup(NC_VERSION, 1)) return 2;
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  NCShutDown();
  return result;
}
