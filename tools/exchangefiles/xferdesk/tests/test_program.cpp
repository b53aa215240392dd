// xferdesk.exe started as the operator and as an automation client start
// it: the splash goes by itself and never shows Close; the frame starts
// with no channel, names the printout models missing beside it, records the program
// that ran last under AppPaths and registers its automation server; a
// channel file on the command line reaches the frame after the start, one
// after /p does not; "Xferdesk.Application" made by a client shows no
// window until "Visible" is set, refuses a set of "Window" and closes on
// "Quit" without a question.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>
#include <olectl.h>
#include <shlwapi.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pxtest_dispatch.h"
#include "pxtest_program.h"

namespace {

const DWORD kDeadline = 180000;
const int kAboutProductId = 1003;  // a line of the about box, also the splash
const int kAboutCommand = 32870;
const int kHelpIndexCommand = 57666;
const char kHelpNoticeClass[] = "PxHelpNotice";  // the suite's help notice
const CLSID kClsid = {0xBC7B72E4, 0xF6C0, 0x11D1, {0xB4, 0x33, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C}};
const char kAppPaths[] = "Software\\Norvalis\\Xferdesk\\CurrentVersion\\AppPaths";

std::string Text(HWND wnd) {
  WCHAR wide[2048] = L"";
  int n = InternalGetWindowText(wnd, wide, 2048);
  char text[4096] = "";
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, n, text, sizeof text - 1, nullptr, nullptr);
  return text;
}

BOOL CALLBACK AddStatics(HWND child, LPARAM out) {
  char cls[32] = "";
  GetClassNameA(child, cls, sizeof cls);
  if (!lstrcmpiA(cls, "Static")) *(std::string*)out += Text(child);
  // The details dialog shows its text in a read-only edit, which keeps it
  // apart from the window's name: asked across the process.
  if (!lstrcmpiA(cls, "Edit")) {
    char text[4096] = "";
    DWORD_PTR length = 0;
    if (SendMessageTimeoutA(child, WM_GETTEXT, sizeof text, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &length))
      *(std::string*)out += text;
  }
  return TRUE;
}

