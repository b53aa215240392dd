// The button bars in the real frame: every shown band's tools drawn inside
// their bar as they paint themselves, user buttons of every kind pressed on
// the bar (an MML command reaches the exchange emulator), the command states
// greying and checking the bar's buttons, the bar's place, the documentation
// button, the associate button's channel menu, macro buttons renamed after
// a saved macro, and drags through the frame.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "barwin.h"
#include "chancmds.h"
#include "dispatch.h"
#include "letest.h"
#include "doclink.h"
#include "macrorunner.h"
#include "paintcanvas.h"
#include "regutil.h"
#include "roadlink.h"
#include "toolbuts.h"
#include "toolpicture.h"
#include "userbut.h"
#include "../../tests/urlhandler.h"

namespace {

// The documentation link's icon for one channel.
class TIconDocs : public TDocLink {
 public:
  // Only the channel whose number is in iconChannel gets the icon, so a test gives or takes away a
  // browser by setting one field. The icon handle is lent by the test; nothing here destroys it.
  HICON BrowserIcon(int channel) override { return channel == iconChannel ? icon : nullptr; }
  int iconChannel = 0;
  HICON icon = nullptr;
};

// Macro titles by file name; the runs it was asked for.
class TTitledMacros : public TMacroRunner {
 public:
  // Reports success without starting anything. The name is kept just as it was passed, quotes
  // included, so a test can check what was cut from the button's command.
  int RunMacro(const char* file) override {
    runs.push_back(file);
    return 1;
  }
  // The request is recorded before the name is judged, so a refused name shows up in asked too.
  // The comparison minds case: "NIGHT.QVM" would get 0 and leave title untouched.
  int MacroTitle(const char* file, char* title, int size) override {
    asked.push_back(file);
    if (std::string(file) != "night.qvm") return 0;
    lstrcpynA(title, "Nightly", size);
    return 1;
  }
  std::vector<std::string> runs, asked;
};

// The caller owns the returned bitmap and must delete it. It is made from the screen DC because a
// fresh memory DC holds a monochrome bitmap, and it is deselected before DeleteDC so that it can
// be selected elsewhere later.
HBITMAP BlackPicture() {
  HDC screen = GetDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(screen, QV_PICTURE_WIDTH, QV_PICTURE_HEIGHT);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, picture);
  RECT all = {0, 0, QV_PICTURE_WIDTH, QV_PICTURE_HEIGHT};
  FillRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return picture;
}

// An icon file of one 16 x 16 red square: a launch tool's "program" that
// has an icon.
std::string WriteIconFile(const std::string& path) {
  // The file is built in memory in its on-disk order: a 6 byte head, one 16 byte entry written in
  // two halves, the bitmap header, the colour rows and the mask.
  std::string bytes;
  auto put = [&](const void* data, size_t size) { bytes.append((const char*)data, size); };
  const WORD head[3] = {0, 1, 1};
  put(head, sizeof head);
  // 40 bytes of header, 768 of colour and 64 of mask make 872. A colour row is 48 bytes and needs
  // no padding; a mask row has 2 bytes of bits padded to 4.
  const DWORD imageSize = 40 + 16 * 16 * 3 + 16 * 4;
  const BYTE entry[8] = {16, 16, 0, 0, 1, 0, 24, 0};
  put(entry, sizeof entry);
  // The second half of the entry: the image's size, then its offset. The image starts at 22, right
  // after the 6 byte head and the 16 byte entry; another entry would move it.
  const DWORD where[2] = {imageSize, 6 + 16};
  put(where, sizeof where);
  // The height is 32 for a 16 row icon because an icon's header counts the colour rows and the
  // mask rows together.
  BITMAPINFOHEADER info = {sizeof info, 16, 32, 1, 24, BI_RGB};
  put(&info, sizeof info);
  // Pixels are stored blue, green, red, so this is pure red. The length is passed because the
  // bytes begin with zeros and would end a C string at once.
  for (int i = 0; i < 16 * 16; ++i) put("\0\0\xff", 3);
  bytes.append(16 * 4, '\0');  // nothing transparent
  // The path is split at its last backslash into folder and file name, so callers must pass one
  // with a folder in it.
  return WriteBenchFile(path.substr(0, path.find_last_of('\\')), path.substr(path.find_last_of('\\') + 1).c_str(),
                        bytes);
}

