// A file's entry and the walk through its allocation descriptors and
// continuation blocks, as a file handle is loaded and a release collects
// what a file holds.
#pragma once

#include <stdint.h>

#include <functional>
#include <vector>

#include "odfileset.h"

// A file entry (261, or the extended 266 of foreign volumes) read and
// checked at a file number (block in the low 28 bits, the partition
// reference above).
struct TOdFileEntryRead {
  std::vector<uint8_t> bytes;
  uint32_t block = 0;
  int16_t partition = 0;
  uint32_t fixed = 176;  // where the extended attributes begin
  uint32_t eaLength = 0, adLength = 0;
  int form = 0;  // of the allocation descriptors: 0 short, 1 long, 2 extended, 3 data in the entry
  uint64_t InformationLength() const;
  const uint8_t* Descriptors() const { return bytes.data() + fixed + eaLength; }
};
TOdFileEntryRead OdReadFileEntry(int unit, uint32_t fileNumber);

// Visits the entry's descriptors in order, each continuation (type 3)
// before the descriptors of its block; visit returns false to stop. Every
// recorded, allocated or continuation extent is checked to lie in the
// partition; a continuation block that is not one, or a chain that loops,
// ends the walk with an error.
void OdWalkAllocation(int unit, const TOdFileEntryRead& entry, const std::function<bool(const TOdExtent&)>& visit);
