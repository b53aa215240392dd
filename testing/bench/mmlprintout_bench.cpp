// bench_mmlprintout: how fast the lines of one large printout reach a
// client of cmdcore (through tgtravix.trg, gatekeep, linkhub and telnet.prt,
// the channel on its own worker thread, the lines counted in the sink's
// notifications), against a plain socket read of the same answer, and how
// long after its prompt left the emulator a printout's end reaches the
// client. The answer comes from the emulator in this process. Each path runs
// `--runs` times in turn; the ratios are the medians of the runs'.
//   bench_mmlprintout [--bytes N[K|M]] [--small N] [--runs N] [--rcvbuf N[K|M]]
//                     [--paths ca255,ca,cmdcore,raw16,raw256,rawasync,rawasync256,rawheld,rawheld256]
// --paths leaves out the paths not named (the raw read always runs), as
// when one path is profiled. The raw paths named there (not run unless
// named) read in other units (16 and 256 KB), in the telnet driver's socket
// mode (async select) and in that mode with the read notice held while a
// burst is drained; --rcvbuf sets their sockets' SO_RCVBUF.
// Run on demand; it is not a test and asserts nothing.
#include "mmlemu.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "benchphase.h"
#include "cfgvault.h"
#include "cmdcore.h"
#include "gatekeep.h"
#include "pxprop.h"
#include "textutil.h"

namespace {

const DWORD kQuietLimitMs = 120000;
// The small printouts whose ends are timed after the large one.
const unsigned long long kSmallBytes = 4096;

double Now() {
  static LARGE_INTEGER frequency;
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

double Seconds(long long counter) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return (double)counter / (double)frequency.QuadPart;
}

struct TResult {
  unsigned long long bytes = 0;
  double seconds = 0;
  bool ok = false;
  std::string note;
  // From the prompt leaving the emulator to the printout reaching the
  // client, in milliseconds: the large printout's and the median of the
  // small ones'.
  double endLatency = -1;
  double smallLatency = -1;
  // The read loop's own counts: reads that found nothing, those after
  // which messages were dispatched, waits for new input and those the
  // wait's time-out ended, with the time spent waiting.
  unsigned emptyReads = 0, pumped = 0, waits = 0, timedOut = 0;
  double waitSeconds = 0;
};

// The messages that wait; how many there were.
unsigned PumpMessages() {
  MSG message;
  unsigned n = 0;
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&message), ++n;
  return n;
}

// After a read that found nothing: the messages that wait (the socket
// notification among them announces data, and the next read comes at
// once), and only when there were none a wait for new input, counted.
void AfterEmptyRead(TResult& result) {
  ++result.emptyReads;
  if (PumpMessages()) {
    ++result.pumped;
    return;
  }
  ++result.waits;
  double before = Now();
  if (MsgWaitForMultipleObjects(0, 0, FALSE, 1, QS_ALLINPUT) == WAIT_TIMEOUT) ++result.timedOut;
  result.waitSeconds += Now() - before;
}

std::string Command(unsigned long long bytes) { return "BULKP:BYTES=" + std::to_string(bytes) + ";"; }

// How the raw read asks the socket: blocking; as the telnet driver does
// (non-blocking, told of data by WSAAsyncSelect, the messages dispatched
// when a receive finds nothing); or so with the read notice held while a
// burst is drained (asked for again once a receive finds nothing, when
// Winsock posts it at once if data waits). It parts the driver's own work
// from the socket mode's.
enum class TSocketMode { blocking, asyncSelect, asyncHeld };

struct TRawWay {
  int unit = 65536;
  TSocketMode mode = TSocketMode::blocking;
  int receiveBuffer = 0;  // SO_RCVBUF; 0 leaves the system's own
};

std::string RawLabel(const TRawWay& way) {
  std::string label = "raw recv (" + std::to_string(way.unit / 1024) + " KB";
  if (way.mode == TSocketMode::asyncSelect) label += ", async select";
  if (way.mode == TSocketMode::asyncHeld) label += ", async, notice held";
  if (way.receiveBuffer) label += ", rcvbuf " + std::to_string(way.receiveBuffer / 1024) + " KB";
  return label + ")";
}

