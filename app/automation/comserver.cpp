// Local automation server in plain COM (no class library for it here).
#include "comserver.h"

#include <shlwapi.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "automationevents.h"
#include "comfactory.h"
#include "install.h"
#include "propaccess.h"
#include "pxtrace.h"
#include "qvobjects.h"
#include "registrar.h"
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

const int kRegistryScript = 3584;

class TAppFactory : public TStaticClassFactory {
 public:
  HRESULT NewObject(REFIID iid, void** out) override {
    TQvMain* object = new TQvMain(TQvServer::Current());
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

namespace {

const wchar_t kTypeLibKey[] = L"TypeLib\\{417DAD91-DCFA-11D2-836D-0008C7826433}\\1.0\\";

TRegistryReplacements ScriptReplacements(const char* program) {
  return {{"MODULE", std::string("\"") + program + "\""}};
}

// The type library's file as registered below its key.
std::wstring TypeLibPath(const wchar_t* below) {
  wchar_t text[MAX_PATH + 1] = L"";
  DWORD type = 0, size = sizeof text - sizeof(wchar_t);
  if (RegGetValueW(HKEY_CLASSES_ROOT, (std::wstring(kTypeLibKey) + below).c_str(), nullptr, RRF_RT_REG_SZ, &type,
                   text, &size))
    return std::wstring();
  return text;
}

// The program file a registration was made from: its path and when it was
// written. The registry keeps no time of a value written again unchanged,
// so the registration notes it.
const char kRegisteredKey[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Automation";
const char kRegisteredValue[] = "Registered";

std::string ProgramStamp(const char* program) {
  WIN32_FILE_ATTRIBUTE_DATA file;
  if (!GetFileAttributesExA(program, GetFileExInfoStandard, &file)) return std::string();
  char time[24];
  snprintf(time, sizeof time, "|%08lX%08lX", (unsigned long)file.ftLastWriteTime.dwHighDateTime,
           (unsigned long)file.ftLastWriteTime.dwLowDateTime);
  return program + std::string(time);
}

int ComServerInPlace() {
  char program[MAX_PATH];
  wchar_t wide[MAX_PATH];
  if (!GetModuleFileNameA(nullptr, program, sizeof program) || !GetModuleFileNameW(nullptr, wide, MAX_PATH)) return 0;
  char noted[MAX_PATH + 32] = "";
  const std::string stamp = ProgramStamp(program);
  if (stamp.empty() || !RegReadValue(HKEY_CURRENT_USER, kRegisteredKey, kRegisteredValue, noted, sizeof noted) ||
      stamp != noted)
    return 0;
  const std::string script = RegistryScriptResource(GetModuleHandleA(nullptr), kRegistryScript);
  return !script.empty() && RegistryScriptInPlace(script, ScriptReplacements(program)) &&
         !lstrcmpiW(TypeLibPath(L"0\\win32").c_str(), wide) && !lstrcmpiW(TypeLibPath(L"409\\win32").c_str(), wide);
}

}  // namespace

int EnsureComServerRegistered() {
  if (IsAutomationOff()) return 0;
  return ComServerInPlace() || RegisterComServer(1);
}

// The server's keys come from its registry script (resource 3584) under the
// current user's classes; the type library is registered from the program
// itself and stays registered when the server is removed.
int RegisterComServer(int doRegister) {
  if (IsAutomationOff()) return 0;
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, sizeof program);
  const std::string script = RegistryScriptResource(GetModuleHandleA(nullptr), kRegistryScript);
  const TRegistryReplacements replacements = ScriptReplacements(program);
  if (!doRegister) {
    ++ComUnregistrations;
    RegDeleteKeyA(HKEY_CURRENT_USER, kRegisteredKey);
    return RunRegistryScript(script, 0, replacements);
  }
  ++ComRegistrations;
  int ok = RunRegistryScript(script, 1, replacements);
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, program, -1, wide, MAX_PATH);
  ITypeLib* library = nullptr;
  if (SUCCEEDED(LoadTypeLibEx(wide, REGKIND_NONE, &library))) {
    if (FAILED(RegisterTypeLib(library, wide, nullptr))) ok = 0;
    library->Release();
    // The library's locale is 1033 and it is registered under it; Wine's
    // marshaler looks for the file under the neutral locale only.
    RegSetValueW(HKEY_CLASSES_ROOT, L"TypeLib\\{417DAD91-DCFA-11D2-836D-0008C7826433}\\1.0\\0\\win32", REG_SZ, wide,
                 (DWORD)(wcslen(wide) * sizeof(wchar_t)));
  } else {
    ok = 0;
  }
  if (ok) RegWriteValue(HKEY_CURRENT_USER, kRegisteredKey, kRegisteredValue, ProgramStamp(program).c_str(), REG_SZ);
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
