// Channel generation: a channel's properties made from the attributes of a
// directory entry or from a template text, and the two selection exports
// built on them.
#include "direntry.h"
#include "ncint.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "ncdirs.h"
#include "nwldap.h"
#include "pathutil.h"
#include "pxtrace.h"
#include "regutil.h"
#include "textutil.h"

namespace {

// Fills channels with properties taken from a directory entry's attributes or from a template
// text, and exports both ways as functions that return a selected channel. CreateProperties
// settles the file and channel ID first, then name and times, and then runs the Set methods, which
// look up the entry's attribute list and write one group of properties each. Their order counts
// where one reads what another stored: SetDangerousData needs the target type already in the
// channel. Numbered file names keep a new channel apart from existing files and from channels held
// by other processes.
const size_t kNameLength = 99;  // NAME holds at most 100 bytes
const size_t kProtocolTextLength = 4095;
const int kMaxNumbered = 1000;

// Generation traces with the login engine's tag, as the login layer reads them.
void GenTrace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  TPxTrace::instance().LogV(PXTRACE_LE | PXTRACE_DETAILED, format, args);
  va_end(args);
}

// One table row; a null keyword ends the table. file and number are copied into the stored driver
// record, while targetType is consulted only by SetDangerousData.
struct DriverRow {
  const char* keyword;
  const char* file;
  LONG number;
  int targetType;
};

const DriverRow kProtocols[] = {
    {"telnet", "telnet.prt", 0, 0},       {"serilinemodem", "modemline.prt", 0, 0},
    {"modem", "modemline.prt", 0, 0},     {"serilineserial", "seriline.prt", 0, 0},
    {"mtp", "mtp.prt", 0, 0},             {"x29", "x29.prt", 0, 0},
    {"vorpa", "vorpa.prt", 0, 0},         {"ssh", "ssh.prt", 0, 0},
    {"sivro", "sivro.prt", 0, 0},         {0, 0, 0, 0}};

// Several targets share one driver file, and number tells them apart: "ravix3" selects
// tgtravix.trg with number 1, "generic" the same file with 6.
const DriverRow kTargets[] = {
    {"ravix11", "tgtravix.trg", 0, 1},   {"ravix3", "tgtravix.trg", 1, 2},    {"ravix20", "tgtravix.trg", 2, 5},
    {"sarnex30", "tgtravix.trg", 3, 6},  {"oss", "tgtravix.trg", 4, 11},      {"sarnex40", "tgtravix.trg", 5, 7},
    {"generic", "tgtravix.trg", 6, 10},  {"hexoncli", "tgtravix.trg", 7, 12}, {"kestrax", "tgtkestrax.trg", 0, 3},
    {"lumora", "lumora.trg", 0, 4},      {"pontus", "tgtmarlix.trg", 0, 9},   {0, 0, 0, 0}};

const DriverRow kBrowsers[] = {
    {"leafview", "leafview.brs", 0, 0},       {"quillonremote", "quillonrmt.brs", 0, 0},
    {"quillonlocal", "quillonlcl.brs", 0, 0}, {"quillon", "quillonrmt.brs", 0, 0},
    {"hyperbook", "hyperbook.brs", 0, 0},     {"nodeshelf", "nodeshelf.brs", 0, 0},
    {0, 0, 0, 0}};

const DriverRow* FindDriver(const DriverRow* table, const char* keyword) {
  for (; keyword && table->keyword; ++table)
    if (!_stricmp(table->keyword, keyword)) return table;
  return 0;
}

// An unknown keyword gives an empty file and number 0.
NCDRIVERSEL Selection(const DriverRow* table, const char* keyword) {
  NCDRIVERSEL record;
  // The record is stored in the channel as raw bytes, so it is cleared completely first.
  memset(&record, 0, sizeof record);
  const DriverRow* row = FindDriver(table, keyword);
  if (row) {
    lstrcpynA(record.DriverFile, row->file, sizeof record.DriverFile);
    record.Number = row->number;
  }
  // The keyword is kept as given even when the table does not know it. SetDangerousData later
  // finds the table row again through this name.
  lstrcpynA(record.DisplayName, keyword ? keyword : "", sizeof record.DisplayName);
  return record;
}

std::string Lower(const char* text) {
  std::string out(text ? text : "");
  // tolower is defined only for unsigned char values and EOF, so characters above 127 need the
  // cast.
  for (char& c : out) c = (char)tolower((unsigned char)c);
  return out;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  return !_strnicmp(text, prefix, strlen(prefix));
}

bool IsDecimal(const char* text) { return *text && ConsistsOf(text, "0123456789"); }

void AppendItem(std::string& text, const std::string& key, const char* value, bool quoteAlways) {
  if (!text.empty()) text += ",";
  text += key;
  text += "=";
  // Without quoteAlways a value that already starts with a quote is taken over unchanged;
  // otherwise quotes are put round it, so key k with value v becomes k="v".
  if (!quoteAlways && value[0] == '"') {
    text += value;
  } else {
    text += "\"";
    text += value;
    text += "\"";
  }
}

// A settings text for the trace: values of login responses and passwords,
// which a login script carries in the clear, are left out.
std::string ForTrace(const std::string& text) {
  std::string out;
  size_t start = 0;
  // start may equal the length: that round handles the last, possibly empty, item, and the next
  // start lies beyond the end and stops the loop.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    size_t equal = item.find('=');
    std::string key = Lower(item.substr(0, equal).c_str());
    // An item without "=" is kept whole. With one, the key alone decides: response.1="x" is traced
    // as response.1=***.
    if (equal != std::string::npos &&
        (key.find("response") != std::string::npos || key.find("password") != std::string::npos ||
         key.find("psw") != std::string::npos))
      item = item.substr(0, equal + 1) + "***";
    if (!out.empty()) out += ",";
    out += item;
    start = end + 1;
  }
  return out;
}

