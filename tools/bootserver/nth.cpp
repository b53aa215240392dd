// The NCS transport handler NTH: brings NCS up on the station (segment,
// enable, group address, SAP 4, connection manager), follows the station's
// indications for the life of the server so that NCS comes back on a new
// segment, and the exported calls of unit ncsbasic.
#include <string.h>

#include "llc.h"
#include "logadm.h"
#include "ncscore.h"

// The exported calls find NCS through this pointer and report failure while it is null.
Ncs* Ncs::current_ = nullptr;

// The segment is byte 1 and the node byte 2: segment 3, node 7 gives 40 03 07 00 00 00.
void NodeMac(uint8_t mac[6], uint8_t ipb, uint8_t node) {
  const uint8_t m[6] = {0x40, ipb, node, 0, 0, 0};
  memcpy(mac, m, 6);
}

// Byte 1 is again the segment, which lets GlobalFrame change the segment by writing that one byte.
void GroupMac(uint8_t mac[6], uint8_t ipb) {
  const uint8_t m[6] = {0xC1, ipb, 0xFF, 0, 0, 0};
  memcpy(mac, m, 6);
}

FrameHeader NodeHeader(uint8_t ipb, uint8_t node, uint8_t own_ipb) {
  FrameHeader h = {};
  NodeMac(h.destination, ipb, node);
  NodeMac(h.source, own_ipb, kOwnNode);
  h.dsap = h.ssap = kNcsSap;
  return h;
}

// Waits for Execute to return but does not ask it to stop, so it blocks until something else has
// ended the thread's work.
NcsThread::~NcsThread() { WaitFor(); }

bool NcsThread::Start(int priority) {
  if (thread_) return true;
  // Created suspended so that the priority is set before Execute runs its first line.
  thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
  if (!thread_) return false;
  SetThreadPriority(thread_, priority);
  ResumeThread(thread_);
  return true;
}

