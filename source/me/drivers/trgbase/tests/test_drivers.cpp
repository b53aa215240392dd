// The defaults every driver takes from the base class, through the four
// real drivers loaded by name: which port states allow a connect, a release
// and a break, and who reads fault codes.
#include <gtest/gtest.h>

#include "trghost.h"

namespace {

struct TDriverRow {
  const char* file;
  int readsFaultCodes;
};

const TDriverRow kDrivers[] = {
    {"tgtravix.trg", 1},
    {"tgtmarlix.trg", 1},
    {"tgtlumora.trg", 1},
    {"tgtkestrax.trg", 0},
};

// A host that lets no driver open a dialog.
struct TQuietHost : TFakeHost {
  TQuietHost(DWORD portState) : TFakeHost(0, TARGET_INIT_SIZE_MAIN, portState) {
    record.hostFlags = TRG_HOST_NODIALOG;
  }
};

TEST(Drivers, RequestsAllowedByPortState) {
  struct Row {
    DWORD state;
    int connect, release, breaks;
  } states[] = {{PORT_CLOSED, 0, 0, 0},    {PORT_XMODEM, 0, 0, 0},     {PORT_SETUP, 1, 1, 0},
                {PORT_RELEASED, 1, 1, 1},  {PORT_CONNECTED, 1, 1, 1},  {PORT_CONNECTING, 0, 0, 0},
                {PORT_BREAKING, 0, 0, 0}};
  for (const TDriverRow& each : kDrivers) {
    TDriver driver(each.file);
    ASSERT_TRUE(driver.Loaded()) << each.file;
    for (const Row& row : states) {
      TQuietHost host(row.state);
      HTARGET target = driver.init(host.Channel(), &host.record);
      ASSERT_TRUE(target) << each.file;
      const char* name = kStateNames[row.state];
      EXPECT_EQ(row.connect, driver.canConnect(target)) << each.file << " " << name;
      EXPECT_EQ(row.release, driver.canRelease(target)) << each.file << " " << name;
      EXPECT_EQ(row.breaks, driver.canBreak(target)) << each.file << " " << name;
      EXPECT_EQ(row.state, host.record.portState) << each.file << " " << name << ": asking changes nothing";
      driver.done(target, 0);
    }
  }
}

TEST(Drivers, FaultCodes) {
  for (const TDriverRow& each : kDrivers) {
    TDriver driver(each.file);
    ASSERT_TRUE(driver.Loaded()) << each.file;
    TQuietHost host(PORT_CONNECTED);
    HTARGET target = driver.init(host.Channel(), &host.record);
    ASSERT_TRUE(target) << each.file;
    int code = -99;
    EXPECT_EQ(each.readsFaultCodes, driver.faultCode(target, "  FAULT CODE 17 ABC", &code)) << each.file;
    EXPECT_EQ(each.readsFaultCodes ? 17 : -99, code) << each.file;
    code = -99;
    EXPECT_EQ(0, driver.faultCode(target, "NOT ACCEPTED", &code)) << each.file;
    EXPECT_EQ(-99, code) << each.file;
    driver.done(target, 0);
  }
}

}  // namespace
