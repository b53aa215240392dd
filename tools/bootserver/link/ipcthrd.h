// The link between the image tool and the boot server: a table of clients,
// three named events with a 12-byte data block each and one mutex, shared
// by name between the two programs. The image tool is the monitor, the boot
// server a client.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <functional>

#include "sysutils.h"

// Errors of the table and the mappings.
class EIPCError : public Exception {
 public:
  explicit EIPCError(const AnsiString& message) : Exception(message) {}
};

#pragma pack(push, 1)
struct ClientDirectoryEntry {
  int32_t id;
  char name[59];
  char path[256];
  char node;  // 'A', 'B' or '-'
  int16_t spg;
  int32_t left;
  int32_t top;
};
struct IpcEventBlock {
  int32_t id;
  uint8_t kind;
  uint8_t data[7];
};
#pragma pack(pop)
static_assert(sizeof(ClientDirectoryEntry) == 330, "entry layout");
static_assert(sizeof(IpcEventBlock) == 12, "event block layout");

enum TEventKind {
  evMonitorAttach,
  evMonitorDetach,
  evMonitorSignal,
  evMonitorExit,
  evClientStart,
  evClientStop,
  evClientAttach,
  evClientDetach,
  evClientSwitch,
  evClientSignal,
  evClientExit,
};

// Commands of the monitor (data byte 0 of evMonitorSignal).
enum LinkCommand { lcActivate = 2, lcDeactivate = 3, lcExit = 4, lcShow = 12, lcMinimize = 13 };
// Reports of the boot server (data byte 0 of evClientSignal).
enum LinkReport {
  lrBoot = 5,
  lrMount = 6,
  lrStopping = 7,
  lrStarted = 8,
  lrExit = 9,
  lrNodes = 10,
  lrNoNode = 11,
};

// A report's 7 data bytes: code, 16-bit value, 32-bit value.
struct LinkData {
  uint8_t bytes[7];
};
LinkData MakeLinkData(uint8_t code, int16_t value16 = 0, int32_t value32 = 0);
int16_t LinkValue16(const LinkData& data);
int32_t LinkValue32(const LinkData& data);

extern const char kClientDirName[];
extern const char kClientDirMutexName[];
extern const char kMonitorEventName[];
extern const char kClientEventName[];
extern const char kConnEventName[];

class THandledObject {
 public:
  THandledObject() = default;
  virtual ~THandledObject();
  THandledObject(const THandledObject&) = delete;
  THandledObject& operator=(const THandledObject&) = delete;
  HANDLE Handle() const { return handle_; }

 protected:
  HANDLE handle_ = nullptr;
};

// Named event, created or opened.
class TEvent : public THandledObject {
 public:
  TEvent(const char* name, bool manualReset, bool initial = false);
  void Set() { SetEvent(handle_); }
  void Reset() { ResetEvent(handle_); }
};

class TMutex : public THandledObject {
 public:
  explicit TMutex(const char* name);
  bool Get(DWORD timeout) { return WaitForSingleObject(handle_, timeout) == WAIT_OBJECT_0; }
  void Release() { ReleaseMutex(handle_); }
};

// A named mapping of the paging file, mapped for writing.
class TSharedMem : public THandledObject {
 public:
  TSharedMem(const char* name, DWORD size);
  ~TSharedMem() override;
  void* Buffer() const { return view_; }
  DWORD Size() const { return size_; }
  const AnsiString& Name() const { return name_; }

 private:
  AnsiString name_;
  DWORD size_;
  void* view_ = nullptr;
};

class TIPCThread;

// A named event with its "<name>.Data" block. With a guard, a writer waits
// until the reader has taken the block before it writes the next one, so
// that two clients signalling at once do not overwrite each other.
class TIPCEvent : public TEvent {
 public:
  TIPCEvent(TIPCThread* owner, bool manualReset, const char* name, bool guarded = false);
  ~TIPCEvent() override;
  int32_t Id() const { return id_; }
  void SetId(int32_t id) { id_ = id; }
  IpcEventBlock* Block() const { return (IpcEventBlock*)data_.Buffer(); }
  void Signal(TEventKind kind) { Signal(kind, id_, nullptr); }
  void Signal(TEventKind kind, int32_t id) { Signal(kind, id, nullptr); }
  void Signal(TEventKind kind, int32_t id, const uint8_t* data);
  // The block as it stands; frees it for the next writer when guarded.
  IpcEventBlock Take();
  // A block of exactly that id and kind signalled within the time-out.
  bool WaitFor(DWORD timeout, int32_t id, TEventKind kind, IpcEventBlock* got = nullptr);
  TIPCThread* Owner() const { return owner_; }

