// The frame's "Se&nd to" commands on the program's frame over a channel to
// the emulator's I/O group: the items' texts and states as the menu shows,
// the refusal without file copy, the preferences' page, and the copies
// from the FTP test server into folders of the PC, where a file already
// there stays as it was.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>

#include <string>
#include <vector>

#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "xdframepeer.h"
#include "xdftppeer.h"
#include "xdmsgdlgs.h"
#include "xdprefs.h"

using xdtest::FindDialog;
using xdtest::ReadError;
using xdtest::RunCommand;
using xdtest::Text;

namespace {

TMmlIoFile File(const char* name, const char* fileClass) {
  TMmlIoFile file;
  file.name = name;
  file.fileClass = fileClass;
  file.device.clear();
  return file;
}

// SPG 0's VOL1: two simple files and a composite file.
TMmlEmulatorOptions Exchange() {
  return xdtest::IoGroupOptions({File("A", "SPL"), File("B", "SPL"), File("C", "CMP")});
}

struct TItem {
  std::string text;
  bool enabled;
};

// The frame on the emulator, VOL1 read: its files A, B and C.
class SendTo : public ::testing::Test {
 protected:
  void SetUp() override {
    g_xdSettings = XdSettings();
    Open();
    if (HasFatalFailure() || IsSkipped()) return;
    frame = peer.frame;
    CFsObject* spg = peer.doc->GetRoot()->GetChildAt(0)->FindChild("SPG_0");
    ASSERT_NE(nullptr, spg);
    ASSERT_EQ(0, spg->Refresh().Code());
    CFsObject* hd = spg->FindChild("HD-1");
    ASSERT_NE(nullptr, hd);
    ASSERT_EQ(0, hd->Refresh().Code());
    volume = hd->FindChild("VOL1");
    ASSERT_NE(nullptr, volume);
    ASSERT_EQ(0, volume->Refresh().Code());
    a = volume->FindChild("A");
    b = volume->FindChild("B");
    c = volume->FindChild("C");
    ASSERT_TRUE(a && b && c);
    // The settings as the frame loaded them, then the test's.
    g_xdSettings = XdSettings();
  }
  virtual void Open() { peer.Open("xdsendto-exchange.chn"); }
  // The frame's "Se&nd to" popup as the menu shows it: each item's text
  // and whether it may be chosen.
  std::vector<TItem> Items() {
    std::vector<TItem> items;
    HMENU file = GetSubMenu(::GetMenu(frame->m_hWnd), 0);
    HMENU sendTo = nullptr;
    for (int i = 0; file && i < GetMenuItemCount(file); ++i) {
      char text[128] = "";
      GetMenuStringA(file, i, text, sizeof text, MF_BYPOSITION);
      if (!strcmp(text, "Se&nd to")) sendTo = GetSubMenu(file, i);
    }
    EXPECT_NE(nullptr, sendTo) << "no Se&nd to in the File menu";
    if (!sendTo) return items;
    frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)sendTo, 1);
    for (int i = 0; i < GetMenuItemCount(sendTo); ++i) {
      if (GetMenuItemID(sendTo, i) == 0) continue;  // separators
      char text[MAX_PATH + 32] = "";
      GetMenuStringA(sendTo, i, text, sizeof text, MF_BYPOSITION);
      items.push_back({text, !(GetMenuState(sendTo, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED))});
    }
    return items;
  }

  xdtest::TFrameOnEmulator peer{"Xferdesk send to test", Exchange()};
  CMainFrame* frame = nullptr;
  CFsObject *volume = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
};

