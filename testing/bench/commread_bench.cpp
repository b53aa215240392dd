// bench_commread: how fast one large printout comes in through linkhub's
// COMMRead (with the telnet driver below it) in the terminal's 79-byte
// chunks, against a plain socket read of the same stream in 79-byte and in
// 64 KB chunks. The stream comes from the emulator in this process.
//   bench_commread [--bytes N[K|M|G]] [--chunk N]
// Run on demand; it is not a test and asserts nothing.
#include "mmlemu.h"

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "protocol.h"
#include "pxprop.h"
#include "textutil.h"

namespace {

// Times the reception of one stream three ways: plain recv in small chunks, plain recv in 64 KB
// chunks, and COMMRead in small chunks. The emulator is set up to send the stream on connection,
// so each run makes a connection of its own and sends no command. RawRead and CommRead both count
// bytes and keep the last few, and a run is good when the count is exact and the tail is the
// expected END and prompt. Each hands back a TResult, which Print shows as a table row and Rate
// turns into the figure for the ratios.
const DWORD kQuietLimitMs = 120000;  // no byte for this long: the read failed

// One run's outcome. While ok is false, note carries the reason, and Print shows it in place of
// "ok".
struct TResult {
  std::string path;
  int chunk = 0;
  unsigned long long bytes = 0;
  double seconds = 0;
  bool ok = false;
  std::string note;
};

// Seconds from an arbitrary origin, so only the difference of two calls means anything. The
// frequency is asked for once and kept.
double Now() {
  static LARGE_INTEGER frequency;
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart / (double)frequency.QuadPart;
}

// The last bytes seen, to check that the stream ended with its END and prompt.
void KeepTail(std::string& tail, const char* data, int size) {
  // Appending before trimming keeps an ending that is split over two chunks whole. With 79-byte
  // chunks the tail grows from 64 to 143 bytes and loses the first 79 again.
  tail.append(data, (size_t)size);
  if (tail.size() > 64) tail.erase(0, tail.size() - 64);
}

bool EndsWith(const std::string& text, const std::string& ending) {
  // The length test comes first because the subtraction would wrap around for a text shorter than
  // the ending.
  return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// Connects, then receives until the expected count is reached or recv gives nothing more. The
// clock starts after the connection is made, so connecting is not part of the time.
TResult RawRead(int port, unsigned long long expected, int chunk, const std::string& ending) {
  TResult result;
  result.path = "raw recv";
  result.chunk = chunk;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((u_short)port);
  DWORD timeout = kQuietLimitMs;
  if (s == INVALID_SOCKET || connect(s, (sockaddr*)&address, sizeof address) != 0) {
    result.note = "cannot connect, error " + std::to_string(WSAGetLastError());
    if (s != INVALID_SOCKET) closesocket(s);
    return result;
  }
  // The timeout applies to each recv, not to the whole run: a slow stream may take longer as long
  // as bytes keep coming.
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (const char*)&timeout, sizeof timeout);
  std::vector<char> buffer((size_t)chunk);
  std::string tail;
  double start = Now();
  while (result.bytes < expected) {
    int got = recv(s, &buffer[0], chunk, 0);
    if (got <= 0) {
      result.note = got == 0 ? "closed early" : "recv error " + std::to_string(WSAGetLastError());
      break;
    }
    result.bytes += (unsigned)got;
    KeepTail(tail, &buffer[0], got);
  }
  result.seconds = Now() - start;
  closesocket(s);
  // The equality also rejects a stream that is too long, since the last recv can bring the count
  // past the expected one.
  result.ok = result.bytes == expected && EndsWith(tail, ending);
  if (result.ok == false && result.note.empty()) result.note = "stream did not end as expected";
  return result;
}

typedef int(WINAPI* TCommInitialisation)(HWND application, const char* text, int unused);
typedef int(WINAPI* TCommStartUp)(NCHANNEL channel, int callerValue, HWND eventWindow);
typedef int(WINAPI* TCommOpen)(NCHANNEL channel, const char* text);
typedef int(WINAPI* TCommRead)(NCHANNEL channel, void* buffer, int size);
typedef int(WINAPI* TCommClose)(NCHANNEL channel, int value);
typedef int(WINAPI* TCommShutdown)(NCHANNEL channel);
typedef int(WINAPI* TCommFinale)(int unused);
typedef int(WINAPI* TCommError)(NCHANNEL channel, int* severity, char* buffer, int size);

// linkhub.dll is bound at run time, so the bench starts without it and the raw reads still give
// their figures.
struct TLinkhub {
  HMODULE module = 0;
  TCommInitialisation initialisation = 0;
  TCommStartUp startUp = 0;
  TCommOpen open = 0;
  TCommRead read = 0;
  TCommClose close = 0;
  TCommShutdown shutdown = 0;
  TCommFinale finale = 0;
  TCommError error = 0;  // only for the messages

