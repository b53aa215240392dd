// Traffic through telnet.prt against a peer on 127.0.0.1: read and write
// sizes, the filters on a real stream, option refusal, the raw log, and
// streams that are broken, huge or cut anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "pxtest_dir.h"
#include "tntest.h"

using namespace tntest;

namespace {

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back((char)b);
  return s;
}

// An open channel and the peer's end of its connection.
class TrafficTest : public ::testing::Test {
 protected:
  void Connect(const std::string& config = "", DWORD callerValue = 0) {
    channel.reset(new TChannelUnderTest(callerValue));
    if (!config.empty()) PutText(channel->Handle(), kProtocolData, 0, config);
    ASSERT_TRUE(channel->Start());
    ASSERT_EQ(1, channel->Open(peer.OpenText()));
    s = peer.Accept();
    ASSERT_NE(INVALID_SOCKET, s);
  }
  CommChannelRecord* Record() { return &channel->record; }

  TPeer peer;
  std::unique_ptr<TChannelUnderTest> channel;
  SOCKET s = INVALID_SOCKET;
};

std::string Pattern(size_t n, unsigned seed) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245 + 12345;
    data[i] = (char)('a' + (seed >> 16) % 26);
  }
  return data;
}

}  // namespace

// Well over what the driver takes from the socket at once, read with
// callers' buffers of every kind of size, plain and with the negotiation
// trace shown (the block is then received apart and filtered over): no read
// writes past its buffer or returns more than asked, and nothing is lost or
// reordered where one block ends.
TEST_F(TrafficTest, ReadsAcrossBlocksNeverOverrunNorLose) {
  ASSERT_TRUE(Driver().Complete());
  for (int showNegotiation = 0; showNegotiation <= 1; ++showNegotiation) {
    SCOPED_TRACE(showNegotiation ? "negotiation shown" : "plain");
    if (s != INVALID_SOCKET) closesocket(s);
    Connect();
    Driver().Mode(Record(), PROTOCOL_MODE_SHOW_NEGOTIATION, showNegotiation);
    std::string sent = Pattern(1100000, 1 + showNegotiation);
    std::thread sender([this, &sent] { SendAll(s, sent); });
    const int lengths[] = {1, 79, 255, 2048, 4096, 65535, 65536, 65537, 200000, 262143, 262144, 262145, 600000};
    std::vector<char> buffer(600000 + 16);
    std::string got;
    size_t row = 0;
    DWORD start = GetTickCount();
    while (got.size() < sent.size() && GetTickCount() - start < 60000) {
      int length = lengths[row % (sizeof lengths / sizeof lengths[0])];
      memset(buffer.data(), 0x5A, (size_t)length + 16);
      int n = Driver().Read(Record(), buffer.data(), length);
      ASSERT_LE(n, length) << "length " << length;
      for (int i = length; i < length + 16; ++i)
        ASSERT_EQ(0x5A, (BYTE)buffer[i]) << "byte " << i << " after a buffer of " << length;
      if (n > 0) {
        got.append(buffer.data(), n);
        ++row;
      } else {
        Sleep(5);
      }
    }
    sender.join();
    ASSERT_EQ(sent.size(), got.size());
    EXPECT_TRUE(sent == got) << "first difference at "
                             << std::mismatch(sent.begin(), sent.end(), got.begin()).first - sent.begin();
  }
}

