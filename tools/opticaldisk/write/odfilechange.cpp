// Create, directory entries, delete and rename on a mounted own volume.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "odalloc.h"
#include "odexcept.h"
#include "odfilewrite.h"
#include "odvolfmt.h"

namespace {

int32_t BlockSize(const odmt& v) { return OdUnitGeometry(v.Unit()).sectorSize; }

// The number kOdVtocFileNumber never matches, so delete and rename answer kFmsNotFound for it. The
// pointer goes into the vector and is good only until entries are added or erased.
TOdVtocEntry* VtocEntry(odmt& v, uint32_t fileNumber) {
  for (TOdVtocEntry& e : v.VtocEntries())
    if (e.fileNumber == fileNumber && fileNumber != kOdVtocFileNumber) return &e;
  return nullptr;
}

// The logical block that holds a byte of the file.
uint32_t BlockAt(const TOdFileHandle& h, uint64_t position, uint32_t s) {
  uint64_t at = 0;
  for (const TOdExtent& e : OdHandleExtents(h)) {
    // With 2048-byte blocks and extents of 4096 bytes at blocks 100 and 200, byte 5000 lies 904
    // bytes into the second extent, so the answer is block 200.
    if (position < at + e.length) return e.position + (uint32_t)((position - at) / s);
    at += e.length;
  }
  throw PARAMETER_ERROR(" Position past the extents ");
}

void MarkChanged(TOdCached* c) {
  if (c->state == kOdOnDisk) c->state = kOdChanged;
}

// Copies the pointers into a vector so that the chain can be indexed; the blocks themselves still
// belong to the list. A null or empty list gives an empty vector.
std::vector<TOdCached*> Chain(OdList* list) {
  std::vector<TOdCached*> out;
  if (!list || !list->First()) return out;
  do {
    void* data = nullptr;
    list->Current(data);
    out.push_back((TOdCached*)data);
  } while (list->Next());
  return out;
}

// Sets the reference, 36 bytes into an indirect entry, to the next file entry in the chain. Its
// length is two blocks because the old layout puts each file entry's indirect entry right behind
// it. A fileEntry of 0 leaves the field cleared, which ends the chain.
void PointAt(TOdCached* ie, uint32_t fileEntry, int32_t s) {
  uint8_t* icb = ie->Data() + 36;
  memset(icb, 0, 16);
  if (fileEntry) {
    OdPut32(icb, 2 * (uint32_t)s);
    OdPut32(icb + 4, fileEntry);
  }
  MarkChanged(ie);
}

// A file entry's place in the chain: its ICB tag's prior-recorded number and parent.
void SetEntryChainPlace(odmt& v, uint32_t block, uint32_t prior, uint32_t parent) {
  // If an open file in partition 0 already caches this entry, the cached copy is the one to
  // change. A second copy written to disk would be overwritten when that handle is flushed.
  for (TOdFileHandle* h : v.Handles()) {
    TOdCached* e = h->Entry();
    if (e && (uint32_t)e->address == block && h->partition == 0) {
      OdPut32(e->Data() + 16, prior);
      OdPut32(e->Data() + 28, parent);
      MarkChanged(e);
      return;
    }
  }
  TOdCached* e = OdReadDescriptorAtBlock(v.Unit(), (int32_t)block, 0);
  OdPut32(e->Data() + 16, prior);
  OdPut32(e->Data() + 28, parent);
  e->state = kOdChanged;
  // No handle keeps this copy, so it is written at once and freed whether or not the write
  // succeeds.
  try {
    OdFlushEntry(v.Unit(), e, true);
  } catch (...) {
    free(e);
    throw;
  }
  free(e);
}

// The old layout's chain with the deleted file's indirect entry taken out.
void RepairChain(odmt& v, uint32_t fileEntry) {
  TOdPartitionContext& p = OdUnitPartitions(v.Unit());
  const int32_t s = BlockSize(v);
  std::vector<TOdCached*> chain = Chain(p.indirect);
  // The first indirect entry is never dropped. An entry that is not in the chain also leaves
  // everything as it is.
  if (chain.size() <= 2) return;
  size_t k = 0;
  while (k < chain.size() && (uint32_t)chain[k]->address != fileEntry + 1) ++k;
  if (k == 0 || k == chain.size()) return;
  TOdCached* dropped = chain[k];
  const size_t lastAt = chain.size() - 1;
  TOdCached* last = chain[lastAt];
  // The dropped entry's number and parent are read here because whichever entry takes its place
  // inherits them.
  const uint32_t prior = OdGet32(dropped->Data() + 16), parent = OdGet32(dropped->Data() + 28);
  if (k == lastAt) {
    chain.pop_back();
    // The dropped entry was the last one, so its predecessor simply points nowhere.
    PointAt(chain.back(), 0, s);
  } else if (k + 1 == lastAt) {
    // The dropped entry was last but one: the last entry moves up by one place and its predecessor
    // is linked to it.
    OdPut32(last->Data() + 16, prior);
    OdPut32(last->Data() + 28, parent);
    MarkChanged(last);
    // A file entry sits one block before its indirect entry and carries a number one lower, hence
    // both subtractions of 1.
    SetEntryChainPlace(v, (uint32_t)last->address - 1, prior - 1, parent);
    PointAt(chain[k - 1], (uint32_t)last->address - 1, s);
    chain.erase(chain.begin() + (long)k);
  } else {
    // In the middle of the chain, the last entry is moved into the gap, so the entries between
    // keep their numbers. Dropping B from A B C D E gives A E C D: E takes B's number, parent and
    // forward reference, A points at E, and D now ends the chain.
    const uint32_t following = OdGet32(dropped->Data() + 40);
    memcpy(last->Data() + 36, dropped->Data() + 36, 16);
    OdPut32(last->Data() + 16, prior);
    OdPut32(last->Data() + 28, parent);
    MarkChanged(last);
    const uint32_t moved = (uint32_t)last->address - 1;
    SetEntryChainPlace(v, moved, prior - 1, parent);
    PointAt(chain[k - 1], moved, s);
    PointAt(chain[lastAt - 1], 0, s);
    if (following) {
      TOdCached* next = chain[k + 1];
      // The file entry that followed the dropped one keeps its number but gets the moved entry as
      // its parent.
      SetEntryChainPlace(v, following, OdGet32(next->Data() + 16) - 1, moved);
    }
    chain[k] = last;
    chain.pop_back();
  }
  // The blocks go on living in the new list, so the old list must give up ownership before it is
  // destroyed. Only the dropped block is freed, at the end.
  p.indirect->SetOwnsData(false);
  OdList::Destroy(p.indirect);
  p.indirect = OdList::Create(true);
  for (TOdCached* ie : chain) p.indirect->Append(ie);
  free(dropped);
}

}  // namespace

