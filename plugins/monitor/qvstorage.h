// The monitor's configuration store: a bounded buffer of decimal integers
// ("15 ") and counted texts ("3 abc"), one component after another.
#pragma once

#include "qvstring.h"

class QvStorage {
 public:
  // A copy of the given bytes (the property's value).
  QvStorage(const void* bytes, int count);
  // Zero-filled, for a configuration being saved.
  explicit QvStorage(int capacity);
  // The caller's bytes read where they lie, for a load only; they stay the
  // caller's.
  struct InPlace {};
  QvStorage(InPlace, const void* bytes, int count);
  QvStorage(const QvStorage&) = delete;
  QvStorage& operator=(const QvStorage&) = delete;
  virtual ~QvStorage();

  virtual int Failed() const { return failed; }
  virtual int ReadString(KvString& out);
  virtual int ReadInt(int& out);
  virtual int WriteString(const KvString& text);
  virtual int WriteInt(int value);
  // Loading from and saving to a file: not used by the plug-in.
  virtual int LoadFile(const char*) { return 0; }
  virtual int SaveFile(const char*) { return 0; }
  virtual void Rewind();
  // Copies the used part (or the whole capacity), at most max bytes, and
  // answers the count; a null buffer only measures.
  virtual int CopyOut(void* buffer, int max, int usedOnly) const;
  // The bytes from the position on, for drivers that work in place.
  virtual char* Remaining(int& count);
  virtual void Advance(int count);

  int Position() const { return position; }
  int Capacity() const { return capacity; }
  int WriteText(const char* text);

 private:
  char* buffer;
  int capacity;
  int position = 0;
  int failed = 0;
  int owned = 1;
};
