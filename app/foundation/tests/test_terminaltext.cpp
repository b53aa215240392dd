// Character maps of the terminal and the number texts of the converter.
#include <gtest/gtest.h>

#include "charmap.h"
#include "numconv.h"

// The first two maps must hand back each byte unchanged, while the line-drawing map answers '*'
// for 0x60 to 0x7E and is otherwise the same. The four checks after the loop pin both ends of that
// range, so moving a limit by one shows up by name.
TEST(CharMaps, EveryByteRoundTripsExceptLineDrawing) {
  TCharMap_US us;
  TCharMap_UK uk;
  TCharMap_Line line;
  const TCharMap* maps[] = {&us, &uk, &line};
  for (int byte = 0; byte < 256; ++byte) {
    for (int m = 0; m < 3; ++m) {
      bool drawn = m == 2 && byte >= 0x60 && byte <= 0x7E;
      // Lookup returns a signed character: 0xE5 comes back as -27, and the mask turns it into 229
      // again before the comparison.
      EXPECT_EQ(drawn ? '*' : byte, maps[m]->Lookup(byte) & 0xFF) << "map " << m << " byte " << byte;
    }
  }
  EXPECT_EQ('*', line.Lookup(0x60));
  EXPECT_EQ('*', line.Lookup(0x7E));
  EXPECT_EQ(0x5F, line.Lookup(0x5F));
  EXPECT_EQ(0x7F, line.Lookup(0x7F));
  EXPECT_EQ((int)(signed char)0xE5, us.Lookup(0xE5)) << "kept as an 8-bit character";
  EXPECT_EQ(us.Lookup(0x141), us.Lookup(0x41)) << "only the low 8 bits choose";
}

TEST(NumberTexts, HexadecimalTexts) {
  struct {
    const char* text;
    // With strict set a text needs its prefix: "FF" is refused then, but reads as 255 without it.
    bool strict;
    bool ok;
    DWORD value;
  } cases[] = {
      {"H'00FF", true, true, 255},      {"h'1a2b", true, true, 0x1A2B},     {"0x10", true, true, 16},
      {"0XfFfFfFfF", true, true, 0xFFFFFFFF}, {"h'123456789", true, true, 0x12345678},  // the ninth digit is not read
      {"FF", true, false, 0},           {"FF", false, true, 255},           {"h'", false, false, 0},  // a bare prefix is no prefix: refused, 0
      {"h'", true, false, 0},           {"h'12G4", false, false, 0},        {"", false, true, 0},
      {"12 ", false, false, 0},         {"x'12", false, false, 0},
  };
  for (auto& c : cases) {
    // No case expects 99, so a refused text must really have stored 0.
    DWORD value = 99;
    EXPECT_EQ(c.ok, HexTextToValue(c.text, c.strict, value)) << c.text << " strict " << c.strict;
    EXPECT_EQ(c.value, value) << c.text;
  }
}

// Binary is shown in groups of four digits, as many as the value needs but at least one: 0x1F
// gives two groups, 0x10000 five. Hex has four digits up to 0xFFFF and eight above.
TEST(NumberTexts, BinaryAndHexShown) {
  struct {
    DWORD value;
    const char* binary;
    const char* hex;
  } cases[] = {{0, "0000", "h'0000"},
               {5, "0101", "h'0005"},
               {0x1F, "0001 1111", "h'001F"},
               {0xFFFF, "1111 1111 1111 1111", "h'FFFF"},
               {0x10000, "0001 0000 0000 0000 0000", "h'00010000"},
               {0x80000001, "1000 0000 0000 0000 0000 0000 0000 0001", "h'80000001"}};
  for (auto& c : cases) {
    EXPECT_EQ(c.binary, ValueToBinaryText(c.value)) << c.value;
    EXPECT_EQ(c.hex, ValueToHexText(c.value)) << c.value;
    DWORD back = 1;
    EXPECT_TRUE(BinaryTextToValue(c.binary, back));
    EXPECT_EQ(c.value, back);
    EXPECT_TRUE(HexTextToValue(c.hex, true, back));
    EXPECT_EQ(c.value, back);
  }
  DWORD value = 7;
  EXPECT_FALSE(BinaryTextToValue("0102", value));
  EXPECT_EQ(0u, value);
}

TEST(NumberTexts, Characters) {
  // The highest byte comes first. Zero bytes in front are dropped and later ones become blanks:
  // 0x00410000 loses its first byte, then gives "A" and two blanks.
  struct {
    DWORD value;
    const char* text;
  } cases[] = {{0x41, "A"}, {0x41424344, "ABCD"}, {0x20410042, " A B"}, {0x00410000, "A  "}, {0, ""}};
  for (auto& c : cases) EXPECT_EQ(c.text, ValueToChars(c.value)) << std::hex << c.value;
  EXPECT_EQ(0x41424344u, CharsToValue("ABCDE")) << "at most four characters";
  EXPECT_EQ(0x5Au, CharsToValue("Z"));
  EXPECT_EQ(0u, CharsToValue(""));
}

TEST(NumberTexts, WordsAtTheCaretAndTheirReplacement) {
  struct {
    const char* word;
    // 1 stands for decimal, 2 for hex and 0 for no number. The replacement is the other notation:
    // 300 is 0x12C, so it becomes H'012C.
    int format;
    DWORD value;
    const char* replaced;
  } cases[] = {
      {"H'00FF", 2, 255, "255"},          {"300", 1, 300, "H'012C"},       {"70000", 1, 70000, "H'00011170"},
      {"-1", 1, 0xFFFFFFFF, "H'FFFFFFFF"}, {"0x10", 2, 16, "16"},           {"A", 0, 0, ""},
      {"12345678901234", 0, 0, ""},  // 14 characters are taken as characters
      {"", 0, 0, ""},
  };
  for (auto& c : cases) {
    DWORD value = 7;
    EXPECT_EQ(c.format, NumberFormatOfWord(c.word, value)) << c.word;
    EXPECT_EQ(c.value, value) << c.word;
    EXPECT_EQ(c.replaced, ConvertedNumberText(value, c.format)) << c.word;
  }
}
