// The printout records: their start values, the fields each parameter
// reaches, the two number rules, and which records answer to a name.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "printrec.h"

namespace {

// Checks how the printout records take their texts: PrintoutNumber is tried alone under both
// rules, then the records are filled through SetParam or a constructor and their fields read back.
// SetParam's result tells whether the name is known, while the field shows what became of the
// value. The last test calls MatchesName and MatchesKey through CData pointers, the way a list of
// mixed records would. This helper turns a KqString into a std::string for comparing, with a null
// text read as empty.
std::string S(const KqString& s) { return s.Text() ? std::string(s.Text(), s.Length()) : std::string(); }

// The strict rule wants digits only and gives -1 for everything else, including a blank, a sign,
// an empty text and a value beyond int32_t. The leading rule skips blanks, takes a sign and stops
// at the first other character, so " \t-12 3" gives -12; without digits it gives 0, and out of
// range it stays at the nearest limit.
TEST(PrintoutRecords, NumberRules) {
  struct Case {
    const char* value;
    int32_t strict, leading;
  } cases[] = {
      {"123", 123, 123},     {"", -1, 0},        {"12ab", -1, 12},  {"ab12", -1, 0},
      {"-5", -1, -5},        {"0", 0, 0},        {" 7", -1, 7},     {"2147483647", INT32_MAX, INT32_MAX},
      {"2147483648", -1, INT32_MAX}, {"99999999999999999999", -1, INT32_MAX},
      {"+8x", -1, 8},        {" \t-12 3", -1, -12}, {"- 4", -1, 0},   {"-", -1, 0},
      {"-2147483648", -1, INT32_MIN}, {"-99999999999", -1, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.strict, PrintoutNumber(c.value, TNumberRule::kDigitsOrMinusOne)) << "'" << c.value << "'";
    EXPECT_EQ(c.leading, PrintoutNumber(c.value, TNumberRule::kLeadingDigits)) << "'" << c.value << "'";
  }
}

// A number that was never set reads -1, which keeps it apart from a printed 0; the texts start
// empty.
TEST(PrintoutRecords, StartValues) {
  CFileAttrRecord attr;
  EXPECT_EQ(-1, attr.m_recordLength);
  EXPECT_EQ(-1, attr.m_fieldLength);
  EXPECT_EQ(0u, attr.m_fileClass.Length());
  CMediaRecord media;
  EXPECT_EQ(-1, media.m_sizeKb);
  CTransferResultRecord transfer;
  EXPECT_EQ(-1, transfer.m_reason);
  EXPECT_EQ(0u, transfer.m_result.Length());
  CNodeStatusRecord node;
  EXPECT_EQ(-1, node.m_nodePair);
  CDeviceFileRecord device;
  EXPECT_EQ(-1, device.m_spg);
}

TEST(PrintoutRecords, ParametersReachTheirFields) {
  CFileAttrRecord attr;
  const char* attrParams[] = {"rlength", "blk", "size", "exp", "nfields", "nkeys", "nusers", "field", "fstart",
                              "flength"};
  // Runs parallel to attrParams: the pointer at an index must be the field that the name at the
  // same index fills.
  int32_t* attrNumbers[] = {&attr.m_recordLength, &attr.m_blockingFactor, &attr.m_size, &attr.m_expansionFactor,
                            &attr.m_fieldCount,   &attr.m_keyCount,       &attr.m_userCount, &attr.m_fieldNumber,
                            &attr.m_fieldStart,   &attr.m_fieldLength};
  for (int i = 0; i < 10; ++i) {
    // Each name gets its own number, "rlength" 100 up to "flength" 109, so two swapped fields
    // would show.
    ASSERT_TRUE(attr.SetParam(attrParams[i], KqString(100 + i))) << attrParams[i];
    EXPECT_EQ(100 + i, *attrNumbers[i]) << attrParams[i];
  }
  EXPECT_TRUE(attr.SetParam("type", "SEQ"));
  EXPECT_TRUE(attr.SetParam("ftype", "CHAR"));
  EXPECT_TRUE(attr.SetParam("fclass", "DATA"));
  EXPECT_EQ("SEQ", S(attr.m_fileType));
  EXPECT_EQ("CHAR", S(attr.m_fieldType));
  EXPECT_EQ("DATA", S(attr.m_fileClass));
  // The loop above left 102 in this field, so -1 proves that a malformed value overwrites the old
  // one. The call still returns true because the name is known.
  EXPECT_TRUE(attr.SetParam("size", "12K"));
  EXPECT_EQ(-1, attr.m_size) << "not all digits";
  // A name that belongs to another record type is refused, here one that CVolumeRecord takes.
  EXPECT_FALSE(attr.SetParam("volume", "X"));
  EXPECT_FALSE(attr.SetParam("RLENGTH", "1")) << "parameter names are exact";

  CVolumeRecord volume;
  struct Text {
    const char* param;
    KqString* field;
  } volumeTexts[] = {{"volume", &volume.m_volume}, {"format", &volume.m_format}, {"limit", &volume.m_limit},
                     {"node", &volume.m_node},     {"io", &volume.m_ioDevice}};
  for (const Text& t : volumeTexts) {
    // The name doubles as the value, which gives each field a different text to expect.
    ASSERT_TRUE(volume.SetParam(t.param, t.param)) << t.param;
    EXPECT_EQ(t.param, S(*t.field));
  }
  struct Number {
    const char* param;
    int32_t* field;
  } volumeNumbers[] = {{"rev", &volume.m_revision}, {"date", &volume.m_date}, {"totsize", &volume.m_totalKb},
                       {"usedsize", &volume.m_usedKb}, {"size", &volume.m_sizeKb}};
  // The field is read straight after its own call, so a name wired to another field fails at its
  // own entry.
  for (const Number& n : volumeNumbers) {
    ASSERT_TRUE(volume.SetParam(n.param, "42")) << n.param;
    EXPECT_EQ(42, *n.field) << n.param;
  }

  CMediaRecord media;
  // "totsize" and "size" are also volume parameters; each record maps them to its own fields.
  Number mediaNumbers[] = {{"sects", &media.m_sectors},     {"strack", &media.m_startTrack},
                           {"tracks", &media.m_tracks},     {"heads", &media.m_heads},
                           {"totsize", &media.m_totalKb},   {"allocsize", &media.m_allocatedKb},
                           {"subunits", &media.m_subunits}, {"size", &media.m_sizeKb}};
  for (const Number& n : mediaNumbers) {
    ASSERT_TRUE(media.SetParam(n.param, "7")) << n.param;
    EXPECT_EQ(7, *n.field) << n.param;
  }
  EXPECT_TRUE(media.SetParam("status", "ONLINE"));
  EXPECT_EQ("ONLINE", S(media.m_status));

  CTransferResultRecord transfer;
  Text transferTexts[] = {{"result", &transfer.m_result}, {"file", &transfer.m_file},
                          {"dest", &transfer.m_destination}, {"lastfile", &transfer.m_lastFile}};
  for (const Text& t : transferTexts) {
    ASSERT_TRUE(transfer.SetParam(t.param, t.param)) << t.param;
    EXPECT_EQ(t.param, S(*t.field));
  }
  Number transferNumbers[] = {{"date", &transfer.m_date}, {"time", &transfer.m_time}, {"reason", &transfer.m_reason}};
  for (const Number& n : transferNumbers) {
    // The colon breaks the strict rule, so the number becomes -1, yet the parameter counts as
    // accepted.
    ASSERT_TRUE(transfer.SetParam(n.param, "12:30")) << n.param;
    EXPECT_EQ(-1, *n.field) << n.param;
  }

  CNodeStatusRecord node;
  // This record reads its numbers by the leading rule: "3A" gives 3, where the strict rule would
  // give -1.
  EXPECT_TRUE(node.SetParam("cmex", "3A"));
  EXPECT_EQ(3, node.m_cmEx) << "leading digits";
  EXPECT_TRUE(node.SetParam("hdstate", "OK"));
  EXPECT_EQ("OK", S(node.m_hdState));
  CDeviceFileRecord device;
  // The field started at -1, so 0 shows that the value was read and had no leading digits.
  EXPECT_TRUE(device.SetParam("spg", "x"));
  EXPECT_EQ(0, device.m_spg) << "no leading digits";
  EXPECT_TRUE(device.SetParam("file", "F1"));
  EXPECT_EQ("F1", S(device.m_name));
}

TEST(PrintoutRecords, Constructors) {
  // The third text goes through the leading rule as well, so "12X" becomes 12.
  CDeviceFileRecord device("F1", "DATA", "12X", "V1", "N1", "IO1");
  EXPECT_EQ("F1", S(device.m_name));
  EXPECT_EQ("DATA", S(device.m_fileClass));
  EXPECT_EQ(12, device.m_spg);
  EXPECT_EQ("V1", S(device.m_volume));
  EXPECT_EQ("N1", S(device.m_node));
  EXPECT_EQ("IO1", S(device.m_ioDevice));
  // Ten texts in fixed order: the pair, four for the Ex fields, four for the Sb fields, then the
  // hd state. The first, third and seventh become numbers; distinct values reveal a shifted
  // argument.
  CNodeStatusRecord node("2", "A", "0", "WO", "EX", "B", "1", "SB", "ST", "HD");
  EXPECT_EQ(2, node.m_nodePair);
  EXPECT_EQ("A", S(node.m_nodeEx));
  EXPECT_EQ(0, node.m_cmEx);
  EXPECT_EQ("WO", S(node.m_statusEx));
  EXPECT_EQ("EX", S(node.m_stateEx));
  EXPECT_EQ("B", S(node.m_nodeSb));
  EXPECT_EQ(1, node.m_cmSb);
  EXPECT_EQ("SB", S(node.m_statusSb));
  EXPECT_EQ("ST", S(node.m_stateSb));
  EXPECT_EQ("HD", S(node.m_hdState));
  // No constructor argument feeds these two, so they stay empty.
  EXPECT_EQ(0u, node.m_lead.Length());
  EXPECT_EQ(0u, node.m_trail.Length());
  CTextPairRecord pair("k", "v");
  EXPECT_EQ("v", S(pair.m_second));
}

TEST(PrintoutRecords, WhichRecordsAnswerToAName) {
  CNameRecord name("A");
  CTextPairRecord pair("A", "B");
  CDeviceFileRecord device("A", "", "", "", "", "");
  CVolumeRecord volume;
  // Volume, media and transfer carry "A" in a text field, so their false answer means that the
  // field is not used as a name.
  volume.m_volume = "A";
  CMediaRecord media;
  media.m_status = "A";
  CNodeStatusRecord node;
  CTransferResultRecord transfer;
  transfer.m_result = "A";
  struct Case {
    const char* what;
    CData* record;
    bool named;
  } cases[] = {{"name", &name, true},       {"pair", &pair, true},   {"device", &device, true},
               {"volume", &volume, false},  {"media", &media, false}, {"node", &node, false},
               {"transfer", &transfer, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.named, c.record->MatchesName("A")) << c.what;
    // Names compare with case, even for the records that have one.
    EXPECT_FALSE(c.record->MatchesName("a")) << c.what;
    // None of these records answers to a number, not even 0.
    EXPECT_FALSE(c.record->MatchesKey(0)) << c.what;
  }
  EXPECT_FALSE(pair.MatchesName("B")) << "only the first field names";
}

}  // namespace
