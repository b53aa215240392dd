// The text document: line lookup through the block table, edits that split
// a full block, bulk insertion of received text, loading and saving.
#include "document.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "msgdlg.h"
#include "pxfile.h"

namespace {

// Pointers added per growth of the block table; one step is enough because callers add one block
// at a time.
const int kTableStep = 16;

// Whether the rest of a text holds no complete line any more.
bool HasNoLineBreak(const char* text) {
  // Ctrl+Z (26) ends the text just as the NUL does, so a line break behind it does not count.
  for (; *text && *text != 26; ++text)
    if (*text == '\r' || *text == '\n') return false;
  return true;
}

}  // namespace

// Level 2 is the highest target used here, and a document without blocks has nothing to compact.
TDocument::TDocument()
    : tableCapacity(0), blockCount(0), blocks(nullptr), lineCount(0), lockCount(0), level(2), loadedBytes(0) {}

TDocument::~TDocument() {
  // Gives up this thread's nesting slot, so that a later document at the same address does not
  // start with an old count.
  ResetLocks();
  DestroyBlocks();
}

namespace {

// Each thread's own nesting per document: the hooks keep the syntax-check
// worker out only when the locking thread's first lock reaches them, even
// while the worker itself holds the same document locked.
struct TThreadHold {
  const TDocument* document;
  int nesting;
};
const int kHolds = 16;
// Each thread sees only its own slots, so they need no synchronization.
thread_local TThreadHold threadHolds[kHolds];

// Adds to this thread's nesting of the document; gives the new nesting, or
// -1 when the thread holds too many documents to count (every lock then
// reaches the hooks, which nest on their own).
int ThreadNesting(const TDocument* document, int change) {
  TThreadHold* freeSlot = nullptr;
  // The search goes through all slots before taking a free one, because the document's own slot
  // may lie behind a free one.
  for (TThreadHold& hold : threadHolds) {
    if (hold.document == document) {
      hold.nesting += change;
      if (hold.nesting <= 0) {
        hold.document = nullptr;
        return 0;
      }
      return hold.nesting;
    }
    if (!hold.document && !freeSlot) freeSlot = &hold;
  }
  // A release without a slot gives 0, so Unlock calls OnUnlock and matches the earlier Lock that
  // got -1 and called OnLock.
  if (change <= 0) return change < 0 ? 0 : -1;
  if (!freeSlot) return -1;
  freeSlot->document = document;
  freeSlot->nesting = change;
  return change;
}

}  // namespace

// Keeps two counts: lockCount covers all threads and is returned, while the thread's own nesting
// decides whether the hook is called.
int TDocument::Lock() {
  int count = (int)InterlockedIncrement(&lockCount);
  // Both 1, the thread's first lock, and -1, a lock that could not be counted, must reach the
  // hook.
  if (ThreadNesting(this, 1) <= 1) OnLock();
  return count;
}

int TDocument::Unlock(unsigned compactTo) {
  int count = (int)InterlockedDecrement(&lockCount);
  if (ThreadNesting(this, -1) == 0) {
    // Compacting waits until no thread holds a lock, and comes before OnUnlock so that the worker
    // is still kept out while the blocks change.
    if (count == 0 && compactTo) Compact(compactTo);
    OnUnlock();
  }
  return count;
}

void TDocument::ResetLocks() {
  lockCount = 0;
  // The large negative change takes any nesting below zero at once, which frees the slot. OnUnlock
  // is not called for the locks dropped this way.
  ThreadNesting(this, -0x7FFFFFFF);
}

void TDocument::Compact(unsigned target) {
  // level stands for the least compacted block. Edits lower it through LowerLevel, so a document
  // already at the target skips the walk over its blocks.
  if (level >= target) return;
  for (int i = 0; i < blockCount; ++i)
    if (blocks[i]) blocks[i]->Compact(target);
  level = target;
}

// ------------------------------------------------------------ the table

