// The whole-disk copies: drive sides through drive units, image sides in
// the image format, written and read here directly.
#include "diskcopy.h"

#include <algorithm>

#include <stdlib.h>
#include <string.h>

#include "classes.h"
#include "fmscodes.h"
#include "oddrives.h"
#include "odmglue.h"
#include "odmount.h"

namespace {

const int kChunkSectors = 16;

// An empty name gives an empty text, since substr accepts a start equal to the length.
std::string Letter(const std::string& name) { return name.substr(0, 1); }

// The caller picks the exception type, so a failed read or write can be told from a failed open
// although the message begins the same way. It never returns, so callers need no return statement
// behind it.
template <class E>
[[noreturn]] void CannotOpen(const std::string& what) {
  throw E("Cannot open file " + what);
}

// Either kind of slash counts, and the last one wins: "a\b/c.img" gives "c.img". A path without a
// slash is returned whole.
std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Offsets are 64 bits wide because an image can be larger than 4 GB.
bool SeekFile(HANDLE file, int64_t offset) {
  LARGE_INTEGER to, at;
  to.QuadPart = offset;
  return SetFilePointerEx(file, to, &at, FILE_BEGIN) && at.QuadPart == offset;
}

// Each area from its offset in the image, Cancel ending the copy early.
template <class E>
void CopyAreas(TDiskCopy& copy, TCopyProgress* progress, HANDLE image, const std::string& name,
               const OdImageAreaMap& map, int32_t sectorSize) {
  // Areas are copied in map order, which need not be sector order. The offset places the image
  // file, while first and last are sectors on the disk, so the two can differ freely.
  for (int a = 0; a < map.count; ++a) {
    if (progress && progress->Aborted()) return;
    const OdImageArea& area = map.areas[a];
    if (!SeekFile(image, area.offset)) throw E("File: " + name + " is corrupt");
    copy.CopyRange(area.first, area.last, sectorSize);
  }
}

// The body's result; the end runs after it, also when it raises.
template <class Body, class End>
int RunThenEnd(Body body, End end) {
  int result;
  try {
    result = body();
  } catch (...) {
    end();
    throw;
  }
  end();
  return result;
}

}  // namespace

TDiskCopy::TDiskCopy(TCopyProgress* progress, TScsiPort& port) : progress_(progress), port_(port) {}

// Drives still open after a copy that was cut short are released here. The progress window belongs
// to the caller and is only hidden.
TDiskCopy::~TDiskCopy() {
  FreeDrives();
  if (progress_) progress_->Hide();
}

// The pointers are cleared so that a second call does nothing. Copy calls this at its end and the
// destructor calls it again.
void TDiskCopy::FreeDrives() {
  delete source_;
  source_ = nullptr;
  delete target_;
  target_ = nullptr;
}

// The caller owns the returned unit. On failure the error text is fetched before the unit is
// deleted, because the message is built from it afterwards.
SCSIObj* TDiskCopy::OpenDrive(const std::string& name, int32_t& last, int32_t& sectorSize) {
  SCSIObj* drive = new SCSIObj(port_);
  if (!drive->OpenUnit(name)) {
    std::string text = drive->GetErrorText();
    delete drive;
    CannotOpen<EFOpenError>(Letter(name) + ":\\ Unit Status: " + text);
  }
  // A failed capacity query is repeated once, and only a second failure gives up. The error text
  // then belongs to the second try.
  if (!drive->ReadCapacity(last, sectorSize, status_) && !drive->ReadCapacity(last, sectorSize, status_)) {
    std::string text = drive->GetErrorText();
    delete drive;
    CannotOpen<EFOpenError>(Letter(name) + ":\\ Ask, Unit Status: " + text);
  }
  return drive;
}

void TDiskCopy::OpenSource(const std::string& name) {
  delete source_;
  // Cleared before OpenDrive, which can throw. Otherwise FreeDrives would delete the old unit a
  // second time.
  source_ = nullptr;
  source_ = OpenDrive(name, sourceLast, sourceSectorSize);
}

// Both ends are included, and an empty range (last below first) copies nothing. Sectors 0 to 40 go
// as 0-15, 16-31 and 32-40, the last chunk having 9 sectors. A cancel is noticed between chunks,
// so a chunk once begun is finished.
void TDiskCopy::CopyRange(int32_t first, int32_t last, int32_t sectorSize) {
  for (int32_t start = first; start <= last; start += kChunkSectors) {
    if (progress_ && progress_->Aborted()) return;
    const int32_t sectors = last - start + 1 < kChunkSectors ? last - start + 1 : kChunkSectors;
    int32_t bytes = sectors * sectorSize;
    if (progress_) progress_->StepIt();
    // ReadChunk allocates the buffer and this loop frees it. The pointer is passed by reference so
    // that it can be freed here even when the read or the write throws.
    void* buffer = nullptr;
    try {
      if (ReadChunk(start, bytes, buffer)) WriteChunk(start, bytes, buffer);
    } catch (...) {
      free(buffer);
      throw;
    }
    free(buffer);
  }
}

