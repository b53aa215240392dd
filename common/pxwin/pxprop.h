// Property lists: binary values keyed by GUID and index, kept in property
// files with a fixed header and a CRC-32 over the values.
#pragma once

#include "pxdefs.h"

#include <stddef.h>

// CRC-32 (reflected 0xEDB88320, no final inversion) continued from crc;
// a size of 0 returns crc unchanged. A new run starts at 0xFFFFFFFF.
PXAPI unsigned long CalcCRC(const void* data, unsigned size, unsigned long crc);

#pragma pack(push, 1)

// Header at the start of every property file.
struct TPropFileHdr {
  char Signature[4];          // at most 3 characters, NUL-filled
  WORD HeaderSize;            // always 34
  WORD CallerWord;            // the writer's word, not checked on reading
  WORD Version;               // low 16 bits of the list's version
  DWORD Count;                // properties in the list, empty ones included
  DWORD CRC;                  // over the values of all stored properties
  BYTE Reserved[16];          // zero
};

// Head of one stored property; its value follows.
struct TPropHdr {
  GUID Guid;
  DWORD Index;
  DWORD Size;                 // greater than 0 in a file
};

#pragma pack(pop)

static_assert(sizeof(TPropFileHdr) == 34, "property file header is 34 bytes");
static_assert(offsetof(TPropFileHdr, Signature) == 0, "signature offset");
static_assert(offsetof(TPropFileHdr, HeaderSize) == 4, "header size offset");
static_assert(offsetof(TPropFileHdr, CallerWord) == 6, "caller word offset");
static_assert(offsetof(TPropFileHdr, Version) == 8, "version offset");
static_assert(offsetof(TPropFileHdr, Count) == 10, "count offset");
static_assert(offsetof(TPropFileHdr, CRC) == 14, "CRC offset");
static_assert(offsetof(TPropFileHdr, Reserved) == 18, "reserved offset");
static_assert(sizeof(TPropHdr) == 24, "property head is 24 bytes");
static_assert(offsetof(TPropHdr, Guid) == 0, "GUID offset");
static_assert(offsetof(TPropHdr, Index) == 16, "index offset");
static_assert(offsetof(TPropHdr, Size) == 20, "size offset");

// One value of a property list. Values live in malloc'd memory so that
// buffers handed to Take can come from any module of the process.
class PXAPI TProperty {
public:
  TProperty(TProperty* next, const GUID* guid, unsigned index, const void* value, unsigned size);
  virtual ~TProperty();

  // Replaces the value with a copy; null or 0 makes it empty, and so does a
  // copy that cannot be allocated.
  void Set(const void* value, unsigned size);
  // Replaces the value with a malloc'd buffer that the property then owns.
  void Take(void* value, unsigned size);
  // Null buffer or empty value: returns the size. Otherwise copies
  // min(size, value size) bytes (all of them when size is 0) and returns the count.
  unsigned Get(void* buffer, unsigned size) const;
  int Match(const GUID* guid, unsigned index) const;
  unsigned long CalcCRC(unsigned long crc) const;
  // Writes the head and the value; 1 on success.
  int Write(HANDLE file) const;

  const GUID* GetGUID() const { return &Guid; }
  const void* GetData() const { return Value; }
  unsigned GetSize() const { return Size; }
  TProperty* Next() const { return NextProp; }

private:
  TProperty(const TProperty&) = delete;
  TProperty& operator=(const TProperty&) = delete;

  GUID Guid;
  unsigned Index;
  unsigned Size;
  unsigned char* Value;
  TProperty* NextProp;
};

class PXAPI TPropList {
public:
  // Keeps the first 3 characters of the signature.
  TPropList(const char* signature, unsigned version);
  virtual ~TPropList();

  // Sets an existing property's value or puts a new one at the front.
  // 1 on success; 0 when memory runs out, leaving the list as it was.
  int Set(const GUID* guid, unsigned index, const void* value, unsigned size);
  // TProperty::Get on the first match; 0 when there is none.
  unsigned Get(const GUID* guid, unsigned index, void* buffer, unsigned size) const;
  void Clear();

  // 1 on success; a failed write leaves no file behind.
  int Write(const char* fileName, unsigned short callerWord) const;
  // As Write, over a file that is still there only: a file deleted since
  // it was read stays deleted.
  int Rewrite(const char* fileName, unsigned short callerWord) const;
  // 1 on success; on failure the list is left empty. After reading, the
  // properties are in the reverse of their file order.
  int Read(const char* fileName, unsigned minVersion);

private:
  TPropList(const TPropList&) = delete;
  TPropList& operator=(const TPropList&) = delete;

  int Save(const char* fileName, unsigned short callerWord, int mustExist) const;
  int ReadIDAndSizeFromFile(HANDLE file, TPropHdr& head);
  int ReadDataFromFile(HANDLE file, void* data, unsigned size);

  TProperty* First;
  char Signature[4];
  unsigned Version;
};