// Directories count as well, since only the presence of attributes is tested.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ChannelDirectory() {
  char directory[MAX_PATH];
  if (!NCChannelDirectory(directory, sizeof directory)) return std::string();
  std::string text(directory);
  // Callers add their own backslash, so a trailing one is removed here.
  if (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

std::string ChannelPath(const char* name) { return ChannelDirectory() + "\\" + name + ".chn"; }

std::string ModuleDirectory() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(g_ncModule, path, sizeof path);
  char* slash = strrchr(path, '\\');
  if (slash) *slash = 0;
  return path;
}

std::string ChannelText(const TChannel* channel, const GUID* guid, unsigned index) {
  char buffer[4096];
  channel->GetText(guid, index, buffer, sizeof buffer);
  return buffer;
}

// Writes the whole record each time. A caller that sets the logout flag must therefore pass the
// login flag again, or it would be reset.
void SetLoginSettings(TChannel* channel, DWORD login, DWORD logout) {
  // Size, then the 16-bit fields 3 and 0, then three words each.
  DWORD record[8] = {32, 3, login, login, login, logout, logout, logout};
  channel->SetProp(&GUID_NC_LOGIN_SETTINGS, 0, record, sizeof record);
}

struct BrowserParts {
  std::string server, book, url;
};

// Server, book and url of a browser settings text; quotes removed.
BrowserParts ParseBrowserText(const std::string& text) {
  BrowserParts parts;
  std::string token, previous;
  // Takes each token as a possible value of the token before it. For
  // quillon.server="s1",quillon.book="b1" the value "s1" follows the key quillon.server and
  // becomes the server; a value followed by a key matches nothing. When a key is repeated, the
  // later value wins.
  auto take = [&](const std::string& value) {
    std::string clean;
    for (char c : value)
      if (c != '"') clean += c;
    const char* key = previous.c_str();
    if (!_stricmp(key, "quillonremote.server") || !_stricmp(key, "quillon.server")) parts.server = clean;
    if (!_stricmp(key, "quillonremote.book") || !_stricmp(key, "quillon.book")) parts.book = clean;
    if (!_stricmp(key, "quillonremote.url") || !_stricmp(key, "quillon.url")) parts.url = clean;
  };
  // The loop goes one step past the end so that the last token, which no delimiter follows, is
  // handled too.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '=' || text[i] == ',') {
      take(token);
      previous = token;
      token.clear();
    } else {
      token += text[i];
    }
  }
  return parts;
}

// A browser text counts as complete with these two; a url is not required.
bool HasServerAndBook(const std::string& text) {
  BrowserParts parts = ParseBrowserText(text);
  return !parts.server.empty() && !parts.book.empty();
}

}  // namespace

// ------------------------------------------------------------------ helpers

void UniqueChannelFile(const char* directory, const char* name, std::string& chosenName, std::string& path) {
  // The copy must be made before chosenName is assigned: CreateChannelFromTemplate passes the same
  // string as name and as chosenName, so name would otherwise change during the search.
  std::string base = name && *name ? name : "New Channel";
  std::string folder = directory ? directory : "";
  chosenName = base;
  path = folder + "\\" + chosenName + ".chn";
  // Each number is added to base, not to the previous attempt: with "X.chn" and "X 1.chn" present
  // the result is "X 2".
  for (int n = 1; FileExists(path); ++n) {
    chosenName = base + " " + std::to_string(n);
    path = folder + "\\" + chosenName + ".chn";
  }
}

bool NumberedFileName(const std::string& file, std::string& out, int n) {
  // The lowered copy serves only to find the position, which is the same in file. The original
  // spelling is kept: "a.CHN" with 2 becomes "a (2).CHN".
  size_t dot = Lower(file.c_str()).rfind(".chn");
  if (dot == std::string::npos) return false;
  out = file.substr(0, dot) + " (" + std::to_string(n) + ")" + file.substr(dot);
  return true;
}