void TDocument::DestroyBlocks() {
  for (int i = 0; i < blockCount; ++i) {
    if (blocks[i]) blocks[i]->FreeAll();
    delete blocks[i];
  }
  free(blocks);
  blocks = nullptr;
  tableCapacity = blockCount = lineCount = 0;
  level = 2;
}

// Ensures a free place for one more block, going from 0 to 16 to 32 places. The old table is freed
// only after the copy, so a failed allocation leaves it usable.
int TDocument::GrowTable() {
  if (blockCount < tableCapacity) return 1;
  TDocData** table = (TDocData**)calloc(tableCapacity + kTableStep, sizeof(TDocData*));
  if (!table) return 0;
  if (blocks) memcpy(table, blocks, blockCount * sizeof(TDocData*));
  free(blocks);
  blocks = table;
  tableCapacity += kTableStep;
  return 1;
}

// Puts a new block behind the one given and returns its index, or -1 on failure. An index of -1
// puts it first, and one past the end is cut back to the end.
int TDocument::InsertBlock(int after, int commit) {
  // A full table that cannot grow fails the insertion instead of giving up
  // a block that holds lines.
  if (!GrowTable()) {
    ShowMemoryFull();
    return -1;
  }
  int index = after + 1;
  if (index > blockCount) index = blockCount;
  if (index < 0) index = 0;
  TDocData* block = new (std::nothrow) TDocData(this, commit);
  // With commit set, a block whose region size is still 0 did not get its memory and is of no use.
  if (!block || (commit && !block->GetRegionSize())) {
    delete block;
    return -1;
  }
  // With three blocks and after = 0, the new index is 1 and two pointers move up. GrowTable has
  // already ensured the extra place.
  memmove(blocks + index + 1, blocks + index, (blockCount - index) * sizeof(TDocData*));
  blocks[index] = block;
  ++blockCount;
  return index;
}

// Leaves lineCount alone; a caller that removes a block with lines has to correct it.
void TDocument::RemoveBlock(int index) {
  blocks[index]->FreeAll();
  delete blocks[index];
  memmove(blocks + index, blocks + index + 1, (blockCount - index - 1) * sizeof(TDocData*));
  --blockCount;
}

int TDocument::SplitBlock(int index) {
  // The table grows before the block is split, because once SplitHalf has moved lines out, the
  // second half must have a place to go. An index of -1, from an insertion that found no block, is
  // refused here.
  if (index < 0 || index >= blockCount || !GrowTable()) return 0;
  TDocData* second = blocks[index]->SplitHalf();
  if (!second) return 0;
  memmove(blocks + index + 2, blocks + index + 1, (blockCount - index - 1) * sizeof(TDocData*));
  blocks[index + 1] = second;
  // lineCount stays the same, since lines only move between blocks.
  ++blockCount;
  LowerLevel(blocks[index]->GetLevel());
  LowerLevel(second->GetLevel());
  return 1;
}

// Adds up block line counts until the sum passes the line, so empty blocks are never chosen. For a
// line past the end it returns -1, with linesBefore holding the total.
int TDocument::FindBlock(int line, int* linesBefore) const {
  int sum = 0;
  if (linesBefore) *linesBefore = 0;
  if (line < 0) return -1;
  for (int i = 0; i < blockCount; ++i) {
    int count = blocks[i] ? blocks[i]->GetLineCount() : 0;
    if (line < sum + count) {
      if (linesBefore) *linesBefore = sum;
      return i;
    }
    sum += count;
  }
  if (linesBefore) *linesBefore = sum;
  return -1;
}

// ------------------------------------------------------------ whole document

void TDocument::Clear() {
  // Earlier locks are forgotten here, so InitEmpty and LoadFromFile take their own lock only after
  // calling Clear.
  ResetLocks();
  Lock();
  DestroyBlocks();
  Unlock(0);
}

