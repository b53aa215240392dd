// The terminal program as real processes: the registration switches end
// at once with 0, an automation start keeps the frame hidden while the
// plug-ins hear of the start in load order, and a fault in the message
// loop ends the program with code 1.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <string.h>

#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "regset.h"
#include "regutil.h"
#include "startup.h"

namespace {

const char kLogKey[] = "Software\\Norvalis\\TellarcTest\\PluginLog";
const char kClassKey[] = "Software\\Classes\\CLSID\\{417DAD90-DCFA-11D2-836D-0008C7826433}";
// Wine starts programs slowly in an emulated machine.
const DWORD kDeadline = 600000;

std::string Bin(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

std::string Value(HKEY root, const std::string& key, const char* name = nullptr) {
  char text[8192];
  if (!RegReadValue(root, key.c_str(), name, text, sizeof text)) return "(absent)";
  return text;
}

void Clean() {
  SHDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc");
  SHDeleteKeyA(HKEY_CURRENT_USER, kLogKey);
  SHDeleteKeyA(HKEY_CURRENT_USER, kClassKey);
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Classes\\Norvalis.Tellarc");
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Classes\\Norvalis.Tellarc.1");
}

// One started program; the plug-ins it loads log under its own name.
class TProgram {
 public:
  TProgram(const char* exe, const char* arguments, const char* log = "Log") {
    std::string command = "\"" + Bin(exe) + "\" " + arguments;
    SetEnvironmentVariableA("TELLARC_TEST_PLUGIN_LOG", log);
    STARTUPINFOA start = {sizeof start};
    started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process);
    SetEnvironmentVariableA("TELLARC_TEST_PLUGIN_LOG", nullptr);
  }
  ~TProgram() {
    if (!started) return;
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // The exit code, or 0xDEAD0002 when the program did not end in time.
  DWORD Wait() {
    if (!started) return 0xDEAD0001;
    if (WaitForSingleObject(process.hProcess, kDeadline) != WAIT_OBJECT_0) return 0xDEAD0002;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return code;
  }
  bool Running() { return started && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }
  HWND Frame() {
    HWND frame = nullptr;
    while ((frame = FindWindowExA(nullptr, frame, QV_FRAME_CLASS, nullptr)) != nullptr) {
      DWORD owner = 0;
      GetWindowThreadProcessId(frame, &owner);
      if (owner == process.dwProcessId) return frame;
    }
    return nullptr;
  }
  BOOL started;
  PROCESS_INFORMATION process = {};
};

class Tellarc : public ::testing::Test {
 protected:
  Tellarc() : lock("tellarc-app-registry") {}
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    Clean();
    // Other frames of the test run must not take this program's start.
    RegWriteValue(HKEY_CURRENT_USER, (std::string(QV_PRODUCT_KEY) + "\\MultipleInstances").c_str(), nullptr, "1",
                  REG_SZ);
  }
  void TearDown() override { Clean(); }
  TTestLock lock;
};

// The plug-ins' record without the activation notices (14, 15): those
// follow whichever program has the desktop's focus, not the start-up.
std::string WithoutActivation(std::string log) {
  for (const char* notice : {"A:14/0/0;", "B:14/0/0;", "A:15/0/0;", "B:15/0/0;"})
    for (size_t at; (at = log.find(notice)) != std::string::npos;) log.erase(at, strlen(notice));
  return log;
}

TEST_F(Tellarc, SwitchesAutomationStartAndFault) {
  {
    TProgram registering("tellarc.exe", "/RegServer");
    EXPECT_EQ(0u, registering.Wait());
    EXPECT_EQ("\"" + Bin("tellarc.exe") + "\"", Value(HKEY_CURRENT_USER, std::string(kClassKey) + "\\LocalServer32"));
  }
  std::string plugins = std::string(QV_PRODUCT_KEY) + "\\Plugins";
  RegWriteValue(HKEY_CURRENT_USER, (plugins + "\\1 first").c_str(), nullptr, Bin("app_testplugin_a.dll").c_str(),
                REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, (plugins + "\\2 second").c_str(), nullptr, Bin("app_testplugin_b.dll").c_str(),
                REG_SZ);
  {
    // Both at once: each Wine start is slow.
    TProgram automation("tellarc.exe", "/Embedding", "Automation");
    TProgram faulting("app_tellarc_fault.exe", "-Embedding", "Fault");
    ASSERT_TRUE(automation.started && faulting.started);
    DWORD start = GetTickCount();
    std::string log;
    while (GetTickCount() - start < kDeadline && automation.Running()) {
      log = WithoutActivation(Value(HKEY_CURRENT_USER, kLogKey, "Automation"));
      if (log.find("A:1/") != std::string::npos) break;
      Sleep(100);
    }
    // Start-up is done: the plug-ins heard it, last loaded first, after the
    // active window became the channel kind (none came back) and then the
    // file view pane the desktop shows.
    EXPECT_EQ("A:init 720;B:init 720;B:9/0/0;A:9/0/0;B:29/0/0;A:29/0/0;B:1/0/0;A:1/0/0;", log);
    HWND frame = automation.Frame();
    ASSERT_TRUE(frame != nullptr);
    EXPECT_FALSE(IsWindowVisible(frame));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0u, automation.Wait());
    EXPECT_EQ(log + "B:2/0/0;A:2/0/0;B:done;A:done;",
              WithoutActivation(Value(HKEY_CURRENT_USER, kLogKey, "Automation")));

    // Its posted message is only dispatched by the message loop.
    EXPECT_EQ(1u, faulting.Wait());
  }
  {
    TProgram unregistering("tellarc.exe", "-unregserver");
    EXPECT_EQ(0u, unregistering.Wait());
    EXPECT_EQ("(absent)", Value(HKEY_CURRENT_USER, std::string(kClassKey) + "\\LocalServer32"));
  }
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
  if (!IS_INTRESOURCE(name)) ((std::vector<std::string>*)out)->push_back(name);
  return TRUE;
}

