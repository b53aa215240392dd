// The link's named objects, its table and its two link threads.
#include "ipcthrd.h"

#include <stdio.h>
#include <string.h>

#include "sysabort.h"

// The monitor and its clients find each other through these names alone, so a change here has to
// reach both programs. Each event name also yields the names of its data block and, for a guarded
// event, of its free event.
const char kClientDirName[] = "PCU_CLIENT_DIR";
const char kClientDirMutexName[] = "PCU_CLIENT_DIR_MTX";
const char kMonitorEventName[] = "PCU_MONITOR_EV";
const char kClientEventName[] = "PCU_CLIENT_EV";
const char kConnEventName[] = "PCU_CONN_EV";

namespace {

const DWORD kLinkWait = 2000;

// Gives "PCU_MONITOR_EV.Data" for the format "%s.Data" and the monitor event's name.
AnsiString Named(const char* format, const char* name) {
  char text[MAX_PATH];
  snprintf(text, sizeof text, format, name);
  return text;
}

}  // namespace

// Byte 0 holds the code, bytes 1 and 2 the short value, bytes 3 to 6 the long one. Neither value
// is aligned, hence the copying here and in the two readers. The values 1, 2, 3 give the bytes 1,
// 2, 0, 3, 0, 0, 0 on Windows.
LinkData MakeLinkData(uint8_t code, int16_t value16, int32_t value32) {
  LinkData data = {};
  data.bytes[0] = code;
  memcpy(data.bytes + 1, &value16, 2);
  memcpy(data.bytes + 3, &value32, 4);
  return data;
}

int16_t LinkValue16(const LinkData& data) {
  int16_t value;
  memcpy(&value, data.bytes + 1, 2);
  return value;
}

int32_t LinkValue32(const LinkData& data) {
  int32_t value;
  memcpy(&value, data.bytes + 3, 4);
  return value;
}

THandledObject::~THandledObject() {
  if (handle_) CloseHandle(handle_);
}

// When the name exists already, Windows opens that event and ignores the reset mode and initial
// state given here.
TEvent::TEvent(const char* name, bool manualReset, bool initial) {
  handle_ = CreateEventA(nullptr, manualReset, initial, name);
}

TMutex::TMutex(const char* name) { handle_ = CreateMutexA(nullptr, FALSE, name); }

// Memory backed by the paging file and shared by name. The first program to create it finds it
// zeroed, which reads as no monitor and no clients; later ones see the same contents. A null view
// stands for either step failing.
TSharedMem::TSharedMem(const char* name, DWORD size) : name_(name), size_(size) {
  handle_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name);
  if (handle_) view_ = MapViewOfFile(handle_, FILE_MAP_WRITE, 0, 0, size);
  if (!view_) throw EIPCError(Named("Error creating shared memory %s", name) + " (" + IntToStr(GetLastError()) + ")");
}

TSharedMem::~TSharedMem() {
  if (view_) UnmapViewOfFile(view_);
}

// Joins a named event to a shared block that says what the event means. A guarded one also has a
// free event, which starts set because the block is empty at first.
TIPCEvent::TIPCEvent(TIPCThread* owner, bool manualReset, const char* name, bool guarded)
    : TEvent(name, manualReset), owner_(owner), data_(Named("%s.Data", name).c_str(), sizeof(IpcEventBlock)) {
  if (!handle_) throw EAbort();
  if (guarded) free_ = CreateEventA(nullptr, FALSE, TRUE, Named("%s.Free", name).c_str());
}

TIPCEvent::~TIPCEvent() {
  if (free_) CloseHandle(free_);
}

// Waits until the previous block has been taken, if the event is guarded, but writes after two
// seconds in any case. The event is set last, so a woken reader finds the block complete. Without
// data the payload of the block before stays in place.
void TIPCEvent::Signal(TEventKind kind, int32_t id, const uint8_t* data) {
  // A reader that is gone does not hold the writer for longer than this.
  if (free_) WaitForSingleObject(free_, kLinkWait);
  IpcEventBlock* block = Block();
  block->id = id;
  if (data) memcpy(block->data, data, sizeof block->data);
  block->kind = (uint8_t)kind;
  Set();
}

// The copy comes before the free event, as a waiting writer may overwrite the block from then on.
IpcEventBlock TIPCEvent::Take() {
  IpcEventBlock copy = *Block();
  if (free_) SetEvent(free_);
  return copy;
}

bool TIPCEvent::WaitFor(DWORD timeout, int32_t id, TEventKind kind, IpcEventBlock* got) {
  // Blocks meant for something else are passed over until the time is up:
  // a second start of the same client must not spoil its attach.
  DWORD start = GetTickCount();
  for (;;) {
    // The unsigned difference stays right when the tick count wraps round. Testing it against the
    // timeout first keeps the remainder from going below zero: 1500 of 2000 ms spent leaves a wait
    // of 500.
    DWORD spent = GetTickCount() - start;
    if (spent >= timeout || WaitForSingleObject(handle_, timeout - spent) != WAIT_OBJECT_0) return false;
    IpcEventBlock block = Take();
    if (got) *got = block;
    if (block.id == id && block.kind == kind) return true;
  }
}

