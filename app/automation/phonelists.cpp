// The phone book's lists.
#include "phonelists.h"

#include <string.h>

namespace {

// Converts phone-book lists between TPhoneEntry values and the records of a property list. A
// record is a 0 byte, two more bytes for commands, the text and the name with a zero after each,
// and a closing zero; a separator is a single byte. ReadPhoneList checks and decodes index by
// index, and WritePhoneList encodes and stores in the same order.
std::string Cut(const std::string& text, size_t most) { return text.size() > most ? text.substr(0, most) : text; }

size_t TextMax(int which) {
  return which == PhoneNumbers ? PhoneNumberMax : which == PhoneCommands ? PhoneCommandMax : PhonePathMax;
}

// The zero-terminated text at the position, never past the record's end.
std::string TakeText(const std::string& record, size_t& at) {
  if (at >= record.size()) return "";
  size_t end = record.find('\0', at);
  if (end == std::string::npos) end = record.size();
  std::string text = record.substr(at, end - at);
  // Without a terminator this lands one past the end, so the next call returns an empty text.
  at = end + 1;
  return text;
}

}  // namespace

// The upper limits must hold the longest record EncodePhoneEntry makes: a number needs 1 + 19 + 1
// + 63 + 1 + 1 = 86 bytes, a command 3 + 255 + 1 + 63 + 1 + 1 = 324.
void PhoneRecordRange(int which, unsigned& least, unsigned& most) {
  switch (which) {
    case PhoneNumbers: least = 3, most = 87; break;
    case PhoneCommands: least = 6, most = 326; break;
    default: least = 4, most = 324; break;
  }
}

std::string EncodePhoneEntry(int which, const TPhoneEntry& entry) {
  if (entry.separator) return std::string(1, '\1');
  std::string record(1, '\0');
  if (which == PhoneCommands) {
    record += (char)(entry.kind & 3);
    record += (char)(entry.autoConnect ? 1 : 0);
  }
  record += Cut(entry.text, TextMax(which));
  record += '\0';
  record += Cut(entry.name, PhoneNameMax);
  record += '\0';
  record += '\0';
  return record;
}

bool DecodePhoneEntry(int which, const std::string& record, TPhoneEntry& entry) {
  unsigned least, most;
  PhoneRecordRange(which, least, most);
  const size_t size = record.size();
  // An empty record fails here because every least is above 0, so record[0] below exists. A single
  // 0 byte passes and gives an entry with empty texts.
  if (size != 1 && (size < least || size > most)) return false;
  if (record[0] != 0 && record[0] != 1) return false;
  entry = TPhoneEntry();
  if (record[0] == 1) {
    entry.separator = 1;
    return true;
  }
  size_t at = 1;
  if (which == PhoneCommands) {
    entry.kind = at < size ? record[at] & 3 : 3;
    entry.autoConnect = at + 1 < size && record[at + 1] ? 1 : 0;
    at += 2;
  }
  entry.text = Cut(TakeText(record, at), TextMax(which));
  entry.name = Cut(TakeText(record, at), PhoneNameMax);
  return true;
}

std::vector<TPhoneEntry> ReadPhoneList(TPropList* list, int which) {
  std::vector<TPhoneEntry> entries;
  unsigned least, most;
  PhoneRecordRange(which, least, most);
  for (unsigned index = 0; index < PhoneListMax; ++index) {
    unsigned size = PhoneRecordSize(list, which, index);
    if (size == 0) break;
    // Records from a user's file: the size is asked first, and one
    // outside the list's range is not read at all.
    if (size != 1 && (size < least || size > most)) continue;
    std::string record(size, '\0');
    if (GetPhoneRecord(list, which, index, &record[0], size) != size) continue;
    TPhoneEntry entry;
    if (DecodePhoneEntry(which, record, entry)) entries.push_back(entry);
  }
  return entries;
}

int WritePhoneList(TPropList* list, int which, const std::vector<TPhoneEntry>& entries) {
  if (!list || entries.size() > PhoneListMax) return 0;
  int ok = 1;
  unsigned index = 0;
  for (const TPhoneEntry& entry : entries) {
    std::string record = EncodePhoneEntry(which, entry);
    ok &= SetPhoneRecord(list, which, index++, record.data(), (unsigned)record.size()) ? 1 : 0;
  }
  // ReadPhoneList stops only at an empty index, so leftovers of a longer list would come back:
  // when 5 entries shrink to 3, indexes 3 and 4 are emptied here.
  for (; index < PhoneListMax; ++index)
    if (PhoneRecordSize(list, which, index)) ok &= SetPhoneRecord(list, which, index, nullptr, 0) ? 1 : 0;
  return ok;
}

std::string PhoneDialString(TPropList* list, const char* number) {
  return GetPhoneAreaCode(list) + (number ? number : "");
}

// strchr also finds the terminating zero, so without the first test '\0' would count as a number
// character.
bool IsPhoneNumberChar(char c) { return c && strchr("0123456789*#,-+Rr", c) != nullptr; }
