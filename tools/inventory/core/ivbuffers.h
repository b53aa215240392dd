// Counted allocation, the scratch text buffer, growable texts, byte buffers
// and spans: the small memory and text routines the inventory program uses
// everywhere. Every text keeps its terminating zero; positions beyond the
// end are taken as the end.
#pragma once

#include <cstddef>
#include <cstdint>

// Blocks counted process-wide, so that a leak shows as a count left over.
void* AllocCounted(size_t size);
void FreeCounted(void* block);
long LiveBlockCount();
// Frees the slot's block (or counts a new one when it was empty) and puts a
// new block of the size in it; null (the slot empty) when none could be had.
void* ReplaceBlock(void** slot, size_t size);
// Reallocates the slot's block (or allocates and counts one); on failure
// the old block stays and null is answered.
void* GrowBlock(void** slot, size_t size);
void FreeSlot(void** slot);
void* TakeBlock(void** slot);

template <class T>
T* ReplaceBlock(T** slot, size_t size) {
  return (T*)ReplaceBlock((void**)slot, size);
}
template <class T>
T* GrowBlock(T** slot, size_t size) {
  return (T*)GrowBlock((void**)slot, size);
}
template <class T>
void FreeSlot(T** slot) {
  FreeSlot((void**)slot);
}

// The one static scratch buffer of 4096 bytes, handed out empty while it is
// free, else a new counted block of the same size.
constexpr size_t kTextBufferSize = 4096;
char* AllocTextBuffer();
void FreeTextBuffer(char* buffer);

// A byte buffer with its length (and a zero after the bytes).
struct TByteBuffer {
  uint8_t* data = nullptr;
  uint32_t length = 0;
};
// Null data empties the buffer. Both answer the new length, -1 when no
// memory could be had (the buffer then stays as it was).
long SetBytes(TByteBuffer* buffer, const void* data, uint32_t length);
long AppendBytes(TByteBuffer* buffer, const void* data, uint32_t length);
void FreeBytes(TByteBuffer* buffer);

// Growable texts: a slot holds a counted block with a zero-ended text, or
// null. Each answers the text's new length (-1 when no memory could be had,
// the text then as it was).
long SetText(char** slot, const char* text);
long SetTextN(char** slot, const char* data, size_t n);
long AppendChar(char** slot, char ch);
long AppendText(char** slot, const char* text);
long AppendTextN(char** slot, const char* data, size_t n);
long InsertText(char** slot, size_t position, const char* text);
// Hands the text over (the caller frees it with FreeCounted) and empties
// the slot; answers its length.
long DetachText(char** slot, char** text);
// Frees the destination's text and moves the source's into it.
void MoveText(char** destination, char** source);

// A span: a text in a fixed buffer of a given capacity (the scratch buffer,
// say). What does not fit before the buffer's last byte, which keeps the
// zero, is cut; each answers the new length.
struct TTextSpan {
  char* text;
  uint32_t length;
  uint32_t capacity;  // bytes of the buffer, the zero included
};
TTextSpan SpanOn(char* buffer, uint32_t capacity);
uint32_t SpanSet(TTextSpan* span, const char* text);
uint32_t SpanSetN(TTextSpan* span, const char* data, size_t n);
uint32_t SpanPush(TTextSpan* span, char ch);
uint32_t SpanAppend(TTextSpan* span, const char* text);
uint32_t SpanAppendN(TTextSpan* span, const char* data, size_t n);
uint32_t SpanInsert(TTextSpan* span, size_t position, const char* text);
// A counted copy of the span's text (FreeCounted), null without memory.
char* SpanCopy(const TTextSpan* span);
