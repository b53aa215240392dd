// The target base class: string lists and key codes in the channel's
// properties, the hidden timer window, and the request shapes the targets
// share.
#include "trgbase.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "regutil.h"
#include "threadwindow.h"

// Carries out what targets have in common: finding the owner of a timer tick, keeping string lists
// and key codes, and running connect, break and release requests. A new target joins the
// liveTargets list and shares a window, so TargetWndProc walks that list to hand each tick to its
// owner. LoadStrings and SaveStrings move the lists and keys through the host's property
// functions. Requests write keys through the virtual Write and leave their result and port state
// in the host's record. A connect or line break saves the old port state first, for
// ConnectTimedOut or EndLineBreak to restore.
static TTarget* liveTargets;
// Stepped before use, so serials run from 1 to 0xFFFFFF and 0 belongs to no target.
static UINT lastSerial;

LRESULT CALLBACK TargetWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    // A timer's id carries its target's serial; a WM_TIMER sent to tick a
    // target at once names the target in lParam (a posted one cannot: its
    // lParam would be taken for a timer procedure).
    UINT serial = lParam ? 0 : (UINT)(wParam >> 8);
    for (TTarget* target = liveTargets; target; target = target->Next()) {
      if (target->window != window) continue;
      // A sent lParam is compared and not followed. Otherwise the serial decides: id 0x302 belongs
      // to serial 3 and reaches its OnTimer as timer 2.
      if (lParam ? (LPARAM)target == lParam : target->serial == serial) {
        target->OnTimer((UINT)(wParam & 0xFF));
        // Returns without following the list further, since OnTimer may have changed it.
        return 0;
      }
    }
    // A timer left by a target that is gone: its own window would have
    // taken it along.
    if (!lParam) KillTimer(window, wParam);
    return 0;
  }
  if (message == WM_DESTROY) return 1;
  return DefWindowProcA(window, message, wParam, lParam);
}

namespace {

TThreadWindows windows("Target_HiddenWindow", TargetWndProc);

}  // namespace

// Counts the closing empty text too: "A\0BC\0\0" gives 2 + 3 + 1 = 6, an empty list 1, and null 0.
size_t MultiStringSize(const char* list) {
  if (!list) return 0;
  const char* p = list;
  while (*p) p += strlen(p) + 1;
  return (size_t)(p - list) + 1;
}

char* CopyMultiString(const char* list) {
  if (!list) return 0;
  size_t size = MultiStringSize(list);
  char* copy = new (std::nothrow) char[size];
  if (copy) memcpy(copy, list, size);
  return copy;
}

TTarget* TrgFirstTarget() { return liveTargets; }

// The record and the key are kept as pointers, so both must outlive the target. The old list head
// is taken into next before liveTargets moves on to this target.
TTarget::TTarget(HCHANNEL channel, TargetInitRecord* record, const GUID* key)
    : next(liveTargets),
      record(record),
      key(key),
      channel(channel),
      typeIndex(record->typeIndex),
      window(0),
      savedPortState(record->portState) {
  // Null slots let SetStrings and the destructor call delete[] on lists that were never set. Slot
  // 0 stays null, as lists are numbered from 1.
  memset(lists, 0, sizeof lists);
  // 24 bits of serial; one that comes round again is long unused.
  if (++lastSerial > 0xFFFFFF) lastSerial = 1;
  serial = lastSerial;
  window = windows.Acquire(TrgInstance());
  liveTargets = this;
}

TTarget::~TTarget() {
  // Its timers are killed by then: the window's other targets keep it.
  windows.Release(window);
  window = 0;
  for (char*& list : lists) {
    delete[] list;
    list = 0;
  }
  // link addresses the pointer that leads to a target, so the head and a later target are unlinked
  // in the same way.
  for (TTarget** link = &liveTargets; *link; link = &(*link)->next) {
    if (*link == this) {
      *link = next;
      break;
    }
  }
  record = 0;
  key = 0;
}

int TTarget::OnTimer(UINT) { return 0; }

// Needs a fully constructed target because Default is pure virtual here. Defaults come first, so
// that stored lists then replace them.
void TTarget::LoadStrings() {
  if (!GetProp(*key, 0, &record->keys, sizeof record->keys)) Default(record);
  for (int list = 1; list <= TRG_LIST_COUNT; ++list) {
    // A null buffer asks for the size alone; 0 leaves the list as it is.
    unsigned size = GetProp(*key, (unsigned)list, 0, 0);
    if (!size) continue;
    // One more NUL than asked for: a short or damaged value still ends.
    char* block = new (std::nothrow) char[size + 2];
    if (!block) continue;
    memset(block, 0, size + 2);
    GetProp(*key, (unsigned)list, block, size);
    delete[] lists[list];
    lists[list] = block;
  }
}

