// Launch tools: programs registered under the "Launch" key that are started
// with the active channel shared through a shared channel file.
#pragma once

#include <string>

class TIOWin;

enum { QV_MAX_LAUNCH_TOOLS = 10, QV_LAUNCH_FIRST_ID = 1352 };

// The command prepared from a registry value: the first "%1" becomes "%s",
// a value without "%1" gets ` "%s"` appended, and a value that starts with
// a quote keeps only the quoted text. False when the value holds another
// "%" sequence (the tool is then skipped).
bool PrepareLaunchCommand(const std::string& value, std::string& command);
// The command line a prepared command starts with: the program quoted when
// it holds a blank, "%s" filled with the shared file, then " -channel " and
// the shared file in quotes.
std::string LaunchCommandLine(const std::string& prepared, const std::string& sharedFile);

// Slot 0-9 of the table; null above 9 or for an empty slot.
const char* GetLaunchToolCommand(int index);
const char* GetLaunchToolName(int index);

