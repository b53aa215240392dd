// TDeskTop: tagged records in memory, saved in a desktop file.
#include "pxdesk.h"

#include <string.h>

#include <new>

#include "pxfile.h"

namespace {

inline unsigned Word(const char* p) {
  WORD w;
  memcpy(&w, p, 2);
  return w;
}

inline void SetWord(char* p, unsigned value) {
  WORD w = (WORD)value;
  memcpy(p, &w, 2);
}

// The records walk by their sizes from the start to a terminator within the
// data: every record has its 4-byte head, a size of at least 4 and ends
// within the data, and 2 bytes remain for the terminator.
bool ValidChain(const char* data, unsigned long size) {
  unsigned long offset = 0;
  for (;;) {
    if (size - offset < 2) return false;
    if (Word(data + offset) == 0) return true;
    if (size - offset < 4) return false;
    unsigned recordSize = Word(data + offset + 2);
    if (recordSize < 4 || recordSize > size - offset) return false;
    offset += recordSize;
  }
}

}  // namespace

TDeskTop::TDeskTop(const char* signature, const char* name, unsigned version) : data(0) {
  memset(&header, 0, sizeof header);
  memset(&oldHeader, 0, sizeof oldHeader);
  size_t signatureLen = 0;
  if (signature)
    while (signatureLen < 3 && signature[signatureLen]) ++signatureLen;
  size_t nameLen = 0;
  if (name)
    while (nameLen < 8 && name[nameLen]) ++nameLen;
  memcpy(header.signature, signature, signatureLen);
  header.nameLength = (unsigned char)nameLen;
  memcpy(header.name, name, nameLen);
  header.version = (WORD)(version + 1);
  memcpy(oldHeader.signature, header.signature, 3);
  oldHeader.nameLength = header.nameLength;
  memcpy(oldHeader.name, header.name, 8);
  oldHeader.version = (WORD)version;
  oldHeader.dataSize = 2;
  if (AllocData(2, 1)) SetWord(data, 0);
}

TDeskTop::~TDeskTop() { FreeData(); }

char* TDeskTop::AllocData(unsigned long size, int freeOld) {
  char* buffer = new (std::nothrow) char[size ? size : 1];
  if (buffer && freeOld) {
    FreeData();
    data = buffer;
    header.dataSize = size;
  }
  return buffer;
}

void TDeskTop::FreeData() {
  delete[] data;
  data = 0;
  header.dataSize = 0;
}

char* TDeskTop::Find(int id) const {
  if (!data) return 0;
  unsigned long size = header.dataSize, offset = 0;
  // The chain was checked when it came in; the bounds stay checked anyway.
  while (size - offset >= 2) {
    unsigned recordId = Word(data + offset);
    if (recordId == 0 || recordId == (unsigned)id) return data + offset;
    if (size - offset < 4) return 0;
    unsigned recordSize = Word(data + offset + 2);
    if (recordSize < 4 || recordSize > size - offset) return 0;
    offset += recordSize;
  }
  return 0;
}

int TDeskTop::Put(int id, const void* source, unsigned length) {
  if (!data || id < 1 || id > 0xFFFF || length > MaxLength) return 0;
  char* record = Find(id);
  if (!record) return 0;
  bool exists = Word(record) != 0;
  unsigned oldSize = exists ? Word(record + 2) : 0;
  unsigned long offset = record - data;
  unsigned long size = header.dataSize;

  if (!source || length == 0) {
    if (exists) {
      memmove(record, record + oldSize, size - offset - oldSize);
      header.dataSize = size - oldSize;
    }
    return 1;
  }
  unsigned newSize = length + 4;
  if (exists && newSize == oldSize) {
    memmove(record + 4, source, length);
    return 1;
  }
  // Records before, the new record, the records behind (or the terminator).
  unsigned long total = size - oldSize + newSize;
  char* buffer = AllocData(total, 0);
  if (!buffer) return 0;
  memcpy(buffer, data, offset);
  SetWord(buffer + offset, (unsigned)id);
  SetWord(buffer + offset + 2, newSize);
  memcpy(buffer + offset + 4, source, length);
  memcpy(buffer + offset + newSize, record + oldSize, size - offset - oldSize);
  FreeData();
  data = buffer;
  header.dataSize = total;
  return 1;
}

