// What the picture cases share (disabled cases that the picture scripts run
// under Xvfb): the folder the script names in QV_SHOT_FOLDER, the system
// object a real display has, and the pictures taken.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "pxapp.h"
#include "shotsave.h"

// A base of the case's fixture, listed first: it outlives the fixture's
// own set-up and tear-down.
class TShotCase {
 public:
  TShotCase() : system(TSystem::GetSystem() ? nullptr : new TSystem) {
    char name[MAX_PATH] = "";
    if (GetEnvironmentVariableA("QV_SHOT_FOLDER", name, sizeof name)) shots = name;
  }
  ~TShotCase() { delete system; }

  // Whether a script asked for pictures.
  bool Shooting() const { return !shots.empty(); }
  // Saves what the display shows of the window as <folder>\<name>.bmp.
  bool Shot(HWND window, const std::string& name) {
    if (!SaveWindow(window, shots + "\\" + name + ".bmp")) return false;
    taken.push_back(name);
    printf("picture: %s.bmp\n", name.c_str());
    return true;
  }
  // Brings the window into view at the top left and paints it.
  static void Paint(HWND window) {
    SetWindowPos(window, HWND_TOP, 16, 16, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  }
  // A few idle rounds of this thread's message loop: the display gets what
  // was painted.
  static void Settle() {
    for (int round = 0; round < 10; ++round) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }

  std::vector<std::string> taken;

 private:
  TSystem* system;
  std::string shots;
};
