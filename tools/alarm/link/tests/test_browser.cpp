// The browser binding against the real shelfcore and its recording test
// driver; start-up answers the real library never gives through a fake of
// its calls.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "orvel.h"
#include "testdrv.h"

namespace {

std::string BinFolder() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string text = path;
  return text.substr(0, text.find_last_of('\\') + 1);
}

// Held by the test too, so that its record outlives the library's unloading.
TdRecord* Driver() {
  static HMODULE module = LoadLibraryA((BinFolder() + "bltest.brs").c_str());
  TDSTATE state = module ? (TDSTATE)GetProcAddress(module, "TdState") : nullptr;
  return state ? state() : nullptr;
}

class Browser : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NCStartup(512, 0));
    static int counter = 0;
    std::string parameters = "name=\"ALARMBL" + std::to_string(++counter) +
                             "\",protocol=\"telnet\",host=\"127.0.0.1\",port=\"23\"";
    channel = NCSelectChannelParam(parameters.c_str(), 0);
    ASSERT_TRUE(channel);
    NCDRIVERSEL selection = {};
    lstrcpynA(selection.DriverFile, "bltest.brs", sizeof selection.DriverFile);
    ASSERT_TRUE(NCSetProp(channel, &GUID_NC_BROWSER_TYPE, 0, &selection, sizeof selection));
    ASSERT_TRUE(Driver());
    *Driver() = TdRecord();
  }
  void TearDown() override {
    if (channel) {
      BLShutDown(channel);
      NCDeselectChannel(channel);
    }
    NCShutDown();
  }
  NCHANNEL channel = nullptr;
};

TEST_F(Browser, RequestsReachTheDriverWithTheirTexts) {
  TOrvelBrowser browser;
  EXPECT_FALSE(browser.Request("A1/APT \"POWER\"", ORVEL_REQUEST_INSTRUCTION));  // not started
  ASSERT_TRUE(browser.Start(channel));
  ASSERT_TRUE(browser.IsReady());
  struct Row {
    const char* text;
    DWORD kind;
  } rows[] = {{"POWER FAILURE", ORVEL_REQUEST_INSTRUCTION}, {"DOOR OPEN", ORVEL_REQUEST_DESCRIPTION}};
  int requests = 0;
  for (const Row& row : rows) {
    EXPECT_TRUE(browser.Request(row.text, row.kind)) << row.text;
    EXPECT_EQ(++requests, Driver()->requests) << row.text;
    EXPECT_EQ(row.text, Driver()->word);
    EXPECT_EQ(row.kind, Driver()->category);
    EXPECT_GE(Driver()->activates, requests);
  }
  // The driver's refusal is the answer false.
  Driver()->requestAnswer = 10;
  EXPECT_FALSE(browser.Request("REFUSED", ORVEL_REQUEST_INSTRUCTION));
}

// A fake of the library's calls that records them and gives a version word
// of its own.
int calls = 0;
DWORD fakeVersion = 256;
int WINAPI FakeStartUp(void*, const BrowserStartupRecord* record, DWORD* version) {
  ++calls;
  const TOrvelBrowserStartup* words = (const TOrvelBrowserStartup*)record;
  EXPECT_EQ(44u, words->size);
  EXPECT_EQ((DWORD)-1, *words->minusOne);
  EXPECT_EQ(0x1234u, words->channel);
  *version = fakeVersion;
  return 1;
}
int WINAPI FakeGetInfo(void*, BrowserInfoSummary* summary) {
  ++calls;
  EXPECT_EQ(0x3C00u, summary->flags);
  return 0;
}
int WINAPI FakeActivate(void*, int) { return ++calls; }
int WINAPI FakeRequest(void*, const BrowserRequestRecord*, DWORD) { return ++calls; }
DWORD WINAPI FakeLastError(void*) {
  ++calls;
  return 6;
}
int WINAPI FakeFormatError(DWORD code, char* buffer, int size, void*) {
  ++calls;
  lstrcpynA(buffer, ("error " + std::to_string(code)).c_str(), size);
  return 1;
}
const TBrowserCalls kFake = {FakeStartUp, FakeGetInfo, FakeActivate, FakeRequest, FakeLastError, FakeFormatError};

TEST(BrowserStart, AnotherVersionIsNotStarted) {
  calls = 0;
  fakeVersion = 255;
  TOrvelBrowser browser(kFake);
  EXPECT_FALSE(browser.Start((HCHANNEL)0x1234));
  EXPECT_EQ(1, calls);
  EXPECT_FALSE(browser.IsReady());
  EXPECT_FALSE(browser.Request("POWER", ORVEL_REQUEST_INSTRUCTION));
  EXPECT_EQ(1, calls);  // nothing further asked of the library
}

TEST(BrowserStart, NotReadyDropsTheLibrarysText) {
  calls = 0;
  fakeVersion = 256;
  TOrvelBrowser browser(kFake);
  EXPECT_TRUE(browser.Start((HCHANNEL)0x1234));
  EXPECT_FALSE(browser.Request("POWER", ORVEL_REQUEST_DESCRIPTION));
  EXPECT_EQ("error 6", browser.LastErrorText());
  EXPECT_EQ(4, calls);  // start-up, information, last error, its text: no request
}

}  // namespace
