// The printout decoders on the tool's printout models beside the program:
// lists filled at the head, the number rules of both walks, the last of
// several values, "-" for a missing result error, and the failures that
// leave the targets as they were.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "printrec.h"
#include "xddecoders.h"
#include "xdlistdecoders.h"

namespace {

// A KqString whose Text() is null becomes an empty std::string, since building a std::string from
// a null pointer is undefined. An unset and an empty text therefore compare alike in these tests.
std::string S(const KqString& s) { return s.Text() ? std::string(s.Text(), s.Length()) : std::string(); }

KqString Model(const char* name) {
  char cwd[MAX_PATH];
  GetCurrentDirectoryA(sizeof cwd, cwd);
  return KqString((std::string(cwd) + "\\" + name + ".ppm").c_str());
}

// Walks from index 0, the head, so the names come out in list order and not in printed order. The
// cast is unchecked: the list may hold only records that derive from CNameRecord.
std::vector<std::string> Names(CObjList& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); ++i) names.push_back(S(static_cast<CNameRecord*>(list.GetAt(i))->m_name));
  return names;
}

TEST(Decoders, ListsHoldTheRowsInReverse) {
  CObjList files;
  CVolumeFileDecoder decoder(files);
  // The SECOND row stops before DEVICE and must still give a record of its own.
  const char* printout =
      "EXCH01  261226  0500\nFILE TABLE\nFILE  CLASS  SPG  VOLUME  NODE  DEVICE\n"
      "FIRST  SEQ  0  VOL1  A  AF-1\nSECOND  KEY  0  VOL1  A\nTHIRD  CMP  0  VOL1  A  AF-1\nEND\n\n";
  COpResult result = decoder.Decode(printout, Model("file_table"));
  ASSERT_EQ(0, result.Code()) << result.CStr();
  // Must hold before the loop, which reads the indexes 0 to 2 without a check of its own.
  ASSERT_EQ(3, files.GetCount());
  // The rows are printed FIRST, SECOND, THIRD. Each goes in at the head, so THIRD ends at index 0
  // and FIRST at index 2.
  const char* expected[][2] = {{"THIRD", "CMP"}, {"SECOND", "KEY"}, {"FIRST", "SEQ"}};
  for (int i = 0; i < 3; ++i) {
    CTextPairRecord* file = static_cast<CTextPairRecord*>(files.GetAt(i));
    EXPECT_EQ(expected[i][0], S(file->m_name));
    EXPECT_EQ(expected[i][1], S(file->m_second));
  }
}

TEST(Decoders, NumberRulesOfBothWalks) {
  // One printout serves both decoders: the line under FIGURES fills the volume record, the three
  // lines under ROWS fill the location list.
  const char* printout =
      "NUMBERS\nFIGURES\n007  12AB  +5  5%  640\nROWS\n"
      "F1  SEQ  12AB  V  A  AF1\nF2  SEQ  X  V  A  AF1\nF3  SEQ  +7  V  A  AF1\nEND\n";
  // The parameter walk: digits only, else -1.
  CVolumeRecord volume;
  // The target is bound when the decoder is made and filled by Decode, so the record is read only
  // afterwards.
  CVolumeAttrDecoder figures(volume);
  COpResult walked = figures.Decode(printout, Model("xd_numbers"));
  ASSERT_EQ(0, walked.Code()) << walked.CStr();
  // Leading zeros do not spoil a number, so 007 gives 7. A letter, a sign or a percent sign does:
  // 12AB, +5 and 5% each give -1 here.
  EXPECT_EQ(7, volume.m_revision);
  EXPECT_EQ(-1, volume.m_date);
  EXPECT_EQ(-1, volume.m_totalKb);
  EXPECT_EQ(-1, volume.m_usedKb);
  EXPECT_EQ(640, volume.m_sizeKb);
  // The set walk: the leading digits after a sign, 0 without any.
  CObjList locations;
  CFileClassDecoder rows(locations);
  ASSERT_EQ(0, rows.Decode(printout, Model("xd_numbers")).Code());
  ASSERT_EQ(3, locations.GetCount());
  // In list order, so from the last row back: +7 gives 7, X has no leading digit and gives 0, and
  // 12AB stops at the A and gives 12.
  int spgs[] = {7, 0, 12};
  for (int i = 0; i < 3; ++i) {
    CDeviceFileRecord* location = static_cast<CDeviceFileRecord*>(locations.GetAt(i));
    // The record's name goes into the message, because the index alone counts the rows backwards.
    EXPECT_EQ(spgs[i], location->m_spg) << S(location->m_name);
    EXPECT_EQ("AF1", S(location->m_ioDevice));
  }
}

