// What a channel hands to the message window: the items of its
// transmissions, the error item and the output log. The message window's
// items come later: until then the base is the program's answer, which
// keeps no item.
#pragma once

class TMessageSink {
 public:
  virtual ~TMessageSink() {}

  // A level of a transmission started (1), stopped (2), failed (4) or
  // skipped lines (8).
  virtual void TransmitItem(int code, int depth, int line, const char* file) {}
  // The pause of an error ended: its item is no longer the current one.
  virtual void ClearErrorItem() {}
  // The output log was opened at that position.
  virtual void OutputLogOpened(const char* name, long position) {}
};
