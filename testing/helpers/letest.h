// Helpers of the login engine tests: channels made from channel files with
// login properties, a window that records the login and protocol events,
// script texts, and a watcher that answers the engine's message boxes.
#pragma once

#include <windows.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cfgvault.h"
#include "gatekeep.h"
#include "pxprop.h"
#include "pxtest_answer.h"
#include "pxtest_chanprop.h"
#include "pxtest_dir.h"

// One stored property of a test channel.
struct TProp {
  GUID guid;
  unsigned index;
  std::string data;
};

inline TProp TextProperty(const GUID& guid, unsigned index, const std::string& text) {
  return TProp{guid, index, std::string(text.c_str(), text.size() + 1)};
}

inline LoginSettings Settings(bool login, bool logout, bool echo = false, bool showLogin = false,
                              bool showLogout = false) {
  LoginSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.size = sizeof settings;
  settings.access = LE_ACCESS_ALL;
  settings.loginEnabled = login;
  settings.loginShowProgress = showLogin;
  settings.loginEcho = echo;
  settings.logoutEnabled = logout;
  settings.logoutShowProgress = showLogout;
  return settings;
}

inline TProp SettingsProperty(const LoginSettings& settings, unsigned index = LE_INDEX_HOST) {
  return TProp{GUID_LE_LOGIN_SETTINGS, index, std::string((const char*)&settings, sizeof settings)};
}

inline std::string ComplementOf(std::string text) {
  for (char& c : text) c = (char)~(unsigned char)c;
  return text;
}

// A script text: the lines, and the numbers of the hidden responses, which
// are stored complemented.
inline std::string ScriptText(const std::vector<std::pair<std::string, std::string>>& lines,
                              const std::vector<int>& hidden = {}) {
  std::string text;
  for (size_t i = 0; i < hidden.size(); ++i) text += (i ? "," : "") + std::to_string(hidden[i]);
  if (!text.empty()) text += "\r\n";
  text += "Prompt:\r\n";
  for (const auto& line : lines) text += line.first + "\r\n";
  text += "Response:\r\n";
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string response = lines[n].second;
    for (int h : hidden)
      if (h == (int)n)
        for (char& c : response) c = (char)~(unsigned char)c;
    text += response + "\r\n";
  }
  return text;
}

// A channel selected from a channel file of its own, naming a protocol driver.
class TLeChannel {
 public:
  TLeChannel(const char* driver, const std::vector<TProp>& props, const char* name = "lechannel") {
    folder = NewTestFolder("le");
    path = folder + "\\" + name + ".chn";
    TPropList list("CHN", 256);
    list.Set(&GUID_NC_NAME, 0, name, (unsigned)strlen(name) + 1);
    list.Set(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str(), (unsigned)path.size() + 1);
    NCDRIVERSEL record;
    memset(&record, 0, sizeof record);
    lstrcpynA(record.DriverFile, driver, sizeof record.DriverFile);
    list.Set(&GUID_NC_PROTOCOL, 0, &record, sizeof record);
    for (const TProp& prop : props) list.Set(&prop.guid, prop.index, prop.data.data(), (unsigned)prop.data.size());
    if (!list.Write(path.c_str(), 0)) return;
    std::string identifier = path;
    channel = NCSelectChannelDirectly(&identifier[0], NCSEL_NORESERVE);
  }
  ~TLeChannel() {
    if (!channel) return;
    CAShutdown(channel);
    NCDeselectChannel(channel);
  }
  HCHANNEL Handle() const { return channel; }
  operator HCHANNEL() const { return channel; }
  const std::string& Folder() const { return folder; }

 private:
  TLeChannel(const TLeChannel&) = delete;
  TLeChannel& operator=(const TLeChannel&) = delete;
  std::string folder, path;
  HCHANNEL channel = 0;
};

// A window that records login events (sent) and protocol events (posted).
class TEventLog {
 public:
  TEventLog() {
    WNDCLASSA cls;
    memset(&cls, 0, sizeof cls);
    cls.lpfnWndProc = Proc;
    cls.hInstance = GetModuleHandleA(0);
    cls.lpszClassName = "LeTestEvents";
    RegisterClassA(&cls);
    window = CreateWindowExA(0, "LeTestEvents", "", 0, 0, 0, 0, 0, HWND_MESSAGE, 0, GetModuleHandleA(0), this);
  }
  ~TEventLog() {
    if (window) DestroyWindow(window);
  }
  operator HWND() const { return window; }