// An empty list is saved as its single NUL, a null one as no data at all, which keeps the two
// apart.
void TTarget::SaveStrings() {
  SetProp(*key, 0, &record->keys, sizeof record->keys);
  for (int list = 1; list <= TRG_LIST_COUNT; ++list) {
    if (lists[list])
      SetProp(*key, (unsigned)list, lists[list], (unsigned)MultiStringSize(lists[list]));
    else
      SetProp(*key, (unsigned)list, 0, 0);
  }
}

// The text still belongs to the target and lasts until that list is replaced or the target
// deleted.
const char* TTarget::GetStrings(int list, int useDefault) {
  if (useDefault || list < 1 || list > TRG_LIST_COUNT) return 0;
  return lists[list];
}

// Null text clears the list and still counts as success; only a list number out of range gives 0.
int TTarget::SetStrings(int list, const char* text) {
  if (list < 1 || list > TRG_LIST_COUNT) return 0;
  delete[] lists[list];
  lists[list] = CopyMultiString(text);
  return 1;
}

int TTarget::IsPrintout(int, const char*) { return 0; }
int TTarget::FaultCode(const char* line, int* code) { return FaultCodeFromLine(line, code); }
int TTarget::Read(void* buffer, int size) { return HostRead(buffer, size); }
int TTarget::Write(const void* data, int length) { return HostWrite(data, length); }
int TTarget::XModem(int) { return 0; }

int TTarget::CanConnect() {
  DWORD state = record->portState;
  return state == PORT_SETUP || state == PORT_RELEASED || state == PORT_CONNECTED;
}

// The qualified call keeps the base rule even where a derived target overrides CanConnect.
int TTarget::CanRelease() { return TTarget::CanConnect(); }

int TTarget::CanBreak() {
  DWORD state = record->portState;
  return state == PORT_RELEASED || state == PORT_CONNECTED;
}

// Through Write, so that a target that watches its writes sees the key.
int TTarget::Release(int) {
  if (!CanRelease()) {
    SetResult(TRG_NOT_POSSIBLE);
    return 0;
  }
  if (!WriteKey(record->keys.release)) {
    SetResult(TRG_WRITE_FAILED);
    return 0;
  }
  SetResult(TRG_DONE);
  return 1;
}

// Starting an id that is already running replaces that timer, with the new timeout.
bool TTarget::StartTimer(UINT id, UINT milliseconds) {
  return window && SetTimer(window, TimerCode(id), milliseconds, 0) != 0;
}

void TTarget::StopTimer(UINT id) {
  if (window) KillTimer(window, TimerCode(id));
}

void TTarget::PostTimer(UINT id) {
  if (window) PostMessageA(window, WM_TIMER, TimerCode(id), 0);
}

int TTarget::HostWrite(const void* data, int length) {
  return record && record->write ? record->write(channel, data, length) : 0;
}

int TTarget::HostRead(void* buffer, int size) {
  return record && record->read ? record->read(channel, buffer, size) : 0;
}

int TTarget::HostMode(int request, int value) {
  return record && record->mode ? record->mode(channel, request, value) : 0;
}

// The mask drops flag bits such as TRG_KEY_SENDCHAR, leaving the character to send.
bool TTarget::WriteKey(DWORD key) {
  char character = (char)(key & TRG_KEY_CHAR);
  return Write(&character, 1) > 0;
}

// The timer is started before the key is written, so no connect key goes out without a timeout to
// end the wait.
int TTarget::StandardConnect(UINT timeout) {
  if (!CanConnect()) {
    SetResult(TRG_NOT_POSSIBLE);
    return 0;
  }
  StopTimer(TRG_TIMER_CONNECT);
  if (!StartTimer(TRG_TIMER_CONNECT, timeout)) {
    SetResult(TRG_NO_TIMER);
    return 0;
  }
  if (!WriteKey(record->keys.connect)) {
    // Left running, its expiry would turn this failure into "done".
    StopTimer(TRG_TIMER_CONNECT);
    SetResult(TRG_WRITE_FAILED);
    return 0;
  }
  // Saved only once nothing can fail any more: an earlier failure leaves the port state as it was.
  // The save must precede the change, or the timeout would restore PORT_CONNECTING.
  SavePortState();
  SetPortState(PORT_CONNECTING);
  SetResult(TRG_DONE);
  return 1;
}

