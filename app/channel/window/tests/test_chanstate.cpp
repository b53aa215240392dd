// The channel's daily log and its state at close: channel windows of a
// hidden frame against the exchange emulator (with its login), the real
// naming module and login engine, the daily log driven through the logs'
// clock, the small disk for a daily log without room, and an operator's
// session that the program ends and starts again.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "apptest.h"
#include "chancmds.h"
#include "chandesk.h"
#include "chanlogs.h"
#include "cfwin.h"
#include "chanlock.h"
#include "chanpages.h"
#include "dispatch.h"
#include "fileboxreader.h"
#include "frametest.h"
#include "install.h"
#include "iowin.h"
#include "logfiledlg.h"
#include "letest.h"
#include "mmlemu.h"
#include "recent.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "quiskwin.h"
#include "setfiles.h"
#include "shotcase.h"
#include "sheetdriver.h"
#include "startup.h"
#include "transmit.h"

namespace {

const int kSheetOk = 294;

// The logs' clock, set by the test.
SYSTEMTIME Now = {};
void TestClock(SYSTEMTIME* now) { *now = Now; }
void SetDate(int year, int month, int day, int hour, int minute, int second) {
  Now = SYSTEMTIME{};
  Now.wYear = (WORD)year;
  Now.wMonth = (WORD)month;
  Now.wDay = (WORD)day;
  Now.wHour = (WORD)hour;
  Now.wMinute = (WORD)minute;
  Now.wSecond = (WORD)second;
}

std::string DailyName(const std::string& folder, const SYSTEMTIME& day, int number, const std::string& title) {
  char name[400];
  snprintf(name, sizeof name, "%s\\%04d%02d%02d#%d_%s.log", folder.c_str(), day.wYear, day.wMonth, day.wDay, number,
           title.c_str());
  return name;
}

SYSTEMTIME Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now;
}

// The daily log a step opened with the window's own clock: the file of the
// day read before the step, or of the day read after it when the step
// crossed midnight and the file is that day's.
std::string DailyNameAround(const std::string& opened, const std::string& folder, const SYSTEMTIME& before,
                            const SYSTEMTIME& after, int number, const std::string& title) {
  std::string later = DailyName(folder, after, number, title);
  return opened == later ? later : DailyName(folder, before, number, title);
}

std::vector<std::string> PaneTexts(TViewWin* pane) {
  std::vector<std::string> lines;
  TQvDocument* doc = pane ? pane->GetDocument() : nullptr;
  char buffer[4096];
  for (int i = 0; doc && i < doc->GetLineCount(); ++i) {
    buffer[0] = 0;
    doc->GetLineText(i, buffer);
    lines.push_back(buffer);
  }
  return lines;
}

bool HasLine(TViewWin* pane, const std::string& text) {
  for (const std::string& line : PaneTexts(pane))
    if (line == text) return true;
  return false;
}

TMmlEmulator* Emulator = nullptr;

class ChanStateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Nc.Load()) << "cfgvault.dll bound by ordinal";
    // A Ravix 11 that asks for a user and a password and prompts ETX "<".
    TMmlEmulatorOptions options;
    options.login = true;
    options.prompt = "\x03<";
    Emulator = new TMmlEmulator(options);
    Emulator->AddCommand("ALLIP", {"ALARM LIST", "", "NO ALARMS"});
    Emulator->AddCommand("EXEX", {"EXECUTED"});
    ASSERT_NE(0, Emulator->Start());
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
  }
  static void TearDownTestSuite() {
    delete Emulator;
    Emulator = nullptr;
  }
  void SetUp() override {
    guard = new THangGuard;
    bench = new TFrameBench("statechn", "chanstate");
    frame = bench->frame;
    folder = bench->folder;
    ASSERT_EQ(1, bench->started);
    strcpy(DesktopFileName, (folder + "\\tellarc.dsk").c_str());
    strcpy(SystemFileName, (folder + "\\tellarc.sys").c_str());
    daily = folder + "\\daily";
    CreateDirectoryA(daily.c_str(), nullptr);
    SetDirSetting(daily.c_str(), 3);
    LockChoices.passwordRequired = 0;
  }
  void TearDown() override {
    delete bench;
    bench = nullptr;
    DesktopFileName[0] = SystemFileName[0] = 0;
    delete guard;
  }

  struct Setup {
    bool login = false;
    bool dailyLog = false;
    bool nodePrefix = false;
    int node = 0;  // 3: node B of an exchange of type 7
  };
  std::string ChannelFile(const std::string& file, const std::string& name, const Setup& s) {
    TTestChannelFile channel;
    channel.name = name;
    channel.target = "tgtravix.trg";
    channel.extra = [&](TPropList& list) {
      LoginSettings settings = Settings(s.login, false);
      list.Set(&GUID_LE_LOGIN_SETTINGS, 0, &settings, sizeof settings);
      if (s.login)
        PutText(list, GUID_LE_LOGIN_SCRIPT, 0,
                ScriptText({{"USERCODE:", "SYSTEM"}, {"PASSWORD:", "SECRET"}, {"<", "\\r"}}, {1}));
      ChannelLoggingOptions extra = {};
      extra.nodePrefix = s.nodePrefix;
      extra.dailyLog = s.dailyLog;
      list.Set(&GUID_QV_CHANNEL_SETTINGS, 4, &extra, sizeof extra);
      if (s.node) {
        ChannelUsageRecord usage = {};
        usage.size = sizeof usage;
        usage.targetType = 7;
        list.Set(&GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
        NodeSelectionRecord selection = {};
        selection.size = sizeof selection;
        selection.choice = (DWORD)s.node;
        list.Set(&GUID_NC_TERMINAL_SETTINGS, 0, &selection, sizeof selection);
      }
    };
    return WriteTestChannelFile(folder, file, Emulator->Port(), channel);
  }
  TIOWin* Open(const std::string& path) {
    if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) return nullptr;
    TIOWin* win = frame->GetChannel(0);
    return win && win->Handle() ? win : nullptr;
  }
  static std::string Name(TIOWin* win) {
    char name[300] = "";
    win->GetChannelName(name);
    return name;
  }
  // Reads as the frame's read timer does, until the condition holds.
  static bool ReadUntil(TIOWin* win, const std::function<bool()>& condition, DWORD ms = 90000) {
    return PumpUntil(
        [&] {
          if (win->Comm().CommState() == 2) win->Receive();
          return condition();
        },
        ms);
  }

  // Ends the program's frame, which writes its files, and starts a new one
  // from them, as the program's next start does.
  void Restart() {
    HWND first = frame->Handle();
    SendMessageA(first, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(first));
    bench->frame = frame = nullptr;
    PumpPending();
    TFreshLists::Drop();
    ASSERT_EQ(2, ReadSystemFile(SystemFileName, QV_LIST_VERSION, QV_OLDEST_VERSION));
    ASSERT_EQ(2, ReadDesktopFile(DesktopFileName, QV_LIST_VERSION, QV_OLDEST_VERSION, nullptr, QV_LEGACY_VERSION,
                                 QV_OLDEST_LEGACY_VERSION));
    TestParts().Clear();
    frame = bench->frame = CreateMainFrame(TestParts().Parts());
    bench->app.SetMainWin(frame);
    ASSERT_EQ(1, frame->DeferredConstructor(SW_HIDE, 0));
    ASSERT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0; }, 90000));
  }

  THangGuard* guard = nullptr;
  TFrameBench* bench = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
  std::string daily;
};

