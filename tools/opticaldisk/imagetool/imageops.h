// The image tool's small common operations on image files: names, size
// texts, plain copies, new images, the boot block.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>

// Leaves a name whose extension is ".odi" (any case); otherwise removes the
// first occurrence of its extension text and appends ".odi".
std::string EnsureOdiExtension(const std::string& name);
// "Bytes", or divided by 1024 into "KB", and again into "MB": 655360 gives
// "640KB".
std::string SizeText(uint32_t bytes);
// The system's text for the last error, at most 80 characters; empty for 0.
std::string SystemErrorText();
// The attributes can be read and hold all the bits.
bool HasAttributes(const std::string& path, DWORD bits);
bool FileExistsAt(const std::string& path);
// The file name part of a path.
std::string FileNamePart(const std::string& path);

// Copies in pieces of 8192 bytes into a new file beside the destination,
// which replaces the destination once complete, so a failed copy leaves an
// existing destination as it was. EFOpenError "Cannot open file %s",
// EFCreateError "Cannot create file %s", EWriteError "Cannot write to file: "
// + destination + " " + the system's text. Answers the pieces read,
// the last short one included.
int CopyPlainFile(const std::string& source, const std::string& destination);

// A new image written beside the path, replacing the path only when
// complete; false with the error text when it could not be made.
bool CreateImageFile(const std::string& path, int32_t sectorSize, int32_t sectors, std::string* error = nullptr);

// The 256 bytes at sector 2 of an image opened read-only; true when read.
bool ReadBootBlock(const std::string& path, uint8_t block[256]);
// The first 127 big-endian words are not all 0 and the 128th makes the
// 16-bit sum of all 128 zero.
bool IsBootBlockMarked(const uint8_t block[256]);

// Renames an image within the directory to EnsureOdiExtension of the new
// name's file-name part; false with the reason when the move fails.
bool RenameImage(const std::string& dir, const std::string& from, const std::string& to, std::string& error);
// false with "Cannot delete " + path.
bool DeleteImage(const std::string& path, std::string& error);