// A printout of many blocks whose lines hold bytes the filter takes out or
// turns into others, sent in pieces that end anywhere and read in the
// module's unit: each block is filtered where it was received, and the text
// arrives whole and in order, up to the close that ends the reading.
TEST_F(TrafficTest, FilteredLinesAcrossBlocksArriveWholeAndInOrder) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  struct {
    std::string sent, read;
  } marks[] = {
      {"", ""},
      {B({255, 255}), B({255})},                     // a doubled IAC is one data byte
      {"A\rB", "AB"},                                // a lone CR goes
      {std::string("E\r\0F", 4), "EF"},              // so does CR NUL
      {B({'G', 255, 241, 'H'}), "GH"},               // a NOP vanishes
      {B({255, 253, 24}), ""},                        // an option asked for is no data
      {"^D", "\x04"},                                 // the release mark
  };
  std::string sent, expected;
  unsigned seed = 11;
  for (int line = 0; sent.size() < 1100000; ++line) {
    seed = seed * 1103515245 + 12345;
    const auto& mark = marks[line % 5 == 0 ? 0 : (seed >> 16) % (sizeof marks / sizeof marks[0])];
    std::string head = Pattern(10 + (seed >> 20) % 60, seed);
    std::string tail = Pattern(5 + (seed >> 24) % 20, seed + 1);
    sent += head + mark.sent + tail + "\r\n";
    expected += head + mark.read + tail + "\r\n";
  }
  std::thread sender([this, &sent] {
    unsigned pieces = 5;
    for (size_t at = 0; at < sent.size();) {
      pieces = pieces * 1103515245 + 12345;
      size_t n = std::min(sent.size() - at, (size_t)(1 + (pieces >> 12) % 300000));
      if (!SendAll(s, sent.substr(at, n))) break;
      at += n;
    }
    // Not a close: the driver's answers to the options wait unread here,
    // and a close would reset the connection.
    shutdown(s, SD_SEND);
  });
  std::string got = channel->ReadUntilClosed(16384);
  sender.join();
  ASSERT_EQ(expected.size(), got.size());
  EXPECT_TRUE(expected == got) << "first difference at "
                               << std::mismatch(expected.begin(), expected.end(), got.begin()).first - expected.begin();
  EXPECT_EQ(1, CountEvents(PE_PORT_CLOSED));
}

TEST_F(TrafficTest, SmallReadsNeverOverrunTheCallerBuffer) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  std::string sent = Pattern(3000, 2);
  ASSERT_TRUE(SendAll(s, sent));
  std::string got;
  DWORD start = GetTickCount();
  while (got.size() < sent.size() && GetTickCount() - start < 60000) {
    char buffer[16];
    memset(buffer, 0x5A, sizeof buffer);
    int n = Driver().Read(Record(), buffer, 10);
    ASSERT_LE(n, 10);
    for (int i = 10; i < 16; ++i) ASSERT_EQ(0x5A, (BYTE)buffer[i]) << "byte " << i << " after the buffer";
    if (n > 0)
      got.append(buffer, n);
    else
      Sleep(10);
  }
  EXPECT_EQ(sent, got);
  char one[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(0, Driver().Read(Record(), one, 4)) << "nothing left";
  EXPECT_EQ(0, Driver().Read(Record(), 0, 4));
  EXPECT_EQ(0, Driver().Read(Record(), one, 0));
  EXPECT_EQ(0, Driver().Read(Record(), one, -1));
}

TEST_F(TrafficTest, WritesArriveWholeAroundThePieceSize) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  size_t sizes[] = {1, 899, 900, 901, 1799, 1800, 1801, 5000};
  for (size_t size : sizes) {
    std::string data = Pattern(size, (unsigned)size);
    ASSERT_EQ(1, channel->Write(data)) << size;
    EXPECT_EQ(data, RecvUpTo(s, size)) << size;
  }
  EXPECT_EQ(1, Driver().Write(Record(), "", 0));
  EXPECT_EQ(0, Driver().Write(Record(), 0, 5));
  EXPECT_EQ(0, Driver().Write(Record(), "x", -1));
}

TEST_F(TrafficTest, SendFilterAddsLineFeedsUnlessBinary) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  struct Row {
    int binary;
    std::string in, out;
  } rows[] = {
      {0, "x\r", "x\r\n"},
      {0, "x\r\n", "x\r\n"},
      {0, "a\rb\r", "a\r\nb\r\n"},
      {1, "x\r", "x\r"},
      {0, std::string(1500, '\r'), [] {
         std::string s;
         for (int i = 0; i < 1500; ++i) s += "\r\n";
         return s;
       }()},
  };
  for (const Row& row : rows) {
    Driver().Mode(Record(), 1, row.binary);
    ASSERT_EQ(1, channel->Write(row.in));
    EXPECT_EQ(row.out, RecvUpTo(s, row.out.size())) << "input of " << row.in.size() << ", binary " << row.binary;
  }
}

