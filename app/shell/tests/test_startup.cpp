// Start-up of the terminal program in-process: the installation check, the
// single-instance rule, the automation switches, the settings files named
// by the command line, and the main frame's construction and end.
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apptest.h"
#include "barwin.h"
#include "calcdlg.h"
#include "cfwin.h"
#include "comserver.h"
#include "desktoprec.h"
#include "frametest.h"
#include "install.h"
#include "partfakes.h"
#include "lazyimports.h"
#include "myapp.h"
#include "pxapp.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_wait.h"
#include "pxutil.h"
#include "quiskwin.h"
#include "regset.h"
#include "regutil.h"
#include "setfiles.h"
#include "statwin.h"
#include "tools.h"
#include "startup.h"

namespace {

std::string Sub(const char* sub) { return std::string(QV_PRODUCT_KEY) + "\\" + sub; }

std::string Value(HKEY root, const std::string& key, const char* name = nullptr) {
  char text[2048];
  if (!RegReadValue(root, key.c_str(), name, text, sizeof text)) return "(absent)";
  return text;
}

std::string ProgramPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Takes turns with the other registry tests and starts and ends without the
// program's keys; the installation check moves the current directory, so
// that comes back too.
bool Touch(const std::string& path) { return WriteBytes(path, "x"); }

}  // namespace

TEST(MultipleInstances, OnlyTheSubkeysDefaultValueOneAllowsSeveral) {
  TCleanInstall clean;
  struct Case {
    const char* name;
    const char* defaultValue;  // null: no default value in the subkey
    const char* namedValue;    // null: no value named MultipleInstances in the version key
    bool subkey;
    int expected;
  } cases[] = {
      {"no key", nullptr, nullptr, false, 0},
      {"default 1", "1", nullptr, true, 1},
      {"default 0", "0", nullptr, true, 0},
      {"default yes", "yes", nullptr, true, 0},
      {"default 1 and blank", "1 ", nullptr, true, 0},
      {"empty subkey", nullptr, nullptr, true, 0},
      {"named value 1", nullptr, "1", false, 0},
  };
  for (const Case& c : cases) {
    TCleanInstall::Clean();
    if (c.subkey) RegEnsureKey(HKEY_CURRENT_USER, Sub("MultipleInstances").c_str());
    if (c.defaultValue)
      RegWriteValue(HKEY_CURRENT_USER, Sub("MultipleInstances").c_str(), nullptr, c.defaultValue, REG_SZ);
    if (c.namedValue) RegWriteValue(HKEY_CURRENT_USER, QV_PRODUCT_KEY, "MultipleInstances", c.namedValue, REG_SZ);
    EXPECT_EQ(c.expected, MultipleInstancesAllowed()) << c.name;
  }
}

