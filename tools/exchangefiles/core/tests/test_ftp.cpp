// The FTP file copy object against the test command's FTP server: the
// connection test and its refusals, one file each way byte for byte with
// its progress, the refused directory and the download that never
// overwrites.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "printrec.h"
#include "xdftp.h"
#include "xdftppeer.h"

namespace {

class FtpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!peer.Found()) PX_SKIP_WITHOUT_PEER("no FTP server (TELLARC_TEST_FTP_PORT)");
    ravix = peer.NewRavix();
    ASSERT_FALSE(ravix.empty());
    local = NewTestFolder("xdftp");
    window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
  }
  COpResult Test(const std::string& name, const std::string& pass) {
    unsigned char settings[400];
    peer.Settings(settings, name, pass);
    return ftp.TestConnection(settings);
  }
  // The progress reports posted to the window so far.
  std::vector<WPARAM> Progress() {
    std::vector<WPARAM> seen;
    MSG msg;
    while (PeekMessageA(&msg, window, WM_XD_TRANSFER, WM_XD_TRANSFER, PM_REMOVE)) seen.push_back(msg.wParam);
    return seen;
  }
  std::string Remote(const std::string& path) { return peer.served + "\\" + ravix + path; }

  TFtpPeer peer;
  std::string ravix, local;
  HWND window = nullptr;
  CFtpTransfer ftp;
};

TEST(FtpTransfer, DisconnectOnANeverConnectedObjectDoesNothing) {
  CFtpTransfer ftp;
  EXPECT_FALSE(ftp.IsConnected());
  ftp.Disconnect();
  ftp.Disconnect();
  EXPECT_FALSE(ftp.IsConnected());
  EXPECT_TRUE(ftp.GetGroupName().Length() == 0);
}

TEST_F(FtpTest, ConnectionTestEntersTheRavixDirectoryAndDisconnects) {
  COpResult tested = Test(ravix, peer.password);
  EXPECT_EQ(0, tested.Code()) << tested.CStr();
  EXPECT_STREQ(ravix.c_str(), ftp.GetGroupName().Text());
  EXPECT_FALSE(ftp.IsConnected());
}

TEST_F(FtpTest, ConnectionTestRefusals) {
  COpResult wrongPassword = Test(ravix, "not-it");
  EXPECT_EQ(1, wrongPassword.Code());
  EXPECT_EQ(0, strncmp(wrongPassword.CStr(), "Internet session error:\n", 24)) << wrongPassword.CStr();
  EXPECT_GT(strlen(wrongPassword.CStr()), 24u) << "the library's text follows";
  EXPECT_EQ(nullptr, strstr(wrongPassword.CStr(), "not-it")) << "the password is never shown";
  EXPECT_FALSE(ftp.IsConnected());
  COpResult wrongRavix = Test("NOSUCHIO", peer.password);
  EXPECT_EQ(1, wrongRavix.Code());
  EXPECT_STREQ("Invalid Ravix name for file transfer.", wrongRavix.CStr());
  EXPECT_FALSE(ftp.IsConnected());
}

TEST_F(FtpTest, UploadAndDownloadAreByteForByteWithProgress) {
  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  ASSERT_TRUE(CreateDirectoryA(Remote("\\SUB").c_str(), nullptr));
  std::string bytes = Payload(70000);
  WriteBytes(local + "\\up.bin", bytes);
  CObjList directories;
  directories.AddTail(new CNameRecord("SUB"));
  ftp.SetTransfer((local + "\\up.bin").c_str(), "FILE1", &directories);
  COpResult up = ftp.PutFile(window);
  EXPECT_EQ(0, up.Code()) << up.CStr();
  EXPECT_EQ(bytes, ReadFileBytes(Remote("\\SUB\\FILE1")));
  EXPECT_EQ(std::vector<WPARAM>({1, 2, 3}), Progress());
  EXPECT_FALSE(ftp.IsConnected());

  ftp.SetTransfer((local + "\\down.bin").c_str(), "FILE1", &directories);
  COpResult down = ftp.GetFile(window);
  EXPECT_EQ(0, down.Code()) << down.CStr();
  EXPECT_EQ(bytes, ReadFileBytes(local + "\\down.bin"));
  EXPECT_EQ(std::vector<WPARAM>({1, 2, 3}), Progress());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((local + "\\down.bin.part").c_str()));
}

TEST_F(FtpTest, AnEmptyListTransfersInTheRavixDirectory) {
  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  WriteBytes(local + "\\a.txt", "line one\r\nline two\n");
  ftp.SetTransfer((local + "\\a.txt").c_str(), "TEXTFILE", nullptr);
  EXPECT_EQ(0, ftp.PutFile(window).Code());
  EXPECT_EQ("line one\r\nline two\n", ReadFileBytes(Remote("\\TEXTFILE")));
}

TEST_F(FtpTest, FailedTransfersSayWhyAndStillReportTheirEnd) {
  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  WriteBytes(Remote("\\THERE"), "remote");
  // A directory the server lacks.
  CObjList missing;
  missing.AddTail(new CNameRecord("NOSUCHDIR"));
  ftp.SetTransfer((local + "\\x.bin").c_str(), "THERE", &missing);
  COpResult refused = ftp.GetFile(window);
  EXPECT_EQ(1, refused.Code());
  EXPECT_EQ(0, strncmp(refused.CStr(), "X25 Mediator message: \n", 23)) << refused.CStr();
  EXPECT_EQ(std::vector<WPARAM>({1, 3}), Progress());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((local + "\\x.bin").c_str()));
  // A download never overwrites.
  WriteBytes(local + "\\kept.bin", "the user's file");
  ftp.SetTransfer((local + "\\kept.bin").c_str(), "THERE", nullptr);
  COpResult exists = ftp.GetFile(window);
  EXPECT_EQ(1, exists.Code());
  EXPECT_STREQ("X25 Mediator message: \nUnknown internet session error.", exists.CStr());
  EXPECT_EQ("the user's file", ReadFileBytes(local + "\\kept.bin"));
  EXPECT_EQ(std::vector<WPARAM>({1, 2, 3}), Progress());
  // A remote file that is not there.
  ftp.SetTransfer((local + "\\none.bin").c_str(), "NOTTHERE", nullptr);
  EXPECT_EQ(1, ftp.GetFile(window).Code());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((local + "\\none.bin").c_str()));
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((local + "\\none.bin.part").c_str()));
  EXPECT_FALSE(ftp.IsConnected());
}

}  // namespace
