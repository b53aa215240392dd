// The mode switches that the telnet and SSH drivers share: one table, run
// with each driver's answer to setting the show-negotiation flag.
#include <gtest/gtest.h>

#include "prtmode.h"
#include "protocol.h"

namespace {

// One StreamMode call and the result it must give. The rows run in order on one TStreamModes, so
// each depends on the rows before it.
struct Step {
  int mode, value, result;
};

TEST(StreamModes, FlagsHiddenWritesAndNegotiationTrace) {
  for (int setAnswer : {1, 0}) {
    SCOPED_TRACE(setAnswer ? "telnet's answer" : "ssh's answer");
    TStreamModes modes(setAnswer);
    // A row with value 2 asks how a mode stands without changing it: BINARY answers 0 at first,
    // then 1 once the row with value 1 has run. A row inserted in the middle can change what later
    // rows must expect.
    const Step steps[] = {
        {PROTOCOL_MODE_BINARY, 2, 0},   {PROTOCOL_MODE_BINARY, 1, 0},   {PROTOCOL_MODE_BINARY, 2, 1},
        {PROTOCOL_MODE_BINARY, 5, 0},   {PROTOCOL_MODE_BINARY, 0, 0},   {PROTOCOL_MODE_BINARY, 2, 0},
        {PROTOCOL_MODE_HOLD, 1, 0},     {PROTOCOL_MODE_HOLD, 2, 1},     {PROTOCOL_MODE_HOLD, 0, 0},
        {PROTOCOL_MODE_HIGH_SECURITY, 1, 0}, {PROTOCOL_MODE_HIGH_SECURITY, 2, 1},
        {PROTOCOL_MODE_HIDDEN_WRITE, 1, 1},  {PROTOCOL_MODE_HIDDEN_WRITE, 2, 1},
        {PROTOCOL_MODE_HIDDEN_WRITE, 0, 1},  {PROTOCOL_MODE_HIDDEN_WRITE, 2, 0},
        {PROTOCOL_MODE_HIDDEN_WRITE, 7, 0},
        {PROTOCOL_MODE_SHOW_NEGOTIATION, 1, setAnswer}, {PROTOCOL_MODE_SHOW_NEGOTIATION, 2, 1},
        {PROTOCOL_MODE_SHOW_NEGOTIATION, 9, 1},         {PROTOCOL_MODE_SHOW_NEGOTIATION, 0, setAnswer},
        {PROTOCOL_MODE_SHOW_NEGOTIATION, 2, 0},
        {PROTOCOL_MODE_RAW_LOG, 2, 0},  {PROTOCOL_MODE_RAW_LOG, 0, 1},
    };
    int row = 0;
    for (const Step& s : steps) {
      // No row expects -1, so a call that returns true but leaves result unwritten still fails the
      // comparison.
      int result = -1;
      EXPECT_TRUE(modes.StreamMode(s.mode, s.value, 0, &result)) << "row " << row;
      EXPECT_EQ(s.result, result) << "row " << row << ": mode " << s.mode << " value " << s.value;
      ++row;
    }
    EXPECT_EQ(0, modes.binary);
    EXPECT_EQ(0, modes.hold);
    // The table sets HIGH_SECURITY to 1 and never back to 0, unlike binary, hold, hidden write and
    // negotiation.
    EXPECT_EQ(1, modes.spareFlag);
    EXPECT_EQ(0, modes.hiddenWrite);
    EXPECT_EQ(0, modes.showNegotiation);
    // Break and the session-parameter modes are the driver's own.
    for (int mode : {(int)PROTOCOL_MODE_BREAK, (int)PROTOCOL_MODE_REQUEST_SESSION_OPTION, (int)PROTOCOL_MODE_ALARM_CHANNEL,
                     (int)PROTOCOL_MODE_SESSION_OPTIONS_CHANGED, 99}) {
      // For a mode it does not handle, StreamMode must return false and also leave the caller's
      // result as it was.
      int result = -1;
      EXPECT_FALSE(modes.StreamMode(mode, 1, 0, &result)) << "mode " << mode;
      EXPECT_EQ(-1, result) << "mode " << mode;
    }
  }
}

}  // namespace