// Two tries with a pause of 50 ms between them. On success bytes becomes the count the drive
// reported, and the write that follows uses that count.
bool TDiskCopy::ReadChunk(int32_t start, int32_t& bytes, void*& buffer) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt) Sleep(50);
    free(buffer);
    buffer = nullptr;
    // Each try starts from the full request, since the call may have changed the count of the try
    // before.
    int32_t count = bytes;
    source_->ReadSectors(start, count, status_, buffer);
    if (status_ == 0) {
      bytes = count;
      return true;
    }
  }
  // A chunk that could not be read is never written.
  free(buffer);
  buffer = nullptr;
  CannotOpen<EReadError>(std::string(1, source_->DriveLetter()) + ":\\ Read, Unit Status: " +
                         source_->GetErrorText());
}

// Reads the volume's extents before the drive is opened for raw reading. They decide later which
// sectors are worth copying: the used part from sector 0 and the part at the top of the disk.
void TDiskDiskCopy::OpenSource(const std::string& name) {
  sourceName_ = name;
  OpenOdUnit(name, false);
  odmc* unit = OdUnitObject(OdDriveIndex(name));
  TOdVolumeRef ref = unit->Ref();
  volumeAddress_[0] = ref.kind;
  volumeAddress_[1] = ref.unit;
  // The identifier is padded with blanks and has no closing zero, so it cannot be used as a C
  // string.
  memset(volumeId_, ' ', sizeof volumeId_);
  int32_t used = 0, top = 0, end = 0;
  // The call gives the end of the top part before its start, the reverse of the order in which
  // they are declared and stored.
  unit->VolumeSpace(ref, volumeId_, used, end, top, volumeStatus_);
  // Without the volume's extents there is nothing to copy: no drive is
  // opened and the copy stops with the volume's code.
  if (volumeStatus_ != kFmsOk)
    CannotOpen<EFOpenError>(Letter(name) + ":\\ Volume Status: " + FmsCodeText(volumeStatus_));
  usedEnd = used;
  topStart = top;
  topEnd = end;
  TDiskCopy::OpenSource(name);
}

void TDiskDiskCopy::OpenTarget(const std::string& name) {
  targetName_ = name;
  delete target_;
  target_ = nullptr;
  target_ = OpenDrive(name, targetLast, targetSectorSize);
}

// Must run after both drives are open, as it compares what they reported. It also changes usedEnd,
// so calling it twice would widen the range twice.
void TDiskDiskCopy::CheckSizes() {
  const std::string pair = Letter(sourceName_) + ": " + Letter(targetName_) + " :";
  if (sourceSectorSize != targetSectorSize) CannotOpen<EFOpenError>(pair + " Sector size is not equal ");
  // Adds a margin behind the used part. Copy adds one more, which gives the same 257 that
  // TDiskFileCopy::Copy adds in one step.
  usedEnd += 256;
  if (targetLast < usedEnd && targetLast != sourceLast)
    CannotOpen<EFOpenError>(pair + " Number of sectors are not equal ");
}

bool TDiskDiskCopy::WriteChunk(int32_t start, int32_t bytes, void*& buffer) {
  int32_t count = bytes, asc = 0, ascq = 0;
  target_->WriteSectors(start, count, buffer, status_, asc, ascq);
  if (status_ != 0)
    CannotOpen<EWriteError>(Letter(targetName_) + ":\\ write Unit Status: " + target_->GetErrorText());
  return true;
}

int TDiskDiskCopy::Copy(const std::string& source, const std::string& destination) {
  // Stands outside the try because no drive is open yet and there is nothing to free if it fails.
  AttachOdUnit(destination, false);
  try {
    OpenSource(source);
    OpenTarget(destination);
    CheckSizes();
    usedEnd += 1;
    // With a used end of 1000, now 1257, and a top part from 5000, the sectors 1258 to 4999 are
    // skipped. If the top part began at 1257 or below, the two ranges would meet, and the whole
    // disk is copied in one run.
    if (usedEnd < topStart) {
      CopyRange(0, usedEnd, sourceSectorSize);
      CopyRange(topStart, topEnd, sourceSectorSize);
    } else {
      CopyRange(0, sourceLast, sourceSectorSize);
    }
  } catch (...) {
    FreeDrives();
    throw;
  }
  // Both drives are released before the destination is attached again and its volume checked.
  FreeDrives();
  // The destination's tables still hold the disk as it was.
  AttachOdUnit(destination, false);
  volumeStatus_ = CheckVolume(destination);
  return 0;
}

