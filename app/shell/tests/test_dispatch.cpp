// The frame's command dispatcher, command states, active window type, the
// channel table's menus and lookups, reopening and telnet addresses, and the
// menu bar and accelerator tables: a hidden frame whose channels are channel
// windows that are not shown, its windows, dialogs and later subsystems a
// recording fake.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apptest.h"
#include "channel/engine/tests/testlinks.h"
#include "barwin.h"
#include "cfwin.h"
#include "chanhost.h"
#include "desktoprec.h"
#include "dispatch.h"
#include "fileboxreader.h"
#include "framefakes.h"
#include "install.h"
#include "iowin.h"
#include "partfakes.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "setfiles.h"
#include "startup.h"
#include "statwin.h"
#include "viewwin.h"

namespace {

// The empty Start keeps the application object from doing start-up work of its own through that
// call; the fixture builds the frame itself in SetUp, so construction steps stay in its hands.
class TDispatchApp final : public TApp {
 public:
  TDispatchApp() : TApp(GetModuleHandleA(nullptr), TheWndProc) {}
  void Start() override {}
};

// The plug-in notifications as the automation clients hear them.
std::vector<int>& PluginCodes = TestParts().notified;

// The busy and bar-greying calls follow every state change; a row's route
// is the rest.
std::string Joined(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& call : calls) {
    // A search with rfind that may start only at position 0 is a prefix test, so "ChildBusy" is
    // dropped at the front of a call but not when it turns up later in the text.
    if (call.rfind("ChildBusy", 0) == 0 || call.rfind("EnableBarButton", 0) == 0 ||
        call.rfind("UpdateBarButtons", 0) == 0)
      continue;
    // The separator goes in only once something stands in the result, so a dropped first call
    // leaves no leading bar and a route with nothing but dropped calls gives "".
    out += (out.empty() ? "" : "|") + call;
  }
  return out;
}

// Builds a fresh frame for each test on clean program keys, with its desktop and system files in a
// test folder. Run sends a command and leaves what the frame asked of its surroundings in
// fakes.calls; Joined turns that into one comparable string. Answers set in fakes steer what
// channels and dialogs report.
class Dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // Made first and deleted last, so that the lists, the application and the frame live wholly
    // within the clean keys.
    keys = new TCleanInstall;
    folder = NewTestFolder("dispatch");
    strcpy(DesktopFileName, (folder + "\\tellarc.dsk").c_str());
    strcpy(SystemFileName, (folder + "\\tellarc.sys").c_str());
    // The list globals are dropped before new ones are assigned below, and again in TearDown, so
    // no test sees the entries of the one before.
    TFreshLists::Drop();
    DesktopList = new TPropList("DSK", QV_LIST_VERSION);
    SystemList = new TPropList("SYS", QV_LIST_VERSION);
    app = new TDispatchApp;
    TestParts().Clear();
    CheckIfInstalled();
    TBaseRecordingFrame* recording = new TBaseRecordingFrame(TestParts().Parts());
    frame = recording;
    app->SetMainWin(frame);
    ASSERT_EQ(1, frame->DeferredConstructor(SW_SHOWNORMAL, 0));
    // The fakes join the frame only after its deferred construction succeeded. If the assertion
    // above fails, SetUp returns here with the frame unfaked, and TearDown has to cope with a
    // frame that may have no window.
    fakes.Install(frame);
    recording->fakes = &fakes;
  }
  void TearDown() override {
    // The channel windows go before the frame, since each of them and its host were constructed
    // with a pointer to it.
    for (TIOWin* win : opened) delete win;
    opened.clear();
    // Only a frame whose window was never made is deleted directly; otherwise ending the window is
    // the whole of the frame's removal here, and a delete must not be added after it.
    if (frame && frame->Handle())
      DestroyWindow(frame->Handle());
    else
      delete frame;
    MSG msg;
    // Takes out everything still queued for this thread, a WM_QUIT included, so that commands the
    // frame posted to itself cannot turn up in the next test's message loop.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    TFreshLists::Drop();
    delete app;
    delete keys;
  }
  // A channel window under its number, not shown; optionally the active one.
  TIOWin* Open(int number, bool active = false) {
    // Host and window refer to each other: the host must exist to construct the window, and is
    // told of the window only afterwards. The window is also put on the opened list, which is what
    // TearDown deletes; a test that deletes one itself must take it off that list.
    TFrameChannelHost* host = new TFrameChannelHost(frame, number);
    TIOWin* win = new TIOWin(frame, host, nullptr, number, nullptr, 0);
    host->SetWindow(win);
    opened.push_back(win);
    frame->SetChannelWin((unsigned)number, win);
    // Entry 0 of the frame's channel table stands for the active channel, so an active window is
    // entered twice, under its number and under 0.
    if (active) frame->SetChannelWin(0, win);
    return win;
  }
  int Run(int id, unsigned param = 0) {
    // Old calls are cleared first, so that a test compares the route of this one command. A test
    // that calls a frame method directly has to clear them itself.
    fakes.calls.clear();
    return frame->Command(id, param);
  }
  // GetMenuState gives -1 for an id that is not in the menu, and then every flag tests as set: a
  // missing item reads as both greyed and checked.
  int MenuState(int id) { return (int)GetMenuState(frame->FrameMenu(), (UINT)id, MF_BYCOMMAND); }
  TFrameFakes fakes;
  TCleanInstall* keys = nullptr;
  TDispatchApp* app = nullptr;
  TQuiskWin* frame = nullptr;
  std::vector<TIOWin*> opened;
  std::string folder;
};

