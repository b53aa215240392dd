// The local automation server in-process: the class object serves the main
// class, the end waits for a client's object at most 5000 ms and not at all
// without one, and registration writes and removes the server's keys.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <functional>
#include <string>

#include "comserver.h"
#include "install.h"
#include "pxtest_dir.h"
#include "qvauto.h"
#include "registrar.h"
#include "regutil.h"

namespace {

std::string Value(const std::string& key) {
  char text[1024];
  if (!RegReadValue(HKEY_CURRENT_USER, key.c_str(), nullptr, text, sizeof text)) return "(absent)";
  return text;
}

std::string ProgramPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// A stray quit or close from the last unlock must not reach the next test.
void Drain() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {}
}

class ComServer : public ::testing::Test {
 protected:
  ComServer() : lock("tellarc-app-registry") {}
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    ResetInstallSettings();
    ASSERT_TRUE(InitComServer(GetModuleHandleA(nullptr)));
  }
  void TearDown() override {
    if (object) object->Release();
    object = nullptr;
    ShutdownComServer(1);
    Drain();
    ComCloseWhenUnlocked = 0;
  }
  // A client's object of the main class, made through COM.
  void Hold() {
    ASSERT_TRUE(RegisterAutomationObjects(nullptr));
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TellarcApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                     (void**)&object));
    ASSERT_EQ(1, ComLockCount());
  }
  // Time of one ShutdownComServer in ms.
  DWORD TimedShutdown(int abnormal) {
    DWORD start = GetTickCount();
    ShutdownComServer(abnormal);
    return GetTickCount() - start;
  }
  TTestLock lock;
  IUnknown* object = nullptr;
};

TEST_F(ComServer, NoWaitWithoutClients) {
  ASSERT_TRUE(RegisterAutomationObjects(nullptr));
  EXPECT_EQ(0, ComLockCount());
  ShutdownComServer(0);
  EXPECT_EQ(0u, ComShutdownWaited);
}

// A timer of twice the server's wait, set as the end starts: it comes only
// after the wait's own, however slow the machine.
int TwiceFired = 0;
VOID CALLBACK MarkTwice(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  TwiceFired = 1;
}

TEST_F(ComServer, HeldObjectDelaysTheEndByAtMost5000ms) {
  Hold();
  TwiceFired = 0;
  UINT_PTR twice = SetTimer(nullptr, 0, 10000, MarkTwice);
  ASSERT_NE(0u, twice);
  TimedShutdown(0);
  KillTimer(nullptr, twice);
  // Timers may fire late under a slow machine, never early.
  EXPECT_GE(ComShutdownWaited + 20, 5000u);
  EXPECT_EQ(0, TwiceFired) << "the end waited past its 5000 ms: " << ComShutdownWaited << " ms";
  EXPECT_EQ(1, ComLockCount());
}

VOID CALLBACK LetGo(HWND, UINT, UINT_PTR id, DWORD);
IUnknown* Released = nullptr;
VOID CALLBACK LetGo(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (Released) Released->Release();
  Released = nullptr;
}

TEST_F(ComServer, ReleaseDuringTheWaitEndsIt) {
  Hold();
  // The client lets go while the end waits: the last unlock ends the wait.
  Released = object;
  object = nullptr;
  SetTimer(nullptr, 0, 200, LetGo);
  ShutdownComServer(0);
  EXPECT_EQ(nullptr, Released);
  EXPECT_EQ(0, ComLockCount());
  EXPECT_LT(ComShutdownWaited, 4900u);
}

TEST_F(ComServer, NoWaitAfterAnException) {
  Hold();
  ShutdownComServer(1);
  EXPECT_EQ(0u, ComShutdownWaited);
}

TEST_F(ComServer, LastUnlockClosesTheFrameOfAnAutomationStart) {
  HWND frame = CreateWindowA("STATIC", "frame", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(frame);
  ASSERT_TRUE(RegisterAutomationObjects(frame));
  ComCloseWhenUnlocked = 1;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TellarcApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   (void**)&object));
  object->Release();
  object = nullptr;
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  // Without the flag the program stays open.
  ComCloseWhenUnlocked = 0;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TellarcApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                   (void**)&object));
  object->Release();
  object = nullptr;
  EXPECT_FALSE(PeekMessageA(&msg, frame, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  DestroyWindow(frame);
}

TEST_F(ComServer, AggregationIsRefused) {
  ASSERT_TRUE(RegisterAutomationObjects(nullptr));
  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(CLSID_TellarcApplication, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                   (void**)&factory));
  IUnknown* inner = nullptr;
  EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance((IUnknown*)factory, IID_IUnknown, (void**)&inner));
  factory->Release();
}

