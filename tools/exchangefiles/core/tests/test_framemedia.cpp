// The frame's external media commands on the program's frame, its tree and
// a list beside it, over a channel to the emulator's I/O group: what each
// sends, what the tape dialog adds, the failure reports, the re-read
// after a mount (through the frame's own re-read, its failures under the
// command's title) and what a dismount leaves in the model and the views.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "mmlemu.h"
#include "pxtest_answer.h"
#include "xddrives.h"
#include "xderrordlg.h"
#include "xdframepeer.h"
#include "xdhint.h"
#include "xdlistview.h"
#include "xdopdlgs.h"
#include "xdselect.h"
#include "xdsubfiledlg.h"

using xdtest::Click;
using xdtest::FindDialog;
using xdtest::ReadError;
using xdtest::RunCommand;
using xdtest::SetText;
using xdtest::Text;

namespace {

// SPG 0: a flexible drive with two files, an empty optical drive and a
// tape without a volume.
TMmlEmulatorOptions Exchange(std::vector<std::string> refused = {}) {
  TMmlEmulatorOptions options = xdtest::IoGroupOptions();
  TMmlIoDrive flexible;
  flexible.io = "FD-1";
  flexible.deviceFile = "FDF";
  flexible.files = {"FDF-F1", "FDF-F2"};
  TMmlIoDrive optical;
  optical.node = "B";
  optical.io = "OD-2";
  optical.deviceFile = "ODF";
  optical.loaded = false;
  TMmlIoDrive tape = optical;
  tape.node = "A";
  tape.io = "MT-1";
  tape.deviceFile = "MTF";
  options.ioGroup.drives = {flexible, optical, tape};
  options.ioGroup.refusedVerbs = refused;
  return options;
}

// The state an enabling handler leaves.
struct TState : CCmdUI {
  bool enabled = false;
  void Enable(BOOL on) override {
    enabled = on != FALSE;
    m_bEnableChanged = TRUE;
  }
};

class MediaCommands : public ::testing::Test {
 protected:
  // Without readFlexible the flexible drive is left unread.
  explicit MediaCommands(std::vector<std::string> refused = {}, bool readFlexible = true)
      : peer("Xferdesk media commands test", Exchange(refused)), readFlexible(readFlexible) {}
  void SetUp() override {
    peer.Open("xdframemedia-exchange.chn");
    ASSERT_FALSE(HasFatalFailure());
    frame = peer.frame;
    tree = dynamic_cast<CXDTreeView*>(frame->GetActiveView());
    ASSERT_NE(nullptr, tree);
    list = new CXDListView;
    RECT area = {0, 0, 400, 300};
    ASSERT_TRUE(list->CreateView(frame, 0xE901, area));
    peer.doc->AddView(list);
    frame->SetPanes(tree, list);
    spg = peer.doc->GetRoot()->GetChildAt(0)->FindChild("SPG_0");
    ASSERT_NE(nullptr, spg);
    ASSERT_EQ(0, spg->Refresh().Code());
    flexible = spg->FindChild("FD-1 (A)");
    optical = spg->FindChild("OD-2 (B)");
    tape = spg->FindChild("MT-1 (A)");
    ASSERT_TRUE(flexible && optical && tape);
    if (readFlexible) {
      ASSERT_EQ(0, flexible->Refresh().Code());
    }
    SendUpdateHint(peer.doc, nullptr, peer.doc->GetRoot()->GetChildAt(0), HINT_RESYNC);
    peer.app.WriteProfileInt(CFormatMediaDlg::kSection, "Format", 0);
    peer.app.WriteProfileInt(CFormatMediaDlg::kSection, "QuickFormat", 0);
  }
  // The drive's reads, as its refresh sends them: the volume loaded.
  int Reads(const char* node, const char* io) {
    const std::string read = std::string("INVEP:NODE=") + node + ",IO=" + io + ";";
    int n = 0;
    for (const std::string& line : peer.Sent()) n += line == read;
    return n;
  }
  int Rows() { return list->GetListCtrl().GetItemCount(); }
  // The drive's node, found from the selected one on.
  HTREEITEM Node(CFsObject* object) { return tree->FindNode(object); }
  bool Enabled(UINT id) {
    TState state;
    state.m_nID = id;
    state.DoUpdate(frame, TRUE);
    return state.enabled;
  }