TEST_F(TrafficTest, AddLFOffSendsAsIs) {
  ASSERT_TRUE(Driver().Complete());
  Connect("traffic.addlf=\"0\"");
  ASSERT_EQ(1, channel->Write("x\r"));
  EXPECT_EQ("x\r", RecvUpTo(s, 2));
}

TEST_F(TrafficTest, ReceiveFilterOnTheStream) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  ASSERT_TRUE(SendAll(s, std::string("A\rB|C\r\nD|E\r\0F|", 14) + B({'G', 255, 255, 'H', 255, 246, 'I'}) + "^D"));
  std::string expected = "AB|C\r\nD|EF|G" + B({255}) + "HI\x04";
  EXPECT_EQ(expected, channel->ReadUpTo(expected.size()));
}

TEST_F(TrafficTest, OptionsAreNegotiated) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  std::string negotiation = B({255, 253, 24, 255, 251, 1, 255, 250, 24, 1, 255, 240, 255, 253, 3});
  ASSERT_TRUE(SendAll(s, negotiation + "login: "));
  EXPECT_EQ("login: ", channel->ReadUpTo(7));
  std::string answers = B({255, 251, 24, 255, 253, 1, 255, 250, 24, 0}) + "dtterm" + B({255, 240, 255, 251, 3});
  EXPECT_EQ(answers, RecvUpTo(s, answers.size()));
  // A refusal is asked again once; a repeated one gets no answer.
  ASSERT_TRUE(SendAll(s, B({255, 252, 1, 255, 254, 24}) + "$"));
  EXPECT_EQ("$", channel->ReadUpTo(1));
  EXPECT_EQ(B({255, 253, 1, 255, 251, 24}), RecvUpTo(s, 6));
  ASSERT_TRUE(SendAll(s, B({255, 252, 1, 255, 254, 24}) + "%"));
  EXPECT_EQ("%", channel->ReadUpTo(1));
  EXPECT_EQ("", RecvUpTo(s, 1, 500));
}

TEST_F(TrafficTest, BreakAndHold) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  EXPECT_EQ(1, Driver().Mode(Record(), 2, 1));
  EXPECT_EQ(B({255, 243}), RecvUpTo(s, 2));

  // One segment, taken in whole by the first read: once its first byte is
  // read the rest is surely in the channel when the hold goes on.
  ASSERT_TRUE(SendAll(s, ">waiting"));
  EXPECT_EQ(">", channel->ReadUpTo(1, 1));
  EXPECT_EQ(0, Driver().Mode(Record(), 3, 1));
  EXPECT_EQ(0, channel->Write("held"));
  char buffer[16];
  EXPECT_EQ(0, Driver().Read(Record(), buffer, sizeof buffer)) << "nothing is read while held";
  EXPECT_EQ(0, Driver().Mode(Record(), 3, 0));
  EXPECT_EQ("waiting", channel->ReadUpTo(7));
  EXPECT_EQ(1, channel->Write("free"));
  EXPECT_EQ("free", RecvUpTo(s, 4));
}

TEST_F(TrafficTest, RawLogMarksBothDirections) {
  ASSERT_TRUE(Driver().Complete());
  TTestLock lock("pxtest-telnet-registry");
  ASSERT_TRUE(lock.Held());
  DWORD callerValue = UniqueCallerValue(3);
  Connect("", callerValue);
  ASSERT_EQ(1, Driver().Mode(Record(), 4, 1));
  ASSERT_EQ(1, channel->Write("ab\r"));
  EXPECT_EQ("ab\r\n", RecvUpTo(s, 4));
  ASSERT_TRUE(SendAll(s, std::string("x\r\0y", 4)));
  EXPECT_EQ("xy", channel->ReadUpTo(2));
  ASSERT_EQ(1, Driver().Mode(Record(), 4, 0));
  // Sent bytes after the send filter, received ones before the receive filter.
  EXPECT_EQ(std::string("\x18" "ab\r\n" "\x19" "x\r\0y", 10), ReadFileBytes(RawLogPath(callerValue)));
  DeleteFileA(RawLogPath(callerValue).c_str());
}

