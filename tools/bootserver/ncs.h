// NCS, the node messaging layer on the LLC's SAP 4: node addressing, the
// packet headers, the port table and the receiver bases the services derive
// from, and the exported calls of unit ncsbasic. The parts live in
// ncspool.h (packet records and sent lists), ncmh.h (connection manager),
// ncssignal.h (job signals) and ncscore.h (the whole, with its transport
// handler NTH).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "llcframe.h"
#include "llcstation.h"

const uint8_t kOwnNode = 127;
const uint8_t kGlobalNode = 255;
const uint8_t kNcsSap = 4;
const int kNcsNodes = 254;  // 1..253 used
const int kIpbCount = 64;
const int kNcsPorts = 128;
const uint8_t kSignalPort = 127;
const uint8_t kPcSignalPort = 97;
const int kStatusMapSize = 506;
// The largest message a node may announce in a Start: a remote disk
// request or a signal piece is far smaller, and a damaged length field must
// not take the process's memory.
const uint32_t kMaxReceivedMessage = 1u << 20;

// Byte 0 of the packet headers.
enum {
  kPktStart = 0x00, kPktEnd = 0x01, kPktContinue = 0x02, kPktComplete = 0x03, kPktGlobal = 0x20,
  kPktStatusMap = 0x30
};
const int kCompleteHeader = 10, kStartHeader = 14, kMapHeader = 6;

// Results of the sends.
enum { kNcsSent = 0, kNcsFailed = 2, kNcsNotConnected = 4 };

void NodeMac(uint8_t mac[6], uint8_t ipb, uint8_t node);
void GroupMac(uint8_t mac[6], uint8_t ipb);
// The 16-byte header of a node's link: the node's NodeMac on ipb, the own
// NodeMac, SAPs 4 and 4.
FrameHeader NodeHeader(uint8_t ipb, uint8_t node, uint8_t own_ipb);
inline uint32_t GetBig32(const uint8_t* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
inline void PutBig32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}

// Message buffers handed between the services and NCS.
inline uint8_t* NcsAlloc(uint32_t size) { return (uint8_t*)malloc(size ? size : 1); }
inline void NcsFree(void* buffer) { free(buffer); }

// The message descriptor kept with each packet record.
struct NcsDescriptor {
  uint8_t tag;
  uint8_t destination_port;
  uint8_t source_port;
  uint32_t length;
  bool return_flag;
};

// A thread of a service; the derived class starts it once it is built.
class NcsThread {
 public:
  virtual ~NcsThread();
  virtual void Execute() = 0;
  bool Start(int priority = THREAD_PRIORITY_ABOVE_NORMAL);
  void WaitFor();
  bool Running() const { return thread_ != nullptr; }

 private:
  static DWORD WINAPI Run(LPVOID self);
  HANDLE thread_ = nullptr;
};

// The boot loader's base: a port's receiver.
class TNCSReceiver : public NcsThread {
 public:
  // The data belongs to the receiver from the call on. On the LLC manager
  // thread: copy or queue it and return.
  virtual void Receive(uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t* data,
                       uint8_t own_node, uint8_t sending_node) = 0;
  virtual void BufferReturned(uint8_t tag, uint8_t port, uint32_t length, uint8_t* data, int32_t zero) = 0;
  int port = -1;
};

// A signal's addressing as the services see it.
struct NcsSignalDescription {
  uint32_t identity;
  uint32_t source_instance;  // 31 bits
  int8_t source_local;
  uint32_t destination_instance;  // 31 bits
  int8_t destination_local;
  uint8_t extra;
};

// The remote disk receiver's base: a signal receiver.
class SPSignReceiver : public NcsThread {
 public:
  // The job block (inline data, 32-bit N, N pointer and length pairs) and
  // the buffers belong to the receiver from the call on.
  virtual void Signal(uint8_t* block, uint32_t inline_length, const NcsSignalDescription& description) = 0;
  uint32_t key = 0;
  int slot = 0;
};

// The port table.
enum PortType { kPortFree = 0, kPortReserved = 1, kPortApplication = 2, kPortPcSignal = 3 };
struct NcsPort {
  TNCSReceiver* receiver;
  uint8_t type;
  bool return_flag;
};

class NCMH;
// The status object: the main window sets the callback and its owner before
// NCS comes up.
typedef void (*NcsStatusCallback)(void* owner, NCMH* manager, uint8_t node1, uint8_t node2);
class NCSStatus_c {
 public:
  NcsStatusCallback callback = nullptr;
  void* owner = nullptr;
};

class PacketFatal;
class CloseNetworkView;

// Unit ncsbasic: the calls the services make, on the NCS of the process.
uint8_t NCS_Send(uint8_t tag, uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t*& data,
                 uint8_t address[8], uint8_t node);
uint8_t NCS_SendOwn(uint8_t tag, uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t*& data,
                    uint8_t node);
uint8_t NCS_ReservePort(TNCSReceiver* receiver, int port, bool return_flag);
uint8_t NCS_ReleasePort(TNCSReceiver* receiver);
uint8_t NCS_SendNvxOsJob(uint8_t* block, uint32_t inline_length, const NcsSignalDescription& description);
bool NCS_RegisterSignalReceiver(SPSignReceiver* receiver, uint32_t key);
void NCS_UnregisterSignalReceiver(SPSignReceiver* receiver);
// The LLC's counters; the caller frees the copy.
LLCStatisticsRecord* NCS_GetStatistics();
// Starts the LLC manager, the status object and the transport handler; the
// status object, or null when the LLC could not start (EAbort passes on).
NCSStatus_c* NCS_Start(PacketFatal& fatal, CloseNetworkView& close);