std::string RawPhase(const TRawWay& way) {
  std::string phase = way.mode == TSocketMode::asyncSelect ? "raw-async"
                      : way.mode == TSocketMode::asyncHeld ? "raw-held"
                                                           : "raw-recv";
  if (way.unit != 65536 || way.mode != TSocketMode::blocking) phase += "-" + std::to_string(way.unit);
  if (way.receiveBuffer) phase += "-rcvbuf" + std::to_string(way.receiveBuffer);
  return phase;
}

// The answer read from a socket in reads of way.unit bytes: everything
// after the command's echo up to the prompt that ends it.
TResult RawRead(int port, unsigned long long bytes, const std::string& prompt, const TRawWay& way = TRawWay()) {
  TResult result;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((u_short)port);
  if (way.receiveBuffer && s != INVALID_SOCKET)
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, (const char*)&way.receiveBuffer, sizeof way.receiveBuffer);
  if (s == INVALID_SOCKET || connect(s, (sockaddr*)&address, sizeof address) != 0) {
    result.note = "cannot connect";
    if (s != INVALID_SOCKET) closesocket(s);
    return result;
  }
  DWORD timeout = kQuietLimitMs;
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
  std::vector<char> buffer((size_t)way.unit);
  std::string seen;
  // The first prompt.
  while (seen.size() < prompt.size() || seen.compare(seen.size() - prompt.size(), prompt.size(), prompt) != 0) {
    int got = recv(s, &buffer[0], (int)buffer.size(), 0);
    if (got <= 0) {
      result.note = "no prompt";
      closesocket(s);
      return result;
    }
    seen.append(&buffer[0], (size_t)got);
  }
  const UINT kSocketMessage = WM_USER + 1;
  const long kEvents = FD_READ | FD_CLOSE;
  bool async = way.mode != TSocketMode::blocking;
  bool held = way.mode == TSocketMode::asyncHeld;
  HWND window = 0;
  if (async) {
    window = CreateWindowA("STATIC", "bench", WS_POPUP, 0, 0, 0, 0, 0, 0, GetModuleHandleA(0), 0);
    if (!window || WSAAsyncSelect(s, window, kSocketMessage, held ? kEvents & ~FD_READ : kEvents) != 0) {
      result.note = "no async select";
      if (window) DestroyWindow(window);
      closesocket(s);
      return result;
    }
  }
  std::string command = Command(bytes) + "\r";
  std::string phase = RawPhase(way);
  PhaseBegin(phase.c_str());
  double start = Now();
  send(s, command.data(), (int)command.size(), 0);
  bool armed = !held;
  while (result.bytes < bytes) {
    int got = recv(s, &buffer[0], (int)buffer.size(), 0);
    if (got == SOCKET_ERROR && async && WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!armed) {
        WSAAsyncSelect(s, window, kSocketMessage, kEvents);
        armed = true;
      }
      AfterEmptyRead(result);
      continue;
    }
    if (got <= 0) {
      result.note = "closed early";
      break;
    }
    if (held && armed) {
      WSAAsyncSelect(s, window, kSocketMessage, kEvents & ~FD_READ);
      armed = false;
    }
    result.bytes += (unsigned)got;
  }
  result.seconds = Now() - start;
  PhaseEnd(phase.c_str(), result.bytes / 1048576.0, "MB");
  result.ok = result.bytes == bytes;
  closesocket(s);
  if (window) DestroyWindow(window);
  return result;
}

// The raw reads named in --paths, informative only: the read unit and the
// socket mode apart from the driver's own work.
struct TNamedWay {
  const char* name;
  TRawWay way;
};
const TNamedWay kRawWays[] = {
    {"raw16", {16384, TSocketMode::blocking}},      {"raw256", {262144, TSocketMode::blocking}},
    {"rawasync", {65536, TSocketMode::asyncSelect}}, {"rawasync256", {262144, TSocketMode::asyncSelect}},
    {"rawheld", {65536, TSocketMode::asyncHeld}},     {"rawheld256", {262144, TSocketMode::asyncHeld}},
};
const size_t kRawWayCount = sizeof kRawWays / sizeof kRawWays[0];

struct TCounter {
  volatile LONG printouts = 0;
  unsigned long long bytes = 0;  // of the lines notified, with their line ends
  volatile DWORD lastLine = 0;
  long long printoutCounter = 0;  // QueryPerformanceCounter at the last printout
};