TEST(Installation, FirstStartRegistersFileTypesAndProductKeysAndReadsNoSettings) {
  TCleanInstall clean;
  for (const char* key : {".chn", "chnfile", ".msg", "msgfile", ".qvm", "qvmfile"})
    SHDeleteKeyA(HKEY_CLASSES_ROOT, key);
  // Settings a first start must not read: the machine's channel limit.
  RegWriteValue(HKEY_LOCAL_MACHINE, Sub("MaxChannels").c_str(), nullptr, "20", REG_SZ);
  RegWriteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvalis\\formdeck", "PcmPath", "C:\\pcm", REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\formdeck", "JreHome", "C:\\mine", REG_SZ);
  RegWriteValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Norvalis\\formdeck", "JreHome", "C:\\machine", REG_SZ);

  ASSERT_EQ(1, CheckIfInstalled());
  EXPECT_EQ(50u, GetMaxChannelCount());
  EXPECT_EQ(10, GetReadTimerPeriod());
  struct Row {
    const char* ext;
    const char* description;
    int icon;
  } rows[] = {{"chn", "Channel file", 48}, {"msg", "Message file", 49}, {"qvm", "qvm", 50}};
  for (const Row& row : rows) {
    char description[64] = "";
    EXPECT_TRUE(FileTypeRegistered(row.ext, description, sizeof description)) << row.ext;
    EXPECT_STREQ(row.description, description) << row.ext;
    std::string type = std::string(row.ext) + "file";
    EXPECT_EQ(ProgramPath() + ",-" + std::to_string(row.icon), Value(HKEY_CLASSES_ROOT, type + "\\DefaultIcon"))
        << row.ext;
    EXPECT_EQ(ProgramPath() + " \"%1\"", Value(HKEY_CLASSES_ROOT, type + "\\Shell\\Open\\command")) << row.ext;
  }
  EXPECT_EQ(QV_PRODUCT_ID, Value(HKEY_CURRENT_USER, QV_PRODUCT_KEY));
  EXPECT_EQ(ProgramPath(), Value(HKEY_CURRENT_USER, Sub("AppPaths")));
  char current[MAX_PATH];
  GetCurrentDirectoryA(sizeof current, current);
  EXPECT_STREQ(GetUserDataDir(), current);

  ASSERT_EQ(1, InitProductKeys());
  EXPECT_EQ("7.2", Value(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc"));
  EXPECT_EQ("7.2", Value(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc\\CurrentVersion"));
  EXPECT_EQ(ProgramPath(), Value(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc\\CurrentVersion\\AppPaths"));
  EXPECT_EQ("C:\\pcm", Value(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\formdeck", "PcmPath"));
  EXPECT_EQ("C:\\mine", Value(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\formdeck", "JreHome"));
}

TEST(Installation, LaterStartsReadTheSettingsWithinBounds) {
  TCleanInstall clean;
  struct Case {
    const char* readTimer;    // null: no ReadTimer key
    const char* maxChannels;  // null: none
    int expectedTimer;
    unsigned expectedChannels;
  } cases[] = {
      {"25", "250", 25, 100}, {nullptr, nullptr, 10, 50}, {"abc", "0", 10, 50},   {"-5", "30", 10, 30},
      {"0", "100", 10, 100},  {"25 30", "8", 10, 50},     {" 40 ", "99", 40, 99},
  };
  for (const Case& c : cases) {
    TCleanInstall::Clean();
    RegEnsureKey(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
    if (c.readTimer) RegWriteValue(HKEY_CURRENT_USER, Sub("ReadTimer").c_str(), nullptr, c.readTimer, REG_SZ);
    if (c.maxChannels) WriteMaxChannels((unsigned)atoi(c.maxChannels), 0);
    CheckIfInstalled();
    EXPECT_EQ(c.expectedTimer, GetReadTimerPeriod()) << (c.readTimer ? c.readTimer : "(none)");
    EXPECT_EQ(c.expectedChannels, GetMaxChannelCount()) << (c.maxChannels ? c.maxChannels : "(none)");
  }
  // The bounds themselves, for values the registry path does not produce.
  EXPECT_EQ(50u, BoundChannelLimit(0));
  EXPECT_EQ(100u, BoundChannelLimit(0xFFFFFFFFu));
  EXPECT_EQ(10, ParseReadTimer("-1", 10));
  EXPECT_EQ(10, ParseReadTimer("", 10));
}

TEST(Installation, EnableSwitchesAreOffOnlyForAStoredZero) {
  TCleanInstall clean;
  struct Case {
    const char* name;
    int stored;  // -1: no value
    int off;
  } cases[] = {{"SplashScreen", 0, 1}, {"SplashScreen", 1, 0}, {"SplashScreen", -1, 0},
               {"PhoneBook", 0, 1},    {"FormDeck", 0, 1},     {"OLE Automation", 0, 1}};
  for (const Case& c : cases) {
    TCleanInstall::Clean();
    RegEnsureKey(HKEY_CURRENT_USER, Sub("Enable").c_str());
    if (c.stored >= 0)
      RegWriteValue(HKEY_CURRENT_USER, Sub("Enable").c_str(), c.name, std::to_string(c.stored).c_str(), REG_DWORD);
    CheckIfInstalled();
    const TInstallSettings& s = GetInstallSettings();
    int off = !strcmp(c.name, "SplashScreen") ? s.splashOff
              : !strcmp(c.name, "PhoneBook")  ? s.phoneBookOff
              : !strcmp(c.name, "FormDeck")   ? s.formDeckOff
                                              : s.automationOff;
    EXPECT_EQ(c.off, off) << c.name << " " << c.stored;
  }
}

TEST(Installation, AnOldAppPathKeepsItsArgumentsInLowerCase) {
  TCleanInstall clean;
  struct Case {
    const char* old;
    std::string expected;
  } cases[] = {
      {"\"C:\\Old Place\\TELLARC.EXE\" /S=X.SYS /D", "\"" + ProgramPath() + "\" /s=x.sys /d"},
      {"C:\\Old\\Tellarc.exe /B", ProgramPath() + " /b"},
      {"C:\\Other\\program.exe /B", ProgramPath()},
  };
  for (const Case& c : cases) {
    RegWriteValue(HKEY_CURRENT_USER, Sub("AppPaths").c_str(), nullptr, c.old, REG_SZ);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, Sub("AppPaths").c_str(), 0, KEY_ALL_ACCESS, &key));
    SetAppPathValue(ProgramPath().c_str(), key);
    RegCloseKey(key);
    EXPECT_EQ(c.expected, Value(HKEY_CURRENT_USER, Sub("AppPaths"))) << c.old;
  }
}

TEST(ComSwitches, RegistrationSwitchesEndTheStartAndEmbeddingIsRemoved) {
  TCleanInstall clean;
  struct Case {
    const char* line;
    int result;
    int registrations;    // RegisterComServer(1) calls
    int unregistrations;  // RegisterComServer(0) calls
    int automation;
    const char* after;
  } cases[] = {
      {"tellarc.exe /RegServer", 0, 1, 0, 0, "tellarc.exe /RegServer"},
      {"tellarc.exe -unregserver", 0, 0, 1, 0, "tellarc.exe -unregserver"},
      {"tellarc.exe /Embedding", 1, 1, 0, 1, "tellarc.exe "},
      {"tellarc.exe /Embedding /S=c:\\x.sys", 1, 1, 0, 1, "tellarc.exe  /S=c:\\x.sys"},
      {"tellarc.exe /S=c:\\x.sys", 1, 1, 0, 0, "tellarc.exe /S=c:\\x.sys"},
      {"tellarc.exe /S=c:\\a-b/regserver", 0, 1, 0, 0, "tellarc.exe /S=c:\\a-b/regserver"},
  };
  for (const Case& c : cases) {
    InitComServer(nullptr);
    // Each start finds no registration: a start writes one only where it
    // is missing.
    RegisterComServer(0);
    StartedByAutomation = 0;
    ComRegistrations = ComUnregistrations = 0;
    char line[256];
    strcpy(line, c.line);
    EXPECT_EQ(c.result, ParseComSwitches(line)) << c.line;
    EXPECT_EQ(c.registrations, ComRegistrations) << c.line;
    EXPECT_EQ(c.unregistrations, ComUnregistrations) << c.line;
    EXPECT_EQ(c.automation, StartedByAutomation) << c.line;
    EXPECT_STREQ(c.after, line) << c.line;
    if (c.result) UninitComServer();
  }
  // Registration writes the local server; the switch removes it again.
  char line[64] = "tellarc.exe /RegServer";
  InitComServer(nullptr);
  ParseComSwitches(line);
  const std::string server = "Software\\Classes\\CLSID\\{417DAD90-DCFA-11D2-836D-0008C7826433}\\LocalServer32";
  EXPECT_EQ("\"" + ProgramPath() + "\"", Value(HKEY_CURRENT_USER, server));
  strcpy(line, "tellarc.exe -unregserver");
  InitComServer(nullptr);
  ParseComSwitches(line);
  EXPECT_EQ("(absent)", Value(HKEY_CURRENT_USER, server));
  // A start that finds this program's registration in place writes none.
  strcpy(line, "tellarc.exe /RegServer");
  InitComServer(nullptr);
  ParseComSwitches(line);
  for (const char* start : {"tellarc.exe /S=c:\\x.sys", "tellarc.exe /Embedding"}) {
    ComRegistrations = 0;
    strcpy(line, start);
    InitComServer(nullptr);
    EXPECT_EQ(1, ParseComSwitches(line)) << start;
    EXPECT_EQ(0, ComRegistrations) << start;
    EXPECT_EQ("\"" + ProgramPath() + "\"", Value(HKEY_CURRENT_USER, server)) << start;
    UninitComServer();
  }
  StartedByAutomation = 0;
}

TEST(SettingsFiles, SystemSwitchNamingADirectoryOrMissing) {
  TCleanInstall clean;
  std::string folder = NewTestFolder("sysdir");
  std::string sysPath = NewTestFolder("syspath");
  ASSERT_TRUE(WriteSysPath(sysPath.c_str(), 0));
  ASSERT_TRUE(Touch(folder + "\\tellarc.sys"));
  struct Case {
    std::string line;
    std::string expected;
    int fromSwitch;
  } cases[] = {
      {"tellarc.exe /S=" + folder, folder + "\\tellarc.sys", 1},
      {"tellarc.exe /S=" + folder + "\\tellarc.sys", folder + "\\tellarc.sys", 1},
      {"tellarc.exe /S=" + folder + "\\missing", sysPath + "\\tellarc.sys", 0},
      {"tellarc.exe", sysPath + "\\tellarc.sys", 0},
  };
  for (const Case& c : cases) {
    NameSettingsFiles(c.line.c_str());
    EXPECT_STREQ(c.expected.c_str(), SystemFileName) << c.line;
    EXPECT_EQ(c.fromSwitch, SystemFileFromSwitch(c.line.c_str())) << c.line;
  }
}

TEST(FindExistingFile, RelativeToTheChannelDirectory) {
  TChannelFolder channels;
  std::string sub = channels.folder + "\\sub";
  CreateDirectoryA(sub.c_str(), nullptr);
  ASSERT_TRUE(Touch(channels.folder + "\\top.chn"));
  ASSERT_TRUE(Touch(sub + "\\deep.chn"));
  std::string outside = NewTestFolder("outside") + "\\here.chn";
  ASSERT_TRUE(Touch(outside));
  struct Case {
    std::string path;
    int size;
    int result;
    std::string expected;  // the buffer afterwards
  } cases[] = {
      {"", 260, 0, ""},
      {outside, 260, 1, outside},
      {"Q:\\missing\\top.chn", 260, 0, "Q:\\missing\\top.chn"},
      {"\\top.chn", 260, 1, channels.folder + "\\top.chn"},
      {"\\sub\\deep.chn", 260, 1, sub + "\\deep.chn"},
      {"\\\\top.chn", 260, 1, channels.folder + "\\top.chn"},
      {"sub\\deep.chn", 260, 1, channels.folder + "\\sub\\deep.chn"},
      {"top.chn", 260, 1, channels.folder + "\\top.chn"},
      {"deep.chn", 260, 0, "deep.chn"},
      {"nothing.chn", 260, 0, "nothing.chn"},
      {"top.chn", 10, 0, "top.chn"},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH];
    strcpy(buffer, c.path.c_str());
    EXPECT_EQ(c.result, FindExistingFile(buffer, c.size)) << c.path;
    EXPECT_STREQ(c.expected.c_str(), buffer) << c.path;
  }
}

// ------------------------------------------------------------- main frame

namespace {

class TStartApp final : public TApp {
 public:
  TStartApp() : TApp(GetModuleHandleA(nullptr), TheWndProc) {}
  void Start() override {}
};

// The plug-in notifications as the automation clients hear them.
// Activation notices (14, 15) follow whichever program has the desktop's
// focus, not the start-up: they are left out.
std::vector<int> PluginCodes() {
  std::vector<int> codes;
  for (int code : TestParts().notified)
    if (code != 14 && code != 15) codes.push_back(code);
  return codes;
}
int ShiftHeld = 0;
int TestShift() { return ShiftHeld; }

std::string ReadFile(const std::string& path) {
  std::string text;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return "(none)";
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  fclose(file);
  return text;
}

// A frame test owns its files, the program's keys and the frame window.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clean = new TCleanInstall;
    folder = NewTestFolder("frame");
    strcpy(DesktopFileName, (folder + "\\tellarc.dsk").c_str());
    strcpy(SystemFileName, (folder + "\\tellarc.sys").c_str());
    TFreshLists::Drop();
    DesktopList = new TPropList("DSK", QV_LIST_VERSION);
    SystemList = new TPropList("SYS", QV_LIST_VERSION);
    // A desktop of the current format: a new one opens the channel browser.
    LONG version = QV_DESKTOP_VERSION;
    DesktopList->Set(&GUID_QV_DESKTOP_VERSION, 0, &version, sizeof version);
    app = new TStartApp;
    TestParts().Clear();
    ShiftHeld = 0;
    StartedByAutomation = 0;
  }
  void TearDown() override {
    if (frame && frame->Handle()) DestroyWindow(frame->Handle());
    else delete frame;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    TestParts().Clear();
    StartedByAutomation = 0;
    TFreshLists::Drop();
    delete app;
    delete clean;
  }
  TQuiskWin* Make() {
    frame = CreateMainFrame(TestParts().Parts());
    frame->SetShiftKey(TestShift);
    app->SetMainWin(frame);
    return frame;
  }
  TCleanInstall* clean = nullptr;
  TStartApp* app = nullptr;
  TQuiskWin* frame = nullptr;
  std::string folder;
};

}  // namespace

TEST_F(FrameTest, DeferredConstructionStartsTimersAndTheStartupCommandShowsTheFrame) {
  RegEnsureKey(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
  RegWriteValue(HKEY_CURRENT_USER, Sub("ReadTimer").c_str(), nullptr, "25", REG_SZ);
  WriteMaxChannels(250, 0);
  CheckIfInstalled();
  // What the frame had built when each part was called.
  struct TStep {
    std::string call;
    bool statusBar;
    int comm, startup;
  };
  std::vector<TStep> steps;
  TestParts().onCall = [&](const std::string& call) {
    steps.push_back({call, frame->statusBar != nullptr, frame->commStarted, frame->StartupFlag()});
  };
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 2));
  TestParts().onCall = nullptr;
  EXPECT_EQ(100u, frame->ChannelLimit());
  EXPECT_EQ(2, frame->PhoneBookMode());
  EXPECT_EQ(1, frame->StartupFlag());
  EXPECT_FALSE(IsWindowVisible(frame->Handle()));
  char name[64];
  GetClassNameA(frame->Handle(), name, sizeof name);
  EXPECT_STREQ(QV_FRAME_CLASS, name);
  // The parts come in the order of the construction: the status bar
  // after the syntax worker, the phone book after the communication start,
  // the DDE service last, before the start-up command.
  std::vector<std::string> calls;
  for (const TStep& step : steps) calls.push_back(step.call);
  EXPECT_EQ((std::vector<std::string>{"CreateJobList", "LoadCommandForms", "StartSyntaxWorker", "PhoneBookStartUp 2",
                                      "StartDde"}),
            calls);
  ASSERT_EQ(5u, steps.size());
  EXPECT_FALSE(steps[2].statusBar);
  EXPECT_EQ(0, steps[2].comm);
  EXPECT_TRUE(steps[3].statusBar);
  EXPECT_EQ(2, steps[3].comm) << "naming module and login engine started";
  EXPECT_EQ(1, steps[4].startup);

  EXPECT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0; }, 60000));
  EXPECT_TRUE(IsWindowVisible(frame->Handle()));
  // Shown, the frame gets its size, which the plug-ins hear before start-up
  // done; so they hear the active window become the channel kind (none came
  // back) and then the file view pane the desktop shows.
  EXPECT_EQ((std::vector<int>{18, 9, 29, 1}), PluginCodes());
  EXPECT_TRUE(PumpUntil(
      [&] {
        return frame->TimerTicks(TQuiskWin::TimerRead) > 0 && frame->TimerTicks(TQuiskWin::TimerSecond) > 0 &&
               frame->TimerTicks(TQuiskWin::TimerQuarter) > 0;
      },
      60000));
}

TEST_F(FrameTest, AnAutomationStartKeepsTheFrameHiddenAndAZeroChannelLimitIsBounded) {
  RegEnsureKey(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
  CheckIfInstalled();
  StartedByAutomation = 1;
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0));
  EXPECT_EQ(50u, frame->ChannelLimit());
  EXPECT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0; }, 60000));
  EXPECT_FALSE(IsWindowVisible(frame->Handle()));
  EXPECT_EQ((std::vector<int>{9, 29, 1}), PluginCodes());
}

