// Counted blocks, texts and spans.
#include "ivbuffers.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

// Manages heap blocks under one shared count, with zero-ended texts and byte buffers built on
// them, and spans that write into a caller's fixed buffer. Owned blocks live in slots, pointers
// that the functions grow, empty or hand over; a null slot is an empty text. The count rises on
// allocation and falls on release, while growing or moving a block leaves it unchanged. Heap texts
// grow to fit and answer -1 when memory runs out, whereas spans cut what does not fit.
volatile LONG g_liveBlocks = 0;

char g_scratch[kTextBufferSize];
// True while one caller holds the static buffer; further callers get heap blocks until it is given
// back.
bool g_scratchTaken = false;

size_t TextLength(const char* text) { return text ? strlen(text) : 0; }

// Makes room for a text of the length in the slot; the old text stays.
bool Reserve(char** slot, size_t length) { return GrowBlock(slot, length + 1) != nullptr; }

}  // namespace

void* AllocCounted(size_t size) {
  // A size of 0 still asks for one byte, so a null answer can only mean failure.
  void* block = malloc(size ? size : 1);
  if (block) InterlockedIncrement(&g_liveBlocks);
  return block;
}

void FreeCounted(void* block) {
  if (!block) return;
  free(block);
  InterlockedDecrement(&g_liveBlocks);
}

long LiveBlockCount() { return g_liveBlocks; }

void* ReplaceBlock(void** slot, size_t size) {
  // The old block goes first, so its content is lost and the slot is null if the allocation fails.
  FreeSlot(slot);
  *slot = AllocCounted(size);
  return *slot;
}

void* GrowBlock(void** slot, size_t size) {
  // A first block is counted here; the realloc below swaps one block for another and leaves the
  // count alone.
  if (!*slot) return *slot = AllocCounted(size);
  void* grown = realloc(*slot, size ? size : 1);
  // After a failed realloc the old block is still valid and stays in the slot.
  if (!grown) return nullptr;
  *slot = grown;
  return grown;
}

void FreeSlot(void** slot) {
  FreeCounted(*slot);
  *slot = nullptr;
}

void* TakeBlock(void** slot) {
  // The block stays counted; whoever takes it must release it with FreeCounted.
  void* block = *slot;
  *slot = nullptr;
  return block;
}

char* AllocTextBuffer() {
  char* buffer;
  if (!g_scratchTaken) {
    g_scratchTaken = true;
    buffer = g_scratch;
  } else {
    buffer = (char*)AllocCounted(kTextBufferSize);
    if (!buffer) return nullptr;
  }
  buffer[0] = 0;
  return buffer;
}

void FreeTextBuffer(char* buffer) {
  // The pointer may be the static buffer, which must not reach free, so text buffers are given
  // back here and not through FreeCounted.
  if (buffer == g_scratch)
    g_scratchTaken = false;
  else
    FreeCounted(buffer);
}

long SetBytes(TByteBuffer* buffer, const void* data, uint32_t length) {
  if (!data) {
    FreeBytes(buffer);
    return 0;
  }
  // With the length at 0 the append writes from the start and reuses the block. Data of length 0
  // leaves an empty buffer that still has its block.
  buffer->length = 0;
  return AppendBytes(buffer, data, length);
}

long AppendBytes(TByteBuffer* buffer, const void* data, uint32_t length) {
  // The extra byte holds a zero that the length does not count: 3 bytes and 2 more take 6, with
  // the zero at index 5.
  if (!GrowBlock(&buffer->data, (size_t)buffer->length + length + 1)) return -1;
  if (length && data) memcpy(buffer->data + buffer->length, data, length);
  // Null data with a length appends that many zero bytes.
  if (length && !data) memset(buffer->data + buffer->length, 0, length);
  buffer->length += length;
  buffer->data[buffer->length] = 0;
  return buffer->length;
}

void FreeBytes(TByteBuffer* buffer) {
  FreeSlot(&buffer->data);
  buffer->length = 0;
}

long SetText(char** slot, const char* text) { return SetTextN(slot, text, TextLength(text)); }

long SetTextN(char** slot, const char* data, size_t n) {
  if (!data) {
    FreeSlot(slot);
    return 0;
  }
  // The data may lie inside the old text: copied before the old one goes.
  char* text = (char*)AllocCounted(n + 1);
  // On failure the old text is still in its slot, untouched.
  if (!text) return -1;
  memcpy(text, data, n);
  text[n] = 0;
  FreeSlot(slot);
  *slot = text;
  return (long)n;
}

long AppendChar(char** slot, char ch) { return AppendTextN(slot, &ch, 1); }

long AppendText(char** slot, const char* text) { return AppendTextN(slot, text, TextLength(text)); }

