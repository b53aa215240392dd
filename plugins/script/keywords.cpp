/*
 * Turns the first word of a script line into a numeric keyword id. The lookup upper-cases a copy
 * of the text, picks the bucket of its first letter and compares the bucket's words in turn; the
 * id comes from bucket and place, and 0 means no keyword.
 */
#include "keywords.h"

#include <windows.h>

#include <string.h>

namespace {

// The place of a word is part of its id: CONNECT, third under C, is 3 * 100 + 2 = 302. Inserting
// or reordering words changes the ids behind them. Unused places are null and end the scan.
const char* const kBuckets[26][15] = {
    {"ASK", "APPEND", "AFTER", "ABS"},
    {"BEEP", "BREAK", "BEFORE"},
    {"COMMENT", "COPY", "CONNECT", "CLOSE", "CLEAR", "CHANNEL", "CONFIRM", "CLOSECHAN", "CONCAT", "COUNT", "COMPACT",
     "CUT", "CLONE", "CALC"},
    {"DEC", "DECIMAL"},
    {"END", "EXECUTE", "EXECWAIT", "EXIT", "ENDLOOP", "EXTRACT", "ENDWHILE", "ERASE"},
    {"FORM", "FIND", "FOREACH", "FORMAT"},
    {"GOTO", "GOSUB", "GETDATE", "GETTIME", "GETDAY", "GETFILE", "GREP"},
    {"HALT", "HEX"},
    {"IF", "IFERROR", "INC", "INCLUDE", "ITEM", "IFDEF", "IFNDEF", "INSERT"},
    {},
    {},
    {"LABEL", "LOG", "LENGTH", "LOOP", "LOWCASE"},
    {"MACRO", "MERGE"},
    {"NODE"},
    {"ONERROR", "ONRECEIVE", "OPTION", "OPENCHAN"},
    {"PORTNO", "PAUSE", "PRINTER", "PRESERVE", "PARAM", "PARAMASK", "PARSE", "PUTFILE", "PASTE"},
    {"QUIET"},
    {"RETURN", "RELEASE", "READ", "RESTOREPROMPT", "RITEM", "REPLACE", "ROUND"},
    {"SET", "SCAN", "SENDHEX", "STOP", "SETERROR", "SIZE", "SORT", "SCRIPTLOG", "SELECTFILE", "SELECTCHAN",
     "SETPROMPT", "SENDFILE"},
    {"TRACE", "TEMPLATE", "TRIM", "TRIMCHAR"},
    {"UNTRACE", "UNSET", "UPCASE", "UNIQUE"},
    {"VERBOSE"},
    {"WAITFOR", "WRITE", "WHILE", "WAITPROMPT"},
    {"XMODEMRCV", "XMODEMSEND"},
    {},
    {},
};

// What may glue to a keyword when the caller allows it.
const char kGlue[] = "~@#$%^&*()-+={[];:'<>,./?|\\";

}  // namespace

int QvScriptKeywordLookup(const char* text, int* glued) {
  char work[2000];
  strncpy(work, text ? text : "", sizeof work - 1);
  work[sizeof work - 1] = 0;
  CharUpperA(work);
  // Keeps the bucket index within 0 to 25; an empty or null text also ends here.
  if (work[0] < 'A' || work[0] > 'Z') return 0;
  int bucket = work[0] - 'A';
  for (int k = 0; k < 15 && kBuckets[bucket][k]; ++k) {
    const char* keyword = kBuckets[bucket][k];
    size_t n = strlen(keyword);
    // A word that matches only as a prefix does not end the scan: "IFDEF" first meets IF, finds
    // "D" behind it and goes on to IFDEF.
    if (strncmp(work, keyword, n)) continue;
    char c = work[n];
    int id = (bucket + 1) * 100 + k;
    if (c == 0 || c == '\t' || c == ' ' || c == '!') {
      if (glued) *glued = 0;
      return id;
    }
    // A caller that passes null for glued accepts no glued keywords: "SET{A}" is then unknown,
    // while otherwise it gives SET with glued at 1.
    if (glued && strchr(kGlue, c)) {
      *glued = 1;
      return id;
    }
  }
  return 0;
}

int QvScriptKeywordCount() {
  int count = 0;
  for (auto& bucket : kBuckets)
    for (const char* keyword : bucket)
      if (keyword) ++count;
  return count;
}
