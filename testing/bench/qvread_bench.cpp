// bench_qvread: one large printout from the exchange emulator reaching an
// automation client in another process (qvclient.exe) through its channel
// object's Read, with a 4096-byte buffer and the hold flag, against the
// channel window taking the same printout with no client.
//   bench_qvread [--bytes N] [--mask HEX] [--rounds N]
// The mask is the client's event mask (default FFFF, as the shared-channel
// driver asks; FBFF leaves out the data events 110 to 112, whose calls into
// the client the window waits for, and so shows what Read alone costs).
// Each round takes the printout alone, then with a new client; the figures
// are the medians of the rounds (default 3). Run on demand from the build's
// bin folder; it is not a test.
#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "apptest.h"
#include "benchkit.h"
#include "comserver.h"
#include "iowin.h"
#include "partfakes.h"
#include "mmlchannel.h"
#include "mmlemu.h"
#include "pxapp.h"
#include "qvobjects.h"
#include "quiskwin.h"
#include "startup.h"

namespace {

class TBenchLink : public TTargetLink {
 public:
  explicit TBenchLink(SOCKET s) : socket(s) {
    u_long on = 1;
    ioctlsocket(socket, FIONBIO, &on);
  }
  int Read(char* buffer, int size) override {
    int got = recv(socket, buffer, size, 0);
    if (got > 0) bytes += got;
    return got > 0 ? got : 0;
  }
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

std::string Beside(const char* file) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\" + file;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long long total = 1000000;
  std::string mask = "FFFF";
  int rounds = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!strcmp(argv[i], "--bytes")) total = strtoull(argv[i + 1], nullptr, 10);
    if (!strcmp(argv[i], "--mask")) mask = argv[i + 1];
    if (!strcmp(argv[i], "--rounds")) rounds = atoi(argv[i + 1]) > 0 ? atoi(argv[i + 1]) : 1;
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
  if (!InitComServer(GetModuleHandleA(nullptr))) {
    fprintf(stderr, "COM did not start\n");
    return 1;
  }
  // The client's calls are marshalled from the registered type library.
  RegisterComServer(1);

  TChannelFolder channelFolder("qvbenchchn");
  std::string folder = NewTestFolder("qvreadbench");
  DesktopList = new TPropList("DSK", 0x720);
  SystemList = new TPropList("SYS", 0x720);
  TBenchApp app;
  StartedByAutomation = 1;
  TQvServer server;
  TFrameParts parts = TestParts().Parts();
  parts.automation = &server;
  TQuiskWin* frame = CreateMainFrame(parts);
  app.SetMainWin(frame);
  frame->DeferredConstructor(SW_HIDE, 0);
  // A channel with its protocol and target driver loaded, as a client's
  // object finds it: without them the port reads as closed and Read
  // answers nothing.
  std::string path = folder + "\\bench.chn";
  if (!WriteMmlChannelFile(path, "qvbench", port, 0) ||
      !frame->OpenChannelFile(path.c_str(), 0, 0, TIOWin::OpenNoConnect) || !frame->GetChannel(0)) {
    fprintf(stderr, "the channel window did not open\n");
    return 1;
  }
  TIOWin* win = frame->GetChannel(0);
  TBenchLink link(Dial(port));
  win->SetTargetLink(&link);
  win->SetPortState(4);
  win->stateFlags |= CHS_PORT_OPEN;

