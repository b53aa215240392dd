// bench_cmdroad: one large printout from the exchange emulator into a
// channel window (line assembly, output pane and output log) against the
// read limit's ceiling (20 reads of 79 bytes per read command, at the read
// command rate measured meanwhile) and against a plain socket read.
//   bench_cmdroad [--bytes N]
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
#include "partfakes.h"
#include "mmlemu.h"
#include "pxapp.h"
#include "quiskwin.h"
#include "startup.h"

namespace {

// Times one large printout on its way from the emulator into a channel window. The same BULKP
// command is first answered to plain recv calls for a reference rate, then sent through the
// window's engine, with a TBenchLink as its target link to count the bytes handed over. A thread
// timer drives Receive, and the run ends once the counted bytes reach the total and the prompt
// state is 2. The byte rate is then compared with the plain read and with the ceiling worked out
// from the read commands counted meanwhile.
class TBenchLink : public TTargetLink {
 public:
  // Non-blocking mode makes a Read with nothing waiting return at once, so the message loop that
  // calls Receive is not held up.
  explicit TBenchLink(SOCKET s) : socket(s) {
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
  }
  // Nothing waiting, a closed connection and a socket error come back alike as 0; only bytes
  // really received are added to the count.
  int Read(char* buffer, int size) override {
    int got = recv(socket, buffer, size, 0);
    if (got > 0) bytes += got;
    return got > 0 ? got : 0;
  }
  // A send that took just part of the data counts as a failure too.
  int Write(const char* data, int length) override { return send(socket, data, length, 0) == length; }
  void Strings(int list, std::vector<std::string>& texts) override {
    if (list == 1) texts = {"<"};
  }
  int Classify(const char*) override { return 0; }
  int Connect() override { return 1; }
  int Release() override { return 1; }
  int Break() override { return 1; }
  SOCKET socket;
  unsigned long long bytes = 0;
};

class TBenchApp final : public TApp {
 public:
  TBenchApp() : TApp(GetModuleHandleA(nullptr), TheWndProc) {}
  void Start() override {}
};

}  // namespace

int main(int argc, char** argv) {
  unsigned long long total = 1000000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--bytes")) total = strtoull(argv[i + 1], nullptr, 10);
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  if (!Nc.Load()) {
    fprintf(stderr, "cfgvault.dll not found\n");
    return 1;
  }
  TMmlEmulator emulator;
  int port = emulator.Start();
  if (!port) return 1;

  // The plain read of the same answer.
  double rawRate = 0;
  {
    SOCKET s = Dial(port);
    std::string command = "BULKP:BYTES=" + std::to_string(total) + ";\r";
    char buffer[65536];
    recv(s, buffer, sizeof buffer, 0);  // the first prompt
    send(s, command.data(), (int)command.size(), 0);
    unsigned long long got = 0;
    LARGE_INTEGER start = Now();
    // Waits for the printout plus the command without its carriage return: with the default
    // 1000000 the command has 21 characters, so the loop ends at 1000020 bytes.
    while (got < total + command.size() - 1) {
      int n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got += n;
    }
    rawRate = got / Seconds(start, Now());
    closesocket(s);
  }

  TChannelFolder channelFolder("benchchn");
  std::string folder = NewTestFolder("cmdroadbench");
  DesktopList = new TPropList("DSK", 0x720);
  SystemList = new TPropList("SYS", 0x720);
  TBenchApp app;
  StartedByAutomation = 1;
  TQuiskWin* frame = CreateMainFrame(TestParts().Parts());
  app.SetMainWin(frame);
  frame->DeferredConstructor(SW_HIDE, 0);
  std::string path = folder + "\\bench.chn";
  TPropList list("CHN", 256);
  list.Set(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str(), (unsigned)path.size() + 1);
  NCDRIVERSEL target = {};
  strcpy(target.DriverFile, "tgtravix.trg");
  list.Set(&GUID_NC_TARGET_TYPE, 0, &target, sizeof target);
  list.Write(path.c_str(), 0);
  if (!frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect) || !frame->GetChannel(0)) {
    fprintf(stderr, "the channel window did not open\n");
    return 1;
  }
  TIOWin* win = frame->GetChannel(0);
  // The window was opened with OpenNoConnect, so the bench dials the emulator itself and sets the
  // port state and the open flag by hand.
  TBenchLink link(Dial(port));
  win->SetTargetLink(&link);
  win->SetPortState(4);
  win->stateFlags |= CHS_PORT_OPEN;
  std::string log = folder + "\\bench.log";
  win->Logs().OpenOutput(log.c_str());

  // The read commands come from a 10 ms timer, as the frame's read timer.
  SetTimer(nullptr, 0, 10, nullptr);
  // GetMessageA blocks, so the timer is what gets the limit looked at when nothing else arrives.
  // The unsigned tick difference stays right when the counter wraps.
  auto runUntil = [&](const std::function<bool()>& done, DWORD limitMs) {
    DWORD begin = GetTickCount();
    MSG msg;
    while (!done() && GetTickCount() - begin < limitMs && GetMessageA(&msg, nullptr, 0, 0) > 0) {
      // A timer without a window posts messages with a null hwnd, which DispatchMessageA would
      // give to no window; timers that belong to windows go the normal way.
      if (msg.message == WM_TIMER && !msg.hwnd)
        win->Receive();
      else
        DispatchMessageA(&msg);
    }
    return done();
  };
  if (!runUntil([&] { return win->promptState == 2; }, 60000)) {
    fprintf(stderr, "no first prompt\n");
    return 1;
  }
  std::string command = "BULKP:BYTES=" + std::to_string(total) + ";";
  // Both counts are taken after the first prompt, which keeps its bytes and read commands out of
  // the figures.
  unsigned long long before = link.bytes;
  int commandsBefore = win->Engine().receive.ReadCommands();
  win->Engine().send.SendCommand(command.c_str(), 4, 1, 0);
  LARGE_INTEGER start = Now();
  // Neither test is enough alone: the state can still be 2 from the first prompt just after the
  // command is sent, and the byte count can be reached before the closing prompt is recognised.
  bool finished = runUntil([&] { return link.bytes - before >= total && win->promptState == 2; }, 600000);
  double seconds = Seconds(start, Now());
  int commands = win->Engine().receive.ReadCommands() - commandsBefore;
  win->Logs().Close(TChannelLogs::All);
  double windowRate = (link.bytes - before) / seconds;
  double commandRate = commands / seconds;
  // At 100 read commands a second, for example, this comes to 158000 bytes a second.
  double ceiling = 20.0 * 79.0 * commandRate;
  printf("bench_cmdroad: %llu bytes%s in %.2f s\n", link.bytes - before, finished ? "" : " (cut short)", seconds);
  printf("  into the channel window: %.0f bytes/s\n", windowRate);
  printf("  read commands: %.1f/s; ceiling 20 x 79 bytes a command: %.0f bytes/s\n", commandRate, ceiling);
  printf("  plain socket read: %.0f bytes/s\n", rawRate);
  printf("  ratio to the ceiling: %.3f\n", ceiling > 0 ? windowRate / ceiling : 0.0);
  printf("  ratio to the plain read: %.4f\n", rawRate > 0 ? windowRate / rawRate : 0.0);
  // The link is a local of main, so the window is made to let go of it before either is destroyed.
  win->SetTargetLink(nullptr);
  DestroyWindow(frame->Handle());
  return finished ? 0 : 2;
}
