// The command check in the program: riskguard.dll loaded by the frame from
// the Plugins key, a channel window whose properties name a system and a
// public list file, a socket to the exchange emulator. Lines sent as the
// operator sends them meet the warning dialog, which a watchdog thread
// answers as the operator would.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "msgitems.h"
#include "pluginbench.h"
#include "pxapp.h"
#include "shotcase.h"

namespace {

const DWORD kDeadline = 600000;
const GUID kListsGuid = {0xC8888EE1, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const int kTransmit = 549, kReject = 550, kMore = 546, kCommandText = 544, kWarningText = 545;

std::string Entry(const std::string& command, const std::string& warning) {
  return "\r\nEntryBegin\r\nCommand = \"" + command + "\"\r\nWarningText =\r\n\"" + warning + "\"\r\nEntryEnd\r\n";
}

std::string TextOf(HWND wnd) {
  char text[2048] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

// The plug-in's items in the frame's message window.
class TRecordedMessages {
 public:
  struct TItems {
    std::vector<std::string> Lines() const { return MessageItemsStarting("Message"); }
    size_t size() const { return Lines().size(); }
    bool empty() const { return Lines().empty(); }
    std::string operator[](size_t n) const {
      std::vector<std::string> lines = Lines();
      return n < lines.size() ? lines[n] : std::string();
    }
    void clear() {
      if (MessageWindow) MessageWindow->ClearMessages();
    }
  } items;
};

// What the watchdog saw of the warning dialog and how it answered.
struct TAnswer {
  // "transmit", "reject", "escape", "close", or "more" (More info, then
  // Reject).
  std::string action = "reject";
  bool seen = false;
  std::string title, command, warning, moreTitle, moreText;
  bool moreEnabled = false;
  // Called with the dialog before it is answered.
  std::function<void(HWND)> look;
};

struct TFind {
  bool warning;  // the warning dialog, else the More info box
  HWND found;
};

BOOL CALLBACK FindBox(HWND wnd, LPARAM arg) {
  TFind* find = (TFind*)arg;
  DWORD owner = 0;
  GetWindowThreadProcessId(wnd, &owner);
  char name[32] = "";
  GetClassNameA(wnd, name, sizeof name);
  if (owner != GetCurrentProcessId() || strcmp(name, "#32770") || !IsWindowVisible(wnd)) return TRUE;
  if (TextOf(wnd).find("Dangerous command") == std::string::npos) return TRUE;
  if ((GetDlgItem(wnd, kTransmit) != nullptr) != find->warning) return TRUE;
  find->found = wnd;
  return FALSE;
}

HWND WaitForBox(bool warning, DWORD limit, volatile LONG* stop) {
  DWORD start = GetTickCount();
  while (!*stop && GetTickCount() - start < limit) {
    TFind find = {warning, nullptr};
    EnumWindows(FindBox, (LPARAM)&find);
    if (find.found) return find.found;
    Sleep(50);
  }
  return nullptr;
}

// Answers the one warning dialog of a send from a thread of its own; the
// send runs the dialog's modal loop on the test's thread.
class TWatchdog {
 public:
  explicit TWatchdog(TAnswer& answer) : answer(answer) { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
  ~TWatchdog() {
    InterlockedExchange(&stop, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }

 private:
  static DWORD WINAPI Run(void* arg) {
    TWatchdog* self = (TWatchdog*)arg;
    TAnswer& answer = self->answer;
    HWND dialog = WaitForBox(true, kDeadline, &self->stop);
    if (!dialog) return 0;
    answer.seen = true;
    answer.title = TextOf(dialog);
    answer.command = TextOf(GetDlgItem(dialog, kCommandText));
    answer.warning = TextOf(GetDlgItem(dialog, kWarningText));
    answer.moreEnabled = IsWindowEnabled(GetDlgItem(dialog, kMore)) != 0;
    if (answer.look) answer.look(dialog);
    int button = kReject;
    if (answer.action == "transmit") button = kTransmit;
    if (answer.action == "escape") {
      // As the dialog manager takes the key on the focused button.
      PostMessageA(GetDlgItem(dialog, kTransmit), WM_KEYDOWN, VK_ESCAPE, 0);
      PostMessageA(GetDlgItem(dialog, kTransmit), WM_KEYUP, VK_ESCAPE, 0xC0000001);
      return 0;
    }
    if (answer.action == "close") {
      PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    }
    if (answer.action == "more") {
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(kMore, BN_CLICKED), (LPARAM)GetDlgItem(dialog, kMore));
      if (HWND box = WaitForBox(false, kDeadline, &self->stop)) {
        answer.moreTitle = TextOf(box);
        answer.moreText = TextOf(GetDlgItem(box, 0xFFFF));
        PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        for (DWORD start = GetTickCount(); IsWindow(box) && GetTickCount() - start < kDeadline;) Sleep(50);
      }
    }
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), (LPARAM)GetDlgItem(dialog, button));
    return 0;
  }

  TAnswer& answer;
  HANDLE thread = nullptr;
  volatile LONG stop = 0;
};

class RiskGuard : public TPluginChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* command : {"RLCMP", "BOTH", "PUBONLY", "EXEX", "!NOTE! RLCMP", "!RLCMP"})
      Emulator->AddCommand(command, {"EXECUTED"}, false);
  }
  static void TearDownTestSuite() { StopEmulator(); }

  // The frame with the plug-in, a channel whose lists are the paths given
  // (none when empty), connected to the emulator. The variable, when
  // given, is set to the bench's folder.
  void Start(const std::string& systemPath, const std::string& publicPath, const char* variable = nullptr) {
    std::string system, pub;
    StartWithPlugins(
        "riskguard", {{"Dangerous commands", "riskguard.dll"}},
        [&](TPropList& list) {
          if (!system.empty()) PutText(list, kListsGuid, 0, system);
          if (!pub.empty()) PutText(list, kListsGuid, 1, pub);
        },
        [&] {
          if (variable) SetEnvironmentVariableA(variable, folder.c_str());
          system = Fill(systemPath);
          pub = Fill(publicPath);
        });
  }
  // The lists' files in the bench's folder; "@" in a path stands for it.
  std::string Fill(std::string path) {
    WriteBenchFile(folder, "system.txt",
                   "FileInfoBegin\r\nsystem list\r\nFileInfoEnd\r\n" + Entry("RLCMP", "Removes routes\r\nCheck twice") +
                       Entry("BOTH", "System says no"));
    WriteBenchFile(folder, "public.txt", Entry("BOTH", "Public says\r\nmaybe") + Entry("PUBONLY", "Only public"));
    size_t at = path.find('@');
    if (at != std::string::npos) path.replace(at, 1, folder);
    return path;
  }
  void TearDown() override {
    StopBench();
    SetEnvironmentVariableA("RISKGUARD_TEST_LISTS", nullptr);
  }

  // Sends as Enter in the input pane does, with the watchdog ready for the
  // dialog; the send's result (1 sent, 2 held back).
  int Send(const std::string& line, TAnswer& answer, int kind = 4) {
    TWatchdog watchdog(answer);
    return win->Engine().send.SendCommand(line.c_str(), kind, 1, 0);
  }
  // What reached the emulator, after a harmless line that shows that
  // everything sent before it has arrived.
  std::vector<std::string> Heard() {
    TAnswer none;
    EXPECT_EQ(1, Send("EXEX;", none));
    EXPECT_FALSE(none.seen);
    EXPECT_TRUE(ReadUntil([&] {
      std::vector<std::string> got = Commands(client);
      return !got.empty() && got.back() == "EXEX;" && win->promptState == 2;
    }, kDeadline));
    std::vector<std::string> got = Commands(client);
    got.pop_back();
    return got;
  }

  TRecordedMessages messages;
};

