// Property lists and property files.
#include "pxprop.h"

#include "pxfile.h"

#include <stdlib.h>
#include <string.h>
#include <new>

namespace {

// Keeps binary values in a linked list, each under a GUID and an index, and saves or loads the
// list as a file. A file is one header, holding signature, version and checksum, followed by a
// head and data for each value. TPropList finds and owns the properties, and each TProperty owns
// its malloc'ed bytes. The checksum covers only the value bytes, in list order, and loading
// recomputes it to decide whether the file is accepted.
struct TCrcTable {
  unsigned long Entry[256];
  constexpr TCrcTable() : Entry() {
    // Each entry is the CRC-32 effect of one byte, taken lowest bit first. For n = 128, seven
    // shifts bring the bit down to 1 and the eighth step yields 0xEDB88320.
    for (unsigned n = 0; n < 256; ++n) {
      unsigned long c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? (0xEDB88320UL ^ (c >> 1)) : (c >> 1);
      Entry[n] = c;
    }
  }
};

constexpr TCrcTable CrcTable;

// Closes the file on every way out of Read and Write.
class TFileHandle {
public:
  explicit TFileHandle(HANDLE h) : H(h) {}
  ~TFileHandle() { Close(); }
  // A copy would close the same handle a second time.
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  bool IsValid() const { return H != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return H; }
  void Close() {
    if (IsValid())
      CloseHandle(H);
    // Marks the handle as gone, so the destructor does nothing after an explicit Close.
    H = INVALID_HANDLE_VALUE;
  }
private:
  HANDLE H;
};

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  // A short write, as on a full disk, counts as failure too.
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

// The result is not inverted at the end, so it can be passed back in as the next start value:
// running over "ab" and then "cd" gives the same as "abcd".
unsigned long CalcCRC(const void* data, unsigned size, unsigned long crc) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  crc &= 0xFFFFFFFFUL;
  for (unsigned i = 0; i < size; ++i)
    crc = CrcTable.Entry[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// ---------------------------------------------------------------------------
// TProperty

TProperty::TProperty(TProperty* next, const GUID* guid, unsigned index,
                     const void* value, unsigned size)
  : Guid(), Index(index), Size(0), Value(nullptr), NextProp(next) {
  if (guid)
    Guid = *guid;
  Set(value, size);
}

TProperty::~TProperty() {
  free(Value);
}

// The old value is freed first, so running out of memory leaves the property empty.
void TProperty::Set(const void* value, unsigned size) {
  free(Value);
  Value = nullptr;
  Size = 0;
  if (!value || size == 0)
    return;
  Value = static_cast<unsigned char*>(malloc(size));
  if (!Value)
    return;
  memcpy(Value, value, size);
  Size = size;
}

// Takes over the block without copying. It must come from malloc, because free releases it later.
void TProperty::Take(void* value, unsigned size) {
  free(Value);
  Value = static_cast<unsigned char*>(value);
  Size = value ? size : 0;
}

// A null buffer asks for the size. A size of 0 copies the whole value, so the buffer must be large
// enough for it. For a 10-byte value, size 4 copies and returns 4, and a null buffer returns 10.
unsigned TProperty::Get(void* buffer, unsigned size) const {
  if (!buffer || !Value || Size == 0)
    return Size;
  unsigned n = (size == 0 || size > Size) ? Size : size;
  memcpy(buffer, Value, n);
  return n;
}

// A null guid matches nothing, not even a property that was created without one.
int TProperty::Match(const GUID* guid, unsigned index) const {
  return guid && index == Index && memcmp(guid, &Guid, sizeof(GUID)) == 0;
}

unsigned long TProperty::CalcCRC(unsigned long crc) const {
  if (!Value || Size == 0)
    return crc;
  return ::CalcCRC(Value, Size, crc);
}

int TProperty::Write(HANDLE file) const {
  TPropHdr head;
  head.Guid = Guid;
  head.Index = Index;
  head.Size = Size;
  if (!WriteAll(file, &head, sizeof(head)))
    return 0;
  return Size == 0 || WriteAll(file, Value, Size);
}

// ---------------------------------------------------------------------------
// TPropList

TPropList::TPropList(const char* signature, unsigned version)
  : First(nullptr), Signature(), Version(version) {
  if (signature)
    strncpy(Signature, signature, 3);
  Signature[3] = '\0';
}

TPropList::~TPropList() {
  Clear();
}

void TPropList::Clear() {
  while (First) {
    // Read before the delete, which takes the link away with the property.
    TProperty* next = First->Next();
    delete First;
    First = next;
  }
}

int TPropList::Set(const GUID* guid, unsigned index, const void* value, unsigned size) {
  // The copy is made before anything changes, so running out of memory
  // leaves the old value (or the list without the new key) in place.
  void* copy = nullptr;
  if (value && size) {
    copy = malloc(size);
    if (!copy)
      return 0;
    memcpy(copy, value, size);
  } else {
    size = 0;
  }

  for (TProperty* p = First; p; p = p->Next()) {
    if (p->Match(guid, index)) {
      // The property keeps its place in the list and frees its old bytes.
      p->Take(copy, size);
      return 1;
    }
  }

  TProperty* p = new (std::nothrow) TProperty(First, guid, index, nullptr, 0);
  if (!p) {
    free(copy);
    return 0;
  }
  p->Take(copy, size);
  // New keys go to the front, so a saved file starts with the newest.
  First = p;
  return 1;
}

// Returns 0 for a missing key as well as for an empty value.
unsigned TPropList::Get(const GUID* guid, unsigned index, void* buffer, unsigned size) const {
  for (TProperty* p = First; p; p = p->Next())
    if (p->Match(guid, index))
      return p->Get(buffer, size);
  return 0;
}

int TPropList::Write(const char* fileName, unsigned short callerWord) const {
  return Save(fileName, callerWord, 0);
}

int TPropList::Rewrite(const char* fileName, unsigned short callerWord) const {
  return Save(fileName, callerWord, 1);
}

int TPropList::Save(const char* fileName, unsigned short callerWord, int mustExist) const {
  TPropFileHdr hdr;
  memset(&hdr, 0, sizeof(hdr));
  memcpy(hdr.Signature, Signature, sizeof(hdr.Signature));
  hdr.HeaderSize = sizeof(TPropFileHdr);
  hdr.CallerWord = callerWord;
  hdr.Version = static_cast<unsigned short>(Version & 0xFFFF);
  unsigned long crc = 0xFFFFFFFFUL;
  unsigned long count = 0;
  // Count and checksum stand in the header, which is written first, so the list is walked once
  // before the file is opened.
  for (TProperty* p = First; p; p = p->Next()) {
    ++count;
    crc = p->CalcCRC(crc);
  }
  hdr.Count = count;
  hdr.CRC = crc;

  if (!fileName)
    return 0;
  // A failed write must not cost the file that is there: the list goes to a
  // new file that replaces the old one only when it is whole.
  TSaveFile file;
  if (!file.Begin(fileName))
    return 0;
  bool ok = file.Write(&hdr, sizeof(hdr)) != 0;
  // Empty properties are left out, because Read takes a head with size 0 as the end of the list.
  // After a reload such a key is missing.
  for (TProperty* p = First; ok && p; p = p->Next())
    if (p->GetSize())
      ok = p->Write(file.Handle()) != 0;
  if (!ok) {
    file.Discard();
    return 0;
  }
  return file.Commit(mustExist);
}

// Fails on a partial head as well as at the end of the file; either way Read stops its loop and
// lets the checksum decide.
int TPropList::ReadIDAndSizeFromFile(HANDLE file, TPropHdr& head) {
  DWORD got = 0;
  return ReadFile(file, &head, sizeof(head), &got, nullptr) && got == sizeof(head);
}

int TPropList::ReadDataFromFile(HANDLE file, void* data, unsigned size) {
  DWORD got = 0;
  return ReadFile(file, data, size, &got, nullptr) && got == size;
}

int TPropList::Read(const char* fileName, unsigned minVersion) {
  // Cleared before any check, so a failed Read leaves the list empty rather than with its old
  // contents.
  Clear();
  if (!fileName)
    return 0;
  TFileHandle file(PxOpenForRead(fileName));
  if (!file.IsValid())
    return 0;

  LARGE_INTEGER length;
  if (!GetFileSizeEx(file.Get(), &length))
    return 0;

  TPropFileHdr hdr;
  DWORD got = 0;
  if (!ReadFile(file.Get(), &hdr, sizeof(hdr), &got, nullptr) || got != sizeof(hdr))
    return 0;
  if (strncmp(hdr.Signature, Signature, 3) != 0 || hdr.HeaderSize != sizeof(TPropFileHdr))
    return 0;
  const unsigned fileVersion = hdr.Version;
  // Accepts versions from minVersion up to the list's own. With Version 5 and minVersion 3, a file
  // of version 6 or 2 is refused.
  if (fileVersion > Version || fileVersion < minVersion)
    return 0;

  // Sizes in the heads are checked against what the file still holds, so a
  // damaged head cannot make us allocate far more than the file could fill.
  unsigned long long left = static_cast<unsigned long long>(length.QuadPart) - sizeof(hdr);
  unsigned long crc = 0xFFFFFFFFUL;
  bool ok = true;
  TPropHdr head;
  while (ReadIDAndSizeFromFile(file.Get(), head) && head.Size != 0) {
    left = left >= sizeof(head) ? left - sizeof(head) : 0;
    // With 300 bytes left, a head that claims 500 is refused before any memory is requested.
    if (head.Size > left) {
      ok = false;
      break;
    }
    void* data = malloc(head.Size);
    if (!data || !ReadDataFromFile(file.Get(), data, head.Size)) {
      free(data);
      ok = false;
      break;
    }
    left -= head.Size;
    TProperty* p = new (std::nothrow) TProperty(First, &head.Guid, head.Index, nullptr, 0);
    if (!p) {
      free(data);
      ok = false;
      break;
    }
    p->Take(data, head.Size);
    // Adding at the front reverses the file's order in memory. The checksum still agrees, since it
    // is taken in the order of reading, which is the order Save used.
    First = p;
    // The property owns data by now, but the bytes are still there to be read.
    crc = ::CalcCRC(data, head.Size, crc);
  }
  if (ok && crc != hdr.CRC)
    ok = false;

  file.Close();
  if (!ok) {
    // Values read before the failure are dropped too, so a caller never sees part of a file.
    Clear();
    return 0;
  }
  return 1;
}