// ------------------------------------------------------------ log names

TEST(ChanStateNames, LogNamesOfChannelFiles) {
  struct Case {
    const char* file;
    const char* kind;
    const char* name;
  } names[] = {{"C:\\chan\\msc1.chn", "output", "msc1_output.log"},
               {"msc1", "input", "msc1_input.log"},
               {"C:\\dir.x\\node.b.chn", "output", "node.b_output.log"},
               {"C:\\dir.x\\plain", "input", "plain_input.log"}};
  for (const Case& c : names) EXPECT_EQ(c.name, TIOWin::GetLogName(c.file, c.kind)) << c.file;
  struct PathCase {
    const char* file;
    const char* path;
    const char* made;
  } paths[] = {{"D:\\c\\msc1.chn", "C:\\logs\\MSC 1_output.log", "C:\\logs\\msc1_output.log"},
               {"D:\\c\\msc1.chn", "MSC 1_output.log", "msc1_output.log"},
               {"msc1.chn", "C:\\a\\b\\", "C:\\a\\b\\msc1_output.log"}};
  for (const PathCase& c : paths) EXPECT_EQ(c.made, TIOWin::MakeLastLogPath(c.file, c.path, "output")) << c.path;
}

// ------------------------------------------------------------ daily log

// Opened when the window opens; the timer's check and every line written
// after midnight go to the new day's file; a stamped line with a node
// prefix ends with its time.
TEST_F(ChanStateTest, TheDailyLogOpensWithTheWindowAndTurnsOverAtMidnight) {
  Setup s;
  s.dailyLog = s.nodePrefix = true;
  s.node = 3;
  SYSTEMTIME dayBefore = Today();
  TIOWin* win = Open(ChannelFile("daily.chn", "DAILY", s));
  SYSTEMTIME dayAfter = Today();
  ASSERT_TRUE(win);
  ASSERT_TRUE(win->Logs().HasDaily()) << "the extra record asks for it";
  std::string title = Name(win);
  ASSERT_FALSE(title.empty());
  std::string opened = win->Logs().DailyName();
  EXPECT_EQ(DailyNameAround(opened, daily, dayBefore, dayAfter, win->Number(), title), opened);

  win->Logs().SetClock(TestClock);
  SetDate(2026, 12, 31, 23, 59, 58);
  EXPECT_EQ(0, win->Timer(33)) << "no check while the port is closed";
  EXPECT_EQ(opened, win->Logs().DailyName());
  win->stateFlags |= CHS_PORT_OPEN;
  EXPECT_EQ(1, win->Timer(33));
  SYSTEMTIME eve = Now;
  EXPECT_EQ(DailyName(daily, eve, win->Number(), title), win->Logs().DailyName());
  win->Engine().receive.WriteLine("BEFORE MIDNIGHT.", 0x40, 1, 0);

  SetDate(2027, 1, 1, 0, 0, 2);
  SYSTEMTIME newYear = Now;
  // No timer tick between: the line itself goes to the new day's file.
  win->Engine().receive.WriteLine("AFTER MIDNIGHT", 0, 1, 0);
  EXPECT_EQ(DailyName(daily, newYear, win->Number(), title), win->Logs().DailyName());
  EXPECT_EQ(1, win->Timer(33));
  EXPECT_EQ(DailyName(daily, newYear, win->Number(), title), win->Logs().DailyName()) << "the same day stays";
  win->stateFlags &= ~CHS_PORT_OPEN;
  EXPECT_EQ(1, win->CloseDailyLog());
  EXPECT_FALSE(win->Logs().HasDaily());
  EXPECT_EQ(1, win->CloseDailyLog()) << "none open: nothing to close";

  // The node prefix of the node the channel has selected.
  std::string prefix = NodePrefix(win->GetNode() - 1);
  ASSERT_FALSE(prefix.empty());
  std::string before = ReadFileBytes(DailyName(daily, eve, win->Number(), title));
  EXPECT_EQ(0u, before.find(prefix + "BEFORE MIDNIGHT at ")) << before;
  EXPECT_EQ(std::string::npos, before.find("MIDNIGHT.")) << "the stamp takes the full stop";
  EXPECT_EQ('\n', before.empty() ? 0 : before.back());
  EXPECT_EQ(std::string::npos, before.find("AFTER"));
  EXPECT_EQ(prefix + "AFTER MIDNIGHT\n", ReadFileBytes(DailyName(daily, newYear, win->Number(), title)));
}

