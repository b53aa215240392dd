// Exchange file handling: a table printed on a table file, dumped,
// converted and removed through the terminal on the emulator's I/O group,
// the table files' checks and an interrupted print; and the pieces of the
// dialogue on their own (dump lines, board lists, positions, subfile and
// generation numbers, fault texts).
#include <string>
#include <vector>

#include "ivfms.h"
#include "ivtablefile.h"
#include "ivtermfixture.h"

namespace {

// The length is passed on, so zero bytes inside or at the end of a dump survive the conversion and
// can be compared.
std::string Bytes(const TByteBuffer& buffer) { return std::string((const char*)buffer.data, buffer.length); }

TEST(FmsPieces, DumpLinesGiveTheirBytes) {
  // A line counts only as a whole. Upper and lower case digits and blanks around the words are
  // accepted, but one word that is not eight digits long drops the line with its good words.
  // "000010 01020304 05060708" gives nothing, and only the next line's 41424344 arrives, as
  // "ABCD". In the same way "41424344 4546" gives no bytes at all.
  struct {
    const char* dump;
    std::string bytes;
  } cases[] = {
      {"01020304 0A0B0C0D\n", std::string("\x01\x02\x03\x04\x0a\x0b\x0c\x0d", 8)},
      {"aabbccdd\n  11223344   \n", "\xaa\xbb\xcc\xdd\x11\x22\x33\x44"},
      {"000010 01020304 05060708\n41424344\n", "ABCD"},  // an address word of six digits
      {"FILE DBTABFILE0-0001\n41424344 4546\nEND\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    TByteBuffer buffer;
    ConvertDump(c.dump, &buffer);
    EXPECT_EQ(c.bytes, Bytes(buffer)) << c.dump;
    // The converted bytes belong to the caller, who frees them for each case.
    FreeBytes(&buffer);
  }
}

// Joins all fields with bars, an unset field counting as empty, so the position of a value shows
// which field took it. Ten fields give nine bars, and a board that was never filled reads
// "|||||||||".
std::string Board(const TAdjunctBoard& board) {
  std::string joined;
  for (int i = 0; i < kBoardFields; ++i) joined += std::string(i ? "|" : "") + (board.fields[i].Text() ? board.fields[i].Text() : "");
  return joined;
}

TEST(FmsPieces, BoardListsFromTheirBlocks) {
  // The line without a label must be passed over without ending the block, since PCBREV and the
  // positions after it are still expected. The empty line at the end closes the block.
  std::string eight =
      "PRODNAME = CPU-A\nMADATE = 2019\nSERIALNO = S1\nBOARDREV = R2\nno label here\nPCBREV = P3\n"
      "POS-X = 4\nPOS-Y = 5\nPCIBNR = 6\n\n";
  // The serial number stands before the product name here, yet the name is expected in the first
  // field and the number in the third: the label chooses the field, not the order of the lines.
  std::string second = "SERIALNO = S2\nPRODNAME = IO-B\n\n";
  // Text between the blocks, such as the echoed command or the error line, uses up no record, so
  // the second board still lands in the second place. The last case gives a name of 60 characters,
  // of which the field keeps 51.
  struct {
    std::string listing;
    size_t records;
    std::vector<std::string> boards;
  } cases[] = {
      {"fcc_getbib\n\n" + eight + second, 2,
       {"CPU-A|2019|S1|R2|P3|4|5|6||", "IO-B||S2|||||||"}},
      // Three serial numbers, two blocks: the third record stays empty.
      {eight + "ERROR: bus 3\n\n" + second + "\n", 3,
       {"CPU-A|2019|S1|R2|P3|4|5|6||", "IO-B||S2|||||||", "|||||||||"}},
      {"PRODNAME = " + std::string(60, 'L') + "\n\n", 1, {std::string(51, 'L') + "|||||||||"}},
  };
  for (const auto& c : cases) {
    // The caller sets the number of records beforehand. FillBoardList fills them in place and
    // neither adds nor drops any, which the size check below relies on.
    std::vector<TAdjunctBoard> boards(c.records);
    FillBoardList(c.listing, &boards);
    ASSERT_EQ(c.boards.size(), boards.size());
    for (size_t i = 0; i < boards.size(); ++i) EXPECT_EQ(c.boards[i], Board(boards[i])) << c.listing << " " << i;
  }
}

TEST(FmsPieces, PositionsFromListings) {
  // The question marks make a value that was never written visible.
  KqString x = "?", y = "?";
  // The tab and the blanks after the colon are not part of the value.
  EXPECT_TRUE(PositionFromLabels("hwils\nX-position:\t 12\nY-position: 3\n", &x, &y));
  EXPECT_STREQ("12", x.Text());
  EXPECT_STREQ("3", y.Text());
  x = "?", y = "?";
  EXPECT_FALSE(PositionFromLabels("hwils\nnothing\n", &x, &y));
  struct {
    const char* listing;
    const char* x;
    const char* y;
  } cases[] = {{"hwifetch\nxpos: 7\nypos: 21\n", "7", "21"},
               {"xpos: 1234567\nypos: 2\n", "?", "?"},
               {"xpos: 7\nno colon\n", "?", "?"}};
  // x and y are not reset between the cases. After the first one they hold "7" and "21", so the
  // question marks expected next must be written by PositionFromLines itself. It takes both values
  // or neither: a seven-digit x also discards the good y, and a second line without a colon
  // discards the good x.
  for (const auto& c : cases) {
    PositionFromLines(c.listing, &x, &y);
    EXPECT_STREQ(c.x, x.Text()) << c.listing;
    EXPECT_STREQ(c.y, y.Text()) << c.listing;
  }
}

// A generation is the number after the hyphen, or the whole text when there is none, and its
// predecessor keeps ten digits: 0000100000 gives 0000099999. Subfile numbers have four digits and
// wrap, so after 3 of 3 comes 0001. Text that is not a number gives an empty result.
TEST(FmsPieces, SubfileAndGenerationNumbers) {
  EXPECT_EQ("0000099999", PreviousGeneration("DBTABFILE3-0000100000"));
  EXPECT_EQ("0000000004", PreviousGeneration("DBTABFILE3-0000000005"));
  EXPECT_EQ("0001200000", PreviousGeneration("0001200001"));
  EXPECT_EQ("0001", NextSubfileNumber("3", "3"));
  EXPECT_EQ("0003", NextSubfileNumber("0002", "3"));
  EXPECT_EQ("", NextSubfileNumber("X2", "3"));
}

// Code 308 names the table file and code 264 only the table. A code without a text of its own
// falls back to the bare sentence, which ends with a full stop and a line break instead of a
// colon.
TEST(FmsPieces, FaultTextsOfAnInterruptedPrint) {
  EXPECT_EQ("Failed to print table BOARDS on file:\nEnd of media. Database table file DBTABFILE2 has no available subfile.",
            PrintFaultText(308, "BOARDS", "DBTABFILE2"));
  EXPECT_EQ("Failed to print table BOARDS on file:\nCongestion in table.", PrintFaultText(264, "BOARDS", "DBTABFILE2"));
  EXPECT_EQ("Failed to print table BOARDS on file.\n", PrintFaultText(999, "BOARDS", "DBTABFILE2"));
}

// Table files of two subfiles each, the first printed into, and one
// table of 10 bytes.
TMmlEmulatorOptions TableExchange(int files) {
  // The length is given explicitly. Ten bytes do not fill the last four-byte word of a dump, so
  // the tests expect twelve back, the last two being zero.
  return DbTableExchange({{"BOARDS", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\xfe\xff", 10)}}, files);
}

// Holds one CFms at a time, made on the base fixture's terminal. The emulator's options are set
// before Open, and Make comes after it because it needs the open terminal.
class FmsTest : public TerminalTest {
 protected:
  void TearDown() override {
    // The CFms was made on the terminal and goes first, before the base fixture cleans up. Tests
    // that release it themselves set the pointer to null so that it is not released twice here.
    if (fms) fms->Release();
    TerminalTest::TearDown();
  }
  CFms* Make() {
    // The pointer is overwritten, so a test that calls this again has to release the earlier
    // object first. The cast gives access to the entries and the printed subfile.
    fms = static_cast<CFms*>(CreateFms(terminal));
    return fms;
  }
  // The client count serves as the number of the newest client, so only commands of the latest
  // connection are seen. In a test that connects several times, what an earlier case sent cannot
  // satisfy or spoil a later check.
  std::vector<std::string> Commands() { return emulator.Client(emulator.ClientCount()).commands; }
  // Compares the whole command, with its parameters and the closing semicolon. It tells whether a
  // command was sent, not when or how often.
  bool Sent(const std::string& command) {
    for (const std::string& each : Commands())
      if (each == command) return true;
    return false;
  }
  CFms* fms = nullptr;
};

TEST_F(FmsTest, ATableIsPrintedDumpedConvertedAndRemoved) {
  emulator.SetOptions(TableExchange(10));
  ASSERT_EQ(0, Open()) << PendingMessage();
  Make();
  TByteBuffer contents;
  // The name is given in lower case, while the command is expected with TAB=BOARDS in upper case.
  ASSERT_EQ(0, fms->GetTableFile("boards", &contents, false)) << PendingMessage();
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\xfe\xff\0\0", 12), Bytes(contents));
  FreeBytes(&contents);
  EXPECT_STREQ("DBTABFILE0-0002", fms->PrintedSubfile().Text());
  // Each file has two subfiles and the first is already printed into, so the print goes to 0002.
  // The number after it wraps to 0001.
  EXPECT_EQ("0002", std::string(fms->Entry(0).activeSubfile.Text()));
  EXPECT_EQ("0001", std::string(fms->Entry(0).nextSubfile.Text()));
  EXPECT_EQ(kFmsIoGroup, fms->FileSystem());
  EXPECT_FALSE(fms->Printed()) << "the printed subfile was removed";
  EXPECT_TRUE(Sent("DBTSP:TAB=BOARDS,FILE;"));
  EXPECT_TRUE(Sent("IOFAT:FILE=DBTABFILE0-0002,HEX;"));
  EXPECT_TRUE(Sent("INFIR:FILE=DBTABFILE0-0002;"));
}

// One file fewer than in the other tests is enough to stop the retrieval before anything is
// printed. The result is the same for both targets, and only the text depends on the target.
TEST_F(FmsTest, NineTableFilesAreNotEnough) {
  struct {
    int usage;
    const char* text;
  } cases[] = {{kTargetRavix20, "Failed to locate DBTABFILE file.\nPlease check that the database table files"},
               {kTargetRavix11, "Hardware Retrieval is not supported by this Ravix11"}};
  for (const auto& c : cases) {
    emulator.SetOptions(TableExchange(9));
    ASSERT_EQ(0, Open(c.usage)) << PendingMessage();
    Make();
    TByteBuffer contents;
    // Clears the text left by an earlier step, so that the text found below comes from this call.
    SetErrorText(nullptr);
    EXPECT_EQ(-1, fms->GetTableFile("boards", &contents, false)) << c.usage;
    EXPECT_NE(std::string::npos, std::string(PendingMessage()).find(c.text)) << PendingMessage();
    EXPECT_EQ(0u, contents.length);
    EXPECT_FALSE(Sent("DBTSP:TAB=BOARDS,FILE;"));
    SetErrorText(nullptr);
    // The CFms goes before the terminal it works on. Both pointers become null, so the next case
    // starts from nothing and TearDown does not release them again.
    fms->Release();
    fms = nullptr;
    terminal->Release();
    terminal = nullptr;
  }
}

TEST_F(FmsTest, AnInterruptedPrintShowsItsFaultCode) {
  TMmlEmulatorOptions options = TableExchange(10);
  // The print starts and then reports this code, unlike an unknown table, where the result says
  // that it never started.
  options.ioGroup.printFault = 308;
  emulator.SetOptions(options);
  ASSERT_EQ(0, Open()) << PendingMessage();
  Make();
  TByteBuffer contents;
  SetErrorText(nullptr);
  EXPECT_EQ(kFmsInterrupted, fms->GetTableFile("boards", &contents, false));
  // The text shows the table name as the caller wrote it, in lower case.
  EXPECT_NE(std::string::npos,
            std::string(PendingMessage())
                .find("Failed to print table boards on file:\nEnd of media. Database table file DBTABFILE0 has no "
                      "available subfile."))
      << PendingMessage();
  EXPECT_EQ(0u, contents.length);
  // A subfile whose print was interrupted is never dumped, so no partial table can reach the
  // caller.
  EXPECT_FALSE(Sent("IOFAT:FILE=DBTABFILE0-0002,HEX;"));
  SetErrorText(nullptr);
}

// The two failures come at different stages and keep different results: a dump that cannot be read
// gives -1, and a refused file state gives -2. With too few files the same Ravix11 text comes with
// -1, so the text alone does not tell these cases apart.
TEST_F(FmsTest, AGarbledDumpOrFileStateHandsNothingOn) {
  struct {
    bool garbled;
    bool refusedState;
    long result;
    const char* text;
  } cases[] = {{true, false, -1, "Failed to read database file."},
               {false, true, -2, "Hardware Retrieval is not supported by this Ravix11"}};
  for (const auto& c : cases) {
    TMmlEmulatorOptions options = TableExchange(10);
    options.ioGroup.garbledDump = c.garbled;
    if (c.refusedState) options.ioGroup.refusals = {{"IOIFP", 11, "NO FILES"}};
    emulator.SetOptions(options);
    ASSERT_EQ(0, Open(kTargetRavix11)) << PendingMessage();
    Make();
    TByteBuffer contents;
    SetErrorText(nullptr);
    EXPECT_EQ(c.result, fms->GetTableFile("boards", &contents, false)) << c.text;
    EXPECT_NE(std::string::npos, std::string(PendingMessage()).find(c.text)) << PendingMessage();
    // The garbled dump fails after the print has succeeded, and even then the buffer must stay
    // empty.
    EXPECT_EQ(0u, contents.length) << c.text;
    SetErrorText(nullptr);
    fms->Release();
    fms = nullptr;
    terminal->Release();
    terminal = nullptr;
  }
}

// The print is turned down at once, so there is no fault code to explain and the text is the bare
// sentence. The result is kFmsNotStarted, not kFmsInterrupted.
TEST_F(FmsTest, AnUnknownTableFailsThePrint) {
  emulator.SetOptions(TableExchange(10));
  ASSERT_EQ(0, Open()) << PendingMessage();
  Make();
  TByteBuffer contents;
  SetErrorText(nullptr);
  EXPECT_EQ(kFmsNotStarted, fms->GetTableFile("nosuch", &contents, false));
  EXPECT_NE(std::string::npos, std::string(PendingMessage()).find("Failed to print table nosuch on file."));
  EXPECT_EQ(0u, contents.length);
  SetErrorText(nullptr);
}

TEST_F(FmsTest, OnTheAdjunctProcessorTheShellFindsTheFilesAndTheBoards) {
  TMmlEmulatorOptions options = Sarnex40Exchange(TableExchange(10));
  // This listing has no position labels, so the position has to come from the next command's
  // lines. Its x keeps the leading zero and is expected as "03".
  options.ioGroup.adjunct.hwils = {"HARDWARE INVENTORY", "no position here"};
  options.ioGroup.adjunct.hwifetch = {"Magazine x: 03", "Magazine y: 12"};
  options.ioGroup.adjunct.fccGetbib = {"", "PRODNAME = CPU-A", "SERIALNO = S1", "POS-X = 1", "", "PRODNAME = IO-B",
                                       "SERIALNO = S2", "PCIBNR = 7"};
  emulator.SetOptions(options);
  ASSERT_EQ(0, Open(kTargetSarnex40)) << PendingMessage();
  // The request is set once the terminal is open on this target and is cleared when the retrieval
  // has fetched the boards.
  ASSERT_TRUE(IsBoardInventoryRequested());
  Make();
  TByteBuffer contents;
  ASSERT_EQ(0, fms->GetTableFile("boards", &contents, false)) << PendingMessage();
  EXPECT_EQ(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\xfe\xff\0\0", 12), Bytes(contents));
  FreeBytes(&contents);
  EXPECT_EQ(kFmsAdjunct, fms->FileSystem());
  // Here the part after the hyphen is a generation of ten digits, not a subfile number of four. No
  // next one is worked out, so that field stays empty.
  EXPECT_STREQ("DBTABFILE0-0000100000", fms->PrintedSubfile().Text());
  EXPECT_EQ("0000100000", std::string(fms->Entry(3).activeSubfile.Text()));
  EXPECT_EQ(0u, fms->Entry(3).nextSubfile.Length());
  KqString x, y;
  GetAdjunctPosition(&x, &y);
  EXPECT_STREQ("03", x.Text());
  EXPECT_STREQ("12", y.Text());
  // Has to be fatal, because both boards are indexed below.
  ASSERT_EQ(2, GetAdjunctBoardCount());
  const TAdjunctBoard* boards = GetAdjunctBoards();
  EXPECT_EQ("CPU-A||S1|||1||||", Board(boards[0]));
  EXPECT_EQ("IO-B||S2|||||7||", Board(boards[1]));
  EXPECT_FALSE(IsBoardInventoryRequested());
  // The printed generation's predecessor goes, through the shell.
  EXPECT_TRUE(Sent("cpfrm DBTABFILE0-0000099999"));
  EXPECT_TRUE(Sent("exit"));
  // The boards and the position are kept outside the CFms, so releasing that object is not what
  // clears them and the test frees them itself. Afterwards the count is zero and the list is a
  // null pointer.
  FreeAdjunctBoards();
  FreeAdjunctPosition();
  EXPECT_EQ(0, GetAdjunctBoardCount());
  EXPECT_TRUE(GetAdjunctBoards() == nullptr);
}

}  // namespace
