// The channel's command queue: the lines that wait for the prompt, each
// with the send flags it was given.
#pragma once

#include <string>
#include <vector>

#include "channelstate.h"

class TCommandQueue {
 public:
  struct Entry {
    std::string text;
    unsigned flags = 0;
  };

  // 0 when the queue is full.
  int Add(const std::string& text, unsigned flags);
  // A confirmation goes with the last queued line; 0 when none is queued.
  int ConfirmLast();
  // The first line out of the queue; 0 when it is empty.
  int Pop(Entry& entry);
  void Clear();
  int Count() const { return count; }
  int IsFull() const { return count >= TChannelState::QueueSize; }
  const char* Text(int i) const { return i >= 0 && i < count ? entries[i].text.c_str() : nullptr; }
  unsigned Flags(int i) const { return i >= 0 && i < count ? entries[i].flags : 0; }
  // Keeps the entries whose indexes are given, in that order, and those
  // queued after the first 'seen' entries.
  void Keep(const std::vector<int>& keep, int seen);

 private:
  Entry entries[TChannelState::QueueSize];
  int count = 0;
};
