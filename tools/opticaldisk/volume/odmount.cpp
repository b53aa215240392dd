// Set-up, mount and dismount, the table of contents, volume information
// and volume space.
#include "odmount.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <set>

#include "odexcept.h"
#include "odfile.h"
#include "odspace.h"
#include "odvolfmt.h"

namespace {

// Turns a probed medium into a mounted volume and back. The unit's shared tables carry the state:
// the probe fills the descriptor lists, LoadVolume derives partitions, free space and file set
// from them, and ScanDirectory then walks the tree from the root into the table of contents.
// Failures below odmt::Mount travel as exceptions; it turns them into a code, while odmc moves the
// unit between installed, busy, mounted and bad medium. Reset has to run before the unit's tables
// are emptied, as the volume's data hangs on them.
const uint32_t kMaxDirectoryBytes = 16 * 1024 * 1024;
const int kMaxDepth = 64;
const int kMaxChain = 100000;

odmt* VolumeOf(int unit) { return (odmt*)OdUnitStatus(unit).volume; }

// Gives the n-th descriptor with the tag, counting from 0, as n drops only on a match. It moves
// the list's own cursor, and the result points into the cached descriptor, so it lasts no longer
// than the list.
const uint8_t* FindDescriptor(int unit, uint16_t tag, int n = 0) {
  OdList* list = OdUnitGeometry(unit).descriptors;
  if (!list || !list->First()) return nullptr;
  do {
    void* data = nullptr;
    list->Current(data);
    TOdCached* d = (TOdCached*)data;
    if (OdGet16(d->Data()) == tag && n-- == 0) return d->Data();
  } while (list->Next());
  return nullptr;
}

void Blanks(char* field, int n) { memset(field, ' ', (size_t)n); }

void CopyPadded(char* field, const std::string& text, size_t n) { memcpy(field, OdPadded(text, n).data(), n); }

}  // namespace

// Drops what a mount built but leaves the probe's descriptor lists alone. The failure text also
// stays, so Failure() can still be asked after a failed mount has reset the volume.
void odmt::Reset() {
  for (TOdFileHandle* h : handles_) OdFreeHandle(h);
  handles_.clear();
  changed_ = false;
  vtoc_.clear();
  vtocRecord_ = TOdFileRecord();
  own_ = false;
  TOdPartitionContext& p = OdUnitPartitions(unit_);
  if (p.fileSets) OdList::Destroy(p.fileSets);
  if (p.indirect) OdList::Destroy(p.indirect);
  for (TOdPartitionSlot& slot : p.slots) {
    if (slot.space) OdList::Destroy(slot.space);
    free(slot.bitmap);
    // A fresh slot also clears the freed bitmap pointer. A failed mount resets twice, here and
    // again from odmc::Mount, and the second pass must find nothing to free.
    slot = TOdPartitionSlot();
  }
  // It pointed into the file set list destroyed above.
  p.fileSet = nullptr;
}

// Runs the steps and turns their exceptions into a code, keeping the message. The name is blanked
// first and again on failure, so the caller gets no half-made name.
uint8_t odmt::Mount(char* name12) {
  Blanks(name12, 12);
  bool ok = false;
  failure_.clear();
  try {
    MountSteps(name12);
    ok = true;
  } catch (const Exception& error) {
    failure_ = error.Message;
  } catch (const std::exception& error) {
    failure_ = error.what();
  }
  if (ok) return kFmsOk;
  Reset();
  Blanks(name12, 12);
  return kFmsMediaNotUsable;
}

