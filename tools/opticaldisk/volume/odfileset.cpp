// File set descriptor, file entries, file identifiers and space entries.
#include "odfileset.h"

#include <string.h>

#include "odexcept.h"
#include "odvolfmt.h"

// Lays out and parses a partition's descriptors in byte buffers supplied by the caller, doing no
// disc access and keeping no state between calls. The descriptor builders clear their buffer,
// start the tag, fill fields at fixed offsets and call OdCompleteTag last, because the tag carries
// checksums over the finished content. The oldFormat flag picks between two layouts that differ in
// ICB strategy, name packing and extent types. A TOdFileRecord travels inside a file entry's
// extended attributes, so OdBuildFileEntry encodes it before completing the entry. Extent lists
// rely on zero-filled tails, which OdReadExtents takes as the end.
uint32_t OdTimeStamp(const SYSTEMTIME& t) {
  // A year counts as 12 * 31 = 372 days, or 32140800 seconds, so later dates give larger stamps
  // but differences across a short month are not true elapsed time. The signed 64-bit sum lets a
  // year before 1980 go negative before the cast wraps it.
  return (uint32_t)((int64_t)(t.wYear - 1980) * 32140800 + (int64_t)(t.wMonth - 1) * 2678400 +
                    (int64_t)(t.wDay - 1) * 86400 + t.wHour * 3600 + t.wMinute * 60 + t.wSecond);
}

void OdEncodeAttributes(uint8_t* f, const OdFileAttributes& a) {
  memset(f, 0, 32);
  OdPutBE32(f, a.recordLength);
  OdPutBE32(f + 4, a.blockingFactor);
  OdPutBE32(f + 8, a.owner);
  f[12] = a.protection;
  f[13] = a.type;
  // The two list headers and the stamps sit at unaligned offsets straight after the single bytes;
  // bytes 30 and 31 stay zero.
  OdPutBE32(f + 14, a.listHeader0);
  OdPutBE32(f + 18, a.listHeader1);
  OdPutBE32(f + 22, a.created);
  OdPutBE32(f + 26, a.revised);
}

OdFileAttributes OdDecodeAttributes(const uint8_t* f) {
  OdFileAttributes a;
  a.recordLength = OdGetBE32(f);
  a.blockingFactor = OdGetBE32(f + 4);
  a.owner = OdGetBE32(f + 8);
  a.protection = f[12];
  a.type = f[13];
  a.listHeader0 = OdGetBE32(f + 14);
  a.listHeader1 = OdGetBE32(f + 18);
  a.created = OdGetBE32(f + 22);
  a.revised = OdGetBE32(f + 26);
  return a;
}

OdFileAttributes OdForeignAttributes(const SYSTEMTIME& now) {
  OdFileAttributes a;
  a.recordLength = 512;
  a.blockingFactor = 1;
  a.protection = 3;
  a.created = a.revised = OdTimeStamp(now);
  return a;
}

void OdEncodeFileRecord(uint8_t* f, const TOdFileRecord& r) {
  memset(f, 0, kOdFileRecordBytes);
  // Text is padded to its exact width first, so each copy reads a full field; the last one ends at
  // byte 100, the record's size.
  memcpy(f, OdPadded(r.name, 32).data(), 32);
  memcpy(f + 32, OdPadded(r.type, 3).data(), 3);
  OdPutBE16(f + 36, r.version);
  OdPutBE32(f + 38, r.fileNumber);
  OdPutBE32(f + 42, r.blocks);
  f[46] = r.createFill;
  OdPutBE32(f + 48, r.expansion);
  f[52] = r.expandFill;
  f[53] = r.sequential;
  OdPutBE32(f + 54, r.blockLength);
  memcpy(f + 58, r.attributes, 32);
  memcpy(f + 90, OdPadded(r.created, 10).data(), 10);
}

TOdFileRecord OdDecodeFileRecord(const uint8_t* f) {
  TOdFileRecord r;
  // Text keeps its full stored width, padding included, so comparisons need a name padded to 32 as
  // well.
  r.name.assign((const char*)f, 32);
  r.type.assign((const char*)f + 32, 3);
  r.version = OdGetBE16(f + 36);
  r.fileNumber = OdGetBE32(f + 38);
  r.blocks = OdGetBE32(f + 42);
  r.createFill = f[46];
  r.expansion = OdGetBE32(f + 48);
  r.expandFill = f[52];
  r.sequential = f[53];
  r.blockLength = OdGetBE32(f + 54);
  memcpy(r.attributes, f + 58, 32);
  r.created.assign((const char*)f + 90, 10);
  return r;
}

