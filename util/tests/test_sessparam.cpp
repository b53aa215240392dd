// Session parameter lists: reading the marker format, writing the stored
// form and SET entries within their buffers, and the negotiation trace.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "sessparam.h"

namespace {

// Feeds hand-built byte runs to the parameter reader, the writers, the lookups and the two trace
// formatters, and compares the results with literal bytes or texts. This helper builds such runs:
// each pair becomes one marker byte followed by its text, with no terminator, so a text ends where
// the next marker begins. Parse turns the bytes into a list that most of the list tests start
// from. Writers are also given less room than the array has, so that bytes behind the limit can
// show an overrun. The last tests cover orvel::sstring, the string type that FindSessionParam
// fills.
std::string L(std::initializer_list<std::pair<int, const char*>> items) {
  std::string s;
  for (auto& item : items) {
    s.push_back((char)item.first);
    s += item.second;
  }
  return s;
}

// The length is passed separately because the bytes contain zeros. start skips what comes before
// the first marker. EXPECT is needed here, as ASSERT cannot be used in a function that returns a
// value.
TSessionParamList Parse(const std::string& data, int start = 0) {
  TSessionParamList list;
  EXPECT_EQ(1, ParseSessionParams(list, reinterpret_cast<const BYTE*>(data.data()), (int)data.size(), start));
  return list;
}

}  // namespace

TEST(SessionParams, ParseMarkers) {
  // Marker 0 opens a parameter with its name. 1 is a value, 2 the type, 3 an enum entry, 4 and 5
  // the limits, 6 the current value; 7 and 8 set mandatory and changeable by their mere presence.
  // Start 4 passes over the opening bytes, and 255 240 ends the list.
  TSessionParamList list = Parse("\xff\xfa\x64\x03" +
                                 L({{0, "MODE"}, {1, "a"}, {1, "b"}, {2, "ENUM"}, {3, "X"}, {3, "Y Z"}, {6, "X"},
                                    {7, ""}, {8, ""}, {0, "N1"}, {2, "INT"}, {4, "5"}, {5, "50"}, {2, "BOGUS"},
                                    {0, ""}, {1, "lost"}, {9, "skipped"}, {0, "last"}, {1, "v"}}) +
                                 "\xff\xf0" + L({{0, "AFTER"}}),
                                 4);
  // MODE, N1 and last. The empty name opens no parameter, and its value "lost" is dropped instead
  // of going to N1. Marker 9 is skipped with its text, and AFTER lies behind the end.
  ASSERT_EQ(3u, list.size());
  EXPECT_STREQ("MODE", list[0].name.c_str());
  // Repeated values are joined with semicolons, enum entries with colons.
  EXPECT_STREQ("a;b", list[0].value.c_str());
  EXPECT_EQ(SPT_ENUM, list[0].type);
  EXPECT_STREQ("X:Y Z", list[0].enumList.c_str());
  EXPECT_STREQ("X", list[0].current.c_str());
  EXPECT_EQ(1, list[0].mandatory);
  EXPECT_EQ(1, list[0].changeable);
  EXPECT_STREQ("N1", list[1].name.c_str());
  EXPECT_EQ(SPT_UNKNOWN, list[1].type);  // the later bad TYPE wins
  EXPECT_EQ(5, list[1].minimum);
  EXPECT_EQ(50, list[1].maximum);
  EXPECT_STREQ("last", list[2].name.c_str());
  EXPECT_STREQ("v", list[2].value.c_str());
}

TEST(SessionParams, NameStopsAtNonAlphanumeric) {
  // The skipped run ends at the next marker, so the value still goes to AB.
  TSessionParamList list = Parse(L({{0, "AB-CD"}, {1, "v"}}));
  ASSERT_EQ(1u, list.size());
  EXPECT_STREQ("AB", list[0].name.c_str());
  EXPECT_STREQ("v", list[0].value.c_str());  // "-CD" was skipped as an unknown marker's run
}

