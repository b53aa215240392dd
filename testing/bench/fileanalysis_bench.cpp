// bench_fileanalysis: a file analysis of a listing of 2,000 files, 500 of
// them composite (each with two subfiles of the listing), through the
// load-measurement program's exchange link and printout readers against the
// emulator's I/O group in this process, beside a bare cmdcore client that
// sends the very commands the analysis sent, each once the prompt after the
// last has come. The figure is the analysis' time over the bare client's
// (goal: at most 1.5); beside it, how much of the analysis' time is the
// link's pacing (a 100 ms pause before each command, 100 ms of quiet that
// ends each reply) and how much the rest.
//   bench_fileanalysis [--files N] [--composite N] [--runs N]
// Run on demand in the folder of the printout models; it asserts nothing.
#include "linktest.h"
#include "lmanalysis.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "benchkit.h"

namespace {

const DWORD kReplyLimitMs = 120000;

TMmlEmulatorOptions Listing(int files, int composite) {
  TMmlEmulatorOptions options = IoGroupOptions();
  options.ioGroup.files.clear();
  int made = 0;
  for (int c = 0; c < composite && made < files; ++c) {
    TMmlIoFile file;
    file.name = "CMP" + std::to_string(c);
    file.fileClass = "CMP";
    file.size = 10;
    file.exp = 5;
    for (int s = 1; s <= 2; ++s) file.subfiles.push_back(file.name + "-" + std::to_string(s));
    options.ioGroup.files.push_back(file);
    ++made;
    for (int s = 1; s <= 2 && made < files; ++s, ++made) {
      TMmlIoFile subfile;
      subfile.name = file.name + "-" + std::to_string(s);
      subfile.size = 10 + 15 * s;
      subfile.exp = 5;
      options.ioGroup.files.push_back(subfile);
    }
  }
  for (int p = 0; made < files; ++p, ++made) {
    TMmlIoFile file;
    file.name = "PLAIN" + std::to_string(p);
    options.ioGroup.files.push_back(file);
  }
  return options;
}

struct TRun {
  bool ok = false;
  double seconds = 0;
  std::string note;
  std::vector<std::string> commands;
  size_t rows = 0;
};

// The analysis of every file of the listing, on a channel of its own.
TRun Analyse(TMmlEmulator& emulator, int port, const std::vector<CString>& files, int round) {
  TRun run;
  TFakeHost host;
  host.timeout = 120;
  CExchangeLink link(host);
  if (!link.Create(&host.frame) || !OpenIoGroupLink(link, port, ("benchanalysis" + std::to_string(round)).c_str())) {
    run.note = "the link did not open";
    return run;
  }
  int client = (int)emulator.Clients().size();
  size_t before = emulator.Client(client).commands.size();
  CFileAnalysis analysis("Bench", 1, files);
  analysis.SetLink(&link);
  CErrorInfo error;
  PhaseBegin("analysis");
  LARGE_INTEGER from = Now();
  int result = analysis.Start(error);
  run.seconds = Seconds(from, Now());
  PhaseEnd("analysis", (double)files.size(), "files");
  run.ok = result == 0;
  if (!run.ok) run.note = "the run failed: " + std::string((const char*)error.m_description);
  run.rows = analysis.Rows().size();
  std::vector<std::string> all = emulator.Client(client).commands;
  for (size_t i = before; i < all.size(); ++i)
    if (!all[i].empty()) run.commands.push_back(all[i]);
  link.CloseChannel();
  return run;
}

// The bare client: each prompt the channel reports ends a round trip.
struct TBare {
  HANDLE prompt = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  volatile LONG verified = 0;
  ~TBare() { CloseHandle(prompt); }
};

DWORD CALLBACK BareSource(DWORD code, SourceCallbackRecord* record) {
  if (code == SWP_PROMPT && record) SetEvent(((TBare*)(UINT_PTR)record->userValue)->prompt);
  return code >= SWP_TRYING && code <= SWP_PORTCLOSED ? 1 : 0;
}
DWORD CALLBACK BareSink(DWORD code, SinkCallbackRecord*) { return code == SWP_CANRECEIVE ? 1 : 0; }
DWORD CALLBACK BareMaster(DWORD code, MasterCallbackRecord* record) {
  if (code == SWP_VERIFIED) InterlockedExchange(&((TBare*)(UINT_PTR)record->userValue)->verified, 1);
  return 1;
}

TRun Bare(int port, const std::vector<std::string>& commands, int round) {
  TRun run;
  CExchangeLink::ClearTerminalKindChecked();
  HCHANNEL channel = IoGroupChannel(port, ("benchbare" + std::to_string(round)).c_str());
  if (!channel) {
    run.note = "no channel";
    return run;
  }
  TBare bare;
  MmlOpenRecord open = {};
  open.size = sizeof open;
  open.appName = "bench_fileanalysis";
  open.flags = MML_OPEN_THREAD;
  open.userValue = (DWORD)(UINT_PTR)&bare;
  open.callback = BareMaster;
  if (MML_IMaster3_OpenChannel(channel, &open) != 1) {
    run.note = "open failed";
    NCDeselectChannel(channel);
    return run;
  }
  for (DWORD start = GetTickCount(); !bare.verified && GetTickCount() - start < kReplyLimitMs;) Sleep(10);
  MmlSinkRecord sink = {};
  sink.size = sizeof sink;
  sink.callback = BareSink;
  MMLSOURCE source = {};
  source.size = sizeof source;
  source.name = "bench";
  source.userValue = (DWORD)(UINT_PTR)&bare;
  source.callback = BareSource;
  if (!bare.verified || !MML_ISink_Init(channel, &sink) || !MML_ISource_Init(channel, &source)) {
    run.note = "not verified, or the sink or source refused";
  } else {
    TrafficSettings settings = {};
    settings.size = sizeof settings;
    settings.autoConnect = 1;
    settings.autoConfirm = 1;
    MML_ISource_SetTrafficSettings(channel, &settings);
    // Once idle at its first prompt.
    Sleep(200);
    ResetEvent(bare.prompt);
    PhaseBegin("bare");
    LARGE_INTEGER from = Now();
    run.ok = true;
    for (const std::string& command : commands) {
      if (!MML_ISource_SendCommand(channel, command.c_str(), nullptr, nullptr) ||
          WaitForSingleObject(bare.prompt, kReplyLimitMs) != WAIT_OBJECT_0) {
        run.ok = false;
        run.note = "no prompt after " + command;
        break;
      }
    }
    run.seconds = Seconds(from, Now());
    PhaseEnd("bare", (double)commands.size(), "commands");
    run.commands = commands;
  }
  MML_IMaster3_CloseChannel(channel);
  NCDeselectChannel(channel);
  return run;
}

int Argument(int argc, char** argv, const char* name, int value) {
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], name) == 0) return atoi(argv[i + 1]);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  int files = Argument(argc, argv, "--files", 2000);
  int composite = Argument(argc, argv, "--composite", 500);
  int runs = Argument(argc, argv, "--runs", 3);
  TMmlEmulatorOptions options = Listing(files, composite);
  std::vector<CString> names;
  for (const TMmlIoFile& file : options.ioGroup.files) names.push_back(file.name.c_str());
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  if (!port) {
    printf("bench_fileanalysis: the emulator did not start\n");
    return 1;
  }
  printf("bench_fileanalysis: %d files, %d composite, %d runs\n", files, composite, runs);
  std::vector<double> analysis, bare, ratios;
  for (int round = 0; round < runs; ++round) {
    TRun a = Analyse(emulator, port, names, round);
    if (!a.ok) {
      printf("analysis: %s\n", a.note.c_str());
      return 1;
    }
    TRun b = Bare(port, a.commands, round);
    if (!b.ok) {
      printf("bare cmdcore client: %s\n", b.note.c_str());
      return 1;
    }
    printf("run %d: analysis %.2f s (%zu commands, %zu rows), bare client %.2f s, ratio %.2f\n", round + 1,
           a.seconds, a.commands.size(), a.rows, b.seconds, a.seconds / b.seconds);
    // The link's own pacing: its pause before each command and the quiet
    // that ends each reply, 100 ms each.
    double paced = a.commands.size() * 0.2;
    printf("  of the analysis: the link's pauses about %.2f s, the rest (parsing, waits, sends) %.2f s, "
           "%.1f ms a command\n",
           paced, a.seconds - paced, (a.seconds - paced) * 1000 / a.commands.size());
    analysis.push_back(a.seconds);
    bare.push_back(b.seconds);
    ratios.push_back(a.seconds / b.seconds);
  }
  printf("median: analysis %.2f s, bare client %.2f s; ratio %.2f (goal: at most 1.5)\n", Median(analysis),
         Median(bare), Median(ratios));
  emulator.Stop();
  return 0;
}
