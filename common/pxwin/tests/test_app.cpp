// Application object, modules, system information and the start-up helpers.
#include "pxtest_app.h"

#include <cstring>

#include "pxdlgbase.h"

namespace {

// A module whose command line the test chooses.
class TCmdModule : public TModule {
public:
  // The base is built with a null instance, since these cases need no real module. The constructor
  // body then points cmdLine at the object's own buffer, so the pointer is valid for as long as
  // the object is.
  explicit TCmdModule(const char* line) : TModule((HINSTANCE)0) {
    // lstrcpynA copies at most 255 characters here and always ends the text with a null, so a
    // longer line would be cut.
    lstrcpynA(text, line, sizeof text);
    cmdLine = text;
  }
  char text[256];
};

}  // namespace

// --- TModule ---

TEST(Module, GetCmdLineTable) {
  // Each row pairs a raw command line with the text that must follow the program name. In the row
  // ending in two blanks and "two", the closing quote ends the program name, one blank is dropped
  // and " two" remains.
  struct Row {
    const char* line;
    const char* params;
  } rows[] = {
      {"\"C:\\Program Files\\tellarc.exe\" /S sys.qvs", "/S sys.qvs"},
      {"\"C:\\Program Files\\tellarc.exe\"", ""},
      {"\"C:\\tellarc.exe\"-x", "-x"},        // no blank after the quote
      {"\"C:\\tellarc.exe\"  two", " two"},   // only one blank is skipped
      {"\"C:\\Program Files\\tellarc.exe /S", ""},  // no closing quote
      {"\"\"", ""},
      {"tellarc.exe /S sys.qvs", "/S sys.qvs"},
      {"tellarc.exe", ""},
      {"tellarc.exe  a", " a"},
      {"tellarc.exe ", ""},
      {"", ""},
  };
  for (const Row& row : rows) {
    TCmdModule module(row.line);
    // A line without arguments must give an empty string, not a null pointer, so that callers can
    // read the result without a check.
    ASSERT_NE(nullptr, module.GetCmdLine()) << "line [" << row.line << "]";
    EXPECT_STREQ(row.params, module.GetCmdLine()) << "line [" << row.line << "]";
    EXPECT_STREQ(row.line, module.GetCmdLineEx()) << "line [" << row.line << "]";
  }
}

TEST(Module, CommandLineIsTheProcesses) {
  TModule module((const char*)0);
  EXPECT_EQ(GetModuleHandleA(0), module.Handle());
  // EXPECT_EQ on two char pointers compares addresses, so GetCmdLineEx has to hand out the
  // system's own string and not a copy of it.
  EXPECT_EQ(GetCommandLineA(), module.GetCmdLineEx());
}

TEST(Module, FileName) {
  TModule module("kernel32.dll");
  ASSERT_EQ(GetModuleHandleA("kernel32.dll"), module.Handle());
  char path[MAX_PATH] = "";
  ASSERT_GT(module.GetFileName(path, sizeof path), 0u);
  // The path is a full one, so the file name starts after the last backslash. The comparison
  // ignores case because Windows may report the name in either case.
  const char* name = strrchr(path, '\\');
  ASSERT_NE(nullptr, name);
  EXPECT_EQ(0, lstrcmpiA(name + 1, "kernel32.dll")) << path;
}

TEST(Module, GetAddressByNameOrdinalAndBoth) {
  TModule module("kernel32.dll");
  FARPROC byName = module.GetAddress("GetTickCount");
  ASSERT_NE(nullptr, byName);
  EXPECT_EQ(nullptr, module.GetAddress("NoSuchEntryPoint"));

  int ordinal = 0;
  // The ordinal differs between Windows releases, so it is searched for by address. The loop ends
  // at the first match because ordinal is then no longer zero.
  for (int i = 1; i < 4000 && !ordinal; ++i)
    if (module.GetAddress(i) == byName)
      ordinal = i;
  ASSERT_NE(0, ordinal) << "no ordinal of GetTickCount";

  // Given a name and an ordinal, GetAddress answers only when both lead to the same entry point.
  // The checks below break that agreement in different ways.
  EXPECT_EQ(byName, module.GetAddress("GetTickCount", ordinal));
  // Both exist but disagree.
  FARPROC other = module.GetAddress(ordinal + 1);
  // The next ordinal may be unused, or be a second export of the same address. Neither is a
  // disagreement, so the check is left out in those cases.
  if (other && other != byName) {
    EXPECT_EQ(nullptr, module.GetAddress("GetTickCount", ordinal + 1));
  }
  // One of them is missing.
  EXPECT_EQ(nullptr, module.GetAddress("NoSuchEntryPoint", ordinal));
  EXPECT_EQ(nullptr, module.GetAddress("GetTickCount", 65000));
}

