// The glue's writing half: format, create and rename volume, create,
// write, delete and rename files.
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "oddrives.h"
#include "odfilewrite.h"
#include "odformat.h"
#include "odmglue.h"
#include "odvolfmt.h"
#include "sysutils.h"

namespace {

// Appends the text of the volume layer's code to the message, so callers pass the code unchanged.
[[noreturn]] void Raise(const std::string& text, uint8_t rc) { throw Exception(text + " " + FmsCodeText(rc)); }

// Year, month and day with hyphens from a short date (day first with
// dots, month first with slashes) or a date that is already so.
std::string DateField(const std::string& text) {
  int a = 0, b = 0, c = 0;
  char s1 = 0, s2 = 0;
  // Anything that is not three numbers with a character between them passes through unparsed, only
  // padded to 10 characters.
  if (sscanf(text.c_str(), "%d%c%d%c%d", &a, &s1, &b, &s2, &c) != 5) return OdPadded(text, 10);
  int y = c, m = b, d = a;
  // A first number above 999 must be the year; otherwise only a slash swaps day and month.
  // "2031-02-03", "3.2.2031" and "2/3/2031" all give 2031-02-03.
  if (a > 999) y = a, m = b, d = c;
  else if (s1 == '/') m = a, d = b;
  char out[16];
  // The remainders hold non-negative parts to 4, 2 and 2 digits, so the field stays 10 characters
  // long.
  snprintf(out, sizeof out, "%04d-%02d-%02d", y % 10000, m % 100, d % 100);
  return out;
}

// The unit object is null until the unit is first opened, so callers attach or open it beforehand;
// otherwise this throws and never returns a null reference.
odmc& UnitOf(const std::string& path) {
  odmc* unit = OdUnitObject(OdDriveIndex(path));
  if (!unit) throw Exception("Cannot open file " + path);
  return *unit;
}

}  // namespace

// A failed format comes back as -1, but a path without a unit object throws from UnitOf, so
// callers must expect both.
int FormatOdVolume(const std::string& path, bool full, bool image, uint16_t layout) {
  AttachOdUnit(path, image);
  return OdFormatVolume(UnitOf(path), nullptr, layout, full ? 1 : 0) == kFmsOk ? 0 : -1;
}

void RenameOdVolume(const std::string& path, const std::string& name, const std::string& owner,
                    const std::string& expires, uint32_t revision) {
  odmc& unit = UnitOf(path);
  uint8_t rc = kFmsOk;
  // The alarm threshold stays as the volume has it.
  const TOdCached* lvd = OdUnitPartitions(unit.Unit()).logicalVolume;
  // ChangeVolume takes the threshold along with the other fields, so the current one is decoded
  // from the cached record and handed back. With no cached record 90 is used.
  uint32_t threshold = lvd ? OdDecodeVolumeRecord(const_cast<TOdCached*>(lvd)->Data() + 304).alarmThreshold : 90;
  unit.ChangeVolume(unit.Ref(), OdPadded(name, 12), OdPadded(owner, 4), revision, DateField(expires), threshold, rc);
  if (rc) Raise("Cannot Rename volume " + path, rc);
}

void CreateOdVolume(const std::string& path, const std::string& name, const std::string& owner, bool image,
                    uint32_t alarmThreshold, const std::string& expires) {
  AttachOdUnit(path, image);
  char written[12];
  TOdNewVolume v{OdPadded(OdUpper(name), 12), OdPadded(owner, 4), DateField(expires), alarmThreshold};
  uint8_t rc = OdCreateVolume(UnitOf(path), v, written);
  // The check runs only after a successful create, and its code replaces rc, so a failure of
  // either step reaches the single Raise below.
  if (!rc) rc = CheckVolume(path);
  if (rc) Raise("Cannot open file " + path, rc);
}

