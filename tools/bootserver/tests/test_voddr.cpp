// The remote disk service on the real NCS and LLC: job signals from node
// 17, for which the image is activated, and from node 18, which is not;
// the replies read back from the frames sent.
#include "ncsfixture.h"
#include "ncssignal.h"
#include "pxtest_dir.h"
#include "voddr.h"

namespace {

const uint8_t kActive = 17, kOther = 18;
// kLast is the number of the last sector, counted from 0, so the image has 1000 sectors of 2048
// bytes.
const int32_t kSector = 2048, kLast = 999;

// One signal put together from its pieces. fixed is the inline part behind the head and its words,
// and absent buffers leave no entry in buffers.
struct Answer {
  uint32_t identity;
  int destination_local;
  Bytes fixed;
  std::vector<Bytes> buffers;  // the present ones
};

// Each case gets a new image in its own folder, a running service, and links to both nodes, with
// the image activated for kActive alone. Requests go in through Ask, and replies come back through
// Answers or One.
class VoddrTest : public NcsTest {
 protected:
  void SetUp() override {
    NcsTest::SetUp();
    folder = NewTestFolder("voddr");
    ASSERT_FALSE(folder.empty());
    image = folder + "\\od.img";
    SCSIFileObj file;
    int32_t status = -1;
    file.CreateImage(image, kSector, kLast, status);
    ASSERT_EQ(status, 0);
    service.reset(new VODDRReceiver);
    // The key is set some time after the constructor returns. A request sent before the service
    // has registered would find no receiver.
    ASSERT_TRUE(Until([&] { return service->key == kVoddrKey; }));
    Connect(kActive);
    Connect(kOther);
    service->Activate(true, kActive, image.c_str());
  }
  void TearDown() override {
    // The service uses NCS, so it has to go before the base class takes NCS down.
    service.reset();
    NcsTest::TearDown();
  }
  static Bytes Reference() { return {1, 2, 3, 4, 5, 6, 7, 8}; }
  // A request: its fixed part, and one buffer when given.
  void Ask(uint8_t node, uint32_t identity, const Bytes& fixed, const Bytes* buffer = nullptr) {
    // N is 1 or 0 depending on the buffer. Without one the request is a single Compl piece; with
    // one, the Start announces one more piece and the End carries buffer 1.
    Bytes head = SignalHead(kVoddrKey, 127, 0x21, node, identity, buffer ? 1 : 0, fixed);
    if (!buffer) {
      Piece(node, kSigCompl, 0, head);
    } else {
      Piece(node, kSigStart, 1, head);
      Piece(node, kSigEnd, 1, *buffer);
    }
  }
  void Piece(uint8_t node, uint8_t kind, uint8_t number, const Bytes& data) {
    Receive(I(node, 0, ns[node]++, nr[node], SignalPiece(kind, number, data)));
  }
  // Bytes 0 to 7 are the reference, 8 and 9 the byte count and 16 to 19 the sector, both
  // big-endian: 1024 is stored as 4, 0. The length must be at least 20 for the sector to fit.
  static Bytes Transfer(uint16_t count, uint32_t sector, size_t length = 24) {
    Bytes f = Reference();
    f.resize(length, 0);
    f[8] = (uint8_t)(count >> 8);
    f[9] = (uint8_t)count;
    PutBig32(&f[16], sector);
    return f;
  }
  // The signals sent, whole, until count have come or the time is up.
  std::vector<Answer> Answers(size_t count, DWORD ms = 60000) {
    Until(
        [&] {
          for (const Out& o : Sent()) {
            if (!o.IsI()) continue;
            uint8_t node = o.Destination()[5];
            nr[node] = (uint8_t)(((o.bytes[16] >> 1) + 1) & 0x7F);
            Receive(RR(node, 0, nr[node]));
            Bytes info = o.Info();
            // Just packets of type Complete are gathered, so a piece has to fit one frame to be
            // seen here.
            if (info[0] != 0x03) continue;
            uint8_t kind = info[8];
            Bytes data(info.begin() + 10, info.end());
            if (kind == kSigStart || kind == kSigCompl) {
              NcsSignalHead h = GetSignalHead(data.data());
              // The fixed part starts behind 26 bytes of head and 4 bytes for each buffer, at byte
              // 30 when there is one buffer.
              Answer a{h.identity, h.destination_local, Bytes(data.begin() + 26 + 4 * h.buffers, data.end()), {}};
              if (kind == kSigCompl)
                got.push_back(a);
              else
                open = a;
            } else {
              // open is a member and not a local, so a signal whose pieces arrive in different
              // polls is still put together. It holds one signal at a time.
              open.buffers.push_back(data);
              if (kind == kSigEnd) got.push_back(open);
            }
          }
          return got.size() >= count;
        },
        ms);
    std::vector<Answer> out;
    // The swap empties got for the next call. When the time runs out, the result is shorter than
    // count, which is how a case checks that nothing was sent.
    out.swap(got);
    return out;
  }
  Answer One(uint32_t identity) {
    std::vector<Answer> a = Answers(1);
    EXPECT_EQ(a.size(), 1u);
    // The empty Answer lets the caller's own size checks fail in the normal way, where a[0] would
    // read past an empty vector.
    if (a.empty()) return Answer{};
    EXPECT_EQ(a[0].identity, identity);
    return a[0];
  }

