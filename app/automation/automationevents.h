// The automation objects as the program reaches them: the events they raise
// to their clients and the channel objects clients attach to. They come
// later with the objects' own methods; until then no client hears anything
// and every channel has room for one more.
#pragma once

#include <windows.h>

class TIOWin;

class TAutomationEvents {
 public:
  virtual ~TAutomationEvents() {}
  // A plug-in notification, passed on to the clients' event sinks.
  virtual void Notify(int code, int channel, WPARAM wParam) = 0;
  // The frame goes: the main objects let go of their clients' sinks.
  virtual void DropMainSinks() = 0;
  // Whether the channel can take another automation client.
  virtual int ChannelSlotFree(TIOWin* win) = 0;
};
