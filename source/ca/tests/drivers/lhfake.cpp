// A protocol driver for the linkhub tests. It keeps one loop-back buffer
// per channel (what is written is read back), writes a journal of its
// calls into a channel property, and is steered by its open texts, its
// configuration text and a failure mask (see lhfake.h). Built as lhfake.prt
// with every entry point and, from the same code, as lhbasic.prt (without
// the optional ones) and lhnosetup.prt (without PROTOCOLSetupConnection);
// lhpages.prt has four protocol numbers (one without a name) and pages.
#include <stdarg.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "cfgvault.h"  // property GUIDs only; drivers do not link the module
#include "lhfake.h"
#include "protocol.h"

namespace {

#ifdef LHFAKE_PAGED
// Highest protocol number PROTOCOLStartUp accepts. It must match the index range of this build's
// PROTOCOLInfo: four protocols give 3.
const DWORD kLastProtocol = LHPAGES_PROTOCOLS - 1;
#else
// Numbers 0 and 1, the same two indexes the unpaged PROTOCOLInfo answers.
const DWORD kLastProtocol = 1;
#endif

// Set through one channel's mode call; PROTOCOLInfo has no channel to ask.
CommChannelRecord* infoRefusedBy;

// What the driver knows of one channel. PROTOCOLStartUp allocates it and hangs it on
// record->driverObject; PROTOCOLShutdown deletes it.
struct TFakeChannel {
  CommChannelRecord* record;
  int state;  // 0 closed, 1 open, 2 opening
  // Written by failing calls only. A later success leaves the old code in place, so it tells
  // something only right after a failure.
  int lastError;
  unsigned failMask;
  bool noConfig;
  std::string openText;
  // Text of the last asynchronous open, which decides how PROTOCOLAbortOpen answers. A plain open
  // leaves it alone, which does no harm because it is looked at only in state 2.
  std::string asyncMode;
  // Bytes written and not yet read. Neither opening nor closing empties it.
  std::string loop;
};

// Null for a null record or one without a driver object; the entry points take that as "not
// started" and return early.
TFakeChannel* Object(CommChannelRecord* record) {
  return record ? static_cast<TFakeChannel*>(record->driverObject) : 0;
}

void Journal(CommChannelRecord* record, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends by reading the whole property, adding the entry and storing it again. The text lives in
// the channel and not in TFakeChannel, so a refused start-up can be journaled before an object
// exists, and the "shutdown" entry outlives the object.
void Journal(CommChannelRecord* record, const char* format, ...) {
  char entry[300];
  va_list args;
  va_start(args, format);
  // Arguments that make an entry longer than 299 characters are cut here; the ";" is added
  // afterwards and so is still there.
  vsnprintf(entry, sizeof entry, format, args);
  va_end(args);
  std::string text;
  // Without a buffer the call gives the stored size; 0 means there is no journal yet, or that a
  // test cleared it.
  unsigned size = record->getProp(record->channel, &GUID_LHFAKE_JOURNAL, 0, 0, 0);
  if (size) {
    text.resize(size);
    record->getProp(record->channel, &GUID_LHFAKE_JOURNAL, 0, &text[0], size);
    // The stored size counts the final zero. "hangup;" is 7 characters stored as 8 bytes; without
    // this cut the next entry would land behind the zero and be lost to readers of the C string.
    text.resize(strlen(text.c_str()));
  }
  text += entry;
  text += ";";
  record->setProp(record->channel, &GUID_LHFAKE_JOURNAL, 0, text.c_str(), (unsigned)text.size() + 1);
}

// False with the mask's error when the operation is set to fail.
bool Allowed(TFakeChannel* object, unsigned operation) {
  if (!(object->failMask & operation)) return true;
  // The mask bit stays readable in the code: a failed config call (32) gives 1032, which
  // PROTOCOLError turns back into "failed 32".
  object->lastError = LHFAKE_ERR_FAILED + (int)operation;
  return false;
}

// Keeps a null pointer away from %s and from the std::string constructor, both of which need a
// real string.
const char* Show(const char* text) { return text ? text : "null"; }

// Posted, not sent: the event waits in the queue until the window's thread fetches it, so the
// driver call that caused it can return first.
void Post(TFakeChannel* object, int event) {
  PostMessageA(object->record->eventWindow, WM_PROTOCOL_EVENT, event, (LPARAM)object->record->channel);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) { return TRUE; }

#ifdef LHFAKE_PAGED
// Number n reports kind 90 + n and capabilities 0x10 + n, so index 3 gives 93 and 0x13. Index 2
// has a null name and still counts as answered.
extern "C" int WINAPI PROTOCOLInfo(ProtocolInfoRecord* info, int index) {
  static const char* const names[LHPAGES_PROTOCOLS] = {"Paged protocol A", "Paged protocol B", 0, "Paged protocol D"};
  static const DWORD versions[LHPAGES_PROTOCOLS] = {0x0220, 0x0012, 0, 0x0100};
  // The caller must fill in size beforehand; a smaller record is refused before anything is
  // written past its end.
  if (!info || info->size < sizeof *info || index < 0 || index >= LHPAGES_PROTOCOLS) return 0;
  info->version = PROTOCOL_INTERFACE_VERSION;
  info->version2 = PROTOCOL_INTERFACE_VERSION;
  info->type = LHPAGES_KIND + (DWORD)index;
  info->driverVersion = versions[index];
  info->name = names[index];
  info->flags = LHPAGES_CAPABILITIES + (DWORD)index;
  // The naming module asks while it scans the drivers, which can be inside
  // another module's start-up: no window calls here.
  info->icon = 0;
  info->vendor = "Norvalis AB";
  info->helpFile = 0;
  return 40;
}
#else
extern "C" int WINAPI PROTOCOLInfo(ProtocolInfoRecord* info, int index) {
  // While a channel holds infoRefusedBy, both indexes are refused for the whole process.
  if (!info || info->size < sizeof *info || index < 0 || index > 1 || infoRefusedBy) return 0;
  info->version = PROTOCOL_INTERFACE_VERSION;
  info->version2 = PROTOCOL_INTERFACE_VERSION;
  info->type = 77;
  info->driverVersion = 0x101;
  info->name = index == 0 ? "Fake protocol A" : "Fake protocol B";
  info->flags = PROTOCOL_CAP_ADDRESS;
  info->icon = 0;
  info->vendor = "Norvalis AB";
  info->helpFile = 0;
  return 40;
}
#endif

extern "C" int WINAPI PROTOCOLStartUp(CommChannelRecord* record) {
  if (!record || record->protocolNumber > kLastProtocol) return 0;
  char config[256] = "";
  // The buffer starts zero-filled and its last byte is not offered, so strstr finds an end even
  // when the property is absent or fills the rest.
  record->getProp(record->channel, &GUID_NC_PROTOCOL_DATA, 0, config, sizeof config - 1);
  if (strstr(config, LHFAKE_STARTUP_FAIL)) {
    Journal(record, "startup-refused");
    return 0;
  }
  // The empty parentheses matter: they zero the state, error code, mask and flag, which have no
  // initialisers of their own.
  TFakeChannel* object = new (std::nothrow) TFakeChannel();
  if (!object) return 0;
  object->record = record;
  record->driverObject = object;

  TFakeStartUpView view;
  memset(&view, 0, sizeof view);
  memcpy(view.block, record, sizeof view.block);
  view.record = (DWORD)(UINT_PTR)record;
  view.infoSize = record->infoRecord ? record->infoRecord->size : 0;
  // A null text leaves the "" that memset made; a longer one is cut to 63 characters and a zero.
  if (record->appText) lstrcpynA(view.appText, record->appText, sizeof view.appText);
  record->getProp(record->channel, &GUID_NC_NAME, 0, view.channelName, sizeof view.channelName - 1);
  record->setProp(record->channel, &GUID_LHFAKE_VIEW, 0, &view, sizeof view);
  Journal(record, "startup(%lu)", record->protocolNumber);
  return 1;
}

extern "C" int WINAPI PROTOCOLShutdown(CommChannelRecord* record) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "shutdown");
  // Otherwise the refusal would outlast its channel, and PROTOCOLInfo would keep failing for the
  // rest of the process.
  if (infoRefusedBy == record) infoRefusedBy = 0;
  delete object;
  return 1;
}