  // The read commands come from the frame's own read timer, as in the
  // program; the other messages are the clients' calls.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, "TellarcQvReadBench");
  auto readCommands = [&] { return (unsigned long long)win->Engine().receive.ReadCommands(); };
  auto runUntil = [&](const std::function<bool()>& finished, DWORD limitMs) {
    DWORD begin = GetTickCount();
    while (!finished() && GetTickCount() - begin < limitMs) {
      MsgWaitForMultipleObjects(1, &done, FALSE, 10, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    return finished();
  };
  if (!runUntil([&] { return win->promptState == 2; }, 60000)) {
    fprintf(stderr, "no first prompt\n");
    return 1;
  }
  const std::string command = "BULKP:BYTES=" + std::to_string(total) + ";";
  TChannelAutomation* table = TQvServer::Of(win);
  const std::string answers = folder + "\\qvread.txt";
  printf("bench_qvread: %llu bytes a printout, client mask %s, %d rounds\n", total, mask.c_str(), rounds);
  std::vector<double> aloneRates, clientRates, ratios;
  bool complete = true;
  for (int round = 1; round <= rounds; ++round) {
    // The printout into the window alone.
    unsigned long long before = link.bytes, commandsBefore = readCommands();
    win->Engine().send.SendCommand(command.c_str(), 4, 1, 0);
    PhaseBegin("alone");
    LARGE_INTEGER start = Now();
    bool alone = runUntil([&] { return link.bytes - before >= total && win->promptState == 2; }, 600000);
    const double aloneSeconds = Seconds(start, Now());
    const unsigned long long aloneBytes = link.bytes - before;
    PhaseEnd("alone", aloneBytes / 1e6, "MB");
    const double aloneRate = aloneBytes / aloneSeconds;
    const unsigned long long aloneCommands = readCommands() - commandsBefore;

    // The same printout with a client that reads it all through its
    // object; a new client each round, once the last one's object is gone.
    ResetEvent(done);
    DeleteFileA(answers.c_str());
    std::string line = "\"" + Beside("qvclient.exe") + "\" \"" + answers + "\" main chan:0 buffer:4096:40 advise:" +
                       mask + " bulk:" + std::to_string(total) + ":600000";
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION client = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &client)) {
      fprintf(stderr, "qvclient.exe did not start\n");
      return 1;
    }
    bool ready = runUntil(
        [&] {
          TQvChannel* object = table ? table->Object(0) : nullptr;
          return object && object->BufferSize() == 4096 && object->HasSink();
        },
        120000);
    if (!ready) {
      fprintf(stderr, "the client did not set up its channel object\n");
      TerminateProcess(client.hProcess, 1);
      return 1;
    }
    before = link.bytes;
    commandsBefore = readCommands();
    win->Engine().send.SendCommand(command.c_str(), 4, 1, 0);
    PhaseBegin("client");
    start = Now();
    bool read = runUntil([&] { return WaitForSingleObject(done, 0) == WAIT_OBJECT_0; }, 600000);
    const double clientSeconds = Seconds(start, Now());
    const unsigned long long clientBytes = link.bytes - before;
    PhaseEnd("client", clientBytes / 1e6, "MB");
    const double clientRate = clientBytes / clientSeconds;
    const unsigned long long clientCommands = readCommands() - commandsBefore;
    // The rest of the printout and its prompt, and the client gone.
    runUntil([&] { return link.bytes - before >= aloneBytes && win->promptState == 2; }, 60000);
    runUntil([&] { return WaitForSingleObject(client.hProcess, 0) == WAIT_OBJECT_0 && table && !table->Count(); },
             60000);
    CloseHandle(client.hThread);
    CloseHandle(client.hProcess);
    // "bulk yes BYTES READS E110 E111 E112": the client's calls.
    char said[200] = "";
    if (FILE* file = fopen(answers.c_str(), "rb")) {
      char text[200];
      while (fgets(text, sizeof text, file))
        if (!strncmp(text, "bulk ", 5)) strcpy(said, text);
      fclose(file);
    }
    unsigned got = 0;
    int reads = 0, e110 = 0, e111 = 0, e112 = 0;
    sscanf(said, "bulk %*s %u %d %d %d %d", &got, &reads, &e110, &e111, &e112);

    printf("round %d:\n", round);
    printf("  into the channel window alone: %llu bytes in %.2f s, %.0f bytes/s, %llu read commands%s\n", aloneBytes,
           aloneSeconds, aloneRate, aloneCommands, alone ? "" : " (cut short)");
    printf("  read by the client through Read: %llu bytes in %.2f s, %.0f bytes/s, %llu read commands%s\n",
           clientBytes, clientSeconds, clientRate, clientCommands, read ? "" : " (cut short)");
    printf("  the client: %u bytes, %d Read calls, events 110 %d, 111 %d, 112 %d\n", got, reads, e110, e111, e112);
    printf("  ratio: %.3f\n", aloneRate > 0 ? clientRate / aloneRate : 0.0);
    complete = complete && alone && read;
    aloneRates.push_back(aloneRate);
    clientRates.push_back(clientRate);
    ratios.push_back(aloneRate > 0 ? clientRate / aloneRate : 0.0);
  }
  printf("median of %d: alone %.0f bytes/s, client %.0f bytes/s, ratio %.3f (goal at least 0.8)\n", rounds,
         Median(aloneRates), Median(clientRates), Median(ratios));
  win->SetTargetLink(nullptr);
  DestroyWindow(frame->Handle());
  ShutdownComServer(1);
  return complete ? 0 : 2;
}
