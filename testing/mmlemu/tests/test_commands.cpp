// Commands and their answers: printouts whole with header, END and prompt,
// plain answers, refused commands, echo, line ends and the command log.
#include <gtest/gtest.h>

#include "emuclient.h"
#include "textutil.h"

namespace {

// Cuts the text at each CR LF and keeps what follows the last one as a final element, so
// "END\r\n<" gives "END" and "<". An empty text gives one empty string, so back() on the result
// has an element to return.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

class Commands : public ::testing::Test {
 protected:
  // The commands and options are set before the emulator starts. The ASSERT macros need a void
  // function, so the port goes into a member. Reading the first prompt here lets a test compare
  // from the first byte of its own answer.
  void Start(const TMmlEmulatorOptions& options = TMmlEmulatorOptions()) {
    emulator.SetOptions(options);
    emulator.AddCommand("CELLP", {"CELL DATA", "", "CELL    STATE", "C1      ACTIVE", "C2      HALTED"});
    // With false as the third argument the text is a plain answer: no header before it and no END
    // after it, only the prompt.
    emulator.AddCommand("BLOCK", {"EXECUTED"}, false);
    port = emulator.Start();
    ASSERT_NE(0, port);
    ASSERT_TRUE(client.Connect(port));
    ASSERT_EQ(options.prompt, client.ReadUntil(options.prompt));
  }
  // After an answer: an empty line gets the prompt alone, so nothing else
  // was sent in between.
  void ExpectNothingMore(const std::string& prompt = "<") {
    ASSERT_TRUE(client.Send("\r"));
    EXPECT_EQ("\r\n" + prompt, client.ReadUntil(prompt));
  }

  TMmlEmulator emulator;
  TRawClient client;
  int port = 0;
};

}  // namespace

TEST_F(Commands, PrintoutArrivesWhole) {
  Start();
  struct {
    const char* typed;
    std::vector<std::string> body;
  } cases[] = {
      {"EXIDP;", {"EXCHANGE IDENTITY DATA", "", "TYPE        STATE", "EMULATOR    WORKING", ""}},
      {"exidp;", {"EXCHANGE IDENTITY DATA", "", "TYPE        STATE", "EMULATOR    WORKING", ""}},
      {"  ALRLP ;", {"ALARM LIST", "", "NO ALARMS", ""}},
      {"CELLP:CELL=ALL;", {"CELL DATA", "", "CELL    STATE", "C1      ACTIVE", "C2      HALTED"}},
      {"CellP", {"CELL DATA", "", "CELL    STATE", "C1      ACTIVE", "C2      HALTED"}},
  };
  std::vector<std::string> typed;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    typed.push_back(c.typed);
    // CR LF counts as one line end. If the LF were taken as a second, empty line, its extra prompt
    // would show up in ExpectNothingMore.
    ASSERT_TRUE(client.Send(std::string(c.typed) + "\r\n"));
    std::string answer = client.ReadUntil("END\r\n<");
    ASSERT_FALSE(answer.empty());
    std::vector<std::string> lines = SplitLines(answer);
    // echo, header, body, END, prompt
    ASSERT_EQ(c.body.size() + 4, lines.size()) << answer;
    // The count check above keeps the indexes below in range. EXIDP has 5 body lines, so 9 in all:
    // echo 0, header 1, body 2 to 6, END 7, prompt 8.
    EXPECT_EQ(c.typed, lines[0]);
    // Position 0 means that the header starts with the exchange name. The clock differs from run
    // to run, so the next check fixes only the shape of the date and time, six and four
    // characters.
    EXPECT_EQ(0u, lines[1].find("EXCH01 ")) << lines[1];
    EXPECT_TRUE(WildcardMatch(lines[1].c_str(), "*TIME ?????? ???? *")) << lines[1];
    for (size_t i = 0; i < c.body.size(); ++i) EXPECT_EQ(c.body[i], lines[2 + i]) << "body line " << i;
    EXPECT_EQ("END", lines[lines.size() - 2]);
    EXPECT_EQ("<", lines.back());
    ExpectNothingMore();
    // ExpectNothingMore sent an empty line, and the log keeps that as an empty command. Five cases
    // therefore leave ten entries in the log but only five printouts.
    typed.push_back("");
  }
  TMmlClientLog log = emulator.Client(1);
  EXPECT_EQ(typed, log.commands);
  EXPECT_EQ(5, log.printouts);
}

