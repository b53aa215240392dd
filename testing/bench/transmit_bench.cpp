// bench_transmit: a command file of short commands transmitted through a
// channel window to the exchange emulator, against a plain client that
// sends each command once the prompt of the one before has come. The
// window is the operator's: a hidden frame whose own read timer reads the
// channel, reached through the naming module, the login engine, the telnet
// driver and the Ravix target driver.
//   bench_transmit [--commands N] [--period MS] [--rounds R]
// MS is the frame's read timer (the installation setting, 10 by default);
// the two sides take turns, R rounds each (3 by default), and the medians
// are compared.
// Run on demand from the build's bin folder; it is not a test.
#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "benchkit.h"
#include "apptest.h"
#include "iowin.h"
#include "frametest.h"
#include "partfakes.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxapp.h"
#include "quiskwin.h"
#include "roadlink.h"
#include "target.h"
#include "startup.h"

namespace {

// The Ravix 11 prompt the emulator ends each answer with.
const char kPrompt[] = "\x03<";

// Reads until the text ends with the prompt; false when the peer went.
bool ReadToPrompt(SOCKET s, std::string& tail) {
  char buffer[4096];
  const size_t length = sizeof kPrompt - 1;
  for (;;) {
    if (tail.size() >= length && tail.compare(tail.size() - length, length, kPrompt) == 0) {
      tail.clear();
      return true;
    }
    int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    tail.append(buffer, (size_t)n);
    if (tail.size() > 8192) tail.erase(0, tail.size() - length);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int total = 10000, period = 10, rounds = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!strcmp(argv[i], "--commands")) total = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--period")) period = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]);
  }
  if (rounds < 1) rounds = 1;
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  if (!Nc.Load()) {
    fprintf(stderr, "cfgvault.dll not found\n");
    return 1;
  }
  TMmlEmulatorOptions options;
  options.prompt = kPrompt;
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  if (!port) return 1;
  emulator.AddCommand("EXA", {"EXECUTED"}, false);

  TFrameBench bench("benchtrm", "transmitbench");
  TQuiskWin* frame = bench.frame;
  if (!bench.started) {
    fprintf(stderr, "the frame did not start\n");
    return 1;
  }
  // The frame's read timer at the period asked for.
  ::SetTimer(frame->Handle(), TQuiskWin::TimerRead, (UINT)period, nullptr);
  std::string path = bench.folder + "\\trm.chn";
  int clientsBefore = emulator.ClientCount();
  if (!WriteMmlChannelFile(path, "trm", port, 0) || !frame->OpenChannelFile(path.c_str(), 0, 0, 0) ||
      !frame->GetChannel(0)) {
    fprintf(stderr, "the channel window did not open\n");
    return 1;
  }
  TIOWin* win = frame->GetChannel(0);
  win->Traffic() = TIOWin::RoadTraffic();

  std::string file;
  for (int i = 0; i < total; ++i) file += "EXA;\r\n";
  std::string commands = WriteBenchFile(bench.folder, "bench.cmd", file);

  // The frame's own message loop, as the program runs it.
  auto runUntil = [&](const std::function<bool()>& done, DWORD limitMs) {
    DWORD begin = GetTickCount();
    MSG msg;
    while (!done() && GetTickCount() - begin < limitMs && GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return done();
  };
  if (!runUntil([&] { return win->GetPortState() == PORT_CONNECTED && win->promptState == 2; }, 60000) ||
      emulator.ClientCount() == clientsBefore) {
    fprintf(stderr, "no first prompt in the channel window (port state %d, prompt state %d, %d clients)\n",
            win->GetPortState(), win->promptState, emulator.ClientCount() - clientsBefore);
    for (const std::string& line : PaneLines(win)) fprintf(stderr, "  | %s\n", line.c_str());
    return 1;
  }
  // The plain client: each command after the prompt of the last; false
  // when it could not start.
  std::vector<double> plainRates;
  auto plainRound = [&]() {
    SOCKET s = Dial(port);
    std::string tail;
    if (s == INVALID_SOCKET || !ReadToPrompt(s, tail)) {
      fprintf(stderr, "the plain client got no first prompt\n");
      if (s != INVALID_SOCKET) closesocket(s);
      return false;
    }
    int sent = 0;
    PhaseBegin("plain-client");
    LARGE_INTEGER start = Now();
    for (; sent < total; ++sent) {
      if (send(s, "EXA;\r", 5, 0) != 5 || !ReadToPrompt(s, tail)) break;
    }
    plainRates.push_back(sent / Seconds(start, Now()));
    PhaseEnd("plain-client", sent, "command");
    closesocket(s);
    return true;
  };
  int client = emulator.ClientCount();
  std::vector<double> windowRates;
  bool finished = true;
  int sentLast = 0, readsLast = 0;
  double secondsLast = 0;
  // The two sides take turns, so that a change in the machine's load
  // falls on both alike.
  for (int round = 0; round < rounds && finished; ++round) {
    if (!plainRound()) return 1;
    size_t heardBefore = emulator.Client(client).commands.size();
    int readsBefore = win->Engine().receive.ReadCommands();
    PhaseBegin("channel-window");
    if (win->Engine().transmit.TransmitFile(commands.c_str(), 1) != 1) {
      fprintf(stderr, "the transmission did not start\n");
      return 1;
    }
    LARGE_INTEGER start = Now();
    // The transmission ends at the prompt after its last command; the
    // emulator's log is looked at only then, not in the loop.
    finished = runUntil([&] { return !win->TransmissionState() && win->promptState == 2; }, 1800000);
    double seconds = Seconds(start, Now());
    const int count = (int)(emulator.Client(client).commands.size() - heardBefore);
    PhaseEnd("channel-window", count, "command");
    finished = finished && count >= total;
    sentLast = count;
    secondsLast = seconds;
    readsLast = win->Engine().receive.ReadCommands() - readsBefore;
    windowRates.push_back(count / seconds);
  }
  double windowRate = Median(windowRates);
  double plainRate = Median(plainRates);
  printf("bench_transmit: %d commands%s in %.2f s through the channel window (last of %d rounds), read timer %d ms\n",
         sentLast, finished ? "" : " (cut short)", secondsLast, (int)windowRates.size(), period);
  printf("  channel window: %.1f commands/s (median), %.2f read commands a command\n", windowRate,
         sentLast ? (double)readsLast / sentLast : 0.0);
  printf("  plain client: %.1f commands/s (median of %d)\n", plainRate, rounds);
  // A round's two sides ran side by side: their ratio is the steadier
  // figure on a machine whose load changes.
  std::vector<double> roundRatios;
  for (size_t i = 0; i < windowRates.size() && i < plainRates.size(); ++i) {
    printf("  round %d: channel window %.1f, plain client %.1f commands/s\n", (int)i + 1, windowRates[i],
           plainRates[i]);
    if (plainRates[i] > 0) roundRatios.push_back(windowRates[i] / plainRates[i]);
  }
  if (!roundRatios.empty()) printf("  ratio of the rounds (median): %.4f\n", Median(roundRatios));
  printf("  ratio to the plain client: %.4f (goal at least 0.8)\n", plainRate > 0 ? windowRate / plainRate : 0.0);
  return finished ? 0 : 2;
}
