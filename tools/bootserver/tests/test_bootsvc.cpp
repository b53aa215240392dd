// The boot service on port 0 of the real NCS and LLC: a node's inquiry,
// its boot block and module reads from an image file, and the requests it
// must not have answered.
#include "bootsvc.h"
#include "ncsfixture.h"
#include "pxtest_dir.h"
#include "servicerequests.h"

namespace {

// Plays nodes that send boot requests to an xcboot_load on port 0, and checks the messages sent
// back, the events reported and the log lines. The fixture writes a four-sector image, activates
// node A on it and connects node A and the node after it. Ask sends a request and Replies gathers
// and acknowledges the answers, sharing the sequence numbers kept for each node. Block reads need
// an answered inquiry first, which Boot does.
const uint8_t kNodeA = 2 * 16 + 1;  // SPG 2, node A
const int32_t kSector = 2048;

class BootTest : public NcsTest {
 protected:
  void SetUp() override {
    NcsTest::SetUp();
    folder = NewTestFolder("bootsvc");
    ASSERT_FALSE(folder.empty());
    image = folder + "\\boot.img";
    {
      SCSIFileObj file;
      int32_t status = -1;
      file.CreateImage(image, kSector, 999, status);
      ASSERT_EQ(status, 0);
      // The sectors are filled from seeds 0, 40, 80 and 120, so a reply shows which sector it was
      // read from.
      for (int32_t s = 0; s < 4; ++s) {
        Bytes data = Pattern(kSector, (uint8_t)(s * 40));
        int32_t count = kSector, asc, ascq;
        file.WriteSectors(s, count, data.data(), status, asc, ascq);
        ASSERT_EQ(status, 0);
      }
    }
    service.reset(new xcboot_load);
    // The events are kept under a lock because the service may report them while the test thread
    // reads; Events() hands out a copy for the same reason.
    service->OnBootEvent = [this](int code, int32_t value) {
      std::lock_guard<std::mutex> hold(events_lock);
      events.push_back({code, value});
    };
    // Requests go to port 0, so none is sent until the service is that port's receiver.
    ASSERT_TRUE(Until([&] { return ncs->Port(0).receiver == service.get(); }));
    service->SetActivation(true, kNodeA, image.c_str());
    Connect(kNodeA);
    Connect(kNodeA + 1);
  }
  void TearDown() override {
    // The service goes first, while the NCS it is attached to and the event list its handler
    // writes to still exist.
    service.reset();
    NcsTest::TearDown();
  }
  void Ask(uint8_t node, const Bytes& request) {
    Receive(I(node, 0, ns[node]++, nr[node], Complete(false, Address(0, 0), request)));
  }
  std::vector<std::pair<int, int32_t>> Events() {
    std::lock_guard<std::mutex> hold(events_lock);
    return events;
  }
  bool EventsReach(size_t n) {
    return Until([&] { return Events().size() >= n; });
  }
  // The messages sent to the node, whole, until count have come (or none
  // more within the time).
  std::vector<Bytes> Replies(uint8_t node, size_t count, DWORD ms = 60000) {
    // The result of Until is not used: on timeout the caller gets what has come. Tests that expect
    // silence ask for one message with 500 ms and check for an empty list.
    Until(
        [&] {
          for (const Out& o : Sent()) {
            if (!o.IsI() || o.Destination() != NodeMac(0, node)) continue;
            Bytes p = o.Info();
            // The low two bits of the first byte give the packet type. A Start begins partial
            // anew, Continue and End add what follows their single header byte, and End completes
            // the message.
            uint8_t type = p[0] & 0x03;
            if (type == kPktComplete) {
              messages.push_back(Bytes(p.begin() + kCompleteHeader, p.end()));
            } else if (type == kPktStart) {
              partial.assign(p.begin() + kStartHeader, p.end());
            } else {
              partial.insert(partial.end(), p.begin() + 1, p.end());
              if (type == kPktEnd) messages.push_back(partial);
            }
            // The next expected number is the frame's own plus one, modulo 128: control byte 0xFE
            // is number 127, so nr becomes 0. The RR tells the server the frame has arrived.
            nr[node] = (uint8_t)(((o.bytes[16] >> 1) + 1) & 0x7F);
            Receive(RR(node, 0, nr[node]));
          }
          return messages.size() >= count;
        },
        ms);
    std::vector<Bytes> got;
    got.swap(messages);
    return got;
  }
  Bytes Sector(int32_t s, size_t n = kSector) {
    Bytes b = Pattern(kSector, (uint8_t)(s * 40));
    b.resize(n);
    return b;
  }
  // Answered inquiry of node A, its events taken.
  void Boot() {
    Ask(kNodeA, BootRequest(kBootInquiry, 0, 64));
    ASSERT_EQ(Replies(kNodeA, 1).size(), 1u);
    // Both events of the inquiry must be in before the list is cleared, or a late one would turn
    // up among those the test checks.
    ASSERT_TRUE(EventsReach(2));
    ASSERT_TRUE(service->HasImage(kNodeA));
    std::lock_guard<std::mutex> hold(events_lock);
    events.clear();
  }

