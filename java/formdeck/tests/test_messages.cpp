// The framing of the form program's messages: big-endian integers, counted
// strings, and bodies that end before their fields.
#include <gtest/gtest.h>

#include <string>

#include "deckmessage.h"

using formdeck::FormDeckMessage;

namespace {

// The expected strings are given their lengths because each starts with a NUL byte, where a plain
// literal would end. The negative case shows two's complement: type 11 is 00 00 00 0b, and -3 is
// ff ff ff fd.
TEST(FormDeckMessage, OutgoingBytes) {
  struct {
    const char* name;
    FormDeckMessage message;
    std::string bytes;
  } cases[] = {
      {"a type alone", FormDeckMessage(2), std::string("\0\0\0\2", 4)},
      {"a negative integer", FormDeckMessage(11).Int(-3), std::string("\0\0\0\x0b\xff\xff\xff\xfd", 8)},
      {"a text without its NUL", FormDeckMessage(15).Text("ON"), std::string("\0\0\0\x0f\0\0\0\2ON", 10)},
      {"an empty text", FormDeckMessage(15).Text(""), std::string("\0\0\0\x0f\0\0\0\0", 8)},
      {"a large integer", FormDeckMessage(3).Int(0x01020304), std::string("\0\0\0\3\1\2\3\4", 8)},
  };
  for (auto& c : cases) EXPECT_EQ(c.bytes, c.message.Bytes()) << c.name;
}

// The limit is 1024 bytes: 4 for the type, 4 for the text's count and 1016 characters just fit,
// and one character more makes 1025.
TEST(FormDeckMessage, TheSizeLimitCountsTypeAndFields) {
  EXPECT_TRUE(FormDeckMessage(3).Text(std::string(1016, 'a')).Fits());
  EXPECT_FALSE(FormDeckMessage(3).Text(std::string(1017, 'a')).Fits());
}

TEST(FormDeckMessage, ReadingFields) {
  FormDeckMessage message = FormDeckMessage::Received(FormDeckMessage(8).Int(2).Text("MODE").Text("").Bytes());
  int scope = 0;
  // Both start as "x", so reading the empty text must really overwrite value.
  std::string name = "x", value = "x";
  EXPECT_EQ(8, message.Type());
  ASSERT_TRUE(message.ReadInt(scope));
  ASSERT_TRUE(message.ReadText(name));
  ASSERT_TRUE(message.ReadText(value));
  EXPECT_EQ(2, scope);
  EXPECT_EQ("MODE", name);
  EXPECT_EQ("", value);
  EXPECT_FALSE(message.ReadInt(scope)) << "past the end";
}

// A text is refused when its count is 9 with three bytes left, is -1, or is itself cut short. The
// literal with the count of 9 is split before abc because those letters are hex digits and would
// join the \x09 escape.
TEST(FormDeckMessage, BodiesThatEndEarly) {
  struct {
    const char* name;
    std::string body;
    int type;
  } cases[] = {
      {"no type", std::string("\0\0", 2), 0},
      {"a count past the body",
       std::string("\0\0\0\6\0\0\0\x09"
                   "abc",
                   11),
       6},
      {"a negative count", std::string("\0\0\0\6\xff\xff\xff\xff", 8), 6},
      {"half a count", std::string("\0\0\0\6\0\0", 6), 6},
  };
  for (auto& c : cases) {
    FormDeckMessage message = FormDeckMessage::Received(c.body);
    EXPECT_EQ(c.type, message.Type()) << c.name;
    std::string text;
    EXPECT_FALSE(message.ReadText(text)) << c.name;
  }
}

}  // namespace
