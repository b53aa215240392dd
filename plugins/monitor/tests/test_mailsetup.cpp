// The mail settings under the local machine's Monitor key: reading without
// the key, writing that creates it, the port field's rule, and the SMTP
// setup dialog that stays open on a bad entry.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "monitorhost.h"
#include "pxapp.h"
#include "pxtest_wait.h"
#include "qvmail.h"
#include "qvmodel.h"
#include "shotsave.h"

namespace {

const char kKey[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Monitor";

class MailSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    monitorhost::Start();
    // The delete result is ignored, because a missing key is the usual case here. What matters is
    // that each test starts without stored settings, so a value it reads back is one it wrote
    // itself.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
  }
  void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey); }
};

TEST(MailPort, FieldRule) {
  struct {
    const char* text;
    int ok, port;
  } cases[] = {{" 25 ", 1, 25}, {"0", 1, 0},    {"65535", 1, 65535}, {"", 1, 0},
               {"65536", 0, 0}, {"-1", 0, 0},   {"25x", 0, 0},       {"2 5", 0, 0}};
  // The port starts at -7, a number that no accepted text gives, so a rejected text shows whether
  // the parser touched its output. For "65536" the call must return 0 and leave -7 in place; the 0
  // in that row's port column is not compared.
  for (const auto& c : cases) {
    int port = -7;
    EXPECT_EQ(c.ok, QvParsePort(c.text, port)) << "'" << c.text << "'";
    EXPECT_EQ(c.ok ? c.port : -7, port) << "'" << c.text << "'";
  }
}

TEST_F(MailSettings, WithoutTheKeyNothingIsConfigured) {
  int port = 0;
  // The two strings start differently to show what a failed read does with them. The alias must
  // still say "kept" after ReadGsmSettings returns 0, while the port is set to 25 even though the
  // read failed.
  QvString host{""}, alias{"kept"};
  EXPECT_EQ(0, ReadSmtpSettings(port, host));
  EXPECT_EQ(25, port);
  EXPECT_STREQ("", host.Text());
  // Cleared again so that the 25 checked below has to come from the second read and not from the
  // first.
  port = 0;
  EXPECT_EQ(0, ReadGsmSettings(alias, host, port));
  EXPECT_EQ(25, port);
  EXPECT_STREQ("kept", alias.Text());
}

TEST_F(MailSettings, WritingCreatesTheKeyAndReadsBack) {
  // The two setups share one key, so their hosts and ports are all different here. If one setup
  // overwrote or read the other's value, 2525 and 26 or the two host names would be mixed up.
  ASSERT_EQ(1, WriteSmtpSettings("mail.example.org", 2525));
  ASSERT_EQ(1, WriteGsmSettings("#@sms.example.org", "10.0.0.9", 26));
  int port = 0;
  QvString host, alias;
  EXPECT_EQ(1, ReadSmtpSettings(port, host));
  EXPECT_EQ(2525, port);
  EXPECT_STREQ("mail.example.org", host.Text());
  EXPECT_EQ(1, ReadGsmSettings(alias, host, port));
  EXPECT_EQ(26, port);
  EXPECT_STREQ("10.0.0.9", host.Text());
  EXPECT_STREQ("#@sms.example.org", alias.Text());
  // A cleared alias is written as empty: later messages go to the number.
  ASSERT_EQ(1, WriteGsmSettings("", "10.0.0.9", 26));
  // A stored empty alias has to replace the caller's text. That differs from the missing key
  // above, where the caller's alias is left as it was.
  alias.Assign("old");
  EXPECT_EQ(1, ReadGsmSettings(alias, host, port));
  EXPECT_STREQ("", alias.Text());
}

TEST_F(MailSettings, MissingPortReadsAs25AndTooLongAHostAsAbsent) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key));
  // With its terminator this host takes 131 bytes. The value exists and is well formed, yet the
  // read below has to return 0 as if no host were stored.
  std::string longHost(130, 'h');
  // The size of a REG_SZ value includes the terminating zero, so "smtp" is written as 5 bytes. No
  // port value is stored for either setup, so the SMTP read must succeed on the host alone and
  // supply 25.
  RegSetValueExA(key, "SMTPHostName", 0, REG_SZ, (const BYTE*)"smtp", 5);
  RegSetValueExA(key, "SMTPToGsmHostName", 0, REG_SZ, (const BYTE*)longHost.c_str(), (DWORD)longHost.size() + 1);
  RegCloseKey(key);
  int port = 0;
  QvString host, alias{""};
  EXPECT_EQ(1, ReadSmtpSettings(port, host));
  EXPECT_EQ(25, port);
  EXPECT_EQ(0, ReadGsmSettings(alias, host, port));
}

