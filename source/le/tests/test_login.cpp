// The login engine on the whole stack: gatekeep over linkhub and telnet.prt,
// talking to the MML exchange emulator on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "letest.h"
#include "mmlemu.h"

namespace {

// The text the emulator sends for a wrong password. UsageRecordChoosesTheFailureTexts writes the
// same constant into its prompts file, so the two can't drift apart. The tests here open a real
// telnet connection to the emulator, drive the script by reading, and compare both ends: the event
// log for the engine's side and the emulator's client log for what arrived. The two ends run
// apart, so a test that needs the last line sent waits with WaitFor before it looks. The fixture
// starts without an application window; ShowApplication adds one for the tests that need the
// dialog.
const char kFailure[] = "Login incorrect";

std::string OpenText(int port) { return "127.0.0.1," + std::to_string(port); }

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class Login : public ::testing::Test {
 protected:
  void SetUp() override {
    TMmlEmulatorOptions options;
    options.login = true;
    options.loginFailure = kFailure;
    emulator.SetOptions(options);
    emulator.AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    emulator.AddCommand("EXIT", {"LOGGED OFF"}, false);
    port = emulator.Start();
    ASSERT_NE(0, port);
    Initialise(0);
  }
  // The order counts: the emulator ends first, and the window goes last because the library was
  // given its handle and must be shut down before it disappears.
  void TearDown() override {
    emulator.Stop();
    CAFinale(0);
    if (app) DestroyWindow(app);
  }
  void Initialise(HWND window) { ASSERT_EQ(1, CAInitialisation(window, "Login test", 0)); }
  // A visible application window: the engine may then show its dialog.
  void ShowApplication() {
    // The window is handed over in CAInitialisation, so the library is shut down and started again
    // with it. TearDown's CAFinale then matches this second start.
    CAFinale(0);
    app = CreateWindowExA(0, "STATIC", "Tellarc - login test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 500, 400,
                          0, 0, 0, 0);
    ASSERT_TRUE(app);
    Initialise(app);
  }

  std::string RunLogin(HCHANNEL channel, DWORD timeout = 60000, const std::function<void()>& each = {}) {
    // The leading :: is needed because this member hides the shared function of the same name.
    return ::RunLogin(channel, events, timeout, each);
  }
  std::string ReadUntil(HCHANNEL channel, const std::string& until, DWORD timeout = 30000) {
    std::string text;
    DWORD start = GetTickCount();
    // Unsigned subtraction stays right when the tick count wraps. On a timeout the text so far is
    // returned, so the caller's comparison fails and can show it.
    while (!Contains(text, until) && GetTickCount() - start < timeout) {
      char chunk[79];
      int got = CARead(channel, chunk, sizeof chunk);
      if (got > 0) text.append(chunk, got);
      else Pump(events, 20);
    }
    return text;
  }
  bool Open(HCHANNEL channel) {
    // CAStartUp has to succeed before the open is tried; it also ties the event log to the
    // channel, so events raised during the open are caught.
    return CAStartUp(channel, 1, events) == 1 && CAOpen(channel, OpenText(port).c_str()) == 1;
  }

  TMmlEmulator emulator;
  int port = 0;
  TEventLog events;
  HWND app = 0;
};

// The usual script: user code, hidden password, then the session prompt,
// answered with an empty line so that a failure text is still seen.
std::string UsualScript(const char* password = "SECRET") {
  // The number 1 marks the second line, PASSWORD:, as hidden; lines count from 0. "\\r" reaches
  // the script as a backslash and an r, its way to write a bare CR.
  return ScriptText({{"USERCODE:", "SYSTEM"}, {"PASSWORD:", password}, {"<", "\\r"}}, {1});
}

TEST_F(Login, ScriptAnswersThePromptsAndTheCallerSeesNoneOfIt) {
  TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0, UsualScript())});
  ASSERT_TRUE(channel.Handle());
  ASSERT_TRUE(Open(channel));
  // The script owns the line: the caller's write is refused, quietly.
  EXPECT_EQ(0, CAWrite(channel, "ALLIP;\r", 7));
  std::string during = RunLogin(channel);
  EXPECT_EQ("1,2,2,2,3", events.Text());
  // Progress is the answered line's share of the script in whole percent: 1 of 3 gives 33, 2 of 3
  // gives 66 and the last gives 100.
  ASSERT_EQ(3u, events.Progress().size());
  EXPECT_EQ(33, events.Progress()[0]);
  EXPECT_EQ(66, events.Progress()[1]);
  EXPECT_EQ(100, events.Progress()[2]);
  EXPECT_EQ("", during) << "login echo is off";

  // The same write that was refused during the login is accepted now, because the stop has given
  // the line back to the caller.
  ASSERT_EQ(1, CAWrite(channel, "ALLIP;\r", 7));
  std::string after = ReadUntil(channel, "END\r\n<");
  EXPECT_TRUE(Contains(after, "NO ALARMS")) << after;
  EXPECT_FALSE(Contains(after, "USERCODE:") || Contains(after, "PASSWORD:")) << after;

  TMmlClientLog log = emulator.Client(1);
  EXPECT_TRUE(log.loggedIn);
  EXPECT_EQ(std::vector<std::string>({"SYSTEM"}), log.userNames);
  EXPECT_EQ(std::vector<std::string>({"SECRET"}), log.passwords);
  // Only the script's empty line and the caller's command after the login.
  EXPECT_EQ(std::vector<std::string>({"", "ALLIP;"}), log.commands);
  EXPECT_EQ(1, CAClose(channel, 0));
}

