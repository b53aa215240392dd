// File handles, lookup, open and close, block reads, seek and file
// information on a mounted volume.
#include "odfile.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "odexcept.h"
#include "odfilewalk.h"
#include "odvolfmt.h"

namespace {

// Gets item n of a list, counted from 1, or null when there is no list or no such item. It works
// by moving the list's own position, so even a lookup through a const handle changes where the
// list stands.
TOdCached* Item(OdList* list, int32_t n) {
  void* data = nullptr;
  if (!list || !list->GoTo(n) || !list->Current(data)) return nullptr;
  return (TOdCached*)data;
}

// Where a cached block's descriptors lie and how many bytes they may take.
void DescriptorArea(const TOdCached* block, int32_t& offset, int32_t& bytes) {
  const uint8_t* d = const_cast<TOdCached*>(block)->Data();
  uint16_t tag = OdGet16(d);
  // A continuation block has a fixed head of 24 bytes, with the length of its descriptors at byte
  // 20. The length comes from the disc and is therefore cut to what the cached block holds.
  if (tag == TI_ALLOC_EXT_DESC) {
    offset = 24;
    bytes = (int32_t)std::min<uint32_t>(OdGet32(d + 20), (uint32_t)(block->length - 24));
    return;
  }
  // The last eight bytes of the fixed part are the lengths of the extended attributes and of the
  // descriptors, which follow in that order. A plain file entry with 252 attribute bytes has its
  // descriptors at 176 + 252 = 428, and in a 2048-byte block they can take 1620 bytes at most.
  uint32_t fixed = tag == TI_EXT_FILE_ENTRY ? 216 : 176;
  offset = (int32_t)(fixed + OdGet32(d + fixed - 8));
  bytes = (int32_t)std::min<uint32_t>(OdGet32(d + fixed - 4), (uint32_t)std::max(0, block->length - offset));
}

// Looks the pointer up among the volume's open handles and reads self only from a handle in that
// list, so the caller's pointer is compared but not followed until it is known to be open.
TOdFileHandle* Live(const odmt& volume, const TOdFileHandle* handle) {
  for (TOdFileHandle* h : volume.Handles())
    if (h == handle && h->self == h) return h;
  return nullptr;
}

}  // namespace

TOdCached* TOdFileHandle::Entry() const { return Item(entries, 1); }

