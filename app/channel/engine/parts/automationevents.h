// What a channel tells the automation server's clients and asks of them.
// The base answers as a program without the automation server, which tells
// nobody and lets every close go on; the program hands the channels its
// server.
#pragma once

#include <windows.h>

class TIOWin;

class TAutomationEvents {
 public:
  enum TransmitEvent { TransmitPaused, TransmitFinished, TransmitStopped, TransmitResumed };

  virtual ~TAutomationEvents() {}

  // ---- the channel's objects
  // A channel's own events object, made with the channel's host (null:
  // this one serves every channel), and the window it then serves.
  virtual TAutomationEvents* NewChannelEvents(int number) { return nullptr; }
  virtual void SetWindow(TIOWin* win) {}
  // The channel window is made: its array of client objects.
  virtual void CreateChannelObjects() {}
  // The window goes: its objects lose their channel.
  virtual void DetachChannelObjects() {}
  // The channel's client settings changed on its property sheet.
  virtual void ConnectStateChanged() {}
  // 0 when a client keeps the channel from closing.
  virtual int AllowClose() { return 1; }

  // ---- traffic
  // Before a received chunk of n bytes goes on: 0 when a client holding
  // the reception back has no room for it.
  virtual int BuffersHaveRoom(int n) { return 1; }
  // Each received chunk, raw (stream 0) and translated (stream 1).
  virtual void FeedReaders(const char* data, int n, int stream) {}
  virtual void CommandSent(const char* line) {}
  virtual void LineReceived(const char* line) {}
  // A reply ended with this reply mark.
  virtual void ReplyStatus(unsigned replyMark) {}
  // The queue is empty at a prompt: nothing more is sent.
  virtual void SendingIdle() {}
  virtual void QueueState(int empty) {}
  virtual void ErrorDetected(const char* cause) {}
  virtual void Transmission(TransmitEvent event) {}

  // ---- the port and the login
  virtual void ConnectionEvent(int portState) {}
  virtual void LoginEvent(int code, const char* text) {}
  // The login finished on a connected port.
  virtual void InitialisationComplete() {}
  // The port state became released.
  virtual void PortReleased() {}
  // The channel became locked (1) or unlocked (0).
  virtual void LockChanged(int locked) {}
  // The channel window's size changed (the WM_SIZE type), or it became
  // (1) or stopped being (0) the active window.
  virtual void WindowSized(unsigned type) {}
  virtual void WindowActivated(int active) {}

  // ---- the program's
  // A plug-in notification, passed on to the clients' event sinks.
  virtual void Notify(int code, int channel, WPARAM wParam) {}
  // The frame goes: the main objects let go of their clients' sinks.
  virtual void DropMainSinks() {}
  // The channel objects of clients attached to the channel.
  virtual int AttachedObjects(TIOWin* win) { return 0; }
};
