// The gateway target: construction, settings, the element's options, the
// string lists, the requests and the events between the targets.
#include "pontus.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "brevolib.h"
#include "cfgvault.h"
#include "pathutil.h"
#include "pontustrace.h"
#include "prompts.h"
#include "regutil.h"
#include "textutil.h"

// Sets up a gateway target and holds what the targets of the process share: the login master, the
// user name and the password. The constructor reads the timeouts, settles who is master, fetches
// the account when no other target exists, and derives the element's options. Connect writes the
// connect key, starts the connect timer and sets the state from which Read carries the login on.
// Targets steer each other by posted timer events, and OnTimer turns these into state changes.
const GUID GUID_PONTUS_TARGET = {0x0D00B389, 0xBFD4, 0x4893, {0xBA, 0x2C, 0x34, 0x63, 0x46, 0xAD, 0x82, 0x10}};
const GUID GUID_PONTUS_PRTCOMP_AVAILABLE = {
    0xE43328E6, 0x7BF6, 0x411E, {0xBA, 0x67, 0xF0, 0xE2, 0x82, 0x66, 0xE4, 0xAD}};
const GUID GUID_PONTUS_PRTCOMP_ON = {0xFB9FA2C5, 0xD9FE, 0x47B7, {0xAE, 0x40, 0x8E, 0xDB, 0x93, 0xB0, 0x8A, 0xF7}};
const GUID GUID_PONTUS_EXPERT_AVAILABLE = {
    0xE9ABE54F, 0x1783, 0x4A1E, {0xBA, 0x92, 0x38, 0x27, 0xAE, 0x18, 0x7E, 0x3E}};
const GUID GUID_PONTUS_EXPERT_ON = {0xFB61940C, 0x724D, 0x4E7D, {0x9B, 0x1E, 0x66, 0x19, 0x2C, 0x24, 0x14, 0x6F}};
const GUID GUID_PONTUS_EXHDR_AVAILABLE = {
    0x24EA6068, 0xA90A, 0x462F, {0x9B, 0xF6, 0x91, 0x31, 0x9E, 0x61, 0x80, 0x9B}};
const GUID GUID_PONTUS_EXHDR_ON = {0xF8A1FA3F, 0x55C8, 0x426B, {0xB2, 0x48, 0x10, 0xE1, 0x4E, 0x3F, 0x36, 0x62}};

// Points at the target whose login the others wait for and owns nothing. The destructor clears it
// or passes it on, since it would dangle otherwise.
TTargetOSSPontus* loginMaster;
char sharedUserName[PONTUS_USER_SIZE];
char sharedPassword[PONTUS_PASSWORD_SIZE];

namespace {

unsigned instanceCounter;

const char* const kStateNames[] = {"NONE",       "WAITUSER",  "WAITPSW",     "WAITPONTUS",
                                   "WAITPROMPT", "WAITLOGIN", "WAITNEPROMPT"};
const char* const kPortNames[] = {"CLOSED", "XMODEM", "SETUP", "RELEASED", "CONNECTED", "CONNECTING", "BREAKSTATE"};

const char* StateName(int state) { return ConnStateName(state); }
const char* PortName(DWORD state) { return PortStateName(state); }

// Built-in lists (a literal's own NUL ends each).
const char kPrompts[] =
    "\n$ \0\x03<\0\n<\0>\0#\0# \0\x03>\0> \0:\0: \0?\0? \0]\0] \0cpt<\0cpt< \0No)\0No) \0ADDR:\0";
const char kSubPrompts[] = "\x03:\0\n:\0*:\0: \0";
const char kConfirmReplies[] = ";\0";
const char kDialogueEnd[] = "END;\0";
const char kPasswordPrompts[] = "assword:\0assword: \0PASSWORD:\0PASSWORD: \0";
const char kLoginFailures[] = "Login failed\0Login incorrect\0Authentication failed\0AUTHORIZATION FAILURE\0";

// A settings-file value: its leading decimal number, 0 when it has none.
DWORD LeadingNumber(const char* text) {
  // strtoul would skip blanks and accept a sign, turning "-5" into a huge timeout. The digit test
  // makes that 0, while "500ms" still gives 500.
  if (!isdigit((unsigned char)*text)) return 0;
  return (DWORD)strtoul(text, 0, 10);
}

std::string Upper(std::string text) {
  for (char& c : text) c = (char)toupper((unsigned char)c);
  return text;
}

bool Contains(const std::string& text, const char* sought) { return text.find(sought) != std::string::npos; }

}  // namespace