namespace {

// Where the frame's parts stand, in the frame's client coordinates: the
// status bar, the button bar (empty when hidden), the file view pane, the
// channels' MDI client and each shown band's tool bar.
struct TFrameLayout {
  RECT client, status, bar, files, mdi;
  std::vector<RECT> bands;
};

RECT ChildRect(HWND child, HWND frame) {
  RECT r = {0, 0, 0, 0};
  if (!child || !IsWindowVisible(child)) return r;
  GetWindowRect(child, &r);
  MapWindowPoints(nullptr, frame, (POINT*)&r, 2);
  return r;
}

TFrameLayout FrameLayout(TQuiskWin* frame) {
  TFrameLayout layout;
  HWND wnd = frame->Handle();
  GetClientRect(wnd, &layout.client);
  layout.status = ChildRect(frame->statusBar ? frame->statusBar->Handle() : nullptr, wnd);
  layout.bar = ChildRect(frame->barWnd, wnd);
  layout.files = ChildRect(frame->fileViewWnd, wnd);
  layout.mdi = ChildRect(frame->ClientHandle(), wnd);
  for (int b = 0; ButtonBars && b < ButtonBars->BandCount(); ++b)
    if (TToolBar2* tools = ButtonBars->Band(b)->bar)
      if (IsWindowVisible(tools->Handle())) layout.bands.push_back(ChildRect(tools->Handle(), wnd));
  return layout;
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The places the frame's layout gives its parts at its size: the status bar
// along the bottom, the bar across the top (or above the status bar) at its
// own height with a gap to the channels, the file view pane beside the
// channels, the channels in between, the bands across the bar.
void ExpectLaidOut(const TFrameLayout& l, int statusHeight, int barPos, bool barShown) {
  EXPECT_EQ(l.client.bottom, l.status.bottom) << Text(l.status);
  EXPECT_EQ(statusHeight, l.status.bottom - l.status.top) << Text(l.status);
  EXPECT_EQ(0, l.status.left);
  EXPECT_EQ(l.client.right, l.mdi.right) << Text(l.mdi);
  if (IsRectEmpty(&l.files)) {
    EXPECT_EQ(0, l.mdi.left) << Text(l.mdi);
  } else {
    EXPECT_EQ(0, l.files.left) << Text(l.files);
    EXPECT_EQ(l.files.right + 8, l.mdi.left) << Text(l.files) << " " << Text(l.mdi);
    EXPECT_EQ(l.mdi.top, l.files.top) << Text(l.files);
    EXPECT_EQ(l.mdi.bottom, l.files.bottom) << Text(l.files);
  }
  if (!barShown) {
    EXPECT_TRUE(IsRectEmpty(&l.bar)) << Text(l.bar);
    EXPECT_EQ(0, l.mdi.top);
    EXPECT_EQ(l.status.top, l.mdi.bottom);
    return;
  }
  const int h = l.bar.bottom - l.bar.top;
  EXPECT_GT(h, 0);
  EXPECT_EQ(0, l.bar.left);
  EXPECT_EQ(l.client.right, l.bar.right) << Text(l.bar);
  if (barPos == 2) {
    EXPECT_EQ(0, l.mdi.top);
    EXPECT_EQ(l.status.top - h - 6, l.mdi.bottom) << Text(l.mdi);
    EXPECT_EQ(l.mdi.bottom + 2, l.bar.top) << Text(l.bar);
  } else {
    EXPECT_EQ(0, l.bar.top);
    EXPECT_EQ(h + 6, l.mdi.top) << Text(l.mdi);
    EXPECT_EQ(l.status.top, l.mdi.bottom);
  }
  EXPECT_FALSE(l.bands.empty());
  // A band is never narrower than its tools: in a narrow frame it runs
  // past the bar's end.
  for (const RECT& band : l.bands) {
    EXPECT_GE(band.left, l.bar.left) << Text(band);
    EXPECT_GE(band.top, l.bar.top) << Text(band);
    EXPECT_LE(band.bottom, l.bar.bottom) << Text(band) << " in " << Text(l.bar);
  }
  // The last band of a row reaches across the bar, as wide as the frame.
  int right = 0;
  for (const RECT& band : l.bands) right = std::max(right, (int)band.right);
  EXPECT_GT(right, l.bar.right - 16) << "bands laid out at the bar's width " << Text(l.bar);
}

void ExpectSameLayout(const TFrameLayout& a, const TFrameLayout& b) {
  EXPECT_TRUE(EqualRect(&a.client, &b.client)) << Text(a.client) << " / " << Text(b.client);
  EXPECT_TRUE(EqualRect(&a.status, &b.status)) << Text(a.status) << " / " << Text(b.status);
  EXPECT_TRUE(EqualRect(&a.bar, &b.bar)) << Text(a.bar) << " / " << Text(b.bar);
  EXPECT_TRUE(EqualRect(&a.files, &b.files)) << Text(a.files) << " / " << Text(b.files);
  EXPECT_TRUE(EqualRect(&a.mdi, &b.mdi)) << Text(a.mdi) << " / " << Text(b.mdi);
  ASSERT_EQ(a.bands.size(), b.bands.size());
  for (size_t i = 0; i < a.bands.size(); ++i)
    EXPECT_TRUE(EqualRect(&a.bands[i], &b.bands[i])) << "band " << i << ": " << Text(a.bands[i]) << " / "
                                                      << Text(b.bands[i]);
}

}  // namespace

// The start places the bars, the status bar and the channels once, where
// the frame's layout puts them at its size; a later size change lays them
// out again, and the frame's old size gives the places the start gave.
TEST_F(FrameTest, TheStartPlacesTheBarsStatusBarAndChannelsWhereTheLayoutPutsThemAndAResizeLaysThemOut) {
  struct Case {
    const char* name;
    int barPos;
    bool bandsShown;
    int show;
  } cases[] = {
      {"bar on top", 0, true, SW_SHOWNORMAL},
      {"bar at the bottom", 2, true, SW_SHOWNORMAL},
      {"every band hidden", 0, false, SW_SHOWNORMAL},
      {"maximised frame", 0, true, SW_SHOWMAXIMIZED},
  };
  RegEnsureKey(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
  CheckIfInstalled();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (frame) {
      DestroyWindow(frame->Handle());
      frame = nullptr;
      PumpPending();
    }
    for (unsigned band = 0; TPropPlace::Desktop().Has(GUID_QV_BAND_RECORD, band); ++band) DeleteBandRecord(band);
    if (!c.bandsShown) {
      BarEnvironment env;
      std::vector<BandRecord> records = DefaultBandRecords(env);
      for (size_t i = 0; i < records.size(); ++i) {
        records[i].flags &= ~QV_BAND_SHOWN;
        WriteBandRecord((unsigned)i, records[i]);
      }
      LONG version = QV_BAND_LAYOUT_VERSION;
      TPropPlace::Desktop().Save(GUID_QV_BAND_RECORD, QV_BAND_VERSION_INDEX, &version, sizeof version);
    }
    Make()->SetBarLocation(c.barPos);
    ASSERT_EQ(1, frame->DeferredConstructor(c.show, 0));
    ASSERT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0; }, 60000));
    PumpPending();
    ASSERT_TRUE(IsWindowVisible(frame->Handle()));
    EXPECT_EQ(c.show == SW_SHOWMAXIMIZED, IsZoomed(frame->Handle()) != 0);
    ASSERT_TRUE(ButtonBars);
    const TFrameLayout started = FrameLayout(frame);
    ExpectLaidOut(started, frame->statusHeight, c.barPos, c.bandsShown);

    // Another size: every part follows it.
    if (c.show == SW_SHOWMAXIMIZED) {
      ShowWindow(frame->Handle(), SW_RESTORE);
      MoveWindow(frame->Handle(), 20, 20, 500, 400, TRUE);
    } else {
      RECT window;
      GetWindowRect(frame->Handle(), &window);
      MoveWindow(frame->Handle(), window.left, window.top, window.right - window.left - 150,
                 window.bottom - window.top - 60, TRUE);
    }
    PumpPending();
    const TFrameLayout resized = FrameLayout(frame);
    EXPECT_NE(started.client.right, resized.client.right);
    ExpectLaidOut(resized, frame->statusHeight, c.barPos, c.bandsShown);

    // Back at the start's size, each part is where the start put it.
    if (c.show == SW_SHOWMAXIMIZED) {
      ShowWindow(frame->Handle(), SW_MAXIMIZE);
    } else {
      RECT window;
      GetWindowRect(frame->Handle(), &window);
      MoveWindow(frame->Handle(), window.left, window.top, window.right - window.left + 150,
                 window.bottom - window.top + 60, TRUE);
    }
    PumpPending();
    ExpectSameLayout(started, FrameLayout(frame));
  }
}

