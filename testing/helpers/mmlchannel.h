// A channel file that reaches the exchange emulator on 127.0.0.1: telnet.prt
// to its port and tgtravix.trg with the given type (0 Ravix 11, 2 Ravix 20).
// For the emulator's --channel-file and for tests that open such channels.
// A usage kind above 0 also writes the channel usage record with that
// target kind (1 Ravix 11, 5 Ravix 20, 6 Sarnex 30, 7 Sarnex 40) and the
// channel identity "name;".
#pragma once

#include <windows.h>
#include <string.h>

#include <string>

#include "cfgvault.h"
#include "pxprop.h"

inline bool WriteMmlChannelFile(const std::string& path, const char* name, int port, int ravixType,
                                int usageKind = 0) {
  TPropList list("CHN", 256);
  if (usageKind > 0) {
    unsigned char usage[28];
    memset(usage, 0, sizeof usage);
    memcpy(usage + 12, &usageKind, sizeof usageKind);
    list.Set(&GUID_NC_CHANNEL_USAGE, 0, usage, sizeof usage);
    std::string identity = std::string(name) + ";";
    list.Set(&GUID_NC_CHANNEL_ID, 0, identity.c_str(), (unsigned)identity.size() + 1);
  }
  list.Set(&GUID_NC_NAME, 0, name, (unsigned)strlen(name) + 1);
  list.Set(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str(), (unsigned)path.size() + 1);
  NCDRIVERSEL protocol;
  memset(&protocol, 0, sizeof protocol);
  lstrcpynA(protocol.DriverFile, "telnet.prt", sizeof protocol.DriverFile);
  list.Set(&GUID_NC_PROTOCOL, 0, &protocol, sizeof protocol);
  std::string config = "telnet.host=\"127.0.0.1\",telnet.port=\"" + std::to_string(port) + "\"";
  list.Set(&GUID_NC_PROTOCOL_DATA, 0, config.c_str(), (unsigned)config.size() + 1);
  NCDRIVERSEL target;
  memset(&target, 0, sizeof target);
  lstrcpynA(target.DriverFile, "tgtravix.trg", sizeof target.DriverFile);
  target.Number = ravixType;
  list.Set(&GUID_NC_TARGET_TYPE, 0, &target, sizeof target);
  return list.Write(path.c_str(), 0) != 0;
}

// A new channel file in the folder for the emulator's port, selected
// without reserving; null when either step fails. path: the file's name.
inline NCHANNEL SelectMmlChannel(const std::string& folder, const char* name, int port, std::string* path = nullptr,
                                 int usageKind = 0, int ravixType = 0) {
  static int counter = 0;
  std::string file = folder + "\\exchange" + std::to_string(++counter) + ".chn";
  if (path) *path = file;
  if (!WriteMmlChannelFile(file, name, port, ravixType, usageKind)) return nullptr;
  std::string identifier = file;
  return NCSelectChannelDirectly(&identifier[0], NCSEL_NORESERVE);
}