// Builds a file in partition 0 in a fixed order: reserve check, file entry, links to the chain,
// data extents, integrity counts, the file's own indirect entry, then the flush. The caller gets a
// handle it must free and still has to add the directory entry.
TOdFileHandle* OdNewFile(odmt& v, uint8_t characteristics, TOdFileRecord record, std::string* failure) {
  const int unit = v.Unit();
  const int32_t s = BlockSize(v);
  const bool old = OdUnitEntry(unit).oldFormat;
  TOdPartitionContext& p = OdUnitPartitions(unit);
  const uint32_t blocks = record.blocks;
  // The reserve is checked for the whole file before the first block is taken.
  if (!OdReserveOk(unit, (int64_t)blocks * record.blockLength)) throw MEDIA_FULL(" Reserve ");
  const uint32_t entryBlocks = old ? 2 : 1;
  TOdExtent got;
  // The entry and, in the old layout, its indirect entry must be adjacent, so a shorter extent is
  // of no use and goes back.
  if (OdAllocate(unit, 0, entryBlocks * (uint32_t)s, got) < entryBlocks * (uint32_t)s) {
    if (got.length) OdReleaseExtents(unit, 0, {{got.position, got.length / (uint32_t)s}});
    throw MEDIA_FULL(" No room for a file entry ");
  }
  const uint32_t fileNumber = got.position;
  SYSTEMTIME now;
  GetLocalTime(&now);
  record.fileNumber = fileNumber;
  // OdExpandFile numbers new blocks from the record's count onwards, so the count starts at 0 and
  // is set only after the expansion.
  record.blocks = 0;
  record.created = OdDateText(now);
  TOdFileHandle* h = new TOdFileHandle;
  h->self = h;
  h->fileNumber = fileNumber;
  h->characteristics = characteristics;
  h->record = record;
  h->entries = OdList::Create(true);
  h->blockMaps = OdList::Create(true);
  h->structures.push_back({fileNumber, entryBlocks});
  try {
    TOdCached* entry = OdNewCached(s, (int32_t)fileNumber, 0, kOdBuilt);
    h->entries->Append(entry);
    uint64_t unique = fileNumber == kOdRootFileNumber || !p.integrity ? 0 : OdGet64(p.integrity->Data() + 40);
    OdBuildFileEntry(entry->Data(), fileNumber, s, old, characteristics & kOdDirectory, record, unique, now);
    std::vector<TOdCached*> chain = Chain(p.indirect);
    if (old && !chain.empty()) {
      // With three indirect entries in the chain, the new file entry gets number 3 and its own
      // indirect entry number 4. The parent is the file entry one block before the last indirect
      // entry.
      OdSetIcbTag(entry->Data(), true, 5, (uint32_t)chain.size(), (uint32_t)chain.back()->address - 1);
      PointAt(chain.back(), fileNumber, s);
    }
    OdExpandFile(v, *h, blocks * record.blockLength, record.createFill);
    h->record.blocks = blocks;
    OdStoreRecord(*h);
    if (p.integrity) {
      if (fileNumber == kOdRootFileNumber)
        OdCountIntegrity(p.integrity->Data(), characteristics, 1);
      else
        OdUpdateIntegrity(p.integrity->Data(), 0, 0, characteristics, 1, now);
      MarkChanged(p.integrity);
    }
    if (old && p.indirect) {
      TOdCached* ie = OdNewCached(52, (int32_t)fileNumber + 1, 0, kOdBuilt);
      // The chain vector was filled before this file joined, so its last element is still the
      // predecessor.
      uint32_t parent = chain.empty() ? 0 : (uint32_t)chain.back()->address - 1;
      OdBuildIndirectEntry(ie->Data(), fileNumber + 1, (uint32_t)chain.size() + 1, parent, 0, s);
      p.indirect->Append(ie);
    }
    if (uint8_t rc = OdFlushVolume(unit, h->entries, h->blockMaps)) throw _ERROR(" Flush ", rc);
  } catch (const EOdLibError& error) {
    // Extents taken so far are not returned. The text names them for the caller, and the exception
    // then continues upwards.
    if (failure) {
      *failure = "File entry at block " + std::to_string(fileNumber) + " and " + std::to_string(h->structures.size()) +
                 " structure extents stay allocated:" + std::string(error.Message.c_str());
    }
    OdFreeHandle(h);
    throw;
  }
  return h;
}