// Stamps count the midnights they see.
TEST(ChanStateStamps, AnIntervalOverMidnight) {
  TimeOfDay late, early;
  SetDate(2026, 12, 31, 23, 59, 50);
  late.SetNow(TestClock);
  SetDate(2027, 1, 1, 0, 0, 10);
  early.SetNow(TestClock);
  EXPECT_EQ(20, early.SecondsSince(late));
  EXPECT_EQ(-20, late.SecondsSince(early));
  EXPECT_EQ(late.day + 1, early.day);
}

// Switched on in the sheet while the log drive has no room: the frame warns,
// and the daily log that cannot take a line is closed while the channel
// goes on; switched off in the sheet it closes.
TEST_F(ChanStateTest, TheSheetSwitchesTheDailyLogAndADiskWithoutRoomRefusesIt) {
  TFullDisk disk("statedaily");
  ASSERT_FALSE(disk.Folder().empty()) << "the test command mounts the small disk (TELLARC_TEST_FULLDISK)";
  TIOWin* win = Open(ChannelFile("sheet.chn", "SHEET", Setup()));
  ASSERT_TRUE(win);
  ASSERT_FALSE(win->Logs().HasDaily());
  SetDirSetting(disk.Folder().c_str(), 3);
  frame->SetRememberFlags(0, 0);
  std::string out = folder + "\\out.log";
  ASSERT_EQ(1, win->SetOutputLog(4, out.c_str()));
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  ASSERT_TRUE(disk.Fill(4096));
  auto sheet = [&](bool on) {
    bool found = false;
    {
      TSheetDriver driver([&](HWND sheet) {
        HWND log = nullptr;
        // The program's pages join the sheet as it starts.
        for (DWORD start = GetTickCount(); !log && GetTickCount() - start < 30000; Sleep(20))
          log = TSheetDriver::Page(sheet, {IDC_LOG_DAILY, IDC_LOG_RAW, IDC_LOG_NODE_PREFIX});
        found = log != nullptr;
        if (log) CheckDlgButton(log, IDC_LOG_DAILY, on ? BST_CHECKED : BST_UNCHECKED);
        PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
      });
      EXPECT_EQ(1, win->ShowChannelProperties(0));
    }
    EXPECT_TRUE(found) << "the logging page";
    EXPECT_TRUE(win->changeFlags & CHG_DAILY_LOG) << std::hex << win->changeFlags;
    return found;
  };
  {
    DialogAnswerer warning({}, IDOK, "Tellarc - Warning");
    DialogAnswerer error({}, IDOK, "Tellarc - Error");
    ASSERT_TRUE(sheet(true));
    std::string line(3000, 'D');
    for (int i = 0; i < 40 && win->Logs().HasDaily(); ++i) win->Engine().receive.WriteLine(line.c_str(), 0, 1, 0);
    win->Engine().receive.WriteLine("AFTER", 0, 1, 0);
    bool warned = false, reported = false;
    std::vector<DialogAnswerer::Seen> shown = warning.SeenBoxes(), errors = error.SeenBoxes();
    shown.insert(shown.end(), errors.begin(), errors.end());
    for (const auto& seen : shown) {
      if (seen.text.find("Daily log file is active and disk space is low!") != std::string::npos) warned = true;
      if (seen.text.find(disk.Folder()) != std::string::npos) reported = true;
    }
    EXPECT_TRUE(warned) << "the frame warns about the room left";
    EXPECT_TRUE(reported) << "the daily log's failure names its file";
  }
  EXPECT_FALSE(win->Logs().HasDaily());
  EXPECT_TRUE(win->Logs().HasOutput()) << "the other logs go on";
  disk.Free();
  ShowWindow(frame->Handle(), SW_HIDE);

  // With room the sheet opens today's file; switched off it is closed.
  SetDirSetting(daily.c_str(), 3);
  ASSERT_TRUE(sheet(false));
  SYSTEMTIME dayBefore = Today();
  ASSERT_TRUE(sheet(true));
  SYSTEMTIME dayAfter = Today();
  std::string opened = win->Logs().DailyName();
  EXPECT_EQ(DailyNameAround(opened, daily, dayBefore, dayAfter, win->Number(), Name(win)), opened);
  ASSERT_TRUE(sheet(false));
  EXPECT_FALSE(win->Logs().HasDaily());
  win->Logs().Close(TChannelLogs::All);
  EXPECT_NE(std::string::npos, ReadFileBytes(out).find("AFTER\n"));
}

// ------------------------------------------------- output and input logs

