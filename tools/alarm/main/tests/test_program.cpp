// alertdesk.exe started as the operator starts it: it reopens the channel
// of its option file on the emulator, shows it in its title, and on Exit
// (answered Yes) saves the list and its layout and ends.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <fstream>
#include <sstream>

#include "mainfixture.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"

namespace {

std::string Caption(HWND wnd) {
  char text[256] = "";
  GetWindowTextA(wnd, text, sizeof text);
  return text;
}

// The program's visible top-level window of the class, or null: the
// settings dialog and the error report share the main window's class.
HWND ProgramWindow(TProgramProcess& program, const char* windowClass) {
  HWND wnd = nullptr;
  while ((wnd = FindWindowExA(nullptr, wnd, windowClass, nullptr)) != nullptr)
    if (program.Owns(wnd) && IsWindowVisible(wnd)) return wnd;
  return nullptr;
}

// The program's visible message box, or null.
HWND ProgramBox(TProgramProcess& program) { return ProgramWindow(program, "#32770"); }

TEST(AlertdeskProgram, ReopensItsChannelAndSavesTheListOnExit) {
  TMmlEmulatorOptions options;
  options.prompt = "\x03<";
  options.controlKeys = "\x04";
  options.controlAnswers = {"\r\nLOGGED OFF\r\n"};
  TMmlEmulator emulator;
  emulator.SetOptions(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  std::string folder = NewTestFolder("alertdeskprogram");
  std::string channel = folder + "\\program.chn";
  ASSERT_TRUE(WriteMmlChannelFile(channel, "PROGRAMEXCHANGE", port, 0));
  // The program's option file, in its documents folder.
  char documents[MAX_PATH] = "";
  ASSERT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, documents));
  std::string tool = std::string(documents) + "\\Alertdesk";
  CreateDirectoryA(tool.c_str(), nullptr);
  std::string optionFile = tool + "\\Alertdesk.opt";
  {
    std::ofstream out(optionFile, std::ios::binary | std::ios::trunc);
    out << "[Windows]\r\nShowSplashScreen=0\r\nChannelListWidth=280\r\nSelected Page=6\r\n[Channels]\r\n"
        << "OpenChannelName_0=" << channel << "\r\nOpenChannelStarted_0=1\r\nSelectedChannel=0\r\n";
  }
  TProgramProcess program("alertdesk.exe", "", 120000);
  ASSERT_TRUE(program.started);
  HWND main = nullptr;
  ASSERT_TRUE(PollUntil(
      [&] {
        main = ProgramWindow(program, "TVclfwForm");
        return main && Caption(main) == "Alertdesk - PROGRAMEXCHANGE";
      },
      120000))
      << (main ? Caption(main) : std::string("no window"));
  // The emulator sees the log-on of the started channel.
  ASSERT_TRUE(PollUntil([&] { return emulator.ClientCount() > 0; }, 120000));
  PostMessageA(main, WM_CLOSE, 0, 0);
  HWND box = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (box = ProgramBox(program)) != nullptr; }, 60000));
  EXPECT_EQ("Exit Alertdesk", Caption(box));
  PostMessageA(box, WM_COMMAND, IDYES, 0);
  EXPECT_EQ(0u, program.Wait());
  std::string saved = FileText(optionFile);
  EXPECT_NE(std::string::npos, saved.find("OpenChannelName_0=" + channel)) << saved;
  EXPECT_NE(std::string::npos, saved.find("OpenChannelStarted_0=1")) << saved;
  EXPECT_NE(std::string::npos, saved.find("Selected Page=6")) << saved;
  EXPECT_NE(std::string::npos, saved.find("ChannelListWidth=280")) << saved;
  DeleteFileA(optionFile.c_str());
}

}  // namespace
