// Command files that move files: X-modem transfers with the exchange
// emulator over a real channel window, includes and fetches of URLs from a
// web server, and fetches and stores on an FTP server. The test command
// starts both servers on loopback (scripts/run-tests.sh); qvscript.dll is
// the channel's script plug-in.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "iowin.h"
#include "mmlemu.h"
#include "plugincallbacks.h"
#include "plugins.h"
#include "pxtest_dir.h"
#include "pxtest_peer.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "transmit.h"

namespace {

std::string BesideProgram(const char* relative) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  strcpy(strrchr(path, '\\') + 1, relative);
  return path;
}

std::string Env(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file) << path;
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
}

// Every byte value, 255 and the X-modem control bytes among them.
std::string Payload(size_t size) {
  std::string data;
  for (size_t i = 0; i < size; ++i) data += (char)(i * 7 + i / 256);
  return data;
}

class ScriptUrls : public TEmulatorChannelTest {
 protected:
  static void SetUpTestSuite() {
    StartEmulator();
    for (const char* verb : {"EXA", "EXB"}) Emulator->AddCommand(verb, {"EXECUTED"}, false);
    TMmlXModemPlan plan;
    plan.announce = "READY FOR TRANSMISSION";
    Emulator->AddXModemCommand("XRCV", plan);
  }
  static void TearDownTestSuite() { StopEmulator(); }
  void SetUp() override {
    StartBench("scrurl", "scripturls", "scu");
    ASSERT_NE(nullptr, LoadPlugin(BesideProgram("script\\qvscript.dll").c_str()));
    frame->NotifyPlugins(QVN_CHNLNEW, static_cast<TMdiWin*>(win), win->Number());
    ASSERT_NE(nullptr, ChannelScriptPlugin(win));
    Connect(link);
    client = LastClient();
    // The emulator's transfers go to every connection in session: an
    // earlier test's must have closed.
    ASSERT_TRUE(Emulator->WaitFor(
        [&] {
          std::vector<TMmlClientLog> logs = Emulator->Clients();
          for (size_t i = 0; i + 1 < logs.size(); ++i)
            if (logs[i].connected) return false;
          return true;
        },
        60000));
  }
  void TearDown() override { StopBench(); }

  std::string Path(const char* name) { return folder + "\\" + name; }
  std::string Write(const char* name, const std::string& text) {
    WriteBytes(Path(name), text);
    return Path(name);
  }
  void Run(const std::string& path) {
    ASSERT_EQ(1, win->Engine().transmit.TransmitFile(path.c_str(), 1));
    ASSERT_TRUE(ReadUntil([&] { return win->TransmissionState() == 0 && win->promptState == 2; }, 120000));
  }
  std::vector<std::string> Commands() { return TEmulatorChannelTest::Commands(client); }
  std::string Pane() {
    std::string text;
    for (const std::string& line : PaneLines(win)) text += line + "\n";
    return text;
  }

  TXModemSocketLink link;
  int client = 0;
};

// The send waits for the exchange's ready line, which the command before
// it brings; the file arrives whole and the file goes on after it.
TEST_F(ScriptUrls, XModemSendWaitsForTheReadyLine) {
  std::string data = Payload(300);
  std::string file = Write("send.bin", data);
  Run(Write("xmodem.txt", "@XMODEMSEND " + file + "\r\nXRCV;\r\nEXB;\r\n"));
  EXPECT_EQ(std::vector<std::string>({"XRCV;", "EXB;"}), Commands()) << Pane();
  TMmlXModemLog log = Emulator->Client(client).xmodem;
  EXPECT_TRUE(log.completed) << log.failure << "\n" << Pane();
  ASSERT_GE(log.data.size(), data.size());
  EXPECT_EQ(data, log.data.substr(0, data.size()));
  EXPECT_LT(log.data.size() - data.size(), 128u) << "the last block's padding only";
}

// Without the variable the transfer starts at once; the emulator's receiver
// is started by the test while the transmission waits for it.
TEST_F(ScriptUrls, XModemSendStartsAtOnceWithoutTheWaitText) {
  std::string data = Payload(200);
  std::string file = Write("now.bin", data);
  ASSERT_EQ(1, win->Engine().transmit.TransmitFile(
                   Write("xmnow.txt", "@UNSET {_XMODEMWAIT}\r\n@XMODEMSEND " + file + "\r\nEXB;\r\n").c_str(), 1));
  ASSERT_TRUE(ReadUntil([&] { return win->Engine().script.IsWaitingForTransfer() != 0; })) << Pane();
  EXPECT_TRUE(Commands().empty());
  TMmlXModemPlan plan;
  plan.timeoutMs = 1000;
  ASSERT_EQ(1, Emulator->StartXModem(plan));
  // The window's state may say idle at the transfer's prompt, before the
  // line after the transfer has gone: wait for the exchange to have it.
  ASSERT_TRUE(ReadUntil(
      [&] { return !Commands().empty() && win->TransmissionState() == 0 && win->promptState == 2; }, 120000))
      << Pane();
  EXPECT_EQ(std::vector<std::string>({"EXB;"}), Commands()) << Pane();
  TMmlXModemLog log = Emulator->Client(client).xmodem;
  EXPECT_TRUE(log.completed) << log.failure;
  EXPECT_EQ(data, log.data.substr(0, data.size()));
}

