// The emulator's X-modem peer against a raw client that plays the other
// end byte by byte: both directions, the byte 255, spoiled blocks, a
// refusal and giving up.
#include <gtest/gtest.h>

#include "emuclient.h"

namespace {

// Plays the client end of X-modem transfers by hand against an emulator on a real socket. The
// fixture connects and waits for the prompt. Each test then starts a transfer from a plan,
// exchanges single control bytes and packets built here, and checks the bytes that come back and
// the transfer's log. Transfers share one connection, so a test reads up to the closing prompt
// before going on. Expected packets are built independently of the emulator's own packet code, so
// both have to agree on layout and checksum.
const char SOH = 1, EOT = 4, ACK = 6, NAK = 21, CAN = 24, PAD = 26;

// Every byte value, and more than one block of them.
std::string Payload(size_t size) {
  std::string data;
  // 7 is odd, so 256 successive values of i give every byte value once; i / 256 shifts the pattern
  // for the next 256. Index 73 gives 511, which is byte 255, so even a 100-byte payload tests the
  // telnet escape.
  for (size_t i = 0; i < size; ++i) data += (char)(i * 7 + i / 256);
  return data;
}

std::string Packet(int number, const std::string& data, bool spoilChecksum = false) {
  std::string block = data;
  // Short data is filled up with PAD before summing, so the checksum covers the padding too.
  block.resize(128, PAD);
  unsigned sum = 0;
  for (char c : block) sum += (unsigned char)c;
  std::string packet;
  packet += SOH;
  packet += (char)number;
  // The complement of block 1 is 254. With 3 bytes in front, 128 of data and 1 checksum, a packet
  // is 132 bytes.
  packet += (char)~number;
  packet += block;
  packet += (char)(sum + (spoilChecksum ? 1 : 0));
  return packet;
}

class XModemPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    port = emulator.Start();
    ASSERT_NE(0, port);
    ASSERT_TRUE(client.Connect(port));
    ASSERT_EQ("<", client.ReadUntil("<"));
    // StartXModem is expected to reach exactly one client, so the emulator must have counted this
    // one first.
    ASSERT_TRUE(emulator.WaitFor([this] { return emulator.ClientCount() == 1; }, kWaitMs));
  }
  void Start(const TMmlXModemPlan& plan) {
    // Log numbers rise by one per transfer. Waiting for the next number keeps a later Finished()
    // from seeing the finished log of the transfer before.
    int number = Log().number + 1;
    ASSERT_EQ(1, emulator.StartXModem(plan));
    ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).xmodem.number == number; }, kWaitMs));
    EXPECT_TRUE(Log().started);
  }
  // One byte as the emulator meant it: a doubled 255 is one.
  std::string ReadByte() {
    std::string b = client.ReadBytes(1);
    // A second 255 is returned as the data byte, the first is dropped.
    if (b == "\xff") b = client.ReadBytes(1);
    return b;
  }
  std::string ReadData(size_t count) {
    std::string data;
    // Counts bytes after undoubling, so 132 bytes here can be 133 or more on the wire. An empty
    // read ends the loop and leaves a short result for the comparison to report.
    while (data.size() < count) {
      std::string b = ReadByte();
      if (b.empty()) break;
      data += b;
    }
    return data;
  }
  TMmlXModemLog Log() { return emulator.Client(1).xmodem; }
  bool Finished() {
    return emulator.WaitFor([this] { return emulator.Client(1).xmodem.finished; }, kWaitMs);
  }

  TMmlEmulator emulator;
  // Declared after the emulator, so the client is destroyed first.
  TRawClient client;
  int port = 0;
};

