// xferdesk.exe started as a program on the exchange emulator mmlemu.exe:
// its tool and help commands as the menus send them. F3 opens "Search",
// whose Search lists the tree; Help, Index shows the notice that no help
// file is installed; Release and Connect reach the emulator.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "xdprogram.h"

namespace {

using namespace xdprogram;

// The tool's ids, as its menus and the search dialog have them.
enum : UINT {
  kSearchCommand = 1023,  // F3
  kCommRelease = 32879,
  kCommConnect = 32880,
  kHelpIndex = 0xE142,    // F1
  kSearchButton = 1023,
  kSearchList = 1026,
};

// A visible top-level window of the process with the class and, when
// given, the caption.
HWND TopWindow(DWORD process, const char* kind, const char* caption = nullptr) {
  for (HWND wnd = nullptr; (wnd = FindWindowExA(nullptr, wnd, kind, caption)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner == process && IsWindowVisible(wnd)) return wnd;
  }
  return nullptr;
}

// The lines the emulator printed of its first client.
size_t ClientLines(const TEmulatorProcess& emulator) {
  size_t count = 0;
  const std::string output = emulator.Output(), mark = "mmlemu: client 1: ";
  for (size_t at = output.find(mark); at != std::string::npos; at = output.find(mark, at + 1)) ++count;
  return count;
}

class XferdeskTools : public ::testing::Test {
 protected:
  // The tool on the emulator's channel, opened from the recent list; the
  // automatic refresh has read the SPG's drives.
  void SetUp() override {
    ASSERT_TRUE(PrepareRecent(emulator, true));
    ASSERT_TRUE(tool.Started());
    ASSERT_NE(nullptr, tool.WaitFrame());
    boxes.reset(new DialogAnswerer({}, IDOK, "Xferdesk", tool.Boxes()));
    tool.Command(kRecentFirst);
    ASSERT_TRUE(tool.WaitTitle("Xferdesk - mmlemu")) << tool.Title();
    ASSERT_TRUE(emulator.WaitSent("INFIP:FCLASS=DEV;"));
  }
  void TearDown() override {
    if (tool.frame) {
      EXPECT_EQ(0u, tool.Close());
    }
    if (boxes) {
      EXPECT_TRUE(boxes->Texts().empty()) << boxes->Texts()[0];
    }
  }

  TEmulatorProcess emulator{"xdprogram-tools.chn"};
  TXferdeskProgram tool;
  std::unique_ptr<DialogAnswerer> boxes;
};

TEST_F(XferdeskTools, SearchOpensAndListsTheTree) {
  tool.Command(kSearchCommand);
  HWND dialog = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (dialog = TopWindow(tool.Process(), "#32770", "Search")) != nullptr; },
                        kDeadline));
  HWND list = GetDlgItem(dialog, kSearchList);
  ASSERT_NE(nullptr, list);
  // No selection: "Look in" is empty, the whole exchange; the SPG and its
  // hard drive at least.
  PostMessageA(dialog, WM_COMMAND, kSearchButton, 0);
  EXPECT_TRUE(PollUntil([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) >= 2; }, kDeadline))
      << SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(PollUntil([&] { return !IsWindow(dialog); }, kDeadline));
}

TEST_F(XferdeskTools, HelpIndexTellsNoHelpFileIsInstalled) {
  tool.Command(kHelpIndex);
  HWND notice = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (notice = TopWindow(tool.Process(), "PxHelpNotice")) != nullptr; }, kDeadline));
  const std::string text = WindowCaption(notice);
  EXPECT_EQ(0u, text.find("The help file 'xferdesk.hlp' cannot be found")) << text;
}

TEST_F(XferdeskTools, ReleaseAndConnectReachTheEmulator) {
  tool.Command(kCommRelease);
  EXPECT_TRUE(PollUntil(
      [&] { return emulator.Output().find("mmlemu: client 1: control key 04") != std::string::npos; }, kDeadline))
      << emulator.Output();
  const size_t before = ClientLines(emulator);
  tool.Command(kCommConnect);
  EXPECT_TRUE(PollUntil([&] { return ClientLines(emulator) > before; }, kDeadline)) << emulator.Output();
}

}  // namespace