TEST_F(Login, LoginEchoHandsTheReceivedTextOver) {
  TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false, true)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0, UsualScript())});
  ASSERT_TRUE(Open(channel));
  std::string during = RunLogin(channel);
  EXPECT_EQ(3, events.Login().back());
  EXPECT_TRUE(Contains(during, "USERCODE:")) << during;
  EXPECT_TRUE(Contains(during, "PASSWORD:")) << during;
  EXPECT_FALSE(Contains(during, "SECRET")) << during;
  // The text was appended by length, so zero bytes handed out by CARead would still be in it and
  // be found here.
  EXPECT_EQ(std::string::npos, during.find('\0')) << "no filler bytes for text still waiting";
  CAClose(channel, 0);
}

TEST_F(Login, WrongPasswordRestartsAndEndsWhenNobodyCanAnswer) {
  TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0, UsualScript("WRONG"))});
  ASSERT_TRUE(Open(channel));
  RunLogin(channel);
  // After the failure text the user code must be asked again; without an
  // application window nobody can answer, so the login ends.
  EXPECT_EQ("1,2,2,3", events.Text());
  TMmlClientLog log = emulator.Client(1);
  EXPECT_FALSE(log.loggedIn);
  EXPECT_EQ(1, log.loginFailures);
  EXPECT_EQ(std::vector<std::string>({"WRONG"}), log.passwords);
  // The channel stays open and is the caller's again.
  EXPECT_EQ(1, CAState(channel));
  EXPECT_EQ(1, CAWrite(channel, "SYSTEM\r", 7));
  CAClose(channel, 0);
}

