// Property files through TPropList::Read, and channel files through
// cfgvault's selection of a channel by its file: damaged files are refused
// and stay as they were.
#include <windows.h>

#include <string>

#include "cfgvault.h"
#include "pxprop.h"
#include "targets.h"

namespace {

std::string folder;

std::string ReadBack(const std::string& path) {
  std::string bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return "<gone>";
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, 0) && got) bytes.append(block, got);
  CloseHandle(file);
  return bytes;
}

bool Write(const std::string& path, const uint8_t* data, size_t size) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, 0, 0);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = !size || (WriteFile(file, data, (DWORD)size, &written, 0) && written == size);
  CloseHandle(file);
  return ok;
}

void MakeFolder() {
  if (!folder.empty()) return;
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  folder = std::string(temp) + "fuzz_chn_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), 0);
}

int RunPropList(const uint8_t* data, size_t size) {
  const std::string path = folder + "\\list.chn";
  if (!Write(path, data, size)) {
    FuzzFail("the input file could not be written");
    return -1;
  }
  TPropList list("CHN", 256);
  int read = list.Read(path.c_str(), 256);
  unsigned name = list.Get(&GUID_NC_NAME, 0, 0, 0);
  if (!read && name) FuzzFail("a refused file left properties in the list");
  if (ReadBack(path) != std::string((const char*)data, size)) FuzzFail("reading changed the file");
  return read ? 1 + (name ? 1 : 0) : 0;
}

void SetUpChannels() {
  MakeFolder();
  NCStartup(512, 0);
}

int RunChannelFile(const uint8_t* data, size_t size) {
  std::string path = folder + "\\channel.chn";
  if (!Write(path, data, size)) {
    FuzzFail("the input file could not be written");
    return -1;
  }
  std::string identifier = path;
  NCHANNEL channel = NCSelectChannelDirectly(&identifier[0], NCSEL_NORESERVE | NCSEL_READONLY);
  int outcome = 0;
  if (channel) {
    char name[256] = "";
    char file[MAX_PATH] = "";
    unsigned got = NCGetProp(channel, &GUID_NC_NAME, 0, name, sizeof name - 1);
    NCGetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, file, sizeof file - 1);
    NCDRIVERSEL protocol;
    NCGetProp(channel, &GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
    outcome = 1 + (got ? 1 : 0);
    NCDeselectChannel(channel);
  } else {
    // A refused file is left as it was: nothing saved is lost.
    if (ReadBack(path) != std::string((const char*)data, size)) FuzzFail("a refused channel file was changed");
    outcome = -(int)NCGetLastError(0);
  }
  return outcome;
}

const char* const kPropTokens[] = {"CHN", "\x22", "\xff\xff\xff\x7f", "\x01\x01", nullptr};

}  // namespace

const TFuzzTarget kFuzzPropList = {"proplist", RunPropList, 4096, MakeFolder, kPropTokens};
const TFuzzTarget kFuzzChannelFile = {"chnfile", RunChannelFile, 4096, SetUpChannels, kPropTokens};