TOdFileRecord OdDirectoryRecord(const std::string& name, uint32_t fileNumber, const std::string& created) {
  TOdFileRecord r;
  r.name = OdPadded(name, 32);
  r.type = "   ";
  r.fileNumber = fileNumber;
  r.blocks = 50;
  r.expansion = 10;
  // One block is one file identifier, so 50 blocks are 5600 bytes, which OdBuildFileEntry rounds
  // up to 3 logical blocks of 2048.
  r.blockLength = kOdFileIdBytes;
  r.created = created;
  return r;
}

TOdFileRecord OdVtocRecord(const std::string& mountDate) {
  TOdFileRecord r;
  // This name carries no leading "\", and the record's block count stays 0.
  r.name = OdPadded("vtoc1", 32);
  r.type = "   ";
  r.fileNumber = 1;
  r.createFill = 1;
  r.expansion = 1;
  r.expandFill = 1;
  r.blockLength = 96;
  r.created = mountDate;
  return r;
}

void OdCheckBlockSize(int32_t s) {
  if (s < 512) throw BAD_MEDIA(" Block size below 512 ");
}

void OdSetIcbTag(uint8_t* e, bool oldFormat, uint8_t fileType, uint32_t priorEntries, uint32_t parentBlock) {
  uint8_t* icb = e + 16;
  memset(icb, 0, 20);
  // The old layout uses strategy 4096 with at most two entries per ICB, the new one strategy 4
  // with a single entry. The flags at the tag's end stay zero, which selects short allocation
  // descriptors.
  OdPut32(icb, oldFormat ? priorEntries : 0);
  OdPut16(icb + 4, oldFormat ? 4096 : 4);
  OdPut16(icb + 8, oldFormat ? 2 : 1);
  // The old layout marks every file entry, directories too, as a file.
  icb[11] = oldFormat && fileType == 4 ? 5 : fileType;
  OdPut32(icb + 12, oldFormat ? parentBlock : 0);
}

// The partition reference after the block number stays zero, so the address always lies in
// partition 0.
static void PutLongAd(uint8_t* p, uint32_t length, uint32_t block) {
  memset(p, 0, 16);
  OdPut32(p, length);
  OdPut32(p + 4, block);
}

void OdBuildFileSet(uint8_t* d, uint32_t location, bool oldFormat, int32_t s, const uint8_t* lvd,
                    const SYSTEMTIME& now) {
  memset(d, 0, 512);
  OdInitTag(d, TI_FILE_SET_DESC, location);
  OdSetTimestamp(d + 16, now);
  OdPut16(d + 28, 3);
  OdPut16(d + 30, 3);
  OdPut32(d + 32, 1);
  OdPut32(d + 36, 1);
  // The character set and volume name are copied from the logical volume descriptor, so lvd must
  // be filled in before this call.
  memcpy(d + 48, lvd + 20, 64);
  memcpy(d + 112, lvd + 84, 128);
  OdSetCharspec(d + 240);
  OdSetDString(d + 304, 32, "FMS FILE SET");
  // An old-layout ICB spans two blocks, in line with the two entries OdSetIcbTag allows.
  PutLongAd(d + 400, (uint32_t)(oldFormat ? 2 * s : s), kOdRootBlock);
  OdSetDomainId(d + 416, kOdRevision);
  OdCompleteTag(d);
}

