// Property access of the main program: every settings record is a value
// under a GUID and an index, kept in a channel's store or in one of the two
// program-wide lists (desktop and system). One access path chooses between
// them, and every record accessor follows the same Load / Read / Save /
// Delete / Has convention through TPropPlace.
#pragma once

#include <windows.h>

#include "cfgvault.h"
#include "pxprop.h"

typedef void* HCHANNEL;

// The desktop list ("DSK") and the system list ("SYS"), made by the settings
// files at start-up and released at exit; null outside that span.
extern TPropList* DesktopList;
extern TPropList* SystemList;

// With a channel: the channel's property. Without: the desktop list, and when
// that gives nothing, the system list. Semantics of TPropList::Get.
unsigned WINAPI GetPropAny(HCHANNEL channel, const GUID* guid, unsigned index, void* buffer, unsigned size);
// With a channel: the channel's property. Without: always the desktop list.
// Null data or size 0 deletes. Nonzero on success.
int WINAPI SetPropAny(HCHANNEL channel, const GUID* guid, unsigned index, const void* data, unsigned size);

// Where a record is kept, and the convention every record follows there.
class TPropPlace {
 public:
  // The channel's own store; a null channel reads nothing.
  static TPropPlace Channel(HCHANNEL channel) { return TPropPlace(kChannel, channel, nullptr); }
  // The channel when given, else the program's record (GetPropAny).
  static TPropPlace Any(HCHANNEL channel) { return TPropPlace(kAny, channel, nullptr); }
  static TPropPlace Desktop() { return TPropPlace(kDesktop, nullptr, nullptr); }
  static TPropPlace System() { return TPropPlace(kSystem, nullptr, nullptr); }
  // A list of its own (the phone book's).
  static TPropPlace List(TPropList* list) { return TPropPlace(kList, nullptr, list); }

  unsigned Get(const GUID& guid, unsigned index, void* buffer, unsigned size) const;
  int Set(const GUID& guid, unsigned index, const void* data, unsigned size) const;

  // Defaults first, then the stored value over them (a shorter value
  // replaces only its first bytes). The count read, 0 when absent.
  unsigned Load(const GUID& guid, unsigned index, void* record, unsigned size, const void* defaults) const;
  unsigned Read(const GUID& guid, unsigned index, void* record, unsigned size) const {
    return Get(guid, index, record, size);
  }
  int Save(const GUID& guid, unsigned index, const void* record, unsigned size) const {
    return Set(guid, index, record, size);
  }
  int Delete(const GUID& guid, unsigned index) const { return Set(guid, index, nullptr, 0); }
  // The stored length; nonzero means present.
  unsigned Has(const GUID& guid, unsigned index) const { return Get(guid, index, nullptr, 0); }

  // Texts are kept with their NUL; a null text deletes the value.
  int SetText(const GUID& guid, unsigned index, const char* text) const;
  // Reads at most size bytes and ends the text inside the buffer; the count
  // read, 0 when absent (the buffer then holds an empty text).
  unsigned GetText(const GUID& guid, unsigned index, char* text, unsigned size) const;

 private:
  enum Kind { kChannel, kAny, kDesktop, kSystem, kList };
  TPropPlace(Kind k, HCHANNEL c, TPropList* l) : kind(k), channel(c), list(l) {}
  TPropList* ListOf() const;

  Kind kind;
  HCHANNEL channel;
  TPropList* list;
};

// A record of fixed size under one GUID, in the place P names, with the
// index given by the caller (0 for single records). R derives from it and
// gives SetDefaults(); a record with a different Load hides this one.
template <class R, const GUID& Key, TPropPlace (*P)()>
struct TListRecord {
  unsigned Load(unsigned index = 0) {
    static_cast<R*>(this)->SetDefaults();
    return Read(index);
  }
  unsigned Read(unsigned index = 0) { return P().Read(Key, index, static_cast<R*>(this), sizeof(R)); }
  int Save(unsigned index = 0) const { return P().Save(Key, index, static_cast<const R*>(this), sizeof(R)); }
  static int Delete(unsigned index = 0) { return P().Delete(Key, index); }
  static unsigned Has(unsigned index = 0) { return P().Has(Key, index); }
};

// A record of fixed size in a channel's store under one GUID and index.
template <class R, const GUID& Key, unsigned Index>
struct TChannelRecord {
  unsigned Load(HCHANNEL channel) {
    static_cast<R*>(this)->SetDefaults();
    return Read(channel);
  }
  unsigned Read(HCHANNEL channel) {
    return TPropPlace::Channel(channel).Read(Key, Index, static_cast<R*>(this), sizeof(R));
  }
  int Save(HCHANNEL channel) const {
    return TPropPlace::Channel(channel).Save(Key, Index, static_cast<const R*>(this), sizeof(R));
  }
  static int Delete(HCHANNEL channel) { return TPropPlace::Channel(channel).Delete(Key, Index); }
  static unsigned Has(HCHANNEL channel) { return TPropPlace::Channel(channel).Has(Key, Index); }
};

// Trace flags of the program's lines.
enum { QV_TRACE_INFO = 32775, QV_TRACE_ERROR = 32769 };
