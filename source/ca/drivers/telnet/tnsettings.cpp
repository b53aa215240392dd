// TChannel: the settings records, the registry switches, the target type
// and the one-time configuration text.
#include "tnchannel.h"

#include <string.h>

#include "cfgvault.h"
#include "prtconfig.h"
#include "regutil.h"
#include "textutil.h"

namespace telnet {

int gForceReceiveEvent = 0;

namespace {

const char kTelnetKey[] = "Software\\Norvalis\\Orvel Kit\\Telnet";

bool RegistrySwitch(const char* name) {
  char value[20];
  return RegReadValue(HKEY_CURRENT_USER, kTelnetKey, name, value, sizeof value) && value[0] == '1';
}

struct TTargetKeyword {
  const char* name;
  int id;
};
const TTargetKeyword TelnetTargetKeywords[] = {
    {"ravix3", 2}, {"ravix11", 1}, {"ravix20", 5}, {"kestrax", 3}, {"lumora", 4},   {"oss", 11},
    {"sarnex30", 6}, {"sarnex40", 7}, {"pontus", 9}, {"generic", 10}, {"hexoncli", 12}, {"fendra", 8},
};

int TargetTypeFromText(const char* text) {
  for (const TTargetKeyword& keyword : TelnetTargetKeywords)
    if (lstrcmpiA(text, keyword.name) == 0) return keyword.id;
  return 0;
}

// The target type id of the channel usage record; false when absent.
bool ReadUsageTargetType(TBaseChannel& channel, int* id) {
  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  if (channel.GetData(GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) <
      offsetof(ChannelUsageRecord, targetType) + sizeof usage.targetType)
    return false;
  *id = (int)usage.targetType;
  return true;
}

bool TrafficSwitch(const char* value) { return strcmp(value, "1") == 0 || lstrcmpiA(value, "yes") == 0; }

template <size_t N>
void Terminate(char (&field)[N]) {
  field[N - 1] = 0;
}

template <size_t N>
void SetText(char (&field)[N], const char* text) {
  CopyStringN(field, text, (int)N);
}

}  // namespace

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
  sendFlags = RegistrySwitch("TcpDontRoute") ? MSG_DONTROUTE : 0;
  noDelay = RegistrySwitch("TcpNoDelay");
  if (RegistrySwitch("ForceReceiveEvent")) gForceReceiveEvent = 1;
  rawLogAtStart = RegistrySwitch("RawLog");
  showNegotiation = RegistrySwitch("ShowIac");
}

void TChannel::SetDefaults() {
  memset(&settings, 0, sizeof settings);
  settings.size = sizeof settings;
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

void TChannel::AdjustToTargetType(bool force) {
  if (!targetKnown || fixedDestination) return;
  if (!force) {
    int id;
    if (!ReadUsageTargetType(*this, &id)) return;
    int newRavix20 = id == TARGET_RAVIX20;
    int newSarnex40 = id == TARGET_SARNEX40;
    if (id == targetType && newRavix20 == ravix20 && newSarnex40 == sarnex40) return;
    targetType = id;
    ravix20 = newRavix20;
    sarnex40 = newSarnex40;
  }
  if (ravix20 && settings.Port == 23)
    settings.Port = 5000;
  else if (!ravix20 && settings.Port == 5000)
    settings.Port = 23;
}

void TChannel::ApplyConfigText(const std::string& text) {
  char value[32];
  for (const std::string& item : SplitChannelConfigText(text.c_str())) {
    long number;
    if (ConfigNumberItem(item, "telnet.port=", 0, 65535, &number)) {
      settings.Port = (DWORD)number;
    } else if (ConfigTextItem(item, "telnet.host=", settings.Host, sizeof settings.Host) ||
               ConfigTextItem(item, "telnet.address=", settings.Host, sizeof settings.Host) ||
               ConfigTextItem(item, "telnet.node.a=", node.NodeA, sizeof node.NodeA) ||
               ConfigTextItem(item, "telnet.node.b=", node.NodeB, sizeof node.NodeB) ||
               ConfigTextItem(item, "telnet.termtype=", settings.TermType, sizeof settings.TermType) ||
               ConfigTextItem(item, "telnet.username=", settings.UserName, sizeof settings.UserName)) {
      // taken
    } else if (ConfigTextItem(item, "telnet.access=", value, 32)) {
      if (lstrcmpiA(value, "none") == 0) fixedDestination = 1;
    } else if (ConfigTextItem(item, "traffic.addlf=", value, 20)) {
      settings.AddLF = TrafficSwitch(value);
    } else if (ConfigTextItem(item, "traffic.filtercr=", value, 20)) {
      settings.FilterCR = TrafficSwitch(value);
    } else if (ConfigTextItem(item, "traffic.filterxonxoff=", value, 20)) {
      settings.FilterXonXoff = TrafficSwitch(value);
    } else if (ConfigTextItem(item, "traffic.translaterelease=", value, 20)) {
      settings.TranslateRelease = TrafficSwitch(value);
    }
    // The telnet.ras items belong to dial-up networking.
  }
}

void TChannel::LoadSettings() {
  ReadRegistrySwitches();

  memset(&node, 0, sizeof node);
  GetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
  Terminate(node.NodeA);
  Terminate(node.NodeB);
  node.choice = NODE_HOST;

  SetDefaults();
  TelnetSettings stored = settings;
  if (GetData(GUID_TELNET_SETTINGS, 0, &stored, sizeof stored)) {
    settings = stored;
    Terminate(settings.Host);
    Terminate(settings.TermType);
    Terminate(settings.UserName);
    Terminate(settings.UserPrompt);
    Terminate(settings.PasswordPrompt);
    Terminate(settings.DomainPrompt);
    Terminate(settings.Domain);
    if (settings.size < sizeof settings) {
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
    settings.ShowLoginDialog = 0;
    targetKnown = 0;
    if (!text.empty()) {
      ApplyConfigText(text);
      DeleteChannelConfigText(*this);
      SaveSettings();
    }
  }

  if (settings.Port == 0) settings.Port = ravix20 ? 5000 : 23;
}

void TChannel::SaveSettings() {
  node.size = sizeof node;
  SetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
  settings.size = sizeof settings;
  SetData(GUID_TELNET_SETTINGS, 0, &settings, sizeof settings);
}

}  // namespace telnet