// Watches the dialogs of one process from another thread: message boxes
// and the about box are answered with OK and their texts kept; the splash
// is only looked at.
class TBoxWatch {
 public:
  explicit TBoxWatch(DWORD process) : process(process), thread([this] { Run(); }) {}
  ~TBoxWatch() {
    stopping = true;
    thread.join();
  }
  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> hold(lock);
    return boxes;
  }
  bool SawSplash() {
    std::lock_guard<std::mutex> hold(lock);
    return splashSeen;
  }
  bool SplashShowedClose() {
    std::lock_guard<std::mutex> hold(lock);
    return splashClose;
  }
  bool SplashUp() {
    std::lock_guard<std::mutex> hold(lock);
    return splashUp;
  }
  int Abouts() {
    std::lock_guard<std::mutex> hold(lock);
    return abouts;
  }
  bool HasBox(const std::string& part) {
    for (const std::string& box : Boxes())
      if (box.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  void Run() {
    while (!stopping) {
      bool up = false;
      for (HWND wnd = FindWindowExA(nullptr, nullptr, "#32770", nullptr); wnd;
           wnd = FindWindowExA(nullptr, wnd, "#32770", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(wnd, &owner);
        if (owner != process || !IsWindowVisible(wnd)) continue;
        std::string caption = Text(wnd);
        std::lock_guard<std::mutex> hold(lock);
        if (GetDlgItem(wnd, kAboutProductId) && caption == "Xferdesk") {
          splashSeen = up = true;
          HWND close = GetDlgItem(wnd, IDOK);
          if (close && IsWindowVisible(close)) splashClose = true;
          continue;
        }
        bool known = false;
        for (HWND done : handled) known = known || done == wnd;
        if (known) continue;
        handled.push_back(wnd);
        if (caption == "Xferdesk - About") {
          ++abouts;
        } else {
          std::string text;
          EnumChildWindows(wnd, AddStatics, (LPARAM)&text);
          boxes.push_back(text);
        }
        PostMessageA(wnd, WM_COMMAND, IDOK, 0);
      }
      {
        std::lock_guard<std::mutex> hold(lock);
        splashUp = up;
      }
      Sleep(20);
    }
  }
  DWORD process;
  std::mutex lock;
  std::vector<HWND> handled;
  std::vector<std::string> boxes;
  bool splashSeen = false, splashClose = false, splashUp = false;
  int abouts = 0;
  volatile bool stopping = false;
  std::thread thread;
};

struct TFrameSearch {
  DWORD process;
  HWND found;
};
BOOL CALLBACK FindFrame(HWND wnd, LPARAM arg) {
  TFrameSearch* search = (TFrameSearch*)arg;
  DWORD owner = 0;
  GetWindowThreadProcessId(wnd, &owner);
  if ((search->process && owner != search->process) || !GetMenu(wnd)) return TRUE;
  if (Text(wnd).rfind("Xferdesk - ", 0) != 0 || Text(wnd) == "Xferdesk - MML Console") return TRUE;
  search->found = wnd;
  return FALSE;
}
// The program's main frame, shown or not; any process's for 0.
HWND Frame(DWORD process) {
  TFrameSearch search = {process, nullptr};
  EnumWindows(FindFrame, (LPARAM)&search);
  return search.found;
}

// The process's main frame once it is shown; null when it is not by the
// deadline.
HWND ShownFrame(DWORD process) {
  HWND frame = nullptr;
  PollUntil(
      [&] {
        frame = Frame(process);
        return frame && IsWindowVisible(frame);
      },
      kDeadline);
  return frame && IsWindowVisible(frame) ? frame : nullptr;
}

std::string AppPathsValue() {
  char data[MAX_PATH] = "";
  DWORD size = sizeof data;
  if (SHGetValueA(HKEY_LOCAL_MACHINE, kAppPaths, nullptr, nullptr, data, &size) != ERROR_SUCCESS) return "";
  return data;
}

// One start of the program until its frame is shown and its start is
// done (the AppPaths value written), then closed.
// A copy away from the build's folder lacks printout models beside it:
// the one message then lists them as missing is given.
void RunToFrameAndClose(const char* program, const std::string& arguments, bool* splashSeen = nullptr,
                        const std::string& missing = "") {
  SHDeleteValueA(HKEY_LOCAL_MACHINE, kAppPaths, nullptr);
  TProgramProcess started(program, arguments, kDeadline);
  ASSERT_TRUE(started.started) << program;
  TBoxWatch watch(started.process.dwProcessId);
  HWND frame = nullptr;
  ASSERT_TRUE(PollUntil(
      [&] {
        frame = Frame(started.process.dwProcessId);
        return frame && IsWindowVisible(frame) && !AppPathsValue().empty();
      },
      kDeadline))
      << program;
  EXPECT_EQ("Xferdesk - No Channel", Text(frame));
  // Once up, the splash goes by itself.
  EXPECT_TRUE(PollUntil([&] { return !watch.SplashUp(); }, kDeadline));
  EXPECT_FALSE(watch.SplashShowedClose()) << "the splash never shows Close";
  if (splashSeen) *splashSeen = watch.SawSplash();
  if (missing.empty())
    EXPECT_FALSE(watch.HasBox("PPM-files are missing")) << program;
  else
    EXPECT_TRUE(PollUntil([&] { return watch.HasBox(missing); }, kDeadline))
        << program << ": " << (watch.Boxes().empty() ? "" : watch.Boxes()[0]);
  size_t messages = 0;
  for (const std::string& box : watch.Boxes()) messages += box.find("PPM-files") != std::string::npos;
  EXPECT_EQ(missing.empty() ? 0u : 1u, messages) << "one message for all";
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, started.Wait());
}

TEST(XferdeskProgram, StartsWithoutChannelRecordsItselfAndRegistersItsServer) {
  // A copy elsewhere first: AppPaths holds the program that ran last.
  std::string folder = BesideTest("xferdesk-copy");
  CreateDirectoryA(folder.c_str(), nullptr);
  ASSERT_TRUE(CopyFileA(BesideTest("xferdesk.exe").c_str(), (folder + "\\xferdesk.exe").c_str(), FALSE));
  // All models but the first two beside the copy.
  const char* models[] = {"file_table.ppm", "fms_file_data.ppm", "file_attributes.ppm", "infdp.ppm",
                          "volume_table_internal.ppm", "cp_state.ppm", "volume_attributes_external.ppm",
                          "media_attributes.ppm", "node_configuration_status.ppm", "fpumft.ppm",
                          "sp_hardware_data.ppm", "volume_table_external.ppm"};
  for (const char* model : models) DeleteFileA((folder + "\\" + model).c_str());
  for (size_t i = 2; i < sizeof models / sizeof models[0]; ++i)
    ASSERT_TRUE(CopyFileA(BesideTest(models[i]).c_str(), (folder + "\\" + models[i]).c_str(), FALSE)) << models[i];
  RunToFrameAndClose("xferdesk-copy\\xferdesk.exe", "", nullptr,
                     "The following PPM-files are missing:\r\n.file_table.ppm\r\n.fms_file_data.ppm \r\n");
  EXPECT_EQ(folder + "\\xferdesk.exe", AppPathsValue());
  bool splash = false;
  RunToFrameAndClose("xferdesk.exe", "", &splash);
  EXPECT_EQ(BesideTest("xferdesk.exe"), AppPathsValue());
  EXPECT_TRUE(splash) << "the splash shows while the frame is made";
  DeleteFileA((folder + "\\xferdesk.exe").c_str());
  for (const char* model : models) DeleteFileA((folder + "\\" + model).c_str());
  RemoveDirectoryA(folder.c_str());

  char value[MAX_PATH + 32] = "";
  DWORD size = sizeof value;
  ASSERT_EQ(ERROR_SUCCESS, SHGetValueA(HKEY_CLASSES_ROOT, "CLSID\\{BC7B72E4-F6C0-11D1-B433-00C04FA9975C}\\LocalServer32",
                                       nullptr, nullptr, value, &size));
  EXPECT_EQ("\"" + BesideTest("xferdesk.exe") + "\" /Automation", std::string(value));
  CLSID clsid = {};
  ASSERT_EQ(S_OK, CLSIDFromProgID(L"Xferdesk.Application", &clsid));
  EXPECT_TRUE(IsEqualCLSID(kClsid, clsid));
}

// The start done and the loop running: the about box the posted command
// opens has come (and gone).
bool AboutAnswered(TBoxWatch& watch, HWND frame) {
  PostMessageA(frame, WM_COMMAND, kAboutCommand, 0);
  return PollUntil([&] { return watch.Abouts() > 0; }, kDeadline);
}

TEST(XferdeskProgram, ChannelFileReachesTheFrameAfterTheStart) {
  const std::string file = BesideTest("xferdesk-test.chn");
  std::ofstream(file) << "[channel]\n";
  TProgramProcess program("xferdesk.exe", "\"" + file + "\"", kDeadline);
  ASSERT_TRUE(program.started);
  TBoxWatch watch(program.process.dwProcessId);
  // No session selects a channel yet: the frame names the file.
  const std::string failed = "The file '" + file + "' could not be opened.";
  EXPECT_TRUE(PollUntil([&] { return watch.HasBox(failed); }, kDeadline));
  std::vector<std::string> boxes = watch.Boxes();
  ASSERT_EQ(1u, boxes.size()) << "only the channel file's";
  HWND frame = Frame(program.process.dwProcessId);
  ASSERT_NE(nullptr, frame);
  EXPECT_EQ("Xferdesk - No Channel", Text(frame));
  EXPECT_TRUE(AboutAnswered(watch, frame));
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, program.Wait());
  DeleteFileA(file.c_str());
}

