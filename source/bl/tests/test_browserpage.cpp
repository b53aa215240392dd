// The "Browser" page in the naming module's channel property sheet, driven
// by messages: the driver list, the collection field by the driver's
// flags, apply replacing a live channel's driver, cancel, and the browser
// settings text.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bllibrary.h"
#include "ncsheet_run.h"
#include "pxtest_wait.h"
#include "shotsave.h"

namespace {

// Drives the browser page of a channel's property sheet as a user would and checks the channel's
// properties afterwards. Each test sets up a TChannel, then Show opens the sheet and runs a script
// that finds the page, waits for its driver list, changes controls and presses OK or Cancel. The
// list must be full before a driver is read or chosen. Control 784 is the driver list, 788 the
// collection field and 786 the book field. What was stored is read back through Property or
// NCGetProp once Show returns.
HWND BrowserPage(HWND sheet) {
  if (!ncsheet::Choose(sheet, "Browser")) return nullptr;
  return ncsheet::CurrentPage(sheet);
}

// The page fills its list once it is up.
bool WaitForList(HWND page) {
  // A single entry does not count as filled, because "None" alone says nothing about the drivers.
  return PumpUntil([&] { return SendDlgItemMessageA(page, 784, CB_GETCOUNT, 0, 0) > 1; }, 20000);
}

// Without a selection CB_GETCURSEL gives -1 and the result is empty, which differs from the entry
// "None".
std::string Chosen(HWND page) {
  HWND combo = GetDlgItem(page, 784);
  int index = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
  char text[256] = "";
  if (index >= 0) SendMessageA(combo, CB_GETLBTEXT, index, (LPARAM)text);
  return text;
}

// A failed lookup leaves only this helper; the calling script goes on.
void Choose(HWND page, const char* name) {
  HWND combo = GetDlgItem(page, 784);
  int index = (int)SendMessageA(combo, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
  ASSERT_GE(index, 0) << name;
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  // CB_SETCURSEL sends no notification, so the page would not notice the new choice without this
  // message.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(784, CBN_SELCHANGE), (LPARAM)combo);
}

std::string Text(HWND page, int id) {
  char text[512] = "";
  GetDlgItemTextA(page, id, text, sizeof text);
  return text;
}

// Asks for the size with a null buffer, then reads. A stored NUL is part of the result, so "Core"
// comes back as 5 bytes.
std::string Property(NCHANNEL channel, const GUID& guid) {
  unsigned size = NCGetProp(channel, &guid, 0, nullptr, 0);
  std::string data(size, '\0');
  if (size) NCGetProp(channel, &guid, 0, &data[0], size);
  return data;
}

// The record starts zeroed, so a channel without the property gives 0.
DWORD UsageFeatures(NCHANNEL channel) {
  ChannelUsageRecord usage = {};
  NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage);
  return usage.browserFeatures;
}

int Show(NCHANNEL channel, std::function<void(HWND)> script) {
  return ncsheet::Run(NCShowProperties, channel, NCPAGE_BROWSER, "Browser page", script);
}

class BrowserPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    // Ends the test here when the library did not load, before a null function pointer can be
    // called.
    ASSERT_NE(nullptr, Library().module);
  }
};

TEST_F(BrowserPageTest, AnUnlistedDriverShowsNone) {
  TChannel c("nosuch.brs");
  // Stays false if the sheet never ran the script, which would otherwise pass without checking
  // anything.
  bool ran = false;
  Show(c.channel, [&](HWND sheet) {
    HWND page = BrowserPage(sheet);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(WaitForList(page));
    ran = true;
    EXPECT_EQ("None", Chosen(page));
    // A missing entry gives -1 and the first entry 0, so the driver must be listed after another
    // entry.
    EXPECT_GE(SendDlgItemMessageA(page, 784, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM) "Quillon Explorer (web)"), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 788)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 786)));
  });
  EXPECT_TRUE(ran);
}