  xdtest::TFrameOnEmulator peer;
  CMainFrame* frame = nullptr;
  CXDTreeView* tree = nullptr;
  CXDListView* list = nullptr;
  const bool readFlexible;
  CFsObject *spg = nullptr, *flexible = nullptr, *optical = nullptr, *tape = nullptr;
};

TEST_F(MediaCommands, EachCommandIsEnabledForItsDrives) {
  struct Case {
    const char* what;
    UINT id;
    bool onFlexible, onOptical, onTape, onSpg;
  } cases[] = {
      {"format", ID_MEDIA_FORMAT, true, true, false, false},
      {"mount", ID_MEDIA_MOUNT, true, true, true, false},
      {"dismount", ID_MEDIA_DISMOUNT, true, true, true, false},
      {"external file", ID_NEW_EXTERNAL_FILE, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame->SetSelectedObject(flexible);
    EXPECT_EQ(c.onFlexible, Enabled(c.id));
    frame->SetSelectedObject(optical);
    EXPECT_EQ(c.onOptical, Enabled(c.id));
    frame->SetSelectedObject(tape);
    EXPECT_EQ(c.onTape, Enabled(c.id));
    frame->SetSelectedObject(spg);
    EXPECT_EQ(c.onSpg, Enabled(c.id));
    frame->SetSelectedObjects({flexible, optical});
    EXPECT_FALSE(Enabled(c.id)) << "one drive only";
    CMMLChannelSession& session = dynamic_cast<CMMLChannelSession&>(frame->GetSession());
    frame->SetSelectedObject(flexible);
    ASSERT_TRUE(session.BeginOperation());
    EXPECT_FALSE(Enabled(c.id)) << "while an operation runs";
    session.EndOperation();
  }
  // The menu and the keys carry the commands.
  HACCEL keys = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
  ASSERT_NE(nullptr, keys);
  ACCEL table[64];
  int count = CopyAcceleratorTableA(keys, table, 64);
  bool mount = false, dismount = false;
  for (int i = 0; i < count; ++i) {
    bool ctrl = (table[i].fVirt & FCONTROL) != 0, shift = (table[i].fVirt & FSHIFT) != 0;
    if (table[i].key == 'M' && ctrl && !shift) mount = table[i].cmd == ID_MEDIA_MOUNT;
    if (table[i].key == 'M' && ctrl && shift) dismount = table[i].cmd == ID_MEDIA_DISMOUNT;
  }
  EXPECT_TRUE(mount) << "Ctrl+M";
  EXPECT_TRUE(dismount) << "Ctrl+Shift+M";
}

// An optical drive mounts without a question, with no format and no Lcat;
// the drive is read again with the mount's own title.
TEST_F(MediaCommands, OpticalDriveMountsWithoutAsking) {
  frame->SetSelectedObject(optical);
  DialogAnswerer tapeDialog({}, IDCANCEL, "Xferdesk - Load volume on MT");
  DialogAnswerer boxes({}, IDCANCEL, "Xferdesk");
  frame->SendMessage(WM_COMMAND, ID_MEDIA_MOUNT);
  EXPECT_EQ(0u, tapeDialog.Used()) << "no question";
  EXPECT_TRUE(boxes.Texts().empty()) << boxes.Texts()[0];
  EXPECT_TRUE(peer.WasSent("INVOL:NODE=B,IO=OD-2;"));
  EXPECT_EQ(1, Reads("B", "OD-2")) << "read again";
  EXPECT_TRUE(peer.WasSent("INFIP:FILE=ODF;")) << "its files read";
  EXPECT_NE(-1, optical->GetAge());
}

// A tape asks its format and Lcat; cancelling the question sends nothing.
TEST_F(MediaCommands, TapeAsksItsFormatFirst) {
  frame->SetSelectedObject(tape);
  const char* caption = "Xferdesk - Load volume on MT";
  size_t sent = peer.Sent().size();
  EXPECT_EQ(-1, RunCommand([&] { return frame->MountMedia(); }, caption,
                           {[&] { Click(FindDialog(caption), IDCANCEL); }})
                    .Code());
  EXPECT_EQ(sent, peer.Sent().size()) << "nothing sent";

  COpResult result = RunCommand([&] { return frame->MountMedia(); }, caption, {[&] {
                                  HWND d = FindDialog(caption);
                                  SendDlgItemMessageA(d, CLoadTapeDlg::kFormat, CB_SETCURSEL, 5, 0);
                                  SendDlgItemMessageA(d, CLoadTapeDlg::kLcat, BM_SETCHECK, BST_CHECKED, 0);
                                  Click(d, IDOK);
                                }});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_TRUE(peer.WasSent("INVOL:NODE=A,IO=MT-1,FORMAT=USA,LCAT;"));
  EXPECT_EQ(1, Reads("A", "MT-1")) << "read again";
}

// A refused mount is reported with the drive's name and the exchange's
// text, and nothing is read again.
TEST_F(MediaCommands, FailedMountIsReported) {
  frame->SetSelectedObject(flexible);
  const int reads = Reads("A", "FD-1");
  std::string message, description;
  COpResult result = RunCommand([&] { return frame->MountMedia(); }, "Xferdesk", {ReadError(message, description)});
  EXPECT_EQ(11, result.Code());
  EXPECT_TRUE(peer.WasSent("INVOL:NODE=A,IO=FD-1;"));
  EXPECT_EQ("Could not mount volume on 'FD-1 (A)'", message);
  EXPECT_NE(std::string::npos, description.find("VOLUME ALREADY LOADED")) << description;
  EXPECT_EQ(reads, Reads("A", "FD-1")) << "nothing read again";
}

// Dismounting the drive on display empties the list; the drive's files
// are gone from the model and from the frame's targets, and the tree keeps
// no node below the drive.
TEST_F(MediaCommands, DismountEmptiesTheListAndTheModel) {
  SendUpdateHint(peer.doc, nullptr, flexible, HINT_SHOW_CONTENTS);
  ASSERT_EQ(2, Rows());
  ASSERT_NE(nullptr, Node(flexible));
  CFsObject* file = flexible->GetChildAt(0);
  frame->SetSelectedObjects({flexible, file});
  frame->SetSelectedObject(flexible);
  const int reads = Reads("A", "FD-1");
  COpResult result = frame->DismountMedia();
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_TRUE(peer.WasSent("INVOE:NODE=A,IO=FD-1;"));
  EXPECT_EQ(0, flexible->GetChildCount());
  EXPECT_EQ(0, Rows());
  HTREEITEM node = Node(flexible);
  ASSERT_NE(nullptr, node) << "the drive stays";
  EXPECT_EQ(nullptr, tree->GetTreeCtrl().GetChildItem(node));
  EXPECT_EQ(reads, Reads("A", "FD-1")) << "nothing read again";

  // Again: nothing is loaded now; the failure leaves the model alone.
  std::string message, description;
  result = RunCommand([&] { return frame->DismountMedia(); }, "Xferdesk", {ReadError(message, description)});
  EXPECT_EQ(11, result.Code());
  EXPECT_EQ("Could not dismount volume on 'FD-1 (A)'", message);
  EXPECT_NE(std::string::npos, description.find("NO VOLUME LOADED")) << description;

  frame->SetSelectedObject(spg);
  size_t sent = peer.Sent().size();
  EXPECT_EQ(14, frame->DismountMedia().Code()) << "not a drive";
  EXPECT_EQ(14, frame->MountMedia().Code()) << "not a drive";
  EXPECT_EQ(sent, peer.Sent().size());
}

// A dismount the user stops is not reported and keeps the drive's files.
TEST_F(MediaCommands, StoppedDismountReportsNothing) {
  frame->SetSelectedObject(flexible);
  CMMLChannelSession& session = dynamic_cast<CMMLChannelSession&>(frame->GetSession());
  // Taken by the operation's first wait.
  session.PostMessage(WM_XD_STOP);
  DialogAnswerer boxes({}, IDOK, "Xferdesk");
  COpResult result = frame->DismountMedia();
  EXPECT_GT(0, result.Code()) << result.CStr();
  EXPECT_EQ(0u, boxes.Used()) << boxes.Texts()[0];
  EXPECT_EQ(2, flexible->GetChildCount());
}

// The new file's display name joins file and generation; the drive is
// read again after it.
TEST_F(MediaCommands, ExternalFileReadsTheDriveAgain) {
  frame->SetSelectedObject(flexible);
  const int reads = Reads("A", "FD-1");
  const char* caption = "Xferdesk - Create external file";
  COpResult result = RunCommand([&] { return frame->NewExternalFile(); }, caption, {[&] {
                                  HWND d = FindDialog(caption);
                                  SetText(d, CCreateExternalFileDlg::kFile, "FILE1");
                                  SetText(d, CCreateExternalFileDlg::kGeneration, "G1");
                                  Click(d, IDOK);
                                }});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_TRUE(peer.WasSent("INFII:FILE=FDF-FILE1-G1,SIZE=0;"));
  EXPECT_EQ(reads + 1, Reads("A", "FD-1")) << "read again";
}

// Format type 2 sends NSR02 in full format.
TEST_F(MediaCommands, FormatTypeTwoSendsNsr02) {
  frame->SetSelectedObject(optical);
  const char* caption = "Xferdesk - Format media";
  COpResult result = RunCommand([&] { return frame->FormatMedia(); }, caption, {[&] {
                                  HWND d = FindDialog(caption);
                                  SendDlgItemMessageA(d, CFormatMediaDlg::kApn, BM_SETCHECK, BST_UNCHECKED, 0);
                                  SendDlgItemMessageA(d, CFormatMediaDlg::kNsr02, BM_SETCHECK, BST_CHECKED, 0);
                                  SetText(d, CFormatMediaDlg::kVolume, "ODVOL");
                                  Click(d, IDOK);
                                }});
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_TRUE(peer.WasSent("INMEI:NODE=B, IO=OD-2,VOL=ODVOL,FORMAT=NSR02;"));
  EXPECT_EQ(0, Reads("B", "OD-2")) << "the views wait for the next refresh";
}

// An exchange that refuses the insertion: the quick format sends it, not
// the initiation, and reports both names.
class RefusedInsertion : public MediaCommands {
 protected:
  RefusedInsertion() : MediaCommands({"INVOI"}) {}
};

TEST_F(RefusedInsertion, QuickFormatReportsTheInsertion) {
  frame->SetSelectedObject(flexible);
  const char* caption = "Xferdesk - Format media";
  std::string message, description;
  COpResult result = RunCommand([&] { return frame->FormatMedia(); }, caption,
                                {[&] {
                                   HWND d = FindDialog(caption);
                                   SendDlgItemMessageA(d, CFormatMediaDlg::kQuick, BM_SETCHECK, BST_CHECKED, 0);
                                   SetText(d, CFormatMediaDlg::kVolume, "QUICKV");
                                   Click(d, IDOK);
                                 },
                                 ReadError(message, description)});
  EXPECT_EQ(9, result.Code()) << result.CStr();
  EXPECT_TRUE(peer.WasSent("INVOI:VOL=QUICKV,NODE=A,IO=FD-1;"));
  for (const std::string& line : peer.Sent()) EXPECT_NE(0u, line.find("INMEI")) << "no initiation: " << line;
  EXPECT_EQ("Could not insert volume 'QUICKV' on 'FD-1 (A)'", message);
  EXPECT_NE(std::string::npos, description.find("FUNCTION BLOCKED")) << description;
}

// An exchange that refuses every drive read: the commands' re-reads are
// reported under their own titles, with Retry, which reads again.
class UnreadableDrives : public MediaCommands {
 protected:
  UnreadableDrives() : MediaCommands({"INVEP"}, false) {}
};

TEST_F(UnreadableDrives, ReReadsAreReportedUnderTheirTitles) {
  struct Case {
    const char* what;
    CFsObject** drive;
    const char *node, *io, *title;
    COpResult (CMainFrame::*command)();
    // The command's own dialog, filled and confirmed; null: none.
    const char* dialog;
    std::function<void(HWND)> fill;
  } cases[] = {
      {"optical mount", &optical, "B", "OD-2", "Could not update 'OD-2 (B)' after mounting.",
       &CMainFrame::MountMedia, nullptr, nullptr},
      {"tape mount", &tape, "A", "MT-1", "Could not update 'MT-1 (A)' after mounting.",
       &CMainFrame::MountMedia, "Xferdesk - Load volume on MT", [](HWND) {}},
      {"external file", &flexible, "A", "FD-1",
       "Could not update 'FD-1 (A)' after creating the file 'FILE1-G1'.", &CMainFrame::NewExternalFile,
       "Xferdesk - Create external file",
       [](HWND d) {
         SetText(d, CCreateExternalFileDlg::kFile, "FILE1");
         SetText(d, CCreateExternalFileDlg::kGeneration, "G1");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame->SetSelectedObject(*c.drive);
    std::string message, description, second;
    std::vector<xdtest::TSteps::Step> steps;
    if (c.dialog)
      steps.push_back([&] {
        HWND d = FindDialog(c.dialog);
        c.fill(d);
        Click(d, IDOK);
      });
    // Retry first, then OK.
    steps.push_back([&] {
      HWND d = FindDialog("Xferdesk");
      message = Text(d, CErrorDlg::kMessage);
      second = Text(d, IDCANCEL);
      Click(d, IDCANCEL);
    });
    steps.push_back(ReadError(message, description));
    COpResult result = RunCommand([&] { return (frame->*c.command)(); }, c.dialog ? c.dialog : "Xferdesk", steps);
    EXPECT_EQ(0, result.Code()) << "the command itself succeeded: " << result.CStr();
    EXPECT_EQ(c.title, message);
    EXPECT_EQ("Retry", second);
    EXPECT_NE(std::string::npos, description.find("FUNCTION BLOCKED")) << description;
    EXPECT_EQ(2, Reads(c.node, c.io)) << "read, then read again by Retry";
    EXPECT_FALSE(frame->GetSession().IsBusy());
  }
}

}  // namespace