  // An empty string means success. The failure texts begin with "linkhub.dll", which main looks
  // for to report the part as skipped rather than failed, so the wording matters.
  std::string Load() {
    module = LoadLibraryA("linkhub.dll");
    if (!module) return "linkhub.dll could not be loaded (error " + std::to_string(GetLastError()) + ")";
    struct {
      const char* name;
      // Each entry points at one of the members above, so the loop fills them in directly; a new
      // export needs a member and a line here.
      FARPROC* proc;
    } exports[] = {
        {"COMMInitialisation", (FARPROC*)&initialisation}, {"COMMStartUp", (FARPROC*)&startUp},
        {"COMMOpen", (FARPROC*)&open},                     {"COMMRead", (FARPROC*)&read},
        {"COMMClose", (FARPROC*)&close},                   {"COMMShutdown", (FARPROC*)&shutdown},
        {"COMMFinale", (FARPROC*)&finale},
    };
    for (auto& e : exports) {
      *e.proc = GetProcAddress(module, e.name);
      if (!*e.proc) return std::string("linkhub.dll has no export ") + e.name;
    }
    // Bound outside the table because a missing COMMError does not fail the load; ErrorText then
    // gives a fixed text instead.
    error = (TCommError)GetProcAddress(module, "COMMError");
    return std::string();
  }
  std::string ErrorText(NCHANNEL channel) {
    if (!error) return "no COMMError";
    char text[512] = "";
    int severity = 0;
    int code = error(channel, &severity, text, sizeof text);
    return "error " + std::to_string(code) + ": " + text;
  }
  ~TLinkhub() {
    if (module) FreeLibrary(module);
  }
};

// cfgvault's exports bound by name, as the suite's clients bind them: the
// linker's import library for it has only the undecorated names, which a
// stdcall caller does not reference.
struct TNaming {
  typedef int(WINAPI* TStartup)(int version, unsigned flags);
  typedef int(WINAPI* TShutDown)();
  typedef NCHANNEL(WINAPI* TSelect)(char* identifier, unsigned flags);
  typedef int(WINAPI* TDeselect)(NCHANNEL channel);
  typedef DWORD(WINAPI* TLastError)(NCHANNEL channel);

  HMODULE module = 0;
  TStartup startup = 0;
  TShutDown shutDown = 0;
  TSelect select = 0;
  TDeselect deselect = 0;
  TLastError lastError = 0;