// Sends each id through the dispatcher and compares return value and recorded route. Where an id
// appears twice, the rows differ in whether a channel is active: 248 goes to the frame base
// without one and switches the node of channel 2 with one. Some ids carry an index: 464 runs tool
// entry 0 and 473 entry 9, 8449 activates channel 2, and 8450 does nothing because channel 3 is
// not open.
TEST_F(Dispatch, EveryRowReachesItsTargetWithAndWithoutAChannel) {
  struct Row {
    int id;
    unsigned param;
    // When set, channel 2 is opened as the active one before the command runs, which is why the
    // expected calls name #2.
    bool channel;
    int result;
    // The expected calls as Joined gives them, in order and separated by bars; "" means the
    // command was taken, or refused, without any recorded call.
    const char* calls;
  } rows[] = {
      {270, 0, false, 1, "base 51"},
      {274, 0, false, 1, "base 53"},
      {275, 0, false, 1, "base 54"},
      {284, 0, false, 1, "base 64"},
      {292, 0, false, 1, "base 68"},
      {360, 0, false, 1, "base 73"},
      {362, 0, false, 1, "base 71"},
      {364, 0, false, 1, "base 72"},
      {366, 0, false, 1, "base 74"},
      {55, 0, false, 1, "base 55"},
      {48, 0, false, 1, "base 48"},
      {66, 0, true, 1, "base 66"},
      {458, 0, false, 1, "CmdSelectChannel 0 512"},
      {256, 0, false, 1, "CmdSelectChannel 0 512"},
      {324, 0, false, 1, ""},
      {324, 0, true, 1, "channel #2 324"},
      {4417, 0, true, 1, "channel #2 4417"},
      {4366, 0, true, 1, "channel #2 4366"},
      {462, 0, false, 1, "base 462"},
      {462, 0, true, 1, "channel #2 462"},
      {280, 0, false, 0, ""},
      {459, 0, false, 0, ""},
      {4403, 0, false, 0, ""},
      {491, 0, false, 0, ""},
      {499, 0, false, 0, ""},
      {499, 0, true, 1, "SetOutputDevice #2"},
      {245, 0, false, 1, "base 245"},
      {248, 0, false, 1, "base 248"},
      {248, 0, true, 1, "SwitchNodeConnection 2 #2"},
      {490, 0, false, 1, "base 490"},
      {490, 0, true, 1, "SendTelnetBytes FFFA6402FFF0 #2"},
      {495, 0, true, 1, "SendTelnetBytes FFFA6404FFF0 #2"},
      {497, 0, true, 1, "SendTelnetBytes FFFA640000414C41524D530154525545FFF0 #2"},
      {501, 0, true, 1, "SendTelnetBytes FFFA64000051554555455052545301464" "14C5345FFF0 #2"},
      {258, 0, false, 1, ""},
      {258, 0, true, 1, "CloseChannel 0 1 0 #2"},
      {260, 7, true, 1, "ShowChannelProperties 7 #2"},
      {374, 0, false, 1, "OpenMessageWindow|base 374"},
      {4451, 0, false, 1, "OpenMessageWindow|base 4451"},
      {390, 0, false, 1, "ShowFileTree|base 390"},
      {496, 0, true, 1, "ToggleSessionFlag #2|base 496"},
      {4386, 5, false, 1, "RunPreferences 5"},
      {354, 5, false, 1, "RunPreferences 0"},
      {672, 1, false, 1, "ShowButtonsPrefs -1"},
      {4384, 4, false, 1, "ShowButtonsPrefs 2"},
      {4419, 0, true, 1, "RunQueueDlg #2"},
      {1398, 0, true, 1, "ScheduleFile #2"},
      {8449, 0, false, 1, ""},
      {8449, 0, true, 1, "ActivateChannel 2"},
      {8450, 0, true, 1, ""},
      {464, 0, false, 1, "RunToolEntry 0"},
      {473, 0, false, 1, "RunToolEntry 9"},
      {476, 0, false, 1, "ActivateListedWindow 2"},
      {1361, 0, false, 1, "RunLaunchTool 9"},
      {630, 0, false, 1, ""},
      {16641, 0, false, 1, "ShowButtonsPrefs 1"},
      {49, 0, false, 1, "AboutDlg"},
      {1424, 0, false, 1, "ShowInfoDlg 0"},
      {4405, 0, false, 1, "ShowInfoDlg 2"},
      {1618, 0, false, 1, "SendFeedback"},
      {382, 0, false, 1, "help 3 1"},
      {404, 0, false, 1, "help 404 1"},
      {1371, 0, false, 0, "MoreChannelsDlg 0 1371 Tellarc - Activate channel"},
      {4131, 0, false, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("id " + std::to_string(row.id) + (row.channel ? " with a channel" : " without a channel"));
    // Each row starts without channels. Entry 0 is emptied as well, so that a row without a
    // channel finds no active one left from the row before.
    for (TIOWin* win : opened) delete win;
    opened.clear();
    frame->SetChannelWin(0, nullptr);
    if (row.channel) Open(2, true);
    fakes.answers.clear();
    // The channel list dialog answers 0 as if nothing was chosen, which is the result the row for
    // 1371 expects.
    fakes.answers["MoreChannelsDlg"] = 0;
    EXPECT_EQ(row.result, Run(row.id, row.param));
    EXPECT_EQ(row.calls, Joined(fakes.calls));
  }
}

// Open and its button run the frame's own open dialog; cancelled, no file
// is opened.
TEST_F(Dispatch, OpenAndItsButtonRunTheOpenDialog) {
  for (int id : {52, 272}) {
    SCOPED_TRACE("id " + std::to_string(id));
    // No answer is listed, so the IDCANCEL after the list closes the box; the command still
    // returns 1.
    DialogAnswerer cancel({}, IDCANCEL, "", DialogAnswerer::Options{nullptr, 60000});
    EXPECT_EQ(1, Run(id));
    ASSERT_EQ(1u, cancel.Used());
    EXPECT_EQ("Tellarc - Open", cancel.SeenBoxes()[0].caption);
    // The frame's own activation work may run while the dialog is up.
    for (const std::string& call : fakes.calls) EXPECT_EQ(std::string::npos, call.find("RunMacro")) << call;
  }
}

// The Open command proposes what the active window points at: the file of
// a command-file window's include line at the caret, message files in the
// message window.
TEST_F(Dispatch, OpenProposesTheIncludedFileOrMessageFiles) {
  std::string included = folder + "\\sub.cmd", main = folder + "\\main.cmd";
  ASSERT_TRUE(WriteBytes(included, "X;\r\n"));
  ASSERT_TRUE(WriteBytes(main, "EXEX;\r\n@INCLUDE \"" + included + "\"\r\n"));
  ASSERT_EQ(1, frame->OpenCmdFile(main.c_str(), 0, nullptr, 0, 0));
  TCFWin* win = frame->FindCmdFileWin(main.c_str());
  ASSERT_TRUE(win && win->View());
  win->ActivateChild();
  win->View()->SetCaretPos(0, 1);
  {
    TFileBoxReader reader("Tellarc - Open", IDCANCEL);
    EXPECT_EQ(1, frame->CmdOpenFile());
    ASSERT_TRUE(reader.found);
    // Only the file's name is proposed, although the include line holds the full path.
    EXPECT_EQ("sub.cmd", reader.name);
  }
  // With the message window opened, the same command proposes no name and the filter for message
  // files; the include line in the window behind no longer counts.
  ASSERT_EQ(1, frame->OpenMessageWindow(0, nullptr));
  {
    TFileBoxReader reader("Tellarc - Open", IDCANCEL);
    EXPECT_EQ(1, frame->CmdOpenFile());
    ASSERT_TRUE(reader.found);
    EXPECT_EQ("", reader.name);
    EXPECT_EQ("Message files (*.msg)", reader.filter);
  }
}

// The record is compared before and after, not with a fixed state, so the test holds whether the
// band starts shown or hidden. The command for band 1 is CmBandFirst + 1, and running it twice
// must restore the first state.
TEST_F(Dispatch, ABandCommandShowsOrHidesItsBand) {
  ASSERT_NE(nullptr, ButtonBars) << "the frame builds its bars";
  BandRecord before, after;
  ASSERT_TRUE(ReadBandRecord(1, before));
  EXPECT_EQ(1, Run(CmBandFirst + 1));
  ASSERT_TRUE(ReadBandRecord(1, after));
  EXPECT_NE(before.Shown(), after.Shown());
  Run(CmBandFirst + 1);
  ASSERT_TRUE(ReadBandRecord(1, after));
  EXPECT_EQ(before.Shown(), after.Shown()) << "and back";
}

// Follows two commands through changing channel states. Release (326) obeys the greyed state in
// the menu. The stop key (4131) picks by priority: a running macro is stopped first, then a
// transmission, and with neither the channel gets Release.
TEST_F(Dispatch, ReleaseAndTheStopKeyFollowTheChannelState) {
  Open(2, true);
  frame->UpdateCommandStates(1);  // the channel may not release: Release greyed
  EXPECT_EQ(1, Run(326));
  EXPECT_EQ("", Joined(fakes.calls)) << "a greyed Release does nothing";
  // The answer alone changes nothing for the menu item: the states are worked out in
  // UpdateCommandStates, so it has to run again before Release is let through.
  fakes.channelAnswers[2][ChQMayRelease] = 1;
  frame->UpdateCommandStates(1);
  EXPECT_EQ(1, Run(326));
  EXPECT_EQ("channel #2 326", Joined(fakes.calls));

  EXPECT_EQ(1, Run(4131));
  EXPECT_EQ("channel #2 326", Joined(fakes.calls)) << "not transmitting: Release";
  fakes.channelAnswers[2][ChQTransmission] = 1;
  EXPECT_EQ(1, Run(4131));
  EXPECT_EQ("UpdateTransmitDlg 6 #2", Joined(fakes.calls));
  // The transmission answer from above is still 1, so this also shows that the macro goes before
  // the transmission.
  fakes.answers["MacroRunning"] = 1;
  Run(4131);
  EXPECT_EQ("StopMacro Running macro interrupted by user.", Joined(fakes.calls));
}

// Parameter 0 of the gate command closes the gate and 1 opens it, and the gate command itself gets
// through while it is closed. Swallowed commands return 1, even 0x3000, which returns 0 with the
// gate open when no plug-in takes it.
TEST_F(Dispatch, TheGateSwallowsEveryCommandUntilItOpens) {
  EXPECT_EQ(1, Run(CmGate, 0));
  EXPECT_EQ(0, frame->CommandGate());
  for (int id : {48, 52, 4382, 0x3000, 8449}) {
    EXPECT_EQ(1, Run(id)) << id;
    EXPECT_EQ("", Joined(fakes.calls)) << id;
  }
  Run(CmGate, 1);
  EXPECT_EQ(1, Run(48));
  EXPECT_EQ("base 48", Joined(fakes.calls)) << "Exit reaches the frame base again";
}

// Command 457 gives context help or passes 710 to the frame base. Of the types tried here, 1, 3
// and 4 get the 710 route; type 1 does so only while its channel is not locked.
TEST_F(Dispatch, F1GivesHelpOnTheTextOnlyWhereTheTextTakesIt) {
  Open(2);
  struct Case {
    int type;
    int locked;
    const char* calls;
  } cases[] = {
      {1, 1, "help 4065 1"}, {1, 0, "base 710"}, {3, 0, "base 710"}, {4, 0, "base 710"},
      {2, 0, "help 4066 1"}, {6, 0, "help 4070 1"}, {9, 0, "help 4073 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " locked " + std::to_string(c.locked));
    fakes.channelAnswers[2][ChQLocked] = c.locked;
    // Going through type 0 makes the next call a real change of window type, also for two
    // neighbouring cases that share a type and differ in the lock.
    frame->SetActiveWindowType(0, 0);
    frame->SetActiveWindowType(c.type, 2);
    EXPECT_EQ(1, Run(457));
    EXPECT_EQ(c.calls, Joined(fakes.calls));
  }
  // Type 1 on an unlocked channel gave "base 710" in the cases above; with the frame disabled the
  // same state must give help 4065 instead. The frame is enabled again at the end.
  EnableWindow(frame->Handle(), FALSE);
  fakes.channelAnswers[2][ChQLocked] = 0;
  frame->SetActiveWindowType(1, 2);
  Run(457);
  EXPECT_EQ("help 4065 1", Joined(fakes.calls)) << "a disabled frame gives context help";
  EnableWindow(frame->Handle(), TRUE);
}

TEST_F(Dispatch, FunctionKeysOfAVt100ChannelReachItsScreen) {
  TIOWin* win = Open(3, true);
  TScriptLink link;
  win->SetTargetLink(&link);
  fakes.channelAnswers[3][ChQVt100] = 1;
  // The two arrays run in step: command k must send an escape character followed by entry k of
  // sent. Command 457 writes ESC O P and command 324, the fifth, ESC [15~, and neither may leave a
  // recorded call.
  const int commands[12] = {457, 332, 370, 330, 324, 278, 372, 544, 256, 368, 338, 328};
  const char* sent[12] = {"OP", "OQ", "OR", "OS", "[15~", "[17~", "[18~", "[19~", "[20~", "[21~", "[23~", "[24~"};
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE(commands[k]);
    link.written.clear();
    EXPECT_EQ(1, Run(commands[k]));
    EXPECT_EQ("", Joined(fakes.calls)) << "the screen took the key";
    EXPECT_EQ(std::string("\x1b") + sent[k], link.written);
  }
  link.written.clear();
  // With VT100 mode off, 324 takes its menu route to the channel and the link gets nothing, so the
  // key is never handled twice.
  fakes.channelAnswers[3][ChQVt100] = 0;
  Run(324);
  EXPECT_EQ("channel #3 324", Joined(fakes.calls)) << "outside VT100 mode the menu command runs";
  EXPECT_EQ("", link.written);
  // The link is a local of this test, while the window lives on until TearDown. It has to be taken
  // off the window before it goes out of scope.
  win->SetTargetLink(nullptr);
}

// Both ids come back as 0 and leave no call, unlike a command such as 48, which the dispatcher
// hands to the frame base with the result 1.
TEST_F(Dispatch, APlugInIdThatNoPlugInTakesReturnsZero) {
  EXPECT_EQ(0, Run(0x3000));
  EXPECT_EQ(0, Run(0x3FFF));
  EXPECT_EQ("", Joined(fakes.calls)) << "not passed to the frame base";
}

TEST_F(Dispatch, CommandStatesFollowTheWindowTypeAndTheChannel) {
  Open(2);
  // ChQMayRelease is not among the answers, which is why Release (326) is expected greyed for a
  // channel that may send, connect and log.
  fakes.channelAnswers[2] = {{ChQMaySend, 1}, {ChQMayConnect, 1}, {ChQMayLog, 1}, {ChQLocked, 1}};
  fakes.childAnswers = {{CdQExists, 1}, {CdQCanReplace, 1}};
  struct Case {
    int type;
    int id;
    bool enabled;
  } cases[] = {
      {3, 306, true},  {1, 306, false}, {3, 352, true},  {2, 352, false}, {3, 342, true},  {1, 342, false},
      {1, 320, true},  {2, 302, true},  {3, 320, false}, {1, 258, true},  {3, 258, false}, {1, 330, true},
      {1, 324, true},  {1, 326, false}, {1, 328, false}, {1, 544, true},  {1, 386, true},  {1, 260, false},
      {1, 282, true},  {1, 266, false}, {1, 350, false}, {1, 348, true},  {3, 346, true},  {3, 312, true},
      {3, 314, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " id " + std::to_string(c.id));
    // Type 0 in between forces the states to be worked out anew for every case, also when the next
    // case has the same type.
    frame->SetActiveWindowType(0, 0);
    frame->SetActiveWindowType(c.type, 2);
    EXPECT_EQ(c.enabled, !(MenuState(c.id) & MF_GRAYED));
  }
  frame->SetActiveWindowType(1, 2);
  EXPECT_TRUE(MenuState(268) & MF_CHECKED) << "Lock is checked while the channel is locked";
  // Message window with two channels open: logging is greyed.
  Open(5);
  // The cases above had 282 and 544 enabled for type 1 with the same answers of channel 2; the
  // window type and the second open channel are what differ here, although channel 2 is still the
  // one passed.
  frame->SetActiveWindowType(6, 2);
  EXPECT_TRUE(MenuState(282) & MF_GRAYED);
  EXPECT_TRUE(MenuState(544) & MF_GRAYED);
}

// Each window type sets five things at once: the recorded type, the status bar's set, the help id
// and the plug-in notice. Type and recorded type differ in one case: 5 is recorded as 1 and
// behaves like it throughout.
TEST_F(Dispatch, TheActiveWindowTypeSetsStatusBarHelpAndPlugIns) {
  Open(4);
  struct Case {
    int type;
    int recorded;
    int set;
    int help;
    // Only the first code heard is compared, since a change of the current channel may add a 19
    // behind it.
    int notification;
  } cases[] = {
      {1, 1, TStatWin::SetEditing, 4065, 9},    {2, 2, TStatWin::SetOutput, 4066, 9},
      {3, 3, TStatWin::SetEditing, 4067, 10},   {4, 4, TStatWin::SetEditing, 4068, 10},
      {5, 1, TStatWin::SetEditing, 4065, 9},    {6, 6, TStatWin::SetMessages, 4070, 11},
      {7, 7, TStatWin::SetScheduler, 4071, 12}, {8, 8, TStatWin::SetOther, 4072, 13},
      {9, 9, TStatWin::SetOther, 4073, 29},     {0, 0, TStatWin::SetOther, 3, 8},
  };
  ASSERT_NE(nullptr, frame->statusBar);
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    PluginCodes.clear();
    EXPECT_EQ(c.recorded, frame->SetActiveWindowType(c.type, 4));
    EXPECT_EQ(c.recorded, frame->ActiveWindowType());
    EXPECT_EQ(c.set, frame->statusBar->CurrentSet());
    EXPECT_EQ(c.help, TApp::GetApp()->GetHelpId());
    ASSERT_FALSE(PluginCodes.empty());
    EXPECT_EQ(c.notification, PluginCodes[0]);
  }
  EXPECT_EQ(4, frame->GetActiveChannelNo());
  // The current channel changes: code 19 once.
  Open(6);
  PluginCodes.clear();
  // Going from channel 4 to 6 sends 9 for the window type and then 19 for the channel. The next
  // call stays on channel 6, so type 2 sends just its 9.
  frame->SetActiveWindowType(1, 6);
  EXPECT_EQ((std::vector<int>{9, 19}), PluginCodes);
  PluginCodes.clear();
  frame->SetActiveWindowType(2, 6);
  EXPECT_EQ((std::vector<int>{9}), PluginCodes);
}