extern "C" int WINAPI PROTOCOLOpen(CommChannelRecord* record, const char* text) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "open(%s)", Show(text));
  // Refused before any field but lastError changes, so an earlier open keeps its state and text.
  if (text && strcmp(text, "fail") == 0) {
    object->lastError = LHFAKE_ERR_OPEN;
    return 0;
  }
  // A null text opens too and is kept as "null", which makes the configuration text "fake,null".
  object->openText = Show(text);
  // Set anew on each successful open, so an earlier "noconfig" does not linger.
  object->noConfig = text && strcmp(text, "noconfig") == 0;
  object->state = 1;
  return 1;
}

// A return of 1 means only that the open was started. How it ended is told by the posted event and
// the state, so "6" returns 1 although the connection fails.
extern "C" int WINAPI PROTOCOLOpenAsynchronous(CommChannelRecord* record, const char* text) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "openasync(%s)", Show(text));
  std::string mode = Show(text);
  if (mode == "refuse") {
    object->lastError = LHFAKE_ERR_ASYNC;
    return 0;
  }
  object->openText = mode;
  object->noConfig = false;
  object->asyncMode = mode;
  // Texts without a branch below, such as "hold", stay in this state and post nothing.
  object->state = 2;
  if (mode == "5") {
    object->state = 1;
    Post(object, PE_OPEN_SUCCEEDED);
  } else if (mode == "6") {
    object->state = 0;
    // Stored before the event goes out, so that PROTOCOLError can explain the failure once the
    // event is taken.
    object->lastError = LHFAKE_ERR_CONNECT;
    Post(object, PE_OPEN_FAILED);
  } else if (mode == "7") {
    object->state = 0;
    Post(object, PE_OPEN_ABORTED);
  }
  return 1;
}

