// The shared DDE client of the viewer drivers and their entry points.
#include "ddeview.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

const char* const ItemNames[LV_ITEM_COUNT] = {"Information", "Database", "Document",
                                              "FirstFound", "NextFound", "Transfer"};
const DWORD ShortWait = 200, DatabaseWait = 400, FetchWait = 10000, LongestFetch = 60000;
// How long a late answer is waited for before the next transaction.
const DWORD LateAnswerWait = 3000;

// What the module's driver objects share: one DDE instance and one
// conversation with the viewer.
struct TShared {
  DWORD instance = 0;
  HSZ service = nullptr, topic = nullptr;
  HSZ items[LV_ITEM_COUNT] = {};
  HCONV conversation = nullptr;
  std::vector<TBrowse*> live;
  TLVDDE* current = nullptr;  // made the latest transaction or came last
  TViewerAbilities abilities;
  const TViewerKind* kind = nullptr;
  bool dataAcked = false;  // the viewer acknowledges the data it answers with
} Shared;

int ItemIndex(HSZ item) {
  for (int i = 0; i < LV_ITEM_COUNT; ++i)
    if (Shared.items[i] && !DdeCmpStringHandles(item, Shared.items[i])) return i;
  return -1;
}

void FreeStrings() {
  for (HSZ* text : {&Shared.service, &Shared.topic}) {
    if (*text) DdeFreeStringHandle(Shared.instance, *text);
    *text = nullptr;
  }
  for (HSZ& item : Shared.items) {
    if (item) DdeFreeStringHandle(Shared.instance, item);
    item = nullptr;
  }
}

bool StartDde(const TViewerKind& kind) {
  Shared.kind = &kind;
  if (DdeInitializeA(&Shared.instance, TLVDDE::DdeCallBack, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    Shared.instance = 0;
    return false;
  }
  Shared.service = DdeCreateStringHandleA(Shared.instance, kind.service, CP_WINANSI);
  Shared.topic = DdeCreateStringHandleA(Shared.instance, "Browser", CP_WINANSI);
  for (int i = 0; i < LV_ITEM_COUNT; ++i)
    Shared.items[i] = DdeCreateStringHandleA(Shared.instance, ItemNames[i], CP_WINANSI);
  return true;
}

void EndDde() {
  if (Shared.conversation) DdeDisconnect(Shared.conversation);
  Shared.conversation = nullptr;
  if (!Shared.instance) return;
  FreeStrings();
  DdeUninitialize(Shared.instance);
  Shared.instance = 0;
}

// The items with advise loops, in the order they start.
std::vector<int> AdvisedItems() {
  std::vector<int> items = {LV_FIRSTFOUND, LV_DATABASE};
  if (Shared.kind && Shared.kind->transfer) items.push_back(LV_TRANSFER);
  return items;
}

// A request or advise start that fails is made again, twice at most: a
// busy viewer misses the short time-outs, and Wine's DDEML then ends the
// next synchronous transaction at the late answer, with
// DMLERR_INVALIDPARAMETER. What is queued for the conversation is handled
// before each attempt.
//
// A transaction that timed out is forgotten by Wine's DDEML, which takes its
// late answer for the next transaction's; that one then loses its own (a
// stop of an advise loop dropped, the database read from another item). So
// after a time-out the late answer is let in first, while nothing is
// queued, for LateAnswerWait at most.
//
// Wine's DDEML server also acknowledges the data that answers a request,
// with the item's atom again. Should that acknowledgement come only once
// the next transaction is out (a busy viewer), it is taken for that one's
// answer and frees its atom before the viewer reads it: a request fails,
// or the viewer drops a stop and its advise loop runs on. So after a
// request's data its acknowledgement is let in first too.
bool TimedOut() {
  switch (DdeGetLastError(Shared.instance)) {
    case DMLERR_ADVACKTIMEOUT:
    case DMLERR_DATAACKTIMEOUT:
    case DMLERR_EXECACKTIMEOUT:
    case DMLERR_POKEACKTIMEOUT:
    case DMLERR_UNADVACKTIMEOUT:
      return true;
  }
  return false;
}

// What came to the conversation's window.
enum { CAME_OTHER = 1, CAME_RESPONSE = 2, CAME_ACK = 4 };

unsigned Kind(const MSG& message) {
  if (message.message == WM_DDE_ACK) return CAME_ACK;
  UINT_PTR memory = 0, atom = 0;
  if (message.message != WM_DDE_DATA || !UnpackDDElParam(WM_DDE_DATA, message.lParam, &memory, &atom) || !memory)
    return CAME_OTHER;
  // Advice is data too; only an answer to a request is acknowledged.
  const DDEDATA* data = (const DDEDATA*)GlobalLock((HGLOBAL)memory);
  bool response = data && data->fResponse;
  if (data) GlobalUnlock((HGLOBAL)memory);
  return response ? CAME_RESPONSE : CAME_OTHER;
}

HWND ClientWindow(HCONV conversation) {
  CONVINFO info = {};
  info.cb = sizeof info;
  return DdeQueryConvInfo(conversation, QID_SYNC, &info) ? info.hwnd : nullptr;
}

// Handles the DDE messages that are queued or come within wait ms, until
// one of the kinds in want has come to the window; what came to it.
unsigned AwaitViewer(HCONV conversation, HWND window, DWORD wait, unsigned want) {
  DWORD start = GetTickCount();
  unsigned came = 0;
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) {
      if (message.hwnd == window) came |= Kind(message);
      DispatchMessageA(&message);
    }
    DWORD spent = GetTickCount() - start;
    if ((came & want) || Shared.conversation != conversation || spent >= wait) return came;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, wait - spent, QS_POSTMESSAGE);
  }
}