// Works from what OdProbeUnit left in the unit's tables and throws on the first thing that does
// not fit. What it has built by then stays in the tables for the caller's Reset to free.
void odmt::LoadVolume() {
  const int unit = unit_;
  TOdPartitionContext& p = OdUnitPartitions(unit);
  TOdUnitStatus& status = OdUnitStatus(unit);
  TOdUnitEntry& entry = OdUnitEntry(unit);
  const TOdGeometry& g = OdUnitGeometry(unit);
  const uint8_t* lvd = p.logicalVolume ? p.logicalVolume->Data() : nullptr;
  const uint8_t* lvid = p.integrity ? p.integrity->Data() : nullptr;
  const uint8_t* pvd = FindDescriptor(unit, TI_PRIM_VOL_DESC);
  if (!lvd || !lvid || !pvd) throw MISSING_PARTITION(" No volume ");
  p.unit = unit;
  own_ = OdIsOwnVolume(lvd);
  status.ownVolume = own_;
  entry.oldFormat = own_ && OdIsOldFormat(lvd);
  // Partitions: the maps of the logical volume against the partition descriptors.
  uint32_t maps = OdGet32(lvd + 268), tableLength = OdGet32(lvd + 264);
  uint32_t partitions = OdGet32(lvid + 72);
  // Two tables of 4 bytes per partition follow the 80 fixed bytes: a descriptor of 512 bytes has
  // room for (512 - 80) / 8 = 54 partitions.
  if (partitions > (uint32_t)(p.integrity->length - 80) / 8) throw BAD_MEDIA(" Integrity tables ");
  int64_t freeSum = 0, sizeSum = 0;
  uint32_t at = 440;
  for (uint32_t i = 1; i <= maps; ++i) {
    // A map must lie in both the stated table and the bytes read. The lower limit of 6 on its
    // length byte also makes sure that the step at the loop's end moves forward.
    if (at + 6 > 440 + tableLength || at + 6 > (uint32_t)p.logicalVolume->length || lvd[at + 1] < 6)
      throw MISSING_PARTITION(" Partition map ");
    if (i <= partitions) {
      freeSum += OdGet32(lvid + 80 + 4 * (i - 1));
      // The sizes follow the whole table of free counts: with 2 partitions the free counts stand
      // at 80 and 84, the sizes at 88 and 92.
      sizeSum += OdGet32(lvid + 80 + 4 * partitions + 4 * (i - 1));
    }
    // A type 1 map counts when it names this volume's sequence number, and there is a slot for the
    // first four maps. Map i fills slot i - 1, the partition reference used in file numbers.
    if (lvd[at] == 1 && i <= 4 && OdGet16(lvd + at + 2) == OdGet16(pvd + 56)) {
      const uint8_t* pd = nullptr;
      // Asks for the next partition descriptor in turn until its number equals the map's; null
      // means none was left.
      for (int n = 0; (pd = FindDescriptor(unit, TI_PART_DESC, n)) != nullptr; ++n)
        if (OdGet16(pd + 22) == OdGet16(lvd + at + 4)) break;
      if (!pd) throw MISSING_PARTITION(" Missing partition ");
      TOdPartitionSlot& slot = p.slots[i - 1];
      OdList* list = OdUnitGeometry(unit).descriptors;
      list->First();
      // FindDescriptor gives bytes, but the slot needs the cached descriptor around them, so the
      // list is searched again by address. The slot borrows it; the list remains the owner.
      do {
        void* data = nullptr;
        list->Current(data);
        if (((TOdCached*)data)->Data() == pd) slot.descriptor = (TOdCached*)data;
      } while (list->Next());
      slot.unit = unit;
      // A space table goes before a bitmap when its length is not zero.
      if (OdGet32(pd + 56)) {
        OdReadSpaceList(unit, (int)i - 1, OdGet32(pd + 60));
      } else {
        uint32_t bitmapLength = OdGet32(pd + 64), bitmapBlock = OdGet32(pd + 68);
        // Without a bitmap at 64 the one described at 88 is taken. If that is empty too, the slot
        // gets no bitmap, which is no error.
        if (!bitmapLength) bitmapBlock = OdGet32(pd + 92), bitmapLength = OdGet32(pd + 88);
        if (bitmapLength) {
          OdCheckExtent(unit, (int16_t)(i - 1), bitmapBlock, bitmapLength);
          // Its byte count decides how much is read: checked against the extent first.
          uint8_t* head = OdReadSectors(unit, OdBlockSector(unit, (int32_t)bitmapBlock, (int16_t)(i - 1)), g.sectorSize);
          // The sector is a raw allocation, so it is freed here before the error goes on.
          try {
            OdCheckBitmap(head, bitmapLength, OdGet32(pd + 192));
          } catch (...) {
            free(head);
            throw;
          }
          free(head);
          slot.bitmap = OdReadDescriptorAtBlock(unit, (int32_t)bitmapBlock, (int16_t)(i - 1));
          // The first check saw one sector and the extent's length; this one holds the bitmap
          // against the bytes really read.
          OdCheckBitmap(slot.bitmap->Data(), (uint32_t)slot.bitmap->length, OdGet32(pd + 192));
        }
      }
      status.slots[i - 1] = {9, unit, (int32_t)OdGet32(pd + 188), (int32_t)OdGet32(pd + 192)};
    } else if (lvd[at] == 1) {
      // A type 1 map of another volume, or one past the fourth, fails the mount. Maps of other
      // types are stepped over by their length.
      throw MISSING_PARTITION(" Missing partition ");
    }
    at += lvd[at + 1];
  }
  if (!p.slots[0].descriptor) throw MISSING_PARTITION(" Missing partition ");
  // Label data.
  if (own_) {
    TOdVolumeRecord r = OdDecodeVolumeRecord(lvd + 304);
    CopyPadded(status.name, r.name, 12);
    CopyPadded(status.owner, r.owner, 4);
    status.revision = (int32_t)r.revision;
    CopyPadded(status.created, r.created, 10);
    CopyPadded(status.expires, r.expires, 10);
  } else {
    std::string name = OdDecompress(lvd + 84, 12);
    // The status fields are padded with blanks, and names are compared by their 12 bytes, so zero
    // bytes would spoil a match.
    std::replace(name.begin(), name.end(), '\0', ' ');
    CopyPadded(status.name, name, 12);
    memcpy(status.owner, "EXT ", 4);
    status.revision = 1;
    SYSTEMTIME t = OdGetTimestamp(pvd + 376);
    char date[64] = "";
    // GetDateFormatA returns 0 when it fails; the library's own date text then takes its place.
    if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date))
      strcpy(date, OdDateText(t).c_str());
    CopyPadded(status.created, date, 10);
    CopyPadded(status.expires, date, 10);
  }
  status.sectorSize = g.sectorSize;
  status.baseSector = 0;
  status.sectorsPerTrack = 1;
  int64_t limit = OdPartitionLength(g.lastSector);
  // The excess comes off both sums, which leaves the used count alone: size 1000, free 300 and a
  // limit of 900 give size 900, free 200 and still 700 used.
  if (sizeSum > limit) {
    freeSum -= sizeSum - limit;
    sizeSum = limit;
  }
  // Damaged tables claiming more free space than there is count nothing used.
  if (freeSum < 0) freeSum = 0;
  if (freeSum > sizeSum) freeSum = sizeSum;
  status.totalSectors = (int32_t)sizeSum;
  status.usedSectors = (int32_t)(sizeSum - freeSum);
  // The file set.
  if (p.fileSets) OdList::Destroy(p.fileSets);
  p.fileSets = OdList::Create(true);
  uint32_t block = OdGet32(lvd + 252);
  int16_t ref = (int16_t)OdGet16(lvd + 256);
  // The walk stays in the extent the logical volume names: a foreign
  // volume's one-block extent has its root entry right after it.
  uint32_t extentEnd = block + (uint32_t)OdSectorsFor(unit, (int32_t)std::min<uint32_t>(OdGet32(lvd + 248) & 0x3FFFFFFF, 0x10000000));
  // Ends at a terminator or at the end of the extent. The counter is needed because a descriptor
  // may send the walk to another extent, even back to one already read.
  for (int n = 0; block < extentEnd; ++n) {
    if (n > kMaxDepth) throw MISSING_FILE_SET(" File set chain ");
    OdCheckExtent(unit, ref, block, 1);
    TOdCached* d = OdReadDescriptorAtBlock(unit, (int32_t)block, ref);
    uint16_t tag = OdGet16(d->Data());
    if (tag == TI_TERM_DESC) {
      free(d);
      break;
    }
    if (tag != TI_FILE_SET_DESC) {
      free(d);
      throw ILLEGAL_TAG_ID(" Illegal tag id ");
    }
    // From here the list holds the descriptor; the error paths above had to free it themselves.
    p.fileSets->Append(d);
    // The first descriptor with 0 at offset 40 becomes the volume's file set, and later ones do
    // not replace it. It is borrowed from the list.
    if (!p.fileSet && OdGet32(d->Data() + 40) == 0) p.fileSet = d;
    // A next extent replaces block, partition and end together, as the old end means nothing
    // there. Otherwise the walk steps on by one 512-byte descriptor.
    if (OdGet32(d->Data() + 448)) {
      block = OdGet32(d->Data() + 452);
      ref = (int16_t)OdGet16(d->Data() + 456);
      extentEnd = block + (uint32_t)OdSectorsFor(unit, (int32_t)std::min<uint32_t>(OdGet32(d->Data() + 448) & 0x3FFFFFFF, 0x10000000));
    } else {
      block += (uint32_t)OdSectorsFor(unit, 512);
    }
  }
  if (!p.fileSet) throw MISSING_FILE_SET(" Missing file set ");
  // The old layout's chain of indirect entries.
  if (entry.oldFormat) {
    if (p.indirect) OdList::Destroy(p.indirect);
    p.indirect = OdList::Create(true);
    uint32_t next = kOdFirstIndirectBlock;
    for (uint32_t position = 1; next; ++position) {
      if (position > (uint32_t)kMaxChain) throw CORRUPT_ICB_CHAIN(" Corrupt ICB chain ");
      OdCheckExtent(unit, 0, next, 1);
      TOdCached* ie = OdReadDescriptorAtBlock(unit, (int32_t)next, 0);
      // Appended before the checks, so that when one throws the entry is freed with the list.
      p.indirect->Append(ie);
      if (OdGet16(ie->Data()) != TI_IND_ENTRY) throw ILLEGAL_TAG_ID(" Illegal tag id ");
      // Each entry carries its place in the chain, counted from 1, so a link that jumps or turns
      // back is caught at once.
      if (OdGet32(ie->Data() + 16) != position) throw CORRUPT_ICB_CHAIN(" Corrupt ICB chain ");
      // The ICB names the next file entry; its indirect entry follows it.
      next = OdGet32(ie->Data() + 36) ? OdGet32(ie->Data() + 40) + 1 : 0;
    }
  }
}