  // True only with the five exports found. After a failure the module may still be loaded, and the
  // destructor frees it.
  bool Load() {
    module = LoadLibraryA("cfgvault.dll");
    if (!module) return false;
    startup = (TStartup)GetProcAddress(module, "NCStartup");
    shutDown = (TShutDown)GetProcAddress(module, "NCShutDown");
    select = (TSelect)GetProcAddress(module, "NCSelectChannelDirectly");
    deselect = (TDeselect)GetProcAddress(module, "NCDeselectChannel");
    lastError = (TLastError)GetProcAddress(module, "NCGetLastError");
    return startup && shutDown && select && deselect && lastError;
  }
  ~TNaming() {
    if (module) FreeLibrary(module);
  }
};

// Dispatches what arrived; false once the driver reported the port closed.
bool Pump(HWND window) {
  MSG message;
  bool open = true;
  // The queue is emptied even after the closing event was seen, so messages behind it are still
  // dispatched.
  while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    if (message.hwnd == window && message.message == WM_PROTOCOL_EVENT && message.wParam == PE_PORT_CLOSED)
      open = false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return open;
}

// A channel file naming the telnet driver, selected as the terminal selects it.
NCHANNEL MakeChannel(TNaming& naming, const std::string& path, std::string& note) {
  TPropList list("CHN", 256);
  const char name[] = "bench_commread";
  NCDRIVERSEL protocol = {};
  CopyStringN(protocol.DriverFile, "telnet.prt", sizeof protocol.DriverFile);
  protocol.Number = 0;
  // The chain stops at the first failure, and Write comes last, so the file is written only when
  // the three properties have been set.
  if (!list.Set(&GUID_NC_NAME, 0, name, sizeof name) ||
      !list.Set(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str(), (unsigned)path.size() + 1) ||
      !list.Set(&GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol) || !list.Write(path.c_str(), 0)) {
    note = "cannot write the channel file " + path;
    return 0;
  }
  // The select function takes a pointer to writable characters, so it gets a copy of the constant
  // path.
  std::string identifier = path;
  NCHANNEL channel = naming.select(&identifier[0], 0);
  if (!channel) note = "cannot select the channel, error " + std::to_string(naming.lastError(0));
  return channel;
}

// Each step runs only if the one before it succeeded, and started, opened and channel record how
// far it got, so that the end undoes just those steps, in reverse order. The first failure leaves
// its reason in the result's note.
TResult CommRead(int port, unsigned long long expected, int chunk, const std::string& ending) {
  TResult result;
  result.path = "COMMRead (linkhub, telnet.prt)";
  result.chunk = chunk;
  TLinkhub linkhub;
  result.note = linkhub.Load();
  if (!result.note.empty()) return result;

  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  // The process id in the name keeps two benches running at the same time from sharing a channel
  // file.
  std::string path = std::string(temp) + "bench_commread_" + std::to_string(GetCurrentProcessId()) + ".chn";
  TNaming naming;
  if (!naming.Load()) {
    result.note = "cfgvault.dll or its exports could not be loaded";
    return result;
  }
  // Never shown: it is there to be the event window given to COMMStartUp, whose messages Pump
  // looks through.
  HWND window = CreateWindowA("STATIC", "bench_commread", WS_POPUP, 0, 0, 0, 0, 0, 0, GetModuleHandleA(0), 0);
  naming.startup(NC_VERSION, 0);
  NCHANNEL channel = MakeChannel(naming, path, result.note);
  bool started = false, opened = false;
  if (channel && linkhub.initialisation(window, "bench_commread", 0)) {
    started = linkhub.startUp(channel, 1, window) != 0;
    if (!started) result.note = "COMMStartUp failed, " + linkhub.ErrorText(channel);
  }
  if (started) {
    std::string target = "127.0.0.1," + std::to_string(port);
    opened = linkhub.open(channel, target.c_str()) != 0;
    if (!opened) result.note = "COMMOpen failed, " + linkhub.ErrorText(channel);
  }
  if (opened) {
    std::vector<char> buffer((size_t)chunk);
    std::string tail;
    double start = Now();
    DWORD lastByte = GetTickCount();
    // Reading goes on without a pause while data comes. Messages are looked at only when a read
    // gives nothing, so pumping costs no time in a steady flow.
    while (result.bytes < expected) {
      int got = linkhub.read(channel, &buffer[0], chunk);
      if (got > 0) {
        result.bytes += (unsigned)got;
        KeepTail(tail, &buffer[0], got);
        lastByte = GetTickCount();
        continue;
      }
      if (!Pump(window)) {
        result.note = "the driver reported the port closed";
        break;
      }
      // Measured from the last byte received rather than from the start, so the length of the
      // whole run has no limit.
      if (GetTickCount() - lastByte > kQuietLimitMs) {
        result.note = "nothing read for two minutes, " + linkhub.ErrorText(channel);
        break;
      }
      // Sleeps for at most 1 ms, or less if a message arrives, so that waiting for data does not
      // spin the processor.
      MsgWaitForMultipleObjects(0, 0, FALSE, 1, QS_ALLINPUT);
    }
    result.seconds = Now() - start;
    result.ok = result.bytes == expected && EndsWith(tail, ending);
    if (!result.ok && result.note.empty()) result.note = "stream did not end as expected";
    linkhub.close(channel, 1);
  }
  // The channel is shut down in linkhub before cfgvault deselects it, and its file is deleted
  // after that.
  if (started) linkhub.shutdown(channel);
  if (channel) naming.deselect(channel);
  DeleteFileA(path.c_str());
  linkhub.finale(0);
  naming.shutDown();
  if (window) DestroyWindow(window);
  return result;
}

// A run that ended before its clock started has 0 seconds and is shown with a rate of 0 instead of
// a division by zero.
void Print(const TResult& r) {
  double mb = (double)r.bytes / 1048576.0;
  double rate = r.seconds > 0 ? mb / r.seconds : 0;
  printf("%-32s %7d %12llu %9.3f %10.2f  %s\n", r.path.c_str(), r.chunk, r.bytes, r.seconds, rate,
         r.ok ? "ok" : r.note.c_str());
}

// Bytes per second; 0 stands for a failed run, whatever it had read by then.
double Rate(const TResult& r) { return r.ok && r.seconds > 0 ? (double)r.bytes / r.seconds : 0; }

// "50M", "2048K", "1000"; 0 when it is not such a size.
unsigned long long ParseSize(const char* text) {
  char* end = 0;
  unsigned long long value = strtoull(text, &end, 10);
  // No digits were found, as in "M" or an empty text.
  if (end == text) return 0;
  int shift = 0;
  switch (*end) {
    case 'K': case 'k': shift = 10; break;
    case 'M': case 'm': shift = 20; break;
    case 'G': case 'g': shift = 30; break;
  }
  // Steps over the suffix so that the next test sees what follows it: "2048K" gives 2048 << 10 =
  // 2097152, while "50MB" stops at the B and gives 0.
  if (shift) ++end;
  return *end || value > (1ull << 40) ? 0 : value << shift;
}

}  // namespace

