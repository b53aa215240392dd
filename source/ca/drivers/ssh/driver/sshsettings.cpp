// TChannel: the stored settings (the record, the cipher and MAC lists
// behind it), the configuration text and the address in use.
#include "sshchannel.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "prtconfig.h"
#include "pxtrace.h"
#include "sshkit.h"
#include "telnetset.h"
#include "textutil.h"

namespace ssh {

namespace {

// Order matters: for "any" or "all" the names from this list go ahead of the rest of the supported
// ones.
const char kPreferredCiphers[] =
    "aes128-cbc,3des-cbc,twofish128-cbc,cast128-cbc,twofish-cbc,blowfish-cbc,idea-cbc,aes192-cbc,aes256-cbc,"
    "twofish192-cbc,twofish256-cbc,arcfour,none";
const char kPreferredMacs[] = "hmac-sha1,hmac-sha1-96,hmac-md5,hmac-md5-96,none";

void Trace(const char* text) { TPxTrace::instance().Log(PXTRACE_CA | PXTRACE_ERRORS, "%s", text); }

// Items separated by commas; a comma inside double quotes does not
// separate.
std::vector<std::string> SplitItems(const std::string& text) {
  // Quotes stay in the item and empty items are dropped, so a,"b,c",,d gives three items: a, "b,c"
  // and d. A quote that is never closed makes the rest of the text one item.
  std::vector<std::string> items;
  std::string item;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      if (!item.empty()) items.push_back(item);
      item.clear();
      continue;
    }
    item += c;
  }
  if (!item.empty()) items.push_back(item);
  return items;
}

// "any"/"all": the preferred names the toolkit has, then the rest of what
// it has, without "none"; otherwise the value's own names.
char* AlgorithmList(const char* value, const char* preferred, char* (*supported)(),
                    char* (*canonicalize)(const char*)) {
  if (lstrcmpiA(value, "any") == 0 || lstrcmpiA(value, "all") == 0) {
    // The supported names are appended whole behind the preferred ones, so the joined text repeats
    // names until it is canonicalized.
    char* all = supported();
    char* first = ssh_name_list_intersection(preferred, all);
    char* joined = ssh_dsprintf(0, "%s,%s", first, all);
    // Both preferred lists end in "none". Taking it out here means that "any" cannot select it; a
    // configuration has to name it explicitly.
    char* rest = ssh_cipher_list_exclude(joined, "none");
    char* result = canonicalize(rest);
    // The four intermediate lists are released here. The result belongs to the caller, which must
    // free it with ssh_xfree and be ready for null.
    for (char* p : {all, first, joined, rest}) ssh_xfree(p);
    return result;
  }
  std::string lower = value;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c += 32;
  return canonicalize(lower.c_str());
}

}  // namespace

// A chosen node with an empty address falls back to the host. The pointer refers to the channel's
// own storage, so a later load or address change alters the text behind it.
const char* TChannel::GetAddress() const {
  if (node.choice == NODE_A && node.NodeA[0]) return node.NodeA;
  if (node.choice == NODE_B && node.NodeB[0]) return node.NodeB;
  return settings.Host;
}

// Only the node record is stored at once; the new host stays in memory until SaveProperties writes
// the settings record.
const char* TChannel::SetHostAddress(const char* host) {
  node.choice = NODE_HOST;
  node.size = sizeof node;
  SetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
  CopyStringN(settings.Host, host, sizeof settings.Host);
  return settings.Host;
}

