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

  // Room for n bytes, aligned for a node.
  void* allocate(size_t n) { return take(n, alignof(void*)); }

  // A copy of n characters with a terminating zero.
  char* copy(const char* text, size_t n) {
    char* c = static_cast<char*>(take(n + 1, 1));
    if (n) std::memcpy(c, text, n);
    c[n] = 0;
    return c;
  }

  // Bytes taken from the heap so far.
  size_t size() const { return sizeM; }

private:
  void* take(size_t n, size_t align) {
    size_t at = ((size_t)nextM + align - 1) & ~(align - 1);
    if (!nextM || at + n > (size_t)endM) return grow(n, align);
    nextM = reinterpret_cast<char*>(at + n);
    return reinterpret_cast<void*>(at);
  }
  void* grow(size_t n, size_t align);

  struct Block {
    Block* previous;
  };
  Block* lastM = nullptr;
  char* nextM = nullptr;
  char* endM = nullptr;
  size_t blockSizeM = 4096;
  size_t sizeM = 0;
};