TEST_F(TrafficTest, RavixTwentyTargetGetsItsBytesInPacedPieces) {
  ASSERT_TRUE(Driver().Complete());
  channel.reset(new TChannelUnderTest());
  BYTE usage[28] = {0};
  usage[12] = 5;
  PutProp(channel->Handle(), kChannelUsage, 0, usage, sizeof usage);
  ASSERT_TRUE(channel->Start());
  ASSERT_EQ(1, channel->Open(peer.OpenText()));
  s = peer.Accept();
  ASSERT_NE(INVALID_SOCKET, s);
  std::string data = Pattern(250, 5);
  ASSERT_EQ(1, channel->Write(data));
  EXPECT_EQ(data, RecvUpTo(s, data.size()));
}

TEST_F(TrafficTest, WhatThePeerSentBeforeClosingIsStillRead) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  ASSERT_TRUE(SendAll(s, std::string("bye\r\n") + B({255, 253, 1})));
  shutdown(s, SD_SEND);
  EXPECT_EQ("bye\r\n", channel->ReadUntilClosed());
  EXPECT_EQ(1, CountEvents(PE_PORT_CLOSED));
  EXPECT_EQ(0, channel->State());
  EXPECT_EQ(2, channel->Error());
  char buffer[8];
  EXPECT_EQ(0, Driver().Read(Record(), buffer, sizeof buffer));
}

TEST_F(TrafficTest, ABufferedBlockOutlivesTheClose) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  // Read in the main program's 79-byte chunks: several blocks come, and
  // the close may be seen while most of a block still waits in the driver
  // and more in the socket.
  std::string sent = Pattern(1100000, 7);
  std::thread sender([this, &sent] {
    SendAll(s, sent);
    closesocket(s);
  });
  std::string got = channel->ReadUntilClosed(79);
  sender.join();
  EXPECT_EQ(sent.size(), got.size());
  EXPECT_TRUE(sent == got);
  PumpFor(300);
  EXPECT_EQ(1, CountEvents(PE_PORT_CLOSED));
}

TEST_F(TrafficTest, GarbageAndNulsNeverCrash) {
  ASSERT_TRUE(Driver().Complete());
  Connect("traffic.filterxonxoff=\"1\"");
  std::string garbage;
  unsigned seed = 99;
  for (int i = 0; i < 200000; ++i) {
    seed = seed * 1103515245 + 12345;
    int r = (seed >> 16) & 0xFF;
    garbage.push_back((char)(r < 20 ? 255 : r < 40 ? 0 : r < 50 ? 13 : r));
  }
  // Whatever the options ask, the stream must go on.
  garbage += B({255, 240}) + "END-OF-GARBAGE";
  std::thread reader([this] { RecvUpTo(s, 1u << 30, 5000); });
  ASSERT_TRUE(SendAll(s, garbage));
  std::string got;
  DWORD start = GetTickCount();
  while (got.find("END-OF-GARBAGE") == std::string::npos && GetTickCount() - start < 120000) {
    char buffer[79];
    int n = Driver().Read(Record(), buffer, sizeof buffer);
    if (n > 0)
      got.append(buffer, n);
    else
      Sleep(5);
  }
  reader.join();
  EXPECT_NE(std::string::npos, got.find("END-OF-GARBAGE"));
  EXPECT_EQ(1, channel->State());
}