// Builds the handle for one file: caches the file entry and its continuation blocks, and takes the
// record from the entry or makes one up. The caller owns the result, and failures leave as
// exceptions. The handle is not yet in the volume's list; OdOpenFile puts it there.
TOdFileHandle* OdLoadFile(int unit, uint32_t fileNumber, uint8_t characteristics, bool own) {
  const int32_t s = OdUnitGeometry(unit).sectorSize;
  TOdFileEntryRead fe = OdReadFileEntry(unit, fileNumber);
  // Checked before the handle is allocated, so this throw leaves nothing to release.
  if (own && OdGet16(fe.bytes.data()) != TI_FILE_ENTRY) throw ILLEGAL_TAG_ID(" Illegal tag id ");
  TOdFileHandle* h = new TOdFileHandle;
  h->self = h;
  h->fileNumber = fileNumber;
  h->partition = fe.partition;
  h->characteristics = characteristics;
  h->entries = OdList::Create(true);
  h->blockMaps = OdList::Create(true);
  h->form = fe.form;
  h->informationLength = fe.InformationLength();
  try {
    TOdCached* entry = OdNewCached((int32_t)fe.bytes.size(), (int32_t)fe.block, fe.partition, kOdOnDisk, s);
    memcpy(entry->Data(), fe.bytes.data(), fe.bytes.size());
    // The file entry has to be the first item: Entry() takes item 1, and OdHandleExtents starts
    // its chain there.
    h->entries->Append(entry);
    h->structures.push_back({fe.block, OdUnitEntry(unit).oldFormat ? 2u : 1u});
    // In form 3 the file's data stands in the entry itself, in the place where the descriptors
    // would be, right behind the extended attributes.
    if (fe.form == 3) {
      h->embedded = true;
      h->embeddedOffset = fe.fixed + fe.eaLength;
    }
    // The walk checks every extent and the chain; the blocks it passes are kept.
    OdWalkAllocation(unit, fe, [&](const TOdExtent& e) {
      // Only continuation blocks are cached. Data extents are decoded again from the cached blocks
      // whenever OdHandleExtents is called.
      if (e.type != kOdNextExtent) return true;
      h->entries->Append(OdReadDescriptorAtBlock(unit, (int32_t)e.position, fe.partition));
      h->structures.push_back({e.position, 1});
      return true;
    });
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The record and the block maps lie in the extended attributes. A foreign volume, or an
    // attribute area that is too short, gets a made-up record and no block map.
    if (own && fe.eaLength >= 252) {
      h->record = OdDecodeFileRecord(fe.bytes.data() + kOdFileRecordOffset);
      for (int i = 0; i < kOdBlockMapExtents; ++i) {
        const uint8_t* map = fe.bytes.data() + kOdBlockMapOffset + 8 * i;
        uint32_t length = OdGet32(map), block = OdGet32(map + 4);
        // The first extent of length 0 ends the list, and later slots are not looked at.
        if (!length) break;
        // Position and length come from the disc, so they are checked against the partition before
        // they decide how much is read.
        OdCheckExtent(unit, fe.partition, block, length);
        uint8_t* bits = OdReadBlocks(unit, (int32_t)block, fe.partition, (int32_t)length);
        TOdCached* piece = OdNewCached((int32_t)length, (int32_t)block, fe.partition, kOdOnDisk, s);
        memcpy(piece->Data(), bits, length);
        free(bits);
        h->blockMaps->Append(piece);
        h->structures.push_back({block, (uint32_t)OdSectorsFor(unit, (int32_t)length)});
      }
    } else {
      TOdFileRecord& r = h->record;
      r.name = std::string(32, ' ');
      r.type = "   ";
      r.version = 0;
      r.fileNumber = fileNumber;
      // Rounds up to blocks of 512: 1000 bytes give 999 / 512 + 1 = 2. The signed type matters for
      // an empty file, where -1 / 512 is 0 and the result is 1 block; unsigned arithmetic would
      // wrap round.
      r.blocks = (uint32_t)(((int64_t)h->informationLength - 1) / 512 + 1);
      r.createFill = 1;
      r.expansion = 1;
      r.expandFill = 1;
      r.sequential = 1;
      r.blockLength = 512;
      OdEncodeAttributes(r.attributes, OdForeignAttributes(now));
      r.created = OdDateText(now);
    }
  } catch (...) {
    // The handle may be half built here. It is freed with whatever it has cached so far, and the
    // error goes on to the caller.
    OdFreeHandle(h);
    throw;
  }
  return h;
}

// Accepts null and handles without lists, such as the one for the VTOC. It does not touch the
// volume's list, so an open handle has to be taken out there first, as OdForgetHandle does.
void OdFreeHandle(TOdFileHandle* h) {
  if (!h) return;
  if (h->entries) OdList::Destroy(h->entries);
  if (h->blockMaps) OdList::Destroy(h->blockMaps);
  h->self = nullptr;
  delete h;
}

std::vector<TOdExtent> OdHandleExtents(const TOdFileHandle& h) {
  std::vector<TOdExtent> out;
  if (h.embedded || !h.entries) return out;
  // Follows the chain by list order: item n + 1 is the continuation of item n, because OdLoadFile
  // appended the blocks as the walk met them. Descriptors behind a continuation are ignored, and a
  // block without one ends the chain.
  for (int32_t n = 1; n <= h.entries->Count(); ++n) {
    TOdCached* block = Item(h.entries, n);
    int32_t offset = 0, bytes = 0;
    DescriptorArea(block, offset, bytes);
    bool next = false;
    for (const TOdExtent& e : OdReadExtents(block->Data() + offset, bytes, h.form)) {
      if (e.type == kOdNextExtent) {
        next = true;
        break;
      }
      out.push_back(e);
    }
    if (!next) break;
  }
  return out;
}