TEST_F(BrowserPageTest, TheCollectionFieldFollowsTheDriversFlags) {
  // The channel is never started: the page works from the stored selection and settings alone.
  TChannel c("leafview.brs", "quillonremote.server=\"lib.example/q\"");
  Show(c.channel, [&](HWND sheet) {
    HWND page = BrowserPage(sheet);
    ASSERT_TRUE(page && WaitForList(page));
    EXPECT_EQ("Leafview", Chosen(page));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 788))) << "no collection setting";
    EXPECT_EQ("", Text(page, 788));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 786)));
    Choose(page, "Quillon Explorer (web)");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 788)));
    EXPECT_EQ("http://lib.example/q", Text(page, 788));
    // The record changes on the choice itself, before OK or Apply is pressed.
    EXPECT_EQ(0x32D00u, UsageFeatures(c.channel)) << "the usage record follows the choice";
    // Cancel gives the usage record back the first driver's flags.
    ncsheet::Press(sheet, ncsheet::CANCEL);
  });
  EXPECT_EQ(0x22900u, UsageFeatures(c.channel));
  NCDRIVERSEL selection = {};
  NCGetProp(c.channel, &GUID_NC_BROWSER_TYPE, 0, &selection, sizeof selection);
  // The selection property still holds the first driver, as the other choice was never applied.
  EXPECT_STREQ("leafview.brs", selection.DriverFile);
}

TEST_F(BrowserPageTest, NoneAppliedTakesTheLiveChannelsDriver) {
  TChannel c("quillonrmt.brs", "quillonremote.server=\"lib.example/q\"");
  ASSERT_EQ(1, c.Start());
  BrowserInfoSummary summary = {sizeof summary};
  ASSERT_EQ(1, Library().GetInfo(c.channel, &summary));
  Show(c.channel, [&](HWND sheet) {
    HWND page = BrowserPage(sheet);
    ASSERT_TRUE(page && WaitForList(page));
    EXPECT_EQ("Quillon Explorer (web)", Chosen(page));
    Choose(page, "None");
    ncsheet::Press(sheet, ncsheet::OK);
  });
  // With a null buffer the answer is the property's size, so 0 means that nothing is stored.
  EXPECT_EQ(0u, NCGetProp(c.channel, &GUID_NC_BROWSER_TYPE, 0, nullptr, 0)) << "the selection is emptied";
  // The running driver is gone as well, not just the stored selection, and the library reports
  // error 7 for the channel.
  EXPECT_EQ(0, Library().GetInfo(c.channel, &summary));
  EXPECT_EQ(7u, c.Error());
  // The owner was told its driver changed.
  bool told = false;
  for (auto& e : c.events)
    if (e.first == 1) told = true;
  EXPECT_TRUE(told);
}

TEST_F(BrowserPageTest, ApplyingAnotherDriverReplacesTheLiveOneAndKeepsOtherSettings) {
  // The port setting belongs to the driver chosen later and must survive, as must the first
  // driver's book.
  TChannel c("leafview.brs", "leafview.book=\"LV\",quillonremote.port=\"81\"", "Old");
  ASSERT_EQ(1, c.Start());
  Show(c.channel, [&](HWND sheet) {
    HWND page = BrowserPage(sheet);
    ASSERT_TRUE(page && WaitForList(page));
    Choose(page, "Quillon Explorer (web)");
    SetDlgItemTextA(page, 788, "http://new.example/lib");
    SetDlgItemTextA(page, 786, "Core");
    ncsheet::Press(sheet, ncsheet::OK);
  });
  NCDRIVERSEL selection = {};
  NCGetProp(c.channel, &GUID_NC_BROWSER_TYPE, 0, &selection, sizeof selection);
  EXPECT_STREQ("quillonrmt.brs", selection.DriverFile);
  BrowserInfoSummary summary = {sizeof summary};
  ASSERT_EQ(1, Library().GetInfo(c.channel, &summary));
  EXPECT_STREQ("Quillon Explorer (web)", summary.name);
  // The book typed on the page replaces "Old" in the channel; the 5 counts its NUL.
  EXPECT_EQ(std::string("Core\0", 5), Property(c.channel, CurrentBook));
  std::string settings = Property(c.channel, GUID_NC_BROWSER_DATA);
  // The typed address goes to the url setting and the server setting is emptied, while the first
  // driver's book and the port stay. The final NUL is added separately because a string built from
  // a plain literal stops at its first NUL.
  EXPECT_EQ(std::string("leafview.book=\"LV\",quillonremote.book=\"Core\",quillonremote.server=\"\","
                        "quillonremote.url=\"http://new.example/lib\",quillonremote.port=\"81\"") +
                std::string(1, '\0'),
            settings);
}

