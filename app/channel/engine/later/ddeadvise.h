// The channel's items of the DDE server: its own item, the status and event
// items, and the advise loops of its clients. The DDE server comes later:
// until then the base is the program's answer, which serves no client.
#pragma once

#include <windows.h>

class TDdeAdvise {
 public:
  virtual ~TDdeAdvise() {}

  virtual void CreateItem() {}
  virtual void DestroyItem() {}
  virtual void DisconnectClients() {}
  // The channel's DDE settings changed on its property sheet.
  virtual void ConnectStateChanged() {}
  // Once a second: the advise loops get what changed.
  virtual void AdvisePoll() {}
  virtual void StatusItem(int portState) {}
  virtual void EventItem(const char* text) {}
  virtual void LoginEvent(int code, const char* text) {}

  // ---- the program's service, started with the frame and ended when the
  // frame writes its files
  virtual void Start(HWND frame) {}
  virtual void Stop() {}
};