// The table of contents gets the fixed "vtoc1" entry first, then the root and what lies below it.
// The name is handed out last, once the tree has been read without an error.
void odmt::MountSteps(char* name12) {
  LoadVolume();
  TOdPartitionContext& p = OdUnitPartitions(unit_);
  TOdUnitStatus& status = OdUnitStatus(unit_);
  // The table of contents: "vtoc1", then the tree from the root.
  SYSTEMTIME now;
  GetLocalTime(&now);
  vtoc_.clear();
  vtocRecord_ = OdVtocRecord(OdDateText(now));
  TOdVtocEntry vtoc1 = {};
  CopyPadded(vtoc1.name, "vtoc1", 32);
  memcpy(vtoc1.type, "   ", 3);
  vtoc1.version = 1;
  vtoc1.fileNumber = 1;
  vtoc1.characteristics = kOdHidden;
  vtoc_.push_back(vtoc1);
  TOdVtocEntry root = {};
  Blanks(root.name, 32);
  memcpy(root.type, "   ", 3);
  root.version = 1;
  root.characteristics = kOdHidden | kOdDirectory;
  memcpy(root.icb, p.fileSet->Data() + 400, 16);
  // The packing OdReadFileEntry takes apart: block 20 in partition 1 becomes 0x10000014.
  root.fileNumber = OdGet32(root.icb + 4) | (uint32_t)OdGet16(root.icb + 8) << 28;
  std::string volume(status.name, 12);
  // For a name of blanks find_last_not_of gives npos, and npos + 1 is 0, so the name becomes
  // empty.
  volume.erase(volume.find_last_not_of(' ') + 1);
  std::vector<uint32_t> open;
  ScanDirectory("\\" + volume + "\\", root, open);
  memcpy(name12, status.name, 12);
}