// Works in two stages. If the candidate exists and reserved is 0, the environment variable, then
// the registry, then the user or the default decide whether the local file wins. If it does not
// win, or reserved is set, the next number without a file is searched. fileName changes only when
// a choice has been made.
int ChooseLocalOrDirectory(const char* directory, std::string& fileName, int number, int reserved, int ask) {
  std::string candidate = fileName;
  if (number > 0 && !NumberedFileName(fileName, candidate, number)) return 0;
  const std::string folder = std::string(directory ? directory : "") + "\\";
  if (!reserved && FileExists(folder + candidate)) {
    char source[40] = "";
    // An empty variable counts as neither source; only a missing one
    // leaves the choice to the registry.
    SetLastError(ERROR_SUCCESS);
    DWORD got = GetEnvironmentVariableA("QVLDAPPRIMARYSOURCE", source, sizeof source);
    if (!got) {
      source[0] = 0;
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        RegReadValue(HKEY_CURRENT_USER, ORVEL_KIT_KEY, "LdapPrimarySource", source, sizeof source);
    } else if (got >= sizeof source) {
      // For a value that does not fit, the call returns the size needed and leaves the buffer
      // undefined, so the value counts as no choice.
      source[0] = 0;
    }
    bool localWins;
    if (!_stricmp(source, "ldap")) {
      localWins = false;
    } else if (!_stricmp(source, "file")) {
      localWins = true;
    } else if (ask) {
      TPropList local("CHN", 256);
      char name[101] = "";
      char question[256];
      // One byte less than the array is offered, so the zero from the initialisation remains as
      // terminator.
      if (local.Read((folder + candidate).c_str(), 256) && local.Get(&GUID_NC_NAME, 0, name, sizeof name - 1))
        snprintf(question, sizeof question, "Do you wish to use the locally stored settings for %s?", name);
      else
        strcpy(question, "Do you wish to use the locally stored settings?");
      localWins = MessageBoxA(GetActiveWindow(), question, "Roredi Dizoder",
                              MB_YESNO | MB_ICONWARNING | MB_TASKMODAL) == IDYES;
    } else {
      // With no usable setting and nobody to ask, the local file wins. CreateProperties takes this
      // way, since it passes ask as 0.
      localWins = true;
    }
    if (localWins) {
      fileName = candidate;
      return -1;
    }
  }
  // Numbers are put on fileName itself, so they do not pile up. With "a.chn" and "a (1).chn"
  // present and number 0, the search ends at "a (2).chn" and returns 2.
  while (FileExists(folder + candidate) && number < kMaxNumbered) {
    ++number;
    if (!NumberedFileName(fileName, candidate, number)) return 0;
  }
  // When the numbers run out, fileName stays as it came in.
  if (number >= kMaxNumbered) return 0;
  fileName = candidate;
  return number;
}

// ------------------------------------------------------------ texts (nc_gen)

bool TDirEntry::CollectPrefixed(std::string& text, const char* prefix, const char* sub) const {
  // The match includes sub, but only prefix is cut from the name: "protocol." with "ssh" finds
  // protocol.ssh.host and writes ssh.host="...".
  std::string full = std::string(prefix) + (sub ? std::string(sub) + "." : std::string());
  const size_t skip = strlen(prefix);
  bool found = false;
  for (const TAttribute* node = attributes; node; node = node->Next()) {
    if (!StartsWithNoCase(node->name, full.c_str())) continue;
    AppendItem(text, node->name + skip, node->value, false);
    found = true;
  }
  return found;
}

bool TDirEntry::BuildLoginSequence(std::string& text) const {
  static const char kPrompt[] = "login.prompt.";
  static const char kResponse[] = "login.response.";
  // counter advances with every numbered prompt in the list, whether it was used or not, and a
  // prompt is used only when its number equals counter. The prompts must therefore stand in the
  // order 1, 2, 3: in the order 1, 3, 2 only the first is taken.
  int counter = 1;
  const TAttribute* responseFrom = attributes;
  bool found = false;
  for (const TAttribute* node = attributes; node; node = node->Next()) {
    if (!StartsWithNoCase(node->name, kPrompt) || !IsDecimal(node->name + sizeof kPrompt - 1)) continue;
    int n = atoi(node->name + sizeof kPrompt - 1);
    if (n == counter) {
      if (!text.empty()) text += ",";
      text += node->value;
      text += "=";
      found = true;
      std::string wanted = kResponse + std::to_string(n);
      // The search goes on behind the last response used, so responses must stand in ascending
      // order too. A prompt without a response remains as "prompt=" with nothing after it.
      for (const TAttribute* response = responseFrom; response; response = response->Next()) {
        if (_stricmp(response->name, wanted.c_str())) continue;
        text += "\"";
        text += response->value;
        text += "\"";
        responseFrom = response->Next();
        break;
      }
    }
    ++counter;
  }
  return found;
}

bool TDirEntry::BuildLogoutSequence(std::string& text) const { return CollectPrefixed(text, "logout.", 0); }

bool TDirEntry::BuildPlugins(std::string& text) const {
  // These names, and those beginning with "protocol." or "browser.", are left out. Other
  // attributes go into the plug-in text, the login and logout ones included, so this text can
  // carry passwords as well.
  static const char* const kNotCopied[] = {"protocol", "browser", "status", "icon", "target", "dangerous", 0};
  bool found = false;
  for (const TAttribute* node = attributes; node; node = node->Next()) {
    if (StringInList(node->name, kNotCopied, 0) || StartsWithNoCase(node->name, "protocol.") ||
        StartsWithNoCase(node->name, "browser."))
      continue;
    AppendItem(text, node->name, node->value, true);
    found = true;
  }
  return found;
}

bool TDirEntry::GetDangCom(std::string& path, int n) const {
  for (const TAttribute* node = attributes; node; node = node->Next()) {
    if (!StartsWithNoCase(node->name, "dangerous")) continue;
    const char* dot = strchr(node->name, '.');
    // Both "dangerous.2" and "dangerous2" are understood; without a dot the number starts after
    // the nine letters. A plain "dangerous" has no number and is passed over.
    const char* rest = dot ? dot + 1 : node->name + 9;
    if (!IsDecimal(rest) || atoi(rest) != n) continue;
    std::string value = node->value;
    // One surrounding pair of quotes is removed and slashes are turned, so "c:/a/b.txt" in quotes
    // becomes c:\a\b.txt.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    for (char& c : value)
      if (c == '/') c = '\\';
    path = value;
    GenTrace("nc_gen GetDangCom: Dangerous.%i=%s", n, path.c_str());
    return true;
  }
  return false;
}

