// Shared parts of the gateway target tests: the driver loaded fresh for
// each test (its module state and the session library binding start anew),
// fake hosts that never show a dialog, the settings in the registry and the
// settings file, and the session library stand-in's password store.
#pragma once

#include <windows.h>
#include <shlwapi.h>
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brevo.h"
#include "cfgvault.h"
#include "pxtest_dir.h"
#include "regutil.h"
#include "trghost.h"

// The channel properties of the gateway target, as the hosts know them.
static const GUID kTargetKey = {0x0D00B389, 0xBFD4, 0x4893, {0xBA, 0x2C, 0x34, 0x63, 0x46, 0xAD, 0x82, 0x10}};
static const GUID kPrtcompAvailable = {0xE43328E6, 0x7BF6, 0x411E, {0xBA, 0x67, 0xF0, 0xE2, 0x82, 0x66, 0xE4, 0xAD}};
static const GUID kPrtcompOn = {0xFB9FA2C5, 0xD9FE, 0x47B7, {0xAE, 0x40, 0x8E, 0xDB, 0x93, 0xB0, 0x8A, 0xF7}};
static const GUID kExpertAvailable = {0xE9ABE54F, 0x1783, 0x4A1E, {0xBA, 0x92, 0x38, 0x27, 0xAE, 0x18, 0x7E, 0x3E}};
static const GUID kExpertOn = {0xFB61940C, 0x724D, 0x4E7D, {0x9B, 0x1E, 0x66, 0x19, 0x2C, 0x24, 0x14, 0x6F}};
static const GUID kExhdrAvailable = {0x24EA6068, 0xA90A, 0x462F, {0x9B, 0xF6, 0x91, 0x31, 0x9E, 0x61, 0x80, 0x9B}};
static const GUID kExhdrOn = {0xF8A1FA3F, 0x55C8, 0x426B, {0xB2, 0x48, 0x10, 0xE1, 0x4E, 0x3F, 0x36, 0x62}};

static const char kPontusKey[] = "Software\\Norvalis\\Orvel Kit\\Target\\Pontus";
static const char kNameServiceKey[] = "Software\\Norvalis\\Orvel Kit\\NameService";

inline std::string Dword(DWORD value) { return std::string((const char*)&value, sizeof value); }

inline DWORD DwordOf(const std::string& bytes) {
  DWORD value = 0xFFFFFFFF;
  if (bytes.size() == sizeof value) memcpy(&value, bytes.data(), sizeof value);
  return value;
}

inline std::string WindowsUser() {
  char user[260] = "";
  DWORD size = sizeof user;
  if (!GetUserNameA(user, &size)) user[0] = 0;
  return user;
}

// The stand-in's password of a user under a tag.
inline void StorePassword(const std::string& tag, const std::string& user, const std::string& password) {
  std::string key = std::string(BREVO_PASSWORD_KEY) + "\\" + tag;
  RegWriteValue(HKEY_CURRENT_USER, key.c_str(), user.c_str(), password.c_str(), REG_SZ);
}

inline void SetText(const char* key, const char* name, const std::string& text) {
  RegWriteValue(HKEY_CURRENT_USER, key, name, text.c_str(), REG_SZ);
}

inline void SetNumber(const char* key, const char* name, DWORD value) {
  RegWriteValue(HKEY_CURRENT_USER, key, name, std::to_string(value).c_str(), REG_DWORD);
}

// The settings file beside this test program.
inline std::string SettingsFile() {
  char path[MAX_PATH];
  GetModuleFileNameA(0, path, sizeof path);
  std::string file = path;
  return file.substr(0, file.rfind('.')) + ".ini";
}

inline std::string TraceFile() {
  std::string file = SettingsFile();
  return file.substr(0, file.rfind('.')) + ".log";
}

inline void WriteSettingsFile(const std::string& text) {
  FILE* file = fopen(SettingsFile().c_str(), "wb");
  if (!file) return;
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
}

// What the session library stand-in in this process was told and asked.
inline BrevoStandInLog StandInLog() {
  BrevoStandInLog log;
  memset(&log, 0, sizeof log);
  HMODULE module = GetModuleHandleA("brevo.dll");
  BREVOSTANDINGETLOG get = module ? (BREVOSTANDINGETLOG)(void*)GetProcAddress(module, "BrevoStandInGetLog") : 0;
  if (get) get(&log);
  return log;
}

