// The whole stack below the login engine: linkhub loads telnet.prt by the
// channel's protocol property and talks to a real peer on 127.0.0.1: the
// project's MML exchange emulator, or a real telnet server when the test
// run started one (TELLARC_TEST_TELNETD_PORT).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "lhtest.h"
#include "mmlemu.h"
#include "regutil.h"

namespace {

const char* const kTelnetKey = "Software\\Norvalis\\Orvel Kit\\Telnet";

// Waits on the test thread: the driver's hidden window lives here, so every
// message is dispatched while the protocol events are collected.
class TPump {
 public:
  explicit TPump(HWND events) : events(events) {}

  // The next protocol event, or false when none came in time.
  bool Event(WPARAM& code, LPARAM& channel, DWORD timeout = 30000) {
    DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.hwnd == events && msg.message == WM_PROTOCOL_EVENT) {
          code = msg.wParam;
          channel = msg.lParam;
          return true;
        }
        DispatchMessageA(&msg);
      }
      if (GetTickCount() - start > timeout) return false;
      MsgWaitForMultipleObjects(0, 0, FALSE, 50, QS_ALLINPUT);
    }
  }

  // Dispatches what is waiting, keeping protocol events for Event.
  void Run(DWORD milliseconds) {
    DWORD start = GetTickCount();
    do {
      MSG msg;
      while (PeekMessageA(&msg, 0, 0, 0, PM_NOREMOVE)) {
        if (msg.hwnd == events && msg.message == WM_PROTOCOL_EVENT) return;
        PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
        DispatchMessageA(&msg);
      }
      MsgWaitForMultipleObjects(0, 0, FALSE, 20, QS_ALLINPUT);
    } while (GetTickCount() - start < milliseconds);
  }

 private:
  HWND events;
};

// Reads in the terminal's chunks of 79 bytes until the text holds `until`
// (or the time is up); returns everything read.
std::string ReadUntil(HCHANNEL channel, TPump& pump, const std::string& until, DWORD timeout = 30000) {
  std::string text;
  DWORD start = GetTickCount();
  while (text.find(until) == std::string::npos && GetTickCount() - start < timeout) {
    char chunk[79];
    int got = COMMRead(channel, chunk, sizeof chunk);
    if (got > 0) {
      EXPECT_LE(got, (int)sizeof chunk);
      text.append(chunk, got);
    } else {
      pump.Run(20);
    }
  }
  return text;
}

bool Write(HCHANNEL channel, const std::string& text) { return COMMWrite(channel, text.data(), (int)text.size()) != 0; }

std::string OpenText(int port) { return "127.0.0.1," + std::to_string(port); }

class Telnet : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(1, COMMInitialisation(0, "Telnet test", 0));
    TMmlEmulatorOptions options;
    options.echo = false;
    emulator.SetOptions(options);
    emulator.AddCommand("ALLIP", {"ALARM LIST", "", "A1/APT \"EXCH01\" 101 123456", "NO ALARMS"});
    port = emulator.Start();
    ASSERT_NE(0, port);
  }
  void TearDown() override {
    emulator.Stop();
    COMMFinale(0);
  }

  TMmlEmulator emulator;
  int port = 0;
  TEventWindow events;
};

TEST_F(Telnet, SynchronousOpenCarriesACommandAndItsWholePrintout) {
  TTestChannel channel(Protocol("telnet.prt"));
  ASSERT_TRUE(channel.Handle());
  ASSERT_EQ(1, COMMStartUp(channel, 1, events)) << Describe(ErrorOf(channel));
  ASSERT_EQ(1, COMMOpen(channel, OpenText(port).c_str())) << Describe(ErrorOf(channel));
  EXPECT_EQ(1, COMMState(channel));
  // The connection description: the host's name as the resolver gave it, and the port.
  std::string description = channel.ConfigText();
  std::string portPart = "," + std::to_string(port);
  ASSERT_GT(description.size(), portPart.size()) << description;
  EXPECT_EQ(portPart, description.substr(description.size() - portPart.size())) << description;

  TPump pump(events);
  ReadUntil(channel, pump, "<");
  ASSERT_TRUE(Write(channel, "ALLIP;\r"));
  std::string printout = ReadUntil(channel, pump, "END\r\n<");
  EXPECT_NE(std::string::npos, printout.find("ALARM LIST")) << printout;
  EXPECT_NE(std::string::npos, printout.find("A1/APT \"EXCH01\" 101 123456")) << printout;
  EXPECT_NE(std::string::npos, printout.find("END\r\n<")) << printout;
  ASSERT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).commands.empty(); }, 10000));
  EXPECT_EQ("ALLIP;", emulator.Client(1).commands[0]);

  EXPECT_EQ(1, COMMClose(channel, 1));
  EXPECT_EQ(0, COMMState(channel));
  EXPECT_EQ(1, COMMShutdown(channel));
}