int TDirEntry::GetShortName(char* out, unsigned size) const {
  if (!out || !size) return 0;
  out[0] = 0;
  static const char* const kLabels[] = {"userLabel", "neUserLabel", "managedElementID"};
  for (const char* label : kLabels) {
    const char* value = TAttribute::Lookup(attributes, label, 1);
    // The first label present decides, even when it is empty: the method then returns 0 without
    // trying the other labels or the path.
    if (value) {
      lstrcpynA(out, value, size);
      return out[0] != 0;
    }
  }
  std::string text;
  for (const TAttribute* node = TAttribute::Last(path); node; node = node->Prev()) {
    if (strcmp(node->name, "NW") && strcmp(node->name, "NE") && strcmp(node->name, "EQ")) continue;
    size_t added = (text.empty() ? 0 : 1) + strlen(node->value);
    // A value that does not fit is left out whole, and shorter ones after it may still be added.
    // With size 8, "net1", "element" and "e1" give "net1,e1": 4 characters, then 12 would be too
    // many, then 7 fit with the zero.
    if (text.size() + added >= size) continue;
    if (!text.empty()) text += ",";
    text += node->value;
  }
  lstrcpynA(out, text.c_str(), size);
  return out[0] != 0;
}

// ------------------------------------------------------- properties (nc_gen)

int TDirEntry::SetProtocolData(TChannel* channel) const {
  static const char* const kSettings[][2] = {{"nodea", ".node.a="},         {"nodeb", ".node.b="},
                                             {"termtype", ".termtype="},    {"authentication", ".authentication="},
                                             {"ciphers", ".ciphers="},      {"macs", ".macs="},
                                             {"access", ".access="}};
  static const char* const kTraffic[][2] = {{"trfaddlf", ",traffic.addlf="},
                                            {"trffiltercr", ",traffic.filtercr="},
                                            {"trffilterxonxoff", ",traffic.filterxonxoff="},
                                            {"trftranslaterelease", ",traffic.translaterelease="}};
  int k = 0;
  // The property index follows the occurrence: the first "protocol" attribute is stored at 0, the
  // second at 1. An entry skipped below still uses up its index.
  for (const char* keyword; (keyword = TAttribute::Lookup(attributes, "protocol", k + 1)) != 0; ++k) {
    std::string p = Lower(keyword);
    NCDRIVERSEL record = Selection(kProtocols, keyword);
    channel->SetProp(&GUID_NC_PROTOCOL, k, &record, sizeof record);
    GenTrace("nc_gen SetProtocolData: PROTOCOL=%s, no=%i, file=%s", record.DisplayName, record.Number,
             record.DriverFile);

    std::string text;
    // One prefixed attribute, such as protocol.ssh.host, is enough for the plain keys to be
    // ignored altogether for this protocol.
    if (!CollectPrefixed(text, "protocol.", p.c_str())) {
      // Plain keys first, then the protocol's own ("protocoltelnethost").
      auto setting = [&](const char* key) {
        const char* value = TAttribute::Lookup(attributes, key, 1);
        return value ? value : TAttribute::Lookup(attributes, ("protocol" + p + key).c_str(), 1);
      };
      const char* host = setting("host");
      const char* port = setting("port");
      // Host and port are the minimum. Without them the driver record stored above remains, but no
      // protocol data is written for this index.
      if (p.empty() || !host || !port) continue;
      text = p + ".host=\"" + host + "\"," + p + ".port=\"" + port + "\"";
      for (auto& s : kSettings)
        if (const char* value = setting(s[0])) text += "," + p + s[1] + "\"" + value + "\"";
      // The traffic settings carry no protocol name: trfaddlf becomes ,traffic.addlf="..."
      // whatever the protocol is.
      for (auto& s : kTraffic)
        if (const char* value = setting(s[0])) text += std::string(s[1]) + "\"" + value + "\"";
      if (text.size() > kProtocolTextLength) text.resize(kProtocolTextLength);
    }
    channel->SetText(&GUID_NC_PROTOCOL_DATA, k, text.c_str());
    GenTrace("nc_gen SetProtocolData: PROTOCOL_DATA %i=%s", k, text.c_str());
  }
  return 1;
}

int TDirEntry::SetTargetData(TChannel* channel) const {
  // The login type is looked up under two names, the dotted one first. Its two single-login values
  // override the target attribute, or stand in for a missing one.
  const char* loginType = TAttribute::Lookup(attributes, "login.type", 1);
  if (!loginType) loginType = TAttribute::Lookup(attributes, "loginType", 1);
  const char* keyword = TAttribute::Lookup(attributes, "target", 1);
  if (loginType && (!_stricmp(loginType, "pontussingle") || !_stricmp(loginType, "pontus3single")))
    keyword = "pontus";
  // With neither attribute, the target the channel already has stays in place, and this still
  // counts as success.
  if (!keyword) return 1;
  NCDRIVERSEL record = Selection(kTargets, keyword);
  channel->SetProp(&GUID_NC_TARGET_TYPE, 0, &record, sizeof record);
  GenTrace("nc_gen SetTargetData: TARGET_TYPE=%s, no=%i, file=%s", record.DisplayName, record.Number,
           record.DriverFile);
  return 1;
}