// The shared block begins with the monitor's id at byte 0 and the client count at byte 4; the
// entries follow from byte 8.
TClientDirectory::TClientDirectory(int maxClients)
    : max_(maxClients), mutex_(kClientDirMutexName), map_(kClientDirName, 8 + sizeof(ClientDirectoryEntry) * maxClients) {
  char* base = (char*)map_.Buffer();
  monitor_ = (volatile int32_t*)base;
  count_ = (volatile int32_t*)(base + 4);
  entries_ = (ClientDirectoryEntry*)(base + 8);
}

// Returns the new client's place, counted from 1, or -1 when the mutex is not free within two
// seconds. A full table or an id already listed is an exception instead.
int TClientDirectory::AddClient(int32_t id, const char* name) {
  if (Count() >= max_) throw EIPCError("Maximum of " + IntToStr(max_) + " clients allowed");
  if (FindClient(id) > 0) throw EIPCError("Duplicate client ID");
  if (!mutex_.Get(kLinkWait)) return -1;
  ClientDirectoryEntry& e = entries_[Count()];
  memset(&e, 0, offsetof(ClientDirectoryEntry, left));  // the position words stay
  e.id = id;
  strncpy(e.name, name, sizeof e.name - 1);
  e.node = '-';
  int count = ++*count_;
  mutex_.Release();
  return count;
}

bool TClientDirectory::RemoveClient(int32_t id) {
  int index = FindClient(id);
  if (index < 0) return false;
  if (!mutex_.Get(kLinkWait)) return false;
  index = FindClient(id);  // another program may have moved it meanwhile
  if (index > 0) {
    // The index counts from 1, so entries_[index] is the one after the client removed. With five
    // clients and index 2, three entries move down. Their order is kept, which LastClientId relies
    // on.
    memmove(&entries_[index - 1], &entries_[index], sizeof(ClientDirectoryEntry) * (Count() - index));
    --*count_;
  }
  mutex_.Release();
  return index > 0;
}

// Gives a place from 1, or -1 when the id is not listed. The count is in shared memory, so it is
// cut to the table's size before the loop.
int TClientDirectory::FindClient(int32_t id) const {
  int count = Count();
  if (count > max_) count = max_;
  for (int i = 0; i < count; ++i)
    if (entries_[i].id == id) return i + 1;
  return -1;
}

ClientDirectoryEntry TClientDirectory::GetClientInfo(int index) const {
  if (index < 1 || index > Count() || index > max_) throw EIPCError("Invalid client list index");
  return entries_[index - 1];
}

bool TClientDirectory::GetActivation(int32_t id, AnsiString& path, char& node, int16_t& spg) const {
  int index = FindClient(id);
  if (index < 0) return false;
  const ClientDirectoryEntry& e = entries_[index - 1];
  path.assign(e.path, strnlen(e.path, sizeof e.path));
  node = e.node;
  spg = e.spg;
  return true;
}

void TClientDirectory::SetActivation(int32_t id, const AnsiString& path, char node, int16_t spg) {
  int index = FindClient(id);
  if (index < 0) return;
  ClientDirectoryEntry& e = entries_[index - 1];
  // Clearing the whole field and copying one character less than its size leaves a zero at the
  // end, even when the path is too long and gets cut.
  memset(e.path, 0, sizeof e.path);
  strncpy(e.path, path.c_str(), sizeof e.path - 1);
  e.node = node;
  e.spg = spg;
}

bool TClientDirectory::GetPosition(int32_t id, int32_t& left, int32_t& top) const {
  int index = FindClient(id);
  if (index < 0) return false;
  left = entries_[index - 1].left;
  top = entries_[index - 1].top;
  return true;
}

void TClientDirectory::SetPosition(int32_t id, int32_t left, int32_t top) {
  int index = FindClient(id);
  if (index < 0) return;
  entries_[index - 1].left = left;
  entries_[index - 1].top = top;
}

// Gives 0 when there is no client; ConnectToClient takes that as nobody to attach.
int32_t TClientDirectory::LastClientId() const {
  int count = Count();
  if (count < 1 || count > max_) return 0;
  return entries_[count - 1].id;
}

// The monitor event is guarded because several clients write to it. The connection event has a
// manual reset: all unattached clients wait on it, so it must stay set until the one addressed has
// seen it and resets it.
TIPCThread::TIPCThread(int32_t id, const char* name)
    : id_(id),
      name_(name),
      monitorEvent_(this, false, kMonitorEventName, true),
      clientEvent_(this, false, kClientEventName),
      connEvent_(this, true, kConnEventName) {}