// The check state of the bars' buttons of a tool; -1 when no bar holds one.
int ButtonChecked(int tool) {
  // The result -1 keeps a missing button apart from an unchecked one: a test that expects 0 fails
  // when no bar holds the tool. Map entries without a control are passed over, and the first one
  // with a control decides.
  if (!ButtonBars) return -1;
  for (int b = 0; b < ButtonBars->BandCount(); ++b)
    for (const TToolMap& m : ButtonBars->Band(b)->map)
      if (m.iID == tool && m.pCtrl) return m.pCtrl->Get() ? 1 : 0;
  return -1;
}

// The status bar's file item shows the input log in the input pane and the
// output log elsewhere, either giving way to the other when it is not open;
// the bar's log and window buttons are checked to match.
TEST_F(Dispatch, TheActiveWindowShowsItsLogAndChecksItsButtons) {
  TIOWin* win = Open(3);
  const std::string out = folder + "\\out.log", in = folder + "\\in.log";
  // The logs are opened for real so that both have a file name to show. Whether they count as open
  // is then set per case through the fake's answers.
  ASSERT_EQ(1, win->Logs().OpenOutput(out.c_str()));
  ASSERT_EQ(1, win->Logs().OpenInput(in.c_str()));
  ASSERT_NE(nullptr, frame->statusBar);
  struct Case {
    bool output, input;
    int type;
    // The file name expected in the status bar. In the input pane (type 1) with both open it is
    // the input log; with only the output log open the same pane shows that one, and with neither
    // open the text is empty.
    std::string shown;
  } cases[] = {
      {true, true, 1, in}, {true, true, 2, out}, {true, false, 1, out}, {false, true, 2, in}, {false, false, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " output " + std::to_string(c.output) + " input " +
                 std::to_string(c.input));
    fakes.channelAnswers[3][ChQOutputLogOpen] = c.output;
    fakes.channelAnswers[3][ChQInputLogOpen] = c.input;
    frame->SetActiveWindowType(c.type, 3);
    // Checked for null first, because the next comparison builds on reading it as a string.
    ASSERT_NE(nullptr, frame->statusBar->logFile);
    EXPECT_EQ(c.shown, frame->statusBar->logFile);
    EXPECT_EQ(c.output ? 1 : 0, ButtonChecked(280));
    EXPECT_EQ(c.input ? 1 : 0, ButtonChecked(282));
  }
  struct Window {
    int type;
    int checked;  // the one window button checked
  } windows[] = {{1, 368}, {2, 370}, {3, 372}, {4, 372}, {6, 374}, {7, 376}, {0, 0}};
  // For each type every window button is looked at, so one left checked by the type before is
  // caught too. Types 3 and 4 share 372, and type 0 names 0, a tool not in the list, so that none
  // may be checked.
  for (const Window& w : windows) {
    SCOPED_TRACE("type " + std::to_string(w.type));
    frame->SetActiveWindowType(w.type, 3);
    for (int tool : {368, 370, 372, 374, 376}) EXPECT_EQ(tool == w.checked ? 1 : 0, ButtonChecked(tool)) << tool;
  }
  win->Logs().Close(TChannelLogs::All);
}