TEST_F(TrafficTest, MegabyteLinesBothWays) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  std::string line(1 << 20, 'm');
  std::string received;
  std::thread reader([this, &received] { received = RecvUpTo(s, 1 << 20, 30000); });
  EXPECT_EQ(1, channel->Write(line));
  reader.join();
  EXPECT_EQ(line.size(), received.size());
  EXPECT_TRUE(received == line);

  std::thread sender([this, &line] { SendAll(s, line); });
  std::string got = channel->ReadUpTo(line.size(), 4096, 120000);
  sender.join();
  EXPECT_EQ(line.size(), got.size());
  EXPECT_TRUE(got == line);
}

TEST_F(TrafficTest, ClosingAtAnyByte) {
  ASSERT_TRUE(Driver().Complete());
  std::string stream = "ab\r" + B({255, 253, 24, 255, 250, 24, 1, 't', 255, 240, 255, 255}) +
                       std::string("c\r\0d^D", 6) + B({255, 251});
  channel.reset(new TChannelUnderTest());
  ASSERT_TRUE(channel->Start());
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    Events().clear();
    ASSERT_EQ(1, channel->Open(peer.OpenText()));
    SOCKET peerEnd = peer.Accept();
    ASSERT_NE(INVALID_SOCKET, peerEnd);
    SendAll(peerEnd, stream.substr(0, cut));
    if (cut % 2)
      Abort(peerEnd);
    else
      closesocket(peerEnd);
    channel->ReadUntilClosed();
    EXPECT_EQ(1, CountEvents(PE_PORT_CLOSED));
    EXPECT_EQ(0, channel->State());
    EXPECT_EQ(1, Driver().Close(Record(), 0));
  }
}

namespace {

// The first top-level message box with this caption; its thread goes to
// *thread.
HWND FindBox(const char* caption, DWORD* thread) {
  HWND box = FindWindowA("#32770", caption);
  if (box && thread) *thread = GetWindowThreadProcessId(box, 0);
  return box;
}

}  // namespace