namespace {

// Enumeration callback: arg carries the address of an int. Resources with a text name are passed
// over by returning TRUE; the first numeric id is stored, and FALSE ends the enumeration.
BOOL CALLBACK FirstName(HMODULE, LPCSTR, LPSTR name, LONG_PTR arg) {
  if (!IS_INTRESOURCE(name))
    return TRUE;
  *(int*)arg = (int)(ULONG_PTR)name;
  return FALSE;
}

}  // namespace

TEST(Module, LoadResourceCopiesAtMostTheBuffer) {
  TModule module("user32.dll");
  int block = 0;
  // The return value is not tested, because EnumResourceNamesA also reports FALSE when the
  // callback stops it early. A block that is still zero is the sign that nothing was found.
  EnumResourceNamesA(module.Handle(), (LPCSTR)RT_STRING, FirstName, (LONG_PTR)&block);
  ASSERT_NE(0, block) << "user32 has no string table";

  // With no buffer, LoadResource copies nothing and returns the full size of the resource. It must
  // exceed 4, or the 4-byte copy further down would not cut anything off.
  unsigned long size = module.LoadResource(block, (LPCSTR)RT_STRING, nullptr, 0);
  ASSERT_GT(size, 4u);
  EXPECT_NE(nullptr, module.FindResourceA(MAKEINTRESOURCEA(block), (LPCSTR)RT_STRING));

  // Eight extra bytes filled with 'Z' lie behind the resource. The call is told the larger size,
  // so an untouched 'Z' at index size shows that the copy stopped at the resource's end.
  std::vector<char> whole(size + 8, 'Z');
  EXPECT_EQ(size, module.LoadResource(block, (LPCSTR)RT_STRING, whole.data(), size + 8));
  EXPECT_EQ('Z', whole[size]) << "copied more than the resource";

  // The array has five bytes but the call is offered four, which leaves small[4] as a marker. The
  // return value is still the full size, so a caller can tell that the data was cut.
  char small[5];
  memset(small, 'Z', sizeof small);
  EXPECT_EQ(size, module.LoadResource(block, (LPCSTR)RT_STRING, small, 4));
  EXPECT_EQ(0, memcmp(small, whole.data(), 4));
  EXPECT_EQ('Z', small[4]) << "copied beyond the given size";

  // A missing resource gives size 0, whether it is asked for by number or by name.
  EXPECT_EQ(0u, module.LoadResource(0x7FF0, (LPCSTR)RT_STRING, small, 4));
  EXPECT_EQ(0u, module.LoadResource("NOSUCHRESOURCE", (LPCSTR)RT_RCDATA, small, 4));
}

TEST(Lib, LoadsAndFrees) {
  // Windows counts the loads of a library. If the process already held this one, it would stay
  // loaded after TLib let go and the last check could not succeed.
  if (GetModuleHandleA("lz32.dll"))
    GTEST_SKIP() << "lz32.dll is already loaded by the process";
  {
    TLib lib("lz32.dll");
    ASSERT_NE(nullptr, lib.Handle());
    EXPECT_EQ(lib.Handle(), GetModuleHandleA("lz32.dll"));
    EXPECT_NE(nullptr, lib.GetAddress("LZOpenFileA"));
  }
  // Leaving the inner block destroyed the TLib, which gave up the only reference and so unloaded
  // the library.
  EXPECT_EQ(nullptr, GetModuleHandleA("lz32.dll"));
}

TEST(Lib, MissingLibraryGivesNoAddresses) {
  TLib lib("no_such_library_px.dll");
  EXPECT_EQ(nullptr, lib.Handle());
  EXPECT_EQ(nullptr, lib.GetAddress("Anything"));
  EXPECT_EQ(nullptr, lib.GetAddress(1));
}

// --- TApp ---