// No line for `limit` ms. The last line's tick is read before the clock: read
// after, a line told in between would lie ahead of it, and the difference
// would wrap to a quiet of some 49 days.
bool QuietFor(const TCounter& counter, DWORD limit) {
  DWORD last = counter.lastLine;
  return GetTickCount() - last >= limit;
}

// A notified line's length, four characters a step once aligned (an aligned
// word holding the terminator lies within its page): the sink is the
// client's code, whose cost is not the module's, and msvcrt's strlen takes
// one character a step.
size_t LineLength(const char* line) {
  const char* t = line;
  for (; ((uintptr_t)t & 3) != 0; ++t)
    if (!*t) return (size_t)(t - line);
  for (;; t += 4) {
    uint32_t word;
    memcpy(&word, t, 4);
    if (WordHasZeroByte(word)) break;
  }
  while (*t) ++t;
  return (size_t)(t - line);
}

DWORD CALLBACK SinkProc(DWORD code, SinkCallbackRecord* record) {
  if (!record) return 0;
  TCounter* counter = (TCounter*)(UINT_PTR)record->userValue;
  if (code == SWP_CANRECEIVE) return 1;
  if (code == SWP_RECEIVED && record->line) {
    counter->bytes += LineLength(record->line) + 2;
    counter->lastLine = GetTickCount();
  } else if (code == SWP_PRINTOUT) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    counter->printoutCounter = now.QuadPart;
    InterlockedIncrement(&counter->printouts);
  }
  return 1;
}

DWORD CALLBACK SourceProc(DWORD, SourceCallbackRecord*) { return 0; }

DWORD CALLBACK MasterProc(DWORD code, MasterCallbackRecord* record) {
  if (code == SWP_VERIFIED) InterlockedExchange((LONG*)(UINT_PTR)record->userValue, 1);
  return 1;
}

NCHANNEL MakeChannel(const std::string& path, int port) {
  TPropList list("CHN", 256);
  const char name[] = "bench_mmlprintout";
  NCDRIVERSEL protocol = {};
  CopyStringN(protocol.DriverFile, "telnet.prt", sizeof protocol.DriverFile);
  NCDRIVERSEL target = {};
  CopyStringN(target.DriverFile, "tgtravix.trg", sizeof target.DriverFile);
  std::string config = "telnet.host=\"127.0.0.1\",telnet.port=\"" + std::to_string(port) + "\"";
  if (!list.Set(&GUID_NC_NAME, 0, name, sizeof name) ||
      !list.Set(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str(), (unsigned)path.size() + 1) ||
      !list.Set(&GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol) ||
      !list.Set(&GUID_NC_TARGET_TYPE, 0, &target, sizeof target) ||
      !list.Set(&GUID_NC_PROTOCOL_DATA, 0, config.c_str(), (unsigned)config.size() + 1) || !list.Write(path.c_str(), 0))
    return 0;
  std::string identifier = path;
  return NCSelectChannelDirectly(&identifier[0], NCSEL_NORESERVE);
}

// The emulator's time of the last prompt its latest client was sent, once
// that client's printout count reached `printouts`.
long long StreamEnd(const TMmlEmulator& emulator, int printouts) {
  long long counter = 0;
  emulator.WaitFor(
      [&] {
        std::vector<TMmlClientLog> clients = emulator.Clients();
        if (clients.empty() || clients.back().printouts < printouts) return false;
        counter = clients.back().streamEndCounter;
        return true;
      },
      5000);
  return counter;
}

double LatencyMs(long long sent, long long reached) {
  return sent && reached > sent ? Seconds(reached - sent) * 1000 : 0;
}