TIPCThread::~TIPCThread() {
  if (thread_) {
    EndThread();
    CloseHandle(thread_);
  }
}

bool TIPCThread::Running() const { return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT; }

void TIPCThread::StartThread() {
  if (thread_) CloseHandle(thread_);
  // Started suspended so that the handle is stored before the new thread runs its first step.
  thread_ = CreateThread(nullptr, 0, Run, this, CREATE_SUSPENDED, nullptr);
  if (!thread_) {
    state_ = 0;
    throw EIPCError("Cannot start the link thread (" + IntToStr(GetLastError()) + ")");
  }
  ResumeThread(thread_);
}

// Gives the thread two seconds to end by itself and then terminates it. Execute did not get to
// clear the state in that case, so it is cleared here.
void TIPCThread::EndThread() {
  if (WaitForSingleObject(thread_, kLinkWait) != WAIT_OBJECT_0) {
    TerminateThread(thread_, 1);
    WaitForSingleObject(thread_, kLinkWait);
    state_ = 0;
  }
}

DWORD WINAPI TIPCThread::Run(LPVOID self) {
  ((TIPCThread*)self)->Execute();
  return 0;
}

TIPCClient::TIPCClient(const char* name, int32_t id) : TIPCThread(id, name), current_(&connEvent_) {}

// Must happen here, while the object is still a client: the thread runs this class's Execute, and
// the base destructor would be too late.
TIPCClient::~TIPCClient() { Deactivate(); }

// The state is 0 when stopped, 1 when waiting for a monitor and 2 when attached. It is raised only
// after the directory has taken the client, so an exception from AddClient leaves it at 0.
void TIPCClient::Activate() {
  if (state_ != 0) return;
  current_ = &connEvent_;
  monitorEvent_.SetId(id_);
  clientEvent_.SetId(id_);
  connEvent_.SetId(id_);
  directory_.AddClient(id_, name_.c_str());
  state_ = 1;
  StartThread();
}

// The exit request goes to the client's own thread, on whichever event that thread is waiting on
// at the moment.
void TIPCClient::Deactivate() {
  directory_.RemoveClient(id_);
  if (state_ != 0 && Running()) {
    current_->Signal(evClientExit, id_);
    EndThread();
  }
}

void TIPCClient::Execute() {
  // If no monitor is running yet, nothing is sent. A monitor that starts later finds the last
  // client in the directory by itself.
  if (directory_.MonitorId() != 0) monitorEvent_.Signal(evClientStart, id_);
  for (;;) {
    // Read again on each round, because attaching moves the client to its own event and detaching
    // moves it back.
    TIPCEvent* event = current_;
    if (WaitForSingleObject(event->Handle(), INFINITE) != WAIT_OBJECT_0) break;
    IpcEventBlock block = event->Take();
    if (block.id != id_) {
      // A request for another client: the connection event stays set for it.
      Sleep(200);
      continue;
    }
    bool leave = false;
    try {
      switch (block.kind) {
        case evMonitorAttach:
          ConnectToMonitor();
          break;
        case evMonitorDetach:
          DisconnectFromMonitor(false);
          Sleep(200);
          break;
        case evMonitorSignal:
          if (OnSignal) {
            LinkData data;
            memcpy(data.bytes, block.data, sizeof data.bytes);
            OnSignal(data);
          }
          break;
        case evClientExit:
          leave = true;
          if (directory_.MonitorId() != 0) {
            if (state_ == 2)
              DisconnectFromMonitor(true);
            else
              monitorEvent_.Signal(evClientStop, id_);
          }
          break;
        default:
          break;
      }
    } catch (...) {
      // one failed step does not end the link
    }
    if (leave) break;
  }
  state_ = 0;
}

// Resets the connection event for the other clients and moves to the client event before
// answering, since the monitor may signal as soon as it has the answer. Payload byte 0 is 1 for
// accepted and 0 for failed.
void TIPCClient::ConnectToMonitor() {
  try {
    connEvent_.Reset();
    state_ = 2;
    current_ = &clientEvent_;
    LinkData accepted = MakeLinkData(1);
    monitorEvent_.Signal(evClientAttach, id_, accepted.bytes);
    if (OnConnect) OnConnect(true);
  } catch (...) {
    LinkData failed = MakeLinkData(0);
    monitorEvent_.Signal(evClientAttach, id_, failed.bytes);
  }
}

