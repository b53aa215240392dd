// An optical disk image for the benchmarks: one area over all its
// sectors, filled with a pattern.
#pragma once

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "scsifile.h"

// Byte o of the sector data is (o mod 1 MB) x 31 + 7, low 8 bits.
inline bool WriteImage(const std::string& path, int32_t sectors, int32_t sectorSize = 2048) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<uint8_t> head(1024, 0);
  OdImageHeader* header = (OdImageHeader*)head.data();
  memcpy(header->label, kOdImageLabel, kOdImageLabelLength);
  header->version = 1;
  header->headerWord = 1;
  header->sectorSize = sectorSize;
  header->lastSector = sectors - 1;
  OdImageAreaMap* map = (OdImageAreaMap*)(head.data() + 512);
  map->format = 1;
  map->count = 1;
  map->areas[0] = {0, sectors - 1, kOdImageDataOffset};
  DWORD done = 0;
  bool ok = WriteFile(file, head.data(), (DWORD)head.size(), &done, nullptr) && done == head.size();
  std::vector<uint8_t> block(1 << 20);
  for (size_t i = 0; i < block.size(); ++i) block[i] = (uint8_t)(i * 31 + 7);
  int64_t left = (int64_t)sectors * sectorSize;
  while (ok && left > 0) {
    DWORD piece = left < (int64_t)block.size() ? (DWORD)left : (DWORD)block.size();
    ok = WriteFile(file, block.data(), piece, &done, nullptr) && done == piece;
    left -= piece;
  }
  CloseHandle(file);
  return ok;
}