// Reads from the handle's position and moves it on. A request that runs over the information
// length is shortened: 512 bytes asked at position 1000 of 1200 give 200. Starting at or past the
// end throws END_OF_FILE.
std::vector<uint8_t> OdReadBytes(int unit, TOdFileHandle& h, uint32_t bytes) {
  const uint64_t end = std::min<uint64_t>((uint64_t)h.record.blocks * h.record.blockLength, h.informationLength);
  if (h.position >= end) throw END_OF_FILE(" End of file ");
  uint64_t want = std::min<uint64_t>(bytes, h.informationLength - h.position);
  // Filled with zeros beforehand, because extents that are not recorded are skipped below and must
  // read as zeros.
  std::vector<uint8_t> out((size_t)want, 0);
  if (h.embedded) {
    TOdCached* entry = h.Entry();
    uint64_t room = entry->length > (int32_t)h.embeddedOffset ? entry->length - h.embeddedOffset : 0;
    for (uint64_t i = 0; i < want && h.position + i < room; ++i)
      out[(size_t)i] = entry->Data()[h.embeddedOffset + h.position + i];
    h.position += want;
    return out;
  }
  const uint32_t s = (uint32_t)OdUnitGeometry(unit).sectorSize;
  uint64_t at = 0, done = 0;
  for (const TOdExtent& e : OdHandleExtents(h)) {
    if (done >= want) break;
    uint64_t from = h.position + done;
    // With at as the extent's first byte in the file, position 7000 in extents of 4096 and 8192
    // bytes falls into the second, 2904 bytes in. For 2048-byte sectors that is one block further
    // and 856 bytes to skip.
    if (from < at + e.length) {
      uint32_t inside = (uint32_t)(from - at);
      uint32_t take = (uint32_t)std::min<uint64_t>(e.length - inside, want - done);
      if (e.type == kOdRecorded) {
        uint32_t skip = inside % s;
        uint8_t* data = OdReadBlocks(unit, (int32_t)(e.position + inside / s), h.partition, (int32_t)(skip + take));
        memcpy(out.data() + done, data + skip, take);
        free(data);
      }
      // Counted for unrecorded extents as well, otherwise the data of the next extent would land
      // too early in the result.
      done += take;
    }
    at += e.length;
  }
  h.position += want;
  return out;
}

// Tells whether block n, counted from 1, is marked in the block map. The pieces form one run of
// bits, lowest bit of a byte first: block 10 is bit 9, so byte 1, bit 1. A block outside the map
// counts as not marked.
bool OdBlockBit(const TOdFileHandle& h, uint32_t n) {
  if (n < 1 || !h.blockMaps) return false;
  uint32_t bit = n - 1, base = 0;
  for (int32_t i = 1; i <= h.blockMaps->Count(); ++i) {
    TOdCached* piece = Item(h.blockMaps, i);
    uint32_t bits = (uint32_t)piece->length * 8;
    if (bit < base + bits) return (piece->Data()[(bit - base) / 8] >> ((bit - base) % 8)) & 1;
    base += bits;
  }
  return false;
}

void OdSetBlockBit(TOdFileHandle& h, uint32_t n, bool set) {
  if (n < 1 || !h.blockMaps) throw WRONG_BLOCK_NUMBER(" Block outside the block map ");
  uint32_t bit = n - 1, base = 0;
  for (int32_t i = 1; i <= h.blockMaps->Count(); ++i) {
    TOdCached* piece = Item(h.blockMaps, i);
    uint32_t bits = (uint32_t)piece->length * 8;
    if (bit < base + bits) {
      uint8_t& byte = piece->Data()[(bit - base) / 8];
      uint8_t mask = (uint8_t)(1u << ((bit - base) % 8));
      byte = set ? (uint8_t)(byte | mask) : (uint8_t)(byte & ~mask);
      // Only a block that still matches the disc becomes changed; one in another state keeps it.
      // The bit itself is altered in the cache alone.
      if (piece->state == kOdOnDisk) piece->state = kOdChanged;
      return;
    }
    base += bits;
  }
  // Unlike the lookup, which answers false, marking a block beyond the last piece is an error.
  throw WRONG_BLOCK_NUMBER(" Block outside the block map ");
}