TEST_F(ComServer, RegistrationWritesAndRemovesTheServerKeys) {
  const std::string classes = "Software\\Classes\\";
  const std::string clsid = classes + "CLSID\\" + QV_COM_CLSID_TEXT;
  ASSERT_TRUE(RegisterComServer(1));
  EXPECT_EQ("\"" + ProgramPath() + "\"", Value(clsid + "\\LocalServer32"));
  EXPECT_EQ("Tellarc Main class", Value(clsid));
  EXPECT_EQ("Norvalis.Tellarc.1", Value(clsid + "\\ProgID"));
  EXPECT_EQ("Norvalis.Tellarc", Value(clsid + "\\VersionIndependentProgID"));
  EXPECT_EQ(QV_COM_CLSID_TEXT, Value(classes + "Norvalis.Tellarc\\CLSID"));
  EXPECT_EQ("Norvalis.Tellarc.1", Value(classes + "Norvalis.Tellarc\\CurVer"));
  EXPECT_EQ(QV_COM_CLSID_TEXT, Value(classes + "Norvalis.Tellarc.1\\CLSID"));
  // The type library comes from the program's own resource.
  ITypeLib* library = nullptr;
  ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_TELLARCLib, 1, 0, 1033, &library));
  BSTR help = nullptr;
  EXPECT_EQ(S_OK, library->GetDocumentation(-1, nullptr, &help, nullptr, nullptr));
  EXPECT_STREQ(L"Tellarc 1.0 Type Library", help);
  SysFreeString(help);
  EXPECT_EQ(4u, library->GetTypeInfoCount());
  library->Release();
  // A stale value below the class key goes with a new registration.
  RegWriteValue(HKEY_CURRENT_USER, (clsid + "\\InprocServer32").c_str(), nullptr, "stale.dll", REG_SZ);
  ASSERT_TRUE(RegisterComServer(1));
  EXPECT_EQ("(absent)", Value(clsid + "\\InprocServer32"));

  ASSERT_TRUE(RegisterComServer(0));
  EXPECT_EQ("(absent)", Value(clsid + "\\LocalServer32"));
  EXPECT_EQ("(absent)", Value(classes + "Norvalis.Tellarc\\CLSID"));
  EXPECT_EQ("(absent)", Value(classes + "Norvalis.Tellarc.1\\CLSID"));
  EXPECT_EQ("(absent)", Value(clsid));
  HKEY key;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (classes + "CLSID").c_str(), 0, KEY_READ, &key));
  RegCloseKey(key);
  EXPECT_EQ(S_OK, LoadRegTypeLib(LIBID_TELLARCLib, 1, 0, 1033, &library)) << "the type library stays";
  if (library) library->Release();
}