// Any state outside the enum gives "?" instead of an index past the table, so kStateNames must
// keep the order of PontusConnState.
const char* ConnStateName(int state) { return state >= 0 && state <= CS_WAITNEPROMPT ? kStateNames[state] : "?"; }
const char* PortStateName(DWORD state) { return state <= PORT_BREAKING ? kPortNames[state] : "?"; }

TTargetOSSPontus::TTargetOSSPontus(HCHANNEL channel, TargetInitRecord* record)
    : TTarget(channel, record, &GUID_PONTUS_TARGET),
      instance(++instanceCounter),
      BreakTimeout(3000),
      ConnectTimeout(40000),
      PromptTimeout(40000),
      LoginTimeout(40000),
      bShowLoginDialog(0),
      bSendExhdrOnEnabled(1),
      exhdrSupported(1),
      prtcompAvailable(0),
      expertAvailable(0),
      bClearAtWaitPrompt(1),
      fConnState(CS_NONE),
      bNewLoginAttempt(0),
      passwordPrompts(0),
      loginFailures(0),
      promptsLoaded(false),
      holdsTrace(false) {
  memset(nameServicePassword, 0, sizeof nameServicePassword);
  szBuffer[0] = 0;
  PontusTrace("OSSPontus [%u]: Constructor() called", instance);
  ReadSettings();

  // The list may already hold this target, so only a different one counts as another.
  bool others = false;
  for (TTarget* target = TrgFirstTarget(); target; target = target->Next())
    if (target != this) others = true;
  if (others) {
    // A target that joins while the master is in mid-login waits in CS_WAITLOGIN, where Read gives
    // the host nothing. With no login under way it may answer the gateway's prompts itself.
    SetConnState(loginMaster && loginMaster->fConnState != CS_NONE ? CS_WAITLOGIN : CS_WAITUSER);
  } else {
    loginMaster = this;
    FetchCredentials();
    SetConnState(CS_WAITUSER);
  }
  // A target that waits for the master keeps 0 here. TID_BELOGINMASTER, or a Read on a closed
  // port, sets the flag later.
  if (fConnState == CS_WAITUSER) bNewLoginAttempt = 1;
  ReadCapabilities();
  PontusTrace("OSSPontus [%u]: Constructor(); fConnState=%s, bNewLoginAttempt=%i, bSendExhdrOnEnabled=%i", instance,
              StateName(fConnState), bNewLoginAttempt, bSendExhdrOnEnabled);
  if (HasFullRecord()) Record()->userName = sharedUserName;
}

TTargetOSSPontus::~TTargetOSSPontus() {
  PontusTrace("OSSPontus [%u]: Destructor() called", instance);
  StopTimer(TID_CONNECT);
  StopTimer(TID_BREAK);
  // The role goes to the first other target that has both a record and a window. If none
  // qualifies, loginMaster stays null and the next new login in Read claims it.
  if (loginMaster == this) {
    loginMaster = 0;
    for (TTarget* target = TrgFirstTarget(); target; target = target->Next()) {
      if (target == this || !target->Record() || !target->Window()) continue;
      loginMaster = Of(target);
      PontusTrace("OSSPontus [%u]: New Login Master selected %x", instance, (unsigned)(UINT_PTR)target);
      // Only a login broken off halfway needs the event: the successor then begins again from
      // CS_WAITUSER. With this target at CS_NONE the role changes hands silently.
      if (fConnState != CS_NONE) target->PostTimer(TID_BELOGINMASTER);
      break;
    }
  }
  FreePromptList(passwordPrompts);
  FreePromptList(loginFailures);
  passwordPrompts = loginFailures = 0;
  SecureZeroMemory(nameServicePassword, sizeof nameServicePassword);
  // Balances the PontusTraceAddUser in ReadSettings. The flag keeps a target that did not turn the
  // trace on from giving up another one's hold.
  if (holdsTrace) PontusTraceRemoveUser();
}

