// The station as the host of its type 2 links.
#pragma once

#include "llclink.h"
#include "llcstation.h"

// The station as the links' host. The handler runs later on the manager
// thread, after the link may have been freed (indication 6): the address
// it is given is a copy, valid until 256 more indications.
class StationLinkHost : public LinkHost {
 public:
  explicit StationLinkHost(llcStation& station) : station_(station) {}
  bool Enabled() override { return station_.State() == kStationEnabled; }
  const uint8_t* OwnMac() override { return station_.OwnMac(); }
  bool SapRegistered(uint8_t sap) override { return station_.Registered(sap); }
  void Indicate(uint8_t sap, uint8_t code, const LlcUserAddress& address, const uint8_t* data, int32_t offset,
                int32_t count) override {
    LlcUserAddress* copy = &addresses_[next_++ % 256];
    *copy = address;
    station_.Indicate(sap, code, copy, (void*)data, offset, count);
  }

 private:
  llcStation& station_;
  LlcUserAddress addresses_[256];
  unsigned next_ = 0;
};