int TDocument::InitEmpty() {
  // A document of one block keeps it: the block empties itself, without
  // new pages when it is of the small size.
  if (blockCount == 1 && blocks[0]) {
    ResetLocks();
    TDocLock lock(this);
    if (!blocks[0]->InitEmpty()) {
      DestroyBlocks();
      return 0;
    }
    // An empty document counts one line, not none.
    lineCount = 1;
    level = 2;
    return 1;
  }
  Clear();
  TDocLock lock(this);
  TDocData* block = new (std::nothrow) TDocData(this, 0);
  // The place in the table is ensured before the block is stored; until then the block belongs to
  // this method, which deletes it on failure.
  if (!block || !GrowTable() || !block->InitEmpty()) {
    delete block;
    return 0;
  }
  blocks[0] = block;
  blockCount = 1;
  lineCount = 1;
  return 1;
}

void TDocument::Truncate() {
  ResetLocks();
  Lock();
  if (!blocks || !blockCount) {
    InitEmpty();
    Lock();
  } else {
    while (blockCount > 1) RemoveBlock(blockCount - 1);
  }
  // Unlike InitEmpty, this leaves a document that counts no lines but keeps its first block for
  // new text.
  if (blockCount) blocks[0]->Empty();
  lineCount = 0;
  level = 2;
  Unlock(0);
}

void TDocument::AddProgress(long bytes) {
  // LoadFromFile also takes the file offset of each next block from this sum, so it serves more
  // than the bar.
  loadedBytes += bytes;
  DrawBar(loadedBytes);
}

int TDocument::LoadFromFile(const char* path, int* loadFlags) {
  int flags = 0;
  if (loadFlags) *loadFlags = 0;
  loadedBytes = 0;
  Clear();
  TDocLock lock(this);
  // A log is shown while its channel still writes it.
  HANDLE file = PxOpenForRead(path, 1);
  if (file == INVALID_HANDLE_VALUE) return DocCannotOpen;
  DWORD size = GetFileSize(file, nullptr);
  // An unknown size shows no progress, but the file is still read, since only a size of 0 takes
  // the empty-file branch.
  bool progress = size != INVALID_FILE_SIZE && size > ProgressFrom;
  if (progress) {
    char text[MAX_PATH + 32];
    snprintf(text, sizeof text, "Loading %s ...", path);
    SetProgressText(text);
    OpenBar((long)size);
  }
  OnLoadBegin(path, size);

  int code = TDocData::LoadMore, truncated = 0, kept = 0, result = DocOk;
  if (size == 0) {
    TDocData* block = new (std::nothrow) TDocData(this, 0);
    if (block && GrowTable() && block->InitEmpty()) {
      blocks[blockCount++] = block;
      lineCount = 1;
      code = TDocData::LoadEnd;
    } else {
      delete block;
      result = DocNoMemory;
    }
  } else {
    int quota = MaxLines;
    while (code == TDocData::LoadMore) {
      // GrowTable runs first, so a block that loads can be stored without another chance of
      // failure.
      TDocData* block = GrowTable() ? new (std::nothrow) TDocData(this, 0) : nullptr;
      if (!block) {
        result = DocNoMemory;
        break;
      }
      DWORD offset = (DWORD)loadedBytes;
      code = block->LoadBlock(file, quota, &truncated);
      // These three codes bring no block to keep. The end of the file, the quota and a NUL keep
      // their block and end the loop through its condition.
      if (code == TDocData::LoadFailed || code == TDocData::LoadNothing || code == TDocData::LoadNoMemory) {
        delete block;
        if (code == TDocData::LoadNoMemory) result = DocNoMemory;
        break;
      }
      // Called before lineCount grows, because until then it is the number of the block's first
      // line.
      OnBlockLoaded(block, path, offset, lineCount);
      lineCount += block->GetLineCount();
      quota -= block->GetLineCount();
      blocks[blockCount++] = block;
      ++kept;
    }
  }
  OnLoadEnd(path, lineCount);
  CloseHandle(file);
  if (progress) {
    CloseBar();
    SetProgressText(nullptr);
  }
  if (truncated) flags |= LoadCut;
  if (code == TDocData::LoadQuota) flags |= LoadLimit;
  if (code == TDocData::LoadNul) flags |= LoadNulStop;
  if (loadFlags) *loadFlags = flags;
  // Clear left the level at 2, so without this reset Compact(2) would return at once and leave the
  // loaded blocks as they are.
  level = 0;
  Compact(2);
  if (result != DocOk) return result;
  // Finding nothing to read is an error only when no block was kept; after a kept block it just
  // means the file ended there. After a read failure, the blocks already loaded stay in the
  // document.
  if (code == TDocData::LoadFailed || (code == TDocData::LoadNothing && !kept)) return DocReadFailed;
  return DocOk;
}

