// qvshare.prt: a channel that the running terminal program already holds,
// reached through its automation server. The bytes move through the
// terminal's channel object; its events come to a small sink of ours.
#pragma once

#include <windows.h>

#include <string>

#include "prtbase.h"
#include "qvauto.h"

namespace qvshare {

// {F520DD42-97E4-11D1-B9CB-00A0C930D913}, index 0: the sharing options.
extern const GUID kSharedChannelSettings;

#pragma pack(push, 4)
struct SharedChannelRecord {
  DWORD channelNumber;  // the terminal's channel; 0: its active channel
  DWORD minimize;       // minimise the terminal while shared
  DWORD hide;           // hide received data in the terminal
  DWORD lock;           // lock the terminal's channel
};
#pragma pack(pop)
static_assert(sizeof(SharedChannelRecord) == 16, "shared channel record is 16 bytes");

// Error codes besides the system's and the automation's.
enum { QS_ERR_NOT_RUNNING = 1, QS_ERR_NOT_OPEN = 2 };
// The terminal's events for this client's read buffer.
enum { QV_EVENT_NEW_DATA = 110, QV_EVENT_HALF_FULL = 111, QV_EVENT_OVERFLOW = 112 };

// The terminal's frame window class: without one no terminal runs.
extern const char kMainWindowClass[];
extern const char kDriverName[];

// The sink of the terminal's channel events. Starts at count 0 and deletes
// itself at its last release; it does not hold the channel interface, which
// would keep the terminal's channel object alive through the sink.
class TQvEvent : public IQvEvent {
 public:
  TQvEvent(IQvChannel* channel, const bool* inCall) : count(0), channel(channel), inCall(inCall) {}
  // The channel is about to be released: later events find none.
  void Detach() {
    channel = 0;
    inCall = 0;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Notify(int event, BSTR text) override;

 private:
  virtual ~TQvEvent() {}
  LONG count;
  IQvChannel* channel;
  // Set while our own read or write call is out: the owner's reading must
  // not run again inside it.
  const bool* inCall;
};

class TChannel : public TBaseChannel {
 public:
  TChannel();
  ~TChannel() override;

  int Error(int* severity, char* text, int length) override;
  int Init(CommChannelRecord* record) override;
  int Shutdown(CommChannelRecord* record) override;
  int Open(const char* text) override;
  int OpenAsynchronous(const char* text) override;
  int Close(int force) override;
  int ConfigInfo(char* text, int length) override;
  int Read(void* buffer, int length) override;
  int Write(const void* data, int length) override;

  // Reaches the terminal's automation server; false (LastError set) when
  // no terminal runs or the server cannot be reached.
  bool Connect();
  bool Attached() const { return channel != 0; }
  void SaveSettings();

  // The page's changes while attached.
  void ApplyHide(bool on);
  void ApplyLock(bool on);

  // The record's four values.
  DWORD channelNumber;
  DWORD minimize;
  DWORD hide;
  DWORD lock;
  IQvMain* main;
  IQvChannel* channel;
  bool hideApplied;
  bool lockApplied;

 private:
  // A failed call whose result says the server has gone: the interfaces
  // are dropped, so that the next open reaches a new server.
  bool ServerGone(HRESULT result);
  // Takes back (on false) or makes (on true) our request of the hide or
  // lock kind; applied says whether the terminal has it.
  void ApplyRequest(HRESULT (STDMETHODCALLTYPE IQvChannel::*call)(VARIANT_BOOL), bool& applied, bool on);
  void ReleaseChannel();
  void ReleaseAll();
  bool comStarted;
  bool inCall;
  TQvEvent* sink;
};

void AddSharedChannelPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage);

// Text conversions with the system's ANSI code page.
BSTR AnsiToBstr(const char* text);
std::string BstrToAnsi(BSTR text);

}  // namespace qvshare