int TDirEntry::SetBrowserData(TChannel* channel, int keepStored, const char* defaultText) const {
  std::string stored;
  if (keepStored) {
    stored = ChannelText(channel, &GUID_NC_BROWSER_DATA, 0);
    GenTrace("nc_gen SetBrowserData: Stored BROWSER_DATA: '%s'", stored.c_str());
  }
  // Judged once, before the loop writes anything, so it describes the text that was in the channel
  // on entry.
  const bool storedComplete = keepStored && HasServerAndBook(stored);
  int k = 0;
  for (const char* keyword; (keyword = TAttribute::Lookup(attributes, "browser", k + 1)) != 0; ++k) {
    std::string b = Lower(keyword);
    // Only the keys built from plain attributes use this replacement name. The driver selection
    // and the search for prefixed attributes go on with the keyword as given.
    if (b == "quillon") b = "quillonremote";
    NCDRIVERSEL record = Selection(kBrowsers, keyword);
    channel->SetProp(&GUID_NC_BROWSER_TYPE, k, &record, sizeof record);
    GenTrace("nc_gen SetBrowserData: browser.file=%s, browser.prot=%s", record.DriverFile, record.DisplayName);
    std::string text;
    if (CollectPrefixed(text, "browser.", record.DisplayName)) {
      // A complete stored text is not replaced by a prefixed one that lacks server or book. In the
      // other cases the entry's text wins.
      if (!(storedComplete && !HasServerAndBook(text))) {
        channel->SetText(&GUID_NC_BROWSER_DATA, k, text.c_str());
        GenTrace("nc_gen SetBrowserData: BROWSER_DATA=%s", text.c_str());
      }
      continue;
    }
    static const char* const kPlain[][2] = {
        {"browserserver", ".server="}, {"browserport", ".port="}, {"browserbook", ".book="}};
    for (auto& s : kPlain) {
      const char* value = TAttribute::Lookup(attributes, s[0], 1);
      if (!value) continue;
      if (!text.empty()) text += ",";
      text += b + s[1] + "\"" + value + "\"";
    }
    if (!b.empty() && !text.empty()) {
      channel->SetText(&GUID_NC_BROWSER_DATA, k, text.c_str());
      GenTrace("nc_gen SetBrowserData: BROWSER_DATA=%s", text.c_str());
    }
  }
  // The text is read again because the loop may have changed it. The default goes to index 0, and
  // only when it is complete and the current text is not.
  if (defaultText) {
    std::string current = ChannelText(channel, &GUID_NC_BROWSER_DATA, 0);
    GenTrace("nc_gen SetBrowserData: Stored BROWSER_DATA: '%s'", current.c_str());
    if (!HasServerAndBook(current) && HasServerAndBook(defaultText)) {
      channel->SetText(&GUID_NC_BROWSER_DATA, 0, defaultText);
      GenTrace("nc_gen SetBrowserData: Using default BROWSER_DATA=%s", defaultText);
    }
  }
  return 1;
}

int TDirEntry::SetLoginLogoutData(TChannel* channel) const {
  std::string login, logout;
  // Remembered for the logout part below, which writes the same settings record a second time.
  DWORD loginFlag = 0;
  if (BuildLoginSequence(login)) {
    channel->SetText(&GUID_NC_LOGIN_SEQ, NCPROP_LOGIN_SEQ, login.c_str());
    // The responses are the script's secrets: the trace names the prompts only.
    std::string prompts;
    for (const TAttribute* node = attributes; node; node = node->Next())
      if (StartsWithNoCase(node->name, "login.prompt.")) prompts += std::string(prompts.empty() ? "" : ",") + node->value;
    GenTrace("nc_gen SetLoginLogoutData: LOGIN_SEQ prompts=%s", prompts.c_str());
    loginFlag = 1;
    SetLoginSettings(channel, loginFlag, 0);
  }
  if (BuildLogoutSequence(logout)) {
    channel->SetText(&GUID_NC_LOGIN_SEQ, NCPROP_LOGOUT_SEQ, logout.c_str());
    GenTrace("nc_gen SetLoginLogoutData: LOGOUT_SEQ=%s", ForTrace(logout).c_str());
    SetLoginSettings(channel, loginFlag, 1);
  }
  return 1;
}

int TDirEntry::SetDangerousData(TChannel* channel) const {
  NCDRIVERSEL target;
  // The target type must have been stored before, either by SetTargetData or by a file that was
  // read. A property of another size is ignored.
  if (channel->GetProp(&GUID_NC_TARGET_TYPE, 0, &target, sizeof target) == sizeof target) {
    target.DisplayName[sizeof target.DisplayName - 1] = 0;
    const DriverRow* row = FindDriver(kTargets, target.DisplayName);
    std::string guards = ModuleDirectory() + "\\marlix_default_riskguards.txt";
    // Type 9 belongs to the "pontus" row, so only that target gets the default file beside the
    // module.
    if (row && row->targetType == 9 && FileExists(guards))
      channel->SetText(&GUID_NC_DANGEROUS_COMMANDS, 0, guards.c_str());
  }
  std::string path;
  // Numbers start at 0 and the first missing one ends the loop: with 0, 1 and 3 given, only 0 and
  // 1 are stored. Number 0 is written to the same index as the default file above, and after it.
  for (int n = 0; GetDangCom(path, n); ++n) channel->SetText(&GUID_NC_DANGEROUS_COMMANDS, n, path.c_str());
  return 1;
}

int TDirEntry::SetPluginsData(TChannel* channel) const {
  std::string text;
  BuildPlugins(text);
  // Written even when no attribute qualified; the property then holds an empty text.
  channel->SetText(&GUID_NC_PLUGINS, 0, text.c_str());
  GenTrace("nc_gen SetPluginsData: PLUGINS=%s", ForTrace(text).c_str());
  return 1;
}

// ------------------------------------------------------- generation (nc_gen)