// Empty, existing and missing folders; files, a volume and a composite
// file as targets.
TEST_F(SendTo, ItemsShowTheirFolders) {
  const std::string there = NewTestFolder("xdsendto-menu");
  const std::string gone = there + "\\missing";
  g_xdSettings.sendTo[1] = there.c_str();
  g_xdSettings.sendTo[3] = gone.c_str();
  struct Case {
    const char* what;
    std::vector<CFsObject*> targets;
    bool files;
  } cases[] = {
      {"two files", {a, b}, true},
      {"a volume", {volume}, false},
      {"a file and a composite file", {a, c}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    frame->SetSelectedObjects(k.targets);
    std::vector<TItem> items = Items();
    ASSERT_EQ(7u, items.size());
    EXPECT_EQ("Undefined", items[0].text);
    EXPECT_FALSE(items[0].enabled) << "Undefined, even with files";
    EXPECT_EQ(there, items[1].text);
    EXPECT_EQ(k.files, items[1].enabled);
    EXPECT_EQ("Undefined", items[2].text);
    EXPECT_EQ(gone + " (Invalid path)", items[3].text);
    EXPECT_FALSE(items[3].enabled);
    EXPECT_EQ("Undefined", items[4].text);
    EXPECT_EQ("Any folder...", items[5].text);
    EXPECT_EQ(k.files, items[5].enabled);
    EXPECT_EQ("&Edit send to menu", items[6].text);
    EXPECT_TRUE(items[6].enabled);
  }
  // The commands themselves copy nothing to an undefined or missing
  // folder, nor anything that is no file.
  frame->SetSelectedObjects({a, b});
  size_t sent = peer.Sent().size();
  DialogAnswerer boxes({}, IDCANCEL, "Xferdesk");
  EXPECT_EQ(14, frame->SendTo(0).Code());
  EXPECT_EQ(14, frame->SendTo(3).Code());
  frame->SetSelectedObjects({volume});
  EXPECT_EQ(14, frame->SendTo(1).Code());
  EXPECT_EQ(14, frame->SendToAnyFolder().Code());
  EXPECT_EQ(0u, boxes.Used()) << boxes.Texts()[0];
  EXPECT_EQ(sent, peer.Sent().size());
}

// A channel without file copy: the details say so and nothing is copied.
TEST_F(SendTo, WithoutFileCopyNothingIsCopied) {
  const std::string folder = NewTestFolder("xdsendto-nocopy");
  g_xdSettings.sendTo[0] = folder.c_str();
  frame->SetSelectedObjects({a});
  std::string text;
  COpResult result = RunCommand([&] { return frame->SendTo(0); }, "Xferdesk", {[&] {
                                  HWND d = FindDialog("Xferdesk");
                                  text = Text(d, CDetailsDlg::kText);
                                  xdtest::Click(d, IDOK);
                                }});
  EXPECT_EQ(14, result.Code());
  EXPECT_EQ(
      "The current driver does not support file copying\r\nbetween the local client and a remote exchange.\r\n"
      "Please refer to the online help for more information.",
      text);
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((folder + "\\A.rex").c_str()));
}

// "&Edit send to menu" opens the preferences at their Send To page.
TEST_F(SendTo, EditOpensTheSendToPage) {
  int page = -1;
  const char* caption = "Xferdesk - General preferences";
  xdtest::TSteps driver([&] { return FindDialog(caption); }, {[&] {
                          page = frame->GetPreferences().GetCurrentPage();
                          xdtest::Click(FindDialog(caption), IDCANCEL);
                        }});
  frame->SendMessage(WM_COMMAND, ID_SENDTO_EDIT);
  EXPECT_EQ(1u, driver.Run());
  EXPECT_EQ((int)CPreferencesDlg::kSendTo, page);
}

// "Any folder..." asks for the folder; cancelled, it copies nothing.
TEST_F(SendTo, AnyFolderCancelledCopiesNothing) {
  frame->SetSelectedObjects({a});
  DialogAnswerer browser({}, IDCANCEL, "Browse for Folder");
  size_t sent = peer.Sent().size();
  EXPECT_EQ(-1, frame->SendToAnyFolder().Code());
  EXPECT_EQ(sent, peer.Sent().size());
  ASSERT_EQ(1u, browser.Used());
  EXPECT_NE(std::string::npos, browser.Texts()[0].find("Select destination folder")) << browser.Texts()[0];
}