int TTarget::StandardBreak(UINT timeout, bool lineBreak) {
  if (!CanBreak()) {
    SetResult(TRG_NOT_POSSIBLE);
    return 0;
  }
  // A break character is complete once written, so this way needs neither a timer nor a change of
  // port state.
  if (record->keys.breakKey & TRG_KEY_SENDCHAR) {
    if (!WriteKey(record->keys.breakKey)) {
      SetResult(TRG_WRITE_FAILED);
      return 0;
    }
    SetResult(TRG_DONE);
    return 1;
  }
  if (!lineBreak) {
    SetResult(TRG_NO_BREAK);
    return 0;
  }
  // The line break stays on until EndLineBreak turns it off, so it is not begun without a timer.
  if (!StartTimer(TRG_TIMER_BREAK, timeout)) {
    SetResult(TRG_NO_TIMER);
    return 0;
  }
  if (!HostMode(TRG_MODE_LINEBREAK, 1)) {
    StopTimer(TRG_TIMER_BREAK);
    SetResult(TRG_WRITE_FAILED);
    return 0;
  }
  SavePortState();
  SetPortState(PORT_BREAKING);
  SetResult(TRG_DONE);
  return 1;
}

// The timer would repeat until killed, so it is stopped before the line and the port state are put
// back.
void TTarget::EndLineBreak() {
  StopTimer(TRG_TIMER_BREAK);
  HostMode(TRG_MODE_LINEBREAK, 0);
  RestorePortState();
  SetResult(TRG_DONE);
}

void TTarget::ConnectTimedOut() {
  StopTimer(TRG_TIMER_CONNECT);
  // If the state has moved on from connecting, the saved one is out of date and must not overwrite
  // it.
  if (PortState() == PORT_CONNECTING) RestorePortState();
  SetResult(TRG_DONE);
}

unsigned TTarget::GetProp(const GUID& guid, unsigned index, void* buffer, unsigned size) {
  return record && record->getProp ? record->getProp(channel, &guid, index, buffer, size) : 0;
}

int TTarget::SetProp(const GUID& guid, unsigned index, const void* data, unsigned size) {
  return record && record->setProp ? record->setProp(channel, &guid, index, data, size) : 0;
}

std::string TTarget::TextProp(const GUID& guid, unsigned index) {
  unsigned size = GetProp(guid, index, 0, 0);
  if (!size || size > 1024 * 1024) return std::string();
  std::string text(size, '\0');
  GetProp(guid, index, &text[0], size);
  // Rebuilding from c_str() cuts at the first NUL: a stored "AB\0" of size 3 becomes a text of
  // length 2.
  return std::string(text.c_str());
}

// Each literal's own terminator is the closing empty text, so "EXECUTED\0" measures 10 bytes.
// These are constants: copy one with CopyMultiString before giving it to an owner that frees it.
const char* ExchangeCommonList(int list) {
  switch (list) {
    case TRG_LIST_SESSION_END: return "TIME OUT\0LOGGED OFF\0CONNECTION INTERRUPTED\0";
    case TRG_LIST_REJECTED: return "NOT ACCEPTED\0INHIBITED\0PARTLY EXECUTED\0CONNECTION INTERRUPTED\0";
    case TRG_LIST_EXECUTED: return "EXECUTED\0";
    case TRG_LIST_ORDERED: return "ORDERED\0";
    case TRG_LIST_BUSY: return "FUNCTION BUSY\0";
    case TRG_LIST_CONFIRM_REPLIES: return ";\0";
    case TRG_LIST_DIALOGUE_END: return "END;\0";
    case TRG_LIST_PRINTOUT_END: return "END\0";
    default: return 0;
  }
}

DWORD ReadTimeoutSetting(const char* keyPath, const char* value, DWORD fallback) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return fallback;
  char text[32];
  DWORD type = 0, size = sizeof text;
  // A value longer than the buffer fails here and so gives the fallback.
  LONG status = RegQueryValueExA(key, value, 0, &type, (BYTE*)text, &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return fallback;
  std::string digits;
  if (type == REG_DWORD && size == sizeof(DWORD)) {
    DWORD number;
    memcpy(&number, text, sizeof number);
    return number;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return fallback;
  // Registry strings may lack a terminator, so the length is bounded by the size read.
  digits.assign(text, strnlen(text, size));
  if (digits.empty() || digits.size() > 17 || digits.find_first_not_of("0123456789") != std::string::npos)
    return fallback;
  // "30000" gives 30000, while "30s" or " 30" has already gone to the fallback.
  return (DWORD)strtoul(digits.c_str(), 0, 10);
}
