// Printouts beyond the plain answer: alarms pushed to the clients, a
// connection dropped in the middle of a printout, and large streams whose
// byte count is exact.
#include <gtest/gtest.h>

#include "emuclient.h"
#include "textutil.h"

namespace {

// The digits of the header's time stamp, which may change between two
// answers, masked so that answers compare byte for byte.
std::string MaskStamp(std::string text, size_t headerAt) {
  const size_t stampAt = headerAt + 24 + 5;  // name column, "TIME "
  for (size_t i = stampAt; i < stampAt + 11 && i < text.size(); ++i)
    if (text[i] >= '0' && text[i] <= '9') text[i] = '#';
  return text;
}

}  // namespace

TEST(Alarms, ReachEveryClientPastLogin) {
  TMmlEmulatorOptions options;
  options.login = true;
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient first, second, waiting;
  ASSERT_EQ("\r\n<", LogIn(first, port));
  ASSERT_EQ("\r\n<", LogIn(second, port));
  ASSERT_TRUE(waiting.Connect(port));
  ASSERT_EQ("USERCODE:", waiting.ReadUntil("USERCODE:"));
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.ClientCount() == 3; }, kWaitMs));

  EXPECT_EQ(2, emulator.SendAlarm("CELL C1 OUT OF SERVICE\nCAUSE: LINK FAULT"));
  EXPECT_EQ(2, emulator.SendAlarm("SECOND\r\n"));
  for (TRawClient* client : {&first, &second}) {
    std::string alarm = client->ReadUntil("END\r\n");
    EXPECT_TRUE(WildcardMatch(alarm.c_str(),
                              "\r\n*** ALARM 1 A2/EMU \"EXCH01\" ?????? ????\r\n"
                              "CELL C1 OUT OF SERVICE\r\nCAUSE: LINK FAULT\r\nEND\r\n"))
        << alarm;
    std::string next = client->ReadUntil("END\r\n");
    EXPECT_TRUE(WildcardMatch(next.c_str(), "\r\n*** ALARM 2 A2/EMU \"EXCH01\" ?????? ????\r\nSECOND\r\nEND\r\n"))
        << next;
    // No prompt follows an alarm: the next thing is the answer to this.
    ASSERT_TRUE(client->Send("\r"));
    EXPECT_EQ("\r\n<", client->ReadUntil("<"));
  }
  // The client still at its login got nothing queued: after logging in,
  // its next bytes answer its own empty line.
  ASSERT_TRUE(waiting.Send("SYSTEM\r"));
  ASSERT_EQ("SYSTEM\r\nPASSWORD:", waiting.ReadUntil("PASSWORD:"));
  ASSERT_TRUE(waiting.Send("SECRET\r"));
  ASSERT_EQ("\r\n<", waiting.ReadUntil("<"));
  ASSERT_TRUE(waiting.Send("\r"));
  EXPECT_EQ("\r\n<", waiting.ReadUntil("<"));

  EXPECT_EQ(2, emulator.Client(1).printouts);
  EXPECT_EQ(2, emulator.Client(2).printouts);
  EXPECT_EQ(0, emulator.Client(3).printouts);
  emulator.Stop();
  EXPECT_EQ(0, emulator.SendAlarm("after the stop"));
}

// An alarm under a number of the caller's and an alarm ceasing; the serial
// of the plain alarms goes on as before.
TEST(Alarms, TakeAGivenNumberAndCeasing) {
  TMmlEmulator emulator;
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.ClientCount() == 1; }, kWaitMs));
  struct {
    int number;
    bool ceasing;
    const char* head;
  } rows[] = {{7, false, "*** ALARM 7 A2/EMU"}, {1234, true, "*** ALARM CEASING 1234 A2/EMU"}};
  for (auto& row : rows) {
    ASSERT_EQ(1, emulator.SendAlarm(row.number, row.ceasing, "LINE\n"));
    std::string alarm = client.ReadUntil("END\r\n");
    std::string pattern = std::string("\r\n") + row.head + " \"EXCH01\" ?????? ????\r\nLINE\r\nEND\r\n";
    EXPECT_TRUE(WildcardMatch(alarm.c_str(), pattern.c_str())) << alarm;
  }
  ASSERT_EQ(1, emulator.SendAlarm("NEXT"));
  std::string next = client.ReadUntil("END\r\n");
  EXPECT_TRUE(WildcardMatch(next.c_str(), "\r\n*** ALARM 1 A2/EMU \"EXCH01\" ?????? ????\r\nNEXT\r\nEND\r\n"))
      << next;
  emulator.Stop();
  EXPECT_EQ(0, emulator.SendAlarm(2, true, "after the stop"));
}

