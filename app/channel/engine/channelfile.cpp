// The channel's file as its communication keeps it.
#include "channelfile.h"

#include <string.h>

#include "appguids.h"

int TChannelFile::SaveChannelFile(unsigned flags) {
  return Nc.WritePropertiesToFile ? Nc.WritePropertiesToFile(channel, 0, flags) : 0;
}

// The object owns the text: the next call or the destructor frees it, so callers must not keep the
// pointer.
const char* TChannelFile::ReloadSwitchText() {
  delete[] switchText;
  switchText = nullptr;
  if (!Nc.GetChannelProp) return nullptr;
  unsigned size = Nc.GetChannelProp(channel, &GUID_QV_SWITCH_TEXT, 0, nullptr, 0);
  // An empty property has no last byte to end the text at.
  if (!size) return nullptr;
  switchText = new char[size];
  unsigned got = Nc.GetChannelProp(channel, &GUID_QV_SWITCH_TEXT, 0, switchText, size);
  if (!got) {
    delete[] switchText;
    switchText = nullptr;
    return nullptr;
  }
  // The last byte received becomes the ending null, and the smaller count keeps the index inside
  // the buffer: size 10 and got 12 give index 9.
  switchText[(got < size ? got : size) - 1] = 0;
  return switchText;
}

// New means that both times are the same 16 bytes; a time that cannot be read counts as not new.
int TChannelFile::IsChannelNew() {
  if (!Nc.GetChannelProp) return 0;
  unsigned char created[16], released[16];
  if (Nc.GetChannelProp(channel, &GUID_NC_CREATED_TIME, 0, created, 16) != 16) return 0;
  if (Nc.GetChannelProp(channel, &GUID_NC_MODIFIED_TIME, 0, released, 16) != 16) return 0;
  return !memcmp(created, released, 16);
}

void TChannelFile::ReleaseChannel() {
  if (channel && Nc.DeselectChannel) Nc.DeselectChannel(channel);
}