void OdBuildFileEntry(uint8_t* b, uint32_t location, int32_t s, bool oldFormat, bool directory,
                      const TOdFileRecord& record, uint64_t uniqueId, const SYSTEMTIME& now) {
  // Must come before the clearing and before the descriptor room is computed, since s - 428 would
  // turn negative for a very small block.
  OdCheckBlockSize(s);
  memset(b, 0, (size_t)s);
  OdInitTag(b, TI_FILE_ENTRY, location);
  OdSetIcbTag(b, oldFormat, directory ? 4 : 5);
  OdPut32(b + 36, 0xFFFFFFFF);
  OdPut32(b + 40, 0xFFFFFFFF);
  OdPut32(b + 44, 0x7FFF);
  OdPut16(b + 48, 1);
  uint64_t bytes = (uint64_t)record.blocks * record.blockLength;
  OdPut64(b + 64, (bytes + (uint64_t)s - 1) / (uint64_t)s);
  OdSetTimestamp(b + 72, now);
  OdSetTimestamp(b + 84, now);
  OdSetTimestamp(b + 96, now);
  OdPut32(b + 108, 1);
  OdSetImplementationId(b + 128);
  OdPut64(b + 160, uniqueId);
  OdPut32(b + 168, 252);
  // Room is rounded down to whole 8-byte descriptors: a 512-byte block leaves 84 bytes, recorded
  // as 80, or ten descriptors.
  OdPut32(b + 172, (uint32_t)(s - kOdFileEntryFixed) / 8 * 8);
  uint8_t* ea = b + 176;
  OdInitTag(ea, TI_EXT_ATTR_HEAD_DESC, location);
  OdPut32(ea + 16, 24);
  OdPut32(ea + 20, 252);
  OdCompleteTag(ea);
  // The sizes nest: 48 bytes of attribute header and identifier plus 180 of data (100 for the
  // record, 80 for ten block map extents) give 228, and the 24-byte header before it makes 252.
  // The attributes therefore end at 176 + 252 = 428, where the allocation descriptors begin.
  OdPut32(ea + 24, 2048);
  ea[28] = 1;
  OdPut32(ea + 32, 228);
  OdPut32(ea + 36, 180);
  OdSetImplementationId(ea + 40);
  OdEncodeFileRecord(b + kOdFileRecordOffset, record);
  OdCompleteTag(b);
}

// Only the 8 bytes of the slot change; the entry's tag is not completed again here, so that is
// left to the caller.
bool OdSetBlockMapExtent(uint8_t* fe, int index, uint32_t length, uint32_t block) {
  if (index < 0 || index >= kOdBlockMapExtents) return false;
  OdPut32(fe + kOdBlockMapOffset + 8 * index, length);
  OdPut32(fe + kOdBlockMapOffset + 8 * index + 4, block);
  return true;
}