// A session reply (options 100 and 102) without a valid result code tells
// the operator in a box, but the box must not hold the channel's thread:
// the data behind the reply is read while the box is still up.
TEST_F(TrafficTest, SessionReplyWithoutAValidResultCodeDoesNotStopTheTraffic) {
  ASSERT_TRUE(Driver().Complete());
  const std::string SB = B({255, 250}), SE = B({255, 240});
  const std::string rejected = B({0}) + "RESULTCODE" + B({1}) + "9";
  struct Row {
    const char* name;
    std::string reply;
    const char* caption;
  } rows[] = {
      {"set result without a code", SB + B({100, 1}) + SE, "No RESULTCODE detected"},
      {"alarm open result without a code", SB + B({102, 1}) + SE, "No RESULTCODE detected"},
      {"set result with a rejecting code", SB + B({100, 1}) + rejected + SE, "Connection Rejected"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Connect();
    // Should a box hold this thread after all, it is closed after a while,
    // so that the test fails instead of hanging.
    HANDLE done = CreateEventA(0, TRUE, FALSE, 0);
    std::thread closer([&] {
      if (WaitForSingleObject(done, 30000) == WAIT_OBJECT_0) return;
      if (HWND box = FindBox(row.caption, 0)) PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    ASSERT_TRUE(SendAll(s, row.reply + "after<"));
    std::string got = channel->ReadUpTo(6);
    DWORD boxThread = 0;
    HWND box = 0;
    DWORD start = GetTickCount();
    while (!(box = FindBox(row.caption, &boxThread)) && GetTickCount() - start < 30000) Sleep(20);
    SetEvent(done);
    closer.join();
    CloseHandle(done);
    EXPECT_EQ("after<", got) << "the data behind the reply";
    ASSERT_TRUE(box != 0) << "the operator is told while the channel goes on";
    EXPECT_NE(GetCurrentThreadId(), boxThread) << "the box is not on the channel's thread";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    start = GetTickCount();
    while (IsWindow(box) && GetTickCount() - start < 30000) Sleep(20);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(1, channel->State());
    // The channel still writes.
    EXPECT_EQ(1, Driver().Write(Record(), "x", 1));
  }
}

// An owner that asks for receive events is told of data that comes after
// one of its reads found nothing: the next read notification posts
// RECEIVE, once. Without the mode (and ForceReceiveEvent off) nothing is
// posted.
TEST_F(TrafficTest, AReadThatFoundNothingIsToldOfTheNextDataWhenAsked) {
  ASSERT_TRUE(Driver().Complete());
  // No other program of the run turns ForceReceiveEvent on meanwhile.
  TTestLock lock("pxtest-telnet-registry");
  ASSERT_TRUE(lock.Held());
  Connect();
  char buffer[64];
  EXPECT_EQ(0, Driver().Mode(Record(), PROTOCOL_MODE_RECEIVE_EVENTS, PROTOCOL_MODE_QUERY)) << "off at the start";

  ASSERT_EQ(0, Driver().Read(Record(), buffer, sizeof buffer)) << "nothing sent yet";
  Events().clear();
  ASSERT_TRUE(SendAll(s, "quiet"));
  EXPECT_EQ("quiet", channel->ReadUpTo(5));
  PumpFor(200);
  EXPECT_EQ(0, CountEvents(PE_RECEIVE)) << "not asked for";

  ASSERT_EQ(1, Driver().Mode(Record(), PROTOCOL_MODE_RECEIVE_EVENTS, 1));
  EXPECT_EQ(1, Driver().Mode(Record(), PROTOCOL_MODE_RECEIVE_EVENTS, PROTOCOL_MODE_QUERY));
  ASSERT_EQ(0, Driver().Read(Record(), buffer, sizeof buffer));
  Events().clear();
  ASSERT_TRUE(SendAll(s, "first"));
  ASSERT_EQ((WPARAM)PE_RECEIVE, WaitForEvent({PE_RECEIVE}));
  EXPECT_EQ((LPARAM)channel->Handle(), Events().back().second);
  EXPECT_EQ("first", channel->ReadUpTo(5));

  // The reader found the socket empty again: told again, once.
  Events().clear();
  ASSERT_EQ(0, Driver().Read(Record(), buffer, sizeof buffer));
  ASSERT_TRUE(SendAll(s, "again"));
  ASSERT_EQ((WPARAM)PE_RECEIVE, WaitForEvent({PE_RECEIVE}));
  EXPECT_EQ("again", channel->ReadUpTo(5));
  PumpFor(200);
  EXPECT_EQ(1, CountEvents(PE_RECEIVE)) << "one event for one wait";
}

// An owner told of data reads as the channel window does: until a read
// finds nothing, then again when RECEIVE comes or at its next poll. A reply
// that comes in pieces of every size, some larger than a block, arrives
// whole and in order.
TEST_F(TrafficTest, AReaderToldOfDataGetsAReplyThatComesInPieces) {
  ASSERT_TRUE(Driver().Complete());
  Connect();
  ASSERT_EQ(1, Driver().Mode(Record(), PROTOCOL_MODE_RECEIVE_EVENTS, 1));
  char buffer[79];
  ASSERT_EQ(0, Driver().Read(Record(), buffer, sizeof buffer));
  const std::string sent = Pattern(400000, 3);
  std::thread sender([this, &sent] {
    const size_t pieces[] = {1, 79, 4096, 65536, 70000, 300, 2};
    size_t at = 0;
    for (int i = 0; at < sent.size(); ++i) {
      size_t n = std::min(pieces[i % 7], sent.size() - at);
      if (!SendAll(s, sent.substr(at, n))) return;
      at += n;
      Sleep(i % 3);
    }
  });
  std::string got;
  DWORD start = GetTickCount();
  while (got.size() < sent.size() && GetTickCount() - start < 60000) {
    int n = Driver().Read(Record(), buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, n);
      continue;
    }
    Events().clear();
    WaitForEvent({PE_RECEIVE}, 50);
  }
  sender.join();
  ASSERT_EQ(sent.size(), got.size());
  EXPECT_TRUE(sent == got) << "first difference at " << std::mismatch(sent.begin(), sent.end(), got.begin()).first - sent.begin();
}
