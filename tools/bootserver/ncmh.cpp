/*
 * Keeps a table of per-node link states in step with the status maps and link events it is handed,
 * and reports up to two active nodes through a callback. The event methods change the nodes and
 * the segment counts; Connect and Accept open links, and Connected records them once they stand.
 * Heard and Forget can wake a thread that waits on an event and runs ReportStep. An LLC result
 * that is not tolerated is thrown as Failed and turned into a Fail call on the host.
 */
#include "ncmh.h"

#include "logadm.h"

namespace {

class EventWait : public NcmhWait {
 public:
  bool Wait(HANDLE event, DWORD ms) override { return WaitForSingleObject(event, ms) == WAIT_OBJECT_0; }
};
EventWait g_event_wait;

// Twenty waits of 500 ms make a period of about ten seconds when no event fires; a wait cut short
// by the event counts too, so events shorten it.
const int kReportWaits = 20;
const DWORD kReportWaitMs = 500;

}  // namespace

NCMH::NCMH(NcmhHost& host, NcsNode* nodes, const NCSStatus_c& status, NcmhWait* wait)
    : host_(host), nodes_(nodes), callback_(status.callback), owner_(status.owner),
      wait_(wait ? wait : &g_event_wait) {
  for (auto& s : segments_) s = 0;
  segments_[host_.OwnIpb() % kIpbCount] = 1;  // the own segment is always in use
  event_ = CreateEventA(nullptr, FALSE, FALSE, "Conn Message Event");
  // Started suspended so that the priority is set before Run makes its first report.
  thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
  if (thread_) {
    SetThreadPriority(thread_, THREAD_PRIORITY_ABOVE_NORMAL);
    ResumeThread(thread_);
  }
}

NCMH::~NCMH() {
  Stop();
  if (event_) CloseHandle(event_);
}

DWORD WINAPI NCMH::Run(LPVOID self) {
  NCMH* m = (NCMH*)self;
  m->Report(0, 0);
  while (!m->stop_) {
    bool fired = m->wait_->Wait(m->event_, kReportWaitMs);
    if (m->stop_) break;
    m->ReportStep(fired);
  }
  return 0;
}

void NCMH::Report(uint8_t a, uint8_t b) {
  if (callback_) callback_(owner_, this, a, b);
}

void NCMH::ReportStep(bool fired) {
  bool period = ++waits_ >= kReportWaits;
  if (!fired && !period) return;
  uint8_t picked[2] = {0, 0};
  int count = 0;
  bool maps = map_received_;
  // Lower node numbers win, as the scan ends at the second pick: with 3, 7 and 9 active the report
  // is 3 and 7. A single pick leaves the second value 0.
  for (int node = 1; node <= 252 && count < 2; ++node) {
    if (node == kOwnNode) continue;
    NcsNode& n = nodes_[node];
    if (maps && last_map_[(node - 1) * 2] == 1) {
      LogMessage(NcsMsg2, "-------------------In statusmap Node :", node);
      picked[count++] = (uint8_t)node;
    } else if (n.watchdog > 0) {
      LogMessage(NcsMsg2, "---------------------------Wdog     Node : " + IntToStr(node), n.watchdog);
      picked[count++] = (uint8_t)node;
    }
    // Counts are cleared only at the end of a period, so a node heard once keeps its claim to a
    // report until then, unless Forget drops it.
    if (period) n.watchdog = 0;
  }
  if (period) waits_ = 0;
  Report(picked[0], picked[1]);
  map_received_ = false;
}

void NCMH::Stop() {
  // The exchange lets the body run once, so the destructor may call Stop again.
  if (!stop_.exchange(true)) {
    if (thread_) {
      SetEvent(event_);
      // ReportStep reads the nodes, so the thread must be gone before they are cleared. The
      // callback runs on that thread and must not call Stop, which would wait for itself.
      WaitForSingleObject(thread_, INFINITE);
      CloseHandle(thread_);
      thread_ = nullptr;
    }
    for (int node = 1; node < kNcsNodes; ++node) {
      nodes_[node].connected = false;
      FreeHeader((uint8_t)node);
    }
  }
}

void NCMH::FreeHeader(uint8_t node) {
  delete nodes_[node].header;
  nodes_[node].header = nullptr;
}

void NCMH::Heard(uint8_t node, bool wake) {
  if (node < 1 || node >= kNcsNodes) return;
  ++nodes_[node].watchdog;
  if (wake) Wake();
}