TEST_F(RiskGuard, LinesOfAListedCommandWaitForTheOperator) {
  Start("@\\system.txt", "@\\public.txt");
  EXPECT_TRUE(messages.items.empty()) << messages.items[0];
  for (const char* line : {"  rlcmp:abc;", "!note! rlcmp;", "!rlcmp", "RLCMP ABC"}) {
    TAnswer answer;
    EXPECT_EQ(2, Send(line, answer)) << line;
    EXPECT_TRUE(answer.seen) << line;
    EXPECT_EQ("Tellarc - Dangerous command (system warning)", answer.title) << line;
    EXPECT_EQ("RLCMP", answer.command) << line;
    EXPECT_EQ("Removes routes\r\nCheck twice", answer.warning) << line;
    EXPECT_FALSE(answer.moreEnabled) << line;
  }
  EXPECT_EQ(std::vector<std::string>{}, Heard());
}

TEST_F(RiskGuard, TransmitSendsTheLine) {
  Start("@\\system.txt", "@\\public.txt");
  TAnswer answer;
  answer.action = "transmit";
  EXPECT_EQ(1, Send("RLCMP:ABC;", answer));
  EXPECT_TRUE(answer.seen);
  EXPECT_EQ(std::vector<std::string>{"RLCMP:ABC;"}, Heard());
}

TEST_F(RiskGuard, RejectEscapeAndTheCloseBoxKeepTheLineBack) {
  Start("@\\system.txt", "@\\public.txt");
  for (const char* action : {"reject", "escape", "close"}) {
    TAnswer answer;
    answer.action = action;
    EXPECT_EQ(2, Send("RLCMP:ABC;", answer)) << action;
    EXPECT_TRUE(answer.seen) << action;
  }
  EXPECT_EQ(std::vector<std::string>{}, Heard());
}

