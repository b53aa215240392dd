// The glue's reading half: the unit registry, volumes, open, read, file
// information, search and the FMS times.
#include "odmglue.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "classes.h"
#include "oddrives.h"
#include "odexcept.h"
#include "odvolfmt.h"
#include "scsifile.h"
#include "sysutils.h"

namespace {

// One opened unit. The slot owns both objects, and unit works on device; a null unit marks the
// slot as free.
struct TUnitSlot {
  odmc* unit = nullptr;
  SCSIObj* device = nullptr;
};

// Units count from 1, so element 0 stays unused. The drive list itself has no upper limit, which
// makes this the place where a letter beyond kOdMaxUnits is refused.
TUnitSlot& Slot(int unit) {
  static TUnitSlot slots[kOdMaxUnits + 1];
  if (unit < 1 || unit > kOdMaxUnits) throw EFOpenError("Cannot find Drive");
  return slots[unit];
}

// The format must hold exactly one %s. snprintf cuts the text at 511 characters, and the text of
// the FMS code is added after that, so a long path cannot push it out.
[[noreturn]] void Raise(const char* format, const std::string& what, uint8_t rc) {
  char text[512];
  snprintf(text, sizeof text, format, what.c_str());
  throw Exception(std::string(text) + " " + FmsCodeText(rc));
}

// The unit goes first because it was built on the device. Resetting both pointers frees the slot
// for a new open and makes a second call harmless. The volume is not dismounted here.
void FreeUnit(int unit) {
  TUnitSlot& s = Slot(unit);
  delete s.unit;
  s.unit = nullptr;
  delete s.device;
  s.device = nullptr;
}

// Null stands for the system's port. The pointer is not owned, so the port must outlive its use
// here.
TScsiPort* drivePort = nullptr;

SCSIObj* NewDevice(bool image) {
  if (image) return new SCSIFileObj;
  return new SCSIObj(OdDrivePort());
}

// Null for a listed drive that is not open; a path without a listed letter raises EFOpenError from
// OdDriveIndex.
odmt* VolumeOf(const std::string& path) {
  odmc* unit = Slot(OdDriveIndex(path)).unit;
  return unit ? unit->Volume() : nullptr;
}

// The entry's own name: the last part of its path, a directory's without its "\".
std::string EntryName(const TOdVtocEntry& e, bool& directory) {
  // The field is 32 characters wide without a terminator, so the length is given. "DOCS\SUB\"
  // becomes the directory "SUB", and "DOCS\A" with type "TXT" becomes "A.TXT".
  std::string name = OdTrimmed(std::string(e.name, 32));
  directory = !name.empty() && name.back() == '\\';
  // Must come before the search for the last "\", which would otherwise find this one and leave an
  // empty name.
  if (directory) name.pop_back();
  size_t slash = name.rfind('\\');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::string type = std::string(e.type, 3);
  if (type != "   ") name += "." + OdTrimmed(type);
  return name;
}

// Sorts a pattern into the kinds Matches knows: "*.*" is 1, "ABC.ELM" 2, "ABC.*" 3, "AB*" 4 and
// "*.ELM" 5. The order of the tests matters, since "*.*" also contains ".*" and "*.".
int PatternKind(const std::string& p) {
  if (p == "*" || p == "*.*") return 1;
  if (p.find('*') == std::string::npos) return 2;
  if (p.find(".*") != std::string::npos) return 3;
  size_t star = p.find("*.");
  if (star != std::string::npos && star + 2 < p.size()) return 5;
  return 4;
}

bool Matches(int kind, const std::string& pattern, const std::string& name) {
  // Both sides are put in upper case, so matching ignores case.
  const std::string p = OdUpper(pattern), n = OdUpper(name);
  switch (kind) {
    case 1:
      return true;
    case 2:
      return n == p;
    case 3: {
      size_t dot = p.find('.');
      // For "ABC.*" the dot is at 3 and the first four characters must be "ABC.", so "ABC.ELM"
      // matches and "ABCD.ELM" does not.
      return n.compare(0, dot + 1, p, 0, dot + 1) == 0 && n.size() > dot && n[dot] == '.';
    }
    case 5: {
      // The name's last dot counts: "A.B.ELM" has the type "ELM".
      size_t dot = n.rfind('.');
      return dot != std::string::npos && n.substr(dot + 1) == p.substr(p.find("*.") + 2);
    }
    default: {
      size_t star = p.find('*');
      // For "AB*" the star is at 2, and the first two characters decide.
      return n.compare(0, star, p, 0, star) == 0 && n.size() >= star;
    }
  }
}

// Returns 0 with the next match in search, or -1 at the end. The volume pointer is borrowed, so a
// search must not go on after its unit has been closed.
int Next(TOdSearchRec& search) {
  if (!search.volume) return -1;
  const std::vector<TOdVtocEntry>& vtoc = search.volume->Vtoc();
  // The first entry, the table of contents itself, is never offered.
  search.cursor = std::max<size_t>(search.cursor, 1);
  while (search.cursor < vtoc.size()) {
    // The cursor moves on before the filters run, so a skipped entry is not met again and the next
    // call starts behind a match.
    const TOdVtocEntry& e = vtoc[search.cursor++];
    bool directory = false;
    std::string name = EntryName(e, directory);
    const int attributes = directory ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // An entry passes only if the mask includes all its attributes. Files have 0 and pass with any
    // mask; a directory needs FILE_ATTRIBUTE_DIRECTORY in it.
    if ((attributes | search.mask) != search.mask) continue;
    if (e.characteristics & (kOdHidden | kOdDeleted)) continue;
    if (!Matches(search.kind, search.pattern, name)) continue;
    search.name = name;
    search.attributes = attributes;
    return 0;
  }
  return -1;
}

}  // namespace

