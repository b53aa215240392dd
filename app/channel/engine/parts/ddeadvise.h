// The channel's items of the DDE server: its own item, the status and event
// items, and the advise loops of its clients. The base answers as a program
// without the DDE server, which serves no client.
#pragma once

#include <windows.h>

class TIOWin;

class TDdeAdvise {
 public:
  virtual ~TDdeAdvise() {}

  // A channel's own items, made with the channel's host (null: this one
  // serves every channel), and the window they then serve.
  virtual TDdeAdvise* NewChannelItems(int number) { return nullptr; }
  virtual void SetWindow(TIOWin* win) {}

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
  // A line written to the channel's output log, and each chunk read.
  virtual void OutputLine(const char* line) {}
  virtual void ReadItem(const char* data, int n) {}
  // While linked clients have not fetched the output or the read data, the
  // channel reads nothing.
  virtual int HoldsReception() { return 0; }

  // ---- the program's service, started with the frame and ended when the
  // frame writes its files
  virtual void Start(HWND frame) {}
  virtual void Stop() {}
};