TEST_F(XModemPeer, ReceivesBlocksAndAsksAgainForASpoiledOne) {
  TMmlXModemPlan plan;
  Start(plan);
  ASSERT_EQ(std::string(1, NAK), client.ReadBytes(1));
  std::string data = Payload(300);
  // The block holds a single, undoubled 255 at index 73: towards the emulator a transfer's bytes
  // go as they are.
  ASSERT_TRUE(client.Send(Packet(1, data.substr(0, 128))));
  ASSERT_EQ(std::string(1, ACK), client.ReadBytes(1));
  ASSERT_TRUE(client.Send(Packet(2, data.substr(128, 128), true)));
  ASSERT_EQ(std::string(1, NAK), client.ReadBytes(1)) << "a bad checksum";
  ASSERT_TRUE(client.Send(Packet(2, data.substr(128, 128))));
  ASSERT_EQ(std::string(1, ACK), client.ReadBytes(1));
  ASSERT_TRUE(client.Send(Packet(2, data.substr(128, 128))));
  ASSERT_EQ(std::string(1, ACK), client.ReadBytes(1)) << "a repeated block is acknowledged, not kept";
  ASSERT_TRUE(client.Send(Packet(3, data.substr(256))));
  ASSERT_EQ(std::string(1, ACK), client.ReadBytes(1));
  ASSERT_TRUE(client.Send(std::string(1, EOT)));
  ASSERT_EQ(std::string(1, ACK), client.ReadBytes(1));
  ASSERT_EQ("\r\n<", client.ReadUntil("<")) << "the session goes on";
  ASSERT_TRUE(Finished());
  TMmlXModemLog log = Log();
  EXPECT_TRUE(log.completed);
  EXPECT_EQ("", log.failure);
  EXPECT_EQ(3, log.blocks);
  // The opening NAK is an invitation and is not counted, only the one for the spoiled block.
  EXPECT_EQ(1, log.naks);
  // 300 bytes fill two blocks and 44 bytes of a third. The 84 PAD bytes stay in the data because
  // the protocol carries no length.
  EXPECT_EQ(data + std::string(84, PAD), log.data);

  // Telnet again: a command is answered.
  ASSERT_TRUE(client.Send("EXIDP;\r"));
  EXPECT_NE(std::string::npos, client.ReadUntil("END\r\n<").find("EXCHANGE IDENTITY DATA"));
}

TEST_F(XModemPeer, SendsWithDoubledIacAndSpoilsWhatThePlanSays) {
  TMmlXModemPlan plan;
  plan.send = true;
  plan.data = Payload(200);
  plan.badBlock = 2;
  Start(plan);
  // A sending emulator stays silent until the client's NAK invites it.
  ASSERT_TRUE(client.Send(std::string(1, NAK)));
  EXPECT_EQ(Packet(1, plan.data.substr(0, 128)), ReadData(132));
  ASSERT_TRUE(client.Send(std::string(1, ACK)));
  EXPECT_EQ(Packet(2, plan.data.substr(128), true), ReadData(132)) << "spoiled once";
  ASSERT_TRUE(client.Send(std::string(1, NAK)));
  EXPECT_EQ(Packet(2, plan.data.substr(128)), ReadData(132));
  ASSERT_TRUE(client.Send(std::string(1, ACK)));
  EXPECT_EQ(std::string(1, EOT), ReadData(1));
  ASSERT_TRUE(client.Send(std::string(1, ACK)));
  EXPECT_EQ("\r\n<", client.ReadUntil("<"));
  ASSERT_TRUE(Finished());
  TMmlXModemLog log = Log();
  EXPECT_TRUE(log.completed);
  EXPECT_EQ(2, log.blocks);
  // The NAK that started the transfer is left out of the count.
  EXPECT_EQ(1, log.naks);
}

