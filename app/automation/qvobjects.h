// The automation server's objects: the main object a client creates, the
// channel objects it asks for, and the fan-out that takes the program's and
// the channels' events to their clients' sinks.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "automationevents.h"
#include "automationframe.h"
#include "comlayer.h"
#include "qvauto.h"

class TIOWin;
class TQvChannel;
class TQvMain;
class TChannelAutomation;

// Event mask bits of the clients' sinks.
enum {
  QV_EV_INIT = 1,
  QV_EV_PORT = 2,
  QV_EV_LOGIN = 4,
  QV_EV_LOGOUT = 8,
  QV_EV_WINDOW = 16,
  QV_EV_ACTIVE = 32,
  QV_EV_LOCK = 64,
  QV_EV_TRANSMIT = 128,
  QV_EV_LINE = 256,
  QV_EV_PRINTOUT = 512,
  QV_EV_DATA = 1024,
  QV_EV_SEND = 2048,
};

// The program's automation: the frame's table of main objects and the
// main-object events. One per program; the frame binds itself to it.
class TQvServer : public TAutomationEvents {
 public:
  enum { Slots = 5 };
  TQvServer();
  ~TQvServer() override;

  // The frame the objects act on (null: none) and the scheduler's entry.
  void SetFrame(TAutomationFrame* frame);
  TAutomationFrame& Frame() { return frame ? *frame : noFrame; }
  void SetScheduler(TScheduledTransmissions* entry) { scheduler = entry; }
  TScheduledTransmissions& Scheduler() { return scheduler ? *scheduler : noScheduler; }
  void SetDocuments(TDocumentRequests* link) { documents = link; }
  TDocumentRequests& Documents() { return documents ? *documents : noDocuments; }
  // The server new main objects belong to.
  static TQvServer& Current();

  // The main-object table: the slot taken (0 to 4), -1 when full.
  int RegisterMainObject(TQvMain* object);
  void UnregisterMainObject(TQvMain* object);
  TQvMain* MainObject(int slot) const { return slot >= 0 && slot < Slots ? mains[slot] : nullptr; }
  void FireMainEvents(int code);
  void RefreshStatus(int rebuild) { Frame().RefreshAutomationStatus(rebuild); }

  // The channel's automation, made with its host.
  TAutomationEvents* NewChannelEvents(int number) override;
  // The channel window's own automation, null when it has none.
  static TChannelAutomation* Of(TIOWin* win);

  void Notify(int code, int channel, WPARAM wParam) override;
  void DropMainSinks() override;
  int AttachedObjects(TIOWin* win) override;

 private:
  TAutomationFrame* frame = nullptr;
  TAutomationFrame noFrame;
  TScheduledTransmissions* scheduler = nullptr;
  TScheduledTransmissions noScheduler;
  TDocumentRequests* documents = nullptr;
  TDocumentRequests noDocuments;
  TQvMain* mains[Slots] = {};
};

// One channel window's table of channel objects and the events it hands
// them.
class TChannelAutomation : public TAutomationEvents {
 public:
  enum { Slots = 5 };
  TChannelAutomation(TQvServer& server, int number) : server(server), number(number) {}
  ~TChannelAutomation() override;

  void SetWindow(TIOWin* window) override { win = window; }
  TIOWin* Window() const { return win; }
  TQvServer& Server() { return server; }
  // A free slot for the object: 0 when none.
  int Attach(TQvChannel* object);
  void Remove(TQvChannel* object);
  TQvChannel* Object(int slot) const { return slot >= 0 && slot < Slots ? objects[slot] : nullptr; }
  int Count() const;
  int LockingMode() const;
  int MaxClients() const;

  // What the channel's window and engine tell.
  void DetachChannelObjects() override;
  void ConnectStateChanged() override;
  int AllowClose() override;
  void CommandSent(const char* line) override;
  void LineReceived(const char* line) override;
  void SendingIdle() override;
  void QueueState(int empty) override;
  void ConnectionEvent(int portState) override;
  void LoginEvent(int code, const char* text) override;
  void InitialisationComplete() override;
  void LockChanged(int locked) override;
  int BuffersHaveRoom(int n) override;
  void FeedReaders(const char* data, int n, int stream) override;
  void WindowSized(unsigned type) override;
  void WindowActivated(int active) override;
  // A printout is complete: event 100 with the reply's flags and fault
  // code, then the window clears the printout.
  void ReplyStatus(unsigned replyMark) override;
  int AttachedObjects(TIOWin*) override { return Count(); }
  // Transmission codes 20 to 23 of the plug-in notifications.
  void TransmissionEvent(int code, const char* file);
  // The close query: asking (decided 0), then closing (decided 1).
  int QueryClose(int decided);
  // Every attached object; the answer of the last.
  int Fire(int event, int mask, const char* text);

