// Desktop file: small tagged binary records kept in memory and saved in a
// file with a short identifying header.
#pragma once

#include "pxdefs.h"

#include <stddef.h>

#pragma pack(push, 1)
// Header of the current file form; the records follow at offset 18.
struct TDeskHeader {
  char signature[3];         // first 3 characters of the signature, zero-filled
  unsigned char nameLength;  // 0 to 8
  char name[8];              // nameLength characters, zero-filled
  WORD version;              // the version given to the constructor + 1
  DWORD dataSize;            // records and the 2-byte terminator
};

// Header of the old file form (read only); the records follow at offset 16.
struct TDeskOldHeader {
  char signature[3];
  unsigned char nameLength;
  char name[8];
  WORD version;   // exactly the version given to the constructor
  WORD dataSize;
};
#pragma pack(pop)

static_assert(sizeof(TDeskHeader) == 18, "TDeskHeader: 18 bytes");
static_assert(offsetof(TDeskHeader, signature) == 0, "TDeskHeader: signature at 0");
static_assert(offsetof(TDeskHeader, nameLength) == 3, "TDeskHeader: name length at 3");
static_assert(offsetof(TDeskHeader, name) == 4, "TDeskHeader: name at 4");
static_assert(offsetof(TDeskHeader, version) == 12, "TDeskHeader: version at 12");
static_assert(offsetof(TDeskHeader, dataSize) == 14, "TDeskHeader: data size at 14");
static_assert(sizeof(TDeskOldHeader) == 16, "TDeskOldHeader: 16 bytes");
static_assert(offsetof(TDeskOldHeader, signature) == 0, "TDeskOldHeader: signature at 0");
static_assert(offsetof(TDeskOldHeader, nameLength) == 3, "TDeskOldHeader: name length at 3");
static_assert(offsetof(TDeskOldHeader, name) == 4, "TDeskOldHeader: name at 4");
static_assert(offsetof(TDeskOldHeader, version) == 12, "TDeskOldHeader: version at 12");
static_assert(offsetof(TDeskOldHeader, dataSize) == 14, "TDeskOldHeader: data size at 14");

// Records: 16-bit id (1 to 65535; 0 ends the list), 16-bit size with the
// 4-byte head, then the data; all little-endian. Ids are the callers'.
class PXAPI TDeskTop {
 public:
  enum { MaxLength = 65531 };  // longest record data (16-bit record size)

  // Empty desktop (the terminator only); the name is cut to 8 characters.
  TDeskTop(const char* signature, const char* name, unsigned version);
  ~TDeskTop();

  // Stores a copy as record id (1 to 65535), replacing a record with that id
  // in place; a null pointer or length 0 removes the record. 1, or 0 when
  // the desktop has no data (after a failed read), id is out of range,
  // length exceeds MaxLength or memory runs out (data then unchanged).
  int Put(int id, const void* data, unsigned length);
  // 0 when there is no such record; with a null buffer the data length; else
  // copies min(size, data length) bytes (all when size is 0), returns count.
  int Get(int id, void* buffer, unsigned size) const;

  // 0, 45 (no data), 52 (cannot create), 51 (short write or failed close).
  int Write(const char* fileName) const;
  // 0, 46 (cannot open), 49 (header does not match), 50 (short or failed
  // read; also a record chain that is damaged), 12 (no memory or a data size
  // of 0). A short read drops the data (the desktop then has none); every other failure keeps the data as it was. A file exactly
  // as long as its current header says is read as a current file even when
  // its version equals the given version (the mark of an old file).
  int Read(const char* fileName, unsigned minVersion);

  // Bytes of all records and the terminator; 0 when there is no data.
  unsigned long DataSize() const { return data ? header.dataSize : 0; }

 private:
  TDeskTop(const TDeskTop&) = delete;
  TDeskTop& operator=(const TDeskTop&) = delete;

  int Matches(const TDeskHeader& fileHeader, unsigned minVersion) const;
  int MatchesOld(const TDeskOldHeader& fileHeader) const;
  // The record with that id, else the terminator; null without data.
  char* Find(int id) const;
  // A new buffer of size bytes; the old one is freed when freeOld and the
  // allocation succeeded. Null when out of memory.
  char* AllocData(unsigned long size, int freeOld);
  void FreeData();

  TDeskHeader header;
  char* data;
  TDeskOldHeader oldHeader;
};

static_assert(sizeof(TDeskTop) == 40, "TDeskTop: header, data, old header");