// A start registers the server only when the registry does not hold this
// program's registration: a key or text missing or changed, a stray entry in
// the class key, the type library of another file, or a program file written
// since it was registered.
TEST_F(ComServer, StartRegistersWhatIsMissingOrDiffers) {
  const std::string classes = "Software\\Classes\\";
  const std::string clsid = classes + "CLSID\\" + QV_COM_CLSID_TEXT;
  const std::string typelib = "TypeLib\\{417DAD91-DCFA-11D2-836D-0008C7826433}\\1.0\\409\\win32";
  const std::string program = ProgramPath();
  auto deleteKey = [](HKEY root, const std::string& key) { return [root, key] { SHDeleteKeyA(root, key.c_str()); }; };
  auto write = [](HKEY root, const std::string& key, const char* text) {
    return [root, key, text] { RegWriteValue(root, key.c_str(), nullptr, text, REG_SZ); };
  };
  // The program file written after the registration.
  auto touch = [program] {
    HANDLE file = CreateFileA(program.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER later;
    later.LowPart = now.dwLowDateTime;
    later.HighPart = now.dwHighDateTime;
    later.QuadPart += 10000000ull * 3600;  // an hour on
    now.dwLowDateTime = later.LowPart;
    now.dwHighDateTime = later.HighPart;
    EXPECT_TRUE(file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &now));
    CloseHandle(file);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    int registrations;
  } cases[] = {
      {"in place", [] {}, 0},
      {"no note of the registration", deleteKey(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Automation"), 1},
      {"no class key", deleteKey(HKEY_CURRENT_USER, clsid), 1},
      {"no version key", deleteKey(HKEY_CURRENT_USER, classes + "Norvalis.Tellarc.1"), 1},
      {"another server", write(HKEY_CURRENT_USER, clsid + "\\LocalServer32", "\"C:\\other.exe\""), 1},
      {"another class name", write(HKEY_CURRENT_USER, clsid, "Other class"), 1},
      {"another current version", write(HKEY_CURRENT_USER, classes + "Norvalis.Tellarc\\CurVer", "Norvalis.Tellarc.2"), 1},
      {"a stray key in the class key", write(HKEY_CURRENT_USER, clsid + "\\InprocServer32", "stale.dll"), 1},
      {"no type library", deleteKey(HKEY_CLASSES_ROOT, "TypeLib\\{417DAD91-DCFA-11D2-836D-0008C7826433}"), 1},
      {"the type library of another file", write(HKEY_CLASSES_ROOT, typelib, "C:\\other.exe"), 1},
      {"a newer program file", touch, 1},
  };
  FILETIME created, accessed, written;
  HANDLE file = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  ASSERT_TRUE(GetFileTime(file, &created, &accessed, &written));
  CloseHandle(file);
  auto restore = [&] {
    HANDLE file = CreateFileA(program.c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(RegisterComServer(1)) << c.what;
    c.change();
    ComRegistrations = 0;
    EXPECT_TRUE(EnsureComServerRegistered()) << c.what;
    EXPECT_EQ(c.registrations, ComRegistrations) << c.what;
    EXPECT_EQ("\"" + program + "\"", Value(clsid + "\\LocalServer32")) << c.what;
    EXPECT_EQ("(absent)", Value(clsid + "\\InprocServer32")) << c.what;
    ITypeLib* library = nullptr;
    EXPECT_EQ(S_OK, LoadRegTypeLib(LIBID_TELLARCLib, 1, 0, 1033, &library)) << c.what;
    if (library) library->Release();
    // What a start found in place stays as it was.
    ComRegistrations = 0;
    EXPECT_TRUE(EnsureComServerRegistered()) << c.what;
    EXPECT_EQ(0, ComRegistrations) << c.what;
    restore();
  }
}

// The registry script's reader: texts with replacements, NoRemove keys kept
// on removal, ForceRemove keys replaced, and scripts it cannot read refused.
TEST_F(ComServer, RegistryScriptsAddAndRemoveTheirKeys) {
  const std::string script =
      "HKCR\n{\n  ScriptTest.One = s 'It''s %WHO%'\n  {\n    Inner = s 'x'\n  }\n"
      "  NoRemove ScriptTestKept\n  {\n    ForceRemove {00000000-1111-2222-3333-444444444444} = s 'id'\n  }\n}\n";
  const std::string classes = "Software\\Classes\\";
  RegWriteValue(HKEY_CURRENT_USER, (classes + "ScriptTestKept\\{00000000-1111-2222-3333-444444444444}\\Old").c_str(),
                nullptr, "stale", REG_SZ);
  ASSERT_TRUE(RunRegistryScript(script, 1, {{"WHO", "me"}}));
  EXPECT_EQ("It's me", Value(classes + "ScriptTest.One"));
  EXPECT_EQ("x", Value(classes + "ScriptTest.One\\Inner"));
  EXPECT_EQ("id", Value(classes + "ScriptTestKept\\{00000000-1111-2222-3333-444444444444}"));
  EXPECT_EQ("(absent)", Value(classes + "ScriptTestKept\\{00000000-1111-2222-3333-444444444444}\\Old"));
  ASSERT_TRUE(RunRegistryScript(script, 0, {}));
  EXPECT_EQ("(absent)", Value(classes + "ScriptTest.One"));
  EXPECT_EQ("(absent)", Value(classes + "ScriptTestKept\\{00000000-1111-2222-3333-444444444444}"));
  HKEY key;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, (classes + "ScriptTestKept").c_str(), 0, KEY_READ, &key));
  RegCloseKey(key);
  for (const char* bad : {"", "HKLM { A = s 'x' }", "HKCR { A = s 'unended }", "HKCR { A = d 5 }", "HKCR { A {"})
    EXPECT_FALSE(RunRegistryScript(bad, 1, {})) << bad;
}

}  // namespace
