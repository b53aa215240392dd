// The NCS of the process: its own identity and up flag, the node table, the
// send path (ncssend.cpp), the SAP 4 indication handler with reassembly and
// the port table (ncsrecv.cpp), and the transport handler NTH that brings
// it up on the station and reacts when the station goes (nth.cpp).
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "llclink.h"
#include "llcqueue.h"
#include "llcstation.h"
#include "ncmh.h"
#include "ncs.h"
#include "ncspool.h"
#include "ncssignal.h"

// The LLC parts NCS runs on: the manager's in the program, a test's own.
struct NcsLlc {
  llcStation& station;
  llcConnection& links;
  llcQueues& queues;
};

// The transport handler's states.
enum NthState {
  kNthIdle = 0, kNthIpb = 1, kNthEnabling = 2, kNthEnableReq = 3, kNthEnabled = 4, kNthRegReq = 5,
  kNthRegistered = 6, kNthUp = 7, kNthUnregistering = 8, kNthDisabling = 9
};

class Ncs : public NcmhHost, public NcsSignalSender {
 public:
  // wait: how the connection manager's report loop waits (null: on its
  // event).
  Ncs(const NcsLlc& llc, NCSStatus_c& status, NcmhWait* wait = nullptr);
  ~Ncs();
  Ncs(const Ncs&) = delete;
  Ncs& operator=(const Ncs&) = delete;
  // The NCS of the process, or null.
  static Ncs* Current() { return current_; }

  // Starts the NTH thread; it brings NCS up and follows the station.
  void Start();
  bool Up() const { return up_; }
  int State() const { return state_; }
  uint8_t OwnIpb() override { return own_ipb_; }
  int MaxPacket() const { return max_packet_; }

  // Sending (ncssend.cpp).
  uint8_t Send(uint8_t tag, uint8_t destination_port, uint8_t source_port, uint32_t length, uint8_t*& data,
               uint8_t address[8], uint8_t node);
  uint8_t SendPiece(uint8_t node, uint8_t kind, uint8_t number, uint32_t length, uint8_t*& data) override;
  // The back-off before the k-th retry of a packet, in ms.
  static int BackOff(int k) { return 10 * k + 40; }

  // Ports (ncsrecv.cpp).
  uint8_t ReservePort(TNCSReceiver* receiver, int port, bool return_flag);
  uint8_t ReleasePort(TNCSReceiver* receiver);
  const NcsPort& Port(int port) const { return ports_[port]; }
  NcsSignals& Signals() { return signals_; }

  // The SAP 4 handler of the process's NCS.
  static void Sap4Handler(uint8_t code, void* address, void* data, int32_t offset, int32_t count);
  void Indication(uint8_t code, void* address, void* data, int32_t offset, int32_t count);

  // Send completion for the node: count frames acknowledged; whether the
  // node is usable.
  bool Completion(uint8_t node, int count);

  NcsPool& Pool() { return pool_; }
  NCMH* Manager() { return manager_.get(); }
  NcsNode& Node(uint8_t node) { return nodes_[node]; }
  LLCStatisticsRecord* Statistics();

  // NcmhHost.
  llcConnection& Links() override { return llc_.links; }
  llcStation& Station() override { return llc_.station; }
  void Fail(const char* what) override;
  void FreeUnfinished(uint8_t node) override;
  void LinkGone(uint8_t node) override;

  // The NTH's step for one station indication, on its thread.
  void StationIndicationIn(int32_t kind, const StationIndication& payload);

 private:
  struct Reassembly {
    uint32_t total, missing;
    uint8_t* write;
    uint8_t* buffer;
    uint8_t address[8];
  };
  struct SendFailed {
    const char* what;
  };
  static DWORD WINAPI Run(LPVOID self);
  void ClearTables();
  void BringUp();
  void GoDown();
  void Unregister();
  void NewIpb();
  void Unregistered();

  // ncssend.cpp
  uint8_t SendMessage(uint8_t node, const NcsDescriptor& d, uint8_t*& data, const uint8_t address[8]);
  uint8_t SendToNode(uint8_t node, const NcsDescriptor& d, uint8_t*& data, const uint8_t address[8]);
  uint8_t SendGlobal(const NcsDescriptor& d, uint8_t*& data, const uint8_t address[8]);
  void DataFrame(uint8_t node, int kind, const uint8_t* head, int head_length, const uint8_t* data, int length);
  void GlobalFrame(const FrameHeader& base, uint8_t ipb, const uint8_t* head, int head_length, const uint8_t* data, int length);
  void FinishRecord(PacketRecord* r);

  // ncsrecv.cpp
  void DataPacket(bool global, uint8_t node, uint8_t ipb, const uint8_t* info, int length);
  void Deliver(bool global, uint8_t node, Reassembly& r);
  void MarkHeard(uint8_t node);
  bool CheckUnicast(const LlcUserAddress& a, uint8_t& node, uint8_t& ipb);
  bool CheckGroup(const uint8_t* frame, uint8_t& node, uint8_t& ipb);
  int StoredLength(int32_t offset);

  static Ncs* current_;
  NcsLlc llc_;
  NCSStatus_c& status_;
  NcmhWait* wait_;
  std::atomic<bool> up_{false};
  std::atomic<int> state_{kNthIdle};
  std::atomic<bool> restart_{false};
  std::atomic<bool> stop_{false};
  uint8_t own_ipb_ = 0;
  uint8_t own_mac_[6] = {};
  uint8_t own_group_[6] = {};
  int max_packet_ = kMaxInfo;
  std::unique_ptr<FrameHeader> global_header_;
  NcsNode nodes_[kNcsNodes];
  NcsPool pool_;
  NcsPort ports_[kNcsPorts] = {};
  CRITICAL_SECTION ports_lock_;
  Reassembly destination_[kNcsNodes] = {};
  Reassembly global_[kNcsNodes] = {};
  uint8_t header_copy_[kStartHeader] = {};
  NcsSignals signals_;
  std::unique_ptr<NCMH> manager_;
  CRITICAL_SECTION manager_lock_;
  // One message at a time per node and one global message at a time: a
  // node reassembles one message per table, so packets of two must not mix.
  CRITICAL_SECTION node_send_[kNcsNodes];
  CRITICAL_SECTION global_send_;
  HANDLE thread_ = nullptr;
};