TEST(SessionParams, FormatWritesTheStoredFormAndReadsBack) {
  // The markers stand in the order the writer uses, with the one-byte mandatory marker last.
  // Cutting one byte off therefore gives exactly the expected output.
  std::string in = L({{0, "E"}, {1, "v"}, {2, "ENUM"}, {3, "A"}, {3, "B"}, {6, "A"}, {8, ""}, {0, "I"},
                      {2, "INT"}, {4, "1"}, {5, "9"}, {6, ""}, {7, ""}});
  TSessionParamList list = Parse(in);
  BYTE buffer[256];
  // Writing starts at position 2, and the result is the position after the last byte, not a count;
  // hence the end - 2 below.
  int end = FormatSessionParams(buffer, sizeof buffer, 2, list);
  ASSERT_GT(end, 2);
  // The mandatory flag is not written; everything else comes back.
  EXPECT_EQ(in.substr(0, in.size() - 1), std::string(reinterpret_cast<char*>(buffer) + 2, end - 2));
  TSessionParamList again = Parse(std::string(reinterpret_cast<char*>(buffer) + 2, end - 2));
  ASSERT_EQ(2u, again.size());
  EXPECT_STREQ("A:B", again[0].enumList.c_str());
  // Too small a buffer: refused, nothing past it written.
  BYTE small[12];
  memset(small, 0xEE, sizeof small);
  // Name, value and type of E take 2 + 2 + 5 = 9 bytes, and the first enum entry would need two
  // more than the single byte left. Bytes 10 and 11 lie outside the limit and must keep their
  // fill.
  EXPECT_EQ(-1, FormatSessionParams(small, 10, 0, list));
  EXPECT_EQ(0xEE, small[10]);
  EXPECT_EQ(0xEE, small[11]);
}

TEST(SessionParams, PutEntriesWithinTheBuffer) {
  BYTE buffer[16];
  memset(buffer, 0xEE, sizeof buffer);
  // 0 A B 1 c d fills six bytes, and a closing zero follows at index 6. The returned position does
  // not count that zero, so the next entry overwrites it.
  int position = PutSessionParam(buffer, 14, 0, "AB", "cd");
  EXPECT_EQ(6, position);
  EXPECT_EQ(L({{0, "AB"}, {1, "cd"}}) + std::string(1, '\0'), std::string(reinterpret_cast<char*>(buffer), 7));
  position = PutSessionParam(buffer, 14, position, "E", "f");
  EXPECT_EQ(10, position);
  // This entry takes 1 + 3 + 1 + 1 = 6 bytes, but only four are left from position 10 to the limit
  // of 14.
  EXPECT_EQ(-1, PutSessionParam(buffer, 14, position, "GHI", "j"));
  EXPECT_EQ(0xEE, buffer[14]);
  EXPECT_EQ(-1, PutSessionParam(buffer, 14, 10, "G", "h"));  // no room for the trailing 0
}

TEST(SessionParams, LookUpByExactName) {
  // Two names that differ only in case, so a lookup that ignored case would find the wrong one
  // first.
  TSessionParamList list = Parse(L({{0, "Dev"}, {1, "x"}, {0, "DEV"}, {1, "y"}}));
  char out[4] = "zz";
  EXPECT_EQ(out, GetSessionParamValue(list, "DEV", out, sizeof out));
  EXPECT_STREQ("y", out);
  // A failed lookup returns null and also empties the buffer, so the "y" from the call before does
  // not linger.
  EXPECT_EQ(nullptr, GetSessionParamValue(list, "dev", out, sizeof out));
  EXPECT_STREQ("", out);
  orvel::sstring value("old");
  EXPECT_TRUE(FindSessionParam(list, "Dev", value));
  EXPECT_STREQ("x", value.c_str());
  EXPECT_FALSE(FindSessionParam(list, "none", value));
  // The caller's string is emptied as well when the name is not found.
  EXPECT_EQ(0, value.length());
}

