// The optical disk drive list.
#include "oddrives.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "classes.h"
#include "scsiblocks.h"
#include "scsifile.h"
#include "scsilib.h"

namespace {

// A static inside the function is built on first use, so the list is ready even for a caller that
// runs during static initialisation.
std::string& Letters() {
  static std::string letters;
  return letters;
}

// toupper is undefined for negative values, which a plain char above 127 can have; hence the cast.
char Upper(char letter) { return (char)toupper((unsigned char)letter); }

}  // namespace

const std::string& OdDriveLetters() { return Letters(); }

// Unit numbers start again at 1 afterwards, but the glue's slots are not touched: a unit still
// open in slot 1 would be taken for the next letter's.
void ClearOdDrives() { Letters().clear(); }

void AddOdDrive(char letter) {
  // A lower-case letter of a listed drive is that drive.
  if (Letters().find(Upper(letter)) == std::string::npos) Letters() += Upper(letter);
}

bool ProbeOdDrive(char letter, bool keepOpen, TScsiPort& port) {
  HANDLE device = port.Open(DevicePathOf(letter));
  if (device == INVALID_HANDLE_VALUE) return false;
  std::vector<uint8_t> answer(kInquiryAnswerSize);
  DWORD returned = 0;
  port.Control(device, kIoctlScsiGetInquiryData, nullptr, 0, answer.data(), kInquiryAnswerSize, &returned);
  AddOdDrive(letter);
  if (!keepOpen) port.Close(device);
  return true;
}

bool ProbeImageFile(const std::string& path) {
  // Full sharing lets the probe open an image that another handle has open for writing.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char block[512];
  DWORD got = 0;
  BOOL ok = ReadFile(file, block, sizeof block, &got, nullptr);
  CloseHandle(file);
  if (!ok || got < sizeof block) throw EReadError("Cannot read from file: " + path);
  // The first character of the path is what gets listed, so the path must start with its drive
  // letter.
  if (memcmp(block, kOdImageLabel, kOdImageLabelLength) != 0 || path.empty()) return false;
  AddOdDrive(path[0]);
  return true;
}

int OdDriveIndex(const std::string& path) {
  size_t at = path.empty() || path.find(':') == std::string::npos ? std::string::npos
                                                                   : Letters().find(Upper(path[0]));
  if (at == std::string::npos) {
    char text[600];
    snprintf(text, sizeof text, "Cannot find Drive: %s", path.c_str());
    throw EFOpenError(text);
  }
  // With "DE" listed, "e:\\x" is found at 1 and gives unit 2.
  return (int)at + 1;
}

bool IsOdPath(const std::string& path) {
  return !path.empty() && path.find(':') != std::string::npos && Letters().find(Upper(path[0])) != std::string::npos;
}
