// The channel tests' traffic switches for command files with scripts.
#pragma once

#include <gtest/gtest.h>

#include "iowin.h"
#include "traffic.h"

// A script's switch (OPTION -VAR) puts the whole setup into what the
// channel reads: the setup itself starts with the switches off, and a
// file's OPTION -VAR, kept in it, goes.
inline void ScriptSwitchesOff(TIOWin* channel) {
  TTrafficSetup* t = channel->ChannelTraffic().GetTrafficSetup();
  ASSERT_NE(nullptr, t);
  t->PauseError = t->PauseScript = t->PauseSemiCol = t->PauseStep = 0;
  t->AutoConfirm = t->AutoRetry = t->AutoRelease = t->AutoReconnect = t->Comments = 0;
  t->BeepError = t->BeepReady = t->BeepBrkPt = t->NoScriptVars = 0;
  channel->ChannelTraffic().ApplyTrafficToRoad();
}