// The failure texts come from the prompts file under the target named by the
// channel usage record. Only the right word of the record leads to the list
// with the exchange's text; every other target's list misses it.
TEST_F(Login, UsageRecordChoosesTheFailureTexts) {
  // The words after the size all differ, so taking the wrong one selects another target, whose
  // list holds just "NEVER SENT".
  ChannelUsageRecord usage = {sizeof(ChannelUsageRecord), 3, 5, 1, 7, 0, 6};
  TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0, UsualScript("WRONG")),
                                    TProp{GUID_NC_CHANNEL_USAGE, 0, std::string((const char*)&usage, sizeof usage)}});
  ASSERT_TRUE(channel.Handle());
  // The prompts file is looked for in the current folder first: a folder of
  // the test's own keeps other programs' prompts files out of it.
  std::string xml = "<?xml version=\"1.0\"?>\r\n<Orvel><Prompts>\r\n";
  for (const char* key : {"none", "ravix11", "ravix3", "kestrax", "lumora", "ravix20", "sarnex30", "sarnex40",
                          "fendra", "osspontus", "generic", "osscorvid", "hexoncli"}) {
    const char* text = strcmp(key, "ravix11") == 0 ? kFailure : "NEVER SENT";
    xml += std::string("<Target name=\"") + key + "\"><LoginFailure><item>" + text + "</item></LoginFailure></Target>\r\n";
  }
  xml += "</Prompts></Orvel>\r\n";
  std::string file = channel.Folder() + "\\prompts.xml";
  // Binary mode keeps the CR LF pairs as written; text mode would add a second CR to each.
  FILE* out = fopen(file.c_str(), "wb");
  ASSERT_TRUE(out);
  ASSERT_EQ(xml.size(), fwrite(xml.data(), 1, xml.size(), out));
  fclose(out);
  char previous[MAX_PATH];
  ASSERT_NE(0u, GetCurrentDirectoryA(sizeof previous, previous));
  // The current folder belongs to the whole process, so it is changed just for the open and the
  // login and then put back.
  ASSERT_TRUE(SetCurrentDirectoryA(channel.Folder().c_str()));
  // The result is kept and asserted after the folder is restored. An ASSERT here would leave the
  // function at once, and later tests would run in the wrong folder.
  bool opened = Open(channel);
  if (opened) RunLogin(channel);
  SetCurrentDirectoryA(previous);
  ASSERT_TRUE(opened);
  // The failure text was seen: the user code is asked again, and with
  // nobody to answer the login ends.
  EXPECT_EQ("1,2,2,3", events.Text());
  EXPECT_EQ(1, emulator.Client(1).loginFailures);
  CAClose(channel, 0);
}

TEST_F(Login, OperatorAnswersInTheDialogAfterAFailure) {
  ShowApplication();
  TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false, false, true)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0, UsualScript("WRONG"))});
  ASSERT_TRUE(Open(channel));
  // The dialog must be there as soon as the open returns, before the login has been driven by
  // reads.
  HWND seen = FindConnectDialog();
  ASSERT_TRUE(seen) << "the progress dialog";
  EXPECT_TRUE(IsWindowVisible(seen));
  char title[256] = "";
  GetWindowTextA(seen, title, sizeof title);
  EXPECT_TRUE(Contains(title, " -  Automated Login")) << title;

  std::vector<int> asked;  // 1032 plain, 1030 hidden
  // The callback plays the operator while the login runs and notes which input field was offered.
  // The order 1032, 1030 shows that the user code is asked again before the password.
  RunLogin(channel, 90000, [&] { AnswerDialog("SYSTEM", "SECRET", &asked); });
  EXPECT_EQ(std::vector<int>({1032, 1030}), asked) << "user code in the plain field, password hidden";
  EXPECT_EQ(3, events.Login().back()) << events.Text();
  EXPECT_FALSE(events.Has(LOGIN_FAILED)) << events.Text();
  EXPECT_FALSE(FindConnectDialog()) << "the dialog goes with the script";
  TMmlClientLog log = emulator.Client(1);
  EXPECT_TRUE(log.loggedIn);
  EXPECT_EQ(std::vector<std::string>({"WRONG", "SECRET"}), log.passwords);
  CAClose(channel, 0);
}