TResult MmlRead(const TMmlEmulator& emulator, int port, unsigned long long bytes, int smallCount) {
  TResult result;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string path = std::string(temp) + "bench_mmlprintout_" + std::to_string(GetCurrentProcessId()) + ".chn";
  NCHANNEL channel = MakeChannel(path, port);
  if (!channel) {
    result.note = "cannot make the channel";
    return result;
  }
  volatile LONG verified = 0;
  MmlOpenRecord open = {};
  open.size = sizeof open;
  open.appName = "bench_mmlprintout";
  open.flags = MML_OPEN_THREAD;
  open.userValue = (DWORD)(UINT_PTR)&verified;
  open.callback = MasterProc;
  if (MML_IMaster3_OpenChannel(channel, &open) != 1) {
    result.note = "open failed, error " + std::to_string(MML_IMaster3_GetLastError(channel));
  } else {
    DWORD start = GetTickCount();
    while (!verified && GetTickCount() - start < kQuietLimitMs) Sleep(10);
    TCounter counter;
    MmlSinkRecord sink = {};
    sink.size = sizeof sink;
    sink.userValue = (DWORD)(UINT_PTR)&counter;
    sink.callback = SinkProc;
    MMLSOURCE source = {};
    source.size = sizeof source;
    source.name = "bench";
    source.callback = SourceProc;
    if (!verified) {
      result.note = "no prompt";
    } else if (!MML_ISink_Init(channel, &sink) || !MML_ISource_Init(channel, &source)) {
      result.note = "sink or source refused, error " + std::to_string(MML_IMaster3_GetLastError(channel));
    } else {
      std::string command = Command(bytes);
      PhaseBegin("cmdcore-lines");
      double begin = Now();
      counter.lastLine = GetTickCount();
      if (!MML_ISource_SendCommand(channel, command.c_str(), 0, 0)) {
        result.note = "send failed, error " + std::to_string(MML_IMaster3_GetLastError(channel));
      } else {
        while (!counter.printouts && !QuietFor(counter, kQuietLimitMs)) Sleep(1);
        result.seconds = Now() - begin;
        result.bytes = counter.bytes;
        PhaseEnd("cmdcore-lines", result.bytes / 1048576.0, "MB");
        result.ok = counter.printouts != 0;
        if (!result.ok) result.note = "no printout";
        // The emulator's client of this channel counts its printouts from 1.
        if (result.ok) result.endLatency = LatencyMs(StreamEnd(emulator, 1), counter.printoutCounter);
        std::vector<double> latencies;
        for (int i = 0; result.ok && i < smallCount; ++i) {
          LONG before = counter.printouts;
          // The next command goes once the channel is idle at its prompt again.
          Sleep(20);
          if (!MML_ISource_SendCommand(channel, Command(kSmallBytes).c_str(), 0, 0)) break;
          DWORD start = GetTickCount();
          while (counter.printouts == before && GetTickCount() - start < kQuietLimitMs) Sleep(1);
          if (counter.printouts == before) break;
          latencies.push_back(LatencyMs(StreamEnd(emulator, 2 + i), counter.printoutCounter));
        }
        if (!latencies.empty()) {
          std::sort(latencies.begin(), latencies.end());
          result.smallLatency = latencies[latencies.size() / 2];
        }
      }
    }
    MML_IMaster3_CloseChannel(channel);
  }
  NCDeselectChannel(channel);
  DeleteFileA(path.c_str());
  return result;
}

// The same answer read through the login engine in reads of `unit` bytes,
// without cmdcore: what the layers below it cost. cmdcore's channels read
// kModuleReadUnit at a time; 255 was the unit before.
const int kModuleReadUnit = 16384;

TResult CaRead(int port, unsigned long long bytes, const std::string& prompt, int unit) {
  TResult result;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string path = std::string(temp) + "bench_caread_" + std::to_string(GetCurrentProcessId()) + ".chn";
  NCHANNEL channel = MakeChannel(path, port);
  HWND window = CreateWindowA("STATIC", "bench", WS_POPUP, 0, 0, 0, 0, 0, 0, GetModuleHandleA(0), 0);
  if (!channel || !CAInitialisation(window, "bench_mmlprintout", 0) || !CAStartUp(channel, 0, window) ||
      !CAOpen(channel, 0)) {
    result.note = "cannot open the channel";
  } else {
    std::vector<char> buffer((size_t)unit + 1);
    std::string seen;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kQuietLimitMs &&
           (seen.size() < prompt.size() || seen.compare(seen.size() - prompt.size(), prompt.size(), prompt) != 0)) {
      int got = CARead(channel, &buffer[0], unit);
      if (got > 0) seen.append(&buffer[0], (size_t)got);
      else if (!PumpMessages()) MsgWaitForMultipleObjects(0, 0, FALSE, 1, QS_ALLINPUT);
    }
    std::string command = Command(bytes) + "\r";
    std::string phase = "caread-" + std::to_string(unit);
    PhaseBegin(phase.c_str());
    double begin = Now();
    CAWrite(channel, command.data(), (int)command.size());
    DWORD last = GetTickCount();
    while (result.bytes < bytes && GetTickCount() - last < kQuietLimitMs) {
      int got = CARead(channel, &buffer[0], unit);
      if (got > 0) {
        result.bytes += (unsigned)got;
        last = GetTickCount();
        continue;
      }
      AfterEmptyRead(result);
    }
    result.seconds = Now() - begin;
    PhaseEnd(phase.c_str(), result.bytes / 1048576.0, "MB");
    result.ok = result.bytes == bytes;
    if (!result.ok) result.note = "the answer did not come whole";
    CAClose(channel, 1);
  }
  if (channel) {
    CAShutdown(channel);
    NCDeselectChannel(channel);
  }
  CAFinale(0);
  if (window) DestroyWindow(window);
  DeleteFileA(path.c_str());
  return result;
}