// The next printout is cut after N bytes of its answer and the connection
// closed; the one after it is whole again.
TEST(Drop, MidPrintout) {
  TMmlEmulator emulator;
  int port = emulator.Start();
  ASSERT_NE(0, port);

  TRawClient reference;
  ASSERT_TRUE(reference.Connect(port));
  ASSERT_EQ("<", reference.ReadUntil("<"));
  ASSERT_TRUE(reference.Send("EXIDP;\r"));
  ASSERT_EQ("EXIDP;", reference.ReadBytes(6));
  const std::string whole = MaskStamp(reference.ReadUntil("END\r\n<"), 2);
  ASSERT_GT(whole.size(), 100u);

  struct {
    const char* name;
    unsigned long long after;
  } cases[] = {
      {"before the first byte", 0},
      {"in the header", 10},
      {"in the body", 70},
      {"before the prompt", whole.size() - 1},
      {"exactly at the end", whole.size()},
      {"beyond the end", whole.size() + 1000},
  };
  int number = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRawClient client;
    ASSERT_TRUE(client.Connect(port));
    ++number;
    ASSERT_EQ("<", client.ReadUntil("<"));
    emulator.DropNextPrintout(c.after);
    ASSERT_TRUE(client.Send("EXIDP;\r"));
    std::string got;
    ASSERT_TRUE(client.ReadToClose(got));
    ASSERT_EQ(0u, got.find("EXIDP;")) << got;  // the echo is not part of the printout
    got.erase(0, 6);
    size_t expected = (size_t)std::min<unsigned long long>(c.after, whole.size());
    EXPECT_EQ(whole.substr(0, expected), MaskStamp(got, 2));
    ASSERT_TRUE(emulator.WaitFor([&] { return !emulator.Client(number).connected; }, kWaitMs));
    EXPECT_TRUE(emulator.Client(number).dropped);
    EXPECT_EQ(0, emulator.Client(number).printouts);
  }

  // Armed once, used once: the reference client gets a whole printout.
  ASSERT_TRUE(reference.Send("EXIDP;\r"));
  EXPECT_EQ("EXIDP;" + whole, MaskStamp(reference.ReadUntil("END\r\n<"), 8));
  EXPECT_FALSE(emulator.Client(1).dropped);
}

TEST(Drop, MidStreamAndMidAlarm) {
  TMmlEmulatorOptions options;
  options.echo = false;
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);

  TRawClient streaming;
  ASSERT_TRUE(streaming.Connect(port));
  ASSERT_EQ("<", streaming.ReadUntil("<"));
  emulator.DropNextPrintout(300001);
  ASSERT_TRUE(streaming.Send("BULKP:BYTES=2000000;\r"));
  std::string got;
  ASSERT_TRUE(streaming.ReadToClose(got));
  EXPECT_EQ(300001u, got.size());
  EXPECT_EQ(0u, got.find("\r\nEXCH01 "));

  ASSERT_TRUE(emulator.WaitFor([&] { return !emulator.Client(1).connected; }, kWaitMs));
  TRawClient alarmed;
  ASSERT_TRUE(alarmed.Connect(port));
  ASSERT_EQ("<", alarmed.ReadUntil("<"));
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.ClientCount() == 2; }, kWaitMs));
  emulator.DropNextPrintout(14);
  EXPECT_EQ(1, emulator.SendAlarm("LOST HALFWAY"));
  ASSERT_TRUE(alarmed.ReadToClose(got));
  EXPECT_EQ("\r\n*** ALARM 1 ", got);
  EXPECT_TRUE(emulator.Client(2).dropped);
}

