// A plug-in's records of the host's channel slots: after the plug-in's own
// records (Own of them, from element 0), one per slot, as many as the
// host's free value 5 tells at init.
#pragma once

#include "plkit.h"

template <class Record, int Own = 0>
class TChannelSlots {
 public:
  // At init: the records, value-initialised.
  void Make() {
    count = QvGetFreeValue(5);
    if (count < 0) count = 0;
    records = new Record[Own + count]();
  }
  // At done: every record, the plug-in's own first, handed to the close,
  // then all freed.
  template <class Close>
  void Free(Close close) {
    for (int n = 0; records && n < Own + count; ++n) close(records[n]);
    delete[] records;
    records = nullptr;
    count = 0;
  }
  bool Made() const { return records != nullptr; }
  // Channel n's record (n from 1), or null outside the slots.
  Record* Of(int channel) const {
    if (!records || channel < 1 || channel > count) return nullptr;
    return &records[Own + channel - 1];
  }
  // The plug-in's own record n.
  Record& OwnRecord(int n = 0) { return records[n]; }

 private:
  Record* records = nullptr;
  int count = 0;
};
