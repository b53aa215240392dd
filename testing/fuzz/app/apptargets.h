// The fuzz targets of the terminal's own readers, run by fuzz_app.
#pragma once

#include <windows.h>

#include <string>

#include "fuzzdriver.h"

// A folder of the process's own in the temporary folder, made once for a
// target's files.
inline std::string FuzzAppFolder(const char* stem) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + stem + "_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

// The VT100 screen's stream over arbitrary chunks.
extern const TFuzzTarget kFuzzVt100;
// The channel engine's receive line assembly and classification over
// arbitrary chunks.
extern const TFuzzTarget kFuzzLines;
// The system and desktop files, Settings.xml and the older property-list
// form, each read through a file written from the input.
extern const TFuzzTarget kFuzzSettings;
// Command files through the channel engine's transmission: levels,
// includes, labels and @-commands.
extern const TFuzzTarget kFuzzCmdFile;
// The X-modem receiver over arbitrary reads.
extern const TFuzzTarget kFuzzXModem;
// Scheduler files as the scheduler reads them.
extern const TFuzzTarget kFuzzSchedule;
// Compiled macro files and macro sources.
extern const TFuzzTarget kFuzzMacro;
