// The internet classes against the test command's FTP server: a refused
// login raises the exception with the server's answer, the current
// directory follows the changes, a refused change leaves the server's
// answer to read, and a listed file gives its size.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "pxtest_peer.h"
#include "wfinet.h"

namespace {

// Talks to a local FTP server whose port, login and served directory come from the environment,
// and skips the tests if one is missing or the login has no colon. Each test asks the session for
// a connection and deletes it itself. The served directory is also reached as a local path, so a
// test can write a file there and look it up over FTP.
class InternetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* p = getenv("TELLARC_TEST_FTP_PORT");
    const char* l = getenv("TELLARC_TEST_FTP_LOGIN");
    const char* d = getenv("TELLARC_TEST_FTP_DIR");
    if (!p || !l || !d || !strchr(l, ':')) PX_SKIP_WITHOUT_PEER("no FTP server (TELLARC_TEST_FTP_PORT)");
    served = d;
    port = (INTERNET_PORT)atoi(p);
    std::string login = l;
    // Splits at the first colon, so a password may contain more of them: "a:b:c" gives user "a"
    // and password "b:c".
    user = login.substr(0, login.find(':'));
    password = login.substr(login.find(':') + 1);
  }
  INTERNET_PORT port = 0;
  std::string user, password, served;
  CInternetSession session{"winfw test"};
};

TEST_F(InternetTest, ARefusedLoginRaisesTheServersAnswer) {
  char text[256] = "";
  bool raised = false;
  try {
    delete session.GetFtpConnection("127.0.0.1", user.c_str(), "not-it", port);
  } catch (CInternetException* error) {
    raised = true;
    EXPECT_TRUE(error->GetErrorMessage(text, sizeof text));
    // The exception is caught by pointer, so the handler has to free it, after its last use.
    error->Delete();
  }
  EXPECT_TRUE(raised);
  EXPECT_NE(nullptr, strstr(text, "530")) << text;
  // The rejected password must not turn up in a text that may be shown to the user.
  EXPECT_EQ(nullptr, strstr(text, "not-it"));
}

TEST_F(InternetTest, TheCurrentDirectoryAndTheLastAnswer) {
  CFtpConnection* connection = session.GetFtpConnection("127.0.0.1", user.c_str(), password.c_str(), port);
  ASSERT_NE(nullptr, connection);
  char here[MAX_PATH] = "";
  ASSERT_TRUE(connection->GetCurrentDirectory(here, sizeof here));
  EXPECT_STREQ("/", here);
  EXPECT_FALSE(connection->SetCurrentDirectory("NOSUCHDIR"));
  // Read at once, before another call can replace it. This code says that the server's own reply
  // is there to fetch.
  EXPECT_EQ((DWORD)ERROR_INTERNET_EXTENDED_ERROR, GetLastError());
  char answer[256] = "";
  ASSERT_TRUE(CInternetSession::GetLastResponse(answer, sizeof answer));
  EXPECT_EQ(0, strncmp(answer, "550 ", 4)) << answer;
  connection->Close();
  // The buffer still holds "/" from above; a failed call has to empty it and not leave the old
  // path.
  EXPECT_FALSE(connection->GetCurrentDirectory(here, sizeof here));
  EXPECT_STREQ("", here);
  delete connection;
}

TEST_F(InternetTest, AListedFileGivesItsSize) {
  // The process id keeps runs at the same time from sharing a file.
  std::string name = "winfw-find-" + std::to_string(GetCurrentProcessId()) + ".bin";
  FILE* file = fopen((served + "\\" + name).c_str(), "wb");
  ASSERT_NE(nullptr, file);
  // More than 65535 bytes, so a size cut to 16 bits would show as 4465.
  std::string bytes(70001, 'x');
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  CFtpConnection* connection = session.GetFtpConnection("127.0.0.1", user.c_str(), password.c_str(), port);
  ASSERT_NE(nullptr, connection);
  {
    CFtpFileFind find(connection);
    ASSERT_TRUE(find.FindFile(name.c_str()));
    EXPECT_EQ(70001u, find.GetLength());
    // A connection runs one search at a time, so the first is closed before the next starts.
    find.Close();
    EXPECT_FALSE(find.FindFile("NOSUCHFILE"));
  }
  // The connection takes commands again once the search is closed.
  char here[MAX_PATH] = "";
  EXPECT_TRUE(connection->GetCurrentDirectory(here, sizeof here));
  delete connection;
  DeleteFileA((served + "\\" + name).c_str());
}

}  // namespace
