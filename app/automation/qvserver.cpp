// The event fan-out: the main objects of the frame's table and the channel
// objects of each channel window get the program's and the channel's events.
#include <string.h>

#include "gatekeep.h"
#include "install.h"
#include "iowin.h"
#include "plrecords.h"
#include "qvobjects.h"
#include "target.h"
#include "transmitdriver.h"
#include "trmflags.h"

namespace {

// Carries program and channel events to the automation objects clients hold. Notify offers each
// code to the main objects through FireMainEvents, then passes transmission codes to the channel's
// TChannelAutomation, where Fire walks the slots and calls Deliver on each attached object. Both
// tables hold bare pointers, so an object must leave its table before it dies. CurrentServer is
// the one piece of state outside the objects.
TQvServer* CurrentServer = nullptr;

}  // namespace

TQvServer::TQvServer() {
  // The first server built becomes current; later ones do not displace it unless SetFrame is
  // called on them.
  if (!CurrentServer) CurrentServer = this;
}

TQvServer::~TQvServer() {
  if (CurrentServer == this) CurrentServer = nullptr;
}

TQvServer& TQvServer::Current() {
  // Built on the first call. If no server exists then, its constructor makes it current too, and a
  // later server takes over only through SetFrame.
  static TQvServer none;
  return CurrentServer ? *CurrentServer : none;
}

void TQvServer::SetFrame(TAutomationFrame* given) {
  frame = given;
  // Happens for a null frame as well, so the server given a frame last is the current one.
  CurrentServer = this;
}

int TQvServer::RegisterMainObject(TQvMain* object) {
  // The lowest free slot is taken: with 0 and 2 in use the answer is 1.
  for (int i = 0; i < Slots; ++i)
    if (!mains[i]) {
      mains[i] = object;
      return i;
    }
  return -1;
}

void TQvServer::UnregisterMainObject(TQvMain* object) {
  // An object that never got a slot matches nothing, so the call does no harm after a failed
  // registration.
  for (TQvMain*& slot : mains)
    if (slot == object) slot = nullptr;
}

void TQvServer::FireMainEvents(int code) {
  if (IsAutomationOff()) return;
  struct Event {
    int code, id, mask;
    const char* text;
  };
  // Maps a notification code to event id, mask bit and text: QVN_APPMIN goes out as event 52 under
  // QV_EV_WINDOW. A code without a row fires nothing.
  static const Event kEvents[] = {
      {QVN_INITEND, 10, QV_EV_INIT, "Initialisation complete"}, {QVN_WILLQUIT, 12, QV_EV_INIT, "About to close"},
      {QVN_APPACTV, 50, QV_EV_WINDOW, "Activated"},             {QVN_APPDEACTV, 51, QV_EV_WINDOW, "Deactivated"},
      {QVN_APPMIN, 52, QV_EV_WINDOW, "Minimized"},              {QVN_APPMAX, 53, QV_EV_WINDOW, "Maximized"},
      {QVN_APPREST, 54, QV_EV_WINDOW, "Restored"},              {QVN_CHNLNUM, 60, QV_EV_ACTIVE, "Other channel active"},
  };
  for (const Event& event : kEvents) {
    if (event.code != code) continue;
    // Each slot is read just before its delivery, so an object unregistered during an earlier one
    // is skipped.
    for (int i = 0; i < Slots; ++i)
      if (mains[i]) mains[i]->Deliver(event.id, event.mask, event.text);
    return;
  }
}

TAutomationEvents* TQvServer::NewChannelEvents(int number) { return new TChannelAutomation(*this, number); }

TChannelAutomation* TQvServer::Of(TIOWin* win) {
  // The cast gives null when the host carries some other kind of TAutomationEvents; callers must
  // test for it.
  return win ? dynamic_cast<TChannelAutomation*>(&win->Host().Automation()) : nullptr;
}

