// The single access path to settings records and the record convention.
#include "propaccess.h"

#include <string.h>

#include "ncbind.h"

// Finds and stores settings values under a GUID and an index, in a channel's own store or in the
// two program-wide lists. A TPropPlace carries the choice of store, and its methods end in Nc for
// a channel or in a TPropList for the rest. The two list pointers are shared with other code, and
// while one is null, a read from it gives 0 and a write to it returns 0.
TPropList* DesktopList = nullptr;
TPropList* SystemList = nullptr;

unsigned WINAPI GetPropAny(HCHANNEL channel, const GUID* guid, unsigned index, void* buffer, unsigned size) {
  if (channel) return Nc.LoadNaming() ? Nc.GetChannelProp(channel, guid, index, buffer, size) : 0;
  // An empty desktop value counts as absent, so the system value shows through.
  unsigned got = DesktopList ? DesktopList->Get(guid, index, buffer, size) : 0;
  if (got) return got;
  return SystemList ? SystemList->Get(guid, index, buffer, size) : 0;
}

int WINAPI SetPropAny(HCHANNEL channel, const GUID* guid, unsigned index, const void* data, unsigned size) {
  if (channel) return Nc.LoadNaming() ? Nc.SetChannelProp(channel, guid, index, data, size) : 0;
  if (!DesktopList) return 0;
  // Deleting removes just the desktop value, so a system value under the same key can show through
  // GetPropAny again.
  return DesktopList->Set(guid, index, data, data ? size : 0);
}

TPropList* TPropPlace::ListOf() const {
  switch (kind) {
    case kDesktop: return DesktopList;
    case kSystem: return SystemList;
    case kList: return list;
    default: return nullptr;
  }
}

unsigned TPropPlace::Get(const GUID& guid, unsigned index, void* buffer, unsigned size) const {
  switch (kind) {
    // A null channel gives 0 here, while kAny with a null channel goes on to the program's lists.
    case kChannel: return channel && Nc.LoadNaming() ? Nc.GetChannelProp(channel, &guid, index, buffer, size) : 0;
    case kAny: return GetPropAny(channel, &guid, index, buffer, size);
    default: {
      TPropList* l = ListOf();
      return l ? l->Get(&guid, index, buffer, size) : 0;
    }
  }
}

int TPropPlace::Set(const GUID& guid, unsigned index, const void* data, unsigned size) const {
  if (!data) size = 0;
  switch (kind) {
    case kChannel: return channel && Nc.LoadNaming() ? Nc.SetChannelProp(channel, &guid, index, data, size) : 0;
    case kAny: return SetPropAny(channel, &guid, index, data, size);
    default: {
      TPropList* l = ListOf();
      return l ? l->Set(&guid, index, data, size) : 0;
    }
  }
}

unsigned TPropPlace::Load(const GUID& guid, unsigned index, void* record, unsigned size, const void* defaults) const {
  if (defaults)
    memcpy(record, defaults, size);
  else
    memset(record, 0, size);
  return Get(guid, index, record, size);
}

int TPropPlace::SetText(const GUID& guid, unsigned index, const char* text) const {
  if (!text) return Set(guid, index, nullptr, 0);
  // The NUL counts, so an empty text is stored as 1 byte and stays distinct from a deleted value.
  return Set(guid, index, text, (unsigned)strlen(text) + 1);
}

unsigned TPropPlace::GetText(const GUID& guid, unsigned index, char* text, unsigned size) const {
  if (!text || !size) return 0;
  text[0] = 0;
  unsigned got = Get(guid, index, text, size);
  // A value stored without its NUL, or longer than the buffer, still ends here.
  text[got < size ? got : size - 1] = 0;
  return got;
}
