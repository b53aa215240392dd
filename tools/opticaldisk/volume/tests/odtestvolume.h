// Volumes of this format assembled on an image file with the builders: a
// root directory holding a file and a directory with a file of its own.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "odfileset.h"
#include "odvolfmt.h"
#include "scsifile.h"

struct TTestVolume {
  int32_t s = 2048, n = 19999;
  std::vector<uint8_t> disk;  // the sectors, written to the image at the end
  uint8_t* Sector(int32_t sector) { return disk.data() + (size_t)sector * s; }
  uint8_t* Block(int32_t block) { return Sector(257 + block); }
  int32_t PartitionLength() const { return OdPartitionLength(n); }

  void Build() {
    disk.assign((size_t)(n + 1) * s, 0);
    SYSTEMTIME now = {};
    now.wYear = 2026;
    now.wMonth = 12;
    now.wDay = 25;
    const int32_t v = OdRecognitionSector(s), k = OdStructureSectors(s), d = OdDescriptorSectors(s);
    const char* ids[] = {"BEA01", "NSR02", "TEA01"};
    for (int i = 0; i < 3; ++i) OdBuildRecognition(Sector(v + i * k), ids[i]);
    uint32_t sequence = 0;
    TOdVolumeRecord r;
    r.name = "VOL1";
    r.owner = "PCID";
    r.expires = "2030-01-01";
    r.created = "2026-12-25";
    OdBuildPrimary(Sector(150), 150, sequence, "VOL1", now);
    OdBuildLogicalVolume(Sector(150 + d), 150 + d, sequence, s, false, r);
    OdBuildPartition(Sector(150 + 2 * d), 150 + 2 * d, sequence, s, n);
    OdBuildUnallocatedSpace(Sector(150 + 3 * d), 150 + 3 * d, sequence, s, false);
    OdBuildImplementationUse(Sector(150 + 4 * d), 150 + 4 * d, sequence, false, Sector(150 + d));
    OdBuildTerminating(Sector(150 + 5 * d), 150 + 5 * d);
    OdBuildIntegrity(Sector(200), 200, n, now);
    OdBuildTerminating(Sector(200 + d), 200 + d);
    OdBuildAnchor(Sector(256), 256, s);
    OdBuildAnchor(Sector(OdSecondAnchor(n)), OdSecondAnchor(n), s);
    OdBuildFileSet(Block(0), 0, false, s, Sector(150 + d), now);
    OdBuildTerminating(Block(d), d);
    // Root at 10 (data 11-13), ABC.ELM at 14, SUB at 15 (data 16-18), X.DAT at 19.
    Directory(10, 11, kOdRootFileNumber, now);
    File(14, now);
    Directory(15, 16, 10, now);
    File(19, now);
    Identifier(11, 1, "ABC", "ELM", 0, 14);
    Identifier(11, 2, "SUB", "   ", kOdDirectory, 15);
    Identifier(16, 1, "X", "DAT", 0, 19);
    OdBuildSpaceEntry(Block(8), 8, s, false, PartitionLength());
    // The free list begins after the files.
    OdPut32(Block(8) + 44, 20);
    OdPut32(Block(8) + 40, (1u << 30) | (uint32_t)(PartitionLength() - 20) * (uint32_t)s);
    OdCompleteTag(Block(8));
    OdPut32(Sector(200) + 80, OdGet32(Sector(200) + 80) - 10);
    OdCompleteTag(Sector(200));
  }
  void Directory(int32_t block, int32_t data, uint32_t parent, const SYSTEMTIME& now) {
    TOdFileRecord dir = OdDirectoryRecord("", (uint32_t)block, "2026-12-25");
    OdBuildFileEntry(Block(block), (uint32_t)block, s, false, true, dir, block == 10 ? 0 : 16, now);
    OdPut64(Block(block) + 56, 50 * 112);
    OdPutShortExtent(Block(block) + 428, {0, 50 * 112, (uint32_t)data});
    OdCompleteTag(Block(block));
    uint8_t* slot = Block(data);
    OdBuildParentIdentifier(slot, (uint32_t)data, parent, s);
  }
  void File(int32_t block, const SYSTEMTIME& now) {
    TOdFileRecord f;
    f.name = "F";
    f.blockLength = 512;
    OdBuildFileEntry(Block(block), (uint32_t)block, s, false, false, f, 17, now);
  }
  void Identifier(int32_t data, int slot, const char* name, const char* type, uint8_t c, uint32_t icb) {
    OdBuildFileIdentifier(Block(data) + 112 * slot, (uint32_t)data, false, name, type, c, icb, s);
  }
  // Writes the disk to a new image.
  bool Write(SCSIFileObj& image, const std::string& path) {
    int32_t status = -1;
    image.CreateImage(path, s, n, status);
    if (status) return false;
    // Everything up to the last written block, then the second anchor.
    int32_t count = (257 + 30) * s, asc = 0, ascq = 0;
    image.WriteSectors(0, count, disk.data(), status, asc, ascq);
    if (status) return false;
    // The image writes nothing at N - 1 and N: the anchors are two of three.
    count = 255 * s;
    image.WriteSectors(OdSecondAnchor(n), count, Sector(OdSecondAnchor(n)), status, asc, ascq);
    return status == 0;
  }
};