void NcsThread::WaitFor() {
  if (!thread_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  // A null handle makes a second wait return at once and lets Start create a new thread.
  thread_ = nullptr;
}

DWORD WINAPI NcsThread::Run(LPVOID self) {
  ((NcsThread*)self)->Execute();
  return 0;
}

// The object becomes current only after its locks exist. Nothing is asked of the station before
// Start.
Ncs::Ncs(const NcsLlc& llc, NCSStatus_c& status, NcmhWait* wait)
    : llc_(llc), status_(status), wait_(wait), signals_(*this) {
  InitializeCriticalSection(&ports_lock_);
  InitializeCriticalSection(&manager_lock_);
  InitializeCriticalSection(&global_send_);
  for (auto& lock : node_send_) InitializeCriticalSection(&lock);
  current_ = this;
}

// The thread is ended first, so that no indication can bring NCS up again during the teardown. The
// locks are deleted last, after the manager and the tables that are used under them.
Ncs::~Ncs() {
  stop_ = true;
  if (thread_) {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  up_ = false;
  {
    NcsLocked hold(&manager_lock_);
    manager_.reset();
  }
  if (current_ == this) current_ = nullptr;
  ClearTables();
  for (auto& lock : node_send_) DeleteCriticalSection(&lock);
  DeleteCriticalSection(&global_send_);
  DeleteCriticalSection(&manager_lock_);
  DeleteCriticalSection(&ports_lock_);
}

// Frees all ports, so a port must be reserved after this call, not before it. A second call does
// nothing while the thread's handle is held.
void Ncs::Start() {
  if (thread_) return;
  own_ipb_ = 0;
  up_ = false;
  state_ = kNthIdle;
  {
    NcsLocked hold(&ports_lock_);
    for (auto& p : ports_) p = NcsPort{nullptr, kPortFree, false};
  }
  ClearTables();
  thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
  if (!thread_) return;
  SetThreadPriority(thread_, THREAD_PRIORITY_ABOVE_NORMAL);
  ResumeThread(thread_);
}

DWORD WINAPI Ncs::Run(LPVOID self) {
  Ncs* ncs = (Ncs*)self;
  LogMessage(SystemMsg, "Starting NTH thread", 0);
  // The state is set before the request, as the confirmation is accepted only in this state.
  ncs->state_ = kNthIpb;
  ncs->llc_.station.ML_Ipb_Req();
  while (!ncs->stop_ && !ncs->llc_.queues.Stopping()) {
    StationIndication payload;
    // The wait is limited so that the loop looks at stop_ even when no indication comes; a kind of
    // 0 means that there was none.
    int32_t kind = ncs->llc_.queues.WaitIndication(payload, 100);
    if (kind) ncs->StationIndicationIn(kind, payload);
  }
  return 0;
}

// Resets every node from 1 up, freeing half-received messages, pending records and unfinished
// signals. It takes none of this class's locks itself.
void Ncs::ClearTables() {
  for (int node = 1; node < kNcsNodes; ++node) {
    NcsNode& n = nodes_[node];
    n.connected = false;
    delete n.header;
    n.header = nullptr;
    n.link = nullptr;
    n.connecting = n.resetting = n.test_sent = n.frmr_received = n.frmr_sent = false;
    n.silence = 0;
    n.watchdog = 0;
    NcsFree(destination_[node].buffer);
    NcsFree(global_[node].buffer);
    destination_[node] = Reassembly{};
    global_[node] = Reassembly{};
  }
  pool_.Reset();
  signals_.Clear();
}

// Each confirmation is accepted only in the state its request left behind, so a late or repeated
// one is ignored. The way up is kNthIpb, kNthEnableReq, kNthEnabled, kNthRegReq, kNthRegistered,
// kNthUp.
void Ncs::StationIndicationIn(int32_t kind, const StationIndication& payload) {
  int state = state_;
  switch (kind) {
    case kIpbCfm:
      if (state != kNthIpb) return;
      // The remainder keeps the segment within 0 to kIpbCount - 1, the range that SendGlobal walks
      // through.
      own_ipb_ = payload.ipb_index % kIpbCount;
      NodeMac(own_mac_, own_ipb_, kOwnNode);
      state_ = kNthEnableReq;
      llc_.station.ML_Enable_Req(own_mac_);
      return;
    case kEnableCfm:
      if (state != kNthEnableReq) return;
      if (payload.result != 0) {
        LogMessage(SystemMsg, "NCS ML_Enable_Cfm refused", payload.result);
        // Nothing here tries again after a refusal; the state waits for another event.
        state_ = kNthIdle;
        return;
      }
      state_ = kNthEnabled;
      GroupMac(own_group_, own_ipb_);
      llc_.station.ML_SetGroupMac(own_group_);
      state_ = kNthRegReq;
      llc_.station.ML_Reg_Req(kNcsSap, Sap4Handler, (void*)10);
      return;
    case kRegCfm:
      if (state != kNthRegReq) return;
      if (payload.result != 0) {
        LogMessage(SystemMsg, "NCS ML_Reg_Cfm refused", payload.result);
        state_ = kNthEnabled;
        return;
      }
      // Must be known before BringUp lets senders in, because every message is cut to this size.
      max_packet_ = payload.max_size;
      state_ = kNthRegistered;
      BringUp();
      return;
    case kDisablCfm:
      if (state == kNthIdle || state == kNthEnabled || state == kNthUp) return;
      state_ = kNthIdle;
      // The exchange takes the request and clears it in one step, so one new segment causes one
      // restart.
      if (restart_.exchange(false)) {
        state_ = kNthIpb;
        llc_.station.ML_Ipb_Req();
      }
      return;
  }
}

// Builds everything a sender needs and sets up_ last. Header and manager are put in place under
// one lock, so SendGlobal finds both or neither.
void Ncs::BringUp() {
  ClearTables();
  GroupMac(own_group_, own_ipb_);
  NodeMac(own_mac_, own_ipb_, kOwnNode);
  FrameHeader* global = new FrameHeader();
  // Segment 0 is only a start value here; GlobalFrame writes the real one into its copy.
  GroupMac(global->destination, 0);
  memcpy(global->source, own_mac_, 6);
  global->dsap = global->ssap = kNcsSap;
  NcsLocked hold(&manager_lock_);
  global_header_.reset(global);
  manager_.reset(new NCMH(*this, nodes_, status_, wait_));
  state_ = kNthUp;
  up_ = true;
  LogMessage(SystemMsg, "NCS up on segment", own_ipb_);
}

// The manager is stopped before it is deleted. Afterwards SendGlobal finds neither header nor
// manager and returns kNcsFailed.
void Ncs::GoDown() {
  NcsLocked hold(&manager_lock_);
  global_header_.reset();
  if (manager_) manager_->Stop();
  manager_.reset();
}

// Only closes the send path: state_, the manager and the tables stay as they are.
void Ncs::Fail(const char* what) {
  up_ = false;
  LogMessage(SystemMsg, AnsiString("NCS LLC error ") + what, 0);
}

// Only starts the step down; Unregistered decides what follows, and needs the state set here to
// tell a requested unregistration from an unexpected one.
void Ncs::Unregister() {
  state_ = kNthUnregistering;
  llc_.station.L_Unreg_Req(kNcsSap);
  GoDown();
}

// From kNthUp the way to the new segment is to unregister, disable and ask for the segment again.
// The restart_ flag carries this intent across the confirmations, so it is set before the first
// request. In states other than kNthUp and kNthEnabled only sending is stopped.
void Ncs::NewIpb() {
  up_ = false;
  int state = state_;
  if (state == kNthEnabled) {
    state_ = kNthDisabling;
    llc_.station.ML_Disabl_Req();
  } else if (state == kNthUp) {
    restart_ = true;
    Unregister();
  }
}

// After a requested unregistration the station is either disabled for the restart or left enabled.
// If the registration was lost without a request, NCS goes down and begins again with the segment.
void Ncs::Unregistered() {
  up_ = false;
  if (state_ == kNthUnregistering) {
    if (restart_) {
      state_ = kNthDisabling;
      llc_.station.ML_Disabl_Req();
    } else {
      state_ = kNthEnabled;
    }
    return;
  }
  GoDown();
  state_ = kNthIpb;
  llc_.station.ML_Ipb_Req();
}

// The record is a new copy that belongs to the caller.
LLCStatisticsRecord* Ncs::Statistics() { return new LLCStatisticsRecord(llc_.station.L_Stat_Req()); }

uint8_t NCS_Send(uint8_t tag, uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t*& data,
                 uint8_t address[8], uint8_t node) {
  Ncs* ncs = Ncs::Current();
  return ncs ? ncs->Send(tag, destination_port, source_port, length, data, address, node) : kNcsFailed;
}

uint8_t NCS_SendOwn(uint8_t tag, uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t*& data,
                    uint8_t node) {
  // The own address bytes stay zero except for the two port bytes that Send fills in.
  uint8_t address[8] = {};
  return NCS_Send(tag, destination_port, source_port, length, data, address, node);
}

uint8_t NCS_ReservePort(TNCSReceiver* receiver, int port, bool return_flag) {
  Ncs* ncs = Ncs::Current();
  return ncs ? ncs->ReservePort(receiver, port, return_flag) : 2;
}

uint8_t NCS_ReleasePort(TNCSReceiver* receiver) {
  Ncs* ncs = Ncs::Current();
  return ncs ? ncs->ReleasePort(receiver) : 2;
}

uint8_t NCS_SendNvxOsJob(uint8_t* block, uint32_t inline_length, const NcsSignalDescription& description) {
  Ncs* ncs = Ncs::Current();
  return ncs ? ncs->Signals().Send(block, inline_length, description) : kNcsFailed;
}

bool NCS_RegisterSignalReceiver(SPSignReceiver* receiver, uint32_t key) {
  Ncs* ncs = Ncs::Current();
  if (!ncs || !receiver || !key) return false;
  // Signals are sent from this port too, and Send refuses a source port that is not reserved.
  ncs->ReservePort(nullptr, kSignalPort, false);  // already reserved is fine
  return ncs->Signals().Register(receiver, key);
}

void NCS_UnregisterSignalReceiver(SPSignReceiver* receiver) {
  if (Ncs* ncs = Ncs::Current()) ncs->Signals().Unregister(receiver);
}

LLCStatisticsRecord* NCS_GetStatistics() {
  Ncs* ncs = Ncs::Current();
  return ncs ? ncs->Statistics() : nullptr;
}

// The first call builds everything, and later calls return the same status and ignore their
// arguments. The statics are tested without a lock, so the first call must be over before another
// thread calls.
NCSStatus_c* NCS_Start(PacketFatal& fatal, CloseNetworkView& close) {
  // One NCS for the life of the program; the LLC closes through its
  // terminate procedure.
  static llcManager* manager = nullptr;
  static NCSStatus_c* status = nullptr;
  if (status) return status;
  manager = new llcManager(fatal, close);
  status = new NCSStatus_c();
  // The pointer is not kept here; the constructor makes the object reachable through Ncs::Current.
  Ncs* ncs = new Ncs(NcsLlc{manager->Station(), manager->Links(), manager->Queues()}, *status);
  ncs->Start();
  return status;
}
