// The main window's activation logic: which image the boot server serves
// for which node, the boot server's reports as texts and node lamps, and
// the link's state. The window shows what it is told through TDiskmateView.
#pragma once

#include <stdint.h>

#include <string>

#include "bootlink.h"

enum TLamp { kLampRed, kLampYellow, kLampGreen };

class TDiskmateView {
 public:
  virtual ~TDiskmateView() {}
  virtual bool Ask(const std::string& question) = 0;  // Yes/No
  virtual void Inform(const std::string& text) = 0;
  virtual void Error(const std::string& text) = 0;
  virtual void Warn(const std::string& text) = 0;
  virtual void SetLamps(TLamp a, TLamp b) = 0;
  virtual void SetVolumePanel(const std::string& text) = 0;
  virtual void SetConnectionPanel(const std::string& text) = 0;
  virtual void RefreshList() = 0;
};

class TActivation {
 public:
  // startWaitMs: how long a started boot server gets to attach.
  TActivation(TBootServerLink& link, TDiskmateView& view, const std::string& programDir, int startWaitMs = 3500);

  bool commDisabled = false;
  bool connected = false;
  int serverStarted = -1;  // the start's result, -1 when not started by this run
  bool activated = false;
  bool volumeOpened = false;
  std::string activeName;  // the activated image's file name
  char activeNode = '-';

  // The menu's action with the node dialog's answer; true when activated.
  bool Activate(const std::string& path, char letter, int spg);
  bool StartBootServer(const std::string& path, char letter, int spg);
  // The menu's action on the selected file name.
  void DeactivateSelected(const std::string& selectedName);
  void Deactivate();
  // True when the operator said Yes and the communication was reset.
  bool Reset();
  void ShowStatus(int left, int top);
  // Window messages 1025 and 1026.
  void OnReport(uint32_t wParam, int32_t lParam);
  void OnLinkState(bool attached);
  void Exit();

 private:
  TBootServerLink& link_;
  TDiskmateView& view_;
  std::string programDir_;
  int startWaitMs_;
};