// Goes depth first: a directory's own entry is added before those of its content, and a
// subdirectory's entries before the next name of its parent. The vector open holds the directories
// from the root down to this one.
void odmt::ScanDirectory(const std::string& path, const TOdVtocEntry& self, std::vector<uint32_t>& open) {
  // Looks at the directories above this one, so a directory that contains itself at some depth is
  // caught, as is a tree deeper than 64.
  if (open.size() >= (size_t)kMaxDepth || std::find(open.begin(), open.end(), self.fileNumber) != open.end())
    throw CORRUPT_ICB_CHAIN(" Looping directories ");
  open.push_back(self.fileNumber);
  TOdVtocEntry own = self;
  // The entry keeps the parent's number and slot from the caller's copy, but its name becomes the
  // full path with the closing backslash.
  CopyPadded(own.name, path, 32);
  vtoc_.push_back(own);
  ++vtocRecord_.blocks;
  std::vector<uint8_t> content;
  TOdFileHandle* directory = OdLoadFile(unit_, self.fileNumber, self.characteristics, own_);
  try {
    if (directory->informationLength > kMaxDirectoryBytes) throw BAD_MEDIA(" File too long ");
    if (directory->informationLength) content = OdReadBytes(unit_, *directory, (uint32_t)directory->informationLength);
  } catch (...) {
    // The handle is not in handles_, so Reset would not free it; both ways out do it here.
    OdFreeHandle(directory);
    throw;
  }
  OdFreeHandle(directory);
  uint32_t slot = 0;
  // 38 bytes are the fixed part of an identifier; a shorter rest is not looked at.
  for (size_t at = 0; at + 38 <= content.size();) {
    const uint8_t* fid = content.data() + at;
    // Another tag ends the directory without an error, unlike a bad length or checksum in an
    // identifier.
    if (OdGet16(fid) != TI_FILE_ID_DESC) break;
    int length = OdDescriptorLength(fid);
    if ((size_t)length > content.size() - at || !OdCheckDescriptor(fid, length))
      throw CHECKSUM_ERROR("Checksum error ");
    // Own directories keep one identifier per 112-byte slot; others pack them.
    at += own_ ? (size_t)kOdFileIdBytes : (size_t)length;
    // Counted before the skips below, so the number stays the place in the directory: after a
    // parent and a deleted identifier the first file has slot 3.
    ++slot;
    uint8_t characteristics = fid[18];
    uint32_t fileNumber = OdGet32(fid + 24) | (uint32_t)OdGet16(fid + 28) << 28;
    if (characteristics & kOdParent || fileNumber == self.fileNumber) continue;
    if (characteristics & kOdDeleted) continue;
    std::string text = OdFileIdentifierText(fid);
    // Splits at the last dot: "a.b.txt" gives the name "a.b" and the type "txt". Without a dot the
    // type stays blank.
    size_t dot = text.rfind('.');
    std::string name = dot == std::string::npos ? text : text.substr(0, dot);
    std::string type = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    name.erase(name.find_last_not_of(' ') + 1);
    TOdVtocEntry e = {};
    CopyPadded(e.name, path + name, 32);
    CopyPadded(e.type, type, 3);
    e.version = 1;
    e.fileNumber = fileNumber;
    e.characteristics = characteristics;
    memcpy(e.icb, fid + 20, 16);
    e.directory = self.fileNumber;
    e.slot = slot;
    // A subdirectory is not added here, since the call adds its entry itself; adding it here too
    // would list it twice.
    if (characteristics & kOdDirectory) {
      ScanDirectory(path + name + "\\", e, open);
    } else {
      vtoc_.push_back(e);
      ++vtocRecord_.blocks;
    }
  }
  open.pop_back();
}

