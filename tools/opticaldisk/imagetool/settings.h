// The image tool's settings per user: the image directory, whether
// communication with the boot server is disabled, and the history of image
// directories, most recent first.
#pragma once

#include <string>
#include <vector>

#include "registry.h"

extern const char kDiskmateKey[];
const int kHistoryLimit = 10;

class TDiskmateView;

class TRegister {
 public:
  explicit TRegister(const std::string& programDir);
  bool ReadDisableComm() const;
  std::string ReadDefaultDir(const std::string& fallback) const;
  // The program's directory + "\logicODs\".
  std::string DefaultImageDir() const;
  bool HasDefaultDir() const;
  void WriteDisableComm(bool disabled);
  void WriteDefaultDir(const std::string& dir);
  // "H1" to "H" + Count, " " for a missing one.
  std::vector<std::string> ReadHistory() const;
  // The directory first, then the older entries without it, at most 10.
  void AddToHistory(const std::string& dir);
  // The configuration dialog's OK: trailing backslashes removed; stored (with
  // the flag, and into the history) only when the attributes are exactly
  // "directory" and it is not the program's own directory. Answers the text
  // it took, and false with "Not valid directory " + text otherwise.
  bool AcceptDirectory(std::string& dir, bool disableComm, std::string& error);
  // The image directory at start: a stored one that is missing is created
  // only on Yes (false: the program ends), the default without asking; a
  // failed creation is shown and the directory kept.
  bool EnsureImageDir(const std::string& dir, TDiskmateView& view) const;

 private:
  std::string programDir_;
  TRegIniFile reg_;
};
