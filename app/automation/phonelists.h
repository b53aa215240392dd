// The phone book's lists as records of its property list: numbers to
// dial, two lists of macro files and a list of commands, each entry a
// record at its index, or a separator line.
#pragma once

#include <string>
#include <vector>

#include "apprec.h"

struct TPhoneEntry {
  int separator = 0;
  std::string text;  // the number, the macro file path or the command
  std::string name;
  int kind = 3;      // commands: the low 2 bits kept
  int autoConnect = 0;
};

enum { PhoneListMax = 1000, PhoneNumberMax = 19, PhoneNameMax = 63, PhonePathMax = 255, PhoneCommandMax = 255 };

// The range of record sizes a list takes (a separator is 1 byte).
void PhoneRecordRange(int which, unsigned& least, unsigned& most);
// An entry's record; a separator is the byte 1.
std::string EncodePhoneEntry(int which, const TPhoneEntry& entry);
// False for a record outside the list's range or with another first byte.
bool DecodePhoneEntry(int which, const std::string& record, TPhoneEntry& entry);
// From index 0 up to the first absent or empty record (at most 1000);
// records outside the list's range are skipped.
std::vector<TPhoneEntry> ReadPhoneList(TPropList* list, int which);
// Stores the entries at 0, 1, ... and empties every later index that
// still holds a record; 0 when the list is too long or a record failed.
int WritePhoneList(TPropList* list, int which, const std::vector<TPhoneEntry>& entries);
// The area code followed by the number.
std::string PhoneDialString(TPropList* list, const char* number);
// The characters a number may hold.
bool IsPhoneNumberChar(char c);
