// Document line blocks: loading a piece of a file, line edits inside one
// region, splitting and packing.
#include "docdata.h"

#include <stdlib.h>
#include <new>
#include <string.h>

#include "document.h"

namespace {

// Keeps the text of a document's lines in one VirtualAlloc region, with parallel arrays for each
// line's text pointer, object and flags. Texts end in NUL and lie in line order, possibly with
// gaps between them; EndOfText depends on the last line lying last. Edits make room first, which
// may move the whole region, so text pointers taken earlier must be read again. The level tells
// how tightly the block is packed: some edits lower it and Compact raises it. Loading cuts pieces
// of a file into lines, while splitting, detaching and appending move lines between blocks.
const int kArrayStep = 256;
const DWORD kPage = 0x1000;

// NUL and byte 26 count as line ends too, so a scan stops at the text's terminator without knowing
// its length.
bool IsLineEnd(char c) { return c == '\r' || c == '\n' || c == 0 || c == 26; }

// 5000 becomes 8192, while 4096 stays 4096. The mask works only because kPage is a power of two.
DWORD RoundToPage(DWORD bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

}  // namespace

TDocData::TDocData(TDocument* owner, int commit)
    : document(owner), regionBase(nullptr), textBase(nullptr), regionSize(0), lineCount(0), capacity(0),
      lineTexts(nullptr), lineObjects(nullptr), lineFlags(nullptr), level(2) {
  // Without commit the block has neither region nor arrays; SplitHalf starts from such a block and
  // fills it itself.
  if (commit && NewRegion(SmallRegion)) textBase[0] = 0;
}

TDocData::~TDocData() {
  FreeRegion();
  ReplaceArrays(nullptr, nullptr, nullptr);
}

// Takes ownership of the three arrays, which must come from malloc or calloc because they are
// released with free. It leaves capacity alone, so the caller sets that to match.
void TDocData::ReplaceArrays(char** texts, TDocObject** objects, DWORD* flags) {
  free(lineTexts);
  free(lineObjects);
  free(lineFlags);
  lineTexts = texts;
  lineObjects = objects;
  lineFlags = flags;
}

// ------------------------------------------------------------ memory

void* TDocData::ReserveBlock(DWORD size) { return VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_READWRITE); }

void* TDocData::CommitBlock(void* address, DWORD size) {
  return VirtualAlloc(address, size, MEM_COMMIT, PAGE_READWRITE);
}

BOOL TDocData::DecommitBlock(void* address, DWORD size) { return VirtualFree(address, size, MEM_DECOMMIT); }

BOOL TDocData::ReleaseBlock(void* address) { return VirtualFree(address, 0, MEM_RELEASE); }

// The old region is given up only once the new one is committed, so a failure leaves the block as
// it was. Line pointers are not adjusted; GrowRegion is the way to enlarge a block that has lines.
int TDocData::NewRegion(DWORD size) {
  void* base = ReserveBlock(size);
  if (!base) return 0;
  if (!CommitBlock(base, size)) {
    ReleaseBlock(base);
    return 0;
  }
  FreeRegion();
  regionBase = textBase = (char*)base;
  regionSize = size;
  return 1;
}

void TDocData::FreeRegion() {
  if (!regionBase) return;
  DecommitBlock(regionBase, regionSize);
  ReleaseBlock(regionBase);
  regionBase = textBase = nullptr;
  regionSize = 0;
}

// Growing always moves the text to a new address. On failure nothing has changed; on success every
// text pointer held by a caller is stale.
int TDocData::GrowRegion(DWORD extra) {
  DWORD size = regionSize + extra;
  char* base = (char*)ReserveBlock(size);
  if (!base) return 0;
  if (!CommitBlock(base, size)) {
    ReleaseBlock(base);
    return 0;
  }
  if (regionBase) memcpy(base, textBase, regionSize);
  else base[0] = 0;
  // Must run before FreeRegion, which clears textBase, the base that the old offsets are measured
  // from.
  for (int i = 0; i < lineCount; ++i) lineTexts[i] = base + (lineTexts[i] - textBase);
  FreeRegion();
  regionBase = textBase = base;
  regionSize = size;
  return 1;
}

