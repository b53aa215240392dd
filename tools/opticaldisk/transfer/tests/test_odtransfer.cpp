// The transfer helpers: description names and files, the "-" rule, the
// block layout of binary files, the last block's bytes and load modules.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "classes.h"
#include "odtransfer.h"
#include "pxtest_dir.h"

namespace {

// Pins down the results of the transfer helpers with fixed inputs: names, the description file,
// block layouts and load module decoding. Each test stands alone. The description test goes
// through a real file in a fresh folder, first checking the written text and then the values read
// back. The load module tests share one builder, which makes module text with a sum that is right
// or off by one and with a chosen line end.
TEST(Transfer, DescriptionNames) {
  struct {
    const char* copy;
    const char* description;
  } rows[] = {
      {"C:\\OUT\\PROG.BIN", "C:\\OUT\\PROG.RAVIX"},
      {"C:\\OUT\\DATA.XYZ", "C:\\OUT\\DATA.IOX"},
      {"C:\\OUT\\A.B.xy", "C:\\OUT\\A.IOX"},
      {"C:\\OUT\\NOEXT", "C:\\OUT\\NOEXT.RAVIX"},
      {"C:\\V.1\\F", "C:\\V.1\\F.RAVIX"},
  };
  for (auto& row : rows) EXPECT_EQ(row.description, OdDescriptionPath(row.copy)) << row.copy;
}

TEST(Transfer, DescriptionRoundTrip) {
  std::string folder = NewTestFolder("odtransfer");
  ASSERT_FALSE(folder.empty());
  OdTransferDescription d;
  d.fileName = "PROG.BIN";
  d.created = "2026-12-25";
  d.blockLength = 2048;
  d.blocks = 7;
  d.expansion = 2;
  d.sequential = true;
  d.attributes.recordLength = 256;
  d.attributes.blockingFactor = 8;
  d.attributes.owner = 5;
  d.attributes.protection = 3;
  d.attributes.type = 1;
  d.attributes.listHeader0 = 11;
  d.attributes.listHeader1 = 12;
  // Only the first raw byte is set, so the text must show it as lower case hex with zeros after
  // it.
  d.raw[0] = 0xAB;
  const std::string path = folder + "\\PROG.RAVIX";
  WriteOdDescription(path, d);
  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  char text[1024] = {};
  // One byte less than the buffer is read, so the zero fill always leaves a terminator for the
  // string.
  fread(text, 1, sizeof text - 1, f);
  fclose(f);
  // Position 0 means the file must begin with exactly these lines, in this order and with CR LF
  // ends.
  EXPECT_EQ(0u, std::string(text).find("FILE_NAME=PROG.BIN\r\nCREATION_DATE=2026-12-25\r\nBLOCK_LEN=2048\r\n"
                                       "FILE_SIZE=7\r\nEXPANSION_FACTOR=2\r\nSEQUENTIAL=TRUE\r\nRECORD_LENGTH=256\r\n"))
      << text;
  EXPECT_NE(std::string::npos, std::string(text).find("RAW_DATA=ab000000"));
  OdTransferDescription back;
  ASSERT_TRUE(ReadOdDescription(path, back));
  EXPECT_EQ("PROG.BIN", back.fileName);
  EXPECT_EQ(2048u, back.blockLength);
  EXPECT_EQ(7u, back.blocks);
  EXPECT_EQ(2u, back.expansion);
  EXPECT_TRUE(back.sequential);
  EXPECT_EQ(256u, back.attributes.recordLength);
  EXPECT_EQ(8u, back.attributes.blockingFactor);
  EXPECT_EQ(5u, back.attributes.owner);
  EXPECT_EQ(1, back.attributes.type);
  EXPECT_EQ(12u, back.attributes.listHeader1);
  // A missing file is an ordinary false, while a file that exists but holds a malformed number
  // raises EFOpenError.
  EXPECT_FALSE(ReadOdDescription(folder + "\\NONE.RAVIX", back));
  f = fopen(path.c_str(), "wb");
  fputs("BLOCK_LEN=2k\r\n", f);
  fclose(f);
  EXPECT_THROW(ReadOdDescription(path, back), EFOpenError);
}

TEST(Transfer, DashRule) {
  // The dash goes and the part before it is padded to seven characters: LO and five blanks, then
  // X1. Eight characters before the dash are neither padded nor cut.
  EXPECT_EQ("LO     X1", OdDashName("LO-X1"));
  EXPECT_EQ("ABCDEFGHX", OdDashName("ABCDEFGH-X"));
  // A dash in the source name overrides the destination name. A destination that ends in a dash,
  // or is empty or a wildcard, takes the source's name in upper case.
  struct {
    const char* source;
    const char* destination;
    const char* od;
  } rows[] = {
      {"C:\\IN\\LO-X1", "E:\\VOL\\OTHER", "E:\\VOL\\LO     X1"},
      {"C:\\IN\\prog.bin", "E:\\VOL\\LO-", "E:\\VOL\\LO     PROG.BIN"},
      {"C:\\IN\\prog.bin", "E:\\VOL\\LO-*", "E:\\VOL\\LO     PROG.BIN"},
      {"C:\\IN\\prog.bin", "E:\\VOL\\FC-TAB", "E:\\VOL\\FC     TAB"},
      {"C:\\IN\\prog.bin", "E:\\VOL\\", "E:\\VOL\\PROG.BIN"},
      {"C:\\IN\\prog.bin", "E:\\VOL\\*.*", "E:\\VOL\\PROG.BIN"},
      {"C:\\IN\\prog.bin", "E:\\VOL\\new.bin", "E:\\VOL\\NEW.BIN"},
  };
  for (auto& row : rows) EXPECT_EQ(row.od, OdIntoName(row.source, row.destination)) << row.source << " " << row.destination;
}

TEST(Transfer, BinLayouts) {
  // 16385 bytes need two blocks, and 2 x 8192 falls one short, so the length rises by 2048 to
  // 10240. For 40000, 3 x 12288 is too little and 3 x 14336 = 43008 fits.
  struct {
    uint32_t size, blockLength, blocks;
  } rows[] = {
      {1, 2048, 1}, {2048, 2048, 1}, {16384, 16384, 1}, {16385, 10240, 2}, {40000, 14336, 3},
  };
  for (auto& row : rows) {
    OdBinLayout l = BinBlockLayout(row.size);
    EXPECT_EQ(row.blockLength, l.blockLength) << row.size;
    EXPECT_EQ(row.blocks, l.blocks) << row.size;
  }
}

TEST(Transfer, LastBlockBytes) {
  OdFileAttributes a;
  a.recordLength = 128;
  a.blockingFactor = 4;
  // 128 free bytes are one record of 128, which leaves 512 - 128 = 384.
  a.listHeader1 = 128;  // one record free: three used
  EXPECT_EQ(384u, LastBlockBytes(a, 512));
  a.listHeader1 = 0;
  EXPECT_EQ(512u, LastBlockBytes(a, 512));
  a.listHeader1 = 512;
  EXPECT_EQ(512u, LastBlockBytes(a, 512)) << "k equal to the blocking factor";
  a.listHeader1 = 128;
  a.type = 1;
  EXPECT_EQ(512u, LastBlockBytes(a, 512)) << "only a file of type 0";
}

// A module of 64 bytes (length 64 at bytes 61 to 64) whose pairs sum to 0.
std::string Module(bool goodSum, const char* end = "\r\n") {
  std::vector<uint8_t> b(64, 0);
  b[63] = 64;
  b[0] = 0x12, b[1] = 0x34;
  uint16_t sum = 0;
  for (int i = 0; i < 64; i += 2) sum = (uint16_t)(sum + (b[i] << 8 | b[i + 1]));
  // Bytes 58 and 59 are still zero in the sum. The pairs give 0x1234 + 0x0040 = 0x1274, so the
  // balancing value is 0xED8C, or 0xED8D for a bad module.
  uint16_t fix = (uint16_t)(0 - sum + (goodSum ? 0 : 1));
  b[58] = (uint8_t)(fix >> 8), b[59] = (uint8_t)fix;
  std::string text = " PROGNAME  R1A " + std::string(end);
  char pair[3];
  for (int i = 0; i < 64; ++i) {
    snprintf(pair, sizeof pair, "%02X", b[i]);
    text += pair;
    if (i % 32 == 31) text += end;
  }
  return text;
}

TEST(Transfer, LoadModules) {
  OdElmModule m = DecodeElm(Module(true), "C:\\IN\\X.ELM");
  EXPECT_EQ("PROGNAME_R1A.BIN", m.name);
  ASSERT_EQ(64u, m.bytes.size());
  EXPECT_EQ(0x12, m.bytes[0]);
  // Bare line feeds decode too, and a source ending in .esm gives the name .ESM where .ELM gives
  // .BIN.
  EXPECT_EQ("PROGNAME_R1A.ESM", DecodeElm(Module(true, "\n"), "C:\\IN\\X.esm").name);
  try {
    DecodeElm(Module(false), "C:\\IN\\X.ELM");
    // Reached only when no exception came, which would otherwise pass unnoticed.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ("Checksum Error in C:\\IN\\X.ELM", e.what());
  }
  // An empty line ends the data before the length is reached.
  std::string cut = Module(true);
  // The header line takes 17 characters, so a search from 20 finds the end of the first data line.
  // The empty line then follows 32 of the 64 bytes.
  cut.insert(cut.find("\r\n", 20) + 2, "\r\n");
  try {
    DecodeElm(cut, "C:\\IN\\X.ELM");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_NE(std::string::npos, std::string(e.what()).find("Error in C:\\IN\\X.ELM")) << e.what();
  }
  EXPECT_THROW(DecodeElm(std::string(300, 'A'), "C:\\IN\\X.ELM"), Exception);
}

}  // namespace
