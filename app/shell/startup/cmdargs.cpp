// Command-line arguments of the terminal program.
#include "cmdargs.h"

#include <string.h>

#include "ncbind.h"
#include "propaccess.h"
#include "pxprop.h"
#include "pxtrace.h"
#include "pxutil.h"

// Takes the command line apart and builds the names, templates and references the program starts
// with. TKavoParser turns a launcher selection into directory names, one for each element and
// search base. CmdLineOptions keeps the known key/value switches, from which BuildChannelTemplate
// writes its text. The one-letter switches go through Switch, and the functions that join their
// values first refuse characters that would end a value early. The masking functions change copies
// meant for display. SelectPhonebookFile is the one function here that sets the two globals below.
TPropList* PhoneBookList = nullptr;
std::string PhoneBookFile;

namespace {

const wchar_t* const kElementKeywords[] = {L"ManagedElement=", L"BSC=", L"MSC=", L"HLR="};
const char* const kKnownKeys[] = {"target", "protocol", "host", "port", "mode", "termtype"};

void Trace(int level, const char* format, const std::string& text) {
  TPxTrace::instance().Log(level, format, text.c_str());
}

// Returns 0 and leaves the three strings untouched when the naming module does not load or has no
// entry at this index.
int ReadNamingLdapConfig(int index, std::string& server, std::string& port, std::string& searchBase) {
  // Each field is at most 2048 bytes.
  std::vector<char> s(2049), p(2049), b(2049);
  // The buffers are zeroed and one byte longer than the size passed, so a field of the full 2048
  // bytes still ends in a zero.
  unsigned size = 2048;
  int kind = 0;
  if (!Nc.LoadNaming() || !Nc.GetLdapConfig(&kind, s.data(), p.data(), b.data(), &size, index)) return 0;
  server = s.data();
  port = p.data();
  searchBase = b.data();
  return 1;
}

bool IsBlankChar(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The cast matters for letters above 127: tolower is undefined for the negative values a signed
// char would give.
std::string Lower(std::string text) {
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// The found flag tells a missing switch from one given with an empty value, since both return an
// empty string. A null command line counts as not found.
std::string Switch(const char* commandLine, const char* name, bool* found) {
  char value[PX_PATHSIZE];
  value[0] = 0;
  *found = commandLine && GetCmdLinePrm(commandLine, name, value);
  return *found ? std::string(value) : std::string();
}

// Masks the value that follows the marker up to the closing quote.
std::string MaskAfter(std::string text, const std::string& marker, bool quoted) {
  // With the marker psw=" and quoted set, psw="abc";x becomes psw="***";x. The quotes stay and the
  // stars do not show the length of the value.
  size_t at = 0;
  while ((at = text.find(marker, at)) != std::string::npos) {
    size_t start = at + marker.size();
    size_t end;
    if (quoted) {
      end = text.find('"', start);
    } else if (start < text.size() && text[start] == '"') {
      ++start;
      end = text.find('"', start);
    } else {
      end = start;
      while (end < text.size() && !IsBlankChar((unsigned char)text[end])) ++end;
    }
    // Without a closing quote or blank the value runs to the end, so everything after the marker
    // is masked.
    if (end == std::string::npos) end = text.size();
    text.replace(start, end - start, "***");
    // The search goes on behind the three stars, so each round moves forward and the loop ends.
    at = start + 3;
  }
  return text;
}

}  // namespace

int TKavoParser::NamingLdapConfig(int index, std::string& server, std::string& port, std::string& searchBase) {
  return ReadNamingLdapConfig(index, server, port, searchBase);
}

std::wstring AnsiToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  // The first call only measures. Because the length is passed in, n counts no terminating zero
  // and the string gets exactly the converted characters. Empty text has to leave earlier, as the
  // API treats a length of 0 as an error.
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), nullptr, 0);
  std::wstring wide(n, L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), (int)text.size(), &wide[0], n);
  return wide;
}

std::string WideToAnsi(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  std::string narrow(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), (int)text.size(), &narrow[0], n, nullptr, nullptr);
  return narrow;
}