odmc* OdUnitObject(int unit) { return Slot(unit).unit; }

// Only devices created afterwards use the new port; units that are already open keep their device.
void SetOdDrivePort(TScsiPort& port) { drivePort = &port; }

TScsiPort& OdDrivePort() { return drivePort ? *drivePort : SystemScsiPort(); }

int32_t OdVolumeNumber(const std::string& path) { return OdUnitEntry(OdDriveIndex(path)).address[0]; }

// Keeps the leading "\": "E:\VOL\FILE" gives "\VOL\FILE".
std::string StripDrive(const std::string& path) {
  size_t colon = path.rfind(':');
  return colon == std::string::npos ? path : path.substr(colon + 1);
}

bool OpenOdUnit(const std::string& path, bool image) {
  const int unit = OdDriveIndex(path);
  TUnitSlot& s = Slot(unit);
  // An open unit is taken as it is, whatever image says. This is how later calls through
  // OpenOdDrive, which passes false, work on an image opened earlier.
  if (s.unit) return true;
  s.device = NewDevice(image);
  if (!s.device->OpenUnit(path)) {
    // The text is fetched before FreeUnit deletes the device it comes from.
    std::string text = s.device->GetErrorText();
    FreeUnit(unit);
    throw Exception("Cannot open file " + path.substr(0, 1) + ":\\  Unit Status: " + text);
  }
  uint8_t rc = kFmsOk;
  s.unit = new odmc(s.device, unit, rc);
  if (rc) {
    FreeUnit(unit);
    Raise("Cannot open file %s", path, rc);
  }
  rc = CheckVolume(path);
  if (rc) Raise("Cannot open file %s", path, rc);
  return true;
}

// A unit that is already open keeps its device, and only its volume is dismounted and mounted
// again; a closed one is opened in full.
bool RefreshOdUnit(const std::string& path, bool image) {
  const int unit = OdDriveIndex(path);
  if (!Slot(unit).unit) return OpenOdUnit(path, image);
  // The result is not looked at, so a unit without a mounted volume still gets its mount.
  CloseVolume(path);
  uint8_t rc = CheckVolume(path);
  // A volume reported as already open counts as success here.
  if (rc != kFmsOk && rc != kFmsAlreadyOpen) {
    FreeUnit(unit);
    Raise("Cannot open file %s", path, rc);
  }
  return true;
}

bool OpenOdDrive(const std::string& path) { return OpenOdUnit(path, false); }

// Asking can open the drive and mount its volume. The list is consulted first, so a path on
// another drive causes no device access, and errors while opening become false.
bool IsOpenOdPath(const std::string& path) {
  try {
    return IsOdPath(path) && OpenOdDrive(path);
  } catch (const std::exception&) {
    return false;
  }
}

