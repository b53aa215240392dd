// The channel object, its place in the live list and the property exports.
#include "ncint.h"
#include "ncframe.h"

#include <stdlib.h>
#include <string.h>

#include <new>

namespace {

// Keeps a channel's property list, its current file name and its last error, and lets clients read
// and write the properties through handles. A listed channel whose property list could be
// allocated is linked into the live list under the channel lock, and the destructor unlinks it
// under the same lock. Property calls go from the exports through an argument check to the member
// functions and on to the list; the text helpers add the termination that the list's raw bytes may
// lack.
const unsigned kErrorTextSize = sizeof(((TChannel*)0)->errorText);
const unsigned kOwnerLength = 100;

}  // namespace

TChannel::TChannel(int readOnly, int listed)
    : next(0), slots(0), slotCount(0), properties(0), sheetOpen(0), sheetMessage(0), lastError(0), selected(0),
      reserved(0), fileName(0), fileWord(0), writable(readOnly ? 0 : 1) {
  errorText[0] = 0;
  properties = new (std::nothrow) TPropList("CHN", 256);
  if (!properties) {
    NCTrace("Allocation of TPropList failed");
    lastError = NCERR_NOMEMORY;
    // Returns before the channel is linked. The destructor tests properties for the same reason
    // and then unlinks nothing.
    return;
  }
  // An unlisted channel, such as the stack objects the tree views use for a property sheet, gets
  // neither slots nor a place in the list.
  if (!listed) return;
  TLockGuard hold(NCChannelLock());
  // Sized under the lock so that a concurrent NCAllocIndex cannot be missed.
  unsigned count = NCSlotCount();
  if (count) {
    slots = new (std::nothrow) DWORD[count];
    if (slots) {
      memset(slots, 0, count * sizeof(DWORD));
      slotCount = count;
    } else {
      lastError = NCERR_NOMEMORY;
      NCTrace("TChannel::TChannel: Allocation of DWORD array failed");
    }
  }
  NCLinkChannel(this);
}

TChannel::~TChannel() {
  delete[] slots;
  slots = 0;
  slotCount = 0;
  free(fileName);
  fileName = 0;
  fileWord = 0;
  if (properties) {
    {
      TLockGuard hold(NCChannelLock());
      if (reserved) UnregisterID();
      NCUnlinkChannel(this);
    }
    properties->Clear();
    delete properties;
    properties = 0;
  }
}

TChannel* NCNewChannel(unsigned flags) {
  TChannel* channel = new (std::nothrow) TChannel((flags & NCSEL_READONLY) ? 1 : 0);
  if (channel && channel->Usable()) return channel;
  NCTrace("Allocation of TChannel failed.");
  // Deleting null does nothing, so this path serves both a failed allocation and an object that
  // came up unusable.
  delete channel;
  NCSetModuleError(NCERR_NOMEMORY);
  return 0;
}

void TChannel::SetError(DWORD code, const char* text) {
  lastError = code;
  if (!text) return;
  // Longer texts are cut, never written past the member.
  strncpy(errorText, text, kErrorTextSize - 1);
  errorText[kErrorTextSize - 1] = 0;
}

// Builds the name anew from the FILENAME property, dropping what SetFileName stored. The channel
// owns the result, which lasts until the next GetFileName or SetFileName.
const char* TChannel::GetFileName() {
  free(fileName);
  fileName = 0;
  if (!properties) return 0;
  unsigned size = properties->Get(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, 0, 0);
  if (!size) return 0;
  char* copy = (char*)malloc(size + 1);
  if (!copy) {
    NCTrace("Allocation of TCHAR array failed.");
    lastError = NCERR_NOMEMORY;
    return 0;
  }
  unsigned got = properties->Get(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, copy, size);
  // The spare byte takes the terminator if the stored value has none: 5 bytes without a zero get
  // theirs at copy[5].
  copy[got < size ? got : size] = 0;
  fileName = copy;
  return fileName;
}

// Copies before freeing, so path may be the current name itself, and a failed allocation leaves
// the old name. The FILENAME property is not changed.
void TChannel::SetFileName(const char* path) {
  char* copy = 0;
  if (path) {
    copy = (char*)malloc(strlen(path) + 1);
    if (!copy) {
      NCTrace("Allocation of TCHAR array failed.");
      lastError = NCERR_NOMEMORY;
      return;
    }
    strcpy(copy, path);
  }
  free(fileName);
  fileName = copy;
}

unsigned TChannel::GetProp(const GUID* guid, unsigned index, void* buffer, unsigned size) const {
  if (!properties || !guid) return 0;
  return properties->Get(guid, index, buffer, size);
}

int TChannel::SetProp(const GUID* guid, unsigned index, const void* data, unsigned size) {
  if (!properties || !guid) return 0;
  return properties->Set(guid, index, data, size);
}

bool TChannel::GetText(const GUID* guid, unsigned index, char* buffer, unsigned size) const {
  if (!buffer || !size) return false;
  buffer[0] = 0;
  if (!properties || !guid) return false;
  unsigned stored = properties->Get(guid, index, 0, 0);
  if (!stored) return false;
  // A size of 0 would copy the whole value: always pass room for one byte.
  if (size == 1) return true;
  // Leaves room for the terminator: a buffer of 4 asks for 3 bytes and gets its zero at buffer[3]
  // at the latest.
  unsigned got = properties->Get(guid, index, buffer, size - 1);
  buffer[got < size - 1 ? got : size - 1] = 0;
  return true;
}

int TChannel::SetText(const GUID* guid, unsigned index, const char* text) {
  if (!text) text = "";
  // The terminator is stored too, so a null or empty text becomes a value of one byte.
  return SetProp(guid, index, text, (unsigned)strlen(text) + 1);
}

void TChannel::SetOwner() {
  char user[257] = "";
  DWORD size = sizeof user;
  if (!GetUserNameA(user, &size)) user[0] = 0;
  user[kOwnerLength] = 0;
  SetText(&GUID_NC_OWNER, 0, user);
}

void TChannel::ClearProperties() {
  if (properties) properties->Clear();
}

// ------------------------------------------------------------------ exports

namespace {

// The property exports refuse a null handle (6) and a null GUID (13).
bool PropArgumentsValid(NCHANNEL handle, const GUID* guid) {
  // Success is written as well, so an earlier error cannot be taken for this call's. The handle is
  // tested first: null for both gives 6.
  NCSetModuleError(!handle ? NCERR_INVALID_HANDLE : !guid ? NCERR_INVALID_PARAMETER : NCERR_SUCCESS);
  return handle && guid;
}

}  // namespace

NCAPI unsigned WINAPI NCGetProp(NCHANNEL handle, const GUID* guid, unsigned index, void* buffer, unsigned size) {
  if (!PropArgumentsValid(handle, guid)) return 0;
  return static_cast<TChannel*>(handle)->GetProp(guid, index, buffer, size);
}

NCAPI int WINAPI NCSetProp(NCHANNEL handle, const GUID* guid, unsigned index, const void* data, unsigned size) {
  if (!PropArgumentsValid(handle, guid)) return 0;
  int result = static_cast<TChannel*>(handle)->SetProp(guid, index, data, size);
  if (!result) NCSetModuleError(NCERR_NOMEMORY);
  return result;
}
