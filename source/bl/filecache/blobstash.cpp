// blobstash.exe: the file cache as a local COM server. COM starts it for
// the first client; it ends when the last object and lock are released,
// and its store deletes every cached file then.
//
//   blobstash /RegServer | /UnregServer   (any other command line: serve)
#include <windows.h>
#include <initguid.h>
#include <oleauto.h>
#include <olectl.h>

#include <string>

#include "comfactory.h"
#include "filecache.h"
#include "filestore.h"
#include "regscript.h"

namespace {

const int kRegistryScript = 101;

DWORD MainThread = 0;
volatile LONG LockCount = 0;
TFileCacheStore* Store = nullptr;
ITypeInfo* CacheTypeInfo = nullptr;

void Lock() { InterlockedIncrement(&LockCount); }
// Objects and LockServer calls share one count. The drop to zero posts WM_QUIT to the thread
// running Serve, whichever thread released last: with two objects and one server lock the count is
// 3, and the third Unlock ends the message loop.
void Unlock() {
  if (InterlockedDecrement(&LockCount) == 0) PostThreadMessageA(MainThread, WM_QUIT, 0, 0);
}

std::string ProgramPath() {
  char path[MAX_PATH];
  // A result as large as the buffer means the path was cut short, and 0 means failure; both give
  // an empty string instead of a wrong path.
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n < sizeof path ? n : 0);
}

// Texts arrive in the code page of the calling thread's locale.
UINT ThreadCodePage() {
  char text[8];
  if (!GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE, text, sizeof text)) return CP_ACP;
  UINT page = (UINT)atoi(text);
  return page ? page : CP_ACP;
}

std::string Ansi(BSTR text) {
  UINT page = ThreadCodePage();
  // SysStringLen answers 0 for a null BSTR, so null becomes an empty string. Passing the length,
  // not -1, keeps the terminator out of n.
  int length = (int)SysStringLen(text);
  int n = length ? WideCharToMultiByte(page, 0, text, length, nullptr, 0, nullptr, nullptr) : 0;
  std::string result((size_t)(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(page, 0, text, length, &result[0], n, nullptr, nullptr);
  // A text with an embedded zero ends there, as the server's texts do.
  result.resize(strlen(result.c_str()));
  return result;
}

BSTR Bstr(const std::string& text) {
  UINT page = ThreadCodePage();
  int n = MultiByteToWideChar(page, 0, text.c_str(), -1, nullptr, 0);
  // With a source length of -1, n counts the terminator, while SysAllocStringLen adds room for its
  // own: "abc" gives n = 4 and a BSTR of 3 characters, whose extra place takes the terminator of
  // the second conversion.
  BSTR result = SysAllocStringLen(nullptr, (UINT)(n > 0 ? n - 1 : 0));
  if (result && n > 0) MultiByteToWideChar(page, 0, text.c_str(), -1, result, n);
  return result;
}

// A thin COM object over the one Store. It holds nothing but its reference count, so all clients
// see the same entries, and its lifetime keeps the server running through Lock and Unlock.
class TFileCache : public IFileCache {
 public:
  TFileCache() : refs(1) { Lock(); }
  virtual ~TFileCache() { Unlock(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IFileCache)) {
      *out = static_cast<IFileCache*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs);
    if (!left) delete this;
    // The local copy is returned because the object may already be deleted here.
    return (ULONG)left;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = CacheTypeInfo ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0 || !CacheTypeInfo) return DISP_E_BADINDEX;
    CacheTypeInfo->AddRef();
    *info = CacheTypeInfo;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!CacheTypeInfo) return E_NOTIMPL;
    return DispGetIDsOfNames(CacheTypeInfo, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argError) override {
    if (!CacheTypeInfo) return E_NOTIMPL;
    // The type library maps id and arguments to a slot of the method table, so late-bound calls
    // run the same methods as early-bound ones. The pointer must be the IFileCache one, as that is
    // the interface the type information describes.
    return DispInvoke(static_cast<IFileCache*>(this), CacheTypeInfo, id, flags, params, result, exception,
                      argError);
  }

  HRESULT STDMETHODCALLTYPE ClearAll() override { return Store->ClearAll(); }
  HRESULT STDMETHODCALLTYPE Clear(BSTR key) override {
    if (!key) return E_POINTER;
    // Only a null key is refused; an empty one goes on to the store, which takes it as a request
    // to clear everything.
    return Store->Clear(Ansi(key).c_str());
  }
  HRESULT STDMETHODCALLTYPE CopyToCache(BSTR key, BSTR name, BSTR file, LONG size) override {
    if (!key || !name || !file) return E_POINTER;
    return Store->CopyToCache(Ansi(key).c_str(), Ansi(name).c_str(), Ansi(file).c_str(), (DWORD)size);
  }
  HRESULT STDMETHODCALLTYPE CopyFromCache(BSTR key, BSTR name, BSTR file) override {
    if (!key || !name || !file) return E_POINTER;
    return Store->CopyFromCache(Ansi(key).c_str(), Ansi(name).c_str(), Ansi(file).c_str());
  }
  HRESULT STDMETHODCALLTYPE GetFromCache(BSTR key, BSTR name, BSTR* file) override {
    if (!key || !name || !file) return E_POINTER;
    *file = nullptr;
    std::string path;
    HRESULT result = Store->GetFromCache(Ansi(key).c_str(), Ansi(name).c_str(), path);
    // The text is allocated only on a hit and is then the client's to free; on S_FALSE the out
    // pointer stays null.
    if (result == S_OK) *file = Bstr(path);
    return result;
  }
  HRESULT STDMETHODCALLTYPE GetInfo(BSTR* dir, LONG* maxSize, LONG* currentSize, LONG* documents) override {
    std::string directory;
    DWORD max = 0, current = 0;
    Store->GetInfo(directory, max, current);
    if (dir) *dir = Bstr(directory);
    if (maxSize) *maxSize = (LONG)max;
    if (currentSize) *currentSize = (LONG)current;
    if (documents) *documents = 0;
    return S_OK;
  }

 private:
  volatile LONG refs;
};