TEST_F(FrameTest, TheSecondInstanceCommandLineIsStoredWhole) {
  CheckIfInstalled();
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0));
  std::string line = "\"C:\\prog\\tellarc.exe\" /S=c:\\x.sys host=\"a b\"";
  // Sent the way a second start sends it, from another thread of ours.
  ASSERT_EQ(1, HandOverCommandLine(line.c_str()));
  EXPECT_EQ(line, frame->SecondInstanceLine());
  // A count without the NUL still gives the text, and no more.
  COPYDATASTRUCT data = {QvCopyDataCommandLine, 3, (void*)"abcdef"};
  SendMessageA(frame->Handle(), WM_COPYDATA, 0, (LPARAM)&data);
  EXPECT_EQ("abc", frame->SecondInstanceLine());
}

TEST_F(FrameTest, ShiftWithCloseSavesTheSettingsAndStays) {
  CheckIfInstalled();
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0));
  DesktopList->Set(&GUID_QV_FRAME_PLACEMENT, 7, "desk", 5);
  SystemList->Set(&GUID_QV_FRAME_PLACEMENT, 7, "sys", 4);
  ShiftHeld = 1;
  SendMessageA(frame->Handle(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(IsWindow(frame->Handle()));
  TPropList desk("DSK", QV_LIST_VERSION), sys("SYS", QV_LIST_VERSION);
  ASSERT_TRUE(desk.Read(DesktopFileName, QV_OLDEST_VERSION));
  ASSERT_TRUE(sys.Read(SystemFileName, QV_OLDEST_VERSION));
  char text[8] = "";
  EXPECT_EQ(5u, desk.Get(&GUID_QV_FRAME_PLACEMENT, 7, text, sizeof text));
  EXPECT_STREQ("desk", text);
  EXPECT_EQ(4u, sys.Get(&GUID_QV_FRAME_PLACEMENT, 7, text, sizeof text));
  EXPECT_EQ(std::vector<int>{}, PluginCodes());

  // Without Shift the frame ends, tells the plug-ins and writes both files.
  ShiftHeld = 0;
  DeleteFileA(DesktopFileName);
  TestParts().notified.clear();
  HWND wnd = frame->Handle();
  SendMessageA(wnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(wnd));
  frame = nullptr;
  EXPECT_EQ(std::vector<int>{2}, PluginCodes());
  // Both files as a reader of the file format finds them.
  TPropFile desktop = TPropFile::Load(DesktopFileName), system = TPropFile::Load(SystemFileName);
  ASSERT_TRUE(desktop.valid) << desktop.why;
  ASSERT_TRUE(system.valid) << system.why;
  EXPECT_EQ("DSK", desktop.signature);
  EXPECT_EQ("SYS", system.signature);
  EXPECT_EQ(std::string("desk", 5), desktop.Value(GUID_QV_FRAME_PLACEMENT, 7));
  EXPECT_EQ(std::string("sys", 4), system.Value(GUID_QV_FRAME_PLACEMENT, 7));
}

TEST_F(FrameTest, EmergencySaveReplacesAFileOnlyWhenTheNewOneIsComplete) {
  Make();
  DesktopList->Set(&GUID_QV_FRAME_PLACEMENT, 3, "new", 4);
  // An old desktop file that cannot be replaced: the save fails and the old
  // file stays as it was.
  ASSERT_TRUE(WriteBytes(DesktopFileName, "old desktop"));
  SetFileAttributesA(DesktopFileName, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(0, frame->EmergencySave());
  EXPECT_EQ("old desktop", ReadFile(DesktopFileName));
  std::vector<std::string> left;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do
      if (strcmp(found.cFileName, ".") && strcmp(found.cFileName, "..")) left.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
  }
  EXPECT_EQ((std::vector<std::string>{"tellarc.dsk", "tellarc.sys"}), left) << "no half-written file is left";

  SetFileAttributesA(DesktopFileName, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(1, frame->EmergencySave());
  TPropList desk("DSK", QV_LIST_VERSION);
  ASSERT_TRUE(desk.Read(DesktopFileName, QV_OLDEST_VERSION));
  char text[8] = "";
  EXPECT_EQ(4u, desk.Get(&GUID_QV_FRAME_PLACEMENT, 3, text, sizeof text));
  EXPECT_STREQ("new", text);
}

TEST(CrashQuestion, IsAskedOnlyWhenSomebodyCanAnswer) {
  TStartApp app;
  HWND visible = CreateWindowA("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND hidden = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    const char* name;
    HWND frame;
    int automation;
    int ask;
  } cases[] = {{"no frame", nullptr, 0, 0},
               {"hidden frame", hidden, 0, 0},
               {"automation start", visible, 1, 0},
               {"visible frame", visible, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(c.ask, CanAskAfterException(c.frame, c.automation)) << c.name;
  DestroyWindow(visible);
  DestroyWindow(hidden);
  EXPECT_EQ(0, CanAskAfterException(visible, 0)) << "destroyed frame";
}

TEST(PhoneBook, ModeFromTheSwitches) {
  struct Case {
    const char* line;
    int mode;
  } cases[] = {{"tellarc.exe", 0}, {"tellarc.exe /P=book.pbk", 1}, {"tellarc.exe /P=book.pbk /E", 2},
               {"tellarc.exe /E", 0}};
  for (const Case& c : cases) EXPECT_EQ(c.mode, SelectPhonebookFile(c.line)) << c.line;
}

TEST_F(FrameTest, ASecondTellarcStartHandsOverItsWholeCommandLineAndEndsZero) {
  CheckIfInstalled();
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0));
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  strcpy(strrchr(program, '\\') + 1, "tellarc.exe");
  // Files the second start must not read are named, so a read would be a
  // failure to open them.
  std::string line = std::string("\"") + program + "\" /S=" + folder + "\\none.sys host=\"a b\" -selection";
  std::vector<char> writable(line.begin(), line.end());
  writable.push_back(0);
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process;
  ASSERT_TRUE(CreateProcessA(program, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                             &process));
  CloseHandle(process.hThread);
  DWORD code = STILL_ACTIVE;
  // The second start waits inside its send for this thread to take the text.
  bool ended = PumpUntil(
      [&] {
        GetExitCodeProcess(process.hProcess, &code);
        return code != STILL_ACTIVE && !frame->LastSecondInstanceLine().empty();
      },
      120000);
  if (!ended) TerminateProcess(process.hProcess, 99);
  CloseHandle(process.hProcess);
  ASSERT_TRUE(ended);
  EXPECT_EQ(0u, code);
  EXPECT_EQ(line, frame->LastSecondInstanceLine());
  EXPECT_EQ("", frame->SecondInstanceLine()) << "the copy is used once";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\none.sys").c_str()));
}

namespace {

// A class-library window that records the mouse-leave notices it gets.
class TLeaveWin : public TWin {
 public:
  TLeaveWin() : TWin("QvLeaveTest", nullptr, 0) { wca.style = WS_POPUP; }
  int Other(TMsg& msg) override {
    if (msg.message != QV_WM_MOUSELEFT) return 0;
    notices.push_back({(HWND)msg.wParam, msg.lParam});
    return 1;
  }
  std::vector<std::pair<HWND, LPARAM>> notices;
};

}  // namespace

TEST(MouseHook, TheWindowTheMouseLeftIsToldOnceAndADestroyedOneNobody) {
  TStartApp app;
  ResetMouseLeftState();
  TLeaveWin* a = new TLeaveWin;
  ASSERT_TRUE(a->Create());
  TLeaveWin* c = new TLeaveWin;
  ASSERT_TRUE(c->Create());
  HWND plain = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  const LPARAM point = (20 << 16) | 10;

  NotifyMouseLeft(a->Handle(), point);
  NotifyMouseLeft(a->Handle(), point);
  EXPECT_TRUE(a->notices.empty()) << "still over the same window";
  NotifyMouseLeft(plain, point);
  ASSERT_EQ(1u, a->notices.size());
  EXPECT_EQ(plain, a->notices[0].first);
  EXPECT_EQ(point, a->notices[0].second);
  // A window without a class-library object is told nothing.
  NotifyMouseLeft(c->Handle(), point);
  EXPECT_EQ(1u, a->notices.size());

  // The mouse leaves a window that has gone: nobody is told, and the new
  // window is not remembered on that call.
  HWND gone = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  NotifyMouseLeft(gone, point);
  EXPECT_EQ(1u, c->notices.size());
  DestroyWindow(gone);
  size_t before = a->notices.size();
  NotifyMouseLeft(a->Handle(), point);
  NotifyMouseLeft(plain, point);
  EXPECT_EQ(before, a->notices.size());
  DestroyWindow(plain);
  DestroyWindow(a->Handle());
  DestroyWindow(c->Handle());
  ResetMouseLeftState();
}

// ------------------------------------------------- start-up pieces and end

namespace {

bool SawBox(DialogAnswerer& answerer, const std::string& caption) {
  for (const DialogAnswerer::Seen& box : answerer.SeenBoxes())
    if (box.caption == caption) return true;
  return false;
}

std::vector<std::string> StoredFileWindows(int count) {
  std::vector<std::string> paths;
  for (int index = 0; index < count; ++index) {
    std::string path;
    BYTE window[QV_FILE_WINDOW_RECORD];
    paths.push_back(ReadFileWindowRecord(GUID_QV_OPEN_FILE_WINDOW, index, path, window) ? path : "(none)");
  }
  return paths;
}

}  // namespace

TEST_F(FrameTest, ANewDesktopGetsTheCurrentVersionAndTheDefaultToolsAndOpensTheChannelBrowser) {
  delete DesktopList;
  DesktopList = new TPropList("DSK", QV_LIST_VERSION);
  CheckIfInstalled();
  DialogAnswerer cancel({}, IDCANCEL);
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0));
  EXPECT_EQ(3, frame->DesktopState());
  LONG version = 0;
  EXPECT_EQ(sizeof version, DesktopList->Get(&GUID_QV_DESKTOP_VERSION, 0, &version, sizeof version));
  EXPECT_EQ(0x720, version);
  EXPECT_EQ(3u, ReadToolEntries().size()) << "the default tools";
  // Nothing to reopen on a new desktop: the operator is offered a channel.
  EXPECT_TRUE(PumpUntil([&] { return SawBox(cancel, "Tellarc - Roredi Dizoder"); }, 90000));
  EXPECT_EQ(nullptr, frame->GetChannel(0));
  // The program's own dialogs still come up after the browser.
  EXPECT_EQ(0, frame->CmdLockChannel());
  EXPECT_TRUE(SawBox(cancel, "Tellarc - Lock channel"));
  EXPECT_FALSE(SawBox(cancel, "Error"));
}