TEST(App, ConstructionAndDestruction) {
  EXPECT_EQ(nullptr, TApp::GetApp());
  // The application is made by hand, because the test checks the state before its construction and
  // after its destruction.
  TTestApp* app = new TTestApp;
  EXPECT_EQ(app, TApp::GetApp());
  EXPECT_EQ(app, TApp::TheApp);
  EXPECT_EQ(GetModuleHandleA(0), app->Handle());
  EXPECT_EQ((WNDPROC)TheWndProc, app->GetWndProc());
  EXPECT_EQ(nullptr, app->GetDlgProc());
  EXPECT_EQ(nullptr, app->GetMainWin());
  EXPECT_EQ(nullptr, app->GetMdiClient());
  EXPECT_EQ(0, app->ExitCode());
  EXPECT_EQ(nullptr, app->GetHelpFile());
  EXPECT_EQ(0, app->HelpUsed());
  EXPECT_EQ(nullptr, app->GetPromptWin());
  EXPECT_EQ(nullptr, app->GetAssertHandler());
  EXPECT_EQ(1, app->Use3D());
  ASSERT_NE(nullptr, app->GetThread());
  EXPECT_EQ(GetCurrentThreadId(), app->GetThread()->ThreadId());

  // The thread-local slots exist while the application does.
  ASSERT_NE(TLS_OUT_OF_INDEXES, TWin::dwNewWinTls);
  // These are assertions and not expectations because the slot numbers must be valid before they
  // are compared or passed to TlsGetValue.
  ASSERT_NE(TLS_OUT_OF_INDEXES, TDialog::dwNewDlgTls);
  EXPECT_NE(TWin::dwNewWinTls, TDialog::dwNewDlgTls);
  ASSERT_NE(TLS_OUT_OF_INDEXES, TWinThread::dwTLS);
  EXPECT_EQ((void*)app->GetThread(), TlsGetValue(TWinThread::dwTLS));

  delete app;
  EXPECT_EQ(nullptr, TApp::GetApp());
  // Freeing the slots also has to reset the static indexes, so that no code takes a stale index
  // for a live one.
  EXPECT_EQ(TLS_OUT_OF_INDEXES, TWin::dwNewWinTls);
  EXPECT_EQ(TLS_OUT_OF_INDEXES, TDialog::dwNewDlgTls);
  EXPECT_EQ(TLS_OUT_OF_INDEXES, TWinThread::dwTLS);
}

TEST_F(AppTest, InitKeepsShowStateAndTakesTheSystemCommandLine) {
  char dummy[] = "ignored arguments";
  // The text handed to Init is dropped: the command line remains the very pointer that
  // GetCommandLineA returns.
  app->Init(0, dummy, SW_SHOWMINIMIZED);
  EXPECT_EQ(SW_SHOWMINIMIZED, app->ShowState());
  EXPECT_EQ(GetCommandLineA(), app->GetCmdLineEx());
  // The test program has no "AppAccel" table.
  EXPECT_EQ(nullptr, app->GetThread()->GetAccel());
}

// A table is loaded once per module and name (a load made a new table
// each time, never destroyed); the thread's table is the last one asked for.
TEST_F(AppTest, AnAcceleratorTableIsLoadedOncePerName) {
  TWinThread* thread = app->GetThread();
  HINSTANCE self = GetModuleHandleA(nullptr);
  HACCEL buf = thread->LoadAccel(self, "BUFKEYS");
  ASSERT_NE(nullptr, buf);
  EXPECT_EQ(buf, thread->GetAccel());
  HACCEL other = thread->LoadAccel(self, "OTHERKEYS");
  ASSERT_NE(nullptr, other);
  EXPECT_NE(buf, other);
  EXPECT_EQ(other, thread->GetAccel());
  HACCEL numbered = thread->LoadAccel(self, MAKEINTRESOURCEA(7));
  ASSERT_NE(nullptr, numbered);
  EXPECT_NE(numbered, buf);
  EXPECT_NE(numbered, other);
  // Repeated loads have to give back the first handles, also after other tables were loaded in
  // between. Round 1 asks in lower case, since resource names do not depend on case. The
  // application's LoadAccel shares the thread's tables, as it returns the same handle.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(buf, thread->LoadAccel(self, round == 1 ? "bufkeys" : "BUFKEYS")) << round;
    EXPECT_EQ(buf, thread->GetAccel());
    EXPECT_EQ(other, app->LoadAccel("OTHERKEYS")) << round;
    EXPECT_EQ(numbered, thread->LoadAccel(self, MAKEINTRESOURCEA(7))) << round;
  }
  // The table still translates its key.
  ACCEL keys[4];
  // Copying fails on a destroyed handle, so a count of 1 also shows that the cached table is still
  // alive.
  ASSERT_EQ(1, CopyAcceleratorTableA(buf, keys, 4));
  EXPECT_EQ(101, keys[0].cmd);
  // A missing table stays missing, and the thread then has none.
  EXPECT_EQ(nullptr, thread->LoadAccel(self, "NOKEYS"));
  // A failed load clears the current table instead of leaving the previous one active. The second
  // request checks that the failure is not remembered as a usable entry.
  EXPECT_EQ(nullptr, thread->GetAccel());
  EXPECT_EQ(nullptr, thread->LoadAccel(self, "NOKEYS"));
}

