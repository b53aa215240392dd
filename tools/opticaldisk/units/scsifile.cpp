// The optical disk image file.
#include "scsifile.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "classes.h"
#include "scsiblocks.h"
#include "sysutils.h"

namespace {

// Serves an optical disk's sectors from an image file: a header at offset 0, an area map at 512,
// then the data. The map ties sector ranges to file offsets, and reads, writes and formatting find
// their place through it. A valid header must have been loaded by OpenUnit or made by CreateImage
// first. Failures are thrown inside, caught in the public operations and kept as a system error or
// a text. The operations share one handle and a remembered file position, which is -1 when
// unknown.
const int kFormatSectors = 260;
const DWORD kFormatPiece = 16384;

}  // namespace

SCSIFileObj::SCSIFileObj() {
  memset(&header_, 0, sizeof header_);
  memset(&map_, 0, sizeof map_);
}

SCSIFileObj::~SCSIFileObj() { CloseFile(); }

// Handle 0 means not open, which lets EnsureOpen open the file again.
void SCSIFileObj::CloseFile() {
  if (HandleValid()) ::CloseHandle(handle_);
  handle_ = 0;
  position_ = -1;
}

bool SCSIFileObj::EnsureOpen() {
  // A failed open leaves INVALID_HANDLE_VALUE, not 0, so later calls do not try again until
  // CloseFile resets it.
  if (handle_ == 0) {
    DWORD attributes = GetFileAttributesA(fileName_.c_str());
    // Windows refuses write access to a read-only file, so such an image is opened for reading
    // alone.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
      access_ = GENERIC_READ;
      share_ = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    }
    handle_ = CreateFileA(fileName_.c_str(), access_, share_, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  return HandleValid();
}

// Saves the system's error code at the throw, as later calls may overwrite it before TakeError
// runs in the handler.
template <class E>
void SCSIFileObj::Raise(const std::string& text) const {
  failError_ = GetLastError();
  throw E(text);
}

// For failures the system knows nothing of: the zero makes TakeError keep the text instead.
template <class E>
void SCSIFileObj::Fail(const std::string& text) const {
  failError_ = 0;
  throw E(text);
}

void SCSIFileObj::TakeError(const std::string& text) {
  if (failError_ != 0) {
    // The saved code becomes the thread's last error again before SetOsError is called.
    SetLastError(failError_);
    SetOsError();
  } else {
    osError_ = 0;
    errorText_ = text;
  }
}

bool SCSIFileObj::SeekTo(int64_t offset) {
  // Under Wine a read at a given offset costs a server request; a seek and
  // a plain read do not, and sequential reads need no seek at all.
  if (position_ == offset) return true;
  LARGE_INTEGER to, at;
  to.QuadPart = offset;
  // Unknown until the move is confirmed, so after a failure the next access seeks again.
  position_ = -1;
  if (!SetFilePointerEx(handle_, to, &at, FILE_BEGIN) || at.QuadPart != offset) return false;
  position_ = offset;
  return true;
}

// Returns the bytes actually read; a caller that needs them all must compare.
uint32_t SCSIFileObj::ReadAt(int64_t offset, void* data, uint32_t length) {
  if (!SeekTo(offset)) Raise<EReadError>("Read beyond eof: " + fileName_);
  DWORD done = 0;
  // Past the end of a cut image the read is short, not failed.
  if (!ReadFile(handle_, data, length, &done, nullptr)) {
    position_ = -1;
    if (GetLastError() != ERROR_HANDLE_EOF) Raise<EReadError>("Cannot read from file: " + fileName_);
  }
  if (position_ >= 0) position_ += done;
  return done;
}

void SCSIFileObj::WriteAt(int64_t offset, const void* data, uint32_t length) {
  if (!SeekTo(offset)) Raise<EWriteError>("Cannot expand file: " + fileName_);
  DWORD done = 0;
  BOOL ok = WriteFile(handle_, data, length, &done, nullptr);
  if (ok && done == length) {
    position_ += done;
    return;
  }
  // A failed or partial write leaves the file pointer in doubt. Only a write that reported success
  // with zero bytes is tried again; a partial one raises.
  position_ = -1;
  if (ok && done == 0 && SeekTo(offset)) {
    // Nothing written and no error: once more after a pause.
    Sleep(100);
    ok = WriteFile(handle_, data, length, &done, nullptr);
    position_ = -1;
    if (ok && done == length) return;
  }
  Raise<EWriteError>("Cannot write to file: " + fileName_);
}

void SCSIFileObj::WriteAreaMap() { WriteAt(512, &map_, sizeof map_); }

bool SCSIFileObj::HeaderValid() const {
  return memcmp(header_.label, kOdImageLabel, kOdImageLabelLength) == 0 && header_.version == 1;
}

// Areas count from 1 and 0 means none; where areas overlap, the lowest number wins.
int SCSIFileObj::FindArea(int32_t sector) const {
  for (int a = 1; a <= map_.count && a <= kOdImageMaxAreas; ++a)
    if (sector >= map_.areas[a - 1].first && sector <= map_.areas[a - 1].last) return a;
  return 0;
}

int SCSIFileObj::FindAreaRange(int32_t first, int32_t last, bool& sameArea) const {
  int area = FindArea(first);
  sameArea = area && last <= map_.areas[area - 1].last;
  return area;
}

// With 2048-byte sectors, sector 10 of an area that begins at sector 0 lies 20480 bytes past the
// area's offset. A lower offset than the data start is refused, since it would reach into the
// header or the map.
int64_t SCSIFileObj::AreaOffset(int area, int32_t sector) const {
  const OdImageArea& a = map_.areas[area - 1];
  if (sector < a.first || a.offset < kOdImageDataOffset) Fail<EReadError>("Corrupt file: " + fileName_);
  return (int64_t)a.offset + (int64_t)(sector - a.first) * sectorSize_;
}

// Needs TakeError to have run first, as it reads osError_. Other errors leave the status as the
// caller set it.
void SCSIFileObj::MapOsError(int32_t& status) const {
  switch (osError_) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: status = 7; break;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: status = 13; break;
    default: break;
  }
}

