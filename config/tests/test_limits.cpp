// The channel-limit page against the stored value and what the terminal
// program reads at its next start, and the installation page.
#include "cfgtest.h"

#include "cfgres.h"

using namespace cfgtest;

namespace {

std::string LimitKey() { return std::string(QV_PRODUCT_KEY) + "\\MaxChannels"; }


class ChannelLimit : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    // The page is there only with an installation.
    Install("C:\\nowhere\\tellarc.exe", "Tellarc 7.2");
  }
};

TEST_F(ChannelLimit, OpensAppliesAndTheProgramReadsTheResult) {
  const struct {
    const char* stored;  // the user's value, null for none
    const char* shown;
    bool otherChecked;
    const char* typed;  // the user's edit before OK, null for none
    bool checkOther;    // "&Use other value:" before OK
    const char* written;
    unsigned programReads;
  } rows[] = {
      {"7", "50", false, nullptr, false, "<none>", 50},  // below 9: the default, and the value goes
      {"150", "100", true, nullptr, true, "100", 100},   // above: the highest
      {"30", "30", true, "50", true, "<none>", 50},      // 50 checked is no override
      {nullptr, "50", false, "75", true, "75", 75},
      {"abc", "50", false, nullptr, false, "<none>", 50},
      {"-5", "100", true, nullptr, true, "100", 100},
      {"42", "42", true, nullptr, false, "<none>", 50},  // unchecked deletes it
      {"42", "42", true, "5", true, "9", 9},             // typed below the range: its bound
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored ? row.stored : "none");
    CleanSettings();
    Install("C:\\nowhere\\tellarc.exe", "Tellarc 7.2");
    if (row.stored) RegWriteValue(HKEY_CURRENT_USER, LimitKey().c_str(), nullptr, row.stored, REG_SZ);
    Open();
    HWND page = Page("Max. channels");
    ASSERT_TRUE(page);
    EXPECT_EQ(row.shown, ItemText(page, IDC_MAX_VALUE));
    EXPECT_EQ(row.otherChecked, IsDlgButtonChecked(page, IDC_MAX_USEOTHER) == BST_CHECKED);
    EXPECT_EQ(row.otherChecked, IsWindowEnabled(GetDlgItem(page, IDC_MAX_VALUE)) != 0);
    EXPECT_EQ("The default maximum number of channels that can be simultaneously opened in Tellarc is 50.",
              ItemText(page, IDC_MAX_DEFAULT));
    SetCheck(page, IDC_MAX_USEOTHER, row.checkOther);
    EXPECT_EQ(row.checkOther, IsWindowEnabled(GetDlgItem(page, IDC_MAX_VALUE)) != 0);
    if (row.typed) SetText(page, IDC_MAX_VALUE, row.typed);
    PressOk();
    EXPECT_FALSE(MainAlive());
    EXPECT_EQ(row.written, Read(HKEY_CURRENT_USER, LimitKey(), nullptr));
    EXPECT_EQ("<none>", Read(HKEY_LOCAL_MACHINE, LimitKey(), nullptr)) << "a plain apply stays with the user";
    EXPECT_EQ(row.programReads, ReadMaxChannels());
  }
}

TEST_F(ChannelLimit, ForAllUsersTheMachineKeepsIt) {
  Open();
  CheckDlgButton(main, IDC_CFG_ALLUSERS, BST_CHECKED);
  HWND page = Page("Max. channels");
  ASSERT_TRUE(page);
  SetCheck(page, IDC_MAX_USEOTHER, true);
  SetText(page, IDC_MAX_VALUE, "64");
  PressOk();
  EXPECT_EQ("64", Read(HKEY_LOCAL_MACHINE, LimitKey(), nullptr));
  EXPECT_EQ("<none>", Read(HKEY_CURRENT_USER, LimitKey(), nullptr));
  EXPECT_EQ(64u, ReadMaxChannels());
  // Back to the default for all users: both values go.
  RegWriteValue(HKEY_CURRENT_USER, LimitKey().c_str(), nullptr, "20", REG_SZ);
  Open();
  CheckDlgButton(main, IDC_CFG_ALLUSERS, BST_CHECKED);
  page = Page("Max. channels");
  SetCheck(page, IDC_MAX_USEOTHER, false);
  PressOk();
  EXPECT_EQ("<none>", Read(HKEY_LOCAL_MACHINE, LimitKey(), nullptr));
  EXPECT_EQ("<none>", Read(HKEY_CURRENT_USER, LimitKey(), nullptr));
}

class Installation : public ConfigTest {};

TEST_F(Installation, ShowsWhatIsInstalled) {
  const char* found = "A Tellarc installation has been found.";
  const char* missing = "A Tellarc installation has not been found!";
  const struct {
    const char* program;
    const char* product;
    const char* status;
    const char* productShown;
    const char* pathShown;
  } rows[] = {
      {nullptr, nullptr, missing, "-", "-"},
      {"", "Tellarc 7.2", missing, "-", "-"},
      {"C:\\Apps\\Tellarc\\tellarc.exe", "Tellarc 7.2 (Build 57)", found, "Tellarc 7.2 (Build 57)", "C:\\Apps\\Tellarc"},
      // The product text missing, the path stored.
      {"C:\\Apps\\Tellarc\\tellarc.exe", nullptr, missing, "-", "C:\\Apps\\Tellarc"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.program ? row.program : "no program");
    CleanSettings();
    Install(row.program, row.product);
    Open();
    HWND page = Page("Tellarc");
    ASSERT_TRUE(page);
    EXPECT_EQ(row.status, ItemText(page, IDC_INST_STATUS));
    EXPECT_EQ(row.productShown, ItemText(page, IDC_INST_PRODUCT));
    EXPECT_EQ(row.pathShown, ItemText(page, IDC_INST_PATH));
    DestroyWindow(main);
    DrainMessages();
  }
}

}  // namespace
