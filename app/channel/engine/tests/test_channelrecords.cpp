// The channel's settings records read together from a channel's
// properties, and the engine's view of them.
#include <gtest/gtest.h>

#include "channelrecords.h"
#include "testchannel.h"

namespace {

// Each record is loaded, changed in one field and saved, then a second TChannelRecords reads the
// channel in a single Load. Four of the records are also compared by address, so the engine's
// settings must point into that same object and not at copies.
TEST(ChannelRecords, AllFiveAreReadFromTheChannel) {
  TChannelFiles channels("chanrecs");
  HCHANNEL channel = channels.Open(0);
  ASSERT_TRUE(channel);
  {
    // The inner scope destroys this object before the second load, so the values checked below can
    // only have come through the channel.
    TChannelRecords stored;
    stored.appearance.Load(channel);
    stored.appearance.maxOutputLines = 1234;
    stored.link.Load(channel);
    stored.link.initialMode = ChannelOpenModeSettings::ModeSetup;
    stored.logging.Load(channel);
    stored.logging.commonTraffic = 1;
    stored.dde.Load(channel);
    stored.dde.locking = ChannelDdeSettings::LockAlways;
    stored.extra.Load(channel);
    stored.extra.dailyLog = 1;
    // The && stops at the first Save that fails, leaving the later records unsaved; the assert
    // then ends the test before anything is read back.
    ASSERT_TRUE(stored.appearance.Save(channel) && stored.link.Save(channel) && stored.logging.Save(channel) &&
                stored.dde.Save(channel) && stored.extra.Save(channel));
  }
  TChannelRecords records;
  records.Load(channel);
  EXPECT_EQ(1234, records.appearance.maxOutputLines);
  EXPECT_EQ(ChannelOpenModeSettings::ModeSetup, records.link.initialMode);
  EXPECT_EQ(1, records.logging.commonTraffic);
  EXPECT_EQ(ChannelDdeSettings::LockAlways, records.dde.locking);
  EXPECT_EQ(1, records.extra.dailyLog);
  // The engine reads four of them where they are.
  EXPECT_EQ(&records.appearance, records.settings.appearance);
  EXPECT_EQ(&records.link, records.settings.link);
  EXPECT_EQ(&records.logging, records.settings.logging);
  EXPECT_EQ(&records.extra, records.settings.extra);
}

}  // namespace
