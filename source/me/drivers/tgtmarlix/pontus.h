// The gateway target "OSS (Pontus)": the login dialogue with the
// operations-support gateway run inside Read, and the coordination of all
// channels of the process, which log in with one shared account.
#pragma once

#include <string>

#include "trgbase.h"
#include "company.h"

// Login states, in the order the trace names them.
enum PontusConnState {
  CS_NONE = 0,
  CS_WAITUSER = 1,
  CS_WAITPSW = 2,
  CS_WAITPONTUS = 3,
  CS_WAITPROMPT = 4,
  CS_WAITLOGIN = 5,
  CS_WAITNEPROMPT = 6
};

// Timers, and events posted as WM_TIMER by another target of the process.
enum {
  TID_CONNECT = 1,
  TID_BREAK = 2,
  TID_RESUMELOGIN = 3,
  TID_STOPLOGIN = 4,
  TID_FOCUS = 5,  // the user-name dialog's own
  TID_BELOGINMASTER = 6
};

// Posted to the host window when the operator gives up the login.
enum { PONTUS_CMD_LOGIN_CANCELLED = 245 };

// Settings of the target (current user) and of the settings file.
#define PONTUS_KEY ORVEL_KIT_KEY "\\Target\\Pontus"
#define PONTUS_INI_SECTION "OSSPontus"

// Channel properties of the element's options.
extern const GUID GUID_PONTUS_TARGET;
extern const GUID GUID_PONTUS_PRTCOMP_AVAILABLE;
extern const GUID GUID_PONTUS_PRTCOMP_ON;
extern const GUID GUID_PONTUS_EXPERT_AVAILABLE;
extern const GUID GUID_PONTUS_EXPERT_ON;
extern const GUID GUID_PONTUS_EXHDR_AVAILABLE;
extern const GUID GUID_PONTUS_EXHDR_ON;

enum { PONTUS_USER_SIZE = 66, PONTUS_PASSWORD_SIZE = 64, PONTUS_DIALOG_LIMIT = 63 };

class TTargetOSSPontus : public TTarget {
 public:
  TTargetOSSPontus(HCHANNEL channel, TargetInitRecord* record);
  ~TTargetOSSPontus() override;

  int OnTimer(UINT id) override;
  const char* GetStrings(int list, int useDefault) override;
  int IsPrintout(int kind, const char* line) override;
  int Default(TargetInitRecord* record) override;
  int Connect(const char* userName, const char* password, int keepPassword) override;
  int Release(int value) override;
  int Break() override;
  int CanConnect() override;
  int CanRelease() override;
  int Read(void* buffer, int size) override;

  // The login state machine on one received chunk; returns the length of
  // what is left for the host.
  int ProcessConnectPrompt(char* text, int length);
  void StopConnect(DWORD result, DWORD portState);
  // Posts the event to every other live target of the module.
  void NotifyOthers(UINT id);
  static void SetConnectStateForAll(int state);
  void LoadPasswordPrompts();

 private:
  void SetConnState(int state);
  void ReadSettings();
  void FetchCredentials();
  void ReadCapabilities();
  std::string NetworkElementText();
  bool SendText(const char* text, bool secret);
  bool PropertyOn(const GUID& guid);
  // The user-name dialog; false: cancelled or not allowed.
  bool AskUserName(char* userName, char* password);
  static TTargetOSSPontus* Of(TTarget* target) { return static_cast<TTargetOSSPontus*>(target); }

  unsigned instance;
  char nameServicePassword[260];
  DWORD BreakTimeout, ConnectTimeout, PromptTimeout, LoginTimeout;
  int bShowLoginDialog;
  int bSendExhdrOnEnabled;
  int exhdrSupported, prtcompAvailable, expertAvailable;
  int bClearAtWaitPrompt;
  char szBuffer[256];
  int fConnState;
  int bNewLoginAttempt;
  char* passwordPrompts;  // lists 15 and 16 from the prompts file, or null
  char* loginFailures;
  bool promptsLoaded;
  bool holdsTrace;
};

// Module-wide state shared by all targets of the process.
extern TTargetOSSPontus* loginMaster;
extern char sharedUserName[PONTUS_USER_SIZE];
extern char sharedPassword[PONTUS_PASSWORD_SIZE];

// Names of login and port states, as the trace writes them.
const char* ConnStateName(int state);
const char* PortStateName(DWORD state);

// Items of the element's directory data: the value of the last item whose
// key matches, quotes removed; false when there is none.
bool PluginItem(const std::string& items, const char* key, std::string& value);
// True when an address of the local host lies in the private network prefix
// configured under the name-service key.
bool OnPrivateNetwork();
// The user-name dialog: the texts on OK, false on Cancel.
bool RunUserNameDialog(HWND parent, char* userName, char* password);