 private:
  TIPCThread* owner_;
  int32_t id_ = 0;
  TSharedMem data_;
  HANDLE free_ = nullptr;  // the guard: signalled while the block may be written
};

// The table of clients ("PCU_CLIENT_DIR").
class TClientDirectory {
 public:
  explicit TClientDirectory(int maxClients = 6);
  int MaxClients() const { return max_; }
  int Count() const { return *count_; }
  // The new count; -1 when the mutex is not had within 2000 ms.
  int AddClient(int32_t id, const char* name);
  bool RemoveClient(int32_t id);
  int FindClient(int32_t id) const;  // 1-based, -1 when absent
  ClientDirectoryEntry GetClientInfo(int index) const;
  bool GetActivation(int32_t id, AnsiString& path, char& node, int16_t& spg) const;
  void SetActivation(int32_t id, const AnsiString& path, char node, int16_t spg);
  bool GetPosition(int32_t id, int32_t& left, int32_t& top) const;
  void SetPosition(int32_t id, int32_t left, int32_t top);
  int32_t LastClientId() const;
  int32_t MonitorId() const { return *monitor_; }
  void SetMonitorId(int32_t id) { *monitor_ = id; }

 private:
  int max_;
  TMutex mutex_;
  TSharedMem map_;
  volatile int32_t* monitor_;
  volatile int32_t* count_;
  ClientDirectoryEntry* entries_;
};

// The link thread of either side: created inactive; state 0 inactive, 1
// active and not attached, 2 attached.
class TIPCThread {
 public:
  TIPCThread(int32_t id, const char* name);
  virtual ~TIPCThread();
  TIPCThread(const TIPCThread&) = delete;
  TIPCThread& operator=(const TIPCThread&) = delete;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  int32_t Id() const { return id_; }
  const AnsiString& Name() const { return name_; }
  int State() const { return state_; }
  TClientDirectory& Directory() { return directory_; }
  bool Running() const;

 protected:
  virtual void Execute() = 0;
  void StartThread();
  // Waits up to 2000 ms for the thread to end, then ends it by force.
  void EndThread();

  int32_t id_;
  AnsiString name_;
  TIPCEvent monitorEvent_;
  TIPCEvent clientEvent_;
  TIPCEvent connEvent_;
  TClientDirectory directory_;
  volatile LONG state_ = 0;

 private:
  static DWORD WINAPI Run(LPVOID self);
  HANDLE thread_ = nullptr;
};

// The boot server's side.
class TIPCClient : public TIPCThread {
 public:
  explicit TIPCClient(const char* name, int32_t id = (int32_t)GetCurrentProcessId());
  ~TIPCClient() override;
  void Activate() override;
  void Deactivate() override;
  void ConnectToMonitor();
  void DisconnectFromMonitor(bool wait);
  void SignalMonitor(const LinkData& data);
  bool GetActivation(AnsiString& path, char& node, int16_t& spg) const {
    return directory_.GetActivation(id_, path, node, spg);
  }
  bool GetPosition(int32_t& left, int32_t& top) const { return directory_.GetPosition(id_, left, top); }

  std::function<void(const LinkData&)> OnSignal;
  std::function<void(bool)> OnConnect;

 protected:
  void Execute() override;

 private:
  TIPCEvent* volatile current_;
};

// The image tool's side.
class TIPCMonitor : public TIPCThread {
 public:
  explicit TIPCMonitor(int32_t id, const char* name = "Diskmate4");
  ~TIPCMonitor() override;
  void Activate() override;
  void Deactivate() override;
  void ConnectToClient(int32_t id);
  void DisconnectFromClient(bool wait);
  void SignalClient(uint8_t code);
  void SetActivation(const AnsiString& path, char node, int16_t spg) {
    directory_.SetActivation(attached_, path, node, spg);
  }
  void SetPosition(int32_t left, int32_t top) { directory_.SetPosition(attached_, left, top); }
  int32_t ClientId() const { return attached_; }

  bool AutoConnect = true;
  std::function<void(const LinkData&)> OnSignal;
  std::function<void(bool)> OnConnect;
  std::function<void()> OnDirectoryUpdate;

 protected:
  void Execute() override;

 private:
  volatile int32_t attached_ = 0;
};
