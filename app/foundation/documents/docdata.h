// A block of document lines: the texts in one region of reserved memory,
// with a pointer, an object and a 32-bit flag word per line.
#pragma once

#include <windows.h>

class TDocument;

// What a line may carry besides its text; the block owns it.
class TDocObject {
 public:
  virtual ~TDocObject() {}
};

class TDocData {
 public:
  // Region sizes: a new or empty block, a block read from a file (one byte
  // fewer is filled), and the limit that line edits keep to.
  enum { SmallRegion = 0x1000, LoadRegion = 0x8000, LoadPiece = 0x7FFF, BlockLimit = 0xE000 };
  // Longest line kept from a file or from appended text.
  enum { MaxLine = 999 };
  // LoadBlock codes: more to read, nothing read, end of the file, read or
  // seek failure, line quota reached, NUL in the data, out of memory.
  enum { LoadMore = 0, LoadNothing = 1, LoadEnd = 2, LoadFailed = 3, LoadQuota = 4, LoadNul = 5, LoadNoMemory = 6 };

  TDocData(TDocument* owner, int commit);
  virtual ~TDocData();

  void FreeAll();
  int InitEmpty();
  void Empty();

  int LoadBlock(HANDLE file, int quota, int* truncated);
  int BuildText(int fromColumn, int fromLine, int toColumn, int toLine, char** buffer, DWORD* length);
  static int WriteBuffer(HANDLE file, const char* buffer, DWORD length);

  char* GetLine(int line) const { return line >= 0 && line < lineCount ? lineTexts[line] : nullptr; }
  int GetLineCount() const { return lineCount; }
  unsigned GetLevel() const { return level; }
  DWORD GetRegionSize() const { return regionSize; }
  TDocObject* GetLineObject(int line) const;
  DWORD GetLineFlags(int line) const;
  int SetLineObject(int line, TDocObject* object);
  int SetLineFlags(int line, DWORD flags);
  DWORD* GetFlagsFrom(int line, int* count) const;
  DWORD LineOffset(int line) const { return (DWORD)(lineTexts[line] - textBase); }
  char* EndOfText() const;

  int DeleteLines(int first, int count);
  int SetLine(int line, const char* text);
  int InsertLine(int line, const char* text, TDocObject* object, DWORD flags);
  const char* AppendText(const char* text, int quota, int* truncated, int* quotaReached);
  char* DetachTail(int first, DWORD* bytes);
  TDocObject** CopyLineObjects(int first) const;
  DWORD* CopyLineFlags(int first) const;
  int HasRoom(DWORD bytes) const;
  int AppendLines(int first, int count, char* buffer, DWORD bytes, TDocObject** objects, DWORD* flags);
  TDocData* SplitHalf();
  void Compact(unsigned toLevel);
  int GrowRegion(DWORD extra);
  int ResizeArrays(int capacity);

  static void* ReserveBlock(DWORD size);
  static void* CommitBlock(void* address, DWORD size);
  static BOOL DecommitBlock(void* address, DWORD size);
  static BOOL ReleaseBlock(void* address);
  static char* SplitLines(char* position, int* truncated, int* atEnd);
  void ReportProgress(long bytes);

 private:
  TDocData(const TDocData&) = delete;
  TDocData& operator=(const TDocData&) = delete;

  int NewRegion(DWORD size);
  void FreeRegion();
  void ReplaceArrays(char** texts, TDocObject** objects, DWORD* flags);
  void DeleteObjects(int first, int count);
  int GrowArraysForOne();
  // Makes room for `need` bytes in use, by one 4,096-byte step at most.
  int RoomFor(DWORD need);
  void LowerTo(unsigned value) {
    if (level > value) level = value;
  }
  int SkipLongLine(HANDLE file, int* truncated);

  TDocument* document;
  char* regionBase;
  char* textBase;
  DWORD regionSize;
  int lineCount;
  int capacity;
  char** lineTexts;
  TDocObject** lineObjects;
  DWORD* lineFlags;
  unsigned level;
};
