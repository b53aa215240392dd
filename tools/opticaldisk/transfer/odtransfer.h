// File transfer between the OD and the PC: the description file that
// keeps an OD file's attributes beside its PC copy, OD names made from PC
// names, block layouts of binary files and hexadecimal load modules.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "odfileset.h"

struct OdTransferDescription {
  std::string fileName, created;
  uint32_t blockLength = 0, blocks = 0, expansion = 0;
  bool sequential = false;
  OdFileAttributes attributes;
  uint8_t raw[32] = {};
};

// The description file of a PC copy: every extension dropped, then ".IOX"
// when the copy's extension holds ".X", else ".RAVIX".
std::string OdDescriptionPath(const std::string& pcCopy);
// Written to a new file that then replaces any old one.
void WriteOdDescription(const std::string& path, const OdTransferDescription& d);
// False when the file cannot be read; EFOpenError "Cannot open file %s"
// for a value that is not a number.
bool ReadOdDescription(const std::string& path, OdTransferDescription& d);

// A name split at its first "-": the part before padded to 7, the rest.
std::string OdDashName(const std::string& name);
// The OD path a PC file is copied to (names upper-cased).
std::string OdIntoName(const std::string& source, const std::string& destination);

struct OdBinLayout {
  uint32_t blockLength, blocks;
};
OdBinLayout BinBlockLayout(uint32_t size);

// The used bytes of a file's last block by its attribute record; the
// whole block when the record does not say.
uint32_t LastBlockBytes(const OdFileAttributes& a, uint32_t blockLength);

// A load module's text decoded: its bytes and the OD name its first line
// gives (extension from the source, ".ELM" as ".BIN"). Raises "Illegal
// format", "Checksum Error in %s" or "File Size Error in %s".
struct OdElmModule {
  std::string name;
  std::vector<uint8_t> bytes;
};
OdElmModule DecodeElm(const std::string& text, const std::string& sourcePath);

class TCopyProgress;

// One OD file to a PC path (a folder, or a name): written to a new file
// that replaces an existing one only once complete; with the description
// flag the whole last block and the description file beside it. Nothing
// is made for an empty file. Cancel raises " User abort: Copy ".
void CopyOdToPc(const std::string& source, const std::string& destination, bool description,
                TCopyProgress* progress);
// One PC file into the OD by the "-" rule; a cancelled or failed copy
// deletes the new OD file.
void CopyPcToOd(const std::string& source, const std::string& destination, bool convert, bool description,
                TCopyProgress* progress);
// A load-module text file into a binary OD file in the destination's folder.
void ConvertElmToOd(const std::string& source, const std::string& destination, TCopyProgress* progress);
// One OD file to another OD path with the same layout and attributes.
void CopyOdToOd(const std::string& source, const std::string& destination, TCopyProgress* progress);
// OD files (a path or a pattern) to a PC folder or, when the destination
// is an open OD path and not in image mode, to the OD.
void CopyOdFiles(const std::string& source, const std::string& destination, bool description, bool image,
                 TCopyProgress* progress);
// PC files (a path or a pattern) into the OD.
void CopyIntoOd(const std::string& source, const std::string& destination, bool convert, bool description,
                TCopyProgress* progress);
// "Cannot open file %s" for a file that cannot be deleted.
void DeleteOdFiles(const std::string& path);
