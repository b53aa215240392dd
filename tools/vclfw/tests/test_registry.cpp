// The registry-as-ini-file object on the test prefix's current-user hive:
// sections as subkeys, defaults for missing values, numbers read back from
// either form.
#include <gtest/gtest.h>

#include "pxtest_regtree.h"
#include "registry.h"
#include "regutil.h"

namespace {

const char kKey[] = "Software\\Norvalis\\Tellarc Tools\\VclfwRegTest";

// The key is deleted before each test as well as after it, since values left by an interrupted run
// would hide the defaults.
class RegIniTest : public ::testing::Test {
 protected:
  void SetUp() override { DeleteRegTree(kKey); }
  void TearDown() override { DeleteRegTree(kKey); }
};

TEST_F(RegIniTest, MissingValuesGiveTheDefaults) {
  TRegIniFile reg(kKey);
  EXPECT_EQ("dflt", reg.ReadString("Sec", "Name", "dflt"));
  EXPECT_EQ(7, reg.ReadInteger("Sec", "Count", 7));
  EXPECT_TRUE(reg.ReadBool("Sec", "Flag", true));
  EXPECT_FALSE(reg.ValueExists("Sec", "Name"));
}

TEST_F(RegIniTest, ValuesReadBackFromTheirSubkeys) {
  TRegIniFile reg(kKey);
  ASSERT_TRUE(reg.WriteString("Sec\\Sub", "Name", "C:\\dir"));
  ASSERT_TRUE(reg.WriteInteger("Sec", "Count", 12));
  ASSERT_TRUE(reg.WriteBool("Sec", "Flag", true));
  // A second object does the reading, so the values must come from the registry and not from
  // anything the first one holds.
  TRegIniFile again(kKey);
  EXPECT_EQ("C:\\dir", again.ReadString("Sec\\Sub", "Name", ""));
  // "Name" was written under Sec\Sub only; a section does not look into its subkeys.
  EXPECT_EQ("", again.ReadString("Sec", "Name", ""));
  EXPECT_EQ(12, again.ReadInteger("Sec", "Count", 0));
  EXPECT_TRUE(again.ReadBool("Sec", "Flag", false));
  EXPECT_TRUE(again.ValueExists("Sec\\Sub", "Name"));
  // Reads past the class to show that the section path became a real subkey path and the text was
  // stored unchanged.
  char text[64];
  ASSERT_GT(RegReadValue(HKEY_CURRENT_USER, (std::string(kKey) + "\\Sec\\Sub").c_str(), "Name", text, sizeof text), 0);
  EXPECT_STREQ("C:\\dir", text);
}

TEST_F(RegIniTest, ANumberStoredAsTextReadsAsTheNumber) {
  // Both values are stored as text: "5" converts to 5, while "x5" does not convert and gives the
  // default 3.
  RegWriteValue(HKEY_CURRENT_USER, (std::string(kKey) + "\\Sec").c_str(), "Count", "5", REG_SZ);
  RegWriteValue(HKEY_CURRENT_USER, (std::string(kKey) + "\\Sec").c_str(), "Bad", "x5", REG_SZ);
  TRegIniFile reg(kKey);
  EXPECT_EQ(5, reg.ReadInteger("Sec", "Count", 0));
  EXPECT_EQ(3, reg.ReadInteger("Sec", "Bad", 3));
}

}  // namespace
