// The text document: numbered lines in a table of line blocks, with a lock
// count and hooks for locking, progress and loading.
#pragma once

#include <windows.h>

#include "docdata.h"

// Keeps a text as a table of TDocData block pointers and pairs it with a guard that ties locking
// to a scope. Loading, locking and progress are reported through virtual methods with empty
// bodies, so a derived class can show them while the base class works without any display. Code
// that needs a line opens a guard, takes the pointer and finishes with it before the scope ends,
// as TTabLine::Load does.
class TSaveFile;

class TDocument {
 public:
  // Codes of loading and saving.
  enum { DocOk = 0, DocNoMemory = 12, DocCannotOpen = 46, DocReadFailed = 50, DocWriteFailed = 51, DocCannotCreate = 52 };
  // Load flags.
  enum { LoadCut = 1, LoadLimit = 2, LoadNulStop = 4 };
  enum { MaxLines = 10000000 };
  // Loads larger than this show progress.
  enum { ProgressFrom = 0xC000 };

  TDocument();
  virtual void OnLock() {}
  virtual void OnUnlock() {}
  virtual ~TDocument();
  virtual void SetProgressText(const char* text) { (void)text; }
  virtual void OpenBar(long total) { (void)total; }
  virtual void CloseBar() {}
  virtual void DrawBar(long position) { (void)position; }
  virtual void OnLoadBegin(const char* path, DWORD size) { (void)path, (void)size; }
  virtual void OnLoadEnd(const char* path, int lines) { (void)path, (void)lines; }
  virtual void OnBlockLoaded(TDocData* block, const char* path, DWORD offset, int firstLine) {
    (void)block, (void)path, (void)offset, (void)firstLine;
  }

  int Lock();
  int Unlock(unsigned level);
  int GetLineCount() const { return lineCount; }
  int GetLockCount() const { return lockCount; }
  int GetBlockCount() const { return blockCount; }
  // An index outside the table gives null instead of reading past it: with blockCount 3, indexes 0
  // to 2 are valid and 3 or -1 give null.
  TDocData* GetBlock(int index) const { return index >= 0 && index < blockCount ? blocks[index] : nullptr; }
  unsigned GetLevel() const { return level; }
  void Compact(unsigned level);
  // Moves the level down only: from 5, a call with 2 gives 2, and a later call with 4 leaves it at
  // 2.
  void LowerLevel(unsigned value) {
    if (level > value) level = value;
  }

  void Clear();
  int InitEmpty();
  void Truncate();
  int LoadFromFile(const char* path, int* loadFlags);
  int SaveToFile(const char* path, int fromColumn, int fromLine, int toColumn, int toLine);
  // Writes the range into a save that the caller began; the caller
  // commits it.
  int WriteRange(TSaveFile& out, const char* path, int fromColumn, int fromLine, int toColumn, int toLine);

  char* GetLinePtr(int line);
  int GetLineText(int line, char* buffer);
  int SetLine(int line, const char* text);
  int InsertLine(int line, const char* text, TDocObject* object = nullptr, DWORD flags = 0);
  int DeleteLines(int first, int count);
  const char* AppendText(const char* text, int line, int* truncated, int* limit);
  DWORD GetLineFlags(int line);
  TDocObject* GetLineObject(int line);
  int SetLineFlags(int line, DWORD flags);
  int SetLineObject(int line, TDocObject* object);
  DWORD* GetFlagsFrom(int line, int* count);
  int FindBlock(int line, int* linesBefore) const;
  void AddProgress(long bytes);

 protected:
  int GrowTable();
  int InsertBlock(int after, int commit);
  int SplitBlock(int index);
  int InsertLineAt(int line, const char* text, int* blockIndex, TDocObject* object, DWORD flags);
  int SetLineAt(int line, const char* text, int* blockIndex);

 private:
  // Copying is barred because blocks is a raw pointer: a member-wise copy would share one table
  // between two documents.
  TDocument(const TDocument&) = delete;
  TDocument& operator=(const TDocument&) = delete;
  void RemoveBlock(int index);
  void ResetLocks();
  void DestroyBlocks();

  int tableCapacity;
  int blockCount;
  TDocData** blocks;
  int lineCount;
  volatile LONG lockCount;
  unsigned level;
  long loadedBytes;
};

// Holds a document locked for a scope; the last unlock packs to the level.
class TDocLock {
 public:
  // The document must not be null, since it is locked at once without a test.
  TDocLock(TDocument* document, unsigned level = 0) : document(document), level(level) { document->Lock(); }
  ~TDocLock() { document->Unlock(level); }
  // Changes only the level handed to Unlock at the end of the scope; the lock already taken is
  // unaffected.
  void SetLevel(unsigned value) { level = value; }

 private:
  // A copied guard would unlock a second time for a single lock.
  TDocLock(const TDocLock&) = delete;
  TDocLock& operator=(const TDocLock&) = delete;
  // Not owned; the document must outlive the guard, whose destructor still calls it.
  TDocument* document;
  unsigned level;
};