void Print(const char* path, const TResult& r) {
  double mb = (double)r.bytes / 1048576.0;
  double rate = r.seconds > 0 ? mb / r.seconds : 0;
  printf("%-40s %12llu %9.3f %10.2f  %s", path, r.bytes, r.seconds, rate, r.ok ? "ok" : r.note.c_str());
  if (r.emptyReads)
    printf(" (empty reads %u, %u with messages, waits %u, %u timed out, %.3f s waiting)", r.emptyReads, r.pumped,
           r.waits, r.timedOut, r.waitSeconds);
  printf("\n");
}

unsigned long long ParseSize(const char* text) {
  char* end = 0;
  unsigned long long value = strtoull(text, &end, 10);
  if (end == text) return 0;
  int shift = 0;
  if (*end == 'K' || *end == 'k') shift = 10;
  else if (*end == 'M' || *end == 'm') shift = 20;
  if (shift) ++end;
  return *end || value > (1ull << 32) ? 0 : value << shift;
}

double Median(std::vector<double> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return v < 0; }), values.end());
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Bytes per second of a path against the raw read of the same run; -1 when
// either failed.
double Ratio(const TResult& path, const TResult& raw) {
  if (!path.ok || !raw.ok || path.seconds <= 0 || raw.seconds <= 0) return -1;
  return ((double)path.bytes / path.seconds) / ((double)raw.bytes / raw.seconds);
}