TEST_F(BrowserPageTest, TheRemoteLibrarysAdvancedPageKeepsTheProxy) {
  const GUID proxyType = {0xBF49E220, 0x1DEB, 0x4CDF, {0x80, 0x50, 0xA4, 0x5A, 0x6F, 0x08, 0x26, 0x3A}};
  const GUID proxyHost = {0x2F1C19CE, 0x972F, 0x4BF1, {0x8F, 0x28, 0xC7, 0xB5, 0x9D, 0x85, 0x74, 0xB5}};
  const GUID proxyBypass = {0x82B71B15, 0xD6A2, 0x49C6, {0x81, 0xFB, 0xF0, 0x16, 0xAC, 0x53, 0x48, 0x10}};
  TChannel c("quillonrmt.brs", "quillonremote.server=\"lib.example/q\"");
  // 14 is the 13 characters of the host and the NUL.
  NCSetProp(c.channel, &proxyHost, 0, "proxy.example", 14);
  ASSERT_EQ(1, c.Start());
  Show(c.channel, [&](HWND sheet) {
    HWND page = BrowserPage(sheet);
    ASSERT_TRUE(page && WaitForList(page));
    std::vector<std::string> entries = ncsheet::Entries(sheet);
    EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(), "  Advanced")) << "under the browser page";
    ASSERT_TRUE(ncsheet::Choose(sheet, "Advanced"));
    HWND advanced = ncsheet::CurrentPage(sheet);
    ASSERT_NE(nullptr, advanced);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(advanced, 1000)) << "direct at first";
    EXPECT_EQ("proxy.example", Text(advanced, 1003));
    EXPECT_EQ("8080", Text(advanced, 1004)) << "no colon: the port is 8080";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(advanced, 1003)));
    // This only moves the mark and sends no click, so the next line sends the one that makes the
    // page enable the host field.
    CheckRadioButton(advanced, 1000, 1002, 1002);
    SendMessageA(advanced, WM_COMMAND, MAKEWPARAM(1002, BN_CLICKED), (LPARAM)GetDlgItem(advanced, 1002));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(advanced, 1003)));
    SetDlgItemTextA(advanced, 1005, "*.local 10.*");
    ncsheet::Press(sheet, ncsheet::OK);
  });
  // The choice is stored as a 32-bit 3, low byte first; button 1002 is the third of its group.
  EXPECT_EQ(std::string("\x03\0\0\0", 4), Property(c.channel, proxyType));
  // Host and port are joined again: 13 characters, a colon, 4 digits and the NUL make 19 bytes.
  EXPECT_EQ(std::string("proxy.example:8080\0", 19), Property(c.channel, proxyHost));
  EXPECT_EQ(std::string("*.local 10.*\0", 13), Property(c.channel, proxyBypass));
}

// Pictures for scripts/sheet-shots.sh: the Browser page and the remote
// library's Advanced page, into the folder NC_SHOT_FOLDER names.
TEST_F(BrowserPageTest, DISABLED_Pictures) {
  // A disabled test runs only when Google Test is told to run those too, and it needs the folder
  // variable set.
  char folder[MAX_PATH] = "";
  ASSERT_TRUE(GetEnvironmentVariableA("NC_SHOT_FOLDER", folder, sizeof folder));
  TChannel c("quillonrmt.brs", "quillonremote.server=\"lib.example/q\"", "Core");
  ASSERT_EQ(1, c.Start());
  Show(c.channel, [&](HWND sheet) {
    HWND page = BrowserPage(sheet);
    ASSERT_TRUE(page && WaitForList(page));
    SetForegroundWindow(sheet);
    // Gives the sheet time to come to the front and paint before it is saved.
    Pump(500);
    EXPECT_TRUE(SaveWindow(sheet, std::string(folder) + "\\docpage-0.bmp"));
    ASSERT_TRUE(ncsheet::Choose(sheet, "Advanced"));
    Pump(500);
    EXPECT_TRUE(SaveWindow(sheet, std::string(folder) + "\\docpage-1.bmp"));
  });
}

}  // namespace
