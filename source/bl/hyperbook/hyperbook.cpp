// hyperbook.brs: the browser driver for the Hyperbook hypertext book viewer.
// One DDE conversation per channel with the service "DTEXT" on the topic of
// the channel's book; searches and view windows are script requests. The
// viewer's plug-in tells the driver by a registered message that a view
// window has text to return. The page "Setup" keeps the machine's viewer
// settings and installs that plug-in into the viewer's settings file.
#include <windows.h>
#include <commdlg.h>
#include <ddeml.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brwsdriver.h"
#include "cfgvault.h"
#include "helpcall.h"

namespace {

// Connects the host's browser channels to a hypertext viewer that may be running already or has to
// be started. A request records its search and tries to reach the viewer; without one it starts
// the program, and the viewer's DDE registration later sets a timer whose message sends the
// waiting search. Searches end in a script that shows the book in a view window, and the window's
// number from the answer is kept for later scripts. Settings are shared by all driver objects, so
// a change made through one channel or its page reaches the others. Each object has to finish its
// start-up before use and has to be ended through Done, which takes it off the shared list.
bool HelpOpened = false;

// Names the channel property that ReadRecord and WriteRecord share. With a changed value, records
// already stored would no longer be found.
const GUID SettingsRecord = {0x45E70C93, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const char ToolsKey[] = "Software\\Norvalis\\Tellarc Tools";
const char OwnKey[] = "Software\\Norvalis\\Tellarc Tools\\Hyperbook";
const char HelpFile[] = "brslib.hlp";
const UINT RegisterTimer = 512;
// Milliseconds for one script's answer. Closing a view gets the shortest wait, because it happens
// while a channel ends or changes its book and its answer is not used.
const DWORD ScriptWait = 10000, CloseWait = 500, ReturnWait = 5000;
// Lengths without the closing zero, so buffers for these texts need one byte more. 259 is MAX_PATH
// less that zero.
const size_t PathLimit = 259, BookLimit = 255, SearchLimit = 399;
// A category of the driver's own. Request puts it in place of 7 when a fault code comes with the
// word, and Attributes gives it a list of its own.
enum { SearchCommandWithFault = 300 };

// Shared by all driver objects; read at start-up.
struct TSettings {
  // The location is joined directly with "bin\dtext.exe" and so needs its closing backslash there.
  // While the page is open, location and collection are held without it; applying or resetting the
  // page puts it back. The books directory is used without one, as FillBooks adds its own.
  std::string location, collection, defaultBook, booksDirectory;
  bool showToc = true, closeBook = true;
} Settings;

class THyperbook;

struct TShared {
  UINT returnMessage = 0;
  // Does not own the objects. The DDE callback gets no object pointer and searches this list
  // instead, and objects also use it to find others that show the same view window.
  std::vector<THyperbook*> live;
} Shared;

// A null text becomes an empty one, and a longer text is cut to the limit in bytes.
std::string Limited(const char* text, size_t limit) {
  std::string value = text ? text : "";
  if (value.size() > limit) value.resize(limit);
  return value;
}

// "D:\books" becomes "D:\books\". Texts of up to three characters stay as they are, so "C:\" is
// not doubled and an empty path stays empty, which StartViewer tests for.
void AddBackslash(std::string& path) {
  if (path.size() > 3 && path.back() != '\\') path += '\\';
}

void DropBackslash(std::string& path) {
  if (path.size() > 3 && path.back() == '\\') path.pop_back();
}

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Each setting is the unnamed value of a subkey with the setting's name. The limit includes a
// stored closing zero: with 2, "1" and its zero just fit. A longer value makes the query fail and
// gives an empty text, not a cut one. The extra byte in the buffer ends a value that was stored
// without a zero.
std::string ReadValue(const char* name, DWORD limit) {
  HKEY key;
  std::string path = std::string(OwnKey) + "\\" + name;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  std::string value(limit + 1, '\0');
  DWORD size = limit, type = 0;
  LONG read = RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)&value[0], &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::string();
  value.resize(strlen(value.c_str()));
  return value;
}

void ReadRegistry() {
  Settings.location = ReadValue("Location", PathLimit);
  Settings.collection = ReadValue("Collection", PathLimit);
  Settings.defaultBook = ReadValue("DefaultBook", BookLimit);
  std::string toc = ReadValue("ShowTOC", 2), close = ReadValue("CloseBook", 2);
  // An absent flag keeps its default of true. Otherwise the first character decides, and anything
  // but '0' means on.
  if (!toc.empty()) Settings.showToc = toc[0] != '0';
  if (!close.empty()) Settings.closeBook = close[0] != '0';
}

// True when every value was written.
bool WriteRegistry() {
  HKEY tools;
  // The tools key is opened and not created, so saving fails on a machine where it does not exist.
  // The driver's own key below it is created when needed.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ToolsKey, 0, KEY_WRITE, &tools) != ERROR_SUCCESS) return false;
  HKEY own;
  bool written = RegCreateKeyExA(tools, "Hyperbook", 0, nullptr, 0, KEY_WRITE, nullptr, &own, nullptr) ==
                 ERROR_SUCCESS;
  RegCloseKey(tools);
  if (!written) return false;
  const std::pair<const char*, std::string> values[] = {
      {"Location", Settings.location},
      {"Collection", Settings.collection},
      {"DefaultBook", Settings.defaultBook},
      {"ShowTOC", Settings.showToc ? "1" : "0"},
      {"CloseBook", Settings.closeBook ? "1" : "0"}};
  // RegSetValueA writes the unnamed value of a subkey, the same place ReadValue reads from. The
  // call stands before "&& written", so one failure does not keep the later values from being
  // written.
  for (const auto& value : values)
    written = RegSetValueA(own, value.first, REG_SZ, value.second.c_str(), (DWORD)value.second.size()) ==
                  ERROR_SUCCESS &&
              written;
  RegCloseKey(own);
  return written;
}

// Finding either window class is also the driver's test for whether a viewer is running at all.
HWND ViewerWindow() {
  HWND window = FindWindowA("Dtxwin", nullptr);
  return window ? window : FindWindowA("Dtext30", nullptr);
}

void RaiseViewer() {
  HWND window = ViewerWindow();
  if (!window) return;
  // SetForegroundWindow does not restore a minimized window, so that comes first.
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

// The attributes searched for a category, in order.
std::vector<std::string> Attributes(DWORD category, DWORD options) {
  // A category without a list gives an empty result. SendSearch takes that as nothing to match and
  // opens the book without a search.
  const char* list = nullptr;
  switch (category) {
    case 0:
    case 8: list = "podtitle,pod title,pftlist,pftype,pprms,pprmeter"; break;
    case 6: list = "opititle"; break;
    case 7:
    case 14: list = "codctw,cod ctw,cftlist,cftype,cprms,cprmeter"; break;
    case 9:
    case 10: list = "aictw"; break;
    case 11: list = "jptitle,jp title"; break;
    case SearchCommandWithFault: list = "cftype,ftype ftype"; break;
  }
  std::vector<std::string> attributes;
  if (!list) return attributes;
  // Option 3 searches the "id" attribute alone, but just for categories that have a list, as the
  // others have returned already.
  if (options == 3) list = "id";
  std::string text = list;
  size_t start = 0;
  // Splits at commas and keeps blanks: "jptitle,jp title" gives "jptitle" and then "jp title". The
  // last piece has no comma after it and ends the loop.
  for (;;) {
    size_t comma = text.find(',', start);
    attributes.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return attributes;
    start = comma + 1;
  }
}

// Puts back whatever cursor was there before, so the objects can nest, as when Request calls
// StartViewer.
class TWaitCursor {
 public:
  TWaitCursor() : before(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(before); }

 private:
  HCURSOR before;
};

// The result keeps its closing backslash, so callers can append a file name directly.
std::string ModuleFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(DriverInstance, path, sizeof path);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// The viewer plug-in entered into the viewer's settings file; false when a
// needed step failed (a missing viewer is no failure: nothing to do).
bool InstallPlugin() {
  std::string program = Settings.location + "bin\\dtext.exe";
  if (!IsFile(program)) return true;
  std::string ini = Settings.location + "bin\\hyperbook.ini";
  HANDLE file = CreateFileA(ini.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  // One byte more than is read, so the closing zero fits even after a full 256 bytes.
  char head[257] = "";
  DWORD got = 0;
  ReadFile(file, head, 256, &got, nullptr);
  CloseHandle(file);
  head[got] = '\0';
  // The version text in the first 256 bytes of the settings file decides which of the two plug-in
  // files is entered.
  const char* plugin = strstr(head, "2.3") ? "plugapi.dll" : "plgapi31.dll";

  std::string list = plugin;
  char text[1024] = "";
  GetPrivateProfileStringA("dtext", "PLUGIN_DIRS", "", text, sizeof text, ini.c_str());
  std::string directory = text;
  bool writeList = false, setDirectory = false, copy = false;
  // With no plug-in directory set, the viewer is pointed at the driver's own folder, where the
  // plug-in lies, and nothing has to be copied.
  if (directory.empty()) {
    writeList = setDirectory = true;
  } else {
    if (directory.back() != '\\') directory += '\\';
    GetPrivateProfileStringA("dtext", "DTEXT_PLUGINS", "", text, sizeof text, ini.c_str());
    std::string old = text;
    // The lower-case copy serves the comparison alone. The list written back is built from the
    // text as it was read, so the spelling of other entries is kept.
    CharLowerA(&old[0]);
    bool named = false;
    size_t start = 0;
    for (;;) {
      size_t semicolon = old.find(';', start);
      // Whole entries are compared, so a longer file name that merely contains the plug-in's name
      // does not count as a match.
      if (old.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start) == plugin)
        named = true;
      if (semicolon == std::string::npos) break;
      start = semicolon + 1;
    }
    if (named) {
      if (IsFile(directory + plugin)) return true;
      // The list stays as it is: the other plug-ins are not dropped.
      list = text;
      setDirectory = true;
    } else if (!old.empty()) {
      // Other plug-ins are loaded from the directory already set, so that setting stays and the
      // plug-in is copied there. A list "a.dll" becomes "a.dll;plugapi.dll".
      list = std::string(text) + ";" + plugin;
      copy = true;
    } else {
      setDirectory = true;
    }
    writeList = true;
  }
  if (setDirectory) {
    std::string own = ModuleFolder();
    char shortPath[MAX_PATH] = "";
    // GetShortPathNameA returns 0 when it fails, and then the long path is kept.
    if (GetShortPathNameA(own.c_str(), shortPath, sizeof shortPath)) own = shortPath;
    DropBackslash(own);
    // If the directory cannot be changed, the old one stays in force, so the plug-in is copied
    // into it instead.
    if (!WritePrivateProfileStringA("dtext", "PLUGIN_DIRS", own.c_str(), ini.c_str())) copy = true;
  }
  if (copy && !directory.empty()) {
    if (!CopyFileA((ModuleFolder() + plugin).c_str(), (directory + plugin).c_str(), FALSE)) return false;
  }
  if (writeList && !WritePrivateProfileStringA("dtext", "DTEXT_PLUGINS", list.c_str(), ini.c_str())) return false;
  return true;
}

// One object serves one channel and keeps its book, its conversation, its view window and at most
// one search. hasSearch marks a search still to be sent. waiting means that a caller was told the
// viewer is starting and is owed a notice. The conversation may end and be opened again during the
// object's life, while book and title stay.
class THyperbook : public TBrwsDriver {
 public:
  explicit THyperbook(const BrowserInitRecord& init) : init(init), options(init.options) {}

  bool Begin() {
    Shared.live.push_back(this);
    // The channel's record may replace the shared settings, so it is read before the default book
    // is taken from them.
    ReadRecord();
    book = Settings.defaultBook;
    followsDefault = true;
    title = book + " - fulltext";
    if (!StartDde()) {
      // The object was added last, so pop_back removes exactly this one. NewDriver then deletes it
      // without leaving its pointer in the list.
      Shared.live.pop_back();
      return false;
    }
    // Windows gives the same number for the same text, so one registration serves all objects. If
    // it fails the value stays 0 and the next object tries again.
    if (!Shared.returnMessage) Shared.returnMessage = RegisterWindowMessageA("Browser_ReturnData");
    return true;
  }

  // What buffer and size mean depends on the operation. Setting the book changes the shared
  // default and not the book this object has open. Reading an empty collection succeeds, while
  // reading an empty default book fails.
  int Config(int operation, void* buffer, unsigned size) override {
    const char* text = (const char*)buffer;
    switch (operation) {
      case BRWSCFG_SET_COLLECTION:
        Settings.collection = Limited(text, PathLimit);
        return BRWS_OK;
      case BRWSCFG_GET_COLLECTION:
        return CopyOut(Settings.collection, buffer, size, false);
      case BRWSCFG_SET_BOOK:
        Settings.defaultBook = Limited(text, BookLimit);
        return BRWS_OK;
      case BRWSCFG_GET_BOOK:
        return CopyOut(Settings.defaultBook, buffer, size, true);
      case BRWSCFG_SET_OPTIONS:
        // The options are passed in the size argument itself, not in the buffer.
        options = size;
        return BRWS_OK;
      case BRWSCFG_SETTINGS_BOOK:
        return BrwsSettingsBook(init.getProp, init.channel, "hyperbook.book=", (char*)buffer, size) ? BRWS_OK
                                                                                                    : BRWS_FAILED;
      case BRWSCFG_SET_BOOKS_DIR:
        Settings.booksDirectory = Limited(text, PathLimit);
        return BRWS_OK;
    }
    return BRWS_NOT_SUPPORTED;
  }

  int Request(const DriverRequestRecord& record) override {
    // The values go into scripts inside quotes and brackets as they are.
    if (BreaksCommand(record.book) || BreaksCommand(record.word) || BreaksCommand(record.faultCode) ||
        (!record.book && BreaksCommand(book.c_str())))
      return BRWS_INVALID;
    TWaitCursor cursor;
    // This has to come before the search is stored: a change of book ends the old conversation,
    // and that clears hasSearch and waiting.
    int answer = OpenConversation(record.book);
    if (record.word && *record.word) {
      search = record.word;
      category = record.category;
      // Word "ABC" with fault code "42" becomes the search "ABC 42" in category 300. Without a
      // fault code, category 7 keeps its own attribute list.
      if (category == 7 && record.faultCode && *record.faultCode) {
        search += std::string(" ") + record.faultCode;
        category = SearchCommandWithFault;
      }
      if (search.size() > SearchLimit) search.resize(SearchLimit);
      hasSearch = true;
    }
    if (conversation) return SendSearch();
    // A viewer is running but does not know the book, so starting the program again would not
    // help.
    if (answer == BRWS_BAD_BOOK) return answer;
    if (StartViewer() != BRWS_OK) return BRWS_CANNOT_RUN;
    // BRWS_OK here means that the viewer was started, not that anything was found. The result
    // follows through init.notify once the timer message has sent the search.
    waiting = true;
    return BRWS_OK;
  }

  int Activate(int type) override {
    // For a plain start a running viewer is enough, and neither the book nor a pending search is
    // touched.
    if (ViewerWindow() && type == BRWSACT_START) return BRWS_OK;
    TWaitCursor cursor;
    hasSearch = false;
    int answer = OpenConversation(nullptr);
    if (conversation) {
      int result = OpenView(std::string());
      RaiseViewer();
      return result;
    }
    // Raising is meant for a viewer that is already there, so this type does not start one.
    if (type == BRWSACT_RAISE) return BRWS_CANNOT_RUN;
    if (answer == BRWS_BAD_BOOK) return answer;
    return StartViewer();
  }

  int Message(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override {
    if (message == WM_TIMER && wParam == RegisterTimer) {
      // Windows timers repeat, so this one is stopped first and acts once for each registration.
      KillTimer(init.hidden, RegisterTimer);
      if (OpenConversation(nullptr) != BRWS_OK || !conversation || !hasSearch) return 0;
      // SendSearch clears waiting, so the flag is saved before the call.
      bool told = waiting;
      int answer = SendSearch();
      // A caller waiting for the viewer learns how the search went.
      if (told && init.notify) init.notify(BRWSN_FINISHED, answer, 0, init.context);
      if (result) *result = 0;
      return 1;
    }
    if (Shared.returnMessage && message == Shared.returnMessage) {
      if (result) *result = 0;
      // The message carries the number of a view window. An object that shows another window, or
      // has no conversation, leaves it unhandled.
      if (!windowId || (LONG)wParam != windowId || !conversation) return 0;
      std::string text;
      char script[1024];
      snprintf(script, sizeof script,
               "ebt-script(\"e-ebt-eval,bookName=%s,collection=%s,windowId=%ld,returnData\")", book.c_str(),
               Settings.collection.c_str(), windowId);
      if (Answer(script, ReturnWait, &text) != BRWS_OK || text.find(';') == std::string::npos) return 0;
      // The pointer goes to a local text, so the receiver must use or copy it before the call
      // returns.
      if (init.notify) init.notify(BRWSN_DATA, (DWORD)text.size(), (DWORD)text.c_str(), init.context);
      return 1;
    }
    return 0;
  }

  // Refuses to close while a caller still waits for a started viewer, since the notice owed to it
  // needs this object.
  int CanClose() override { return !waiting; }

  void Done() override {
    WriteRecord();
    // The conversation ends before the DDE instance it belongs to, and while the object is still
    // listed. Closing the view also looks through the other live objects, so the list must be
    // intact.
    EndConversation();
    KillTimer(init.hidden, RegisterTimer);
    EndDde();
    Shared.live.erase(std::remove(Shared.live.begin(), Shared.live.end(), this), Shared.live.end());
    // The help window is shared by all channels, so the last object to leave closes it, and just
    // when the driver opened it.
    if (HelpOpened && Shared.live.empty()) {
      CallPxHelp(init.hidden, HelpFile, HELP_QUIT, 0);
      HelpOpened = false;
    }
  }

  int AddPages(HWND sheet, void* addPage, HANDLE position) override {
    if (page) return 0;
    page = BrwsAddPage(sheet, addPage, position, DriverInstance, "SETUPDLG", PageProc, (LPARAM)this, "Setup",
                       "Define Hyperbook parameters");
    return page != nullptr;
  }

  int DeletePages(HWND sheet, void* deletePage) override { return BrwsDeletePage(sheet, deletePage, page); }

  // Clears the state without disconnecting, as the callers either learned that the conversation is
  // over or have just ended it. Book and title stay for the next conversation.
  void Forget() {
    conversation = nullptr;
    status = 0;
    windowId = 0;
    hasSearch = false;
    waiting = false;
  }

  // The viewer registered or ended; a conversation ended.
  static HDDEDATA CALLBACK DdeCallBack(UINT type, UINT, HCONV conversation, HSZ first, HSZ, HDDEDATA, ULONG_PTR,
                                       ULONG_PTR) {
    // Connecting is left to the timer message, half a second later and outside this callback.
    // SetTimer with the same window and number restarts the timer, so repeated notices do not pile
    // up.
    if (type == XTYP_REGISTER) {
      for (THyperbook* object : Shared.live)
        if (object->service && !DdeCmpStringHandles(first, object->service))
          SetTimer(object->init.hidden, RegisterTimer, 500, nullptr);
    } else if (type == XTYP_DISCONNECT) {
      for (THyperbook* object : Shared.live)
        if (object->conversation == conversation) object->Forget();
    } else if (type == XTYP_UNREGISTER) {
      // The viewer ended. Wine's DDEML tells only this, not the end of the
      // conversations, which would be kept and used in vain.
      for (THyperbook* object : Shared.live)
        if (object->conversation && object->service && !DdeCmpStringHandles(first, object->service)) {
          DdeDisconnect(object->conversation);
          object->Forget();
        }
    }
    return nullptr;
  }

 private:
  enum { IdLocation = 1793, IdChoose = 1794, IdBook = 1795, IdOptions = 1797, IdToc = 1798, IdClose = 1799,
         PageHelp = 1792 };

  // lstrcpynA writes at most size bytes with the closing zero: "book1" into 4 bytes gives "boo",
  // and the answer is still BRWS_OK.
  static int CopyOut(const std::string& value, void* buffer, unsigned size, bool emptyFails) {
    if (emptyFails && value.empty()) return BRWS_FAILED;
    if (!buffer || !size) return BRWS_INVALID;
    lstrcpynA((char*)buffer, value.c_str(), (int)size);
    return BRWS_OK;
  }

  void ReadRecord() {
    if (!init.getProp) return;
    // The call without a buffer asks for the size. A record holds two flags of 4 bytes in a head
    // of 24 bytes, then location, collection and default book, each ending in a zero. Sizes
    // outside that frame are ignored and the settings stay as they were.
    unsigned size = init.getProp(init.channel, &SettingsRecord, 0, nullptr, 0);
    if (size < 24 || size > 24 + 3 * 1024) return;
    // The four extra zeros end the last text inside the buffer even when the record lacks its
    // closing zero.
    std::string data(size + 4, '\0');
    if (!init.getProp(init.channel, &SettingsRecord, 0, &data[0], size)) return;
    DWORD toc, close;
    memcpy(&toc, data.data(), 4);
    memcpy(&close, data.data() + 4, 4);
    Settings.showToc = toc != 0;
    Settings.closeBook = close != 0;
    std::string texts[3];
    size_t at = 24;
    for (std::string& text : texts) {
      if (at >= size) break;
      text = data.c_str() + at;
      // A location of 6 characters at 24 puts the collection at 24 + 6 + 1 = 31. A short record
      // ends the loop early and leaves the remaining texts empty.
      at += text.size() + 1;
    }
    // The texts count in order: without a location the other two are ignored, and without a
    // collection the book is.
    if (!texts[0].empty()) {
      Settings.location = Limited(texts[0].c_str(), PathLimit);
      if (!texts[1].empty()) {
        Settings.collection = Limited(texts[1].c_str(), PathLimit);
        if (!texts[2].empty()) Settings.defaultBook = Limited(texts[2].c_str(), BookLimit);
      }
    }
    AddBackslash(Settings.location);
    AddBackslash(Settings.collection);
  }

  void WriteRecord() {
    if (!init.setProp) return;
    // The layout ReadRecord expects. Head bytes 8 to 23 stay zero, and three empty texts give 24 +
    // 3 + 4 = 31 bytes.
    std::string data(24, '\0');
    DWORD toc = Settings.showToc, close = Settings.closeBook;
    memcpy(&data[0], &toc, 4);
    memcpy(&data[4], &close, 4);
    for (const std::string* text : {&Settings.location, &Settings.collection, &Settings.defaultBook})
      data += *text + std::string(1, '\0');
    data += std::string(4, '\0');
    init.setProp(init.channel, &SettingsRecord, 0, data.data(), (unsigned)data.size());
  }

  // An instance of each object's own: Wine's DDEML connects one instance
  // to a service and topic only once, and channels share books.
  bool StartDde() {
    // A zero instance is the sign for no DDE, which OpenConversation and EndDde both test.
    if (DdeInitializeA(&instance, DdeCallBack, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
      instance = 0;
      return false;
    }
    service = DdeCreateStringHandleA(instance, "DTEXT", CP_WINANSI);
    return true;
  }

  void EndDde() {
    if (!instance) return;
    DdeFreeStringHandle(instance, service);
    // With service null, the callback passes over this object when it compares names.
    service = nullptr;
    DdeUninitialize(instance);
    instance = 0;
  }

  // 0 with a conversation; 10 when the running viewer does not know the
  // book; 1 when nothing answers.
  int OpenConversation(const char* given) {
    if (conversation && (!BrwsConversationUp(conversation) || !ViewerWindow())) {
      // The viewer ended unseen, its view window with it: not reported yet,
      // or reported after its end, when its notices no longer name it. The
      // instance, which would refuse the next viewer, starts afresh.
      DdeDisconnect(conversation);
      // hasSearch and waiting are left alone here, unlike in Forget and EndConversation, so a
      // pending search outlives the reconnect.
      conversation = nullptr;
      status = 0;
      windowId = 0;
      EndDde();
      StartDde();
    }
    // The topic contains the book's name, so another book needs another conversation. Naming the
    // same book again keeps the one that is open.
    if (given && book != given && conversation) EndConversation();
    if (given) {
      book = Limited(given, BookLimit);
      // A book named by a request belongs to this channel from now on, and applying the page no
      // longer replaces it with the default.
      followsDefault = false;
    }
    title = book + " - fulltext";
    if (conversation) return BRWS_OK;
    if (!instance) return BRWS_FAILED;
    HSZ topic = DdeCreateStringHandleA(instance, Topic().c_str(), CP_WINANSI);
    conversation = DdeConnect(instance, service, topic, nullptr);
    DdeFreeStringHandle(instance, topic);
    if (conversation) {
      DdeSetUserHandle(conversation, QID_SYNC, (DWORD_PTR)this);
      return BRWS_OK;
    }
    // A viewer window without a conversation means that the viewer runs but refused this topic.
    return ViewerWindow() ? BRWS_BAD_BOOK : BRWS_FAILED;
  }

  void EndConversation() {
    hasSearch = false;
    waiting = false;
    // The view is closed while the conversation still stands, because Raw sends nothing without
    // one. The setting can keep the view open, and so can another channel that shows the same
    // window.
    if (conversation && windowId && Settings.closeBook && !WindowShared(windowId)) {
      char script[1024];
      snprintf(script, sizeof script,
               "ebt-script(\"e-ebt-link,bookName=%s,collection=%s,windowId=%ld,windowAction=closeWindow\")",
               book.c_str(), Settings.collection.c_str(), windowId);
      Answer(script, CloseWait, nullptr);
      if (init.owner) SetActiveWindow(init.owner);
    }
    // Answer has just overwritten windowId with the number from the closing script's reply, so it
    // is cleared after the call.
    windowId = 0;
    if (conversation) DdeDisconnect(conversation);
    conversation = nullptr;
  }

  // True when another live object shows the view window.
  bool WindowShared(LONG id) const {
    // OpenView lets channels with the same book use one window, and closing it for one of them
    // would take it from the others.
    for (THyperbook* object : Shared.live)
      if (object != this && object->windowId == id) return true;
    return false;
  }

  // The raw answer to a script; false when none came in time. Each script
  // goes on a conversation of its own, from a DDE instance of its own, beside
  // the channel's: Wine's DDEML keeps an answered request queued until a
  // late acknowledgement comes, which ends or takes the answer of the next
  // request on the conversation; and it connects one instance to a service
  // and topic only once.
  bool Raw(const std::string& script, DWORD wait, std::string& text) {
    // The channel's conversation is just the condition here; the script does not travel on it. The
    // locals below hide the members instance and service on purpose, as this instance lives for
    // one script.
    if (!conversation) return false;
    DWORD instance = 0;
    if (DdeInitializeA(&instance, ScriptCallBack, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return false;
    HSZ service = DdeCreateStringHandleA(instance, "DTEXT", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(instance, Topic().c_str(), CP_WINANSI);
    HSZ item = DdeCreateStringHandleA(instance, script.c_str(), CP_WINANSI);
    HCONV link = DdeConnect(instance, service, topic, nullptr);
    HDDEDATA data = link ? DdeClientTransaction(nullptr, 0, link, item, CF_TEXT, XTYP_REQUEST, wait, nullptr)
                         : nullptr;
    if (data) {
      // At most 259 bytes of the answer are kept, with room for the closing zero. Longer answers
      // are cut.
      char buffer[260] = "";
      DWORD got = DdeGetData(data, (BYTE*)buffer, 259, 0);
      DdeFreeDataHandle(data);
      buffer[std::min<DWORD>(got, 259)] = '\0';
      text = buffer;
    }
    if (link) DdeDisconnect(link);
    for (HSZ name : {service, topic, item}) DdeFreeStringHandle(instance, name);
    DdeUninitialize(instance);
    return data != nullptr;
  }

  // Notices that reach a script's short-lived instance are dropped here, so its disconnect does
  // not touch the channels' state as DdeCallBack would.
  static HDDEDATA CALLBACK ScriptCallBack(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
    return nullptr;
  }

  // Book "manual" in collection "C:\books\" gives "BOOK(manual,C:\books\)".
  std::string Topic() const { return "BOOK(" + book + "," + Settings.collection + ")"; }

  // The status and view window of an answer, and its text when wanted.
  int Answer(const std::string& script, DWORD wait, std::string* text) {
    std::string raw;
    if (!Raw(script, wait, raw)) return BRWS_FAILED;
    // The answer "0,17,a;b" with a line end gives status 0, window 17 and the text "a;b". The text
    // is everything from the second comma to the line end, or to the end of the answer when there
    // is none. It stays empty when the status is not 0. BRWS_OK says that an answer came, whatever
    // its status.
    status = atol(raw.c_str());
    size_t comma = raw.find(',');
    windowId = comma == std::string::npos ? 0 : atol(raw.c_str() + comma + 1);
    if (text) {
      text->clear();
      size_t second = comma == std::string::npos ? comma : raw.find(',', comma + 1);
      if (status == 0 && second != std::string::npos) *text = raw.substr(second + 1, raw.find('\n', second) - second - 1);
    }
    return BRWS_OK;
  }

  int OpenView(const std::string& searchPart) {
    // Without a view of its own, the object takes over the window of another channel on the same
    // book, so that the book is not opened twice.
    if (!windowId)
      for (THyperbook* object : Shared.live)
        if (object != this && object->windowId && object->book == book) {
          windowId = object->windowId;
          break;
        }
    char script[2048];
    if (searchPart.empty())
      snprintf(script, sizeof script,
               "ebt-script(\"e-ebt-link,bookName=%s,collection=%s,windowId=%ld,windowAction=activateWindow,"
               "windowText=%s,showtoc=%s\")",
               book.c_str(), Settings.collection.c_str(), windowId, title.c_str(), Settings.showToc ? "yes" : "no");
    else
      snprintf(script, sizeof script,
               "ebt-script(\"e-ebt-link,bookName=%s,collection=%s,windowId=%ld,windowAction=activateWindow,"
               "%swindowText=%s,showtoc=%s\")",
               book.c_str(), Settings.collection.c_str(), windowId, searchPart.c_str(), title.c_str(),
               Settings.showToc ? "yes" : "no");
    return Answer(script, ScriptWait, nullptr);
  }

  // The pending search (if any) found and shown in the view window.
  int SendSearch() {
    waiting = false;
    std::string searchPart;
    if (hasSearch) {
      std::vector<std::string> attributes = Attributes(category, options);
      // An empty attribute list counts as matched, and the book then opens without a search.
      bool matched = attributes.empty();
      for (const std::string& attribute : attributes) {
        std::string answer;
        std::string script = "ebt-eval(\"idmatch(" + attribute + "," + search + ")\")";
        if (!Raw(script, ScriptWait, answer)) return BRWS_FAILED;
        // An empty answer or "0" means that the attribute has no such entry. The first attribute
        // that matches is used and the rest are not asked.
        if (!answer.empty() && answer != "0") {
          searchPart = "access=container,attribute=" + attribute + ",searchString=" + search + ",";
          matched = true;
          break;
        }
      }
      hasSearch = false;
      // Returns before the viewer is raised, so a failed search leaves the user's window in front.
      if (!matched) return BRWS_NOT_FOUND;
    }
    RaiseViewer();
    return OpenView(searchPart);
  }

  int StartViewer() {
    std::string program = Settings.location + "bin\\dtext.exe";
    if (Settings.location.empty() || !IsFile(program)) return BRWS_CANNOT_RUN;
    TWaitCursor cursor;
    // The quotes keep a path with blanks together as one program name.
    std::string line = "\"" + program + "\"";
    STARTUPINFOA start = {sizeof start};
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &start, &process))
      return BRWS_CANNOT_RUN;
    // The driver does not wait for the process. It learns from the DDE registration that the
    // viewer is ready, so both handles can go at once.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return BRWS_OK;
  }

  // The page.

  void FillBooks(HWND dialog) {
    HWND combo = GetDlgItem(dialog, IdBook);
    char typed[BookLimit + 1] = "";
    // Resetting the combo box also clears its edit field, so the typed text is saved and put back
    // at the end.
    GetWindowTextA(combo, typed, sizeof typed);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    std::string pattern = Settings.booksDirectory + "\\books\\*.*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        // In a do-while loop, continue goes to the condition, so FindNextFileA still moves on to
        // the next entry.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        CharLowerA(found.cFileName);
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)found.cFileName);
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    SetWindowTextA(combo, typed);
  }

  void ChooseProgram(HWND dialog) {
    char location[MAX_PATH] = "";
    GetDlgItemTextA(dialog, IdLocation, location, sizeof location);
    char file[MAX_PATH] = "";
    snprintf(file, sizeof file, "%s\\bin\\dtext.exe", location);
    OPENFILENAMEA open = {};
    open.lStructSize = sizeof open;
    open.hwndOwner = dialog;
    // The filter list must end in two zeros: the one written here and the one that closes the
    // literal.
    open.lpstrFilter = "Program files (*.exe, *.lnk)\0*.exe;*.lnk\0";
    open.lpstrFile = file;
    open.nMaxFile = sizeof file;
    open.lpstrTitle = "Select Hyperbook directory";
    // OFN_NOCHANGEDIR keeps the dialog from changing the current folder of the host process.
    open.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&open)) return;
    std::string path = file, lower = file;
    CharLowerA(&lower[0]);
    // "D:\dt\bin\dtext.exe" becomes "D:\dt". The position is found in the lower-case copy and
    // applied to the original, which has the same length. Without a bin folder, the file's own
    // folder is taken.
    size_t cut = lower.find("\\bin\\");
    if (cut == std::string::npos) cut = path.find_last_of('\\');
    if (cut != std::string::npos) path.resize(cut);
    SetDlgItemTextA(dialog, IdLocation, path.c_str());
  }

  void ApplyPage(HWND dialog) {
    char text[PathLimit + 1] = "";
    GetDlgItemTextA(dialog, IdLocation, text, sizeof text);
    Settings.location = text;
    GetDlgItemTextA(dialog, IdBook, text, BookLimit + 1);
    Settings.defaultBook = text;
    Settings.showToc = IsDlgButtonChecked(dialog, IdToc) == BST_CHECKED;
    Settings.closeBook = IsDlgButtonChecked(dialog, IdClose) == BST_CHECKED;
    // Both backslashes go back before InstallPlugin, which joins the location directly with
    // "bin\".
    AddBackslash(Settings.location);
    AddBackslash(Settings.collection);
    bool installed = InstallPlugin();
    // Runs even when the plug-in step failed, so the settings are still saved and the message can
    // name both failures.
    bool written = WriteRegistry();
    for (THyperbook* object : Shared.live)
      if (object->followsDefault) {
        object->book = Settings.defaultBook;
        object->title = object->book + " - fulltext";
      }
    if (!written || !installed) {
      std::string message;
      if (!written)
        message = "The Hyperbook settings could not be written to the registry (HKEY_LOCAL_MACHINE\\" +
                  std::string(OwnKey) + ").";
      if (!installed)
        message += std::string(message.empty() ? "" : "\n") +
                   "The viewer plug-in could not be entered into " + Settings.location + "bin\\hyperbook.ini.";
      MessageBoxA(dialog, message.c_str(), "Hyperbook setup", MB_OK | MB_ICONEXCLAMATION);
    }
  }

  static INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the object, so the cases that need it check for messages
    // that come earlier.
    THyperbook* self = (THyperbook*)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (message) {
      case WM_INITDIALOG: {
        self = (THyperbook*)lParam;
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)self);
        // The page shows the folders without their closing backslash. The books directory is
        // copied in this form, which FillBooks needs.
        DropBackslash(Settings.location);
        DropBackslash(Settings.collection);
        Settings.booksDirectory = Settings.collection;
        SendDlgItemMessageA(dialog, IdLocation, EM_LIMITTEXT, PathLimit, 0);
        SendDlgItemMessageA(dialog, IdBook, CB_LIMITTEXT, BookLimit, 0);
        SetDlgItemTextA(dialog, IdLocation, Settings.location.c_str());
        SetDlgItemTextA(dialog, IdBook, Settings.defaultBook.c_str());
        CheckDlgButton(dialog, IdToc, Settings.showToc ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IdClose, Settings.closeBook ? BST_CHECKED : BST_UNCHECKED);
        self->FillBooks(dialog);
        return TRUE;
      }
      case WM_COMMAND:
        if (self && LOWORD(wParam) == IdChoose && HIWORD(wParam) == BN_CLICKED) self->ChooseProgram(dialog);
        return 0;
      case WM_NOTIFY: {
        if (!self) return 0;
        const NMHDR* header = (const NMHDR*)lParam;
        switch ((int)header->code) {
          case NCPN_SETACTIVE:
            self->FillBooks(dialog);
            return 0;
          case NCPN_APPLY:
            self->ApplyPage(dialog);
            // A dialog procedure hands the answer to a notification back through DWLP_MSGRESULT,
            // and TRUE tells the dialog manager to use it.
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
            return TRUE;
          case NCPN_RESET:
            // Leaving the page without applying still has to undo the shortening done when it
            // opened, because the settings are shared and in use.
            AddBackslash(Settings.location);
            AddBackslash(Settings.collection);
            return 0;
          case NCPN_HELP:
            CallPxHelp(self->init.hidden, HelpFile, HELP_CONTEXT, PageHelp);
            HelpOpened = true;
            SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
            return TRUE;
        }
        return 0;
      }
      case WM_HELP:
        if (BrwsControlHelp((const HELPINFO*)lParam, HelpFile)) HelpOpened = true;
        return TRUE;
    }
    return 0;
  }

  BrowserInitRecord init;
  // Starts with the value from the init record, can be replaced through Config, and is read when a
  // search picks its attributes.
  DWORD options;
  DWORD instance = 0;
  HSZ service = nullptr;
  HCONV conversation = nullptr;
  LONG status = 0;
  // 0 means that no view is known. The number comes from the viewer's last answer or from another
  // channel on the same book.
  LONG windowId = 0;
  std::string book;
  bool followsDefault = true;
  std::string title;
  std::string search;
  DWORD category = 0;
  bool hasSearch = false;
  bool waiting = false;
  HANDLE page = nullptr;
};

}  // namespace

const BrwsIdentity DriverIdentity = {0x220, "Hyperbook", 0x30908};

// The caller gets the object and ends it through the driver interface. When start-up fails, the
// object is already off the shared list and is deleted here.
TBrwsDriver* NewDriver(const BrowserInitRecord& init) {
  THyperbook* object = new THyperbook(init);
  if (object->Begin()) return object;
  delete object;
  return nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    // The module handle is stored at load, as ModuleFolder and the page need it. The registry is
    // read at the same time, so the settings are there before the first object copies the default
    // book.
    DriverInstance = instance;
    ReadRegistry();
  }
  return TRUE;
}
