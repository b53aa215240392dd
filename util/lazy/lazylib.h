// A library loaded when one of its functions is first wanted, its table of
// functions bound by name: a program that never makes those calls never
// loads it, and a library or function that is missing is an error of its
// own when the call is made, not a failed start.
#pragma once

#include <windows.h>

#include <stddef.h>

#include "lockguard.h"

class TLazyLibrary {
 public:
  // One function of the table: its exported name and where the table keeps it.
  struct TEntry {
    const char* name;
    size_t offset;
  };
  // The table is a struct of function pointers, one entry each; `what`
  // names the library in its errors ("The <what> <file> cannot be loaded").
  template <class Table, size_t N>
  TLazyLibrary(const char* fileName, const char* what, Table& table, const TEntry (&entries)[N])
      : TLazyLibrary(fileName, what, &table, sizeof table, entries, N) {
    static_assert(N * sizeof(FARPROC) == sizeof(Table), "every function of the table has its entry");
  }
  // Loads and binds on the first call: true when the table is bound. A
  // failure is final; the table then stays empty and Error() says why.
  bool Bind();
  // Whether Bind ran, for the answers that need no library when no call
  // was made yet.
  bool Tried();
  const char* Error();
  const char* FileName() const { return fileName; }

 private:
  TLazyLibrary(const char* fileName, const char* what, void* table, size_t tableSize, const TEntry* entries,
               size_t count);
  TLazyLibrary(const TLazyLibrary&) = delete;
  TLazyLibrary& operator=(const TLazyLibrary&) = delete;
  void Load();

  const char* fileName;
  const char* what;
  void* table;
  size_t tableSize;
  const TEntry* entries;
  size_t count;
  TCritSec lock;
  enum { kUnbound, kBound, kFailed } state = kUnbound;
  char error[200] = "";
};

// The entry of `function` in the table type `Table`, named as exported.
#define LAZY_ENTRY(Table, function) {#function, offsetof(Table, function)}