// The check of changed command files after a restore comes with 1; a
// minimised frame checks nothing before that.
TEST_F(Dispatch, AMinimisedFrameChecksChangedFilesOnlyWhenRestored) {
  // A frame that is not minimised runs the check with parameter 0 as well. The same command is
  // silent once the frame is iconic, until it comes with 1.
  EXPECT_EQ(1, Run(TQuiskWin::CmCheckFiles, 0));
  EXPECT_EQ("CheckChangedFiles", Joined(fakes.calls));
  ShowWindow(frame->Handle(), SW_MINIMIZE);
  ASSERT_TRUE(IsIconic(frame->Handle()));
  Run(TQuiskWin::CmCheckFiles, 0);
  EXPECT_EQ("", Joined(fakes.calls));
  Run(TQuiskWin::CmCheckFiles, 1);
  EXPECT_EQ("CheckChangedFiles", Joined(fakes.calls));
  ShowWindow(frame->Handle(), SW_RESTORE);
}

TEST_F(Dispatch, TenChannelsShowNineItemsAndMore) {
  for (int n = 1; n <= 10; ++n) {
    Open(n, n == 3);
    fakes.channelTexts[n][0] = "chan " + std::to_string(n);
  }
  HMENU popup = CreatePopupMenu();
  // This entry stands in the popup before filling and must be gone afterwards: the ten items
  // counted below are nine channels and More, with channel 1 at the top.
  AppendMenuA(popup, MF_STRING, 1369, "none");
  frame->FillChannelMenu(popup, CmChannelGotoFirst, CmGotoMore);
  ASSERT_EQ(10, GetMenuItemCount(popup));
  char text[80];
  GetMenuStringA(popup, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("#&1 chan 1", text);
  // A channel's command is 8448 plus its number minus 1, so position 8 holds channel 9 with 8456,
  // and the active channel 3 has 8450.
  EXPECT_EQ(8448u + 8, GetMenuItemID(popup, 8));
  GetMenuStringA(popup, 9, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("&More...", text);
  EXPECT_EQ((UINT)CmGotoMore, GetMenuItemID(popup, 9));
  EXPECT_TRUE(GetMenuState(popup, 8450, MF_BYCOMMAND) & MF_CHECKED) << "the active channel is marked";
  // The popup was never attached to a menu bar or window, so nothing else frees it.
  DestroyMenu(popup);
}

// Finds the channel list by its caption, reads its items, picks one by a
// double click; from another thread, since the dialog's loop blocks.
struct TListPicker {
  // Written by the picker's thread without a lock: read items and selected only after joining it.
  std::vector<std::string> items;
  int selected = -1;
  std::atomic<bool> done{false};
  std::thread thread;
  TListPicker(const char* caption, int pick) {
    // The thread keeps this object's address and the caption pointer, so the picker must stay
    // where it is and the caption text must outlive the search; a string literal does.
    thread = std::thread([this, caption, pick] {
      DWORD start = GetTickCount();
      HWND dlg = nullptr;
      // The dialog may not be up yet, so the search repeats for up to 60 seconds. After that the
      // thread ends with items empty and selected at -1.
      while (!dlg && GetTickCount() - start < 60000) {
        dlg = FindWindowA(nullptr, caption);
        // Called without handles, this is a pause of about 20 ms between two searches.
        if (!dlg) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      }
      if (dlg) {
        HWND list = GetDlgItem(dlg, 597);
        int count = (int)SendMessageA(list, LB_GETCOUNT, 0, 0);
        for (int i = 0; i < count; ++i) {
          char text[128] = "";
          SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
          items.push_back(text);
        }
        // The dialog's own selection is read before the next line replaces it with the pick.
        selected = (int)SendMessageA(list, LB_GETCURSEL, 0, 0);
        SendMessageA(list, LB_SETCURSEL, (WPARAM)pick, 0);
        // Setting the selection by message notifies nobody, so the double click is reported to the
        // dialog by hand. It is posted, not sent, so this thread need not wait while the dialog
        // acts on it and closes.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(597, LBN_DBLCLK), (LPARAM)list);
      }
      done = true;
    });
  }
  ~TListPicker() {
    // Destroying a thread object that is still joinable ends the program. The tests join earlier
    // to read the results; this covers a test that leaves before that.
    if (thread.joinable()) thread.join();
  }
};

// The commands waiting in the frame's queue, taken out of it. The layout
// refresh that the frame posts to itself whenever it is sized is left out:
// when it comes depends on the machine's speed.
std::vector<int> QueuedCommands(HWND frame) {
  std::vector<int> ids;
  MSG msg;
  // The filter takes only WM_COMMAND for this frame and leaves other messages queued. The commands
  // are removed without being run, so a test sees what was posted and nothing follows from it.
  while (PeekMessageA(&msg, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    if (LOWORD(msg.wParam) != TQuiskWin::CmRefreshChildren) ids.push_back(LOWORD(msg.wParam));
  }
  return ids;
}

TEST_F(Dispatch, TheChannelListPostsTheChosenChannel) {
  for (int n : {2, 5, 7}) {
    Open(n, n == 5);
    fakes.channelTexts[n][0] = "chan " + std::to_string(n);
  }
  // Lets the real list dialog come up instead of a recorded call, so Run blocks until the picker's
  // thread has chosen.
  fakes.realChannelList = true;
  {
    TListPicker picker("Tellarc - Activate channel", 2);
    EXPECT_EQ(1, Run(CmGotoMore));
    // Joined before the results are compared, since the thread may still be finishing when the
    // dialog has closed.
    picker.thread.join();
    EXPECT_EQ((std::vector<std::string>{"#2 chan 2", "#5 chan 5", "#7 chan 7"}), picker.items);
    EXPECT_EQ(1, picker.selected) << "the active channel is selected";
  }
  // Index 2 of the list is channel 7, so 8454 is posted. The reopen list below uses the same rule
  // from 8704: channel 9 gives 8712.
  EXPECT_EQ(std::vector<int>{8448 + 7 - 1}, QueuedCommands(frame->Handle()));

  // The closed channels with a named desktop record.
  const char id[] = "identity";
  ASSERT_TRUE(StoreChannelDesktopRecord(9, "Old exchange", 0, 0, "c:\\x\\old.chn", id, sizeof id));
  // Channel 5 is open, so its record must not show up in the reopen list; only 9 is left.
  ASSERT_TRUE(StoreChannelDesktopRecord(5, "Open one", 0, 0, "c:\\x\\open.chn", id, sizeof id));
  {
    TListPicker picker("Tellarc - Reopen channel", 0);
    EXPECT_EQ(1, Run(CmReopenMore));
    picker.thread.join();
    EXPECT_EQ((std::vector<std::string>{"#9 Old exchange"}), picker.items);
  }
  EXPECT_EQ(std::vector<int>{8704 + 9 - 1}, QueuedCommands(frame->Handle()));
}

// Checks the command table itself, without a frame. A second row for an id would be unreachable,
// since the lookup has to give back the very row examined; a named command without a handler would
// show up here before anyone chooses it.
TEST(CommandTable, EachIdHasOneRowAndEveryNamedCommandAHandler) {
  int count = 0;
  const TCommandRow* rows = CommandRows(&count);
  ASSERT_GT(count, 100);
  std::set<int> seen;
  for (int i = 0; i < count; ++i) {
    const TCommandRow& row = rows[i];
    SCOPED_TRACE("id " + std::to_string(row.id));
    EXPECT_TRUE(seen.insert(row.id).second) << "a second row";
    if (row.name) EXPECT_NE(nullptr, row.run) << row.name << " has no handler";
    EXPECT_TRUE(row.run || row.enabled) << "a row that neither runs nor sets a state";
    EXPECT_TRUE(row.run || !row.checked) << "a check mark on a command the base runs";
    EXPECT_EQ(&row, FindCommandRow(row.id));
  }
  EXPECT_STREQ("IDH_ABOUT", CommandName(CmAbout));
  EXPECT_STREQ("IDM_STOPTRM", CommandName(CmIdmStopTrm));
  EXPECT_EQ(nullptr, CommandName(CmSend)) << "a state row only";
  EXPECT_EQ(nullptr, FindCommandRow(CmGate)) << "the gate is the dispatcher's own";
}

// Pins where a long name is cut. 30 characters stay whole. In the longer names a blank at index 25
// is where the cut falls, while blanks at 10 or 31 are not used: there, as in a name without
// blanks, 20 characters remain. Cut names end in three dots.
TEST(ChannelMenuText, LongNamesAreCutAtABlank) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"short name", "#&7 short name"},
      {"abcdefghij klmnopqrstuvwx yzABCDEFGHIJKLMN", "#&7 abcdefghij klmnopqrstuvwx..."},
      {"abcdefghij klmnopqrstuvwxyzABCD EFGHIJKLMN", "#&7 abcdefghij klmnopqrs..."},
      {"0123456789 12345678901234 678901234567890123", "#&7 0123456789 12345678901234..."},
      {"0123456789012345678901234567890123456789", "#&7 01234567890123456789..."},
      {"012345678901234567890123456789", "#&7 012345678901234567890123456789"},
  };
  for (const Case& c : cases) {
    char out[80];
    FormatChannelMenuText(7, c.name, out, sizeof out);
    EXPECT_STREQ(c.text, out) << c.name;
  }
}

