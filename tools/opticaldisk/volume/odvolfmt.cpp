// The volume format's tags, strings and volume-level descriptors.
#include "odvolfmt.h"

#include <stdio.h>
#include <string.h>

// Translates between memory and the disc's byte layout, writing each field at a fixed offset. The
// descriptor builders clear their buffer, start the tag, fill in the fields and complete the tag
// last, because its CRC and checksum cover what came before. Reading goes the other way:
// OdCheckDescriptor compares the tag with the length that OdDescriptorLength works out from the
// descriptor's own fields. The functions that update an integrity descriptor leave its tag out of
// date, so OdCompleteTag has to run before it is written.
const char kOdImplementationId[24] = "NORVALIS TELECOM  AB   ";
const char kOdDomainId[] = "OSTA UDF Compliant";
static_assert(sizeof(kOdImplementationId) == 24, "23 bytes and the zero");

// Built from single bytes, so neither the alignment of the address nor the byte order of the
// processor matters. The wider functions rest on this one.
uint16_t OdGet16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t OdGet32(const uint8_t* p) { return (uint32_t)OdGet16(p) | (uint32_t)OdGet16(p + 2) << 16; }
uint64_t OdGet64(const uint8_t* p) { return (uint64_t)OdGet32(p) | (uint64_t)OdGet32(p + 4) << 32; }
void OdPut16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void OdPut32(uint8_t* p, uint32_t v) {
  OdPut16(p, (uint16_t)v);
  OdPut16(p + 2, (uint16_t)(v >> 16));
}
void OdPut64(uint8_t* p, uint64_t v) {
  OdPut32(p, (uint32_t)v);
  OdPut32(p + 4, (uint32_t)(v >> 32));
}
uint32_t OdGetBE32(const uint8_t* p) {
  // The cast comes before the shift because a top byte of 0x80 or more, shifted by 24 as a signed
  // int, would run into the sign bit.
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
uint16_t OdGetBE16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
void OdPutBE32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)(v >> 24);
  p[1] = (uint8_t)(v >> 16);
  p[2] = (uint8_t)(v >> 8);
  p[3] = (uint8_t)v;
}
void OdPutBE16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)(v >> 8);
  p[1] = (uint8_t)v;
}