bool IsVolumeName(const std::string& path) {
  if (!IsOdPath(path)) return false;
  std::string name = StripDrive(path);
  // Removes all leading "\" and the next line one trailing: "E:\ABC\" is compared as "ABC". The
  // comparison is exact in case, unlike the search patterns.
  name.erase(0, name.find_first_not_of('\\'));
  if (!name.empty() && name.back() == '\\') name.pop_back();
  const TOdUnitStatus& status = OdUnitStatus(OdDriveIndex(path));
  return name == OdTrimmed(std::string(status.name, 12));
}

// Prepares a unit for work below the volume: a new one is opened without CheckVolume, and one that
// is open already has its volume dismounted.
void AttachOdUnit(const std::string& path, bool image) {
  const int unit = OdDriveIndex(path);
  TUnitSlot& s = Slot(unit);
  if (s.unit) {
    CloseVolume(path);
    return;
  }
  s.device = NewDevice(image);
  if (!s.device->OpenUnit(path)) {
    std::string text = s.device->GetErrorText();
    FreeUnit(unit);
    throw Exception("Cannot open Device: " + text);
  }
  uint8_t rc = kFmsOk;
  s.unit = new odmc(s.device, unit, rc);
}

// Reports the mount's outcome as a code instead of raising it. An unlisted drive still raises,
// from OdDriveIndex.
uint8_t CheckVolume(const std::string& path) {
  odmc* unit = Slot(OdDriveIndex(path)).unit;
  if (!unit) return kFmsNotInstalled;
  char name[12];
  // The name is a fixed field of 12 blanks, not a terminated string.
  memset(name, ' ', 12);
  uint8_t rc = kFmsOk;
  unit->Mount(unit->Ref(), name, rc);
  return rc;
}

uint8_t CloseVolume(const std::string& path) {
  odmc* unit = Slot(OdDriveIndex(path)).unit;
  if (!unit) return kFmsNotInstalled;
  uint8_t rc = kFmsOk;
  unit->Dismount(unit->Ref(), rc);
  return rc;
}

void CloseOdUnits() {
  for (int unit = 1; unit <= kOdMaxUnits; ++unit) {
    TUnitSlot& s = Slot(unit);
    if (!s.unit) continue;
    uint8_t rc = kFmsOk;
    // FreeUnit only deletes, so the dismount has to come before it. Its code is ignored so that a
    // failing unit does not keep the later ones open.
    s.unit->Dismount(s.unit->Ref(), rc);
    FreeUnit(unit);
  }
}

uint8_t GetOdVolumeInfo(const std::string& path, TOdGlueVolumeInfo& info) {
  odmc* unit = Slot(OdDriveIndex(path)).unit;
  if (!unit) return kFmsNotInstalled;
  TOdUnitStatus status;
  bool old = false;
  uint8_t rc = kFmsOk;
  unit->VolumeInformation(unit->Ref(), nullptr, status, old, rc);
  // On an error info keeps what the caller had in it.
  if (rc) return rc;
  // The status fields are taken at their full width, so any padding stays in the strings.
  info.name.assign(status.name, 12);
  info.owner.assign(status.owner, 4);
  info.revision = status.revision;
  info.expires.assign(status.expires, 10);
  info.created.assign(status.created, 10);
  info.sectorSize = status.sectorSize;
  info.totalSectors = status.totalSectors;
  info.usedSectors = status.usedSectors;
  info.own = status.ownVolume != 0;
  return kFmsOk;
}

void SplitOdFileName(const std::string& name, std::string& name32, std::string& type3, uint16_t& version) {
  size_t dot = name.rfind('.');
  size_t slash = name.rfind('\\');
  // A dot before the last "\" belongs to a directory: "\A.B\FILE" has no type.
  if (dot != std::string::npos && slash != std::string::npos && dot < slash) dot = std::string::npos;
  name32 = OdPadded(dot == std::string::npos ? name : name.substr(0, dot), 32);
  type3 = OdPadded(dot == std::string::npos ? std::string() : name.substr(dot + 1), 3);
  version = 0;
}

