// The frame's own answer to its shell operations: its MDI children, the
// common file dialogs, the message dialogs and its status bar.
#pragma once

#include "shellui.h"

// Answers the shell's operations with the frame's real windows and dialogs. Children hands out
// records of the open channel and command-file windows, and the methods that take a record find
// the window again by its handle, passing over one that has closed. The others open dialogs or go
// straight to the frame.
class TQuiskWin;

class TFrameUi : public TShellUi {
 public:
  explicit TFrameUi(TQuiskWin* frame);

  std::vector<TShellChild> Children() override;
  void SendToChild(const TShellChild& child, UINT message, WPARAM wParam, LPARAM lParam) override;
  void ClosePort(const TShellChild& child) override;
  void LogOff(const TShellChild& child) override;
  void Rebind(const TShellChild& child, unsigned channel) override;
  int FrameVisible() override;
  int FileDialog(int save, const char* title, int type, const char* start, int helpContext,
                 std::string& chosen) override;
  int AskOverwrite(const char* name) override;
  int TellError(int helpContext, const char* text) override;
  void WarnLowDiskSpace() override;
  void RefuseDrop() override;
  void StatusPrompt(const char* text) override;
  int ReportError(int code, const char* argument) override;
  int OpenTelnetAddress(const char* address) override;
  int OpenCmdFile(const char* path, const void* windowRecord) override;
  int OpenMessageWindow(int maximised, const char* file) override;
  void ActivateChannel(unsigned channel, int state) override;
  void MaximiseFirstChild() override;

 private:
  // Not owned and used without a null test, so the frame must outlive this object.
  TQuiskWin* frame;
};