TEST_F(Telnet, AsynchronousOpenReportsSuccessAndReceiveEvents) {
  // With the registry switch every read notification posts a receive event.
  TTestLock lock("pxtest-telnet-registry");
  RegWriteValue(HKEY_CURRENT_USER, kTelnetKey, "ForceReceiveEvent", "1", REG_SZ);
  TTestChannel channel(Protocol("telnet.prt"));
  ASSERT_EQ(1, COMMStartUp(channel, 2, events)) << Describe(ErrorOf(channel));
  RegDeleteValueAt(HKEY_CURRENT_USER, kTelnetKey, "ForceReceiveEvent");

  ASSERT_EQ(1, COMMOpenAsynchronous(channel, OpenText(port).c_str())) << Describe(ErrorOf(channel));
  TPump pump(events);
  WPARAM code = 0;
  LPARAM from = 0;
  ASSERT_TRUE(pump.Event(code, from));
  EXPECT_EQ(PE_OPEN_SUCCEEDED, (int)code);
  EXPECT_EQ((LPARAM)channel.Handle(), from);
  EXPECT_EQ(1, COMMOpenFinished(channel, (int)code));
  EXPECT_EQ(1, COMMState(channel));

  // The first prompt arrives: a receive event, then the data.
  ASSERT_TRUE(pump.Event(code, from));
  EXPECT_EQ(PE_RECEIVE, (int)code);
  EXPECT_EQ((LPARAM)channel.Handle(), from);
  EXPECT_NE(std::string::npos, ReadUntil(channel, pump, "<").find("<"));
  EXPECT_EQ(1, COMMClose(channel, 1));
}

TEST_F(Telnet, OpenToAClosedPortFailsWithTheSocketError) {
  // A port that was listening a moment ago and is closed now.
  TMmlEmulator gone;
  int closedPort = gone.Start();
  ASSERT_NE(0, closedPort);
  gone.Stop();

  TTestChannel channel(Protocol("telnet.prt"));
  ASSERT_EQ(1, COMMStartUp(channel, 3, events));
  TPump pump(events);

  // Asynchronously: event 6, and the driver's error explains it.
  ASSERT_EQ(1, COMMOpenAsynchronous(channel, OpenText(closedPort).c_str()));
  WPARAM code = 0;
  LPARAM from = 0;
  ASSERT_TRUE(pump.Event(code, from));
  EXPECT_EQ(PE_OPEN_FAILED, (int)code);
  EXPECT_EQ(1, COMMOpenFinished(channel, (int)code));
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(10061, error.code) << Describe(error);
  EXPECT_EQ("Connection refused", error.text) << Describe(error);
  EXPECT_EQ(0, COMMState(channel));

  // Synchronously: the open fails with the same error.
  EXPECT_EQ(0, COMMOpen(channel, OpenText(closedPort).c_str()));
  error = ErrorOf(channel);
  EXPECT_EQ(10061, error.code) << Describe(error);
  EXPECT_EQ("Connection refused", error.text);
}

TEST_F(Telnet, PeerDroppingTheLinkMidPrintoutReportsPortClosed) {
  TTestChannel channel(Protocol("telnet.prt"));
  ASSERT_EQ(1, COMMStartUp(channel, 4, events));
  ASSERT_EQ(1, COMMOpen(channel, OpenText(port).c_str())) << Describe(ErrorOf(channel));
  TPump pump(events);
  ReadUntil(channel, pump, "<");

  emulator.DropNextPrintout(20);
  ASSERT_TRUE(Write(channel, "ALLIP;\r"));
  WPARAM code = 0;
  LPARAM from = 0;
  std::string partial;
  bool closed = false;
  DWORD start = GetTickCount();
  while (!closed && GetTickCount() - start < 30000) {
    char chunk[79];
    int got = COMMRead(channel, chunk, sizeof chunk);
    if (got > 0) partial.append(chunk, got);
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == events.Handle() && msg.message == WM_PROTOCOL_EVENT) {
        code = msg.wParam;
        from = msg.lParam;
        closed = code == PE_PORT_CLOSED;
        continue;
      }
      DispatchMessageA(&msg);
    }
    if (!got) Sleep(20);
  }
  ASSERT_TRUE(closed) << "no port-closed event; read: " << partial;
  EXPECT_EQ((LPARAM)channel.Handle(), from);
  EXPECT_EQ(std::string::npos, partial.find("END")) << "the printout was cut off";
  EXPECT_EQ(0, COMMState(channel));
  char chunk[79];
  EXPECT_EQ(0, COMMRead(channel, chunk, sizeof chunk));
  // A call the driver refuses on the lost link brings its last error up.
  EXPECT_EQ(0, COMMMode(channel, 2, 1));
  TCommError error = ErrorOf(channel);
  EXPECT_EQ(2, error.code) << Describe(error);
  EXPECT_EQ(4, error.severity);
  EXPECT_EQ(0, COMMWrite(channel, "X\r", 2));
  pump.Run(500);
  EXPECT_TRUE(events.Quiet()) << "the loss is reported once";
  EXPECT_EQ(1, COMMClose(channel, 1));
}

