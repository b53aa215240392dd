// The FTP file copy object against the test command's FTP server: the
// connection test and its refusals, one file each way byte for byte with
// its progress, the refused directory and the download that never
// overwrites, the climb back to the root, and no connection left behind.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <iphlpapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "printrec.h"
#include "pxtest_program.h"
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

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// The connections of this process to the server's port still established.
int ConnectionsTo(const std::string& port) {
  std::vector<char> table(1 << 16);
  DWORD size = (DWORD)table.size();
  if (GetExtendedTcpTable(table.data(), &size, FALSE, AF_INET, TCP_TABLE_OWNER_PID_CONNECTIONS, 0) != NO_ERROR)
    return -1;
  const MIB_TCPTABLE_OWNER_PID* rows = (const MIB_TCPTABLE_OWNER_PID*)table.data();
  int count = 0;
  for (DWORD i = 0; i < rows->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = rows->table[i];
    if (row.dwOwningPid == GetCurrentProcessId() && row.dwState == MIB_TCP_STATE_ESTAB &&
        ntohs((u_short)row.dwRemotePort) == atoi(port.c_str()))
      ++count;
  }
  return count;
}

// The count once it has come to the expected one; a close the system
// finishes a moment later is waited for, one left open is not.
int ConnectionsSettleAt(const std::string& port, int expected) {
  int count = -1;
  PollUntil([&] { return (count = ConnectionsTo(port)) == expected; }, 10000);
  return count;
}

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
  EXPECT_FALSE(ftp.IsConnected());
  EXPECT_EQ(std::vector<std::string>({"kept.bin"}), FilesIn(local)) << "no part of a download is left";
}

// No server on the port: the connection is refused before any login.
TEST_F(FtpTest, AServerThatCannotBeReachedFailsTheTest) {
  unsigned char settings[400];
  peer.Settings(settings, ravix, peer.password);
  strcpy((char*)settings, "127.0.0.1:1");
  COpResult refused = ftp.TestConnection(settings);
  EXPECT_EQ(1, refused.Code());
  // The system's text for the failed connect follows.
  EXPECT_EQ(0, strncmp(refused.CStr(), "Internet session error:\n", 24)) << refused.CStr();
  EXPECT_GT(strlen(refused.CStr()), 24u) << refused.CStr();
  EXPECT_FALSE(ftp.IsConnected());
}

// A login refused when the transfer opens, and uploads the server or the PC
// refuses: the end is still reported and the exchange's file is as it was.
TEST_F(FtpTest, RefusedLoginsAndUploadsLeaveTheExchangesFileAsItWas) {
  WriteBytes(Remote("\\THERE"), "the exchange's");
  WriteBytes(local + "\\up.bin", "new bytes");
  ASSERT_EQ(1, Test(ravix, "not-it").Code());
  ftp.SetTransfer((local + "\\up.bin").c_str(), "THERE", nullptr);
  COpResult login = ftp.PutFile(window);
  EXPECT_EQ(1, login.Code());
  EXPECT_EQ(0, strncmp(login.CStr(), "Internet session error:\n", 24)) << login.CStr();
  EXPECT_EQ(nullptr, strstr(login.CStr(), "not-it"));
  EXPECT_EQ(std::vector<WPARAM>({1, 3}), Progress()) << "the end follows a failed first step";
  EXPECT_FALSE(ftp.IsConnected());

  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  ftp.SetTransfer((local + "\\missing.bin").c_str(), "THERE", nullptr);
  COpResult noFile = ftp.PutFile(window);
  EXPECT_EQ(1, noFile.Code());
  EXPECT_EQ(0, strncmp(noFile.CStr(), "X25 Mediator message: \n", 23)) << noFile.CStr();
  EXPECT_EQ(std::vector<WPARAM>({1, 2, 3}), Progress());
  // A directory of the name: the server refuses the file.
  ASSERT_TRUE(CreateDirectoryA(Remote("\\DIR").c_str(), nullptr));
  ftp.SetTransfer((local + "\\up.bin").c_str(), "DIR", nullptr);
  COpResult refused = ftp.PutFile(window);
  EXPECT_EQ(1, refused.Code());
  EXPECT_EQ(0, strncmp(refused.CStr(), "X25 Mediator message: \n5", 24)) << refused.CStr();
  EXPECT_EQ("the exchange's", ReadFileBytes(Remote("\\THERE")));
  EXPECT_FALSE(ftp.IsConnected());
}