TEST_F(AppTest, QuitPostsTheQuitMessage) {
  app->Quit(17);
  MSG msg;
  // PM_REMOVE takes the message out, so that it cannot end the message loop of a later test.
  ASSERT_TRUE(PeekMessageA(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(17u, msg.wParam);
}

TEST_F(AppTest, RunWithoutMainWindowDoesNotLoop) {
  PostQuitMessage(5);
  // A loop would have fetched the quit message and ended with its code 5. The result 0, together
  // with the message still waiting below, shows that no loop ran.
  EXPECT_EQ(0, app->Run());
  // The quit message is still there.
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, 0, WM_QUIT, WM_QUIT, PM_REMOVE));
}

namespace {

const char* lastExpr;
const char* lastFile;
unsigned lastLine;

// The handler keeps the pointers and copies no text, which is enough here because the tests pass
// string literals.
void RecordAssert(const char* expr, const char* file, unsigned line) {
  lastExpr = expr;
  lastFile = file;
  lastLine = line;
}

}  // namespace

TEST_F(AppTest, DoAssertCallsTheClientsHandler) {
  // The record is shared by several tests, so it is cleared first; otherwise an earlier call could
  // pass for one made here.
  lastExpr = lastFile = nullptr;
  lastLine = 0;
  DoAssert("x > 0", "a.cpp", 12);  // no handler: nothing happens
  EXPECT_EQ(nullptr, lastExpr);

  app->SetAssertHandler(RecordAssert);
  DoAssert("x > 0", "a.cpp", 12);
  EXPECT_STREQ("x > 0", lastExpr);
  EXPECT_STREQ("a.cpp", lastFile);
  EXPECT_EQ(12u, lastLine);
}

TEST(App, DoAssertWithoutApplicationDoesNothing) {
  // The handler of an application that is gone is not called either.
  TTestApp* former = new TTestApp;
  // Setting a handler before the deletion matters: it shows that DoAssert does not reach for a
  // handler left behind by the former application.
  former->SetAssertHandler(RecordAssert);
  delete former;
  ASSERT_EQ(nullptr, TApp::GetApp());
  lastExpr = lastFile = nullptr;
  lastLine = 0;
  BoxWatcher watcher;
  DoAssert("a", "b", 1);
  EXPECT_EQ(nullptr, lastExpr);
  EXPECT_EQ(0u, lastLine);
  EXPECT_TRUE(watcher.Boxes().empty()) << "a message box came up";
}

// --- accelerators in modal dialogs ---

TEST_F(AppTest, EnableAccelInDlgsInstallsOneHook) {
  TWinThread* thread = app->GetThread();
  EXPECT_EQ(nullptr, thread->MsgFilterHook());
  app->EnableAccelInDlgs(1);
  // The handle is kept so that a second enable can be compared with it, and so that its removal
  // can be checked with Windows itself.
  HHOOK first = thread->MsgFilterHook();
  ASSERT_NE(nullptr, first);
  app->EnableAccelInDlgs(1);
  EXPECT_EQ(first, thread->MsgFilterHook()) << "a second hook was installed";

  app->EnableAccelInDlgs(0);
  EXPECT_EQ(nullptr, thread->MsgFilterHook());
  // The first hook is gone: unhooking it again fails.
  EXPECT_FALSE(UnhookWindowsHookEx(first));

  // Calls are not counted: one disable removes the hook even after two enables, and a later enable
  // starts afresh.
  app->EnableAccelInDlgs(1);
  EXPECT_NE(nullptr, thread->MsgFilterHook()) << "disable then enable installs again";
  app->EnableAccelInDlgs(0);
  app->EnableAccelInDlgs(0);  // disabling twice is harmless
  EXPECT_EQ(nullptr, thread->MsgFilterHook());
}

TEST(App, DestroyingTheApplicationRemovesTheHook) {
  TTestApp* app = new TTestApp;
  app->EnableAccelInDlgs(1);
  // The handle must be read before the deletion, because the thread object that holds it goes away
  // with the application.
  HHOOK hook = app->GetThread()->MsgFilterHook();
  ASSERT_NE(nullptr, hook);
  delete app;
  EXPECT_FALSE(UnhookWindowsHookEx(hook)) << "the hook outlived its thread object";
}

// --- start-up check and message boxes ---

TEST(DebugVersion, MatchingBuildReturnsOneWithoutMessage) {
  BoxWatcher watcher;
  // The second argument marks a debug client and the third permits a message. When the builds
  // match, the answer is 1 with either setting and no box appears.
  EXPECT_EQ(1, CheckPxWinDebugVersion(GetModuleHandleA(0), 0, 1));
  EXPECT_EQ(1, CheckPxWinDebugVersion(GetModuleHandleA(0), 0, 0));
  EXPECT_TRUE(watcher.Boxes().empty());
}