// All three arrays are allocated before any is replaced, so they keep one common capacity even
// when memory runs out. calloc leaves the new slots with null objects and zero flags.
int TDocData::ResizeArrays(int newCapacity) {
  if (newCapacity == capacity) return 1;
  char** texts = (char**)calloc(newCapacity, sizeof(char*));
  TDocObject** objects = (TDocObject**)calloc(newCapacity, sizeof(TDocObject*));
  DWORD* flags = (DWORD*)calloc(newCapacity, sizeof(DWORD));
  if (!texts || !objects || !flags) {
    free(texts);
    free(objects);
    free(flags);
    return 0;
  }
  int keep = capacity < newCapacity ? capacity : newCapacity;
  if (keep > 0) {
    memcpy(texts, lineTexts, keep * sizeof(char*));
    memcpy(objects, lineObjects, keep * sizeof(TDocObject*));
    memcpy(flags, lineFlags, keep * sizeof(DWORD));
  }
  ReplaceArrays(texts, objects, flags);
  capacity = newCapacity;
  return 1;
}

int TDocData::GrowArraysForOne() {
  // Keeps a slot free beyond the added line: with capacity 256, the line added at count 254 still
  // fits, but at count 255 the arrays first grow to 512.
  if (lineCount + 1 < capacity) return 1;
  return ResizeArrays(capacity + kArrayStep);
}

// Grows by one page at most. With a region of 8192 bytes, a need of 9000 leads to 12288 if
// BlockLimit allows it, while a need of 13000 is refused.
int TDocData::RoomFor(DWORD need) {
  if (need <= regionSize) return 1;
  if (regionSize + kPage > BlockLimit || need > regionSize + kPage) return 0;
  return GrowRegion(kPage);
}

// Clearing each slot makes a second pass over the same lines harmless, as deleting a null pointer
// does nothing.
void TDocData::DeleteObjects(int first, int count) {
  if (!lineObjects) return;
  for (int i = first; i < first + count; ++i) {
    delete lineObjects[i];
    lineObjects[i] = nullptr;
  }
}

void TDocData::FreeAll() {
  DeleteObjects(0, lineCount);
  FreeRegion();
  ReplaceArrays(nullptr, nullptr, nullptr);
  lineCount = capacity = 0;
  level = 2;
}

int TDocData::InitEmpty() {
  // A block of the small size is emptied where it lies: a channel empties
  // its reply document at every reply, and giving the pages back only to
  // take new ones costs several system calls each time.
  if (regionBase && regionSize == SmallRegion && capacity == kArrayStep && lineTexts && lineObjects && lineFlags) {
    DeleteObjects(0, lineCount);
    memset(regionBase, 0, regionSize);
    memset(lineTexts, 0, capacity * sizeof(char*));
    memset(lineObjects, 0, capacity * sizeof(TDocObject*));
    memset(lineFlags, 0, capacity * sizeof(DWORD));
    level = 2;
  } else {
    FreeAll();
    if (!NewRegion(SmallRegion) || !ResizeArrays(kArrayStep)) return 0;
  }
  // An initialised block has one empty line, unlike the state after Empty, which has none.
  textBase[0] = 0;
  lineTexts[0] = textBase;
  lineCount = 1;
  return 1;
}

// Keeps the region and the arrays for reuse, and only drops the lines and their objects.
void TDocData::Empty() {
  DeleteObjects(0, lineCount);
  level = 2;
  if (lineTexts && capacity) lineTexts[0] = textBase;
  if (textBase) textBase[0] = 0;
  lineCount = 0;
}

