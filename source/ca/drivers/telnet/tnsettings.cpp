// TChannel: the settings records, the registry switches, the target type
// and the one-time configuration text.
#include "tnchannel.h"

#include <string.h>

#include "company.h"
#include "cfgvault.h"
#include "prtconfig.h"
#include "regutil.h"
#include "textutil.h"
#include "tnres.h"

namespace telnet {

int gForceReceiveEvent = 0;

namespace {

const char kTelnetKey[] = ORVEL_KIT_KEY "\\Telnet";

// The enum indexes kSwitchNames and the arrays of read values, so a new switch goes at the same
// place in both lists, before SwCount.
enum { SwDontRoute, SwNoDelay, SwForceReceive, SwRawLog, SwShowIac, SwCount };
const char* const kSwitchNames[SwCount] = {"TcpDontRoute", "TcpNoDelay", "ForceReceiveEvent", "RawLog", "ShowIac"};

// The switches as every channel of the process last read them. Reading
// them per channel cost a key opening per value; the key is watched
// instead, and its parent for the key being made or deleted, and they are
// read again once either changed.
class TSwitchCache {
 public:
  TSwitchCache() { InitializeCriticalSection(&lock); }
  ~TSwitchCache() {
    Close();
    if (changed) CloseHandle(changed);
    DeleteCriticalSection(&lock);
  }
  // A change sets the event, which stays set until Refresh resets it. valid is tested first, so
  // the wait is never made on an event that could not be created. Any result but a timeout, a
  // failed wait included, leads to a new reading.
  void Read(bool (&out)[SwCount]) {
    EnterCriticalSection(&lock);
    if (!valid || WaitForSingleObject(changed, 0) != WAIT_TIMEOUT) Refresh();
    memcpy(out, on, sizeof on);
    LeaveCriticalSection(&lock);
  }

 private:
  void Close() {
    for (HKEY* k : {&key, &parent})
      if (*k) {
        RegCloseKey(*k);
        *k = nullptr;
      }
  }
  // A registry notification fires once, so each Refresh has to set up the watches anew. When the
  // open succeeds but the notification fails, the key stays open and can still be read; only the
  // result is false.
  bool Watch(HKEY root, const char* path, REGSAM access, DWORD filter, HKEY* opened) {
    return RegOpenKeyExA(root, path, 0, access | KEY_NOTIFY, opened) == ERROR_SUCCESS &&
           RegNotifyChangeKeyValue(*opened, FALSE, filter, changed, TRUE) == ERROR_SUCCESS;
  }
  void Refresh() {
    // Closing a watched key sets its event, so the old keys are closed before ResetEvent; the
    // other way round, the next Read would refresh again for nothing.
    Close();
    if (!changed) changed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (changed) ResetEvent(changed);
    // Watched before the values are read, so a change between is not lost.
    bool parentWatched = changed && Watch(HKEY_CURRENT_USER, ORVEL_KIT_KEY, 0, REG_NOTIFY_CHANGE_NAME, &parent);
    bool keyWatched = changed && Watch(HKEY_CURRENT_USER, kTelnetKey, KEY_QUERY_VALUE,
                                       REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, &key);
    // Without both watches each channel looks again, as it did before.
    valid = parentWatched && (keyWatched || !key);
    // The open key is used when there is one, else the path. Only a value beginning with '1'
    // switches on: "1" does; "0", "yes" and a missing value do not.
    for (int i = 0; i < SwCount; ++i) {
      char value[20];
      on[i] = (key ? RegReadKeyValue(key, kSwitchNames[i], value, sizeof value)
                   : RegReadValue(HKEY_CURRENT_USER, kTelnetKey, kSwitchNames[i], value, sizeof value)) &&
              value[0] == '1';
    }
  }

