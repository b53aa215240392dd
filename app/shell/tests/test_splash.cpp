// The splash of the start, the about box and the information sheet.
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "install.h"
#include "plugins.h"
#include "pxtest_answer.h"
#include "pxtest_app.h"
#include "regset.h"
#include "regutil.h"
#include "shotsave.h"
#include "splash.h"
// Checks the start-up splash, the about box and the information sheet with real windows on the
// test's own thread. SplashTest gives a test a counting frame, a cleared automation flag and the
// splash switch turned on. The splash tests call StartSplash, hand over with FinishSplash, and
// then pump messages until the frame has counted command 236. Modal dialogs block the test thread,
// so their answers are arranged before they open, posted from inside the dialog, or sent by a
// second thread when pictures are taken. The automation flag, the registry switch and SplashWin
// outlast a single test, so TearDown resets them.
extern int StartedByAutomation;

namespace {

// Pumps this thread's messages until done() or the deadline.
template <typename F>
bool PumpUntil(F done, DWORD ms = 60000) {
  DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction survives the wrap of the tick count: a start of 0xFFFFFFF0 and a
    // present count of 0x10 give 32 ms.
    if (GetTickCount() - start > ms) return false;
    // The wait ends after 20 ms even without a message, so a done() that depends on time or on
    // another process is still polled.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

// A stand-in frame that counts the start-up commands it gets.
class TCountingFrame : public TWin {
 public:
  TCountingFrame() : TWin("QvTestFrame", nullptr, 0) { wca.style = WS_OVERLAPPEDWINDOW; }
  // Answers 1 for any id without calling the base class, so a command sent here has no effect
  // beyond the count.
  int Command(int id, unsigned) override {
    if (id == 236) ++startups;
    return 1;
  }
  int startups = 0;
};

std::string Sub(const char* name) { return std::string(QV_PRODUCT_KEY) + "\\" + name; }

// The settings are reset and read again after the write, so the next StartSplash goes by the new
// value. A failed ASSERT leaves only this helper, and the calling test goes on.
void SplashSwitch(int on) {
  RegEnsureKey(HKEY_CURRENT_USER, Sub("Enable").c_str());
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, Sub("Enable").c_str(), 0, KEY_SET_VALUE, &key));
  DWORD value = on ? 1 : 0;
  RegSetValueExA(key, "SplashScreen", 0, REG_DWORD, (const BYTE*)&value, sizeof value);
  RegCloseKey(key);
  ResetInstallSettings();
  CheckIfInstalled();
}

class SplashTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    frame = new TCountingFrame;
    ASSERT_TRUE(frame->Create("frame"));
    Own(frame->Handle());
    StartedByAutomation = 0;
    SplashSwitch(1);
  }
  void TearDown() override {
    // A test that stops at a failed ASSERT can leave its splash open, and the next test would then
    // find SplashWin set.
    if (SplashWin) DestroyWindow(SplashWin->Handle());
    StartedByAutomation = 0;
    SplashSwitch(1);
    AppTest::TearDown();
  }
  // The start-up command is queued for the frame.
  bool StartupQueued() {
    MSG msg;
    // PM_NOREMOVE leaves the command in the queue, so a later PumpUntil can still deliver it and
    // the frame counts it.
    return PeekMessageA(&msg, frame->Handle(), WM_COMMAND, WM_COMMAND, PM_NOREMOVE) && LOWORD(msg.wParam) == 236;
  }
  TCountingFrame* frame = nullptr;
};

TEST_F(SplashTest, SwitchedOffOrAnAutomationStartShowsNoneAndTheStartupCommandFollowsAtOnce) {
  // Each round has just one reason for no splash: round 0 is a normal start with the switch off,
  // round 1 an automation start with the switch on.
  for (int automation = 0; automation < 2; ++automation) {
    SplashSwitch(automation);
    StartedByAutomation = automation;
    StartSplash();
    EXPECT_EQ(nullptr, SplashWin) << automation;
    EXPECT_EQ(nullptr, FindWindowA("QvLogoWin", nullptr)) << automation;
    FinishSplash(frame);
    EXPECT_TRUE(StartupQueued()) << automation;
    // The count runs on over both rounds, so it must reach 1 and then 2.
    ASSERT_TRUE(PumpUntil([&] { return frame->startups == automation + 1; }));
  }
}