// A viewer that does not acknowledge its data costs the short wait; one
// that has done so is waited for as for a late answer.
void AwaitDataAck(HCONV conversation, HWND window) {
  if (!window) return;
  if (AwaitViewer(conversation, window, Shared.dataAcked ? LateAnswerWait : ShortWait, CAME_ACK) & CAME_ACK)
    Shared.dataAcked = true;
}

void AwaitLateAnswer(HCONV conversation) {
  HWND window = ClientWindow(conversation);
  if (!window) return;
  unsigned came = AwaitViewer(conversation, window, LateAnswerWait, CAME_OTHER | CAME_RESPONSE | CAME_ACK);
  if ((came & CAME_RESPONSE) && !(came & CAME_ACK)) AwaitDataAck(conversation, window);
}

HDDEDATA Transact(HCONV conversation, const void* data, DWORD size, int item, UINT type, DWORD wait) {
  bool again = type == XTYP_REQUEST || type == XTYP_ADVSTART;
  for (int attempt = 0;; ++attempt) {
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_DDE_FIRST, WM_DDE_LAST, PM_REMOVE)) DispatchMessageA(&message);
    HDDEDATA answer = DdeClientTransaction((BYTE*)data, size, conversation,
                                           item < 0 ? nullptr : Shared.items[item], CF_TEXT, type, wait, nullptr);
    if (answer && type == XTYP_REQUEST) AwaitDataAck(conversation, ClientWindow(conversation));
    if (!answer && TimedOut()) AwaitLateAnswer(conversation);
    if (answer || !again || attempt == 2 || Shared.conversation != conversation) return answer;
  }
}

// An item's text as a buffer of limit bytes with its NUL holds it; longer
// data is marked with "*" in place of the last character kept.
std::string ItemText(HDDEDATA data, DWORD limit, bool mark) {
  if (!data) return std::string();
  DWORD size = DdeGetData(data, nullptr, 0, 0);
  std::string text(std::min(size, limit), '\0');
  if (!text.empty()) DdeGetData(data, (BYTE*)&text[0], (DWORD)text.size(), 0);
  text.resize(strlen(text.c_str()));
  if (text.size() > limit - 1) text.resize(limit - 1);
  if (mark && size > limit && !text.empty()) text.back() = '*';
  return text;
}