// The log button, its quick toggle and the input log reach the channel's
// logs: the file dialog, the close questions and the existing-file choice.
TEST_F(ChanStateTest, TheFrameLogCommandsOpenAndCloseTheChannelsLogs) {
  TIOWin* win = Open(ChannelFile("logs.chn", "LOGS", Setup()));
  ASSERT_TRUE(win);
  std::string first = folder + "\\first.log";
  {
    DialogAnswerer answers({{IDOK, first}}, IDCANCEL, "", DialogAnswerer::Options{nullptr, 60000});
    EXPECT_EQ(1, frame->DispatchCommand(CmLogBut, 0));
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("Tellarc - Log output " + std::string(win->WindowTitle()), answers.SeenBoxes()[0].caption);
  }
  ASSERT_TRUE(win->Logs().HasOutput());
  EXPECT_TRUE(win->IsOutputLogFile(first.c_str()));
  char last[MAX_PATH] = "";
  ASSERT_TRUE(GetLastOutputLog((unsigned)win->Number(), last));
  EXPECT_STREQ(first.c_str(), last);
  win->Engine().receive.WriteLine("ONE", 0, 1, 0);
  EXPECT_EQ(4, win->GetOutputLogPosition());
  {
    DialogAnswerer keep({DialogAnswerer::Answer{IDNO}});
    EXPECT_EQ(0, frame->DispatchCommand(CmLogBut, 0));
    ASSERT_EQ(1u, keep.Used());
    EXPECT_EQ("Tellarc - Close Output Log", keep.SeenBoxes()[0].caption);
  }
  EXPECT_TRUE(win->Logs().HasOutput());
  {
    // Closed: no log is open afterwards.
    DialogAnswerer close({DialogAnswerer::Answer{IDYES}});
    EXPECT_EQ(0, frame->DispatchCommand(CmLogBut, 0));
  }
  EXPECT_FALSE(win->Logs().HasOutput());
  win->Engine().receive.WriteLine("NOT LOGGED", 0, 1, 0);
  // The quick toggle takes the last log again (appending, the preferences'
  // default) and closes it without asking.
  {
    BoxWatcher none;
    EXPECT_EQ(1, frame->DispatchCommand(CmLogButShift, 0));
    ASSERT_TRUE(win->Logs().HasOutput());
    win->Engine().receive.WriteLine("TWO", 0, 1, 0);
    EXPECT_EQ(0, frame->DispatchCommand(CmLogButShift, 0));
    EXPECT_FALSE(win->Logs().HasOutput());
    EXPECT_TRUE(none.SeenBoxes().empty());
  }
  EXPECT_EQ("ONE\nTWO\n", ReadFileBytes(first));
  // An existing file chosen in the dialog: overwritten, or left alone; the
  // question needs the frame on the screen.
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  {
    DialogAnswerer overwrite({{IDOK, first}, {548}});
    EXPECT_EQ(1, frame->DispatchCommand(CmLogBut, 0));
    ASSERT_EQ(2u, overwrite.Used());
    EXPECT_NE(std::string::npos, overwrite.SeenBoxes()[1].text.find("Log file '" + first + "' already exists"));
  }
  win->Engine().receive.WriteLine("THREE", 0, 1, 0);
  EXPECT_EQ(0, win->SetOutputLog(0));
  EXPECT_EQ("THREE\n", ReadFileBytes(first));
  {
    DialogAnswerer cancel({{IDOK, first}, {IDCANCEL}});
    EXPECT_EQ(0, frame->DispatchCommand(CmLogBut, 0));
  }
  EXPECT_FALSE(win->Logs().HasOutput());
  ShowWindow(frame->Handle(), SW_HIDE);
  // Another channel's output log is refused.
  TIOWin* other = Open(ChannelFile("other.chn", "OTHER", Setup()));
  ASSERT_TRUE(other);
  std::string shared = folder + "\\shared.log";
  ASSERT_EQ(1, other->SetOutputLog(4, shared.c_str()));
  EXPECT_EQ(0, win->SetOutputLog(4, shared.c_str()));
  EXPECT_FALSE(win->Logs().HasOutput());
  other->Destroy();
  PumpPending();

  // The input log: the dialog proposes input<number>.cmd; closing asks.
  frame->SetChannelWin(0, win);
  std::string input = folder + "\\typed.cmd";
  {
    DialogAnswerer answers({{IDOK, input}});
    EXPECT_EQ(1, frame->DispatchCommand(CmLogInput, 0));
    ASSERT_EQ(1u, answers.Used());
    EXPECT_EQ("Tellarc - Log input " + std::string(win->WindowTitle()), answers.SeenBoxes()[0].caption);
  }
  ASSERT_TRUE(win->Logs().HasInput());
  EXPECT_EQ(input, win->Logs().InputName());
  win->Logs().WriteInput("EXEX;");
  {
    DialogAnswerer keep({DialogAnswerer::Answer{IDNO}});
    EXPECT_EQ(0, frame->DispatchCommand(CmLogInput, 0));
    EXPECT_EQ("Tellarc - Close Input Log", keep.SeenBoxes().at(0).caption);
  }
  EXPECT_TRUE(win->Logs().HasInput());
  {
    DialogAnswerer close({DialogAnswerer::Answer{IDYES}});
    EXPECT_EQ(1, frame->DispatchCommand(CmLogInput, 0));
  }
  EXPECT_FALSE(win->Logs().HasInput());
  EXPECT_EQ("EXEX;\n", ReadFileBytes(input));
}