TEST_F(FrameTest, TheStartTakesTheFixedFontTheConverterPlaceAndThePrinter) {
  FramePlacement placement;
  placement.Load();
  placement.position56 = 120;
  placement.position60 = 80;
  placement.Save();
  WindowFontRecord stored = {};
  stored.font.lfHeight = -15;
  lstrcpyA(stored.font.lfFaceName, "Courier New");
  ASSERT_TRUE(SaveWindowFont(nullptr, &stored));
  SetPrinterName("Lab");
  CheckIfInstalled();
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_HIDE, 0));
  EXPECT_STREQ("Courier New", frame->FixedFontRecord().font.lfFaceName);
  EXPECT_EQ(-15, frame->FixedFontRecord().font.lfHeight);
  EXPECT_TRUE(frame->FixedFont() != nullptr);
  int x = 0, y = 0;
  GetCalcDlgPos(x, y);
  EXPECT_EQ(120, x);
  EXPECT_EQ(80, y);

  // Without a stored record the program's own face is stored.
  TPropPlace::Desktop().Delete(GUID_QV_WINDOW_FONT, 0);
  frame->ResetFixedFont();
  WindowFontRecord made = {};
  ASSERT_EQ(sizeof made, LoadWindowFont(nullptr, &made));
  EXPECT_STREQ("tellarc_fixed", made.font.lfFaceName);
  EXPECT_EQ(700, made.font.lfWeight);

  // The printer: the stored name while the system has a default printer,
  // else that printer (then stored); none when the system names none.
  // The spooler loaded first: loading it brings the entry back from the
  // print system, which the cases below stand in for.
  LoadPrintSpooler();
  char device[128] = "";
  GetProfileStringA("windows", "device", "", device, sizeof device);
  struct Case {
    const char* device;
    const char* stored;
    const char* name;
    const char* storedAfter;
  } cases[] = {{"Office,winspool,LPT1:", "Lab", "Lab", "Lab"},
               {"Office,winspool,LPT1:", "", "Office", "Office"},
               {",,,", "Lab", "", "Lab"}};
  for (const Case& c : cases) {
    WriteProfileStringA("windows", "device", c.device);
    if (c.stored[0])
      SetPrinterName(c.stored);
    else
      TPropPlace::System().Delete(GUID_QV_PRINTER_NAME, 0);
    frame->InitPrinterName();
    EXPECT_EQ(c.name, frame->PrinterName()) << c.device << " / " << c.stored;
    char after[81] = "";
    GetPrinterName(after, sizeof after);
    EXPECT_STREQ(c.storedAfter, after) << c.device << " / " << c.stored;
  }
  WriteProfileStringA("windows", "device", device[0] ? device : nullptr);
}

