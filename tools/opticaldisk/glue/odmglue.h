// The OD file access glue: path-based calls (a drive letter of the OD
// drive list names the unit) over the volume layer's units, volumes and
// files, in the manner of the platform's file functions. The calls that
// write live in the writing half (opticaldisk_gluewrite).
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>

#include "odfile.h"
#include "odmount.h"

struct TOdGlueFile {
  odmt* volume;
  TOdFileHandle* file;
  uint8_t* buffer;  // owned, freed with the handle
};
typedef TOdGlueFile* OdFileHandle;
#define kNoOdFile ((OdFileHandle)(intptr_t)-1)

// How the drive units opened from now on reach their devices (the
// system's pass-through until set).
void SetOdDrivePort(TScsiPort& port);
// The port the drive units use: the one set, else the system's.
TScsiPort& OdDrivePort();
// The unit's odmc, null until the unit is first opened.
odmc* OdUnitObject(int unit);
// The volume address word of the path's unit.
int32_t OdVolumeNumber(const std::string& path);
std::string StripDrive(const std::string& path);
bool OpenOdUnit(const std::string& path, bool image);
bool RefreshOdUnit(const std::string& path, bool image);
bool OpenOdDrive(const std::string& path);
bool IsOpenOdPath(const std::string& path);
bool IsVolumeName(const std::string& path);
void AttachOdUnit(const std::string& path, bool image);
uint8_t CheckVolume(const std::string& path);
uint8_t CloseVolume(const std::string& path);
// Closes every unit and frees the registry's objects.
void CloseOdUnits();

struct TOdGlueVolumeInfo {
  std::string name, owner, expires, created;
  int32_t revision = 0, sectorSize = 0, totalSectors = 0, usedSectors = 0;
  bool own = false;
};
uint8_t GetOdVolumeInfo(const std::string& path, TOdGlueVolumeInfo& info);

// Name (32) and type (3, cut) around the last "."; version 0.
void SplitOdFileName(const std::string& name, std::string& name32, std::string& type3, uint16_t& version);
OdFileHandle OdFileOpen(const std::string& path);
// A malloc'd buffer the caller frees; the bytes read or -1.
int32_t OdFileRead(OdFileHandle handle, uint8_t*& buffer, int32_t first, int32_t blocks);
int32_t OdFileReadBlocks(OdFileHandle handle, uint8_t*& buffer, int32_t first, int32_t blocks);
void OdFileClose(OdFileHandle handle);
// The size in bytes, -1 when the file cannot be opened; for a bare drive
// the volume's created date, sector size and used sectors.
int64_t OdFileInfo(const std::string& path, std::string& date, int32_t& blockLength, int32_t& blocks,
                   int32_t& expansion, int32_t& sequential);
struct TOdGlueFileInfo {
  std::string name;
  uint16_t version = 0;
  uint8_t sequential = 0;
  uint32_t expansion = 0, blocksInUse = 0, blocks = 0, blockLength = 0, recordLength = 0, blockingFactor = 0;
  int64_t length = 0;
  std::string created, revised;
};
uint8_t GetOdFileInfo(const std::string& path, TOdGlueFileInfo& info);

// A search; its state is the record's own, so searches may overlap.
struct TOdSearchRec {
  std::string name;
  int attributes = 0;
  odmt* volume = nullptr;
  size_t cursor = 0;
  std::string pattern;
  int mask = 0;
  int kind = 0;
};
int OdFindFirst(const std::string& pattern, int mask, TOdSearchRec& search);
int OdFindNext(TOdSearchRec& search);
// Whether an entry's name (NAME.TYPE) matches a pattern's file name part.
bool OdPatternMatches(const std::string& pattern, const std::string& name);

std::string OdUpper(std::string text);

const uint32_t kOdNoTime = 0x20202020;
uint32_t OdTimeNow();
SYSTEMTIME SplitOdTime(uint32_t stamp);
std::string OdTimeToText(uint32_t stamp);
// A new attribute record for record length r and block length b.
void FillOdFileAttributes(uint8_t* field32, uint32_t recordLength, uint32_t blockLength);

// The writing half.
int FormatOdVolume(const std::string& path, bool full, bool image, uint16_t layout);
void RenameOdVolume(const std::string& path, const std::string& name, const std::string& owner,
                    const std::string& expires, uint32_t revision);
void CreateOdVolume(const std::string& path, const std::string& name, const std::string& owner, bool image,
                    uint32_t alarmThreshold, const std::string& expires);
OdFileHandle OdFileCreate(const std::string& path, uint32_t blocks, uint32_t blockLength, uint32_t recordLength,
                          const uint8_t* attributes32, bool sequential, uint32_t expansion);
int32_t OdFileWrite(OdFileHandle handle, const uint8_t* buffer, int32_t first, int32_t blocks);
int32_t OdFileWriteBlock(OdFileHandle handle, const uint8_t* buffer, int32_t block);
int OdFileDelete(const std::string& path);
void RenameOdFile(const std::string& oldPath, const std::string& newName);