// SetUp leaves recognition at 1, which lets the probe read the medium. It is put back to 1
// afterwards, so that Mount probes again and does not rely on this result.
odmc::odmc(SCSIObj* device, int unit, uint8_t& rc) : unit_(unit) {
  OdUnitEntry(unit).device = device;
  rc = kFmsOk;
  SetUp();
  rc = OdProbeUnit(unit);
  OdUnitEntry(unit).recognition = 1;
}

// The volume is reset first, while the partition tables it frees from still stand. The volume
// pointer is then looked up anew, and an object is made if the unit has none.
void odmc::SetUp() {
  odmt* volume = VolumeOf(unit_);
  if (volume) volume->Reset();
  OdResetUnitTables(unit_, this);
  TOdUnitEntry& e = OdUnitEntry(unit_);
  e.slots[0] = {9, unit_};
  if (!VolumeOf(unit_)) OdUnitStatus(unit_).volume = new odmt(unit_);
  OdUnitStatus(unit_).state = kOdStateInstalled;
  e.recognition = 1;
}

odmt* odmc::Volume() const { return VolumeOf(unit_); }

// A null or blank name accepts whichever volume is mounted. Installed and bad-medium units give
// false with the rc that UnitStateCode set.
bool OdCheckVolume(int unit, const char* name12, uint8_t& rc) {
  if (!UnitStateCode(unit, TOdUnitTableStates(), rc)) return false;
  const TOdUnitStatus& status = OdUnitStatus(unit);
  switch (status.state) {
    case kOdStateInstalled:
    case kOdStateBadMedium:
      return false;
    case kOdStateMounted:
    case kOdStateFilesOpen:
      if (name12 && memcmp(name12, "            ", 12) != 0 && memcmp(name12, status.name, 12) != 0) {
        rc = kFmsNotFound;
        return false;
      }
      return true;
  }
  return false;
}

