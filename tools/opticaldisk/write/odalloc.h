// Space allocation and release of the writing half: first fit from the
// sorted free list, extents joined up to the maximum extent, release with
// merge, the integrity descriptor's free space and the reserve that create
// and expand keep free.
#pragma once

#include <stdint.h>

#include <vector>

#include "odfileset.h"
#include "odspace.h"

// The list form: takes wanted blocks (at least 1) by first fit, or the
// largest extent whole when none is long enough; MEDIA_FULL when the list
// is empty. max is the longest extent in blocks.
TOdFreeExtent OdTakeExtent(std::vector<TOdFreeExtent>& free, uint32_t wanted, uint32_t max);
// Released extents sorted, joined and merged into the free list.
void OdMergeReleased(std::vector<TOdFreeExtent>& free, std::vector<TOdFreeExtent> released, uint32_t max);

// Allocate on a unit's slot: the bytes obtained (whole blocks, at most the
// maximum extent; fewer than asked when no extent was long enough, 0 for a
// slot with neither a space list nor a space bitmap, or nothing asked) and
// the extent as (length in bytes, first block). On a bitmap the blocks
// taken are cleared in it, by the same first fit over its runs.
uint32_t OdAllocate(int unit, int slot, uint32_t wantedBytes, TOdExtent& result);
// Returns extents to a slot's free list (or sets them free in its bitmap)
// and accounts them. Extents that are free already, overlap one another,
// lie outside the partition (or the bitmap) or, on a free list's
// partition, among its first ten blocks (the file set, the free list, the
// first indirect entry) are refused (BAD_MEDIA) before anything changes.
void OdReleaseExtents(int unit, int slot, const std::vector<TOdFreeExtent>& extents);
// Every extent a file holds, read from its entry at the file number: the
// entry (with its indirect entry in the old layout), its data extents
// (allocated, recorded or not) through its continuation blocks and those
// blocks, and the extents of its block map; in the order found. A damaged
// entry or chain raises before anything is returned.
std::vector<TOdFreeExtent> OdCollectFileExtents(int unit, uint32_t fileNumber);
// The release of a file: its extents collected and returned to the free
// space of the slot its file number names.
void OdReleaseFile(int unit, int slot, uint32_t fileNumber);
// Writes a free list into the slot's space blocks, adding continuation
// blocks taken from the list itself when they are needed.
void OdStoreFreeExtents(int unit, int slot, std::vector<TOdFreeExtent> free);
// Blocks added to the free space (negative: taken), the integrity set
// open, the used count of the status record moved the other way.
void OdAccount(int unit, int32_t blocks);
// Whether bytes can be given and 50 sectors still stay free; true when the
// unit has no volume mounted.
bool OdReserveOk(int unit, int64_t bytes);