void TTargetOSSPontus::SetConnState(int state) {
  PontusTrace("OSSPontus [%u]: ##### Changing state: %s ==> %s", instance, StateName(fConnState), StateName(state));
  fConnState = state;
}

// The caller's own state changes as well, so a caller that means to log in must set its state
// again afterwards, as Read does.
void TTargetOSSPontus::SetConnectStateForAll(int state) {
  for (TTarget* target = TrgFirstTarget(); target; target = target->Next()) Of(target)->SetConnState(state);
}

// The event is posted rather than called, so each target changes state in its own OnTimer, outside
// the caller's login step.
void TTargetOSSPontus::NotifyOthers(UINT id) {
  for (TTarget* target = TrgFirstTarget(); target; target = target->Next())
    if (target != this && target->Record() && target->Window()) target->PostTimer(id);
}

// The registry is read first and the settings file second, so a value in the file wins for each
// timeout by itself.
void TTargetOSSPontus::ReadSettings() {
  PromptTimeout = ReadTimeoutSetting(PONTUS_KEY, "PromptTimeout", 40000);
  LoginTimeout = ReadTimeoutSetting(PONTUS_KEY, "LoginTimeout", 40000);
  ConnectTimeout = ReadTimeoutSetting(PONTUS_KEY, "ConnectTimeout", 40000);
  BreakTimeout = ReadTimeoutSetting(PONTUS_KEY, "BreakTimeout", 3000);

  char path[MAX_PATH];
  // The settings file sits beside the running program under the program's name. "tellarc.ini",
  // resolved against the current directory, serves only when the program's path cannot be had.
  if (GetModuleFileNameA(0, path, sizeof path) && *path) {
    SetFileExtension(path, ".ini", 0);
  } else if (!GetFullPathNameA("tellarc.ini", sizeof path, path, 0)) {
    return;
  }
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return;
  struct {
    const char* key;
    DWORD* value;
  } timeouts[] = {{"PromptTimeout", &PromptTimeout},
                  {"LoginTimeout", &LoginTimeout},
                  {"ConnectTimeout", &ConnectTimeout},
                  {"BreakTimeout", &BreakTimeout}};
  char text[64];
  for (auto& timeout : timeouts) {
    GetPrivateProfileStringA(PONTUS_INI_SECTION, timeout.key, "", text, sizeof text, path);
    // An absent or empty entry keeps the value from the registry, but text without a leading digit
    // sets the timeout to 0.
    if (*text) *timeout.value = LeadingNumber(text);
  }
  GetPrivateProfileStringA(PONTUS_INI_SECTION, "TraceActive", "", text, sizeof text, path);
  // Only the first character counts: "1" and "10" turn the trace on, "yes" does not.
  if (text[0] == '1') {
    PontusTraceAddUser();
    holdsTrace = true;
    PontusTrace("OSSPontus [%u]: Settings: PromptTimeout=%lu, LoginTimeout=%lu, ConnectTimeout=%lu, BreakTimeout=%lu",
                instance, PromptTimeout, LoginTimeout, ConnectTimeout, BreakTimeout);
  }
}