// Can be called repeatedly, since the handle is reset after the first close.
void TOdImageFile::CloseImage() {
  if (image_ != INVALID_HANDLE_VALUE) ::CloseHandle(image_);
  image_ = INVALID_HANDLE_VALUE;
}

// Clears both blocks first, so that unused map entries and spare bytes reach the file as zeros and
// not as leftover memory. The area count stays 0 until Copy has chosen the areas.
void TOdImageFile::StartImage(int32_t sectorSize, int32_t lastSector) {
  memset(&header_, 0, sizeof header_);
  memcpy(header_.label, kOdImageLabel, kOdImageLabelLength);
  header_.version = 1;
  header_.headerWord = 1;
  header_.sectorSize = sectorSize;
  header_.lastSector = lastSector;
  memset(&map_, 0, sizeof map_);
  map_.format = 1;
}

void TDiskFileCopy::OpenTarget(const std::string& name) {
  imageName_ = name;
  // An existing image is emptied at once. Others may read the file during the copy but not write
  // to it.
  image_ = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (image_ == INVALID_HANDLE_VALUE) throw EFCreateError("Cannot create file " + name);
}

// The sector number is ignored: data goes to the current file position. CopyAreas sets it at the
// start of each area and consecutive chunks then follow on. A short write counts as a failure, as
// on a full disk.
bool TDiskFileCopy::WriteChunk(int32_t, int32_t bytes, void*& buffer) {
  DWORD written = 0;
  if (!WriteFile(image_, buffer, (DWORD)bytes, &written, nullptr) || written != (DWORD)bytes)
    throw EWriteError("Cannot write to file: " + imageName_);
  return true;
}

int TDiskFileCopy::Copy(const std::string& source, const std::string& destination) {
  bool sized = false, complete = false;
  auto end = [&] {
    // An image that did not come out whole ends where its data ends, as
    // if it had not been given its length first.
    if (sized && !complete) SetEndOfFile(image_);
    // The cut above needs the open handle and its position, so it has to come before CloseImage.
    FreeDrives();
    CloseImage();
  };
  return RunThenEnd([&] {
    if (progress_) progress_->Start("Copy in OD");
    OpenSource(source);
    OpenTarget(destination);
    StartImage(sourceSectorSize, sourceLast);
    // WriteChunk takes its buffer as a reference to a void pointer, which needs a variable of
    // exactly that type. The header and the map are written this way, one behind the other.
    void* block = &header_;
    WriteChunk(0, sizeof header_, block);
    usedEnd += 257;
    int total;
    if (usedEnd < topStart) {
      map_.count = 2;
      // The top part comes first in the file and the part from sector 0 behind it.
      map_.areas[0] = {topStart, topEnd, kOdImageDataOffset};
      map_.areas[1] = {0, usedEnd, kOdImageDataOffset + (topEnd - topStart + 1) * sourceSectorSize};
      total = usedEnd + topEnd - topStart;
    } else {
      map_.count = 1;
      map_.areas[0] = {0, sourceLast, kOdImageDataOffset};
      total = sourceLast;
    }
    if (progress_) progress_->SetFile(FileNameOf(destination), kChunkSectors, total);
    block = &map_;
    WriteChunk(0, sizeof map_, block);
    // The whole length at once: the file then grows once, not with every
    // chunk (a disk copy into an image took twice as long as a plain copy).
    int64_t length = 0;
    // Takes the furthest end of all areas, so their order in the map does not matter. The sector
    // count is widened to 64 bits before it is multiplied.
    for (int a = 0; a < map_.count; ++a) {
      const OdImageArea& area = map_.areas[a];
      length = std::max<int64_t>(length, area.offset + (int64_t)(area.last - area.first + 1) * sourceSectorSize);
    }
    LARGE_INTEGER size;
    size.QuadPart = length;
    if (!SetFilePointerEx(image_, size, nullptr, FILE_BEGIN) || !SetEndOfFile(image_))
      throw EWriteError("Cannot write to file: " + imageName_);
    // From here on the file is longer than its data, so a failure or a cancel has to cut it.
    sized = true;
    CopyAreas<EWriteError>(*this, progress_, image_, imageName_, map_, sourceSectorSize);
    complete = !(progress_ && progress_->Aborted());
    return 0;
  }, end);
}

void TFileDiskCopy::OpenSource(const std::string& name) {
  imageName_ = name;
  image_ = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  if (image_ == INVALID_HANDLE_VALUE) CannotOpen<EFOpenError>(name);
}

