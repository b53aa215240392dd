// The link state machine's steps, shared by the requests (llclink.cpp) and
// the received frames and timer expiries (llclinkrx.cpp). Every step runs
// with the LLC lock held.
#pragma once

#include "llclink.h"

// What a received frame says, read once.
struct LinkFrame {
  const uint8_t* bytes;
  int32_t offset;    // in the receive block
  int length_field;  // host order
  int code;          // FrameCode: control, P/F (0x100), response (0x1000)
  uint8_t control[2];
  bool command, pf;
  uint8_t ns, nr;
  int Control() const { return code & 0xFF; }
  bool Is(int control, bool response, bool bit) const {
    return code == (control | (bit ? 0x100 : 0) | (response ? 0x1000 : 0));
  }
};

struct LinkMachine {
  llcConnection& c;

  static bool DataState(int state) { return state >= kLinkNormal && state <= kLinkAwaitReject; }

  LinkStation* Lookup(const uint8_t* local, const uint8_t* remote, uint8_t local_sap, uint8_t remote_sap);
  LinkStation* Create(const uint8_t* local, const uint8_t* remote, uint8_t local_sap, uint8_t remote_sap);
  void Free(LinkStation* l);
  bool Alive(LinkStation* l) const { return c.live_.count(l) != 0; }
  void NoteState(LinkStation* l);
  void Indicate(LinkStation* l, uint8_t code, const uint8_t* data = nullptr, int32_t offset = 0,
                int32_t count = 0);
  // Indication 1 for an accepted I frame.
  void IndicateData(LinkStation* l, const LinkFrame& f, int count);

  // Frames of the link. An S frame carries V(R); false when the ring stayed
  // full ("SendFail 1").
  bool Send(const FrameHeader& header, bool response, uint8_t control, const uint8_t* rest, int rest_length);
  bool SendS(LinkStation* l, uint8_t control, bool response, bool pf);
  bool SendU(LinkStation* l, uint8_t control, bool response, bool pf, const uint8_t* info = nullptr,
             int info_length = 0);
  // A U response to a frame of no link, from its header turned round.
  void Reply(const LinkFrame& f, uint8_t control, bool pf);
  void SendFrmr(LinkStation* l, bool f);

  void ResetVariables(LinkStation* l);
  void StopAll(LinkStation* l) { c.timers_.StopLinkTimers(l->timers, true); }
  void StopOthers(LinkStation* l) { c.timers_.StopLinkTimers(l->timers, false); }
  void StartAck(LinkStation* l) { c.timers_.Start(kAckTimMs, l->timers.ack); }
  void ClearBusy(LinkStation* l);
  void SetBusy(LinkStation* l);
  void ClearP(LinkStation* l);
  void StartPoll(LinkStation* l);
  void Retransmit(LinkStation* l, bool first_f);
  void FrmrProcedure(LinkStation* l, const LinkFrame& f, uint8_t flags);
  void EnterResetWait(LinkStation* l, bool frmr_received);

  bool NrValid(LinkStation* l, uint8_t nr) const;
  // An N(R) outside V(A)..V(S): "BexlInvNr" and the FRMR procedure with Z.
  bool RejectNr(LinkStation* l, const LinkFrame& f);
  int Acknowledge(LinkStation* l, uint8_t nr, bool indicate);
  void Accept(LinkStation* l, const LinkFrame& f, int count);

  // Received frames (llclinkrx.cpp).
  void Receive(const LinkFrame& f, const uint8_t* local, const uint8_t* remote, uint8_t local_sap,
               uint8_t remote_sap);
  void OnLink(LinkStation* l, const LinkFrame& f);
  void NoLink(const LinkFrame& f, const uint8_t* local, const uint8_t* remote, uint8_t local_sap,
              uint8_t remote_sap);
  void IFrame(LinkStation* l, const LinkFrame& f);
  void InSequence(LinkStation* l, const LinkFrame& f);
  void OutOfSequence(LinkStation* l, const LinkFrame& f);
  void SFrame(LinkStation* l, const LinkFrame& f);
  void UFrame(LinkStation* l, const LinkFrame& f);
  void OtherState(LinkStation* l, const LinkFrame& f);
  void Expire(LinkStation* l, int which);
};
