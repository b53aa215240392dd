// A volume of the old layout assembled with the builders: the root
// directory and one file, each entry followed by its indirect entry.
#pragma once

#include "odtestvolume.h"

// Turns the volume of Build into one of the old layout: the logical volume descriptor and the
// first 30 blocks are replaced, while the recognition structures, anchors and partition descriptor
// stay. The fixed sector 151 holds for 2048-byte sectors, where a descriptor takes one sector.
struct TOldTestVolume : TTestVolume {
  void BuildOld() {
    Build();
    SYSTEMTIME now = {};
    now.wYear = 2026;
    now.wMonth = now.wDay = 1;
    uint32_t sequence = 1;
    TOdVolumeRecord r;
    r.name = "VOL1";
    r.owner = "PCID";
    r.created = "2026-12-25";
    OdBuildLogicalVolume(Sector(151), 151, sequence, s, true, r);
    for (int32_t b = 0; b < 30; ++b) memset(Block(b), 0, (size_t)s);
    OdBuildFileSet(Block(0), 0, true, s, Sector(151), now);
    OdBuildTerminating(Block(1), 1);
    // Root 10 (indirect 11, data 12-14), ABC.ELM 15 (indirect 16).
    TOdFileRecord dir = OdDirectoryRecord("", kOdRootFileNumber, "2026-12-25");
    OdBuildFileEntry(Block(10), 10, s, true, true, dir, 0, now);
    OdPut64(Block(10) + 56, 50 * 112);
    OdPutShortExtent(Block(10) + 428, {0, 50 * 112, 12});
    OdCompleteTag(Block(10));
    TOdFileRecord f;
    f.name = "ABC";
    f.blockLength = 512;
    OdBuildFileEntry(Block(15), 15, s, true, false, f, 16, now);
    OdBuildFileIdentifier(Block(12), 12, true, "ABC", "ELM", 0, 15, s);
    // The chain is 9 to 10, 11 to 15, then 16 to 0, which ends it; the third argument numbers the
    // entries from 1.
    OdBuildIndirectEntry(Block(9), 9, 1, 0, 10, s);
    OdBuildIndirectEntry(Block(11), 11, 2, 8, 15, s);
    OdBuildIndirectEntry(Block(16), 16, 3, 10, 0, s);
    OdBuildSpaceEntry(Block(8), 8, s, true, PartitionLength());
    // Block 16 is the last one used.
    OdPut32(Block(8) + 44, 17);
    OdPut32(Block(8) + 40, (uint32_t)(PartitionLength() - 17) * (uint32_t)s);
    OdCompleteTag(Block(8));
  }
};
