// NCS as the boot server starts it, on the test network with the node peer
// as node 17: it comes up by itself, follows the node's status map, keeps
// a link to the node, sends it a message that the node acknowledges, takes
// a job signal from it, and outlives packets the node mangles.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "llc.h"
#include "logadm.h"
#include "ncscore.h"
#include "ncsfixture.h"
#include "llcstart.h"
#include "nodepeer.h"

namespace {

// The first frame the node gets whose hex begins with prefix and holds
// part at offset (in hex digits); "" when none came in time.
std::string WaitFrame(NodePeer& peer, const std::string& prefix, size_t at = 0, const std::string& part = "") {
  DWORD until = GetTickCount() + 60000;
  while ((int)(GetTickCount() - until) < 0) {
    for (const std::string& f : peer.TakeAtLeast(1, 2000))
      if (f.compare(0, prefix.size(), prefix) == 0 && (part.empty() || f.compare(at, part.size(), part) == 0))
        return f;
  }
  return "";
}

TEST(NcsNet, TheServerAndNode17) {
  NodePeer peer;
  PX_NEED_NODE_PEER(peer);
  RecordingFatal fatal;
  NoClose close;
  LogLevels = 0xFFFF;
  NCSStatus_c* status = NCS_Start(fatal, close);
  ASSERT_TRUE(status);
  llcManager::Current()->step_ms = 50;
  Ncs* ncs = Ncs::Current();
  ASSERT_TRUE(ncs);
  ASSERT_TRUE(Until([&] { return ncs->Up(); })) << "state " << ncs->State();
  peer.TakeAtLeast(0, 0);

  // The map of node 17: links to 17 and to 18 on segment 3 are asked for.
  ASSERT_TRUE(peer.Send(UI(17, 0, StatusMap({{17, 1, 0}, {18, 1, 3}}))));
  std::vector<std::string> sabmes;
  DWORD until = GetTickCount() + 60000;
  while (sabmes.size() < 2 && (int)(GetTickCount() - until) < 0)
    for (const std::string& f : peer.TakeAtLeast(1, 2000))
      if (f.compare(12, 12, "40007f000000") == 0 && f.compare(28, 6, "04046f") == 0) sabmes.push_back(f.substr(0, 12));
  ASSERT_EQ(sabmes.size(), 2u);
  std::sort(sabmes.begin(), sabmes.end());
  EXPECT_EQ(sabmes[0], "400011000000");
  EXPECT_EQ(sabmes[1], "400312000000");

  // Node 17 answers its SABME: connected.
  ASSERT_TRUE(peer.Send(Frame(NodeMac(0, 127), NodeMac(0, 17), 4, 5, {0x63}, {})));
  ASSERT_TRUE(Until([&] { return ncs->Node(17).connected.load(); }));

  // A message to the node: one I frame with a Complete header; the node's
  // RR gives its record back.
  RecordingReceiver receiver;
  ASSERT_EQ(NCS_ReservePort(&receiver, 6, false), 0);
  Bytes message = {0xCA, 0xFE, 0xBA, 0xBE};
  uint8_t* data = NcsAlloc(4);
  memcpy(data, message.data(), 4);
  ASSERT_EQ(NCS_SendOwn(2, 5, 6, 4, data, 17), kNcsSent);
  std::string frame = WaitFrame(peer, "40001100000040007f000000", 28, "04040000");
  ASSERT_NE(frame, "");
  EXPECT_EQ(frame.substr(36, 28), "03000000000005060000cafebabe");
  EXPECT_EQ(ncs->Pool().Free(), kPoolRecords - 1);
  ASSERT_TRUE(peer.Send(RR(17, 0, 1)));
  ASSERT_TRUE(Until([&] { return ncs->Pool().Free() == kPoolRecords; }));

  // A job signal from the node, in one piece.
  RecordingSignals signals;
  ASSERT_TRUE(NCS_RegisterSignalReceiver(&signals, 0x10));
  ASSERT_TRUE(peer.Send(I(17, 0, 0, 1, SignalPiece(kSigCompl, 0, SignalHead(0x10, 127, 3, 17, 42, 0, {9, 9})))));
  ASSERT_TRUE(Until([&] { return signals.Count() == 1; }));
  EXPECT_EQ(signals.got[0].description.identity, 42u);
  EXPECT_EQ(signals.got[0].inline_data, Bytes({9, 9}));

  // Packets and maps the node mangles: dropped, NCS stays up and delivers.
  ASSERT_EQ(NCS_ReservePort(&receiver, 5, false), 0);
  std::mt19937 random(28);
  std::vector<Bytes> seeds = {UI(17, 0, StatusMap({{17, 1, 0}, {19, 1, 0}})),
                              UI(17, 0, Start(true, Address(5, 1), 30, Bytes(10, 1))),
                              UI(17, 0, Complete(true, Address(5, 1), Bytes(12, 2)))};
  for (int round = 0; round < 300; ++round) {
    Bytes f = seeds[random() % seeds.size()];
    for (int i = 0; i < 3; ++i) f[16 + random() % (f.size() - 16)] = (uint8_t)random();
    ASSERT_TRUE(peer.Send(f));
  }
  ASSERT_TRUE(peer.Send(UI(17, 0, Complete(true, Address(5, 77), {1, 2, 3}))));
  ASSERT_TRUE(Until([&] {
    std::lock_guard<std::mutex> hold(receiver.lock);
    for (const RecordingReceiver::Got& g : receiver.got)
      if (g.source_port == 77) return true;
    return false;
  }));
  EXPECT_TRUE(ncs->Up());
  NCS_UnregisterSignalReceiver(&signals);
  NCS_ReleasePort(&receiver);
  EXPECT_TRUE(llcManager::Current()->Shutdown());
}

}  // namespace