namespace {

// ";host;port" of the LDAP server the entry came from, when it has both.
std::string SourceSuffix(const TDirEntry& entry) {
  TNWLdap* ldap = entry.source ? entry.source->AsLdap() : 0;
  if (!ldap || !ldap->address || !ldap->address->host[0] || !ldap->address->port[0]) return std::string();
  return std::string(";") + ldap->address->host + ";" + ldap->address->port;
}

// Reads a local copy into the channel and brings the directory's settings
// over it; the browser settings of the copy stay when they are complete.
bool ReadLocalCopy(TDirEntry& entry, TChannel* channel, const std::string& path) {
  // Must be fetched before ReadFile loads the local copy. It serves SetBrowserData as the fallback
  // when neither the copy nor the entry has both server and book.
  std::string browser = ChannelText(channel, &GUID_NC_BROWSER_DATA, 0);
  if (!channel->ReadFile(path.c_str())) return false;
  // The target goes first, because SetDangerousData reads it. The login and logout sequences are
  // not among the settings brought over.
  entry.SetTargetData(channel);
  entry.SetProtocolData(channel);
  entry.SetBrowserData(channel, 1, browser.c_str());
  entry.SetDangerousData(channel);
  entry.SetPluginsData(channel);
  return true;
}

// out may be null; otherwise it must have room for 2048 bytes.
void CopyOut(char* out, const std::string& text) {
  if (out) lstrcpynA(out, text.c_str(), 2048);
}

}  // namespace

int TDirEntry::CreateProperties(TChannel* channel, const char* item, char* channelFile, int useLocal) {
  if (!channel || !channel->Usable()) return 0;
  try {
    GenTrace("nc_gen CreateProperties --> Item=%s, ChannelFile=%s", item ? item : "NULL",
             channelFile && *channelFile ? channelFile : "NULL");
    const bool writable = channel->writable != 0;
    const std::string suffix = SourceSuffix(*this);
    const std::string dn = path ? TAttribute::PathToText(path) : std::string();
    const std::string given = channelFile && *channelFile ? channelFile : "";
    std::string identifier, filePath, numberedName;

    // A given file, or an entry without a path, takes the file name as it is. Only an entry with a
    // path and no given file goes through the search for a name that no other process holds.
    if (!given.empty() || dn.empty()) {
      if (!given.empty()) {
        // The file goes before the path in the ID, separated by a semicolon; the server suffix is
        // added further down for all cases.
        if (!dn.empty() && writable) identifier = given + ";" + dn;
        if (writable) filePath = given;
      } else {
        char name[2048];
        if (GetChannelFileName(name, sizeof name) && writable) identifier = filePath = ChannelDirectory() + "\\" + name;
      }
    } else {
      char proposed[2048];
      GetChannelFileName(proposed, sizeof proposed);
      MakeValidFileName(proposed);
      std::string file = proposed;
      const std::string directory = ChannelDirectory();
      // The first candidate that no other process holds.
      std::string candidate = file;
      int number = 0;
      bool found = false;
      for (; number < kMaxNumbered; ++number) {
        if (number > 0 && !NumberedFileName(file, candidate, number)) break;
        DWORD owner = 0;
        // This must have the same form as the identifier stored below: file path, path text, then
        // server suffix. Otherwise the question whether a channel is in use would be asked for an
        // ID that no channel carries.
        std::string id = directory + "\\" + candidate + ";" + dn + suffix;
        // A channel held by this process itself does not block the name.
        bool held = NCChannelInUse(id.c_str(), &owner) && owner != GetCurrentProcessId();
        GenTrace("nc_gen CreateProperties --> IsRegistered=%i for '%s'", held ? 1 : 0, id.c_str());
        if (!held) {
          found = true;
          break;
        }
      }
      const char* nameAttribute = TAttribute::Lookup(attributes, "name", 1);
      // Copied, because SetOrAppend below may overwrite the text in the attribute node.
      const std::string baseName = nameAttribute ? nameAttribute : item ? item : "";
      if (useLocal) {
        // When no name was free, the call starts at 0 with reserved set, so an existing local file
        // is not considered and the next unused number is taken.
        int r = ChooseLocalOrDirectory(directory.c_str(), file, found ? number : 0, found ? 0 : 1, 0);
        CopyOut(channelFile, file);
        if (r < 0) {
          GenTrace("=== Reading from existing file: %s ===", file.c_str());
          // A successful read ends the method here: ID, name and times are not generated, and
          // login data is not touched. If the read fails, generation goes on with the chosen file
          // name.
          if (ReadLocalCopy(*this, channel, directory + "\\" + file)) return 1;
        } else if (r > 0) {
          // Used as the channel name only when the caller passed an item; the number matches the
          // one in the file name.
          numberedName = baseName + " (" + std::to_string(r) + ")";
        }
      } else if (found) {
        file = candidate;
        CopyOut(channelFile, file);
        GenTrace("=== Reading from idle/non-existing file: %s ===", file.c_str());
        // The existing copy of the file is the base when it can be read, otherwise the defaults
        // are. The remaining steps below then run on top of it, unlike the case of a winning local
        // copy.
        if (!ReadLocalCopy(*this, channel, directory + "\\" + file)) channel->ReadDefaults();
        // The choice is written back into the entry, so GetChannelFileName returns this file the
        // next time. The attributes changed here also reach the plug-in text, which is built from
        // the same list.
        TAttribute::SetOrAppend(attributes, "channel.file", file.c_str(), 1);
        if (number > 0) {
          // Name and file carry the same number: with number 2, "n1" becomes "n1 (2)" beside a
          // file ending in " (2).chn".
          std::string numbered = baseName + " (" + std::to_string(number) + ")";
          TAttribute::SetOrAppend(attributes, "name", numbered.c_str(), 1);
          GenTrace("nc_gen CreateProperties: CHANNEL_NAME 1=%s", numbered.c_str());
        } else if (!nameAttribute && item) {
          TAttribute::SetOrAppend(attributes, "name", item, 1);
          GenTrace("nc_gen CreateProperties: CHANNEL_NAME 2=%s", item);
        }
      }
      GenTrace("nc_gen CreateProperties: szFileName=%s", file.c_str());
      if (writable) {
        filePath = directory + "\\" + file;
        identifier = filePath + ";" + dn;
      } else {
        // A channel that is not writable gets no file, so its path text alone identifies it.
        identifier = dn;
      }
    }

    identifier += suffix;
    if (writable) {
      channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, identifier.c_str());
      GenTrace("nc_gen SetProp: CHANNEL_ID=%s", identifier.c_str());
      if (!filePath.empty()) {
        channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, filePath.c_str());
        channel->SetFileName(filePath.c_str());
        GenTrace("nc_gen SetProp: FILENAME=%s", filePath.c_str());
      }
    }
    if (!dn.empty()) {
      channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, dn.c_str());
      GenTrace("nc_gen SetProp: DISTINGUISHEDNAME=%s", dn.c_str());
      char shortName[2048];
      if (GetShortName(shortName, sizeof shortName)) {
        channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, shortName);
        GenTrace("nc_gen SetProp: SHORT_DISTNAME=%s", shortName);
      }
    }

    // A file chosen here names the channel only when none came before.
    auto fileFromName = [&](const std::string& name) {
      if (!writable || !filePath.empty()) return;
      filePath = ChannelPath(name.c_str());
      channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, filePath.c_str());
      channel->SetFileName(filePath.c_str());
    };
    // Looked up again, because the search above may have changed or added the name attribute.
    const char* nameAttribute = TAttribute::Lookup(attributes, "name", 1);
    std::string name;
    if (item) {
      fileFromName(item);
      // With an item the order is numbered name, name attribute, item. Without one it is the name
      // attribute, then a free "New Channel" name.
      if (!numberedName.empty()) {
        name = numberedName;
        GenTrace("nc_gen SetProp: (MARLIX/WEXL) NEW NAME=%s", name.c_str());
      } else {
        name = nameAttribute ? nameAttribute : item;
        GenTrace("nc_gen SetProp: (MARLIX/WEXL) NAME=%s", name.c_str());
      }
    } else if (nameAttribute) {
      name = nameAttribute;
      fileFromName(name);
      GenTrace("nc_gen SetProp: (AttrChanName) NAME=%s", name.c_str());
    } else {
      std::string unique;
      // An empty name makes the helper start from "New Channel" and number it until no such file
      // exists.
      UniqueChannelFile(ChannelDirectory().c_str(), "", name, unique);
      if (writable && filePath.empty()) {
        filePath = unique;
        channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, filePath.c_str());
        channel->SetFileName(filePath.c_str());
      }
      GenTrace("nc_gen SetProp: NAME=%s", name.c_str());
    }
    channel->SetText(&GUID_NC_NAME, 0, name.substr(0, kNameLength).c_str());

    SYSTEMTIME now;
    GetLocalTime(&now);
    channel->SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
    channel->SetProp(&GUID_NC_CREATED_TIME, 0, &now, sizeof now);
    channel->SetOwner();

    // Taken before the setters run. If the entry's browser attributes leave an incomplete text,
    // SetBrowserData puts this one back, provided it has server and book.
    std::string browser = ChannelText(channel, &GUID_NC_BROWSER_DATA, 0);
    SetProtocolData(channel);
    SetTargetData(channel);
    SetBrowserData(channel, 0, browser.c_str());
    SetLoginLogoutData(channel);
    SetDangerousData(channel);
    SetPluginsData(channel);
    GenTrace("nc_gen CreateProperties <--");
    return 1;
  } catch (const std::bad_alloc&) {
    // Properties set before memory ran out stay in the channel. It still belongs to the caller,
    // who has to delete it.
    channel->SetError(NCERR_NOMEMORY);
    return 0;
  }
}

