// Inside cmdcore: the printout sinks. Each sink collects the current
// printout in a buffer of its own: 1 MB of address space, committed page by
// page, holding NUL-terminated lines, the header line first and the end line
// "## end of printout" last. `TSinkExt` is a client's sink; `TSinkLog` the
// simple interface's result sink.
#pragma once

#include <windows.h>

#include "cmdcore.h"

class TChannel;

enum { SINK_HEADER_SIZE = 256, MML_MAX_SINKS = 4 };

class TSink {
 public:
  explicit TSink(TChannel* channel);
  virtual ~TSink();

  virtual DWORD UserValue();
  virtual void StartPrintout(const char* header, int spontaneous);
  // 1 when a printout was open and is now complete.
  virtual int EndPrintout();
  // `length` is the raw chunk's length for type 7.
  virtual void Line(const char* text, int type, int complete, int length);
  virtual DWORD CanReceive();
  virtual void Event(int code);

  bool Complete() const { return (flags & MML_PF_COMPLETE) != 0; }
  // Complete, or cut off by the connection's end: nothing more will come.
  bool Finished() const { return Complete() || cut; }
  bool WasCut() const { return cut; }
  // The connection ended before the printout did (or before it began): it
  // ends with its end line but without the complete flag, error 16.
  void Cut();
  void AddFlags(DWORD more) { flags |= more; }
  void SetFaultCode(int code);
  // The client takes the buffer: the sink keeps writing nowhere into it.
  void HandOver();
  // The client freed the buffer this sink may still be filling: forget it.
  void Detach();
  // Makes the buffer walkable as it stands: the first page committed and,
  // when the printout has not ended, an end line behind the stored lines
  // (not counted in them), so a client handed it unfinished stops there.
  bool EndLineBehind();

  // Held while a sink's notification runs: a sink that the client removes
  // from inside its own notification is deleted when the notification ends.
  void Enter() { ++depth; }
  // False when the sink was deleted.
  bool Leave();
  bool Busy() const { return depth != 0; }
  void Doom() { doomed = true; }

  TChannel* channel;
  DWORD error;
  char* buffer;
  DWORD committed;
  DWORD used;
  DWORD lines;
  bool open;
  bool ownsBuffer;
  char header[SINK_HEADER_SIZE];
  DWORD flags;
  DWORD savedFlags;
  int faultCode;

 protected:
  // The result sink keeps filling the buffer a client fetched before the
  // reply began, so that the client's later fetches return that buffer.
  bool fillsHandedBuffer;

 private:
  TSink(const TSink&) = delete;
  TSink& operator=(const TSink&) = delete;
  bool Reserve();
  void Release();
  // Stores one line, keeping room for the end line behind it.
  // textLength: the text's length when known, or -1.
  bool Store(const char* text, bool endLine = false, int textLength = -1);
  void StoreHeaderLineFirst();
  void TrimTrailingBlankLines();

  int depth;
  bool doomed;
  // The printout reached 1 MB: it stops there, later lines are dropped.
  bool full;
  bool cut;
};

class TSinkLog : public TSink {
 public:
  TSinkLog(TChannel* channel, DWORD commandNumber);
  DWORD commandNumber;
};

class TSinkExt : public TSink {
 public:
  TSinkExt(TChannel* channel, const MmlSinkRecord& record);
  DWORD UserValue() override;
  int EndPrintout() override;
  void Line(const char* text, int type, int complete, int length) override;
  DWORD CanReceive() override;
  void Event(int code) override;

  DWORD userValue;
  MMLSINKPROC callback;
  HWND window;
  UINT message;

 private:
  DWORD Notify(DWORD code, SinkCallbackRecord* record);
  void FillRecord(SinkCallbackRecord* record);
};

// A channel's sinks: up to four of the clients' and the simple interface's
// result sink, and the fan-out of the received printouts to them. A sink a
// client removes from inside its own notification is deleted when the
// notification returns.
class TSinkSet {
 public:
  explicit TSinkSet(TChannel* channel);
  ~TSinkSet() { DeleteAll(); }

  // Every sink's SWP_CANRECEIVE answer is non-zero.
  bool AllCanReceive();
  // The result sink when pending (then no longer pending), then every sink,
  // start a printout.
  void Start(const char* header, int spontaneous);
  // Start would change something: the result sink is pending or a sink has
  // no printout open. Every ordinary line asks, within a printout.
  bool AnyToStart() const {
    if (resultPending) return true;
    for (TSink* sink : slots)
      if (sink && !sink->open) return true;
    return false;
  }
  // The result sink or a sink has a printout open.
  bool AnyOpen() const {
    if (result && result->open) return true;
    for (TSink* sink : slots)
      if (sink && sink->open) return true;
    return false;
  }
  // The result sink (no longer pending) ends its printout, its error becomes
  // the channel's and a waiter of kind 2 is woken; then every sink ends.
  // With `portClosed` a reply that was pending or open is cut instead.
  void End(bool portClosed = false);
  // A received line (or, type 7, a raw chunk of `length` bytes).
  void Line(const char* text, int type, int complete, int length);
  // Printout flags and fault codes go to every sink with an open printout.
  void AddFlags(DWORD flags);
  void FaultCode(int code);
  // A notification to every client sink (code with a null record).
  void Event(int code);
  // The four sinks and the result sink.
  void DeleteAll();

  // The clients' sinks, by slot.
  bool Full() const;
  // The slot the sink took.
  int Add(TSink* sink);
  // -1 for a handle that is no sink of this channel.
  int SlotOf(HMMLSINK handle) const;
  TSink* At(int slot) const { return slots[slot]; }
  void Remove(int slot);

  // A fresh result sink for the simple interface's command, pending until
  // the reply starts; returns its error (2 when it could not be made).
  DWORD NewResult(DWORD commandNumber);
  TSinkLog* Result() const { return result; }
  bool ResultPending() const { return resultPending; }

  // The client freed `buffer`: no sink writes into it any more.
  void DetachBuffer(char* buffer);

 private:
  TSinkSet(const TSinkSet&) = delete;
  TSinkSet& operator=(const TSinkSet&) = delete;
  static void DeleteOrDoom(TSink* sink);

  TChannel* channel;
  TSink* slots[MML_MAX_SINKS];
  TSinkLog* result;
  bool resultPending;
};

// The printout buffers handed to clients (taken from a sink or fetched as a
// reply), by channel: only these may be freed through the module.
void MmlRecordHandedBuffer(HCHANNEL channel, char* buffer);
bool MmlIsHandedBuffer(HCHANNEL channel, char* buffer);
// Releases a handed buffer and forgets it; false when it is not one.
bool MmlFreeHandedBuffer(HCHANNEL channel, char* buffer);
// Under the channel lock: the client frees `buffer`; no sink of the channel
// may write into it or hand it out again. Error 3 when it is not a buffer
// the client holds.
bool MmlFreeClientBuffer(TChannel* channel, char* buffer);