// Every failure on the way, raised or returned, ends as kNoOdFile. A handle that is returned owns
// its open file and buffer until OdFileClose.
OdFileHandle OdFileOpen(const std::string& path) {
  odmt* volume = nullptr;
  try {
    if (!OpenOdDrive(path)) return kNoOdFile;
    volume = VolumeOf(path);
  } catch (const std::exception&) {
    return kNoOdFile;
  }
  if (!volume) return kNoOdFile;
  std::string name, type;
  uint16_t version = 0;
  SplitOdFileName(StripDrive(path), name, type, version);
  uint8_t rc = kFmsOk;
  uint32_t fileNumber = OdFindFile(*volume, name, type, version, rc);
  if (!fileNumber) return kNoOdFile;
  TOdFileHandle* file = OdOpenFile(*volume, fileNumber, nullptr, nullptr, rc);
  if (!file) return kNoOdFile;
  // The buffer comes from calloc because OdFileClose releases it with free; it receives a copy of
  // the file's 32 attribute bytes.
  TOdGlueFile* handle = new TOdGlueFile{volume, file, (uint8_t*)calloc(1, 32)};
  memcpy(handle->buffer, file->record.attributes, 32);
  return handle;
}

// kNoOdFile is a marker, not an object, so it is ruled out before the handle is followed.
static bool Usable(OdFileHandle handle) { return handle && handle != kNoOdFile && handle->volume && handle->file; }

// On success the caller frees the buffer with free; after -1 it is null.
int32_t OdFileReadBlocks(OdFileHandle handle, uint8_t*& buffer, int32_t first, int32_t blocks) {
  buffer = nullptr;
  if (!Usable(handle)) return -1;
  std::vector<uint8_t> out;
  uint8_t rc = kFmsOk;
  int32_t read = OdReadFileBlocks(*handle->volume, handle->file, first, blocks, out, rc);
  if (read < 0) return -1;
  // At least one byte is requested, so that a read of nothing does not depend on what malloc(0)
  // returns.
  buffer = (uint8_t*)malloc(out.size() ? out.size() : 1);
  memcpy(buffer, out.data(), out.size());
  return read;
}

int32_t OdFileRead(OdFileHandle handle, uint8_t*& buffer, int32_t first, int32_t blocks) {
  int32_t read = OdFileReadBlocks(handle, buffer, first, blocks);
  // Turns blocks into bytes: 3 blocks of 2048 give 6144. The failure is tested first because the
  // handle may then be unusable. The product must fit a signed 32-bit number.
  return read < 0 ? -1 : read * (int32_t)handle->file->record.blockLength;
}

void OdFileClose(OdFileHandle handle) {
  // Both forms of no file are accepted, so a failed open may be closed too.
  if (!handle || handle == kNoOdFile) return;
  uint8_t rc = kFmsOk;
  if (handle->volume && handle->file) OdCloseFile(*handle->volume, handle->file, rc);
  free(handle->buffer);
  delete handle;
}

int64_t OdFileInfo(const std::string& path, std::string& date, int32_t& blockLength, int32_t& blocks,
                   int32_t& expansion, int32_t& sequential) {
  std::string rest = StripDrive(path);
  // A bare drive, "E:" or "E:\", is answered with the volume's figures in place of a file's.
  if (rest.empty() || rest == "\\") {
    if (!IsOpenOdPath(path)) return -1;
    const TOdUnitStatus& status = OdUnitStatus(OdDriveIndex(path));
    date.assign(status.created, 10);
    blockLength = status.sectorSize;
    blocks = status.usedSectors;
    expansion = sequential = 0;
    // Widened before multiplying: 2000000 sectors of 2048 bytes already exceed 32 signed bits.
    return (int64_t)status.usedSectors * status.sectorSize;
  }
  OdFileHandle h = OdFileOpen(path);
  if (h == kNoOdFile) return -1;
  TOdFileSize size = OdFileSize(*h->volume, h->file);
  date = size.created;
  blockLength = (int32_t)size.blockLength;
  blocks = (int32_t)size.blocks;
  expansion = (int32_t)size.expansion;
  sequential = size.sequential;
  OdFileClose(h);
  return size.bytes;
}

