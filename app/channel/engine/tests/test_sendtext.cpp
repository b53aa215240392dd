// The small text rules of sending and receiving: prompt characters, the
// result words of replies, the first characters of button commands, and a
// password line that leaves the engine masked everywhere but at the link.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "cmdroad.h"
#include "enginebench.h"

namespace {

TEST(SendText, PromptCharactersByTargetType) {
  const struct {
    int c, type;
    bool prompt;
  } cases[] = {{'<', 0, true},  {':', 0, true},  {'*', 0, false}, {'>', 0, false}, {'<', 3, true},
               {'*', 3, true},  {':', 3, false}, {'<', 7, true},  {':', 12, true}, {0, 0, false}};
  for (const auto& c : cases)
    EXPECT_EQ(c.prompt, IsPromptChar(c.c, c.type)) << "'" << (char)c.c << "' on type " << c.type;
}

TEST(SendText, ResultWordsOfReplies) {
  const struct {
    const char* line;
    const char* word;
  } cases[] = {{"NOT ACCEPTED", "NOT ACCEPTED"},
               {"   INHIBITED", "INHIBITED"},
               {"\tPARTLY EXECUTED", "PARTLY EXECUTED"},
               {"CONNECTION INTERRUPTED", "CONNECTION INTERRUPTED"},
               {"NOT ALLOWED", "NOT ALLOWED"},
               {"  FAULT INTERRUPT", "FAULT INTERRUPT"},
               {"NOT ACCEPTED ", nullptr},
               {"not accepted", nullptr},
               {"EXECUTED", nullptr},
               {"COMMAND NOT ACCEPTED", nullptr},
               {"", nullptr},
               {nullptr, nullptr}};
  for (const auto& c : cases) {
    const char* found = FindResultWord(c.line);
    if (c.word)
      EXPECT_STREQ(c.word, found) << (c.line ? c.line : "(null)");
    else
      EXPECT_EQ(nullptr, found) << (c.line ? c.line : "(null)");
  }
}

TEST(SendText, FirstCharacterOfButtonCommands) {
  const struct {
    const char* text;
    bool percent, ampersand;
  } cases[] = {{"%SHORT%", true, false}, {"&RUN", false, true}, {" %X", false, false},
               {"A%&", false, false},    {"", false, false},    {nullptr, false, false}};
  for (const auto& c : cases) {
    const char* shown = c.text ? c.text : "(null)";
    EXPECT_EQ(c.percent, StartsWithPercent(c.text)) << shown;
    EXPECT_EQ(c.ampersand, StartsWithAmpersand(c.text)) << shown;
  }
}

// A hidden (password) line goes to the link as typed; the last commands,
// the diverting word and the plug-ins' question see stars, and it is no
// @-command even when it starts like one.
TEST(SendText, AHiddenLineLeavesOnlyThroughTheLink) {
  TEngineBench bench(4);
  bench.Attach();
  bench.state.sendMode = TChannelState::ModeBuffered;
  static std::string asked;
  asked.clear();
  bench.host.allowSend = [](int, const char* line, int) {
    asked = line;
    return 1;
  };
  ASSERT_EQ(1, bench.engine.send.SendLine("USER1", 4, TChannelState::SendInteractive, 1));
  EXPECT_EQ("USER1", bench.state.lastCommand);
  ASSERT_EQ(1, bench.engine.send.SendLine("@SECRET", 4,
                                          TChannelState::SendInteractive | TChannelState::SendScript |
                                              TChannelState::SendHidden,
                                          1));
  EXPECT_NE(std::string::npos, bench.link.written.find("@SECRET\r"));
  EXPECT_EQ("*******", bench.state.lastCommand);
  EXPECT_EQ("*******", bench.state.lastEntered);
  EXPECT_EQ("*******", asked);
  EXPECT_STREQ("USER1", bench.engine.send.LastCommandWord()) << "diverting keeps the word before";
}

// In TTY mode a password goes out key by key; the plug-ins' question at
// its carriage return sees it masked, and the next line in the clear.
TEST(SendText, APasswordTypedInTtyModeIsAskedMasked) {
  TEngineBench bench(4);
  bench.Attach();
  static std::vector<std::string> asked;
  asked.clear();
  bench.host.allowSend = [](int, const char* line, int) {
    asked.push_back(line);
    return 1;
  };
  bench.engine.send.SetTypingHidden(1);
  bench.engine.send.TypeText("PW1\r");
  bench.engine.send.TypeText("DSP;\r");
  EXPECT_EQ(std::vector<std::string>({"***", "DSP;"}), asked);
  EXPECT_NE(std::string::npos, bench.link.written.find("PW1\r"));
}

}  // namespace
