// The messages the program adds to the message window as user items. The
// message window's own list and its options are there; adding a message
// (and opening the window for it) comes later, and until then the trace
// keeps what would have been said.
#pragma once

enum {
  MsgSelect = 1,      // select the new item
  MsgNoFollow = 2,    // do not follow the end of the list
  MsgOpenWindow = 4,  // open the message window first
  MsgKindError = 0x100
};

class TMessageSink {
 public:
  virtual ~TMessageSink() {}
  virtual void AddMessage(unsigned flags, const char* title, const char* text, const char* cause) {}
  // A record of a type of the message window's list.
  virtual void Add(int type, const char* title, const char* text) {}
  // The system settings changed: the message window redraws.
  virtual void Refresh() {}
  // ---- a channel's
  // A level of a transmission started (1), stopped (2), failed (4) or
  // skipped lines (8).
  virtual void TransmitItem(int code, int depth, int line, const char* file) {}
  // The pause of an error ended: its item is no longer the current one.
  virtual void ClearErrorItem() {}
  // The output log was opened at that position.
  virtual void OutputLogOpened(const char* name, long position) {}
};