extern "C" int WINAPI PROTOCOLAbortOpen(CommChannelRecord* record, int value) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "abort(%d)", value);
  // Comes before the text checks: an open with "5" is already in state 1, so its abort answers
  // "not opening".
  if (object->state != 2) {
    object->lastError = LHFAKE_ERR_NOT_OPENING;
    return 0;
  }
  // Both refusals leave state 2 in place, so the open is still pending and a later abort gets the
  // same answer.
  if (object->asyncMode == "busy") {
    object->lastError = LHFAKE_ERR_ABORT_BUSY;
    return 0;
  }
  if (object->asyncMode == "stuck") {
    object->lastError = LHFAKE_ERR_ABORT_STUCK;
    return 0;
  }
  object->state = 0;
  // A successful abort also ends in an event, which the owner still has to take from the queue.
  Post(object, PE_OPEN_ABORTED);
  return 1;
}

// Closes from whatever state the channel is in, a pending open included, and posts no event. A
// failure set by mask leaves the state as it was; force is only journaled.
extern "C" int WINAPI PROTOCOLClose(CommChannelRecord* record, int force) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "close(%d)", force);
  if (!Allowed(object, LHFAKE_FAIL_CLOSE)) return 0;
  object->state = 0;
  return 1;
}

extern "C" int WINAPI PROTOCOLConfigInfo(CommChannelRecord* record, char* buffer, int size) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "config(%d)", size);
  if (!Allowed(object, LHFAKE_FAIL_CONFIG)) return 0;
  if (object->noConfig) {
    object->lastError = LHFAKE_ERR_FAILED + LHFAKE_FAIL_CONFIG;
    return 0;
  }
  std::string text = "fake," + object->openText;
  // The size must exceed the text length to leave room for the final zero: "fake,5" has 6
  // characters and needs at least 7 bytes.
  if (!buffer || size <= (int)text.size()) return 0;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return 1;
}

extern "C" int WINAPI PROTOCOLMode(CommChannelRecord* record, int mode, int value) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  // Handled before the journal and the mask: steering calls leave no entry for tests to allow for,
  // and a mask containing LHFAKE_FAIL_MODE can still be lifted.
  if (mode == LHFAKE_MODE_FAIL) {
    object->failMask = (unsigned)value;
    // The last channel to ask holds the refusal. Another channel setting a mask without this bit
    // does not lift it.
    if (value & LHFAKE_FAIL_INFO)
      infoRefusedBy = record;
    else if (infoRefusedBy == record)
      infoRefusedBy = 0;
    return 1;
  }
  Journal(record, "mode(%d,%d)", mode, value);
  return Allowed(object, LHFAKE_FAIL_MODE) ? 1 : 0;
}

// Reading the error does not clear it. Without a driver object the answer is 1, and severity and
// buffer stay untouched.
extern "C" int WINAPI PROTOCOLError(CommChannelRecord* record, int* severity, char* buffer, int size) {
  TFakeChannel* object = Object(record);
  if (!object) return 1;
  char text[64];
  switch (object->lastError) {
    case 0: text[0] = 0; break;
    case LHFAKE_ERR_OPEN: strcpy(text, "lhfake: open refused"); break;
    case LHFAKE_ERR_ASYNC: strcpy(text, "lhfake: asynchronous open refused"); break;
    case LHFAKE_ERR_CONNECT: strcpy(text, "lhfake: connection failed"); break;
    case LHFAKE_ERR_ABORT_BUSY: strcpy(text, "lhfake: cannot abort now"); break;
    case LHFAKE_ERR_NOT_OPENING: strcpy(text, "lhfake: not opening"); break;
    case LHFAKE_ERR_ABORT_STUCK: strcpy(text, "lhfake: abort failed"); break;
    default: snprintf(text, sizeof text, "lhfake: failed %d", object->lastError - LHFAKE_ERR_FAILED); break;
  }
  if (severity) *severity = LHFAKE_SEVERITY;
  if (buffer && size > 0) lstrcpynA(buffer, text, size);
  return object->lastError;
}

// Not journaled, so asking for the state does not disturb the entries a test compares.
extern "C" int WINAPI PROTOCOLState(CommChannelRecord* record) {
  TFakeChannel* object = Object(record);
  return object ? object->state : 0;
}

