// The operator's question about a channel's output log that cannot be
// written: retry (a removable drive's box offers it) or give up.
#pragma once

#include <windows.h>

#include <string>

#include "enginelogs.h"

class TChannelHost;

class TLogRetryBox : public TLogRetryQuestion {
 public:
  explicit TLogRetryBox(TChannelHost& host) : host(host) {}

  // 2 while the frame is not shown.
  int AskOutputLogRetry(const std::string& name) override;

  // The drive type of a path's drive; tests may set their own.
  static UINT (*DriveTypeOf)(const char* root);

 private:
  TChannelHost& host;
};