// The channel's file copy reaches a Ravix directory of the FTP test server
// that holds VOL1's files A and B.
class SendToPc : public SendTo {
 protected:
  void Open() override {
    if (!ftp.Found()) PX_SKIP_WITHOUT_PEER("no FTP server (TELLARC_TEST_FTP_PORT)");
    ravix = ftp.NewRavix();
    const std::string dir = ftp.served + "\\" + ravix;
    ASSERT_TRUE(CreateDirectoryA((dir + "\\HD").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA((dir + "\\HD\\VOL1").c_str(), nullptr));
    WriteBytes(dir + "\\HD\\VOL1\\A", aBytes);
    WriteBytes(dir + "\\HD\\VOL1\\B", bBytes);
    int port = peer.emulator.Start();
    ASSERT_NE(0, port);
    NCHANNEL channel = SelectMmlChannel(NewTestFolder("xdsendto-channel"), "EXCH1", port, nullptr, 1);
    ASSERT_NE(nullptr, channel);
    unsigned char record[401];
    record[0] = 1;
    ftp.Settings(record + 1, ravix, ftp.password);
    const GUID fileCopy = {0x4B3B470B, 0x5D4A, 0x11D2, {0xB4, 0x5A, 0x00, 0xC0, 0x4F, 0xA9, 0x97, 0x5C}};
    NCSetProp(channel, &fileCopy, 0, record, sizeof record);
    ASSERT_TRUE(peer.oleUp = AfxOleInit());
    ASSERT_TRUE(xdtest::OpenProgramFrame(peer.app, peer.doc, peer.frame));
    COpResult opened = peer.frame->GetSession().OpenChannel(channel);
    ASSERT_EQ(0, opened.Code()) << opened.CStr();
    peer.frame->BindCommands();
    peer.frame->RebuildTree(*peer.doc->GetRoot());
  }
  TFtpPeer ftp;
  std::string ravix;
  const std::string aBytes = Payload(3000), bBytes = Payload(70000).substr(5);
};

// The first of two files is there already: it stays, the second is
// copied, and the report names the one left.
TEST_F(SendToPc, FirstOfTwoExisting) {
  const std::string folder = NewTestFolder("xdsendto-first");
  WriteBytes(folder + "\\A.rex", "kept");
  g_xdSettings.sendTo[2] = folder.c_str();
  frame->SetSelectedObjects({a, b});
  ASSERT_TRUE(Items()[2].enabled);
  std::string message, description;
  COpResult result = RunCommand([&] { return frame->SendTo(2); }, "Xferdesk", {ReadError(message, description)});
  EXPECT_EQ(2, result.Code()) << result.CStr();
  EXPECT_EQ("Not all files were successfully copied.", message);
  EXPECT_EQ(0u, description.find("A: ")) << description;
  EXPECT_NE(std::string::npos, description.find("A file with the name '" + folder + "\\A.rex already exists."))
      << description;
  EXPECT_EQ(std::string::npos, description.find("B.rex")) << description;
  EXPECT_EQ("kept", ReadFileBytes(folder + "\\A.rex"));
  EXPECT_EQ(bBytes, ReadFileBytes(folder + "\\B.rex"));

  // Both there now: none copied, neither changed.
  result = RunCommand([&] { return frame->SendTo(2); }, "Xferdesk", {ReadError(message, description)});
  EXPECT_EQ("No files were successfully copied.", message);
  EXPECT_NE(std::string::npos, description.find("B.rex already exists.")) << description;
  EXPECT_EQ("kept", ReadFileBytes(folder + "\\A.rex"));
  EXPECT_EQ(bBytes, ReadFileBytes(folder + "\\B.rex"));
}

// Without an extension the local name is the file's own; the success
// reports nothing.
TEST_F(SendToPc, EmptyExtensionKeepsTheName) {
  const std::string folder = NewTestFolder("xdsendto-plain");
  g_xdSettings.sendTo[4] = (folder + "\\").c_str();
  g_xdSettings.pcExtension = "";
  frame->SetSelectedObjects({a});
  DialogAnswerer boxes({}, IDCANCEL, "Xferdesk");
  COpResult result = frame->SendTo(4);
  EXPECT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ(0u, boxes.Used()) << boxes.Texts()[0];
  EXPECT_EQ(aBytes, ReadFileBytes(folder + "\\A"));
}

}  // namespace