void TQvServer::Notify(int code, int channel, WPARAM) {
  FireMainEvents(code);
  if (code < QVN_TRMSTART || code > QVN_TRMRESUME || IsAutomationOff()) return;
  // Channel 0 or below gives no window, and Of turns that into null.
  TIOWin* win = channel > 0 ? Frame().Channel((unsigned)channel) : nullptr;
  TChannelAutomation* objects = Of(win);
  if (!objects) return;
  TTransmitState* running = win->Engine().transmit.Transmission();
  objects->TransmissionEvent(code, running ? running->FileName() : "");
}

void TQvServer::DropMainSinks() {
  for (TQvMain* object : mains)
    if (object) object->DropSink();
}

int TQvServer::AttachedObjects(TIOWin* win) {
  TChannelAutomation* objects = Of(win);
  return objects ? objects->Count() : 0;
}

// ------------------------------------------------------ a channel's objects

TChannelAutomation::~TChannelAutomation() { DetachChannelObjects(); }

int TChannelAutomation::Attach(TQvChannel* object) {
  for (TQvChannel*& slot : objects)
    if (!slot) {
      slot = object;
      return 1;
    }
  return 0;
}

void TChannelAutomation::Remove(TQvChannel* object) {
  for (TQvChannel*& slot : objects)
    if (slot == object) slot = nullptr;
}

int TChannelAutomation::Count() const {
  int n = 0;
  for (TQvChannel* object : objects) n += object ? 1 : 0;
  return n;
}

int TChannelAutomation::LockingMode() const { return win ? (int)win->Records().dde.locking : 0; }

int TChannelAutomation::MaxClients() const { return win ? (int)win->Records().dde.maxComClients : 0; }

int TChannelAutomation::Fire(int event, int mask, const char* text) {
  if (IsAutomationOff()) return 1;
  // Stays 1 when nothing is attached. A later answer replaces an earlier one: 0 followed by 1
  // returns 1, so a question that one object may veto cannot go through here.
  int answer = 1;
  for (TQvChannel* object : objects)
    if (object) answer = object->Deliver(event, mask, text);
  return answer;
}

void TChannelAutomation::DetachChannelObjects() {
  int any = 0;
  for (TQvChannel*& slot : objects) {
    if (!slot) continue;
    TQvChannel* object = slot;
    // Emptied before Detach, so that a Remove or Count made meanwhile no longer meets the object.
    slot = nullptr;
    object->Detach();
    any = 1;
  }
  // Skipped when the table was already empty, as on a second call from the destructor.
  if (any) server.RefreshStatus(1);
}

void TChannelAutomation::ConnectStateChanged() {
  if (IsAutomationOff()) return;
  const int mode = LockingMode();
  for (TQvChannel* object : objects)
    if (object) object->FollowLockingMode(mode);
}

// Asks the objects one by one instead of using Fire, because the first refusal must decide.
int TChannelAutomation::QueryClose(int decided) {
  if (IsAutomationOff()) return 1;
  if (decided) {
    Fire(12, QV_EV_INIT, "Channel will close");
    return 1;
  }
  for (TQvChannel* object : objects) {
    // An object's refusal counts once. If the first of two objects refuses, this attempt ends; the
    // next attempt passes it over and asks the second.
    if (!object || object->CloseRefused()) continue;
    if (!object->Deliver(11, QV_EV_INIT, "Channel can close?")) {
      object->SetCloseRefused();
      return 0;
    }
  }
  return 1;
}

// Event 12 goes out only after the whole round of event 11 passed without a refusal.
int TChannelAutomation::AllowClose() { return QueryClose(0) ? QueryClose(1) : 0; }

void TChannelAutomation::CommandSent(const char* line) { Fire(121, QV_EV_SEND, line); }

void TChannelAutomation::LineReceived(const char* line) { Fire(90, QV_EV_LINE, line); }

void TChannelAutomation::SendingIdle() { Fire(120, QV_EV_SEND, "MML sending idle"); }

