#include "arena.h"

#include <new>

// Blocks double from 4 KB up to this size; a small printout takes little,
// a large one few blocks.
static const size_t kLargestBlock = 1 << 20;

APDI_Arena::~APDI_Arena() {
  while (lastM) {
    Block* previous = lastM->previous;
    ::operator delete(lastM);
    lastM = previous;
  }
}

void APDI_Arena::grow(size_t n) {
  size_t header = (sizeof(Block) + kAlign - 1) & ~(kAlign - 1);
  size_t size = blockSizeM;
  if (blockSizeM < kLargestBlock) blockSizeM *= 2;
  if (size < header + n) size = header + n;
  Block* block = static_cast<Block*>(::operator new(size));
  block->previous = lastM;
  lastM = block;
  sizeM += size;
  nextM = reinterpret_cast<char*>(block) + header;
  endM = reinterpret_cast<char*>(block) + size;
}
