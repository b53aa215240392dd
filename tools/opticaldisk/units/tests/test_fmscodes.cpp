// FMS return codes, unit states and the library's exceptions at the
// public boundary.
#include <gtest/gtest.h>

#include <string>

#include "fmscodes.h"
#include "odexcept.h"

TEST(FmsCodes, Texts) {
  struct {
    int code, last;
    const char* text;
  } rows[] = {
      {0, kFmsLastCode, ""},
      {1, kFmsLastCode, "1 - Unit Not Installed OR Volume Not Started"},
      {7, kFmsLastCode, "7 - Block Number (OR FILE NUMBER) ILLEGAL "},
      {10, kFmsLastCode, "10- Read/Write Error That Can not Be Corrected"},
      {18, kFmsLastCode, "18- PARTIAL DATA TRANSFER DUE TO NO MORE MATCHING DATA"},
      {21, kFmsLastCode, "21- NO MORE SYNONYMS PERMITTED FOR THIS KEY VALUE"},
      {22, kFmsLastCode, "?? Undefined return code !!"},
      {127, kFmsLastCode, "?? Undefined return code !!"},
      {129, kFmsLastCode, "1 - Unit Not Installed OR Volume Not Started"},  // seven bits count
      {128, kFmsLastCode, ""},
      {18, kFmsLastImageToolCode, "18- PARTIAL DATA TRANSFER DUE TO NO MORE MATCHING DATA"},
      {19, kFmsLastImageToolCode, "?? Undefined return code !!"},
      {21, kFmsLastImageToolCode, "?? Undefined return code !!"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(row.text, FmsCodeText(row.code, row.last)) << "code " << row.code << " table to " << row.last;
  // Every value of a byte is tried, so undefined codes are held to the 80-character limit too.
  for (int code = 0; code < 256; ++code) EXPECT_LE(FmsCodeText(code).size(), 80u) << code;
  // The trailing space belongs to the text; trimming the table would break this.
  EXPECT_EQ(' ', FmsCodeText(7).back());
}

namespace {

// The unit tables' states as a test sets them.
class TSetStates : public TOdUnitStates {
 public:
  // Indexed directly by unit number, so slot 0 is spare. State makes no range check of its own.
  TOdUnitState states[kOdMaxUnits + 1] = {};
  TOdUnitState State(int unit) const override { return states[unit]; }
};

}  // namespace

TEST(FmsCodes, UnitStateToCode) {
  TSetStates states;
  struct {
    TOdUnitState state;
    uint8_t code;
  } rows[] = {{odNotInstalled, 1}, {odInstalled, 2}, {odMounted, 5}, {odFileOpen, 5}, {odBusy, 3}, {odBadMedium, 4}};
  for (const auto& row : rows) {
    states.states[16] = row.state;
    // 99 is none of the expected codes, so a call that leaves code unwritten is caught.
    uint8_t code = 99;
    EXPECT_TRUE(UnitStateCode(16, states, code));
    EXPECT_EQ(row.code, code) << "state " << row.state;
  }
  // Units run from 1 to 16. One outside that range returns false but still sets a code, 13.
  for (int unit : {0, 17, -1}) {
    uint8_t code = 0;
    EXPECT_FALSE(UnitStateCode(unit, states, code)) << unit;
    EXPECT_EQ(13, code) << unit;
  }
  uint8_t code = 0;
  // With no unit tables behind it, a valid unit reports the same code as odNotInstalled.
  EXPECT_TRUE(UnitStateCode(1, TNoOdUnitStates(), code));
  EXPECT_EQ(1, code);
}

TEST(FmsCodes, ExceptionsBecomeCodes) {
  struct {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*raise)();
    uint8_t code;
  } rows[] = {
      {"READ_ERROR", [] { throw READ_ERROR("READ error"); }, 11},
      {"WRITE_ERROR", [] { throw WRITE_ERROR("write error"); }, 10},
      {"CHECKSUM_ERROR", [] { throw CHECKSUM_ERROR("Checksum error "); }, 4},
      {"ILLEGAL_STANDARD_ID", [] { throw ILLEGAL_STANDARD_ID("Illegal std id BEA01"); }, 4},
      {"FORMAT_ERROR", [] { throw FORMAT_ERROR(" Format error "); }, 4},
      {"ILLEGAL_TAG_ID", [] { throw ILLEGAL_TAG_ID("Illegal tag ID"); }, 4},
      {"MISSING_TERMINATOR", [] { throw MISSING_TERMINATOR(" Missing terminator "); }, 11},
      {"CORRUPT_ICB_CHAIN", [] { throw CORRUPT_ICB_CHAIN("CORRUPT_ICB_CHAIN"); }, 4},
      {"END_OF_FILE", [] { throw END_OF_FILE("EOF"); }, 18},
      {"PARAMETER_ERROR", [] { throw PARAMETER_ERROR("SEEK"); }, 13},
      {"MEDIA_FULL", [] { throw MEDIA_FULL("MEDIA_FULL"); }, 9},
      {"WRONG_BLOCK_NUMBER", [] { throw WRONG_BLOCK_NUMBER("WRONG_BLOCK_NO"); }, 7},
      {"ASK_ERROR", [] { throw ASK_ERROR("ASK "); }, 1},
      {"MISSING_PARTITION", [] { throw MISSING_PARTITION(""); }, 4},
      {"_ERROR with its code", [] { throw _ERROR("", 14); }, 14},
      {"_ERROR with none", [] { throw _ERROR(""); }, 10},
  };
  for (const auto& row : rows) {
    // No row expects 0, so a guard that swallowed the exception without setting the code would
    // fail.
    uint8_t rc = 0;
    EXPECT_FALSE(FmsGuard(rc, row.raise)) << row.name;
    EXPECT_EQ(row.code, rc) << row.name;
  }
  // Starts at 5 to show that a call without an exception leaves the code alone; the guard does not
  // reset it to 0.
  uint8_t rc = 5;
  EXPECT_TRUE(FmsGuard(rc, [] {}));
  EXPECT_EQ(5, rc);
  // They are the tools' exceptions, and a platform failure passes through.
  try {
    // Caught through the base class, which proves both the inheritance and that the text arrives
    // unchanged.
    throw MEDIA_FULL("MEDIA_FULL");
  } catch (const Exception& error) {
    EXPECT_EQ("MEDIA_FULL", error.Message);
  }
  EXPECT_THROW(FmsGuard(rc, [] { throw std::bad_alloc(); }), std::bad_alloc);
}
