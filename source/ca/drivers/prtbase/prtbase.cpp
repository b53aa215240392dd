// TBaseChannel: record fields, property access and the defaults of the
// operations a driver does not support.
#include "prtbase.h"

// Keeps the state that a driver's channel works from. The constructor zeroes the fields and Init
// fills them from the start-up record, so until then property access returns 0 and events go
// nowhere. The optional operations refuse alike: they store PROTOCOL_ERR_NOT_SUPPORTED in
// LastError and return 0.
TBaseChannel::TBaseChannel()
    : GetProp(0),
      SetProp(0),
      LastError(0),
      State(PRT_CLOSED),
      CallerValue(0),
      Channel(0),
      EventWindow(0),
      AppWindow(0),
      AppText(0),
      Flags(0),
      Info(0) {}

TBaseChannel::~TBaseChannel() {}

int TBaseChannel::Init(CommChannelRecord* record) {
  GetProp = record->getProp;
  SetProp = record->setProp;
  CallerValue = record->callerValue;
  Channel = record->channel;
  EventWindow = record->eventWindow;
  AppWindow = record->appWindow;
  // AppText and Info are kept as pointers, so the memory behind them must stay valid while the
  // channel uses them.
  AppText = record->appText;
  Flags = record->inServer;
  Info = record->info;
  LastError = 0;
  State = PRT_CLOSED;
  return 1;
}

int TBaseChannel::OpenAsynchronous(const char*) {
  LastError = PROTOCOL_ERR_NOT_SUPPORTED;
  return 0;
}

int TBaseChannel::AbortOpen(int) {
  LastError = PROTOCOL_ERR_NOT_SUPPORTED;
  return 0;
}

int TBaseChannel::SetupConnection(int) {
  LastError = PROTOCOL_ERR_NOT_SUPPORTED;
  return 0;
}

int TBaseChannel::HangupConnection() {
  LastError = PROTOCOL_ERR_NOT_SUPPORTED;
  return 0;
}

int TBaseChannel::Mode(int, int) {
  LastError = PROTOCOL_ERR_NOT_SUPPORTED;
  return 0;
}

int TBaseChannel::Request(int, void*) {
  LastError = PROTOCOL_ERR_NOT_SUPPORTED;
  return 0;
}

unsigned TBaseChannel::GetData(const GUID& guid, unsigned index, void* buffer, unsigned length) {
  // A missing getter gives 0, which ReadChannelConfigText takes for an absent property.
  return GetProp ? GetProp(Channel, &guid, index, buffer, length) : 0;
}

int TBaseChannel::SetData(const GUID& guid, unsigned index, const void* data, unsigned length) {
  return SetProp ? SetProp(Channel, &guid, index, data, length) : 0;
}

void TBaseChannel::PostEvent(int code) {
  // A null window would post to the calling thread's queue instead.
  if (EventWindow) PostMessageA(EventWindow, WM_PROTOCOL_EVENT, (WPARAM)code, (LPARAM)Channel);
}

void TBaseChannel::SendEvent(int code) {
  // Returns only after the window procedure has handled the event; its result is dropped.
  if (EventWindow) SendMessageA(EventWindow, WM_PROTOCOL_EVENT, (WPARAM)code, (LPARAM)Channel);
}
