// The file layer's writing half: block writes through the block map,
// expansion with continuation blocks and new block map pieces, and the
// changes of the directory tree (create, directory entries, delete,
// rename), each flushed before it returns.
#pragma once

#include <stdint.h>

#include <string>

#include "odfile.h"

// Expands by bytes (whole FMS blocks): 13 otherwise, MEDIA_FULL when the
// reserve would be touched. Raises.
void OdExpandFile(odmt& volume, TOdFileHandle& handle, uint32_t bytes, uint8_t fill);
// Block n (0: the first free one); the block after the last expands the
// file by its expansion. A block further on is refused with
// WRONG_BLOCK_NUMBER before the file is touched. Raises.
void OdLocateBlock(odmt& volume, TOdFileHandle& handle, uint32_t& n);
// Bytes written at the handle's position through its extents. Raises.
void OdWriteBytes(int unit, TOdFileHandle& handle, const uint8_t* data, uint32_t bytes);

// Writes one block and flushes the volume.
uint8_t OdWriteFileBlock(odmt& volume, TOdFileHandle* handle, uint32_t n, const uint8_t* data);
// Writes count blocks from n; the volume is flushed at close.
uint8_t OdWriteFileBlocks(odmt& volume, TOdFileHandle* handle, uint32_t n, const uint8_t* data, uint32_t count);

// A file entry and its first space for the record, not registered as
// open; the volume is flushed with it. Raises; failure says what stays
// taken.
TOdFileHandle* OdNewFile(odmt& volume, uint8_t characteristics, TOdFileRecord record, std::string* failure);

struct TOdCreateRequest {
  std::string path;  // a trailing "\" creates a directory
  bool open = false;
  uint8_t attributes[32] = {};
  uint32_t blockLength = 0;
  uint8_t sequential = 0, expandFill = 0, createFill = 0;
  uint32_t expansion = 0, blocks = 0;
  uint16_t version = 1;
  std::string type;  // 3
};
// Creates the file or directory and its directory entry; the handle when
// the request opens it. A failure past the file entry leaves its space
// taken (the text says which blocks).
uint8_t OdCreateFile(odmt& volume, const TOdCreateRequest& request, uint32_t& fileNumber, TOdFileHandle** handle,
                     std::string* failure = nullptr);
// The file's directory descriptor marked deleted, its space released, the
// handle closed. 17 for a directory with a slot in use, 14 for a file the
// table of contents does not hold.
uint8_t OdDeleteFile(odmt& volume, TOdFileHandle* handle);
// Within the file's own directory only (13 otherwise).
uint8_t OdRenameFile(odmt& volume, TOdFileHandle* handle, const std::string& path, const uint8_t* attributes32,
                     uint16_t version, const std::string& type);