// Later sources override earlier ones: defaults, then the stored property, then the configuration
// text. cipherList and macList must be initialised before the first call, because the old lists
// are freed here.
void TChannel::LoadProperties() {
  memset(&settings, 0, sizeof settings);
  settings.FilterCR = 1;
  cipherSlot = macSlot = authMethod = 0;
  ssh_xfree(cipherList);
  ssh_xfree(macList);
  cipherList = ssh_xstrdup("");
  macList = ssh_xstrdup("");
  memset(&node, 0, sizeof node);
  GetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
  // The stored choice is dropped, so each load starts at the host again, while the node addresses
  // just read are kept.
  node.choice = NODE_HOST;

  ChannelUsageRecord usage;
  memset(&usage, 0, sizeof usage);
  // A shorter usage record counts as unknown, and the target type then stays 0.
  usageKnown = GetData(GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) >= sizeof usage;
  targetType = usageKnown ? (int)usage.targetType : 0;

  // This first call passes no buffer and only asks for the stored size.
  unsigned size = GetData(GUID_SSH_SETTINGS, 0, 0, 0);
  if (size >= sizeof(SshSettingsRecord) + sizeof kSettingsHeader) {
    // The extra zero byte ends the last string even if the stored data has no terminator, so
    // strlen stays inside the buffer.
    std::vector<char> stored(size + 1, 0);
    if (GetData(GUID_SSH_SETTINGS, 0, stored.data(), size) != size) {
      Trace("TChannel::LoadProperties Channel file corrupt");
    } else if (memcmp(stored.data() + sizeof(SshSettingsRecord), kSettingsHeader, sizeof kSettingsHeader) != 0) {
      Trace("TChannel::LoadProperties String header in Channel file corrupt");
    } else {
      SshSettingsRecord record;
      memcpy(&record, stored.data(), sizeof record);
      settings = record.stream;
      cipherSlot = record.CipherSlot;
      macSlot = record.MacSlot;
      authMethod = record.AuthMethod;
      TerminateStreamTexts(settings);
      // Without a host of its own the channel takes the telnet driver's. A telnet property cut
      // short is accepted if it reaches into Host, since the rest of the record was zeroed.
      if (!settings.Host[0]) {
        telnet::TelnetSettings telnet;
        memset(&telnet, 0, sizeof telnet);
        if (GetData(telnet::GUID_TELNET_SETTINGS, 0, &telnet, sizeof telnet) >
            offsetof(telnet::TelnetSettings, stream.Host))
          CopyStringN(settings.Host, telnet.stream.Host, sizeof settings.Host);
      }
      // The cipher list starts at 300 + 15 = 315, the smallest size accepted above, and the MAC
      // list follows its NUL.
      const char* p = stored.data() + sizeof record + sizeof kSettingsHeader;
      const char* end = stored.data() + size;
      ssh_xfree(cipherList);
      cipherList = ssh_xstrdup(p);
      p += strlen(p) + 1;
      ssh_xfree(macList);
      macList = ssh_xstrdup(p < end ? p : "");
      p += strlen(p < end ? p : "") + 1;
      // The extra zero byte counts here, so a trailer stored without its NUL still matches. A
      // mismatch is only traced; the settings and lists already taken stay in force.
      if (p + sizeof kSettingsTrailer > end + 1 || memcmp(p, kSettingsTrailer, sizeof kSettingsTrailer) != 0)
        Trace("TChannel::LoadProperties String trailer in Channel file corrupt");
    }
  } else if (size) {
    Trace("TChannel::LoadProperties Channel file corrupt");
  }

  std::string text;
  // The text is applied over the stored settings, deleted so that it is not applied again at the
  // next load, and its outcome saved.
  if (ReadChannelConfigText(*this, text)) {
    ApplyConfigText(text);
    DeleteChannelConfigText(*this);
    SaveProperties();
  }
  // This comes after the save, so a port of 0 is stored as 0 and becomes 22 only in memory.
  if (settings.Port == 0) settings.Port = 22;
}