// The number of blocks the map can mark, eight for each byte: a single piece of 2048 bytes covers
// 16384.
uint32_t OdBlockMapBits(const TOdFileHandle& h) {
  uint32_t bits = 0;
  for (int32_t i = 1; h.blockMaps && i <= h.blockMaps->Count(); ++i) bits += (uint32_t)Item(h.blockMaps, i)->length * 8;
  return bits;
}

// Copies the record back into the cached file entry and marks that entry changed; nothing is
// written to the disc here. The handle must have a cached entry, which the VTOC handle lacks.
void OdStoreRecord(TOdFileHandle& h) {
  TOdCached* entry = h.Entry();
  OdEncodeFileRecord(entry->Data() + kOdFileRecordOffset, h.record);
  if (entry->state == kOdOnDisk) entry->state = kOdChanged;
}

std::string OdNormalName(const std::string& path) {
  std::string name = OdTrimmed(path);
  // Names other than vtoc1 are compared with a leading backslash, so "docs\plan" becomes
  // "\docs\plan", and an empty path becomes a single backslash.
  if (name != "vtoc1" && (name.empty() || name[0] != '\\')) name = "\\" + name;
  return OdPadded(name, 32);
}

// Finds a file number by name, with 0 for not found. Type and version go both ways: a blank type
// matches any type and version 0 asks for the highest one, and a hit fills in what was found. On a
// miss both stay as they were.
uint32_t OdFindFile(const odmt& volume, const std::string& path, std::string& type, uint16_t& version,
                    uint8_t& rc) {
  if (volume.Vtoc().empty()) {
    rc = kFmsEndOfData;
    return 0;
  }
  const std::string name = OdNormalName(path), wanted = OdPadded(type, 3);
  const TOdVtocEntry* found = nullptr;
  for (const TOdVtocEntry& e : volume.Vtoc()) {
    if (memcmp(e.name, name.data(), 32) != 0) continue;
    if (wanted != "   " && memcmp(e.type, wanted.data(), 3) != 0) continue;
    if (version != 0 && e.version != version) continue;
    // For version 0 the search goes through the whole table and keeps the highest version; of two
    // equal ones the first stays.
    if (!found || (version == 0 && e.version > found->version)) found = &e;
    if (version != 0) break;
  }
  if (!found) {
    rc = kFmsNotFound;
    return 0;
  }
  version = found->version;
  if (wanted == "   ") type.assign(found->type, 3);
  rc = kFmsOk;
  return found->fileNumber;
}

uint8_t OdCheckNameFree(const odmt& volume, const std::string& path, const std::string& type, uint16_t version) {
  std::string t = type;
  // Version 0 means 1 here, not the highest version as in OdFindFile. The copies are needed
  // because that lookup writes to its arguments.
  uint16_t v = version ? version : 1;
  uint8_t rc = kFmsOk;
  return OdFindFile(volume, path, t, v, rc) ? kFmsAlreadyExists : kFmsOk;
}

uint32_t OdFindDirectory(const odmt& volume, const std::string& path, uint8_t& rc) {
  std::string type = "   ";
  uint16_t version = 1;
  return OdFindFile(volume, path, type, version, rc);
}

bool OdSplitPath(const std::string& path, uint16_t version, std::string& directory, std::string& name,
                 uint8_t& characteristics, uint8_t& rc) {
  if (version != 1) {
    rc = kFmsParameterError;
    return false;
  }
  std::string p = OdTrimmed(path);
  characteristics = 0;
  if (!p.empty() && p.back() == '\\') {
    characteristics = kOdDirectory;
    // The closing backslash must go before the last one is searched for, or the name would be
    // empty. "\docs\plan\" gives the directory "\docs\", the name "plan" and the directory mark.
    p.pop_back();
  }
  size_t slash = p.rfind('\\');
  directory = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  name = slash == std::string::npos ? p : p.substr(slash + 1);
  rc = kFmsOk;
  return true;
}