TEST_F(Login, PromptThatNeverComesTimesOut) {
  // The hidden case has to come first: ShowApplication gives the library a window, and nothing
  // takes it away again within this test.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "dialog shown" : "dialog hidden");
    if (shown) ShowApplication();
    events.Clear();
    TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false, false, shown)),
                                      TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"LOGIN:", "oper"}}))});
    ASSERT_TRUE(Open(channel));
    if (!shown) {
      RunLogin(channel, 120000);
      EXPECT_EQ("1,4,3", events.Text()) << "no dialog to show the error: the login ends";
    } else {
      DWORD start = GetTickCount();
      char chunk[79];
      // With the dialog up, the failure does not end the login, so the loop waits for
      // LOGIN_FAILED; the stop would not come without the operator.
      while (!events.Has(LOGIN_FAILED) && GetTickCount() - start < 120000) {
        CARead(channel, chunk, sizeof chunk);
        Pump(events, 20);
      }
      EXPECT_EQ("1,4", events.Text());
      HWND dialog = FindConnectDialog();
      ASSERT_TRUE(dialog);
      char text[256] = "";
      GetDlgItemTextA(dialog, 1062, text, sizeof text);
      EXPECT_STREQ("Automated login/logout failed - Timeout", text);
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog, 105))) << "error icon";
      // The stopped script still owns the line until the operator stops it.
      EXPECT_EQ(0, CAWrite(channel, "x\r", 2));
      // SendMessage returns after the dialog has handled the click, so the stop can be compared at
      // once without pumping messages.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(137, BN_CLICKED), (LPARAM)GetDlgItem(dialog, 137));
      EXPECT_EQ("1,4,3", events.Text());
      EXPECT_FALSE(FindConnectDialog());
    }
    CAClose(channel, 0);
  }
  EXPECT_TRUE(emulator.Client(1).userNames.empty());
}

TEST_F(Login, SkippedLineIsNeverAnswered) {
  TLeChannel channel("telnet.prt",
                     {SettingsProperty(Settings(true, false)),
                      TextProperty(GUID_LE_LOGIN_SCRIPT, 0,
                                   ScriptText({{"NEVER:", "BOGUS"}, {"USERCODE:", "SYSTEM"}, {"PASSWORD:", "SECRET"}},
                                              {2}))});
  ASSERT_TRUE(Open(channel));
  RunLogin(channel);
  EXPECT_EQ("1,2,2,3", events.Text());
  ASSERT_EQ(2u, events.Progress().size());
  // The first progress is already 66, since the first line answered is the second of three: 2 *
  // 100 / 3. The skipped line still counts towards the total.
  EXPECT_EQ(66, events.Progress()[0]);
  // The script ends once the password is sent, which may be before the emulator has read it, so
  // the log is awaited.
  EXPECT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).loggedIn; }, 20000));
  EXPECT_EQ(std::vector<std::string>({"SYSTEM"}), emulator.Client(1).userNames);
  CAClose(channel, 0);
}

TEST_F(Login, EmptyFirstPromptSendsAtOnce) {
  TMmlEmulatorOptions options = emulator.Options();
  // Without the emulator's own login the first line sent counts as a command, so the response
  // shows up in commands.
  options.login = false;
  emulator.SetOptions(options);
  TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false)),
                                    TextProperty(GUID_LE_LOGIN_SCRIPT, 0, ScriptText({{"", "ALLIP;"}}))});
  ASSERT_TRUE(Open(channel));
  EXPECT_EQ("1,2,3", events.Text()) << "done inside the open";
  EXPECT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).commands.empty(); }, 20000));
  EXPECT_EQ(std::vector<std::string>({"ALLIP;"}), emulator.Client(1).commands);
  CAClose(channel, 0);
}

TEST_F(Login, LogoutScriptRunsInsideTheClose) {
  TLeChannel channel("telnet.prt",
                     {SettingsProperty(Settings(true, true)), TextProperty(GUID_LE_LOGIN_SCRIPT, 0, UsualScript()),
                      TextProperty(GUID_LE_LOGOUT_SCRIPT, 0, ScriptText({{"", "EXIT;"}, {"LOGGED OFF", "\\r"}}))});
  ASSERT_TRUE(Open(channel));
  RunLogin(channel);
  ASSERT_EQ(3, events.Login().back());
  // Drops the login's events, so the text below holds the logout alone: 5 is its start, each 6 a
  // response and 7 its stop.
  events.Clear();
  EXPECT_EQ(1, CAClose(channel, 0));
  EXPECT_EQ("5,6,6,7", events.Text());
  // The close has sent the last answer; the emulator logs it once it has
  // read the line, at the latest when the connection has ended.
  EXPECT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).connected; }, 30000)) << "the close ends the line";
  TMmlClientLog log = emulator.Client(1);
  // Guards the index below: size() - 2 would wrap around to a huge number with fewer than two
  // commands.
  ASSERT_GE(log.commands.size(), 2u);
  EXPECT_EQ("EXIT;", log.commands[log.commands.size() - 2]);
  EXPECT_EQ("", log.commands.back()) << "the answer to LOGGED OFF";
}