// Every dialog, menu and accelerator table of the program is found by its
// name: the search takes the names sorted in one order only.
TEST(TellarcResources, EveryNamedTemplateIsFoundByItsName) {
  HMODULE program = LoadLibraryExA(Bin("tellarc.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(program != nullptr);
  for (LPCSTR type : {RT_DIALOG, RT_MENU, RT_ACCELERATOR, RT_BITMAP}) {
    std::vector<std::string> names;
    EnumResourceNamesA(program, type, CollectName, (LONG_PTR)&names);
    for (const std::string& name : names)
      EXPECT_TRUE(FindResourceA(program, name.c_str(), type) != nullptr) << name;
    if (type == RT_DIALOG) EXPECT_FALSE(names.empty());
  }
  FreeLibrary(program);
}

// The icons the windows, the busy animation, the splash window and the file
// view take from the program, each in both sizes.
TEST(TellarcResources, TheWindowsIconsAreInTheProgram) {
  HMODULE program = LoadLibraryExA(Bin("tellarc.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(program != nullptr);
  std::vector<int> ids = {1, 16, 17, 33, 34, 35, 36, 37, 38, 45};
  for (int id = 20500; id <= 20507; ++id) ids.push_back(id);
  for (int id : ids)
    for (int size : {32, 16}) {
      HICON icon = (HICON)LoadImageA(program, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0);
      EXPECT_TRUE(icon != nullptr) << "icon " << id << " at " << size;
      ICONINFO info = {};
      if (icon && GetIconInfo(icon, &info)) {
        BITMAP bits = {};
        GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bits, &bits);
        EXPECT_EQ(size, bits.bmWidth) << "icon " << id;
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
      }
      if (icon) DestroyIcon(icon);
    }
  FreeLibrary(program);
}

// The cursors of a button dragged on the bars and of a line sent, each with
// its hot spot at the pointer's tip.
TEST(TellarcResources, TheDragSendAndLinkCursorsAreInTheProgram) {
  HMODULE program = LoadLibraryExA(Bin("tellarc.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(program != nullptr);
  const struct {
    const char* name;
    DWORD hotX;  // the pointer's tip, or the hand's fingertip
  } cursors[] = {{"BUTMOVECUR", 0}, {"BUTCOPYCUR", 0}, {"BUTDELCUR", 0}, {"SENDCUR", 0}, {"HANDCUR", 6}};
  for (const auto& c : cursors) {
    const char* name = c.name;
    HCURSOR cursor = (HCURSOR)LoadImageA(program, name, IMAGE_CURSOR, 32, 32, 0);
    EXPECT_TRUE(cursor != nullptr) << name;
    ICONINFO info = {};
    if (cursor && GetIconInfo(cursor, &info)) {
      EXPECT_FALSE(info.fIcon) << name;
      EXPECT_EQ(c.hotX, info.xHotspot) << name;
      EXPECT_EQ(0u, info.yHotspot) << name;
      BITMAP bits = {};
      GetObjectA(info.hbmMask, sizeof bits, &bits);
      EXPECT_EQ(32, bits.bmWidth) << name;
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
    if (cursor) DestroyCursor(cursor);
  }
  FreeLibrary(program);
}

}  // namespace
