// Files between an OD volume on an image and PC folders: a copy out with
// its description and back in with the same attributes, the last block
// cut by the attribute record, the "-" rule, a cancel that leaves no file,
// and load modules.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "classes.h"
#include "diskcopy.h"
#include "oddrives.h"
#include "odmglue.h"
#include "odtransfer.h"
#include "pxtest_dir.h"
#include "pxtest_odimage.h"
#include "scsifile.h"

namespace {

// Runs the copies against an OD volume held in an image, with a PC folder beside it, and checks
// the results by reading both sides back. Each test builds its own files through the OD calls or
// WriteAll, runs one or more copies, then compares bytes, layout and attributes, or checks that
// nothing was left behind. Later steps in a test often use files made by earlier ones, so their
// order matters. ReadAll gives an empty vector for a missing file as well as for an empty one.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int c;
  while ((c = fgetc(f)) != EOF) bytes.push_back((uint8_t)c);
  fclose(f);
  return bytes;
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  // A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_TRUE(f);
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

class CopyFilesTest : public OdImageTest {
 protected:
  void SetUp() override {
    OdImageTest::SetUp();
    // Built from folder_, so the base class has to be set up first.
    pc_ = folder_ + "\\pc";
    CreateDirectoryA(pc_.c_str(), nullptr);
  }
  bool OdExists(const std::string& path) {
    OdFileHandle h = OdFileOpen(path);
    if (h == kNoOdFile) return false;
    // Closed at once, so that the check does not hold the file open for the deletes and copies
    // that follow.
    OdFileClose(h);
    return true;
  }
  std::string pc_;
};

TEST_F(CopyFilesTest, OutWithTheDescriptionAndBackWithTheSameAttributes) {
  uint8_t attributes[32];
  OdFileAttributes a;
  a.recordLength = 128;
  a.blockingFactor = 4;
  a.listHeader1 = 128;  // the last block holds three records
  a.protection = 3;
  OdEncodeAttributes(attributes, a);
  OdFileHandle f = OdFileCreate(d_ + "PROG.BIN", 3, 512, 128, attributes, true, 0);
  ASSERT_NE(kNoOdFile, f);
  std::vector<uint8_t> data(3 * 512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (uint8_t)(i * 7 + 1);
  ASSERT_EQ(3 * 512, OdFileWrite(f, data.data(), 1, 3));
  OdFileClose(f);

  // An older copy is replaced.
  WriteAll(pc_ + "\\PROG.BIN", std::vector<uint8_t>(10, 9));
  // Given only a folder, the copy takes the source's name and so lands on the older PROG.BIN.
  CopyOdToPc(d_ + "PROG.BIN", pc_, true, nullptr);
  EXPECT_TRUE(ReadAll(pc_ + "\\PROG.BIN") == data) << "the whole last block with the description";
  OdTransferDescription desc;
  ASSERT_TRUE(ReadOdDescription(pc_ + "\\PROG.RAVIX", desc));
  EXPECT_EQ(512u, desc.blockLength);
  EXPECT_EQ(3u, desc.blocks);
  EXPECT_TRUE(desc.sequential);
  EXPECT_EQ(128u, desc.attributes.listHeader1);

  // Without it, the last block is cut to its three records.
  CopyOdToPc(d_ + "PROG.BIN", pc_ + "\\CUT.BIN", false, nullptr);
  // Here the destination is a full name and not a folder. The list header of 128 marks one record
  // of 128 as unused, which leaves 3 * 128 = 384 bytes of the last block.
  EXPECT_EQ(2u * 512 + 384, ReadAll(pc_ + "\\CUT.BIN").size());

  // Back into the OD under another folder name: the description's attributes.
  OdFileHandle dir = OdFileCreate(d_ + "BACK\\", 0, 112, 112, nullptr, false, 0);
  ASSERT_NE(kNoOdFile, dir);
  OdFileClose(dir);
  // Convert is off, so the name is kept and the layout can come only from the default or the
  // description.
  CopyPcToOd(pc_ + "\\PROG.BIN", d_ + "BACK\\", false, true, nullptr);
  TOdGlueFileInfo info;
  ASSERT_EQ(kFmsOk, GetOdFileInfo(d_ + "BACK\\PROG.BIN", info));
  EXPECT_EQ(512u, info.blockLength);
  // Shows that the description was used: the default record length would be 512.
  EXPECT_EQ(128u, info.recordLength);
  EXPECT_EQ(1, info.sequential);
  OdFileHandle back = OdFileOpen(d_ + "BACK\\PROG.BIN");
  ASSERT_NE(kNoOdFile, back);
  // The list header went out as a decoded field and came back through OdEncodeAttributes, not
  // through the raw bytes.
  EXPECT_EQ(128u, OdDecodeAttributes(back->file->record.attributes).listHeader1);
  uint8_t* buffer = nullptr;
  ASSERT_EQ(3 * 512, OdFileRead(back, buffer, 1, 3));
  EXPECT_EQ(0, memcmp(buffer, data.data(), data.size()));
  free(buffer);
  OdFileClose(back);
}

TEST_F(CopyFilesTest, ADataXyzCopyGetsAnIoxDescription) {
  OdFileHandle f = OdFileCreate(d_ + "DATA.XYZ", 1, 512, 512, nullptr, false, 1);
  ASSERT_NE(kNoOdFile, f);
  std::vector<uint8_t> data(512, 0x41);
  ASSERT_EQ(512, OdFileWrite(f, data.data(), 1, 1));
  OdFileClose(f);
  CopyOdToPc(d_ + "DATA.XYZ", pc_ + "\\", true, nullptr);
  EXPECT_EQ(512u, ReadAll(pc_ + "\\DATA.XYZ").size());
  // ".XYZ" holds ".X", which selects the ".IOX" name.
  EXPECT_FALSE(ReadAll(pc_ + "\\DATA.IOX").empty());
  // An empty OD file makes no PC file.
  OdFileClose(OdFileCreate(d_ + "EMPTY.DAT", 0, 512, 512, nullptr, false, 1));
  CopyOdToPc(d_ + "EMPTY.DAT", pc_, false, nullptr);
  // A size of zero returns before the temporary file is created, so no file appears at all.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((pc_ + "\\EMPTY.DAT").c_str()));
}

TEST_F(CopyFilesTest, DashNamesAndBinaryLayouts) {
  WriteAll(pc_ + "\\LO-X1", std::vector<uint8_t>(1000, 3));
  CopyPcToOd(pc_ + "\\LO-X1", d_, false, false, nullptr);
  // The "-" in the PC name is gone and "LO" is padded with five blanks to 7 characters.
  EXPECT_TRUE(OdExists(d_ + "LO     X1"));
  std::vector<uint8_t> bin(40000, 0);
  // Four bytes before the name, ten for the name with its blanks and three for the suffix: the 17
  // bytes that the conversion reads its name from.
  memcpy(bin.data(), "    MODNAME   R1A", 17);
  WriteAll(pc_ + "\\m.bin", bin);
  // The "X" in the destination is replaced by the name from the data; only its folder and ".BIN"
  // remain.
  CopyPcToOd(pc_ + "\\m.bin", d_ + "X.BIN", true, false, nullptr);
  TOdGlueFileInfo info;
  ASSERT_EQ(kFmsOk, GetOdFileInfo(d_ + "MODNAME_R1A.BIN", info));
  // Three blocks of 14336 hold 43008 bytes, enough for the 40000; two of the largest size, 16384,
  // would hold only 32768.
  EXPECT_EQ(14336u, info.blockLength);
  EXPECT_EQ(3u, info.blocks);
  EXPECT_EQ(1, info.sequential);
}

TEST_F(CopyFilesTest, ACancelledCopyIntoTheOdLeavesNoFile) {
  // 20000 is not a multiple of 2048, so the file goes in as 512-byte blocks and needs several
  // passes, which gives the cancel a place to strike.
  WriteAll(pc_ + "\\BIG.DAT", std::vector<uint8_t>(20000, 5));
  TCancelAfter cancel(3);
  try {
    CopyPcToOd(pc_ + "\\BIG.DAT", d_, false, false, &cancel);
    ADD_FAILURE() << "not cancelled";
  } catch (const Exception& e) {
    EXPECT_STREQ(" User abort: Copy ", e.what());
  }
  // The OD file is created before the first cancel check, so its absence shows that the cleanup
  // deleted it.
  EXPECT_FALSE(OdExists(d_ + "BIG.DAT"));
  // A copy to the PC that is cancelled keeps the old PC file as it was.
  OdFileHandle f = OdFileCreate(d_ + "OUT.DAT", 4, 2048, 2048, nullptr, false, 1);
  std::vector<uint8_t> data(4 * 2048, 6);
  ASSERT_EQ(4 * 2048, OdFileWrite(f, data.data(), 1, 4));
  OdFileClose(f);
  // Ten bytes can be told by size from the 8192 of a finished copy.
  WriteAll(pc_ + "\\OUT.DAT", std::vector<uint8_t>(10, 9));
  // Blocks of 2048 are copied one per pass, so four blocks give four cancel checks.
  TCancelAfter out(2);
  EXPECT_THROW(CopyOdToPc(d_ + "OUT.DAT", pc_, false, &out), Exception);
  EXPECT_EQ(10u, ReadAll(pc_ + "\\OUT.DAT").size());
  // The temporary file has to be gone too, not just kept from replacing the old one.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((pc_ + "\\OUT.DAT.part").c_str()));
}

TEST_F(CopyFilesTest, LoadModules) {
  std::vector<uint8_t> b(64, 0);
  // The length field in bytes 60 to 63 says 64, so the module is exactly its own header.
  b[63] = 64;
  b[0] = 0x12;
  b[1] = 0x34;
  auto text = [&](bool good) {
    // Balances the word sum: 0x1234 + 64 is 0x1274, and 0xED8C brings it to 0 modulo 65536. The
    // bad module gets one more, so its sum is 1 while its length is still right.
    uint16_t fix = (uint16_t)(0 - 0x1234 - 64 + (good ? 0 : 1));
    b[58] = (uint8_t)(fix >> 8), b[59] = (uint8_t)fix;
    // One leading column, ten for the name and four for the suffix, as DecodeElm cuts the heading.
    std::string t = " MODULE    R2B \r\n";
    char pair[3];
    // The whole module stands on one line of 128 digits, within the limit of 255.
    for (int i = 0; i < 64; ++i) snprintf(pair, sizeof pair, "%02X", b[i]), t += pair;
    return t + "\r\n";
  };
  std::string bad = text(false), good = text(true);  // b ends as the good module
  WriteAll(pc_ + "\\BAD.ELM", std::vector<uint8_t>(bad.begin(), bad.end()));
  try {
    ConvertElmToOd(pc_ + "\\BAD.ELM", d_, nullptr);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ("Checksum Error in " + pc_ + "\\BAD.ELM", std::string(e.what()));
  }
  // The module is checked before the OD file is created, so a bad one leaves no file to clean up.
  EXPECT_FALSE(OdExists(d_ + "MODULE_R2B.BIN")) << "nothing written";
  WriteAll(pc_ + "\\GOOD.ELM", std::vector<uint8_t>(good.begin(), good.end()));
  ConvertElmToOd(pc_ + "\\GOOD.ELM", d_, nullptr);
  OdFileHandle h = OdFileOpen(d_ + "MODULE_R2B.BIN");
  ASSERT_NE(kNoOdFile, h);
  uint8_t* buffer = nullptr;
  ASSERT_LT(0, OdFileRead(h, buffer, 1, 1));
  // The block is 2048 bytes long and padded with zeros, so only the module's own 64 bytes are
  // compared.
  EXPECT_EQ(0, memcmp(buffer, b.data(), 64));
  free(buffer);
  OdFileClose(h);
  EXPECT_THROW(ConvertElmToOd(pc_ + "\\NONE.ELM", d_, nullptr), EFOpenError);
}

}  // namespace

namespace {

TEST_F(CopyFilesTest, PatternsOdToOdAndDelete) {
  std::vector<uint8_t> data(2 * 2048);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (uint8_t)(i * 3);
  // Two names match the pattern used below and one does not.
  for (const char* name : {"A.DAT", "B.DAT", "C.TXT"}) {
    OdFileHandle f = OdFileCreate(d_ + name, 2, 2048, 2048, nullptr, false, 1);
    ASSERT_NE(kNoOdFile, f);
    ASSERT_EQ(2 * 2048, OdFileWrite(f, data.data(), 1, 2));
    OdFileClose(f);
  }
  // In image mode the destination is the PC even on the image's drive.
  CopyOdFiles(d_ + "*.DAT", pc_, false, true, nullptr);
  EXPECT_TRUE(ReadAll(pc_ + "\\A.DAT") == data);
  EXPECT_TRUE(ReadAll(pc_ + "\\B.DAT") == data);
  // ReadAll gives nothing for a missing file: C.TXT did not match "*.DAT".
  EXPECT_TRUE(ReadAll(pc_ + "\\C.TXT").empty());
  // Back into the OD by pattern, the descriptions skipped.
  OdFileHandle dir = OdFileCreate(d_ + "IN\\", 0, 112, 112, nullptr, false, 0);
  OdFileClose(dir);
  // This is also the description that CopyPcToOd looks up for A.DAT. It holds no known key, so the
  // block length stays 0 and it is ignored, and A.DAT is copied with a layout of its own.
  WriteAll(pc_ + "\\A.RAVIX", std::vector<uint8_t>(5, 'x'));
  // The pattern finds A.DAT, B.DAT and A.RAVIX as well as the folder entries, which are left out.
  CopyIntoOd(pc_ + "\\*.*", d_ + "IN\\", false, true, nullptr);
  EXPECT_TRUE(OdExists(d_ + "IN\\A.DAT"));
  EXPECT_TRUE(OdExists(d_ + "IN\\B.DAT"));
  EXPECT_FALSE(OdExists(d_ + "IN\\A.RAVIX"));
  // OD to OD keeps the layout and the bytes.
  CopyOdToOd(d_ + "C.TXT", d_ + "IN\\", nullptr);
  TOdGlueFileInfo info;
  ASSERT_EQ(kFmsOk, GetOdFileInfo(d_ + "IN\\C.TXT", info));
  EXPECT_EQ(2048u, info.blockLength);
  OdFileHandle h = OdFileOpen(d_ + "IN\\C.TXT");
  uint8_t* buffer = nullptr;
  ASSERT_EQ(2 * 2048, OdFileRead(h, buffer, 1, 2));
  EXPECT_EQ(0, memcmp(buffer, data.data(), data.size()));
  free(buffer);
  OdFileClose(h);
  // The pattern is limited to the IN folder, although files of the same names also stand in the
  // folder above.
  DeleteOdFiles(d_ + "IN\\*.DAT");
  EXPECT_FALSE(OdExists(d_ + "IN\\A.DAT"));
  EXPECT_FALSE(OdExists(d_ + "IN\\B.DAT"));
  EXPECT_TRUE(OdExists(d_ + "IN\\C.TXT"));
  // Without a "*" the name goes straight to the delete, so a missing file is an error here, where
  // a pattern without a match would pass quietly.
  EXPECT_THROW(DeleteOdFiles(d_ + "NONE.DAT"), EFOpenError);
  EXPECT_THROW(CopyOdToOd(d_ + "NONE.DAT", d_ + "IN\\", nullptr), EFOpenError);
}

}  // namespace
