// FMS return codes: the one-byte outcome of every public operation of the
// optical disk library, their texts, and the unit state as a code.
#pragma once

#include <stdint.h>

#include <string>

enum : uint8_t {
  kFmsOk = 0,
  kFmsNotInstalled = 1,
  kFmsVolumeNotOpen = 2,
  kFmsRetry = 3,
  kFmsMediaNotUsable = 4,
  kFmsAlreadyOpen = 5,
  kFmsBadFileReference = 6,
  kFmsIllegalBlock = 7,
  kFmsExpanded = 8,
  kFmsNoSpace = 9,
  kFmsWriteError = 10,
  kFmsReadError = 11,
  kFmsParameterError = 13,
  kFmsNotFound = 14,
  kFmsAlreadyExists = 15,
  kFmsNotPermitted = 17,
  kFmsEndOfData = 18,
};

// The last code of the library's table, and of the image tool's shorter one.
const int kFmsLastCode = 21;
const int kFmsLastImageToolCode = 18;

// The text of a code (its low seven bits), at most 80 characters; empty for
// 0, "?? Undefined return code !!" past lastCode.
std::string FmsCodeText(int code, int lastCode = kFmsLastCode);

// The states of a unit, kept by the unit tables.
enum TOdUnitState {
  odNotInstalled,
  odInstalled,
  odMounted,
  odFileOpen,
  odBusy,
  odBadMedium,
};

// Where the unit states come from: the unit tables, built over this library.
class TOdUnitStates {
 public:
  virtual ~TOdUnitStates() {}
  virtual TOdUnitState State(int unit) const = 0;
};

// Until the unit tables exist, every unit is not installed.
class TNoOdUnitStates : public TOdUnitStates {
 public:
  TOdUnitState State(int) const override { return odNotInstalled; }
};

const int kOdMaxUnits = 16;

// The code of a unit's state; false with 13 for a unit outside 1-16.
bool UnitStateCode(int unit, const TOdUnitStates& states, uint8_t& code);
