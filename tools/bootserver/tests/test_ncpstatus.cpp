// The status window's node of an activation and its rate texts.
#include <gtest/gtest.h>

#include "ncpstatus.h"

namespace {

TEST(NcpStatus, TheNodeOfAnActivation) {
  struct Case {
    int spg;
    char letter;
    int node;
  } cases[] = {{2, 'B', 34}, {2, 'A', 33}, {0, 'A', 1}, {15, 'B', 242}, {2, '-', 0}, {0, '-', 0}, {3, 'C', 0}};
  for (const Case& c : cases) EXPECT_EQ(ActivationNode(c.spg, c.letter), c.node) << c.spg << c.letter;
}

TEST(NcpStatus, BootRates) {
  struct Case {
    double bytes;
    uint32_t ms;
    const char* text;
  } cases[] = {
      {64 * 1024, 1000, "512 Kbit/s"},
      {1024 * 1024, 1000, "8.19 Mbit/s"},
      {128000, 1000, "1000 Kbit/s"},  // 1000 itself stays in Kbit/s
      {1024, 0, "8.00 Mbit/s"},           // closed in its first millisecond: 1 ms
      {0, 0, "0 Kbit/s"},
  };
  for (const Case& c : cases) EXPECT_EQ(BootRateText(c.bytes, c.ms), c.text) << c.bytes << " " << c.ms;
}

TEST(NcpStatus, MessageRatesAtOrBelowOneHundredthClearTheLabel) {
  EXPECT_EQ(MessageRateText(MessageRate(1000, 1000), MessageRate(5, 0)), "");
  EXPECT_EQ(MessageRateText(0.01, 0.01), "");
  double sent = MessageRate(10 * 1024 * 1024, 0);  // 10 MB in 5 s
  EXPECT_NEAR(sent, 16.389, 0.001);
  EXPECT_EQ(MessageRateText(sent, MessageRate(3, 0xFFFFFFF0u)), "Tx:16.39 Rx:0.01 Mbit/s");
}

}  // namespace