std::string Figures(const std::vector<double>& values, const char* format) {
  std::string text;
  for (double v : values) {
    char one[32];
    snprintf(one, sizeof one, format, v);
    text += text.empty() ? one : std::string(", ") + one;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  // Large enough that the raw read takes about a second.
  unsigned long long bytes = 64ull << 20;
  int smallCount = 21;
  int runs = 3;
  std::string paths = "ca255,ca,cmdcore";
  int receiveBuffer = 0;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--bytes") == 0 && i + 1 < argc) {
      bytes = ParseSize(argv[++i]);
    } else if (strcmp(argv[i], "--small") == 0 && i + 1 < argc) {
      smallCount = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::max(1, atoi(argv[++i]));
    } else if (strcmp(argv[i], "--rcvbuf") == 0 && i + 1 < argc) {
      receiveBuffer = (int)ParseSize(argv[++i]);
    } else if (strcmp(argv[i], "--paths") == 0 && i + 1 < argc) {
      paths = argv[++i];
    } else {
      printf("usage: bench_mmlprintout [--bytes N[K|M]] [--small N] [--runs N] [--rcvbuf N[K|M]] [--paths ca255,ca,"
             "cmdcore,raw16,raw256,rawasync,rawasync256,rawheld,rawheld256]\n");
      return strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  TMmlEmulatorOptions options;
  options.echo = false;
  options.prompt = "\x03<";
  if (bytes == 0) {
    fprintf(stderr, "bench_mmlprintout: bad size\n");
    return 2;
  }
  bytes = std::max(bytes, TMmlEmulator::MinimumStreamBytes(options));
  TMmlEmulator emulator(options);
  int port = emulator.Start(0);
  if (!port) {
    fprintf(stderr, "bench_mmlprintout: the emulator cannot listen\n");
    return 1;
  }
  printf("bench_mmlprintout: one printout of %llu bytes from 127.0.0.1:%d, %d runs (MB = 1,048,576 bytes)\n", bytes,
         port, runs);
  printf("%-40s %12s %9s %10s\n", "path", "bytes", "seconds", "MB/s");
  fflush(stdout);
  std::vector<double> caRatios, ca255Ratios, mmlRatios, endLatencies, smallLatencies;
  // CARead against each raw read named, as against another unit or mode.
  std::vector<std::vector<double>> caAgainstWays(kRawWayCount);
  auto WayOf = [receiveBuffer](size_t i) {
    TRawWay way = kRawWays[i].way;
    way.receiveBuffer = receiveBuffer;
    return way;
  };
  bool allOk = true;
  auto named = [&paths](const char* name) {
    return ("," + paths + ",").find("," + std::string(name) + ",") != std::string::npos;
  };
  for (int run = 0; run < runs; ++run) {
    TResult raw = RawRead(port, bytes, options.prompt);
    Print("raw recv (64 KB)", raw);
    fflush(stdout);
    TResult ca255, ca, mml;
    std::vector<TResult> rawWays(kRawWayCount);
    for (size_t i = 0; i < kRawWayCount; ++i) {
      if (!named(kRawWays[i].name)) continue;
      rawWays[i] = RawRead(port, bytes, options.prompt, WayOf(i));
      Print(RawLabel(WayOf(i)).c_str(), rawWays[i]);
      fflush(stdout);
    }
    if (named("ca255")) {
      ca255 = CaRead(port, bytes, options.prompt, 255);
      Print("CARead 255 (gatekeep, linkhub, telnet)", ca255);
      fflush(stdout);
    }
    if (named("ca")) {
      ca = CaRead(port, bytes, options.prompt, kModuleReadUnit);
      Print("CARead 16384 (the module's read unit)", ca);
      fflush(stdout);
    }
    if (named("cmdcore")) {
      mml = MmlRead(emulator, port, bytes, smallCount);
      Print("cmdcore sink lines (worker thread)", mml);
      fflush(stdout);
      allOk = allOk && mml.ok;
    }
    allOk = allOk && raw.ok;
    caRatios.push_back(Ratio(ca, raw));
    for (size_t i = 0; i < kRawWayCount; ++i)
      if (named(kRawWays[i].name)) caAgainstWays[i].push_back(Ratio(ca, rawWays[i]));
    ca255Ratios.push_back(Ratio(ca255, raw));
    mmlRatios.push_back(Ratio(mml, raw));
    endLatencies.push_back(mml.endLatency);
    smallLatencies.push_back(mml.smallLatency);
  }
  if (Median(caRatios) >= 0)
    printf("ratio CARead / raw recv: %.3f (reads of %d; goal 0.8; runs %s)\n", Median(caRatios), kModuleReadUnit,
           Figures(caRatios, "%.3f").c_str());
  for (size_t i = 0; i < kRawWayCount; ++i)
    if (Median(caAgainstWays[i]) >= 0)
      printf("ratio CARead / %s: %.3f (runs %s)\n", RawLabel(WayOf(i)).c_str(), Median(caAgainstWays[i]),
             Figures(caAgainstWays[i], "%.3f").c_str());
  if (Median(ca255Ratios) >= 0)
    printf("ratio CARead 255 / raw recv: %.3f (runs %s)\n", Median(ca255Ratios), Figures(ca255Ratios, "%.3f").c_str());
  if (Median(mmlRatios) >= 0)
    printf("ratio cmdcore / raw recv: %.3f (goal 0.5; runs %s)\n", Median(mmlRatios),
           Figures(mmlRatios, "%.3f").c_str());
  if (Median(endLatencies) >= 0)
    printf("prompt to printout end: %.3f ms for the large printout (goal 2 ms; runs %s)\n", Median(endLatencies),
           Figures(endLatencies, "%.3f").c_str());
  if (Median(smallLatencies) >= 0)
    printf("prompt to printout end: %.3f ms, median of %d printouts of %llu bytes (runs %s)\n",
           Median(smallLatencies), smallCount, kSmallBytes, Figures(smallLatencies, "%.3f").c_str());
  emulator.Stop();
  return allOk ? 0 : 1;
}
