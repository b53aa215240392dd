// The browser library: one context per started channel, in the channel's
// local-data slot; the channel's driver loaded with a hidden window of its
// own; requests, fetches and configuration forwarded to it, and its
// notifications turned into owner callbacks.
#include <windows.h>

#include <string.h>

#include <new>

#include <string>

#include "brws.h"
#include "cfgvault.h"
#include "blinternal.h"
#include "drvlist.h"
#include "faultguard.h"
#include "lockguard.h"
#include "shelfcore.h"

namespace {

const char HiddenClass[] = "BLHiddenBrsWindow";
const UINT_PTR RequestTimer = 1;

}  // namespace

const GUID CurrentBookGuid = {0x574864A0, 0xC2F0, 0x11D1, {0xB9, 0xE4, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
HINSTANCE Instance = nullptr;
HWND HelpWindow = nullptr;
bool HelpOpened = false;

namespace {

// Guards the chain that starts at Contexts. NewContext and DeleteContext take it only while they
// link or unlink, never across a driver call.
CRITICAL_SECTION ListLock;
TLibList* Drivers = nullptr;
TCritSec DriversLock;
// Keeps allocation apart from the search: DllMain allocates Drivers, and the first DriverList call
// runs Build. Read and set under DriversLock, and cleared again at detach.
bool DriversBuilt = false;
BrowserContext* Contexts = nullptr;
// Index of the library's local-data slot in each channel. It is -1 until DllMain gets one, and
// Find then answers null for any channel.
int Slot = -1;
void* AssertProc = nullptr;

std::string LibraryDirectory() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(Instance, path, sizeof path);
  CharLowerA(path);
  std::string text = path;
  size_t slash = text.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
}

}  // namespace

// The lock is held through Build, so a second caller arriving meanwhile waits for the finished
// list instead of seeing half of it or building it twice.
TLibList* DriverList() {
  TLockGuard guard(DriversLock);
  if (Drivers && !DriversBuilt) {
    Drivers->Build(LibraryDirectory());
    DriversBuilt = true;
  }
  return Drivers;
}

namespace {

BrowserContext* Find(void* channel) {
  if (Slot < 0) return nullptr;
  return (BrowserContext*)NCGetHandleToLocalData((NCHANNEL)channel, Slot);
}

// The handle is what init returned, so this means a started driver. It says nothing about usable,
// which a fault may have cleared since.
bool HasDriver(BrowserContext* context) { return context->driver && context->driver->handle; }

// Calls into the driver that may fault: a fault makes the driver unusable
// and counts as code 1.
struct TGuarded {
  TBrsLib* driver;
  int (*body)(TGuarded*);
  // Starts as BRWS_FAILED in Guard, and is replaced only when body returns normally.
  int answer;
  const void* record;
  int value;
};

// The fault guard takes a plain function and one pointer, so the driver, the call and its
// arguments travel packed in a TGuarded on this stack. The bodies passed in must be lambdas
// without captures, since only those convert to a function pointer; that is why they read record
// and value from the struct. After a fault the driver keeps its handle, so CloseDriver still calls
// done, but BLActivate, BLRequest and BLFetch turn it away.
int Guard(TBrsLib* driver, int (*body)(TGuarded*), const void* record = nullptr, int value = 0) {
  TGuarded call = {driver, body, BRWS_FAILED, record, value};
  DWORD fault = CallWithFaultGuard([](void* p) {
    TGuarded* c = (TGuarded*)p;
    c->answer = c->body(c);
  }, &call);
  if (fault) {
    driver->usable = false;
    return BRWS_FAILED;
  }
  return call.answer;
}

// The callback stays null for a context made without a valid startup record, such as one made for
// the property page; the driver then gets 0 as the answer.
DWORD Notify(BrowserContext* context, DWORD event, DWORD first, DWORD second) {
  if (!context->callback) return 0;
  return context->callback(context->channel, context->ownerValue, event, first, second);
}

// Outside a wait only the last error changes. During one, the flag also ends the loop in
// BLRequest, which takes finishCode as its result.
void Finish(BrowserContext* context, DWORD code) {
  context->lastError = code;
  if (context->waiting) {
    context->finished = true;
    context->finishCode = code;
  }
}

DWORD WINAPI DriverNotification(DWORD type, DWORD first, DWORD second, void* value) {
  BrowserContext* context = (BrowserContext*)value;
  if (!context) return 0;
  switch (type) {
    case BRWSN_FINISHED:
      // The code is recorded before the owner hears of it, so a callback that asks BLGetLastError
      // gets the new one. The order also matters because the callback may call BLShutDown, which
      // outside a wait frees the context; nothing here may touch it after Notify.
      Finish(context, first);
      return Notify(context, BLEVENT_FINISHED, first, 0);
    case BRWSN_DATA:
      return Notify(context, BLEVENT_DATA, first, second);
    case BRWSN_RESERVED:
      return Notify(context, BLEVENT_RESERVED, first, 0);
    case BRWSN_STATE:
      return Notify(context, BLEVENT_STATE, first, second);
  }
  return 0;
}

// Serves the hidden window of every driver, finding the driver through the window's user data.
// That is null until OpenDriver stores it, so messages sent during window creation get default
// handling.
LRESULT CALLBACK HiddenProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TBrsLib* driver = (TBrsLib*)GetWindowLongPtrA(window, GWLP_USERDATA);
  if (driver) {
    LRESULT result = 0;
    // The driver sees each message first, the timer's included, and a nonzero answer means it has
    // dealt with it. While init is still running the handle is null and the driver is passed over.
    if (driver->handle && driver->message && driver->message(driver->handle, message, wParam, lParam, &result))
      return result;
    if (message == WM_TIMER && wParam == RequestTimer) {
      // A window timer repeats until it is killed; left running, it would report BRWS_TIMEOUT
      // again after every further period.
      KillTimer(window, RequestTimer);
      Finish(driver->context, BRWS_TIMEOUT);
      return 0;
    }
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void UnloadDriver(BrowserContext* context) {
  TBrsLib* driver = context->driver;
  if (!driver) return;
  // Cleared before the driver is closed, so that a call arriving while done runs finds no driver
  // rather than one being taken down.
  context->driver = nullptr;
  CloseDriver(driver);
}

// The type is the second DWORD of a 44-byte record (11 times 4). An unreadable property counts as
// type 0.
DWORD TargetTypeNumber(void* channel) {
  DWORD record[11] = {};
  if (!NCGetProp((NCHANNEL)channel, &GUID_NC_TARGET_SETTINGS, 0, record, sizeof record)) return 0;
  return record[1];
}

// Leaves the context without a driver on every failure. With no browser property the errors keep
// their initial BRWS_NO_DRIVER; a bad name or a driver that won't open sets BRWS_BAD_DRIVER.
void LoadDriver(BrowserContext* context) {
  NCDRIVERSEL selection = {};
  if (!NCGetProp((NCHANNEL)context->channel, &GUID_NC_BROWSER_TYPE, 0, &selection, sizeof selection)) return;
  // The property's bytes come from outside, so the end is forced before the name is used as a
  // string.
  selection.DriverFile[sizeof selection.DriverFile - 1] = '\0';
  // Only a file name: the driver lies beside the library.
  if (!selection.DriverFile[0] || strpbrk(selection.DriverFile, "\\/:")) {
    // defaultError is set too, because later calls that find no driver copy it into lastError; the
    // reason for the failed load thus survives other errors in between.
    context->lastError = context->defaultError = BRWS_BAD_DRIVER;
    return;
  }
  TBrsLib* driver = OpenDriver(context, LibraryDirectory() + selection.DriverFile);
  if (!driver) {
    context->lastError = context->defaultError = BRWS_BAD_DRIVER;
    return;
  }
  context->driver = driver;
  context->lastError = BRWS_OK;
  OfferSettingsBook(driver, context->currentBook, sizeof context->currentBook);
}

// The caller's book wins, even an empty one; then the channel's current book. Null means that
// neither names one.
const char* RequestBook(BrowserContext* context, const char* book) {
  if (book) return book;
  return context->currentBook[0] ? context->currentBook : nullptr;
}


}  // namespace

// Order matters: done runs while the hidden window it was given still exists, and the window goes
// before the object, because HiddenProc reaches the object through it.
void CloseDriver(TBrsLib* driver) {
  if (!driver) return;
  if (driver->handle && driver->done)
    Guard(driver, [](TGuarded* c) { return c->driver->done(c->driver->handle); });
  if (driver->hidden) DestroyWindow(driver->hidden);
  delete driver;
}

// Each step runs only if the one before succeeded, and a single test of the handle at the end
// covers all failures: a missing entry point, a rejected info record, no window, or an init that
// returned null. The caller owns the result and ends it with CloseDriver, or hands it to a
// context.
TBrsLib* OpenDriver(BrowserContext* context, const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return nullptr;
  TBrsLib* driver = new TBrsLib(module, context);
  bool bound = driver->Bind();
  bool checked = CheckDriverInfo(module, &driver->info);
  driver->usable = bound && checked;
  if (driver->usable) {
    driver->hidden = CreateWindowExA(0, HiddenClass, HiddenClass, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                                     CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, Instance, nullptr);
  }
  if (driver->hidden) {
    // Stored before init, so the window already leads to its driver when init's messages arrive.
    SetWindowLongPtrA(driver->hidden, GWLP_USERDATA, (LONG_PTR)driver);
    BrowserInitRecord init = {};
    init.size = sizeof init;
    init.library = Instance;
    init.owner = context->owner;
    init.hidden = driver->hidden;
    init.ownerWord = context->ownerWord;
    init.options = TargetTypeNumber(context->channel);
    init.channel = context->channel;
    // Comes back as the value argument of DriverNotification, so the context must outlive the
    // driver. DeleteContext therefore unloads the driver first.
    init.context = context;
    init.getProp = (BRWSGETPROP)NCGetProp;
    init.setProp = (BRWSSETPROP)NCSetProp;
    init.notify = DriverNotification;
    init.driverOptions = context->driverOptions;
    driver->handle = driver->init(&init);
  }
  if (!driver->handle) {
    if (driver->hidden) DestroyWindow(driver->hidden);
    delete driver;
    return nullptr;
  }
  return driver;
}

void OfferSettingsBook(TBrsLib* driver, char* currentBook, size_t size) {
  // The driver may name the book of the channel's browser settings; what it
  // wrote stays the current book even when it answers otherwise.
  std::string book(currentBook, size);
  // The driver writes into a copy of the whole buffer. The size must be at least 1, as the last
  // byte is then forced to zero: with 100 bytes, index 99.
  int answer = driver->config(driver->handle, BRWSCFG_SETTINGS_BOOK, &book[0], (unsigned)size);
  book[size - 1] = '\0';
  memcpy(currentBook, book.data(), size);
  if (answer == BRWS_OK) driver->config(driver->handle, BRWSCFG_SET_BOOK, currentBook, 0);
}

BrowserContext* FindContext(void* channel) { return Find(channel); }
DWORD ChannelTargetType(void* channel) { return TargetTypeNumber(channel); }
DWORD NotifyOwner(BrowserContext* context, DWORD event, DWORD first, DWORD second) {
  return Notify(context, event, first, second);
}

// Enters the context in the slot at once, so Find sees it before any driver exists. Whoever calls
// this must end it with DeleteContext.
BrowserContext* NewContext(void* channel) {
  BrowserContext* context = new (std::nothrow) BrowserContext();
  if (!context) return nullptr;
  context->channel = channel;
  // The pointer is stored as a DWORD, which holds it whole only in a 32-bit build.
  NCSetHandleToLocalData((NCHANNEL)channel, Slot, (DWORD)context);
  EnterCriticalSection(&ListLock);
  context->next = Contexts;
  Contexts = context;
  LeaveCriticalSection(&ListLock);
  if (!NCGetProp((NCHANNEL)channel, &CurrentBookGuid, 0, context->currentBook, sizeof context->currentBook))
    context->currentBook[0] = '\0';
  context->currentBook[sizeof context->currentBook - 1] = '\0';
  return context;
}

// Answers 1 once the context exists, even if no driver could be loaded; the reason is then in
// BLGetLastError. A null record means no driver is tried. A record of another size leaves the
// owner's fields at their defaults, but the driver is still loaded.
BLAPI int WINAPI BLStartUp(void* channel, const BrowserStartupRecord* record, DWORD* version) {
  if (version) *version = BL_VERSION;
  BrowserContext* context = NewContext(channel);
  if (!context) return 0;
  if (record && record->size == sizeof *record) {
    context->ownerValue = record->ownerValue;
    context->callback = record->callback;
    context->ownerWord = record->ownerWord;
    context->owner = record->owner;
    context->driverOptions = record->driverOptions;
    // These are pointers to the owner's own DWORDs, not copies. The property page reads and writes
    // through them, so they must stay valid as long as the context. Their order is the one the
    // page relies on.
    context->settings[0] = record->faultLookup;
    context->settings[1] = record->startImmediately;
    context->settings[2] = record->hyperlinks;
    context->settings[3] = record->commandSensing;
    HelpWindow = record->owner;
  }
  if (record) {
    // Comes after the record is copied, because OpenDriver passes the owner's window, word and
    // options on to init.
    LoadDriver(context);
    if (HasDriver(context))
      context->lastError = Guard(context->driver, [](TGuarded* c) {
        return c->driver->activate(c->driver->handle, BRWSACT_CHECK);
      });
  }
  return 1;
}

void DeleteContext(void* channel, BrowserContext* context) {
  UnloadDriver(context);
  context->defaultError = BRWS_NO_DRIVER;
  EnterCriticalSection(&ListLock);
  // Walks the links rather than the nodes, so removing the first context changes Contexts itself
  // and needs no case of its own.
  for (BrowserContext** link = &Contexts; *link; link = &(*link)->next)
    if (*link == context) {
      *link = context->next;
      break;
    }
  LeaveCriticalSection(&ListLock);
  // Emptied before the delete, so that Find answers null for the channel instead of a freed
  // pointer.
  NCSetHandleToLocalData((NCHANNEL)channel, Slot, 0);
  delete context;
}

BLAPI int WINAPI BLShutDown(void* channel) {
  BrowserContext* context = Find(channel);
  if (!context) return 0;
  // Closed from inside a request's wait: the wait ends first, then the
  // context goes, so the waiting call never touches a freed one.
  if (context->waiting) {
    // The answer is 1 although the context lives on until BLRequest leaves its loop and deletes
    // it.
    context->closeAfterWait = true;
    return 1;
  }
  DeleteContext(channel, context);
  return 1;
}

BLAPI int WINAPI BLGetInfo(void* channel, BrowserInfoSummary* summary) {
  BrowserContext* context = Find(channel);
  if (!context) return 0;
  if (!summary || summary->size != sizeof *summary) {
    context->lastError = BRWS_INVALID;
    return 0;
  }
  if (!HasDriver(context)) {
    context->lastError = context->defaultError;
    return 0;
  }
  const BrowserInfoRecord& info = context->driver->info;
  // The name, vendor and icon are handed over as the driver's record holds them, without copying.
  summary->name = info.name;
  summary->flags = info.flags;
  summary->version = info.version;
  summary->icon = info.icon;
  summary->vendor = info.vendor;
  context->lastError = BRWS_OK;
  return 1;
}

BLAPI DWORD WINAPI BLGetLastError(void* channel) {
  BrowserContext* context = Find(channel);
  return context ? context->lastError : BRWS_BAD_CHANNEL;
}

BLAPI int WINAPI BLFormatError(DWORD code, char* buffer, int size, void*) {
  if (!buffer || size <= 0) return 0;
  // The texts are string resources from 256 up, so code 3 is string 259. The largest code let
  // through is 65279, which gives 65535, the last 16-bit id. Testing first also keeps the sum from
  // wrapping: 256 + 0xFFFFFFFF would be 255.
  if (code > 0xFFFF - 256 || !LoadStringA(Instance, 256 + code, buffer, size)) {
    buffer[0] = '\0';
    return 0;
  }
  return 1;
}

BLAPI int WINAPI BLRegisterAssertProc(void* proc) {
  AssertProc = proc;
  return 1;
}

BLAPI int WINAPI BLActivate(void* channel, int type) {
  BrowserContext* context = Find(channel);
  if (!context) return 0;
  if (!HasDriver(context)) {
    context->lastError = context->defaultError;
    return 0;
  }
  if (!context->driver->usable) {
    context->lastError = BRWS_FAILED;
    return 0;
  }
  context->lastError = Guard(context->driver, [](TGuarded* c) {
    return c->driver->activate(c->driver->handle, c->value);
  }, nullptr, type);
  return context->lastError == BRWS_OK;
}

// Sends the request, then, unless timeout is 0, runs a message loop until the driver finishes, the
// timer fires, the owner shuts the channel down or a quit arrives. With timeout 0 a result of 1
// means only that the driver accepted the request. INFINITE waits without a timer. A request
// refused because another is waiting leaves lastError untouched.
BLAPI int WINAPI BLRequest(void* channel, const BrowserRequestRecord* record, DWORD timeout) {
  BrowserContext* context = Find(channel);
  if (!context) return 0;
  if (!record || !record->word) {
    context->lastError = BRWS_INVALID;
    return 0;
  }
  if (!HasDriver(context)) {
    context->lastError = context->defaultError;
    return 0;
  }
  // The wait below dispatches the owner's messages: a request that arrives
  // through them is refused rather than run inside the first, whose result
  // it would take.
  if (context->waiting) return 0;
  TBrsLib* driver = context->driver;
  if (!driver->usable) {
    context->lastError = BRWS_FAILED;
    return 0;
  }
  DriverRequestRecord request = {sizeof request, RequestBook(context, record->book), record->word,
                                 record->faultCode, record->parameter, record->category};
  context->lastError = Guard(driver, [](TGuarded* c) {
    return c->driver->request(c->driver->handle, (const DriverRequestRecord*)c->record);
  }, &request);
  if (context->lastError != BRWS_OK) return 0;
  if (timeout == 0) return 1;

  // Set only after the driver accepted the request. A finish reported inside the request call does
  // not set finished; the loop can then end through canClose, and finishCode stays BRWS_OK.
  context->waiting = true;
  context->finished = false;
  context->finishCode = BRWS_OK;
  bool timed = timeout != INFINITE && SetTimer(driver->hidden, RequestTimer, timeout, nullptr);
  bool quit = false;
  WPARAM quitCode = 0;
  // The flags are tested first, so a driver that has reported its end, or whose channel is
  // closing, is not asked again.
  while (!context->finished && !context->closeAfterWait && !driver->canClose(driver->handle)) {
    MSG message;
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    // 0 is WM_QUIT and -1 an error. Only the quit is remembered, to be posted again after the
    // cleanup.
    if (got == 0 || got == -1) {
      quit = got == 0;
      quitCode = message.wParam;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // Without this, a timer outliving an early finish would later put BRWS_TIMEOUT into lastError.
  if (timed) KillTimer(driver->hidden, RequestTimer);
  context->waiting = false;
  if (context->closeAfterWait) {
    // Carries out the shutdown BLShutDown put off. The context is gone after this line, so the
    // function leaves without reading it.
    DeleteContext(channel, context);
    if (quit) PostQuitMessage((int)quitCode);
    return 0;
  }
  context->lastError = context->finishCode;
  // The owner's loop still has to see the quit it asked for.
  if (quit) PostQuitMessage((int)quitCode);
  return context->lastError == BRWS_OK;
}

// Unlike BLRequest there is no wait here: the timeout goes to the driver in the record, and the
// result is whatever fetch returns.
BLAPI int WINAPI BLFetch(void* channel, const BrowserFetchRecord* record, DWORD timeout) {
  BrowserContext* context = Find(channel);
  if (!context) return 0;
  if (!record || !record->document || !record->destination) {
    context->lastError = BRWS_INVALID;
    return 0;
  }
  if (!HasDriver(context)) {
    context->lastError = context->defaultError;
    return 0;
  }
  TBrsLib* driver = context->driver;
  if (!driver->usable) {
    context->lastError = BRWS_FAILED;
    return 0;
  }
  DriverFetchRecord fetch = {sizeof fetch, RequestBook(context, record->book), record->document,
                             record->destination, timeout};
  context->lastError = driver->fetch ? Guard(driver, [](TGuarded* c) {
    return c->driver->fetch(c->driver->handle, (const DriverFetchRecord*)c->record);
  }, &fetch) : BRWS_NOT_SUPPORTED;
  return context->lastError == BRWS_OK;
}

BLAPI int WINAPI BLGetCurrentBook(void* channel, char* buffer, int size) {
  BrowserContext* context = Find(channel);
  if (!context) return 0;
  if (!HasDriver(context)) {
    context->lastError = context->defaultError;
    return 0;
  }
  if (!buffer || size <= 0) {
    context->lastError = BRWS_INVALID;
    return 0;
  }
  // The channel's own book goes first and is cut to size - 1 characters; the driver is asked only
  // when that book is empty.
  if (context->currentBook[0]) {
    lstrcpynA(buffer, context->currentBook, size);
    context->lastError = BRWS_OK;
  } else {
    context->lastError = context->driver->config(context->driver->handle, BRWSCFG_GET_BOOK, buffer, size);
  }
  return context->lastError == BRWS_OK;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    Instance = instance;
    InitializeCriticalSection(&ListLock);
    if (!NCStartup(NC_VERSION, 0)) {
      DeleteCriticalSection(&ListLock);
      return FALSE;
    }
    Slot = NCAllocIndex();
    // Only allocated here. Filling it loads driver modules, which must not happen inside DllMain,
    // so DriverList does that later.
    Drivers = new (std::nothrow) TLibList();
    RegisterBrowserPage();
    WNDCLASSA window = {};
    window.lpfnWndProc = HiddenProc;
    window.hInstance = instance;
    window.lpszClassName = HiddenClass;
    if (!Drivers || !RegisterClassA(&window)) return FALSE;
  } else if (reason == DLL_PROCESS_DETACH) {
    // The class points at HiddenProc in this module, so it must not outlast the module.
    UnregisterClassA(HiddenClass, Instance);
    delete Drivers;
    Drivers = nullptr;
    DriversBuilt = false;
    // The slot is given back while the channel library is still started; NCShutDown has to follow
    // it.
    if (Slot >= 0) NCFreeIndex(Slot);
    NCShutDown();
    DeleteCriticalSection(&ListLock);
  }
  return TRUE;
}