// The text of "Database": carriage returns become commas, line feeds go.
std::string DatabaseText(HDDEDATA data) {
  std::string raw = ItemText(data, 256, true), text;
  for (char c : raw) {
    if (c == '\r')
      text += ',';
    else if (c != '\n')
      text += c;
  }
  return text;
}

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void CopyBook(char* destination, const char* text) {
  lstrcpynA(destination, text ? text : "", 256);
}

}  // namespace

const char* CommonCategoryName(DWORD category) {
  switch (category) {
    case 6: return "OPI";
    case 7: return "COD";
    case 8: return "POD";
    case 9:
    case 10: return "ADI";
    case 12: return "SUR";
  }
  return nullptr;
}

TLVDDE::TLVDDE(HWND hidden) : hidden(hidden) {}
TLVDDE::~TLVDDE() {}
HDDEDATA TLVDDE::Event(int, HDDEDATA) { return (HDDEDATA)DDE_FACK; }

HDDEDATA CALLBACK TLVDDE::DdeCallBack(UINT type, UINT, HCONV conversation, HSZ first, HSZ second, HDDEDATA data,
                                      ULONG_PTR, ULONG_PTR) {
  switch (type) {
    case XTYP_ADVDATA: {
      int item = ItemIndex(second);
      if (item >= 0 && Shared.current) Shared.current->Event(item, data);
      return (HDDEDATA)DDE_FACK;
    }
    case XTYP_REGISTER:
      // The viewer has started: every object opens the conversation soon.
      if (Shared.service && !DdeCmpStringHandles(first, Shared.service))
        for (TBrowse* object : Shared.live) object->Event(-XTYP_REGISTER, nullptr);
      return (HDDEDATA)DDE_FACK;
    case XTYP_DISCONNECT:
      if (conversation == Shared.conversation || !Shared.conversation) {
        Shared.conversation = nullptr;
        for (TBrowse* object : Shared.live) object->Event(-XTYP_DISCONNECT, nullptr);
      }
      return (HDDEDATA)DDE_FACK;
  }
  return (HDDEDATA)DDE_FACK;
}

HDDEDATA CALLBACK TBrowse::FetchCallBack(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  return nullptr;
}

TBrowse::TBrowse(const TViewerKind& kind, const BrowserInitRecord& init)
    : TLVDDE(init.hidden),
      kind(kind),
      library(init.library),
      channel(init.channel),
      context(init.context),
      getProp(init.getProp),
      setProp(init.setProp),
      notify(init.notify),
      thread(GetCurrentThreadId()) {
  Shared.live.push_back(this);
  Shared.current = this;
  if (Shared.live.size() == 1) StartDde(kind);
  if (getProp && getProp(channel, &kind.bookProperty, 0, book, sizeof book)) book[sizeof book - 1] = '\0';
  else book[0] = '\0';
}

TBrowse::~TBrowse() {}

const TViewerAbilities& TBrowse::Abilities() { return Shared.abilities; }

// A viewer that has ended may not have been reported yet, or reported only
// after its end, when its notices no longer name it: its window is gone,
// or its conversation ended without a disconnect.
bool TBrowse::Connected() const { return BrwsConversationUp(Shared.conversation) && ViewerWindow(); }

