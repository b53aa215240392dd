// The real program as a local automation server: registered by its switch,
// started by COM for a client ("Embedding"), hidden, and closed when its
// last client lets go.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "comcreate.h"
#include "comserver.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "qvauto.h"
#include "regset.h"
#include "regutil.h"
#include "startup.h"

namespace {

const char kClassKey[] = "Software\\Classes\\CLSID\\{417DAD90-DCFA-11D2-836D-0008C7826433}";
const char kRootClassKey[] = "CLSID\\{417DAD90-DCFA-11D2-836D-0008C7826433}";
// Wine starts programs slowly in an emulated machine.
const DWORD kDeadline = 600000;

void Clean() {
  SHDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\Norvalis\\Tellarc");
  SHDeleteKeyA(HKEY_CURRENT_USER, kClassKey);
  SHDeleteKeyA(HKEY_CLASSES_ROOT, kRootClassKey);
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Classes\\Norvalis.Tellarc");
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Classes\\Norvalis.Tellarc.1");
}

// The hidden frame of a program other than this one.
HWND ServerFrame(DWORD* process) {
  HWND frame = nullptr;
  while ((frame = FindWindowExA(nullptr, frame, QV_FRAME_CLASS, nullptr)) != nullptr) {
    GetWindowThreadProcessId(frame, process);
    if (*process != GetCurrentProcessId()) return frame;
  }
  return nullptr;
}

class Embedding : public ::testing::Test {
 protected:
  Embedding() : lock("tellarc-app-registry") {}
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    Clean();
    RegWriteValue(HKEY_CURRENT_USER, (std::string(QV_PRODUCT_KEY) + "\\MultipleInstances").c_str(), nullptr, "1",
                  REG_SZ);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  }
  void TearDown() override {
    CoUninitialize();
    Clean();
  }
  TTestLock lock;
};

TEST_F(Embedding, TheProgramStartedForAClientEndsWithItsLastClient) {
  {
    TProgramProcess registering("tellarc.exe", "/RegServer", kDeadline);
    ASSERT_EQ(0u, registering.Wait());
  }
  // Windows merges the current user's classes into the classes root;
  // Wine's root holds the machine's only, so the test puts the server's
  // key there as Windows would show it.
  char server[MAX_PATH * 2] = "";
  ASSERT_TRUE(RegReadValue(HKEY_CURRENT_USER, (std::string(kClassKey) + "\\LocalServer32").c_str(), nullptr, server,
                           sizeof server));
  ASSERT_TRUE(RegWriteValue(HKEY_CLASSES_ROOT, (std::string(kRootClassKey) + "\\LocalServer32").c_str(), nullptr,
                            server, REG_SZ));
  IQvMain* main = nullptr;
  ASSERT_EQ(S_OK, CreateLocalObject(CLSID_TellarcApplication, IID_IQvMain, (void**)&main));
  ASSERT_TRUE(main);
  int version = 0;
  EXPECT_EQ(S_OK, main->GetVersion(&version));
  EXPECT_EQ(1824, version);
  DWORD id = 0;
  HWND frame = ServerFrame(&id);
  ASSERT_TRUE(frame != nullptr) << "the program COM started";
  EXPECT_FALSE(IsWindowVisible(frame)) << "a start for a client stays hidden";
  EXPECT_EQ((HRESULT)0x8007000D, main->KeepOpen()) << "hidden: it cannot be kept open";
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, id);
  ASSERT_TRUE(process != nullptr);

  // A second object of the same client keeps it open while it is held.
  IQvMain* second = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_TellarcApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IQvMain,
                                   (void**)&second));
  main->Release();
  EXPECT_EQ((DWORD)WAIT_TIMEOUT, WaitForSingleObject(process, 2000)) << "one object is still held";
  EXPECT_EQ(S_OK, second->GetVersion(&version));
  second->Release();
  ASSERT_EQ((DWORD)WAIT_OBJECT_0, WaitForSingleObject(process, kDeadline)) << "it closes with its last client";
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(0u, code);
  CloseHandle(process);

  TProgramProcess unregistering("tellarc.exe", "-unregserver", kDeadline);
  EXPECT_EQ(0u, unregistering.Wait());
}

}  // namespace
