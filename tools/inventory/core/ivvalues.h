// Typed values: conversion between the text and value forms of a type code,
// comparison of values, the field list (the record buffer) that carries
// attribute-tagged values, and the elements of condition texts and tag
// lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ivtypes.h"

// Status codes of the inventory program.
constexpr long kIvCancelled = (long)0x8000E002;  // never shown
constexpr long kIvTimedOut = (long)0x8000E001;
constexpr long kIvNoMoreData = (long)0x8000D001;
constexpr long kIvPrintoutEnd = (long)0x8000D003;
constexpr long kIvNotImplemented = (long)0x80004001;  // no converter for the type
constexpr long kIvFailed = (long)0x80004005;          // E_FAIL
// The converted form does not fit the buffer it was given.
constexpr long kIvBufferTooSmall = (long)0x8007007A;

// Text to value: the bytes written to destination (at most capacity), or a
// negative failure (the type's codes, kIvNotImplemented, kIvBufferTooSmall).
// List elements are separated by ";" and each ends at ";", "]", ")", "}"
// or a tab; the list ends at the first element not followed by ";".
long ConvertText(const char* text, void* destination, size_t capacity, uint8_t type);
// Value to text, zero-ended in a buffer of capacity bytes: the characters
// written, or kIvNotImplemented, or kIvBufferTooSmall (the buffer then
// holds an empty text).
long ConvertToText(const void* value, size_t length, uint8_t type, char* buffer, size_t capacity);

// Negative, 0 or positive; a missing value or one of length 0 goes first.
int CompareValues(const void* a, size_t lengthA, const void* b, size_t lengthB, uint8_t type);
bool EqualBytes(const void* a, size_t lengthA, const void* b, size_t lengthB);
bool EqualTextNoCase(const void* a, size_t lengthA, const void* b, size_t lengthB);

// The time parts of a millisecond count.
inline long TimeHours(long milliseconds) { return milliseconds / 3600000; }
inline long TimeMinutes(long milliseconds) {
  long rest = milliseconds % 3600000;
  return (rest < 0 ? -rest : rest) / 60000;
}
inline long TimeSeconds(long milliseconds) {
  long rest = milliseconds % 60000;
  return (rest < 0 ? -rest : rest) / 1000;
}

// The field list: a 32-bit total length (4 when empty), then entries of a
// 16-bit tag, a 16-bit value length and the value, each at a multiple of 4
// from the list's start.
struct TFieldEntry {
  uint16_t tag;
  uint16_t length;
  uint8_t* Value() { return (uint8_t*)(this + 1); }
  const uint8_t* Value() const { return (const uint8_t*)(this + 1); }
};
static_assert(sizeof(TFieldEntry) == 4, "field entry header");
typedef uint8_t TFieldList;

inline uint32_t FieldListLength(const TFieldList* list) { return list ? *(const uint32_t*)list : 0; }
// Appends an entry (creating the list of capacity bytes when the slot is
// empty; growing it to 1.5 times the need when it is too small) and copies
// the data when given. A length of 0, or above a 16-bit length, appends
// nothing; answers the new entry or null.
TFieldEntry* AppendValue(TFieldList** slot, uint32_t* capacity, const void* data, size_t length, uint16_t tag);
// The first entry of the tag with a non-zero length, or null.
const TFieldEntry* FindValue(const TFieldList* list, uint16_t tag);

// A key of a record comparison.
struct TRecordKey {
  uint16_t tag;
  uint8_t type;
  uint8_t descending;
};
static_assert(sizeof(TRecordKey) == 4, "record key layout");
int CompareRecords(const TFieldList* a, const TFieldList* b, const TRecordKey* keys, int count);

// A condition element: an optional "I", an optional "[", then "(", a tag
// (at most 32000), ";", an operator (at most 255), ";" and the value text
// up to the nearer of ")(" and ")]" (or a ")" that ends the text). Answers
// the position after the element's ")", or null when it is malformed.
const char* ParseConditionElement(const char* text, uint16_t* tag, uint8_t* op, const char** value,
                                  size_t* valueLength);

// Over a list of 16-bit values: passes values greater than the key; at a
// value equal to it sets position after it and answers 2 x the number of
// non-negative values that follow; otherwise answers 0 with position where
// the scan stopped.
size_t FindTagRun(const int16_t* list, size_t byteLength, int16_t key, const int16_t** position);
// The same from an offset inside the list to an end offset, both in bytes.
size_t FindTagRunFrom(const int16_t* list, size_t offset, size_t end, int16_t key, const int16_t** position);