TEST_F(Telnet, TwoChannelsOnOneThreadKeepTheirOwnData) {
  TMmlEmulator second;
  TMmlEmulatorOptions options;
  options.echo = false;
  options.exchange = "EXCH02";
  options.prompt = ">";
  second.SetOptions(options);
  second.AddCommand("ALLIP", {"SECOND LIST"});
  int secondPort = second.Start();
  ASSERT_NE(0, secondPort);

  TTestChannel a(Protocol("telnet.prt"), 0, "lhfirst");
  TTestChannel b(Protocol("telnet.prt"), 0, "lhsecond");
  ASSERT_EQ(1, COMMStartUp(a, 5, events));
  ASSERT_EQ(1, COMMStartUp(b, 6, events));
  ASSERT_EQ(1, COMMOpen(a, OpenText(port).c_str())) << Describe(ErrorOf(a));
  ASSERT_EQ(1, COMMOpen(b, OpenText(secondPort).c_str())) << Describe(ErrorOf(b));
  TPump pump(events);
  ReadUntil(a, pump, "<");
  ReadUntil(b, pump, ">");
  ASSERT_TRUE(Write(a, "ALLIP;\r"));
  ASSERT_TRUE(Write(b, "ALLIP;\r"));
  std::string fromB = ReadUntil(b, pump, "END\r\n>");
  std::string fromA = ReadUntil(a, pump, "END\r\n<");
  EXPECT_NE(std::string::npos, fromA.find("ALARM LIST")) << fromA;
  EXPECT_EQ(std::string::npos, fromA.find("SECOND")) << fromA;
  EXPECT_NE(std::string::npos, fromB.find("SECOND LIST")) << fromB;
  EXPECT_EQ(std::string::npos, fromB.find("ALARM LIST")) << fromB;
  EXPECT_EQ(1, COMMClose(a, 1));
  EXPECT_EQ(1, COMMClose(b, 1));
  second.Stop();
}

TEST_F(Telnet, RefusedOptionsLetTheEmulatorGoOn) {
  TMmlEmulatorOptions options = emulator.Options();
  options.negotiation = TMmlEmulatorOptions::DefaultNegotiation();
  emulator.SetOptions(options);
  TTestChannel channel(Protocol("telnet.prt"));
  ASSERT_EQ(1, COMMStartUp(channel, 7, events));
  ASSERT_EQ(1, COMMOpen(channel, OpenText(port).c_str()));
  TPump pump(events);
  std::string text = ReadUntil(channel, pump, "<");
  EXPECT_EQ(std::string::npos, text.find('\xff')) << "telnet commands are not data";
  ASSERT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).telnet.empty(); }, 10000));
  EXPECT_FALSE(emulator.Client(1).telnet.empty()) << "the driver answered the negotiation";
  EXPECT_EQ(1, COMMClose(channel, 1));
}

// A real telnet server from the distribution, started by the test run.
TEST_F(Telnet, RealTelnetServerShowsItsLoginPrompt) {
  const char* portText = getenv("TELLARC_TEST_TELNETD_PORT");
  // The test command always starts one: its absence is a fault of the run.
  ASSERT_TRUE(portText && *portText) << "no telnet server was started for this run (BusyBox telnetd)";
  TTestChannel channel(Protocol("telnet.prt"));
  ASSERT_EQ(1, COMMStartUp(channel, 8, events));
  ASSERT_EQ(1, COMMOpen(channel, (std::string("127.0.0.1,") + portText).c_str())) << Describe(ErrorOf(channel));
  TPump pump(events);
  std::string text = ReadUntil(channel, pump, "login:", 60000);
  EXPECT_NE(std::string::npos, text.find("login:")) << text;
  EXPECT_EQ(std::string::npos, text.find('\xff')) << "telnet commands are not data";
  EXPECT_EQ(1, COMMClose(channel, 1));
}

}  // namespace
