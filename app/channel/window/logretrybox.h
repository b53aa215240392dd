// The operator's question about a channel's output log that cannot be
// written: retry (a removable drive's box offers it) or give up.
#pragma once

#include <windows.h>

#include <string>

#include "enginelogs.h"

class TChannelEngine;
class TChannelHost;
class TIOWin;

class TLogRetryBox : public TLogRetryQuestion {
 public:
  // The question pauses the channel's transmission and holds the window's
  // focus while it is open.
  TLogRetryBox(TChannelHost& host, TChannelEngine& engine, TIOWin& win) : host(host), engine(engine), win(win) {}

  // 2 while the frame is not shown.
  int AskOutputLogRetry(const std::string& name) override;

  // The drive type of a path's drive; null: the system's (a test gives its
  // own).
  UINT (*driveTypeOf)(const char* root) = nullptr;

 private:
  TChannelHost& host;
  TChannelEngine& engine;
  TIOWin& win;
};
