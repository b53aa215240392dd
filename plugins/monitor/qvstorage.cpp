// The monitor's configuration store. Nothing a read does may leave the
// buffer, whatever bytes a damaged property holds.
#include "qvstorage.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Keeps a configuration as text in one bounded buffer, where reads and writes move the same
// position. WriteInt puts 15 down as "15 " and WriteText puts "abc" down as "3 abc"; ReadInt and
// ReadString take them back in the same order. A failure sets a flag that makes further reads
// answer 0 until Rewind, while writes go on testing only the room left. If the allocation fails,
// the capacity becomes 0 and nothing fits.
QvStorage::QvStorage(const void* bytes, int count) : capacity(count > 0 ? count : 0) {
  buffer = (char*)calloc((size_t)capacity + 1, 1);
  if (!buffer) capacity = 0;
  if (buffer && capacity && bytes) memcpy(buffer, bytes, (size_t)capacity);
}

QvStorage::QvStorage(int size) : capacity(size > 0 ? size : 0) {
  buffer = (char*)calloc((size_t)capacity + 1, 1);
  if (!buffer) capacity = 0;
}

// With owned 0 the destructor does not free the bytes, so they must outlive the store; a write
// would change the caller's memory.
QvStorage::QvStorage(InPlace, const void* bytes, int count)
    : buffer((char*)bytes), capacity(bytes && count > 0 ? count : 0), owned(0) {}

QvStorage::~QvStorage() {
  if (owned) free(buffer);
}

int QvStorage::ReadInt(int& out) {
  if (failed) return 0;
  // Accumulated unsigned so that a long run of digits wraps rather than
  // overflowing; the caller's checks catch a silly value.
  unsigned value = 0;
  int digits = 0;
  // WriteInt writes a negative value with its '-': it reads back, so that
  // such a field does not lose the rest of the configuration.
  bool negative = position < capacity && buffer[position] == '-';
  if (negative) ++position;
  while (position < capacity) {
    char c = buffer[position];
    if (c >= '0' && c <= '9') {
      value = value * 10 + (unsigned)(c - '0');
      ++digits;
      ++position;
      continue;
    }
    // "-7 " gives 7, then 0u - 7, which is stored as -7. A blank alone reads as 0, but a '-' with
    // no digit after it fails.
    if (c == ' ' && (digits || !negative)) {
      ++position;
      out = negative ? (int)(0u - value) : (int)value;
      return 1;
    }
    failed = 1;
    return 0;
  }
  failed = 1;
  if (!negative && (int)value >= 1) {
    out = (int)value;
    return 1;
  }
  (void)digits;
  return 0;
}

int QvStorage::ReadString(KvString& out) {
  int length = 0;
  if (failed || !ReadInt(length)) return 0;
  // Compared with the room left, since position + length could overflow for a count such as
  // 2147483647.
  if (length < 0 || length > capacity - position) {
    failed = 1;
    return 0;
  }
  char* text = out.Reserve(length);
  if (!text) {
    failed = 1;
    return 0;
  }
  memcpy(text, buffer + position, (size_t)length);
  text[length] = 0;
  position += length;
  return 1;
}

int QvStorage::WriteInt(int value) {
  char digits[16];
  int length = snprintf(digits, sizeof digits, "%d", value);
  if (length + 1 > capacity - position) {
    failed = 1;
    return 0;
  }
  memcpy(buffer + position, digits, (size_t)length);
  buffer[position + length] = ' ';
  position += length + 1;
  return 1;
}

int QvStorage::WriteText(const char* text) {
  int length = text ? (int)strlen(text) : 0;
  if (!WriteInt(length)) return 0;
  if (length > capacity - position) {
    failed = 1;
    return 0;
  }
  if (length) memcpy(buffer + position, text, (size_t)length);
  position += length;
  return 1;
}

int QvStorage::WriteString(const KvString& text) { return WriteText(text.Text()); }

void QvStorage::Rewind() {
  position = 0;
  failed = 0;
}

int QvStorage::CopyOut(void* out, int max, int usedOnly) const {
  int count = usedOnly ? position : capacity;
  if (count > max) count = max;
  if (count < 0) count = 0;
  if (out && count) memcpy(out, buffer, (size_t)count);
  return count;
}

char* QvStorage::Remaining(int& count) {
  if (position >= capacity) {
    count = 0;
    return position == capacity ? buffer + position : nullptr;
  }
  count = capacity - position;
  return buffer + position;
}

void QvStorage::Advance(int count) {
  if (count < 0) count = 0;
  // Reaching the end exactly sets the flag too: with 10 bytes left, 9 just moves on and 10 counts
  // as failed.
  if (count >= capacity - position) {
    position = capacity;
    failed = 1;
    return;
  }
  position += count;
}
