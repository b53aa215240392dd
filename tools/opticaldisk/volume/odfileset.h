// The file set format inside a volume's partition: the file set
// descriptor, the free list's entry and continuation blocks, file entries
// with the FMS file record, file identifier descriptors of both layouts,
// the old layout's indirect entries, and the allocation descriptors.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

const int32_t kOdFileSetBlock = 0;
const int32_t kOdSpaceEntryBlock = 8;
const int32_t kOdFirstIndirectBlock = 9;
const int32_t kOdRootBlock = 10;
const uint32_t kOdRootFileNumber = 10;
const int kOdFileIdBytes = 112;
const int kOdFileEntryFixed = 428;
const int kOdFileRecordOffset = 248;
const int kOdBlockMapOffset = 348;
const int kOdBlockMapExtents = 10;
const int kOdFileRecordBytes = 100;

// File identifier characteristics.
enum : uint8_t { kOdHidden = 0x01, kOdDirectory = 0x02, kOdDeleted = 0x04, kOdParent = 0x08 };
// Extent types in the top two bits of a length.
enum : uint32_t { kOdRecorded = 0, kOdNotRecorded = 1, kOdNextExtent = 3 };

// Seconds since 1980 on a calendar of 12 months of 31 days, modulo 2^32.
uint32_t OdTimeStamp(const SYSTEMTIME& time);

// The 32 opaque attribute bytes of a file record (big-endian).
struct OdFileAttributes {
  uint32_t recordLength = 0, blockingFactor = 0, owner = 0;
  uint8_t protection = 0, type = 0;
  uint32_t listHeader0 = 0, listHeader1 = 0, created = 0, revised = 0;
};
void OdEncodeAttributes(uint8_t* field32, const OdFileAttributes& a);
OdFileAttributes OdDecodeAttributes(const uint8_t* field32);
// What a foreign file is given.
OdFileAttributes OdForeignAttributes(const SYSTEMTIME& now);

// The FMS file record (100 bytes, big-endian).
struct TOdFileRecord {
  std::string name;  // 32, blank-padded
  std::string type;  // 3
  uint16_t version = 1;
  uint32_t fileNumber = 0;
  uint32_t blocks = 0;
  uint8_t createFill = 0;
  uint32_t expansion = 0;
  uint8_t expandFill = 0;
  uint8_t sequential = 0;
  uint32_t blockLength = 0;
  uint8_t attributes[32] = {};
  std::string created;  // "YYYY-MM-DD"
};
void OdEncodeFileRecord(uint8_t* field100, const TOdFileRecord& r);
TOdFileRecord OdDecodeFileRecord(const uint8_t* field100);
// A directory's record: 50 slots of 112 bytes, expansion 10.
TOdFileRecord OdDirectoryRecord(const std::string& name, uint32_t fileNumber, const std::string& created);
// The table of contents' pseudo-file "vtoc1".
TOdFileRecord OdVtocRecord(const std::string& mountDate);

// A logical block below 512 bytes cannot hold a file entry: refused with
// BAD_MEDIA before anything is built.
void OdCheckBlockSize(int32_t s);

// The 20-byte ICB tag at offset 16 of an entry.
void OdSetIcbTag(uint8_t* entry, bool oldFormat, uint8_t fileType, uint32_t priorEntries = 0,
                 uint32_t parentBlock = 0);

void OdBuildFileSet(uint8_t* d512, uint32_t location, bool oldFormat, int32_t s, const uint8_t* lvd,
                    const SYSTEMTIME& now);
// A file entry filling one block of s bytes; the allocation descriptors
// after offset 428 are zero.
void OdBuildFileEntry(uint8_t* block, uint32_t location, int32_t s, bool oldFormat, bool directory,
                      const TOdFileRecord& record, uint64_t uniqueId, const SYSTEMTIME& now);
// Block map extent index (0-9) of a file entry; false, writing nothing, for
// any other index.
bool OdSetBlockMapExtent(uint8_t* fileEntry, int index, uint32_t length, uint32_t block);

// A file identifier descriptor, 112 bytes.
void OdBuildFileIdentifier(uint8_t* d112, uint32_t location, bool oldFormat, const std::string& name,
                           const std::string& type, uint8_t characteristics, uint32_t icbBlock, int32_t s,
                           uint16_t version = 1);
// The parent entry of a 1.02 directory.
void OdBuildParentIdentifier(uint8_t* d112, uint32_t location, uint32_t icbBlock, int32_t s);
// The identifier's text (compression 8 or 16).
std::string OdFileIdentifierText(const uint8_t* fid);

// The free list of a new volume: blocks 10 to the end of the partition in
// extents of at most the maximum size.
void OdBuildSpaceEntry(uint8_t* block, uint32_t location, int32_t s, bool oldFormat, int32_t partitionLength);
// A continuation block of a free list or of a file's descriptors.
void OdBuildAllocationExtent(uint8_t* block, uint32_t location, uint32_t previous, int32_t s);
// The i-th indirect entry (from 1) of the old layout's chain.
void OdBuildIndirectEntry(uint8_t* d52, uint32_t location, uint32_t position, uint32_t parentBlock,
                          uint32_t nextBlock, int32_t s);

// An allocation descriptor read from a list.
struct TOdExtent {
  uint32_t type = 0;
  uint32_t length = 0;  // bytes
  uint32_t position = 0;
  bool operator==(const TOdExtent& o) const {
    return type == o.type && length == o.length && position == o.position;
  }
};
// The descriptors of a list of the given form (0 short, 1 long, 2
// extended), up to the first of length 0; a type 3 descriptor is the last.
std::vector<TOdExtent> OdReadExtents(const uint8_t* list, int bytes, int form);
void OdPutShortExtent(uint8_t* p, const TOdExtent& e);