  std::string folder, image;
  std::unique_ptr<VODDRReceiver> service;
  std::vector<Answer> got;
  Answer open;
  uint8_t ns[256] = {}, nr[256] = {};
};

TEST_F(VoddrTest, AnAskGivesSizeCode4AndTheSectorCount) {
  Bytes ask(24, 0);
  // An ask has its reference at bytes 12 to 19, not at the start as in a transfer. The answer
  // moves it to the front of its fixed part.
  for (int i = 0; i < 8; ++i) ask[12 + i] = Reference()[i];
  ask[20] = 1;
  Ask(kActive, kOdAskReq, ask);
  Answer a = One(kOdAskRsp);
  EXPECT_EQ(a.destination_local, kActive);
  ASSERT_EQ(a.fixed.size(), 12u);
  EXPECT_EQ(Bytes(a.fixed.begin(), a.fixed.begin() + 8), Reference());
  EXPECT_EQ(a.fixed[8], odDone);
  EXPECT_EQ(a.fixed[10], 0);  // online
  ASSERT_EQ(a.buffers.size(), 1u);
  ASSERT_EQ(a.buffers[0].size(), 72u);
  EXPECT_EQ(a.buffers[0][22], 4);
  // The count is one more than the last sector number: 999 + 1 = 1000.
  EXPECT_EQ(GetBig32(&a.buffers[0][24]), (uint32_t)kLast + 1);
  EXPECT_EQ(a.buffers[0][1], 10);
  EXPECT_EQ(std::string((const char*)&a.buffers[0][2], 10), "MO        ");
}

TEST_F(VoddrTest, WritesLandInTheFileAndReadBackAndANewImageReadsZeros) {
  // Sector 300 has never been written, so the zeros come from the new image. The count is in
  // bytes, and 1024 is half a sector.
  Ask(kActive, kOdReadReq, Transfer(1024, 300));
  Answer zeros = One(kOdReadRsp);
  ASSERT_EQ(zeros.fixed.size(), 20u);
  EXPECT_EQ(zeros.fixed[10], odDone);
  ASSERT_EQ(zeros.buffers.size(), 1u);
  EXPECT_EQ(zeros.buffers[0], Bytes(1024, 0));

  Bytes data = Pattern(1024, 9);
  Ask(kActive, kOdWriteReq, Transfer(1024, 5), &data);
  Answer w = One(kOdWriteRsp);
  ASSERT_EQ(w.fixed.size(), 20u);
  EXPECT_EQ(w.fixed[10], odDone);
  EXPECT_EQ(GetBig32(&w.fixed[12]), 5u);
  EXPECT_EQ(GetBig32(&w.fixed[16]), 5u);
  Ask(kActive, kOdReadReq, Transfer(1024, 5));
  Answer r = One(kOdReadRsp);
  ASSERT_EQ(r.buffers.size(), 1u);
  EXPECT_EQ(r.buffers[0], data);
  // Byte for byte in the file, as the units' library reads it.
  service.reset();
  SCSIFileObj file;
  ASSERT_TRUE(file.OpenUnit(image));
  // status starts at -1, so a 0 afterwards must have been set by the call. ReadSectors provides
  // the buffer and the caller frees it.
  int32_t count = 1024, status = -1;
  void* buffer = nullptr;
  file.ReadSectors(5, count, status, buffer);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(Bytes((uint8_t*)buffer, (uint8_t*)buffer + 1024), data);
  free(buffer);
}

TEST_F(VoddrTest, AnotherNodeIsRefusedWith2) {
  Ask(kOther, kOdReadReq, Transfer(1024, 0));
  Answer r = One(kOdReadRsp);
  EXPECT_EQ(r.destination_local, kOther);
  ASSERT_EQ(r.fixed.size(), 20u);
  EXPECT_EQ(r.fixed[10], odFailed);
  EXPECT_TRUE(r.buffers.empty());
  EXPECT_TRUE(Logged("OD not active for requested node: "));
  // The file is still closed although the image is activated: activation alone does not open it,
  // and a request from the wrong node is refused before it would be.
  EXPECT_FALSE(service->ImageOpen());
}

TEST_F(VoddrTest, AReadOnlyImageAnswers7) {
  service->Activate(false, kActive, "");
  // Activate returns before the service has acted on it. The attribute is changed once the log
  // shows the deactivation done.
  ASSERT_TRUE(Until([&] { return Logged("OD Deactivated  "); }));
  SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_READONLY);
  service->Activate(true, kActive, image.c_str());
  Bytes data = Pattern(1024, 3);
  Ask(kActive, kOdWriteReq, Transfer(1024, 5), &data);
  Answer w = One(kOdWriteRsp);
  // The attribute goes back before the checks, because a failing ASSERT leaves the case at once
  // and would leave a read-only file in the test folder.
  SetFileAttributesA(image.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(w.fixed.size(), 20u);
  EXPECT_EQ(w.fixed[10], odProtected);
  EXPECT_TRUE(Logged("Write Error - OD in node: 17 Data protected "));
}

TEST_F(VoddrTest, ADeactivationTellsTheNodeOnlyAfterItsRequests) {
  service->Activate(false, kActive, "");
  ASSERT_TRUE(Until([&] { return Logged("OD Deactivated  "); }));
  // Node 17 has sent no request since the service started, so the service has no reference to
  // answer with. Half a second without a signal is taken as proof.
  EXPECT_TRUE(Answers(1, 500).empty());
  service->Activate(true, kActive, image.c_str());
  Ask(kActive, kOdReadReq, Transfer(1024, 0));
  // The answer is awaited so that the request has been served, and the node's reference taken,
  // before the second deactivation.
  One(kOdReadRsp);
  EXPECT_TRUE(service->ImageOpen());
  service->Activate(false, kActive, "");
  Answer s = One(kOdStatusInd);
  EXPECT_EQ(s.destination_local, kActive);
  // The indication returns the 8 reference bytes from the last request, followed by 5 bytes of
  // status.
  EXPECT_EQ(s.fixed, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 1, 0, 0}));
  EXPECT_TRUE(s.buffers.empty());
  // The node may be told before the file is closed, so the closing is waited for and not read
  // once.
  ASSERT_TRUE(Until([&] { return !service->ImageOpen(); }));
}

}  // namespace