 private:
  TQvServer& server;
  int number;
  TIOWin* win = nullptr;
  TQvChannel* objects[Slots] = {};
};

// What the channel object and the DDE server's channel commands share: an
// X-modem transfer of a file (expanded to a full path) started on the
// channel, -1 when the channel offers none; the traffic template of a name
// in the channel-file folder loaded. 1 when done.
int StartClientXModem(TIOWin* win, const char* name, int send);
int LoadClientTemplate(TIOWin* win, const char* name);

class TQvMain : public TDispatchObject<IQvMain> {
 public:
  explicit TQvMain(TQvServer& server);
  ~TQvMain() override;

  const std::string& ClientName() const { return clientName; }
  int HasSink() const { return sink != nullptr; }
  int EventMask() const { return eventMask; }
  int Slot() const { return slot; }
  void Deliver(int event, int mask, const char* text);
  void DropSink();

  HRESULT STDMETHODCALLTYPE GetVersion(int* version) override;
  HRESULT STDMETHODCALLTYPE SetClientName(BSTR name) override;
  HRESULT STDMETHODCALLTYPE ShowStatusLine(BSTR text, int timeout) override;
  HRESULT STDMETHODCALLTYPE KeepOpen() override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Show() override;
  HRESULT STDMETHODCALLTYPE Activate() override;
  HRESULT STDMETHODCALLTYPE Minimize() override;
  HRESULT STDMETHODCALLTYPE Maximize() override;
  HRESULT STDMETHODCALLTYPE Restore() override;
  HRESULT STDMETHODCALLTYPE EnumPlugin(int i, BSTR* name, int* version, BSTR* copyright, BSTR* file) override;
  HRESULT STDMETHODCALLTYPE PluginExecute(BSTR cmd, BSTR param) override;
  HRESULT STDMETHODCALLTYPE PluginRequest(BSTR cmd, BSTR* data) override;
  HRESULT STDMETHODCALLTYPE OpenFile(BSTR file, int* number) override;
  HRESULT STDMETHODCALLTYPE ListChannels(SAFEARRAY** chnl) override;
  HRESULT STDMETHODCALLTYPE GetCurrentChannel(int* number) override;
  HRESULT STDMETHODCALLTYPE GetChannelPointer(int number, IQvChannel** chnl) override;
  HRESULT STDMETHODCALLTYPE OpenChannelFile(BSTR file, int flags, int* number) override;
  HRESULT STDMETHODCALLTYPE OpenChannelParam(BSTR param, int flags, int* number) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pIQvEvent, int mask) override;
  HRESULT STDMETHODCALLTYPE Unadvise() override;
  HRESULT STDMETHODCALLTYPE SetEventMask(int mask) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(BSTR guid, int serial, int maxsize, SAFEARRAY** data) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(BSTR guid, int serial, SAFEARRAY* data) override;

 private:
  int Gone() const;
  HWND MainWindow() const;
  HRESULT ShowMain(int how);
  TQvServer& server;
  int slot = -1;
  std::string clientName;
  IUnknown* sink = nullptr;
  int eventMask = 0;
};

class TQvChannel : public TDispatchObject<IQvChannel> {
 public:
  enum { MinBuffer = 256, MaxBuffer = 0x4000 };
  enum { FilterNul = 0x1, FilterCr = 0x2, FilterLf = 0x4, FilterControls = 0x8, FilterTranslated = 0x10,
         FilterCrToLf = 0x20, FilterHold = 0x40 };
  explicit TQvChannel(TQvServer& server);
  ~TQvChannel() override;

  // Taken into the window's table: the window, its number and the client's
  // name; a lock when the channel is always locked.
  void AttachTo(TChannelAutomation& owner, const std::string& name);
  // The window goes: event 13, the sink goes, the object is detached.
  void Detach();
  // Delivers an event; the answer (1 yes, 0 no).
  int Deliver(int event, int mask, const char* text);
  int Room(int n);
  void Append(const char* data, int n, int stream);
  // The channel's locking mode changed: give back or take the client lock.
  void FollowLockingMode(int mode);
  // Event 100: the printout methods answer while it is delivered.
  void DeliverPrintout(int flags, int faultCode);
  // The busy word's bit of a waiting command queue.
  void SetQueueBusy(int on) { busy = on ? busy | 0x4 : busy & ~0x4; }
  int CloseRefused() const { return closeRefused; }
  void SetCloseRefused() { closeRefused = 1; }

  // What the status page shows.
  const std::string& ClientName() const { return clientName; }
  int HasSink() const { return sink != nullptr; }
  int EventMask() const { return eventMask; }
  int BufferSize() const { return bufferSize; }
  int Filter() const { return filter; }
  int HideRequests() const { return hideRequests; }
  int HoldsLock() const { return lock; }
  int Number() const { return number; }
  int Fill() const { return fill; }
  int Busy() const { return busy; }