// A fake host that never lets the target show a dialog, with the element's
// directory data.
inline std::unique_ptr<TFakeHost> MakeHost(const std::string& plugins = "pontusInternalName=EXCH01",
                                           DWORD size = TARGET_INIT_SIZE_MAIN, DWORD portState = PORT_RELEASED) {
  std::unique_ptr<TFakeHost> host(new TFakeHost(0, size, portState));
  host->record.hostFlags = TRG_HOST_NODIALOG;
  if (!plugins.empty()) host->SetPropValue(GUID_NC_PLUGINS, 0, std::string(plugins.c_str(), plugins.size() + 1));
  return host;
}

// One received chunk and what comes of it.
struct Step {
  std::string incoming;  // empty: nothing arrives
  std::string passed;    // what the host gets
  std::string answered;  // what the target writes
  DWORD portState;
};

// Every test holds the settings of all gateway target tests (registry and
// session library store) and starts from none; the driver is loaded when
// first used, after the test has made its settings.
class MarlixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lock.Held());
    ClearSettings();
  }
  void TearDown() override {
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
      if (*it && driver) driver->done(*it, 0);
    targets.clear();
    driver.reset();
    ClearSettings();
    DeleteFileA(SettingsFile().c_str());
    DeleteFileA(TraceFile().c_str());
  }
  static void ClearSettings() {
    SHDeleteKeyA(HKEY_CURRENT_USER, kPontusKey);
    SHDeleteKeyA(HKEY_CURRENT_USER, kNameServiceKey);
    SHDeleteKeyA(HKEY_CURRENT_USER, BREVO_PASSWORD_KEY);
  }
  TDriver& Driver() {
    if (!driver) driver.reset(new TDriver("tgtmarlix.trg"));
    return *driver;
  }
  // A target of the host, destroyed at the end of the test.
  void* Create(TFakeHost& host) {
    void* target = Driver().init(host.Channel(), &host.record);
    if (target) targets.push_back(target);
    return target;
  }
  void Destroy(void* target) {
    for (auto& kept : targets)
      if (kept == target) kept = 0;
    driver->done(target, 0);
  }
  // Reads once through the target.
  std::string ReadOnce(void* target, int size = 256) {
    std::vector<char> buffer((size_t)(size > 0 ? size : 1));
    int got = Driver().read(target, buffer.data(), size);
    return got > 0 ? std::string(buffer.data(), (size_t)got) : std::string();
  }

  // A first target whose credentials come from the session library.
  void* FirstWithPassword(TFakeHost& host, const std::string& password = "pw1") {
    StorePassword("CORVIDAREA", WindowsUser(), password);
    return Create(host);
  }
  void Run(void* target, TFakeHost& host, const std::vector<Step>& steps, const char* name) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      host.written.clear();
      if (!step.incoming.empty()) host.incoming.push_back(step.incoming);
      EXPECT_EQ(step.passed, ReadOnce(target)) << name << ", step " << i;
      EXPECT_EQ(step.answered, host.written) << name << ", step " << i;
      EXPECT_EQ(step.portState, host.record.portState) << name << ", step " << i;
    }
  }
  // The whole dialogue of a new login with exchange-header support.
  static std::vector<Step> NewLogin(const std::string& user, const std::string& password,
                                    const std::string& element = "EXCH01") {
    return {
        {"", "", "", PORT_CONNECTING},
        {"\r\nUserid:", "\r\n", user + "\r", PORT_CONNECTING},
        {user + "\r\nPassword:", "", password + "\r", PORT_CONNECTING},
        {"\r\nNE:", "", element + "\r", PORT_CONNECTING},
        {element + "\r\nCONNECTED\r\n<", "", "\r", PORT_CONNECTING},
        {"\r\n<", "\n<", "", PORT_CONNECTED},
    };
  }

  TTestLock lock{"pxtest-marlix-settings"};
  std::unique_ptr<TDriver> driver;
  std::vector<void*> targets;
};

// A hidden window that keeps the commands posted to it.
class TCommandWindow {
 public:
  TCommandWindow() {
    WNDCLASSA cls;
    memset(&cls, 0, sizeof cls);
    cls.lpfnWndProc = Proc;
    cls.hInstance = GetModuleHandleA(0);
    cls.lpszClassName = "MarlixTestHost";
    RegisterClassA(&cls);
    window = CreateWindowExA(0, "MarlixTestHost", "", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, GetModuleHandleA(0), this);
  }
  ~TCommandWindow() {
    if (window) DestroyWindow(window);
  }
  operator HWND() const { return window; }
  std::vector<WPARAM> commands;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA*)lParam)->lpCreateParams);
      return TRUE;
    }
    TCommandWindow* self = (TCommandWindow*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (self && message == WM_COMMAND) {
      self->commands.push_back(wParam);
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
  HWND window = 0;
};