// A second Open replaces the connection: the first one is ended, not left
// open on the server.
TEST_F(FtpTest, OpenAgainEndsTheConnectionItReplaces) {
  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  ASSERT_EQ(0, ConnectionsSettleAt(peer.port, 0)) << "the connection test left none";
  ASSERT_EQ(0, ftp.Open().Code());
  EXPECT_EQ(1, ConnectionsSettleAt(peer.port, 1));
  ASSERT_EQ(0, ftp.Open().Code());
  EXPECT_EQ(1, ConnectionsSettleAt(peer.port, 1));
  // A failed step ends its connection too.
  CObjList missing;
  missing.AddTail(new CNameRecord("NOSUCHDIR"));
  ftp.SetTransfer((local + "\\y.bin").c_str(), "NOTTHERE", &missing);
  EXPECT_EQ(1, ftp.GetFile(window).Code());
  EXPECT_EQ(0, ConnectionsSettleAt(peer.port, 0));
  EXPECT_FALSE(ftp.IsConnected());
}

// This server takes ".." at its root: the climb still ends there, and the
// refused directory's own answer is the result.
TEST_F(FtpTest, TheClimbToTheRootEndsOnAServerThatTakesDotDotAtItsRoot) {
  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  ASSERT_TRUE(CreateDirectoryA(Remote("\\A").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA(Remote("\\A\\B").c_str(), nullptr));
  ASSERT_EQ(0, ftp.Open().Code());
  CObjList path;
  path.AddTail(new CNameRecord("A"));
  path.AddTail(new CNameRecord("B"));
  ASSERT_EQ(0, ftp.ChangeToPath(&path).Code());
  EXPECT_EQ(0, ftp.GoToRoot().Code());
  EXPECT_TRUE(ftp.EnterGroupDirectory(ravix.c_str())) << "the group directory is reached from the root";
  ftp.GoToRoot();
  path.AddTail(new CNameRecord("NOSUCHDIR"));
  COpResult refused = ftp.ChangeToPath(&path);
  EXPECT_EQ(1, refused.Code());
  EXPECT_EQ(0, strncmp(refused.CStr(), "X25 Mediator message: \n550 ", 27)) << refused.CStr();
  EXPECT_TRUE(ftp.EnterGroupDirectory(ravix.c_str())) << "back at the root after the refusal";
  ftp.Disconnect();
}

// A mediator refuses ".." at its root: that refusal is the last answer.
TEST_F(FtpTest, ARefusedDirectoryOnAMediatorEndsWithItsRefusedClimb) {
  std::string name, pass;
  if (!peer.FoundMediator(name, pass)) PX_SKIP_WITHOUT_PEER("no mediator login (TELLARC_TEST_FTP_MEDIATOR)");
  unsigned char settings[400];
  peer.SettingsOf(settings, name, ravix, pass);
  ASSERT_EQ(0, ftp.TestConnection(settings).Code());
  ASSERT_TRUE(CreateDirectoryA(Remote("\\A").c_str(), nullptr));
  CObjList path;
  path.AddTail(new CNameRecord("A"));
  path.AddTail(new CNameRecord("NOSUCHDIR"));
  WriteBytes(local + "\\up.bin", "bytes");
  ftp.SetTransfer((local + "\\up.bin").c_str(), "FILE1", &path);
  COpResult refused = ftp.PutFile(window);
  EXPECT_EQ(1, refused.Code());
  EXPECT_EQ(0, strncmp(refused.CStr(), "X25 Mediator message: \n550 Already at the root of the mediator.", 64))
      << refused.CStr();
  EXPECT_EQ(std::vector<WPARAM>({1, 3}), Progress());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(Remote("\\A\\FILE1").c_str()));
}