// Clears the shared pair first and fills it only once both a name and a password are known.
// ProcessConnectPrompt relies on this: an empty user name tells it to ask the operator.
void TTargetOSSPontus::FetchCredentials() {
  sharedUserName[0] = 0;
  sharedPassword[0] = 0;
  std::string items = TextProp(GUID_NC_PLUGINS, 0);
  std::string tag, security;
  if (!PluginItem(items, "pontusPwTag", tag) || tag.empty()) tag = "CORVIDAREA";
  // The comparison is exact, so "on" in lower case leaves the flag at 0.
  int secured = PluginItem(items, "nodeSecurityState", security) && security == "ON";

  bool privateNetwork = OnPrivateNetwork();
  char user[260] = "";
  // A successful read settles the name even when it is empty: the Windows account is then not
  // consulted and the method ends without credentials.
  if (privateNetwork && RegReadValue(HKEY_CURRENT_USER, NAMESERVICE_KEY, "User", user, sizeof user)) {
    // An empty name-service user is no user at all.
  } else {
    DWORD size = sizeof user;
    if (!GetUserNameA(user, &size)) user[0] = 0;
  }
  if (!user[0]) {
    PontusTrace("OSSPontus [%u]: No user name known", instance);
    return;
  }

  const char* password = 0;
  if (privateNetwork &&
      RegReadValue(HKEY_CURRENT_USER, NAMESERVICE_KEY, "Password", nameServicePassword, sizeof nameServicePassword)) {
    password = nameServicePassword;
  } else if (Brevo()) {
    password = Brevo()->GetPassword(tag.c_str(), secured, user);
  }
  if (!password) {
    PontusTrace("OSSPontus [%u]: No password known for '%s' (tag %s)", instance, user, tag.c_str());
    return;
  }
  // The copy comes before the wipe, because password may point into nameServicePassword itself, or
  // at library text that lasts only until the next call.
  CopyStringN(sharedPassword, password, sizeof sharedPassword);
  CopyStringN(sharedUserName, user, sizeof sharedUserName);
  SecureZeroMemory(nameServicePassword, sizeof nameServicePassword);
  PontusTrace("OSSPontus [%u]: Credentials of '%s' (tag %s%s), password %s", instance, sharedUserName, tag.c_str(),
              secured ? ", secured" : "", PONTUS_PASSWORD_MASK);
}

// Works out the options from the directory data and publishes them as channel properties, which
// NetworkElementText reads back when the gateway asks for the element. The three texts searched by
// name are put in upper case first, so case in the directory does not matter.
void TTargetOSSPontus::ReadCapabilities() {
  std::string items = TextProp(GUID_NC_PLUGINS, 0);
  std::string name, link, type, version;
  PluginItem(items, "pontusInternalName", name);
  PluginItem(items, "x25User", link);
  PluginItem(items, "pontusNodeType", type);
  PluginItem(items, "pontusNodeVersion", version);
  name = Upper(name);
  type = Upper(type);
  version = Upper(version);

  exhdrSupported = 1;
  // The search goes on past the first hit, because any one of several PROT= entries may name V24
  // or MTP. Skipping a quote accepts both PROT=V24 and PROT="V24".
  for (size_t at = name.find("PROT="); at != std::string::npos; at = name.find("PROT=", at + 1)) {
    size_t p = at + 5;
    if (p < name.size() && name[p] == '"') ++p;
    // p can at most equal the length of the name, where compare sees an empty rest and does not
    // throw.
    if (name.compare(p, 3, "V24") == 0 || name.compare(p, 3, "MTP") == 0) exhdrSupported = 0;
  }
  // A link that is empty or only blanks and quotes gives npos, on which substr would throw, so it
  // becomes an empty string instead.
  size_t first = link.find_first_not_of(" \t\"");
  link = first == std::string::npos ? std::string() : Upper(link.substr(first));
  if (link.compare(0, 3, "MTP") == 0 || link.compare(0, 3, "V24") == 0) exhdrSupported = 0;
  bSendExhdrOnEnabled = exhdrSupported;

  bool sarnex = Contains(type, "SARNEX43") && Contains(version, "S7.3");
  // PRTCOMP needs everything EXPERT needs and more: on a SARNEX43 with S7.3, a name with CPGROUP
  // qualifies, but one that also holds CPNAME does not.
  prtcompAvailable = sarnex && Contains(name, "CPGROUP") && !Contains(name, "CPNAME");
  expertAvailable = sarnex;

  DWORD value = (DWORD)prtcompAvailable;
  SetProp(GUID_PONTUS_PRTCOMP_AVAILABLE, 0, &value, sizeof value);
  value = (DWORD)expertAvailable;
  SetProp(GUID_PONTUS_EXPERT_AVAILABLE, 0, &value, sizeof value);
  // This property is 1 whatever the link is. On a link without header support the ON property is
  // forced to 0 instead, which keeps EH=16 out of the element text.
  value = 1;
  SetProp(GUID_PONTUS_EXHDR_AVAILABLE, 0, &value, sizeof value);
  if (!exhdrSupported) {
    value = 0;
    SetProp(GUID_PONTUS_EXHDR_ON, 0, &value, sizeof value);
  }
}

