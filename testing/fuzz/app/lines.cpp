// The terminal's receive side over arbitrary chunks: the channel engine on
// the engine tests' bench (no window, no frame) reads the input through
// its scripted link, assembles lines, finds prompts and replies, diverts
// printouts into series files and hands each line to the pane, as a
// channel does with each read.
#include <windows.h>

#include <string>

#include "apptargets.h"
#include "enginebench.h"
#include "linekinds.h"

namespace {

std::string folder;

void MakeFolder() {
  folder = FuzzAppFolder("fuzz_lines");
}

// What the folder holds besides "." and "..": names and whether each is a
// folder.
std::vector<std::string> Entries(const std::string& at) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((at + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find, &found));
  FindClose(find);
  return names;
}

// Byte 0 cuts the stream into reads (1 to 64 bytes a chunk), byte 1 sets
// the target type, the hidden and focused output, a command sent and
// header filtering; the rest is what the exchange sent.
int RunLines(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t cut = 1 + data[0] % 64;
  const unsigned flags = data[1];
  const std::string logs = folder + "\\logs";
  CreateDirectoryA(logs.c_str(), nullptr);
  int outcome = 0;
  {
    TEngineBench bench{5, logs,
                       TEngineBench::StandInSend | TEngineBench::StandInTransmit | TEngineBench::StandInWords};
    bench.view.channelName = "BENCH";
    bench.port.state = PORT_RELEASED;
    bench.state.stateFlags = CHS_PORT_OPEN;
    bench.link.type = (flags & 3) == 0 ? 7 : (flags & 3) == 1 ? 12 : 5;
    if (bench.link.type == 12 && (flags & 4)) bench.state.sendMode = TChannelState::ModeTty;
    bench.state.hideCount = (flags >> 3) & 1;
    bench.appearance.filterHeaders = (flags >> 4) & 1;
    // Questions the reading may ask are answered no.
    for (int i = 0; i < 64; ++i) bench.view.answers.push_back(0);
    if (flags & 0x20) bench.engine.receive.CommandSent("DUMP");
    const char* stream = reinterpret_cast<const char*>(data + 2);
    size_t left = size - 2;
    while (left) {
      size_t n = left < cut ? left : cut;
      bench.link.chunks.push_back(std::string(stream, n));
      stream += n;
      left -= n;
    }
    // Each read command reads what the link has; a focused output holds
    // the chunk until the focus goes.
    int commands = 0;
    for (;;) {
      bench.view.focused = (flags & 0x40) && commands % 2 == 0;
      bench.engine.receive.Receive();
      if (++commands > 100000) {
        FuzzFail("reading never ends");
        break;
      }
      if (bench.link.chunks.empty() && !bench.view.focused) break;
    }
    bench.engine.receive.CheckPendingPrompt();
    if (strlen(bench.engine.receive.PartialLine()) > TChannelState::LineSize)
      FuzzFail("a partial line of %d", (int)strlen(bench.engine.receive.PartialLine()));
    for (const auto& shown : bench.view.shown)
      if (shown.line.size() > TChannelState::LineSize) FuzzFail("a line of %d shown", (int)shown.line.size());
    unsigned kinds = 0;
    for (const auto& shown : bench.view.shown) kinds |= shown.flags;
    outcome = (bench.state.promptState & 3) + 4 * ((kinds & LineHeader) != 0) + 8 * !bench.transmit.errors.empty() +
              16 * (bench.port.state == PORT_CONNECTED) + 32 * (bench.view.shown.size() > 3);
    bench.logs.Close(TChannelLogs::All);
  }
  // Series of diverted printouts stay inside the log folder.
  std::vector<std::string> top = Entries(folder);
  if (top.size() != 1 || top[0] != "logs") FuzzFail("diverting wrote beside its folder (%d entries)", (int)top.size());
  if (!Entries(logs).empty()) {
    outcome += 64;
    TFullDisk::RemoveTree(logs);
  }
  for (const std::string& name : top)
    if (name != "logs") TFullDisk::RemoveTree(folder + "\\" + name);
  return outcome;
}

const char* const kLineTokens[] = {"\r\n", "\r", "\n", "\x03<", "<", "\x05", "\x06", "HDR EXCH01 261216 0805 PAGE",
                                   "*** ALARM", "END;", "EXECUTED", "NOT ACCEPTED", "ORDERED", "FUNCTION BUSY",
                                   "SESSION RELEASED", "CONNECTION LOST", "ADDR:", "\x1b[", "\\", "..", nullptr};

}  // namespace

const TFuzzTarget kFuzzLines = {"lines", RunLines, 8192, MakeFolder, kLineTokens};
