// Which received lines start a printout of an exchange target, and where a
// fault code stands.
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