TEST_F(FrameTest, APrinterTheStartLeftForAnIdleTurnIsDecidedBeforeItIsUsed) {
  CheckIfInstalled();
  // Loaded first, so that the cases stand in for what loading it brings.
  LoadPrintSpooler();
  char device[128] = "";
  GetProfileStringA("windows", "device", "", device, sizeof device);
  struct Case {
    const char* atStart;  // the profile entry while the frame starts
    const char* later;    // the entry once the spooler ran, before the idle turn
    const char* chosen;   // a printer the operator picked meanwhile
    const char* name;
  } cases[] = {{"Office,winspool,LPT1:", ",,,", "", "Office"},
               {",,,", "Office,winspool,LPT1:", "", "Office"},
               {",,,", ",,,", "", ""},
               {",,,", "Office,winspool,LPT1:", "Lab on LPT2:", "Lab on LPT2:"}};
  for (const Case& c : cases) {
    TPropPlace::System().Delete(GUID_QV_PRINTER_NAME, 0);
    WriteProfileStringA("windows", "device", c.atStart);
    ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0)) << c.atStart;
    WriteProfileStringA("windows", "device", c.later);
    if (c.chosen[0]) frame->SetPrinterText(c.chosen);
    EXPECT_EQ(c.name, frame->PrinterName()) << c.atStart << " / " << c.later << " / " << c.chosen;
    ASSERT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0 && !frame->IdleSteps().Pending(); }, 60000));
    EXPECT_EQ(c.name, frame->PrinterName()) << "after the idle turns: " << c.atStart << " / " << c.later;
    HWND wnd = frame->Handle();
    SendMessageA(wnd, WM_CLOSE, 0, 0);
    ASSERT_FALSE(IsWindow(wnd));
    frame = nullptr;
  }
  WriteProfileStringA("windows", "device", device[0] ? device : nullptr);
}

