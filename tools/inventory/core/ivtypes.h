// Type codes and signature strings: every value the inventory program moves
// between the operator, the database and the exchange has a type code and a
// declared size; a signature string types a whole list of parameters or
// columns ("A#31;N2", "D8;D8;N4").
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Type codes (8 bits); the natural size is 2 to the power of the low three
// bits.
enum : uint8_t {
  kTypeText = 0,
  kTypeUInt8 = 16,
  kTypeUInt16 = 17,
  kTypeUInt32 = 18,
  kTypeInt8 = 32,
  kTypeInt16 = 33,
  kTypeInt32 = 34,
  kTypeDate = 50,
  kTypeDateTime = 51,
};

// Declared sizes of 0 or above this are unbounded (long) values.
constexpr int kMaxBoundedSize = 254;

inline int NaturalSize(uint8_t type) { return 1 << (type & 7); }
// A declared size above the natural size of a non-text code makes the
// value a list of elements of that type; for text it is the most
// characters.
inline bool IsValueList(uint8_t type, int declaredSize) {
  return type != kTypeText && declaredSize > NaturalSize(type);
}
inline bool IsLongValue(int declaredSize) { return declaredSize == 0 || declaredSize > kMaxBoundedSize; }

// Type 50: day, month, year.
struct TDateValue {
  uint8_t day;
  uint8_t month;
  uint16_t year;
};
static_assert(sizeof(TDateValue) == 4, "date value layout");

// Type 51: milliseconds since midnight, day, month, year.
struct TDateTimeValue {
  uint32_t milliseconds;
  uint8_t day;
  uint8_t month;
  uint16_t year;
};
static_assert(sizeof(TDateTimeValue) == 8, "date-time value layout");
static_assert(offsetof(TDateTimeValue, day) == 4 && offsetof(TDateTimeValue, year) == 6, "date-time offsets");

// One element of a signature string.
struct TSignatureElement {
  uint8_t type;
  uint16_t size;
};

// Reads the element at text: "A" is text of size 1, "D" and a digit n a
// date type (48 + k), "I" and a digit a signed integer (32 + k), any other
// letter and a digit an unsigned one (16 + k), k the smallest with 2^k not
// below n, the size n; "#" and a decimal number (ended by ";", "]", "}" or
// a tab) replaces the size. Answers the text after the element's ";", or
// null when the element is the last.
const char* ParseSignatureElement(const char* text, uint8_t* type, uint16_t* size);
// Every element of a signature string.
std::vector<TSignatureElement> ParseSignature(const char* text);
