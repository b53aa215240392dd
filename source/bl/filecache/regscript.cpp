// Registration scripts: kept as text so the keys are read in one place.
#include "regscript.h"

#include <shlwapi.h>

#include <sstream>

#include "regutil.h"

namespace {

std::string Trim(const std::string& text) {
  // getline splits at the line feed alone, so the carriage return of a CRLF script is trimmed
  // here.
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

struct TScriptLine {
  bool whole = false;
  std::string key, value;
};

// "delete CLSID\X = Name" gives whole, the key "CLSID\X" and the value "Name". The equals sign
// needs a blank on both sides; blank lines, comments and lines without it answer false and are
// skipped.
bool ParseLine(const std::string& raw, TScriptLine& line) {
  std::string text = Trim(raw);
  if (text.empty() || text[0] == ';') return false;
  const std::string mark = "delete ";
  if (text.compare(0, mark.size(), mark) == 0) {
    line.whole = true;
    text = text.substr(mark.size());
  }
  size_t equals = text.find(" = ");
  if (equals == std::string::npos) return false;
  line.key = Trim(text.substr(0, equals));
  line.value = Trim(text.substr(equals + 3));
  return !line.key.empty();
}

}  // namespace

bool ApplyRegScript(HKEY root, const std::string& script, const std::string& module) {
  std::istringstream lines(script);
  std::string raw;
  bool ok = true;
  while (std::getline(lines, raw)) {
    TScriptLine line;
    if (!ParseLine(raw, line)) continue;
    // A key of an earlier registration is replaced whole.
    if (line.whole) SHDeleteKeyA(root, line.key.c_str());
    // The first mark in the value is replaced; 8 is its length.
    size_t place = line.value.find("%MODULE%");
    if (place != std::string::npos) line.value.replace(place, 8, module);
    // A failed write is remembered, but the remaining lines are still applied.
    ok &= RegWriteValue(root, line.key.c_str(), nullptr, line.value.c_str(), REG_SZ) != 0;
  }
  return ok;
}

bool RemoveRegScript(HKEY root, const std::string& script) {
  std::istringstream lines(script);
  std::string raw;
  bool ok = true;
  while (std::getline(lines, raw)) {
    TScriptLine line;
    if (!ParseLine(raw, line) || !line.whole) continue;
    SHDeleteKeyA(root, line.key.c_str());
    HKEY key;
    // Success is judged by whether the key can still be opened, so a key that was absent from the
    // start counts as removed.
    if (RegOpenKeyExA(root, line.key.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      ok = false;
    }
  }
  return ok;
}
