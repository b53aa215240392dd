// The file layer's reading half on a mounted volume: file handles shared
// by repeated opens, lookup in the table of contents, path splitting, the
// volume and handle checks, block reads through the block map, seek, file
// information, and the text field helpers.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "odfileset.h"
#include "odmount.h"
#include "odspace.h"

// The pseudo-file of the table of contents.
const uint32_t kOdVtocFileNumber = 1;
const int kOdVtocRecordBytes = 96;

struct TOdFileHandle {
  const TOdFileHandle* self = nullptr;  // a live handle points at itself
  uint32_t fileNumber = 0;
  int16_t partition = 0;
  int32_t openCount = 1;
  uint8_t characteristics = 0;
  TOdFileRecord record;
  OdList* entries = nullptr;    // the file entry, then its continuation blocks
  OdList* blockMaps = nullptr;  // the block map pieces, in slot order
  std::vector<TOdFreeExtent> structures;
  uint64_t position = 0;
  bool embedded = false;
  uint32_t embeddedOffset = 0;
  uint64_t informationLength = 0;
  int form = 0;  // of the allocation descriptors
  bool vtoc = false;
  TOdCached* Entry() const;
};

// A handle read from the file entry at the file number, registered with
// no volume: the mount's directory scan reads through it. Own volumes
// get the entry's file record and block map; others a made-up record.
TOdFileHandle* OdLoadFile(int unit, uint32_t fileNumber, uint8_t characteristics, bool own);
void OdFreeHandle(TOdFileHandle* handle);
// Bytes from the handle's position through its extents; END_OF_FILE at
// or past the end; a request past the information length is cut to it.
std::vector<uint8_t> OdReadBytes(int unit, TOdFileHandle& handle, uint32_t bytes);
// The data extents of the cached entry list, continuations followed.
std::vector<TOdExtent> OdHandleExtents(const TOdFileHandle& handle);
// Block n's bit (from 1), and the number of bits the pieces hold.
bool OdBlockBit(const TOdFileHandle& handle, uint32_t n);
void OdSetBlockBit(TOdFileHandle& handle, uint32_t n, bool set);
uint32_t OdBlockMapBits(const TOdFileHandle& handle);
// The record written back into the cached file entry, marked changed.
void OdStoreRecord(TOdFileHandle& handle);

// "\" put in front unless the name is "vtoc1" or has one, blank-padded to 32.
std::string OdNormalName(const std::string& path);
// A file number, 0 with rc set: 14 for no match, 18 without a table of
// contents. A blank type and a version of 0 are set from the match.
uint32_t OdFindFile(const odmt& volume, const std::string& path, std::string& type, uint16_t& version,
                    uint8_t& rc);
// 15 when a file of the name, type and version (0 taken as 1) exists.
uint8_t OdCheckNameFree(const odmt& volume, const std::string& path, const std::string& type, uint16_t version);
uint32_t OdFindDirectory(const odmt& volume, const std::string& path, uint8_t& rc);
// The directory path (up to the last "\") and the name; a trailing "\"
// names a directory. 13 for a version other than 1.
bool OdSplitPath(const std::string& path, uint16_t version, std::string& directory, std::string& name,
                 uint8_t& characteristics, uint8_t& rc);
// Mounted or files open; the volume's name (12) when asked.
bool OdVolumeCheck(const odmt& volume, std::string* name, uint8_t& rc);
// 6 for a handle that is not live, 10 for a write on a foreign volume.
bool OdCheckHandle(const odmt& volume, const TOdFileHandle* handle, bool write, uint8_t& rc);

// Open by file number: 5 with the same handle when it is open already.
TOdFileHandle* OdOpenFile(odmt& volume, uint32_t fileNumber, uint32_t* blockLength, uint8_t* attributes32,
                          uint8_t& rc);
// Frees the handle at its last close; the volume is flushed first once a
// write of several blocks has left it changed.
void OdCloseFile(odmt& volume, TOdFileHandle* handle, uint8_t& rc);
// The handle taken off the volume's open files and freed; the unit goes
// back to mounted with the last.
void OdForgetHandle(odmt& volume, TOdFileHandle* handle);
// The blocks read (at most count, only present ones), -1 on failure.
int32_t OdReadFileBlocks(odmt& volume, TOdFileHandle* handle, int32_t n, int32_t count, std::vector<uint8_t>& out,
                         uint8_t& rc);
int32_t OdFileBlockLength(const odmt& volume, const TOdFileHandle* handle);
// Origin 0 start, 1 current, 2 end; -1 with 13 otherwise.
int64_t OdSeekFile(odmt& volume, TOdFileHandle* handle, int64_t offset, int origin, uint8_t& rc);

struct TOdFileInfo {
  std::string volume, name, type;
  uint16_t version = 0;
  uint32_t fileNumber = 0, blocks = 0, blocksInUse = 0, blockLength = 0;
  int32_t track = 0, sector = 0;
  uint8_t sequential = 0, expandFill = 0;
  uint32_t expansion = 0;
};
bool OdFileInformation(const odmt& volume, const TOdFileHandle* handle, TOdFileInfo& info, uint8_t& rc);
struct TOdFileSize {
  int64_t bytes = -1;
  uint32_t blockLength = 0, blocks = 0, expansion = 0;
  uint8_t sequential = 0;
  std::string created;
};
// bytes -1 on a bad handle.
TOdFileSize OdFileSize(const odmt& volume, const TOdFileHandle* handle);

// Trailing blanks and tabs removed.
std::string OdTrimmed(const std::string& text);
// Text fields built from user text: cut or blank-padded to the width,
// trailing blanks and tabs removed first.
std::string OdTextField(const std::string& text, size_t width);
// Zero bytes of a field shown as blanks.
std::string OdFieldText(const char* field, size_t width);
// The part after the last "." as the type (three blanks when none).
void OdSplitType(const std::string& text, std::string& name, std::string& type);
// A number at the start of text, 0 when it is not one.
int32_t OdTextNumber(const std::string& text);
