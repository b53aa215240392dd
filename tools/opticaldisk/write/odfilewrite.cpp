// Block writes, block location and expansion of an open file.
#include "odfilewrite.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "odalloc.h"
#include "odexcept.h"
#include "odvolfmt.h"

namespace {

TOdCached* LastEntry(const TOdFileHandle& h) {
  void* data = nullptr;
  h.entries->Last();
  h.entries->Current(data);
  return (TOdCached*)data;
}

void Changed(TOdCached* c) {
  if (c->state == kOdOnDisk) c->state = kOdChanged;
}

// The descriptor places of a block of the entry list, and how many are used.
uint8_t* Places(TOdCached* block, int& room, int& used) {
  // Descriptors start 24 bytes into a continuation block, with their byte count at 20. In a file
  // entry they follow the extended attributes: with 252 bytes of those, at 176 + 252 = 428.
  uint8_t* d = block->Data();
  int offset = 24;
  uint32_t bytes = OdGet32(d + 20);
  if (OdGet16(d) == TI_FILE_ENTRY) {
    offset = (int)(176 + OdGet32(d + 168));
    bytes = OdGet32(d + 172);
  }
  // The stated size is limited to what the block really holds, so the scan stays inside the
  // buffer.
  room = (int)std::min<uint32_t>(bytes, (uint32_t)std::max(0, block->length - offset)) / 8;
  used = 0;
  while (used < room && (OdGet32(d + offset + 8 * used) & 0x3FFFFFFF)) ++used;
  return d + offset;
}

// Turns an allocation of nothing into MEDIA_FULL. The extent may still be shorter than asked, so
// callers go by its length.
TOdExtent Take(int unit, int16_t partition, uint32_t bytes) {
  TOdExtent got;
  if (!OdAllocate(unit, partition, bytes, got)) throw MEDIA_FULL(" No space ");
  return got;
}

}  // namespace

// Adds space, and block map bits where needed, but does not raise the record's block count.
// OdLocateBlock and OdNewFile do that after it returns, since the numbering here starts from the
// old count.
void OdExpandFile(odmt& volume, TOdFileHandle& h, uint32_t bytes, uint8_t fill) {
  const int unit = volume.Unit();
  const uint32_t s = (uint32_t)OdUnitGeometry(unit).sectorSize;
  const uint32_t length = h.record.blockLength;
  if (!length || bytes % length || h.embedded || h.vtoc) throw PARAMETER_ERROR(" Expansion ");
  if (!OdReserveOk(unit, bytes)) throw MEDIA_FULL(" Reserve ");
  // With 4 blocks in the file and bytes for 6 more, the new ones are 5 to 10.
  const uint32_t first = h.record.blocks + 1, last = h.record.blocks + bytes / length;
  const uint32_t covered = OdBlockMapBits(h);
  // Ten block map slots: an expansion that needs an eleventh is refused before anything is taken.
  if (last > covered && h.blockMaps->Count() >= kOdBlockMapExtents) throw MEDIA_FULL(" Block map full ");
  uint64_t allocated = 0;
  for (const TOdExtent& e : OdHandleExtents(h)) allocated += e.length;
  const uint64_t room = allocated > h.informationLength ? allocated - h.informationLength : 0;
  uint64_t shortfall = bytes > room ? bytes - room : 0;
  uint32_t wanted = (uint32_t)((shortfall + s - 1) / s), added = 0;
  // Each turn adds either a continuation block or one extent; free space in pieces simply takes
  // more turns.
  while (wanted) {
    TOdCached* block = LastEntry(h);
    int places = 0, used = 0;
    uint8_t* list = Places(block, places, used);
    // The last place is kept for the link, so a new extent needs two free places. Otherwise a
    // continuation block is taken and linked there, and the next turn starts in it.
    if (places - used < 2) {
      TOdExtent cb = Take(unit, h.partition, s);
      TOdCached* next = OdNewCached((int32_t)s, (int32_t)cb.position, h.partition, kOdBuilt);
      OdBuildAllocationExtent(next->Data(), cb.position, (uint32_t)block->address, (int32_t)s);
      OdPutShortExtent(list + 8 * (places - 1), {kOdNextExtent, s, cb.position});
      Changed(block);
      h.entries->Append(next);
      h.structures.push_back({cb.position, 1});
      continue;
    }
    TOdExtent got = Take(unit, h.partition, wanted * s);
    OdPutShortExtent(list + 8 * used, {kOdRecorded, got.length, got.position});
    Changed(block);
    // Directory blocks are zeroed on disk so that unused slots do not show what the blocks held
    // before.
    if (h.characteristics & kOdDirectory) {
      std::vector<uint8_t> zeros(got.length, 0);
      OdWriteBlocks(unit, (int32_t)got.position, h.partition, (int32_t)got.length, zeros.data());
    }
    wanted -= got.length / s;
    added += got.length;
  }
  TOdCached* entry = h.Entry();
  h.informationLength += added;
  OdPut64(entry->Data() + 56, h.informationLength);
  OdPut64(entry->Data() + 64, (h.informationLength + s - 1) / s);
  Changed(entry);
  // The new blocks' bits: first in the piece that reaches them, the rest in a new piece.
  if (fill)
    for (uint32_t n = first; n <= last && n <= covered; ++n) OdSetBlockBit(h, n, true);
  if (last > covered) {
    // With 8 bits covered and blocks 5 to 20 added, 12 bits are left, and 12 / 8 + 1 gives a piece
    // of 2 bytes.
    const uint32_t left = last - std::max(covered, first - 1);
    const uint32_t pieceBytes = left / 8 + 1;
    TOdExtent at = Take(unit, h.partition, pieceBytes);
    TOdCached* piece = OdNewCached((int32_t)pieceBytes, (int32_t)at.position, h.partition, kOdBuilt, (int32_t)s);
    OdSetBlockMapExtent(entry->Data(), h.blockMaps->Count(), pieceBytes, at.position);
    // The piece must be in the list before the bits beyond the old coverage are set.
    h.blockMaps->Append(piece);
    h.structures.push_back({at.position, at.length / s});
    if (fill)
      for (uint32_t n = std::max(covered + 1, first); n <= last; ++n) OdSetBlockBit(h, n, true);
  }
}