// Listed windows of the Window menu: cut by width, so narrow letters go
// further than wide ones.
TEST_F(Dispatch, ListedNamesAreCutAtFortyAverageWidths) {
  // A font of the test's own, measured here and given to the cut.
  LOGFONTA face = {};
  // A negative height asks for the size of the characters themselves, without the font's internal
  // leading.
  face.lfHeight = -13;
  lstrcpyA(face.lfFaceName, "Tahoma");
  HFONT font = CreateFontIndirectA(&face);
  ASSERT_TRUE(font);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metric = {};
  GetTextMetricsA(dc, &metric);
  auto width = [&](const std::string& text) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &size);
    return (int)size.cx;
  };
  const int limit = 40 * metric.tmAveCharWidth;
  // As many i as fit: more than 40 characters, kept whole; one more is cut.
  const int fit = limit / width("i");
  // Without this the test could not tell a cut by width from a cut after 40 characters.
  ASSERT_GT(fit, 40) << "the font's i is narrower than its average";
  const std::string narrow((size_t)fit, 'i'), wide(60, 'W');
  // A text that just fits comes back unchanged; one letter more gives the same string, so nothing
  // such as dots is added where it is cut.
  EXPECT_EQ(narrow, FitMenuWidth(narrow.c_str(), 40, font));
  EXPECT_EQ(narrow, FitMenuWidth((narrow + "i").c_str(), 40, font));
  std::string cut = FitMenuWidth(wide.c_str(), 40, font);
  EXPECT_LT(cut.size(), 40u);
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LE(width(cut), limit);
  // Together with the line above: the result is the longest beginning that fits, since another W
  // would pass the limit.
  EXPECT_GT(width(cut + "W"), limit);
  EXPECT_EQ("", FitMenuWidth(nullptr, 40, font));
  // A font must not be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
}