// Compares only the sector sizes. Whether the sectors fit is left to FitAreas, which can move an
// area instead of refusing.
void TFileDiskCopy::CheckSizes() {
  if (sourceSectorSize != targetSectorSize)
    CannotOpen<EFOpenError>(imageName_ + ": " + Letter(targetName_) + " :" + " Sector size is not equal ");
}

bool TFileDiskCopy::ReadChunk(int32_t, int32_t& bytes, void*& buffer) {
  free(buffer);
  buffer = malloc((size_t)bytes);
  DWORD got = 0;
  if (!buffer || !ReadFile(image_, buffer, (DWORD)bytes, &got, nullptr))
    throw EReadError("Cannot read from file: " + imageName_);
  bytes = (int32_t)got;
  return true;
}

// Adapts the map to a disk of another size. False makes Copy return -1 before anything is written
// to the disk.
bool TFileDiskCopy::FitAreas() {
  if (sourceLast == targetLast) return true;
  int high = 0;
  for (int a = 1; a < map_.count; ++a)
    if (map_.areas[a].last > map_.areas[high].last) high = a;
  OdImageArea& h = map_.areas[high];
  if (map_.count == 1) return targetLast >= h.last;
  // Moves the highest area to the end of the target and keeps its length: 900-999 becomes
  // 1400-1499 on a disk whose last sector is 1499. The new first needs the old last, so it is set
  // first. The offset in the image stays as it is.
  h.first = targetLast - (h.last - h.first);
  h.last = targetLast;
  for (int a = 1; a < map_.count; ++a) {
    const OdImageArea &p = map_.areas[a - 1], &c = map_.areas[a];
    if ((c.first >= p.first && c.first <= p.last) || (c.last >= p.first && c.last <= p.last)) return false;
  }
  return true;
}

int TFileDiskCopy::Copy(const std::string& source, const std::string& destination) {
  auto end = [&] {
    FreeDrives();
    CloseImage();
  };
  return RunThenEnd([&] {
    int result = 0;
    // The target is opened before the image because CheckSizes needs its sector size and FitAreas
    // its last sector.
    OpenTarget(destination);
    OpenSource(source);
    if (progress_) progress_->Start("Copy out OD");
    DWORD got = 0;
    if (!ReadFile(image_, &header_, sizeof header_, &got, nullptr) || got != sizeof header_)
      throw EReadError("Cannot read from file: " + imageName_);
    if (memcmp(header_.label, kOdImageLabel, kOdImageLabelLength))
      throw EReadError("Illegal file label version: " + imageName_);
    if (header_.version != 1) throw EReadError("Not compatible version: " + imageName_);
    sourceSectorSize = header_.sectorSize;
    sourceLast = header_.lastSector;
    CheckSizes();
    if (!ReadFile(image_, &map_, sizeof map_, &got, nullptr) || got != sizeof map_)
      throw EReadError("Cannot read from file: " + imageName_);
    // The count comes from the file and bounds the loops over the area array, so it is checked
    // before the first of them.
    if (map_.count > kOdImageMaxAreas || map_.count < 0) throw EReadError("Incompatible File: " + imageName_);
    if (map_.format == -2) throw EReadError("Not compatible format: " + imageName_);
    int total = 0;
    // Each area adds its last minus its first, one less than its sectors. The sum only feeds the
    // progress display.
    for (int a = 0; a < map_.count; ++a) total += map_.areas[a].last - map_.areas[a].first;
    if (progress_) progress_->SetFile(FileNameOf(source), kChunkSectors, total);
    if (!FitAreas()) {
      result = -1;
    } else {
      // FitAreas has to run first, as the copy uses the moved sector numbers.
      CopyAreas<EReadError>(*this, progress_, image_, imageName_, map_, sourceSectorSize);
    }
    return result;
  }, end);
}

// Without a progress object the copy cannot be cancelled and shows nothing. Errors reach the
// caller as exceptions.
int DiskToDisk(const std::string& source, const std::string& destination, TScsiPort& port) {
  TDiskDiskCopy copy(nullptr, port);
  return copy.Copy(source, destination);
}

int DiskToImage(const std::string& source, const std::string& image, TScsiPort& port) {
  TDiskFileCopy copy(nullptr, port);
  return copy.Copy(source, image);
}

int ImageToDisk(const std::string& image, const std::string& destination, TScsiPort& port) {
  int result;
  {
    // The inner block destroys the copier before the destination is attached again. A result of -1
    // still goes through the attach and the check, while an exception skips both.
    TFileDiskCopy copy(nullptr, port);
    result = copy.Copy(image, destination);
  }
  AttachOdUnit(destination, false);
  CheckVolume(destination);
  return result;
}
