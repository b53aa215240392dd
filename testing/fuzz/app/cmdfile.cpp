// Command files through the transmission: the channel engine on the engine
// tests' bench (its own sending, @-commands and transmission driver) sends
// a file that may include others, line by line at each prompt, with the
// levels, labels, jumps, waits and breakpoints the lines ask for.
#include <windows.h>

#include <ctype.h>

#include <string>

#include "apptargets.h"
#include "enginebench.h"
#include "prefs.h"

namespace {

std::string folder;
const char* const kFiles[] = {"main.cmd", "sub.cmd", "deep.cmd"};
// Prompts a file is given.
const int kSteps = 64;

void SetUp() {
  folder = FuzzAppFolder("fuzz_cmdfile");
  // The included files are named as the lines give them: here.
  SetCurrentDirectoryA(folder.c_str());
  ProgramPreferences.bAutoConnect = 0;
}

// Byte 0: the first line to send (1 to 4), whether comments go, and
// whether lines are refused; the rest is main.cmd, sub.cmd and deep.cmd,
// parted by the byte 0x1E.
int RunCmdFile(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int firstLine = 1 + data[0] % 4;
  std::string files[3];
  int at = 0;
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0x1E && at < 2) {
      ++at;
      continue;
    }
    files[at] += (char)data[i];
  }
  for (int f = 0; f < 3; ++f) {
    FuzzConfineCommandLines(files[f]);
    if (!FuzzWriteFile(folder + "\\" + kFiles[f], files[f])) {
      FuzzFail("the input file could not be written");
      return -1;
    }
  }
  TEngineBench bench{1, folder, TEngineBench::StandInLines};
  bench.port.state = PORT_CONNECTED;
  bench.state.stateFlags |= CHS_PORT_OPEN;
  bench.state.promptState = 2;
  bench.Driver().BreakWatch().Breakpoints().doComments = (data[0] >> 2) & 1;
  // Every eighth line is refused by the exchange when the input says so.
  const bool refusing = (data[0] >> 3) & 1;
  int written = 0;
  const std::string path = folder + "\\main.cmd";
  int outcome = bench.Driver().TransmitFile(path.c_str(), firstLine) ? 1 : 0;
  int steps = 0, resumed = 0;
  for (; steps < kSteps && bench.Driver().Transmission(); ++steps) {
    // The questions of @W are answered yes, then no; waits end at once, a
    // pause is resumed twice.
    while (bench.view.answers.size() < TTransmitDriver::MaxHandledInStep + 8) bench.view.answers.push_back(steps % 2);
    bench.state.delayKind = 0;
    if (bench.state.fTrm & TrmPaused) {
      if (++resumed > 2) break;
      bench.Driver().ResumeTransmission(0);
    }
    bench.state.promptState = 2;
    if (refusing && ++written % 8 == 0) bench.state.stateFlags |= CHS_COMMAND_ERROR;
    else bench.state.stateFlags &= ~CHS_COMMAND_ERROR;
    bench.Driver().ContinueAtPrompt();
  }
  const size_t sent = bench.link.written.size();
  bench.Driver().EndTransmission();
  if (bench.Driver().Transmission()) FuzzFail("the transmission did not end");
  for (const std::string& line : bench.lines.local)
    if (line.size() > 4096) FuzzFail("a local line of %d", (int)line.size());
  return outcome + 2 * (steps >= kSteps) + 4 * (sent > 0) + 8 * !bench.lines.local.empty() +
         16 * !bench.Driver().Dialog().TransmitDlgEvents().empty();
}

const char* const kCmdTokens[] = {"\r\n", "\x1e", "@I sub.cmd", "@I deep.cmd", "@I main.cmd", "@D A", "@J A",
                                  "@C+ A", "@C- A", "@W 'Go?'", "@T 1", "@K 23:59:00", "@R+", "@Z+", "@A+", "@G+",
                                  "@/", "! note", "EXA;", "EXR;", "@E", "@O", "@P+", " 3", "!", "'", "\"", nullptr};

}  // namespace

const TFuzzTarget kFuzzCmdFile = {"cmdfile", RunCmdFile, 8192, SetUp, kCmdTokens};