TEST(SessionParams, NegotiationTrace) {
  struct Row {
    // A zero byte has to be added as a string of its own, because a plain literal would end there.
    // In the MMLSETUP row the first zero is the SET command and the second the marker of a name:
    // the position decides the meaning.
    std::string bytes;
    const char* text;
  } rows[] = {
      {"\xff\xfd\x18", "IAC DO TERMINAL_TYPE"},
      {"\xff\xfb\x27", "IAC WILL 39"},
      {"\xff\xfc\x66", "IAC WONT ALARMCHANNEL"},
      {"\xff\xfa\x64" + std::string(1, '\0') + L({{0, "OUTPUTDEV"}, {1, "P 1"}}) + "\xff\xf0",
       "IAC SB MMLSETUP SET PARAM OUTPUTDEV VALUE P 1 IAC SE"},
      {"\xff\xfa\x66\x05\xff\xf0", "IAC SB ALARMCHANNEL HEARTBEAT IAC SE"},
      {"\xff\xfa\x18\x01\xff\xf0", "IAC SB TERMINAL_TYPE 1 IAC SE"},
      {"\xff\xfa\x18" + std::string(1, '\0') + "vt100\xff\xf0", "IAC SB TERMINAL_TYPE 0 vt100 IAC SE"},
      {"\xff\xfa\x65" "ID7\xff\xf0", "IAC SB COMMANDID ID7 IAC SE"},
      {"\xff", "IAC"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.text, FormatNegotiationTrace(reinterpret_cast<const BYTE*>(row.bytes.data()), (int)row.bytes.size()));
}

// ------------------------------------------------------------ token trace

TEST(SessionParams, TelnetTraceTokens) {
  struct Row {
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x01"
    // and "7" joined would be read as one escape. In this format each token ends with a blank,
    // sub-negotiation texts are quoted, and control bytes inside them appear as hex in brackets.
    std::string bytes;
    const char* text;
  } rows[] = {
      {"\xff\xfd\x65", "IAC DO COMMANDID "},
      {"\xff\xfb\x96", "IAC WILL 96 "},
      {"\xff\xfb\x27", "IAC WILL 39 "},
      {"\xff\xf1", "IAC F1 "},
      {"ab", "61 62 "},
      {"\xff\xfa\x65" "ID\x01" "7\xff\xf0", "IAC SB COMMANDID \"ID[01]7\" IAC SE "},
      {"\xff\xfa\x65" "A\x0b\xff\xf0", "IAC SB COMMANDID \"A[0B]\" IAC SE "},
      {"\xff\xfa\x66\x05\xff\xf0", "IAC SB ALARMCHANNEL HEARTBEAT IAC SE "},
      {"\xff\xfa\x64\x0c\xff\xf0", "IAC SB MMLSETUP 0C IAC SE "},
      {"\xff\xfa\x18\x01\xff\xf0", "IAC SB TERMINAL_TYPE 01 IAC SE "},
      // Cut off inside the sub-negotiation: the text simply ends.
      {"\xff\xfa\x64\x03" + L({{0, "AB"}}), "IAC SB MMLSETUP SUPPORTED  PARAM \"AB\" "},
      {"\xff\xfa", "IAC SB "},
  };
  for (const Row& row : rows)
    EXPECT_EQ(row.text, FormatTelnetTrace(reinterpret_cast<const BYTE*>(row.bytes.data()), (int)row.bytes.size()))
        << "row " << &row - rows;
}

TEST(SessionParams, SupportedRendersAndParses) {
  std::string body = L({{0, "DEV"}, {2, "INT"}, {4, "1"}, {5, "9"}});
  std::string bytes = "\xff\xfa\x64\x03" + body + "\xff\xf0";
  std::string text = FormatTelnetTrace(reinterpret_cast<const BYTE*>(bytes.data()), (int)bytes.size());
  // The double blanks are expected: one closes the token before, the other belongs to the marker
  // word.
  EXPECT_EQ("IAC SB MMLSETUP SUPPORTED  PARAM \"DEV\"  TYPE \"INT\"  MIN \"1\"  MAX \"9\" IAC SE ", text);
  SessionParamList list;
  EXPECT_EQ(1, ParseSupportedParams(list, reinterpret_cast<const BYTE*>(bytes.data()), (int)bytes.size(), 4));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(SPT_INT, list[0].type);
  EXPECT_EQ(1, list[0].minimum);
  EXPECT_EQ(9, list[0].maximum);
  // A closing 255 that never comes: the length bounds the read.
  std::string cut = "\xff\xfa\x64\x03" + L({{0, "DEV"}, {1, "abc"}});
  // The bytes are 4 + 4 + 4 = 12 long, and two fewer are announced, so the value ends after "a".
  // The list is reused and still has one entry, so parsing replaces the old content.
  EXPECT_EQ(1, ParseSupportedParams(list, reinterpret_cast<const BYTE*>(cut.data()), (int)cut.size() - 2, 4));
  ASSERT_EQ(1u, list.size());
  EXPECT_STREQ("a", list[0].value.c_str());
  // Type names are read without regard to case.
  EXPECT_EQ(SPT_BOOL, Parse(L({{0, "B"}, {2, "bool"}}))[0].type);
}

TEST(SessionParams, TraceIntoABufferStopsAtItsSize) {
  const BYTE bytes[] = {255, 253, 1};
  char buffer[8];
  memset(buffer, 'x', sizeof buffer);
  // The size of 6 includes the NUL: five characters are kept and counted, and byte 6 stays
  // untouched.
  EXPECT_EQ(5, FormatTelnetTraceToBuffer(bytes, 3, buffer, 6));
  EXPECT_STREQ("IAC D", buffer);
  EXPECT_EQ('x', buffer[6]);
}

TEST(SessionParams, EncodeEnumRoundTripLosesMandatory) {
  SessionParamList list;
  SessionParam p("MODE");
  p.type = SPT_ENUM;
  p.enumList = "A:B:C";
  p.mandatory = 1;
  p.changeable = 1;
  list.PushBack(p);
  BYTE buffer[64];
  // Writing starts at index 3 and the result points behind the last byte written. The first three
  // bytes are never filled, so reading back must start at 3 too.
  BYTE* end = EncodeSessionParams(3, buffer, sizeof buffer, list);
  ASSERT_NE(nullptr, end);
  SessionParamList back;
  ParseSupportedParams(back, buffer, (int)(end - buffer), 3);
  ASSERT_EQ(1u, back.size());
  EXPECT_STREQ("A:B:C", back[0].enumList.c_str());
  EXPECT_EQ(0, back[0].mandatory);
  EXPECT_EQ(1, back[0].changeable);
  // From index 3 only five bytes are left, which the marker and "MODE" use up. The result is null
  // instead of a partial list.
  EXPECT_EQ(nullptr, EncodeSessionParams(3, buffer, 8, list));
}

TEST(SessionParams, FindWithoutCaseAndSetType) {
  SessionParamList list = Parse(L({{0, "Dev"}, {1, "x"}, {0, "CPNAME"}, {1, "y"}}));
  EXPECT_EQ(0, list.Find(0, 2, "DEV"));
  EXPECT_EQ(1, list.Find(0, 2, "cpname"));
  // The second argument bounds the search: CPNAME is at index 1, outside a range of one. A bound
  // beyond the end of the list is accepted, as the next line shows.
  EXPECT_EQ(-1, list.Find(0, 1, "cpname"));
  EXPECT_EQ(-1, list.Find(0, 9, "none"));
  // With 1 as the third argument the call returns 0 and the value "y" stays. With 0 it returns 1,
  // sets the type and empties the value.
  EXPECT_EQ(0, SetSessionParamType(list, "CPNAME", 1, "INT"));
  EXPECT_STREQ("y", list[1].value.c_str());
  EXPECT_EQ(1, SetSessionParamType(list, "missing", 0, "INT"));
  EXPECT_EQ(1, SetSessionParamType(list, "cpname", 0, "Enum"));
  EXPECT_STREQ("", list[1].value.c_str());
  EXPECT_EQ(SPT_ENUM, list[1].type);
  // An unknown type name is not refused; the type becomes SPT_UNKNOWN.
  EXPECT_EQ(1, SetSessionParamType(list, "Dev", 0, "what"));
  EXPECT_EQ(SPT_UNKNOWN, list[0].type);
}

// ------------------------------------------------------------ sstring

TEST(SimpleString, ConstructionAndReading) {
  // A null pointer gives an empty string whose Text() is still not null, so callers may pass it on
  // without a check.
  orvel::sstring fromNull((const char*)nullptr);
  EXPECT_EQ(0, fromNull.Length());
  ASSERT_NE(nullptr, fromNull.Text());
  EXPECT_STREQ("", fromNull.Text());
  EXPECT_TRUE(fromNull.IsEmpty());
  orvel::sstring c('q');
  EXPECT_STREQ("q", c.Text());
  orvel::sstring text("abc");
  EXPECT_EQ(text.Text() + 3, text.End());
  orvel::sstring copy(text);
  // Different addresses show that a copy has a block of its own, so changing one string cannot
  // change the other.
  EXPECT_NE(copy.Text(), text.Text());
  copy = copy;  // self-assignment keeps the text
  EXPECT_STREQ("abc", copy.Text());
}

TEST(SimpleString, Edits) {
  orvel::sstring s("a:b");
  s.Replace(':', '\x03');
  EXPECT_EQ(std::string("a\x03" "b"), s.Text());
  orvel::sstring out("old");
  // The arguments are target, count, then start from zero, and the result is the number of
  // characters taken. Starting at the end gives 0 and empties the target; a count too large is
  // cut, so 9 from position 3 of "abcdef" gives "def".
  EXPECT_EQ(0, orvel::sstring("abc").Substring(out, 2, 3));
  EXPECT_STREQ("", out.Text());
  EXPECT_EQ(2, orvel::sstring("abcdef").Substring(out, 2, 1));
  EXPECT_STREQ("bc", out.Text());
  EXPECT_EQ(3, orvel::sstring("abcdef").Substring(out, 9, 3));
  EXPECT_STREQ("def", out.Text());
  orvel::sstring e("abcdef");
  // Here the start comes first and the count second, the reverse of Substring. A count past the
  // end is cut, and a start past the end changes nothing.
  e.Erase(4, 10);
  EXPECT_STREQ("abcd", e.Text());
  e.Erase(1, 2);
  EXPECT_STREQ("ad", e.Text());
  e.Erase(5, 1);
  EXPECT_STREQ("ad", e.Text());
  e.Append(orvel::sstring("xyz"), 2);
  e.AppendChar('!');
  EXPECT_STREQ("adxy!", e.Text());
  e.Assign(orvel::sstring("12345"), 3);
  EXPECT_STREQ("123", e.Text());
  // The source lies in the block being replaced, so the text must be taken over before that block
  // is freed or overwritten.
  e.Set(e.Text() + 1);  // a value inside the own block
  EXPECT_STREQ("23", e.Text());
  e.ClearInPlace();
  EXPECT_TRUE(e.IsEmpty());
}

TEST(SimpleString, Comparison) {
  using orvel::sstring;
  EXPECT_TRUE(sstring("abc") < sstring("abd"));
  EXPECT_TRUE(sstring("abc") > sstring("ab"));
  EXPECT_FALSE(sstring("ABC") == sstring("abc"));
  EXPECT_TRUE(sstring("ABC").EqualsNoCase(sstring("abc")));
  // 0xe9 is 233 as an unsigned byte but -23 as a signed char, which would sort before "a" (97).
  EXPECT_TRUE(sstring("\xe9") > sstring("a"));  // bytes compare unsigned
}