bool TTargetOSSPontus::PropertyOn(const GUID& guid) {
  DWORD value = 0;
  // A property that does not come back as a whole DWORD counts as off.
  return GetProp(guid, 0, &value, sizeof value) == sizeof value && value != 0;
}

// Adds an option only when it is both available and switched on. With all three on, an element
// "EX1" becomes "EX1,PRTCOMP=TRUE,EXPERT=1,EH=16".
std::string TTargetOSSPontus::NetworkElementText() {
  std::string text;
  PluginItem(TextProp(GUID_NC_PLUGINS, 0), "pontusInternalName", text);
  if (PropertyOn(GUID_PONTUS_PRTCOMP_AVAILABLE) && PropertyOn(GUID_PONTUS_PRTCOMP_ON)) text += ",PRTCOMP=TRUE";
  if (PropertyOn(GUID_PONTUS_EXPERT_AVAILABLE) && PropertyOn(GUID_PONTUS_EXPERT_ON)) text += ",EXPERT=1";
  if (PropertyOn(GUID_PONTUS_EXHDR_AVAILABLE) && PropertyOn(GUID_PONTUS_EXHDR_ON)) text += ",EH=16";
  return text;
}

const char* TTargetOSSPontus::GetStrings(int list, int useDefault) {
  const char* stored = TTarget::GetStrings(list, useDefault);
  // A list the base class supplies goes before the prompts file and the built-in lists.
  if (stored) return stored;
  switch (list) {
    case TRG_LIST_PROMPTS: return kPrompts;
    case TRG_LIST_SUBPROMPTS: return kSubPrompts;
    case TRG_LIST_PASSWORD:
      LoadPasswordPrompts();
      // The list from the file belongs to this target and is freed in its destructor, so the
      // pointer must not be kept longer than the target.
      return passwordPrompts ? passwordPrompts : kPasswordPrompts;
    case TRG_LIST_LOGIN_FAILURE:
      LoadPasswordPrompts();
      return loginFailures ? loginFailures : kLoginFailures;
    default: return ExchangeCommonList(list);
  }
}

void TTargetOSSPontus::LoadPasswordPrompts() {
  if (promptsLoaded) return;
  // Set before the files are read, so a failed read is not repeated on every request and the
  // built-in lists serve from then on.
  promptsLoaded = true;
  passwordPrompts = ReadPromptList("osspontus", "Password", "prompts.xml");
  loginFailures = ReadPromptList("osspontus", "LoginFailure", "prompts.xml");
}

int TTargetOSSPontus::IsPrintout(int kind, const char* line) { return ExchangeIsPrintout(kind, line, false); }

int TTargetOSSPontus::Default(TargetInitRecord* target) {
  if (target->typeIndex != 0) return 0;
  target->keys.connect = 0x3000D;
  target->keys.release = 0x30004;
  target->keys.send = 0x3000D;
  target->keys.breakKey = 0x3000D;
  return 1;
}

int TTargetOSSPontus::CanConnect() {
  int can = TTarget::CanConnect();
  PontusTrace("OSSPontus [%u]: CanConnect() %s; state=%s", instance, can ? "Yes" : "No", PortName(PortState()));
  return can;
}