  CRITICAL_SECTION lock;
  HKEY key = nullptr, parent = nullptr;
  HANDLE changed = nullptr;
  bool valid = false;
  bool on[SwCount] = {};
};

TSwitchCache& Switches() {
  static TSwitchCache cache;
  return cache;
}

struct TTargetKeyword {
  const char* name;
  int id;
};
const TTargetKeyword TelnetTargetKeywords[] = {
    {"ravix3", 2}, {"ravix11", 1}, {"ravix20", 5}, {"kestrax", 3}, {"lumora", 4},   {"oss", 11},
    {"sarnex30", 6}, {"sarnex40", 7}, {"pontus", 9}, {"generic", 10}, {"hexoncli", 12}, {"fendra", 8},
};

// Upper and lower case are alike: "RAVIX20" gives 5. 0 stands for no match, and
// DetermineTargetType takes it as an unknown target.
int TargetTypeFromText(const char* text) {
  for (const TTargetKeyword& keyword : TelnetTargetKeywords)
    if (lstrcmpiA(text, keyword.name) == 0) return keyword.id;
  return 0;
}

// The target type id of the channel usage record; false when absent.
bool ReadUsageTargetType(TBaseChannel& channel, int* id) {
  // The record counts only if it reaches to the end of targetType; with a shorter one, zeros left
  // by the memset could be taken for part of a real id.
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  if (channel.GetData(GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) <
      offsetof(ChannelUsageRecord, targetType) + sizeof usage.targetType)
    return false;
  *id = (int)usage.targetType;
  return true;
}

template <size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = 0;
}

template <size_t N>
void SetText(char (&field)[N], const char* text) {
  CopyStringN(field, text, (int)N);
}

}  // namespace

// The usage record goes first; without it, or with id 0, the name in the driver selection record
// is looked up. SetDefaults depends on the fields set here, so this has to run before LoadSettings
// for the defaults to fit the target. ravix20 and sarnex40 repeat targetType and must change with
// it.
void TChannel::DetermineTargetType() {
  int id = 0;
  if (!ReadUsageTargetType(*this, &id) || id == 0) {
    id = 0;
    NCDRIVERSEL record;
    memset(&record, 0, sizeof record);
    if (GetData(GUID_NC_TARGET_TYPE, 0, &record, sizeof record) > offsetof(NCDRIVERSEL, DisplayName)) {
      Terminate(record.DisplayName);
      id = TargetTypeFromText(record.DisplayName);
    }
  }
  targetType = id;
  targetKnown = id != 0;
  ravix20 = id == TARGET_RAVIX20;
  sarnex40 = id == TARGET_SARNEX40;
}

void TChannel::ReadRegistrySwitches() {
  bool on[SwCount];
  Switches().Read(on);
  sendFlags = on[SwDontRoute] ? MSG_DONTROUTE : 0;
  noDelay = on[SwNoDelay];
  // The flag is raised but not lowered here, so a channel that finds the switch off leaves it on
  // for the others.
  if (on[SwForceReceive]) gForceReceiveEvent = 1;
  rawLogAtStart = on[SwRawLog];
  showNegotiation = on[SwShowIac];
}

// Whatever is not set below is 0 or empty by the memset. ravix20 gets port 5000 instead of 23.
// FilterCR is off for ravix20 and ravix11, while AddLF is off for ravix11 only.
void TChannel::SetDefaults() {
  memset(&settings, 0, sizeof settings);
  settings.Port = ravix20 ? 5000 : 23;
  SetText(settings.TermType, "dtterm");
  SetText(settings.UserPrompt, "login");
  SetText(settings.PasswordPrompt, "password");
  settings.NulChar = ' ';
  settings.FilterCR = (ravix20 || targetType == TARGET_RAVIX11) ? 0 : 1;
  settings.AddLF = targetType == TARGET_RAVIX11 ? 0 : 1;
  settings.TranslateRelease = 1;
  settings.DetectDomain = sarnex40;
  SetText(settings.DomainPrompt, "Domain");
}

// Copies onto the defaults, so SetDefaults has to run before it: the domain fields, which are not
// copied, keep their default values. A stored port of -25536 becomes 40000 (65536 - 25536).
void TChannel::ConvertOldSettings(const TelnetSettingsOld& old) {
  // A port is a 16-bit unsigned number; sign extension would turn ports
  // above 32767 into negative ones.
  settings.Port = (WORD)old.Port;
  SetText(settings.Host, old.Host);
  settings.ReplaceNul = (LONG)old.ReplaceNul;
  settings.NulChar = old.NulChar;
  settings.FilterCR = (LONG)old.FilterCR;
  settings.TranslateRelease = (LONG)old.TranslateRelease;
  settings.FilterXonXoff = (LONG)old.FilterXonXoff;
  settings.ShowLoginDialog = old.ShowLoginDialog;
  settings.DetectUser = old.DetectUser;
  settings.DetectPassword = old.DetectPassword;
  SetText(settings.TermType, old.TermType);
  SetText(settings.UserName, old.UserName);
  SetText(settings.UserPrompt, old.UserPrompt);
  SetText(settings.PasswordPrompt, old.PasswordPrompt);
  settings.AddLF = old.AddLF;
}