// The output log's modes and the question about an existing file: mode 1
// overwrites without asking, mode 4 asks (append, overwrite, no new log,
// cancel); the input log asks the same. With the frame hidden nothing is
// asked and an existing file is not taken.
TEST_F(ChanStateTest, LogModesAndTheExistingFileQuestion) {
  TIOWin* win = Open(ChannelFile("modes.chn", "MODES", Setup()));
  ASSERT_TRUE(win);
  std::string log = folder + "\\modes.log", typed = folder + "\\typed.cmd";
  struct Case {
    bool input;
    int mode;
    int answer;  // the question's button; 0: no question
    int result;
    const char* after;
  } cases[] = {
      {false, 1, 0, 1, "NEW\n"},       {false, 4, 549, 1, "OLD\nNEW\n"}, {false, 4, 548, 1, "NEW\n"},
      {false, 4, 545, 0, "OLD\n"},     {false, 4, IDCANCEL, 0, "OLD\n"}, {true, 0, 549, 1, "OLD\nNEW;\n"},
      {true, 0, 548, 1, "NEW;\n"},     {true, 0, 545, 0, "OLD\n"},
  };
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input ? "input" : "output") + " mode " + std::to_string(c.mode) + " answer " +
                 std::to_string(c.answer));
    const std::string& path = c.input ? typed : log;
    ASSERT_TRUE(WriteBytes(path, "OLD\n"));
    int result;
    {
      DialogAnswerer question({DialogAnswerer::Answer{c.answer ? c.answer : IDCANCEL}}, IDCANCEL, "",
                              DialogAnswerer::Options{nullptr, 60000});
      result = c.input ? win->OpenInputLog(path.c_str()) : win->SetOutputLog(c.mode, path.c_str());
      EXPECT_EQ(c.answer ? 1u : 0u, question.Used());
      if (c.answer) EXPECT_NE(std::string::npos, question.Texts()[0].find("Log file '" + path + "' already exists"));
    }
    EXPECT_EQ(c.result, result);
    if (c.input) {
      EXPECT_EQ(c.result, win->Logs().HasInput());
      win->Logs().WriteInput("NEW;");
      win->CloseInputLog();
    } else {
      EXPECT_EQ(c.result, win->Logs().HasOutput());
      if (c.result) EXPECT_STREQ(path.c_str(), OutputLogInUse);
      win->Engine().receive.WriteLine("NEW", 0, 1, 0);
      EXPECT_EQ(0, win->SetOutputLog(0));
      EXPECT_STREQ("", OutputLogInUse) << "closed, no log in use";
    }
    EXPECT_EQ(c.after, ReadFileBytes(path));
  }
  ShowWindow(frame->Handle(), SW_HIDE);
  ASSERT_TRUE(WriteBytes(log, "OLD\n"));
  {
    BoxWatcher none;
    EXPECT_EQ(0, win->SetOutputLog(4, log.c_str()));
    EXPECT_EQ(0, win->OpenInputLog(log.c_str()));
    EXPECT_TRUE(none.Boxes().empty());
  }
  EXPECT_FALSE(win->Logs().HasOutput());
  EXPECT_FALSE(win->Logs().HasInput());
  EXPECT_EQ("OLD\n", ReadFileBytes(log));
}

// Two channels never log to one file: the second is refused with its box
// and the first goes on writing alone; with the frame hidden the refusal
// shows no box.
TEST_F(ChanStateTest, TwoChannelsCannotLogToOneFile) {
  TIOWin* first = Open(ChannelFile("first.chn", "FIRST", Setup()));
  TIOWin* second = Open(ChannelFile("second.chn", "SECOND", Setup()));
  ASSERT_TRUE(first && second);
  std::string log = folder + "\\shared.log";
  ASSERT_EQ(1, first->SetOutputLog(1, log.c_str()));
  ShowWindow(frame->Handle(), SW_SHOWNOACTIVATE);
  {
    DialogAnswerer refusal({DialogAnswerer::Answer{IDOK}}, IDOK, "", DialogAnswerer::Options{nullptr, 60000});
    EXPECT_EQ(0, second->SetOutputLog(1, log.c_str()));
    ASSERT_EQ(1u, refusal.Used());
    EXPECT_NE(std::string::npos, refusal.Texts()[0].find("Log file '" + log + "' is already in use by another channel"));
  }
  ShowWindow(frame->Handle(), SW_HIDE);
  {
    BoxWatcher none;
    EXPECT_EQ(0, second->SetOutputLog(1, log.c_str()));
    EXPECT_TRUE(none.Boxes().empty());
  }
  EXPECT_FALSE(second->Logs().HasOutput());
  first->Engine().receive.WriteLine("ONE", 0, 1, 0);
  EXPECT_EQ(0, first->SetOutputLog(0));
  EXPECT_EQ("ONE\n", ReadFileBytes(log));
}

// A file loaded into a command-file window is let go by the channel that
// logs to it and appended to again afterwards; meanwhile others may read a
// log but not write it.
TEST_F(ChanStateTest, ALogLoadedElsewhereIsReleasedAndAppendedToAgain) {
  TIOWin* win = Open(ChannelFile("release.chn", "RELEASE", Setup()));
  ASSERT_TRUE(win);
  std::string out = folder + "\\released.log", typed = folder + "\\released.cmd";
  ASSERT_EQ(1, win->SetOutputLog(1, out.c_str()));
  ASSERT_EQ(1, win->OpenInputLog(typed.c_str()));
  win->Engine().receive.WriteLine("ONE", 0, 1, 0);
  win->Logs().WriteInput("A;");
  HANDLE writer = CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  EXPECT_EQ(INVALID_HANDLE_VALUE, writer) << "no other writer";
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  EXPECT_EQ("ONE\n", ReadFileBytes(out)) << "readers are welcome";

  EXPECT_EQ(0, win->ReleaseLogFile((folder + "\\other.log").c_str()));
  ASSERT_EQ(1, frame->OpenCmdFile(out.c_str(), 0, nullptr, 0, 0));
  TCFWin* shown = frame->FindCmdFileWin(out.c_str());
  ASSERT_TRUE(shown && shown->View());
  std::vector<std::string> loaded = PaneTexts(shown->View());
  ASSERT_FALSE(loaded.empty());
  EXPECT_EQ("ONE", loaded[0]);
  EXPECT_TRUE(win->Logs().HasOutput()) << "appending again after the load";
  win->Engine().receive.WriteLine("TWO", 0, 1, 0);

  ASSERT_EQ(1, win->ReleaseLogFile(typed.c_str()));
  EXPECT_FALSE(win->Logs().HasInput());
  win->Logs().WriteInput("LOST;");
  win->ReopenLogs();
  EXPECT_TRUE(win->Logs().HasInput());
  win->Logs().WriteInput("B;");
  win->Logs().Close(TChannelLogs::All);
  EXPECT_EQ("ONE\nTWO\n", ReadFileBytes(out));
  EXPECT_EQ("A;\nB;\n", ReadFileBytes(typed));
}

