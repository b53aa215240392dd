// The program's DDE service, started with the frame and ended when the
// frame writes its files. It comes later; until then nothing is served.
#pragma once

#include <windows.h>

class TDdeServer {
 public:
  virtual ~TDdeServer() {}
  virtual void Start(HWND frame) = 0;
  virtual void Stop() = 0;
};