// ------------------------------------------------------------ accessors

TDocObject* TDocData::GetLineObject(int line) const {
  return line >= 0 && line < lineCount ? lineObjects[line] : nullptr;
}

DWORD TDocData::GetLineFlags(int line) const { return line >= 0 && line < lineCount ? lineFlags[line] : 0; }

// Stores the pointer without deleting the one it replaces; the caller has to know who owns that
// object.
int TDocData::SetLineObject(int line, TDocObject* object) {
  if (line < 0 || line >= lineCount) return 0;
  lineObjects[line] = object;
  return 1;
}

int TDocData::SetLineFlags(int line, DWORD flags) {
  if (line < 0 || line >= lineCount) return 0;
  lineFlags[line] = flags;
  return 1;
}

// The pointer goes straight into the flags array and is valid only until the arrays are resized or
// freed.
DWORD* TDocData::GetFlagsFrom(int line, int* count) const {
  if (line < 0 || line >= lineCount) {
    if (count) *count = 0;
    return nullptr;
  }
  if (count) *count = lineCount - line;
  return lineFlags + line;
}

char* TDocData::EndOfText() const {
  if (!lineCount) return textBase;
  char* last = lineTexts[lineCount - 1];
  return last + strlen(last) + 1;
}

// Measures against BlockLimit and not the present region, so a yes may still require the region to
// grow.
int TDocData::HasRoom(DWORD bytes) const {
  DWORD used = (DWORD)(EndOfText() - textBase);
  return used <= BlockLimit && BlockLimit - used >= bytes;
}

// ------------------------------------------------------------ loading

void TDocData::ReportProgress(long bytes) {
  if (document) document->AddProgress(bytes);
}

// Ends one line in place and returns where the next begins. A line of exactly MaxLine characters
// is kept whole; a longer one is cut there and the rest skipped up to its line end. At NUL or byte
// 26 it returns that position itself, so LoadBlock can see which of them stopped it.
char* TDocData::SplitLines(char* p, int* truncated, int* atEnd) {
  char* start = p;
  while (!IsLineEnd(*p)) {
    if (p - start == MaxLine) {
      *p = 0;
      *truncated = 1;
      ++p;
      while (!IsLineEnd(*p)) ++p;
      break;
    }
    ++p;
  }
  char c = *p;
  if (c == 0 || c == 26) {
    *atEnd = 1;
    return p;
  }
  *p++ = 0;
  // CR LF and LF CR each count as one break, but CR CR counts as two.
  char other = c == '\r' ? '\n' : '\r';
  if (*p == other) return p + 1;
  if (*p == 0 || *p == 26) *atEnd = 1;
  return p;
}

// A line that fills a whole piece: keep its first characters (already cut)
// and go on in the file after its line break.
int TDocData::SkipLongLine(HANDLE file, int* truncated) {
  *truncated = 1;
  char piece[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, piece, sizeof piece, &got, nullptr)) return LoadFailed;
    if (!got) {
      level = 0;
      return LoadEnd;
    }
    for (DWORD i = 0; i < got; ++i) {
      char c = piece[i];
      if (!IsLineEnd(c)) continue;
      if (c == 0 || c == 26) {
        ReportProgress((long)i);
        return c == 26 ? LoadEnd : LoadNul;
      }
      // next counts the bytes used up, including the break and the second half of its pair.
      DWORD next = i + 1;
      char other = c == '\r' ? '\n' : '\r';
      if (next < got) {
        if (piece[next] == other) ++next;
      } else {
        char peek;
        DWORD one = 0;
        if (!ReadFile(file, &peek, 1, &one, nullptr)) return LoadFailed;
        // The peeked byte joins the total so that the seek back covers it. With a CR as the last
        // of 4096 bytes and then a letter, got is 4097 and next 4096, so the file moves back by
        // one; after an LF both are 4097 and it stays.
        got += one;
        if (one && peek == other) ++next;
      }
      ReportProgress((long)next);
      LONG back = (LONG)(got - next);
      // INVALID_SET_FILE_POINTER can also be a valid low half of a position, so only GetLastError
      // tells a failure.
      if (back && SetFilePointer(file, -back, nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER &&
          GetLastError() != NO_ERROR)
        return LoadFailed;
      return LoadMore;
    }
    ReportProgress((long)got);
  }
}

