// The optical disk volume format: where a volume's structures lie, the
// descriptor tag with its checksum and CRC, the character strings, and the
// builders and decoders of the volume-level descriptors. Numbers are
// little-endian except inside the volume record.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>

// Tag identifiers.
enum : uint16_t {
  TI_PRIM_VOL_DESC = 1,
  TI_ANCH_VOL_DESC_PTR = 2,
  TI_VOL_DESC_PTR = 3,
  TI_IMPL_USE_VOL_DESC = 4,
  TI_PART_DESC = 5,
  TI_LOG_VOL_DESC = 6,
  TI_UNALLOC_SPACE_DESC = 7,
  TI_TERM_DESC = 8,
  TI__LOG_VOL_INT_DESC = 9,
  TI_FILE_SET_DESC = 256,
  TI_FILE_ID_DESC = 257,
  TI_ALLOC_EXT_DESC = 258,
  TI_IND_ENTRY = 259,
  TI_TERM_ENTRY = 260,
  TI_FILE_ENTRY = 261,
  TI_EXT_ATTR_HEAD_DESC = 262,
  TI__UNALLOC_SPACE_ENTRY = 263,
  TI_SPACE_BITMAP_DESC = 264,
  TI_PART_INT_ENTRY = 265,
  // Written by UDF 2.00 and later; this format reads it on foreign volumes.
  TI_EXT_FILE_ENTRY = 266,
};

// Exactly 23 bytes: two blanks before "AB", three after.
extern const char kOdImplementationId[24];
extern const char kOdDomainId[];
const uint16_t kOdRevisionOld = 0x0100;
const uint16_t kOdRevision = 0x0102;
const int kOdDescriptorBytes = 512;
const int kOdLogicalVolumeBytes = 500;
const int kOdRecognitionBytes = 2048;
const int32_t kOdMainSequence = 150;
const int32_t kOdIntegritySequence = 200;
const int32_t kOdFirstAnchor = 256;
const int32_t kOdPartitionStart = 257;

// Little- and big-endian fields.
uint16_t OdGet16(const uint8_t* p);
uint32_t OdGet32(const uint8_t* p);
uint64_t OdGet64(const uint8_t* p);
void OdPut16(uint8_t* p, uint16_t v);
void OdPut32(uint8_t* p, uint32_t v);
void OdPut64(uint8_t* p, uint64_t v);
uint32_t OdGetBE32(const uint8_t* p);
uint16_t OdGetBE16(const uint8_t* p);
void OdPutBE32(uint8_t* p, uint32_t v);
void OdPutBE16(uint8_t* p, uint16_t v);

// The places of a volume on a unit of sector size s and last sector n.
inline int32_t OdRecognitionSector(int32_t s) { return 32767 / s + 1; }
inline int32_t OdDescriptorSectors(int32_t s) { return (512 + s - 1) / s; }
inline int32_t OdStructureSectors(int32_t s) { return (2048 + s - 1) / s; }
inline int32_t OdPartitionLength(int32_t n) { return n - 513; }
inline int32_t OdSecondAnchor(int32_t n) { return n - 256; }
// The longest extent in blocks.
inline int32_t OdMaxExtentBlocks(int32_t s) { return 0x3FFFFFFF / s; }

// CRC-16 of ECMA-167 (0x1021, initial 0, not reflected).
uint16_t OdCrc16(const uint8_t* data, int length);
uint8_t OdTagChecksum(const uint8_t* tag);
// The descriptor's length derived from its own fields; 0 for an unknown tag.
int OdDescriptorLength(const uint8_t* descriptor);
// A zero tag of version 2 with its identifier and location.
void OdInitTag(uint8_t* descriptor, uint16_t id, uint32_t location);
// CRC length, CRC, then checksum.
void OdCompleteTag(uint8_t* descriptor);
// Whether a descriptor read back (available bytes of it) is sound: the
// checksum, the CRC length against the derived length, the CRC. A space
// bitmap is taken as it is.
bool OdCheckDescriptor(const uint8_t* descriptor, int available);