TEST_F(RiskGuard, ANameInBothListsShowsTheSystemWarningAndThePublicOneOnRequest) {
  Start("@\\system.txt", "@\\public.txt");
  TAnswer both;
  both.action = "more";
  EXPECT_EQ(2, Send("BOTH;", both));
  EXPECT_EQ("Tellarc - Dangerous command (system warning)", both.title);
  EXPECT_EQ("System says no", both.warning);
  EXPECT_TRUE(both.moreEnabled);
  EXPECT_EQ("Tellarc - Dangerous command (public warning)", both.moreTitle);
  EXPECT_EQ("Command:\tBOTH\n\nPublic warning:\tPublic says\n\t\tmaybe", both.moreText);

  TAnswer publicOnly;
  EXPECT_EQ(2, Send("PUBONLY;", publicOnly));
  EXPECT_EQ("Tellarc - Dangerous command (public warning)", publicOnly.title);
  EXPECT_EQ("Only public\r\n", publicOnly.warning);
  EXPECT_FALSE(publicOnly.moreEnabled);
  EXPECT_EQ(std::vector<std::string>{}, Heard());
}

// The host's own lines at a prompt and a plug-in's execute requests are
// not checked.
TEST_F(RiskGuard, UncheckedSendKindsPass) {
  Start("@\\system.txt", "@\\public.txt");
  TAnswer atPrompt, executed;
  EXPECT_EQ(1, Send("BOTH;", atPrompt, 14));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 1 && win->promptState == 2; }, kDeadline));
  EXPECT_EQ(1, Send("PUBONLY;", executed, 13));
  ASSERT_TRUE(ReadUntil([&] { return Commands(client).size() == 2 && win->promptState == 2; }, kDeadline));
  EXPECT_FALSE(atPrompt.seen);
  EXPECT_FALSE(executed.seen);
  EXPECT_EQ((std::vector<std::string>{"BOTH;", "PUBONLY;"}), Heard());
}

TEST_F(RiskGuard, ADollarPathNamesAVariablesDirectory) {
  SetEnvironmentVariableA("RISKGUARD_TEST_LISTS", nullptr);
  {
    // Unset: the path as stored, which does not load; the line passes.
    Start("$RISKGUARD_TEST_LISTS/system.txt", "");
    ASSERT_EQ(1u, messages.items.size());
    EXPECT_EQ("Message 1 Dangerous commands: cannot load file '$RISKGUARD_TEST_LISTS/system.txt'  "
              "(see Channel properties | Links) /  (#1  0)",
              messages.items[0]);
    TAnswer answer;
    EXPECT_EQ(1, Send("RLCMP;", answer));
    EXPECT_FALSE(answer.seen);
    EXPECT_EQ(std::vector<std::string>{"RLCMP;"}, Heard());
    StopBench();
  }
  messages.items.clear();
  Start("$RISKGUARD_TEST_LISTS/system.txt", "", "RISKGUARD_TEST_LISTS");
  EXPECT_TRUE(messages.items.empty());
  TAnswer answer;
  EXPECT_EQ(2, Send("RLCMP;", answer));
  EXPECT_TRUE(answer.seen);
}

// Lists that cannot be read are told, system first, and do not hold lines
// back.
TEST_F(RiskGuard, UnreadableListsAreToldInTheMessageWindow) {
  Start("@\\nosystem.txt", "@\\nopublic.txt");
  ASSERT_EQ(2u, messages.items.size());
  EXPECT_EQ("Message 1 Dangerous commands: cannot load file '" + folder +
                "\\nosystem.txt'  (see Channel properties | Links) /  (#1  0)",
            messages.items[0]);
  EXPECT_EQ("Message 1 Dangerous commands: cannot load file '" + folder +
                "\\nopublic.txt'  (see Channel properties | Links) /  (#1  0)",
            messages.items[1]);
}

// Without the application object there is nobody to ask: the line stays
// back and the message window says why.
TEST_F(RiskGuard, WithoutTheApplicationObjectTheLineIsHeldAndTold) {
  Start("@\\system.txt", "");
  // The message window is there already: without the application object
  // no window could be made for it.
  frame->OpenMessageWindow(0, nullptr);
  TApp* app = TApp::TheApp;
  TApp::TheApp = nullptr;
  TAnswer answer;
  int sent = Send("RLCMP;", answer);
  TApp::TheApp = app;
  EXPECT_EQ(2, sent);
  EXPECT_FALSE(answer.seen);
  ASSERT_EQ(1u, messages.items.size());
  EXPECT_EQ("Message 1 Dangerous commands: The dangerous command RLCMP was not sent: there is no window to confirm it "
            "in /  (#1  0)",
            messages.items[0]);
  EXPECT_EQ(std::vector<std::string>{}, Heard());
}

// Not a test: the picture that scripts/plugin-shots.sh takes under Xvfb of
// the warning dialog for a command in both lists, as
// QV_SHOT_FOLDER\plugins-warning.bmp.
class RiskGuardPictures : public TShotCase, public RiskGuard {};

TEST_F(RiskGuardPictures, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  Start("@\\system.txt", "@\\public.txt");
  TAnswer answer;
  bool shot = false;
  answer.look = [&](HWND dialog) {
    Paint(dialog);
    // The display gets what was painted on the dialog's own thread.
    for (int round = 0; round < 20; ++round) {
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
      Sleep(50);
    }
    shot = Shot(dialog, "plugins-warning");
  };
  EXPECT_EQ(2, Send("BOTH;", answer));
  EXPECT_TRUE(shot);
}

}  // namespace
