// Opening a channel whose file copy is on, through the program's frame: the
// connection test runs against the FTP test server before the exchange is
// reached; a wrong group or password fails the open with its text, which
// never shows the password, and a right one names the group in the root.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "mmlchannel.h"
#include "pxtest_answer.h"
#include "xdframepeer.h"
#include "xdftppeer.h"
#include "xdpages.h"

namespace {

struct TOpenCase {
  const char* what;
  bool rightGroup, rightPassword;
  bool opens;
  const char* box;  // the start of the reason the message box gives
};

class FtpChannelOpen : public ::testing::TestWithParam<TOpenCase> {
 protected:
  void SetUp() override {
    if (!peer.Found()) PX_SKIP_WITHOUT_PEER("no FTP server (TELLARC_TEST_FTP_PORT)");
    ravix = peer.NewRavix();
    ASSERT_FALSE(ravix.empty());
  }
  TFtpPeer peer;
  std::string ravix;
};

TEST_P(FtpChannelOpen, RunsTheConnectionTestFirst) {
  const TOpenCase& c = GetParam();
  xdtest::TFrameOnEmulator tool("ftpopen", xdtest::IoGroupOptions());
  int port = tool.emulator.Start();
  ASSERT_NE(0, port);
  const std::string name = std::string("ftpopen-") + (c.rightGroup ? "g" : "x") + (c.rightPassword ? "p" : "x") + ".chn";
  const std::string path = BesideTest(name.c_str());
  ASSERT_TRUE(WriteMmlChannelFile(path, "EXCH1", port, 0, 1));
  unsigned char record[401];
  record[0] = 1;
  const std::string wrongPassword = "not-" + peer.password;
  peer.Settings(record + 1, c.rightGroup ? ravix : "NOSUCHIO", c.rightPassword ? peer.password : wrongPassword);
  {
    TPropList list("CHN", 256);
    ASSERT_TRUE(list.Read(path.c_str(), 0));
    list.Set(&GUID_XD_FILE_COPY_SETTINGS, 0, record, sizeof record);
    ASSERT_TRUE(list.Write(path.c_str(), 0));
  }
  // No automatic refresh: the boxes of the open alone.
  tool.app.WriteProfileInt("Preferences", "AU", 0);
  ASSERT_TRUE(tool.oleUp = AfxOleInit());
  ASSERT_TRUE(xdtest::OpenProgramFrame(tool.app, tool.doc, tool.frame));
  std::vector<std::string> texts;
  BOOL opened;
  {
    // The failure report; the Working dialog of the refresh after an open
    // has a caption of its own.
    DialogAnswerer answerer({}, IDOK, "Xferdesk");
    opened = tool.frame->OpenChannelFile(path.c_str());
    texts = answerer.Texts();
  }
  EXPECT_EQ(c.opens, opened != FALSE) << c.what;
  if (c.opens) {
    EXPECT_TRUE(texts.empty()) << c.what << ": " << (texts.empty() ? "" : texts[0]);
    std::string upper = ravix;
    for (char& ch : upper) ch = (char)toupper((unsigned char)ch);
    EXPECT_STREQ(("RAVIX-" + upper).c_str(), tool.frame->GetSession().GetRootName()) << c.what;
    EXPECT_EQ(1, tool.emulator.ClientCount()) << c.what;
  } else {
    ASSERT_EQ(1u, texts.size()) << c.what;
    // The failure report's description, its lines ending in CR LF.
    std::string box = c.box;
    for (size_t at = 0; (at = box.find('\n', at)) != std::string::npos; at += 2) box.insert(at, "\r");
    EXPECT_NE(std::string::npos, texts[0].find("Error description:" + box)) << c.what << ": " << texts[0];
    EXPECT_EQ(std::string::npos, texts[0].find(wrongPassword)) << c.what << ": the password is never shown";
    EXPECT_TRUE(tool.frame->GetSession().GetChannel() == nullptr) << c.what;
    EXPECT_EQ(0, tool.emulator.ClientCount()) << c.what << ": the exchange is not reached";
  }
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FtpChannelOpen,
    ::testing::Values(TOpenCase{"right", true, true, true, nullptr},
                      TOpenCase{"wrong group", false, true, false, "Invalid Ravix name for file transfer."},
                      TOpenCase{"wrong password", true, false, false, "Internet session error:\n"}));

}  // namespace
