// The viewer drivers' entry points called directly, with no viewer running:
// the information answer, the configuration operations and the book kept in
// the channel's property from one run to the next.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <map>
#include <string>

#include "brws.h"
#include "cfgvault.h"
#include "bllibrary.h"

namespace {

// One channel's properties, as the library's NCGetProp and NCSetProp give
// them.
std::map<std::string, std::string> Properties;
// The GUID's 16 raw bytes, taken with an explicit length because they may contain zeros.
std::string Key(const GUID* guid) { return std::string((const char*)guid, sizeof *guid); }
// Answers a null buffer with the stored size, and a missing property or a buffer too small with 0
// and no copy. "Kept Book" with its terminator is 10 bytes, so a 9-byte buffer gets nothing.
unsigned WINAPI FakeGetProp(void*, const GUID* guid, unsigned, void* buffer, unsigned size) {
  auto found = Properties.find(Key(guid));
  if (found == Properties.end()) return 0;
  if (!buffer) return (unsigned)found->second.size();
  if (size < found->second.size()) return 0;
  memcpy(buffer, found->second.data(), found->second.size());
  return (unsigned)found->second.size();
}
// Null data removes the entry whatever the size says; other data replaces it, including any
// terminator counted in size.
int WINAPI FakeSetProp(void*, const GUID* guid, unsigned, const void* data, unsigned size) {
  if (!data) {
    Properties.erase(Key(guid));
  } else {
    Properties[Key(guid)] = std::string((const char*)data, size);
  }
  return 1;
}

// Holds the module for one row of the test. The pointers, and the handles that init returns, are
// good until the destructor unloads it, so done has to be called before that.
struct TDriver {
  HMODULE module;
  BRWSGETINFO getInfo;
  BRWSINIT init;
  BRWSDONE done;
  BRWSCONFIG config;
  BRWSCANCLOSE canClose;
  BRWSADDPAGES addPages;
  explicit TDriver(const char* file) {
    module = LoadLibraryA((BinFolder() + file).c_str());
    getInfo = (BRWSGETINFO)GetProcAddress(module, "BRWSGetInfo");
    init = (BRWSINIT)GetProcAddress(module, "BRWSInit");
    done = (BRWSDONE)GetProcAddress(module, "BRWSDone");
    config = (BRWSCONFIG)GetProcAddress(module, "BRWSConfig");
    canClose = (BRWSCANCLOSE)GetProcAddress(module, "BRWSCanClose");
    addPages = (BRWSADDPAGES)GetProcAddress(module, "BRWSAddPropPages");
  }
  ~TDriver() {
    if (module) FreeLibrary(module);
  }
  void* Start(HWND hidden) {
    // Fields not set here are zero: there is no owner and no channel, and the fakes ignore their
    // channel argument.
    BrowserInitRecord record = {sizeof record};
    record.hidden = hidden;
    record.getProp = FakeGetProp;
    record.setProp = FakeSetProp;
    return init(&record);
  }
};

TEST(ViewerDrivers, InformationConfigurationAndTheKeptBook) {
  struct Row {
    const char* file;
    const char* name;
    const char* settingsKey;
    // The two GUIDs differ in their first number, so each driver keeps its book in a property of
    // its own.
    GUID bookProperty;
  } rows[] = {
      {"leafview.brs", "Leafview", "leafview.book=",
       {0x45E70C92, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}},
      {"quillonlcl.brs", "Quillon Explorer (local)", "quillonlocal.book=",
       {0x45E70C91, 0xA83E, 0x11D1, {0xB9, 0xD7, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}}},
  };
  HWND hidden = CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  for (const Row& row : rows) {
    TDriver driver(row.file);
    ASSERT_TRUE(driver.module && driver.getInfo && driver.init && driver.config) << row.file;
    BrowserInfoRecord info;
    // A filler other than zero, so that a number the driver leaves unset does not pass for an
    // answer.
    memset(&info, 0x5A, sizeof info);
    // The driver checks the size first: 28 is refused, 32 accepted.
    info.size = 28;
    EXPECT_EQ(0, driver.getInfo(&info)) << row.file;
    info.size = 32;
    ASSERT_EQ(1, driver.getInfo(&info)) << row.file;
    EXPECT_STREQ(row.name, info.name);
    EXPECT_EQ(0x220u, info.version);
    EXPECT_EQ(0x22900u, info.flags);
    EXPECT_EQ(0x600u, info.interfaceVersion);
    EXPECT_TRUE(info.icon) << row.file;

    Properties.clear();
    // The entry for another name comes first, so the driver has to search for its own key instead
    // of taking the first book it finds.
    std::string settings = std::string("other.book=\"X\",") + row.settingsKey + "\"From Settings\"";
    Properties[Key(&GUID_NC_BROWSER_DATA)] = settings + '\0';
    void* handle = driver.Start(hidden);
    ASSERT_TRUE(handle) << row.file;
    char buffer[64] = "";
    // Copied, but always answered 5.
    EXPECT_EQ(5, driver.config(handle, BRWSCFG_SETTINGS_BOOK, buffer, sizeof buffer)) << row.file;
    EXPECT_STREQ("From Settings", buffer) << row.file;
    // The settings' book has just been read, yet it does not count as the driver's book until it
    // is set.
    EXPECT_EQ(1, driver.config(handle, BRWSCFG_GET_BOOK, buffer, sizeof buffer)) << "no book yet";
    EXPECT_EQ(5, driver.config(handle, 2, buffer, sizeof buffer)) << row.file;
    EXPECT_EQ(5, driver.config(handle, BRWSCFG_SET_COLLECTION, buffer, sizeof buffer)) << row.file;
    // Longer than the driver keeps and shorter than the 400-byte buffer below, so the cut to 255
    // is the driver's own and not the buffer's.
    std::string longBook(300, 'b');
    EXPECT_EQ(0, driver.config(handle, BRWSCFG_SET_BOOK, &longBook[0], 0)) << row.file;
    char book[400] = "";
    EXPECT_EQ(0, driver.config(handle, BRWSCFG_GET_BOOK, book, sizeof book)) << row.file;
    EXPECT_EQ(std::string(255, 'b'), book) << "at most 255 characters";
    // Room for four characters and the terminator; the shortened copy still answers 0, as a full
    // one does.
    char small[5] = "";
    EXPECT_EQ(0, driver.config(handle, BRWSCFG_GET_BOOK, small, sizeof small)) << row.file;
    EXPECT_STREQ("bbbb", small);
    EXPECT_EQ(0, driver.config(handle, BRWSCFG_SET_BOOK, (void*)"Kept Book", 0)) << row.file;
    EXPECT_EQ(1, driver.canClose(handle)) << row.file;
    EXPECT_EQ(0, driver.addPages(handle, nullptr, nullptr, nullptr)) << row.file;
    EXPECT_EQ(1, driver.done(handle)) << row.file;
    // Once done has returned, the property must hold the last book set, with its terminator
    // counted in the size.
    EXPECT_EQ(std::string("Kept Book") + '\0', Properties[Key(&row.bookProperty)]) << row.file;

    // The next run starts with it; an empty book empties the property.
    handle = driver.Start(hidden);
    // A new handle from the same module; the property is what carries the book over from the run
    // that done ended.
    ASSERT_TRUE(handle);
    EXPECT_EQ(0, driver.config(handle, BRWSCFG_GET_BOOK, book, sizeof book)) << row.file;
    EXPECT_STREQ("Kept Book", book) << row.file;
    EXPECT_EQ(0, driver.config(handle, BRWSCFG_SET_BOOK, nullptr, 0)) << row.file;
    driver.done(handle);
    // The entry must be gone and not just empty, which the fake does only when the driver passes
    // null data.
    EXPECT_EQ(0u, Properties.count(Key(&row.bookProperty))) << row.file;
  }
  DestroyWindow(hidden);
}

}  // namespace