int main(int argc, char** argv) {
  // Large enough that the raw read in large blocks takes about a second.
  unsigned long long bytes = 64ull << 20;
  int chunk = 79;
  for (int i = 1; i < argc; ++i) {
    // An option that comes last without its value fails this test and ends in the usage text with
    // exit code 2.
    if (strcmp(argv[i], "--bytes") == 0 && i + 1 < argc) {
      bytes = ParseSize(argv[++i]);
    } else if (strcmp(argv[i], "--chunk") == 0 && i + 1 < argc) {
      chunk = atoi(argv[++i]);
    } else {
      printf("usage: bench_commread [--bytes N[K|M|G]] [--chunk N]\n");
      return strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }
  // A size of 0 is also how ParseSize reports text it cannot read.
  if (bytes == 0 || chunk < 1 || chunk > (1 << 20)) {
    fprintf(stderr, "bench_commread: bad size or chunk\n");
    return 2;
  }

  TMmlEmulatorOptions options;
  options.echo = false;
  // A smaller request is raised to the least the emulator can stream. The readers must wait for
  // this same raised count, since they accept only an exact match.
  bytes = std::max(bytes, TMmlEmulator::MinimumStreamBytes(options));
  options.connectStream = bytes;
  TMmlEmulator emulator(options);
  int port = emulator.Start(0);
  if (!port) {
    fprintf(stderr, "bench_commread: the emulator cannot listen\n");
    return 1;
  }
  // Built from the emulator's own prompt option, so the check follows a change of the prompt.
  const std::string ending = "END\r\n" + options.prompt;
  printf("bench_commread: one printout of %llu bytes from 127.0.0.1:%d (MB = 1,048,576 bytes)\n", bytes, port);
  printf("%-32s %7s %12s %9s %10s\n", "path", "chunk", "bytes", "seconds", "MB/s");
  fflush(stdout);

  TResult small = RawRead(port, bytes, chunk, ending);
  Print(small);
  // Flushed after each row, so a finished one appears during the next run even when the output
  // goes to a pipe or file.
  fflush(stdout);
  TResult large = RawRead(port, bytes, 65536, ending);
  Print(large);
  fflush(stdout);
  TResult comm = CommRead(port, bytes, chunk, ending);
  if (comm.note.find("linkhub.dll") == 0) {
    printf("%s: the COMMRead part is skipped\n", comm.note.c_str());
  } else {
    Print(comm);
    // The ratios divide by the COMMRead rate, so they are left out when that run failed. In the
    // first two a value above 1 means the plain read was faster; the third is the second turned
    // round.
    if (Rate(comm) > 0) {
      printf("ratio raw recv (%d) / COMMRead (%d): %.2f\n", chunk, chunk, Rate(small) / Rate(comm));
      printf("ratio raw recv (65536) / COMMRead (%d): %.2f\n", chunk, Rate(large) / Rate(comm));
      printf("ratio COMMRead (%d) / raw recv (65536): %.3f\n", chunk, Rate(comm) / Rate(large));
    }
  }
  emulator.Stop();
  // Only the two raw reads decide the exit code; a skipped or failed COMMRead part shows in the
  // output alone.
  return small.ok && large.ok ? 0 : 1;
}
