// A type 2 link between the LLC as the boot server starts it and the node
// peer on the test network: set-up, data both ways, acknowledgements and
// the node's disconnect.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "llc.h"
#include "logadm.h"
#include "llcstart.h"
#include "nodepeer.h"

namespace {

const uint8_t kOwn[6] = {0x40, 0x00, 0x7F, 0x00, 0x00, 0x00};
const uint8_t kNode[6] = {0x40, 0x00, 0x11, 0x00, 0x00, 0x00};

struct Call {
  int code;
  std::string info;  // the first four bytes, in hex
  int count;
  std::string remote;  // the address record's remote MAC, in hex
};
std::mutex g_lock;
std::vector<Call> g_calls;

void Handler(uint8_t code, void* address, void* data, int32_t, int32_t count) {
  std::lock_guard<std::mutex> hold(g_lock);
  Call call{code, "", count, ""};
  if (data) call.info = NodePeer::Hex(std::vector<unsigned char>((uint8_t*)data, (uint8_t*)data + 4));
  if (address) {
    const LlcUserAddress* a = (const LlcUserAddress*)address;
    call.remote = NodePeer::Hex(std::vector<unsigned char>(a->remote, a->remote + 6));
  }
  g_calls.push_back(call);
}

// The first call with the code, waited for.
bool WaitCall(int code, Call& found) {
  DWORD until = GetTickCount() + 60000;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(g_lock);
      for (const Call& c : g_calls)
        if (c.code == code) {
          found = c;
          return true;
        }
    }
    if ((int)(GetTickCount() - until) > 0) return false;
    Sleep(10);
  }
}

// The first frame the node gets to it from SAP 4 whose bytes from the
// DSAP on begin with hex, waited for; "" when none came.
std::string WaitFrame(NodePeer& peer, const std::string& hex) {
  DWORD until = GetTickCount() + 60000;
  while ((int)(GetTickCount() - until) < 0) {
    for (const std::string& f : peer.TakeAtLeast(1, 2000))
      if (f.compare(0, 24, "40001100000040007f000000") == 0 && f.compare(28, hex.size(), hex) == 0) return f;
  }
  return "";
}

std::vector<unsigned char> FromNode(bool response, std::vector<unsigned char> rest) {
  std::vector<unsigned char> frame(64, 0);
  memcpy(frame.data(), kOwn, 6);
  memcpy(frame.data() + 6, kNode, 6);
  frame[13] = (unsigned char)(2 + rest.size());
  frame[14] = 4;
  frame[15] = response ? 5 : 4;
  memcpy(frame.data() + 16, rest.data(), rest.size());
  return frame;
}

TEST(LinkNet, TheNodeOpensALinkAndDataGoesBothWays) {
  NodePeer peer;
  PX_NEED_NODE_PEER(peer);
  RecordingFatal fatal;
  NoClose close;
  llcManager manager(fatal, close);
  manager.step_ms = 50;
  manager.Station().ML_Enable_Req(kOwn);
  StationIndication payload;
  ASSERT_EQ(manager.WaitIndication(payload, 60000), kEnableCfm);
  manager.Station().ML_Reg_Req(4, Handler, &manager);
  ASSERT_EQ(manager.WaitIndication(payload, 60000), kRegCfm);
  ASSERT_EQ(payload.result, 0);
  peer.TakeAtLeast(0, 0);

  // SABME with P: the user is asked, accepts, and UA with F goes out.
  ASSERT_TRUE(peer.Send(FromNode(false, {0x7F})));
  Call call;
  ASSERT_TRUE(WaitCall(kIndConnect, call));
  EXPECT_EQ(call.remote, "400011000000");
  FrameHeader header = {};
  memcpy(header.destination, kNode, 6);
  memcpy(header.source, kOwn, 6);
  header.dsap = header.ssap = 4;
  LinkStation* link = nullptr;
  ASSERT_EQ(manager.Links().L_Con_Rsp(&header, &link), 0);
  EXPECT_NE(WaitFrame(peer, "040573"), "");

  // An I frame from the node: indicated, then acknowledged by RR, N(R) 1.
  ASSERT_TRUE(peer.Send(FromNode(false, {0x00, 0x00, 0xCA, 0xFE, 0xBA, 0xBE})));
  ASSERT_TRUE(WaitCall(kIndData, call));
  EXPECT_EQ(call.info, "cafebabe");
  EXPECT_NE(WaitFrame(peer, "04050102"), "");

  // One from the server: head then data, N(S) 0, N(R) 1.
  const uint8_t head[2] = {0x11, 0x22}, data[2] = {0x33, 0x44};
  ASSERT_EQ(manager.Links().L_Data_Req(link, head, 2, data, 2), 0);
  EXPECT_NE(WaitFrame(peer, "0404000211223344"), "");
  ASSERT_TRUE(peer.Send(FromNode(true, {0x01, 0x02})));
  ASSERT_TRUE(WaitCall(kIndAck, call));
  EXPECT_EQ(call.count, 1);

  // The node ends the link: UA with F, and the user is told.
  ASSERT_TRUE(peer.Send(FromNode(false, {0x53})));
  EXPECT_NE(WaitFrame(peer, "040573"), "");
  ASSERT_TRUE(WaitCall(kIndDisconnect, call));
  EXPECT_EQ(manager.Links().Find(header), nullptr);

  // The network closes; the wake-up frames are the last the node sees.
  EXPECT_TRUE(manager.Shutdown());
  int wakeups = 0;
  DWORD until = GetTickCount() + 60000;
  while (wakeups < 10 && (int)(GetTickCount() - until) < 0)
    for (const std::string& f : peer.TakeAtLeast(1, 2000)) wakeups += f.compare(0, 24, "40007f00000040007e000000") == 0;
  EXPECT_EQ(wakeups, 10);
}

}  // namespace
