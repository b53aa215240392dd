// Format (the device's own format, or quick: the first 257 sectors
// zeroed) with the recognition sequence, and create volume: every other
// structure of a volume and its root directory, on a unit set up and idle.
#pragma once

#include <stdint.h>

#include <string>

#include "odmount.h"

// Revision 0x0102 or 0x0100 (the old layout); kind 1 the device's format,
// 0 quick. 13 for a unit outside 1-16, 3 when the unit is not idle, 4 when
// the device's format or the recognition sequence fails. A sector that
// cannot be zeroed raises WRITE_ERROR after the unit is set up again.
uint8_t OdFormatVolume(odmc& unit, const TOdUnitEntry* image, uint16_t revision, int kind);

struct TOdNewVolume {
  std::string name;     // 12, blank-padded
  std::string owner;    // 4
  std::string expires;  // "YYYY-MM-DD"
  uint32_t alarmThreshold = 90;
};
// 5 with a volume mounted, 17 when the unit is not idle, 4 on a medium
// that is not formatted, has sectors below 512 bytes, or fails a write
// (the unit state is then 4). name12 gets the name written.
uint8_t OdCreateVolume(odmc& unit, const TOdNewVolume& volume, char* name12, std::string* failure = nullptr);