BOOL CALLBACK FindNotice(HWND wnd, LPARAM arg) {
  TFrameSearch* search = (TFrameSearch*)arg;
  DWORD owner = 0;
  GetWindowThreadProcessId(wnd, &owner);
  char kind[64] = "";
  GetClassNameA(wnd, kind, sizeof kind);
  if (owner != search->process || strcmp(kind, kHelpNoticeClass) || !IsWindowVisible(wnd)) return TRUE;
  search->found = wnd;
  return FALSE;
}

// Help, Index: no help file is installed beside the program, so the
// suite's notice says so.
TEST(XferdeskProgram, HelpIndexShowsTheNoticeWithoutAHelpFile) {
  TProgramProcess program("xferdesk.exe", "", kDeadline);
  ASSERT_TRUE(program.started);
  TBoxWatch watch(program.process.dwProcessId);
  HWND frame = ShownFrame(program.process.dwProcessId);
  ASSERT_NE(nullptr, frame);
  // The start done: the about box answered.
  EXPECT_TRUE(AboutAnswered(watch, frame));
  PostMessageA(frame, WM_COMMAND, kHelpIndexCommand, 0);
  TFrameSearch search = {program.process.dwProcessId, nullptr};
  EXPECT_TRUE(PollUntil(
      [&] {
        search.found = nullptr;
        EnumWindows(FindNotice, (LPARAM)&search);
        return search.found != nullptr;
      },
      kDeadline));
  if (search.found) PostMessageA(search.found, WM_CLOSE, 0, 0);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, program.Wait());
}

