// nodeshelf.brs: the browser driver for the Nodeshelf document browser. It
// selects a library and starts a search by DDE execute commands on the one
// conversation all channels share, and starts the browser program, keeping
// the request until the browser has registered its service.
#include <windows.h>
#include <ddeml.h>

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "brwsdriver.h"

namespace {

const GUID BookProperty = {0x45E70C94, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const char ToolsKey[] = "Software\\Norvalis\\Tellarc Tools";
const char BookKey[] = "Software\\Norvalis\\Tellarc Tools\\Nodeshelf\\DefaultBook";
const char WindowClass[] = "ZYL_MDIFRAME";
// The first timer looks for a conversation, the second sends the kept request once there is one;
// Message handles both.
const UINT RegisteredTimer = 512, SendTimer = 513;
const DWORD TimerWait = 200;
// Tries to connect to a browser started for a request, one per TimerWait:
// its registration notice can come before the browser answers, or be missed
// on a busy machine.
const int ConnectTries = 150;
const size_t BookLimit = 255;

class TNodeshelf;

// One DDE instance and one conversation serve the objects in live. The list holds plain pointers
// it does not own, so Done must take an object out before it is destroyed.
struct TShared {
  DWORD instance = 0;
  HSZ service = nullptr;
  HCONV conversation = nullptr;
  // StartDde stands before the class that defines the callback, so Begin puts the address here
  // first.
  PFNCALLBACK callback = nullptr;
  std::vector<TNodeshelf*> live;
} Shared;

// A request kept while the browser starts, with its own copies of the texts.
struct TPending {
  std::string book, word, faultCode;
  bool hasBook = false, hasFault = false;
  DWORD category = 0;
};

// Text that Commands puts behind the search word to narrow it to a category. Categories without a
// case give an empty string, and the word is then searched as it is.
const char* Suffix(DWORD category) {
  switch (category) {
    case 3: return "&155-*";
    case 6: return "&31-*";
    case 7: return "&82-*";
    case 8: return "&83-*";
    case 9: return "&42-*";
    case 10: return "&2/155 18-*";
    case 11: return "&1546-*";
    case 14: return "&80-*";
  }
  return "";
}

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// On failure instance stays 0, which the other functions take as having no DDE at all.
void StartDde() {
  if (DdeInitializeA(&Shared.instance, Shared.callback, APPCMD_CLIENTONLY, 0) == DMLERR_NO_ERROR)
    Shared.service = DdeCreateStringHandleA(Shared.instance, "NODESHELFtext", CP_WINANSI);
  else
    Shared.instance = 0;
}

// The order matters: the conversation and the string handle belong to the instance and go before
// it. Clearing each value lets a second call find nothing left to do.
void EndDde() {
  if (Shared.conversation) DdeDisconnect(Shared.conversation);
  Shared.conversation = nullptr;
  if (!Shared.instance) return;
  DdeFreeStringHandle(Shared.instance, Shared.service);
  Shared.service = nullptr;
  DdeUninitialize(Shared.instance);
  Shared.instance = 0;
}

bool OpenConversation() {
  // A browser that has ended may not have been reported yet, or reported
  // only after its end, when its notices no longer name it. An ended
  // conversation cannot be taken up again and holds its service and topic
  // in the instance, which then refuses a new one: it starts afresh. A
  // conversation without the browser's window is dropped rather than used
  // in vain.
  if (Shared.conversation && !BrwsConversationUp(Shared.conversation)) {
    EndDde();
    StartDde();
  } else if (Shared.conversation && !FindWindowA(WindowClass, nullptr)) {
    // Only the conversation goes here; the instance and service handle stay and are used again for
    // the new connection below.
    DdeDisconnect(Shared.conversation);
    Shared.conversation = nullptr;
  }
  if (Shared.conversation) return true;
  if (!Shared.instance) return false;
  HSZ topic = DdeCreateStringHandleA(Shared.instance, "NODESHELFtopic", CP_WINANSI);
  Shared.conversation = DdeConnect(Shared.instance, Shared.service, topic, nullptr);
  DdeFreeStringHandle(Shared.instance, topic);
  return Shared.conversation != nullptr;
}

// Restores a minimised browser window; with foreground, raises it too.
bool ShowBrowser(bool foreground) {
  HWND window = FindWindowA(WindowClass, nullptr);
  if (!window) return false;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  if (foreground) SetForegroundWindow(window);
  return true;
}

// Lets go of F1 before the browser gets the focus: at most one second.
void WaitForHelpKey() {
  // Twenty rounds of 50 ms make up the second. The high bit 0x8000 is set while the key is down.
  for (int i = 0; i < 20 && (GetAsyncKeyState(VK_F1) & 0x8000); ++i) {
    Sleep(50);
    MSG message;
    // Key messages that queue up during the wait are taken out and dropped, so a held F1 does not
    // reach this thread's windows as repeated help calls.
    while (PeekMessageA(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
  }
}

// Builds the library command, then the search. With book "LIB", word "open", fault code "5" and
// category 3 the text is [library(LIB)][search({open&5&155-*;A})]. Without a word only the library
// command remains, which is how Activate selects a book.
std::string Commands(const TPending& request, const char* currentBook) {
  std::string text;
  // An absent or empty book in the request falls back to the current one.
  const char* book = request.hasBook && !request.book.empty() ? request.book.c_str() : currentBook;
  if (book && *book) text += std::string("[library(") + book + ")]";
  if (request.word.empty()) return text;
  const std::string& word = request.word;
  const char* suffix = Suffix(request.category);
  bool fault = request.hasFault && !request.faultCode.empty();
  // Tested before the fault code, so category 13 searches for the word alone even when a fault
  // code is given.
  if (request.category == 13)
    text += "[search({" + word + ";A})]";
  else if (fault)
    text += "[search({" + word + "&" + request.faultCode + suffix + ";A})]";
  else if (request.category == 14)
    text += "[search({" + word + suffix + ";C})]";
  else
    text += "[search({" + word + suffix + ";T})]";
  return text;
}

// Request and Activate send at once when OpenConversation succeeds. Otherwise StartBrowser keeps
// the request in pending, and timer messages carry it on: Message first waits for a conversation,
// then hands the request to Send.
class TNodeshelf : public TBrwsDriver {
 public:
  explicit TNodeshelf(const BrowserInitRecord& init) : init(init) {}

  // Must run before other calls on the object. The callback has to be set before StartDde, which
  // passes it to DDEML. The result of OpenConversation is ignored, as later requests try again.
  void Begin() {
    Shared.live.push_back(this);
    Shared.callback = DdeCallBack;
    if (!Shared.instance) StartDde();
    if (!ReadBook()) lstrcpyA(book, "CD-ROM");
    OpenConversation();
  }

  int Config(int operation, void* buffer, unsigned size) override {
    switch (operation) {
      case BRWSCFG_SET_BOOK:
        // A null buffer clears the book, and a longer name is cut to 255 characters.
        lstrcpynA(book, buffer ? (const char*)buffer : "", BookLimit + 1);
        return BRWS_OK;
      case BRWSCFG_GET_BOOK:
        if (!book[0]) return BRWS_FAILED;
        if (!buffer || !size) return BRWS_INVALID;
        // A small buffer gets a cut but terminated name, and the call still reports success.
        lstrcpynA((char*)buffer, book, size);
        return BRWS_OK;
      case BRWSCFG_SETTINGS_BOOK:
        return BrwsSettingsBook(init.getProp, init.channel, "nodeshelf.book=", (char*)buffer, size) ? BRWS_OK
                                                                                                    : BRWS_FAILED;
    }
    return BRWS_NOT_SUPPORTED;
  }

  int Request(const DriverRequestRecord& record) override {
    // The values go into bracketed commands as they are.
    if (BreaksCommand(record.book) || BreaksCommand(record.word) || BreaksCommand(record.faultCode) ||
        (!record.book && BreaksCommand(book)))
      return BRWS_INVALID;
    // The texts are copied because the request may have to outlive the caller's record while the
    // browser starts.
    TPending request;
    request.hasBook = record.book != nullptr;
    request.book = record.book ? record.book : "";
    request.word = record.word ? record.word : "";
    request.hasFault = record.faultCode != nullptr;
    request.faultCode = record.faultCode ? record.faultCode : "";
    request.category = record.category;
    if (!OpenConversation()) return StartBrowser(&request);
    Send(request);
    return BRWS_OK;
  }

  int Activate(int type) override {
    std::unique_ptr<TPending> prepared;
    // A request with a book but no word, so that Send selects the library without searching.
    if (book[0]) {
      prepared.reset(new TPending);
      prepared->hasBook = true;
      prepared->book = book;
    }
    if (OpenConversation()) {
      requested = false;
      if (type == BRWSACT_START) return BRWS_OK;
      if (prepared) {
        Send(*prepared);
        return BRWS_OK;
      }
      return ShowBrowser(true) ? BRWS_OK : BRWS_CANNOT_RUN;
    }
    // Raising never starts the browser; the other types go on to StartBrowser.
    if (type == BRWSACT_RAISE) return BRWS_CANNOT_RUN;
    return StartBrowser(prepared.get());
  }

  // Returns 1 for the driver's two timers and 0 for other messages.
  int Message(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message != WM_TIMER || (wParam != RegisteredTimer && wParam != SendTimer)) return 0;
    // A window timer repeats until killed, so each step stops it and sets a new one only if there
    // is more to wait for.
    KillTimer(init.hidden, wParam);
    if (wParam == RegisteredTimer) {
      if (OpenConversation()) {
        // The request goes out one TimerWait after the conversation opens, not in the same step.
        if (pending) SetTimer(init.hidden, SendTimer, TimerWait, nullptr);
      } else if (pending && ++connectTries < ConnectTries) {
        // The 150th failure no longer sets the timer, so at 200 ms a try the search ends after
        // about 30 seconds.
        SetTimer(init.hidden, RegisteredTimer, TimerWait, nullptr);
      }
    } else if (pending) {
      if (OpenConversation()) {
        // Send clears pending, so the request moves to a local owner first and stays valid
        // throughout the call.
        std::unique_ptr<TPending> request = std::move(pending);
        Send(*request);
      }
    }
    if (result) *result = 0;
    return 1;
  }

  // Refuses while a request still waits for the browser.
  int CanClose() override { return !pending; }

  // Dropping the shared conversation also takes it from other live objects, which connect again
  // through OpenConversation. The instance itself ends only with the last object, so that must be
  // checked before this one leaves the list.
  void Done() override {
    WriteDefaultBook();
    // Stores the book on the channel, where ReadBook looks first; an empty book is stored as null
    // with size 0.
    if (init.setProp) {
      if (book[0])
        init.setProp(init.channel, &BookProperty, 0, book, (unsigned)strlen(book) + 1);
      else
        init.setProp(init.channel, &BookProperty, 0, nullptr, 0);
    }
    KillTimer(init.hidden, RegisteredTimer);
    KillTimer(init.hidden, SendTimer);
    if (Shared.conversation) DdeDisconnect(Shared.conversation);
    Shared.conversation = nullptr;
    pending.reset();
    if (Shared.live.size() == 1 && Shared.live[0] == this) EndDde();
    Shared.live.erase(std::remove(Shared.live.begin(), Shared.live.end(), this), Shared.live.end());
  }

  // Gets no object from DDEML and so works through Shared. DdeCmpStringHandles returns 0 for equal
  // names, hence the negations.
  static HDDEDATA CALLBACK DdeCallBack(UINT type, UINT, HCONV conversation, HSZ first, HSZ, HDDEDATA, ULONG_PTR,
                                       ULONG_PTR) {
    if (type == XTYP_REGISTER) {
      // Only sets timers and leaves connecting to Message, outside the callback. Objects with
      // nothing pending get one too and merely open the conversation.
      if (Shared.service && !DdeCmpStringHandles(first, Shared.service))
        for (TNodeshelf* object : Shared.live) SetTimer(object->init.hidden, RegisteredTimer, TimerWait, nullptr);
    } else if (type == XTYP_DISCONNECT) {
      if (conversation == Shared.conversation) Shared.conversation = nullptr;
    } else if (type == XTYP_UNREGISTER) {
      // The browser ended. Wine's DDEML tells only this, not the end of the
      // conversation, which would be kept and used in vain.
      if (Shared.conversation && Shared.service && !DdeCmpStringHandles(first, Shared.service)) {
        DdeDisconnect(Shared.conversation);
        Shared.conversation = nullptr;
      }
    }
    return nullptr;
  }

 private:
  // The channel's property wins over the registry default. False leaves the choice to Begin.
  bool ReadBook() {
    if (init.getProp && init.getProp(init.channel, &BookProperty, 0, book, 256)) {
      book[BookLimit] = '\0';
      return true;
    }
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, BookKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    // One less than the buffer, so the zeroed last byte ends the text even if the registry value
    // has no terminator.
    DWORD size = BookLimit, type = 0;
    char value[BookLimit + 1] = "";
    LONG read = RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) return false;
    lstrcpynA(book, value, BookLimit + 1);
    return true;
  }

  void WriteDefaultBook() {
    if (!book[0]) return;
    HKEY tools, key;
    // Opens the key without creating it: where it is absent, no default is written.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ToolsKey, 0, KEY_WRITE, &tools) != ERROR_SUCCESS) return;
    if (RegCreateKeyExA(tools, "Nodeshelf\\DefaultBook", 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS) {
      RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)book, (DWORD)strlen(book) + 1);
      RegCloseKey(key);
    }
    RegCloseKey(tools);
  }

  // The command is sent without waiting for its outcome. Focus moves last, after F1 has been let
  // go and the command is on its way.
  void Send(const TPending& request) {
    HCURSOR before = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    WaitForHelpKey();
    std::string text = Commands(request, book);
    ShowBrowser(false);
    requested = true;
    DWORD id = 0;
    if (Shared.conversation)
      DdeClientTransaction((BYTE*)text.c_str(), (DWORD)text.size() + 1, Shared.conversation, nullptr, CF_TEXT,
                           XTYP_EXECUTE, TIMEOUT_ASYNC, &id);
    pending.reset();
    SetCursor(before);
    ShowBrowser(true);
  }

  // Keeps a copy of the request before starting the program, and drops it again if the start
  // fails.
  int StartBrowser(const TPending* request) {
    char folder[MAX_PATH] = "";
    GetPrivateProfileStringA("GENERICNODESHELF3_0", "InstalledPath", "", folder, sizeof folder, "zylconf.ini");
    std::string path = folder;
    if (path.empty()) return BRWS_CANNOT_RUN;
    std::string program = path;
    // A root such as "C:\" already ends in a backslash and is left alone, while "C:\NS" gets one.
    if (program.size() > 3 && program.back() != '\\') program += '\\';
    program += "nodeshelf.exe";
    if (!IsFile(program)) return BRWS_CANNOT_RUN;
    if (request) pending.reset(new TPending(*request));
    STARTUPINFOA start = {sizeof start};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS, nullptr, path.c_str(), &start, &process)) {
      pending.reset();
      return BRWS_CANNOT_RUN;
    }
    // Closing the handles does not end the browser; nothing here waits on the process.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Also true for a request kept from an earlier start when none is passed now; its tries then
    // count from zero again.
    if (pending) {
      connectTries = 0;
      SetTimer(init.hidden, RegisteredTimer, TimerWait, nullptr);
    }
    return BRWS_OK;
  }

  BrowserInitRecord init;
  bool requested = false;
  int connectTries = 0;
  // Always terminated; empty means that no book is chosen.
  char book[BookLimit + 1] = "";
  // Set only while a request waits for the browser to answer.
  std::unique_ptr<TPending> pending;
};

}  // namespace

const BrwsIdentity DriverIdentity = {0x200, "Nodeshelf", 0x20F00};

TBrwsDriver* NewDriver(const BrowserInitRecord& init) {
  TNodeshelf* object = new TNodeshelf(init);
  object->Begin();
  return object;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) DriverInstance = instance;
  return TRUE;
}