// The dialogs find their objects through the application's slot.
class TSetupApp : public TApp {
 public:
  // The object is global, so it is constructed before the first test runs a dialog. Start is
  // overridden with an empty body, which keeps the application's own start-up work out of the
  // tests.
  TSetupApp() : TApp(GetModuleHandleA(nullptr), nullptr) {}
  void Start() override {}
} App;

// Polls every 20 ms and returns null once the time is up, so callers must check the result. A
// dialog exists before it is shown, hence the visibility test. The unsigned subtraction of tick
// counts stays right when the counter wraps.
HWND WaitTopWindow(const char* caption, DWORD ms) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20))
    if (HWND found = FindOwnWindow("#32770", caption))
      if (IsWindowVisible(found)) return found;
  return nullptr;
}

struct Search {
  HWND dialog, found;
};

// Returning FALSE ends the enumeration, so the first match is kept. A class name too long for the
// 16-byte buffer is cut short, but the cut text still cannot equal "#32770".
BOOL CALLBACK FindOther(HWND window, LPARAM data) {
  Search* s = (Search*)data;
  char name[16] = "";
  GetClassNameA(window, name, sizeof name);
  if (window != s->dialog && IsWindowVisible(window) && !strcmp(name, "#32770")) s->found = window;
  return !s->found;
}

// The message box over the dialog: another dialog of its thread.
HWND WaitOtherDialog(HWND dialog, DWORD ms) {
  Search search = {dialog, nullptr};
  // The box belongs to the thread that runs the dialog, not to the driver thread that calls this,
  // so the windows are enumerated by the dialog's thread id.
  DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  for (DWORD start = GetTickCount(); GetTickCount() - start < ms && !search.found; Sleep(20))
    EnumThreadWindows(thread, FindOther, (LPARAM)&search);
  return search.found;
}

// Read without a message to the dialog's thread, which runs the box.
std::string BoxText(HWND box) {
  // The text of all Static children is joined, so a control without text, such as an icon, adds
  // nothing and the message is found whichever child holds it.
  std::string text;
  for (HWND child = FindWindowExA(box, nullptr, "Static", nullptr); child;
       child = FindWindowExA(box, child, "Static", nullptr)) {
    WCHAR wide[512] = L"";
    int n = InternalGetWindowText(child, wide, 512);
    char narrow[1024] = "";
    // The count n leaves out the terminator, so the conversion does not write one. The buffer is
    // zeroed and one byte is held back, which keeps the result terminated.
    WideCharToMultiByte(CP_ACP, 0, wide, n, narrow, sizeof narrow - 1, nullptr, nullptr);
    text += narrow;
  }
  return text;
}