// With wait the client is the one leaving: it tells the monitor and gives it two seconds to
// answer. Without wait the monitor asked for it, and the detach sent after the state change is the
// answer that the monitor waits for.
void TIPCClient::DisconnectFromMonitor(bool wait) {
  if (state_ != 2) return;
  if (wait) {
    monitorEvent_.Signal(evClientDetach, id_);
    clientEvent_.WaitFor(kLinkWait, id_, evMonitorDetach);
  }
  state_ = 1;
  current_ = &connEvent_;
  if (!wait) monitorEvent_.Signal(evClientDetach, id_);
  if (OnConnect) OnConnect(false);
}

void TIPCClient::SignalMonitor(const LinkData& data) {
  if (state_ != 2) return;
  monitorEvent_.Signal(evClientSignal, id_, data.bytes);
}

TIPCMonitor::TIPCMonitor(int32_t id, const char* name) : TIPCThread(id, name) {}

TIPCMonitor::~TIPCMonitor() { Deactivate(); }

void TIPCMonitor::Activate() {
  if (state_ != 0) return;
  // The id is published before the thread starts, so a client starting at the same time already
  // announces itself.
  directory_.SetMonitorId(id_);
  state_ = 1;
  StartThread();
}

void TIPCMonitor::Deactivate() {
  if (state_ == 0 || !Running()) return;
  // Withdrawn before the exit request, so that clients starting or leaving from now on do not
  // signal a monitor that is going.
  directory_.SetMonitorId(0);
  monitorEvent_.Signal(evMonitorExit, 0);
  EndThread();
}

void TIPCMonitor::Execute() {
  // The monitor signals itself, so that a client already running is attached through the same case
  // as one that starts later.
  if (directory_.Count() > 0) monitorEvent_.Signal(evClientStart, directory_.LastClientId());
  for (;;) {
    DWORD result = WaitForSingleObject(monitorEvent_.Handle(), INFINITE);
    if (result != WAIT_OBJECT_0) {
      // WAIT_FAILED is the highest value and would pass the first comparison, so it is excluded by
      // name.
      if (result >= WAIT_ABANDONED && result != WAIT_FAILED)
        DisconnectFromClient(false);
      else
        Sleep(100);  // a failed wait is not acted on; no busy loop either
      continue;
    }
    IpcEventBlock block = monitorEvent_.Take();
    try {
      switch (block.kind & 0x7F) {
        case evMonitorExit:
          DisconnectFromClient(false);
          state_ = 0;
          return;
        case evClientStart:
          // With AutoConnect a newly started client replaces the attached one; otherwise it is
          // attached only when there is none.
          if (AutoConnect || attached_ == 0) ConnectToClient(block.id);
          if (OnDirectoryUpdate) OnDirectoryUpdate();
          break;
        case evClientStop:
          if (OnDirectoryUpdate) OnDirectoryUpdate();
          break;
        case evClientDetach:
          DisconnectFromClient(false);
          Sleep(100);
          if (AutoConnect) ConnectToClient(directory_.LastClientId());
          break;
        case evClientSwitch:
          ConnectToClient(block.id);
          break;
        case evClientSignal:
          if (OnSignal && block.id == attached_) {
            LinkData data;
            memcpy(data.bytes, block.data, sizeof data.bytes);
            OnSignal(data);
          }
          break;
        default:
          break;
      }
    } catch (...) {
      // one failed step does not end the link
    }
  }
}

// Leaves the present client first, then calls the new one over the connection event. It counts as
// attached only if it answers within two seconds with payload byte 0 set to 1; otherwise the
// monitor stays unattached. The id 0 only detaches.
void TIPCMonitor::ConnectToClient(int32_t id) {
  if (id == attached_) return;
  if (state_ == 2) DisconnectFromClient(true);
  if (id == 0) return;
  connEvent_.Signal(evMonitorAttach, id);
  IpcEventBlock answer;
  if (monitorEvent_.WaitFor(kLinkWait, id, evClientAttach, &answer) && answer.data[0] == 1) {
    attached_ = id;
    state_ = 2;
    if (OnConnect) OnConnect(true);
  }
}

void TIPCMonitor::DisconnectFromClient(bool wait) {
  if (state_ != 2) return;
  int32_t id = attached_;
  clientEvent_.Signal(evMonitorDetach, id);
  // A client that does not answer is taken for dead.
  if (wait && !monitorEvent_.WaitFor(kLinkWait, id, evClientDetach)) directory_.RemoveClient(id);
  attached_ = 0;
  state_ = 1;
  if (OnConnect) OnConnect(false);
  if (!wait && OnDirectoryUpdate) OnDirectoryUpdate();
}

// Only byte 0 is new. Bytes 1 to 6 are taken from the client's block and sent again as they were.
void TIPCMonitor::SignalClient(uint8_t code) {
  if (state_ != 2) return;
  uint8_t data[7];
  memcpy(data, clientEvent_.Block()->data, sizeof data);
  data[0] = code;
  clientEvent_.Signal(evMonitorSignal, attached_, data);
}
