// bench_bootserver: lanserve.exe on the test network with the node peer as
// node 17 (SPG 1 node A): a boot image read block by block, and remote
// disk reads of 2,048-byte sectors, each against the peer's raw frame
// throughput on the same link with frames of the same size (the server's
// adapter sending, the peer taking them). The ratio is the image bytes per
// second over the raw frames' bytes per second.
//   bench_bootserver [--mb N] [--block BYTES] [--reads N]
// Needs the network namespace, relay and node peer of scripts/ethnet,
// which scripts/bench.sh starts for it. Run on demand; it is not a test.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "benchphase.h"
#include "bootsvc.h"
#include "ipcthrd.h"
#include "nodeside.h"
#include "odimagefile.h"
#include "packet.h"
#include "pxtest_program.h"
#include "voddr.h"

namespace {

using namespace ncswire;

const int32_t kSector = 2048;
const uint8_t kNode = 1 * 16 + 1;
const DWORD kDeadline = 120000;

// The performance counter (the window library has a Now of its own).
double Clock() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

class BenchFatal : public PacketFatal {
 public:
  void Fatal(const AnsiString& text) override {
    fprintf(stderr, "bench: the adapter did not open: %s\n", text.c_str());
    exit(1);
  }
};

struct Figure {
  double seconds = 0;
  int64_t data = 0;  // image bytes the node got
  size_t frames = 0, wire = 0;  // the I frames that carried them
  double Rate() const { return seconds > 0 ? data / seconds : 0; }
  size_t FrameSize() const { return frames ? wire / frames : 0; }
};

bool Fail(const char* what) {
  fprintf(stderr, "bench: %s\n", what);
  return false;
}

// The image's sector data at the offset, as WriteImage made it.
bool Matches(const Bytes& data, int64_t offset) {
  for (size_t i = 0; i < data.size(); i += 509)
    if (data[i] != (uint8_t)(((offset + (int64_t)i) % (1 << 20)) * 31 + 7)) return false;
  return true;
}

// Inquiry, boot block, then the image in blocks of the size.
bool Boot(NodeSide& node, int32_t sectors, uint32_t block, Figure& f) {
  if (!node.Send(0, BootRequest(kBootInquiry, 0, block)) || node.Take(1).size() != 1) return Fail("no inquiry reply");
  if (!node.Send(0, BootRequest(kBootReadFirst, kBootBlock, 256)) || node.Take(1).size() != 1)
    return Fail("no boot block");
  size_t frames = node.framesIn, wire = node.bytesIn;
  PhaseBegin("boot");
  double start = Clock();
  int32_t step = (int32_t)(block / kSector);
  for (int32_t sector = 0; sector < sectors; sector += step) {
    if (!node.Send(0, BootRequest(kBootReadNext, sector + 1, block))) return Fail("the peer did not send");
    std::vector<NodeMessage> got = node.Take(1, kDeadline);
    if (got.size() != 1 || got[0].data.size() != block) return Fail("a block did not come");
    if (!Matches(got[0].data, (int64_t)sector * kSector)) return Fail("a block differs from the image");
    f.data += block;
  }
  f.seconds = Clock() - start;
  PhaseEnd("boot", (double)f.data / block, "block");
  f.frames = node.framesIn - frames;
  f.wire = node.bytesIn - wire;
  node.Send(0, BootRequest(kBootClose, 0, 0));
  return true;
}

bool Reads(NodeSide& node, int32_t sectors, int reads, Figure& f) {
  NodeSignal answer;
  // A look with the medium in, as the node starts using its disk.
  Bytes medium(40, 0);
  medium[34] = 1;
  if (!node.Signal(kVoddrKey, kOdControlReq, {1, 2, 3, 4, 5, 6, 7, 8, 7, 0}, {medium}) || !node.TakeSignal(answer))
    return Fail("no answer to the look");
  size_t frames = node.framesIn, wire = node.bytesIn;
  PhaseBegin("reads");
  double start = Clock();
  for (int i = 0; i < reads; ++i) {
    uint32_t sector = (uint32_t)(i % sectors);
    if (!node.Signal(kVoddrKey, kOdReadReq, TransferRequest(kSector, sector))) return Fail("the peer did not send");
    if (!node.TakeSignal(answer, kDeadline) || answer.head.identity != kOdReadRsp || answer.buffers.size() != 1 ||
        answer.buffers[0].size() != (size_t)kSector)
      return Fail("a read was not answered");
    if (!Matches(answer.buffers[0], (int64_t)sector * kSector)) return Fail("a read differs from the image");
    f.data += kSector;
  }
  f.seconds = Clock() - start;
  PhaseEnd("reads", reads, "read");
  f.frames = node.framesIn - frames;
  f.wire = node.bytesIn - wire;
  return true;
}

// Frames of the size from the adapter to the node, in bursts the peer
// takes before the next (so that none is lost in its socket); bytes per
// second of the frames that reached it.
double Raw(NodePeer& peer, packet_c& adapter, size_t size, size_t count) {
  Bytes frame(size, 0x5A);
  Bytes head = NodeMac(0, kNode);
  Bytes source = NodeMac(0, kOwnNode);
  head.insert(head.end(), source.begin(), source.end());
  head.push_back((uint8_t)((size - 14) >> 8));
  head.push_back((uint8_t)(size - 14));
  head.insert(head.end(), {0xFE, 0xFE, 0x03});
  std::copy(head.begin(), head.end(), frame.begin());
  peer.TakeAtLeast(0, 0);
  const size_t burst = 32;
  size_t got = 0;
  double start = Clock();
  for (size_t sent = 0; sent < count;) {
    size_t n = count - sent < burst ? count - sent : burst;
    for (size_t i = 0; i < n; ++i) adapter.Send(frame.data(), (int)frame.size());
    sent += n;
    DWORD until = GetTickCount() + 10000;
    while (got < sent && (int)(GetTickCount() - until) < 0) {
      std::string line = peer.Ask("wait 100");
      for (size_t at = 0; at < line.size(); ++at) {
        if (line.compare(at, 12, "400011000000") == 0) ++got;
        at = line.find(' ', at);
        if (at == std::string::npos) break;
      }
    }
    if (got < sent) break;  // the rest would be lost too
  }
  double seconds = Clock() - start;
  if (got < count) printf("  raw: %zu of %zu frames reached the peer\n", got, count);
  return seconds > 0 ? (double)got * size / seconds : 0;
}

std::string TempImage() {
  char dir[MAX_PATH] = "";
  GetTempPathA(sizeof dir, dir);
  return std::string(dir) + "bench_bootserver.odi";
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  int mb = 64, reads = 4096;
  uint32_t block = 65536;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--mb")) mb = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--block")) block = (uint32_t)atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--reads")) reads = atoi(argv[i + 1]);
  }
  if (mb < 1 || reads < 1 || block < (uint32_t)kSector || block % kSector || block > 65535 * 16) {
    fprintf(stderr, "usage: bench_bootserver [--mb N] [--block BYTES, whole sectors] [--reads N]\n");
    return 2;
  }
  NodePeer peer;
  if (!peer.Up()) {
    fprintf(stderr, "bench: no node peer (TELLARC_TEST_NODEPEER_PORT, TELLARC_PACKET32_ADAPTERS; scripts/ethnet)\n");
    return 1;
  }
  int32_t sectors = (int32_t)((int64_t)mb * 1024 * 1024 / kSector);
  std::string image = TempImage();
  if (!WriteImage(image, sectors)) return Fail("the image was not written"), 1;
  printf("image: %d MB, boot blocks of %u bytes, %d remote disk reads of %d bytes\n", mb, block, reads, kSector);

  Figure boot, disk;
  {
    TProgramProcess program("lanserve.exe", "", kDeadline);
    if (!program.started) return Fail("lanserve.exe did not start"), 1;
    TIPCMonitor monitor(6400);
    volatile bool started = false;
    monitor.OnSignal = [&](const LinkData& d) {
      if (d.bytes[0] == lrStarted) started = true;
    };
    monitor.Activate();
    if (!PollUntil([&] { return monitor.State() == 2 || !program.Running(); }, kDeadline) || !program.Running())
      return Fail("lanserve.exe did not attach"), 1;
    monitor.SetActivation(image.c_str(), 'A', 1);
    monitor.SignalClient(lcActivate);
    if (!PollUntil([&] { return started || !program.Running(); }, kDeadline) || !program.Running())
      return Fail("the services did not start"), 1;
    peer.TakeAtLeast(0, 0);
    NodeSide node(peer, kNode);
    if (!node.Connect()) return Fail("no link to lanserve.exe"), 1;
    printf("lanserve.exe linked to node %d\n", kNode);
    bool ok = Boot(node, sectors, block, boot);
    if (ok) printf("boot image read\n");
    ok = ok && Reads(node, sectors, reads, disk);
    monitor.SignalClient(lcExit);
    program.Wait();
    if (!ok) return 1;
  }

  // The raw frames, the adapter the program had now the bench's.
  BenchFatal fatal;
  packet_c adapter(fatal);
  adapter.Open();
  adapter.InitSend();
  struct Row {
    const char* name;
    Figure& f;
  } rows[] = {{"boot image", boot}, {"remote disk reads", disk}};
  for (const Row& r : rows) {
    if (!r.f.frames) return Fail("no frames were counted"), 1;
    size_t count = r.f.frames < 20000 ? r.f.frames : 20000;
    double raw = Raw(peer, adapter, r.f.FrameSize(), count);
    printf("%s: %.2f MB/s of image data in %.2f s, %zu frames of %zu bytes on average\n", r.name,
           r.f.Rate() / 1048576, r.f.seconds, r.f.frames, r.f.FrameSize());
    printf("  raw frames of %zu bytes: %.2f MB/s; ratio %.2f (goal at least 0.5)\n", r.f.FrameSize(), raw / 1048576,
           raw > 0 ? r.f.Rate() / raw : 0);
  }
  DeleteFileA(image.c_str());
  return 0;
}