// ------------------------------------------------------------------ template

TChannel* CreateChannelFromTemplate(const char* templateText, const char* name, unsigned flags) {
  NCSetModuleError(NCERR_SUCCESS);
  TChannel* channel = NCNewChannel(flags);
  if (!channel) return 0;
  try {
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Cut before the search for a free file, so a number added there comes on top of the 99
    // characters.
    std::string channelName = name ? std::string(name).substr(0, kNameLength) : std::string();
    std::string path;
    UniqueChannelFile(ChannelDirectory().c_str(), channelName.c_str(), channelName, path);
    channel->ReadDefaults();

    const char* text = templateText ? templateText : "";
    auto value = [&](const std::string& key, bool* found = nullptr) {
      // A value cannot be longer than the text it is taken from, so the text's length plus the
      // zero is enough.
      std::string buffer(strlen(text) + 1, '\0');
      int got = GetKeyValue(&buffer[0], text, key.c_str(), ",;");
      if (found) *found = got != 0;
      return got ? std::string(buffer.c_str()) : std::string();
    };
    const std::string protocol = value("protocol");
    // The keys depend on the protocol just read: protocol=ssh makes this ssh.host, and a
    // telnet.host in the same template is ignored.
    const std::string host = value(protocol + ".host");
    const std::string port = value(protocol + ".port");
    std::string termtype = value(protocol + ".termtype");
    if (termtype.empty()) termtype = "dtterm";
    // The mode must be named, but may be empty (the driver's own default),
    // as a command line without a mode gives it.
    bool hasMode = false;
    const std::string mode = value(protocol + ".mode", &hasMode);
    const std::string target = value("target");
    // Terminal type is the one setting with a fallback; a lack of any of the others rejects the
    // template before a property is set or a file is written.
    if (protocol.empty() || host.empty() || port.empty() || !hasMode || target.empty()) {
      delete channel;
      NCSetModuleError(NCERR_INVALID_PARAMETER);
      return 0;
    }

    // Host and port are stored under the protocol's key and under the plain one. A template for
    // ssh gives
    // protocol="ssh",ssh.host="h1",host="h1",ssh.port="22",port="22",ssh.termtype="dtterm",target="generic";
    // an empty mode is left out.
    std::string data;
    AppendItem(data, "protocol", protocol.c_str(), true);
    AppendItem(data, protocol + ".host", host.c_str(), true);
    AppendItem(data, "host", host.c_str(), true);
    AppendItem(data, protocol + ".port", port.c_str(), true);
    AppendItem(data, "port", port.c_str(), true);
    AppendItem(data, protocol + ".termtype", termtype.c_str(), true);
    if (!mode.empty()) AppendItem(data, protocol + ".mode", mode.c_str(), true);
    AppendItem(data, "target", target.c_str(), true);

    channel->SetText(&GUID_NC_NAME, 0, channelName.c_str());
    channel->SetFileName(path.c_str());
    channel->SetProp(&GUID_NC_MODIFIED_TIME, 0, &now, sizeof now);
    channel->SetProp(&GUID_NC_CREATED_TIME, 0, &now, sizeof now);
    // There is no directory path behind a template, so the file path alone is the ID and both path
    // texts are set empty.
    channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_CHANNEL_ID, path.c_str());
    channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_FILENAME, path.c_str());
    channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_DISTINGUISHEDNAME, "");
    channel->SetText(&GUID_NC_CHANNEL_ID, NCPROP_SHORT_DISTNAME, "");
    channel->SetOwner();
    GenTrace("CreateChannelFromTemplate(); NAME='%s'", channelName.c_str());
    GenTrace("CreateChannelFromTemplate(); FILENAME='%s'", path.c_str());
    GenTrace("CreateChannelFromTemplate(); CHANNEL_ID='%s'", path.c_str());

    NCDRIVERSEL targetRecord = Selection(kTargets, target.c_str());
    NCDRIVERSEL protocolRecord = Selection(kProtocols, protocol.c_str());
    channel->SetProp(&GUID_NC_TARGET_TYPE, 0, &targetRecord, sizeof targetRecord);
    channel->SetProp(&GUID_NC_PROTOCOL, 0, &protocolRecord, sizeof protocolRecord);
    channel->SetText(&GUID_NC_PROTOCOL_DATA, 0, data.c_str());
    GenTrace("CreateChannelFromTemplate(); TARGET_TYPE=%s, no=%i, file=%s", targetRecord.DisplayName,
             targetRecord.Number, targetRecord.DriverFile);
    GenTrace("CreateChannelFromTemplate(); PROTOCOL=%s, no=%i, file=%s", protocolRecord.DisplayName,
             protocolRecord.Number, protocolRecord.DriverFile);
    GenTrace("CreateChannelFromTemplate(); PROTOCOL_DATA='%s'", data.c_str());

    // A failed write does not fail the call: it is traced, the error is cleared below, and the
    // channel is returned for use in memory.
    if (!channel->WriteFile()) GenTrace("CreateChannelFromTemplate(); channel file %s not written", path.c_str());
    channel->SetError(NCERR_SUCCESS);
    return channel;
  } catch (const std::bad_alloc&) {
    // The channel has not been handed out yet, so this function still has to delete it.
    delete channel;
    NCSetModuleError(NCERR_NOMEMORY);
    return 0;
  }
}

