// Helpers of the @-command interpreter that need no channel: the command
// line of an external program and the daily log's file name.
#include "atcmds.h"

#include <stdio.h>

#include "diverge.h"

namespace {

void Quote(std::string& out, const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    out += arg;
    return;
  }
  out += '"';
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
    } else if (c == '"') {
      out.append(slashes * 2 + 1, '\\');
      slashes = 0;
    } else {
      out.append(slashes, '\\');
      slashes = 0;
    }
    if (c != '\\') out += c;
  }
  out.append(slashes * 2, '\\');
  out += '"';
}

}  // namespace

std::string BuildCommandLine(const char* program, const std::vector<std::string>& args) {
  std::string out;
  Quote(out, program ? program : "");
  for (const auto& arg : args) {
    out += ' ';
    Quote(out, arg);
  }
  return out;
}

std::string DailyLogFileName(int year, int month, int day, int channel, const char* title) {
  char head[64];
  sprintf(head, "%04d%02d%02d#%d", year, month, day, channel);
  std::string name = head;
  if (title && *title) name += "_" + SafePathPart(title);
  return name + ".log";
}