TEST(Decoders, TwoFieldsLeaveTheSecondAndSubfilesComeReversed) {
  CObjList subfiles;
  CFileAttrRecord attributes;
  CFileAttrDecoder decoder(subfiles, attributes);
  // Three parts go to two targets: the attribute line, the counts and the field rows to the
  // record, and the names under SUBFILES to the list.
  const char* printout =
      "FILE ATTRIBUTES\nFILE  TYPE  FCLASS  RLENGTH  BLK  SIZE  EXP\nKEYED  KEY  CMP  80  8  100  50\n"
      "NFIELDS  NKEYS  NUSERS\n2  1  0\nFIELD  FTYPE  FSTART  FLENGTH\n1  KEY  1  4\n2  DATA  5  12\n"
      "SUBFILES\nKEYED-1\nKEYED-2\nEND\n";
  COpResult result = decoder.Decode(printout, Model("file_attributes"));
  ASSERT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ(80, attributes.m_recordLength);
  EXPECT_EQ(8, attributes.m_blockingFactor);
  EXPECT_EQ(100, attributes.m_size);
  EXPECT_EQ(50, attributes.m_expansionFactor);
  EXPECT_EQ("KEY", S(attributes.m_fileType));
  EXPECT_EQ("CMP", S(attributes.m_fileClass));
  EXPECT_EQ(2, attributes.m_fieldCount);
  EXPECT_EQ(1, attributes.m_keyCount);
  EXPECT_EQ(0, attributes.m_userCount);
  // The record has room for one field only. The row "1 KEY 1 4" is written first and then
  // overwritten by "2 DATA 5 12", so all four values are those of the second row.
  EXPECT_EQ(2, attributes.m_fieldNumber);
  EXPECT_EQ("DATA", S(attributes.m_fieldType));
  EXPECT_EQ(5, attributes.m_fieldStart);
  EXPECT_EQ(12, attributes.m_fieldLength);
  // The extra parentheses keep the macro from taking the comma inside the braces as the end of its
  // first argument.
  EXPECT_EQ((std::vector<std::string>{"KEYED-2", "KEYED-1"}), Names(subfiles));
}