// Returns at once when the target type is unknown or the destination fixed. Without force it acts
// on a difference between the usage record and the fields, and takes the new type over. Only the
// two default ports are exchanged: for ravix20 23 becomes 5000, for other targets 5000 becomes 23,
// and 2023 stays.
void TChannel::AdjustToTargetType(bool force, HWND page) {
  if (!targetKnown || fixedDestination) return;
  bool changed = force;
  if (!force) {
    int id;
    if (ReadUsageTargetType(*this, &id)) {
      int newRavix20 = id == TARGET_RAVIX20;
      int newSarnex40 = id == TARGET_SARNEX40;
      changed = id != targetType || newRavix20 != ravix20 || newSarnex40 != sarnex40;
      targetType = id;
      ravix20 = newRavix20;
      sarnex40 = newSarnex40;
    }
  }
  if (changed) {
    BOOL read = FALSE;
    UINT port = page ? GetDlgItemInt(page, IDC_PORT, &read, FALSE) : 0;
    if (!read) port = settings.Port;
    if (ravix20 && port == 23)
      port = 5000;
    else if (!ravix20 && port == 5000)
      port = 23;
    // With a port field on the page the number goes there only; settings.Port is left alone, so a
    // cancelled page changes no port.
    if (page && GetDlgItem(page, IDC_PORT))
      SetDlgItemInt(page, IDC_PORT, port, FALSE);
    else
      settings.Port = port;
    if (page && GetDlgItem(page, IDC_DOMAIN_PROMPT)) {
      bool shown = sarnex40 && IsDlgButtonChecked(page, IDC_SHOW_LOGIN) == BST_CHECKED;
      SetDlgItemTextA(page, IDC_DOMAIN_PROMPT, shown ? settings.DomainPrompt : "");
    }
  }
  if (!page) return;
  for (int id : {IDC_LOGIN_GROUP, IDC_SHOW_LOGIN, IDC_USER_LABEL, IDC_PASSWORD_LABEL,
                 IDC_DOMAIN_LABEL, IDC_USER_PROMPT, IDC_PASSWORD_PROMPT})
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, targetType != TARGET_PONTUS);
  for (int id : {IDC_DOMAIN_PROMPT, IDC_NODE_GROUP, IDC_NODE_A_LABEL, IDC_NODE_B_LABEL,
                 IDC_NODE_A, IDC_NODE_B})
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, targetType == TARGET_SARNEX40);
}

void TChannel::ApplyConfigText(const std::string& text) {
  char value[32];
  // The dial-up items go onto the stored record.
  LoadDialUp();
  DialUpRecord& dial = dialUp.record;
  bool dialChanged = false, credentials = false;
  for (const std::string& item : SplitChannelConfigText(text.c_str())) {
    long number;
    if (ConfigNumberItem(item, "telnet.port=", 0, 65535, &number)) {
      settings.Port = (DWORD)number;
    } else if (ConfigNumberItem(item, "telnet.ras=", 0, 1, &number)) {
      // One item sets both marks; credentials found anywhere in the text clear UseSystemDialog
      // after the loop, so the order of these items does not matter. "telnet.ras=1" with a user
      // name ends as UseDialUp 1 and UseSystemDialog 0.
      dial.UseDialUp = dial.UseSystemDialog = (DWORD)number;
      dialChanged = true;
    } else if (ConfigTextItem(item, "telnet.ras.entry=", dial.Entry, sizeof dial.Entry)) {
      dialChanged = true;
    } else if (ConfigTextItem(item, "telnet.ras.username=", dial.UserName, sizeof dial.UserName) ||
               ConfigTextItem(item, "telnet.ras.domain=", dial.Domain, sizeof dial.Domain)) {
      credentials = dialChanged = true;
    } else if (ConfigTextItem(item, "telnet.ras.password=", dial.Password, sizeof dial.Password)) {
      dial.PasswordLength = (DWORD)strlen(dial.Password);
      credentials = dialChanged = true;
    } else if (ConfigTextItem(item, "telnet.host=", settings.Host, sizeof settings.Host) ||
               ConfigTextItem(item, "telnet.address=", settings.Host, sizeof settings.Host) ||
               ConfigTextItem(item, "telnet.node.a=", node.NodeA, sizeof node.NodeA) ||
               ConfigTextItem(item, "telnet.node.b=", node.NodeB, sizeof node.NodeB) ||
               ConfigTextItem(item, "telnet.termtype=", settings.TermType, sizeof settings.TermType) ||
               ConfigTextItem(item, "telnet.username=", settings.UserName, sizeof settings.UserName)) {
      // taken
    } else if (ConfigTextItem(item, "telnet.access=", value, 32)) {
      if (lstrcmpiA(value, "none") == 0) fixedDestination = 1;
    } else {
      // A malformed switch is skipped like any item not understood.
      bool valid;
      StreamTrafficItem(item, settings, &valid);
    }
  }
  // Stored credentials take the place of the system's dialog.
  if (credentials) dial.UseSystemDialog = 0;
  if (dialChanged) SaveDialUp();
}