void odmc::Mount(TOdVolumeRef ref, char* name12, uint8_t& rc) {
  if (ref.unit != unit_ || ref.kind != 9) {
    rc = kFmsParameterError;
    return;
  }
  // Called for its rc: a unit that is neither installed nor marked bad returns with that code.
  OdCheckVolume(unit_, name12, rc);
  TOdUnitStatus& status = OdUnitStatus(unit_);
  if (status.state != kOdStateInstalled && status.state != kOdStateBadMedium) return;
  rc = OdProbeUnit(unit_);
  if (rc) {
    // Set up again as after a mount that fails later: a format may follow.
    if (!OdReferredByOtherVolume(unit_)) SetUp();
    // Set after SetUp, which would put the state back to installed.
    status.state = kOdStateBadMedium;
    return;
  }
  // Kept apart because the volume's Mount writes the name it found over name12.
  std::string wanted(name12, 12);
  status.state = kOdStateBusy;
  // A dismount that kept the tables for another volume left no volume object.
  if (!Volume()) status.volume = new odmt(unit_);
  rc = Volume()->Mount(name12);
  // A blank name takes any volume. Asking for "ARCHIVE1    " on a medium named "ARCHIVE2    "
  // gives not found, and the loaded volume is dropped again below.
  if (rc == kFmsOk && wanted != "            " && wanted != std::string(name12, 12)) rc = kFmsNotFound;
  if (rc) {
    Volume()->Reset();
    memset(name12, ' ', 12);
    if (!OdReferredByOtherVolume(unit_)) SetUp();
    OdUnitStatus(unit_).state = kOdStateBadMedium;
    if (rc != kFmsNotFound) rc = kFmsMediaNotUsable;
    return;
  }
  status.state = kOdStateMounted;
}

// Needs a mounted volume without open files; in other states it returns with the rc of the check.
// A foreign volume is let go without a write.
void odmc::Dismount(TOdVolumeRef ref, uint8_t& rc) {
  if (ref.unit != unit_) {
    rc = kFmsParameterError;
    return;
  }
  TOdUnitStatus& status = OdUnitStatus(unit_);
  if (!OdCheckVolume(unit_, nullptr, rc)) return;
  if (status.state != kOdStateMounted) return;
  status.state = kOdStateBusy;
  rc = kFmsOk;
  odmt* volume = Volume();
  if (volume->OwnVolume()) {
    TOdPartitionContext& p = OdUnitPartitions(unit_);
    SYSTEMTIME now;
    GetLocalTime(&now);
    if (p.integrity) {
      OdAccountIntegrity(p.integrity->Data(), 1, 0, now);
      // Marked before the flush, so that the updated integrity descriptor is among what it writes.
      p.integrity->state = kOdChanged;
    }
    // A failed flush does not stop the dismount: the volume is let go all the same and the code
    // goes back to the caller.
    rc = OdFlushVolume(unit_);
  }
  volume->Reset();
  // Cleared before SetUp runs, which would otherwise reset the deleted object.
  OdUnitStatus(unit_).volume = nullptr;
  delete volume;
  if (OdReferredByOtherVolume(unit_))
    status.state = kOdStateInstalled;
  else
    SetUp();
}