// Of a channel's texts, entry 0 is used when it is not empty, then entry 1, then the fixed words.
// A long entry 0 goes through the same cutting as FormatChannelMenuText.
TEST_F(Dispatch, MenuTextFallsBackToTheFileAndThenUnnamed) {
  TIOWin* win = Open(12);
  char text[80];
  fakes.channelTexts[12][1] = "exchange.chn";
  frame->ChannelMenuText(win, text, sizeof text);
  EXPECT_STREQ("#&12 exchange.chn", text);
  fakes.channelTexts[12][1] = "";
  frame->ChannelMenuText(win, text, sizeof text);
  EXPECT_STREQ("#&12 Unnamed channel", text);
  fakes.channelTexts[12][0] = "0123456789 12345678901234 678901234567890123";
  frame->ChannelMenuText(win, text, sizeof text);
  EXPECT_STREQ("#&12 0123456789 12345678901234...", text);
}

// Channel 2 carries ALPHA.CHN in text 2 and channel 3 in text 1. The answer 3 shows that a name
// with this ending is compared with text 1 only, while BETA, without it, is found in text 2. Case
// does not matter, and a miss gives -1.
TEST_F(Dispatch, ANameEndingInChnIsLookedUpAmongChannelFiles) {
  Open(2);
  Open(3);
  fakes.channelTexts[2][2] = "ALPHA.CHN";
  fakes.channelTexts[3][1] = "alpha.chn";
  fakes.channelTexts[3][2] = "Beta";
  EXPECT_EQ(3, frame->FindChannelByName("ALPHA.CHN", 0));
  EXPECT_EQ(3, frame->FindChannelByName("Alpha.Chn", 0));
  EXPECT_EQ(3, frame->FindChannelByName("BETA", 0));
  EXPECT_EQ(-1, frame->FindChannelByName("Gamma", 0));
  EXPECT_EQ(-1, frame->FindChannelByName("gamma.chn", 0));
}

