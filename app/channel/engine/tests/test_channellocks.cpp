// The channel's lock record: what a lock's texts keep, and when the channel
// counts as locked or idle.
#include <gtest/gtest.h>

#include <string>

#include "channellocks.h"

namespace {

// Fills a lock record and reads back its answers: a holder count above zero on either side makes
// the channel locked, and idle is the exact opposite in each row. A negative count holds nothing,
// so {-1, 0} reads as idle just as {0, 0} does.
TEST(ChannelLocks, LockedAndIdleByWhoHoldsIt) {
  const struct {
    LONG users, clients;
    int locked, idle;
  } rows[] = {{0, 0, 0, 1}, {1, 0, 1, 0}, {0, 1, 1, 0}, {2, 3, 1, 0}, {-1, 0, 0, 1}, {0, -1, 0, 1}};
  for (const auto& row : rows) {
    TChannelLocks locks;
    locks.users = row.users;
    locks.clients = row.clients;
    EXPECT_EQ(row.locked, locks.IsLocked()) << row.users << "/" << row.clients;
    EXPECT_EQ(row.idle, locks.IsIdle()) << row.users << "/" << row.clients;
  }
}

TEST(ChannelLocks, TextsLeftOutStayAndLongOnesAreCut) {
  TChannelLocks locks;
  locks.SetTexts("op", "secret", "gone home", 1);
  // A null text and a negative scope both mean "leave as it was", so only the message changes
  // here.
  locks.SetTexts(nullptr, nullptr, "All channels locked", -1);
  EXPECT_STREQ("op", locks.user);
  EXPECT_STREQ("secret", locks.password);
  EXPECT_STREQ("All channels locked", locks.message);
  EXPECT_EQ(1, locks.scope) << "a negative scope leaves it";
  locks.SetTexts("", nullptr, nullptr, 0);
  EXPECT_STREQ("", locks.user) << "an empty text is a text";
  EXPECT_STREQ("secret", locks.password);
  EXPECT_EQ(0, locks.scope);

  // The 200 characters are cut without an error, to 31 for user and password and 79 for the
  // message.
  const std::string longText(200, 'x');
  locks.SetTexts(longText.c_str(), longText.c_str(), longText.c_str(), 0);
  EXPECT_EQ(std::string(31, 'x'), locks.user);
  EXPECT_EQ(std::string(31, 'x'), locks.password);
  EXPECT_EQ(std::string(79, 'x'), locks.message);
}

}  // namespace