void NCMH::Forget(uint8_t node) {
  nodes_[node].watchdog = 0;
  // Two bytes a node, status then segment: node 5 has bytes 8 and 9.
  last_map_[(node - 1) * 2] = 0;
  last_map_[(node - 1) * 2 + 1] = 0;
  Wake();
}

void NCMH::Unconnect(uint8_t node, bool counted) {
  NcsNode& n = nodes_[node];
  // Needs connected still set, so a second call cannot take the count down twice.
  if (counted && n.connected && n.ipb < kIpbCount && segments_[n.ipb] > 0) --segments_[n.ipb];
  n.connected = false;
  n.connecting = n.resetting = false;
  host_.FreeUnfinished(node);
}

// On 0 the request is outstanding and the node keeps the header until ConnectCfm or DisconnectInd
// settles it. Result 6 drops the attempt quietly; a later map may try again.
void NCMH::Connect(uint8_t node, uint8_t ipb) {
  NcsNode& n = nodes_[node];
  FreeHeader(node);
  n.header = new FrameHeader(NodeHeader(ipb, node, host_.OwnIpb()));
  n.link = nullptr;
  uint8_t result = host_.Links().L_Con_Req(n.header, &n.link);
  if (result == 0) {
    n.connecting = true;
    n.request_ipb = ipb;
    return;
  }
  FreeHeader(node);
  if (result != 6) throw Failed{"L_Con_Req"};
}

void NCMH::Refuse(uint8_t node, uint8_t ipb) {
  FrameHeader header = NodeHeader(ipb, node, host_.OwnIpb());
  host_.Links().L_Disc_Req(&header, nullptr);
}

void NCMH::Test(uint8_t node) {
  NcsNode& n = nodes_[node];
  if (!n.header) return;
  FrameHeader header = *n.header;
  if (host_.Station().L_Test_Req(&header, nullptr, 0) != 0) throw Failed{"L_Test_Req"};
  n.test_sent = true;
}

void NCMH::StatusMap(const uint8_t* map, uint8_t sender, uint8_t sender_ipb) {
  try {
    const uint8_t* own = map + (kOwnNode - 1) * 2;
    NcsNode& s = nodes_[sender];
    // A map that puts the own node on another segment is ignored whole
    // ("OwnNode_w].Ipb <> OwnIpbNo"), the report's copy too.
    if (own[0] == 1 && own[1] != host_.OwnIpb()) throw Failed{nullptr};
    memcpy(last_map_, map, kStatusMapSize);
    // The sender does not list this node as up although a link to it is held, so the link is
    // dropped and the next step requests a new one at once.
    if (own[0] != 1 && s.connected) {
      if (s.header) {
        FrameHeader header = *s.header;
        host_.Links().L_Disc_Req(&header, &s.link);
      }
      s.link = nullptr;
      Unconnect(sender, true);
      FreeHeader(sender);
      host_.LinkGone(sender);
    }
    if (!s.connected && !Outstanding(s)) Connect(sender, sender_ipb);
    for (int node = 1; node < kNcsNodes; ++node) {
      if (node == kOwnNode || node == sender) continue;
      NcsNode& n = nodes_[node];
      uint8_t status = map[(node - 1) * 2], ipb = map[(node - 1) * 2 + 1];
      bool up = status == 1;
      if (!n.connected) {
        if (up && !Outstanding(n) && ipb < kIpbCount) Connect((uint8_t)node, ipb);
      } else if (!up) {
        // Each map that shows a connected node down adds one; the fourth in a run sends a single
        // test. A map showing it up on its own segment starts the count again.
        if (++n.silence >= 4 && !n.test_sent) Test((uint8_t)node);
      } else if (ipb != n.ipb && ipb < kIpbCount) {
        if (n.header) {
          FrameHeader header = *n.header;
          host_.Links().L_Disc_Req(&header, &n.link);
        }
        n.link = nullptr;
        // Runs while n.ipb is still the old segment, whose count it takes down.
        Unconnect((uint8_t)node, true);
        host_.LinkGone((uint8_t)node);
        Connect((uint8_t)node, ipb);
      } else {
        n.silence = 0;
        n.test_sent = false;
      }
    }
    map_received_ = true;
  } catch (const Failed& failed) {
    // The null text marks an ignored map: no failure is raised, and the sender still counts as
    // heard.
    if (failed.what) host_.Fail(failed.what);
  }
  Heard(sender, true);
}

void NCMH::ConnectInd(uint8_t node, uint8_t ipb) {
  Heard(node, true);
  try {
    Accept(node, ipb);
  } catch (const Failed& failed) {
    host_.Fail(failed.what);
  }
}

