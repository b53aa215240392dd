/*
 * Copies received printouts into log files chosen by patterns. HandleReceivedLine remembers header
 * lines, opens the logs of definitions that match and writes the line to the open logs of the
 * channel's own and the common list, until END or a prompt closes them. The openLogs count of a
 * list must stay in step with the log pointers of its definitions. The lists are encoded to and
 * decoded from a stored table. A page edits them in place through state flags, which
 * FinishPageChanges resolves at the end.
 */
#include "printouts.h"

#include <share.h>
#include <string.h>

const GUID GUID_LIVEPRINT_TABLES = {0xC8888EE0, 0xA9DD, 0x11D1, {0xB9, 0xD8, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

namespace {

const char* SkipBlanks(const char* text) {
  while (*text == ' ') ++text;
  return text;
}

bool IsPrompt(const char* text) { return text[0] == '<' || text[0] == ':'; }

void WriteLogLine(FILE* log, const char* line) {
  char oem[2000];
  lstrcpynA(oem, line, sizeof oem);
  // The length leaves out the terminator, so the one set by lstrcpynA stays in place. The ANSI
  // form of this call may convert within one buffer.
  CharToOemBuffA(oem, oem, (DWORD)strlen(oem));
  fputs(oem, log);
  fputs("\n", log);
}

bool OpenPrintoutLog(ActivePrintout& printout, const PrintoutChannel& own, TPrintoutHost& host) {
  // Append mode keeps earlier printouts, text mode turns each "\n" into "\r\n", and the share flag
  // lets other programs read the log but not write it.
  printout.log = _fsopen(printout.logFile, "at", _SH_DENYWR);
  if (!printout.log) {
    char text[AP_MAX_PATH + 40];
    snprintf(text, sizeof text, "Cannot open log file '%s'", printout.logFile);
    host.Message(own.window, text, &printout);
    return false;
  }
  // The header is that of the channel whose line matched, also when the definition is a common
  // one.
  if (own.header[0]) WriteLogLine(printout.log, own.header);
  return true;
}

void OfferLine(PrintoutChannel& list, const PrintoutChannel& own, const char* text, TPrintoutHost& host) {
  for (ActivePrintout* p = list.first; p; p = p->next)
    if (!p->log && PrintoutMatches(*p, text) && OpenPrintoutLog(*p, own, host)) ++list.openLogs;
}

void CloseAll(PrintoutChannel& list) {
  for (ActivePrintout* p = list.first; p; p = p->next)
    if (p->log) ClosePrintoutLog(*p, &list.openLogs, true);
}

void WriteToAll(PrintoutChannel& list, const char* line, bool end) {
  for (ActivePrintout* p = list.first; p; p = p->next) {
    if (!p->log) continue;
    WriteLogLine(p->log, line);
    if (end) ClosePrintoutLog(*p, &list.openLogs, true);
  }
}

// Takes the present values as the ones a cancel returns to, so it may run only when no
// modification is pending.
void KeepOldValues(ActivePrintout& p) {
  lstrcpynA(p.oldName, p.name, sizeof p.oldName);
  p.oldMode = p.mode;
  lstrcpynA(p.oldLogFile, p.logFile, sizeof p.oldLogFile);
  p.oldCommon = p.common;
}

}  // namespace

ActivePrintout* NewPrintout(const char* pattern, const char* logFile, int common) {
  // The parentheses zero the structure, which gives a null log, state 0 and a null next.
  ActivePrintout* p = new ActivePrintout();
  ParsePattern(pattern, *p);
  lstrcpynA(p->logFile, logFile ? logFile : "", sizeof p->logFile);
  p->common = common;
  KeepOldValues(*p);
  return p;
}

void ParsePattern(const char* pattern, ActivePrintout& printout) {
  std::string text(pattern ? pattern : "");
  printout.mode = 0;
  if (!text.empty() && text[0] == '*') {
    printout.mode |= AP_LEADING_STAR;
    text.erase(0, 1);
  }
  // The size check keeps a lone star as the name: "**" loses its first star and becomes name "*"
  // with only the leading mode, while "A*" becomes "A" with the trailing mode.
  if (text.size() >= 2 && text.back() == '*') {
    printout.mode |= AP_TRAILING_STAR;
    text.pop_back();
  }
  lstrcpynA(printout.name, text.c_str(), sizeof printout.name);
}

std::string PatternText(const ActivePrintout& printout) {
  std::string text = printout.name;
  if (printout.mode & AP_LEADING_STAR) text = "*" + text;
  if (printout.mode & AP_TRAILING_STAR) text += "*";
  return text;
}

bool PrintoutMatches(const ActivePrintout& printout, const char* text) {
  const char* name = printout.name;
  size_t length = strlen(name);
  switch (printout.mode & 3) {
    case 0: return strcmp(text, name) == 0;
    case AP_TRAILING_STAR: return strncmp(text, name, length) == 0;
    case AP_LEADING_STAR: {
      // Only the first occurrence counts: "*LIST" accepts "ALARM LIST" but not "LIST OF ALARM
      // LIST", where the first LIST is followed by more text.
      const char* found = strstr(text, name);
      return found && found[length] == 0;
    }
    default: return strstr(text, name) != nullptr;
  }
}

std::string EncodeTable(const ActivePrintout* first) {
  // Written last to first: the reader puts each record in front, so the
  // list comes back in its own order.
  std::string value;
  const ActivePrintout* order[4096];
  int count = 0;
  for (const ActivePrintout* p = first; p && count < 4096; p = p->next) order[count++] = p;
  for (int n = count - 1; n >= 0; --n) {
    // Eight header bytes, of which only the first is set. With "*LIST" and "b.log" the texts and
    // zeros add 6 + 6 + 1 bytes, 21 in all, padded to 24.
    std::string record(8, '\0');
    record[0] = AP_RECORD_KIND;
    record += PatternText(*order[n]);
    record += '\0';
    record += order[n]->logFile;
    record += '\0';
    record += '\0';
    while (record.size() % 4) record += '\0';
    value += record;
  }
  value.append(4, '\0');
  return value;
}

ActivePrintout* DecodeTable(const char* data, int size, int common) {
  ActivePrintout* first = nullptr;
  int at = 0;
  // The final zero word is shorter than a record header, so this test ends the loop after the last
  // whole record. Damage further on also just ends it, and the definitions read so far are kept.
  while (at + 8 <= size) {
    DWORD kind;
    memcpy(&kind, data + at, 4);
    if (kind != AP_RECORD_KIND) break;
    const char* pattern = data + at + 8;
    const char* end = data + size;
    const char* patternEnd = (const char*)memchr(pattern, 0, end - pattern);
    if (!patternEnd) break;
    const char* log = patternEnd + 1;
    const char* logEnd = log < end ? (const char*)memchr(log, 0, end - log) : nullptr;
    if (!logEnd) break;
    ActivePrintout* p = NewPrintout(pattern, log, common);
    p->next = first;
    first = p;
    // Counts the zero that ends the log path and the extra one after it. A path ending at offset
    // 19 gives 21, rounded up to 24 as EncodeTable padded it.
    int length = (int)(logEnd + 2 - (data + at));
    at += (length + 3) & ~3;
  }
  return first;
}

void LoadDefinitions(PrintoutChannel& record, TPrintoutHost& host, int common) {
  std::string value = host.GetTable(record.channel);
  // The list pointer is overwritten without freeing, so the record must not own definitions at
  // this point.
  record.first = DecodeTable(value.data(), (int)value.size(), common);
}

void StoreDefinitions(const PrintoutChannel& record, TPrintoutHost& host) {
  host.PutTable(record.channel, EncodeTable(record.first));
}

// Does nothing when no log is open. Callers that keep the count themselves pass null for openLogs.
void ClosePrintoutLog(ActivePrintout& printout, int* openLogs, bool endLines) {
  if (!printout.log) return;
  if (endLines) fputs("\n\n", printout.log);
  fclose(printout.log);
  printout.log = nullptr;
  if (openLogs && *openLogs > 0) --*openLogs;
}

void FreeDefinitions(PrintoutChannel& record) {
  while (ActivePrintout* p = record.first) {
    record.first = p->next;
    ClosePrintoutLog(*p, nullptr, false);
    delete p;
  }
  record.openLogs = 0;
}

void HandleReceivedLine(PrintoutChannel& own, PrintoutChannel& common, const char* line, int kind,
                        TPrintoutHost& host) {
  if (!line) return;
  const char* text = SkipBlanks(line);
  // A header must fit with its terminator, so up to 79 characters are taken; a longer one leaves
  // the previous header in force.
  if (kind == 3 && strlen(line) < AP_MAX_HEADER + 1) lstrcpynA(own.header, line, sizeof own.header);
  // Lines of kinds 1, 2 and 3 open no log, but they are still written to logs that are already
  // open.
  if (*text && kind != 1 && kind != 2 && kind != 3) {
    OfferLine(own, own, text, host);
    if (&common != &own) OfferLine(common, own, text, host);
  }
  // Tested after the offer, so that the line that opens a log is also the first one copied after
  // the header.
  if (!own.openLogs && !common.openLogs) return;
  if (IsPrompt(text)) {
    PromptReceived(own, common);
    return;
  }
  bool end = strcmp(text, "END") == 0;
  // The line goes out with its leading blanks; only the tests above use the stripped text.
  WriteToAll(own, line, end);
  WriteToAll(common, line, end);
}

void PromptReceived(PrintoutChannel& own, PrintoutChannel& common) {
  CloseAll(own);
  CloseAll(common);
}

void FinishPageChanges(PrintoutChannel& own, PrintoutChannel& common, bool apply) {
  ActivePrintout* all = nullptr;
  // Apply drops an added definition that was deleted again; cancel drops an added one even if it
  // was modified since.
  int dropped = apply ? AP_DELETED : AP_ADDED;
  for (PrintoutChannel* list : {&own, &common}) {
    while (ActivePrintout* p = list->first) {
      list->first = p->next;
      // The count leaves the old list here and joins the new one below, so an open log moves with
      // its definition.
      if (p->log) --list->openLogs;
      if (p->state & dropped) {
        ClosePrintoutLog(*p, nullptr, false);
        delete p;
        continue;
      }
      if (!apply && (p->state & AP_MODIFIED)) {
        lstrcpynA(p->name, p->oldName, sizeof p->name);
        p->mode = p->oldMode;
        lstrcpynA(p->logFile, p->oldLogFile, sizeof p->logFile);
        p->common = p->oldCommon;
      }
      p->state = 0;
      // The values just settled become the ones the next session's cancel returns to.
      KeepOldValues(*p);
      p->next = all;
      all = p;
    }
    if (list->openLogs < 0) list->openLogs = 0;
  }
  // all is reversed now; putting each in front again keeps the order.
  while (ActivePrintout* p = all) {
    all = p->next;
    PrintoutChannel& to = p->common ? common : own;
    p->next = to.first;
    to.first = p;
    if (p->log) ++to.openLogs;
  }
}

bool ShownInView(const ActivePrintout& printout, int view) {
  if (printout.state & AP_DELETED) return false;
  return view == AP_VIEW_BOTH || (view == AP_VIEW_COMMON) == (printout.common != 0);
}

std::string RenamedLogFile(const std::string& logFile, const std::string& pattern) {
  std::string name;
  for (char c : pattern)
    if (c != '*') name += c;
  if (name.empty()) return logFile;
  CharLowerBuffA(&name[0], (DWORD)name.size());
  // The colon counts as a separator too, so "C:x.log" with pattern "ALARM" becomes "C:alarm.log".
  size_t slash = logFile.find_last_of("\\/:");
  return (slash == std::string::npos ? std::string() : logFile.substr(0, slash + 1)) + name + ".log";
}

namespace {

bool SameFile(const char* a, const char* b) {
  char left[MAX_PATH * 2] = "", right[MAX_PATH * 2] = "";
  // Variables are expanded first, so "%DIR%\a.log" equals the path it stands for; case is ignored.
  ExpandEnvironmentStringsA(a, left, sizeof left);
  ExpandEnvironmentStringsA(b, right, sizeof right);
  return lstrcmpiA(left, right) == 0;
}

}  // namespace

std::string PrintoutConflict(const PrintoutChannel& own, const PrintoutChannel& common, const char* pattern,
                             const char* logFile) {
  bool samePattern = false, sameLog = false;
  for (const PrintoutChannel* list : {&own, &common})
    for (const ActivePrintout* p = list->first; p; p = p->next) {
      if (p->state & (AP_DELETED | AP_MODIFYING)) continue;
      // Compared with stars and case, so "ALARM" and "ALARM*" are different printouts. The two
      // flags may be set by different definitions.
      if (PatternText(*p) == pattern) samePattern = true;
      if (SameFile(p->logFile, logFile)) sameLog = true;
    }
  if (samePattern && sameLog) return "Printout and log file already used.";
  if (samePattern) return "Printout already exists.";
  if (sameLog) return "Log file already used.";
  return "";
}
