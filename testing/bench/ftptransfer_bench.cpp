// bench_ftptransfer: a 100 MB file down and up through the file tool's FTP
// copy (CFtpTransfer: its own session and connection, the group directory,
// binary, a download into a new file then moved to its name) against plain
// WinInet FtpGetFile and FtpPutFile of the same file in the same directory,
// from the FTP test server that scripts/bench.sh starts. Prints the median
// times of five rounds and the ratios plain/tool, and those of the fastest
// rounds; the goal is 0.8 or more.
#include <windows.h>

#include <wininet.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "benchkit.h"
#include "xdftp.h"
#include "xdftppeer.h"

namespace {

const size_t FileSize = 100u * 1024 * 1024;
const int Rounds = 5;
const char Group[] = "BENCHIO";

bool WriteFileOf(const std::string& path, size_t size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<char> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = (char)((i * 7 + i / 251) & 0xFF);
  bool ok = true;
  for (size_t done = 0; ok && done < size; done += block.size()) {
    DWORD written = 0;
    ok = WriteFile(file, block.data(), (DWORD)block.size(), &written, nullptr) && written == block.size();
  }
  CloseHandle(file);
  return ok;
}

LONGLONG SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return ((LONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

// The plain client: a session and a connection of its own per transfer,
// as the tool makes them, active mode, the group directory, one call.
double Plain(const TFtpPeer& server, bool upload, const std::string& local, const char* remote) {
  LARGE_INTEGER start = Now();
  HINTERNET session = InternetOpenA("bench", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET connection =
      session ? InternetConnectA(session, "127.0.0.1", (INTERNET_PORT)atoi(server.port.c_str()), server.user.c_str(),
                                 server.password.c_str(), INTERNET_SERVICE_FTP, 0, 1)
              : nullptr;
  bool ok = connection && FtpSetCurrentDirectoryA(connection, Group);
  if (ok && upload) ok = FtpPutFileA(connection, local.c_str(), remote, FTP_TRANSFER_TYPE_BINARY, 1);
  if (ok && !upload)
    ok = FtpGetFileA(connection, remote, local.c_str(), TRUE, FILE_ATTRIBUTE_NORMAL,
                     FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_NO_CACHE_WRITE, 1);
  if (connection) InternetCloseHandle(connection);
  if (session) InternetCloseHandle(session);
  LARGE_INTEGER end = Now();
  if (!ok) {
    printf("plain %s failed: %lu\n", upload ? "upload" : "download", GetLastError());
    return -1;
  }
  return Seconds(start, end);
}

double Tool(CFtpTransfer& ftp, HWND window, bool upload, const std::string& local, const char* remote) {
  MSG msg;
  while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
  }
  LARGE_INTEGER start = Now();
  ftp.SetTransfer(local.c_str(), remote, nullptr);
  COpResult result = upload ? ftp.PutFile(window) : ftp.GetFile(window);
  LARGE_INTEGER end = Now();
  if (!result.Succeeded()) {
    printf("tool %s failed: %s\n", upload ? "upload" : "download", result.CStr());
    return -1;
  }
  return Seconds(start, end);
}

}  // namespace

int main() {
  TFtpPeer server;
  if (!server.Found()) {
    printf("bench_ftptransfer: no FTP server (TELLARC_TEST_FTP_PORT, _DIR, _LOGIN; scripts/bench.sh starts one)\n");
    return 2;
  }
  std::string group = server.served + "\\" + Group;
  CreateDirectoryA(group.c_str(), nullptr);
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "bench_ftptransfer";
  CreateDirectoryA(folder.c_str(), nullptr);
  std::string source = folder + "\\source.bin", target = folder + "\\target.bin";
  std::string served = group + "\\SERVED";
  if (!WriteFileOf(source, FileSize) || !WriteFileOf(served, FileSize)) {
    printf("bench_ftptransfer: the 100 MB files could not be written\n");
    return 1;
  }
  unsigned char settings[400];
  server.Settings(settings, Group, server.password);
  CFtpTransfer ftp;
  COpResult tested = ftp.TestConnection(settings);
  if (!tested.Succeeded()) {
    printf("bench_ftptransfer: connection test failed: %s\n", tested.CStr());
    return 1;
  }
  HWND window = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);

  std::vector<double> toolDown, plainDown, toolUp, plainUp;
  int failures = 0;
  // Each round takes the two clients in the other order: the server and
  // the disk favour neither.
  for (int round = 0; round < Rounds; ++round) {
    for (int turn = 0; turn < 2; ++turn) {
      bool tool = (turn == 0) == (round % 2 == 0);
      DeleteFileA(target.c_str());
      PhaseBegin(tool ? "tool-download" : "plain-download");
      double t = tool ? Tool(ftp, window, false, target, "SERVED") : Plain(server, false, target, "SERVED");
      PhaseEnd(tool ? "tool-download" : "plain-download", 100, "MB");
      failures += t < 0 || SizeOf(target) != (LONGLONG)FileSize;
      (tool ? toolDown : plainDown).push_back(t);
    }
    for (int turn = 0; turn < 2; ++turn) {
      bool tool = (turn == 0) == (round % 2 == 0);
      const char* remote = tool ? "UPTOOL" : "UPPLAIN";
      PhaseBegin(tool ? "tool-upload" : "plain-upload");
      double t = tool ? Tool(ftp, window, true, source, remote) : Plain(server, true, source, remote);
      PhaseEnd(tool ? "tool-upload" : "plain-upload", 100, "MB");
      failures += t < 0 || SizeOf(group + "\\" + remote) != (LONGLONG)FileSize;
      (tool ? toolUp : plainUp).push_back(t);
    }
  }
  DestroyWindow(window);
  DeleteFileA(target.c_str());
  DeleteFileA(source.c_str());
  DeleteFileA(served.c_str());
  DeleteFileA((group + "\\UPTOOL").c_str());
  DeleteFileA((group + "\\UPPLAIN").c_str());
  RemoveDirectoryA(folder.c_str());
  RemoveDirectoryA(group.c_str());

  double mb = FileSize / (1024.0 * 1024.0);
  double td = Median(toolDown), pd = Median(plainDown), tu = Median(toolUp), pu = Median(plainUp);
  printf("download: tool %.3f s (%.0f MB/s), plain FtpGetFile %.3f s (%.0f MB/s), ratio %.2f\n", td, mb / td, pd,
         mb / pd, pd / td);
  printf("upload:   tool %.3f s (%.0f MB/s), plain FtpPutFile %.3f s (%.0f MB/s), ratio %.2f\n", tu, mb / tu, pu,
         mb / pu, pu / tu);
  // The fastest rounds, which the machine's other work disturbed least.
  double btd = *std::min_element(toolDown.begin(), toolDown.end());
  double bpd = *std::min_element(plainDown.begin(), plainDown.end());
  double btu = *std::min_element(toolUp.begin(), toolUp.end());
  double bpu = *std::min_element(plainUp.begin(), plainUp.end());
  printf("fastest rounds: download ratio %.2f (%.3f s against %.3f s), upload ratio %.2f (%.3f s against %.3f s)\n",
         bpd / btd, btd, bpd, bpu / btu, btu, bpu);
  printf("goal: each ratio at least 0.80; %d failed transfers\n", failures);
  return failures ? 1 : 0;
}