// The stream command's whole answer is exactly the asked size: every size
// near the minimum (where the last line cannot be one byte) and large ones.
TEST(Stream, ByteCountExact) {
  TMmlEmulatorOptions options;
  options.echo = false;
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  TRawClient client;
  ASSERT_TRUE(client.Connect(port));
  ASSERT_EQ("<", client.ReadUntil("<"));

  const unsigned long long minimum = TMmlEmulator::MinimumStreamBytes(options);
  ASSERT_EQ(2 + 24 + 27 + 2 + 5 + 1u, minimum);  // "\r\n" header "\r\n" "END\r\n" "<"
  const unsigned long long sizes[] = {minimum,       minimum + 1,   minimum + 2,   minimum + 3,
                                      minimum + 79,  minimum + 80,  minimum + 81,  minimum + 82,
                                      minimum + 161, minimum + 999, 262160 + minimum + 1, 1000000,
                                      3000017};
  int printouts = 0;
  for (unsigned long long size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    ASSERT_TRUE(client.Send("BULKP:BYTES=" + std::to_string(size) + ";\r"));
    if (size <= 1000000) {
      std::string answer = client.ReadBytes((size_t)size);
      ASSERT_EQ(size, answer.size());
      // Lines end with CR LF only; header first, END and the prompt last.
      size_t header = answer.find("\r\n", 2);
      ASSERT_NE(std::string::npos, header);
      EXPECT_TRUE(WildcardMatch(answer.substr(2, header - 2).c_str(), "EXCH01 *TIME ?????? ???? *"));
      for (size_t i = 0; i < answer.size(); ++i) {
        if (answer[i] == '\r') {
          ASSERT_EQ('\n', answer[i + 1]) << "at " << i;
        }
        if (answer[i] == '\n') {
          ASSERT_EQ('\r', answer[i - 1]) << "at " << i;
        }
        ASSERT_TRUE(answer[i] == '\r' || answer[i] == '\n' || (answer[i] >= ' ' && answer[i] < 127)) << "at " << i;
      }
      EXPECT_EQ("\r\nEND\r\n<", answer.substr(answer.size() - 8));
    } else {
      std::string tail;
      EXPECT_EQ(size, client.Drain(size, tail));
      EXPECT_EQ("\r\nEND\r\n<", tail.substr(tail.size() - 8));
    }
    ++printouts;
    // Nothing follows the prompt.
    ASSERT_TRUE(client.Send("\r"));
    ASSERT_EQ("\r\n<", client.ReadUntil("<"));
  }
  TMmlClientLog log = emulator.Client(1);
  EXPECT_EQ(printouts, log.printouts);
  EXPECT_FALSE(log.dropped);
}

TEST(Stream, AtConnect) {
  TMmlEmulatorOptions options;
  options.connectStream = 5000000;
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  ASSERT_NE(0, port);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TRawClient client;
    ASSERT_TRUE(client.Connect(port));
    std::string tail;
    EXPECT_EQ(5000000u, client.Drain(5000000, tail));
    EXPECT_EQ("\r\nEND\r\n<", tail.substr(tail.size() - 8));
    // The stream's prompt was the first prompt: an empty line gets one more.
    ASSERT_TRUE(client.Send("\r"));
    EXPECT_EQ("\r\n<", client.ReadUntil("<"));
  }

  // Below the minimum the stream has its minimum size.
  options.connectStream = 1;
  emulator.SetOptions(options);
  TRawClient small;
  ASSERT_TRUE(small.Connect(port));
  std::string answer = small.ReadUntil("END\r\n<");
  EXPECT_EQ(TMmlEmulator::MinimumStreamBytes(options), answer.size());
}
