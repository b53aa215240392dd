// Login and logout sequences that channel generation stored as name="value"
// pairs become ordinary scripts the first time the engine meets them.
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "cfgvault.h"
#include "connect.h"

namespace {

struct TPair {
  std::string name;
  std::string value;  // quotes and backslashes removed; hidden ones still complemented
  std::string rest;   // the sequence after the equals sign
};

// Pairs: a name, "=", a value in double quotes; pairs are separated by commas.
std::vector<TPair> SplitPairs(const std::string& text) {
  std::vector<TPair> pairs;
  size_t at = 0;
  while (at < text.size()) {
    size_t equals = text.find('=', at);
    if (equals == std::string::npos) break;
    TPair pair;
    pair.name = text.substr(at, equals - at);
    pair.rest = text.substr(equals + 1);
    size_t position = equals + 1;
    size_t quote = text.find('"', position);
    size_t comma = text.find(',', position);
    if (quote != std::string::npos && (comma == std::string::npos || quote < comma)) {
      position = quote + 1;
      while (position < text.size() && text[position] != '"') {
        if (text[position] == '\\') {
          if (position + 1 < text.size() && text[position + 1] == '"') {
            pair.value += '"';
            ++position;
          }
        } else {
          pair.value += text[position];
        }
        ++position;
      }
      if (position < text.size()) ++position;  // the closing quote
    }
    pairs.push_back(pair);
    size_t next = text.find(',', position);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return pairs;
}

// A hidden value is stored complemented, so its first byte has the top bit set.
bool IsHiddenValue(const TPair& pair) { return !pair.value.empty() && ((unsigned char)pair.value[0] & 0x80); }

WORD AccessLevel(const std::string& rest) {
  if (rest.find("none") != std::string::npos) return LE_ACCESS_NONE;
  if (rest.find("read only") != std::string::npos) return LE_ACCESS_READ;
  if (rest.find("write only") != std::string::npos) return LE_ACCESS_WRITE;
  return LE_ACCESS_ALL;
}

// The script text of one sequence; sets the access level of an "access" pair.
std::string BuildScript(const std::string& sequence, LoginSettings& settings) {
  std::vector<TPair> pairs = SplitPairs(sequence);
  std::string header, prompts, responses;
  int number = 0;
  bool firstResponse = true;
  for (const TPair& pair : pairs) {
    if (pair.name == "access") {
      settings.access = AccessLevel(pair.rest);
      continue;
    }
    if (IsHiddenValue(pair)) {
      if (!header.empty()) header += ',';
      header += std::to_string(number);
    }
    prompts += pair.name + "\r\n";
    if (!firstResponse) responses += "\r\n";
    responses += pair.value;
    firstResponse = false;
    ++number;
  }
  std::string text = header.empty() ? "Prompt:\r\n" : header + "\r\nPrompt:\r\n";
  return text + prompts + "Response:\r\n" + responses;
}

}  // namespace

void ConvertGeneratedSequences(HCHANNEL channel, int index) {
  try {
    LoginSettings settings;
    memset(&settings, 0, sizeof settings);
    settings.size = sizeof settings;
    NCGetProp(channel, &GUID_LE_LOGIN_SETTINGS, index, &settings, sizeof settings);
    settings.size = sizeof settings;
    settings.access = LE_ACCESS_ALL;
    for (int logout = 0; logout < 2; ++logout) {
      unsigned entry = 2 * index + logout;
      unsigned size = NCGetProp(channel, &GUID_NC_LOGIN_SEQ, entry, 0, 0);
      (logout ? settings.logoutEnabled : settings.loginEnabled) = size ? 1 : 0;
      if (!size) continue;
      std::string sequence(size, '\0');
      NCGetProp(channel, &GUID_NC_LOGIN_SEQ, entry, &sequence[0], size);
      sequence.resize(strnlen(sequence.c_str(), size));
      std::string script = BuildScript(sequence, settings);
      NCSetProp(channel, logout ? &GUID_LE_LOGOUT_SCRIPT_FILE : &GUID_LE_LOGIN_SCRIPT_FILE, index, 0, 0);
      NCSetProp(channel, logout ? &GUID_LE_LOGOUT_SCRIPT : &GUID_LE_LOGIN_SCRIPT, index, script.c_str(),
                (unsigned)script.size() + 1);
      NCSetProp(channel, &GUID_NC_LOGIN_SEQ, entry, 0, 0);
      LeTrace("generated %s sequence %u converted into a script", logout ? "logout" : "login", entry);
    }
    NCSetProp(channel, &GUID_LE_LOGIN_SETTINGS, index, &settings, sizeof settings);
  } catch (const std::bad_alloc&) {
    LeTrace("generated sequences of index %d not converted: no memory", index);
  }
}