  std::string folder, image;
  std::unique_ptr<xcboot_load> service;
  std::mutex events_lock;
  std::vector<std::pair<int, int32_t>> events;
  std::vector<Bytes> messages;
  Bytes partial;
  uint8_t ns[256] = {};
  uint8_t nr[256] = {};  // the server's frames each node has had
};

TEST_F(BootTest, TheActivatedNodesInquiryIsAnsweredWith2And127) {
  Bytes inquiry = BootRequest(kBootInquiry, 0, 4096, 24);
  inquiry[20] = 0xAB;  // carried along
  Ask(kNodeA, inquiry);
  std::vector<Bytes> got = Replies(kNodeA, 1);
  ASSERT_EQ(got.size(), 1u);
  // The reply is the request itself with byte 0 and bytes 8 and 9 changed, so the 0xAB past the
  // count field must come back too.
  Bytes reply = inquiry;
  reply[0] = 2;
  reply[8] = 0;
  reply[9] = 127;
  EXPECT_EQ(got[0], reply);
  ASSERT_TRUE(EventsReach(2));
  EXPECT_EQ(Events(), (std::vector<std::pair<int, int32_t>>{{beInquiry, 4096}, {beAccepted, 0}}));
  EXPECT_TRUE(Logged("Boot request accepted for node: "));
}

TEST_F(BootTest, AnotherNodesInquiryGetsNothingAndEvent7) {
  Ask(kNodeA + 1, BootRequest(kBootInquiry, 0, 64));
  ASSERT_TRUE(EventsReach(2));
  EXPECT_EQ(Events(), (std::vector<std::pair<int, int32_t>>{{beInquiry, 64}, {beRejected, 0}}));
  // This node's link was opened in SetUp like node A's, so the silence comes from the rejection.
  EXPECT_TRUE(Replies(kNodeA + 1, 1, 500).empty());
  EXPECT_FALSE(service->HasImage(kNodeA + 1));
  EXPECT_TRUE(Logged("Boot request rejected for node: "));
}

TEST_F(BootTest, BlocksComeFromTheirSectorsAndTheBootBlockIs256BytesOfSector2) {
  Boot();
  // Block 1 is sector 0 and block 4 is sector 3, while the boot block is read from sector 2 and
  // has 256 bytes although 100 are asked for.
  struct Case {
    uint8_t kind;
    int32_t block;
    uint32_t count;
    Bytes expected;
  } cases[] = {
      {kBootReadFirst, kBootBlock, 100, Sector(2, 256)},
      {kBootReadFirst, 1, 2048, Sector(0)},
      {kBootReadNext, 4, 512, Sector(3, 512)},
      {kBootReadNext, 300, 2048, Bytes(2048, 0)},  // in no area: zeros
  };
  for (const Case& c : cases) {
    Ask(kNodeA, BootRequest(c.kind, c.block, c.count));
    std::vector<Bytes> got = Replies(kNodeA, 1);
    ASSERT_EQ(got.size(), 1u) << c.block;
    EXPECT_EQ(got[0], c.expected) << c.block;
  }
  ASSERT_TRUE(EventsReach(4));
  // Boot cleared the list, so the indexes follow the cases. The value is the count requested, 100,
  // not the 256 bytes sent.
  EXPECT_EQ(Events()[0], std::make_pair((int)beFirstBlock, (int32_t)100));
  EXPECT_EQ(Events()[3], std::make_pair((int)beNextBlock, (int32_t)2048));
}

TEST_F(BootTest, AReadNextOfMoreThan16BytesNamesTheModule) {
  Boot();
  Bytes s1 = Sector(1);
  // Block 2 is sector 1, and the module name is the 14 bytes from offset 4 of it.
  AnsiString name((const char*)&s1[4], 14);
  Ask(kNodeA, BootRequest(kBootReadNext, 2, 32));
  ASSERT_EQ(Replies(kNodeA, 1).size(), 1u);
  EXPECT_EQ(service->ModuleName(), name);
  // Block 3 holds different bytes, so an unchanged name shows that this read did not set it.
  Ask(kNodeA, BootRequest(kBootReadNext, 3, 16));  // too short to name one
  ASSERT_EQ(Replies(kNodeA, 1).size(), 1u);
  EXPECT_EQ(service->ModuleName(), name);
}

TEST_F(BootTest, ADeactivationDuringABootFailsTheNextBlock) {
  Boot();
  service->SetActivation(false, kNodeA, "");
  Ask(kNodeA, BootRequest(kBootReadNext, 1, 2048));
  ASSERT_TRUE(EventsReach(2));
  // The failure is reported before the read's own event, and the image is given up with it.
  EXPECT_EQ(Events(), (std::vector<std::pair<int, int32_t>>{{beFailed, 0}, {beNextBlock, 2048}}));
  EXPECT_TRUE(Replies(kNodeA, 1, 500).empty());
  EXPECT_FALSE(service->HasImage(kNodeA));
  EXPECT_TRUE(Logged("OD was deactivated after boot request: "));
}

TEST_F(BootTest, ShortMessagesOtherKindsAndBlocksWithoutABootAreDropped) {
  // At 17 bytes the request lacks the last byte of its count, which takes bytes 14 to 17.
  Ask(kNodeA, BootRequest(kBootInquiry, 0, 64, 17));
  Ask(kNodeA, BootRequest(9, 0, 64));
  Ask(kNodeA, BootRequest(kBootReadFirst, 1, 2048));  // no inquiry yet
  ASSERT_TRUE(EventsReach(2));
  // Only the third request leaves events; the short message and the unknown kind show up in the
  // log alone.
  EXPECT_EQ(Events(), (std::vector<std::pair<int, int32_t>>{{beFailed, 0}, {beFirstBlock, 2048}}));
  EXPECT_TRUE(Replies(kNodeA, 1, 500).empty());
  EXPECT_TRUE(Logged("NCS BootM: Invalid sizeof(RxHeader_t)"));
  EXPECT_TRUE(Logged("NCS BootM: Invalid hp^.Fidentity"));
}

TEST_F(BootTest, AMissingImageFailsTheBootAfterTheReplyAndServingGoesOn) {
  service->SetActivation(true, kNodeA, (folder + "\\gone.img").c_str());
  Ask(kNodeA, BootRequest(kBootInquiry, 0, 64));
  ASSERT_EQ(Replies(kNodeA, 1).size(), 1u);
  ASSERT_TRUE(EventsReach(2));
  // The inquiry is answered although the file is missing; beFailed then stands where a good boot
  // has beAccepted.
  EXPECT_EQ(Events()[1], std::make_pair((int)beFailed, (int32_t)0));
  EXPECT_FALSE(service->HasImage(kNodeA));
  EXPECT_TRUE(Logged("Cannot open boot file: " + folder + "\\gone.img"));
  // The next boot from the image as it should be.
  service->SetActivation(true, kNodeA, image.c_str());
  Ask(kNodeA, BootRequest(kBootInquiry, 0, 64));
  ASSERT_EQ(Replies(kNodeA, 1).size(), 1u);
  // As the reply does not prove that the image was opened, this polls for it.
  ASSERT_TRUE(Until([&] { return service->HasImage(kNodeA); }));
}

}  // namespace
