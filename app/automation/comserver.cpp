// Local automation server in plain COM (no class library for it here).
#include "comserver.h"

#include <shlwapi.h>
#include <string.h>

#include <string>

#include "automationevents.h"
#include "install.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "regutil.h"

const CLSID CLSID_TellarcApplication = {0x417DAD90, 0xDCFA, 0x11D2, {0x83, 0x6D, 0x00, 0x08, 0xC7, 0x82, 0x64, 0x33}};
const char QV_COM_CLSID_TEXT[] = "{417DAD90-DCFA-11D2-836D-0008C7826433}";
const char QV_COM_PROGID[] = "Norvalis.Tellarc";
const char QV_COM_PROGID_VERSION[] = "Norvalis.Tellarc.1";

int ComRegistrations = 0;
int ComUnregistrations = 0;
int ComCloseWhenUnlocked = 0;
DWORD ComShutdownWaited = 0;

namespace {

int ComStarted = 0;
DWORD ServerThread = 0;
volatile LONG LockCount = 0;
HWND MainWindow = nullptr;
int Registered = 0;
DWORD ClassCookie = 0;
UINT_PTR WaitTimer = 0;

const char kClassName[] = "Tellarc Main class";

std::string Classes(const std::string& key) { return "Software\\Classes\\" + key; }
std::string ClassKey() { return Classes(std::string("CLSID\\") + QV_COM_CLSID_TEXT); }

// The main object: until its methods exist it only holds the server open.
class TAppObject : public IUnknown {
 public:
  TAppObject() : refs(1) { ComLock(); }
  virtual ~TAppObject() { ComUnlock(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IUnknown*>(this);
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
    return (ULONG)left;
  }

 private:
  volatile LONG refs;
};

class TAppFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory is static: its life is the server's.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    TAppObject* object = new TAppObject();
    HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      ComLock();
    else
      ComUnlock();
    return S_OK;
  }
};

TAppFactory Factory;

void CALLBACK WaitOver(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  WaitTimer = 0;
  PostThreadMessageA(ServerThread, WM_QUIT, 0, 0);
}

void WriteKey(const std::string& key, const char* value, int& ok) {
  ok &= RegWriteValue(HKEY_CURRENT_USER, key.c_str(), nullptr, value, REG_SZ);
}

}  // namespace

LONG ComLock() { return InterlockedIncrement(&LockCount); }

LONG ComUnlock() {
  LONG left = InterlockedDecrement(&LockCount);
  if (left != 0 || !ComCloseWhenUnlocked) return left;
  if (MainWindow)
    PostMessageA(MainWindow, WM_CLOSE, 0, 0);
  else
    PostThreadMessageA(ServerThread, WM_QUIT, 0, 0);
  return 0;
}

LONG ComLockCount() { return LockCount; }
HWND AutomationMainWindow() { return MainWindow; }

int InitComServer(HINSTANCE) {
  HRESULT result = CoInitialize(nullptr);
  if (FAILED(result)) return 0;
  ComStarted = 1;
  ComCloseWhenUnlocked = 0;
  ServerThread = GetCurrentThreadId();
  return 1;
}

void UninitComServer() {
  if (ComStarted) CoUninitialize();
  ComStarted = 0;
}

int RegisterComServer(int doRegister) {
  if (IsAutomationOff()) return 0;
  if (!doRegister) {
    ++ComUnregistrations;
    SHDeleteKeyA(HKEY_CURRENT_USER, Classes(QV_COM_PROGID_VERSION).c_str());
    SHDeleteKeyA(HKEY_CURRENT_USER, Classes(QV_COM_PROGID).c_str());
    SHDeleteKeyA(HKEY_CURRENT_USER, ClassKey().c_str());
    return 1;
  }
  ++ComRegistrations;
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  std::string quoted = std::string("\"") + program + "\"";
  int ok = 1;
  WriteKey(Classes(QV_COM_PROGID_VERSION), kClassName, ok);
  WriteKey(Classes(QV_COM_PROGID_VERSION) + "\\CLSID", QV_COM_CLSID_TEXT, ok);
  WriteKey(Classes(QV_COM_PROGID), kClassName, ok);
  WriteKey(Classes(QV_COM_PROGID) + "\\CurVer", QV_COM_PROGID_VERSION, ok);
  WriteKey(Classes(QV_COM_PROGID) + "\\CLSID", QV_COM_CLSID_TEXT, ok);
  // The class key is replaced whole.
  SHDeleteKeyA(HKEY_CURRENT_USER, ClassKey().c_str());
  WriteKey(ClassKey(), kClassName, ok);
  WriteKey(ClassKey() + "\\ProgID", QV_COM_PROGID_VERSION, ok);
  WriteKey(ClassKey() + "\\VersionIndependentProgID", QV_COM_PROGID, ok);
  WriteKey(ClassKey() + "\\LocalServer32", quoted.c_str(), ok);
  return ok;
}

int RegisterAutomationObjects(HWND frame) {
  if (Registered) return 1;
  Registered = 1;
  MainWindow = frame;
  if (IsAutomationOff()) return 1;
  HRESULT result = CoRegisterClassObject(CLSID_TellarcApplication, static_cast<IClassFactory*>(&Factory),
                                         CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &ClassCookie);
  if (FAILED(result)) {
    ClassCookie = 0;
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Could not register the automation class object: 0x%08lX",
                             (unsigned long)result);
    return 0;
  }
  return 1;
}

void DetachMainAutomationObjects(TAutomationEvents& events) {
  if (IsAutomationOff()) return;
  events.DropMainSinks();
  MainWindow = nullptr;
}

// The wait is kept while the class object is registered, also after the
// frame has gone: clients may still hold objects then.
void ShutdownComServer(int abnormal) {
  DWORD start = GetTickCount();
  ComShutdownWaited = 0;
  if (Registered) {
    MainWindow = nullptr;
    Registered = 0;
    ComCloseWhenUnlocked = 1;
    if (!abnormal && ComLockCount() > 0) {
      // Clients are served in this loop; the last unlock or the timer ends it.
      WaitTimer = SetTimer(nullptr, 0, 5000, WaitOver);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      if (WaitTimer) KillTimer(nullptr, WaitTimer);
      WaitTimer = 0;
      ComShutdownWaited = GetTickCount() - start;
    }
    if (ClassCookie) CoRevokeClassObject(ClassCookie);
    ClassCookie = 0;
  }
  UninitComServer();
}