// The log dialog: its title, the Create button and Help, the filter's
// extension added to a bare name, and the open log chosen again taken as
// a cancel.
TEST_F(ChanStateTest, TheLogDialogCreatesAndTheOpenLogAgainCancels) {
  std::string open = folder + "\\running.log";
  struct Case {
    int which;
    const char* title;
    const char* proposed;
    std::string typed;
    int chosen;
    std::string name;
    const char* caption;
  } cases[] = {
      {TFileLogDlg::OutputLog, "#3 NODE", "proposed.log", folder + "\\fresh", 1, folder + "\\fresh.log",
       "Tellarc - Log output #3 NODE"},
      {TFileLogDlg::OutputLog, "", "proposed.log", open, 0, "", "Tellarc - Log output #3"},
      {TFileLogDlg::InputLog, nullptr, "input3.cmd", folder + "\\typed", 1, folder + "\\typed.cmd",
       "Tellarc - Log input #3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    char name[PX_PATHSIZE];
    lstrcpynA(name, (folder + "\\" + c.proposed).c_str(), sizeof name);
    TFileLogDlg dlg(frame, name, open.c_str(), c.which, 3, c.title);
    EXPECT_STREQ(c.caption, dlg.Caption());
    int chosen;
    bool help = false;
    std::string proposed, okText;
    {
      TFileBoxReader reader(c.caption, IDOK, c.typed);
      chosen = dlg.Run(0, 2) == IDOK;
      ASSERT_TRUE(reader.found);
      help = reader.help;
      proposed = reader.name;
      okText = reader.okText;
    }
    EXPECT_EQ(c.chosen, chosen);
    if (c.chosen) EXPECT_EQ(c.name, name);
    EXPECT_TRUE(help) << "the template's Help button";
    EXPECT_EQ("C&reate", okText);
    EXPECT_EQ(c.proposed, proposed);
  }
}

// The proposed names: the open log as it is, else the transmitted file, the
// active window's file or its title as a name in the log folder; the input
// log's name takes the channel number modulo 100.
TEST(ChanStateNames, ProposedLogNames) {
  struct Case {
    const char *open, *transmitted, *active, *title, *expected;
  } cases[] = {
      {"C:\\l\\run.log", "C:\\c\\x.cmd", "", "#1 A", "C:\\l\\run.log"},
      {"", "C:\\cmds\\night.job.cmd", "C:\\w\\w.cmd", "#1 A", "D:\\logs\\night.job.log"},
      {"", "", "C:\\w\\edit.cmd", "#1 A", "D:\\logs\\edit.log"},
      {"", "", "", "#12  MSC North (Node B)", "D:\\logs\\MSC North.log"},
      {"", "", "", "#7 HLR (Active node) spare", "D:\\logs\\HLR.log"},
      {"", "", "", "#4 a/b:c", "D:\\logs\\a_b_c.log"},
      {"", "", "", "#5 ", "D:\\logs\\*.log"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, TIOWin::ProposeOutputLogName(c.open, c.transmitted, c.active, c.title, "D:\\logs", ".log"))
        << c.title;
  EXPECT_EQ("D:\\logs\\*.log", TIOWin::ProposeOutputLogName("", "", "", "", "D:\\logs\\", ".cmd"));
  EXPECT_EQ("C:\\cmd\\input23.cmd", TIOWin::ProposeInputLogName("C:\\cmd", 123));
  EXPECT_EQ(TIOWin::ProposeInputLogName("C:\\cmd", 23), TIOWin::ProposeInputLogName("C:\\cmd\\", 123));
  EXPECT_EQ("C:\\cmd\\input0.cmd", TIOWin::ProposeInputLogName("C:\\cmd", 100));
}

// A channel transmitting a file: the file cannot become its log, and the
// log dialog proposes a log named after it.
TEST_F(ChanStateTest, ATransmittedFileCannotBecomeTheLogAndNamesTheProposal) {
  TIOWin* win = Open(ChannelFile("sending.chn", "SENDING", Setup()));
  ASSERT_TRUE(win);
  ASSERT_EQ(1, win->Ports().OpenPort(nullptr, TIOWin::OpenAsync));
  ASSERT_TRUE(ReadUntil(win, [&] { return win->Comm().CommState() == 2; }));
  std::string job = folder + "\\nightly.cmd";
  ASSERT_TRUE(WriteBytes(job, "EXEX;\r\nEXEX;\r\n"));
  TTransmitBreaks::Break stop;
  stop.file = job;
  stop.line = 0;
  win->Engine().transmit.BreakWatch().Breakpoints().list.push_back(stop);
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(job.c_str(), 1));
  ASSERT_TRUE(win->Engine().transmit.IsTransmittingFile(job.c_str()));
  EXPECT_EQ(0, win->SetOutputLog(1, job.c_str()));
  EXPECT_FALSE(win->Logs().HasOutput());
  std::string proposed;
  {
    TFileBoxReader reader("Tellarc - Log output " + std::string(win->WindowTitle()), IDCANCEL);
    frame->SetChannelWin(0, win);
    EXPECT_EQ(0, win->SetOutputLog(3));
    ASSERT_TRUE(reader.found);
    proposed = reader.name;
  }
  EXPECT_EQ("nightly.log", proposed);
  win->Engine().transmit.EndTransmission();
}

class LogDialogPicture : public TShotCase, public ChanStateTest {};

// Not a test: the picture that scripts/message-shots.sh takes under Xvfb of
// the output log's dialog, as QV_SHOT_FOLDER\logdialog-output.bmp.
TEST_F(LogDialogPicture, DISABLED_Pictures) {
  if (!Shooting()) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  TIOWin* win = Open(ChannelFile("picture.chn", "MSC North", Setup()));
  ASSERT_TRUE(win);
  ShowWindow(frame->Handle(), SW_SHOWNORMAL);
  SetWindowPos(frame->Handle(), HWND_TOP, 0, 0, 1000, 740, SWP_SHOWWINDOW);
  struct Shooter {
    LogDialogPicture* self;
    bool saved = false;
    static DWORD WINAPI Main(void* arg) {
      Shooter* shooter = (Shooter*)arg;
      for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
        HWND box = nullptr;
        for (HWND next = FindWindowA("#32770", nullptr); next; next = FindWindowExA(nullptr, next, "#32770", nullptr))
          if (IsWindowVisible(next) && StoredWindowText(next).rfind("Tellarc - Log output", 0) == 0) box = next;
        if (!box) continue;
        Sleep(1500);
        RedrawWindow(box, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
        Sleep(500);
        shooter->saved = shooter->self->Shot(box, "logdialog-output");
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        return 0;
      }
      return 0;
    }
  } shooter{this};
  HANDLE thread = CreateThread(nullptr, 0, Shooter::Main, &shooter, 0, nullptr);
  EXPECT_EQ(0, win->SetOutputLog(3));
  WaitForSingleObject(thread, 60000);
  CloseHandle(thread);
  EXPECT_TRUE(shooter.saved);
}

// ------------------------------------------------------- state at close

// Closing saves the panes' texts, the records, the placement and the
// desktop record; the channel opened again gets its number, its settings
// and its panes' last logs.
TEST_F(ChanStateTest, StateIsWrittenAtCloseAndReadBack) {
  std::string path = ChannelFile("state.chn", "STATE", Setup());
  TIOWin* win = Open(path);
  ASSERT_TRUE(win);
  const int number = win->Number();
  std::string logFolder = folder + "\\logs";
  CreateDirectoryA(logFolder.c_str(), nullptr);
  win->Logs().SetFolder(logFolder.c_str());
  win->LogRecord().saveOutput = 1;
  win->LogRecord().saveInput = 1;
  win->LinkRecord().initialMode = 0;
  win->SetSplitRatio(100);
  win->Engine().receive.WriteLine("SAVED REPLY", 0, 1, 0);
  win->InputPane()->AppendLine("TYPED;");
  std::string name = Name(win);
  const int targetType = win->TargetType();
  std::string daily = folder + "\\named-daily.log";
  ASSERT_EQ(1, win->Logs().OpenDaily(daily.c_str()));
  SendMessageA(win->Handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return frame->GetChannel(number) == nullptr; }, 60000));

  std::string output = logFolder + "\\" + name + "_output.log";
  EXPECT_NE(std::string::npos, ReadFileBytes(output).find("SAVED REPLY"));
  EXPECT_NE(std::string::npos, ReadFileBytes(logFolder + "\\" + name + "_input.log").find("TYPED;"));
  char last[MAX_PATH] = "";
  ASSERT_TRUE(GetLastOutputLog((unsigned)number, last));
  EXPECT_EQ(output, last);
  ChannelPlacement placement;
  placement.Load((unsigned)number);
  EXPECT_EQ(100, placement.values0[5]);
  const char* identifier = nullptr;
  const char* recordedName = nullptr;
  BYTE* record = GetChannelDesktopRecord((unsigned)number, &identifier, &recordedName, nullptr);
  ASSERT_TRUE(record) << "Reopen channel windows is on by default";
  EXPECT_EQ(name, recordedName);
  EXPECT_STRCASEEQ(path.c_str(), ((ChannelDesktopRecord*)record)->file);
  EXPECT_EQ(targetType, ((ChannelDesktopRecord*)record)->targetType);
  char* identity = GetChannelIdText(path.c_str());
  ASSERT_TRUE(identity);
  EXPECT_STREQ(identity, identifier);
  free(identity);
  delete[] record;

  // Opened again: its number, its records and its panes' last logs.
  TIOWin* again = Open(path);
  ASSERT_TRUE(again);
  EXPECT_EQ(number, again->Number());
  EXPECT_EQ(1, again->LogRecord().saveOutput);
  EXPECT_EQ(0, again->LinkRecord().initialMode);
  EXPECT_EQ(100, again->SplitRatio());
  EXPECT_TRUE(HasLine(again->OutputPane(), "SAVED REPLY"));
  EXPECT_TRUE(HasLine(again->InputPane(), "TYPED;"));
  EXPECT_FALSE(again->Logs().HasDaily()) << "the named daily log was closed with the window";
  again->Destroy();
  PumpPending();

  // Under a number whose record is another channel's the panes start
  // empty: the logs under the number are not its own.
  StoreChannelDesktopRecord((unsigned)number, "OTHER", 0, 0, "", "other-id", 9);
  ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, (unsigned)number, TIOWin::OpenNoConnect));
  TIOWin* stranger = frame->GetChannel((unsigned)number);
  ASSERT_TRUE(stranger);
  EXPECT_FALSE(HasLine(stranger->OutputPane(), "SAVED REPLY"));
  EXPECT_FALSE(HasLine(stranger->InputPane(), "TYPED;"));
  stranger->Destroy();
  PumpPending();

  // Without "Reopen channel windows" no record is written.
  DeleteChannelDesktopRecord((unsigned)number);
  DesktopOptions options;
  options.Load();
  options.ReopenChnl = 0;
  options.Save();
  TIOWin* quiet = Open(path);
  ASSERT_TRUE(quiet);
  int quietNumber = quiet->Number();
  quiet->Destroy();
  PumpPending();
  EXPECT_FALSE(frame->HasChannelDesktopRecord((unsigned)quietNumber));
}

