// The main window over channels that cannot be opened: the saved list and
// its gaps, the ten-channel limit, closing entries, the title, the
// exception report, a failed clone and the help contents.
#include <gtest/gtest.h>

#include "mainfixture.h"
// The help notice window of the class library.
#define PX_HELPNOTICE_CLASS "PxHelpNotice"

namespace {

// Works the main window without an exchange, mostly over channel files that do not exist: such a
// channel fails to open but stays in the list, stopped. A test puts names into the settings, makes
// the window, which reopens the list on show, and uses Until to run messages until the failure
// boxes have been answered. It then drives actions, menus or mouse messages and reads the window's
// state. The DialogAnswerer has to exist before the window is made, since a box without an answer
// would wait for an operator. What was saved is read back through a second TSettings over the same
// option file.
const AnsiString& Product() { return ProductTexts().ProductName; }

TEST_F(MainFormTest, ASavedListWithAGapReopensUpToTheGapAndKeepsAChannelThatFailed) {
  settings->SetOpenChannelName(0, MissingChannel(0));
  // Name 1 stays empty, and reopening ends at the first empty name. Entry 2 is therefore never
  // tried, which leaves one channel and one failure box.
  settings->SetOpenChannelName(2, MissingChannel(2));
  DialogAnswerer answers({}, IDOK);
  MakeForm();
  ASSERT_EQ(1, form->ChannelCount());
  EXPECT_EQ(MissingChannel(0), form->ChannelAt(0)->ChannelIdentifier());
  EXPECT_EQ(CHANNEL_STOPPED, form->ChannelAt(0)->State());
  ASSERT_TRUE(Until([&] { return answers.Used() == 1; }));
  EXPECT_NE(std::string::npos, answers.Texts()[0].find("Failed to open channel " + MissingChannel(0)));
  EXPECT_EQ(0, form->SelectedIndex());
  EXPECT_EQ(Product() + " - " + form->ChannelAt(0)->ChannelName(), form->Caption());
}

TEST_F(MainFormTest, TenChannelsRefuseTheEleventhWithTheLimitTextAndOpenWorksAfterAClose) {
  for (int n = 0; n < kMaxChannels; ++n) settings->SetOpenChannelName(n, MissingChannel(n));
  {
    // A scope of its own, so that the next answerer starts counting at 0 and sees only the limit
    // text.
    DialogAnswerer answers({}, IDOK);
    MakeForm();
    ASSERT_TRUE(Until([&] { return answers.Used() == (size_t)kMaxChannels; }));
  }
  ASSERT_EQ(kMaxChannels, form->ChannelCount());
  {
    DialogAnswerer answers({}, IDOK);
    // The true result says that the action ran, not that a channel was opened: the count stays at
    // ten.
    EXPECT_TRUE(form->Action_OpenChannel->Execute());
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ(kMaxChannels, form->ChannelCount());
    std::string text = answers.Texts()[0];
    EXPECT_NE(std::string::npos, text.find("Can not open another channel.")) << text;
    EXPECT_NE(std::string::npos, text.find("channels is limited to 10.")) << text;
  }
  {
    // The listed Yes answers the close question, and any further box would get Cancel.
    DialogAnswerer answers({{IDYES, "", {}, {}}}, IDCANCEL);
    form->SelectEntry(3);
    form->Action_CloseCurrentChannel->Execute();
    EXPECT_EQ(kMaxChannels - 1, form->ChannelCount());
  }
  // The browser comes up now: the operator cancels it.
  DialogAnswerer browser({}, IDCANCEL);
  // With nine channels the limit no longer applies. The check only asks that no text speaks of it,
  // however many boxes the browser brings.
  form->Action_OpenChannel->Execute();
  for (const std::string& text : browser.Texts()) EXPECT_EQ(std::string::npos, text.find("limited"));
}

TEST_F(MainFormTest, ClosingTheFirstSelectsTheNewFirstAndClosingTheLastLeavesTheProductName) {
  for (int n = 0; n < 3; ++n) settings->SetOpenChannelName(n, MissingChannel(n));
  {
    DialogAnswerer answers({}, IDOK);
    MakeForm();
    ASSERT_TRUE(Until([&] { return answers.Used() == 3; }));
  }
  // Kept as a pointer because the entries move up: once the first is closed, this channel is found
  // at index 0.
  TChannel* second = form->ChannelAt(1);
  {
    // No and Cancel keep the entry.
    DialogAnswerer answers({{IDNO, "", {}, {}}, {IDCANCEL, "", {}, {}}});
    form->SelectEntry(0);
    form->CloseCurrentChannel();
    form->CloseCurrentChannel();
    EXPECT_EQ(3, form->ChannelCount());
    ASSERT_EQ(2u, answers.Used());
    EXPECT_NE(std::string::npos, answers.Texts()[0].find("Do you want to close channel '"));
  }
  DialogAnswerer answers({}, IDYES);
  form->SelectEntry(0);
  form->CloseCurrentChannel();
  ASSERT_EQ(2, form->ChannelCount());
  EXPECT_EQ(0, form->SelectedIndex());
  EXPECT_EQ(second, form->SelectedChannel());
  EXPECT_EQ(second, form->AlarmViews[ALARMLIST_ACTIVE]->Channel()) << "the views follow the new selection";
  // Two entries are left, so these two calls empty the list, each answered with Yes by default.
  form->CloseCurrentChannel();
  form->CloseCurrentChannel();
  EXPECT_EQ(0, form->ChannelCount());
  EXPECT_EQ(Product(), form->Caption());
  EXPECT_EQ("Channel Details", form->DetailHeader());
  EXPECT_EQ(nullptr, form->AlarmViews[ALARMLIST_ACTIVE]->Channel());
  form->SaveChannelList();
  // The window's own settings object is still alive, so only a fresh one shows what
  // SaveChannelList really put into the file.
  TSettings stored(stem + ".opt");
  stored.ReadSettings();
  EXPECT_EQ("", stored.GetOpenChannelName(0));
  // An empty list is stored as no name at 0 and a selection of -1.
  EXPECT_EQ(-1, stored.GetSelectedChannel());
}

TEST_F(MainFormTest, SavingTheListRemovesOldNamesAndWritesEachEntry) {
  // Reopening stops at the empty name 3, hence three boxes and not four. Name 400 is a leftover
  // beyond the gap, which saving must remove although no entry of the window stands for it.
  for (int n : {0, 1, 2, 400}) settings->SetOpenChannelName(n, MissingChannel(n));
  {
    DialogAnswerer answers({}, IDOK);
    MakeForm();
    ASSERT_TRUE(Until([&] { return answers.Used() == 3; }));
  }
  form->SelectEntry(1);
  form->SaveChannelList();
  TSettings stored(stem + ".opt");
  stored.ReadSettings();
  for (int n = 0; n < 3; ++n) {
    EXPECT_EQ(MissingChannel(n), stored.GetOpenChannelName(n));
    EXPECT_FALSE(stored.GetOpenChannelStarted(n)) << "a channel that failed is stopped";
  }
  EXPECT_EQ("", stored.GetOpenChannelName(400));
  EXPECT_EQ(1, stored.GetSelectedChannel());
}

TEST_F(MainFormTest, TheExceptionReportNamesTheProductAndTheWindowStaysUsable) {
  // The space after the product name is part of the text.
  EXPECT_EQ("Disk full\nPlease, restart Alertdesk ", TFormMain::ExceptionText(Exception("Disk full"), "Alertdesk"));
  MakeForm();
  DialogAnswerer answers({}, IDOK);
  // An error raised by a handler of the window reaches the report.
  Application->OnException = [this](const Exception& error) { form->Report(error); };
  form->Action_About->OnExecute = [] { throw Exception("Unexpected alarm type detected"); };
  // Going through the window procedure, instead of calling Execute, makes the exception take the
  // path of a real menu command to Application->OnException.
  SendMessageA(form->Handle(), WM_COMMAND, form->Action_About->Id(), 0);
  // The handler captures this test object, and Application outlives it, so the handler is removed
  // before the checks, which may end the test early.
  Application->OnException = nullptr;
  ASSERT_EQ(1u, answers.Used());
  EXPECT_NE(std::string::npos,
            answers.Texts()[0].find("Unexpected alarm type detected\nPlease, restart " + Product() + " "));
  EXPECT_EQ(Product(), answers.SeenBoxes()[0].caption);
  EXPECT_TRUE(IsWindow(form->Handle()));
  EXPECT_TRUE(form->Action_ShowPreferences->Enabled);
}

TEST_F(MainFormTest, AChannelThatCannotBeClonedGivesTheCloneFailure) {
  settings->SetOpenChannelName(0, MissingChannel(0));
  {
    DialogAnswerer answers({}, IDOK);
    MakeForm();
    ASSERT_TRUE(Until([&] { return answers.Used() == 1; }));
  }
  DialogAnswerer answers({}, IDOK);
  // There is no file to copy, so the clone fails. The action still returns true, and only the box
  // tells of the failure.
  EXPECT_TRUE(form->Action_LaunchTellarc->Execute());
  ASSERT_EQ(1u, answers.Used());
  EXPECT_NE(std::string::npos, answers.Texts()[0].find("Failed to clone channel"));
}

TEST_F(MainFormTest, ActionsFollowTheSelection) {
  MakeForm();
  // Called directly, so the states checked below do not depend on what the message loop has run so
  // far.
  form->UpdateActions();
  EXPECT_FALSE(form->Action_CloseCurrentChannel->Enabled);
  EXPECT_FALSE(form->Action_LaunchTellarc->Enabled);
  EXPECT_FALSE(form->Action_StartCurrentChannel->Visible);
  EXPECT_TRUE(form->Action_AcknowledgeAlarm->Visible) << "without a channel it stays offered";
  EXPECT_TRUE(form->Action_OpenChannel->Enabled);
  // The main menu's Channel entries without a channel.
  HMENU bar = GetMenu(form->Handle());
  SendMessageA(form->Handle(), WM_INITMENUPOPUP, (WPARAM)GetSubMenu(bar, 0), 0);
  TMenu* channel = form->MainMenu.Find(GetSubMenu(bar, 0));
  ASSERT_NE(nullptr, channel);
  std::vector<AnsiString> expected = {"Open...", "Close...", "-", "Update", "Export to file...", "-",
                                      "Clone and Open in Tellarc", "Channel Properties", "-", "Exit"};
  // The start and stop entries do not appear, because their actions are invisible while no channel
  // is selected.
  EXPECT_EQ(expected, channel->ShownCaptions());

  settings->SetOpenChannelName(0, MissingChannel(0));
  DialogAnswerer answers({}, IDOK);
  // The name set above reaches the new window through the option file, which the old settings
  // write as they are destroyed.
  Restart();
  ASSERT_TRUE(Until([&] { return answers.Used() >= 1; }));
  for (const std::string& text : answers.Texts()) EXPECT_NE(std::string::npos, text.find("Failed to open channel"));
  form->UpdateActions();
  EXPECT_TRUE(form->Action_CloseCurrentChannel->Enabled);
  EXPECT_TRUE(form->Action_StartCurrentChannel->Visible) << "a stopped channel can be started";
  EXPECT_FALSE(form->Action_StopCurrentChannel->Visible);
  EXPECT_FALSE(form->Action_UpdateChannel->Enabled);
  // Whether the acknowledge action is visible depends on the active page: hidden on the ceased
  // alarms, back on the active ones. Being enabled also takes a selected row.
  form->PageControl->SetActivePage(form->Pages[PAGE_CEASED]);
  form->UpdateActions();
  EXPECT_FALSE(form->Action_AcknowledgeAlarm->Visible);
  form->PageControl->SetActivePage(form->Pages[PAGE_ACTIVE]);
  form->UpdateActions();
  EXPECT_TRUE(form->Action_AcknowledgeAlarm->Visible);
  EXPECT_FALSE(form->Action_AcknowledgeAlarm->Enabled) << "no row is selected";
}

TEST_F(MainFormTest, ContentsAsksForTheHelpFile) {
  MakeForm();
  EXPECT_NE(std::string::npos, form->HelpFile.find(Product() + ".hlp"));
  form->Action_ShowHelp->Execute();
  // The notice may appear only after Execute has returned, so the lookup by class name is repeated
  // while messages run.
  HWND notice = nullptr;
  ASSERT_TRUE(Until([&] {
    notice = FindWindowA(PX_HELPNOTICE_CLASS, nullptr);
    return notice != nullptr;
  }));
  PostMessageA(notice, WM_CLOSE, 0, 0);
}

TEST_F(MainFormTest, ThePerformancePageIsHiddenAndPaintsItsNotice) {
  MakeForm();
  EXPECT_FALSE(form->Pages[PAGE_PERFORMANCE]->TabVisible());
  std::vector<AnsiString> tabs = {"Active", "Full", "Ackowledged", "Ceased", "Panel", "Console", "Log"};
  // The hidden performance page adds no text, so seven tabs are listed.
  EXPECT_EQ(tabs, form->PageControl->TabTexts());
  TPaintBox* box = form->PerformanceView()->PaintBox();
  ASSERT_NE(nullptr, box);
  box->SetBounds(0, 0, 300, 200);
  TBitmap bitmap;
  bitmap.SetSize(300, 200);
  form->PerformanceView()->Paint(bitmap.Canvas());
  // Counts the grey pixels in a band of 190 by 40 around the middle of the 200 pixel height. More
  // than 20 of these 7600 are enough to show text without depending on the font.
  int grey = 0;
  for (int x = 10; x < 200; ++x)
    for (int y = 80; y < 120; ++y) grey += bitmap.Pixel(x, y) == clGray;
  EXPECT_GT(grey, 20) << "the grey text at x = 10, centred";
}

TEST_F(MainFormTest, TheBarBesideTheChannelListDragsItsWidth) {
  MakeForm();
  // A fixed size leaves room to widen the list by 40 and still keeps the limit far below the 5000
  // used at the end.
  SetWindowPos(form->Handle(), nullptr, 0, 0, 800, 500, SWP_NOMOVE | SWP_NOZORDER);
  form->LayoutControls();
  const int width = form->Panel_Channels->Width();
  // The coordinates are relative to the form's client area. The height of 100 is the same
  // throughout, as only x matters for the width.
  auto mouse = [&](UINT message, int x) { SendMessageA(form->Handle(), message, MK_LBUTTON, MAKELPARAM(x, 100)); };
  // A press beside the bar moves nothing.
  mouse(WM_LBUTTONDOWN, width + 20);
  mouse(WM_MOUSEMOVE, width + 60);
  mouse(WM_LBUTTONUP, width + 60);
  EXPECT_EQ(width, form->Panel_Channels->Width());
  mouse(WM_LBUTTONDOWN, width + 1);
  mouse(WM_MOUSEMOVE, width + 40);
  mouse(WM_LBUTTONUP, width + 40);
  // The press was at width + 1 and the move ended at width + 40, a distance of 39. The result is
  // width + 40 because the panel takes the pointer's position, not the distance moved.
  EXPECT_EQ(width + 40, form->Panel_Channels->Width());
  // Never past the window's right part.
  mouse(WM_LBUTTONDOWN, width + 41);
  // The press at width + 41 is again one pixel past the panel's new edge, so it grabs the bar. The
  // pointer then goes far outside the window, and the width must stop at least 100 short of the
  // client's right edge.
  mouse(WM_MOUSEMOVE, 5000);
  mouse(WM_LBUTTONUP, 5000);
  RECT client;
  GetClientRect(form->Handle(), &client);
  EXPECT_LE(form->Panel_Channels->Width(), client.right - 100);
}

}  // namespace