bool OdVolumeCheck(const odmt& volume, std::string* name, uint8_t& rc) {
  if (!OdCheckVolume(volume.Unit(), nullptr, rc)) return false;
  if (name) name->assign(OdUnitStatus(volume.Unit()).name, 12);
  rc = kFmsOk;
  return true;
}

// The gate for calls that take a handle. The order matters: the volume is checked first, then the
// handle is looked up, and its fields are read only after that. Writing is refused on foreign
// volumes and on the VTOC.
bool OdCheckHandle(const odmt& volume, const TOdFileHandle* handle, bool write, uint8_t& rc) {
  if (!OdVolumeCheck(volume, nullptr, rc)) return false;
  if (!Live(volume, handle)) {
    rc = kFmsBadFileReference;
    return false;
  }
  if (write && (!volume.OwnVolume() || handle->vtoc)) {
    rc = kFmsWriteError;
    return false;
  }
  return true;
}

TOdFileHandle* OdOpenFile(odmt& volume, uint32_t fileNumber, uint32_t* blockLength, uint8_t* attributes32,
                          uint8_t& rc) {
  rc = kFmsOk;
  auto give = [&](TOdFileHandle* h) {
    if (blockLength) *blockLength = h->record.blockLength;
    if (attributes32) memcpy(attributes32, h->record.attributes, 32);
    return h;
  };
  for (TOdFileHandle* h : volume.Handles()) {
    if (h->fileNumber != fileNumber) continue;
    // A file has one handle however often it is opened, so record, cache and position are shared.
    // The caller gets a usable handle together with kFmsAlreadyOpen, and each open needs its own
    // close.
    ++h->openCount;
    rc = kFmsAlreadyOpen;
    return give(h);
  }
  const TOdVtocEntry* entry = nullptr;
  for (const TOdVtocEntry& e : volume.Vtoc())
    if (e.fileNumber == fileNumber) entry = &e;
  if (!entry) {
    rc = kFmsIllegalBlock;
    return nullptr;
  }
  TOdFileHandle* h = nullptr;
  // The VTOC is served from the table in memory, so its handle gets a record but no cached blocks
  // or maps.
  if (fileNumber == kOdVtocFileNumber) {
    h = new TOdFileHandle;
    h->self = h;
    h->fileNumber = fileNumber;
    h->characteristics = entry->characteristics;
    h->record = volume.VtocRecord();
    h->vtoc = true;
  } else if (!FmsGuard(rc, [&] { h = OdLoadFile(volume.Unit(), fileNumber, entry->characteristics, volume.OwnVolume()); })) {
    // OdLoadFile has already freed its half-built handle, so there is nothing to release, and the
    // unit's counters have not been touched.
    return nullptr;
  }
  volume.Handles().push_back(h);
  TOdUnitStatus& status = OdUnitStatus(volume.Unit());
  // Counts handles, not opens: a repeated open returned further up.
  ++status.openFiles;
  status.state = kOdStateFilesOpen;
  return give(h);
}

void OdCloseFile(odmt& volume, TOdFileHandle* handle, uint8_t& rc) {
  if (!OdCheckHandle(volume, handle, false, rc)) return;
  rc = kFmsOk;
  // Flushed at each close while the volume has changes, even if other opens remain. It has to come
  // before the handle is let go, because the flush uses the cached lists. A failed flush shows in
  // rc, but the file is closed all the same.
  if (volume.Changed() && volume.OwnVolume()) rc = OdFlushVolume(volume.Unit(), handle->entries, handle->blockMaps);
  if (--handle->openCount > 0) return;
  OdForgetHandle(volume, handle);
}