uint8_t GetOdFileInfo(const std::string& path, TOdGlueFileInfo& info) {
  OdFileHandle h = OdFileOpen(path);
  if (h == kNoOdFile) return kFmsNotFound;
  TOdFileInfo fi;
  uint8_t rc = kFmsOk;
  // If this fails, info stays unfilled and rc tells why; the handle is closed on both ways out.
  if (OdFileInformation(*h->volume, h->file, fi, rc)) {
    info.name = OdTrimmed(fi.name);
    if (OdTrimmed(fi.type).size()) info.name += "." + OdTrimmed(fi.type);
    info.version = fi.version;
    info.sequential = fi.sequential;
    info.expansion = fi.expansion;
    info.blocksInUse = fi.blocksInUse;
    info.blocks = fi.blocks;
    info.blockLength = fi.blockLength;
    info.length = OdFileSize(*h->volume, h->file).bytes;
    OdFileAttributes a = OdDecodeAttributes(h->file->record.attributes);
    info.recordLength = a.recordLength;
    info.blockingFactor = a.blockingFactor;
    info.created = OdTimeToText(a.created);
    info.revised = OdTimeToText(a.revised);
  }
  OdFileClose(h);
  return rc;
}

int OdFindFirst(const std::string& pattern, int mask, TOdSearchRec& search) {
  // Cleared first, so that after a failed open the volume is null and OdFindNext gives -1.
  search = TOdSearchRec();
  std::string part = StripDrive(pattern);
  size_t slash = part.rfind('\\');
  // Only the part behind the last "\" is matched: "F:\*.*" is searched as "*.*".
  search.pattern = slash == std::string::npos ? part : part.substr(slash + 1);
  search.kind = PatternKind(search.pattern);
  search.mask = mask;
  try {
    if (!OpenOdDrive(pattern)) return -1;
    search.volume = VolumeOf(pattern);
  } catch (const std::exception&) {
    return -1;
  }
  return Next(search);
}

int OdFindNext(TOdSearchRec& search) { return Next(search); }

bool OdPatternMatches(const std::string& pattern, const std::string& name) {
  return Matches(PatternKind(pattern), pattern, name);
}

std::string OdUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return (char)toupper(c); });
  return text;
}

uint32_t OdTimeNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return OdTimeStamp(now);
}

SYSTEMTIME SplitOdTime(uint32_t stamp) {
  SYSTEMTIME t = {};
  // Stamps count seconds from 1980 in months of 31 days, so a year is 372 days or 32140800
  // seconds. 35006706 leaves 2865906 after one year, 187506 after one month and 14706 after two
  // days: 3 February 1981, 04:05:06.
  t.wYear = (WORD)(1980 + stamp / 32140800);
  stamp %= 32140800;
  t.wMonth = (WORD)(1 + stamp / 2678400);
  stamp %= 2678400;
  t.wDay = (WORD)(1 + stamp / 86400);
  stamp %= 86400;
  t.wHour = (WORD)(stamp / 3600);
  t.wMinute = (WORD)(stamp % 3600 / 60);
  t.wSecond = (WORD)(stamp % 60);
  return t;
}

std::string OdTimeToText(uint32_t stamp) {
  if (stamp == kOdNoTime) return std::string();
  SYSTEMTIME t = SplitOdTime(stamp);
  char date[64] = "", time[64] = "";
  // A 31st of a short month is no calendar date: shown as it stands.
  if (!GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, date, sizeof date))
    strcpy(date, OdDateText(t).c_str());
  if (!GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &t, nullptr, time, sizeof time))
    snprintf(time, sizeof time, "%02u:%02u:%02u", t.wHour, t.wMinute, t.wSecond);
  return std::string(date) + " " + time;
}

void FillOdFileAttributes(uint8_t* field32, uint32_t recordLength, uint32_t blockLength) {
  OdFileAttributes a;
  a.recordLength = recordLength;
  // Records per block, rounded down: 2048 / 512 = 4. A record length of 0 gives 0 instead of a
  // division by zero.
  a.blockingFactor = recordLength ? blockLength / recordLength : 0;
  a.protection = 3;
  // One reading of the clock serves both, so a new file's two times are equal.
  a.created = a.revised = OdTimeNow();
  OdEncodeAttributes(field32, a);
}