namespace {

uint8_t AddDirectoryEntry(odmt& v, const std::string& directoryPath, uint32_t directory, uint32_t icb,
                          uint8_t characteristics, uint16_t version, const std::string& type, const std::string& name) {
  const int unit = v.Unit();
  uint8_t rc = kFmsOk;
  TOdFileHandle* d = OdOpenFile(v, directory, nullptr, nullptr, rc);
  if (!d) return rc;
  // Slot 0 asks OdLocateBlock for the first slot whose bit is clear; a full directory is expanded
  // by its own expansion count.
  uint32_t slot = 0;
  uint8_t fid[kOdFileIdBytes];
  FmsGuard(rc = kFmsOk, [&] {
    OdLocateBlock(v, *d, slot);
    OdSetBlockBit(*d, slot, true);
    // Slots count from 1, so slot 3 starts after two descriptors. The block that holds this byte
    // goes into the descriptor's tag.
    const uint64_t at = (uint64_t)(slot - 1) * kOdFileIdBytes;
    OdBuildFileIdentifier(fid, BlockAt(*d, at, (uint32_t)BlockSize(v)), OdUnitEntry(unit).oldFormat, name, type,
                          characteristics, icb, BlockSize(v), version);
    d->position = at;
    OdWriteBytes(unit, *d, fid, kOdFileIdBytes);
  });
  // The directory is flushed only if the change succeeded, but it is closed either way.
  if (!rc) rc = OdFlushVolume(unit, d->entries, d->blockMaps);
  uint8_t closed = kFmsOk;
  OdCloseFile(v, d, closed);
  if (rc) return rc;
  // The entry in memory is added only once the descriptor is on disk, so a failure above leaves
  // the VTOC as it was.
  TOdVtocEntry e = {};
  std::string full = directoryPath + name + (characteristics & kOdDirectory ? "\\" : "");
  memcpy(e.name, OdPadded(full, 32).data(), 32);
  memcpy(e.type, OdPadded(type, 3).data(), 3);
  e.version = version;
  e.fileNumber = icb;
  e.characteristics = characteristics;
  memcpy(e.icb, fid + 20, 16);
  e.directory = directory;
  e.slot = slot;
  v.VtocEntries().push_back(e);
  ++v.VtocFileRecord().blocks;
  return kFmsOk;
}

// Reads, changes and writes back the descriptor of a directory slot.
template <class Change>
uint8_t ChangeDescriptor(odmt& v, const TOdVtocEntry& entry, Change change) {
  // The change callback also receives the directory's handle, so a slot's block bit can be altered
  // in the same flush as its descriptor.
  const int unit = v.Unit();
  uint8_t rc = kFmsOk;
  TOdFileHandle* d = OdOpenFile(v, entry.directory, nullptr, nullptr, rc);
  if (!d) return rc;
  FmsGuard(rc = kFmsOk, [&] {
    d->position = (uint64_t)(entry.slot - 1) * kOdFileIdBytes;
    std::vector<uint8_t> fid = OdReadBytes(unit, *d, kOdFileIdBytes);
    fid.resize(kOdFileIdBytes, 0);
    change(fid.data(), *d);
    // The position is set again so that the write lands on the same slot, wherever the read left
    // it.
    d->position = (uint64_t)(entry.slot - 1) * kOdFileIdBytes;
    OdWriteBytes(unit, *d, fid.data(), kOdFileIdBytes);
  });
  if (!rc) rc = OdFlushVolume(unit, d->entries, d->blockMaps);
  uint8_t closed = kFmsOk;
  OdCloseFile(v, d, closed);
  return rc;
}

}  // namespace

