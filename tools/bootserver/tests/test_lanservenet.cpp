// The real lanserve.exe on the test network: a monitor of the test stands
// for the image tool and activates an image for SPG 1 node A (node 17), the
// node peer plays node 17. An inquiry, a boot image load and remote disk
// requests go through the program; what the status window reports reaches
// the monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bootsvc.h"
#include "ipcthrd.h"
#include "nodeside.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "voddr.h"

namespace {

using namespace ncswire;

const DWORD kDeadline = 60000;
const uint8_t kNode = 1 * 16 + 1;
const int32_t kSector = 2048, kLast = 499;

Bytes SectorPattern(int32_t s) {
  Bytes b(kSector);
  for (int32_t i = 0; i < kSector; ++i) b[i] = (uint8_t)(i * 7 + s * 40 + 1);
  return b;
}

class LanserveNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PX_NEED_NODE_PEER(peer);
    InitializeCriticalSection(&lock);
    folder = NewTestFolder("lanservenet");
    ASSERT_FALSE(folder.empty());
    image = folder + "\\spg1.odi";
    {
      SCSIFileObj file;
      int32_t status = -1, asc, ascq;
      file.CreateImage(image, kSector, kLast, status);
      ASSERT_EQ(status, 0);
      for (int32_t s = 0; s < 8; ++s) {
        Bytes data = SectorPattern(s);
        int32_t count = kSector;
        file.WriteSectors(s, count, data.data(), status, asc, ascq);
        ASSERT_EQ(status, 0);
      }
    }
    program.reset(new TProgramProcess("lanserve.exe", "", kDeadline));
    ASSERT_TRUE(program->started);
    monitor.reset(new TIPCMonitor(6300));
    monitor->OnSignal = [this](const LinkData& d) {
      EnterCriticalSection(&lock);
      reports.push_back(d);
      LeaveCriticalSection(&lock);
    };
    monitor->Activate();
    ASSERT_TRUE(PollUntil([&] { return monitor->State() == 2 || !program->Running(); }, kDeadline));
    ASSERT_TRUE(program->Running());
    monitor->SetActivation(image.c_str(), 'A', 1);
    monitor->SignalClient(lcActivate);
    ASSERT_TRUE(PollUntil([&] { return Has(lrStarted) || !program->Running(); }, kDeadline));
    ASSERT_TRUE(program->Running());
    peer.TakeAtLeast(0, 0);
    ASSERT_TRUE(node.Connect()) << "no UA from the program";
  }
  void TearDown() override {
    if (monitor && program && program->Running()) {
      monitor->SignalClient(lcExit);
      EXPECT_EQ(program->Wait(), 0u);
    }
    monitor.reset();
    program.reset();
    if (folder.size()) DeleteCriticalSection(&lock);
  }
  std::vector<LinkData> Reports() {
    EnterCriticalSection(&lock);
    std::vector<LinkData> copy = reports;
    LeaveCriticalSection(&lock);
    return copy;
  }
  bool Has(uint8_t code) {
    for (const LinkData& d : Reports())
      if (d.bytes[0] == code) return true;
    return false;
  }
  // The boot reports (event, value) the window sent the monitor.
  std::vector<std::pair<int, int>> BootReports() {
    std::vector<std::pair<int, int>> boot;
    for (const LinkData& d : Reports())
      if (d.bytes[0] == lrBoot) boot.push_back({LinkValue16(d), LinkValue32(d)});
    return boot;
  }
  // A boot request and the one message that answers it.
  Bytes Boot(const Bytes& request) {
    EXPECT_TRUE(node.Send(0, request));
    std::vector<NodeMessage> got = node.Take(1);
    if (got.size() != 1) return Bytes();
    EXPECT_EQ(got[0].destination_port, 0);
    return got[0].data;
  }

  NodePeer peer;
  NodeSide node{peer, kNode};
  CRITICAL_SECTION lock;
  std::string folder, image;
  std::unique_ptr<TProgramProcess> program;
  std::unique_ptr<TIPCMonitor> monitor;
  std::vector<LinkData> reports;
};