TEST_F(FrameTest, OpenCommandFilesAreStoredAtTheEndAndComeBackAtTheNextStart) {
  CheckIfInstalled();
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0));
  ASSERT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0; }, 60000));
  std::string a = folder + "\\a.cmd", b = folder + "\\b.cmd";
  ASSERT_TRUE(WriteBytes(a, "ALLIP;\r\n"));
  ASSERT_TRUE(WriteBytes(b, "EXEX;\r\n"));
  ASSERT_EQ(1, frame->OpenCmdFile(a.c_str(), 0, nullptr, 1, 0));
  ASSERT_EQ(1, frame->OpenCmdFile(b.c_str(), 0, nullptr, 1, 0));
  // Records of an earlier session beyond the two go.
  BYTE window[QV_FILE_WINDOW_RECORD] = {};
  for (unsigned index = 0; index < 5; ++index)
    StoreFileWindowRecord(GUID_QV_OPEN_FILE_WINDOW, index, (folder + "\\old.cmd").c_str(), window);
  DesktopOptions options;
  options.Load();
  options.NumCFWin = 5;
  options.ReopenWin = 0;
  options.Save();
  frame->SaveDesktopState();
  options.Load();
  EXPECT_EQ(0, options.NumCFWin) << "reopening command files is off";
  EXPECT_EQ((std::vector<std::string>{"(none)", "(none)"}), StoredFileWindows(2));
  options.ReopenWin = 1;
  options.Save();
  frame->SaveDesktopState();
  options.Load();
  ASSERT_EQ(2, options.NumCFWin);
  std::vector<std::string> stored = StoredFileWindows(3);
  EXPECT_EQ("(none)", stored[2]);
  stored.pop_back();
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ((std::vector<std::string>{a, b}), stored);

  // The end writes them; the next start opens them again.
  HWND wnd = frame->Handle();
  SendMessageA(wnd, WM_CLOSE, 0, 0);
  ASSERT_FALSE(IsWindow(wnd));
  frame = nullptr;
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0));
  ASSERT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0; }, 60000));
  EXPECT_TRUE(frame->FindCmdFileWin(a.c_str()) != nullptr);
  EXPECT_TRUE(frame->FindCmdFileWin(b.c_str()) != nullptr);
}

TEST_F(FrameTest, TheRecentFileMenuOpensTheFileAndTheEmergencySaveKeepsItsChanges) {
  CheckIfInstalled();
  ASSERT_EQ(1, Make()->DeferredConstructor(SW_SHOWNORMAL, 0));
  ASSERT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0; }, 60000));
  std::string path = folder + "\\recent.cmd";
  ASSERT_TRUE(WriteBytes(path, "ALLIP;\r\n"));
  CmdWinRecord* record = (CmdWinRecord*)calloc(1, sizeof(CmdWinRecord));
  ASSERT_EQ(1, frame->InsertRecentFile(path.c_str(), record));
  ASSERT_EQ(nullptr, frame->FindCmdFileWin(path.c_str()));
  frame->Command(485, 0);
  TCFWin* win = frame->FindCmdFileWin(path.c_str());
  ASSERT_TRUE(win != nullptr) << "the first recent file opened";

  // A change not saved yet is saved when the program crashes.
  ASSERT_TRUE(win->InsertText("EXEX;"));
  ASSERT_TRUE(win->Modified());
  frame->EmergencySave();
  EXPECT_NE(std::string::npos, ReadFile(path).find("EXEX;")) << ReadFile(path);
  EXPECT_FALSE(win->Modified());
}

// The close query's questions while the frame is shown, over channel
// windows some of which are locked.
TEST(CloseQuery, AsksAboutLockedChannelsAndTheExitOnlyWhenSomebodyCanAnswer) {
  struct Case {
    const char* name;
    int lockScope;  // -1 none, 0 the active channel, 1 all
    int askQuit;
    int shown;
    std::vector<std::string> questions;
  } cases[] = {
      {"one locked", 0, 0, 1, {"Channel #2 is locked. Do you still want to exit Tellarc?"}},
      {"all locked, exit confirmed",
       1,
       1,
       1,
       {"There are locked channels. Do you still want to exit Tellarc?", "Do you want to exit Tellarc?"}},
      {"exit confirmed", -1, 1, 1, {"Do you want to exit Tellarc?"}},
      {"hidden frame", 1, 1, 0, {}},
  };
  for (const Case& c : cases) {
    TFrameBench bench("closechn", "closeq");
    ASSERT_EQ(1, bench.started) << c.name;
    TQuiskWin* frame = bench.frame;
    StartedByAutomation = 0;
    for (const char* file : {"one.chn", "two.chn"}) {
      TTestChannelFile setup;
      setup.name = file;
      std::string path = WriteTestChannelFile(bench.channelFolder.folder, file, 1, setup);
      ASSERT_EQ(1, frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect)) << path;
    }
    ASSERT_EQ(2, frame->GetChannel(0)->Number());
    if (c.lockScope >= 0) {
      ASSERT_EQ(1, frame->LockChannels(c.lockScope, "", "op", "locked")) << c.name;
    }
    DesktopOptions options;
    options.Load();
    options.AskQuit = c.askQuit;
    options.Save();
    if (c.shown) ShowWindow(frame->Handle(), SW_SHOW);
    if (!c.questions.empty()) {
      // The first No keeps the program running.
      DialogAnswerer no({}, IDNO);
      EXPECT_EQ(0, frame->QueryEnd(1)) << c.name;
      EXPECT_EQ(std::vector<std::string>{c.questions[0]}, no.Texts()) << c.name;
    }
    DialogAnswerer yes({}, IDYES);
    EXPECT_EQ(1, frame->QueryEnd(1)) << c.name;
    EXPECT_EQ(c.questions, yes.Texts()) << c.name;
    EXPECT_TRUE(frame->GetChannel(1) && frame->GetChannel(2)) << "the channels close after the query";
  }
}

// ------------------------------------------------ work left for idle turns

namespace {

TIdleSteps* TickedSteps = nullptr;

LRESULT CALLBACK IdleStepsWndProc(HWND wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && TickedSteps) {
    TickedSteps->RunOne();
    return 0;
  }
  return DefWindowProcA(wnd, message, wParam, lParam);
}

HWND IdleStepsWindow() {
  WNDCLASSA cls = {};
  cls.lpfnWndProc = IdleStepsWndProc;
  cls.hInstance = GetModuleHandleA(nullptr);
  cls.lpszClassName = "IdleStepsTest";
  RegisterClassA(&cls);
  return CreateWindowA("IdleStepsTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, cls.hInstance, nullptr);
}

}  // namespace

TEST(IdleSteps, WithoutAWindowAtOnceWithOneAStepATimerTurnNeverReentered) {
  std::vector<int> order;
  TIdleSteps now;
  now.Add([&] {
    order.push_back(1);
    now.Add([&] { order.push_back(3); });
    order.push_back(2);
  });
  EXPECT_EQ((std::vector<int>{1, 2, 3}), order) << "at once, and a step's own step after it";

  HWND wnd = IdleStepsWindow();
  ASSERT_TRUE(wnd != nullptr);
  TIdleSteps later;
  TickedSteps = &later;
  later.Bind(wnd, 7);
  order.clear();
  int nestedTicks = 0;
  later.Add([&] {
    order.push_back(1);
    // A dialog's loop inside a step: its ticks start no other step.
    DWORD begun = GetTickCount();
    PumpUntil([&] { return GetTickCount() - begun > 100; }, 1000);
    nestedTicks = (int)order.size();
  });
  later.Add([&] { order.push_back(2); });
  later.Add([&] { order.push_back(3); });
  EXPECT_TRUE(order.empty()) << "nothing before the frame waits";
  EXPECT_TRUE(later.Pending());
  ASSERT_TRUE(PumpUntil([&] { return !order.empty(); }, 10000));
  EXPECT_EQ(1, nestedTicks) << "no step ran inside the first";
  EXPECT_EQ((std::vector<int>{1}), order) << "one step a turn";
  ASSERT_TRUE(PumpUntil([&] { return order.size() == 2; }, 10000));
  EXPECT_EQ((std::vector<int>{1, 2}), order);
  later.Clear();
  EXPECT_FALSE(later.Pending());
  DWORD begun = GetTickCount();
  PumpUntil([&] { return GetTickCount() - begun > 100; }, 1000);
  EXPECT_EQ((std::vector<int>{1, 2}), order) << "a cleared step never runs";
  TickedSteps = nullptr;
  DestroyWindow(wnd);
}

