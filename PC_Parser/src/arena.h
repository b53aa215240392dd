// Memory for one parse tree: its nodes and texts are cut from large blocks
// and freed all at once with the tree, instead of one heap block each.
#pragma once

#include <cstddef>
#include <cstring>

class APDI_Arena {
public:
  APDI_Arena() {}
  ~APDI_Arena();
  APDI_Arena(const APDI_Arena&) = delete;
  APDI_Arena& operator=(const APDI_Arena&) = delete;

  // Room for n bytes, aligned for a node. Nodes fill a block from its start.
  void* allocate(size_t n) {
    size_t at = aligned(nextM);
    if (!nextM || at + n > (size_t)endM) {
      grow(n + kAlign);
      at = aligned(nextM);
    }
    nextM = reinterpret_cast<char*>(at + n);
    return reinterpret_cast<void*>(at);
  }

  // A copy of n characters with a terminating zero. Texts fill a block from
  // its end, so that they leave no alignment gaps between the nodes.
  char* copy(const char* text, size_t n) {
    if ((size_t)(endM - nextM) < n + 1) grow(n + 1);
    endM -= n + 1;
    char* c = endM;
    if (n) std::memcpy(c, text, n);
    c[n] = 0;
    return c;
  }

  // Bytes taken from the heap so far.
  size_t size() const { return sizeM; }

private:
  static const size_t kAlign = alignof(void*);
  static size_t aligned(const char* at) { return ((size_t)at + kAlign - 1) & ~(kAlign - 1); }
  // A new block with room for at least n bytes.
  void grow(size_t n);

  struct Block {
    Block* previous;
  };
  Block* lastM = nullptr;
  char* nextM = nullptr;
  char* endM = nullptr;
  size_t blockSizeM = 4096;
  size_t sizeM = 0;
};
