// Byte, bit and byte-order helpers.
#include "memlib.h"

#include <string.h>

// Moves, fills, compares and reorders raw bytes for the disk structures. Fills and string fields
// are built on MemFill and MemMove, which do nothing for a count of zero or less. Integers are
// read through memcpy, so a field may lie at an unaligned address.
void MemMove(void* destination, const void* source, int n) {
  if (n <= 0) return;
  if (!destination || !source) throw MemError();
  memmove(destination, source, (size_t)n);
}

void MemFill(void* buffer, uint8_t value, int n) {
  if (n > 0) memset(buffer, value, (size_t)n);
}

void CopyBytes(void* destination, const void* source, int n) {
  uint8_t* to = (uint8_t*)destination;
  const uint8_t* from = (const uint8_t*)source;
  // The order matters on overlap: copying three bytes of abcd one place up gives aaaa.
  for (int i = 0; i < n; ++i) to[i] = from[i];
}

bool SameBytes(const void* a, const void* b, int16_t n) {
  return n <= 0 || memcmp(a, b, (size_t)n) == 0;
}

void ZeroBytes(void* buffer, int n) { MemFill(buffer, 0, n); }

void FillBytes(void* buffer, uint8_t value, int n) { MemFill(buffer, value, n); }

void SetDString(void* field, int width, const void* text, int length) {
  if (width <= 0) return;
  ZeroBytes(field, width);
  // At most width - 1 bytes are copied, as the last byte is kept for the length. ABC in a field of
  // 8 gives ABC, four zeros and 3.
  MemMove(field, text, MinInt(length, width - 1));
  ((uint8_t*)field)[width - 1] = (uint8_t)length;
}

int32_t ReadInt32(const void* p) {
  int32_t value;
  memcpy(&value, p, 4);
  return value;
}

int16_t ReadInt16(const void* p) {
  int16_t value;
  memcpy(&value, p, 2);
  return value;
}

void WidenInt32(int32_t value, void* target8) {
  uint32_t parts[2] = {(uint32_t)value, 0};
  memcpy(target8, parts, 8);
}

uint32_t SwapBytes32(uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

uint16_t SwapBytes16(uint16_t value) { return (uint16_t)((value >> 8) | (value << 8)); }

// Bit 10 is bit 2 of byte 1.
bool TestBit(const void* bytes, int n) { return (((const uint8_t*)bytes)[n / 8] >> (n % 8)) & 1; }

void SetBit(void* bytes, int n, bool flag) {
  uint8_t& byte = ((uint8_t*)bytes)[n / 8];
  if (flag)
    byte |= (uint8_t)(1 << (n % 8));
  else
    byte &= (uint8_t)~(1 << (n % 8));
}
