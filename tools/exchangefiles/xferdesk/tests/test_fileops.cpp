// xferdesk.exe started as a program on the exchange emulator mmlemu.exe,
// its tree's nodes selected and the file commands sent to its frame as
// the menu sends them: F5 reads the selected drive, volume and file; Delete
// asks, then sends the removal; New Subfile sends its INFII; a refused
// refresh shows the error report.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "xdprogram.h"

namespace {

using namespace xdprogram;

enum : UINT {
  kDelete = 32803,
  kRefresh = 32808,
  kNewSubfile = 32813,
};
// The subfile dialog's subfile name and size.
const int kSubfileName = 1021, kSubfileSize = 1012;

const std::vector<std::string> kHardDrive = {"RAVIX", "SPG_0", "HD-1"};
const std::vector<std::string> kVolume = {"RAVIX", "SPG_0", "HD-1", "VOL1"};
const std::vector<std::string> kFile = {"RAVIX", "SPG_0", "HD-1", "VOL1", "RESCP1"};

// The drive and its volume read, so the file is in the tree; the file
// selected.
bool SelectFile(TXferdeskProgram& tool, TRemoteTree& tree) {
  if (!tree.Select(kHardDrive)) return false;
  tool.Command(kRefresh);
  if (!tree.Select(kVolume)) return false;
  tool.Command(kRefresh);
  return tree.Select(kFile);
}

// The tool on the emulator with the channel open, no automatic refresh.
#define OPEN_TOOL(emulator, tool, tree)                                   \
  ASSERT_TRUE(PrepareRecent(emulator, false));                            \
  TXferdeskProgram tool;                                                  \
  ASSERT_TRUE(tool.Started());                                            \
  ASSERT_NE(nullptr, tool.WaitFrame());                                   \
  tool.Command(kRecentFirst);                                             \
  ASSERT_TRUE(tool.WaitTitle("Xferdesk - mmlemu")) << tool.Title();       \
  TRemoteTree tree(tool.frame, tool.Process());                           \
  ASSERT_TRUE(tree.Ready())

// F5 on the drive reads its volumes, on the volume its files, on the file
// its attributes.
TEST(XferdeskFileOps, RefreshReadsTheSelectedObject) {
  TEmulatorProcess emulator("xdprogram-refresh.chn");
  OPEN_TOOL(emulator, tool, tree);
  DialogAnswerer boxes({}, IDOK, "Xferdesk", tool.Boxes());
  ASSERT_TRUE(tree.Select(kHardDrive)) << tree.Dump();
  tool.Command(kRefresh);
  EXPECT_TRUE(emulator.WaitSent("INVOP;"));
  ASSERT_TRUE(tree.Select(kVolume)) << tree.Dump();
  tool.Command(kRefresh);
  EXPECT_TRUE(emulator.WaitSent("INFIP:VOL=VOL1;"));
  ASSERT_TRUE(tree.Select(kFile)) << tree.Dump();
  tool.Command(kRefresh);
  EXPECT_TRUE(emulator.WaitSent("INFIP:FILE=RESCP1;"));
  EXPECT_EQ(0u, tool.Close());
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
}

// The file read, then Delete: the question first, then the removal and
// the volume read once more.
TEST(XferdeskFileOps, DeleteAsksThenSendsTheRemoval) {
  TEmulatorProcess emulator("xdprogram-delete.chn");
  OPEN_TOOL(emulator, tool, tree);
  ASSERT_TRUE(SelectFile(tool, tree)) << tree.Dump();
  const size_t reads = emulator.Commands().size();
  {
    DialogAnswerer boxes({{IDOK}}, IDOK, "Xferdesk", tool.Boxes());
    tool.Command(kDelete);
    ASSERT_TRUE(PollUntil([&] { return boxes.Used() >= 1; }, kDeadline));
    EXPECT_EQ("Please confirm that you want to delete 1 selected file(s)?", boxes.Texts()[0]);
    EXPECT_TRUE(emulator.WaitSent("INFIR:FILE=RESCP1;"));
    EXPECT_TRUE(PollUntil(
        [&] {
          std::vector<std::string> sent = emulator.Commands();
          for (size_t i = reads; i < sent.size(); ++i)
            if (sent[i] == "INFIP:VOL=VOL1;") return true;
          return false;
        },
        kDeadline))
        << "the volume read again";
  }
  EXPECT_EQ(0u, tool.Close());
}

// Cancel in the question sends nothing.
TEST(XferdeskFileOps, DeleteAnsweredCancelSendsNothing) {
  TEmulatorProcess emulator("xdprogram-keep.chn");
  OPEN_TOOL(emulator, tool, tree);
  ASSERT_TRUE(SelectFile(tool, tree)) << tree.Dump();
  DialogAnswerer boxes({{IDCANCEL}}, IDOK, "Xferdesk", tool.Boxes());
  tool.Command(kDelete);
  ASSERT_TRUE(PollUntil([&] { return boxes.Used() >= 1; }, kDeadline));
  // Then a read of its own, so the removal would have come before it.
  tool.Command(kRefresh);
  ASSERT_TRUE(PollUntil(
      [&] {
        std::vector<std::string> sent = emulator.Commands();
        return !sent.empty() && sent.back() == "INFIP:FILE=RESCP1;";
      },
      kDeadline));
  EXPECT_FALSE(emulator.WasSent("INFIR:FILE=RESCP1;"));
  EXPECT_EQ(0u, tool.Close());
}

// New Subfile on the composite file: the name typed in the dialog, the
// exact INFII, then the file read again.
TEST(XferdeskFileOps, NewSubfileSendsItsDefinition) {
  TEmulatorProcess emulator("xdprogram-subfile.chn");
  OPEN_TOOL(emulator, tool, tree);
  ASSERT_TRUE(SelectFile(tool, tree)) << tree.Dump();
  DialogAnswerer dialog({{IDOK, "", {{kSubfileName, "S2"}, {kSubfileSize, "10"}}}}, IDCANCEL, "Xferdesk - Create subfile", tool.Boxes());
  DialogAnswerer boxes({}, IDOK, "Xferdesk", tool.Boxes());
  tool.Command(kNewSubfile);
  EXPECT_TRUE(emulator.WaitSent("INFII:FILE=RESCP1-S2,SIZE=10;")) << emulator.Output();
  EXPECT_TRUE(emulator.WaitSent("INFIP:FILE=RESCP1;")) << "read again";
  EXPECT_EQ(1u, dialog.Used());
  EXPECT_EQ(0u, tool.Close());
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
}

// The exchange refuses the read of the volumes: the error report names
// the failure and the exchange's text.
TEST(XferdeskFileOps, RefusedRefreshShowsTheReport) {
  TEmulatorProcess emulator("xdprogram-refused.chn", "--refuse INVOP");
  OPEN_TOOL(emulator, tool, tree);
  DialogAnswerer boxes({}, IDOK, "Xferdesk", tool.Boxes());
  ASSERT_TRUE(tree.Select(kHardDrive)) << tree.Dump();
  tool.Command(kRefresh);
  EXPECT_TRUE(emulator.WaitSent("INVOP;"));
  ASSERT_TRUE(PollUntil([&] { return boxes.Used() >= 1; }, kDeadline));
  const std::string text = boxes.Texts()[0];
  // The dialog's labels, its summary, then the failures by name.
  EXPECT_NE(std::string::npos, text.find("Could not update the selected items.")) << text;
  EXPECT_NE(std::string::npos, text.find("HD-1: ")) << text;
  EXPECT_NE(std::string::npos, text.find("FUNCTION BLOCKED")) << text;
  EXPECT_EQ(0u, tool.Close());
  EXPECT_EQ(1u, boxes.Used());
}

}  // namespace
