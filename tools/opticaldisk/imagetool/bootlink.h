// The image tool's end of the link to the boot server: the monitor's table
// entry of the attached client and its commands (TIPCBootServerLink over
// the boot server's link library, ipclink.h).
#pragma once

#include <string>

enum TBootCommand { kBootActivate = 2, kBootDeactivate = 3, kBootExit = 4, kBootShowStatus = 12 };

class TBootServerLink {
 public:
  virtual ~TBootServerLink() {}
  virtual bool Attached() const = 0;
  // Write into the attached client's entry; nothing without a client.
  virtual void SetActivation(const std::string& path, char letter, int spg) = 0;
  virtual void SetPosition(int left, int top) = 0;
  virtual void SignalClient(int command) = 0;
};