void NCMH::Accept(uint8_t node, uint8_t ipb) {
  NcsNode& n = nodes_[node];
  if (!n.connected) {
    if (Outstanding(n)) {
      if (n.request_ipb != ipb) Refuse(node, ipb);  // else the links cross
      return;
    }
    FreeHeader(node);
    n.header = new FrameHeader(NodeHeader(ipb, node, host_.OwnIpb()));
    uint8_t result = host_.Links().L_Con_Rsp(n.header, &n.link);
    if (result != 0) {
      FreeHeader(node);
      if (result != 3 && result != 7) throw Failed{"L_Con_Rsp"};
      return;
    }
  } else if (n.ipb == ipb) {
    // The node restarted its side of the link.
    Unconnect(node, true);
    n.link = nullptr;
    host_.LinkGone(node);
    uint8_t result = n.header ? host_.Links().L_Con_Rsp(n.header, &n.link) : 3;
    if (result != 0) {
      if (result != 3 && result != 7) throw Failed{"L_Con_Rsp RecConInd"};
      return;
    }
  } else {
    Refuse(node, ipb);
    if (!n.test_sent) {
      LogMessage(NcsMsg, "NCS SENDING Test 2", node);
      Test(node);
      n.silence = 1;
    }
    return;
  }
  // A restarted link gave its count back above, so a segment count of 2 goes to 1 and returns to 2
  // here.
  Connected(node, ipb);
}

void NCMH::Connected(uint8_t node, uint8_t ipb) {
  NcsNode& n = nodes_[node];
  n.ipb = ipb;
  n.connected = true;
  ++segments_[ipb];
  n.silence = 0;
  n.test_sent = false;
}

void NCMH::ConnectCfm(uint8_t node, uint8_t ipb) {
  NcsNode& n = nodes_[node];
  if (!n.connected && n.connecting && n.request_ipb == ipb) {
    n.connecting = false;
    Connected(node, ipb);
  }
  Heard(node, true);
}

void NCMH::DisconnectInd(uint8_t node, uint8_t ipb) {
  NcsNode& n = nodes_[node];
  if (n.connected) {
    Unconnect(node, true);
    n.link = nullptr;
    FreeHeader(node);
    host_.LinkGone(node);
  } else {
    if (n.connecting && n.request_ipb == ipb) {
      n.connecting = false;
      if (!n.resetting) {
        n.link = nullptr;
        FreeHeader(node);
      }
    }
    if (n.resetting && n.request_ipb == ipb) {
      n.resetting = false;
      n.link = nullptr;
      FreeHeader(node);
      host_.LinkGone(node);
    }
  }
  Forget(node);
}

void NCMH::ResetLocalInd(uint8_t node, uint8_t ipb) {
  NcsNode& n = nodes_[node];
  try {
    if (!n.connected) {
      Refuse(node, ipb);
    } else if (n.ipb == ipb) {
      n.frmr_received = false;
      Unconnect(node, true);
      uint8_t result = n.header ? host_.Links().L_Reset_Req(n.header) : 3;
      // On 0 the node keeps its header and waits for ResetCfm, which counts the segment again; a
      // missing header is treated as result 3.
      if (result == 0) {
        n.resetting = true;
        n.request_ipb = ipb;
      } else {
        FreeHeader(node);
        if (result != 3 && result != 7) throw Failed{"L_Reset_Req RecResetLInd"};
      }
    }
  } catch (const Failed& failed) {
    host_.Fail(failed.what);
  }
  Forget(node);
}

void NCMH::ResetRemoteInd(uint8_t node, uint8_t ipb) {
  NcsNode& n = nodes_[node];
  if (!n.connected) {
    Refuse(node, ipb);
  } else if (n.ipb == ipb) {
    n.frmr_sent = false;
    // The link survives a remote reset, so the segment count stays; only the flags and the
    // unfinished message go, and connected is set again below.
    Unconnect(node, false);
    if (n.header) host_.Links().L_Reset_Rsp(n.header);
    n.connected = true;
    n.silence = 0;
    n.test_sent = false;
  }
  Forget(node);
}

void NCMH::ResetCfm(uint8_t node, uint8_t ipb) {
  NcsNode& n = nodes_[node];
  if (!n.connected && n.resetting && n.request_ipb == ipb) {
    n.resetting = false;
    Connected(node, ipb);
  }
  Forget(node);
}

void NCMH::FrmrReceived(uint8_t node) {
  if (nodes_[node].connected) nodes_[node].frmr_received = true;
}

void NCMH::FrmrSent(uint8_t node) {
  if (nodes_[node].connected) nodes_[node].frmr_sent = true;
}