// Unlike BoxText, this sends a message to the dialog and waits for its thread to answer, so it
// works only while that thread is handling messages. Text beyond 255 characters is cut.
std::string ItemText(HWND dialog, int id) {
  char text[256] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

TEST_F(MailSettings, SetupDialogChecksItsFieldsAndOkCreatesTheKey) {
  std::vector<std::string> seen;
  // QvRunSmtpSetup does not return until the dialog closes, so a second thread plays the user.
  // That thread alone writes to the list of results until it is joined.
  std::thread driver([&] {
    HWND dialog = WaitTopWindow("Tellarc - SMTP Gateway Setup", 20000);
    if (!dialog) return seen.push_back("no dialog");
    // A lost step closes the dialog, so the test fails instead of hanging.
    struct Closer {
      HWND dialog;
      // Runs on every way out of the driver, the successful one included. There the cancel is
      // queued behind the OK already posted, so the OK is still handled first.
      ~Closer() {
        if (IsWindow(dialog)) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      }
    } closer{dialog};
    seen.push_back("shown '" + ItemText(dialog, 203) + "' '" + ItemText(dialog, 207) + "'");
    // The last row has a valid port, so the entry can fail only on its empty host. The first two
    // have a valid host and fail on the port: 65536 is one above the range and 25x is not a
    // number.
    struct {
      const char *host, *port;
    } bad[] = {{"mail.example.org", "65536"}, {"mail.example.org", "25x"}, {"", "25"}};
    for (const auto& b : bad) {
      SetDlgItemTextA(dialog, 203, b.host);
      SetDlgItemTextA(dialog, 207, b.port);
      // Posted, not sent: the OK handler opens a message box and would not return until it is
      // closed, while closing it is this thread's next job.
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      HWND box = WaitOtherDialog(dialog, 20000);
      if (!box) return seen.push_back("no message box");
      seen.push_back(BoxText(box));
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      // The old box must be gone before the next round, or WaitOtherDialog could find it again and
      // record its text twice. Only then is it checked that the dialog itself stayed open.
      for (DWORD start = GetTickCount(); IsWindow(box) && GetTickCount() - start < 20000;) Sleep(20);
      if (!IsWindow(dialog)) return seen.push_back("dialog closed");
    }
    SetDlgItemTextA(dialog, 203, "mail.example.org");
    // The blanks around the number are deliberate: the entry must be accepted and read back as
    // 2525.
    SetDlgItemTextA(dialog, 207, " 2525 ");
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  QvRunSmtpSetup(nullptr, nullptr);
  // Joining comes before the comparison, since the driver may still be adding to the list when the
  // dialog function returns.
  driver.join();
  EXPECT_EQ((std::vector<std::string>{"shown '' '25'", "The Port Number must be between 0 and 65535",
                                      "The Port Number must be between 0 and 65535", "The Host Name must be given"}),
            seen);
  int port = 0;
  QvString host;
  EXPECT_EQ(1, ReadSmtpSettings(port, host));
  EXPECT_EQ(2525, port);
  EXPECT_STREQ("mail.example.org", host.Text());
}

// Each mail page's Setup button runs its own dialog over the page: the
// stored values shown, the edited ones written on OK, nothing on Cancel.
TEST_F(MailSettings, TheMailPagesSetupButtonsRunTheirDialogs) {
  ASSERT_EQ(1, WriteSmtpSettings("old.example.org", 26));
  ASSERT_EQ(1, WriteGsmSettings("#@old.example.org", "10.0.0.1", 27));
  HWND parent = CreateWindowA("STATIC", "pages", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(parent);
  QvAction10 mail;
  QvAction11 gsm;
  struct {
    QvAction* action;
    int button;
    const char* caption;
    bool alias;
    bool ok;
    const char* shown;
  } cases[] = {
      {&mail, 223, "Tellarc - SMTP Gateway Setup", false, false, "'old.example.org' '26'"},
      {&mail, 223, "Tellarc - SMTP Gateway Setup", false, true, "'old.example.org' '26'"},
      {&gsm, 320, "Tellarc - SMTP to GSM Gateway Setup", true, false, "'10.0.0.1' '27' '#@old.example.org'"},
      {&gsm, 320, "Tellarc - SMTP to GSM Gateway Setup", true, true, "'10.0.0.1' '27' '#@old.example.org'"},
  };
  for (const auto& c : cases) {
    // The page is opened on an action's first row and reused on its second, so the second row also
    // shows that a Setup button works again after a Cancel.
    ASSERT_TRUE(c.action->GetSetupDialog() || c.action->OpenSetupDialog(parent, 0)) << c.caption;
    HWND page = c.action->GetSetupDialog()->Handle();
    std::string shown;
    std::thread driver([&] {
      HWND dialog = WaitTopWindow(c.caption, 20000);
      // The lambda returns nothing, so the assignment is cast to void to let it share a line with
      // the return.
      if (!dialog) return void(shown = "no dialog");
      shown = "'" + ItemText(dialog, 203) + "' '" + ItemText(dialog, 207) + "'" +
              (c.alias ? " '" + ItemText(dialog, 322) + "'" : "");
      SetDlgItemTextA(dialog, 203, "new.example.org");
      SetDlgItemTextA(dialog, 207, "2525");
      if (c.alias) SetDlgItemTextA(dialog, 322, "sms-#@new.example.org");
      PostMessageA(dialog, WM_COMMAND, c.ok ? IDOK : IDCANCEL, 0);
    });
    // This call stays inside the button's handler until the setup dialog closes, so the driver
    // thread has to be running before it.
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), (LPARAM)GetDlgItem(page, c.button));
    driver.join();
    EXPECT_EQ(c.shown, shown) << c.caption;
    int port = 0;
    QvString host, alias{""};
    if (c.alias) {
      EXPECT_EQ(1, ReadGsmSettings(alias, host, port));
      EXPECT_STREQ(c.ok ? "sms-#@new.example.org" : "#@old.example.org", alias.Text()) << c.ok;
      EXPECT_EQ(c.ok ? 2525 : 27, port);
    } else {
      EXPECT_EQ(1, ReadSmtpSettings(port, host));
      EXPECT_EQ(c.ok ? 2525 : 26, port);
    }
    EXPECT_STREQ(c.ok ? "new.example.org" : (c.alias ? "10.0.0.1" : "old.example.org"), host.Text()) << c.caption;
    // Each case starts from the old values.
    if (c.ok) {
      // Both setups are restored whichever one was edited.
      ASSERT_EQ(1, WriteSmtpSettings("old.example.org", 26));
      ASSERT_EQ(1, WriteGsmSettings("#@old.example.org", "10.0.0.1", 27));
    }
  }
  mail.GetSetupDialog()->Destroy();
  gsm.GetSetupDialog()->Destroy();
  DestroyWindow(parent);
}

// The two mail pages and their setup dialogs, as the picture scripts take
// them (QV_SHOT_FOLDER).
TEST_F(MailSettings, DISABLED_Pictures) {
  // The DISABLED_ prefix keeps this test out of normal runs; it has to be asked for with
  // googletest's option for disabled tests.
  char folder[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  ASSERT_EQ(1, WriteSmtpSettings("mail.example.org", 25));
  ASSERT_EQ(1, WriteGsmSettings("#@sms.example.org", "gateway.example.org", 25));
  auto paint = [](HWND window) {
    // Twenty rounds of 50 ms give the window about a second of repeated full repaints before its
    // picture is taken.
    for (int round = 0; round < 20; ++round) {
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      Sleep(50);
    }
  };
  HWND parent = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 16, 16, 420, 300, nullptr, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(parent);
  QvAction10 mail;
  mail.receiver.Assign("operations@example.org");
  mail.title.Assign("Alarm on <%channelnr%>");
  mail.format.Assign("<%alarmclass%> <%alarmname%>");
  QvAction11 gsm;
  gsm.number.Assign("0171234567");
  gsm.title.Assign("Alarm");
  gsm.format.Assign("<%alarmname%>");
  struct {
    QvAction* action;
    int button;
    const char *caption, *page, *dialog;
  } cases[] = {{&mail, 223, "Tellarc - SMTP Gateway Setup", "mail-page", "mail-setup"},
               {&gsm, 320, "Tellarc - SMTP to GSM Gateway Setup", "gsm-page", "gsm-setup"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(c.action->OpenSetupDialog(parent, 0));
    HWND page = c.action->GetSetupDialog()->Handle();
    ShowWindow(page, SW_SHOW);
    paint(parent);
    EXPECT_TRUE(SaveWindow(parent, std::string(folder) + "\\plugins-mail-" + c.page + ".bmp"));
    // Stays false when the dialog does not appear, so the check after the join reports it.
    bool shot = false;
    std::thread driver([&] {
      HWND dialog = WaitTopWindow(c.caption, 20000);
      if (!dialog) return;
      SetWindowPos(dialog, HWND_TOP, 16, 16, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
      paint(dialog);
      shot = SaveWindow(dialog, std::string(folder) + "\\plugins-mail-" + c.dialog + ".bmp");
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), (LPARAM)GetDlgItem(page, c.button));
    driver.join();
    EXPECT_TRUE(shot) << c.caption;
    // Each page is destroyed before the next one opens, as both use the same parent and the parent
    // is what the page picture shows.
    c.action->GetSetupDialog()->Destroy();
  }
  DestroyWindow(parent);
}

}  // namespace