// Fails in two ways: kNoOdFile when the drive cannot be opened or has no volume, an exception when
// the volume layer refuses the file. On success the caller owns the handle and gives it back
// through OdFileClose.
OdFileHandle OdFileCreate(const std::string& path, uint32_t blocks, uint32_t blockLength, uint32_t recordLength,
                          const uint8_t* attributes32, bool sequential, uint32_t expansion) {
  try {
    if (!OpenOdDrive(path)) return kNoOdFile;
  } catch (const std::exception&) {
    return kNoOdFile;
  }
  odmt* volume = UnitOf(path).Volume();
  if (!volume) return kNoOdFile;
  TOdCreateRequest q;
  std::string name, type;
  uint16_t version = 0;
  SplitOdFileName(StripDrive(path), name, type, version);
  q.path = name;
  q.type = type;
  q.open = true;
  q.blockLength = blockLength;
  q.blocks = blocks;
  q.sequential = sequential;
  q.expansion = expansion;
  if (attributes32) {
    // Ready-made attributes are taken as they are: recordLength then goes unused and the caller's
    // expansion stands.
    memcpy(q.attributes, attributes32, 32);
  } else {
    // Without attributes a sequential file gets record length 256 whatever was asked for, and the
    // expansion argument is overridden: 0 for sequential files, 1 for the others. A 3-block file
    // can thus still take a block 4.
    FillOdFileAttributes(q.attributes, sequential ? 256 : recordLength, blockLength);
    q.expansion = sequential ? 0 : 1;
  }
  uint32_t fileNumber = 0;
  TOdFileHandle* file = nullptr;
  uint8_t rc = OdCreateFile(*volume, q, fileNumber, &file);
  // An already open file counts as success as long as a file handle came back. A zero code without
  // a handle is reported as a write error, so the exception never carries a success code.
  if ((rc != kFmsOk && rc != kFmsAlreadyOpen) || !file) Raise("Cannot create file " + path, rc ? rc : kFmsWriteError);
  TOdGlueFile* handle = new TOdGlueFile{volume, file, (uint8_t*)calloc(1, 32)};
  memcpy(handle->buffer, q.attributes, 32);
  return handle;
}

// Returns the full byte count or -1, never a partial count: 3 blocks of 512 give 1536. The buffer
// must hold that many bytes.
int32_t OdFileWrite(OdFileHandle h, const uint8_t* buffer, int32_t first, int32_t blocks) {
  if (!h || h == kNoOdFile || blocks < 1) return -1;
  if (OdWriteFileBlocks(*h->volume, h->file, (uint32_t)first, buffer, (uint32_t)blocks)) return -1;
  return blocks * (int32_t)h->file->record.blockLength;
}

int32_t OdFileWriteBlock(OdFileHandle h, const uint8_t* buffer, int32_t block) {
  if (!h || h == kNoOdFile) return -1;
  if (OdWriteFileBlock(*h->volume, h->file, (uint32_t)block, buffer)) return -1;
  return (int32_t)h->file->record.blockLength;
}

int OdFileDelete(const std::string& path) {
  OdFileHandle h = OdFileOpen(path);
  if (h == kNoOdFile) return -1;
  // After a failed delete h->file stays set, so OdFileClose below still closes the file as well as
  // releasing the handle.
  uint8_t rc = OdDeleteFile(*h->volume, h->file);
  // A delete that went through closed the file in the volume layer.
  if (rc == kFmsOk) h->file = nullptr;
  OdFileClose(h);
  return rc == kFmsOk ? 0 : -1;
}

void RenameOdFile(const std::string& oldPath, const std::string& newName) {
  OdFileHandle h = OdFileOpen(oldPath);
  if (h == kNoOdFile) throw Exception(" Cannot open file " + oldPath);
  std::string rest = StripDrive(oldPath);
  // Keeps the part up to and including the last backslash; without one, rfind's npos + 1 wraps to
  // 0 and the directory is empty. "\VOLNAME\DATA\PROG.BIN" renamed to "other.bin" becomes
  // "\VOLNAME\DATA\OTHER.BIN", so a rename stays in its directory.
  std::string directory = rest.substr(0, rest.rfind('\\') + 1);
  std::string name, type;
  uint16_t version = 0;
  SplitOdFileName(directory + OdUpper(newName), name, type, version);
  uint8_t rc = OdRenameFile(*h->volume, h->file, name, nullptr, 1, type);
  // Closed before rc is looked at, so that the exception does not leave the handle open.
  OdFileClose(h);
  if (rc) Raise(" Cannot rename file " + directory + OdUpper(newName), rc);
}
