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

// A user item as the frame adds it (TQuiskWin::AddMessage): from a
// plug-in's message, a refused or dropped plug-in, or a file error. Nine
// words, the channel number last.
#pragma pack(push, 4)
struct TMessageItem {
  const char* file;  // the source window's file name, or null
  unsigned flags;    // MsgSelect, MsgNoFollow, MsgOpenWindow; the kind in bits 8-11
  int number;        // kept with the item (a source line)
  const char* title;
  const char* text;
  const char* cause;  // may be null
  unsigned reserved[2];
  int channel;  // the source window's channel, 0 without one
};
#pragma pack(pop)
static_assert(sizeof(TMessageItem) == 36, "message item record");

class TMessageSink {
 public:
  virtual ~TMessageSink() {}
  // The message window opens first for MsgOpenWindow; the add's result, 0
  // when there is no message window.
  virtual int AddItem(const TMessageItem& item) { return 0; }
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
