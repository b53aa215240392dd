// The action pages over a parent window: what they show of the stored
// settings and what their checks refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitorhost.h"
#include "qvactions.h"
#include "qvcontrols.h"
#include "qvdialogs.h"
#include "pxapp.h"
#include "qvmail.h"
#include "soundout.h"

namespace {

// Modeless pages find their objects through the application's slot.
class TPageApp : public TApp {
 public:
  TPageApp() : TApp(GetModuleHandleA(nullptr), nullptr) {}
  void Start() override {}
} App;

// Each test gets a fresh parent window, and Check works on whatever page its action has open on
// that parent. ASSERT_TRUE in SetUp keeps the test body from running when the window could not be
// made.
class ActionPages : public ::testing::Test {
 protected:
  void SetUp() override {
    monitorhost::Start();
    // STATIC is a system class, so nothing needs registering, and without WS_VISIBLE the window
    // stays off the screen.
    parent = CreateWindowA("STATIC", "pages", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(parent);
  }
  void TearDown() override { DestroyWindow(parent); }
  // The page's check with these texts in its fields; the message, or ""
  // when it passes.
  std::string Check(QvAction& action, std::initializer_list<std::pair<int, const char*>> fields,
                    std::initializer_list<int> checked = {}) {
    // A page that is already open is used again and keeps the texts of the last call, so a test
    // that checks one action twice has to set each field that matters both times.
    if (!action.GetSetupDialog() && !action.OpenSetupDialog(parent, 0))
      return "no page";
    HWND page = action.GetSetupDialog()->Handle();
    for (const auto& f : fields) SetDlgItemTextA(page, f.first, f.second);
    // BM_CLICK makes the button notify its page as a user's click does; BM_SETCHECK would change
    // the mark without running the page's handler.
    for (int id : checked) SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0);
    QvDriverDialogError error;
    return action.GetSetupDialog()->Validate(error) ? "" : error.Text();
  }
  HWND parent = nullptr;
};

// Each refused row lacks or spoils one thing. An empty item passes unnoticed with Execute (229)
// but is refused with Poke (230); empty data is refused with Execute but accepted with Poke, as
// the last row shows.
TEST_F(ActionPages, DdePageRefusesTheHostsOwnServiceInAnyCase) {
  QvAction12 action;
  struct {
    const char *server, *topic, *item, *data;
    int poke;
    const char* message;
  } cases[] = {
      {"", "t", "", "x", 0, "The DDE Server Name must be given"},
      {"TELLARC", "t", "", "x", 0, "The DDE Server Name cannot be Tellarc"},
      {"Viewer", "", "", "x", 0, "The Topic Name must be given"},
      {"Viewer", "t", "", "", 0, "The Item Data / Execute string must be given"},
      {"Viewer", "t", "", "x", 1, "The Item Name must be given"},
      {"Viewer", "t", "state", "", 1, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.message, Check(action, {{251, c.server}, {217, c.topic}, {204, c.item}, {303, c.data}},
                               {c.poke ? 230 : 229}))
        << c.server << "/" << c.topic;
}

TEST_F(ActionPages, RequiredFieldsOfTheOtherPages) {
  QvAction2 sound;
  // A new action has systemBeep at 1; cleared before Check opens the page, so that the page starts
  // on the wave file.
  sound.systemBeep = 0;
  EXPECT_EQ("The Wave File must be given!", Check(sound, {{220, ""}}));
  QvAction5 launch;
  EXPECT_EQ("The Application Name must be given", Check(launch, {{237, ""}}));
  QvAction8 message;
  EXPECT_EQ("The Type must be given", Check(message, {{202, ""}, {206, "e"}}));
  EXPECT_EQ("The Error must be given", Check(message, {{202, "t"}, {206, ""}}));
  QvAction9 mml;
  EXPECT_EQ("The MML Command must be given", Check(mml, {{246, ""}}));
  QvAction10 mail;
  EXPECT_EQ("The Receiver must be given", Check(mail, {{248, ""}, {249, "t"}}));
  EXPECT_EQ("The Title must be given", Check(mail, {{248, "a@b"}, {249, ""}}));
  QvAction11 gsm;
  EXPECT_EQ("The GSM Number must be given", Check(gsm, {{250, ""}, {249, "t"}}));
  QvAction13 post;
  EXPECT_EQ("The Message Name must be given", Check(post, {{253, ""}}));
}

TEST_F(ActionPages, IconListShowsTheStoredIconOrNone) {
  struct {
    int stored, chosen;
  } cases[] = {{1024, 1024}, {0, 0}, {333, 0}};
  // The stored 333 matches none of the five entries, so GetData writes 0 over it, while 1024 comes
  // back unchanged.
  for (const auto& c : cases) {
    QvAction8 action;
    action.icon = c.stored;
    ASSERT_TRUE(action.OpenSetupDialog(parent, 0));
    HWND list = GetDlgItem(action.GetSetupDialog()->Handle(), 245);
    EXPECT_EQ(5, (int)SendMessageA(list, CB_GETCOUNT, 0, 0));
    action.GetSetupDialog()->GetData();
    EXPECT_EQ(c.chosen, action.icon) << c.stored;
    action.GetSetupDialog()->Destroy();
  }
}

TEST_F(ActionPages, LaunchPageSelectsTheStateByItsBeginning) {
  QvAction5 action;
  // The three letters in lower case find the entry "Maximized", and GetData puts the entry's whole
  // text back into the action.
  action.state.Assign("max");
  ASSERT_TRUE(action.OpenSetupDialog(parent, 0));
  action.GetSetupDialog()->GetData();
  EXPECT_STREQ("Maximized", action.state.Text());
}

// Beeps and file paths go into one list, so their order can be checked as well.
class RecordingSound : public ISoundOutput {
 public:
  void Beep(UINT) override { played.push_back("beep"); }
  int PlayFile(const char* path, bool) override {
    played.push_back(path);
    return 1;
  }
  void StopSound() override {}
  std::vector<std::string> played;
};

// Test plays what the page shows, before the monitoring dialog's OK, and
// the radios enable the wave file's controls.
TEST_F(ActionPages, SoundPageTestPlaysWhatThePageShows) {
  RecordingSound sound;
  // The recorder lives on this test's stack and has to be withdrawn with UseSoundOutput(nullptr)
  // before it goes out of scope.
  UseSoundOutput(&sound);
  QvAction2 action;
  ASSERT_TRUE(action.OpenSetupDialog(parent, 0));
  HWND page = action.GetSetupDialog()->Handle();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 220)));
  // 259 chooses the wave file, 258 the beep and 256 is Test. The action itself is never updated
  // with GetData here, so what is played can only come from the page.
  SendMessageA(GetDlgItem(page, 259), BM_CLICK, 0, 0);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 220)));
  SetDlgItemTextA(page, 220, "C:\\media\\alarm.wav");
  SendMessageA(GetDlgItem(page, 256), BM_CLICK, 0, 0);
  SendMessageA(GetDlgItem(page, 258), BM_CLICK, 0, 0);
  SendMessageA(GetDlgItem(page, 256), BM_CLICK, 0, 0);
  UseSoundOutput(nullptr);
  EXPECT_EQ((std::vector<std::string>{"C:\\media\\alarm.wav", "beep"}), sound.played);
}

}  // namespace