// Layers the sources: defaults first, then the stored record or, failing that, the older format,
// and last the one-time text, which overrides both.
void TChannel::LoadSettings() {
  ReadRegistrySwitches();

  memset(&node, 0, sizeof node);
  GetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
  Terminate(node.NodeA);
  Terminate(node.NodeB);
  node.choice = NODE_HOST;

  SetDefaults();
  // A shorter, older record leaves the defaults behind its end.
  TelnetSettings stored;
  stored.size = sizeof stored;
  stored.stream = settings;
  if (GetData(GUID_TELNET_SETTINGS, 0, &stored, sizeof stored)) {
    settings = stored.stream;
    TerminateStreamTexts(settings);
    if (stored.size < sizeof stored) {
      settings.DetectDomain = sarnex40;
      settings.Domain[0] = 0;
      SetText(settings.DomainPrompt, "Domain");
    }
  } else {
    TelnetSettingsOld old;
    memset(&old, 0, sizeof old);
    if (GetData(GUID_TELNET_SETTINGS_OLD, 0, &old, sizeof old))
      ConvertOldSettings(old);
    else
      AdjustToTargetType(true);
  }

  std::string text;
  if (ReadChannelConfigText(*this, text)) {
    // The mere presence of a text, even an empty one, turns the login dialog off and clears
    // targetKnown, which makes AdjustToTargetType return without effect until DetermineTargetType
    // finds a type again.
    settings.ShowLoginDialog = 0;
    targetKnown = 0;
    if (!text.empty()) {
      ApplyConfigText(text);
      // Deleted so that it is applied once; from the next load on, the saved settings carry its
      // values.
      DeleteChannelConfigText(*this);
      SaveSettings();
    }
  }

  if (settings.Port == 0) settings.Port = ravix20 ? 5000 : 23;
  LoadDialUp();
}

void TChannel::LoadDialUp() {
  DialUpRecord stored;
  memset(&stored, 0, sizeof stored);
  unsigned n = GetData(GUID_TELNET_DIALUP, 0, &stored, sizeof stored);
  dialUp.Load(n ? &stored : 0, n);
  // The record holds a password. SecureZeroMemory is not optimised away, as a plain memset of a
  // local about to go out of scope may be.
  SecureZeroMemory(&stored, sizeof stored);
}

void TChannel::SaveDialUp() {
  DialUpRecord stored = dialUp.Stored();
  SetData(GUID_TELNET_DIALUP, 0, &stored, sizeof stored);
  SecureZeroMemory(&stored, sizeof stored);
}

void TChannel::SaveSettings() {
  node.size = sizeof node;
  SetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
  TelnetSettings stored;
  // LoadSettings compares this size with the present one to recognise a record of an older,
  // shorter layout.
  stored.size = sizeof stored;
  stored.stream = settings;
  SetData(GUID_TELNET_SETTINGS, 0, &stored, sizeof stored);
}

}  // namespace telnet