uint8_t OdCreateFile(odmt& v, const TOdCreateRequest& q, uint32_t& fileNumber, TOdFileHandle** handle,
                     std::string* failure) {
  fileNumber = 0;
  if (handle) *handle = nullptr;
  uint8_t rc = kFmsOk;
  if (!OdVolumeCheck(v, nullptr, rc)) return rc;
  if (!v.OwnVolume()) return kFmsWriteError;
  const std::string path = OdTrimmed(OdNormalName(q.path)), type = OdPadded(q.type, 3);
  if ((rc = OdCheckNameFree(v, path, type, q.version)) != kFmsOk) return rc;
  std::string directory, name;
  uint8_t characteristics = 0;
  if (!OdSplitPath(path, q.version, directory, name, characteristics, rc)) return rc;
  const uint32_t parent = OdFindDirectory(v, directory, rc);
  if (!parent) return kFmsNotFound;
  SYSTEMTIME now;
  GetLocalTime(&now);
  TOdFileRecord r;
  // A directory gets its own fixed record; block length, counts and attributes in the request
  // apply to files only.
  if (characteristics & kOdDirectory) {
    r = OdDirectoryRecord(name, 0, OdDateText(now));
  } else {
    r.blockLength = q.blockLength;
    r.blocks = q.blocks;
    r.expansion = q.expansion;
    r.createFill = q.createFill;
    r.expandFill = q.expandFill;
    r.sequential = q.sequential;
    memcpy(r.attributes, q.attributes, 32);
  }
  r.name = OdPadded(name, 32);
  r.type = type;
  r.version = q.version;
  // A block length of 0 is refused here, before any space has been taken.
  if (!r.blockLength) return kFmsParameterError;
  TOdFileHandle* h = nullptr;
  if (!FmsGuard(rc, [&] { h = OdNewFile(v, characteristics, r, failure); })) return rc;
  fileNumber = h->fileNumber;
  // The number is copied first, since the handle is gone after this. A caller that wants the file
  // open gets a new handle below.
  OdFreeHandle(h);
  // The file is complete on disk before its name is entered, so a directory entry never refers to
  // a file entry that failed to be written.
  if ((rc = AddDirectoryEntry(v, directory, parent, fileNumber, characteristics, q.version, type, name)) != kFmsOk) {
    if (failure) *failure = "File entry at block " + std::to_string(fileNumber) + " stays allocated with no directory entry";
    return rc;
  }
  if (q.open && handle) {
    *handle = OdOpenFile(v, fileNumber, nullptr, nullptr, rc);
    // A file that is open already still counts as success for the creation.
    if (rc == kFmsAlreadyOpen) rc = kFmsOk;
  }
  return rc;
}

