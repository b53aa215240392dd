// The image tool's activation end to end: the main window on the real
// link, its Activate starting the real lanserve.exe beside it; the boot
// server attaches, reads the activation, starts its services (report 8,
// yellow lamps), takes the deactivation and ends on Reset (red lamps).
// Needs the test network of the boot server (scripts/ethnet).
#include "mainwtest.h"

#include <stdlib.h>

#include "imageops.h"
#include "ipcthrd.h"
#include "pxtest_answer.h"
#include "pxtest_peer.h"

namespace {

const DWORD kDeadline = 60000;

std::string BinDir() {
  std::string dir = BesideTest("");
  dir.pop_back();
  return dir;
}

TEST_F(MainwTest, AnActivationStartsLanserveWhichServesTheImageUntilReset) {
  if (!getenv("TELLARC_PACKET32_ADAPTERS") || !*getenv("TELLARC_PACKET32_ADAPTERS"))
    PX_SKIP_WITHOUT_PEER("the test network of the boot server (scripts/ethnet)");
  TRegister(BinDir()).WriteDefaultDir(folder_);
  form_.reset(new Tmainw(BinDir(), nullptr, kDeadline));
  Application->MainForm = form_.get();
  ASSERT_TRUE(form_->FormCreate());
  form_->Show();
  ASSERT_TRUE(CreateImageFile(folder_ + "\\boot.odi", 2048, 163840));
  form_->RefreshList();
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

  form_->ActDeactivate->Execute();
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