void OdForgetHandle(odmt& volume, TOdFileHandle* handle) {
  std::vector<TOdFileHandle*>& handles = volume.Handles();
  // Taken out of the list before it is freed, so the list does not keep a dangling pointer and a
  // later check refuses the old handle.
  handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
  OdFreeHandle(handle);
  TOdUnitStatus& status = OdUnitStatus(volume.Unit());
  if (--status.openFiles <= 0) {
    status.openFiles = 0;
    status.state = kOdStateMounted;
  }
}

int32_t OdReadFileBlocks(odmt& volume, TOdFileHandle* h, int32_t n, int32_t count, std::vector<uint8_t>& out,
                         uint8_t& rc) {
  out.clear();
  if (!OdCheckHandle(volume, h, false, rc)) return -1;
  if (count < 1) {
    rc = kFmsParameterError;
    return -1;
  }
  rc = kFmsOk;
  if (h->vtoc) {
    const std::vector<TOdVtocEntry>& vtoc = volume.Vtoc();
    // Each block of the VTOC is one table entry, counted from 1. One entry is returned per call,
    // whatever the count.
    if (n < 1 || (size_t)n > vtoc.size()) {
      rc = kFmsEndOfData;
      return -1;
    }
    const TOdVtocEntry& e = vtoc[(size_t)n - 1];
    if (e.characteristics & (kOdHidden | kOdDeleted)) {
      rc = kFmsIllegalBlock;
      return -1;
    }
    out.assign(kOdVtocRecordBytes, 0);
    memcpy(out.data() + 32, e.name, 32);
    memcpy(out.data() + 64, e.type, 3);
    OdPut16(out.data() + 68, e.version);
    OdPut32(out.data() + 76, e.fileNumber);
    return 1;
  }
  if (n < 1 || (uint32_t)n > h->record.blocks) {
    rc = kFmsEndOfData;
    return -1;
  }
  if (volume.OwnVolume()) {
    if (!OdBlockBit(*h, (uint32_t)n)) {
      rc = kFmsIllegalBlock;
      return -1;
    }
    // Cuts the request at the first block not in the map: with 3 and 4 marked and 5 not, asking
    // for four blocks from 3 reads two. Foreign volumes have no map and are limited by the file's
    // length alone.
    int32_t present = 1;
    while (present < count && (uint32_t)(n + present) <= h->record.blocks && OdBlockBit(*h, (uint32_t)(n + present)))
      ++present;
    count = present;
  }
  const uint32_t length = h->record.blockLength;
  int32_t read = -1;
  FmsGuard(rc, [&] {
    // Widened to 64 bits before multiplying, so that a high block number does not overflow. Block
    // 3 of 512 bytes starts at 1024.
    h->position = (uint64_t)(n - 1) * length;
    out = OdReadBytes(volume.Unit(), *h, (uint32_t)count * length);
    // A short last block counts as a whole one and is filled with zeros: 700 bytes at 512 a block
    // give 2 blocks and 1024 bytes.
    read = (int32_t)((out.size() + length - 1) / length);
    out.resize((size_t)read * length, 0);
  });
  return rc == kFmsOk ? read : -1;
}

int32_t OdFileBlockLength(const odmt& volume, const TOdFileHandle* handle) {
  uint8_t rc = kFmsOk;
  return OdCheckHandle(volume, handle, false, rc) ? (int32_t)handle->record.blockLength : -1;
}

int64_t OdSeekFile(odmt& volume, TOdFileHandle* h, int64_t offset, int origin, uint8_t& rc) {
  if (!OdCheckHandle(volume, h, false, rc)) return -1;
  int64_t target = -1;
  const int64_t end = (int64_t)h->informationLength;
  // Origin 0 counts from the start, 1 from the current position, and 2 goes to the end whatever
  // the offset. The end itself is allowed, though a read there finds no data. Negative offsets or
  // targets past the end leave target at -1 and the position unchanged.
  if (offset >= 0 && origin == 0 && offset <= end) target = offset;
  if (offset >= 0 && origin == 1 && (int64_t)h->position + offset <= end) target = (int64_t)h->position + offset;
  if (origin == 2) target = end;
  if (target < 0) {
    rc = kFmsParameterError;
    return -1;
  }
  h->position = (uint64_t)target;
  rc = kFmsOk;
  return target;
}

