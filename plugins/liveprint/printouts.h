// Active printouts: a printout name pattern with the log file its printouts
// are copied into, kept per channel (private) or for all channels (common)
// in a channel property, and the handling of every received line.
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>

// {C8888EE0-A9DD-11D1-B9D8-00A0C930D913}: index 0 the definition table.
extern const GUID GUID_LIVEPRINT_TABLES;

enum {
  AP_LEADING_STAR = 1,   // match mode: the pattern began with "*"
  AP_TRAILING_STAR = 2,  // match mode: the pattern ended with "*"
  AP_ADDED = 1,          // page state: added, not applied yet
  AP_DELETED = 2,        // page state: deleted, not applied yet
  AP_MODIFYING = 4,      // page state: the modify dialog runs on it
  AP_MODIFIED = 8,       // page state: modified, the old values kept
  AP_MAX_NAME = 79,
  AP_MAX_PATH = 259,
  AP_MAX_HEADER = 79,
  AP_MAX_SHOWN = 20,
  AP_RECORD_KIND = 2,
};

struct ActivePrintout {
  char name[AP_MAX_NAME + 1];
  int mode;
  char logFile[AP_MAX_PATH + 1];
  int common;
  FILE* log;
  int state;
  // The values before a modification that is not applied yet.
  char oldName[AP_MAX_NAME + 1];
  int oldMode;
  char oldLogFile[AP_MAX_PATH + 1];
  int oldCommon;
  ActivePrintout* next;
};

// Element 0 of the plug-in's array holds the common definitions, element n
// channel n's private ones.
struct PrintoutChannel {
  void* window;  // 0 while closed; 1 for element 0 and a sheet's record
  int channel;
  int openLogs;
  char header[AP_MAX_HEADER + 1];
  ActivePrintout* first;
};

// A new definition (state 0, no log) from a pattern text and a log path.
ActivePrintout* NewPrintout(const char* pattern, const char* logFile, int common);
// Name and match mode from a pattern text: a leading star, then a trailing
// one when at least two characters remain.
void ParsePattern(const char* pattern, ActivePrintout& printout);
std::string PatternText(const ActivePrintout& printout);
// The line after its leading blanks; case-sensitive.
bool PrintoutMatches(const ActivePrintout& printout, const char* text);

// The stored value of a list: records of kind 2 and a final zero word.
std::string EncodeTable(const ActivePrintout* first);
// The definitions of a value, the first record ending up first; null for a
// missing or empty value.
ActivePrintout* DecodeTable(const char* data, int size, int common);

// What the definitions need of the host.
class TPrintoutHost {
 public:
  virtual ~TPrintoutHost() {}
  // The table of the channel's property (index 0); the size read, 0 when
  // there is none.
  virtual std::string GetTable(int channel) = 0;
  virtual void PutTable(int channel, const std::string& value) = 0;
  virtual void Message(void* window, const char* text, const ActivePrintout* printout) = 0;
};

void LoadDefinitions(PrintoutChannel& record, TPrintoutHost& host, int common);
void StoreDefinitions(const PrintoutChannel& record, TPrintoutHost& host);
// Closes the open logs (without the closing empty lines) and frees the list.
void FreeDefinitions(PrintoutChannel& record);
void ClosePrintoutLog(ActivePrintout& printout, int* openLogs, bool endLines);

// A received line of channel n: own is element n, common element 0.
void HandleReceivedLine(PrintoutChannel& own, PrintoutChannel& common, const char* line, int kind,
                        TPrintoutHost& host);

// The channel's prompt, which the host tells apart from its lines: the
// open logs of both lists close as at a prompt line.
void PromptReceived(PrintoutChannel& own, PrintoutChannel& common);

// The end of a page's session. Apply drops the deleted definitions and
// keeps the modified values; cancel drops the added ones and puts modified
// ones back. Then every definition goes to the list its common flag names.
void FinishPageChanges(PrintoutChannel& own, PrintoutChannel& common, bool apply);

// The page's views.
enum { AP_VIEW_PRIVATE = 0, AP_VIEW_COMMON = 1, AP_VIEW_BOTH = 2 };
bool ShownInView(const ActivePrintout& printout, int view);

// The add dialog's log name for a typed pattern: the pattern lower-cased,
// without stars, with ".log", in the folder of the current log path. The
// current path when the pattern is empty or only "*".
std::string RenamedLogFile(const std::string& logFile, const std::string& pattern);
// The add and modify dialog's check of a typed entry against the
// definitions of both lists that are neither deleted nor being modified:
// "" when free, else the message.
std::string PrintoutConflict(const PrintoutChannel& own, const PrintoutChannel& common, const char* pattern,
                             const char* logFile);