// Gives a copy of the unit's status. Whatever code the volume check set, the caller sees not
// found.
void odmc::VolumeInformation(TOdVolumeRef ref, const char* name12, TOdUnitStatus& out, bool& oldFormat,
                             uint8_t& rc) {
  int unit = ref.unit;
  if (unit == 0) {
    for (int u = 1; u <= kOdMaxUnits && !unit; ++u) {
      const TOdUnitStatus& s = OdUnitStatus(u);
      if ((s.state == kOdStateMounted || s.state == kOdStateFilesOpen) && name12 && !memcmp(s.name, name12, 12))
        unit = u;
    }
  }
  if (unit < 1 || unit > kOdMaxUnits || !OdCheckVolume(unit, name12, rc)) {
    rc = kFmsNotFound;
    return;
  }
  out = OdUnitStatus(unit);
  oldFormat = OdUnitEntry(unit).oldFormat;
  rc = kFmsOk;
}

void odmc::VolumeSpace(TOdVolumeRef ref, const char* name12, int32_t& usedEnd, int32_t& lastSector,
                       int32_t& lastAnchor, uint8_t& rc) {
  TOdUnitStatus status;
  bool old = false;
  VolumeInformation(ref, name12, status, old, rc);
  if (rc) return;
  int unit = ref.unit ? ref.unit : 0;
  // With unit 0 the search above has not told which unit it found, so the unit is looked up again
  // by the name in the copied status.
  for (int u = 1; !unit && u <= kOdMaxUnits; ++u)
    if (!memcmp(OdUnitStatus(u).name, status.name, 12)) unit = u;
  const TOdGeometry& g = OdUnitGeometry(unit);
  lastSector = g.lastSector;
  lastAnchor = g.lastSector - 256;
  usedEnd = status.slots[0].length;
  std::vector<TOdFreeExtent> free = OdFreeExtents(unit, 0);
  // The used end moves down only if the last free extent reaches the partition's end: length 1000
  // with 100 free blocks at 900 gives 900. Free space further in does not count.
  if (!free.empty() && free.back().position + free.back().blocks == (uint32_t)status.slots[0].length)
    usedEnd = (int32_t)free.back().position;
  rc = kFmsOk;
}

void odmc::ChangeVolume(TOdVolumeRef ref, const std::string& name, const std::string& owner, uint32_t revision,
                        const std::string& expires, uint32_t alarmThreshold, uint8_t& rc) {
  if (ref.unit != unit_) {
    rc = kFmsParameterError;
    return;
  }
  TOdUnitStatus& status = OdUnitStatus(unit_);
  if (!OdCheckVolume(unit_, nullptr, rc) || status.state != kOdStateMounted) return;
  if (!Volume()->OwnVolume()) {
    rc = kFmsWriteError;
    return;
  }
  TOdPartitionContext& p = OdUnitPartitions(unit_);
  TOdCached* lvd = p.logicalVolume;
  status.state = kOdStateBusy;
  // Starting from the decoded record keeps the fields that are not among the parameters.
  TOdVolumeRecord record = OdDecodeVolumeRecord(lvd->Data() + 304);
  record.name = name;
  record.owner = owner;
  record.revision = revision;
  record.expires = expires;
  record.alarmThreshold = alarmThreshold;
  uint8_t rebuilt[kOdLogicalVolumeBytes];
  // Offset 442 is the volume sequence number in the first partition map, which starts at 440;
  // LoadVolume compares it with the primary descriptor, so it must be carried over.
  OdBuildLogicalVolume(rebuilt, (uint32_t)lvd->address, OdUnitGeometry(unit_).nextSequence, status.sectorSize,
                       OdUnitEntry(unit_).oldFormat, record, OdGet16(lvd->Data() + 442));
  memcpy(lvd->Data(), rebuilt, sizeof rebuilt);
  lvd->state = kOdChanged;
  rc = kFmsOk;
  if ((rc = OdFlushVolume(unit_)) != kFmsOk) {
    status.state = kOdStateBadMedium;
    return;
  }
  // The label in the status follows a successful flush; after a failed one it keeps the old values
  // and the unit is marked bad.
  CopyPadded(status.name, name, 12);
  CopyPadded(status.owner, owner, 4);
  status.revision = (int32_t)revision;
  CopyPadded(status.expires, expires, 10);
  status.state = kOdStateMounted;
}
