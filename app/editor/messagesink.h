// The message records the program adds to the message window as user
// items, and what a channel tells the message window of its transmissions.
#pragma once

enum {
  MsgSelect = 1,      // select the new item
  MsgNoFollow = 2,    // do not follow the end of the list
  MsgOpenWindow = 4,  // open the message window first
  MsgKindError = 0x100
};

// A user item as the frame adds it (TQuiskWin::AddMessage): from a
// plug-in's message, a refused or dropped plug-in, or a file error. Nine
// words, the channel number last.
#pragma pack(push, 4)
struct TMessageItem {
  const char* file;  // the source window's file name, or null
  unsigned flags;    // MsgSelect, MsgNoFollow, MsgOpenWindow; the icon kind in bits 8-11
  int number;        // kept with the item (a source line)
  const char* title;
  const char* text;
  const char* cause;  // may be null
  unsigned reserved[2];
  int channel;  // the source window's channel, 0 without one
};
#pragma pack(pop)
static_assert(sizeof(TMessageItem) == 36, "message item record");

// A channel's events for the message window. The channel's host gives the
// message window's; without a frame nothing is recorded.
class TMessageSink {
 public:
  virtual ~TMessageSink() {}
  // A level of a transmission started (1), stopped (2), failed (4) or
  // skipped lines (8); 16 and 32 set the last error's excepted mark on and
  // off.
  virtual void TransmitItem(int code, int depth, int line, const char* file) {}
  // The pause of an error ended: its item is no longer the current one.
  virtual void ClearErrorItem() {}
  // The output log was opened at that position.
  virtual void OutputLogOpened(const char* name, long position) {}
  // An error reply carried this fault code ("FAULT CODE n"): the channel's
  // open error item tells it.
  virtual void FaultCodeFound(const char* text) {}
};
