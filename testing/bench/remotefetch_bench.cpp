// bench_remotefetch: 200 fetches of one 100 KB document through the browser
// library's BLFetch and the remote library driver, with the file cache
// server against without it, from a library server on 127.0.0.1 (a thread
// of this program). Prints both times and their ratio; the cached run should
// take at most a fifth.
#include <winsock2.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "benchkit.h"
#include "cfgvault.h"
#include "shelfcore.h"

namespace {

const int Fetches = 200;
const size_t DocumentSize = 100 * 1024;

// Keeps the text up to and including the last backslash, so callers append a file name directly.
// With no backslash, npos + 1 wraps to 0 and the result is empty, which leaves the names relative.
std::string BinFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string text = path;
  return text.substr(0, text.find_last_of('\\') + 1);
}

// Opened and closed by main, while the Serve thread blocks in accept on it.
SOCKET Listener = INVALID_SOCKET;
// Raised by the Serve thread and read by main between runs, hence volatile and the interlocked
// increment.
volatile LONG Served = 0;

// Takes one connection at a time and gives the same reply whatever the request asks for. Head and
// body are built once, so building them costs nothing per fetch.
DWORD WINAPI Serve(void*) {
  std::string body(DocumentSize, 'd');
  // Line ends at offsets 80, 161, 242 and so on: 1264 lines of 80 letters, then 16 letters with no
  // line end.
  for (size_t i = 80; i < body.size(); i += 81) body[i] = '\n';
  std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                     "\r\n\r\n";
  for (;;) {
    SOCKET peer = accept(Listener, nullptr, nullptr);
    if (peer == INVALID_SOCKET) return 0;
    char request[4096];
    std::string got;
    // The blank line ending the request may be split over two receives, so the search runs over
    // all the text gathered so far.
    while (got.find("\r\n\r\n") == std::string::npos) {
      int n = recv(peer, request, sizeof request, 0);
      if (n <= 0) break;
      got.append(request, n);
    }
    // Counted before the reply goes out, so a client that has its whole document is already in the
    // count main reads.
    InterlockedIncrement(&Served);
    std::string reply = head + body;
    // send may take only part of the reply; the next pass goes on from what was taken.
    for (size_t sent = 0; sent < reply.size();) {
      int n = send(peer, reply.data() + sent, (int)(reply.size() - sent), 0);
      if (n <= 0) break;
      sent += n;
    }
    shutdown(peer, SD_SEND);
    closesocket(peer);
  }
}

typedef int(WINAPI* StartUpProc)(void*, const BrowserStartupRecord*, DWORD*);
typedef int(WINAPI* ShutDownProc)(void*);
typedef int(WINAPI* FetchProc)(void*, const BrowserFetchRecord*, DWORD);

// Only the fetch loop is timed; channel setup, startup and shutdown stay outside the figure. The
// return value is seconds, and failed fetches are counted in failures.
double Run(StartUpProc startUp, ShutDownProc shutDown, FetchProc fetch, int port, DWORD options, const char* phase,
           int* failures) {
  // Gives each run its own channel name, FETCH1 and then FETCH2.
  static int counter = 0;
  std::string parameters = "name=\"FETCH" + std::to_string(++counter) + "\",protocol=\"telnet\",host=\"127.0.0.1\",port=\"23\"";
  NCHANNEL channel = NCSelectChannelParam(parameters.c_str(), 0);
  NCDRIVERSEL selection = {};
  lstrcpynA(selection.DriverFile, "quillonrmt.brs", sizeof selection.DriverFile);
  NCSetProp(channel, &GUID_NC_BROWSER_TYPE, 0, &selection, sizeof selection);
  std::string settings = "quillonremote.server=\"127.0.0.1:" + std::to_string(port) + "/lib\"";
  // The size includes the terminating null.
  NCSetProp(channel, &GUID_NC_BROWSER_DATA, 0, settings.c_str(), (unsigned)settings.size() + 1);
  BrowserStartupRecord record = {};
  record.size = sizeof record;
  record.driverOptions = options;
  startUp(channel, &record, nullptr);
  char folder[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  std::string file = std::string(folder) + "bench_remotefetch.txt";
  *failures = 0;
  PhaseBegin(phase);
  LARGE_INTEGER from = Now();
  for (int i = 0; i < Fetches; ++i) {
    BrowserFetchRecord request = {sizeof request, 0, "Bench", "DOC100K", file.c_str()};
    // A zero return counts as a failure and the loop goes on, so the time of failed fetches is
    // part of the result.
    if (!fetch(channel, &request, 30000)) ++*failures;
  }
  double seconds = Seconds(from, Now());
  PhaseEnd(phase, Fetches, "fetch");
  shutDown(channel);
  NCDeselectChannel(channel);
  DeleteFileA(file.c_str());
  return seconds;
}

}  // namespace

int main() {
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  Listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in at = {};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is still 0, so the system picks a free one; getsockname below reads it
  // back for the settings string.
  if (bind(Listener, (sockaddr*)&at, sizeof at) || listen(Listener, 16)) {
    printf("bench_remotefetch: no listening socket\n");
    return 1;
  }
  int length = sizeof at;
  getsockname(Listener, (sockaddr*)&at, &length);
  int port = ntohs(at.sin_port);
  // Closing the handle does not stop the thread.
  CloseHandle(CreateThread(nullptr, 0, Serve, nullptr, 0, nullptr));
  // The cache server as COM finds it.
  std::string server = "\"" + BinFolder() + "bl\\blobstash.exe\" /RegServer";
  STARTUPINFOA startup = {sizeof startup};
  PROCESS_INFORMATION process;
  // CreateProcess may write to its command line, so it gets the string's own buffer. If the server
  // cannot be started, the bench still runs.
  if (CreateProcessA(nullptr, &server[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  HMODULE library = LoadLibraryA((BinFolder() + "shelfcore.dll").c_str());
  if (!library) {
    printf("bench_remotefetch: shelfcore.dll not found\n");
    return 1;
  }
  StartUpProc startUp = (StartUpProc)GetProcAddress(library, MAKEINTRESOURCEA(2));
  ShutDownProc shutDown = (ShutDownProc)GetProcAddress(library, MAKEINTRESOURCEA(3));
  FetchProc fetch = (FetchProc)GetProcAddress(library, MAKEINTRESOURCEA(10));
  int directFailures = 0, cachedFailures = 0;
  double direct = Run(startUp, shutDown, fetch, port, 0, "direct", &directFailures);
  // Served is never reset, so the cached run's share is a difference: 200 after the first run and
  // 201 at the end would mean 1.
  LONG directServed = Served;
  double cached = Run(startUp, shutDown, fetch, port, 5, "cached", &cachedFailures);
  LONG cachedServed = Served - directServed;
  printf("bench_remotefetch: %d fetches of %u bytes\n", Fetches, (unsigned)DocumentSize);
  printf("  without the cache: %.3f s (%d failed, %ld served)\n", direct, directFailures, directServed);
  printf("  with the cache:    %.3f s (%d failed, %ld served)\n", cached, cachedFailures, cachedServed);
  printf("  cached / direct:   %.3f (goal: at most 0.2)\n", direct > 0 ? cached / direct : 0.0);
  closesocket(Listener);
  // Failed fetches alone decide the exit code; a ratio above the goal is only printed.
  return directFailures || cachedFailures ? 1 : 0;
}
