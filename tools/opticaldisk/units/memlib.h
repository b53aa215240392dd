// Byte, bit and byte-order helpers for the optical disk structures.
#pragma once

#include <stdint.h>

#include "sysutils.h"

// A copy asked with a null source or destination.
class MemError : public Exception {
 public:
  MemError() : Exception(" Mem move NIL ") {}
};

inline int MinInt(int a, int b) { return a < b ? a : b; }
// Overlap allowed; n <= 0 does nothing; a null pointer with n > 0 raises MemError.
void MemMove(void* destination, const void* source, int n);
void MemFill(void* buffer, uint8_t value, int n);
// One byte at a time from the front (a run that overlaps forward repeats).
void CopyBytes(void* destination, const void* source, int n);
// True for n <= 0.
bool SameBytes(const void* a, const void* b, int16_t n);
void ZeroBytes(void* buffer, int n);
void FillBytes(void* buffer, uint8_t value, int n);
// The volume format's d-string: the field zeroed, the text at its start and
// its length in the field's last byte.
void SetDString(void* field, int width, const void* text, int length);
int32_t ReadInt32(const void* p);
int16_t ReadInt16(const void* p);
void WidenInt32(int32_t value, void* target8);
uint32_t SwapBytes32(uint32_t value);
uint16_t SwapBytes16(uint16_t value);
// Bit n mod 8 of byte n div 8, bit 0 the least significant.
bool TestBit(const void* bytes, int n);
void SetBit(void* bytes, int n, bool flag);