int TDocument::SaveToFile(const char* path, int fromColumn, int fromLine, int toColumn, int toLine) {
  TDocLock lock(this, 2);
  // The old file stays until the new one is whole.
  TSaveFile out;
  if (!out.Begin(path)) return DocCannotCreate;
  int result = WriteRange(out, path, fromColumn, fromLine, toColumn, toLine);
  // A failed Commit becomes a write error and so reaches Discard too.
  if (result == DocOk && !out.Commit()) result = DocWriteFailed;
  if (result != DocOk) out.Discard();
  return result;
}

int TDocument::WriteRange(TSaveFile& out, const char* path, int fromColumn, int fromLine, int toColumn, int toLine) {
  TDocLock lock(this, 2);
  bool progress = blockCount > 1;
  if (progress) {
    char text[MAX_PATH + 32];
    snprintf(text, sizeof text, "Saving %s ...", path);
    SetProgressText(text);
    OpenBar(toLine - fromLine + 1);
  }
  const int firstLine = fromLine;
  int index = 0, before = 0;
  // Skips blocks before the range and makes both line numbers relative to the block reached. With
  // blocks of 100 lines, 120 to 210 becomes 20 to 110 at the second block.
  while (index < blockCount && fromLine >= blocks[index]->GetLineCount()) {
    int count = blocks[index]->GetLineCount();
    fromLine -= count;
    toLine -= count;
    before += count;
    ++index;
  }
  int result = DocOk;
  for (; index < blockCount && toLine >= 0; ++index) {
    TDocData* block = blocks[index];
    char* buffer = nullptr;
    DWORD length = 0;
    if (!block->BuildText(fromColumn, fromLine, toColumn, toLine, &buffer, &length) ||
        !out.Write(buffer, length)) {
      free(buffer);
      result = DocWriteFailed;
      break;
    }
    free(buffer);
    // The starting column and line apply to the first block written only; later blocks start at
    // their beginning.
    fromColumn = fromLine = 0;
    // In the same example toLine falls from 110 to 10 for the third block and then to -90, which
    // ends the loop.
    toLine -= block->GetLineCount();
    before += block->GetLineCount();
    if (progress) DrawBar(before - firstLine);
  }
  if (progress) {
    CloseBar();
    SetProgressText(nullptr);
  }
  return result;
}

// ------------------------------------------------------------ lines

char* TDocument::GetLinePtr(int line) {
  // This lock ends with the call, so it does not cover the caller's use of the returned pointer.
  TDocLock lock(this);
  int before = 0, index = FindBlock(line, &before);
  return index < 0 ? nullptr : blocks[index]->GetLine(line - before);
}

int TDocument::GetLineText(int line, char* buffer) {
  TDocLock lock(this);
  int before = 0, index = FindBlock(line, &before);
  if (index < 0) return 0;
  strcpy(buffer, blocks[index]->GetLine(line - before));
  return 1;
}

