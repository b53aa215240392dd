// A launch tool of the tests: writes the command line it was started with
// to the file that QV_LAUNCH_RECORD names, so a test can read what the
// program handed over. When QV_LAUNCH_NC names the naming module, the tool
// also selects the channel file after "-channel" through it, as the suite's
// tools do, and adds a line with the channel's name.
#include <string>

#include "cfgvault.h"
#include "pxtest_record.h"

namespace {

// The quoted path after " -channel ".
std::string ChannelArgument(const std::string& line) {
  size_t at = line.find(" -channel \"");
  if (at == std::string::npos) return std::string();
  at += 11;
  size_t end = line.find('"', at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// "selected <name>", or why not; the module is bound by ordinal.
std::string SelectThroughNamingModule(const std::string& path) {
  char module[MAX_PATH];
  if (!GetEnvironmentVariableA("QV_LAUNCH_NC", module, sizeof module)) return std::string();
  HMODULE nc = LoadLibraryExA(module, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!nc) return "\nno naming module";
  typedef int(WINAPI * TStartup)(int, unsigned);
  typedef int(WINAPI * TShutDown)();
  typedef unsigned(WINAPI * TGetProp)(NCHANNEL, const GUID*, unsigned, void*, unsigned);
  typedef int(WINAPI * TDeselect)(NCHANNEL);
  typedef NCHANNEL(WINAPI * TSelect)(char*, unsigned);
  TStartup startup = (TStartup)GetProcAddress(nc, MAKEINTRESOURCEA(2));
  TShutDown shutDown = (TShutDown)GetProcAddress(nc, MAKEINTRESOURCEA(3));
  TGetProp getProp = (TGetProp)GetProcAddress(nc, MAKEINTRESOURCEA(11));
  TDeselect deselect = (TDeselect)GetProcAddress(nc, MAKEINTRESOURCEA(14));
  TSelect select = (TSelect)GetProcAddress(nc, MAKEINTRESOURCEA(16));
  if (!startup || !shutDown || !getProp || !deselect || !select || !startup(512, 0)) return "\nno start-up";
  std::string identifier = path;
  NCHANNEL channel = select(&identifier[0], NCSEL_NORESERVE);
  std::string result = "\nnot selected";
  if (channel) {
    char name[256] = "";
    unsigned got = getProp(channel, &GUID_NC_NAME, 0, name, sizeof name - 1);
    name[got < sizeof name ? got : sizeof name - 1] = 0;
    result = std::string("\nselected ") + name;
    deselect(channel);
  }
  shutDown();
  return result;
}

}  // namespace

int main() {
  std::string line = GetCommandLineA();
  std::string record = line + SelectThroughNamingModule(ChannelArgument(line));
  return WriteRecordFile("QV_LAUNCH_RECORD", record.c_str());
}
