// xferdesk.exe started as a program on the exchange emulator mmlemu.exe:
// a recent channel opens from the menu, the title names it, the tree
// shows its node and SPGs and the automatic refresh reads them; Close
// leaves no channel; a recent channel whose file was deleted is named in
// a message and stays in the list; a channel that does not open is
// reported with "Select New", and a selection then cancelled leaves the
// tool without a channel.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "xdprogram.h"

namespace {

using namespace xdprogram;

// The frame's tree control; its number of nodes needs no memory of the
// other process.
int TreeCount(HWND frame) {
  HWND tree = FrameTree(frame);
  return tree ? (int)SendMessageA(tree, TVM_GETCOUNT, 0, 0) : -1;
}

TEST(XferdeskChannel, RecentChannelOpensRefreshesAndCloses) {
  TEmulatorProcess emulator("xdprogram-open.chn");
  ASSERT_TRUE(PrepareRecent(emulator, true));
  TXferdeskProgram tool;
  ASSERT_TRUE(tool.Started());
  ASSERT_NE(nullptr, tool.WaitFrame());
  DialogAnswerer boxes({}, IDOK, "Xferdesk", tool.Boxes());
  EXPECT_TRUE(tool.WaitTitle("Xferdesk - No Channel"));
  tool.Command(kRecentFirst);
  EXPECT_TRUE(tool.WaitTitle("Xferdesk - mmlemu")) << tool.Title();
  // The automatic refresh reads the SPG's drives (a channel without
  // settings has one SPG).
  EXPECT_TRUE(emulator.WaitSent("INFIP:FCLASS=DEV;"));
  // The node, its SPG and the SPG's hard drive.
  EXPECT_TRUE(PollUntil([&] { return TreeCount(tool.frame) >= 3; }, kDeadline)) << TreeCount(tool.frame);
  tool.Command(kCloseChannel);
  EXPECT_TRUE(tool.WaitTitle("Xferdesk - No Channel"));
  EXPECT_TRUE(PollUntil([&] { return TreeCount(tool.frame) == 0; }, kDeadline)) << "the model goes with the channel";
  EXPECT_EQ(0u, tool.Close());
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  EXPECT_EQ(emulator.channel, ProfileString("MRU", "File1"));
}

TEST(XferdeskChannel, DeletedRecentFileIsNamedAndKept) {
  TEmulatorProcess emulator("xdprogram-gone.chn");
  ASSERT_TRUE(PrepareRecent(emulator, false));
  const std::string gone = BesideTest("xdprogram-deleted.chn");
  DeleteFileA(gone.c_str());
  SetProfileString("MRU", "File1", gone);
  SetProfileString("MRU", "File2", emulator.channel);
  TXferdeskProgram tool;
  ASSERT_TRUE(tool.Started());
  ASSERT_NE(nullptr, tool.WaitFrame());
  DialogAnswerer boxes({}, IDOK, "Xferdesk", tool.Boxes());
  tool.Command(kRecentFirst);
  ASSERT_TRUE(PollUntil([&] { return boxes.Used() >= 1; }, kDeadline));
  EXPECT_EQ("The file '" + gone + "' could not be found.", boxes.Texts()[0]);
  EXPECT_EQ("Xferdesk - No Channel", tool.Title());
  // The second entry still opens.
  tool.Command(kRecentFirst + 1);
  EXPECT_TRUE(tool.WaitTitle("Xferdesk - mmlemu")) << tool.Title();
  EXPECT_EQ(0u, tool.Close());
  EXPECT_EQ(1u, boxes.Used());
  // Opened, the emulator's channel moved first; the deleted file stays.
  EXPECT_EQ(emulator.channel, ProfileString("MRU", "File1"));
  EXPECT_EQ(gone, ProfileString("MRU", "File2"));
}

TEST(XferdeskChannel, SelectNewAfterAFailedOpenThenCancelLeavesNoChannel) {
  TEmulatorProcess emulator("xdprogram-refused.chn");
  ASSERT_TRUE(PrepareRecent(emulator, true));
  // The channel file stays; nothing answers at its port any more.
  emulator.Stop();
  TXferdeskProgram tool;
  ASSERT_TRUE(tool.Started());
  ASSERT_NE(nullptr, tool.WaitFrame());
  // The report's second button, "Select New", then Cancel in the channel
  // selection it opens.
  DialogAnswerer boxes({{IDCANCEL}}, IDCANCEL, "", tool.Boxes());
  tool.Command(kRecentFirst);
  ASSERT_TRUE(PollUntil([&] { return boxes.Used() >= 2; }, kDeadline)) << boxes.Used();
  std::vector<DialogAnswerer::Seen> seen = boxes.SeenBoxes();
  EXPECT_EQ("Xferdesk", seen[0].caption);
  EXPECT_NE(std::string::npos, seen[0].text.find("The channel could not be opened.")) << seen[0].text;
  EXPECT_NE("Xferdesk", seen[1].caption) << "the channel selection, not another report: " << seen[1].text;
  EXPECT_TRUE(tool.Running());
  EXPECT_EQ("Xferdesk - No Channel", tool.Title());
  EXPECT_EQ(0u, tool.Close());
  EXPECT_EQ(2u, boxes.Used()) << "closing asks nothing";
}

}  // namespace