static std::string WithoutTrailingBlanks(const std::string& text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

static void FinishIdentifier(uint8_t* d, uint8_t lengthFi, uint16_t lengthIu, const std::string& packed,
                             bool implementationId) {
  d[19] = lengthFi;
  OdPut16(d + 36, lengthIu);
  // The implementation identifier takes 32 bytes and is written only where the implementation-use
  // area can hold it, ahead of the name.
  if (implementationId && lengthIu >= 32) OdSetImplementationId(d + 38);
  memcpy(d + 38 + lengthIu, packed.data(), packed.size());
  OdCompleteTag(d);
}

void OdBuildFileIdentifier(uint8_t* d, uint32_t location, bool oldFormat, const std::string& name,
                           const std::string& type, uint8_t characteristics, uint32_t icbBlock, int32_t s,
                           uint16_t version) {
  memset(d, 0, kOdFileIdBytes);
  OdInitTag(d, TI_FILE_ID_DESC, location);
  OdPut16(d + 16, version);
  d[18] = characteristics;
  PutLongAd(d + 20, (uint32_t)(oldFormat ? 2 * s : s), icbBlock);
  if (oldFormat) {
    // The 36 characters of name, dot and type pack into one leading byte plus 72, hence 73; blanks
    // and dot are kept even for a blank type.
    FinishIdentifier(d, 73, 0, OdCompress(OdPadded(name, 32) + "." + OdPadded(type, 3), 16), false);
    return;
  }
  std::string text = WithoutTrailingBlanks(OdPadded(name, 32));
  std::string kind = OdPadded(type, 3);
  if (kind != "   ") text += "." + kind;
  std::string packed = text.empty() ? std::string() : OdCompress(text, 8);
  uint8_t lengthFi = (uint8_t)packed.size();
  // Implementation use fills what the name leaves, in multiples of 4, so the descriptor still pads
  // to 112 bytes. The longest name packs to 37 bytes, leaving 36, and 38 + 36 + 37 = 111.
  FinishIdentifier(d, lengthFi, (uint16_t)((74 - lengthFi) / 4 * 4), packed, true);
}

void OdBuildParentIdentifier(uint8_t* d, uint32_t location, uint32_t icbBlock, int32_t s) {
  memset(d, 0, kOdFileIdBytes);
  OdInitTag(d, TI_FILE_ID_DESC, location);
  OdPut16(d + 16, 1);
  d[18] = kOdParent | kOdDirectory;
  PutLongAd(d + 20, (uint32_t)s, icbBlock);
  FinishIdentifier(d, 0, 73, std::string(), true);
}

std::string OdFileIdentifierText(const uint8_t* fid) {
  int lengthIu = OdGet16(fid + 36), lengthFi = fid[19];
  // Both lengths come from the disc, so they are checked against the descriptor's 112 bytes before
  // the name is read; a misfit yields an empty text.
  if (38 + lengthIu + lengthFi > kOdFileIdBytes) return std::string();
  return OdDecompress(fid + 38 + lengthIu, lengthFi);
}

void OdPutShortExtent(uint8_t* p, const TOdExtent& e) {
  // The type shares the word with a 30-bit length: type 1 with 4096 bytes becomes 0x40001000. The
  // mask keeps a longer length out of the type bits.
  OdPut32(p, e.type << 30 | (e.length & 0x3FFFFFFF));
  OdPut32(p + 4, e.position);
}

void OdBuildSpaceEntry(uint8_t* b, uint32_t location, int32_t s, bool oldFormat, int32_t partitionLength) {
  memset(b, 0, (size_t)s);
  OdInitTag(b, TI__UNALLOC_SPACE_ENTRY, location);
  OdSetIcbTag(b, oldFormat, 1);
  int room = (s - 40) / 8;
  OdPut32(b + 36, (uint32_t)room * 8);
  int32_t max = OdMaxExtentBlocks(s), next = kOdRootBlock;
  // Stops when the partition is covered or the descriptors run out. With 1000 blocks and a maximum
  // of 400, the extents start at 10, 410 and 810, the last holding 190 blocks.
  for (int i = 0; i < room && next < partitionLength; ++i) {
    int32_t blocks = partitionLength - next < max ? partitionLength - next : max;
    TOdExtent e;
    e.type = oldFormat ? kOdRecorded : kOdNotRecorded;
    e.length = (uint32_t)blocks * (uint32_t)s;
    e.position = (uint32_t)next;
    OdPutShortExtent(b + 40 + 8 * i, e);
    next += blocks;
  }
  OdCompleteTag(b);
}

void OdBuildAllocationExtent(uint8_t* b, uint32_t location, uint32_t previous, int32_t s) {
  memset(b, 0, (size_t)s);
  OdInitTag(b, TI_ALLOC_EXT_DESC, location);
  OdPut32(b + 16, previous);
  // The recorded length covers the whole room after the 24-byte header, not the descriptors in
  // use.
  OdPut32(b + 20, (uint32_t)(s - 24) / 8 * 8);
  OdCompleteTag(b);
}

void OdBuildIndirectEntry(uint8_t* d, uint32_t location, uint32_t position, uint32_t parentBlock,
                          uint32_t nextBlock, int32_t s) {
  memset(d, 0, 52);
  OdInitTag(d, TI_IND_ENTRY, location);
  OdSetIcbTag(d, true, 3, position, parentBlock);
  // A nextBlock of 0 leaves the address zero, which ends the chain.
  if (nextBlock) PutLongAd(d + 36, 2 * (uint32_t)s, nextBlock);
  OdCompleteTag(d);
}

std::vector<TOdExtent> OdReadExtents(const uint8_t* list, int bytes, int form) {
  static const int widths[] = {8, 16, 20};
  std::vector<TOdExtent> out;
  if (form < 0 || form > 2) return out;
  int width = widths[form];
  // A partial descriptor at the end of the list is ignored.
  for (int at = 0; at + width <= bytes; at += width) {
    const uint8_t* p = list + at;
    uint32_t word = OdGet32(p);
    TOdExtent e;
    e.type = word >> 30;
    e.length = word & 0x3FFFFFFF;
    // An extended descriptor keeps its extent length first, then two more
    // lengths before the location.
    e.position = OdGet32(p + (form == 2 ? 12 : 4));
    // A continuation descriptor is kept even with length 0, so the caller can see it as the last
    // element and follow it.
    if (e.length == 0 && e.type != kOdNextExtent) break;
    out.push_back(e);
    if (e.type == kOdNextExtent) break;
  }
  return out;
}
