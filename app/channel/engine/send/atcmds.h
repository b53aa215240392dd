// Helpers of the @-command interpreter that need no channel.
#pragma once

#include <string>
#include <vector>

// A command line for CreateProcess: the program and each argument quoted
// as the C runtime splits them, so an argument stays one argument whatever
// it holds.
std::string BuildCommandLine(const char* program, const std::vector<std::string>& args);

// The daily log's file name for that date and channel; the title is made
// safe to stand as one name in the log directory.
std::string DailyLogFileName(int year, int month, int day, int channel, const char* title);