bool OdFileInformation(const odmt& volume, const TOdFileHandle* h, TOdFileInfo& info, uint8_t& rc) {
  if (!OdCheckHandle(volume, h, false, rc)) return false;
  const TOdFileRecord& r = h->record;
  OdVolumeCheck(volume, &info.volume, rc);
  info.name = OdPadded(r.name, 32);
  info.type = OdPadded(r.type, 3);
  info.version = r.version;
  info.fileNumber = h->fileNumber;
  info.blocks = r.blocks;
  info.blockLength = r.blockLength;
  info.expansion = r.expansion;
  info.sequential = r.sequential;
  info.expandFill = r.expandFill;
  info.blocksInUse = 0;
  if (h->vtoc) {
    // Hidden entries count as in use, although reading them as blocks is refused; deleted ones do
    // not count.
    for (const TOdVtocEntry& e : volume.Vtoc())
      if (!(e.characteristics & kOdDeleted)) ++info.blocksInUse;
  } else {
    // Bounded by the map as well as the record, so a file without a map reports 0 blocks in use.
    for (uint32_t n = 1; n <= r.blocks && n <= OdBlockMapBits(*h); ++n) info.blocksInUse += OdBlockBit(*h, n);
    TOdCached* entry = h->Entry();
    // The entry's address counts from the start of its partition, and adding that start gives its
    // place on the unit.
    info.track = OdUnitStatus(volume.Unit()).slots[h->partition & 3].start + entry->address;
  }
  info.sector = 0;
  rc = kFmsOk;
  return true;
}

TOdFileSize OdFileSize(const odmt& volume, const TOdFileHandle* h) {
  TOdFileSize size;
  uint8_t rc = kFmsOk;
  if (!OdCheckHandle(volume, h, false, rc)) return size;
  const TOdFileRecord& r = h->record;
  // On the old format the size is whole blocks, so 3 blocks of 512 give 1536 whatever the last one
  // holds. Otherwise it is the exact information length.
  size.bytes = OdUnitEntry(volume.Unit()).oldFormat ? (int64_t)r.blockLength * r.blocks : (int64_t)h->informationLength;
  size.blockLength = r.blockLength;
  size.blocks = r.blocks;
  size.expansion = r.expansion;
  size.sequential = r.sequential;
  size.created = OdPadded(r.created, 10);
  return size;
}

std::string OdTrimmed(const std::string& text) {
  // Removes blanks and tabs at the end only; leading ones stay, and a text of nothing else becomes
  // empty.
  size_t end = text.find_last_not_of(" \t");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string OdTextField(const std::string& text, size_t width) { return OdPadded(OdTrimmed(text), width); }

std::string OdFieldText(const char* field, size_t width) {
  // The field need not end in a zero byte, so the width sets the length. Zero bytes turn into
  // blanks, which makes the text comparable with padded names.
  std::string text(field, width);
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

void OdSplitType(const std::string& text, std::string& name, std::string& type) {
  std::string t = OdTrimmed(text);
  // The last dot separates the type: "a.b.c" gives the name "a.b" and the type "c" padded to
  // three. Without a dot the type is blank, which OdFindFile takes as any type.
  size_t dot = t.rfind('.');
  name = dot == std::string::npos ? t : t.substr(0, dot);
  type = OdPadded(dot == std::string::npos ? std::string() : t.substr(dot + 1), 3);
}

int32_t OdTextNumber(const std::string& text) {
  char* end = nullptr;
  long v = strtol(text.c_str(), &end, 10);
  // Digits at the start are enough, so "12ab" gives 12. Text without a number gives 0, the same
  // result as a written zero.
  return end == text.c_str() ? 0 : (int32_t)v;
}
