// The per-channel login object: runs the channel's login script after the
// open and its logout script before the close, owns the line while a script
// runs and drives the progress dialog.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gatekeep.h"
#include "lescript.h"

// Where a script comes from; the script pages keep the same record.
struct ScriptSource {
  HCHANNEL channel = 0;
  int kind = 0;  // 1 login, 0 logout
  int index = 0;
  int modified = 0;
  int changed = 0;
  unsigned fileNameSize = 0;  // not 0: the script is read from the file
  char fileName[MAX_PATH] = "";
  std::string text;  // the script text property as the pages read it
};

enum { LE_STATE_IDLE = 0, LE_STATE_RUNNING = 1, LE_STATE_ASKING = 2, LE_STATE_STOPPED = -1 };
enum { LE_TIMEOUT_TIMER = 30000, LE_TIMEOUT_MS = 30000, LE_LOGOUT_TIMER = 10, LE_LOGOUT_TICK_MS = 10 };

class CConnect {
 public:
  CConnect(HCHANNEL channel, HWND eventWindow);
  virtual ~CConnect();

  void Init(HCHANNEL channel);
  // Result 0 when no login runs (disabled), 1 otherwise.
  int StartLogin();
  int Close(HCHANNEL channel, int value);
  // The CARead filter: count bytes were read into buffer (0: none read,
  // hand over what waits).
  int ReadFilter(HCHANNEL channel, char* buffer, int size, int count);
  int Match(char* data, int count, int size);
  void Abort();
  void Error(UINT textId);

  bool LoginRunning() const { return loginRunning; }
  bool LogoutRunning() const { return logoutRunning; }
  bool ScriptRunning() const { return loginRunning || logoutRunning; }
  bool HasPending() const { return pending != 0; }
  const LoginSettings& Settings() const { return settings; }
  // What the property pages applied, taken at once when they are for the
  // settings index this channel uses.
  void TakeSettings(int index, const LoginSettings& record);
  void TakeSource(const ScriptSource& source);
  // After a failed open: the login never started.
  void MarkNoLogin() { loginRunning = false; }
  void Send(int code, LPARAM value = 0);

  // For the dialog.
  HWND Dialog() const { return dialog; }
  void DialogGone() { dialog = 0; }
  int State() const { return state; }
  int LineCount() const { return (int)script.prompts.size(); }
  void Continue();
  void LogoutTick();

 private:
  CConnect(const CConnect&) = delete;
  CConnect& operator=(const CConnect&) = delete;

  bool LoadScript(bool login);
  void ReadFailureList();
  bool CreateDialogFor(bool login, bool show);
  void Begin();
  void StartTimer();
  void KillTimer();
  int AskOperator(const std::string& prompt, bool hiddenEntry, int count);
  void Restart(size_t lookedAt, size_t failureEnd);
  void MaskEcho();
  int HandOver(char* data, int size);
  // hidden: a password, which the raw traffic log must not show.
  bool WriteResponse(const std::string& response, bool hidden);
  void ShowProgressLines(const std::string& prompt);
  bool ShowDialogOrAbort();
  void Trace(const char* format, ...);

  int instanceNumber;
  HWND eventWindow;
  HWND dialog = 0;
  TLoginScript script;       // the running script, changed by restarts
  size_t currentLine = 0;
  std::vector<std::string> failures;
  size_t failureSearch = 0;  // failure texts are looked for from here
  std::string received;      // since the last prompt found, NULs as blanks
  size_t pending = 0;        // bytes of `received` still for the caller
  size_t handedOver = 0;     // where the next hand-over starts
  std::string echoMask;      // shown as asterisks to the caller
  int nCommand = 0;
  int nMax = 0;
  int state = LE_STATE_IDLE;
  ScriptSource loginSource, logoutSource;
  LoginSettings settings;
  bool loginRunning = false, logoutRunning = false;
  bool logoutDone = false;
  int settingsIndex = 0;
  HCHANNEL channel;
  bool askHidden = false;    // the operator answers in the password field
  bool fromFile = false;      // the running script came from a file
  std::string scriptFileName;
};

// The dialog's side (condlg.cpp).
HWND CreateConnectDialog(CConnect* connect, bool login);
void DestroyConnectDialog(HWND dialog);
void AppendReceivedText(HWND dialog, const char* text, int length);
void LeDialogsAttach();
void LeDialogsThreadDetach();
void LeDialogsDetach();
// Module state (lemain.cpp).
// The channel's login object, or null.
CConnect* LeLoginObject(HCHANNEL channel);
HINSTANCE LeInstance();
HWND LeAppWindow();
bool LeAppHidden();
const char* LeHelpPath();
void LeTrace(const char* format, ...);
std::string LeString(UINT id);
// The channel's settings index: 1 for a node connection, else 0.
int LeSettingsIndex(HCHANNEL channel);
void ConvertGeneratedSequences(HCHANNEL channel, int index);
