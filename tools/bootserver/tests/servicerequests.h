// The requests a node sends the boot service and the remote disk service,
// built from their byte layouts.
#pragma once

#include "bootsvc.h"
#include "ncs.h"
#include "ncspackets.h"

// A boot request: kind, block and byte count, cut or padded to the length.
inline Bytes BootRequest(uint8_t kind, int32_t block, uint32_t count, size_t length = kBootRequestHeader) {
  Bytes r(kBootRequestHeader, 0);
  r[0] = kind;
  PutBig32(&r[10], (uint32_t)block);
  PutBig32(&r[14], count);
  r.resize(length, 0);
  return r;
}
// The fixed part of a remote disk read or write: reference 1 to 8, bytes
// and first sector.
inline Bytes TransferRequest(uint16_t count, uint32_t sector) {
  Bytes t = {1, 2, 3, 4, 5, 6, 7, 8};
  t.resize(24, 0);
  t[8] = (uint8_t)(count >> 8);
  t[9] = (uint8_t)count;
  PutBig32(&t[16], sector);
  return t;
}
