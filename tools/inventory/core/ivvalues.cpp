// Converters and comparators by type code, field lists, condition elements
// and tag runs.
#include "ivvalues.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ivbuffers.h"

namespace {

// Values move between text and packed bytes by type code, integers with the low byte first, and
// are compared in their byte form. ConvertText and ConvertToText handle lists joined with ";" and
// answer negative codes on failure. AppendValue builds a field list, a block whose first four
// bytes hold its length, and FindValue walks it with the same rounding to 4 bytes. CompareRecords
// joins FindValue and CompareValues to order records by sort keys. The remaining functions take
// condition texts apart and find runs in tag lists.
constexpr size_t kMaxElement = 40;

// The integer types: size, sign, range and the failure codes of an element
// too long, out of range and empty.
struct TIntKind {
  uint8_t type;
  int size;
  bool isSigned;
  long long low, high;
  long tooLong, outOfRange, empty;
};
const TIntKind kIntKinds[] = {
    {kTypeUInt8, 1, false, 0, 255, -4100105, -4100105, -4100100},
    {kTypeUInt16, 2, false, 0, 65535, -4100120, -4100121, -4100110},
    {kTypeUInt32, 4, false, 0, 4294967295LL, -4100123, -4100124, -4100122},
    {kTypeInt8, 1, true, -128, 127, -4100126, -4100127, -4100125},
    {kTypeInt16, 2, true, -32768, 32767, -4100129, -4100230, -4100128},
    {kTypeInt32, 4, true, -2147483648LL, 2147483647LL, -4100232, -4100233, -4100231},
};

const TIntKind* IntKind(uint8_t type) {
  for (const TIntKind& kind : kIntKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

bool EndsElement(char ch) { return ch == ';' || ch == ']' || ch == ')' || ch == '}' || ch == '\t' || ch == 0; }
bool IsDateSeparator(char ch) { return ch == '.' || ch == '-' || ch == '/'; }

const char* ElementEnd(const char* at) {
  while (!EndsElement(*at)) ++at;
  return at;
}

// One integer element; 0 or the kind's failure.
long ParseIntElement(const TIntKind& kind, const char* at, const char* end, long long* value) {
  size_t length = (size_t)(end - at);
  if (!length) return kind.empty;
  if (length > kMaxElement) return kind.tooLong;
  char text[kMaxElement + 1];
  // The copy ends the element with a zero, so stopping there proves that the whole element was a
  // number. errno is cleared because strtoll does not reset it on success. Blanks on either side
  // pass, so " 12 " is 12, while "12a" and an element of blanks alone are out of range.
  memcpy(text, at, length);
  text[length] = 0;
  char* stop = nullptr;
  errno = 0;
  long long number = strtoll(text, &stop, 10);
  bool digits = stop != text && isdigit((unsigned char)stop[-1]);
  while (*stop == ' ') ++stop;
  // Letters after the number are no number either.
  if (!digits || *stop || errno == ERANGE || number < kind.low || number > kind.high) return kind.outOfRange;
  *value = number;
  return 0;
}

// Digits at p (before end) into value, saturating; false without a digit.
bool ReadNumber(const char*& p, const char* end, long* value) {
  const char* start = p;
  long number = 0;
  while (p < end && isdigit((unsigned char)*p)) {
    // Once the number reaches 100000000 further digits are consumed but not added, so it stays at
    // or below 999999999, within a 32-bit long, and still fails the callers' range checks.
    if (number < 100000000) number = number * 10 + (*p - '0');
    ++p;
  }
  *value = number;
  return p != start;
}

char At(const char* p, const char* end) { return p < end ? *p : 0; }

// A date-time element: year, month, day with ".", "-" or "/" between them,
// then an optional blank and hour[:minute[:second[.fraction]]].
long ParseDateTimeElement(const char* at, const char* end, TDateTimeValue* value) {
  if (at == end) return -4100234;
  if ((size_t)(end - at) > kMaxElement) return kIvFailed;
  const char* p = at;
  bool negative = false;
  // A leading "-" or "+" is the sign of the year, taken before separators are looked for, so
  // "-44-3-15" is 15 March of year -44.
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  long year = 0, month = 0, day = 0;
  if (!ReadNumber(p, end, &year)) return -4100235;
  if (!IsDateSeparator(At(p, end))) return -4100236;
  if (negative) year = -year;
  if (year < -1601 || year > 9999) return -4100237;
  ++p;
  if (!ReadNumber(p, end, &month)) return -4100238;
  if (!IsDateSeparator(At(p, end))) return -4100240;
  if (month < 1 || month > 12) return -4100241;
  ++p;
  if (!ReadNumber(p, end, &day) || IsDateSeparator(At(p, end)) || day < 1 || day > 31) return kIvFailed;
  long hour = 0, minute = 0, second = 0, fraction = 0;
  if (p < end) {
    if (*p++ != ' ') return kIvFailed;
    if (p < end) {
      if (!ReadNumber(p, end, &hour) || hour > 23) return kIvFailed;
      if (At(p, end) == ':') {
        ++p;
        if (!ReadNumber(p, end, &minute) || minute > 59) return kIvFailed;
        if (At(p, end) == ':') {
          ++p;
          if (!ReadNumber(p, end, &second) || second > 59) return kIvFailed;
          if (At(p, end) == '.') {
            ++p;
            const char* digits = p;
            if (!ReadNumber(p, end, &fraction) || p - digits > 3) return kIvFailed;
            // Fewer than three digits are scaled up to milliseconds: ".5" becomes 500 and ".25"
            // becomes 250.
            for (ptrdiff_t n = p - digits; n < 3; ++n) fraction *= 10;
          }
        }
      }
      if (p != end) return kIvFailed;
    }
  }
  value->milliseconds = (uint32_t)(hour * 3600000 + minute * 60000 + second * 1000 + fraction);
  value->day = (uint8_t)day;
  value->month = (uint8_t)month;
  // A negative year keeps its 16-bit pattern; ConvertToText casts it back to int16_t to print the
  // sign.
  value->year = (uint16_t)(int16_t)year;
  return 0;
}

// Appends to a zero-ended text in a buffer of capacity bytes; false when it
// does not fit.
bool Put(char* buffer, size_t capacity, size_t* used, const char* text) {
  size_t n = strlen(text);
  if (*used + n + 1 > capacity) return false;
  memcpy(buffer + *used, text, n + 1);
  *used += n;
  return true;
}

long long ReadInt(const uint8_t* bytes, size_t available, int size, bool isSigned) {
  uint32_t raw = 0;
  // Bytes that a short value lacks count as 0. The bytes FF FF at size 2 are 65535 unsigned and -1
  // signed.
  for (int i = 0; i < size && (size_t)i < available; ++i) raw |= (uint32_t)bytes[i] << (8 * i);
  if (!isSigned) return raw;
  if (size == 1) return (int8_t)raw;
  if (size == 2) return (int16_t)raw;
  return (int32_t)raw;
}

}  // namespace

long ConvertText(const char* text, void* destination, size_t capacity, uint8_t type) {
  uint8_t* out = (uint8_t*)destination;
  if (type == kTypeText) {
    size_t length = text ? strlen(text) : 0;
    if (length > capacity) return kIvBufferTooSmall;
    if (length) memcpy(out, text, length);
    return (long)length;
  }
  const TIntKind* kind = IntKind(type);
  if (!kind && type != kTypeDateTime) return kIvNotImplemented;
  // No text means no value and answers 0 bytes, but an element left empty within a list, as after
  // the ";" of "1;", is a failure.
  if (!text || !*text) return 0;
  size_t written = 0;
  for (const char* at = text;;) {
    const char* end = ElementEnd(at);
    if (kind) {
      long long value = 0;
      long failure = ParseIntElement(*kind, at, end, &value);
      if (failure) return failure;
      if (written + kind->size > capacity) return kIvBufferTooSmall;
      // The low byte goes first, so 300 as type 17 is written as 44 and 1. Elements written before
      // a later one fails stay in the destination, so its content counts only when the result is
      // not negative.
      for (int i = 0; i < kind->size; ++i) out[written++] = (uint8_t)((unsigned long long)value >> (8 * i));
    } else {
      TDateTimeValue value = {};
      long failure = ParseDateTimeElement(at, end, &value);
      if (failure) return failure;
      if (written + sizeof value > capacity) return kIvBufferTooSmall;
      memcpy(out + written, &value, sizeof value);
      written += sizeof value;
    }
    if (*end != ';') break;
    at = end + 1;
  }
  return (long)written;
}

long ConvertToText(const void* value, size_t length, uint8_t type, char* buffer, size_t capacity) {
  const uint8_t* bytes = (const uint8_t*)value;
  const TIntKind* kind = IntKind(type);
  if (type != kTypeText && !kind && type != kTypeDateTime) return kIvNotImplemented;
  if (!buffer || !capacity) return kIvBufferTooSmall;
  buffer[0] = 0;
  if (!bytes) length = 0;
  if (type == kTypeText) {
    if (length + 1 > capacity) return kIvBufferTooSmall;
    if (length) memcpy(buffer, bytes, length);
    buffer[length] = 0;
    return (long)length;
  }
  size_t used = 0;
  size_t step = kind ? (size_t)kind->size : sizeof(TDateTimeValue);
  // A tail shorter than one element is left out: five bytes of type 17 give two numbers.
  for (size_t at = 0; at + step <= length; at += step) {
    char piece[64];
    if (kind) {
      snprintf(piece, sizeof piece, "%lld", ReadInt(bytes + at, step, kind->size, kind->isSigned));
    } else {
      TDateTimeValue time;
      memcpy(&time, bytes + at, sizeof time);
      long ms = (long)(int32_t)time.milliseconds;
      snprintf(piece, sizeof piece, "%d-%02d-%02d %02ld:%02ld:%02ld", (int)(int16_t)time.year, time.month, time.day,
               TimeHours(ms), TimeMinutes(ms), TimeSeconds(ms));
    }
    if ((at && !Put(buffer, capacity, &used, ";")) || !Put(buffer, capacity, &used, piece)) {
      buffer[0] = 0;
      return kIvBufferTooSmall;
    }
  }
  return (long)used;
}

int CompareValues(const void* a, size_t lengthA, const void* b, size_t lengthB, uint8_t type) {
  // Null sorts before an empty value, and an empty value before the rest, whatever the type.
  if (!a) return b ? -1 : 0;
  if (!b) return 1;
  if (!lengthA) return lengthB ? -1 : 0;
  if (!lengthB) return 1;
  const uint8_t* x = (const uint8_t*)a;
  const uint8_t* y = (const uint8_t*)b;
  if (type == kTypeText) {
    size_t common = lengthA < lengthB ? lengthA : lengthB;
    int order = memcmp(x, y, common);
    if (order) return order < 0 ? -1 : 1;
    return lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0;
  }
  if (const TIntKind* kind = IntKind(type)) {
    long long p = ReadInt(x, lengthA, kind->size, kind->isSigned), q = ReadInt(y, lengthB, kind->size, kind->isSigned);
    return p < q ? -1 : p > q ? 1 : 0;
  }
  if (type == kTypeDateTime && lengthA >= sizeof(TDateTimeValue) && lengthB >= sizeof(TDateTimeValue)) {
    // The four bytes after the milliseconds hold day, month and year, so on a little-endian
    // machine they read as one number led by the year: 15 March 1997 is 0x07CD030F. The signed
    // type puts negative years first, and the milliseconds decide within a day.
    int32_t dayA, dayB;
    uint32_t msA, msB;
    memcpy(&dayA, x + 4, 4);
    memcpy(&dayB, y + 4, 4);
    if (dayA != dayB) return dayA < dayB ? -1 : 1;
    memcpy(&msA, x, 4);
    memcpy(&msB, y, 4);
    return msA < msB ? -1 : msA > msB ? 1 : 0;
  }
  // No comparator: the places decide, so that the order is at least stable.
  return a == b ? 0 : a < b ? -2 : 2;
}

bool EqualBytes(const void* a, size_t lengthA, const void* b, size_t lengthB) {
  if (!a || !b) return !a && !b;
  return lengthA == lengthB && memcmp(a, b, lengthA) == 0;
}

bool EqualTextNoCase(const void* a, size_t lengthA, const void* b, size_t lengthB) {
  if (!a || !b) return !a && !b;
  if (lengthA != lengthB) return false;
  const uint8_t* x = (const uint8_t*)a;
  const uint8_t* y = (const uint8_t*)b;
  for (size_t i = 0; i < lengthA; ++i) {
    uint8_t p = x[i] >= 'a' && x[i] <= 'z' ? x[i] - 32 : x[i];
    uint8_t q = y[i] >= 'a' && y[i] <= 'z' ? y[i] - 32 : y[i];
    if (p != q) return false;
  }
  return true;
}

namespace {

uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }

}  // namespace

TFieldEntry* AppendValue(TFieldList** slot, uint32_t* capacity, const void* data, size_t length, uint16_t tag) {
  if (!*slot) {
    uint32_t size = *capacity < 4 ? 4 : *capacity;
    if (!ReplaceBlock(slot, size)) return nullptr;
    *capacity = size;
    *(uint32_t*)*slot = 4;
  }
  // A value of length 0 would not be found again, as FindValue skips such entries, and the entry's
  // length field has 16 bits.
  if (!length || length > 0xFFFF) return nullptr;
  // Entries start at multiples of 4 while the stored length is exact: after a list of 11 bytes the
  // next entry starts at 12.
  uint32_t at = RoundUp4(FieldListLength(*slot));
  uint32_t needed = at + (uint32_t)sizeof(TFieldEntry) + (uint32_t)length;
  if (*capacity < needed) {
    // Growing to one and a half times the need leaves room for later values. GrowBlock may replace
    // the block in slot, so an entry pointer from an earlier call must not be used after an
    // append. The new bytes are zeroed, which also fills the gaps between entries.
    uint32_t grown = needed * 3 / 2;
    if (!GrowBlock(slot, grown)) return nullptr;
    memset(*slot + *capacity, 0, grown - *capacity);
    *capacity = grown;
  }
  TFieldEntry* entry = (TFieldEntry*)(*slot + at);
  entry->tag = tag;
  entry->length = (uint16_t)length;
  if (data) memcpy(entry->Value(), data, length);
  *(uint32_t*)*slot = needed;
  return entry;
}

const TFieldEntry* FindValue(const TFieldList* list, uint16_t tag) {
  uint32_t total = FieldListLength(list);
  for (uint32_t at = 4; at + sizeof(TFieldEntry) <= total;) {
    const TFieldEntry* entry = (const TFieldEntry*)(list + at);
    // An entry that runs past the list's length ends the walk.
    if (at + sizeof(TFieldEntry) + entry->length > total) break;
    if (entry->tag == tag && entry->length) return entry;
    at = RoundUp4(at + (uint32_t)sizeof(TFieldEntry) + entry->length);
  }
  return nullptr;
}

// The first key that differs decides. A missing value sorts before a present one, and descending
// turns that round as well, putting the missing one last.
int CompareRecords(const TFieldList* a, const TFieldList* b, const TRecordKey* keys, int count) {
  for (int i = 0; i < count; ++i) {
    const TFieldEntry* x = FindValue(a, keys[i].tag);
    const TFieldEntry* y = FindValue(b, keys[i].tag);
    int order = 0;
    if (!x && y)
      order = -1;
    else if (x && !y)
      order = 1;
    else if (x && y)
      order = CompareValues(x->Value(), x->length, y->Value(), y->length, keys[i].type);
    if (order) return keys[i].descending ? -order : order;
  }
  return 0;
}

namespace {

bool ReadBounded(const char*& p, long limit, long* value) {
  const char* start = p;
  long number = 0;
  while (isdigit((unsigned char)*p)) {
    number = number * 10 + (*p++ - '0');
    // The check follows each digit, so the number cannot overflow: with the limit 32000 it is at
    // most 320009 when refused.
    if (number > limit) return false;
  }
  *value = number;
  return p != start;
}

}  // namespace

const char* ParseConditionElement(const char* text, uint16_t* tag, uint8_t* op, const char** value,
                                  size_t* valueLength) {
  if (!text) return nullptr;
  const char* p = text;
  if (*p == 'I') ++p;
  if (*p == '[') ++p;
  if (*p++ != '(') return nullptr;
  long number = 0, code = 0;
  if (!ReadBounded(p, 32000, &number) || *p++ != ';') return nullptr;
  if (!ReadBounded(p, 255, &code) || *p++ != ';') return nullptr;
  const char* start = p;
  // For "I[(12;3;abc)(13;1;x)]" the first call gives 12, 3 and "abc" and answers the text from
  // "(13", which the next call can read; that one ends at ")]" and answers "]". In such a list a
  // ")" inside a value is kept unless "(" or "]" follows it.
  const char* next = strstr(p, ")(");
  const char* last = strstr(p, ")]");
  const char* end = !next ? last : !last ? next : next < last ? next : last;
  if (!end) {
    // A single element: the ")" that ends the text.
    size_t length = strlen(p);
    if (!length || p[length - 1] != ')') return nullptr;
    end = p + length - 1;
  }
  // The outputs are written only on success; value points into text and is not zero-ended.
  if (tag) *tag = (uint16_t)number;
  if (op) *op = (uint8_t)code;
  if (value) *value = start;
  if (valueLength) *valueLength = (size_t)(end - start);
  return end + 1;
}

size_t FindTagRunFrom(const int16_t* list, size_t offset, size_t end, int16_t key, const int16_t** position) {
  // Offsets count bytes, the pointers 16-bit elements. Keys must be negative and fall from run to
  // run, with the tags after a key at 0 or above: in {-1, 5, 7, -2, 8} the key -2 passes -1, 5 and
  // 7 and answers 2 bytes at the 8, while -1 answers 4 bytes at the 5.
  const int16_t* at = list + offset / 2;
  const int16_t* stop = list + end / 2;
  while (at < stop && *at > key) ++at;
  if (at < stop && *at == key) {
    ++at;
    const int16_t* run = at;
    while (run < stop && *run >= 0) ++run;
    if (position) *position = at;
    return 2 * (size_t)(run - at);
  }
  // For a key not in the list, position is where it would belong: at the next lower key or at the
  // end. A key without tags answers 0 as well, with position just after it.
  if (position) *position = at;
  return 0;
}

size_t FindTagRun(const int16_t* list, size_t byteLength, int16_t key, const int16_t** position) {
  return FindTagRunFrom(list, 0, byteLength, key, position);
}