extern "C" int WINAPI PROTOCOLWrite(CommChannelRecord* record, const void* data, int length) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "write(%d)", length);
  if (!Allowed(object, LHFAKE_FAIL_WRITE)) return 0;
  // Null data or a length of zero or less stores nothing, yet the write still counts as done.
  if (data && length > 0) object->loop.append(static_cast<const char*>(data), length);
  return 1;
}

extern "C" int WINAPI PROTOCOLRead(CommChannelRecord* record, void* buffer, int size) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "read(%d)", size);
  // -1 sets a failure apart from 0, which means nothing was waiting. The waiting bytes are kept.
  if (!Allowed(object, LHFAKE_FAIL_READ)) return -1;
  if (!buffer || size <= 0) return 0;
  // With 10 bytes waiting and a size of 4, the first 4 are handed over and 6 stay for the next
  // read.
  int count = (int)object->loop.size() < size ? (int)object->loop.size() : size;
  memcpy(buffer, object->loop.data(), count);
  object->loop.erase(0, count);
  return count;
}

extern "C" int WINAPI PROTOCOLSetupConnection(CommChannelRecord* record, int value) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "setup(%d)", value);
  return Allowed(object, LHFAKE_FAIL_SETUP) ? 1 : 0;
}

extern "C" int WINAPI PROTOCOLHangupConnection(CommChannelRecord* record) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "hangup");
  return Allowed(object, LHFAKE_FAIL_HANGUP) ? 1 : 0;
}

extern "C" int WINAPI PROTOCOLRequest(CommChannelRecord* record, int request, void* data) {
  TFakeChannel* object = Object(record);
  if (!object) return 0;
  Journal(record, "request(%d)", request);
  if (!Allowed(object, LHFAKE_FAIL_REQUEST)) return 0;
  // A non-null data must point to a writable DWORD. Request 5 gives 0xFEED0005.
  if (data) *static_cast<DWORD*>(data) = LHFAKE_REQUEST_MARK | (DWORD)request;
  return 1;
}

#ifdef LHFAKE_PAGED
namespace {

INT_PTR CALLBACK FakePageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Expects the page's context, the channel record, as lParam, and keeps it for the later
    // notification, which does not carry it.
    SetWindowLongPtrA(page, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_NOTIFY && lParam && ((NMHDR*)lParam)->code == (UINT)-202) {
    CommChannelRecord* record = (CommChannelRecord*)GetWindowLongPtrA(page, DWLP_USER);
    char title[64] = "";
    GetWindowTextA(page, title, sizeof title);
    if (record) Journal(record, "apply(%s)", title);
    // A dialog procedure hands back a notification's result through this slot; the TRUE it returns
    // only says that the message was handled.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  return FALSE;
}

HINSTANCE Self() {
  HMODULE module = 0;
  // Looks the module up by an address inside it, so the dialog resource is sought in this driver
  // and not in the host program. The reference count stays unchanged, so nothing has to be
  // released.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     (const char*)&FakePageProc, &module);
  return module;
}

}  // namespace

// Adds the number of pages that "fake.pages=<n>" of the configuration text
// asks for (two without it), and journals each callback's answer.
extern "C" void WINAPI PROTOCOLCanAddPropertyPages(CommChannelRecord* record, PROTOCOLADDPAGEPROC addPage) {
  if (!record || !addPage) return;
  char config[256] = "";
  record->getProp(record->channel, &GUID_NC_PROTOCOL_DATA, 0, config, sizeof config - 1);
  const char* asked = strstr(config, LHPAGES_COUNT);
  // "fake.pages=3" gives 3; an item without a number gives 0 and adds no page.
  int count = asked ? atoi(asked + strlen(LHPAGES_COUNT)) : 2;
  // The page record only points to these texts, so they must outlive the call. Channels share them
  // without clashing, since row i is always filled with the same words.
  static char titles[32][24], descriptions[32][24];
  for (int i = 0; i < count && i < 32; ++i) {
    snprintf(titles[i], sizeof titles[i], "Paged page %d", i + 1);
    snprintf(descriptions[i], sizeof descriptions[i], "Paged settings %d", i + 1);
    ProtocolPageRecord page;
    memset(&page, 0, sizeof page);
    page.size = sizeof page;
    page.instance = Self();
    page.dialog = MAKEINTRESOURCEA(LHPAGES_DIALOG);
    page.dialogProc = FakePageProc;
    page.context = (LPARAM)record;
    page.title = titles[i];
    page.description = descriptions[i];
    // The loop goes on whatever addPage answers, so each page offered leaves its own entry.
    Journal(record, "addpage(%d)", addPage(record, &page));
  }
}
#endif
