// The free space of a partition as the reading half knows it: the space
// list (the unallocated space entry at block 8 and its continuation
// blocks) read and checked at mount, and its free extents.
#pragma once

#include <stdint.h>

#include <vector>

#include "odunittab.h"

struct TOdFreeExtent {
  uint32_t position;  // logical block
  uint32_t blocks;
  bool operator==(const TOdFreeExtent& o) const { return position == o.position && blocks == o.blocks; }
};

// Reads the space list of a slot from its first block (8 on volumes of
// this format) into the slot's list. A list
// that is not a space entry and continuation blocks, that points outside
// the partition, is out of order, or loops is refused (BAD_MEDIA).
void OdReadSpaceList(int unit, int slot, uint32_t firstBlock = 8);
// A space bitmap descriptor (one bit a block, set when free) whose bits
// fit neither the room it has (its extent, or the bytes read) nor the
// partition is refused (BAD_MEDIA) before any bit is read.
void OdCheckBitmap(const uint8_t* d, uint64_t room, uint32_t partitionLength);
std::vector<TOdFreeExtent> OdBitmapExtents(const uint8_t* d, uint64_t room, uint32_t partitionLength);
// The free extents of a slot's list, in list order; of its space bitmap
// when it has no list.
std::vector<TOdFreeExtent> OdFreeExtents(int unit, int slot);
// The partition length of a slot, from its partition descriptor.
int32_t OdSlotLength(int unit, int slot);
// An extent (a block position and a length in bytes, at least one block)
// that does not lie wholly in the partition its reference names is
// refused (BAD_MEDIA).
void OdCheckExtent(int unit, int16_t partition, uint32_t position, uint32_t bytes);
// Where a block's descriptors begin, and how many fit.
int OdSpaceListOffset(const TOdCached* block);
int OdSpaceListRoom(const TOdCached* block);
