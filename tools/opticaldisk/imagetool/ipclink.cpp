/*
 * Turns signals from the link's monitor thread into window messages and passes the window's
 * commands on to the monitor.
 */
#include "ipclink.h"

TIPCBootServerLink::TIPCBootServerLink(HWND window)
    : window_(window), monitor_((int32_t)(INT_PTR)window, "Diskmate4") {
  monitor_.AutoConnect = true;
  // The monitor's thread only posts; the window acts on its own thread.
  monitor_.OnSignal = [this](const LinkData& data) {
    // Code 5 with the 16-bit value 300 (0x012C) gives 0x012C0005.
    WPARAM w = data.bytes[0] | (WPARAM)(uint16_t)LinkValue16(data) << 16;
    PostMessageA(window_, WM_BOOTREPORT, w, (LPARAM)LinkValue32(data));
  };
  monitor_.OnConnect = [this](bool attached) { PostMessageA(window_, WM_BOOTLINK, attached ? 1 : 0, 0); };
  // Activated last, so both handlers are set before the first signal can come.
  monitor_.Activate();
}

TIPCBootServerLink::~TIPCBootServerLink() { monitor_.Deactivate(); }

void TIPCBootServerLink::SetActivation(const std::string& path, char letter, int spg) {
  monitor_.SetActivation(path, letter, (int16_t)spg);
}

void TIPCBootServerLink::SetPosition(int left, int top) { monitor_.SetPosition(left, top); }

void TIPCBootServerLink::SignalClient(int command) { monitor_.SignalClient((uint8_t)command); }