TEST_F(XModemPeer, SenderFaultsTable) {
  struct Case {
    const char* name;
    void (*apply)(TMmlXModemPlan&);
    std::string (*expected)(const std::string& data);
  } cases[] = {
      {"wrong complement", [](TMmlXModemPlan& p) { p.badComplementBlock = 1; },
       [](const std::string& d) {
         std::string packet = Packet(1, d);
         // The checksum covers the data alone, so changing the header leaves it right and isolates
         // the fault under test.
         packet[2] = (char)(packet[2] ^ 0x10);
         return packet;
       }},
      {"out of sequence", [](TMmlXModemPlan& p) { p.outOfSequenceBlock = 1; },
       [](const std::string& d) {
         std::string packet = Packet(1, d);
         packet[1] = 2;
         packet[2] = (char)~2;
         return packet;
       }},
      {"truncated", [](TMmlXModemPlan& p) { p.truncatedBlock = 1; },
       [](const std::string& d) { return Packet(1, d).substr(0, 66); }},
      {"repeated", [](TMmlXModemPlan& p) { p.repeatedBlock = 1; },
       [](const std::string& d) { return Packet(1, d) + Packet(1, d); }},
      {"cancelled", [](TMmlXModemPlan& p) { p.cancelBlock = 1; },
       [](const std::string&) { return std::string(2, CAN); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMmlXModemPlan plan;
    plan.send = true;
    plan.data = Payload(100);
    plan.maxRetries = 0;
    // A long timeout keeps the emulator from resending or giving up by itself while a row is
    // checked.
    plan.timeoutMs = 60000;
    c.apply(plan);
    Start(plan);
    ASSERT_TRUE(client.Send(std::string(1, NAK)));
    std::string expected = c.expected(plan.data);
    EXPECT_EQ(expected, ReadData(expected.size()));
    // The client cancels what the emulator did not end itself.
    if (!Log().finished) {
      // Two CANs in a row are what the emulator takes as a cancel; a single one is only counted.
      ASSERT_TRUE(client.Send(std::string(2, CAN)));
    }
    ASSERT_TRUE(Finished());
    // Reading up to the prompt leaves the connection ready for the next row's transfer.
    EXPECT_EQ("\r\n<", client.ReadUntil("<"));
  }
}

TEST_F(XModemPeer, RefusesWithText) {
  TMmlXModemPlan plan;
  plan.refusal = "NOT ACCEPTED\r\nFAULT CODE 5\r\n";
  Start(plan);
  // The refusal takes the place of the opening NAK, and the prompt follows at once.
  EXPECT_EQ("NOT ACCEPTED\r\nFAULT CODE 5\r\n\r\n<", client.ReadUntil("<"));
  ASSERT_TRUE(Finished());
  EXPECT_EQ("refused", Log().failure);
}

TEST_F(XModemPeer, ReceiverGivesUpAfterItsRetries) {
  TMmlXModemPlan plan;
  plan.timeoutMs = 200;
  plan.maxRetries = 2;
  Start(plan);
  // One opening NAK and two retries make three; the third timeout exceeds maxRetries and sends the
  // two CANs, after about 600 ms.
  EXPECT_EQ(std::string(3, NAK) + std::string(2, CAN) + "\r\n<", client.ReadUntil("<"));
  ASSERT_TRUE(Finished());
  TMmlXModemLog log = Log();
  EXPECT_FALSE(log.completed);
  EXPECT_EQ("too many retries", log.failure);
}

TEST_F(XModemPeer, ClientCancelEndsAReceiver) {
  TMmlXModemPlan plan;
  plan.timeoutMs = 60000;
  Start(plan);
  ASSERT_EQ(std::string(1, NAK), client.ReadBytes(1));
  ASSERT_TRUE(client.Send(std::string(2, CAN)));
  EXPECT_EQ("\r\n<", client.ReadUntil("<"));
  ASSERT_TRUE(Finished());
  EXPECT_EQ(2, Log().cans);
  EXPECT_EQ("cancelled by the client", Log().failure);
}

}  // namespace

namespace {

// A command starts the transfer with the client that sent it, announced by
// a line of its own; the prompt comes once the transfer is over.
TEST_F(XModemPeer, ACommandAnnouncesAndStartsItsTransfer) {
  TMmlXModemPlan plan;
  plan.announce = "READY FOR TRANSMISSION";
  emulator.AddXModemCommand("XRCV", plan);
  ASSERT_TRUE(client.Send("XRCV;\r"));
  std::string ready = client.ReadUntil("TRANSMISSION\r\n");
  // Searched for rather than compared, as other text may come before the announcement.
  EXPECT_NE(std::string::npos, ready.find("\r\nREADY FOR TRANSMISSION\r\n")) << ready;
  ASSERT_EQ(std::string(1, NAK), client.ReadBytes(1));
  std::string data = Payload(100);
  ASSERT_TRUE(client.Send(Packet(1, data)));
  ASSERT_EQ(std::string(1, ACK), client.ReadBytes(1));
  ASSERT_TRUE(client.Send(std::string(1, EOT)));
  ASSERT_EQ(std::string(1, ACK), client.ReadBytes(1));
  ASSERT_EQ("\r\n<", client.ReadUntil("<"));
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(Log().completed);
  // 100 bytes and 28 of padding make the one block.
  EXPECT_EQ(data + std::string(28, PAD), Log().data);
}

}  // namespace