uint8_t OdDeleteFile(odmt& v, TOdFileHandle* h) {
  uint8_t rc = kFmsOk;
  if (!OdCheckHandle(v, h, true, rc)) return rc;
  const int unit = v.Unit();
  // A directory can go only when no slot bit is set, that is, when it holds no entries.
  if (h->characteristics & kOdDirectory)
    for (uint32_t n = 1; n <= h->record.blocks; ++n)
      if (OdBlockBit(*h, n)) return kFmsNotPermitted;
  TOdVtocEntry* found = VtocEntry(v, h->fileNumber);
  if (!found) return kFmsNotFound;
  // A copy is taken because the vector element is erased further down while its values are still
  // needed.
  const TOdVtocEntry entry = *found;
  // The tag is completed after the other bytes have changed. Clearing the slot's bit lets a later
  // AddDirectoryEntry use the slot again.
  rc = ChangeDescriptor(v, entry, [&](uint8_t* fid, TOdFileHandle& d) {
    fid[18] |= kOdDeleted;
    memset(fid + 20, 0, 16);
    OdCompleteTag(fid);
    OdSetBlockBit(d, entry.slot, false);
  });
  if (rc) return rc;
  std::vector<TOdVtocEntry>& vtoc = v.VtocEntries();
  vtoc.erase(std::remove_if(vtoc.begin(), vtoc.end(),
                            [&](const TOdVtocEntry& e) { return e.fileNumber == entry.fileNumber; }),
             vtoc.end());
  --v.VtocFileRecord().blocks;
  // The name is removed before the space is released, so a failure from here on cannot leave a
  // directory entry that points at blocks given to another file.
  FmsGuard(rc, [&] {
    // The release reads the file's structures from the disk: what is cached goes there first.
    if (uint8_t flushed = OdFlushVolume(unit, h->entries, h->blockMaps)) throw _ERROR(" Flush ", flushed);
    OdReleaseFile(unit, h->partition, h->fileNumber);
    if (OdUnitEntry(unit).oldFormat) RepairChain(v, h->fileNumber);
    TOdPartitionContext& p = OdUnitPartitions(unit);
    if (p.integrity) {
      OdCountIntegrity(p.integrity->Data(), h->characteristics, -1);
      MarkChanged(p.integrity);
    }
    if (uint8_t flushed = OdFlushVolume(unit)) throw _ERROR(" Flush ", flushed);
  });
  // The handle is dropped even if the release failed, because the file no longer has a name.
  OdForgetHandle(v, h);
  return rc;
}

uint8_t OdRenameFile(odmt& v, TOdFileHandle* h, const std::string& newPath, const uint8_t* attributes32,
                     uint16_t version, const std::string& newType) {
  uint8_t rc = kFmsOk;
  if (!OdCheckHandle(v, h, true, rc)) return rc;
  std::string directory, name;
  uint8_t characteristics = 0;
  const std::string path = OdTrimmed(OdNormalName(newPath)), type = OdPadded(newType, 3);
  if (!OdSplitPath(path, version, directory, name, characteristics, rc)) return rc;
  const uint32_t parent = OdFindDirectory(v, directory, rc);
  if (!parent) return kFmsNotFound;
  TOdVtocEntry* found = VtocEntry(v, h->fileNumber);
  if (!found) return kFmsNotFound;
  // A rename stays within one directory; a path that leads to another is refused.
  if (found->directory != parent) return kFmsParameterError;
  const bool old = OdUnitEntry(v.Unit()).oldFormat;
  uint8_t kept[kOdFileIdBytes] = {};
  rc = ChangeDescriptor(v, *found, [&](uint8_t* fid, TOdFileHandle&) {
    uint8_t icb[16];
    // Rebuilding the descriptor overwrites its reference to the file entry, so all 16 bytes are
    // saved and put back, and the tag is completed again. The characteristics and tag location are
    // also those of the old descriptor.
    memcpy(icb, fid + 20, 16);
    const uint8_t c = fid[18];
    OdBuildFileIdentifier(fid, OdGet32(fid + 12), old, name, type, c, OdGet32(icb + 4), BlockSize(v), version);
    memcpy(fid + 20, icb, 16);
    OdCompleteTag(fid);
    memcpy(kept, fid, sizeof kept);
  });
  if (rc) return rc;
  found = VtocEntry(v, h->fileNumber);
  std::string full = directory + name + (found->characteristics & kOdDirectory ? "\\" : "");
  const std::string before = OdTrimmed(std::string(found->name, 32));
  // The paths of what a renamed directory holds follow it.
  if (found->characteristics & kOdDirectory)
    for (TOdVtocEntry& e : v.VtocEntries()) {
      std::string path = OdTrimmed(std::string(e.name, 32));
      if (&e != found && path.compare(0, before.size(), before) == 0)
        memcpy(e.name, OdPadded(full + path.substr(before.size()), 32).data(), 32);
    }
  memcpy(found->name, OdPadded(full, 32).data(), 32);
  memcpy(found->type, type.data(), 3);
  found->version = version;
  memcpy(found->icb, kept + 20, 16);
  h->record.name = OdPadded(name, 32);
  h->record.type = type;
  // Null keeps the attributes the file has.
  if (attributes32) memcpy(h->record.attributes, attributes32, 32);
  OdStoreRecord(*h);
  return OdFlushVolume(v.Unit(), h->entries, h->blockMaps);
}