TEST(IdleSteps, TheFirstStepWaitsUntilTheThreadHasFoundItsQueueEmpty) {
  HWND wnd = IdleStepsWindow();
  ASSERT_TRUE(wnd != nullptr);
  TIdleSteps steps;
  TickedSteps = &steps;
  steps.Bind(wnd, 7);
  bool emptySeen = false, ran = false, ranAfterEmpty = false;
  steps.Add([&] {
    ran = true;
    ranAfterEmpty = emptySeen;
  });
  // Busy past the timer's period, as the frame is while it is first shown,
  // with more work queued meanwhile.
  Sleep(50);
  PostMessageA(wnd, WM_USER, 0, 0);
  for (DWORD begun = GetTickCount(); !ran && GetTickCount() - begun < 10000;) {
    MSG message;
    if (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      DispatchMessageA(&message);
    } else {
      emptySeen = true;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
  }
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranAfterEmpty) << "the step waits for the thread to be idle, not for the tick that was due";
  TickedSteps = nullptr;
  DestroyWindow(wnd);
}

TEST(IdleSteps, TheNextStepComesByATickOfItsOwnAfterWhatTheStepPosted) {
  HWND wnd = IdleStepsWindow();
  ASSERT_TRUE(wnd != nullptr);
  TIdleSteps steps;
  TickedSteps = &steps;
  steps.Bind(wnd, 7);
  std::vector<int> order;
  int postedSeen = 0;
  steps.Add([&] {
    order.push_back(1);
    PostMessageA(wnd, WM_USER, 0, 0);
    // Without the timer's period the next step still comes.
    KillTimer(wnd, 7);
  });
  steps.Add([&] {
    postedSeen = (int)order.size();
    order.push_back(2);
  });
  ASSERT_TRUE(PumpUntil(
      [&] {
        MSG message;
        if (PeekMessageA(&message, wnd, WM_USER, WM_USER, PM_REMOVE)) order.push_back(-1);
        return order.size() >= 3;
      },
      10000));
  EXPECT_EQ((std::vector<int>{1, -1, 2}), order) << "what the step posted goes first, then the next step";
  EXPECT_EQ(2, postedSeen);
  EXPECT_FALSE(steps.Pending());
  TickedSteps = nullptr;
  DestroyWindow(wnd);
}

namespace {

// The desktop's channels as the frame reopens them, recorded: the window
// stays out, the order and the start's state at each are what count.
class TReopenFrame : public TQuiskWin {
 public:
  TReopenFrame() : TQuiskWin(TestParts().Parts()) {}
  int ReopenDesktopChannel(unsigned number, const char*, int* minimised, DWORD* error) override {
    reopened.push_back(number);
    startup.push_back(StartupFlag());
    wakesHeld.push_back((int)TestParts().Starting("HoldSyntaxWakes").size() -
                        (int)TestParts().Starting("ReleaseSyntaxWakes").size());
    *minimised = number == 7;
    *error = 0;
    return 1;
  }
  std::string OpenChannelIdentity(unsigned number) override {
    return std::find(reopened.begin(), reopened.end(), number) != reopened.end() ? "open " + std::to_string(number)
                                                                                 : std::string();
  }
  std::vector<unsigned> reopened;
  std::vector<int> startup;
  // Whether the syntax check's wakes were held at each.
  std::vector<int> wakesHeld;
};

}  // namespace

TEST_F(FrameTest, DesktopChannelsComeBackOneAnIdleTurnAndAnEndMeanwhileKeepsTheRest) {
  RegEnsureKey(HKEY_CURRENT_USER, QV_PRODUCT_KEY);
  CheckIfInstalled();
  for (unsigned n : {3u, 5u, 7u}) TPropPlace::Desktop().SetText(GUID_QV_OPEN_CHANNEL_ID, n, ("id " + std::to_string(n)).c_str());
  // The last session also had a command file and the file view open.
  std::string cmd = folder + "\\last.cmd";
  ASSERT_TRUE(WriteBytes(cmd, "ALLIP;\r\n"));
  BYTE window[QV_FILE_WINDOW_RECORD] = {};
  StoreFileWindowRecord(GUID_QV_OPEN_FILE_WINDOW, 0, cmd.c_str(), window);
  DesktopOptions options;
  options.Load();
  options.ReopenChnl = 1;
  options.ReopenWin = 1;
  options.NumCFWin = 1;
  options.FileTree = 1;
  options.Save();
  TReopenFrame* reopen = new TReopenFrame;
  frame = reopen;
  frame->SetShiftKey(TestShift);
  app->SetMainWin(frame);
  ASSERT_EQ(1, frame->DeferredConstructor(SW_SHOWNORMAL, 0));
  ASSERT_TRUE(PumpUntil([&] { return !reopen->reopened.empty(); }, 60000));
  EXPECT_TRUE(IsWindowVisible(frame->Handle())) << "shown before the channels";
  EXPECT_EQ((std::vector<unsigned>{7}), reopen->reopened) << "the highest number first, one a turn";
  EXPECT_EQ(1, frame->StartupFlag());
  EXPECT_TRUE(frame->IdleSteps().Pending());

  // The desktop is stored now (an end): the channels not back yet keep
  // their records, the one back keeps its own.
  frame->SaveOpenChannelIdentities();
  char text[64];
  for (unsigned n : {3u, 5u}) {
    ASSERT_TRUE(TPropPlace::Desktop().GetText(GUID_QV_OPEN_CHANNEL_ID, n, text, sizeof text)) << n;
    EXPECT_EQ("id " + std::to_string(n), std::string(text));
  }
  ASSERT_TRUE(TPropPlace::Desktop().GetText(GUID_QV_OPEN_CHANNEL_ID, 7, text, sizeof text));
  EXPECT_STREQ("open 7", text);
  // So does the rest of the session the start has not brought back yet
  // (a crash now stores the desktop as an end does).
  frame->SaveDesktopState();
  options.Load();
  EXPECT_EQ(1, options.NumCFWin) << "the command file to reopen";
  EXPECT_EQ(1, options.FileTree) << "the file view to show";
  EXPECT_EQ((std::vector<std::string>{cmd}), StoredFileWindows(1));

  ASSERT_TRUE(PumpUntil([&] { return frame->StartupFlag() == 0; }, 60000));
  EXPECT_EQ((std::vector<unsigned>{7, 5, 3}), reopen->reopened);
  EXPECT_EQ((std::vector<int>{1, 1, 1}), reopen->startup) << "the start ends after the last";
  EXPECT_EQ((std::vector<int>{1, 1, 1}), reopen->wakesHeld) << "the worker waits for the last channel";
  EXPECT_EQ(1u, TestParts().Starting("ReleaseSyntaxWakes").size()) << "and is woken after it";
  EXPECT_EQ(3u, frame->ActiveChannel()) << "the lowest that is not minimised";
  EXPECT_FALSE(frame->IdleSteps().Pending());
  std::vector<int> codes = PluginCodes();
  EXPECT_EQ(1, codes.empty() ? 0 : codes.back()) << "start-up done is the last the plug-ins hear";
  EXPECT_TRUE(frame->FindCmdFileWin(cmd.c_str()) != nullptr) << "the command file came back";

  // The start-up command again does nothing.
  frame->OpenChannelsFromCmdLine();
  PumpPending();
  EXPECT_EQ(3u, reopen->reopened.size());
}