void TChannelAutomation::QueueState(int empty) {
  if (IsAutomationOff()) return;
  // Not an event: only the busy word's queue bit follows.
  for (TQvChannel* object : objects)
    if (object) object->SetQueueBusy(!empty);
}

void TChannelAutomation::ConnectionEvent(int portState) {
  // Port states other than these four give no event.
  switch (portState) {
    case PORT_CLOSED:
      Fire(0, QV_EV_PORT, "Port closed");
      break;
    case PORT_XMODEM:
      Fire(1, QV_EV_PORT, "X-modem");
      break;
    case PORT_RELEASED:
      Fire(3, QV_EV_PORT, "Released");
      break;
    case PORT_CONNECTED:
      Fire(4, QV_EV_PORT, "Connected");
      break;
  }
}

void TChannelAutomation::LoginEvent(int code, const char* text) {
  static const struct {
    int code, id, mask;
  } kIds[] = {{LOGIN_START, 30, QV_EV_LOGIN},   {LOGIN_PROGRESS, 33, QV_EV_LOGIN}, {LOGIN_STOP, 31, QV_EV_LOGIN},
              {LOGIN_FAILED, 32, QV_EV_LOGIN},  {LOGOUT_START, 40, QV_EV_LOGOUT},  {LOGOUT_PROGRESS, 43, QV_EV_LOGOUT},
              {LOGOUT_STOP, 41, QV_EV_LOGOUT}, {LOGOUT_FAILED, 42, QV_EV_LOGOUT}};
  // The row supplies id and mask, the caller the text: LOGIN_FAILED becomes event 32 under
  // QV_EV_LOGIN.
  for (const auto& id : kIds)
    if (id.code == code) Fire(id.id, id.mask, text);
}

void TChannelAutomation::InitialisationComplete() { Fire(10, QV_EV_INIT, "Initialisation complete"); }

void TChannelAutomation::LockChanged(int locked) {
  Fire(locked ? 70 : 71, QV_EV_LOCK, locked ? "Channel locked" : "Channel unlocked");
}

void TChannelAutomation::WindowSized(unsigned type) {
  switch (type) {
    case SIZE_MINIMIZED: Fire(52, QV_EV_WINDOW, "Channel window minimized"); break;
    case SIZE_MAXIMIZED: Fire(53, QV_EV_WINDOW, "Channel window maximized"); break;
    case SIZE_RESTORED: Fire(54, QV_EV_WINDOW, "Channel window restored"); break;
  }
}

void TChannelAutomation::WindowActivated(int active) {
  Fire(active ? 50 : 51, QV_EV_WINDOW, active ? "Channel window activated" : "Channel window deactivated");
}

void TChannelAutomation::ReplyStatus(unsigned replyMark) {
  if (IsAutomationOff() || !win) return;
  // The window's fault code counts only when the reply is marked as having one; otherwise clients
  // get 0 and not a leftover value.
  const int fault = (replyMark & ReplyFaultCode) ? win->faultCode : 0;
  for (TQvChannel* object : objects)
    if (object) object->DeliverPrintout((int)replyMark, fault);
}

void TChannelAutomation::TransmissionEvent(int code, const char* file) {
  // Codes keep their distance from the first: QVN_TRMSTART + 2 becomes event 82.
  if (code >= QVN_TRMSTART && code <= QVN_TRMRESUME) Fire(80 + code - QVN_TRMSTART, QV_EV_TRANSMIT, file);
}

int TChannelAutomation::BuffersHaveRoom(int n) {
  if (IsAutomationOff()) return 1;
  // One object without room is enough for a no, whatever the others have free.
  for (TQvChannel* object : objects)
    if (object && !object->Room(n)) return 0;
  return 1;
}

void TChannelAutomation::FeedReaders(const char* data, int n, int stream) {
  if (IsAutomationOff()) return;
  // Room is not tested here; BuffersHaveRoom is the separate question to ask beforehand.
  for (TQvChannel* object : objects)
    if (object) object->Append(data, n, stream);
}