TEST_F(LanserveNetTest, TheInquiryOfTheActivatedNodeIsAnsweredWith2And127) {
  Bytes inquiry = BootRequest(kBootInquiry, 0, 4096, 24);
  inquiry[20] = 0xAB;  // carried along
  Bytes reply = inquiry;
  reply[0] = kBootInquiryReply;
  reply[9] = kOwnNode;
  EXPECT_EQ(Boot(inquiry), reply);
  ASSERT_TRUE(PollUntil([&] { return !BootReports().empty(); }, kDeadline));
  EXPECT_EQ(BootReports()[0], std::make_pair(1, 0));
}

TEST_F(LanserveNetTest, ABootImageLoadsBlockByBlockAndTheWindowReportsEachStep) {
  Boot(BootRequest(kBootInquiry, 0, 64));
  Bytes bootBlock = SectorPattern(2);
  bootBlock.resize(256);
  EXPECT_EQ(Boot(BootRequest(kBootReadFirst, kBootBlock, 100)), bootBlock);
  for (int32_t block = 1; block <= 8; ++block)
    EXPECT_EQ(Boot(BootRequest(kBootReadNext, block, kSector)), SectorPattern(block - 1)) << block;
  // Beyond the written sectors the image reads zeros.
  EXPECT_EQ(Boot(BootRequest(kBootReadNext, 100, kSector)), Bytes(kSector, 0));
  ASSERT_TRUE(node.Send(0, BootRequest(kBootClose, 0, 0)));
  ASSERT_TRUE(PollUntil(
      [&] {
        std::vector<std::pair<int, int>> boot = BootReports();
        return !boot.empty() && boot.back().first == 4;
      },
      kDeadline));
  // Inquiry, first block, the first two next blocks, closed after ten.
  std::vector<std::pair<int, int>> want = {{1, 0}, {2, 1}, {3, 1}, {3, 2}, {4, 11}};
  EXPECT_EQ(BootReports(), want);
}

TEST_F(LanserveNetTest, RemoteDiskRequestsAreServedFromTheImageAndTheMountReachesTheMonitor) {
  // A look (control 7) with the medium in: the window reports "mounted".
  Bytes control = {1, 2, 3, 4, 5, 6, 7, 8, 7, 0};
  Bytes medium(40, 0);
  medium[34] = 1;
  ASSERT_TRUE(node.Signal(kVoddrKey, kOdControlReq, control, {medium}));
  NodeSignal answer;
  ASSERT_TRUE(node.TakeSignal(answer));
  EXPECT_EQ(answer.head.identity, kOdControlRsp);
  ASSERT_GE(answer.fixed.size(), 9u);
  EXPECT_EQ(answer.fixed[8], odDone);
  ASSERT_TRUE(PollUntil(
      [&] {
        for (const LinkData& d : Reports())
          if (d.bytes[0] == lrMount && LinkValue32(d) == odMounted) return true;
        return false;
      },
      kDeadline));

  // Reads of whole sectors, then a write that lands in the file.
  for (uint32_t sector : {0u, 5u}) {
    ASSERT_TRUE(node.Signal(kVoddrKey, kOdReadReq, TransferRequest(kSector, sector)));
    ASSERT_TRUE(node.TakeSignal(answer)) << sector;
    EXPECT_EQ(answer.head.identity, kOdReadRsp);
    ASSERT_EQ(answer.fixed.size(), 20u);
    EXPECT_EQ(answer.fixed[10], odDone);
    ASSERT_EQ(answer.buffers.size(), 1u);
    EXPECT_EQ(answer.buffers[0], SectorPattern((int32_t)sector)) << sector;
  }
  Bytes data(kSector);
  for (int32_t i = 0; i < kSector; ++i) data[i] = (uint8_t)(255 - i);
  ASSERT_TRUE(node.Signal(kVoddrKey, kOdWriteReq, TransferRequest(kSector, 300), {data}));
  ASSERT_TRUE(node.TakeSignal(answer));
  EXPECT_EQ(answer.head.identity, kOdWriteRsp);
  ASSERT_EQ(answer.fixed.size(), 20u);
  EXPECT_EQ(answer.fixed[10], odDone);
  ASSERT_TRUE(node.Signal(kVoddrKey, kOdReadReq, TransferRequest(kSector, 300)));
  ASSERT_TRUE(node.TakeSignal(answer));
  ASSERT_EQ(answer.buffers.size(), 1u);
  EXPECT_EQ(answer.buffers[0], data);
  // In the file as written, byte for byte.
  EXPECT_NE(ReadFileBytes(image).find(std::string(data.begin(), data.end())), std::string::npos);
}

}  // namespace