void SCSIFileObj::ExtendFile(int64_t offset, int64_t bytes) {
  LARGE_INTEGER size, end;
  if (!GetFileSizeEx(handle_, &size)) Raise<EWriteError>("Cannot expand file: " + fileName_);
  end.QuadPart = offset + bytes;
  // The file only grows; one that is already long enough keeps its size and contents.
  if (size.QuadPart >= end.QuadPart) return;
  position_ = -1;
  if (!SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_))
    Raise<EWriteError>("Cannot expand file: " + fileName_);
}

bool SCSIFileObj::OpenReadOnly(const std::string& fileName) {
  // Closing comes first, because EnsureOpen would otherwise keep a handle opened with other
  // access.
  CloseFile();
  access_ = GENERIC_READ;
  share_ = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  return OpenUnit(fileName);
}

bool SCSIFileObj::OpenUnit(const std::string& fileName) {
  errorText_.clear();
  // An open asked again tries the file again.
  if (fileName != fileName_ || handle_ == INVALID_HANDLE_VALUE) CloseFile();
  fileName_ = fileName;
  // Cleared before the attempt, so a failed open leaves no valid header and later reads and writes
  // are refused.
  memset(&header_, 0, sizeof header_);
  memset(&map_, 0, sizeof map_);
  try {
    if (!EnsureOpen()) Raise<EFOpenError>("Cannot open file: " + fileName_);
    // Both records are checked in local copies and reach the members only when everything has
    // passed.
    OdImageHeader header;
    if (ReadAt(0, &header, sizeof header) < sizeof header) Fail<EReadError>("Cannot read from file: " + fileName_);
    if (memcmp(header.label, kOdImageLabel, kOdImageLabelLength) != 0)
      Fail<EReadError>("Illegal file label version: " + fileName_);
    if (header.version != 1) Fail<EReadError>("Not compatible version: " + fileName_);
    OdImageAreaMap map;
    if (ReadAt(512, &map, sizeof map) < sizeof map) Fail<EReadError>("Cannot read from file: " + fileName_);
    // A size or an area count no image has would send reads astray.
    if (map.count > kOdImageMaxAreas || map.count < 1 || header.sectorSize <= 0)
      Fail<EReadError>("Incompatible File: " + fileName_);
    header_ = header;
    map_ = map;
    sectorSize_ = header.sectorSize;
    return true;
  } catch (const Exception& error) {
    TakeError(error.Message);
    return false;
  }
}

