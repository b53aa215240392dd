// The CRC the heads and values of a property file call for, put into its
// header, so that mutated values reach the code behind the list's check.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "pxprop.h"

inline std::string FuzzWithValidCrc(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size < sizeof(TPropFileHdr)) return bytes;
  unsigned long crc = 0xFFFFFFFFUL;
  size_t at = sizeof(TPropFileHdr);
  while (at + sizeof(TPropHdr) <= size) {
    TPropHdr head;
    memcpy(&head, data + at, sizeof head);
    at += sizeof head;
    if (head.Size == 0 || head.Size > size - at) break;
    crc = CalcCRC(data + at, head.Size, crc);
    at += head.Size;
  }
  DWORD stored = crc;
  memcpy(&bytes[offsetof(TPropFileHdr, CRC)], &stored, sizeof stored);
  return bytes;
}