TEST(Decoders, NodeStatusResultErrorIsADashUnlessPrinted) {
  CObjList pairs;
  // The pair carries the heading's values: m_name takes the SPG number and m_second the result
  // error.
  CTextPairRecord status("", "");
  CNodeStatusDecoder decoder(pairs, status);
  const char* printout =
      "NODE CONFIGURATION STATUS\nSPG 1\nNPAIR  NODEEX  CMEX  STATUSEX  STATEEX  NODESB  CMSB  STATUSSB  STATESB  "
      "HDSTATE\n1  A  1  WO  EX  B  2  WO  SB  OK\n2  C  3  WO  EX  D  4  AB  SB  NOK\nEND\n";
  COpResult result = decoder.Decode(printout, Model("node_configuration_status"));
  ASSERT_EQ(0, result.Code()) << result.CStr();
  EXPECT_EQ("1", S(status.m_name));
  EXPECT_EQ("-", S(status.m_second));
  ASSERT_EQ(2, pairs.GetCount());
  // The head is the row printed last, pair 2, so its nodes are C and D with the numbers 3 and 4.
  CNodeStatusRecord* head = static_cast<CNodeStatusRecord*>(pairs.GetAt(0));
  EXPECT_EQ(2, head->m_nodePair);
  EXPECT_EQ("C", S(head->m_nodeEx));
  EXPECT_EQ(3, head->m_cmEx);
  EXPECT_EQ(4, head->m_cmSb);
  EXPECT_EQ("AB", S(head->m_statusSb));
  EXPECT_EQ("NOK", S(head->m_hdState));

  // A printed result error is taken as it stands.
  CObjList none;
  // A new list and a new record, so that nothing checked below can come from the first decode.
  CTextPairRecord failed("", "");
  CNodeStatusDecoder faulty(none, failed);
  ASSERT_EQ(0, faulty
                   .Decode("NODE CONFIGURATION STATUS\nSPG 2\nNPAIR  NODEEX  CMEX  STATUSEX  STATEEX  NODESB  CMSB  "
                           "STATUSSB  STATESB  HDSTATE\nRESULT ERROR  NOPAIRS\nEND\n",
                           Model("node_configuration_status"))
                   .Code());
  EXPECT_EQ("2", S(failed.m_name));
  EXPECT_EQ("NOPAIRS", S(failed.m_second));
  // The column heading is printed here too, but the result error stands where the rows would be,
  // so no pair is made.
  EXPECT_EQ(0, none.GetCount());
}

TEST(Decoders, FigureSetsAndTheTransferResult) {
  // The "old" texts prove that a good decode replaces what the targets held before.
  KqString mau = "old", sb = "old", sbState = "old";
  CCpStateDecoder cp(mau, sb, sbState);
  ASSERT_EQ(0, cp.Decode("CP STATE\nMAU  SB  SBSTATE\nA-EX  B-SB  WO\nEND\n", Model("cp_state")).Code());
  EXPECT_EQ("A-EX", S(mau));
  EXPECT_EQ("B-SB", S(sb));
  EXPECT_EQ("WO", S(sbState));

  CObjList volumes;
  CMediaRecord media;
  CMediaAttrDecoder mediaDecoder(volumes, media);
  ASSERT_EQ(0, mediaDecoder
                   .Decode("MEDIA ATTRIBUTES\nSTATUS  SECTS  STRACK  TRACKS  HEADS  TOTSIZE  ALLOCSIZE  SUBUNITS  SIZE\n"
                           "MOUNTED  18  0  80  2  1440  360  1  1440\nVOLUME\nEXT1\nEXT2\nEND\n",
                           Model("media_attributes"))
                   .Code());
  EXPECT_EQ("MOUNTED", S(media.m_status));
  EXPECT_EQ(18, media.m_sectors);
  // Taken from ALLOCSIZE, 360, and not from TOTSIZE, 1440, which stands right before it.
  EXPECT_EQ(360, media.m_allocatedKb);
  EXPECT_EQ((std::vector<std::string>{"EXT2", "EXT1"}), Names(volumes));

  // This printout ends after the result line, without LASTFILE, REASON or DATE.
  CTransferResultRecord transfer;
  CTransferResultDecoder transferDecoder(transfer);
  ASSERT_EQ(0, transferDecoder
                   .Decode("MANUAL FILE TRANSFER\nFILE  DEST  RESULT\nRESCP1  PCX  STOPPED\nEND\n", Model("fpumft"))
                   .Code());
  EXPECT_EQ("STOPPED", S(transfer.m_result));
  EXPECT_EQ("RESCP1", S(transfer.m_file));
  EXPECT_EQ("PCX", S(transfer.m_destination));
  // A number whose line is not printed stays -1, so it cannot be taken for a printed 0.
  EXPECT_EQ(-1, transfer.m_reason);
  EXPECT_EQ(-1, transfer.m_date);

  CTransferResultRecord failed;
  CTransferResultDecoder failedDecoder(failed);
  ASSERT_EQ(0, failedDecoder
                   .Decode("MANUAL FILE TRANSFER\nFILE  DEST  RESULT\nRESCP1  PCX  FAILED\nLASTFILE  RESCP1-3\n"
                           "REASON  12\nDATE  261226  TIME  0512\nEND\n",
                           Model("fpumft"))
                   .Code());
  EXPECT_EQ("FAILED", S(failed.m_result));
  EXPECT_EQ("RESCP1-3", S(failed.m_lastFile));
  EXPECT_EQ(12, failed.m_reason);
  EXPECT_EQ(261226, failed.m_date);
  // The time is kept as a plain decimal number, so 0512 loses its leading zero and becomes 512.
  EXPECT_EQ(512, failed.m_time);
}