TEST(XferdeskProgram, PrintSwitchPrintsNothingAndOpensNothing) {
  const std::string file = BesideTest("xferdesk-print.chn");
  std::ofstream(file) << "[channel]\n";
  TProgramProcess program("xferdesk.exe", "/p \"" + file + "\"", kDeadline);
  ASSERT_TRUE(program.started);
  TBoxWatch watch(program.process.dwProcessId);
  HWND frame = ShownFrame(program.process.dwProcessId);
  ASSERT_NE(nullptr, frame);
  // Once the posted about box came, the start is over: a channel file it
  // opened would have shown its message first.
  EXPECT_TRUE(AboutAnswered(watch, frame));
  EXPECT_FALSE(watch.HasBox("could not be opened")) << "the file is not opened";
  EXPECT_EQ(0u, watch.Boxes().size());
  EXPECT_TRUE(program.Running()) << "the tool runs on with an empty document";
  EXPECT_EQ("Xferdesk - No Channel", Text(frame));
  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(0u, program.Wait());
  DeleteFileA(file.c_str());
}

TEST(XferdeskProgram, AutomationClientShowsAndQuitsTheTool) {
  // The server's entries come from an ordinary start.
  RunToFrameAndClose("xferdesk.exe", "");
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  CLSID clsid = {};
  ASSERT_EQ(S_OK, CLSIDFromProgID(L"Xferdesk.Application", &clsid));
  IDispatch* application = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&application));
  HWND frame = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (frame = Frame(0)) != nullptr; }, kDeadline));
  DWORD process = 0;
  GetWindowThreadProcessId(frame, &process);
  HANDLE server = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, process);
  ASSERT_NE(nullptr, server);
  TBoxWatch watch(process);
  EXPECT_FALSE(IsWindowVisible(frame)) << "no window until a client shows it";
  EXPECT_FALSE(watch.SawSplash()) << "no splash for a client";

  VARIANT window;
  VariantInit(&window);
  ASSERT_EQ(S_OK, DispatchByName(application, L"Window", DISPATCH_PROPERTYGET, nullptr, &window));
  ASSERT_EQ(VT_DISPATCH, window.vt);
  VARIANT visible;
  VariantInit(&visible);
  ASSERT_EQ(S_OK, DispatchByName(window.pdispVal, L"Visible", DISPATCH_PROPERTYGET, nullptr, &visible));
  EXPECT_EQ(VT_BOOL, visible.vt);
  EXPECT_EQ(VARIANT_FALSE, visible.boolVal);
  VARIANT on;
  on.vt = VT_BOOL;
  on.boolVal = VARIANT_TRUE;
  ASSERT_EQ(S_OK, DispatchByName(window.pdispVal, L"Visible", DISPATCH_PROPERTYPUT, &on, nullptr));
  EXPECT_TRUE(PollUntil([&] { return IsWindowVisible(frame) != FALSE; }, kDeadline));
  EXPECT_EQ("Xferdesk - No Channel", Text(frame));

  EXCEPINFO exception = {};
  EXPECT_EQ(DISP_E_EXCEPTION, DispatchByName(application, L"Window", DISPATCH_PROPERTYPUT, &window, nullptr, &exception))
      << "Window is read-only";
  EXPECT_EQ(CTL_E_SETNOTSUPPORTED, exception.scode);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  EXPECT_EQ(DISP_E_UNKNOWNNAME, DispatchByName(application, L"Print", DISPATCH_METHOD, nullptr, nullptr));
  VariantClear(&window);

  EXPECT_EQ(S_OK, DispatchByName(application, L"Quit", DISPATCH_METHOD, nullptr, nullptr));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server, kDeadline)) << "Quit ends the tool";
  DWORD code = 99;
  GetExitCodeProcess(server, &code);
  EXPECT_EQ(0u, code);
  EXPECT_TRUE(watch.Boxes().empty()) << "no question on the way";
  CloseHandle(server);
  application->Release();
  CoUninitialize();
}

TEST(XferdeskProgram, ClientReleaseEndsAToolNobodySees) {
  RunToFrameAndClose("xferdesk.exe", "");
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  IDispatch* application = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(kClsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, (void**)&application));
  HWND frame = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (frame = Frame(0)) != nullptr; }, kDeadline));
  DWORD process = 0;
  GetWindowThreadProcessId(frame, &process);
  HANDLE server = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, process);
  ASSERT_NE(nullptr, server);
  EXPECT_FALSE(IsWindowVisible(frame));
  application->Release();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server, kDeadline)) << "the last client gone, the tool ends";
  CloseHandle(server);
  CoUninitialize();
}

}  // namespace