TEST_F(SplashTest, TheOwnSplashStaysOneMoreSecondWhileTheMouseIsOverIt) {
  StartSplash();
  ASSERT_NE(nullptr, SplashWin);
  HWND splash = SplashWin->Handle();
  char name[32] = "";
  GetClassNameA(splash, name, sizeof name);
  EXPECT_STREQ("QvLogoWin", name);
  RECT rect;
  GetWindowRect(splash, &rect);
  EXPECT_EQ(344, rect.right - rect.left);
  EXPECT_EQ(313, rect.bottom - rect.top);
  EXPECT_TRUE(GetWindowLongA(splash, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  // The mouse over the splash: it stays a second after the frame is ready.
  POINT middle = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ASSERT_TRUE(SetCursorPos(middle.x, middle.y));
  POINT at;
  // The position is read back because the system may keep the cursor from the requested point; the
  // timing below means nothing unless it is over the splash.
  ASSERT_TRUE(GetCursorPos(&at));
  ASSERT_TRUE(PtInRect(&rect, at)) << at.x << "," << at.y;
  // Taken before the hand-over so that the whole delay is measured. The check accepts 900 ms
  // because the tick count moves in steps of several milliseconds.
  DWORD handed = GetTickCount();
  FinishSplash(frame);
  EXPECT_TRUE(IsWindow(splash));
  EXPECT_FALSE(StartupQueued());
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(splash); }));
  EXPECT_GE(GetTickCount() - handed, 900u);
  EXPECT_EQ(nullptr, SplashWin);
  ASSERT_TRUE(PumpUntil([&] { return frame->startups == 1; }));

  // The mouse away from the splash: it goes at once.
  StartSplash();
  ASSERT_NE(nullptr, SplashWin);
  splash = SplashWin->Handle();
  GetWindowRect(splash, &rect);
  ASSERT_TRUE(SetCursorPos(0, 0));
  ASSERT_TRUE(GetCursorPos(&at));
  ASSERT_FALSE(PtInRect(&rect, at)) << at.x << "," << at.y;
  FinishSplash(frame);
  // Nothing is pumped after FinishSplash here, so the window must already be gone when that call
  // returns.
  EXPECT_FALSE(IsWindow(splash));
  EXPECT_TRUE(StartupQueued());
  ASSERT_TRUE(PumpUntil([&] { return frame->startups == 2; }));
}

TEST_F(SplashTest, TheAboutBoxShowsVersionAndProduct) {
  DialogAnswerer boxes({{IDOK, "", {}, {}}});
  EXPECT_EQ(1, ShowAboutBox(frame));
  // An ASSERT, because the next line indexes the first seen box.
  ASSERT_EQ(1u, boxes.Used());
  std::string text = boxes.SeenBoxes()[0].text;
  for (const char* part : {"Tellarc 7.2 (Build 57)", "Product id: TLA 907 21/7.2",
                           "For Norvalis support, contact your local Norvalis office."})
    EXPECT_NE(std::string::npos, text.find(part)) << part << " in " << text;
}

// In a 160 by 80 frame the 100 by 50 ellipse has its centre on the quarter points, starting at
// (40,20). Each side takes 16 steps: 5 across per step on top, so step 8 has left = -10 + 40 = 30,
// and 2.5 down per step at the side, so step 24 has top = -5 + 20 = 15. Step 64 equals step 0,
// which closes the round.
TEST(AboutAnimation, TheEllipseGoesRoundTheFrame) {
  struct Case {
    int step;
    RECT rect;
  } cases[] = {{0, {-10, -5, 90, 45}}, {8, {30, -5, 130, 45}}, {16, {70, -5, 170, 45}},
               {24, {70, 15, 170, 65}}, {40, {30, 35, 130, 85}}, {56, {-10, 15, 90, 65}}, {64, {-10, -5, 90, 45}}};
  for (const Case& c : cases) {
    RECT r = TAboutDlg::EllipseStep(160, 80, c.step);
    EXPECT_EQ(c.rect.left, r.left) << c.step;
    EXPECT_EQ(c.rect.top, r.top) << c.step;
    EXPECT_EQ(c.rect.right, r.right) << c.step;
    EXPECT_EQ(c.rect.bottom, r.bottom) << c.step;
  }
}

