// The inventory program's node: the clock CACLP prints, the node's tables
// printed into a table file and dumped, OMSRNODE changed by a row command,
// the adjunct processor's board listing and the line dropped at a print.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "emuclient.h"

namespace {

// SetUp only fills in the options; the emulator gets them in Start. A test that needs another node
// therefore changes the options first and calls Start afterwards. The client is declared after the
// emulator, so it is destroyed before it.
class NodeExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    options.prompt = "<";
    options.echo = false;
    options.ioGroup.on = true;
    options.ioGroup.subPrompt = ":";
    TMmlIoFile file;
    file.name = "DBTABFILE0";
    file.infinite = true;
    file.numberedSubfiles = true;
    file.subfiles = {"0001"};
    options.ioGroup.files = {file};
    TMmlNode& node = options.ioGroup.node;
    node.on = true;
    node.clockDate = "951231";
    node.clockTime = "235958";
    node.omsrnode = {{"NODEID", "1234567"}, {"SITENAME", "North"}};
    // The board below names its magazine as M1, while the slot list uses MT1, the second value of
    // this row. Change them together.
    node.magazines = {{"M1", "MT1", "C1", "a"}};
    TMmlNodeBoard board;
    board.magazine = "M1";
    board.slot = "3";
    board.type = "LIC";
    // The board's date and time are left at their defaults, which the BOARDS test expects to print
    // as 250101 and 120000.
    board.serial = "S100";
    node.boards = {board};
    node.slots = {{"MT1", "3", "LIC"}};
  }
  void Start() {
    emulator.SetOptions(options);
    ASSERT_NE(0, port = emulator.Start());
    ASSERT_TRUE(client.Connect(port));
    ASSERT_EQ("<", client.ReadUntil("<"));
  }
  // Returns everything up to and including the prompt. An empty command sends just the CR, which
  // fetches output that follows an earlier prompt.
  std::string Ask(const std::string& command, const std::string& prompt = "<") {
    client.Send(command + "\r");
    return client.ReadUntil(prompt);
  }
  // The table printed and its file dumped, as bytes.
  std::string PrintedTable(const char* table, const char* subfile) {
    std::string started = Ask(std::string("DBTSP:TAB=") + table + ",FILE;");
    EXPECT_NE(std::string::npos, started.find("STARTED")) << started;
    EXPECT_NE(std::string::npos, Ask(std::string("IOFAT:FILE=") + subfile + ",HEX;").find("ORDERED"));
    // The dump is read only after this single control character, sent without a CR once the order
    // is confirmed.
    client.Send("\x04");
    // Skips past the line with the file's name, whose letters and digits could otherwise be taken
    // for dump data: F and E are hex digits too.
    std::string dump = client.ReadUntil(std::string("FILE ") + subfile + "\r\n");
    dump = client.ReadUntil("END\r\n");
    EXPECT_NE(std::string::npos, dump.find("END"));
    // Without an END the dump is cut to nothing, so the caller's comparison fails instead of
    // working on half a dump.
    dump.resize(dump.rfind("END") == std::string::npos ? 0 : dump.rfind("END"));
    std::string bytes;
    // Takes the dump in words of eight hex digits and steps over other characters one at a time:
    // "4D41474E" gives the four bytes "MAGN". Only the first character of a word is tested, so the
    // words must be unbroken.
    for (size_t at = 0; at + 8 <= dump.size();) {
      if (!isxdigit((unsigned char)dump[at])) {
        ++at;
        continue;
      }
      for (int i = 0; i < 8; i += 2) bytes += (char)strtol(dump.substr(at + i, 2).c_str(), nullptr, 16);
      at += 8;
    }
    return bytes;
  }

  TMmlEmulatorOptions options;
  TMmlEmulator emulator;
  TRawClient client;
  int port = 0;
};

// The dump fills its last word with zero bytes.
std::string Padded(std::string bytes) {
  // Rounds the size up to a multiple of four: 5 bytes become 8, while 8 stay 8.
  bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
  return bytes;
}