bool TBrowse::OpenConversation() {
  // The ended conversation cannot be taken up again and holds the service
  // and topic in the instance, which then refuses the next viewer: it
  // starts afresh, and the objects learn of the end as of a disconnect.
  if (Shared.conversation && !Connected()) {
    const TViewerKind& viewer = *Shared.kind;
    EndDde();
    StartDde(viewer);
    for (TBrowse* object : Shared.live) object->Event(-XTYP_DISCONNECT, nullptr);
  }
  if (Shared.conversation) return true;
  if (!Shared.instance) return false;
  HCONV conversation = DdeConnect(Shared.instance, Shared.service, Shared.topic, nullptr);
  if (!conversation) return false;
  Shared.conversation = conversation;
  Shared.current = this;
  Shared.dataAcked = false;
  DdeSetUserHandle(conversation, QID_SYNC, (DWORD_PTR)this);
  for (int item : AdvisedItems()) Transact(conversation, nullptr, 0, item, XTYP_ADVSTART, ShortWait);
  HDDEDATA information = Transact(conversation, nullptr, 0, LV_INFORMATION, XTYP_REQUEST, ShortWait);
  if (information) {
    if (DdeGetData(information, nullptr, 0, 0) < 260)
      ReadInformation(ItemText(information, 260, false).c_str(), Shared.abilities);
    DdeFreeDataHandle(information);
  }
  if (!pending) {
    HDDEDATA database = Transact(conversation, nullptr, 0, LV_DATABASE, XTYP_REQUEST, DatabaseWait);
    if (database) {
      std::string text = DatabaseText(database);
      if (!text.empty()) CopyBook(book, text.c_str());
      DdeFreeDataHandle(database);
    }
  }
  return Shared.conversation != nullptr;
}

bool TBrowse::ViewerWindow(HWND* window) const {
  HWND found = FindWindowA(kind.windowClass, nullptr);
  if (window) *window = found;
  return found != nullptr;
}

void TBrowse::Notify(DWORD type, DWORD first, DWORD second) const {
  if (notify) notify(type, first, second, context);
}

HDDEDATA TBrowse::Event(int item, HDDEDATA data) {
  switch (item) {
    case -XTYP_REGISTER:
      SetTimer(hidden, LV_TIMER_OPEN, 100, nullptr);
      break;
    case -XTYP_DISCONNECT:
      state = LV_IDLE;
      break;
    case LV_DATABASE: {
      std::string text = DatabaseText(data);
      if (text.empty()) break;
      for (TBrowse* object : Shared.live) {
        if (!strcmp(object->book, text.c_str())) continue;
        CopyBook(object->book, text.c_str());
        object->Notify(BRWSN_STATE, 0, 0);
      }
      break;
    }
    case LV_FIRSTFOUND: {
      // Advice while no search is out is not an answer.
      if (state != LV_SEARCHING) break;
      std::string text = ItemText(data, 255, false);
      bool found = data && !text.empty() && text[0] != '-';
      state = LV_IDLE;
      Notify(BRWSN_FINISHED, found ? BRWS_OK : BRWS_NOT_FOUND, 0);
      break;
    }
    case LV_TRANSFER: {
      if (!data) break;
      DWORD size = DdeGetData(data, nullptr, 0, 0);
      std::vector<BYTE> bytes(size + 1, 0);
      if (size) DdeGetData(data, bytes.data(), size, 0);
      Notify(BRWSN_DATA, size, (DWORD)bytes.data());
      break;
    }
  }
  return (HDDEDATA)DDE_FACK;
}

int TBrowse::Config(int operation, void* buffer, unsigned size) {
  switch (operation) {
    case BRWSCFG_SET_BOOK:
      CopyBook(book, (const char*)buffer);
      return BRWS_OK;
    case BRWSCFG_GET_BOOK:
      if (!book[0]) return BRWS_FAILED;
      if (!buffer || !size) return BRWS_INVALID;
      lstrcpynA((char*)buffer, book, size);
      return BRWS_OK;
    case BRWSCFG_SETTINGS_BOOK:
      // The value is copied, but the library is not asked to take it.
      BrwsSettingsBook(getProp, channel, kind.settingsKey, (char*)buffer, size);
      return BRWS_NOT_SUPPORTED;
  }
  return BRWS_NOT_SUPPORTED;
}

void TBrowse::SendAsync(const std::string& command) {
  if (!Shared.conversation) return;
  Shared.current = this;
  DWORD id = 0;
  DdeClientTransaction((BYTE*)command.c_str(), (DWORD)command.size() + 1, Shared.conversation, nullptr, CF_TEXT,
                       XTYP_EXECUTE, TIMEOUT_ASYNC, &id);
}

