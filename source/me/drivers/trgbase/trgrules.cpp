// Which received lines start a printout, and where a fault code stands.
#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "textutil.h"
#include "trgbase.h"

namespace {

bool StartsWith(const char* line, const char* prefix) { return strncmp(line, prefix, strlen(prefix)) == 0; }

bool IsHeader(const char* line, bool sarnex40) {
  if (!sarnex40) return WildcardMatch(line, "*TIME ?????? ???? *") != 0;
  return WildcardMatch(line, "* AD-* TIME ?????? ???? *") || strstr(line, "CLUSTER SESSION - ") ||
         strstr(line, "RESTRICTED CP SESSION");
}

bool IsCeasing(const char* line) { return StartsWith(line, "*** ALARM CEASING "); }

bool IsAlarm(const char* line) { return StartsWith(line, "*** ALARM ") && !StartsWith(line + 10, "CEASING "); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int ExchangeIsPrintout(int kind, const char* line, bool sarnex40) {
  if (!line || !*line || kind < 0 || kind > PRINTOUT_PLUS) return PRINTOUT_NONE;
  if ((kind == 0 || kind == PRINTOUT_HEADER) && IsHeader(line, sarnex40)) return PRINTOUT_HEADER;
  if ((kind == 0 || kind == PRINTOUT_CEASING) && IsCeasing(line)) return PRINTOUT_CEASING;
  if ((kind == 0 || kind == PRINTOUT_ALARM) && IsAlarm(line)) return PRINTOUT_ALARM;
  if ((kind == 0 || kind == PRINTOUT_CPT) && strcmp(line, "CPT MESSAGE") == 0) return PRINTOUT_CPT;
  if ((kind == 0 || kind == PRINTOUT_PLUS) && StartsWith(line, "+++")) return PRINTOUT_PLUS;
  return PRINTOUT_NONE;
}

int LumoraIsPrintout(int kind, const char* line) {
  if (!line || !*line || (kind != 0 && kind != PRINTOUT_HEADER)) return PRINTOUT_NONE;
  return strstr(line, "TIME ") && strstr(line, "PAGE ") ? PRINTOUT_HEADER : PRINTOUT_NONE;
}

int KestraxIsPrintout(int kind, const char* line) {
  if (!line || !*line || (kind != 0 && kind != PRINTOUT_HEADER)) return PRINTOUT_NONE;
  size_t length = strlen(line);
  if (length < 58 || length > 62) return PRINTOUT_NONE;
  const char* p = strchr(line, ' ');
  if (!p) return PRINTOUT_NONE;
  while (*p == ' ') ++p;
  // A date: two digits, any three characters, two digits, and either a
  // blank or two more digits of a four-digit year.
  for (int i = 0; i < 7; ++i)
    if (!p[i]) return PRINTOUT_NONE;
  if (!IsDigit(p[0]) || !IsDigit(p[1]) || !IsDigit(p[5]) || !IsDigit(p[6])) return PRINTOUT_NONE;
  p += 7;
  if (*p == ' ') {
  } else if (IsDigit(p[0]) && IsDigit(p[1])) {
    p += 2;
  } else {
    return PRINTOUT_NONE;
  }
  while (*p == ' ') ++p;
  // A time such as "12:34:56".
  if (strlen(p) < 6 || p[2] != ':' || p[5] != ':') return PRINTOUT_NONE;
  return PRINTOUT_HEADER;
}

int FaultCodeFromLine(const char* line, int* code) {
  if (!line || strncmp(line, "FAULT CODE ", 11) != 0) return 0;
  const char* p = line + 11;
  while (isspace((unsigned char)*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  long value = 0;
  while (IsDigit(*p) && value < 100000000) value = value * 10 + (*p++ - '0');
  if (code) *code = (int)(negative ? -value : value);
  return 1;
}
