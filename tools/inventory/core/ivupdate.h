// The rule-driven table updates of a node update: each reads one hardware
// table of the exchange and brings its inventory table up to date with the
// statements and mappings of the step's rule set. Magazines and boards
// keep history: rows the exchange no longer reports are marked removed
// with the update time, and restored when they come back.
#pragma once

#include <cstdint>

#include "ivdbs.h"
#include "ivrules.h"
#include "ivtypes.h"
#include "odbcdb.h"

// A formatted statement longer than its 4096-byte buffer.
constexpr long kUpdateTextTooLong = -6888940;
// The rules lack a position the step needs (the report names class and key).
constexpr long kUpdateRuleMissing = -6888941;
// A board without a magazine in an update limited to boards.
constexpr long kUpdateBoardWithoutMagazine = -1;

struct TUpdateInputs {
  const UpdateRuleSet* rules;
  IDbs* dbs;
  ISqlDb* db;
  uint32_t nodeId;
  TDateTimeValue updateTime;
  bool boardsOnly;  // the board procedures, in an update if changed
};

long UpdateMagazines(const TUpdateInputs& in);
long UpdateBoards(const TUpdateInputs& in);
long UpdateCpBoards(const TUpdateInputs& in);
long UpdateMagazineSlots(const TUpdateInputs& in);
long UpdateCabinets(const TUpdateInputs& in);

// The unset date of the parsers: 1 January 1991.
void SetUnsetDate(TDateTimeValue* value);
// Six characters YYMMDD into the date (first set to the unset date); the
// fields before the first invalid one stay.
void ParseExchangeDate(const char* text, size_t length, TDateTimeValue* value);
// Six characters HHMMSS into the milliseconds (first set to 0).
void ParseExchangeTime(const char* text, size_t length, TDateTimeValue* value);
// Eight characters YYYYMMDD; false when it is not made of digits (or not
// eight long): the date is then to be bound as null.
bool ParseManufacturingDate(const char* text, TDateTimeValue* value);
// A statement text formatted from a rule whose conversions must be exactly
// the expected ones ('s' a text, 'u' a number): false with the error text
// set otherwise, or when it would not fit 4096 bytes.
bool FormatRule(const char* format, const char* expected, const char* text, uint32_t number, std::string* sql);
