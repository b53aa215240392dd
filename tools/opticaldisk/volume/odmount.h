// The unit and volume objects of the library: odmc sets a unit up and
// recognises its medium; odmt holds a mounted volume (its table of
// contents). Mount, dismount, volume information and volume space.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "odfileset.h"
#include "odunittab.h"

struct TOdFileHandle;

struct TOdVolumeRef {
  int32_t kind;  // 9
  int32_t unit;
};

#pragma pack(push, 1)
// An entry of the volume table of contents (in memory only).
struct TOdVtocEntry {
  char name[32];
  char type[3];
  uint8_t zero35;
  uint16_t version;
  uint16_t zero38;
  uint32_t fileNumber;
  uint8_t characteristics;
  uint8_t icb[16];
  uint8_t zero61[3];
  uint32_t directory;
  uint32_t slot;
};
#pragma pack(pop)
static_assert(sizeof(TOdVtocEntry) == 72, "table of contents entry");
static_assert(offsetof(TOdVtocEntry, fileNumber) == 40, "entry file number");
static_assert(offsetof(TOdVtocEntry, icb) == 45, "entry ICB");
static_assert(offsetof(TOdVtocEntry, directory) == 64, "entry directory");

class odmt {
 public:
  explicit odmt(int unit) : unit_(unit) {}
  bool OwnVolume() const { return own_; }
  const std::vector<TOdVtocEntry>& Vtoc() const { return vtoc_; }
  const TOdFileRecord& VtocRecord() const { return vtocRecord_; }
  // The file changes keep the table of contents and its record current.
  std::vector<TOdVtocEntry>& VtocEntries() { return vtoc_; }
  TOdFileRecord& VtocFileRecord() { return vtocRecord_; }
  // The open files, one handle each.
  std::vector<TOdFileHandle*>& Handles() { return handles_; }
  const std::vector<TOdFileHandle*>& Handles() const { return handles_; }
  // Set by a write of several blocks: every close flushes from then on.
  bool Changed() const { return changed_; }
  void SetChanged() { changed_ = true; }
  int Unit() const { return unit_; }
  // Reads the partitions, the free space, the file set and the directory
  // tree of the volume the probe found; name gets the volume's name.
  uint8_t Mount(char* name12);
  // The partitions, the free space, the file set and the old layout's
  // chain into the unit's tables, without the directory tree: the mount's
  // first steps, and what create volume needs to make the root.
  void LoadVolume();
  // The text of the last mount's failure.
  const std::string& Failure() const { return failure_; }
  // Frees the table of contents and the partition context.
  void Reset();
  // Where a write-type operation stops: 10 on a foreign volume.
  uint8_t CheckWritable() const { return own_ ? kFmsOk : kFmsWriteError; }

 private:
  void MountSteps(char* name12);
  void ScanDirectory(const std::string& path, const TOdVtocEntry& self, std::vector<uint32_t>& open);
  int unit_;
  bool own_ = false;
  std::vector<TOdVtocEntry> vtoc_;
  TOdFileRecord vtocRecord_;
  std::string failure_;
  std::vector<TOdFileHandle*> handles_;
  bool changed_ = false;
};

class odmc {
 public:
  // Sets the unit up; rc is the probe's code (the caller destroys the
  // object when it is not 0).
  odmc(SCSIObj* device, int unit, uint8_t& rc);
  TOdVolumeRef Ref() const { return {9, unit_}; }
  void Mount(TOdVolumeRef ref, char* name12, uint8_t& rc);
  void Dismount(TOdVolumeRef ref, uint8_t& rc);
  // A unit of 0 in the reference searches the units for the name.
  void VolumeInformation(TOdVolumeRef ref, const char* name12, TOdUnitStatus& status, bool& oldFormat,
                         uint8_t& rc);
  void VolumeSpace(TOdVolumeRef ref, const char* name12, int32_t& usedEnd, int32_t& lastSector,
                   int32_t& lastAnchor, uint8_t& rc);
  // Rewrites the logical volume descriptor of a mounted own volume with no
  // files open: 10 on a foreign volume, 5 with files open.
  void ChangeVolume(TOdVolumeRef ref, const std::string& name, const std::string& owner, uint32_t revision,
                    const std::string& expires, uint32_t alarmThreshold, uint8_t& rc);
  odmt* Volume() const;
  int Unit() const { return unit_; }
  // Empties the unit's tables and leaves it installed and idle; format
  // and create volume end with it.
  void SetUp();

 private:
  int unit_;
};

// The probe of a unit: capacity, then the recognition sequence, anchors
// and volume descriptor sequence into the unit's lists. Sets the
// recognition state and gives the code.
uint8_t OdProbeUnit(int unit);
// The operation checks of a named volume: true when it may go on; rc set.
bool OdCheckVolume(int unit, const char* name12, uint8_t& rc);
