// The alarm printouts of the emulator's exchange: the alarm classes and
// categories an alarm monitor reads at logon, its alarm list, its processor
// load, and a whole printout text pushed as it stands.
#include "emucore.h"

#include <stdio.h>

void TMmlEmulator::AddAlarmCommands() {
  AddCommand("ALCLP", {"ALARM CLASSES", "", "ACLNO  ACLASS", "  1    A1", "  2    A2", "  3    A3", ""});
  AddCommand("ALACP", {"ALARM CATEGORIES", "", "ALCATNO  ALCAT  TEXT", "  1      APT    SWITCHING",
                       "  2      EXT    EXTERNAL", "  3      APT    POWER", ""});
  AddCommand("ALLIP", {"ALARM LIST", "", "A1/APT \"POWER FAILURE\" 17 261224 1530", "    RACK 1", "    FUSE 3", "",
                       "A2/EXT \"DOOR OPEN\" 18 261224 1531", "    SITE NORTH", ""});
  std::vector<std::string> load = {"PROCESSOR LOAD DATA",
                                   "INT PLOAD CALIM OFFDO OFFTREM STI STIOV OVERL  T1  T2  T3"};
  // Twelve rows, one for each INT from 1 to 12. Row 1 reads PLOAD 11, CALIM 25000, OFFDO 1, and
  // then fixed figures; the field widths add up to 57 characters, well inside row.
  for (int i = 1; i <= 12; ++i) {
    char row[120];
    snprintf(row, sizeof row, "%3d %5d %5d %5d %7d %3d %5d %5d %3d %3d %3d", i, 10 + i, 25000, i, 0, 1, 2, 3, 4, 5, 6);
    load.push_back(row);
  }
  load.push_back("");
  AddCommand("PLLDP", load);
}

// Returns how many sessions the text was queued for, 0 when the emulator is not running. Line ends
// may be LF or CR LF and go out as CR LF: "A\nB" becomes "\r\nA\r\nB\r\n". A final line end adds
// no empty line.
int TMmlEmulator::SendPrintoutText(const std::string& text) {
  std::string answer = "\r\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    answer += line + "\r\n";
    start = end + 1;
  }
  // QueueAlarm takes no lock itself, so this one must be held over the whole loop; the
  // connection's thread empties its queue under the same lock.
  TLockGuard hold(core->lock);
  if (!core->running) return 0;
  int queued = 0;
  for (TMmlConnection* connection : core->connections) {
    if (connection->Finished() || !connection->InSession()) continue;
    connection->QueueAlarm(answer);
    ++queued;
  }
  return queued;
}