TEST(DebugVersion, DebugClientWithoutMessageReturnsZero) {
  BoxWatcher watcher;
  EXPECT_EQ(0, CheckPxWinDebugVersion(GetModuleHandleA(0), 1, 0));
  EXPECT_TRUE(watcher.Boxes().empty());
}

TEST(DebugVersion, DebugClientIsToldToRecompile) {
  // The box is modal, so the watcher has to be in place before the call that shows it.
  BoxWatcher watcher;
  EXPECT_EQ(0, CheckPxWinDebugVersion(GetModuleHandleA(0), 1, 1));
  std::vector<BoxWatcher::Box> boxes = watcher.Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Fatal error", boxes[0].caption);

  char path[MAX_PATH];
  GetModuleFileNameA(0, path, sizeof path);
  // The message names the program without its directory: C:\bin\a.exe would appear as a.exe.
  std::string name = strrchr(path, '\\') + 1;
  EXPECT_EQ("Fatal error: recompile '" + name + "' without PXDEBUG and RTTI", boxes[0].text);
}

TEST(ErrorBoxTest, FormatsAndShowsWithDefaultCaption) {
  BoxWatcher watcher;
  EXPECT_EQ(IDOK, ErrorBox("Cannot load dialog box from resource: %d (%s)", 42, "x"));
  std::vector<BoxWatcher::Box> boxes = watcher.Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Cannot load dialog box from resource: 42 (x)", boxes[0].text);
  EXPECT_EQ("Error", boxes[0].caption);  // the system's default caption
}

TEST(ErrorBoxTest, LongTextIsCut) {
  std::string longText(3000, 'a');
  BoxWatcher watcher;
  EXPECT_EQ(IDOK, ErrorBox("%s", longText.c_str()));
  std::vector<BoxWatcher::Box> boxes = watcher.Boxes();
  ASSERT_EQ(1u, boxes.size());
  // Of the 3000 characters 2047 remain, as the last place in the buffer is needed for the closing
  // null.
  EXPECT_EQ(2047u, boxes[0].text.size()) << "cut to the 2048-character buffer";
}

// --- TSystem ---

TEST(System, FillsTheFieldsAndRegistersSquareText) {
  EXPECT_EQ(nullptr, TSystem::GetSystem());
  {
    TSystem system;
    EXPECT_EQ(&system, TSystem::GetSystem());
    EXPECT_EQ(&system, TSystem::pSystem);

    OSVERSIONINFOA version = {};
    // GetVersionExA fails unless the structure's size is filled in beforehand.
    version.dwOSVersionInfoSize = sizeof version;
    ASSERT_TRUE(GetVersionExA(&version));
    int platform = version.dwPlatformId == VER_PLATFORM_WIN32_NT ? 3
                   : version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 2
                   : version.dwPlatformId == VER_PLATFORM_WIN32s ? 1 : 0;
    EXPECT_EQ(platform, system.Platform());
    // The new shell belongs to platform 2, or to platform 3 from major version 4 on. NT 3.51
    // therefore gives 0 and NT 4.0 gives 1.
    EXPECT_EQ(platform == 2 || (platform == 3 && version.dwMajorVersion > 3) ? 1 : 0,
              system.NewShell());

    // An information context is enough to measure the default font without drawing. A height of 17
    // still counts as small and 18 as large; without a context the expected value stays 0.
    HDC ic = CreateICA("DISPLAY", 0, 0, 0);
    int large = 0;
    if (ic) {
      TEXTMETRICA tm;
      GetTextMetricsA(ic, &tm);
      large = tm.tmHeight > 17;
      DeleteDC(ic);
    }
    EXPECT_EQ(large, system.LargeFonts());

    EXPECT_NE(0u, system.SquareTextFormat());
    // Registering a name again returns the existing format number, so equal numbers show that
    // TSystem used exactly this name.
    EXPECT_EQ(RegisterClipboardFormatA("SquareText"), system.SquareTextFormat());
    char name[64] = "";
    GetClipboardFormatNameA(system.SquareTextFormat(), name, sizeof name);
    EXPECT_STREQ("SquareText", name);

    EXPECT_EQ(GetModuleHandleA("panelux32.dll"), system.PxInstance());
    EXPECT_EQ(GetModuleHandleA("panelux32.dll"), TSystem::LibInstance());
  }
  // The destructor has to clear the static pointer, since the object lived on the stack of the
  // block above.
  EXPECT_EQ(nullptr, TSystem::GetSystem());
}
