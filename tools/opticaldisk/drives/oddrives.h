// The process's optical disk drive list: the drive letters found to hold
// optical disk units, in the order found. A letter's 1-based position is
// the unit number every table of the layers above is indexed by.
#pragma once

#include <string>

#include "scsiport.h"

// The letters, upper case, each once.
const std::string& OdDriveLetters();
// Empties the list (the image tool lists one image at a time).
void ClearOdDrives();
// Appends the letter's upper-case form when that is not listed.
void AddOdDrive(char letter);
// Opens the letter's device and sends the adapter inquiry (its outcome not
// used); a letter whose device opens is added. keepOpen leaves the device
// open for the rest of the run.
bool ProbeOdDrive(char letter, bool keepOpen, TScsiPort& port = SystemScsiPort());
// A file that starts with the image label: its drive letter is added.
// EReadError when its first 512 bytes cannot be read.
bool ProbeImageFile(const std::string& path);
// The unit number of a path's drive; EFOpenError "Cannot find Drive: %s"
// for a path without ":" or with a letter not listed.
int OdDriveIndex(const std::string& path);
bool IsOdPath(const std::string& path);