// A file of the user's beside the download, of the name a partial file
// could take, is kept whatever the download does.
TEST_F(FtpTest, ADownloadTouchesNoOtherFileOfTheFolder) {
  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  WriteBytes(local + "\\none.bin.part", "the user's");
  WriteBytes(local + "\\got.bin.part", "the user's too");
  ftp.SetTransfer((local + "\\none.bin").c_str(), "NOTTHERE", nullptr);
  EXPECT_EQ(1, ftp.GetFile(window).Code());
  WriteBytes(Remote("\\THERE"), "remote");
  ftp.SetTransfer((local + "\\got.bin").c_str(), "THERE", nullptr);
  EXPECT_EQ(0, ftp.GetFile(window).Code());
  EXPECT_EQ("the user's", ReadFileBytes(local + "\\none.bin.part"));
  EXPECT_EQ("the user's too", ReadFileBytes(local + "\\got.bin.part"));
  EXPECT_EQ(std::vector<std::string>({"got.bin", "got.bin.part", "none.bin.part"}), FilesIn(local));
}

// A download the PC's disk cannot hold fails (WinInet takes the refused
// writes for done ones), and leaves nothing there.
TEST_F(FtpTest, ADownloadOntoAFullDiskFailsAndLeavesNothing) {
  TFullDisk disk("xdftp");
  if (disk.Folder().empty()) PX_SKIP_WITHOUT_PEER("no full-disk drive (TELLARC_TEST_FULLDISK)");
  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  WriteBytes(Remote("\\BIG"), Payload(3 * 1024 * 1024));
  ftp.SetTransfer(disk.Path("big.bin").c_str(), "BIG", nullptr);
  COpResult down = ftp.GetFile(window);
  EXPECT_EQ(1, down.Code()) << down.CStr();
  EXPECT_EQ("The file could not be written in full: " + disk.Path("big.bin"), down.CStr());
  EXPECT_EQ(std::vector<WPARAM>({1, 2, 3}), Progress());
  EXPECT_TRUE(FilesIn(disk.Folder()).empty()) << "no part of the download is left";
  EXPECT_FALSE(ftp.IsConnected());
}

// Several megabytes each way, byte for byte, under the names a copy to the
// PC gives: with the extension "rex" and without one.
class FtpLargeCopies : public FtpTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FtpLargeCopies, UpAndDownByteForByte) {
  ASSERT_EQ(0, Test(ravix, peer.password).Code());
  std::string bytes = Payload(6 * 1024 * 1024 + 17);
  WriteBytes(local + "\\source.bin", bytes);
  ftp.SetTransfer((local + "\\source.bin").c_str(), "BIGFILE", nullptr);
  ASSERT_EQ(0, ftp.PutFile(window).Code());
  EXPECT_TRUE(bytes == ReadFileBytes(Remote("\\BIGFILE"))) << "the upload differs";
  std::string target = local + "\\" + GetParam();
  ftp.SetTransfer(target.c_str(), "BIGFILE", nullptr);
  COpResult down = ftp.GetFile(window);
  ASSERT_EQ(0, down.Code()) << down.CStr();
  EXPECT_TRUE(bytes == ReadFileBytes(target)) << "the download differs";
  EXPECT_EQ(std::vector<WPARAM>({1, 2, 3, 1, 2, 3}), Progress());
}

INSTANTIATE_TEST_SUITE_P(LocalNames, FtpLargeCopies, ::testing::Values("BIGFILE.rex", "BIGFILE"));

}  // namespace