TEST_F(Dispatch, FreeNumbersPreferTheirOwnRecordThenNone) {
  const char id[] = "c:\\x\\beta.chn;host";
  ASSERT_TRUE(StoreChannelDesktopRecord(1, "Alpha", 0, 0, "c:\\x\\alpha.chn", id, sizeof id));
  ASSERT_TRUE(StoreChannelDesktopRecord(4, "Beta", 0, 0, "c:\\x\\beta.chn", id, sizeof id));
  Open(2);
  EXPECT_EQ(4u, frame->FindFreeChannel("beta", nullptr));
  EXPECT_EQ(4u, frame->FindFreeChannel(nullptr, "C:\\X\\BETA.CHN"));
  // Number 1 is free but has Alpha's record and 2 is open, so 3 is the first free number that no
  // record claims.
  EXPECT_EQ(3u, frame->FindFreeChannel("Gamma", nullptr)) << "first without a record";
  // The limit keeps 5 and above from being offered. With 2 and 3 open, both free numbers, 1 and 4,
  // have records of other channels, and the lower one is taken; once all four are open the answer
  // is 0.
  frame->SetChannelLimit(4);
  Open(3);
  EXPECT_EQ(1u, frame->FindFreeChannel("Gamma", nullptr)) << "then the first free one";
  Open(1);
  Open(4);
  EXPECT_EQ(0u, frame->FindFreeChannel("Gamma", nullptr));
}

TEST_F(Dispatch, OpenIsGreyedWhileEveryNumberIsInUse) {
  frame->SetChannelLimit(3);
  Open(1, true);
  Open(2);
  frame->UpdateChannelMenus(0);
  EXPECT_FALSE(MenuState(256) & MF_GRAYED);
  TIOWin* third = Open(3);
  frame->UpdateChannelMenus(0);
  EXPECT_TRUE(MenuState(256) & MF_GRAYED);
  // Taken off the list before it is deleted, or TearDown would delete it a second time. The menu
  // follows only at the next update call.
  opened.pop_back();
  delete third;
  frame->UpdateChannelMenus(0);
  EXPECT_FALSE(MenuState(256) & MF_GRAYED);
}

TEST_F(Dispatch, RebuildingTheMenusForgetsChannelsWhoseFileIsGone) {
  const std::string kept = folder + "\\kept.chn";
  ASSERT_TRUE(WriteBytes(kept, "x"));
  const std::string gone = folder + "\\gone.chn";
  const char id[] = "identity";
  ASSERT_TRUE(StoreChannelDesktopRecord(5, "Kept", 0, 0, kept.c_str(), id, sizeof id));
  ASSERT_TRUE(StoreChannelDesktopRecord(6, "Gone", 0, 0, gone.c_str(), id, sizeof id));
  // With 1 the update goes over the desktop records too: the one whose file was never created is
  // removed, the other stays.
  frame->UpdateChannelMenus(1);
  BYTE* record = GetChannelDesktopRecord(5, nullptr, nullptr, nullptr);
  EXPECT_NE(nullptr, record);
  // The record is returned as an array that belongs to the caller.
  delete[] record;
  record = GetChannelDesktopRecord(6, nullptr, nullptr, nullptr);
  EXPECT_EQ(nullptr, record);
  delete[] record;
}