void TChannel::SaveProperties() {
  node.size = sizeof node;
  SetData(GUID_NC_TERMINAL_SETTINGS, 0, &node, sizeof node);
  size_t ciphers = strlen(cipherList ? cipherList : ""), macs = strlen(macList ? macList : "");
  SshSettingsRecord record;
  // 325 is the record (300), the header (15), one NUL for each list (2) and the trailer (8). Lists
  // of 10 and 9 characters give 344.
  record.TotalLength = (DWORD)(325 + ciphers + macs);
  record.Size = sizeof record;
  record.stream = settings;
  record.CipherSlot = cipherSlot;
  record.MacSlot = macSlot;
  record.AuthMethod = authMethod;
  std::string stored((const char*)&record, sizeof record);
  stored.append(kSettingsHeader, sizeof kSettingsHeader);
  // The added 1 stores the NUL that LoadProperties needs to find the start of the next string.
  stored.append(cipherList ? cipherList : "", ciphers + 1);
  stored.append(macList ? macList : "", macs + 1);
  stored.append(kSettingsTrailer, sizeof kSettingsTrailer);
  SetData(GUID_SSH_SETTINGS, 0, stored.data(), (unsigned)stored.size());
}

// Items take effect one by one, so those ahead of a rejected item remain applied. An item that no
// branch recognises is skipped without ending the text.
void TChannel::ApplyConfigText(const std::string& text) {
  for (const std::string& item : SplitItems(text)) {
    char value[1000];
    long number = 0;
    bool ok = true;
    if (item.compare(0, 9, "ssh.port=") == 0) {
      ok = ConfigNumberItem(item, "ssh.port=", 0, 65535, &number);
      if (ok) settings.Port = number;
    } else if (item.compare(0, 9, "ssh.host=") == 0) {
      ok = ConfigTextItem(item, "ssh.host=", settings.Host, 80);
    } else if (item.compare(0, 11, "ssh.node.a=") == 0 || item.compare(0, 14, "telnet.node.a=") == 0) {
      ok = ConfigTextItem(item, item[0] == 's' ? "ssh.node.a=" : "telnet.node.a=", node.NodeA, 80);
    } else if (item.compare(0, 11, "ssh.node.b=") == 0 || item.compare(0, 14, "telnet.node.b=") == 0) {
      ok = ConfigTextItem(item, item[0] == 's' ? "ssh.node.b=" : "telnet.node.b=", node.NodeB, 80);
    } else if (item.compare(0, 13, "ssh.termtype=") == 0) {
      ok = ConfigTextItem(item, "ssh.termtype=", settings.TermType, 16);
    } else if (StreamTrafficItem(item, settings, &ok)) {
      // taken, or refused
    } else if (item.compare(0, 12, "ssh.ciphers=") == 0 || item.compare(0, 9, "ssh.macs=") == 0) {
      // The character after "ssh." tells the two keys apart: 'c' for ciphers, 'm' for macs.
      bool ciphers = item[4] == 'c';
      ok = ConfigTextItem(item, ciphers ? "ssh.ciphers=" : "ssh.macs=", value, sizeof value);
      if (ok) {
        char* list = ciphers ? AlgorithmList(value, kPreferredCiphers, ssh_cipher_get_supported_native,
                                             ssh_cipher_list_canonicalize)
                             : AlgorithmList(value, kPreferredMacs, ssh_mac_get_supported, ssh_hash_list_canonicalize);
        char*& target = ciphers ? cipherList : macList;
        ssh_xfree(target);
        // A null result leaves an empty list, never a null pointer, and rejects the item; the
        // previous list is already gone by then.
        target = list ? list : ssh_xstrdup("");
        ok = list != 0;
      }
    } else if (item.compare(0, 19, "ssh.authentication=") == 0) {
      ok = ConfigTextItem(item, "ssh.authentication=", value, sizeof value);
      if (ok) {
        const char* password = strstr(value, "password");
        const char* pubkey = strstr(value, "pubkey");
        // The order of the names decides: "password,pubkey" gives 3 and "pubkey,password" gives 4.
        // A value with neither name gives 1, as "password" alone does. The search is
        // case-sensitive.
        authMethod = password && pubkey ? (password < pubkey ? 3 : 4) : pubkey ? 2 : 1;
      }
    }
    if (!ok) return;  // the first rejected item ends the text
  }
}

}  // namespace ssh