// Fills the block from one piece of the file. A full piece probably ends in the middle of a line,
// so its last line is dropped and the file moved back to where that line starts, for the next
// block to read whole. The result code tells the caller whether to go on.
int TDocData::LoadBlock(HANDLE file, int quota, int* truncated) {
  FreeAll();
  if (!NewRegion(LoadRegion)) return LoadNoMemory;
  DWORD got = 0;
  if (!ReadFile(file, textBase, LoadPiece, &got, nullptr)) return LoadFailed;
  if (!got) return LoadNothing;
  ReportProgress((long)got);
  // Needs LoadRegion to be larger than LoadPiece, or a full piece would leave no byte for this
  // NUL, which stops SplitLines.
  textBase[got] = 0;
  // The conversion keeps one byte per character, so distances in the buffer still equal distances
  // in the file for the seeks below.
  OemToCharBuffA(textBase, textBase, got);
  // Saved now because SplitLines overwrites line breaks with NUL.
  const char lastByte = textBase[got - 1];

  char* end = textBase + got;
  char* p = textBase;
  int atEnd = 0;
  while (!atEnd) {
    if (lineCount == quota) return LoadQuota;
    if (!GrowArraysForOne()) return LoadNoMemory;
    lineTexts[lineCount++] = p;
    p = SplitLines(p, truncated, &atEnd);
  }
  // Stopping short of the end means that a NUL or byte 26 lies in the data itself, not the
  // terminator added above.
  if (p < end) {
    int code = *p == 26 ? LoadEnd : LoadNul;
    // A byte 26 ends the file: neither it nor what follows is a line's text.
    *p = 0;
    return code;
  }
  if (got == LoadPiece) {
    char* last = lineTexts[--lineCount];
    DWORD d = (DWORD)(end - last);
    // The dropped line was the only one, so going back to its start would read the same piece
    // again forever. It is kept, and the file is moved past the rest of it instead.
    if (!lineCount) {
      lineCount = 1;
      // Its line break may be the piece's last byte, with the pair's other
      // half still in the file.
      if (lastByte == '\r' || lastByte == '\n') {
        ReportProgress(-1);
        if (SetFilePointer(file, -1, nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
          return LoadFailed;
      }
      return SkipLongLine(file, truncated);
    }
    ReportProgress(-(long)d);
    // d is 0 when the piece ends just after a complete pair: the dropped line is then empty and
    // the file already stands at the next line.
    if (d && SetFilePointer(file, -(LONG)d, nullptr, FILE_CURRENT) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
      return LoadFailed;
    return LoadMore;
  }
  level = 0;
  return LoadEnd;
}

// ------------------------------------------------------------ writing

int TDocData::BuildText(int fromColumn, int fromLine, int toColumn, int toLine, char** buffer, DWORD* length) {
  *buffer = nullptr;
  *length = 0;
  if (!regionBase) return 0;
  // Every line's NUL becomes CR LF: one byte more per line, and the NUL.
  DWORD bytes = (DWORD)(EndOfText() - textBase) + 2 * (DWORD)lineCount + 3;
  // On success the caller gets this buffer and must release it with free.
  char* out = (char*)malloc(bytes);
  if (!out) return 0;
  char* w = out;
  // A range that lies wholly outside the block's lines still succeeds, with an empty text of
  // length 0.
  int last = lineCount - 1 < toLine ? lineCount - 1 : toLine;
  if (fromLine < 0) fromLine = 0;
  for (int line = fromLine; line <= last; ++line) {
    const char* text = lineTexts[line];
    int size = (int)strlen(text);
    int start = line == fromLine ? fromColumn : 0;
    if (start > size) start = size;
    if (start < 0) start = 0;
    int take = size - start;
    // The range's end column only cuts the range's last line; a line at a
    // block's end is written whole.
    if (line == toLine && toColumn - start < take) take = toColumn - start > 0 ? toColumn - start : 0;
    memcpy(w, text + start, take);
    w += take;
    if (line < last || toLine >= lineCount) {
      *w++ = '\r';
      *w++ = '\n';
    }
  }
  *w = 0;
  *length = (DWORD)(w - out);
  CharToOemBuffA(out, out, *length);
  *buffer = out;
  return 1;
}

int TDocData::WriteBuffer(HANDLE file, const char* buffer, DWORD length) {
  DWORD written = 0;
  // WriteFile can succeed with fewer bytes than asked for, so the count is compared as well.
  return WriteFile(file, buffer, length, &written, nullptr) && written == length;
}

// ------------------------------------------------------------ line edits

int TDocData::DeleteLines(int first, int count) {
  // Having nothing to delete counts as success.
  if (first < 0 || first >= lineCount || count <= 0) return 1;
  if (count > lineCount - first) count = lineCount - first;
  DeleteObjects(first, count);
  int after = lineCount - first - count;
  // Only the array entries move. The deleted texts stay in the region as a gap until Compact
  // closes it, which is why the level drops to 0.
  memmove(lineTexts + first, lineTexts + first + count, after * sizeof(char*));
  memmove(lineObjects + first, lineObjects + first + count, after * sizeof(TDocObject*));
  memmove(lineFlags + first, lineFlags + first + count, after * sizeof(DWORD));
  lineCount -= count;
  // The vacated slots still hold copies of pointers that moved down. After deleting 2 of 10 lines,
  // slots 8 and 9 are cleared so that no object appears twice.
  for (int i = lineCount; i < lineCount + count; ++i) lineObjects[i] = nullptr;
  level = 0;
  return 1;
}

// Tries three places in turn: the line's own space, that space joined with the gap before it, and
// last a shift of all later texts. Each keeps the texts in line order.
int TDocData::SetLine(int line, const char* text) {
  if (line < 0 || line >= lineCount || !text) return 0;
  DWORD n = (DWORD)strlen(text);
  char* at = lineTexts[line];
  char* next = line + 1 < lineCount ? lineTexts[line + 1] : EndOfText();
  // Any gap after the line counts as its room. Starting at 100 with the next line at 110, it can
  // hold 9 characters and the NUL.
  DWORD room = (DWORD)(next - at) - 1;
  if (n <= room) {
    memmove(at, text, n + 1);
    return 1;
  }
  if (line > 0) {
    char* previous = lineTexts[line - 1];
    char* gapStart = previous + strlen(previous) + 1;
    // If the previous text ends at 90 and the next line starts at 110, the 20 bytes between take
    // up to 19 characters.
    if ((DWORD)(next - gapStart) >= n + 1) {
      memmove(gapStart, text, n + 1);
      lineTexts[line] = gapStart;
      return 1;
    }
  }
  // Leaves 16 characters to spare, so that further typing seldom shifts the tail again. With room
  // 9 and a text of 20, the shift is 27 and the new room 36.
  DWORD shift = n + 16 - room;
  DWORD used = (DWORD)(EndOfText() - textBase);
  // The text may lie in this block: keep its place across a move.
  DWORD textAt = text >= textBase && text < textBase + regionSize ? (DWORD)(text - textBase) : (DWORD)-1;
  if (!RoomFor(used + shift)) return 0;
  if (textAt != (DWORD)-1) text = textBase + textAt;
  // RoomFor may have moved the region, so each pointer into it is read again.
  at = lineTexts[line];
  char* end = EndOfText();
  next = line + 1 < lineCount ? lineTexts[line + 1] : end;
  char* copy = nullptr;
  // A text inside this block could be moved or overwritten by the shift below, so it is copied out
  // first.
  if (textAt != (DWORD)-1) {
    copy = (char*)malloc(n + 1);
    if (!copy) return 0;
    memcpy(copy, text, n + 1);
    text = copy;
  }
  memmove(next + shift, next, end - next);
  for (int i = line + 1; i < lineCount; ++i) lineTexts[i] += shift;
  memcpy(at, text, n + 1);
  free(copy);
  LowerTo(1);
  return 1;
}

// A line equal to lineCount appends. The text must lie outside this block, because making room can
// move or overwrite what is in it.
int TDocData::InsertLine(int line, const char* text, TDocObject* object, DWORD flags) {
  if (line < 0 || line > lineCount || !text) return 0;
  DWORD m = (DWORD)strlen(text) + 1;
  DWORD used = (DWORD)(EndOfText() - textBase);
  if (line == lineCount) {
    if (!RoomFor(used + m) || !GrowArraysForOne()) return 0;
    char* end = EndOfText();
    memcpy(end, text, m);
    lineTexts[lineCount++] = end;
  } else {
    DWORD gap = m + 16;
    // Both checks come before the first change, so a refusal leaves the lines and their order
    // intact.
    if (!RoomFor(used + gap) || !GrowArraysForOne()) return 0;
    char* at = lineTexts[line];
    char* end = EndOfText();
    int after = lineCount - line;
    memmove(lineTexts + line + 1, lineTexts + line, after * sizeof(char*));
    memmove(lineObjects + line + 1, lineObjects + line, after * sizeof(TDocObject*));
    memmove(lineFlags + line + 1, lineFlags + line, after * sizeof(DWORD));
    // The entries moved up by one still point at the old places; the gap is added here before the
    // bytes themselves follow.
    for (int i = line + 1; i <= lineCount; ++i) lineTexts[i] += gap;
    memmove(at + gap, at, end - at);
    memcpy(at, text, m);
    lineTexts[line] = at;
    ++lineCount;
    LowerTo(1);
  }
  // The previous entry of this slot is overwritten, not lost: when inserting in the middle, it has
  // already moved up by one.
  lineObjects[line] = object;
  lineFlags[line] = flags;
  return 1;
}

// Stores only lines that end in a line break and returns the start of the first one not stored. An
// unfinished last line therefore comes back to the caller, as does the remaining text when the
// quota, the memory or the block's limit is reached.
const char* TDocData::AppendText(const char* text, int quota, int* truncated, int* quotaReached) {
  DWORD n = (DWORD)strlen(text);
  char* end = EndOfText();
  DWORD spare = regionBase ? (DWORD)(textBase + regionSize - end) : 0;
  if (n > spare) {
    // The missing bytes plus almost a page: 100 characters with 40 bytes spare grow the region by
    // 4155. The next lines then cap the growth so that the region never passes BlockLimit.
    DWORD growth = n - spare + 4095;
    if (growth > BlockLimit) growth = kPage;
    if (regionSize + growth > BlockLimit) growth = regionSize < BlockLimit ? BlockLimit - regionSize : 0;
    if (!growth || !GrowRegion(growth)) return text;
    end = EndOfText();
    spare = (DWORD)(textBase + regionSize - end);
  }
  if (!spare) return text;
  char* w = end;
  char* limit = textBase + regionSize;
  const char* src = text;
  for (;;) {
    const char* lineStart = src;
    if (lineCount >= quota) {
      *quotaReached = 1;
      return lineStart;
    }
    if (!GrowArraysForOne()) return lineStart;
    char* lineAt = w;
    int size = 0;
    while (!IsLineEnd(*src)) {
      if (size < MaxLine) {
        // The part already copied does no harm, since without a raised lineCount it lies beyond
        // EndOfText and is overwritten later.
        if (w >= limit) return lineStart;
        *w++ = *src;
        ++size;
      } else {
        *truncated = 1;
      }
      ++src;
    }
    if (w >= limit) return lineStart;
    char c = *src;
    if (c == 0 || c == 26) return lineStart;
    *w++ = 0;
    lineTexts[lineCount] = lineAt;
    lineObjects[lineCount] = nullptr;
    lineFlags[lineCount] = 0;
    ++lineCount;
    ++src;
    if (*src == (c == '\r' ? '\n' : '\r')) ++src;
  }
}

// Packs the texts from first onwards back to back, each with its NUL, which is the form
// AppendLines reads. The caller owns the returned buffer.
char* TDocData::DetachTail(int first, DWORD* bytes) {
  *bytes = 0;
  if (first < 0 || first >= lineCount) return nullptr;
  char* end = EndOfText();
  char* out = (char*)malloc(end - lineTexts[first] + 1);
  if (!out) return nullptr;
  char* w = out;
  for (int i = first; i < lineCount; ++i) {
    size_t m = strlen(lineTexts[i]) + 1;
    memcpy(w, lineTexts[i], m);
    w += m;
  }
  *bytes = (DWORD)(w - out);
  // CopyLineObjects and CopyLineFlags refuse lines at or past lineCount, so they must be called
  // before this cut.
  lineCount = first;
  return out;
}

TDocObject** TDocData::CopyLineObjects(int first) const {
  if (first < 0 || first >= lineCount) return nullptr;
  TDocObject** copy = (TDocObject**)malloc((lineCount - first) * sizeof(TDocObject*));
  if (copy) memcpy(copy, lineObjects + first, (lineCount - first) * sizeof(TDocObject*));
  return copy;
}

DWORD* TDocData::CopyLineFlags(int first) const {
  if (first < 0 || first >= lineCount) return nullptr;
  DWORD* copy = (DWORD*)malloc((lineCount - first) * sizeof(DWORD));
  if (copy) memcpy(copy, lineFlags + first, (lineCount - first) * sizeof(DWORD));
  return copy;
}

// Takes over buffer and frees it on success and failure alike. It must hold count texts, each
// ending in NUL; the objects and flags arrays are only read and may be null.
int TDocData::AppendLines(int first, int count, char* buffer, DWORD bytes, TDocObject** objects, DWORD* flags) {
  (void)first;  // always the line count: the lines go after the last
  int ok = 1;
  if (!regionBase) {
    DWORD size = regionSize;
    while (size < bytes + 1) size += kPage;
    ok = NewRegion(size);
    if (ok) textBase[0] = 0;
  }
  char* end = ok ? EndOfText() : nullptr;
  if (ok) {
    DWORD spare = (DWORD)(textBase + regionSize - end);
    if (spare < bytes) ok = GrowRegion(RoundToPage(bytes - spare));
  }
  if (ok && lineCount + count >= capacity) {
    // Keeps the capacity above the new line count. 200 lines plus 100 with capacity 256 give one
    // step, to 512; reaching exactly 256 also adds a step.
    int steps = (lineCount + count - capacity) / kArrayStep + 1;
    ok = ResizeArrays(capacity + steps * kArrayStep);
  }
  if (ok) {
    // Read again because GrowRegion may have moved the text since end was taken.
    char* w = EndOfText();
    const char* r = buffer;
    for (int i = 0; i < count; ++i) {
      size_t m = strlen(r) + 1;
      memcpy(w, r, m);
      lineTexts[lineCount + i] = w;
      lineObjects[lineCount + i] = objects ? objects[i] : nullptr;
      lineFlags[lineCount + i] = flags ? flags[i] : 0;
      w += m;
      r += m;
    }
    lineCount += count;
    LowerTo(1);
  }
  free(buffer);
  return ok;
}

// Moves the second half of the lines into a new block that the caller owns. With 7 lines, 3 stay
// and 4 move. All memory is obtained before this block changes, so a null result leaves it whole.
TDocData* TDocData::SplitHalf() {
  if (!lineTexts || lineCount < 2) return nullptr;
  int keep = lineCount / 2;
  int moved = lineCount - keep;
  DWORD firstBytes = (DWORD)(lineTexts[keep] - textBase);
  // Covers the rest of the region, gaps and unused end included, so one copy is enough and each
  // line keeps its distance from the half's first line.
  DWORD secondBytes = regionSize - firstBytes;
  TDocData* other = new (std::nothrow) TDocData(document, 0);
  if (!other) return nullptr;
  if (!other->NewRegion(RoundToPage(secondBytes)) || !other->ResizeArrays(capacity)) {
    delete other;
    return nullptr;
  }
  char* first = (char*)ReserveBlock(RoundToPage(firstBytes));
  if (first && !CommitBlock(first, RoundToPage(firstBytes))) {
    ReleaseBlock(first);
    first = nullptr;
  }
  if (!first) {
    delete other;
    return nullptr;
  }
  memcpy(other->textBase, lineTexts[keep], secondBytes);
  for (int i = 0; i < moved; ++i) {
    other->lineTexts[i] = other->textBase + (lineTexts[keep + i] - lineTexts[keep]);
    other->lineObjects[i] = lineObjects[keep + i];
    other->lineFlags[i] = lineFlags[keep + i];
    // The object now belongs to the new block; a pointer left here could lead to a second delete.
    lineObjects[keep + i] = nullptr;
  }
  other->lineCount = moved;
  other->level = level < 1 ? level : 1;

  memcpy(first, textBase, firstBytes);
  // The offsets need the old textBase, so this comes before FreeRegion.
  for (int i = 0; i < keep; ++i) lineTexts[i] = first + (lineTexts[i] - textBase);
  FreeRegion();
  regionBase = textBase = first;
  regionSize = RoundToPage(firstBytes);
  lineCount = keep;
  LowerTo(1);
  return other;
}

// Level 1 closes the gaps in place; level 2 also tries to return whole pages. Both move texts, so
// text pointers taken before are stale.
void TDocData::Compact(unsigned toLevel) {
  if (level >= toLevel) return;
  if (!regionBase || !lineCount) {
    level = 2;
    return;
  }
  if (toLevel >= 2) {
    DWORD total = 0;
    for (int i = 0; i < lineCount; ++i) total += (DWORD)strlen(lineTexts[i]) + 1;
    DWORD size = RoundToPage(total);
    // A new region pays only if it saves a page: 5000 bytes of text in 12288 move to 8192. If no
    // page is saved or no memory is found, the texts are packed in place below.
    if (size < regionSize) {
      char* base = (char*)ReserveBlock(size);
      if (base && !CommitBlock(base, size)) {
        ReleaseBlock(base);
        base = nullptr;
      }
      if (base) {
        char* w = base;
        for (int i = 0; i < lineCount; ++i) {
          size_t m = strlen(lineTexts[i]) + 1;
          memcpy(w, lineTexts[i], m);
          lineTexts[i] = w;
          w += m;
        }
        FreeRegion();
        regionBase = textBase = base;
        regionSize = size;
        level = 2;
        return;
      }
    }
  }
  // Texts lie in line order, so packing towards the base never overwrites
  // a text not yet moved.
  char* w = textBase;
  for (int i = 0; i < lineCount; ++i) {
    size_t m = strlen(lineTexts[i]) + 1;
    if (lineTexts[i] != w) memmove(w, lineTexts[i], m);
    lineTexts[i] = w;
    w += m;
  }
  // Reached for level 2 as well when the region could not shrink, so the same attempt is not
  // repeated until an edit lowers the level.
  level = toLevel;
}
