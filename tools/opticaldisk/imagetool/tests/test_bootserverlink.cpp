// The image tool's activation end to end: the main window on the real
// link makes a new image, and its Activate starting the real lanserve.exe beside it; the boot
// server attaches, reads the activation and starts its services (report 8,
// yellow lamps); the node peer, as node 17 (SPG 1, A), connects (lamp A
// green) and boots from the image (the volume panel follows the boot);
// the deactivation is asked first while the node boots, and the boot
// server ends on Reset (red lamps). Needs the test network of the boot
// server with its node peer (scripts/ethnet).
#include "nodepeer.h"

#include "mainwtest.h"

#include <algorithm>

#include "imageops.h"
#include "ipcthrd.h"
#include "ncspackets.h"
#include "pxtest_answer.h"
#include "pxtest_peer.h"

using namespace ncswire;

namespace {

const DWORD kDeadline = 60000;

// The first frame from the server to node 17 whose hex holds part at
// offset; "" when none came in time.
std::string FrameToNode(NodePeer& peer, size_t at, const std::string& part, DWORD limit = kDeadline) {
  DWORD until = GetTickCount() + limit;
  while ((int)(GetTickCount() - until) < 0)
    for (const std::string& f : peer.TakeAtLeast(1, std::min<DWORD>(limit, 2000)))
      if (f.compare(0, 24, "40001100000040007f000000") == 0 && f.compare(at, part.size(), part) == 0) return f;
  return "";
}

// A request of the boot protocol: kind, block and byte count.
Bytes BootRequest(uint8_t kind, int32_t block, uint32_t count) {
  Bytes r(18, 0);
  r[0] = kind;
  for (int i = 0; i < 4; ++i) {
    r[10 + i] = (uint8_t)((uint32_t)block >> (24 - 8 * i));
    r[14 + i] = (uint8_t)(count >> (24 - 8 * i));
  }
  return r;
}

std::string BinDir() {
  std::string dir = BesideTest("");
  dir.pop_back();
  return dir;
}

TEST_F(MainwTest, AnActivationStartsLanserveWhichServesTheImageUntilReset) {
  NodePeer peer;
  PX_NEED_NODE_PEER(peer);
  TRegister(BinDir()).WriteDefaultDir(folder_);
  form_.reset(new Tmainw(BinDir(), nullptr, kDeadline));
  Application->MainForm = form_.get();
  ASSERT_TRUE(form_->FormCreate());
  form_->Show();
  // The image made as the operator makes it: File, New, 320 MB, "boot".
  TNeww& neww = form_->Neww;
  {
    WhenShown steps(neww.Handle(), [&] {
      SetText(neww.ImageName->Handle(), "boot");
      Click(neww.OKButton->Handle());
    });
    form_->ActNew[0]->Execute();
  }
  form_->FileList->SelectName("boot.odi");
  ASSERT_EQ("boot.odi", form_->FileList->SelectedName());
  Tnodew& nodew = form_->Nodew;
  {
    WhenShown steps(nodew.Handle(), [&] {
      Check(nodew.SPG->Button(1)->Handle());
      Click(nodew.OKButton->Handle());
    });
    DialogAnswerer boxes({}, IDOK);
    form_->ActActivate->Execute();
    EXPECT_EQ(0u, boxes.Used()) << (boxes.Used() ? boxes.Texts()[0] : "");
  }
  ASSERT_TRUE(form_->Activation().activated);
  EXPECT_EQ("boot.odi", form_->FileList->ActiveName);
  EXPECT_EQ('A', form_->FileList->ActiveNode);
  EXPECT_NE(-1, form_->Activation().serverStarted);
  // The boot server took the activation and started its services.
  EXPECT_TRUE(PumpUntil([&] { return form_->LampA() == kLampYellow && form_->LampB() == kLampYellow; }, kDeadline));
  EXPECT_EQ("Lanservice Running", form_->StatusBar->PanelText(kConnectionPanel));
  TClientDirectory table;
  ASSERT_EQ(1, table.Count());
  ClientDirectoryEntry entry = table.GetClientInfo(1);
  EXPECT_STREQ((folder_ + "\\boot.odi").c_str(), entry.path);
  EXPECT_EQ('A', entry.node);
  EXPECT_EQ(1, entry.spg);

  // Node 17 comes up and answers the server's link request; its map is
  // sent again until the server, still starting, asks for the link.
  peer.TakeAtLeast(0, 0);
  std::string sabme;
  DWORD until = GetTickCount() + kDeadline;
  while (sabme.empty() && (int)(GetTickCount() - until) < 0) {
    ASSERT_TRUE(peer.Send(UI(17, 0, StatusMap({{17, 1, 0}}))));
    sabme = FrameToNode(peer, 28, "04046f", 3000);
  }
  ASSERT_NE("", sabme);
  ASSERT_TRUE(peer.Send(Frame(NodeMac(0, 127), NodeMac(0, 17), 4, 5, {0x63}, {})));
  EXPECT_TRUE(PumpUntil([&] { return form_->LampA() == kLampGreen && form_->LampB() == kLampYellow; }, kDeadline));
  // Its boot: the inquiry, then the boot block from the image.
  ASSERT_TRUE(peer.Send(I(17, 0, 0, 0, Complete(false, Address(0, 0), BootRequest(1, 0, 64)))));
  ASSERT_NE("", FrameToNode(peer, 28, "0404"));
  EXPECT_TRUE(PumpUntil([&] { return form_->StatusBar->PanelText(kVolumePanel) == "Boot Inquire"; }, kDeadline));
  ASSERT_TRUE(peer.Send(I(17, 0, 1, 1, Complete(false, Address(0, 0), BootRequest(3, -5, 256)))));
  ASSERT_NE("", FrameToNode(peer, 28, "0404"));
  EXPECT_TRUE(
      PumpUntil([&] { return form_->StatusBar->PanelText(kVolumePanel) == "Loading boot start"; }, kDeadline));
  // The volume is opened from the SP: the deactivation asks first.
  {
    DialogAnswerer boxes(Answers({IDYES}));
    form_->ActDeactivate->Execute();
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("The volume is opened from the SP. Do you want to deactivate ?", boxes.Texts()[0]);
  }
  EXPECT_FALSE(form_->Activation().activated);
  entry = table.GetClientInfo(1);
  EXPECT_STREQ("", entry.path);
  EXPECT_EQ('-', entry.node);

  {
    DialogAnswerer boxes(Answers({IDYES}));
    form_->ActReset->Execute();
    ASSERT_EQ(1u, boxes.Used());
    EXPECT_EQ("Do you really want to reset the communication?", boxes.Texts()[0]);
  }
  // The boot server ends and leaves the link.
  EXPECT_TRUE(PumpUntil([&] { return form_->StatusBar->PanelText(kConnectionPanel) == "Lanservice Stopped"; },
                        kDeadline));
  EXPECT_EQ(kLampRed, form_->LampA());
  EXPECT_TRUE(PumpUntil([&] { return table.Count() == 0; }, kDeadline));
}

}  // namespace