// lastSector is the highest sector number, not a count. An invalid header gives false with status
// -1.
bool SCSIFileObj::ReadCapacity(int32_t& lastSector, int32_t& sectorSize, int32_t& status) {
  status = -1;
  if (!EnsureOpen()) {
    failError_ = GetLastError();
    TakeError("Cannot open file: " + fileName_);
    MapOsError(status);
    return false;
  }
  if (!HeaderValid()) return false;
  lastSector = header_.lastSector;
  sectorSize = header_.sectorSize;
  status = 0;
  return true;
}

// On success the caller gets a malloc'd buffer of count bytes to free; on any failure, null and a
// count of 0. A range may begin in one area and end in another, and bytes that neither supplies
// are zero.
void SCSIFileObj::ReadSectors(int32_t start, int32_t& count, int32_t& status, void*& buffer) {
  status = -1;
  buffer = nullptr;
  if (EnsureOpen() && HeaderValid() && count >= 0) {
    const int32_t size = sectorSize_;
    // With 2048-byte sectors, 4096 bytes give 4096 / 2049 + 1 = 2 sectors.
    const int32_t n = SectorsFor(count, size);
    if (start >= 0 && (int64_t)start + n <= (int64_t)header_.lastSector + 1) {
      // The extra byte keeps the request above zero, since malloc(0) may return null and null here
      // means failure.
      buffer = malloc((size_t)count + 1);
      try {
        if (!buffer) Fail<EReadError>("Cannot read from file: " + fileName_);
        const int32_t last = start + n - 1;
        bool same = false;
        int area = FindAreaRange(start, last, same);
        if (area && same) {
          // What the read leaves, past the end of a cut image, is zero.
          uint32_t got = ReadAt(AreaOffset(area, start), buffer, (uint32_t)count);
          memset((uint8_t*)buffer + got, 0, (size_t)(count - got));
        } else {
          memset(buffer, 0, (size_t)count);
          // Each piece is cut to the buffer: an area map whose areas overlap
          // must not move a piece before or past it.
          if (area) {
            // For an area that ends at sector 259, a read from 258 takes at most 2 x 2048 = 4096
            // bytes here.
            int64_t bytes = ((int64_t)map_.areas[area - 1].last - start + 1) * size;
            if (bytes > count) bytes = count;
            ReadAt(AreaOffset(area, start), buffer, (uint32_t)bytes);
          }
          int other = FindArea(last);
          if (other && other != area) {
            int32_t from = map_.areas[other - 1].first;
            // Where the areas overlap, the first area's data stands and the second piece begins
            // after its last sector.
            if (area && from <= map_.areas[area - 1].last) from = map_.areas[area - 1].last + 1;
            if (from < start) from = start;
            int64_t at = (int64_t)(from - start) * size;
            if (at < count) ReadAt(AreaOffset(other, from), (uint8_t*)buffer + at, (uint32_t)(count - at));
          }
        }
        status = 0;
      } catch (const Exception& error) {
        TakeError(error.Message);
        free(buffer);
        buffer = nullptr;
      }
    }
  }
  // Covers refused requests as well as failed reads.
  if (!buffer) count = 0;
}

