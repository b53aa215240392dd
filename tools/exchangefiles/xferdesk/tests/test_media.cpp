// xferdesk.exe started as a program on mmlemu.exe with a media drive: the
// drive chosen in the tree and Dismount sent as its menu item sends it,
// the exchange is asked to unload the drive's volume, and the drive stays.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "xdprogram.h"

namespace {

using namespace xdprogram;

// "&External media" "&Dismount".
const UINT kDismount = 32857;

TEST(XferdeskMedia, DismountFromTheMenuUnloadsTheChosenDrive) {
  TEmulatorProcess emulator("xdprogram-media.chn", "--media");
  ASSERT_TRUE(PrepareRecent(emulator, true));
  TXferdeskProgram tool;
  ASSERT_TRUE(tool.Started());
  ASSERT_NE(nullptr, tool.WaitFrame());
  DialogAnswerer boxes({}, IDOK, "Xferdesk", tool.Boxes());
  tool.Command(kRecentFirst);
  ASSERT_TRUE(tool.WaitTitle("Xferdesk - mmlemu")) << tool.Title();
  TRemoteTree tree(tool.frame, tool.Process());
  ASSERT_TRUE(tree.Ready());
  HTREEITEM drive = nullptr;
  ASSERT_TRUE(PollUntil([&] { return (drive = tree.FindStartingWith("FD-1")) != nullptr; }, kDeadline)) << emulator.Output();
  ASSERT_TRUE(SendMessageA(tree.tree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)drive));
  tool.Command(kDismount);
  EXPECT_TRUE(emulator.WaitSent("INVOE:NODE=A,IO=FD-1;")) << emulator.Output();
  EXPECT_NE(nullptr, tree.FindStartingWith("FD-1")) << "the drive stays";
  EXPECT_EQ(0u, tool.Close());
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
}

}  // namespace