class TFileCacheFactory : public TStaticClassFactory {
 public:
  HRESULT NewObject(REFIID iid, void** out) override {
    // The new object starts with one reference, held here. QueryInterface adds the client's and
    // the Release below drops ours, leaving 1 on success; for an unknown interface it leaves 0 and
    // the object deletes itself.
    TFileCache* object = new TFileCache();
    HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
  }
  // A server lock counts like an object, so a client can keep the process running while it holds
  // no object.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      Lock();
    else
      Unlock();
    return S_OK;
  }
};

TFileCacheFactory Factory;

std::string RegistryScript() {
  HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(kRegistryScript), "REGISTRY");
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const char* bytes = loaded ? (const char*)LockResource(loaded) : nullptr;
  if (!bytes) return std::string();
  // The length comes from the resource itself, as its bytes need not end in a zero.
  return std::string(bytes, SizeofResource(nullptr, found));
}

HRESULT Register() {
  std::string script = RegistryScript();
  if (script.empty()) return E_FAIL;
  // COM runs the registered value as a command line, so the path is quoted in case it holds
  // spaces.
  std::string module = "\"" + ProgramPath() + "\"";
  if (!ApplyRegScript(HKEY_CLASSES_ROOT, script, module)) return SELFREG_E_CLASS;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  ITypeLib* library = nullptr;
  HRESULT result = LoadTypeLibEx(self, REGKIND_REGISTER, &library);
  if (FAILED(result)) return result;
  library->Release();
  return S_OK;
}

HRESULT Unregister() {
  std::string script = RegistryScript();
  if (script.empty()) return E_FAIL;
  // The type library is unregistered even when keys of the script remain, and the script's failure
  // is reported ahead of the library's.
  bool removed = RemoveRegScript(HKEY_CLASSES_ROOT, script);
  HRESULT result = UnRegisterTypeLib(LIBID_FileCacheLib, 1, 0, LOCALE_NEUTRAL, SYS_WIN32);
  // A library that was not registered is no failure of unregistration.
  if (result == TYPE_E_REGISTRYACCESS || result == TYPE_E_CANTLOADLIBRARY) result = S_OK;
  if (!removed) return SELFREG_E_CLASS;
  return result;
}

// The text after the first "-" or "/".
std::string Switch(const char* line) {
  // WinMain's line leaves out the program name, so a dash in the program's path is not mistaken
  // for a switch. "/RegServer now" gives "RegServer".
  const char* mark = strpbrk(line, "-/");
  if (!mark) return std::string();
  std::string text = mark + 1;
  size_t end = text.find_first_of(" \t");
  return end == std::string::npos ? text : text.substr(0, end);
}

// The main thread's id, the type information and the store must be in place before the class
// object is registered, because the objects use them as soon as a client calls. They are taken
// down in the opposite order, after the class object is revoked.
int Serve() {
  if (FAILED(CoInitialize(nullptr))) return 1;
  MainThread = GetCurrentThreadId();
  // The method table of the dual interface serves late-bound callers too.
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  ITypeLib* library = nullptr;
  if (SUCCEEDED(LoadTypeLibEx(self, REGKIND_NONE, &library))) {
    library->GetTypeInfoOfGuid(IID_IFileCache, &CacheTypeInfo);
    library->Release();
  }
  std::string program = ProgramPath();
  std::string folder = program.substr(0, program.find_last_of('\\') + 1);
  Store = new TFileCacheStore(ReadCacheDirectory(folder), ReadCacheMaxSize());
  // The message queue exists before the class object can be called.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  DWORD cookie = 0;
  HRESULT result = CoRegisterClassObject(CLSID_FileCache, static_cast<IClassFactory*>(&Factory),
                                         CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  if (SUCCEEDED(result)) {
    // CoInitialize made this a single-threaded apartment, so clients' calls arrive as messages and
    // run inside this loop, one thread serving them all. It ends on the WM_QUIT from Unlock.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    CoRevokeClassObject(cookie);
  }
  delete Store;
  Store = nullptr;
  if (CacheTypeInfo) CacheTypeInfo->Release();
  CacheTypeInfo = nullptr;
  CoUninitialize();
  return SUCCEEDED(result) ? 0 : 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR line, int) {
  std::string option = Switch(line ? line : "");
  if (lstrcmpiA(option.c_str(), "UnregServer") == 0 || lstrcmpiA(option.c_str(), "RegServer") == 0) {
    if (FAILED(CoInitialize(nullptr))) return 1;
    HRESULT result = lstrcmpiA(option.c_str(), "RegServer") == 0 ? Register() : Unregister();
    CoUninitialize();
    // The HRESULT becomes the exit code, so a caller sees 0 for S_OK.
    return (int)result;
  }
  // COM starts a local server with "-Embedding", which matches neither switch and so ends up here.
  return Serve();
}