// ------------------------------------------------------------------ exports

NCAPI NCHANNEL WINAPI NCSelectChannelParam(const char* parameters, unsigned flags) {
  NCSetModuleError(NCERR_SUCCESS);
  TChannel* channel = NCNewChannel(flags);
  if (!channel) return 0;
  // A malformed parameter text gives an entry without attributes. Generation still runs then and
  // names the channel from "New Channel".
  TDirEntry entry = TDirEntry::FromText(parameters);
  int made = entry.CreateProperties(channel, 0, 0, 0);
  // The entry belongs to this function and is released before the result is looked at, so both
  // outcomes free it.
  entry.Free();
  if (!made) {
    // The error has to be read from the channel before the channel is deleted.
    NCSetModuleError(channel->Error() ? channel->Error() : NCERR_NOMEMORY);
    delete channel;
    return 0;
  }
  channel->selected = 1;
  channel->SetError(NCERR_SUCCESS);
  // Sent last, so that receivers find the channel selected and its error cleared.
  NCNotify(NCEVENT_SELECTED, channel);
  return channel;
}

NCAPI NCHANNEL WINAPI NCCreateChannelFromTemplate(const char* templateText, const char* name, unsigned flags) {
  TChannel* channel = CreateChannelFromTemplate(templateText, name, flags);
  if (!channel) return 0;
  channel->selected = 1;
  // A channel that cannot be registered is still returned; the failure shows only in the trace.
  if (!channel->RegisterID()) NCTrace("NCCreateChannelFromTemplate: channel %s not reserved", channel->FileName());
  NCNotify(NCEVENT_SELECTED, channel);
  return channel;
}