int TDeskTop::Get(int id, void* buffer, unsigned size) const {
  if (id < 1 || id > 0xFFFF) return 0;
  const char* record = Find(id);
  if (!record || Word(record) == 0) return 0;
  unsigned length = Word(record + 2) - 4;
  if (!buffer) return (int)length;
  unsigned n = (size == 0 || size > length) ? length : size;
  memcpy(buffer, record + 4, n);
  return (int)n;
}

int TDeskTop::Write(const char* fileName) const {
  if (!data) return PXF_ALREADYOPEN;
  // Written beside the old file, which it replaces only when whole.
  TSaveFile file;
  if (!file.Begin(fileName, FILE_ATTRIBUTE_ARCHIVE)) return PXF_CANTCREATE;
  TDeskHeader out = header;
  bool ok = file.Write(&out, sizeof out) && file.Write(data, header.dataSize);
  return ok && file.Commit() ? PXF_OK : PXF_WRITEERROR;
}

int TDeskTop::Matches(const TDeskHeader& fileHeader, unsigned minVersion) const {
  unsigned n = fileHeader.nameLength;
  if (n > 8) return 0;  // no name is longer; would compare beyond the name
  if (strncmp((const char*)&fileHeader, (const char*)&header, n + 3) != 0) return 0;
  unsigned version = fileHeader.version;
  if (minVersion == 0) return version == header.version;
  return version <= header.version && version >= minVersion;
}

int TDeskTop::MatchesOld(const TDeskOldHeader& fileHeader) const {
  unsigned n = fileHeader.nameLength;
  if (n > 8) return 0;
  if (strncmp((const char*)&fileHeader, (const char*)&oldHeader, n + 3) != 0) return 0;
  return fileHeader.version == oldHeader.version;
}

int TDeskTop::Read(const char* fileName, unsigned minVersion) {
  TFile file;
  if (file.Open(fileName, 0) != PXF_OK) return PXF_CANTOPEN;
  TDeskHeader fileHeader;
  if (file.Read(&fileHeader, sizeof fileHeader) != sizeof fileHeader) return PXF_READERROR;

  unsigned long size, offset;
  TDeskOldHeader old;
  memcpy(&old, &fileHeader, sizeof old);
  // A file whose version equals the given version looks old. But a current
  // file written by the version below stores exactly that version: read as
  // old form it would come out empty (the 2 bytes after
  // the 16-bit size are the high half of the 32-bit size, a terminator)
  // instead of following the version rules. So a file exactly as long as its
  // 32-bit size says is a current one; a complete old file never is (it would
  // need 16 + size == 18 + size + 65536 * first record id).
  unsigned long length = file.Length();
  bool currentLength =
      length >= sizeof fileHeader && length - sizeof fileHeader == fileHeader.dataSize;
  if (!currentLength && MatchesOld(old)) {
    if (file.Open(fileName, 0) != PXF_OK) return PXF_CANTOPEN;
    if (file.Read(&old, sizeof old) != sizeof old) return PXF_READERROR;
    size = old.dataSize;
    offset = sizeof old;
  } else {
    if (!Matches(fileHeader, minVersion)) return PXF_BADHEADER;
    size = fileHeader.dataSize;
    offset = sizeof fileHeader;
  }
  if (size == 0) return PXF_NOMEMORY;

  // A data size beyond the end of the file is a short read: no buffer of
  // that size is tried (a damaged header may ask for gigabytes).
  if (length < offset || size > length - offset) {
    FreeData();
    return PXF_READERROR;
  }
  char* buffer = AllocData(size, 0);
  if (!buffer) return PXF_NOMEMORY;
  if (file.Read(buffer, size) != size) {
    delete[] buffer;
    FreeData();
    return PXF_READERROR;
  }
  // A damaged record chain would lead Find beyond the buffer: refused as a
  // read error, the records in memory stay.
  if (!ValidChain(buffer, size)) {
    delete[] buffer;
    return PXF_READERROR;
  }
  FreeData();
  data = buffer;
  header.dataSize = size;
  return PXF_OK;
}