// The date and time must come back exactly as SetUp gave them, to the second, which the PC's own
// clock would not give.
TEST_F(NodeExchange, TheClockIsTheNodes) {
  Start();
  std::string answer = Ask("CACLP;");
  EXPECT_NE(std::string::npos, answer.find("EXCHANGE TIME\r\nDATE    TIME    ZONE\r\n951231  235958  CET\r\nEND")) << answer;
}

TEST_F(NodeExchange, TablesArePrintedInTheTableFileLayout) {
  Start();
  EXPECT_EQ(Padded(MmlTextTableFile({"MAGNO", "SLOT", "BOARDTYPE", "SERIALNO", "BDATE", "BTIME"},
                                    {{"M1", "3", "LIC", "S100", "250101", "120000"}})),
            PrintedTable("BOARDS", "DBTABFILE0-0001"));
}

// Two transactions on one connection: the first changes an existing row, the second adds one with
// empty data. The final print expects NODEID still in first place with its new value and NODEFUNC
// after the old rows.
TEST_F(NodeExchange, ARowCommandChangesOmsrnodeForTheConnection) {
  Start();
  EXPECT_NE(std::string::npos, Ask("DBTRI;").find("STARTED"));
  EXPECT_NE(std::string::npos, Ask("DBTSC:TAB=OMSRNODE,LABEL=\"NODEID\",DATA=\"7654321\";").find("EXECUTED"));
  // The result of the commit comes one exchange later: this answer ends at the prompt, and
  // COMMITTED is looked for in the answer to the empty line.
  Ask("DBTRE:COM;");
  EXPECT_NE(std::string::npos, Ask("").find("COMMITTED"));
  EXPECT_NE(std::string::npos, Ask("DBTRI;").find("STARTED"));
  EXPECT_NE(std::string::npos, Ask("DBTSI:TAB=OMSRNODE,LABEL=\"NODEFUNC\",DATA=\"\";").find("EXECUTED"));
  Ask("DBTRE:COM;");
  Ask("");
  EXPECT_EQ(Padded(MmlTextTableFile({"LABEL", "DATA"},
                                    {{"NODEID", "7654321"}, {"SITENAME", "North"}, {"NODEFUNC", ""}})),
            PrintedTable("OMSRNODE", "DBTABFILE0-0001"));
}

TEST_F(NodeExchange, TheAdjunctProcessorListsTheNodesBoards) {
  options.ioGroup.adjunct.on = true;
  TMmlAdjunctBoard board;
  // Only fields 0 and 2 are filled. The listing is expected to show PRODNAME and SERIALNO on
  // adjoining lines, with nothing printed for the empty field between them.
  board.fields[0] = "CPU-A";
  board.fields[2] = "S1";
  options.ioGroup.node.adjunctBoards = {board};
  options.ioGroup.node.adjunctX = "03";
  Start();
  EXPECT_NE(std::string::npos, Ask("aploc;", ">").find("ADJUNCT PROCESSOR SHELL"));
  EXPECT_NE(std::string::npos, Ask("fcc_getbib", ">").find("\r\n\r\nPRODNAME = CPU-A\r\nSERIALNO = S1\r\n"));
  EXPECT_NE(std::string::npos, Ask("hwils", ">").find("X-position: 03\r\n"));
}

TEST_F(NodeExchange, ThePrintOfTheNamedTableDropsTheLine) {
  // Written in small letters while the command says BOARDS, so the match must ignore case.
  // Printing MAGAZINES first shows that other tables leave the line up.
  options.ioGroup.node.dropAtTable = "boards";
  Start();
  EXPECT_NE(std::string::npos, Ask("DBTSP:TAB=MAGAZINES,FILE;").find("STARTED"));
  // Sent without Ask, which would wait for a prompt that is not due.
  client.Send("DBTSP:TAB=BOARDS,FILE;\r");
  std::string rest;
  EXPECT_TRUE(client.ReadToClose(rest)) << rest;
  EXPECT_EQ(std::string::npos, rest.find("STARTED")) << rest;
}

}  // namespace