int TBrowse::Send(const TPendingRequest& request, bool keep) {
  const char* requestBook = request.hasBook ? request.book.c_str() : DefaultBook();
  const char* fault = request.hasFault ? request.faultCode.c_str() : nullptr;
  if (!Connected() && !OpenConversation()) {
    if (ViewerWindow()) return BRWS_CANNOT_RUN;  // runs, but does not answer
    return StartViewer(&request, keep);
  }
  std::string command = Command(requestBook && *requestBook ? requestBook : nullptr, request.word.c_str(),
                                fault && *fault ? fault : nullptr, request.category);
  state = LV_SEARCHING;
  SendAsync(command);
  // Sent: the time limit of a kept request must not take a later one.
  pending.reset();
  KillTimer(hidden, LV_TIMER_GIVE_UP);
  return BRWS_OK;
}

int TBrowse::Request(const DriverRequestRecord& record) {
  if (!record.word) return BRWS_INVALID;
  // The values go into viewer commands and quoted switches as they are: a
  // closing bracket or quote in one would end it and start another.
  if (BreaksCommand(record.book) || BreaksCommand(record.word) || BreaksCommand(record.faultCode) ||
      (!record.book && BreaksCommand(DefaultBook())))
    return BRWS_INVALID;
  TPendingRequest request;
  request.hasBook = record.book != nullptr;
  request.book = record.book ? record.book : "";
  request.word = record.word;
  request.hasFault = record.faultCode != nullptr;
  request.faultCode = record.faultCode ? record.faultCode : "";
  request.parameter = record.parameter ? record.parameter : "";
  request.category = record.category;
  return Send(request, true);
}

int TBrowse::Fetch(const DriverFetchRecord& record) {
  if (!record.document || !record.destination) return BRWS_INVALID;
  const char* fetchBook = record.book ? record.book : DefaultBook();
  if (BreaksCommand(fetchBook) || BreaksCommand(record.document) || BreaksCommand(record.destination))
    return BRWS_INVALID;
  bool own = GetCurrentThreadId() == thread;
  // On the creating thread the abilities are learnt by opening the
  // conversation; another thread takes what is known.
  if (own && !Connected()) OpenConversation();
  if (!Shared.abilities.fileFetch) return BRWS_NOT_SUPPORTED;
  std::string name = record.document;
  if (name.find('.') == std::string::npos) {
    CharUpperA(&name[0]);
    name += ".pcm";
  }
  std::string command = std::string("[FetchFile(") + (fetchBook ? fetchBook : "") + "," + name + "," +
                        record.destination + ")]";
  DWORD wait = record.timeout == 0 || record.timeout > LongestFetch ? FetchWait : record.timeout;
  DeleteFileA(record.destination);
  // A conversation of the fetch's own, on either thread: Wine's DDEML ends
  // a synchronous transaction early when any other message of its
  // conversation (advise data, a late acknowledgement) comes in first, as
  // on the shared conversation with its advise loops.
  bool done = false;
  DWORD instance = 0;
  if (DdeInitializeA(&instance, FetchCallBack, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return BRWS_FAILED;
  HSZ service = DdeCreateStringHandleA(instance, kind.service, CP_WINANSI);
  HSZ topic = DdeCreateStringHandleA(instance, "Browser", CP_WINANSI);
  HCONV conversation = DdeConnect(instance, service, topic, nullptr);
  if (conversation) {
    if (own) Shared.current = this;
    done = DdeClientTransaction((BYTE*)command.c_str(), (DWORD)command.size() + 1, conversation, nullptr, CF_TEXT,
                                XTYP_EXECUTE, wait, nullptr) != nullptr;
    DdeDisconnect(conversation);
  }
  DdeFreeStringHandle(instance, service);
  DdeFreeStringHandle(instance, topic);
  DdeUninitialize(instance);
  if (!conversation) return BRWS_FAILED;
  return done && IsFile(record.destination) ? BRWS_OK : BRWS_FAILED;
}

int TBrowse::Message(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  if (message != WM_TIMER) return 0;
  switch (wParam) {
    case LV_TIMER_OPEN:
      KillTimer(hidden, LV_TIMER_OPEN);
      OpenConversation();
      for (TBrowse* object : Shared.live) object->Notify(BRWSN_STATE, 0, 0);
      Opened();
      break;
    case LV_TIMER_SEND:
    case LV_TIMER_GIVE_UP:
      KillTimer(hidden, wParam);
      if (pending) {
        // Sent once more at most: a viewer still out of reach is started
        // again, but the request is not kept a second time.
        std::unique_ptr<TPendingRequest> request = std::move(pending);
        int answer = Send(*request, false);
        // A waiting caller learns that the request is lost.
        if (answer != BRWS_OK) {
          state = LV_IDLE;
          Notify(BRWSN_FINISHED, answer, 0);
        }
      } else {
        state = LV_IDLE;
      }
      break;
    default:
      return 0;
  }
  if (result) *result = 0;
  return 1;
}

std::string TBrowse::FindProgram(std::string* folder, bool besideLibrary) const {
  auto quoted = [](const std::string& path) { return path.empty() || path[0] == '"' ? path : '"' + path + '"'; };
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kind.appPathsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    char value[258] = "";
    DWORD size = sizeof value - 1, type = 0;
    LONG read = RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (read == ERROR_SUCCESS) return quoted(value);
  }
  char directory[MAX_PATH] = "";
  GetProfileStringA(kind.iniSection, "AppPaths", "", directory, sizeof directory);
  std::string path = directory;
  if (!path.empty()) {
    if (path.size() > 3 && path.back() != '\\') path += '\\';
    path += kind.program;
    if (IsFile(path)) return quoted(path);
  }
  if (!besideLibrary) return std::string();
  char module[MAX_PATH] = "";
  GetModuleFileNameA(library, module, sizeof module);
  path = module;
  size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos) return std::string();
  path.resize(slash + 1);
  std::string here = path;
  path += kind.program;
  if (!IsFile(path)) return std::string();
  // Without the trailing backslash, except for a drive root.
  if (here.size() > 3) here.pop_back();
  if (folder) *folder = here;
  return quoted(path);
}

