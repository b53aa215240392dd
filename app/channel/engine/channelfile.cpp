// The channel's file as its communication keeps it.
#include "channelfile.h"

#include <string.h>

namespace {

NC_GUID(kSwitchTextGuid, 0x53225592, 0x9C61, 0x11D1, 0xB9, 0xCD, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(kCreatedGuid, 0x187E7D11, 0xA88A, 0x11D1, 0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);
NC_GUID(kReleasedGuid, 0x01CC85C5, 0x64A3, 0x11D1, 0xB9, 0xBC, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13);

}  // namespace

int TChannelFile::SaveChannelFile(unsigned flags) {
  return Nc.WritePropertiesToFile ? Nc.WritePropertiesToFile(channel, 0, flags) : 0;
}

const char* TChannelFile::ReloadSwitchText() {
  delete[] switchText;
  switchText = nullptr;
  if (!Nc.GetChannelProp) return nullptr;
  unsigned size = Nc.GetChannelProp(channel, &kSwitchTextGuid, 0, nullptr, 0);
  // An empty property has no last byte to end the text at.
  if (!size) return nullptr;
  switchText = new char[size];
  unsigned got = Nc.GetChannelProp(channel, &kSwitchTextGuid, 0, switchText, size);
  if (!got) {
    delete[] switchText;
    switchText = nullptr;
    return nullptr;
  }
  switchText[(got < size ? got : size) - 1] = 0;
  return switchText;
}

int TChannelFile::IsChannelNew() {
  if (!Nc.GetChannelProp) return 0;
  unsigned char created[16], released[16];
  if (Nc.GetChannelProp(channel, &kCreatedGuid, 0, created, 16) != 16) return 0;
  if (Nc.GetChannelProp(channel, &kReleasedGuid, 0, released, 16) != 16) return 0;
  return !memcmp(created, released, 16);
}

void TChannelFile::ReleaseChannel() {
  if (channel && Nc.DeselectChannel) Nc.DeselectChannel(channel);
}