TEST_F(Login, LoginAbortWithNoScriptRunningSkipsTheLogout) {
  TLeChannel channel("telnet.prt", {SettingsProperty(Settings(false, true)),
                                    TextProperty(GUID_LE_LOGOUT_SCRIPT, 0, ScriptText({{"", "EXIT;"}}))});
  ASSERT_TRUE(Open(channel));
  EXPECT_EQ("3", events.Text()) << "no login: stop without start";
  // The abort also settles the logout: it reports 7 at once, and the later close adds another 7
  // but no 5, so EXIT; is not sent.
  EXPECT_EQ(1, LoginAbort(channel));
  EXPECT_EQ("3,7", events.Text());
  EXPECT_EQ(1, CAClose(channel, 0));
  EXPECT_EQ("3,7,7", events.Text()) << "no logout start";
  // That something is not sent can't be awaited, so a stray command gets half a second to arrive
  // before the log is read.
  Sleep(500);
  EXPECT_TRUE(emulator.Client(1).commands.empty());
}

TEST_F(Login, DamagedOrMissingScriptFileIsRefused) {
  std::string folder = NewTestFolder("lescript");
  std::string damaged = folder + "\\damaged.les", missing = folder + "\\missing.les";
  HANDLE file = CreateFileA(damaged.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  const char junk[] = "USERCODE:\r\nSYSTEM\r\n\x01\x02\xff garbage";
  DWORD written;
  // The length leaves out the literal's closing zero, so the file ends with the word "garbage".
  WriteFile(file, junk, sizeof junk - 1, &written, 0);
  // The file was opened without sharing, so it must be closed before the engine can open it.
  CloseHandle(file);
  struct {
    std::string path;
    const char* message;
  } rows[] = {{damaged, "Is not a login script"}, {missing, "Cannot be opened."}};
  for (auto& row : rows) {
    SCOPED_TRACE(row.path);
    events.Clear();
    TLeChannel channel("telnet.prt", {SettingsProperty(Settings(true, false)),
                                      TextProperty(GUID_LE_LOGIN_SCRIPT_FILE, 0, row.path)});
    // Must exist before the open, because the message box comes up while the open is still
    // running.
    TBoxWatcher boxes;
    ASSERT_TRUE(Open(channel));
    // The failure comes without a 1: the file is rejected before the script starts, and the stop
    // then frees the line.
    EXPECT_EQ("4,3", events.Text());
    std::vector<std::string> texts = boxes.Texts();
    ASSERT_EQ(1u, texts.size());
    EXPECT_TRUE(Contains(texts[0], row.path)) << texts[0];
    EXPECT_TRUE(Contains(texts[0], row.message)) << texts[0];
    // The channel stays open and usable.
    EXPECT_EQ(1, CAWrite(channel, "SYSTEM\r", 7));
    CAClose(channel, 0);
  }
}

TEST_F(Login, GeneratedSequenceLogsIn) {
  std::string password = ComplementOf("SECRET");
  std::string sequence = "USERCODE:=\"SYSTEM\",PASSWORD:=\"" + password + "\"";
  // No settings record is given; converting the sequence in CAStartUp is what switches the login
  // on. The emulator must receive the password in plain form, restored from its complement.
  TLeChannel channel("telnet.prt", {TextProperty(GUID_NC_LOGIN_SEQ, 0, sequence)});
  ASSERT_TRUE(Open(channel));
  RunLogin(channel);
  EXPECT_EQ("1,2,2,3", events.Text());
  EXPECT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).loggedIn; }, 20000));
  EXPECT_EQ(std::vector<std::string>({"SECRET"}), emulator.Client(1).passwords);
  CAClose(channel, 0);
}

}  // namespace