// There is one piece more than there are separators: "a;;b" gives "a", "" and "b", and an empty
// text gives one empty piece. Callers have to skip the empty ones themselves.
void SplitString(const std::wstring& text, const std::wstring& separators, std::vector<std::wstring>& out) {
  size_t start = 0;
  for (;;) {
    size_t at = text.find_first_of(separators, start);
    if (at == std::wstring::npos) {
      out.push_back(text.substr(start));
      return;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// ------------------------------------------------------ launcher selection

int TKavoParser::HasSelectionSwitch(const std::wstring& commandLine) {
  return commandLine.find(L"-selection") != std::wstring::npos ||
         commandLine.find(L"/selection") != std::wstring::npos;
}

int TKavoParser::ParseCommandLine(const std::wstring& commandLine, std::vector<std::wstring>& out) {
  size_t at = commandLine.find(L"selection ");
  if (at == std::wstring::npos) at = commandLine.find(L"SELECTION ");
  if (at == std::wstring::npos) return 0;
  // 10 is the length of the keyword with its blank. The selection then ends at the next blank or
  // tab, so later arguments do not get into it.
  std::wstring selection = commandLine.substr(at + 10);
  size_t blank = selection.find_first_of(L" \t");
  if (blank != std::wstring::npos) selection.resize(blank);
  return ParseSelection(selection, out);
}

// Appends one name for each pair of usable item and search base, and returns how many it added:
// two items and three bases give 6. The selection "0" adds nothing.
int TKavoParser::ParseSelection(const std::wstring& selection, std::vector<std::wstring>& out) {
  if (selection == L"0") return 0;
  Trace(QV_TRACE_INFO, "Parsing: %s", WideToAnsi(selection));
  std::vector<std::wstring> bases;
  if (!GetSearchBases(bases)) {
    TPxTrace::instance().Log(QV_TRACE_INFO, "Warning: No ldap bases was found, using o=dunlow");
    bases.push_back(L"o=dunlow");
  }
  std::vector<std::wstring> items;
  SplitString(selection, L";", items);
  int count = 0;
  for (const std::wstring& item : items) {
    Trace(QV_TRACE_INFO, "wsCurrentSelString: %s", WideToAnsi(item));
    if (item.empty()) continue;
    std::wstring name;
    // The order of the table decides, not the order in the item: "MSC=M2,BSC=B1" yields "B1",
    // because BSC= is tried before MSC=.
    for (const wchar_t* keyword : kElementKeywords) {
      size_t p = item.find(keyword);
      if (p == std::wstring::npos) continue;
      size_t equal = item.find(L'=', p);
      size_t comma = item.find(L',', p);
      // The name lies between the equal sign and the next comma, or the end of the item. In
      // "MSC=M2,HLR=H1" these are at 3 and 6, so two characters are taken: "M2".
      name = item.substr(equal + 1, comma == std::wstring::npos ? std::wstring::npos : comma - equal - 1);
      break;
    }
    if (name.empty()) continue;
    for (const std::wstring& base : bases) {
      out.push_back(L"cn=" + name + L"," + base);
      ++count;
    }
  }
  return count;
}

int TKavoParser::GetSearchBases(std::vector<std::wstring>& out) {
  // Reads up to ten definitions and stops at the first index without one, so the definitions have
  // to be numbered without a gap.
  for (int index = 0; index < 10; ++index) {
    std::string server, port, base;
    if (!readLdapConfig(index, server, port, base)) break;
    std::string text = base + ";" + server + ";" + port;
    Trace(QV_TRACE_INFO, "Found LDAP base: %s", text);
    out.push_back(AnsiToWide(text));
  }
  return (int)out.size();
}

// ------------------------------------------------------- key/value switches

int CmdLineOptions::Parse(const char* text) {
  values.clear();
  if (!text) return 0;
  const char* p = text;
  for (;;) {
    // A dash or slash anywhere starts a key, but the value of a known key is stepped over whole:
    // in "-host a-b" the value is "a-b".
    p = strpbrk(p, "-/");
    if (!p) break;
    ++p;
    const char* keyEnd = p;
    while (*keyEnd && !IsBlankChar((unsigned char)*keyEnd) && *keyEnd != '=') ++keyEnd;
    std::string key(p, keyEnd - p);
    if (key.empty()) {
      values.clear();
      return -1;
    }
    // Exactly one character is skipped after the key, a blank or the equal sign. With two blanks
    // the value is empty and the whole line is refused.
    p = *keyEnd ? keyEnd + 1 : keyEnd;
    bool known = false;
    for (const char* k : kKnownKeys) known = known || _stricmp(k, key.c_str()) == 0;
    if (!known) continue;
    std::string value;
    if (*p == '"') {
      const char* close = strchr(p + 1, '"');
      // An unclosed quote would take the rest of the line as the value.
      if (!close) {
        values.clear();
        return -1;
      }
      value.assign(p + 1, close - p - 1);
      p = close + 1;
    } else {
      const char* end = p;
      while (*end && !IsBlankChar((unsigned char)*end)) ++end;
      value.assign(p, end - p);
      p = end;
    }
    // A quote inside a value would end the quoted value of the template.
    if (value.empty() || value.find('"') != std::string::npos) {
      values.clear();
      return -1;
    }
    // A key given twice keeps its last value and counts once.
    values[Lower(key)] = value;
  }
  return (int)values.size();
}

// Parse stores no empty value, so an empty answer means that the key was not given. Has relies on
// this.
std::string CmdLineOptions::Get(const std::string& key) const {
  auto found = values.find(Lower(key));
  return found == values.end() ? std::string() : found->second;
}

// The optional keys carry the protocol as prefix, as in tcp.host="h" for protocol tcp. A key that
// was not given still appears, with empty quotes.
std::string BuildChannelTemplate(const CmdLineOptions& options) {
  std::string protocol = options.Get("protocol");
  std::string text = "target=\"" + options.Get("target") + "\",protocol=\"" + protocol + "\"";
  for (const char* key : {"host", "port", "mode", "termtype"})
    text += "," + protocol + "." + key + "=\"" + options.Get(key) + "\"";
  return text;
}

// ------------------------------------------------------------- arguments

std::string SkipProgramName(const char* commandLine) {
  if (!commandLine) return std::string();
  const char* p = commandLine;
  if (*p == '"') {
    p = strchr(p + 1, '"');
    if (!p || !p[1]) return std::string();
    ++p;
  } else {
    while (*p && !IsBlankChar((unsigned char)*p)) ++p;
  }
  while (IsBlankChar((unsigned char)*p)) ++p;
  return p;
}

std::string FirstPlainArgument(const char* commandLine) {
  char value[PX_PATHSIZE];
  value[0] = 0;
  if (!commandLine || !GetCmdLinePrm(commandLine, nullptr, value)) return std::string();
  return value;
}

// The argument is handed back even when the answer is false, and left as it was when there is
// none. A backslash or colon marks a path; otherwise two dots are needed, so "a.b.c" passes and
// "a.b" does not.
bool IsDottedElementName(const char* commandLine, std::string* argument) {
  std::string first = FirstPlainArgument(commandLine);
  if (argument && !first.empty()) *argument = first;
  if (first.empty() || first.find_first_of("\\:") != std::string::npos) return false;
  size_t dots = 0;
  for (char c : first) dots += c == '.';
  return dots >= 2;
}

bool BuildLoginParams(const char* commandLine, std::string* text) {
  text->clear();
  bool hasUser = false, hasPassword = false;
  std::string user = Switch(commandLine, "U", &hasUser);
  std::string password = Switch(commandLine, "W", &hasPassword);
  if (!hasUser || user.empty()) return false;
  // The user stands unquoted before ";", the password inside quotes.
  if (user.find_first_of("\";") != std::string::npos || password.find('"') != std::string::npos) {
    TPxTrace::instance().Log(QV_TRACE_ERROR, "Login parameters refused: a value holds a quote or a semicolon");
    return false;
  }
  *text = "user=" + user;
  // The password is optional, but an empty one that was given is still written as psw="".
  if (hasPassword) *text += ";psw=\"" + password + "\"";
  return true;
}

bool BuildVorpaReference(const char* commandLine, std::string* text) {
  bool hasT = false, hasC = false;
  std::string target = Switch(commandLine, "T", &hasT);
  std::string channel = Switch(commandLine, "C", &hasC);
  if (!hasT || !hasC) return false;
  if (target.find(';') != std::string::npos || channel.find(';') != std::string::npos) return false;
  // 7 counts "Vorpa:" and the semicolon. The whole text stays at 259 characters or less, which
  // leaves room for a terminating zero in 260 bytes.
  if (channel.size() + target.size() + 7 >= 260) return false;
  *text = "Vorpa:" + target + ";" + channel;
  return true;
}

std::string MaskLoginPassword(const std::string& text) { return MaskAfter(text, "psw=\"", true); }

// Masks from behind /W, and an equal sign if present, to the next blank or closing quote: "/W=abc
// /U=me" becomes "/W=*** /U=me". A quoted value loses its quotes too.
std::string MaskCmdLinePassword(const std::string& commandLine) {
  std::string text = commandLine;
  for (size_t at = 0; (at = text.find('/', at)) != std::string::npos; ++at) {
    if (at + 1 >= text.size() || (text[at + 1] != 'W' && text[at + 1] != 'w')) continue;
    size_t start = at + 2;
    if (start < text.size() && text[start] == '=') ++start;
    size_t end = start;
    if (end < text.size() && text[end] == '"') {
      end = text.find('"', end + 1);
      end = end == std::string::npos ? text.size() : end + 1;
    } else {
      while (end < text.size() && !IsBlankChar((unsigned char)text[end])) ++end;
    }
    if (end > start) text.replace(start, end - start, "***");
  }
  return text;
}

// Returns 0 without a file in /P, 1 with one, and 2 when /E is given as well. Pointers into the
// former list are invalid after this call. If reading fails, the new list and the file name stay
// set and the result is the same.
int SelectPhonebookFile(const char* commandLine) {
  bool found = false;
  std::string path = Switch(commandLine, "P", &found);
  if (!found || path.empty()) return 0;
  Trace(QV_TRACE_ERROR, "Preparing use of separate phonebook file %s", path);
  delete PhoneBookList;
  PhoneBookList = new TPropList("PHB", 0x720);
  PhoneBookFile = path;
  if (!PhoneBookList->Read(path.c_str(), 912)) Trace(QV_TRACE_ERROR, "Could not read phonebook file %s", path);
  return GetCmdLinePrm(commandLine, "E", nullptr) ? 2 : 1;
}