void OdLocateBlock(odmt& volume, TOdFileHandle& h, uint32_t& n) {
  // Block 0 stands for the first block whose bit is clear, or the one just past the end if all are
  // set; n returns the choice.
  if (n == 0) {
    n = h.record.blocks + 1;
    for (uint32_t b = 1; b <= h.record.blocks; ++b)
      if (!OdBlockBit(h, b)) {
        n = b;
        break;
      }
  }
  if (n < 1 || n > h.record.blocks + 1) throw WRONG_BLOCK_NUMBER(" Block past the end ");
  if (n == h.record.blocks + 1) {
    if (!h.record.expansion) throw WRONG_BLOCK_NUMBER(" No expansion ");
    OdExpandFile(volume, h, h.record.expansion * h.record.blockLength, h.record.expandFill);
    // The count grows only after the expansion succeeded. With 10 blocks and an expansion of 5,
    // asking for block 11 leaves 15 blocks and the position at the start of block 11.
    h.record.blocks += h.record.expansion;
    OdStoreRecord(h);
  }
  h.position = (uint64_t)(n - 1) * h.record.blockLength;
}

void OdWriteBytes(int unit, TOdFileHandle& h, const uint8_t* data, uint32_t bytes) {
  const uint32_t s = (uint32_t)OdUnitGeometry(unit).sectorSize;
  // Checked before the first write, so a request that is too long changes nothing.
  if (h.position + bytes > h.informationLength) throw PARAMETER_ERROR(" Write past the end ");
  uint64_t at = 0, done = 0;
  for (const TOdExtent& e : OdHandleExtents(h)) {
    if (done >= bytes) break;
    const uint64_t from = h.position + done;
    if (from < at + e.length) {
      const uint32_t inside = (uint32_t)(from - at);
      const uint32_t take = (uint32_t)std::min<uint64_t>(e.length - inside, bytes - done);
      // With 2048-byte sectors, 500 bytes at offset 1000 of an extent give skip 1000 and a span of
      // one sector, which is read and patched below.
      const uint32_t skip = inside % s, block = e.position + inside / s;
      if (skip == 0 && take % s == 0) {
        OdWriteBlocks(unit, (int32_t)block, h.partition, (int32_t)take, data + done);
      } else {
        // A piece inside a block: the blocks it touches read, patched and written back.
        const uint32_t span = (skip + take + s - 1) / s * s;
        uint8_t* buffer = OdReadBlocks(unit, (int32_t)block, h.partition, (int32_t)span);
        memcpy(buffer + skip, data + done, take);
        try {
          OdWriteBlocks(unit, (int32_t)block, h.partition, (int32_t)span, buffer);
        } catch (...) {
          free(buffer);
          throw;
        }
        free(buffer);
      }
      done += take;
    }
    at += e.length;
  }
  if (done < bytes) throw PARAMETER_ERROR(" Write past the extents ");
  h.position += bytes;
}

static uint8_t WriteBlocks(odmt& volume, TOdFileHandle* h, uint32_t n, const uint8_t* data, uint32_t count,
                           bool flush) {
  uint8_t rc = kFmsOk;
  if (!OdCheckHandle(volume, h, true, rc)) return rc;
  if (count < 1 || !data) return kFmsParameterError;
  FmsGuard(rc, [&] {
    uint32_t first = n;
    // All blocks are located, and the file expanded if necessary, before any data is written. A
    // first block of 0 is resolved once and the others follow it.
    OdLocateBlock(volume, *h, first);
    OdSetBlockBit(*h, first, true);
    for (uint32_t i = 1; i < count; ++i) {
      uint32_t m = first + i;
      OdLocateBlock(volume, *h, m);
      OdSetBlockBit(*h, m, true);
    }
    // OdLocateBlock left the position at the last block, so it goes back to the first for one
    // continuous write.
    h->position = (uint64_t)(first - 1) * h->record.blockLength;
    OdWriteBytes(volume.Unit(), *h, data, count * h->record.blockLength);
  });
  if (rc) return rc;
  // The data has been written, but the changed entries and block maps wait for a later flush; the
  // volume is marked so that this is known.
  if (!flush) {
    volume.SetChanged();
    return kFmsOk;
  }
  return OdFlushVolume(volume.Unit(), h->entries, h->blockMaps);
}

uint8_t OdWriteFileBlock(odmt& volume, TOdFileHandle* h, uint32_t n, const uint8_t* data) {
  return WriteBlocks(volume, h, n, data, 1, true);
}

uint8_t OdWriteFileBlocks(odmt& volume, TOdFileHandle* h, uint32_t n, const uint8_t* data, uint32_t count) {
  return WriteBlocks(volume, h, n, data, count, false);
}