void SCSIFileObj::WriteSectors(int32_t start, int32_t& count, const void* buffer, int32_t& status, int32_t&,
                               int32_t&) {
  status = -1;
  // A null buffer is accepted only with a count of 0.
  if (!EnsureOpen() || !HeaderValid() || count < 0 || (!buffer && count > 0)) return;
  const int32_t size = sectorSize_;
  const int32_t n = SectorsFor(count, size);
  // Writing stops one sector lower than reading.
  if (start < 0 || (int64_t)start + n >= (int64_t)header_.lastSector) return;
  try {
    const int32_t last = start + n - 1;
    int target = FindArea(start);
    if (!target) target = map_.count;  // the last area grows upward
    int other = FindArea(last);
    struct Piece {
      int area;
      int32_t first;
      int32_t offset, bytes;
    } pieces[2];
    int pieceCount = 0;
    // A write that runs into another area is split at that area's first sector. With 2048-byte
    // sectors, 8192 bytes from sector 741 and an area beginning at 743 give 4096 bytes for each
    // piece.
    if (other && other != target && map_.areas[other - 1].first > start) {
      int32_t split = (map_.areas[other - 1].first - start) * size;
      if (split > count) split = count;
      pieces[pieceCount++] = {target, start, 0, split};
      pieces[pieceCount++] = {other, map_.areas[other - 1].first, split, count - split};
    } else {
      pieces[pieceCount++] = {target, start, 0, count};
    }
    for (int i = 0; i < pieceCount; ++i) {
      const Piece& piece = pieces[i];
      WriteAt(AreaOffset(piece.area, piece.first), (const uint8_t*)buffer + piece.offset, (uint32_t)piece.bytes);
      // The map grows only after the data is written, so a failed write never leaves it claiming
      // those sectors. 4096 bytes from sector 300 put the top at 301.
      int32_t top = piece.first + SectorsFor(piece.bytes, size) - 1;
      if (top > map_.areas[piece.area - 1].last) {
        map_.areas[piece.area - 1].last = top;
        WriteAreaMap();
      }
    }
    status = 0;
  } catch (const Exception& error) {
    TakeError(error.Message);
    MapOsError(status);
  }
}

// Zeros the start of the last area, at most 260 sectors, and leaves the header and map alone. At
// 2048 bytes a sector that is 532480 bytes: 32 full pieces and one of 8192.
void SCSIFileObj::FormatUnit(int32_t& status) {
  status = -1;
  if (!EnsureOpen() || !HeaderValid()) return;
  try {
    const OdImageArea& area = map_.areas[map_.count - 1];
    int64_t sectors = (int64_t)area.last - area.first + 1;
    if (sectors > kFormatSectors) sectors = kFormatSectors;
    int64_t bytes = sectors > 0 ? sectors * sectorSize_ : 0;
    int64_t at = AreaOffset(map_.count, area.first);
    std::vector<uint8_t> zeros(kFormatPiece);
    while (bytes > 0) {
      DWORD piece = bytes < (int64_t)kFormatPiece ? (DWORD)bytes : kFormatPiece;
      WriteAt(at, zeros.data(), piece);
      at += piece;
      bytes -= piece;
    }
    status = 0;
  } catch (const Exception& error) {
    TakeError(error.Message);
    MapOsError(status);
  }
}

// Replaces any file of that name and, on success, leaves it open for reading and writing. Every
// failure gives status -1, with the cause kept by TakeError.
void SCSIFileObj::CreateImage(const std::string& fileName, int32_t sectorSize, int32_t lastSector, int32_t& status) {
  status = -1;
  CloseFile();
  sectorSize_ = sectorSize;
  fileName_ = fileName;
  try {
    memset(&header_, 0, sizeof header_);
    memset(&map_, 0, sizeof map_);
    // Area 2's offset and the file's size must fit the map's numbers.
    int64_t area2 = kOdImageDataOffset + 257LL * sectorSize;
    // Below 256 the first area would begin at a negative sector.
    if (sectorSize <= 0 || lastSector < 256 || area2 > INT32_MAX)
      Fail<EIntOverflow>("Arithmetic overflow: " + fileName_);
    memcpy(header_.label, kOdImageLabel, kOdImageLabelLength);
    header_.version = 1;
    header_.headerWord = 1;
    header_.sectorSize = sectorSize;
    header_.lastSector = lastSector;
    map_.format = 1;
    map_.count = 2;
    // For a last sector of 1000 this area holds 744 to 1000, which is 257 sectors. The other
    // area's data follows them, at the end of the file, where it has room to grow.
    map_.areas[0] = {lastSector - 256, lastSector, kOdImageDataOffset};
    map_.areas[1] = {0, 259, (int32_t)area2};
    // Share mode 0 keeps others from opening the image while this handle is held.
    handle_ = CreateFileA(fileName_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) Raise<EFCreateError>("Cannot create file:" + fileName_);
    WriteAt(0, &header_, sizeof header_);
    WriteAreaMap();
    ExtendFile(kOdImageDataOffset, area2 - kOdImageDataOffset);
    ExtendFile(area2, 259LL * sectorSize);
    status = 0;
  } catch (const Exception& error) {
    TakeError(error.Message);
  }
}