// The fixture shares one exchange emulator among all its tests and starts a new bench with a frame
// for each. A test that needs a live line calls ConnectPort; the others work on the unconnected
// channel. Tests may replace parts of the frame with their own objects, provided they first keep
// the old pointer in givenDocs or givenMacros.
class BarFrame : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    // Winsock has to be started before the process makes any other socket call, so this comes
    // ahead of the emulator's start.
    WSAStartup(MAKEWORD(2, 2), &data);
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    // A Ravix that prompts ETX "<", as its target driver knows it.
    TMmlEmulatorOptions options;
    // These are two bytes: the hex escape ends at "<", which is no hex digit. A character from 0
    // to 9 or A to F there would be read as part of the escape.
    options.prompt = "\x03<";
    Emulator = new TMmlEmulator(options);
    // The answer text is what the tests look for in the channel's pane to know that the reply made
    // its way back.
    Emulator->AddCommand("EXEX", {"EXECUTED"});
    ASSERT_NE(0, Emulator->Start());
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("barchn", "barframe", "bars");
    // A fatal failure in SetUp keeps the test body from running, so the tests use ButtonBars
    // without checking it again.
    ASSERT_TRUE(ButtonBars) << "the frame built its bars";
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that failed, when there may be no frame to put back.
    if (frame) {
      // The replacements are locals of the test and are gone by now, also when an ASSERT ended the
      // test early. The frame must have its own parts back before StopBench closes it. A null
      // given pointer means nothing was replaced, and the present part stays.
      frame->Parts().docs = givenDocs ? givenDocs : frame->Parts().docs;
      frame->Parts().macros = givenMacros ? givenMacros : frame->Parts().macros;
    }
    StopBench();
  }
  // User button n on band 3 of the bar, defined by a record with a picture.
  TUserBut* AddUserButton(int n, const char* name, const char* command) {
    // The picture and the record are saved under number n before the button is put on the band, so
    // that the definition exists when the tool QV_FIRST_USER_TOOL + n is asked for. Button 2, for
    // example, is tool QV_FIRST_USER_TOOL + 2.
    UserButtonRecord record;
    // lstrcpynA cuts a long text to fit and still ends it with a null, so a long name or command
    // is shortened without notice.
    lstrcpynA(record.name, name, sizeof record.name);
    lstrcpynA(record.Command, command, sizeof record.Command);
    HBITMAP picture = BlackPicture();
    SaveUserButtonPicture(n, record, picture);
    DeleteObject(picture);
    EXPECT_TRUE(SaveUserButtonRecord(n, record));
    ButtonBars->SetBandButton(3, QV_FIRST_USER_TOOL + n);
    // The result is null when the bar made no control for the tool or made one of another class;
    // callers assert on it before use.
    return dynamic_cast<TUserBut*>(Control(QV_FIRST_USER_TOOL + n));
  }
  // The first control of a tool on the bars.
  static TToolCtrl* Control(int tool) {
    // Bands are searched in order and entries without a control are passed over, so a tool placed
    // on two bands yields the one on the lower band. Null means no band has a control for it.
    for (int b = 0; b < ButtonBars->BandCount(); ++b)
      for (TToolMap& m : ButtonBars->Band(b)->map)
        if (m.iID == tool && m.pCtrl) return m.pCtrl;
    return nullptr;
  }
  // Opens the channel's port to the emulator through its drivers and waits
  // for the exchange's prompt.
  // A second channel without a login script becomes the active one.
  void ConnectPort() {
    TTestChannelFile setup;
    setup.name = "live";
    setup.target = "tgtravix.trg";
    setup.extra = [](TPropList& list) {
      LoginSettings settings = Settings(false, false);
      list.Set(&GUID_LE_LOGIN_SETTINGS, 0, &settings, sizeof settings);
    };
    // The emulator's port goes into the channel file, so the channel has to be written after the
    // suite has started the emulator.
    std::string path = WriteTestChannelFile(folder, "live.chn", Emulator->Port(), setup);
    ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
    // From here on win is the new channel, no longer the one SetUp opened. A test that kept a
    // pointer to the old one would look at a channel that is not connected.
    win = frame->GetChannel(0);
    ASSERT_TRUE(win);
    win->Logs().SetFolder(folder.c_str());
    // The open is asynchronous: 1 only says that it was begun. The wait that follows is what
    // establishes the connection, the login and the prompt, and a command sent before that could
    // come too early.
    ASSERT_EQ(1, win->Ports().OpenPort(nullptr, TIOWin::OpenAsync));
    ASSERT_TRUE(ReadUntil([&] { return win->IsConnected() && win->Ports().LoggedIn() && win->promptState == 2; }))
        << "connected, prompt seen";
  }
  // A left click on the control, where its bar draws it.
  static void Click(TToolCtrl* control) {
    // The point lies 4 pixels inside the tool's corner, in the coordinates of the window that
    // hosts it. The messages are sent, not posted, so both are handled on return; PumpPending then
    // delivers what they posted.
    TPoint at = control->ToolRect().Org() + TPoint(4, 4);
    SendMessageA(control->HostHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    SendMessageA(control->HostHandle(), WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    PumpPending();
  }
  // Null as long as the test has not replaced the part; TearDown decides by this.
  TDocLink* givenDocs = nullptr;
  TMacroRunner* givenMacros = nullptr;
};

TEST_F(BarFrame, EveryShownBandShowsEachOfItsToolsInsideItsBarOnceTheFrameIsUp) {
  SetWindowPos(frame->Handle(), HWND_TOP, 10, 10, 1000, 320, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // Only what is due is painted: a tool its bar was not told to paint
  // again after the layout stays blank.
  RedrawWindow(frame->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  int bands = 0;
  for (int b = 0; b < ButtonBars->BandCount(); ++b) {
    TBandEntry* e = ButtonBars->Band(b);
    if (!e->shown) continue;
    ++bands;
    SCOPED_TRACE("band " + std::to_string(b));
    ASSERT_TRUE(e->bar);
    HWND bar = e->bar->Handle();
    ASSERT_TRUE(IsWindowVisible(bar));
    RECT client;
    GetClientRect(bar, &client);
    HDC shown = GetDC(bar);
    int tools = 0;
    for (const TToolMap& m : e->map) {
      // Entries without a control, and controls that are not buttons, give null here and are not
      // compared.
      TToolBut* tool = dynamic_cast<TToolBut*>(m.pCtrl);
      if (!tool) continue;
      ++tools;
      SCOPED_TRACE("tool " + std::to_string(m.iID));
      TRect place = tool->ToolRect();
      // The band is as high as a button, below the first tool's offset:
      // a tool's lowest rows fall outside it, as they always did.
      RECT inside;
      ASSERT_TRUE(IntersectRect(&inside, &place, &client))
          << place.left << "," << place.top << " outside " << client.right << "x" << client.bottom;
      EXPECT_TRUE(inside.left == place.left && inside.right == place.right && inside.top == place.top)
          << "inside its bar: " << place.left << "," << place.top << "-" << place.right << " in " << client.right;
      // Only the part of the tool inside the bar is compared, since the rows below the bar's edge
      // are not on the screen.
      TToolLikeness seen = CompareTool(shown, POINT{0, 0}, tool, inside);
      // Without this a tool that paints nothing would pass on a blank bar, as no pixel would
      // differ.
      EXPECT_GT(seen.painted, 20) << "the tool has a face";
      EXPECT_EQ(0, seen.differing) << "the bar shows the tool as it paints itself";
    }
    ReleaseDC(bar, shown);
    // A shown band without tools would otherwise pass with nothing checked.
    EXPECT_GT(tools, 0);
  }
  EXPECT_GE(bands, 2) << "the default bands";
}

TEST_F(BarFrame, AnMmlUserButtonSendsItsCommandToTheActiveChannel) {
  ConnectPort();
  // Taken after connecting, so that the commands read below are those of this connection.
  const int client = LastClient();
  TUserBut* button = AddUserButton(0, "Execute", "EXEX:N=7;");
  ASSERT_TRUE(button);
  // The button's state is brought up to date by hand after the connection, so the click meets an
  // enabled button.
  frame->RefreshCommandStates();
  ASSERT_TRUE(button->IsEnabled()) << "a connected channel takes the button's command";
  Click(button);
  EXPECT_TRUE(ReadUntil([&] {
    for (const std::string& c : Commands(client))
      if (c.find("EXEX:N=7;") != std::string::npos) return true;
    return false;
  })) << "the emulator got the command";
  EXPECT_TRUE(ReadUntil([&] { return FindPaneLine(win, "EXECUTED") >= 0; })) << "and its answer came back";

  // Its hot key in the input pane does the same.
  UserButtonRecord record;
  // The stored record is loaded and changed, not built anew, so its other fields stay as they
  // were. After each save the index is built again before the hot keys are tried.
  ASSERT_TRUE(LoadUserButtonRecord(0, record));
  // The arguments after the key are Shift, then Ctrl, in the same order as in RunUserButtonHotKey.
  record.HotKey = (LONG)MakeFKeyCode(VK_F5, 0, 1, 0);
  // Each step sends another number, 7, 8 and then 9, because the emulator's list still holds the
  // earlier commands and the search would find an old one at once.
  lstrcpynA(record.Command, "EXEX:N=8;", sizeof record.Command);
  ASSERT_TRUE(SaveUserButtonRecord(0, record));
  BuildUserButtonIndex();
  EXPECT_EQ(0, win->InputPane()->RunUserButtonHotKey(VK_F6, 0, 1, 0)) << "no button has Ctrl+F6";
  EXPECT_EQ(1, win->InputPane()->RunUserButtonHotKey(VK_F5, 0, 1, 0));
  EXPECT_TRUE(ReadUntil([&] {
    for (const std::string& c : Commands(client))
      if (c.find("EXEX:N=8;") != std::string::npos) return true;
    return false;
  })) << "Ctrl+F5 sent the button's command";

  // Shift+F5 is its own hot key; with Ctrl as well it is none.
  record.HotKey = 0x15;
  lstrcpynA(record.Command, "EXEX:N=9;", sizeof record.Command);
  ASSERT_TRUE(SaveUserButtonRecord(0, record));
  BuildUserButtonIndex();
  EXPECT_EQ(0, win->InputPane()->RunUserButtonHotKey(VK_F5, 1, 1, 0)) << "Ctrl+Shift+F5 runs none";
  // The record holds one hot key, so storing Shift+F5 took Ctrl+F5 away.
  EXPECT_EQ(0, win->InputPane()->RunUserButtonHotKey(VK_F5, 0, 1, 0)) << "Ctrl+F5 has no button now";
  EXPECT_EQ(1, win->InputPane()->RunUserButtonHotKey(VK_F5, 1, 0, 0));
  EXPECT_TRUE(ReadUntil([&] {
    for (const std::string& c : Commands(client))
      if (c.find("EXEX:N=9;") != std::string::npos) return true;
    return false;
  })) << "Shift+F5 sent the button's command";
}

TEST_F(BarFrame, UserButtonsOfTheOtherKindsRunTheirMacroPageAndProgram) {
  TTitledMacros macros;
  givenMacros = frame->Parts().macros;
  frame->Parts().macros = &macros;
  const std::string pageRecord = folder + "\\page.txt", programRecord = folder + "\\program.txt";
  TUrlHandler handler("https", pageRecord);
  // The command's first character picks the kind: "%" a macro, "&" a program. A web address stands
  // as it is, and other text such as "EXEX:N=7;" is sent to the channel.
  TUserBut* macro = AddUserButton(0, "Night", "%\"c:\\m\\night run.qvm\"");
  TUserBut* page = AddUserButton(1, "Page", "https://bars.test/help?x=1");
  ASSERT_TRUE(macro && page);
  frame->RefreshCommandStates();
  Click(macro);
  // Only the "%" is removed. The quotes stay, which keeps the blank in the file name from
  // splitting it.
  EXPECT_EQ(std::vector<std::string>{"\"c:\\m\\night run.qvm\""}, macros.runs) << "the macro runs by its whole name";
  Click(page);
  ASSERT_TRUE(PumpUntil([&] { return !ReadRecordText(pageRecord).empty(); }, 90000));
  EXPECT_EQ("https://bars.test/help?x=1", ReadRecordText(pageRecord));
  // The program gets its own record file.
  SetEnvironmentVariableA("QV_MAIL_RECORD", programRecord.c_str());
  TUserBut* program = AddUserButton(2, "Program", ("&\"" + Bin("app_mailrecorder.exe") + "\" started").c_str());
  ASSERT_TRUE(program);
  frame->RefreshCommandStates();
  Click(program);
  ASSERT_TRUE(PumpUntil([&] { return !ReadRecordText(programRecord).empty(); }, 90000));
  EXPECT_EQ("started", ReadRecordText(programRecord));
}

TEST_F(BarFrame, CommandStatesGreyAndCheckTheBarsButtons) {
  TUserBut* mml = AddUserButton(0, "Execute", "EXEX:N=1;");
  TUserBut* macro = AddUserButton(1, "Macro", "%night.qvm");
  ASSERT_TRUE(mml && macro);
  TToolCtrl* send = Control(CmSend);
  TToolCtrl* lock = Control(CmLockChannel);
  ASSERT_TRUE(send && lock);
  // The steps build on one another and must stay in this order: the connection made in the second
  // is still up in the third, and nothing closes it in between.
  struct Step {
    const char* name;
    bool connected, locked;
    int mml, macro, sendEnabled, lockChecked;
  } steps[] = {
      {"open, not connected", false, false, 0, 1, 0, 0},
      {"connected", true, false, 1, 1, 1, 0},
      {"connected and locked", true, true, 1, 1, 0, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.connected && !win->IsConnected()) ConnectPort();
    if (s.locked) win->SetLocked(1);
    frame->RefreshCommandStates();
    // The lock greys the Send button but not the MML button, which stays at 1 in the third step.
    // The macro button needs no connection at all.
    EXPECT_EQ(s.mml, mml->IsEnabled());
    EXPECT_EQ(s.macro, macro->IsEnabled());
    EXPECT_EQ(s.sendEnabled, send->IsEnabled());
    EXPECT_EQ(s.lockChecked, static_cast<TToolBut*>(lock)->Get());
  }
  win->SetLocked(0);
  // The frame's own greying reaches the menu item and the bar's button.
  frame->EnableCommand(CmSend, 0);
  EXPECT_EQ(0, send->IsEnabled());
  // The same call must grey both places, so the menu item is checked next to the button.
  EXPECT_TRUE(GetMenuState(frame->FrameMenu(), CmSend, MF_BYCOMMAND) & MF_GRAYED);
  frame->EnableCommand(CmSend, 1);
  EXPECT_EQ(1, send->IsEnabled());
}

TEST_F(BarFrame, AShareButtonIsEnabledWhileTheChannelCanTakeAnotherClient) {
  const std::string key = std::string(QV_PRODUCT_KEY) + "\\Launch\\Recorder";
  // The launch tool is defined by the key's default value, a quoted program path and "%1". It has
  // to be in the registry before BuildLaunchMenu runs, and the button is put on the band after
  // that.
  RegEnsureKey(HKEY_CURRENT_USER, key.c_str());
  const std::string program = WriteIconFile(folder + "\\recorder.ico");
  RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, ("\"" + program + "\" %1").c_str(), REG_SZ);
  frame->BuildLaunchMenu();
  ButtonBars->SetBandButton(3, QV_FIRST_SHARE_TOOL);
  TShareBut* share = dynamic_cast<TShareBut*>(Control(QV_FIRST_SHARE_TOOL));
  ASSERT_TRUE(share) << "the launch tool's program gave the picture";
  EXPECT_STREQ("Share channel with Recorder", share->Prompt());
  // The button is enabled when attached is below maximum and the channel is not locked: 3 of 4
  // gives 1, 4 of 4 and 0 of 0 give 0, and 0 of 5 with a lock gives 0.
  struct Row {
    const char* name;
    int attached, maximum;
    bool locked;
    int enabled;
  } rows[] = {
      {"no client yet", 0, 5, false, 1},
      {"one place left", 3, 4, false, 1},
      {"every place taken", 4, 4, false, 0},
      {"no client allowed", 0, 0, false, 0},
      {"locked", 0, 5, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestParts().attachedObjects = r.attached;
    win->Records().dde.maxComClients = r.maximum;
    if (r.locked) win->SetLocked(1);
    frame->RefreshCommandStates();
    // The free place is counted without regard to the lock, so in the locked row this is 1 while
    // the button is greyed.
    EXPECT_EQ(r.attached < r.maximum ? 1 : 0, win->HasFreeAutomationSlot());
    EXPECT_EQ(r.enabled, share->IsEnabled());
    if (r.locked) win->SetLocked(0);
  }
  TestParts().attachedObjects = 0;
}

TEST_F(BarFrame, TheWindowButtonsShowTheActiveWindowType) {
  const int buttons[] = {CmInput, CmOutput, CmCmdFile, CmMsgBut, CmScdBut};
  // Types 3 and 4 share one button, and type 9 has none, so there all five must be unchecked. Each
  // row also proves that the button of the row before was released.
  struct Row {
    int type;
    int checked;  // the button checked, 0 for none
  } rows[] = {{1, CmInput}, {2, CmOutput}, {3, CmCmdFile}, {4, CmCmdFile}, {6, CmMsgBut}, {7, CmScdBut}, {9, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE("type " + std::to_string(r.type));
    frame->SetActiveWindowType(r.type, 0);
    for (int tool : buttons) {
      TToolBut* button = static_cast<TToolBut*>(Control(tool));
      ASSERT_TRUE(button) << tool;
      EXPECT_EQ(tool == r.checked ? 1 : 0, button->Get()) << tool;
    }
  }
}

TEST_F(BarFrame, TheLocationCommandsPlaceTheBarAboveOrBelowTheChannels) {
  MoveWindow(frame->Handle(), 0, 0, 700, 500, TRUE);
  PumpPending();
  // The side is the command less 60, so 62 gives 2. Only side 2 lies below; it comes first so that
  // the next row has to bring the bar back above the channels.
  struct Row {
    int command, side;
    bool below;
  } rows[] = {{62, 2, true}, {60, 0, false}, {63, 3, false}, {61, 1, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE("command " + std::to_string(r.command));
    EXPECT_EQ(1, frame->Command(r.command, 0));
    PumpPending();
    EXPECT_EQ(r.side, frame->BarLocation());
    RECT bar, client;
    GetWindowRect(frame->barWnd, &bar);
    GetWindowRect(frame->ClientHandle(), &client);
    if (r.below) {
      EXPECT_GE(bar.top, client.bottom);
    } else {
      EXPECT_LE(bar.bottom, client.top);
    }
    // A band may have no bar window; those are passed over.
    for (int b = 0; b < ButtonBars->BandCount(); ++b)
      if (TToolBar2* tools = ButtonBars->Band(b)->bar) EXPECT_EQ((unsigned)r.side, tools->Orientation()) << b;
  }
}

TEST_F(BarFrame, HidingEveryBandGivesTheChannelsTheBarsRoom) {
  MoveWindow(frame->Handle(), 0, 0, 700, 500, TRUE);
  PumpPending();
  RECT client;
  GetWindowRect(frame->ClientHandle(), &client);
  POINT top = {client.left, client.top};
  ScreenToClient(frame->Handle(), &top);
  ASSERT_GT(top.y, 0) << "the bar stands above the channels";
  // The shown bands are listed before any command is sent, because the commands change the very
  // flag that is read here.
  std::vector<int> shown;
  for (int b = 0; b < ButtonBars->BandCount(); ++b)
    if (ButtonBars->Band(b)->shown) shown.push_back(b);
  // The band command is a toggle: sent to a shown band it hides it, and the same command further
  // down shows the first one again.
  for (int b : shown) frame->Command(CmBandFirst + b, 0);
  PumpPending();
  GetWindowRect(frame->ClientHandle(), &client);
  top = {client.left, client.top};
  ScreenToClient(frame->Handle(), &top);
  EXPECT_EQ(0, top.y) << "no band, no bar";
  frame->Command(CmBandFirst + shown[0], 0);
  PumpPending();
  GetWindowRect(frame->ClientHandle(), &client);
  top = {client.left, client.top};
  ScreenToClient(frame->Handle(), &top);
  EXPECT_GT(top.y, 0) << "a band shown again";
}

TEST_F(BarFrame, TheDocumentationButtonFollowsTheActiveChannelsBrowser) {
  TToolCtrl* docs = Control(380);
  ASSERT_TRUE(docs);
  TIconDocs link;
  link.icon = LoadIconA(nullptr, (LPCSTR)IDI_INFORMATION);
  // The frame's own part is kept before the swap, so that TearDown can put it back if an ASSERT
  // ends the test.
  givenDocs = frame->Parts().docs;
  frame->Parts().docs = &link;
  SendMessageA(frame->ClientHandle(), WM_MDIACTIVATE, (WPARAM)win->Handle(), 0);
  frame->SetActiveWindowType(1, win->Number());
  EXPECT_EQ(0, docs->IsEnabled()) << "the channel has no browser";
  link.iconChannel = win->Number();
  // The new icon channel is checked only after the active window type has been set again, this
  // time to another type.
  frame->SetActiveWindowType(2, win->Number());
  EXPECT_EQ(1, docs->IsEnabled()) << "its browser's icon";
  // The face is the icon, drawn 16 x 16 at (2, 1) of a small button: the
  // same pixels as the icon drawn there by itself.
  auto paint = [&](bool button) {
    TPaintCanvas canvas(24, 22, (HBRUSH)GetStockObject(WHITE_BRUSH));
    if (button)
      static_cast<TToolBut*>(docs)->PaintBitmap(canvas.dc, 0, 0, 1);
    else
      DrawIconEx(canvas.dc.GetHandle(), 2, 1, link.icon, 16, 16, 0, nullptr, DI_NORMAL);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 22; ++y)
      for (int x = 0; x < 24; ++x) pixels.push_back(canvas.Pixel(x, y));
    return pixels;
  };
  const std::vector<COLORREF> face = paint(true), icon = paint(false);
  // Two blank canvases would be equal as well, so the icon must first show more than 40 pixels
  // that are not white.
  EXPECT_GT(std::count_if(icon.begin(), icon.end(), [](COLORREF c) { return c != RGB(255, 255, 255); }), 40);
  EXPECT_EQ(icon, face) << "the icon is the face";
  // The link is about to go out of scope. Clearing givenDocs tells TearDown that nothing is left
  // to put back.
  frame->Parts().docs = givenDocs;
  givenDocs = nullptr;
}

TEST_F(BarFrame, TheAssociateButtonDropsDownTheOpenChannels) {
  TIOWin* second = Open("second.chn");
  ASSERT_TRUE(second);
  TAssocBut* assoc = dynamic_cast<TAssocBut*>(Control(CmAssociate));
  ASSERT_TRUE(assoc);
  assoc->AboutToShowMenu();
  HMENU menu = assoc->GetMenu();
  ASSERT_TRUE(menu);
  std::vector<int> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back((int)GetMenuItemID(menu, i));
  // An item's id is the base plus the channel number less one, so channel 1 has the base itself.
  // The channels are expected in the order they were opened.
  EXPECT_EQ((std::vector<int>{CmChannelAssocFirst + (int)win->Number() - 1, CmChannelAssocFirst + (int)second->Number() - 1}),
            ids);
  assoc->HasShownMenu(1);
  EXPECT_FALSE(assoc->GetMenu()) << "the menu goes once shown";
}

TEST_F(BarFrame, ASavedMacroFileRenamesTheButtonsOfItsMacro) {
  TTitledMacros macros;
  givenMacros = frame->Parts().macros;
  frame->Parts().macros = &macros;
  TUserBut* night = AddUserButton(0, "Macro", "%night.qvm");
  TUserBut* mml = AddUserButton(1, "Execute", "EXEX:N=1;");
  ASSERT_TRUE(night && mml);
  frame->MacroFileSaved("c:\\m\\notes.txt");
  EXPECT_TRUE(macros.asked.empty()) << "not a macro file";
  // The saved path has a folder and capitals, the button's command has neither, and still they
  // must match.
  frame->MacroFileSaved("c:\\m\\NIGHT.QVM");
  // The title is asked for by the name in the button's command, not by the saved path. The MML
  // button causes no request.
  EXPECT_EQ(std::vector<std::string>{"night.qvm"}, macros.asked) << "only the macro buttons are asked";
  UserButtonRecord record;
  ASSERT_TRUE(LoadUserButtonRecord(0, record));
  EXPECT_STREQ("Nightly", record.name);
  EXPECT_STREQ("Run macro  \"Nightly\"", night->Prompt());
  ASSERT_TRUE(LoadUserButtonRecord(1, record));
  EXPECT_STREQ("Execute", record.name);
}

TEST_F(BarFrame, AButtonDraggedThroughTheFrameLandsOnTheBand) {
  const std::vector<int> before = ButtonBars->BandTools(1);
  ASSERT_FALSE(before.empty());
  RECT r;
  GetWindowRect(ButtonBars->Band(1)->bar->Handle(), &r);
  // The point is 2 pixels inside the first button's left edge and halfway down the bar, in screen
  // coordinates, so a drop there goes in front of that button.
  const int x = r.left + ButtonBars->Band(1)->bar->ToolLeft(0) + 2, y = (r.top + r.bottom) / 2;
  // Both calls return 1, yet the band must end up with just one button more than before.
  EXPECT_EQ(1, frame->TrackButtonDrop(294, x, y, 3));
  EXPECT_EQ(1, frame->TrackButtonDrop(294, x, y, 1));
  std::vector<int> after = ButtonBars->BandTools(1);
  ASSERT_EQ(before.size() + 1, after.size());
  EXPECT_EQ(294, after[0]) << "dropped before the first button";
  EXPECT_EQ(294, frame->HitTestButton(x, y)) << "and found there again";
}

}  // namespace
