// quillonrmt.brs: the browser driver for a remote document library served
// over HTTP. A request opens a query address in the user's web browser; a
// fetch downloads the document, kept in the file cache server so that a
// second fetch does not reach the library again.
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <wininet.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "company.h"
#include "brwsdriver.h"
#include "cfgvault.h"
#include "helpcall.h"
#include "filecache.h"
#include "remoteurl.h"

namespace {

// Set after the cache server could not be reached once.
bool CachingOff = false;
// Help was opened from a page: the help file is closed at the end.
bool HelpOpened = false;

// Property ids in the channel. SettingsRecord names one packed record of server, port, default
// book and protocol; the three proxy values are separate properties, written as soon as the page
// "Advanced" is applied.
const GUID SettingsRecord = {0x45E70C90, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};
const GUID ProxyType = {0xBF49E220, 0x1DEB, 0x4CDF, {0x80, 0x50, 0xA4, 0x5A, 0x6F, 0x08, 0x26, 0x3A}};
const GUID ProxyHost = {0x2F1C19CE, 0x972F, 0x4BF1, {0x8F, 0x28, 0xC7, 0xB5, 0x9D, 0x85, 0x74, 0xB5}};
const GUID ProxyBypass = {0x82B71B15, 0xD6A2, 0x49C6, {0x81, 0xFB, 0xF0, 0x16, 0xAC, 0x53, 0x48, 0x10}};
// A stored record is read only if its first four bytes equal this number, so a change of the
// record's layout needs a new number.
const DWORD RecordVersion = 544;
const char KitKey[] = ORVEL_KIT_KEY;
const char RemoteKey[] = ORVEL_KIT_KEY "\\QuillonRemote";
const char Agent[] = "Mozilla/4.0 (compatible; MSIE 5.5; Windows NT 4.0; T312461)";
// Longest text kept for one setting, without its NUL; buffers are therefore declared as Field + 1.
const size_t Field = 255;
const DWORD BlockSize = 10240;

bool Fits(const std::string& text) { return text.size() <= Field; }

// Reads the default value of a subkey of RemoteKey. A missing key, another type than REG_SZ or a
// text too long for the buffer all give an empty string, which callers take as "not set".
std::string ReadSubkey(const char* name) {
  HKEY key;
  std::string path = std::string(RemoteKey) + "\\" + name;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::string();
  char value[Field + 1] = "";
  DWORD size = Field, type = 0;
  LONG result = RegQueryValueExA(key, nullptr, nullptr, &type, (BYTE*)value, &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return std::string();
  // The registry does not promise a NUL at the end of a REG_SZ, so one is put after the bytes
  // received; the spare byte of the buffer leaves room when size is 255.
  value[size < Field ? size : Field] = '\0';
  return value;
}

void WriteSubkey(HKEY parent, const char* name, const std::string& value) {
  // An empty setting is not written, so a value stored earlier stays in the registry instead of
  // being blanked.
  if (value.empty()) return;
  HKEY key;
  if (RegCreateKeyExA(parent, name, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
  RegSetValueExA(key, nullptr, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
  RegCloseKey(key);
}

// The caller owns the result and must free it with SysFreeString.
BSTR Bstr(const std::string& text) {
  // With -1 as input length the count includes the NUL: "abc" gives 4. SysAllocStringLen adds its
  // own terminator, so it is asked for 3, and the second conversion may still write all 4.
  int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  BSTR out = SysAllocStringLen(nullptr, length > 0 ? length - 1 : 0);
  if (out && length > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, out, length);
  return out;
}

// A cache object with its own COM initialisation.
struct TCache {
  // There is no destructor: the owner must call Release on each path, or the interface and the COM
  // initialisation stay open.
  IFileCache* cache = nullptr;
  bool com = false;
  bool Create() {
    if (CachingOff) return false;
    HRESULT init = CoInitialize(nullptr);
    // S_FALSE, meaning COM was already initialised on this thread, also counts as success and also
    // needs its CoUninitialize.
    com = SUCCEEDED(init);
    if (!com || FAILED(CoCreateInstance(CLSID_FileCache, nullptr, CLSCTX_LOCAL_SERVER, IID_IFileCache,
                                        (void**)&cache))) {
      cache = nullptr;
      Release();
      // One failure turns caching off for the whole module, so later fetches do not wait for a
      // server that cannot be started.
      CachingOff = true;
      return false;
    }
    return true;
  }
  // Can be called twice or without Create. The interface goes before CoUninitialize, since it must
  // not be used once COM has been closed on the thread.
  void Release() {
    if (cache) cache->Release();
    cache = nullptr;
    if (com) CoUninitialize();
    com = false;
  }
};

// The driver object. Begin gathers the settings, Request and Activate turn them into an address
// for the web browser, Fetch downloads a document itself, and Done stores the settings again. The
// address building is shared with remoteurl.cpp through the settings member. Fetch may run on
// other threads than the one that made the object, which is why the busy count is interlocked and
// the cache object is chosen by thread.
class TRemote : public TBrwsDriver {
 public:
  explicit TRemote(const BrowserInitRecord& init)
      : init(init), thread(GetCurrentThreadId()) {}

  // The order sets the precedence. The channel record comes first, the registry fills what is
  // still empty, and the settings text comes last and overrides both.
  void Begin() {
    ReadRecord();
    ReadProxy();
    ReadRegistry();
    CleanServer();
    ReadSettingsText();
    // Either of the two bits is enough. Without them ownCache stays empty, and a fetch on this
    // thread goes straight to the library.
    if (init.driverOptions & 6) ownCache.Create();
  }

  // Stores the settings twice, under the user's registry key and in the channel record. ownCache
  // is released here because TCache does not do it by itself.
  void Done() override {
    KillTimer(init.hidden, 512);
    ownCache.Release();
    HKEY kit;
    // The kit's key is opened and not created: where it is missing, nothing goes to the registry
    // and only the channel record is written.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KitKey, 0, KEY_WRITE, &kit) == ERROR_SUCCESS) {
      HKEY remote;
      if (RegCreateKeyExA(kit, "QuillonRemote", 0, nullptr, 0, KEY_WRITE, nullptr, &remote, nullptr) ==
          ERROR_SUCCESS) {
        WriteSubkey(remote, "Server", settings.server);
        WriteSubkey(remote, "Port", port);
        WriteSubkey(remote, "DefaultBook", settings.defaultBook);
        WriteSubkey(remote, "Protocol", settings.protocol);
        WriteSubkey(remote, "Proxy", proxyHost);
        WriteSubkey(remote, "ProxyByPass", bypass);
        RegCloseKey(remote);
      }
      RegCloseKey(kit);
    }
    WriteRecord();
    if (HelpOpened) CallPxHelp(init.hidden, "brslib.hlp", HELP_QUIT, 0);
  }

  int Config(int operation, void* buffer, unsigned size) override {
    char* text = (char*)buffer;
    switch (operation) {
      case BRWSCFG_SET_COLLECTION:
      case BRWSCFG_SET_BOOKS_DIR: {
        if (!text) return BRWS_FAILED;
        std::string address = text;
        size_t slash = address.find('/');
        if (slash == std::string::npos || slash >= 254 || address.size() < slash + 2 ||
            address.size() - (slash + 2) >= 256)
          return BRWS_FAILED;
        settings.protocol = address.substr(0, slash + 2);
        settings.server = address.substr(slash + 2);
        return BRWS_OK;
      }
      case BRWSCFG_GET_COLLECTION: {
        // A server text that carries its own scheme is returned as it is; otherwise the protocol
        // is put back in front, which reverses the split made when it was set.
        std::string address =
            settings.server.find("://") != std::string::npos ? settings.server : settings.protocol + settings.server;
        return Copy(address, text, size, false);
      }
      case BRWSCFG_SET_BOOK: {
        if (!text) return BRWS_FAILED;
        std::string book = std::string(text).substr(0, 252);
        // The suffix is added once and an empty name stays empty, so the default book can be
        // cleared. BRWSCFG_GET_BOOK takes the suffix off again.
        if (!book.empty() && book.find(".qbk") == std::string::npos) book += ".qbk";
        settings.defaultBook = book;
        return BRWS_OK;
      }
      case BRWSCFG_GET_BOOK: {
        std::string book = settings.defaultBook;
        size_t dot = book.find(".qbk");
        if (dot != std::string::npos) book.erase(dot);
        return Copy(book, text, size, true);
      }
      case BRWSCFG_SETTINGS_BOOK:
        return Copy(settingsBook, text, size, true);
    }
    return BRWS_NOT_SUPPORTED;
  }

  int Activate(int type) override {
    // There is no viewer process to start or look for, so these two types succeed without opening
    // anything. Other types open the library's address without a search word.
    if (type == BRWSACT_START || type == BRWSACT_CHECK) return BRWS_OK;
    TBusy busy(this);
    return Open(RemoteRequestUrl(settings, nullptr, nullptr, nullptr, 0)) ? BRWS_OK : BRWS_CANNOT_RUN;
  }

  int Request(const DriverRequestRecord& request) override {
    TBusy busy(this);
    std::string url = RemoteRequestUrl(settings, request.book, request.word, request.faultCode, request.category);
    return Open(url) ? BRWS_OK : BRWS_FAILED;
  }

  // Tries the cache first and downloads on a miss. The cache entry is named by the key address
  // together with the document name, so the same document name in two books stays apart.
  int Fetch(const DriverFetchRecord& record) override {
    if (!record.document || !*record.document || !record.destination || !*record.destination) return BRWS_INVALID;
    TBusy busy(this);
    std::string key = RemoteKeyUrl(settings, record.book);
    // A COM interface pointer belongs to the apartment that created it. On the object's own thread
    // ownCache can be used; another thread makes a cache object for this one call.
    bool own = GetCurrentThreadId() == thread;
    TCache other;
    IFileCache* cache = own ? ownCache.cache : (other.Create() ? other.cache : nullptr);
    if (cache) {
      BSTR k = Bstr(key), n = Bstr(record.document), f = Bstr(record.destination);
      HRESULT found = cache->CopyFromCache(k, n, f);
      SysFreeString(k);
      SysFreeString(n);
      SysFreeString(f);
      // Only S_OK counts as a hit. Another success code such as S_FALSE leads to the download, as
      // an error does.
      if (found == S_OK) {
        other.Release();
        return BRWS_OK;
      }
    }
    DWORD written = 0;
    int answer = Download(key, record, written);
    // Only a complete download reaches the cache; an error page or a broken transfer must not be
    // served to the next fetch. The result of CopyToCache is ignored because the caller already
    // has the document.
    if (answer == BRWS_OK && cache) {
      BSTR k = Bstr(key), n = Bstr(record.document), f = Bstr(record.destination);
      cache->CopyToCache(k, n, f, (LONG)written);
      SysFreeString(k);
      SysFreeString(n);
      SysFreeString(f);
    }
    other.Release();
    return answer;
  }

  int Message(UINT message, WPARAM wParam, LPARAM, LRESULT*) override {
    if (message == WM_TIMER && wParam == 512) {
      KillTimer(init.hidden, 512);
      return 1;
    }
    return 0;
  }

  // Refuses while a request, an activation or a fetch is still inside this object, on whichever
  // thread it runs.
  int CanClose() override { return busy == 0; }

  // The page "Advanced": the proxy settings, stored in the channel at apply.
  int AddPages(HWND sheet, void* addPage, HANDLE position) override {
    // The page is added once; later calls answer 0 while the handle is set.
    if (page) return 0;
    page = BrwsAddPage(sheet, addPage, position, DriverInstance, MAKEINTRESOURCEA(AdvancedPage), PageProc,
                       (LPARAM)this, "Advanced", "Settings for FormDeck connection");
    return page != nullptr;
  }

  int DeletePages(HWND sheet, void* deletePage) override { return BrwsDeletePage(sheet, deletePage, page); }

  // The three radio buttons must keep consecutive ids in this order: CheckRadioButton and the
  // range test in PageProc both rely on the span from IdDirect to IdProxy.
  enum { AdvancedPage = 1099, IdDirect = 1000, IdSystem = 1001, IdProxy = 1002, IdHost = 1003, IdPort = 1004,
         IdBypass = 1005 };

  static void EnableProxyFields(HWND dialog) {
    BOOL on = IsDlgButtonChecked(dialog, IdProxy) == BST_CHECKED;
    for (int id : {IdHost, IdPort, IdBypass}) EnableWindow(GetDlgItem(dialog, id), on);
  }

  static INT_PTR CALLBACK PageProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the object, as messages can arrive before that.
    // WM_NOTIFY therefore tests it.
    TRemote* self = (TRemote*)GetWindowLongPtrA(dialog, DWLP_USER);
    switch (message) {
      case WM_INITDIALOG: {
        self = (TRemote*)lParam;
        SetWindowLongPtrA(dialog, DWLP_USER, (LONG_PTR)self);
        // An access type other than the system's or a named proxy is shown as a direct connection.
        int button = self->accessType == INTERNET_OPEN_TYPE_PRECONFIG ? IdSystem
                     : self->accessType == INTERNET_OPEN_TYPE_PROXY   ? IdProxy
                                                                      : IdDirect;
        CheckRadioButton(dialog, IdDirect, IdProxy, button);
        // The limits match what ApplyPage can read back: 255 characters fit its buffer with the
        // NUL, and five digits hold the highest port, 65535.
        SendDlgItemMessageA(dialog, IdHost, EM_LIMITTEXT, Field, 0);
        SendDlgItemMessageA(dialog, IdPort, EM_LIMITTEXT, 5, 0);
        SendDlgItemMessageA(dialog, IdBypass, EM_LIMITTEXT, Field, 0);
        SetDlgItemTextA(dialog, IdHost, self->proxyHost.c_str());
        SetDlgItemTextA(dialog, IdPort, self->proxyPort.c_str());
        SetDlgItemTextA(dialog, IdBypass, self->bypass.c_str());
        EnableProxyFields(dialog);
        return TRUE;
      }
      case WM_COMMAND:
        if (LOWORD(wParam) >= IdDirect && LOWORD(wParam) <= IdProxy) EnableProxyFields(dialog);
        return 0;
      case WM_NOTIFY: {
        if (!self) return 0;
        const NMHDR* header = (const NMHDR*)lParam;
        if ((int)header->code == NCPN_APPLY) {
          self->ApplyPage(dialog);
          // A dialog procedure hands its answer to a notification through DWLP_MSGRESULT and
          // returns TRUE to say that it is set.
          SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 0);
          return TRUE;
        }
        if ((int)header->code == NCPN_HELP) {
          CallPxHelp(self->init.hidden, "brslib.hlp", HELP_CONTEXT, AdvancedPage);
          HelpOpened = true;
          SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
          return TRUE;
        }
        return 0;
      }
      case WM_HELP:
        if (BrwsControlHelp((const HELPINFO*)lParam, "brslib.hlp")) HelpOpened = true;
        return TRUE;
    }
    return 0;
  }

  // Takes the page's fields into this object, where the next download uses the new access type,
  // and then into the channel. Without setProp the change lasts only in the object.
  void ApplyPage(HWND dialog) {
    accessType = IsDlgButtonChecked(dialog, IdSystem) == BST_CHECKED  ? INTERNET_OPEN_TYPE_PRECONFIG
                 : IsDlgButtonChecked(dialog, IdProxy) == BST_CHECKED ? INTERNET_OPEN_TYPE_PROXY
                                                                      : INTERNET_OPEN_TYPE_DIRECT;
    char text[Field + 1];
    GetDlgItemTextA(dialog, IdHost, text, sizeof text);
    proxyHost = text;
    GetDlgItemTextA(dialog, IdPort, text, sizeof text);
    proxyPort = text;
    GetDlgItemTextA(dialog, IdBypass, text, sizeof text);
    bypass = text;
    if (!init.setProp) return;
    init.setProp(init.channel, &ProxyType, 0, &accessType, sizeof accessType);
    // Host and port travel as one text, for example "proxy:3128", which ReadProxy splits at the
    // first colon. The sizes passed below include the NUL.
    std::string proxy = proxyHost + ":" + proxyPort;
    init.setProp(init.channel, &ProxyHost, 0, proxy.c_str(), (unsigned)proxy.size() + 1);
    init.setProp(init.channel, &ProxyBypass, 0, bypass.c_str(), (unsigned)bypass.size() + 1);
  }


 private:
  // Counts a call as running for the length of its scope, so early returns are covered too.
  // Interlocked, because calls may overlap on several threads.
  struct TBusy {
    TRemote* owner;
    explicit TBusy(TRemote* owner) : owner(owner) { InterlockedIncrement(&owner->busy); }
    ~TBusy() { InterlockedDecrement(&owner->busy); }
  };

  // Copies for Config. A text longer than the buffer is cut and still NUL-ended, and the answer is
  // BRWS_OK all the same; emptyFails makes an unset value an error.
  static int Copy(const std::string& value, char* buffer, unsigned size, bool emptyFails) {
    if (emptyFails && value.empty()) return BRWS_FAILED;
    if (!buffer || !size) return BRWS_FAILED;
    lstrcpynA(buffer, value.c_str(), (int)size);
    return BRWS_OK;
  }

  // Asks for the size first and then for the data. A property that is absent, empty or larger than
  // limit gives an empty string, so callers need to check only the length.
  std::string Property(const GUID& guid, unsigned limit) {
    if (!init.getProp) return std::string();
    unsigned size = init.getProp(init.channel, &guid, 0, nullptr, 0);
    if (!size || size > limit) return std::string();
    std::string data(size + 1, '\0');
    if (!init.getProp(init.channel, &guid, 0, &data[0], size)) return std::string();
    data.resize(size);
    return data;
  }

  void ReadRecord() {
    // The limit is the version, four texts of 255 characters with their NULs, and four closing
    // bytes: 4 + 4 * 256 + 4 = 1032.
    std::string data = Property(SettingsRecord, 4 + 4 * (Field + 1) + 4);
    if (data.size() < 5) return;
    DWORD version;
    memcpy(&version, data.data(), 4);
    if (version != RecordVersion) return;
    // Server, port, default book, protocol: NUL-ended texts after the version.
    std::string texts[4];
    size_t at = 4;
    // The texts are collected before any setting is touched, so a record that ends without its NUL
    // changes nothing.
    for (std::string& t : texts) {
      size_t end = data.find('\0', at);
      if (end == std::string::npos) return;
      t = data.substr(at, end - at);
      at = end + 1;
    }
    if (Fits(texts[0])) settings.server = texts[0];
    if (Fits(texts[1])) port = texts[1];
    if (Fits(texts[2])) settings.defaultBook = texts[2].substr(0, texts[2].find(".qbk"));
    // An empty protocol is passed over and the present one kept, since an address could not be
    // built without it.
    if (Fits(texts[3]) && !texts[3].empty()) settings.protocol = texts[3];
  }

  // Writes the layout that ReadRecord expects: the version, then the four texts in the same order,
  // each with its NUL. Both methods have to change together.
  void WriteRecord() {
    if (!init.setProp) return;
    std::string data(4, '\0');
    memcpy(&data[0], &RecordVersion, 4);
    for (const std::string* t : {&settings.server, &port, &settings.defaultBook, &settings.protocol})
      data += *t + std::string(1, '\0');
    data += '\0';
    // Three zero bytes follow the record.
    data += std::string(3, '\0');
    init.setProp(init.channel, &SettingsRecord, 0, data.data(), (unsigned)data.size());
  }

  void ReadProxy() {
    std::string type = Property(ProxyType, 4);
    // A value of another size is ignored and the access type stays direct.
    if (type.size() == 4) memcpy(&accessType, type.data(), 4);
    std::string host = Property(ProxyHost, 256);
    host = host.substr(0, host.find('\0'));
    if (!host.empty()) {
      size_t colon = host.find(':');
      // "proxy:3128" gives host "proxy" and port "3128"; "proxy" alone gives port "8080". An empty
      // property leaves both for ReadRegistry to fill.
      proxyHost = host.substr(0, colon);
      proxyPort = colon == std::string::npos ? "8080" : host.substr(colon + 1);
    }
    std::string list = Property(ProxyBypass, 256);
    bypass = list.substr(0, list.find('\0'));
  }

  void ReadRegistry() {
    // The registry is used unless the value exists and is zero; a missing key or value, or one of
    // another type, counts as yes.
    DWORD fromRegistry = 1;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KitKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
      printf("RegOpenKey failed with %s\n", "BrowserSettingsFromRegistry");
    } else {
      DWORD value = 0, size = sizeof value, type = 0;
      if (RegQueryValueExA(key, "BrowserSettingsFromRegistry", nullptr, &type, (BYTE*)&value, &size) ==
              ERROR_SUCCESS &&
          type == REG_DWORD) {
        fromRegistry = value;
        printf("From registry: dwSettingsInRegistry = %d\n", (int)value);
      } else {
        printf("RegQueryValueEx failed with %s\n", "BrowserSettingsFromRegistry");
      }
      RegCloseKey(key);
    }
    if (!fromRegistry) return;
    // Each value is taken only where the channel gave none, so settings stored in the channel win
    // over those of the user's registry.
    if (settings.server.empty()) settings.server = ReadSubkey("Server");
    if (port.empty()) port = ReadSubkey("Port");
    if (settings.defaultBook.empty()) settings.defaultBook = ReadSubkey("DefaultBook");
    if (settings.protocol.empty()) settings.protocol = ReadSubkey("Protocol");
    if (proxyHost.empty()) {
      std::string proxy = ReadSubkey("Proxy");
      size_t colon = proxy.find(':');
      proxyHost = proxy.substr(0, colon);
      if (!proxy.empty()) proxyPort = colon == std::string::npos ? "8080" : proxy.substr(colon + 1);
    }
    if (bypass.empty()) bypass = ReadSubkey("ProxyByPass");
  }

  // Removes stray query keys from the server text. "host/app&x=1" becomes "host/app", and
  // "host/app&x=1?y=2" becomes "host/app?y=2". An ampersand after the question mark belongs to a
  // proper query and stays.
  void CleanServer() {
    std::string& s = settings.server;
    size_t amp = s.find('&');
    if (amp == std::string::npos) return;
    size_t question = s.find('?');
    if (question == std::string::npos)
      s.erase(amp);
    else if (amp < question)
      s.erase(amp, question - amp);
  }

  void ReadSettingsText() {
    char value[Field + 1];
    if (BrwsSettingsBook(init.getProp, init.channel, "quillonremote.book=", value, sizeof value)) settingsBook = value;
    if (BrwsSettingsBook(init.getProp, init.channel, "quillonremote.port=", value, sizeof value)) port = value;
    // The "url" entry is looked up only if there is no "server" entry; either one replaces the
    // server from the record or the registry.
    if (BrwsSettingsBook(init.getProp, init.channel, "quillonremote.server=", value, sizeof value) ||
        BrwsSettingsBook(init.getProp, init.channel, "quillonremote.url=", value, sizeof value))
      settings.server = value;
  }

  // The shell opens web addresses only: the server text may come from a
  // channel file.
  static bool Open(const std::string& url) {
    if (!IsWebAddress(url)) return false;
    // ShellExecute reports success by a value above 32; lower values are error codes.
    return (INT_PTR)ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32;
  }

  // Fetches one document over HTTP into the destination. The answer stays BRWS_FAILED until
  // Receive gives its own, so a step that fails on the way falls through to the closing of the
  // handles.
  int Download(const std::string& key, const DriverFetchRecord& record, DWORD& written) {
    std::string name = record.document;
    // A name without an extension is upper-cased and completed: "intro" becomes "INTRO.pcm". A
    // name with a dot is used as given.
    if (name.find('.') == std::string::npos) {
      CharUpperA(&name[0]);
      name += ".pcm";
    }
    std::string url = key + "&ac=link&fn=" + name;
    for (char& c : url)
      if (c == ' ') c = '+';
    if (!IsWebAddress(url)) return BRWS_FAILED;
    TRemoteTarget target = RemoteTarget(settings.server, url);
    bool secure = _strnicmp(url.c_str(), "https://", 8) == 0;
    std::string proxy = proxyHost;
    HINTERNET internet = InternetOpenA(Agent, accessType, accessType == 3 ? proxy.c_str() : nullptr,
                                       accessType == 3 && !bypass.empty() ? bypass.c_str() : nullptr, 0);
    if (!internet) return BRWS_FAILED;
    // Zero leaves WinINet's own timeouts in force; other values are in milliseconds.
    if (record.timeout) {
      DWORD timeout = record.timeout;
      InternetSetOptionA(internet, INTERNET_OPTION_CONNECT_TIMEOUT, &timeout, sizeof timeout);
      InternetSetOptionA(internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
      InternetSetOptionA(internet, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    }
    // A port in the server text wins; 0 means none was given, and the scheme decides between 443
    // and 80.
    INTERNET_PORT portNumber = (INTERNET_PORT)(target.port ? target.port
                                                           : (secure ? INTERNET_DEFAULT_HTTPS_PORT
                                                                     : INTERNET_DEFAULT_HTTP_PORT));
    int answer = BRWS_FAILED;
    HINTERNET connection =
        InternetConnectA(internet, target.host.c_str(), portNumber, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = nullptr;
    if (connection) {
      const char* accept[] = {"*/*", nullptr};
      // WinINet's own cache is bypassed in both directions, so an answer comes from the library
      // itself and the file cache remains the one place where documents are kept.
      DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_DONT_CACHE | (secure ? INTERNET_FLAG_SECURE : 0);
      request = HttpOpenRequestA(connection, "GET", target.object.c_str(), "HTTP/1.0", nullptr, accept, flags, 0);
    }
    if (request && record.timeout) {
      DWORD timeout = record.timeout;
      InternetSetOptionA(request, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
      InternetSetOptionA(request, INTERNET_OPTION_SEND_TIMEOUT, &timeout, sizeof timeout);
    }
    if (request && HttpSendRequestA(request, nullptr, 0, nullptr, 0)) {
      char headers[4096];
      DWORD size = sizeof headers;
      if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, headers, &size, nullptr)) {
        // A body cut short of its announced length is a failed download.
        DWORD length = 0, lengthSize = sizeof length;
        bool known = HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &lengthSize,
                                    nullptr) != FALSE;
        // Zero stands for an unknown length, as when the server sends no Content-Length, and
        // switches off the length check in Receive.
        answer = Receive(request, record.destination, known ? length : 0, written);
      }
    }
    if (request) InternetCloseHandle(request);
    if (connection) InternetCloseHandle(connection);
    InternetCloseHandle(internet);
    return answer;
  }

  // The body into a new file beside the destination, which replaces the
  // destination only once it is whole: a failed download leaves no part.
  static int Receive(HINTERNET request, const char* destination, DWORD announced, DWORD& written) {
    std::string block(BlockSize, '\0');
    DWORD got = 0, received = 0;
    // The first block is read before the file is created, so an empty answer or an error page
    // leaves nothing on disk.
    if (!InternetReadFile(request, &block[0], BlockSize, &got) || !got) return BRWS_FAILED;
    received = got;
    // Each block ends at its first NUL byte. The bytes received and the bytes written can
    // therefore differ and are counted apart.
    block.resize(strnlen(block.data(), got));
    // The library reports a missing document as an ordinary page. The marks are looked for in the
    // first block only, and only if it starts like markup, so that a plain text quoting them is
    // not rejected.
    if (!block.empty() && block[0] == '<' &&
        (block.find("<!--@error") != std::string::npos || block.find(" not found in database") != std::string::npos ||
         block.find(" not found in library") != std::string::npos))
      return BRWS_NOT_FOUND;
    std::string partial = std::string(destination) + ".part";
    HANDLE file = CreateFileA(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return BRWS_FAILED;
    bool ok = true;
    written = 0;
    for (;;) {
      DWORD done = 0;
      if (!block.empty() && (!WriteFile(file, block.data(), (DWORD)block.size(), &done, nullptr) || done != block.size()))
        ok = false;
      written += done;
      if (!ok) break;
      // The block was shortened to its text above and must have its full size again before the
      // next read.
      block.assign(BlockSize, '\0');
      got = 0;
      if (!InternetReadFile(request, &block[0], BlockSize, &got)) {
        ok = false;
        break;
      }
      if (!got) break;
      received += got;
      block.resize(strnlen(block.data(), got));
    }
    CloseHandle(file);
    // Compared with the bytes received, not those written, because text cut at a NUL would
    // otherwise look like a broken transfer.
    if (announced && received < announced) ok = false;
    // A download that wrote nothing also fails, and the old destination stays as it was. The
    // partial file is removed in each failing case, also when the final move fails.
    if (!ok || !written || !MoveFileExA(partial.c_str(), destination, MOVEFILE_REPLACE_EXISTING)) {
      DeleteFileA(partial.c_str());
      return BRWS_FAILED;
    }
    return BRWS_OK;
  }

  BrowserInitRecord init;
  // The thread that made the object. Fetch compares against it to decide whether ownCache may be
  // used.
  DWORD thread;
  TRemoteSettings settings;
  std::string port, settingsBook;
  volatile LONG busy = 0;
  TCache ownCache;
  DWORD accessType = INTERNET_OPEN_TYPE_DIRECT;
  std::string proxyHost, proxyPort, bypass;
  HANDLE page = nullptr;
};

}  // namespace

const BrwsIdentity DriverIdentity = {0x220, "Quillon Explorer (web)", 0x32D00};

TBrwsDriver* NewDriver(const BrowserInitRecord& init) {
  TRemote* remote = new TRemote(init);
  // The settings are read here and not in the constructor, so the driver must not be handed out
  // before Begin has run.
  remote->Begin();
  return remote;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  // The dialog template of the page "Advanced" is loaded from this module, so its handle is kept
  // for AddPages.
  if (reason == DLL_PROCESS_ATTACH) DriverInstance = instance;
  return TRUE;
}
