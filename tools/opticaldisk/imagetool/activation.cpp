/*
 * Keeps track of the one OD image offered to the boot server and mirrors its state to the view.
 * Requests go out through the link in two steps, first the data and then a signal; answers come
 * back through OnReport and OnLinkState, which set lamps, panels and the opened flag. Activate
 * launches the server when no client is attached, and Deactivate is the common way back to idle
 * for the user's request, a reset, a lost link and program exit.
 */
#include "activation.h"

#include <windows.h>
#include <shellapi.h>

#include "imageops.h"

TActivation::TActivation(TBootServerLink& link, TDiskmateView& view, const std::string& programDir, int startWaitMs)
    : link_(link), view_(view), programDir_(programDir), startWaitMs_(startWaitMs) {}

// The image is recorded as active only if the client is attached at the end; the list is refreshed
// either way. Disabled communication returns before anything is changed.
bool TActivation::Activate(const std::string& path, char letter, int spg) {
  if (commDisabled) {
    view_.Inform("Communication is disabled!");
    return false;
  }
  bool ok = StartBootServer(path, letter, spg);
  if (ok) {
    activeName = FileNamePart(path);
    activeNode = letter;
    activated = true;
  } else {
    view_.Inform("Lanservice is not running");
  }
  view_.RefreshList();
  return ok;
}

bool TActivation::StartBootServer(const std::string& path, char letter, int spg) {
  // The value -1 means no launch has been tried since the link was last lost. Whatever
  // ShellExecuteA returns is stored, so later calls do not launch again until OnLinkState(false)
  // restores -1.
  if (!link_.Attached() && serverStarted == -1) {
    serverStarted = (int)(INT_PTR)ShellExecuteA(nullptr, "open", (programDir_ + "\\LANSERVE.EXE").c_str(), nullptr,
                                                programDir_.c_str(), SW_SHOWNORMAL);
    // Its link client registers and is attached meanwhile; no longer than
    // that is waited once it is.
    DWORD start = GetTickCount();
    while (!link_.Attached() && GetTickCount() - start < (DWORD)startWaitMs_) Sleep(50);
  }
  // Set before the signal, so that the client finds the new path, letter and spg when it reacts.
  // Both steps run even if the wait ran out; the return value tells the caller.
  link_.SetActivation(path, letter, spg);
  link_.SignalClient(kBootActivate);
  return link_.Attached();
}

void TActivation::DeactivateSelected(const std::string& selectedName) {
  if (!activated || selectedName != activeName) {
    view_.Error("You have to select the active OD image before you can deactivate it.");
    return;
  }
  // Confirmation is asked for only while reports say the volume is open; a refusal leaves
  // everything as it was.
  if (volumeOpened && !view_.Ask("The volume is opened from the SP. Do you want to deactivate ?")) return;
  Deactivate();
}

// Has no check for an active image, so it may be called when nothing is active; it then still
// refreshes the view and signals the client.
void TActivation::Deactivate() {
  activeName.clear();
  activeNode = '-';
  activated = false;
  volumeOpened = false;
  view_.SetVolumePanel("");
  view_.RefreshList();
  link_.SetActivation("", '-', 0);
  link_.SignalClient(kBootDeactivate);
}

bool TActivation::Reset() {
  if (!view_.Ask("Do you really want to reset the communication?")) return false;
  Deactivate();
  link_.SignalClient(kBootExit);
  connected = false;
  return true;
}

void TActivation::ShowStatus(int left, int top) {
  if (!link_.Attached()) {
    view_.Inform("Lanservice is not running");
    return;
  }
  // The offsets are relative to the caller's corner: 100, 50 gives 300, 130. The position must be
  // set before the signal that shows the window.
  link_.SetPosition(left + 200, top + 80);
  link_.SignalClient(kBootShowStatus);
}

void TActivation::OnReport(uint32_t wParam, int32_t lParam) {
  // The low byte is the report code and the upper 16 bits its value: 0x00030005 is code 5 with
  // value 3, which shows "Loading Modules" and marks the volume opened.
  const int code = wParam & 0xFF, value = (int)(wParam >> 16);
  switch (code) {
    case 5: {
      static const char* texts[] = {"Boot Inquire", "Loading boot start", "Loading Modules", "Booting Ready",
                                    "Booting Failed"};
      if (value >= 1 && value <= 5) view_.SetVolumePanel(texts[value - 1]);
      // Values 2 and 3 mark the volume opened, 4 and 5 clear the mark, and 1 leaves it as it was.
      if (value >= 2 && value <= 5) volumeOpened = value == 2 || value == 3;
      break;
    }
    case 6:
      if (value == 0) {
        view_.SetVolumePanel("Dismounted");
        volumeOpened = false;
      } else if (value == 1) {
        view_.SetVolumePanel("Mounted from SP");
        volumeOpened = true;
      }
      break;
    case 7:
      view_.SetLamps(kLampRed, kLampRed);
      view_.SetVolumePanel("");
      volumeOpened = false;
      break;
    case 8:
      view_.SetVolumePanel("");
      view_.SetLamps(kLampYellow, kLampYellow);
      volumeOpened = false;
      break;
    case 10: {
      const uint32_t v = (uint32_t)lParam;
      // Two low bytes decide the lamps. Both non-zero gives green and green; otherwise 0x01 gives
      // green and yellow, 0x02 yellow and green. With a zero low byte, as in 0x0100, the lamps
      // stay unchanged.
      if ((v & 0xFF) && (v >> 8 & 0xFF))
        view_.SetLamps(kLampGreen, kLampGreen);
      else if (v & 1)
        view_.SetLamps(kLampGreen, kLampYellow);
      else if (v & 0xFF)
        view_.SetLamps(kLampYellow, kLampGreen);
      break;
    }
    case 11:
      view_.SetLamps(kLampYellow, kLampYellow);
      break;
    default:
      break;
  }
}

void TActivation::OnLinkState(bool attached) {
  if (attached) {
    connected = true;
    view_.SetConnectionPanel("Lanservice Running");
    return;
  }
  view_.SetLamps(kLampRed, kLampRed);
  connected = false;
  // Lets the next activation launch the server again.
  serverStarted = -1;
  view_.SetConnectionPanel("Lanservice Stopped");
  Deactivate();
}

void TActivation::Exit() {
  Deactivate();
  link_.SignalClient(kBootExit);
  Sleep(1000);
}
