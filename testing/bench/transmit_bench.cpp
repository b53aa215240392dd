// bench_transmit: a command file of short commands transmitted through a
// channel window to the exchange emulator, against a plain client that
// sends each command once the prompt of the one before has come.
//   bench_transmit [--commands N] [--period MS]
// MS is the frame's read timer (the installation setting, 10 by default).
// Run on demand from the build's bin folder; it is not a test.
#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

#include "benchkit.h"
#include "apptest.h"
#include "iowin.h"
#include "laterfakes.h"
#include "mmlemu.h"
#include "pxapp.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "startup.h"

namespace {

// Reads until the text ends with the prompt; false when the peer went.
bool ReadToPrompt(SOCKET s, std::string& tail) {
  char buffer[4096];
  for (;;) {
    size_t at = tail.find("\r\n<");
    if (at != std::string::npos || tail == "<" || (tail.size() >= 1 && tail[0] == '<' && tail.size() < 3)) {
      tail.clear();
      return true;
    }
    int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    tail.append(buffer, (size_t)n);
    if (tail.size() > 8192) tail.erase(0, tail.size() - 16);
  }
}

class TBenchApp final : public TApp {
 public:
  TBenchApp() : TApp(GetModuleHandleA(nullptr), TheWndProc) {}
  void Start() override {}
};

}  // namespace

int main(int argc, char** argv) {
  int total = 10000, period = 10;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!strcmp(argv[i], "--commands")) total = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--period")) period = atoi(argv[i + 1]);
  }
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  if (!Nc.Load()) {
    fprintf(stderr, "cfgvault.dll not found\n");
    return 1;
  }
  TMmlEmulator emulator;
  int port = emulator.Start();
  if (!port) return 1;
  emulator.AddCommand("EXA", {"EXECUTED"}, false);

  // The plain client: each command after the prompt of the last.
  double plainRate = 0;
  {
    SOCKET s = Dial(port);
    std::string tail;
    if (s == INVALID_SOCKET || !ReadToPrompt(s, tail)) {
      fprintf(stderr, "the plain client got no first prompt\n");
      return 1;
    }
    int sent = 0;
    LARGE_INTEGER start = Now();
    for (; sent < total; ++sent) {
      if (send(s, "EXA;\r", 5, 0) != 5 || !ReadToPrompt(s, tail)) break;
    }
    plainRate = sent / Seconds(start, Now());
    closesocket(s);
  }

  TChannelFolder channelFolder("benchtrm");
  std::string folder = NewTestFolder("transmitbench");
  DesktopList = new TPropList("DSK", 0x720);
  SystemList = new TPropList("SYS", 0x720);
  TBenchApp app;
  StartedByAutomation = 1;
  TQuiskWin* frame = CreateMainFrame(TestParts().Parts());
  app.SetMainWin(frame);
  frame->DeferredConstructor(SW_HIDE, 0);
  TTestChannelFile setup;
  setup.name = "trm";
  setup.target = "tgtravix.trg";
  std::string path = WriteTestChannelFile(folder, "trm.chn", port, setup);
  if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect) || !frame->GetChannel(0)) {
    fprintf(stderr, "the channel window did not open\n");
    return 1;
  }
  TIOWin* win = frame->GetChannel(0);
  win->Traffic() = TIOWin::RoadTraffic();
  TSocketLink link;
  if (!link.Open(port)) return 1;
  win->SetTargetLink(&link);
  win->SetPortState(4);
  win->stateFlags |= CHS_PORT_OPEN;

  std::string file;
  for (int i = 0; i < total; ++i) file += "EXA;\r\n";
  std::string commands = WriteBenchFile(folder, "bench.cmd", file);

  // The read commands come from a timer, as from the frame's read timer.
  SetTimer(nullptr, 0, (UINT)period, nullptr);
  auto runUntil = [&](const std::function<bool()>& done, DWORD limitMs) {
    DWORD begin = GetTickCount();
    MSG msg;
    while (!done() && GetTickCount() - begin < limitMs && GetMessageA(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_TIMER && !msg.hwnd)
        win->Receive();
      else
        DispatchMessageA(&msg);
    }
    return done();
  };
  if (!runUntil([&] { return win->promptState == 2; }, 60000)) {
    fprintf(stderr, "no first prompt in the channel window\n");
    return 1;
  }
  int client = emulator.ClientCount();
  int readsBefore = win->Engine().receive.ReadCommands();
  if (win->Engine().transmit.TransmitFile(commands.c_str(), 1) != 1) {
    fprintf(stderr, "the transmission did not start\n");
    return 1;
  }
  LARGE_INTEGER start = Now();
  auto sent = [&] { return (int)emulator.Client(client).commands.size(); };
  bool finished = runUntil([&] { return sent() >= total && win->promptState == 2; }, 1800000);
  double seconds = Seconds(start, Now());
  int reads = win->Engine().receive.ReadCommands() - readsBefore;
  double windowRate = sent() / seconds;
  printf("bench_transmit: %d commands%s in %.2f s through the channel window, read timer %d ms\n", sent(),
         finished ? "" : " (cut short)", seconds, period);
  printf("  channel window: %.1f commands/s, %.2f read commands a command\n", windowRate,
         sent() ? (double)reads / sent() : 0.0);
  printf("  plain client: %.1f commands/s\n", plainRate);
  printf("  ratio to the plain client: %.4f\n", plainRate > 0 ? windowRate / plainRate : 0.0);
  win->SetTargetLink(nullptr);
  DestroyWindow(frame->Handle());
  return finished ? 0 : 2;
}
