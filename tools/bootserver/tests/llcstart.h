// What a test that starts the LLC as the program does gives it: a fatal
// start that ends the test, and a close-network view that shows nothing.
#pragma once

#include "llc.h"

struct FatalStopped {};

class RecordingFatal : public PacketFatal {
 public:
  void Fatal(const AnsiString&) override { throw FatalStopped(); }
};

class NoClose : public CloseNetworkView {
 public:
  void Show() override {}
  void SetProgress(int) override {}
  void Hide() override {}
};
