// The main window on emulator channels: exit and restart bring back the
// channels, their started state and the layout; "Clone and Open in
// Tellarc" starts the terminal program on a copy; the property sheet opens
// twice through the link helper.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mainfixture.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_program.h"

namespace {

// Runs the main window against three local exchange emulators, each reached through its own
// channel file, to check what needs connected channels. SetUp starts the emulators and writes the
// files. Each test then calls OpenThree, which makes the window, opens the files in order and runs
// messages until the three channels are connected. After that the tests work the window through
// its actions and messages, while a DialogAnswerer answers the boxes that come up. TearDown
// destroys the window before it stops the emulators, so the channels go before the ports they talk
// to.
class ChannelsTest : public MainFormTest {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      TMmlEmulatorOptions options;
      options.prompt = "\x03<";
      options.controlKeys = "\x04";
      options.controlAnswers = {"\r\nLOGGED OFF\r\n"};
      emulators[i].SetOptions(options);
      int port = emulators[i].Start();
      // Port 0 counts as a failed start. A fatal failure in SetUp makes the test framework skip
      // the test body but still run TearDown.
      ASSERT_NE(0, port);
      files[i] = stem + "_exchange" + std::to_string(i) + ".chn";
      ASSERT_TRUE(WriteMmlChannelFile(files[i], ("EXCHANGE" + std::to_string(i)).c_str(), port, 0));
    }
  }
  void TearDown() override {
    form.reset();
    for (TMmlEmulator& emulator : emulators) emulator.Stop();
  }
  void OpenThree() {
    MakeForm();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(form->OpenChannel(files[i])) << files[i];
    ASSERT_EQ(3, form->ChannelCount());
    for (int i = 0; i < 3; ++i)
      ASSERT_TRUE(Until([&] { return form->ChannelAt(i)->State() == CHANNEL_CONNECTED; })) << i;
  }
  TMmlEmulator emulators[3];
  std::string files[3];
};

TEST_F(ChannelsTest, ExitAndRestartReopenTheChannelsWithoutStartingAStoppedOneAndRestoreTheLayout) {
  OpenThree();
  EXPECT_EQ(form->ChannelAt(2), form->SelectedChannel()) << "the channel opened last is selected";
  EXPECT_EQ(ProductTexts().ProductName + " - " + form->ChannelAt(2)->ChannelName(), form->Caption());
  // The stop action works on the selected channel, so entry 1 is selected first. It is also the
  // selection expected after the restart.
  form->SelectEntry(1);
  form->Action_StopCurrentChannel->Execute();
  ASSERT_TRUE(Until([&] { return form->ChannelAt(1)->State() == CHANNEL_STOPPED; }));
  form->PageControl->SetActivePage(form->Pages[PAGE_PANEL]);
  form->Panel_Channels->SetWidth(260);
  form->AlarmLists[ALARMLIST_ACTIVE]->SetHeight(170);
  form->ListBox_Channels->SetItemHeight(130);
  {
    // No keeps the window; Yes saves the list and stops every channel.
    DialogAnswerer answers({{IDNO, "", {}, {}}, {IDYES, "", {}, {}}});
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    SendMessageA(form->Handle(), WM_CLOSE, 0, 0);
    ASSERT_EQ(2u, answers.Used());
    EXPECT_EQ("Exit " + ProductTexts().ProductName, answers.SeenBoxes()[0].caption);
    EXPECT_NE(std::string::npos, answers.Texts()[0].find("Do you want to exit " + ProductTexts().ProductName + "?"));
  }
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  Restart();
  ASSERT_EQ(3, form->ChannelCount());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(files[i], form->ChannelAt(i)->ChannelIdentifier());
  EXPECT_EQ(1, form->SelectedIndex());
  for (int i : {0, 2}) EXPECT_TRUE(Until([&] { return form->ChannelAt(i)->State() == CHANNEL_CONNECTED; })) << i;
  // Checked after channels 0 and 2 have connected, so a wrongly started channel 1 would have had
  // time to leave the stopped state.
  EXPECT_EQ(CHANNEL_STOPPED, form->ChannelAt(1)->State());
  EXPECT_EQ(form->Pages[PAGE_PANEL], form->PageControl->ActivePage());
  EXPECT_EQ(260, form->Panel_Channels->Width());
  // The height was set on the active list and is read from the acknowledged one, because the alarm
  // lists share one height.
  EXPECT_EQ(170, form->AlarmLists[ALARMLIST_ACKNOWLEDGED]->Height());
  EXPECT_EQ(130, form->ListBox_Channels->ItemHeight());
  EXPECT_EQ(form->ChannelAt(1), form->AlarmViews[ALARMLIST_FULL]->Channel());
}

