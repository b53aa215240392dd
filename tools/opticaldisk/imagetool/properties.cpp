/*
 * Tries two readers on an image file in turn: the APN reader, then the volume layer.
 * GatherImageProperties turns whichever answer came into display texts and adds the boot mark and
 * the file attribute that SetWriteProtected changes. The list of drives is state shared with the
 * volume layer, so the second reader empties it before and after its work.
 */
#include "properties.h"

#include <windows.h>

#include "hdm.h"
#include "imageops.h"
#include "oddrives.h"
#include "odmglue.h"

int ReadUdfImageInfo(const std::string& path, std::string& name, std::string& date, int32_t& used,
                     int32_t& total, int32_t& sectorSize) {
  ClearOdDrives();
  // Runs on every way out, also when the volume layer throws; the units are closed before their
  // drives are cleared.
  struct Release {
    ~Release() {
      CloseOdUnits();
      ClearOdDrives();
    }
  } release;
  if (!ProbeImageFile(path)) return 4;
  OpenOdUnit(path, true);
  // Opening the unit mounts a volume it finds; one already mounted is fine.
  uint8_t rc = CheckVolume(path);
  if (rc && rc != kFmsAlreadyOpen) return rc;
  TOdGlueVolumeInfo info;
  rc = GetOdVolumeInfo(path, info);
  if (rc) return rc;
  name = info.name;
  date = info.created;
  used = info.usedSectors;
  total = info.totalSectors;
  sectorSize = info.sectorSize;
  return 0;
}

TImageProperties GatherImageProperties(const std::string& path) {
  TImageProperties p;
  p.fileName = FileNamePart(path);
  p.format = "Unformatted";
  std::string name, date;
  int32_t size = 0, total = 0, used = 0;
  bool found = false;
  if (ApnVolumeInfo(path, name, date, size, total, used) == 0) {
    p.format = "APN";
    found = true;
  } else {
    // Separate variables keep the size and total that the APN reader may have set although it
    // failed. A new image thus still shows its media size, 2048 * 163841 bytes.
    std::string n, d;
    int32_t u = 0, t = 0, s = 0;
    try {
      if (ReadUdfImageInfo(path, n, d, u, t, s) == 0) {
        name = n, date = d, used = u, total = t, size = s;
        p.format = "NSR02";
        found = true;
      }
    } catch (const std::exception&) {
      // An image the volume layer cannot mount stays unformatted.
    }
  }
  if (found) {
    p.volumeName = name;
    p.usedSize = SizeText((uint32_t)size * (uint32_t)used);
    p.usedSectors = std::to_string(used) + " Sectors";
    p.date = date;
    uint8_t block[256];
    if (ReadBootBlock(path, block) && IsBootBlockMarked(block)) p.format += "  Marked Bootable";
  }
  p.mediaSize = SizeText((uint32_t)size * (uint32_t)total);
  p.volumeSectors = std::to_string(total) + " Sectors";
  p.sectorSize = std::to_string(size) + " Bytes";
  p.writeProtected = HasAttributes(path, FILE_ATTRIBUTE_READONLY);
  return p;
}

bool SetWriteProtected(const std::string& path, bool on, std::string& error) {
  DWORD a = GetFileAttributesA(path.c_str());
  if (a != INVALID_FILE_ATTRIBUTES) {
    a = on ? (a | FILE_ATTRIBUTE_READONLY) : (a & ~FILE_ATTRIBUTE_READONLY);
    // A file whose sole attribute was read-only ends up with 0 here; Windows has
    // FILE_ATTRIBUTE_NORMAL for "no other attribute".
    if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
    if (SetFileAttributesA(path.c_str(), a)) return true;
  }
  error = "Cannot change File Attributes " + path;
  return false;
}
