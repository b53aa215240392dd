// The channel window as its port operations and communication see it: the
// window work they ask for (focus, the input pane's mode, the title, a wait
// cursor, the diagnostics dialog, what the window posts to itself).
#pragma once

#include <windows.h>

#include "channelportview.h"

class TChannelHost;
class TIOWin;

class TWindowPortView : public TChannelPortView {
 public:
  TWindowPortView(TIOWin& window, TChannelHost& host) : win(window), host(host) {}

  HWND EventWindow() override;
  int HasWindow() const override;
  void FocusInput() override;
  void FocusInputPane() override;
  void ModeToInputPane() override;
  void UpdateTitle() override;
  void WaitCursor(int on) override;
  int AskDiagnostics(const char* title, const char* text) override;
  void ShowPropertiesLater(int page) override;
  void CloseLater() override;
  void TargetTypeLoaded(int type) override;

 private:
  TIOWin& win;
  TChannelHost& host;
  HCURSOR savedCursor = nullptr;
};