TEST_F(ChannelsTest, CloneAndOpenInTellarcHandsTheCopyAsOneQuotedParameter) {
  OpenThree();
  // The recording launch tool as tellarc.exe, first on the path.
  std::string folder = stem + "_path";
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(BesideTest("launchrec.exe").c_str(), (folder + "\\tellarc.exe").c_str(), FALSE));
  char path[8192] = "";
  GetEnvironmentVariableA("PATH", path, sizeof path);
  std::string oldPath = path;
  // The folder goes in front of the old path, so that a search for tellarc.exe finds the recording
  // copy before an installed program.
  SetEnvironmentVariableA("PATH", (folder + ";" + oldPath).c_str());
  std::string record = stem + "_launch.txt";
  SetEnvironmentVariableA("QV_LAUNCH_RECORD", record.c_str());
  form->SelectEntry(0);
  {
    DialogAnswerer answers({}, IDOK);
    EXPECT_TRUE(form->Action_LaunchTellarc->Execute());
    // The launched program is a process of its own, so its record file may appear only after
    // Execute has returned.
    ASSERT_TRUE(PollUntil([&] { return GetFileAttributesA(record.c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000));
    EXPECT_EQ(0u, answers.Used());
  }
  SetEnvironmentVariableA("PATH", oldPath.c_str());
  SetEnvironmentVariableA("QV_LAUNCH_RECORD", nullptr);
  std::string line = FileText(record);
  // The program part, then exactly one quoted parameter.
  size_t program = line[0] == '"' ? line.find('"', 1) + 1 : line.find(' ');
  // For a line like "a b.exe" "c.chn" the program's closing quote is at 8, so program is 9 and the
  // rest, trimmed, is the quoted parameter. An unquoted program ends at the first space.
  ASSERT_NE(std::string::npos, program) << line;
  std::string parameter = Trim(line.substr(program));
  ASSERT_GE(parameter.size(), 2u) << line;
  EXPECT_EQ('"', parameter.front()) << line;
  EXPECT_EQ('"', parameter.back()) << line;
  std::string copy = parameter.substr(1, parameter.size() - 2);
  // Two quoted parameters would leave quotes inside the stripped text, as in a" "b.
  EXPECT_EQ(std::string::npos, copy.find('"')) << "one quoted parameter: " << line;
  EXPECT_NE(files[0], copy);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy.c_str())) << copy;
}

TEST_F(ChannelsTest, ChannelPropertiesOpensThePropertySheetTwiceThroughTheLinkHelper) {
  OpenThree();
  for (int round = 0; round < 2; ++round) {
    DialogAnswerer answers({}, IDCANCEL);
    EXPECT_TRUE(form->Action_ShowChannelProperties->Execute());
    EXPECT_GE(answers.Used(), 1u) << round;
  }
  // The window's own procedure still answers.
  EXPECT_EQ(form.get(), TWinControl::FromHandle(form->Handle()));
  form->SelectEntry(0);
  // Sending the message refreshes the first submenu as opening it would, without entering the
  // modal menu loop.
  SendMessageA(form->Handle(), WM_INITMENUPOPUP, (WPARAM)GetSubMenu(GetMenu(form->Handle()), 0), 0);
  EXPECT_EQ(ProductTexts().ProductName + " - " + form->ChannelAt(0)->ChannelName(), form->Caption());
  EXPECT_TRUE(form->Action_StopCurrentChannel->Visible);
}

}  // namespace