TEST(Decoders, FilesOfTheFileProcessUtility) {
  CObjList files;
  CFpuFileDecoder decoder(files);
  COpResult result =
      decoder.Decode("FILE PROCESS UTILITY\nFILE  DEST\nRESCP1  CPSTAT\nRESCP2  PCX\nEND\n", Model("infdp"));
  ASSERT_EQ(0, result.Code()) << result.CStr();
  // Both rows give a record, the last printed one at the head.
  EXPECT_EQ((std::vector<std::string>{"RESCP2", "RESCP1"}), Names(files));
}

// A failed parse gives 6 and leaves every target as it was; only INFUP's
// decoder drops the parser's own text.
TEST(Decoders, FailuresGiveSixAndChangeNothing) {
  // The row has a FILE but no DEST, so the parse breaks off after one value has already been read.
  const char* broken = "FILE PROCESS UTILITY\nFILE  DEST\nRESCP1\nEND\n";
  CObjList files;
  // A list that is not empty shows both halves of the rule: the failed decode neither clears the
  // old record nor adds RESCP1.
  files.AddTail(new CNameRecord("KEPT"));
  CFpuFileDecoder fpu(files);
  COpResult fpuResult = fpu.Decode(broken, Model("infdp"));
  EXPECT_EQ(6, fpuResult.Code());
  EXPECT_STREQ("The printout could not be parsed.", fpuResult.CStr());
  EXPECT_EQ((std::vector<std::string>{"KEPT"}), Names(files));

  CObjList subfiles;
  CFileAttrRecord attributes;
  // A value that the printout does not contain, so a change to it would show.
  attributes.m_size = 42;
  CFileAttrDecoder infip(subfiles, attributes);
  COpResult infipResult =
      infip.Decode("FILE ATTRIBUTES\nFILE  TYPE  FCLASS  RLENGTH  BLK  SIZE  EXP\nF  SEQ  SEQ  80\nEND\n",
                   Model("file_attributes"));
  EXPECT_EQ(6, infipResult.Code());
  EXPECT_EQ(0u, std::string(infipResult.CStr()).find("Parse error occurred in line 3, character")) << infipResult.CStr();
  EXPECT_EQ(42, attributes.m_size);
  EXPECT_EQ(0, subfiles.GetCount());

  struct {
    KqString model;
    const char* what;
  } unreadable[] = {{"", "no model"}, {Model("no_such_model"), "a missing model"}};
  // With an empty path or a path to no file there is no model to parse by, and both give the same
  // code and the same fixed text.
  for (const auto& c : unreadable) {
    CVolumeRecord volume;
    CVolumeAttrDecoder decoder(volume);
    COpResult result = decoder.Decode("VOLUME ATTRIBUTES EXTERNAL\nEND\n", c.model);
    EXPECT_EQ(6, result.Code()) << c.what;
    EXPECT_STREQ("The printout could not be parsed.", result.CStr()) << c.what;
    // A new CVolumeRecord starts with a size of -1, so this shows that it was left untouched.
    EXPECT_EQ(-1, volume.m_sizeKb) << c.what;
  }
}

}  // namespace