// CS0: the compressed form (compression byte first) of 8-bit text, 8 or 16.
std::string OdCompress(const std::string& text, int compression);
// The characters of a compressed run; nothing for an unknown compression.
std::string OdDecompress(const uint8_t* data, int length);
// A d-string field: compressed text, zeros, the used length in its last byte.
void OdSetDString(uint8_t* field, int width, const std::string& text, int compression = 16);
std::string OdGetDString(const uint8_t* field, int width);
void OdSetCharspec(uint8_t* field);
// A regid: flags 0, the identifier zero-filled to 23 bytes, the suffix.
void OdSetRegid(uint8_t* field, const char* identifier, const uint8_t* suffix = nullptr, int suffixLength = 0);
void OdSetImplementationId(uint8_t* field);
// "OSTA UDF Compliant" with the revision in the suffix.
void OdSetDomainId(uint8_t* field, uint16_t revision);
bool OdIsImplementationId(const uint8_t* field);
void OdSetTimestamp(uint8_t* field, const SYSTEMTIME& time);
SYSTEMTIME OdGetTimestamp(const uint8_t* field);

// The 52-byte volume record in the logical volume descriptor.
struct TOdVolumeRecord {
  std::string name;      // 12
  uint32_t revision = 1;
  std::string owner;     // 4
  std::string expires;   // "YYYY-MM-DD"
  std::string created;
  uint32_t alarmThreshold = 90;
  uint32_t recordWord24 = 1;  // kept by a change of the volume
};
void OdEncodeVolumeRecord(uint8_t* field, const TOdVolumeRecord& record);
TOdVolumeRecord OdDecodeVolumeRecord(const uint8_t* field);
// A blank-padded text cut at width.
std::string OdPadded(const std::string& text, size_t width);
std::string OdDateText(const SYSTEMTIME& time);

// Builders: each fills a zeroed buffer and completes its tag. sequence is
// the volume's descriptor sequence counter, taken and incremented.
void OdBuildRecognition(uint8_t* structure2048, const char* identifier5);
void OdBuildAnchor(uint8_t* d512, uint32_t location, int32_t s);
void OdBuildPrimary(uint8_t* d512, uint32_t location, uint32_t& sequence, const std::string& name,
                    const SYSTEMTIME& now);
void OdBuildLogicalVolume(uint8_t* d500, uint32_t location, uint32_t& sequence, int32_t s, bool oldFormat,
                          const TOdVolumeRecord& record, uint16_t volumeSequence = 1);
void OdBuildPartition(uint8_t* d512, uint32_t location, uint32_t& sequence, int32_t s, int32_t n);
// One full sector.
void OdBuildUnallocatedSpace(uint8_t* sector, uint32_t location, uint32_t& sequence, int32_t s, bool oldFormat);
void OdBuildImplementationUse(uint8_t* d512, uint32_t location, uint32_t& sequence, bool oldFormat,
                              const uint8_t* logicalVolumeDescriptor);
void OdBuildTerminating(uint8_t* d512, uint32_t location);
void OdBuildIntegrity(uint8_t* d512, uint32_t location, int32_t n, const SYSTEMTIME& now);
// The integrity update of a change: type 0 open or 1 close, blocks added to
// the free space, count to the files or directories; the unique identifier
// handed out.
// The time, the type and blocks added to the first free space entry.
void OdAccountIntegrity(uint8_t* lvid, uint32_t type, int32_t blocks, const SYSTEMTIME& now);
uint64_t OdUpdateIntegrity(uint8_t* lvid, uint32_t type, int32_t blocks, uint8_t characteristics, int32_t count,
                           const SYSTEMTIME& now);
// The count of files or directories alone (a delete hands out no identifier).
void OdCountIntegrity(uint8_t* lvid, uint8_t characteristics, int32_t count);

// Decoders of a logical volume descriptor.
bool OdIsOwnVolume(const uint8_t* lvd);
bool OdIsOldFormat(const uint8_t* lvd);