int TDocument::InsertLineAt(int line, const char* text, int* blockIndex, TDocObject* object, DWORD flags) {
  int index, at;
  // Any line outside the document, such as -1, means appending to the last block, which is created
  // if there is none.
  if (line < 0 || line >= lineCount) {
    if (!blockCount && InsertBlock(-1, 1) < 0) return 0;
    index = blockCount - 1;
    at = blocks[index]->GetLineCount();
  } else {
    // A line on a block boundary goes to the end of the earlier block.
    int sum = 0;
    for (index = 0; index < blockCount; ++index) {
      int count = blocks[index]->GetLineCount();
      if (line <= sum + count) break;
      sum += count;
    }
    at = line - sum;
  }
  *blockIndex = index;
  // The block index has been passed out by now, so that on failure the caller knows which block to
  // split.
  if (!blocks[index]->InsertLine(at, text, object, flags)) return 0;
  ++lineCount;
  LowerLevel(blocks[index]->GetLevel());
  return 1;
}

int TDocument::SetLineAt(int line, const char* text, int* blockIndex) {
  if (!text) return 0;
  int before = 0, index = FindBlock(line, &before);
  // Setting a line that does not exist appends the text as a new line.
  if (index < 0) return InsertLineAt(-1, text, blockIndex, nullptr, 0);
  *blockIndex = index;
  if (!blocks[index]->SetLine(line - before, text)) return 0;
  LowerLevel(blocks[index]->GetLevel());
  return 1;
}

int TDocument::SetLine(int line, const char* text) {
  TDocLock lock(this);
  int index = -1;
  if (SetLineAt(line, text, &index)) return 1;
  // A refused text gets one more try after its block is split. The second SetLineAt looks the line
  // up again, as it may now be in the new block.
  if (!text || !SplitBlock(index)) return 0;
  return SetLineAt(line, text, &index);
}

int TDocument::InsertLine(int line, const char* text, TDocObject* object, DWORD flags) {
  if (!text) return 0;
  TDocLock lock(this);
  int index = -1;
  if (InsertLineAt(line, text, &index, object, flags)) return 1;
  if (!SplitBlock(index)) return 0;
  return InsertLineAt(line, text, &index, object, flags);
}

// A count that runs past the end deletes up to the last line and still succeeds; only a first line
// outside the document fails.
int TDocument::DeleteLines(int first, int count) {
  if (count <= 0) return 1;
  TDocLock lock(this);
  int before = 0, index = FindBlock(first, &before);
  if (index < 0) return 0;
  int offset = first - before;
  while (count > 0 && index < blockCount) {
    TDocData* block = blocks[index];
    int lines = block->GetLineCount();
    int take = lines - offset < count ? lines - offset : count;
    if (offset == 0 && take == lines) {
      // The index stays, because the next block has moved into this place.
      RemoveBlock(index);
    } else {
      block->DeleteLines(offset, take);
      LowerLevel(block->GetLevel());
      ++index;
    }
    lineCount -= take;
    count -= take;
    offset = 0;
  }
  return 1;
}

