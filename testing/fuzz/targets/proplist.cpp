// Property files through TPropList::Read, and channel files through
// cfgvault's selection of a channel by its file: damaged files are refused
// and stay as they were.
#include <windows.h>

#include <stddef.h>
#include <string.h>

#include <string>

#include "cfgvault.h"
#include "propcrc.h"
#include "pxprop.h"
#include "targets.h"

namespace {

std::string folder;

// The file is there and holds the input still.
bool Unchanged(const std::string& path, const uint8_t* data, size_t size) {
  std::string bytes;
  return FuzzReadFile(path, bytes) && bytes == std::string(reinterpret_cast<const char*>(data), size);
}

bool Write(const std::string& path, const uint8_t* data, size_t size) {
  return FuzzWriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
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
  if (!Unchanged(path, data, size)) FuzzFail("reading changed the file");
  return read ? 1 + (name ? 1 : 0) : 0;
}

void SetUpChannels() {
  MakeFolder();
  NCStartup(512, 0);
  // Clones go to the channel directory: a folder of our own, apart from
  // the input's file, as the module's watch reads (and repairs) every file
  // in it whenever one comes or goes.
  std::string directory = folder + "\\clones";
  CreateDirectoryA(directory.c_str(), 0);
  NCSetChannelDirectory(&directory[0], 0);
}

// Every property the module's own code reads back, into a buffer of the
// record's size.
int ReadChannel(NCHANNEL channel) {
  char text[2048];
  unsigned got = NCGetProp(channel, &GUID_NC_NAME, 0, text, sizeof text - 1);
  NCGetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_FILENAME, text, sizeof text - 1);
  NCGetProp(channel, &GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, text, sizeof text - 1);
  NCDRIVERSEL driver;
  NCGetProp(channel, &GUID_NC_PROTOCOL, 0, &driver, sizeof driver);
  NCGetProp(channel, &GUID_NC_TARGET_TYPE, 0, &driver, sizeof driver);
  return got ? 2 : 1;
}

// The file as stored, selected with and without a reservation; one in
// sixteen is renamed instead, and one cloned, the other routes that read a
// file by its path (and cost a write each).
int RunChannelFile(const uint8_t* data, size_t size) {
  const std::string bytes = FuzzWithValidCrc(data, size);
  const std::string path = folder + "\\channel.chn";
  const uint8_t* stored = reinterpret_cast<const uint8_t*>(bytes.data());
  if (!Write(path, stored, size)) {
    FuzzFail("the input file could not be written");
    return -1;
  }
  int outcome = 0;
  if (size % 16 == 14) {
    char name[100] = "renamed";
    char newPath[MAX_PATH] = "";
    outcome = 10 + NCRenameChannel(path.c_str(), name, newPath);
    if (outcome == 11) DeleteFileA(newPath);
  } else if (size % 16 == 15) {
    char clonePath[MAX_PATH] = "";
    outcome = 20 + NCCloneChannelFile(path.c_str(), clonePath, 0);
    if (outcome == 21) DeleteFileA(clonePath);
  } else {
    std::string identifier = path;
    unsigned flags = NCSEL_READONLY | (size % 2 ? 0 : NCSEL_NORESERVE);
    NCHANNEL channel = NCSelectChannelDirectly(&identifier[0], flags);
    if (channel) {
      outcome = ReadChannel(channel);
      NCDeselectChannel(channel);
    } else {
      outcome = -(int)NCGetLastError(0);
    }
  }
  // A refused file is left as it was, and so is every file selected read
  // only: nothing saved is lost.
  if (outcome < 10 || outcome == 10 || outcome == 20) {
    if (!Unchanged(path, stored, size)) FuzzFail("a refused or read-only channel file was changed");
  }
  return outcome;
}

const char* const kPropTokens[] = {"CHN", "\x22", "\xff\xff\xff\x7f", "\x01\x01", nullptr};

}  // namespace

const TFuzzTarget kFuzzPropList = {"proplist", RunPropList, 4096, MakeFolder, kPropTokens};
const TFuzzTarget kFuzzChannelFile = {"chnfile", RunChannelFile, 4096, SetUpChannels, kPropTokens};