TEST_F(Commands, AnswersWithoutPrintout) {
  Start();
  // An unknown verb gives code 1, also when a known verb has one character too many or nothing
  // stands before the colon. BULKP gives code 3 when BYTES is absent, too small, negative,
  // followed by letters or too long for a 64-bit number. A blank line gets the prompt alone.
  struct {
    const char* typed;
    const char* answer;
  } cases[] = {
      {"XYZZY;", "\r\nNOT ACCEPTED\r\nFAULT CODE 1\r\nCOMMAND UNKNOWN\r\n<"},
      {"EXIDP2;", "\r\nNOT ACCEPTED\r\nFAULT CODE 1\r\nCOMMAND UNKNOWN\r\n<"},
      {":X=1;", "\r\nNOT ACCEPTED\r\nFAULT CODE 1\r\nCOMMAND UNKNOWN\r\n<"},
      {"BLOCK:UNIT=5;", "\r\nEXECUTED\r\n<"},
      {"BULKP;", "\r\nNOT ACCEPTED\r\nFAULT CODE 3\r\nUNREASONABLE VALUE\r\n<"},
      {"BULKP:BYTES=10;", "\r\nNOT ACCEPTED\r\nFAULT CODE 3\r\nUNREASONABLE VALUE\r\n<"},
      {"BULKP:BYTES=12X00;", "\r\nNOT ACCEPTED\r\nFAULT CODE 3\r\nUNREASONABLE VALUE\r\n<"},
      {"BULKP:BYTES=-5000;", "\r\nNOT ACCEPTED\r\nFAULT CODE 3\r\nUNREASONABLE VALUE\r\n<"},
      {"BULKP:BYTES=99999999999999999999;", "\r\nNOT ACCEPTED\r\nFAULT CODE 3\r\nUNREASONABLE VALUE\r\n<"},
      {"", "\r\n<"},
      {"   ;", "\r\n<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(client.Send(std::string(c.typed) + "\r"));
    // All cases share one connection, so bytes left over from one answer would stand before the
    // next echo and break this exact comparison.
    EXPECT_EQ(std::string(c.typed) + c.answer, client.ReadUntil(c.answer));
  }
  ExpectNothingMore();
  EXPECT_EQ(0, emulator.Client(1).printouts);
}

TEST_F(Commands, OwnPromptExchangeAndNoEcho) {
  TMmlEmulatorOptions options;
  options.prompt = "cpt< ";
  options.exchange = "A_VERY_LONG_EXCHANGE_NAME_OF_40_CHARS_XX";
  options.echo = false;
  Start(options);
  ASSERT_TRUE(client.Send("ALRLP;\r"));
  std::string answer = client.ReadUntil("END\r\ncpt< ");
  std::vector<std::string> lines = SplitLines(answer);
  // The four body lines of ALRLP plus four make 8. Without echo the first element is still there,
  // but empty, as the answer opens with CR LF.
  ASSERT_EQ(8u, lines.size()) << answer;
  EXPECT_EQ("", lines[0]);  // no echo: the answer's own line end comes first
  // The 40-character name must come whole, with the two blanks and TIME after it, so a header that
  // cut long names would fail here.
  EXPECT_EQ(0u, lines[1].find(options.exchange + "  TIME ")) << lines[1];
  EXPECT_TRUE(WildcardMatch(lines[1].c_str(), "*TIME ?????? ???? *")) << lines[1];
  ExpectNothingMore("cpt< ");
}

// Two commands in one send are answered in order, each after its own echo;
// a command typed a byte at a time with a correction is one command.
TEST_F(Commands, TypingAndLineEnds) {
  Start();
  ASSERT_TRUE(client.Send("BLOCK;\rXYZZY;\r"));
  // The read stops at the first match, which leaves the second command's echo and answer for the
  // next read.
  EXPECT_EQ("BLOCK;\r\nEXECUTED\r\n<", client.ReadUntil("EXECUTED\r\n<"));
  EXPECT_EQ("XYZZY;\r\nNOT ACCEPTED\r\nFAULT CODE 1\r\nCOMMAND UNKNOWN\r\n<", client.ReadUntil("UNKNOWN\r\n<"));

  const std::string typed = "BLOCX\bK;\r";
  for (char c : typed) ASSERT_TRUE(client.Send(std::string(1, c)));
  // The backspace is echoed as back, blank, back, which wipes the X from a terminal. The command
  // that runs and is logged is BLOCK;.
  EXPECT_EQ("BLOCX\b \bK;\r\nEXECUTED\r\n<", client.ReadUntil("EXECUTED\r\n<"));

  // CR LF, CR NUL, LF alone and CR alone each end one line.
  const char ends[] = "BLOCK;\r\nBLOCK;\r\0BLOCK;\nBLOCK;\r";
  // The length is given because the text holds a NUL after the second CR, where a plain conversion
  // would stop. The 1 taken off is the literal's own closing NUL, which leaves 30 bytes.
  ASSERT_TRUE(client.Send(std::string(ends, sizeof ends - 1)));
  for (int i = 0; i < 4; ++i) EXPECT_EQ("BLOCK;\r\nEXECUTED\r\n<", client.ReadUntil("EXECUTED\r\n<")) << i;
  ExpectNothingMore();

  // Control characters other than the line ends and backspace are dropped.
  const std::string controls = "BL\x01OC\x04K;\r";
  ASSERT_TRUE(client.Send(controls));
  EXPECT_EQ("BLOCK;\r\nEXECUTED\r\n<", client.ReadUntil("EXECUTED\r\n<"));

  TMmlClientLog log = emulator.Client(1);
  // In order: the two commands sent together, the corrected one, the four with different line
  // ends, the empty line from ExpectNothingMore, and the one with control characters dropped.
  std::vector<std::string> expected = {"BLOCK;", "XYZZY;", "BLOCK;", "BLOCK;", "BLOCK;", "BLOCK;",
                                       "BLOCK;", "",       "BLOCK;"};
  EXPECT_EQ(expected, log.commands);
  // Received bytes are counted raw, with erased and dropped characters and line ends: 14 for the
  // first send, then 9, 30, 1 for the empty line and 9, together 63.
  EXPECT_EQ(14 + typed.size() + (sizeof ends - 1) + 1 + controls.size(), log.bytesReceived);
}

TEST_F(Commands, OverlongLineIsCutNotOverrun) {
  Start();
  std::string typed = "BLOCK;" + std::string(5000, 'A');
  ASSERT_TRUE(client.Send(typed + "\r"));
  std::string answer = client.ReadUntil("EXECUTED\r\n<");
  // Of the 5006 characters the first 1024 are kept, BLOCK; and 1018 times A. The echo stops at the
  // same place, and what follows the semicolon does not keep the command from being answered.
  EXPECT_EQ(typed.substr(0, 1024) + "\r\nEXECUTED\r\n<", answer);
  // The wait makes sure that commands[0] exists. A count of exactly 1 also shows that the cut-off
  // rest did not become a command, so this must come before ExpectNothingMore logs its empty line.
  ASSERT_TRUE(emulator.WaitFor([&] { return emulator.Client(1).commands.size() == 1; }, kWaitMs));
  EXPECT_EQ(typed.substr(0, 1024), emulator.Client(1).commands[0]);
  ExpectNothingMore();
}
