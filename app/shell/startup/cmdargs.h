// Command-line arguments of the terminal program: the launcher's selection,
// key/value channel switches, dotted element names, login parameters, the
// element-naming reference and the phone-book file.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

class TPropList;

// Appends the pieces of text between any of the separator characters,
// empty pieces and the last one included.
void SplitString(const std::wstring& text, const std::wstring& separators, std::vector<std::wstring>& out);

class TKavoParser {
 public:
  // The directory-server definitions: index from 0, 0 past the last.
  typedef int (*TLdapConfig)(int index, std::string& server, std::string& port, std::string& searchBase);
  // The naming module's definitions (NCGetLdapConfig's answer).
  static int NamingLdapConfig(int index, std::string& server, std::string& port, std::string& searchBase);

  explicit TKavoParser(TLdapConfig ldapConfig = NamingLdapConfig) : readLdapConfig(ldapConfig) {}
  virtual ~TKavoParser() {}
  // 1 when "-selection" or "/selection" occurs anywhere (exact case).
  int HasSelectionSwitch(const std::wstring& commandLine);
  int ParseCommandLine(const std::wstring& commandLine, std::vector<std::wstring>& out);
  int ParseSelection(const std::wstring& selection, std::vector<std::wstring>& out);
  int GetSearchBases(std::vector<std::wstring>& out);

 private:
  TLdapConfig readLdapConfig;
};

std::wstring AnsiToWide(const std::string& text);
std::string WideToAnsi(const std::wstring& text);

// Key/value switches: target, protocol, host, port, mode and termtype.
class CmdLineOptions {
 public:
  // Number of known keys with a value, -1 on a malformed switch (then the
  // map is empty).
  int Parse(const char* text);
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const { return !Get(key).empty(); }
  int Count() const { return (int)values.size(); }

 private:
  std::map<std::string, std::string> values;  // lower-case keys
};

// The channel template of target, protocol and the four optional keys.
std::string BuildChannelTemplate(const CmdLineOptions& options);

// The command line after the program name (quoted or not) and its blanks;
// empty when a quoted name is not closed.
std::string SkipProgramName(const char* commandLine);
// The first argument that is no switch, empty when none.
std::string FirstPlainArgument(const char* commandLine);

bool IsDottedElementName(const char* commandLine, std::string* argument);
// "user=%s;psw=\"%s\"" from /U and /W; false (and an empty text) without a
// user or when a value would break the text.
bool BuildLoginParams(const char* commandLine, std::string* text);
// "Vorpa:%s;%s" from /T and /C.
bool BuildVorpaReference(const char* commandLine, std::string* text);

// Texts for traces and the status bar: the value of psw="..." and of the
// /W switch are replaced by stars.
std::string MaskLoginPassword(const std::string& text);
std::string MaskCmdLinePassword(const std::string& commandLine);

// The phone book's own list when /P names a file; null otherwise.
extern TPropList* PhoneBookList;
// The file it was read from, for the write-back of /E.
extern std::string PhoneBookFile;
int SelectPhonebookFile(const char* commandLine);
