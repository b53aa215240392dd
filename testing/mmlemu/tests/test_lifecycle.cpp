// Start and Stop: ports, restarts, many clients, and a Stop that ends
// cleanly whatever the clients are doing.
#include <gtest/gtest.h>

#include "emuclient.h"

namespace {

DWORD WINAPI StopThread(void* emulator) {
  ((TMmlEmulator*)emulator)->Stop();
  return 0;
}

// Stop on a thread of its own, so that a Stop that hangs fails the test
// instead of hanging the program.
bool StopWithin(TMmlEmulator& emulator, DWORD timeoutMs) {
  HANDLE thread = CreateThread(0, 0, StopThread, &emulator, 0, 0);
  if (!thread) return false;
  bool ended = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

}  // namespace

TEST(Lifecycle, StopWithClientsInEveryState) {
  TMmlEmulatorOptions options;
  options.login = true;
  // Left behind (not deleted) when its Stop hangs, so the program can end.
  TMmlEmulator* emulator = new TMmlEmulator(options);
  int port = emulator->Start();
  ASSERT_NE(0, port);

  TRawClient atLogin, idle, typing, streaming;
  ASSERT_TRUE(atLogin.Connect(port));
  ASSERT_EQ("USERCODE:", atLogin.ReadUntil("USERCODE:"));
  ASSERT_EQ("\r\n<", LogIn(idle, port));
  ASSERT_EQ("\r\n<", LogIn(typing, port));
  ASSERT_TRUE(typing.Send("EXI"));
  ASSERT_EQ("EXI", typing.ReadUntil("EXI"));
  // A client that asks for a stream and never reads keeps its connection
  // waiting to send.
  ASSERT_EQ("\r\n<", LogIn(streaming, port));
  ASSERT_TRUE(streaming.Send("BULKP:BYTES=500000000;\r"));
  ASSERT_TRUE(emulator->WaitFor([&] { return emulator->Client(4).bytesSent > 200000; }, kWaitMs));

  ASSERT_TRUE(StopWithin(*emulator, kWaitMs));
  EXPECT_EQ(0, emulator->Port());
  int number = 0;
  for (TRawClient* client : {&atLogin, &idle, &typing, &streaming}) {
    SCOPED_TRACE("client " + std::to_string(++number));
    std::string rest;
    EXPECT_TRUE(client->ReadToClose(rest));
    // Only the stream was still on its way.
    if (client != &streaming) {
      EXPECT_EQ("", rest);
    }
    EXPECT_FALSE(emulator->Client(number).connected);
  }
  EXPECT_EQ(4, emulator->ClientCount());
  EXPECT_EQ(0, emulator->SendAlarm("nobody"));
  delete emulator;
}

TEST(Lifecycle, PortsAndRestart) {
  TMmlEmulator first;
  int port = first.Start();
  ASSERT_NE(0, port);
  EXPECT_EQ(port, first.Port());
  EXPECT_EQ(0, first.Start());  // already running
  EXPECT_EQ(port, first.Port());

  TMmlEmulator second;
  struct {
    const char* name;
    int port;
  } refused[] = {{"port in use", port}, {"negative", -1}, {"too large", 65536}};
  for (const auto& c : refused) {
    EXPECT_EQ(0, second.Start(c.port)) << c.name;
    EXPECT_EQ(0, second.Port()) << c.name;
  }
  second.Stop();  // never started: nothing to do

  {
    TRawClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_EQ("<", client.ReadUntil("<"));
    first.Stop();
    first.Stop();
    std::string rest;
    EXPECT_TRUE(client.ReadToClose(rest));
  }
  EXPECT_EQ(0, first.Port());
  EXPECT_EQ(1, first.ClientCount());  // the logs outlive the stop

  int again = first.Start();
  ASSERT_NE(0, again);
  EXPECT_EQ(0, first.ClientCount());
  TRawClient client;
  ASSERT_TRUE(client.Connect(again));
  EXPECT_EQ("<", client.ReadUntil("<"));
  EXPECT_EQ(1, first.ClientCount());
}

TEST(Lifecycle, ManyClientsComeAndGo) {
  TMmlEmulator emulator;
  int port = emulator.Start();
  ASSERT_NE(0, port);
  const int kClients = 40;
  for (int i = 0; i < kClients; ++i) {
    TRawClient client;
    ASSERT_TRUE(client.Connect(port)) << i;
    ASSERT_EQ("<", client.ReadUntil("<")) << i;
    if (i % 2) {
      ASSERT_TRUE(client.Send("EXIDP;\r")) << i;
      ASSERT_FALSE(client.ReadUntil("END\r\n<").empty()) << i;
    }
  }
  ASSERT_TRUE(emulator.WaitFor(
      [&] {
        for (const TMmlClientLog& log : emulator.Clients())
          if (log.connected) return false;
        return true;
      },
      kWaitMs));
  EXPECT_EQ(kClients, emulator.ClientCount());
  EXPECT_EQ(0, emulator.SendAlarm("nobody left"));
  for (int i = 1; i <= kClients; ++i) EXPECT_EQ(i, emulator.Client(i).number);
  EXPECT_EQ(0, emulator.Client(0).number);
  EXPECT_EQ(0, emulator.Client(kClients + 1).number);
}

TEST(Lifecycle, DestroyedWithClientsConnected) {
  TRawClient client;
  {
    TMmlEmulator emulator;
    int port = emulator.Start();
    ASSERT_NE(0, port);
    ASSERT_TRUE(client.Connect(port));
    ASSERT_EQ("<", client.ReadUntil("<"));
  }
  std::string rest;
  EXPECT_TRUE(client.ReadToClose(rest));
  EXPECT_EQ("", rest);
}
