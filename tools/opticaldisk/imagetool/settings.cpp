/*
 * Keeps the settings in the registry through one TRegIniFile, reading and writing them at each
 * call without a copy in memory. AcceptDirectory checks a directory before it stores the flag, the
 * directory and the history; EnsureImageDir uses the presence of the stored directory to decide
 * whether creating one needs a question.
 */
#include "settings.h"

#include <windows.h>

#include "activation.h"

const char kDiskmateKey[] = "Software\\Norvalis\\Tellarc Tools\\Diskmate";

namespace {
const char kSection[] = "Diskmate";
const char kHistory[] = "Diskmate\\HistoryLists\\HiODDir";

std::string WithoutTrailingSlash(std::string dir) {
  while (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}
}  // namespace

TRegister::TRegister(const std::string& programDir) : programDir_(programDir), reg_(kDiskmateKey) {}

bool TRegister::ReadDisableComm() const { return reg_.ReadBool(kSection, "DisableComm", false); }

std::string TRegister::ReadDefaultDir(const std::string& fallback) const {
  return reg_.ReadString(kSection, "DefaultDir", fallback);
}

std::string TRegister::DefaultImageDir() const { return programDir_ + "\\logicODs\\"; }

bool TRegister::HasDefaultDir() const { return reg_.ValueExists(kSection, "DefaultDir"); }

void TRegister::WriteDisableComm(bool disabled) { reg_.WriteBool(kSection, "DisableComm", disabled); }

void TRegister::WriteDefaultDir(const std::string& dir) { reg_.WriteString(kSection, "DefaultDir", dir); }

std::vector<std::string> TRegister::ReadHistory() const {
  int count = reg_.ReadInteger(kHistory, "Count", 0);
  // Caps a larger stored count; a count of zero or less gives an empty list.
  if (count > kHistoryLimit) count = kHistoryLimit;
  std::vector<std::string> list;
  for (int i = 1; i <= count; ++i) list.push_back(reg_.ReadString(kHistory, "H" + std::to_string(i), " "));
  return list;
}

// Rewrites the list from H1 on: adding b to a, b, c stores b, a, c. With ten other entries stored,
// the oldest drops out. The comparison is case-sensitive.
void TRegister::AddToHistory(const std::string& dir) {
  std::vector<std::string> list{dir};
  for (const std::string& old : ReadHistory())
    if (old != dir) list.push_back(old);
  if (list.size() > (size_t)kHistoryLimit) list.resize(kHistoryLimit);
  for (size_t i = 0; i < list.size(); ++i) reg_.WriteString(kHistory, "H" + std::to_string(i + 1), list[i]);
  reg_.WriteInteger(kHistory, "Count", (int)list.size());
}

bool TRegister::AcceptDirectory(std::string& dir, bool disableComm, std::string& error) {
  dir = WithoutTrailingSlash(dir);
  DWORD attributes = GetFileAttributesA(dir.c_str());
  bool own = lstrcmpiA(dir.c_str(), WithoutTrailingSlash(programDir_).c_str()) == 0;
  // The exact comparison also refuses a missing path, a plain file and a directory with a further
  // attribute such as hidden. By then dir is already trimmed, so the caller gets the trimmed text
  // on refusal too.
  if (attributes != FILE_ATTRIBUTE_DIRECTORY || own) {
    error = "Not valid directory " + dir;
    return false;
  }
  WriteDisableComm(disableComm);
  WriteDefaultDir(dir);
  AddToHistory(dir);
  return true;
}

bool TRegister::EnsureImageDir(const std::string& dir, TDiskmateView& view) const {
  if (GetFileAttributesA(dir.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  if (HasDefaultDir() && !view.Ask("Create Directory " + dir + "?")) return false;
  // Creates just the last level, so a missing parent makes this fail.
  if (!CreateDirectoryA(WithoutTrailingSlash(dir).c_str(), nullptr))
    view.Error("Could not create  directory " + dir + "?");
  return true;
}