long AppendTextN(char** slot, const char* data, size_t n) {
  size_t length = TextLength(*slot);
  if (!data) n = 0;
  // The data may be the text itself, which the growth can move.
  bool inside = *slot && data >= *slot && data <= *slot + length;
  size_t offset = inside ? (size_t)(data - *slot) : 0;
  if (!Reserve(slot, length + n)) return -1;
  // Appending from index 1 of "abc" with n = 2: the offset 1 is applied to the block's new place,
  // giving "abcbc" and the answer 5.
  if (inside) data = *slot + offset;
  if (n) memmove(*slot + length, data, n);
  (*slot)[length + n] = 0;
  return (long)(length + n);
}

long InsertText(char** slot, size_t position, const char* text) {
  size_t length0 = TextLength(*slot);
  if (*slot && text >= *slot && text <= *slot + length0) {
    char* copy = nullptr;
    if (SetText(&copy, text) < 0) return -1;
    // The copy is a block of its own, so this second call takes the ordinary path below.
    long result = InsertText(slot, position, copy);
    FreeCounted(copy);
    return result;
  }
  size_t length = TextLength(*slot), n = TextLength(text);
  if (position > length) position = length;
  if (!Reserve(slot, length + n)) return -1;
  // A block just made for an empty slot has no content yet, and the move below needs its ending
  // zero.
  if (!length) (*slot)[0] = 0;
  // The ending zero moves with the tail. For "cd" into "abef" at 2, three bytes go from index 2 to
  // 4, and the result is "abcdef".
  memmove(*slot + position + n, *slot + position, length - position + 1);
  if (n) memcpy(*slot + position, text, n);
  return (long)(length + n);
}

long DetachText(char** slot, char** text) {
  // Measured before the slot is emptied; an empty slot gives a null text and 0.
  long length = (long)TextLength(*slot);
  *text = (char*)TakeBlock((void**)slot);
  return length;
}

void MoveText(char** destination, char** source) {
  // Without this test, a move onto the same slot would free the very text to be kept.
  if (destination == source) return;
  FreeSlot(destination);
  *destination = (char*)TakeBlock((void**)source);
}

TTextSpan SpanOn(char* buffer, uint32_t capacity) {
  // The span does not own the buffer, and the capacity includes the ending zero.
  TTextSpan span = {buffer, 0, capacity};
  if (buffer && capacity) buffer[0] = 0;
  return span;
}

uint32_t SpanSet(TTextSpan* span, const char* text) { return SpanSetN(span, text, TextLength(text)); }

uint32_t SpanSetN(TTextSpan* span, const char* data, size_t n) {
  // A capacity of 0 must stop here, since capacity - 1 would wrap round to a huge number.
  if (!span->text || !span->capacity) return 0;
  if (n > span->capacity - 1) n = span->capacity - 1;
  if (data && n) memmove(span->text, data, n);
  span->length = data ? (uint32_t)n : 0;
  span->text[span->length] = 0;
  return span->length;
}

uint32_t SpanPush(TTextSpan* span, char ch) { return SpanAppendN(span, &ch, 1); }

uint32_t SpanAppend(TTextSpan* span, const char* text) { return SpanAppendN(span, text, TextLength(text)); }

uint32_t SpanAppendN(TTextSpan* span, const char* data, size_t n) {
  if (!span->text || !span->capacity) return 0;
  if (span->length > span->capacity - 1) span->length = span->capacity - 1;
  // One byte is kept for the ending zero: with capacity 8 and length 5 there is room for 2, so
  // "xyz" adds "xy".
  size_t room = span->capacity - 1 - span->length;
  if (!data) n = 0;
  if (n > room) n = room;
  if (n) memmove(span->text + span->length, data, n);
  span->length += (uint32_t)n;
  span->text[span->length] = 0;
  return span->length;
}

uint32_t SpanInsert(TTextSpan* span, size_t position, const char* text) {
  if (!span->text || !span->capacity) return 0;
  if (span->length > span->capacity - 1) span->length = span->capacity - 1;
  if (position > span->length) position = span->length;
  size_t room = span->capacity - 1 - span->length, n = TextLength(text);
  if (n > room) n = room;  // the inserted text is cut, the tail kept
  // With capacity 8, inserting "XYZ" at 1 into "abcde" leaves room for "XY" and gives "aXYbcde".
  memmove(span->text + position + n, span->text + position, span->length - position);
  if (n) memcpy(span->text + position, text, n);
  span->length += (uint32_t)n;
  span->text[span->length] = 0;
  return span->length;
}

char* SpanCopy(const TTextSpan* span) {
  uint32_t length = span->text ? span->length : 0;
  // The copy is a counted block owned by the caller. A span without a buffer gives an empty text,
  // so null means only that memory ran out.
  char* copy = (char*)AllocCounted(length + 1);
  if (!copy) return nullptr;
  if (length) memcpy(copy, span->text, length);
  copy[length] = 0;
  return copy;
}
