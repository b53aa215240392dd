// The phone book's lists in a property list: where a list ends, the
// records it skips, what writing leaves behind, the records' layout and
// the dial string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "phonelists.h"
#include "pxprop.h"

namespace {

// Stores the raw bytes without EncodePhoneEntry, so a test can plant records that the encoder
// would not write. The size is passed along because records hold zero bytes.
void Put(TPropList& list, int which, unsigned index, const std::string& record) {
  ASSERT_TRUE(SetPhoneRecord(&list, which, index, record.data(), (unsigned)record.size()));
}

// Builds the layout of a number record by hand: a zero byte, the number, a zero, the name and two
// more zeros. Number("12", "n") is 1 + 2 + 1 + 1 + 2 = 7 bytes.
std::string Number(const char* number, const char* name) {
  return std::string(1, '\0') + number + '\0' + name + '\0' + '\0';
}

// A record every list takes.
std::string Valid(int which) {
  // The explicit length 9 is needed: built from the bare literal, the string would end at its
  // first zero and be empty.
  if (which == PhoneCommands) return std::string("\0\3\0" "A;\0n\0\0", 9);
  return Number("12", "n");
}

std::vector<std::string> Texts(const std::vector<TPhoneEntry>& entries) {
  std::vector<std::string> texts;
  for (const TPhoneEntry& e : entries) texts.push_back(e.separator ? "--" : e.text + "=" + e.name);
  return texts;
}

TEST(PhoneLists, AnAbsentIndexEndsTheList) {
  TPropList book("PHB", 0x720);
  // Index 5 is left out on purpose. The record at 6 is stored, but reading stops at the gap and
  // gives five entries.
  for (unsigned i : {0u, 1u, 2u, 3u, 4u, 6u}) Put(book, PhoneNumbers, i, Number(std::to_string(i).c_str(), "n"));
  EXPECT_EQ((std::vector<std::string>{"0=n", "1=n", "2=n", "3=n", "4=n"}), Texts(ReadPhoneList(&book, PhoneNumbers)));
  // An emptied record ends it too.
  Put(book, PhoneNumbers, 2, "");
  EXPECT_EQ(2u, ReadPhoneList(&book, PhoneNumbers).size());
}

TEST(PhoneLists, RecordsOutsideTheRangesAreSkipped) {
  struct Case {
    int which;
    std::string record;
    bool taken;
  } cases[] = {
      {PhoneNumbers, std::string(2, '\0'), false},
      {PhoneNumbers, std::string(90, 'x').insert(0, 1, '\0'), false},
      {PhoneNumbers, std::string(87, '\0'), true},
      {PhoneNumbers, std::string(88, '\0'), false},
      {PhoneNumbers, std::string(1, '\1'), true},
      {PhoneNumbers, std::string("\2" "12\0n\0", 6), false},
      {PhoneMacrosA, std::string(3, '\0'), false},
      {PhoneMacrosA, std::string(324, '\0'), true},
      {PhoneMacrosB, std::string(325, '\0'), false},
      {PhoneCommands, std::string(5, '\0'), false},
      {PhoneCommands, std::string(326, '\0'), true},
      {PhoneCommands, std::string(327, '\0'), false},
  };
  // The record under test lies between two valid ones. Three entries mean that it was taken and
  // two that it was skipped; if it ended the list as an empty record does, only one would come
  // back.
  for (const Case& c : cases) {
    TPropList book("PHB", 0x720);
    Put(book, c.which, 0, Valid(c.which));
    Put(book, c.which, 1, c.record);
    Put(book, c.which, 2, Valid(c.which));
    size_t expected = c.taken ? 3 : 2;
    EXPECT_EQ(expected, ReadPhoneList(&book, c.which).size()) << c.which << " size " << c.record.size();
  }
}

TEST(PhoneLists, DeletingTheLastTwoOfFiveEmptiesTheirIndexes) {
  TPropList book("PHB", 0x720);
  std::vector<TPhoneEntry> entries(5);
  for (int i = 0; i < 5; ++i) entries[i].text = "M" + std::to_string(i) + ".qvm";
  entries[2].separator = 1;
  ASSERT_EQ(1, WritePhoneList(&book, PhoneMacrosB, entries));
  EXPECT_EQ((std::vector<std::string>{"M0.qvm=", "M1.qvm=", "--", "M3.qvm=", "M4.qvm="}),
            Texts(ReadPhoneList(&book, PhoneMacrosB)));
  // Three entries remain, so the second write has to clear indexes 3 and 4, which the first one
  // filled. The separator is now last and still takes its one byte at index 2.
  entries.resize(3);
  ASSERT_EQ(1, WritePhoneList(&book, PhoneMacrosB, entries));
  EXPECT_EQ(1u, PhoneRecordSize(&book, PhoneMacrosB, 2));
  for (unsigned i : {3u, 4u}) {
    EXPECT_EQ(0u, PhoneRecordSize(&book, PhoneMacrosB, i)) << i;
    char probe;
    EXPECT_EQ(0u, book.Get(&GUID_QV_PHONE_MACROS_B, i, &probe, 1)) << "kept as an empty record";
  }
  EXPECT_EQ(3u, ReadPhoneList(&book, PhoneMacrosB).size());
  EXPECT_EQ(0u, ReadPhoneList(&book, PhoneMacrosA).size()) << "the other macro list";
  EXPECT_EQ(0, WritePhoneList(&book, PhoneNumbers, std::vector<TPhoneEntry>(1001)));
}

TEST(PhoneLists, EntriesKeepTheirLayout) {
  TPhoneEntry command;
  command.text = "DISP ALARMS;";
  command.kind = 7;
  command.autoConnect = 1;
  std::string record = EncodePhoneEntry(PhoneCommands, command);
  // The command layout is a zero byte, the kind, the auto-connect byte, the text, a zero, the name
  // and two zeros: 3 + 12 + 3 = 18 bytes here. Kind 7 is stored as 3, so it does not survive the
  // round trip.
  EXPECT_EQ(std::string("\0\3\1" "DISP ALARMS;\0\0\0", 18), record);
  TPhoneEntry back;
  ASSERT_TRUE(DecodePhoneEntry(PhoneCommands, record, back));
  EXPECT_EQ("DISP ALARMS;", back.text);
  EXPECT_EQ("", back.name);
  EXPECT_EQ(3, back.kind);
  EXPECT_EQ(1, back.autoConnect);

  TPhoneEntry number;
  number.text = std::string(30, '5');
  number.name = std::string(80, 'n');
  record = EncodePhoneEntry(PhoneNumbers, number);
  EXPECT_EQ(1u + 19 + 1 + 63 + 1 + 1, record.size()) << "the fields are cut to their sizes";
  ASSERT_TRUE(DecodePhoneEntry(PhoneNumbers, record, back));
  EXPECT_EQ(std::string(19, '5'), back.text);
  EXPECT_EQ(std::string(63, 'n'), back.name);
  // A record without its zeros is read no further than its end.
  ASSERT_TRUE(DecodePhoneEntry(PhoneNumbers, std::string("\0" "123", 4), back));
  // The same entry held nineteen fives before, so decoding must replace the old text and not add
  // to it.
  EXPECT_EQ("123", back.text);
  EXPECT_EQ(std::string(1, '\1'), EncodePhoneEntry(PhoneMacrosA, TPhoneEntry{1}));
}

TEST(PhoneLists, TheDialStringStartsWithTheAreaCode) {
  TPropList book("PHB", 0x720);
  EXPECT_EQ("1234", PhoneDialString(&book, "1234"));
  SavePhoneAreaCode(&book, "08");
  EXPECT_EQ("081234", PhoneDialString(&book, "1234"));
  for (char c : std::string("0123456789*#,-+Rr")) EXPECT_TRUE(IsPhoneNumberChar(c)) << c;
  // The length 6 takes in the closing zero byte. It is tested because a lookup with strchr would
  // find the terminator and accept it.
  for (char c : std::string("aZ .;\0", 6)) EXPECT_FALSE(IsPhoneNumberChar(c)) << (int)c;
}

}  // namespace