int TBrowse::RunProgram(const std::string& commandLine, const std::string& folder) const {
  if (commandLine.empty()) return BRWS_CANNOT_RUN;
  HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  STARTUPINFOA start = {sizeof start};
  PROCESS_INFORMATION process = {};
  std::string line = commandLine;
  BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE,
                                CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr,
                                folder.empty() ? nullptr : folder.c_str(), &start, &process);
  SetCursor(before);
  if (!started) return BRWS_CANNOT_RUN;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return BRWS_OK;
}

void TBrowse::Done() {
  if (setProp) {
    if (book[0])
      setProp(channel, &kind.bookProperty, 0, book, (unsigned)strlen(book) + 1);
    else
      setProp(channel, &kind.bookProperty, 0, nullptr, 0);
  }
  pending.reset();
  state = LV_IDLE;
  KillTimer(hidden, LV_TIMER_OPEN);
  KillTimer(hidden, LV_TIMER_SEND);
  KillTimer(hidden, LV_TIMER_GIVE_UP);
  bool last = Shared.live.size() == 1 && Shared.live[0] == this;
  if (last && Shared.conversation) {
    for (int item : AdvisedItems()) Transact(Shared.conversation, nullptr, 0, item, XTYP_ADVSTOP, ShortWait);
  }
  if (last) EndDde();
  Shared.live.erase(std::remove(Shared.live.begin(), Shared.live.end(), this), Shared.live.end());
  if (Shared.current == this) Shared.current = Shared.live.empty() ? nullptr : Shared.live.back();
}

TBrwsDriver* NewDriver(const BrowserInitRecord& init) {
  TBrowse* browse = NewBrowse(init);
  // Once the object is whole: opening asks the viewer's own ways.
  browse->Begin();
  return browse;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) DriverInstance = instance;
  return TRUE;
}