// The routes are tried in order: an open channel that accepts an address, a desktop record that
// does, a new channel from a parameter string, and at last the error box. A comma or an equals
// sign is refused before any route, since the address becomes part of a string of name=value pairs
// parted by commas and could add pairs of its own.
TEST_F(Dispatch, ATelnetAddressFindsItsChannelByEachRoute) {
  const char id[] = "c:\\x\\telnet.chn;host";
  struct Case {
    const char* name;
    bool openAccepting;
    bool recordAccepting;
    int paramAnswer;
    const char* address;
    int result;
    const char* calls;
  } cases[] = {
      {"open channel", true, true, 1, "10.0.0.1", 1, "ConnectToAddress #2 10.0.0.1"},
      {"desktop record", false, true, 1, "10.0.0.1", 1, "ReopenChannel #4 c:\\x\\telnet.chn;host 10.0.0.1"},
      {"new channel", false, false, 1, "10.0.0.1", 1,
       "OpenChannelFromParamString protocol=telnet,protocol.telnet.address=10.0.0.1"},
      {"none", false, false, 0, "10.0.0.1", 0,
       "OpenChannelFromParamString protocol=telnet,protocol.telnet.address=10.0.0.1|"
       "ErrorBox Error: cannot find any channel that can accept a TCP/IP address"},
      {"comma", true, true, 1, "10.0.0.1,protocol.telnet.port=99", 0, "ErrorBox Error: invalid TCP/IP address"},
      {"equals", false, false, 1, "host=x", 0, "ErrorBox Error: invalid TCP/IP address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (TIOWin* win : opened) delete win;
    opened.clear();
    // Channel 2 and record 4 are made anew for each case, so what one route did does not influence
    // the next.
    DeleteChannelDesktopRecord(4);
    Open(2);
    fakes.channelAnswers[2][ChQAcceptsAddress] = c.openAccepting;
    ASSERT_TRUE(StoreChannelDesktopRecord(4, "Telnet", c.recordAccepting ? 4 : 0, 0, "c:\\x\\telnet.chn", id,
                                          sizeof id));
    fakes.calls.clear();
    fakes.answers.clear();
    fakes.answers["OpenChannelFromParamString"] = c.paramAnswer;
    EXPECT_EQ(c.result, frame->OpenTelnetAddress(c.address));
    EXPECT_EQ(c.calls, Joined(fakes.calls));
  }
}

// A failed reopening shows the error box and removes the record, so the channel is not offered
// again. Both calls here return 0, so the result alone does not tell a failure from a channel that
// was already open.
TEST_F(Dispatch, AChannelThatCannotBeReopenedIsReportedAndForgotten) {
  const char id[] = "c:\\x\\old.chn";
  ASSERT_TRUE(StoreChannelDesktopRecord(5, "Old", 0, 0, "c:\\x\\old.chn", id, sizeof id));
  fakes.answers["ReopenChannel"] = 0;
  fakes.calls.clear();
  EXPECT_EQ(0, frame->ReopenChannelNumber(5, 0, nullptr, 0));
  EXPECT_EQ("ReopenChannel #5 c:\\x\\old.chn |ErrorBox Could not reopen channel #5.", Joined(fakes.calls));
  EXPECT_EQ(nullptr, GetChannelDesktopRecord(5, nullptr, nullptr, nullptr));
  // An open channel only gets the focus.
  Open(6);
  fakes.calls.clear();
  EXPECT_EQ(0, frame->ReopenChannelNumber(6, 0, nullptr, 0));
  EXPECT_EQ("", Joined(fakes.calls));
}

// The mode has two ways out: command 238 and the WM_CANCELMODE that Windows sends when a window
// has to give up such a mode.
TEST_F(Dispatch, WhatsThisModeComesAndGoes) {
  Run(384);
  EXPECT_EQ(1, frame->WhatsThisMode());
  Run(238);
  EXPECT_EQ(0, frame->WhatsThisMode());
  Run(384);
  SendMessageA(frame->Handle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(0, frame->WhatsThisMode());
}

// Both prompts come with the result 0: no text to search for, and a text that was not found.
TEST_F(Dispatch, FindAgainNeedsASearchText) {
  EXPECT_EQ(0, Run(4422));
  EXPECT_EQ("TimedPrompt No search string specified!", Joined(fakes.calls));
  frame->SetSearch("DSPLY", 1);
  EXPECT_EQ(0, Run(314));
  EXPECT_EQ("TimedPrompt Search string 'DSPLY' not found (backward search).", Joined(fakes.calls));
}

TEST_F(Dispatch, NewCommandFilesAreNumberedAndBoundToTheActiveChannel) {
  frame->NewWindow(nullptr, nullptr, 0);
  EXPECT_EQ("NewWindow noname00.cmd", Joined(fakes.calls));
  EXPECT_EQ(3, frame->ActiveWindowType());
  Open(2, true);
  fakes.calls.clear();
  frame->NewWindow("c:\\x\\a.cmd", nullptr, 9);
  EXPECT_EQ("NewWindow #2 c:\\x\\a.cmd", Joined(fakes.calls)) << "a channel not open: the active one";
  fakes.calls.clear();
  // The first unnamed window took 00 and the one with a given path took no number, so these 99 use
  // 01 to 99 and the next is 00 again.
  for (int i = 0; i < 99; ++i) frame->NewWindow(nullptr, nullptr, 0);
  fakes.calls.clear();
  frame->NewWindow(nullptr, nullptr, 0);
  EXPECT_EQ("NewWindow #2 noname00.cmd", Joined(fakes.calls)) << "the counter runs modulo 100";
}

TEST_F(Dispatch, SendingNeedsAnActiveChannel) {
  EXPECT_EQ(0, frame->SendToActiveChannel("DSPLY;", 0, 1));
  EXPECT_EQ("NoChannelBox", Joined(fakes.calls));
  Open(2, true);
  fakes.calls.clear();
  // What the channel does with it: test_framechildren.cpp, at the emulator.
  EXPECT_EQ(1, frame->SendToActiveChannel("DSPLY;", 0, 1));
  EXPECT_EQ("", Joined(fakes.calls)) << "the channel's own operation, not a frame part";
}

TEST_F(Dispatch, TheFrameKeepsItsMinimumSizeAndItsGrip) {
  MINMAXINFO info = {};
  SendMessageA(frame->Handle(), WM_GETMINMAXINFO, 0, (LPARAM)&info);
  EXPECT_EQ(420, info.ptMinTrackSize.x);
  EXPECT_EQ(299, info.ptMinTrackSize.y);
  RECT r;
  GetWindowRect(frame->Handle(), &r);
  // The hit test takes screen coordinates, as GetWindowRect gives them. Two pixels inside the
  // corner is the grip; at the same height in the middle of the edge it is not.
  EXPECT_EQ(HTBOTTOMRIGHT, (int)SendMessageA(frame->Handle(), WM_NCHITTEST, 0, MAKELPARAM(r.right - 2, r.bottom - 2)));
  EXPECT_NE(HTBOTTOMRIGHT,
            (int)SendMessageA(frame->Handle(), WM_NCHITTEST, 0, MAKELPARAM((r.left + r.right) / 2, r.bottom - 2)));
}

TEST_F(Dispatch, TheOnlyChannelDoesNotSwitchOnF10) {
  Open(2);
  frame->SetActiveWindowType(1, 2);
  EXPECT_EQ(0, frame->ActivateNextChannel());
}

TEST_F(Dispatch, MenuBarAndAcceleratorTables) {
  HMENU bar = frame->FrameMenu();
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(10, GetMenuItemCount(bar));
  char text[64];
  GetMenuStringA(bar, 9, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ("&Help", text);
  EXPECT_TRUE(MenuState(306) & MF_GRAYED) << "Import block starts greyed";
  struct Table {
    const char* name;
    int count;
  } tables[] = {{"NRMACCEL", 82}, {"BUFACCEL", 81}, {"TTYACCEL", 55}};
  for (const Table& t : tables) {
    HACCEL accel = LoadAcceleratorsA(GetModuleHandleA(nullptr), t.name);
    ASSERT_NE(nullptr, accel) << t.name;
    // Without a buffer the call copies nothing and returns the number of entries.
    EXPECT_EQ(t.count, CopyAcceleratorTableA(accel, nullptr, 0)) << t.name;
    DestroyAcceleratorTable(accel);
  }
  // The mode popup and the associate popup answer their prompts once the
  // menu was set up.
  Open(2, true);
  fakes.channelAnswers[2][ChQMayChangeMode] = 1;
  fakes.channelAnswers[2][ChQSendMode] = 2;
  // Sent as Windows does when the user enters the menu bar; the frame then knows its popups and
  // sets the check marks. Popups have no command id, so PopupMenuSelected supplies the one whose
  // prompt belongs to them: 262 for the mode popup and 1368 for the associate popup.
  SendMessageA(frame->Handle(), WM_INITMENU, (WPARAM)bar, 0);
  HMENU channelMenu = GetSubMenu(bar, 0);
  EXPECT_EQ(262, frame->PopupMenuSelected(GetSubMenu(channelMenu, 6)));
  EXPECT_EQ(1368, frame->PopupMenuSelected(GetSubMenu(channelMenu, 7)));
  EXPECT_TRUE(GetMenuState(GetSubMenu(channelMenu, 6), 396, MF_BYCOMMAND) & MF_CHECKED) << "buffered mode";
}

}  // namespace