  // Login event codes in order; posted ones are marked by adding 100.
  std::vector<int> Login() const { return login; }
  std::vector<LPARAM> Progress() const { return progress; }
  std::vector<int> Protocol() const { return protocol; }
  bool Has(int code) const {
    for (int c : login)
      if (c == code) return true;
    return false;
  }
  void Clear() {
    login.clear();
    progress.clear();
    protocol.clear();
  }
  std::string Text() const {
    std::string text;
    for (int c : login) text += (text.empty() ? "" : ",") + std::to_string(c);
    return text;
  }
  // What the window answers to LOGIN_START.
  LRESULT startAnswer = 0;
  // Called for every login event, for tests that act in the middle.
  void (*onEvent)(int code, void* user) = 0;
  void* user = 0;

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTA*)lParam)->lpCreateParams);
      return TRUE;
    }
    TEventLog* self = (TEventLog*)GetWindowLongPtrA(window, GWLP_USERDATA);
    if (self && message == WM_LOGIN_EVENT) {
      bool posted = self->posting;
      self->posting = false;
      self->login.push_back((int)wParam + (posted ? 100 : 0));
      if (wParam == LOGIN_PROGRESS || wParam == LOGOUT_PROGRESS) self->progress.push_back(lParam);
      if (self->onEvent) self->onEvent((int)wParam, self->user);
      return wParam == LOGIN_START ? self->startAnswer : 0;
    }
    if (self && message == WM_USER + 5) {
      self->protocol.push_back((int)wParam);
      return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

 public:
  bool posting = false;  // set by Pump while it dispatches posted messages

 private:
  HWND window = 0;
  std::vector<int> login;
  std::vector<LPARAM> progress;
  std::vector<int> protocol;
};

// Dispatches every message of the thread for a while (the driver's hidden
// window, the engine's dialog and its timers live here).
inline void Pump(TEventLog& events, DWORD milliseconds) {
  DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      events.posting = msg.hwnd == (HWND)events;
      DispatchMessageA(&msg);
      events.posting = false;
    }
    MsgWaitForMultipleObjects(0, 0, FALSE, 20, QS_ALLINPUT);
  } while (GetTickCount() - start < milliseconds);
}

// Answers the engine's message boxes (caption "Automated Login") and keeps
// their texts: a modal box never closes by itself here.
class TBoxWatcher : public DialogAnswerer {
 public:
  TBoxWatcher() : DialogAnswerer({}, IDOK, "Automated Login") {}
};

inline BOOL CALLBACK FindConnectDialogIn(HWND window, LPARAM data) {
  char cls[64];
  GetClassNameA(window, cls, sizeof cls);
  if (strcmp(cls, "#32770") == 0 && GetDlgItem(window, 1111)) {
    *(HWND*)data = window;
    return FALSE;
  }
  return TRUE;
}

// The engine's progress dialog on this thread, or null.
inline HWND FindConnectDialog() {
  HWND found = 0;
  EnumThreadWindows(GetCurrentThreadId(), FindConnectDialogIn, (LPARAM)&found);
  return found;
}

// Reads as the terminal does until the login ends; returns what the caller
// was given. `each` runs between reads.
inline std::string RunLogin(HCHANNEL channel, TEventLog& events, DWORD timeout = 60000,
                            const std::function<void()>& each = {}) {
  std::string text;
  DWORD start = GetTickCount();
  while (!events.Has(LOGIN_STOP) && GetTickCount() - start < timeout) {
    char chunk[79];
    int got = CARead(channel, chunk, sizeof chunk);
    if (got > 0) text.append(chunk, got);
    if (each) each();
    Pump(events, 20);
  }
  return text;
}

// Answers the progress dialog's question as an operator would: the plain
// field with the user code, the password field with the password. Notes
// which field was asked (1032 plain, 1030 hidden).
inline void AnswerDialog(const char* user, const char* password, std::vector<int>* asked = 0) {
  HWND dialog = FindConnectDialog();
  if (!dialog) return;
  for (int entry : {1032, 1030}) {
    if (!IsWindowVisible(GetDlgItem(dialog, entry))) continue;
    if (asked) asked->push_back(entry);
    SetDlgItemTextA(dialog, entry, entry == 1032 ? user : password);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), (LPARAM)GetDlgItem(dialog, 1001));
  }
}
