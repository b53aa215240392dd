// The image tool's link to the boot server over the link library's monitor
// ("Diskmate4", auto-connecting): its reports and link changes reach the
// window as messages, handled on the window's thread.
#pragma once

#include <windows.h>

#include "bootlink.h"
#include "ipcthrd.h"

enum : UINT {
  // wParam: the report's code in the low byte, its 16-bit value in the high
  // word; lParam: its 32-bit value.
  WM_BOOTREPORT = WM_USER + 1,
  // wParam: 1 attached, 0 detached.
  WM_BOOTLINK = WM_USER + 2,
};

class TIPCBootServerLink : public TBootServerLink {
 public:
  // The monitor's id is the window's handle; it joins the link at once.
  explicit TIPCBootServerLink(HWND window);
  ~TIPCBootServerLink() override;  // leaves the link
  bool Attached() const override { return monitor_.State() == 2; }
  void SetActivation(const std::string& path, char letter, int spg) override;
  void SetPosition(int left, int top) override;
  void SignalClient(int command) override;
  TIPCMonitor& Monitor() { return monitor_; }

 private:
  HWND window_;
  TIPCMonitor monitor_;
};