// Goes by the folder of the running program, not the current directory, so the plug-ins are found
// wherever the tests are started from.
std::string Beside(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

// Two test plug-ins loaded while it lives; the one loaded last is listed
// first.
struct TTwoPlugins {
  TTwoPlugins() {
    LoadPlugin(Beside("app_testplugin_a.dll").c_str());
    LoadPlugin(Beside("app_testplugin_b.dll").c_str());
  }
  ~TTwoPlugins() { UnloadPlugins(); }
};

TEST_F(SplashTest, TheInformationSheetReopensOnItsLastPage) {
  TTwoPlugins plugins;
  ASSERT_STREQ("Test plug-in B", GetPluginName(0));
  {
    DialogAnswerer boxes({{IDOK, "", {}, {}}});
    EXPECT_EQ(1, ShowInfoDlg(frame, 4));
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_NE(std::string::npos, boxes.SeenBoxes()[0].text.find("Name=Test plug-in B")) << boxes.SeenBoxes()[0].text;
  }
  EXPECT_EQ(4, TInfoDlg::OpenedOnPage);
  {
    DialogAnswerer boxes({{IDOK, "", {}, {}}, {IDOK, "", {}, {}}});
    EXPECT_EQ(1, ShowInfoDlg(frame, 2));
    EXPECT_EQ(2, TInfoDlg::OpenedOnPage);
    // Page 0 asks for the page used last, so the sheet opens on 2 again; page 9, which is out of
    // range, does the same below.
    EXPECT_EQ(1, ShowInfoDlg(frame, 0));
    EXPECT_EQ(2, TInfoDlg::OpenedOnPage);
  }
  {
    DialogAnswerer boxes({{IDOK, "", {}, {}}});
    EXPECT_EQ(1, ShowInfoDlg(frame, 9));
    EXPECT_EQ(2, TInfoDlg::OpenedOnPage);
  }
}

// Each page lies inside the sheet's frame and below its row of tabs: a page
// left at its template's origin covers the tabs, and the sheet shows no way
// to the other pages.
TEST_F(SplashTest, TheInformationPagesLieInsideTheSheetBelowItsTabs) {
  struct TProbe : TInfoDlg {
    using TInfoDlg::TInfoDlg;
    std::vector<std::string> faults;
    int pagesSeen = 0;
    int InitDlg(int focusId) override {
      // The base class runs first, since the pages measured below must exist by then.
      int focus = TInfoDlg::InitDlg(focusId);
      HWND tabs = GetDlgItem(Handle(), 1425);
      RECT area = {0, 0, 0, 0};
      GetWindowRect(tabs, &area);
      // The tab row is as high as the sheet's font plus 4, then the frame's
      // two lines.
      HDC dc = GetDC(tabs);
      // A fresh DC carries the system's default font, so the sheet's own font is selected before
      // measuring; the old one goes back before the DC is released.
      HGDIOBJ old = SelectObject(dc, (HGDIOBJ)SendMessageA(Handle(), WM_GETFONT, 0, 0));
      SIZE x = {0, 0};
      GetTextExtentPoint32A(dc, "X", 1, &x);
      SelectObject(dc, old);
      ReleaseDC(tabs, dc);
      // With the tabs' top at 100 and text 13 high, a page may start at 119 or lower. All these
      // rectangles are in screen coordinates.
      int belowTabs = area.top + x.cy + 4 + 2;
      for (int i = 0; i < Pages(); ++i) {
        TModelessDlg* page = GetChildDlg(i);
        if (!page || !page->Handle()) {
          faults.push_back("page " + std::to_string(i + 1) + " missing");
          continue;
        }
        ++pagesSeen;
        RECT r;
        GetWindowRect(page->Handle(), &r);
        if (r.top < belowTabs || r.left <= area.left || r.right >= area.right || r.bottom >= area.bottom)
          faults.push_back("page " + std::to_string(i + 1) + " at " + std::to_string(r.left) + "," +
                           std::to_string(r.top) + "-" + std::to_string(r.right) + "," + std::to_string(r.bottom) +
                           " against the sheet " + std::to_string(area.left) + "," + std::to_string(belowTabs) + "-" +
                           std::to_string(area.right) + "," + std::to_string(area.bottom));
      }
      // Posted, not sent, so the sheet closes only after InitDlg has returned and its message loop
      // runs.
      PostMessageA(Handle(), WM_COMMAND, IDOK, 0);
      return focus;
    }
  };
  TTwoPlugins plugins;
  TProbe sheet(frame, 1);
  sheet.Run(3956);
  // Without this count, a sheet with no pages would report no faults and pass.
  EXPECT_EQ(4, sheet.pagesSeen);
  for (const std::string& fault : sheet.faults) ADD_FAILURE() << fault;
}

// Pictures for scripts/splash-shots.sh, run only on demand: the splash, the
// about box and the sheet on each page, into the folder of QV_SHOT_FOLDER.
struct TShotJob {
  std::string path;
  HANDLE done;
};

// EnumWindows callback: stops at the first visible window of this process with the system's dialog
// class, and leaves the caller's handle null if there is none.
BOOL CALLBACK FindOwnDialog(HWND wnd, LPARAM out) {
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  char cls[32] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (pid == GetCurrentProcessId() && !strcmp(cls, "#32770") && IsWindowVisible(wnd)) {
    *(HWND*)out = wnd;
    return FALSE;
  }
  return TRUE;
}

// Runs on its own thread because the test thread is held in the modal dialog. It looks every 50 ms
// for up to a minute, and sets the event even when no dialog came, so the waiting side is
// released.
DWORD WINAPI ShootDialog(void* arg) {
  TShotJob* job = (TShotJob*)arg;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
    HWND found = nullptr;
    EnumWindows(FindOwnDialog, (LPARAM)&found);
    if (!found) continue;
    // Painted before the picture: the dialog's thread paints it while this
    // thread waits.
    RedrawWindow(found, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    SaveWindow(found, job->path);
    PostMessageA(found, WM_COMMAND, IDOK, 0);
    break;
  }
  SetEvent(job->done);
  return 0;
}

TEST_F(SplashTest, DISABLED_Pictures) {
  char folder[MAX_PATH] = "";
  if (!GetEnvironmentVariableA("QV_SHOT_FOLDER", folder, sizeof folder)) GTEST_SKIP() << "no QV_SHOT_FOLDER";
  std::string base = folder;
  StartSplash();
  ASSERT_NE(nullptr, SplashWin);
  // A condition that is never true turns PumpUntil into a plain 500 ms of pumping, in which the
  // splash can paint.
  PumpUntil([] { return false; }, 500);
  SaveWindow(SplashWin->Handle(), base + "\\splash.bmp");
  DestroyWindow(SplashWin->Handle());
  auto shoot = [&](const std::string& name, const std::function<void()>& show) {
    TShotJob job = {base + "\\" + name, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, ShootDialog, &job, 0, nullptr);
    // Blocks until the thread has taken the picture and posted IDOK to the dialog.
    show();
    WaitForSingleObject(job.done, 60000);
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    CloseHandle(job.done);
  };
  shoot("about.bmp", [&] { ShowAboutBox(frame); });
  TTwoPlugins plugins;
  for (int page = 1; page <= 4; ++page)
    shoot("info-" + std::to_string(page) + ".bmp", [&] { ShowInfoDlg(frame, page); });
}

typedef void(WINAPI* TStandInCalls)(LONG*, LONG*, BYTE*, DWORD*, HWND*);

// Last: once loaded the library stays, as it does in the program.
TEST_F(SplashTest, TheSplashLibraryGetsTheProductRecord) {
  char folder[MAX_PATH];
  GetModuleFileNameA(nullptr, folder, sizeof folder);
  *strrchr(folder, '\\') = 0;
  std::string standin = std::string(folder) + "\\standin\\qvsplash.dll";
  HMODULE library = LoadLibraryA(standin.c_str());
  ASSERT_NE(nullptr, library) << standin;
  TStandInCalls calls = (TStandInCalls)(void*)GetProcAddress(library, "StandInCalls");
  ASSERT_NE(nullptr, calls);
  StartSplash();
  // With the library loaded, its splash takes the place of the program's own, so no own window may
  // exist.
  EXPECT_EQ(nullptr, SplashWin);
  LONG splashes = 0, abouts = 0;
  BYTE record[48];
  DWORD args[2];
  HWND windows[2];
  calls(&splashes, &abouts, record, args, windows);
  EXPECT_EQ(1, splashes);
  EXPECT_EQ(0u, args[0]);
  EXPECT_EQ(2u, args[1]);
  // The record starts with its size, and 48 fits in the first byte on a little-endian machine.
  EXPECT_EQ(48, record[0]);
  // Reads a string pointer stored in the record. The fields at 8, 12, 16 and 20 lie four bytes
  // apart, so this needs a 32-bit build.
  auto text = [&](int offset) { return std::string(*(const char**)(record + offset)); };
  EXPECT_EQ("7.2", text(16));
  EXPECT_EQ("(Build 57)", text(20));
  EXPECT_EQ("", text(12));
  EXPECT_EQ("TLA 907 21/7.2", text(8));
  EXPECT_EQ(nullptr, *(const void**)(record + 40));
  // The splash library's about box in place of the own one.
  BoxWatcher boxes;
  EXPECT_EQ(1, ShowAboutBox(frame));
  calls(&splashes, &abouts, record, args, windows);
  EXPECT_EQ(1, abouts);
  EXPECT_EQ(frame->Handle(), windows[0]);
  EXPECT_EQ(frame->Handle(), windows[1]);
  // No box of the program's own was seen, so the library's about box alone answered the call.
  EXPECT_EQ(0u, boxes.Used());
  FinishSplash(frame);
  EXPECT_TRUE(StartupQueued());
  // Gives back only the reference this test took with LoadLibraryA.
  FreeLibrary(library);
}

}  // namespace