  HRESULT STDMETHODCALLTYPE GetInfo(int* number, BSTR* name, BSTR* file, BSTR* config) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE Activate() override;
  HRESULT STDMETHODCALLTYPE Minimize() override;
  HRESULT STDMETHODCALLTYPE Maximize() override;
  HRESULT STDMETHODCALLTYPE Restore() override;
  HRESULT STDMETHODCALLTYPE SetProperty(BSTR property, BSTR value) override;
  HRESULT STDMETHODCALLTYPE PortOpen(BSTR config, BSTR* result) override;
  HRESULT STDMETHODCALLTYPE PortClose() override;
  HRESULT STDMETHODCALLTYPE GetPortStatus(int* status) override;
  HRESULT STDMETHODCALLTYPE GetBusyStatus(int* status) override;
  HRESULT STDMETHODCALLTYPE SetReadBuffer(int size, int filter) override;
  HRESULT STDMETHODCALLTYPE Read(int maxsize, SAFEARRAY** data, int* avail) override;
  HRESULT STDMETHODCALLTYPE Write(SAFEARRAY* data) override;
  HRESULT STDMETHODCALLTYPE GetPrintoutArray(int* flags, int* faultcode, BSTR* cmd, SAFEARRAY** printout) override;
  HRESULT STDMETHODCALLTYPE GetPrintoutBuffer(int* flags, int* faultcode, BSTR* cmd, BSTR* printout) override;
  HRESULT STDMETHODCALLTYPE HideReceivedData(VARIANT_BOOL hide) override;
  HRESULT STDMETHODCALLTYPE LockChannel(VARIANT_BOOL lock) override;
  HRESULT STDMETHODCALLTYPE TerminalConnect(BSTR username, BSTR password) override;
  HRESULT STDMETHODCALLTYPE TerminalReconnect() override;
  HRESULT STDMETHODCALLTYPE TerminalRelease() override;
  HRESULT STDMETHODCALLTYPE TerminalBreak() override;
  HRESULT STDMETHODCALLTYPE GetTrafficSettings(int* waitconnect, int* traffic) override;
  HRESULT STDMETHODCALLTYPE SetTrafficSettings(int mask, int waitconnect, int traffic) override;
  HRESULT STDMETHODCALLTYPE SendCommand(BSTR command, VARIANT_BOOL autoconnect) override;
  HRESULT STDMETHODCALLTYPE Transmit(BSTR file, int line) override;
  HRESULT STDMETHODCALLTYPE ScheduleTransmit(BSTR file, int year, int month, int day, int hour, int min, int repeat,
                                             int period, BSTR every) override;
  HRESULT STDMETHODCALLTYPE XModemSend(BSTR file) override;
  HRESULT STDMETHODCALLTYPE XModemReceive(BSTR file) override;
  HRESULT STDMETHODCALLTYPE OutputLog(int action, BSTR file) override;
  HRESULT STDMETHODCALLTYPE Template(BSTR file) override;
  HRESULT STDMETHODCALLTYPE FindDoc(BSTR book, BSTR keyword, int faultcode, BSTR category) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* pIQvEvent, int mask) override;
  HRESULT STDMETHODCALLTYPE Unadvise() override;
  HRESULT STDMETHODCALLTYPE SetEventMask(int mask) override;
  HRESULT STDMETHODCALLTYPE GetPrivateData(BSTR guid, int serial, int maxsize, SAFEARRAY** data) override;
  HRESULT STDMETHODCALLTYPE SetPrivateData(BSTR guid, int serial, SAFEARRAY* data) override;

 private:
  int Detached() const;
  int Connected() const;
  void UpdateBusy(int event);
  void SetLock(int on);
  // The client's process has gone: what it held on the channel is given
  // back at once.
  void DropClient();
  HRESULT ShowChannel(int how);
  HRESULT XModem(BSTR file, int send);
  // The printout methods' common part: the arguments, the state, the
  // printout's lines without the blank ones around them.
  HRESULT PrintoutLines(int* flags, int* faultcode, BSTR* cmd, std::vector<std::string>& lines);

  TQvServer& server;
  TChannelAutomation* owner = nullptr;
  TIOWin* win = nullptr;
  int number = 0;
  int closeOnRelease = 0;
  BYTE* buffer = nullptr;
  int bufferSize = 0;
  int fill = 0;
  int filter = 0;
  BYTE keep[256] = {};
  int stream = 0;
  int overflowReported = 0;
  int newDataReported = 0;
  int hideRequests = 0;
  std::string clientName;
  int lock = 0;
  IUnknown* sink = nullptr;
  int eventMask = 0;
  int busy = 0;
  int closeRefused = 0;
  int printoutFlags = 0;
  int printoutFault = 0;
  int inPrintout = 0;
};
