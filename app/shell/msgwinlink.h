// The message window as the frame and its channels reach it: the frame's
// answers to the window, and a channel's transmission events turned into
// the window's items.
#pragma once

#include "messagesink.h"
#include "msgwin.h"

class TIOWin;
class TQuiskWin;

// The frame's answers to the message window: its directories, its channel
// and command-file windows.
class TFrameMsgWinHost : public TMsgWinHost {
 public:
  explicit TFrameMsgWinHost(TQuiskWin* frame) : frame(frame) {}
  std::string MessageDirectory() override;
  int IsFrameVisible() override;
  int RestoresMinimised() override;
  int IsChannelOpen(int channel) override;
  int ShowOutputLine(int channel, int line) override;
  TCFWin* FindCmdFileWin(const char* path) override;
  TCFWin* OpenCmdFile(const char* path) override;
  void CheckChangedFiles() override;
  void PrintMessages() override;
  void MessageOptions() override;
  void SetQuitting() override;
  void ReportError(int code, const char* path) override;
  // The look-up of a message's command through its channel's
  // documentation link.
  int LookUpDocumentation(int channel, const char* command, const char* faultCode) override;

 private:
  TQuiskWin* frame;
};

// One channel's events for the frame's message window.
class TChannelMessages : public TMessageSink {
 public:
  // window: where the channel's host keeps its window (set later).
  TChannelMessages(int number, TIOWin* const* window) : number(number), window(window) {}
  void TransmitItem(int code, int depth, int line, const char* file) override;
  void ClearErrorItem() override;
  void OutputLogOpened(const char* name, long position) override;
  void FaultCodeFound(const char* text) override;

 private:
  int number;
  TIOWin* const* window;
};
