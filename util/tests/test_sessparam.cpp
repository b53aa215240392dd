// Session parameter lists: reading the marker format, writing the stored
// form and SET entries within their buffers, and the negotiation trace.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "sessparam.h"

namespace {

std::string L(std::initializer_list<std::pair<int, const char*>> items) {
  std::string s;
  for (auto& item : items) {
    s.push_back((char)item.first);
    s += item.second;
  }
  return s;
}

TSessionParamList Parse(const std::string& data, int start = 0) {
  TSessionParamList list;
  EXPECT_EQ(1, ParseSessionParams(list, reinterpret_cast<const BYTE*>(data.data()), (int)data.size(), start));
  return list;
}

}  // namespace

TEST(SessionParams, ParseMarkers) {
  TSessionParamList list = Parse("\xff\xfa\x64\x03" +
                                 L({{0, "MODE"}, {1, "a"}, {1, "b"}, {2, "ENUM"}, {3, "X"}, {3, "Y Z"}, {6, "X"},
                                    {7, ""}, {8, ""}, {0, "N1"}, {2, "INT"}, {4, "5"}, {5, "50"}, {2, "BOGUS"},
                                    {0, ""}, {1, "lost"}, {9, "skipped"}, {0, "last"}, {1, "v"}}) +
                                 "\xff\xf0" + L({{0, "AFTER"}}),
                                 4);
  ASSERT_EQ(3u, list.size());
  EXPECT_STREQ("MODE", list[0].name.c_str());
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
  TSessionParamList list = Parse(L({{0, "AB-CD"}, {1, "v"}}));
  ASSERT_EQ(1u, list.size());
  EXPECT_STREQ("AB", list[0].name.c_str());
  EXPECT_STREQ("v", list[0].value.c_str());  // "-CD" was skipped as an unknown marker's run
}

TEST(SessionParams, FormatWritesTheStoredFormAndReadsBack) {
  std::string in = L({{0, "E"}, {1, "v"}, {2, "ENUM"}, {3, "A"}, {3, "B"}, {6, "A"}, {8, ""}, {0, "I"},
                      {2, "INT"}, {4, "1"}, {5, "9"}, {6, ""}, {7, ""}});
  TSessionParamList list = Parse(in);
  BYTE buffer[256];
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
  EXPECT_EQ(-1, FormatSessionParams(small, 10, 0, list));
  EXPECT_EQ(0xEE, small[10]);
  EXPECT_EQ(0xEE, small[11]);
}

TEST(SessionParams, PutEntriesWithinTheBuffer) {
  BYTE buffer[16];
  memset(buffer, 0xEE, sizeof buffer);
  int position = PutSessionParam(buffer, 14, 0, "AB", "cd");
  EXPECT_EQ(6, position);
  EXPECT_EQ(L({{0, "AB"}, {1, "cd"}}) + std::string(1, '\0'), std::string(reinterpret_cast<char*>(buffer), 7));
  position = PutSessionParam(buffer, 14, position, "E", "f");
  EXPECT_EQ(10, position);
  EXPECT_EQ(-1, PutSessionParam(buffer, 14, position, "GHI", "j"));
  EXPECT_EQ(0xEE, buffer[14]);
  EXPECT_EQ(-1, PutSessionParam(buffer, 14, 10, "G", "h"));  // no room for the trailing 0
}

TEST(SessionParams, LookUpByExactName) {
  TSessionParamList list = Parse(L({{0, "Dev"}, {1, "x"}, {0, "DEV"}, {1, "y"}}));
  char out[4] = "zz";
  EXPECT_EQ(out, GetSessionParamValue(list, "DEV", out, sizeof out));
  EXPECT_STREQ("y", out);
  EXPECT_EQ(nullptr, GetSessionParamValue(list, "dev", out, sizeof out));
  EXPECT_STREQ("", out);
  orvel::sstring value("old");
  EXPECT_TRUE(FindSessionParam(list, "Dev", value));
  EXPECT_STREQ("x", value.c_str());
  EXPECT_FALSE(FindSessionParam(list, "none", value));
  EXPECT_EQ(0, value.length());
}

TEST(SessionParams, NegotiationTrace) {
  struct Row {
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