namespace {

// Each entry is the CRC of one byte, worked out bit by bit from the top. For 1, the value 0x0100
// reaches 0x8000 after seven shifts, and the eighth drops that bit and leaves 0x1021.
struct TCrcTable {
  uint16_t entries[256];
  TCrcTable() {
    for (int i = 0; i < 256; ++i) {
      uint16_t crc = (uint16_t)(i << 8);
      for (int bit = 0; bit < 8; ++bit) crc = (uint16_t)(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
      entries[i] = crc;
    }
  }
};

}  // namespace

// Starts from zero, so an empty range gives 0. The top byte of the running value, combined with
// the next data byte, picks the table entry: the single byte 0x01 gives 0x1021.
uint16_t OdCrc16(const uint8_t* data, int length) {
  static const TCrcTable table;
  uint16_t crc = 0;
  for (int i = 0; i < length; ++i) crc = (uint16_t)(crc << 8 ^ table.entries[(crc >> 8 ^ data[i]) & 0xFF]);
  return crc;
}

uint8_t OdTagChecksum(const uint8_t* tag) {
  unsigned sum = 0;
  for (int i = 0; i < 16; ++i)
    if (i != 4) sum += tag[i];
  return (uint8_t)sum;
}

// The buffer must reach past the length fields, up to byte 267 for a logical volume descriptor. An
// unknown identifier gives 0. The sums come from the disc and may turn out wrapped or negative, so
// callers have to test the result before using it.
int OdDescriptorLength(const uint8_t* d) {
  switch (OdGet16(d)) {
    case TI_PRIM_VOL_DESC:
    case TI_ANCH_VOL_DESC_PTR:
    case TI_VOL_DESC_PTR:
    case TI_IMPL_USE_VOL_DESC:
    case TI_PART_DESC:
    case TI_TERM_DESC:
    case TI_FILE_SET_DESC:
    case TI_PART_INT_ENTRY:
      return 512;
    case TI_LOG_VOL_DESC:
      return (int)(440 + OdGet32(d + 264));
    case TI_UNALLOC_SPACE_DESC:
      return (int)(24 + 8 * OdGet32(d + 20));
    case TI__LOG_VOL_INT_DESC:
      return (int)(80 + 8 * OdGet32(d + 72) + OdGet32(d + 76));
    case TI_FILE_ID_DESC:
      // Rounded up to a multiple of four: a 5-byte identifier with no implementation use gives 38
      // + 5 = 43, hence 44.
      return (38 + OdGet16(d + 36) + d[19] + 3) / 4 * 4;
    case TI_ALLOC_EXT_DESC:
      return (int)(24 + OdGet32(d + 20));
    case TI_IND_ENTRY:
      return 52;
    case TI_TERM_ENTRY:
      return 36;
    case TI_FILE_ENTRY:
      return (int)(176 + OdGet32(d + 168) + OdGet32(d + 172));
    case TI_EXT_FILE_ENTRY:
      return (int)(216 + OdGet32(d + 208) + OdGet32(d + 212));
    case TI_EXT_ATTR_HEAD_DESC:
      return 24;
    case TI__UNALLOC_SPACE_ENTRY:
      return (int)(40 + OdGet32(d + 36));
    case TI_SPACE_BITMAP_DESC:
      return (int)(24 + OdGet32(d + 20));
  }
  return 0;
}

// Checksum, CRC and CRC length stay zero until OdCompleteTag fills them in.
void OdInitTag(uint8_t* d, uint16_t id, uint32_t location) {
  memset(d, 0, 16);
  OdPut16(d, id);
  OdPut16(d + 2, 2);
  OdPut32(d + 12, location);
}

void OdCompleteTag(uint8_t* d) {
  int crcLength = OdDescriptorLength(d) - 16;
  // An unknown identifier has length 0 and would give -16; it gets an empty CRC range instead.
  if (crcLength < 0) crcLength = 0;
  OdPut16(d + 10, (uint16_t)crcLength);
  OdPut16(d + 8, OdCrc16(d + 16, crcLength));
  // Comes last because the sum includes the CRC and its length, in bytes 8 to 11.
  d[4] = OdTagChecksum(d);
}

bool OdCheckDescriptor(const uint8_t* d, int available) {
  if (available < 16) return false;
  // A space bitmap is accepted by its identifier alone, without a look at checksum or lengths. Its
  // counts are tested by OdCheckBitmap, which has to run before the bits are read.
  if (OdGet16(d) == TI_SPACE_BITMAP_DESC) return true;
  if (d[4] != OdTagChecksum(d)) return false;
  int length = OdDescriptorLength(d);
  int crcLength = OdGet16(d + 10);
  // Lengths are unsigned sums of the descriptor's fields: a damaged field
  // can wrap them, which is caught by the bounds.
  if (length < 16 || crcLength + 16 != length || length > available) return false;
  // Computed only after the bounds hold, as the CRC runs over the stated length. A 512-byte
  // descriptor must state 496.
  return OdGet16(d + 8) == OdCrc16(d + 16, crcLength);
}

// The first byte names the width of the characters. "AB" becomes 08 41 42 with compression 8, and
// 10 00 41 00 42 with 16.
std::string OdCompress(const std::string& text, int compression) {
  std::string out(1, (char)compression);
  for (char c : text) {
    if (compression == 16) out += '\0';
    out += c;
  }
  return out;
}

std::string OdDecompress(const uint8_t* data, int length) {
  std::string text;
  if (length < 1) return text;
  if (data[0] == 8) {
    for (int i = 1; i < length; ++i) text += (char)data[i];
  } else if (data[0] == 16) {
    // Keeps the low byte of each pair and drops the high one, so characters above 0xFF are not
    // preserved. An odd last byte is ignored. Any other compression byte gives an empty text.
    for (int i = 1; i + 1 < length; i += 2) text += (char)data[i + 1];
  }
  return text;
}

void OdSetDString(uint8_t* field, int width, const std::string& text, int compression) {
  std::string packed = OdCompress(text, compression);
  memset(field, 0, (size_t)width);
  // The last byte of the field is reserved for the count, so longer text is cut. A 12-character
  // name with compression 8 uses 13 bytes, and a 32-byte field then ends in 13.
  int used = (int)packed.size() < width - 1 ? (int)packed.size() : width - 1;
  memcpy(field, packed.data(), (size_t)used);
  field[width - 1] = (uint8_t)used;
}

std::string OdGetDString(const uint8_t* field, int width) {
  int used = field[width - 1];
  // The count comes from the disc and may be larger than the field, so it is limited before it is
  // used as a length.
  if (used > width - 1) used = width - 1;
  return OdDecompress(field, used);
}

void OdSetCharspec(uint8_t* field) {
  memset(field, 0, 64);
  memcpy(field + 1, "OSTA Compressed Unicode", 23);
}

// The layout is one flag byte left zero, 23 bytes of identifier and 8 of suffix. A full-length
// identifier has no terminating zero, so readers must go by the width.
void OdSetRegid(uint8_t* field, const char* identifier, const uint8_t* suffix, int suffixLength) {
  memset(field, 0, 32);
  size_t length = strlen(identifier);
  memcpy(field + 1, identifier, length < 23 ? length : 23);
  if (suffix) memcpy(field + 24, suffix, (size_t)(suffixLength < 8 ? suffixLength : 8));
}

void OdSetImplementationId(uint8_t* field) { OdSetRegid(field, kOdImplementationId); }

// The trailing spaces are part of the match; the flag byte and the suffix are not.
bool OdIsImplementationId(const uint8_t* field) { return memcmp(field + 1, kOdImplementationId, 23) == 0; }

void OdSetTimestamp(uint8_t* f, const SYSTEMTIME& t) {
  memset(f, 0, 12);
  OdPut16(f, 0x1801);
  OdPut16(f + 2, t.wYear);
  f[4] = (uint8_t)t.wMonth;
  f[5] = (uint8_t)t.wDay;
  f[6] = (uint8_t)t.wHour;
  f[7] = (uint8_t)t.wMinute;
  f[8] = (uint8_t)t.wSecond;
}

// Only what OdSetTimestamp stores comes back: the weekday and milliseconds are zero, and the first
// word is passed over. The values are not checked for range.
SYSTEMTIME OdGetTimestamp(const uint8_t* f) {
  SYSTEMTIME t = {};
  t.wYear = OdGet16(f + 2);
  t.wMonth = f[4];
  t.wDay = f[5];
  t.wHour = f[6];
  t.wMinute = f[7];
  t.wSecond = f[8];
  return t;
}

// The result has exactly the given width, which lets callers copy that many bytes from it whatever
// the length of the text.
std::string OdPadded(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

std::string OdDateText(const SYSTEMTIME& t) {
  char text[16];
  // The remainders keep each number within its digits, so the text is always 10 characters and
  // fits both the buffer and the record's date fields.
  snprintf(text, sizeof text, "%04u-%02u-%02u", t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u);
  return text;
}

void OdEncodeVolumeRecord(uint8_t* f, const TOdVolumeRecord& r) {
  memset(f, 0, 52);
  memcpy(f, OdPadded(r.name, 12).data(), 12);
  OdPutBE32(f + 12, r.revision);
  memcpy(f + 16, OdPadded(r.owner, 4).data(), 4);
  // Stored low byte first, unlike the other numbers of the record. OdDecodeVolumeRecord does not
  // read it back.
  OdPut32(f + 20, 1);
  OdPutBE32(f + 24, r.recordWord24);
  memcpy(f + 28, OdPadded(r.expires, 10).data(), 10);
  memcpy(f + 38, OdPadded(r.created, 10).data(), 10);
  OdPutBE32(f + 48, r.alarmThreshold);
}

TOdVolumeRecord OdDecodeVolumeRecord(const uint8_t* f) {
  TOdVolumeRecord r;
  // The padding spaces stay in the decoded texts, so a comparison must use padded text as well.
  r.name.assign((const char*)f, 12);
  r.revision = OdGetBE32(f + 12);
  r.owner.assign((const char*)f + 16, 4);
  r.recordWord24 = OdGetBE32(f + 24);
  r.expires.assign((const char*)f + 28, 10);
  r.created.assign((const char*)f + 38, 10);
  r.alarmThreshold = OdGetBE32(f + 48);
  return r;
}

void OdBuildRecognition(uint8_t* s, const char* identifier) {
  memset(s, 0, kOdRecognitionBytes);
  memcpy(s + 1, identifier, 5);
  s[6] = 1;
}

static void PutExtent(uint8_t* p, uint32_t length, uint32_t location) {
  OdPut32(p, length);
  OdPut32(p + 4, location);
}

void OdBuildAnchor(uint8_t* d, uint32_t location, int32_t s) {
  memset(d, 0, kOdDescriptorBytes);
  OdInitTag(d, TI_ANCH_VOL_DESC_PTR, location);
  PutExtent(d + 16, 16 * (uint32_t)s, kOdMainSequence);
  // Both extents name the same 16 sectors, so the second is not a separate copy of the sequence.
  PutExtent(d + 24, 16 * (uint32_t)s, kOdMainSequence);
  OdCompleteTag(d);
}

void OdBuildPrimary(uint8_t* d, uint32_t location, uint32_t& sequence, const std::string& name,
                    const SYSTEMTIME& now) {
  memset(d, 0, kOdDescriptorBytes);
  OdInitTag(d, TI_PRIM_VOL_DESC, location);
  // The caller's counter moves on with each descriptor built, so the order of the calls decides
  // the sequence numbers.
  OdPut32(d + 16, sequence++);
  OdSetDString(d + 24, 32, OdPadded(name, 12));
  OdPut16(d + 56, 1);
  OdPut16(d + 58, 1);
  OdPut16(d + 60, 2);
  OdPut16(d + 62, 3);
  OdPut32(d + 64, 1);
  OdPut32(d + 68, 1);
  OdSetDString(d + 72, 128, "FMS VOLUME SET");
  OdSetCharspec(d + 200);
  OdSetCharspec(d + 264);
  OdSetTimestamp(d + 376, now);
  OdSetImplementationId(d + 388);
  OdPut16(d + 488, 1);
  OdCompleteTag(d);
}

void OdSetDomainId(uint8_t* field, uint16_t revision) {
  uint8_t suffix[2];
  OdPut16(suffix, revision);
  // Filled up with spaces, where OdSetRegid alone would leave zeros. The revision lands in the
  // suffix, 24 bytes into the field.
  OdSetRegid(field, OdPadded(kOdDomainId, 23).c_str(), suffix, 2);
}

void OdBuildLogicalVolume(uint8_t* d, uint32_t location, uint32_t& sequence, int32_t s, bool oldFormat,
                          const TOdVolumeRecord& record, uint16_t volumeSequence) {
  memset(d, 0, kOdLogicalVolumeBytes);
  OdInitTag(d, TI_LOG_VOL_DESC, location);
  OdPut32(d + 16, sequence++);
  OdSetCharspec(d + 20);
  OdSetDString(d + 84, 128, OdPadded(record.name, 12));
  OdPut32(d + 212, (uint32_t)s);
  OdSetDomainId(d + 216, oldFormat ? kOdRevisionOld : kOdRevision);
  OdPut32(d + 248, 8 * (uint32_t)s);  // the file set descriptor at block 0
  // The old layout claims a 60-byte map table and writes one 6-byte map.
  OdPut32(d + 264, oldFormat ? 60 : 6);
  OdPut32(d + 268, 1);
  OdSetImplementationId(d + 272);
  OdEncodeVolumeRecord(d + 304, record);
  PutExtent(d + 432, 8 * (uint32_t)s, kOdIntegritySequence);
  d[440] = 1;
  d[441] = 6;
  OdPut16(d + 442, volumeSequence);
  OdPut16(d + 444, 1);
  // The CRC runs over the claimed table, so the descriptor is 440 + 6 = 446 bytes long, or 500 in
  // the old layout, where the unused map bytes count as zeros.
  OdCompleteTag(d);
}

void OdBuildPartition(uint8_t* d, uint32_t location, uint32_t& sequence, int32_t s, int32_t n) {
  memset(d, 0, kOdDescriptorBytes);
  OdInitTag(d, TI_PART_DESC, location);
  OdPut32(d + 16, sequence++);
  OdPut16(d + 20, 1);
  OdPut16(d + 22, 1);
  PutExtent(d + 56, 2 * (uint32_t)s, 8);
  OdPut32(d + 184, 4);
  // OdBlockSector and OdSlotLength read this start and the length after it, so every block address
  // in the partition depends on the two.
  OdPut32(d + 188, kOdPartitionStart);
  OdPut32(d + 192, (uint32_t)OdPartitionLength(n));
  OdSetImplementationId(d + 196);
  OdCompleteTag(d);
}

void OdBuildUnallocatedSpace(uint8_t* d, uint32_t location, uint32_t& sequence, int32_t s, bool oldFormat) {
  memset(d, 0, (size_t)s);
  OdInitTag(d, TI_UNALLOC_SPACE_DESC, location);
  OdPut32(d + 16, sequence++);
  // The old layout claims as many extents as fill the sector, (2048 - 24) / 8 = 253 for 2048
  // bytes, though three are set. The CRC then covers the whole sector, which is why all of it is
  // cleared above.
  OdPut32(d + 20, oldFormat ? (uint32_t)(s - 24) / 8 : 3);
  PutExtent(d + 24, 112 * (uint32_t)s, 38);
  PutExtent(d + 32, 34 * (uint32_t)s, 165);
  PutExtent(d + 40, 48 * (uint32_t)s, 208);
  OdCompleteTag(d);
}

void OdBuildImplementationUse(uint8_t* d, uint32_t location, uint32_t& sequence, bool oldFormat,
                              const uint8_t* lvd) {
  memset(d, 0, kOdDescriptorBytes);
  OdInitTag(d, TI_IMPL_USE_VOL_DESC, location);
  OdPut32(d + 16, sequence++);
  uint8_t suffix[4] = {};
  OdPut16(suffix, oldFormat ? kOdRevisionOld : kOdRevision);
  OdSetRegid(d + 20, "*UDF LV Info", suffix, 4);
  OdSetCharspec(d + 52);
  // Takes the whole name field with its count byte, so the logical volume descriptor must have
  // been built first.
  memcpy(d + 116, lvd + 84, 128);
  OdSetDString(d + 244, 36, "OWNER");
  OdSetDString(d + 280, 36, "ORGANIZATION");
  OdSetDString(d + 316, 36, "CONTACT INFO");
  OdSetImplementationId(d + 352);
  OdCompleteTag(d);
}

void OdBuildTerminating(uint8_t* d, uint32_t location) {
  memset(d, 0, kOdDescriptorBytes);
  OdInitTag(d, TI_TERM_DESC, location);
  OdCompleteTag(d);
}

void OdBuildIntegrity(uint8_t* d, uint32_t location, int32_t n, const SYSTEMTIME& now) {
  memset(d, 0, kOdDescriptorBytes);
  OdInitTag(d, TI__LOG_VOL_INT_DESC, location);
  OdSetTimestamp(d + 16, now);
  OdPut32(d + 28, 1);
  // The first unique number to hand out; OdUpdateIntegrity returns to the same value when it
  // starts over.
  OdPut64(d + 40, 16);
  OdPut32(d + 72, 1);
  // Fills the descriptor up: 80 bytes, two 4-byte table entries and 424 make 512.
  OdPut32(d + 76, 424);
  // The fixed structures of the partition: blocks 0 to 9.
  OdPut32(d + 80, (uint32_t)(OdPartitionLength(n) - 10));
  OdPut32(d + 84, (uint32_t)OdPartitionLength(n));
  OdSetImplementationId(d + 88);
  OdCompleteTag(d);
}

void OdAccountIntegrity(uint8_t* d, uint32_t type, int32_t blocks, const SYSTEMTIME& now) {
  OdSetTimestamp(d + 16, now);
  OdPut32(d + 28, type);
  // A negative count works through unsigned wrap-around: 100 free blocks and -3 give 97.
  OdPut32(d + 80, OdGet32(d + 80) + (uint32_t)blocks);
}

uint64_t OdUpdateIntegrity(uint8_t* d, uint32_t type, int32_t blocks, uint8_t characteristics, int32_t count,
                           const SYSTEMTIME& now) {
  OdAccountIntegrity(d, type, blocks, now);
  uint64_t unique = OdGet64(d + 40);
  // The caller gets the number as it was before this step. From 0x7FFFFFFF on, the next one starts
  // again at 16.
  OdPut64(d + 40, unique >= 0x7FFFFFFF ? 16 : unique + 1);
  OdCountIntegrity(d, characteristics, count);
  return unique;
}

void OdCountIntegrity(uint8_t* d, uint8_t characteristics, int32_t count) {
  // Files and directories follow the partitions' two tables.
  uint32_t partitions = OdGet32(d + 72);
  // A damaged partition count would place the counters beyond the descriptor, so nothing is
  // counted then.
  if (partitions > (kOdDescriptorBytes - 128) / 8) return;
  uint8_t* counts = d + 80 + 8 * partitions + 32;
  // With one partition the counters lie at 80 + 8 + 32 = 120 and 124, and bit 0x02 picks the
  // second.
  uint8_t* which = characteristics & 0x02 ? counts + 4 : counts;
  OdPut32(which, OdGet32(which) + (uint32_t)count);
}

bool OdIsOwnVolume(const uint8_t* lvd) { return OdIsImplementationId(lvd + 272); }

// Offset 240 is the suffix of the domain identifier at 216, where OdSetDomainId puts the revision.
bool OdIsOldFormat(const uint8_t* lvd) { return OdGet16(lvd + 240) == kOdRevisionOld; }
