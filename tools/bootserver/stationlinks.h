// What the station hands to its connection component (the type 2 links):
// the frames of links it receives, and the end of a SAP's links when the
// SAP is unregistered.
#pragma once

#include <cstdint>

class LlcLinks {
 public:
  virtual ~LlcLinks() {}
  // An I frame, or an S or U frame the connectionless service did not take
  // (SABME, UA, DISC, DM, FRMR, RR, RNR, REJ and any other), to a
  // registered SAP. On the receive thread with the LLC lock held. frame is
  // the receive-ring copy, its length field in host order; length its
  // stored length; offset its place in the receive block. The station has
  // counted it (counters 4 and 6 for an I frame, 5 and 11 for S and U).
  virtual void Frame(uint8_t* frame, int length, int offset) = 0;
  // Every link whose local MAC is own and local SAP is sap gets its DM
  // response (with F when it owes one) and is freed. LLC lock held.
  virtual void Unregister(const uint8_t own[6], uint8_t sap) = 0;
};

// Until the links exist: their frames are dropped, and a SAP has none.
class NullLlcLinks : public LlcLinks {
 public:
  void Frame(uint8_t*, int, int) override {}
  void Unregister(const uint8_t*, uint8_t) override {}
};