int TTargetOSSPontus::CanRelease() {
  int can = TTarget::CanRelease();
  PontusTrace("OSSPontus [%u]: CanRelease() %s; state=%s", instance, can ? "Yes" : "No", PortName(PortState()));
  return can;
}

// The arguments are ignored: name and password come from the shared account when the gateway asks
// for them.
int TTargetOSSPontus::Connect(const char*, const char*, int) {
  PontusTrace("OSSPontus [%u]: Connect() called; bNewLoginAttempt=%i", instance, bNewLoginAttempt);
  if (!CanConnect()) {
    SetResult(TRG_NOT_POSSIBLE);
    return 0;
  }
  StopTimer(TID_CONNECT);
  if (!WriteKey(Record()->keys.connect)) {
    SetResult(TRG_WRITE_FAILED);
    return 0;
  }
  if (!StartTimer(TID_CONNECT, ConnectTimeout)) {
    SetResult(TRG_NO_TIMER);
    return 0;
  }
  // With bNewLoginAttempt at 0 only the exchange prompt is awaited; at 1 the whole dialogue runs,
  // beginning with the user name.
  SetConnState(bNewLoginAttempt ? CS_WAITUSER : CS_WAITPROMPT);
  szBuffer[0] = 0;
  // Saved before the port turns to connecting, so that a timeout or TID_STOPLOGIN can put the
  // earlier state back.
  SavePortState();
  SetPortState(PORT_CONNECTING);
  SetResult(TRG_DONE);
  return 1;
}

int TTargetOSSPontus::Release(int value) {
  PontusTrace("OSSPontus [%u]: Release() called", instance);
  return TTarget::Release(value);
}

int TTargetOSSPontus::Break() {
  PontusTrace("OSSPontus [%u]: Break() called", instance);
  return StandardBreak(BreakTimeout);
}

int TTargetOSSPontus::OnTimer(UINT id) {
  switch (id) {
    case TID_CONNECT:
      PontusTrace("OSSPontus [%u]: Got TID_CONNECT timeout event", instance);
      StopTimer(TID_CONNECT);
      SetConnState(CS_WAITUSER);
      szBuffer[0] = 0;
      // The password is shared, so one target's timeout drops it for all of them. The flag set
      // next makes this target ask the operator at its next user prompt.
      SecureZeroMemory(sharedPassword, sizeof sharedPassword);
      bShowLoginDialog = 1;
      // Only a port still connecting is put back; one that has moved on would lose its newer
      // state.
      if (PortState() == PORT_CONNECTING) RestorePortState();
      SetResult(TRG_DONE);
      break;
    case TID_BREAK:
      PontusTrace("OSSPontus [%u]: Got TID_BREAK timeout event", instance);
      EndLineBreak();
      break;
    // Comes from the master once its login is complete. This target leaves CS_WAITLOGIN and can
    // answer the gateway with the shared account, without a dialog.
    case TID_RESUMELOGIN:
      PontusTrace("OSSPontus [%u]: Got TID_RESUMELOGIN event", instance);
      SetConnState(CS_WAITUSER);
      bShowLoginDialog = 0;
      if (HasFullRecord()) Record()->loggedOff = 0;
      break;
    // Comes from the master when its login ends in failure. Unlike the timeout, it leaves the
    // shared password alone and asks for no dialog.
    case TID_STOPLOGIN:
      PontusTrace("OSSPontus [%u]: Got TID_STOPLOGIN event", instance);
      SetConnState(CS_WAITUSER);
      bShowLoginDialog = 0;
      szBuffer[0] = 0;
      if (PortState() == PORT_CONNECTING) RestorePortState();
      SetResult(TRG_DONE);
      break;
    // Comes from the destructor of a master that left in mid-login; the flag makes this target go
    // through the full dialogue.
    case TID_BELOGINMASTER:
      PontusTrace("OSSPontus [%u]: Got TID_BELOGINMASTER event", instance);
      SetConnState(CS_WAITUSER);
      bNewLoginAttempt = 1;
      break;
    default: break;
  }
  return 0;
}