// Inserts text before a line, or at the end for a line outside the document, by detaching the
// lines behind that point and putting them back after the text. Returns the part not taken, or
// null when the line limit is already reached or no block is available.
const char* TDocument::AppendText(const char* text, int line, int* truncated, int* limit) {
  int remaining = MaxLines - lineCount;
  if (remaining <= 0) {
    *limit = 1;
    return nullptr;
  }
  TDocLock lock(this);
  int index, offset;
  if (line < 0 || line >= lineCount) {
    if (!blockCount && InsertBlock(-1, 1) < 0) return nullptr;
    index = blockCount - 1;
    offset = blocks[index]->GetLineCount();
  } else {
    int before = 0;
    index = FindBlock(line, &before);
    if (index < 0) return nullptr;
    offset = line - before;
  }

  TDocData* block = blocks[index];
  int tailLines = block->GetLineCount() - offset;
  TDocObject** tailObjects = nullptr;
  DWORD* tailFlags = nullptr;
  char* tail = nullptr;
  DWORD tailBytes = 0;
  if (tailLines > 0) {
    // Objects and flags are copied first, while the block still holds the lines that DetachTail
    // takes out.
    tailObjects = block->CopyLineObjects(offset);
    tailFlags = block->CopyLineFlags(offset);
    tail = block->DetachTail(offset, &tailBytes);
    if (!tail || !tailObjects || !tailFlags) {
      // Without copies the lines cannot come back: leave the block as it was.
      if (tail) block->AppendLines(block->GetLineCount(), tailLines, tail, tailBytes, nullptr, nullptr);
      free(tailObjects);
      free(tailFlags);
      return text;
    }
    // The detached lines leave the count until they return, but remaining was worked out with them
    // included, so the limit still allows for them.
    lineCount -= tailLines;
  }

  while (*text) {
    int had = block->GetLineCount(), quotaHit = 0;
    // The quota counts the lines the block already has: with 40 present and 10 remaining, it is
    // 50.
    text = block->AppendText(text, had + remaining, truncated, &quotaHit);
    int added = block->GetLineCount() - had;
    lineCount += added;
    remaining -= added;
    LowerLevel(block->GetLevel());
    if (quotaHit) *limit = 1;
    // A rest without a line break is an unfinished line and goes back to the caller instead of
    // into a new block.
    if (quotaHit || HasNoLineBreak(text)) break;
    if (!added && had == 0) break;  // a fresh block took nothing: give up
    int next = InsertBlock(index, 1);
    if (next < 0) break;
    index = next;
    block = blocks[index];
  }
  // A block inserted for text that it could not take goes again.
  if (!block->GetLineCount() && index > 0 && !tail) {
    RemoveBlock(index);
    block = blocks[--index];
  }

  if (tail) {
    // The new text may have used the room the tail had, in which case the tail goes to a block of
    // its own behind it.
    if (!block->HasRoom(tailBytes)) {
      int next = InsertBlock(index, 0);
      if (next >= 0) block = blocks[index = next];
    }
    block->AppendLines(block->GetLineCount(), tailLines, tail, tailBytes, tailObjects, tailFlags);
    lineCount += tailLines;
    LowerLevel(block->GetLevel());
  }
  // Frees only the copied arrays, not the line objects they point to.
  free(tailObjects);
  free(tailFlags);
  return text;
}

DWORD TDocument::GetLineFlags(int line) {
  TDocLock lock(this);
  int before = 0, index = FindBlock(line, &before);
  // A line outside the document gives 0, the same as a line with no flags set.
  return index < 0 ? 0 : blocks[index]->GetLineFlags(line - before);
}

TDocObject* TDocument::GetLineObject(int line) {
  TDocLock lock(this);
  int before = 0, index = FindBlock(line, &before);
  return index < 0 ? nullptr : blocks[index]->GetLineObject(line - before);
}

int TDocument::SetLineFlags(int line, DWORD flags) {
  TDocLock lock(this);
  int before = 0, index = FindBlock(line, &before);
  return index < 0 ? 0 : blocks[index]->SetLineFlags(line - before, flags);
}

int TDocument::SetLineObject(int line, TDocObject* object) {
  TDocLock lock(this);
  int before = 0, index = FindBlock(line, &before);
  return index < 0 ? 0 : blocks[index]->SetLineObject(line - before, object);
}

DWORD* TDocument::GetFlagsFrom(int line, int* count) {
  TDocLock lock(this);
  int before = 0, index = FindBlock(line, &before);
  if (index < 0) {
    if (count) *count = 0;
    return nullptr;
  }
  // The pointer leads into one block's flags, so a run does not continue into the next block; a
  // caller that needs more asks again from a later line.
  return blocks[index]->GetFlagsFrom(line - before, count);
}