// ------------------------------------------------------------------ web

class ScriptWeb : public ScriptUrls {
 protected:
  void SetUp() override {
    port = Env("TELLARC_TEST_WEB_PORT");
    served = Env("TELLARC_TEST_WEB_DIR");
    if (port.empty() || served.empty()) PX_SKIP_WITHOUT_PEER("no web server (TELLARC_TEST_WEB_PORT)");
    ScriptUrls::SetUp();
  }
  std::string Url(const char* name) { return "http://127.0.0.1:" + port + "/" + name; }
  std::string port, served;
};

TEST_F(ScriptWeb, IncludeAndGetFileOfAnHttpUrl) {
  std::string stem = "web" + std::to_string(GetCurrentProcessId());
  WriteBytes(served + "\\" + stem + ".cmd", "EXA;\r\n@SET {INNER} = 1\r\n");
  std::string body = Payload(3000);
  WriteBytes(served + "\\" + stem + ".bin", body);
  std::string kept = Write("kept.bin", "the user's own file");
  Run(Write("web.txt", "@INCLUDE " + Url((stem + ".cmd").c_str()) + "\r\nEXB;\r\n@GETFILE " +
                           Url((stem + ".bin").c_str()) + " \"" + Path("got.bin") + "\"\r\n@GETFILE " +
                           Url("missing.bin") + " \"" + kept + "\"\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;", "EXB;"}), Commands()) << Pane();
  EXPECT_EQ(body, ReadFileBytes(Path("got.bin")));
  EXPECT_EQ("the user's own file", ReadFileBytes(kept)) << "a failed fetch keeps the old file";
  EXPECT_NE(-1, FindPaneLine(win, "## Failed to fetch data from URL : " + Url("missing.bin"))) << Pane();
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((kept + ".part").c_str())) << "nothing left behind";
}

// ------------------------------------------------------------------ FTP

class ScriptFtp : public ScriptUrls {
 protected:
  void SetUp() override {
    port = Env("TELLARC_TEST_FTP_PORT");
    served = Env("TELLARC_TEST_FTP_DIR");
    login = Env("TELLARC_TEST_FTP_LOGIN");
    if (port.empty() || served.empty() || login.find('@') == std::string::npos)
      PX_SKIP_WITHOUT_PEER("no FTP server with a password holding \"@\" (TELLARC_TEST_FTP_PORT)");
    ScriptUrls::SetUp();
  }
  std::string Url(const std::string& name) { return "ftp://" + login + "@127.0.0.1:" + port + "/" + name; }
  std::string port, served, login;
};

// The whole password reaches the server, though it holds "@"; no message
// and no echo shows it.
TEST_F(ScriptFtp, GetAndPutWithAnAtInThePassword) {
  std::string stem = "ftp" + std::to_string(GetCurrentProcessId());
  std::string remote = Payload(5000);
  WriteBytes(served + "\\" + stem + ".in", remote);
  std::string up = Write("up.bin", Payload(1500).substr(700));
  std::string kept = Write("keptftp.bin", "still here");
  Run(Write("ftp.txt", "@VERBOSE\r\n@GETFILE " + Url(stem + ".in") + " \"" + Path("got.bin") + "\"\r\n@PUTFILE \"" +
                           up + "\" " + Url(stem + ".out") + "\r\n@GETFILE " + Url("nothing.here") + " \"" + kept +
                           "\"\r\nEXA;\r\n"));
  EXPECT_EQ(std::vector<std::string>({"EXA;"}), Commands()) << Pane();
  EXPECT_EQ(remote, ReadFileBytes(Path("got.bin"))) << Pane();
  EXPECT_EQ(ReadFileBytes(up), ReadFileBytes(served + "\\" + stem + ".out")) << Pane();
  EXPECT_EQ("still here", ReadFileBytes(kept));
  std::string password = login.substr(login.find(':') + 1);
  std::string masked = "ftp://" + login.substr(0, login.find(':')) + ":***@127.0.0.1:" + port + "/";
  EXPECT_NE(-1, FindPaneLine(win, "## Failed to fetch data from URL : " + masked + "nothing.here")) << Pane();
  EXPECT_NE(std::string::npos, Pane().find("has been written to URL '" + masked + stem + ".out'")) << Pane();
  EXPECT_EQ(std::string::npos, Pane().find(password)) << Pane();
}

}  // namespace
