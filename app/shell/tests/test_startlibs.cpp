// Which libraries the frame's start loads: the browser library, which loads
// every browser driver as it loads, waits until the frame is idle.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "frametest.h"
#include "partfakes.h"
#include "ncbind.h"
#include "quiskwin.h"

namespace {

bool Loaded(const char* name) { return GetModuleHandleA(name) != nullptr; }

TEST(StartLibraries, TheBrowserLibraryWaitsUntilTheFrameIsIdle) {
  ASSERT_FALSE(Loaded("shelfcore.dll")) << "loaded with the test program";
  int comm = -1;
  bool browserAtDde = true;
  TFrameBench bench("slchn", "startlibs", nullptr, [&](TQuiskWin* made) {
    // The DDE service starts after the communication, near the end of the
    // frame's construction.
    TestParts().onCall = [&comm, &browserAtDde, made](const std::string& call) {
      if (call != "StartDde") return;
      comm = made->commStarted;
      browserAtDde = Loaded("shelfcore.dll");
    };
  });
  TestParts().onCall = nullptr;
  ASSERT_EQ(1, bench.started);
  EXPECT_EQ(2, comm) << "naming module and login engine started";
  EXPECT_FALSE(browserAtDde) << "the browser library came with the communication start";
  EXPECT_TRUE(Loaded("gatekeep.dll"));
  // The bench's frame ran what its start left for the idle turns.
  EXPECT_TRUE(Loaded("shelfcore.dll"));
  EXPECT_NE(nullptr, Nc.BLStartUp);
  EXPECT_NE(nullptr, Nc.BLFetch);
  EXPECT_EQ(1, Nc.LoadBrowser()) << "once loaded, it stays";
}

}  // namespace
