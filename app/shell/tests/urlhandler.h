// Links of one scheme ("mailto", "https") go to the recording program
// app_mailrecorder for as long as this lives; it writes what it was given
// to the record file, which ReadRecordText reads.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "regutil.h"

class TUrlHandler {
 public:
  TUrlHandler(const std::string& scheme, const std::string& record)
      : key(scheme), command(scheme + "\\shell\\open\\command") {
    had = RegReadValue(HKEY_CLASSES_ROOT, command.c_str(), nullptr, old, sizeof old) != 0;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string program = self;
    program = program.substr(0, program.find_last_of('\\') + 1) + "app_mailrecorder.exe";
    RegEnsureKey(HKEY_CLASSES_ROOT, command.c_str());
    RegWriteValue(HKEY_CLASSES_ROOT, key.c_str(), "URL Protocol", "", REG_SZ);
    RegWriteValue(HKEY_CLASSES_ROOT, command.c_str(), nullptr, ("\"" + program + "\" \"%1\"").c_str(), REG_SZ);
    SetEnvironmentVariableA("QV_MAIL_RECORD", record.c_str());
  }
  ~TUrlHandler() {
    if (had)
      RegWriteValue(HKEY_CLASSES_ROOT, command.c_str(), nullptr, old, REG_SZ);
    else
      RegDeleteValueAt(HKEY_CLASSES_ROOT, command.c_str(), nullptr);
    SetEnvironmentVariableA("QV_MAIL_RECORD", nullptr);
  }

 private:
  std::string key, command;
  bool had;
  char old[1024];
};

// What a recording program wrote; empty when there is no record.
inline std::string ReadRecordText(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::stringstream text;
  text << input.rdbuf();
  return text.str();
}
