// Which received lines start a printout of an exchange target, and where a
// fault code stands.
#include <ctype.h>
#include <emmintrin.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "textutil.h"
#include "trgbase.h"

namespace {

// Every line is asked about each prefix: the first character settles it
// for most without a call.
bool StartsWith(const char* line, const char* prefix) {
  return line[0] == prefix[0] && strncmp(line, prefix, strlen(prefix)) == 0;
}

const char kHeaderPattern[] = "*TIME ?????? ???? *";

// "TIME" in any case at `at`.
bool IsTimeAt(const unsigned char* t, size_t at) {
  uint32_t word;
  memcpy(&word, t + at, 4);
  // Or-ing 32 makes an ASCII letter small and nothing else one of these.
  return (word | 0x20202020u) == ('t' | 'i' << 8 | 'm' << 16 | (uint32_t)'e' << 24);
}

// The blank behind "TIME" stands at 4 to n - 13 in a line of n ASCII
// characters: each blank from `at` on is gone to at once, the lowest
// flagged byte of a word being its first.
int HeaderBlanksFrom(const unsigned char* t, size_t at, size_t n) {
  while (at + 13 <= n) {
    uint32_t word;
    memcpy(&word, t + at, 4);
    uint32_t blanks = WordHasZeroByte(word ^ 0x20202020u);
    if (!blanks) {
      at += 4;
      continue;
    }
    at += (size_t)__builtin_ctz(blanks) >> 3;
    if (at + 13 > n) break;
    if (t[at + 7] == ' ' && t[at + 12] == ' ' && IsTimeAt(t, at - 4)) return 1;
    ++at;
  }
  return 0;
}

// The header pattern on a line of ASCII characters: "TIME " in any case
// with blanks 7 and 12 characters behind its own; -1 for a line with a
// character above 127, which the general matcher classes by the locale.
// Every line is asked: the line is measured four characters a step and its
// blanks found in the same way.
int PlainHeaderWords(const char* line) {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(line);
  size_t n = 0;
  uint32_t high = 0;
  // An aligned word holding the terminator lies within the terminator's
  // page: no read reaches past the text's memory.
  for (; ((uintptr_t)(t + n) & 3) != 0; ++n) {
    if (!t[n]) break;
    high |= t[n];
  }
  if (t[n]) {
    for (;; n += 4) {
      uint32_t word;
      memcpy(&word, t + n, 4);
      if (WordHasZeroByte(word)) break;
      high |= word;
    }
    while (t[n]) high |= t[n++];
  }
  if (high & 0x80808080u) return -1;
  return HeaderBlanksFrom(t, 4, n);
}

// The same sixteen characters a step: the line measured in aligned blocks
// (each within the page of a byte of the line), and the places where all
// three blanks stand found sixteen at a time.
__attribute__((target("sse2"))) int PlainHeaderBlocks(const char* line) {
  const unsigned char* t = reinterpret_cast<const unsigned char*>(line);
  const __m128i zero = _mm_setzero_si128(), blank = _mm_set1_epi8(' ');
  const size_t skew = (uintptr_t)t & 15;
  const unsigned char* block = t - skew;
  __m128i bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
  // The bytes before the line's first are shifted out.
  unsigned ends = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)) >> skew;
  unsigned high = (unsigned)_mm_movemask_epi8(bytes) >> skew;
  size_t n = 0;
  if (!ends) {
    for (;;) {
      block += 16;
      bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
      ends = (unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero));
      unsigned blockHigh = (unsigned)_mm_movemask_epi8(bytes);
      if (ends) {
        high |= blockHigh & (((ends & -ends)) - 1);
        n = (size_t)(block - t) + (size_t)__builtin_ctz(ends);
        break;
      }
      high |= blockHigh;
    }
  } else {
    n = (size_t)__builtin_ctz(ends);
    high &= (ends & -ends) - 1;
  }
  if (high) return -1;
  size_t at = 4;
  // The three loads of a step end at at + 28, within the line.
  for (; at + 28 <= n; at += 16) {
    __m128i first = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at)), blank);
    __m128i second = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 7)), blank);
    __m128i third = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + at + 12)), blank);
    unsigned places = (unsigned)_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(first, second), third));
    for (; places; places &= places - 1)
      if (IsTimeAt(t, at + (size_t)__builtin_ctz(places) - 4)) return 1;
  }
  return HeaderBlanksFrom(t, at, n);
}

}  // namespace

int ExchangeHeaderRule(const char* line, bool sse2) {
  return sse2 ? PlainHeaderBlocks(line) : PlainHeaderWords(line);
}

namespace {

bool IsHeader(const char* line, bool sarnex40) {
  if (!sarnex40) {
    int plain = ExchangeHeaderRule(line, ProcessorHasSse2());
    return plain >= 0 ? plain != 0 : WildcardMatch(line, kHeaderPattern) != 0;
  }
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
  if ((kind == 0 || kind == PRINTOUT_CPT) && line[0] == 'C' && strcmp(line, "CPT MESSAGE") == 0) return PRINTOUT_CPT;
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