// ------------------------------------------------- the operator's session

// Open a channel from the frame, log in, send, change the send mode and the
// daily log in the sheet, lock and unlock, close, end the program and start
// it again: the channel comes back under its number from the recent
// channels with its settings, and its daily log holds the session.
TEST_F(ChanStateTest, AnOperatorsSessionComesBackAfterTheProgramStartsAgain) {
  Setup s;
  s.login = true;
  std::string path = ChannelFile("operator.chn", "OPERATOR", s);
  ASSERT_TRUE(frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect));
  TIOWin* win = frame->GetChannel(0);
  ASSERT_TRUE(win);
  const unsigned number = (unsigned)win->Number();
  int clients = Emulator->ClientCount();
  ASSERT_EQ(1, win->Ports().OpenPort(nullptr, TIOWin::OpenAsync));
  ASSERT_TRUE(ReadUntil(win, [&] { return win->Comm().CommState() == 2 && win->Ports().LoggedIn(); }));
  ASSERT_TRUE(Emulator->WaitFor([&] { return Emulator->ClientCount() > clients; }, 60000));
  const int client = Emulator->ClientCount();
  ASSERT_TRUE(Emulator->WaitFor([&] { return Emulator->Client(client).loggedIn; }, 60000));

  auto pane = [&] {
    std::string text;
    for (const std::string& line : PaneTexts(win->OutputPane())) text += line + "|";
    return text;
  };
  // The exchange's prompt after the login reaches the channel, which then
  // sends what the operator gives it.
  EXPECT_TRUE(ReadUntil(win, [&] { return win->promptState == 2; }, 30000))
      << "the prompt that ended the login; the pane: " << pane();
  auto sendAndWait = [&](const char* command, const char* reply) {
    win->Engine().send.SendCommand(command, 4, 1, 0);
    EXPECT_TRUE(ReadUntil(win, [&] { return HasLine(win->OutputPane(), reply); }, 30000))
        << command << "; the pane: " << pane() << "; the exchange had: " << Emulator->Client(client).commands.size();
  };
  sendAndWait("ALLIP;", "NO ALARMS");
  EXPECT_FALSE(win->Logs().HasDaily());

  // The sheet: TTY as the send mode, the daily log on.
  {
    TSheetDriver driver([&](HWND sheet) {
      HWND mode = TSheetDriver::Page(sheet, {IDC_MODE_TTY, IDC_MODE_BUFFERED});
      HWND log = TSheetDriver::Page(sheet, {IDC_LOG_DAILY, IDC_LOG_RAW, IDC_LOG_NODE_PREFIX});
      if (mode) CheckRadioButton(mode, IDC_MODE_TTY, IDC_MODE_BUFFERED, IDC_MODE_TTY);
      if (log) CheckDlgButton(log, IDC_LOG_DAILY, BST_CHECKED);
      PostMessageA(sheet, WM_COMMAND, kSheetOk, 0);
    });
    EXPECT_EQ(1, frame->DispatchCommand(CmChannelProps, 0));
  }
  EXPECT_EQ(0, win->LinkRecord().initialMode);
  ASSERT_TRUE(win->Logs().HasDaily()) << "opened after the sheet";
  std::string dailyLog = win->Logs().DailyName();
  sendAndWait("EXEX;", "EXECUTED");

  // Locked and unlocked from the frame.
  {
    DialogAnswerer lock({{IDOK, "", {{IDC_LOCK_USER, "op"}}, {{IDC_LOCK_CURRENT, true}, {IDC_LOCK_ALL, false}}}});
    EXPECT_EQ(1, frame->DispatchCommand(CmLockChannel, 0));
  }
  EXPECT_TRUE(win->IsLocked());
  {
    DialogAnswerer unlock({{IDOK, "", {}, {}}});
    EXPECT_EQ(1, frame->DispatchCommand(CmLockChannel, 0));
  }
  EXPECT_FALSE(win->IsLocked());

  // Closed from the frame, then the program ends.
  {
    DialogAnswerer yes({}, IDYES);
    frame->DispatchCommand(CmCloseChannel, 0);
    ASSERT_TRUE(PumpUntil([&] { return frame->GetChannel(number) == nullptr; }, 90000));
  }
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dailyLog.c_str())) << dailyLog;
  std::string written = ReadFileBytes(dailyLog);
  EXPECT_NE(std::string::npos, written.find("EXECUTED\n")) << written;
  EXPECT_EQ(std::string::npos, written.find("NO ALARMS")) << "the daily log began after the sheet";
  // Started again from the files it wrote.
  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(nullptr, frame->GetChannel(number)) << "closed before the end: not reopened at the start";
  EXPECT_TRUE(frame->HasChannelDesktopRecord(number));
  // The recent channels list it (the File menu shows that list).
  std::string base = path.substr(path.find_last_of('\\') + 1);
  bool listed = false;
  if (TMRUChannelList* recent = frame->mruChannels)
    for (int n = 1; n <= recent->Count(); ++n)
      if (const char* text = recent->Get(n)) listed = listed || std::string(text).find(base) != std::string::npos;
  EXPECT_TRUE(listed) << "the recent channels list " << base;

  SYSTEMTIME dayBefore = Today();
  frame->DispatchCommand(CmReopenFirst + number - 1, 0);
  SYSTEMTIME dayAfter = Today();
  TIOWin* back = frame->GetChannel(number);
  ASSERT_TRUE(back) << "reopened under its number";
  char file[MAX_PATH] = "";
  Nc.GetChannelProp(back->NcChannel(), &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file, sizeof file - 1);
  EXPECT_STRCASEEQ(path.c_str(), file);
  EXPECT_EQ(0, back->LinkRecord().initialMode) << "TTY kept";
  EXPECT_EQ(0, back->SendMode()) << "the channel starts in TTY mode";
  EXPECT_EQ(1, back->Records().extra.dailyLog);
  EXPECT_TRUE(back->Logs().HasDaily()) << "the daily log opens with the window";
  std::string opened = back->Logs().DailyName();
  EXPECT_EQ(DailyNameAround(opened, daily, dayBefore, dayAfter, (int)number, Name(back)), opened);
  EXPECT_FALSE(back->IsLocked());
}

}  // namespace
