// The exchange's database: table files decoded row by row (a built file,
// and a table printed by the emulator and fetched through the terminal),
// the statement's refusals, and the row transactions against the
// emulator: in order, refused, and an end the exchange does not commit.
#include <string>
#include <vector>

#include "ivdbs.h"
#include "ivtablefile.h"
#include "ivtermfixture.h"
#include "ivtypes.h"

namespace {

// Reads the exchange's tables through IDbs and IStmt in two ways. DbsDecode hands bytes straight
// to a statement's Decode, which tests the file format without sending a command, while
// DbsExchange runs Execute against the emulator and compares the commands it received. Boards()
// supplies the table for both. In each, a statement is freed before its database object, and that
// is released before the terminal. Errors come as a return code plus the pending message, which is
// shared, so tests clear it before they check for a new one.
TTableFile Boards() {
  TTableFile file;
  // The number before each name is its type: 3 text, 1 two bytes, 0 one byte and 2 four bytes. The
  // rows below store their values in this order.
  file.attributes = {{3, "MAGNO"}, {1, "SLOT"}, {0, "STATE"}, {2, "SERIAL"}};
  // A flag byte stands before each value: 0 means that a value follows, 1 that there is none, and
  // 0xff in place of a row's first flag ends the table. Numbers have their low byte first, so 05
  // 00 is slot 5. Strings with zero bytes need an explicit length, or they would end at the first
  // zero.
  file.rows = std::string("\0", 1) + Txt("MAG-1") + std::string("\0\x05\x00", 3) + std::string("\0\x09", 2) +
              std::string("\0\x78\x56\x34\x12", 5) +  // first row
              std::string("\0", 1) + Txt("MAG-2") + std::string("\x01", 1) + std::string("\0\x01", 2) +
              std::string("\x01", 1) + "\xff";
  return file;
}

// The caller owns the bytes and must release them with FreeBytes.
TByteBuffer Buffer(const std::string& bytes) {
  TByteBuffer buffer;
  SetBytes(&buffer, bytes.data(), (uint32_t)bytes.size());
  return buffer;
}

// A negative answer turns into text such as "<-6888819>", so a failure shows its code in the
// comparison. The length comes from GetColumn, which keeps zero bytes inside numbers.
std::string Column(IStmt* stmt, int index) {
  void* data = nullptr;
  long n = stmt->GetColumn(index, &data);
  return n < 0 ? "<" + std::to_string(n) + ">" : std::string((const char*)data, (size_t)n);
}

// A statement over a terminal that is never used: the decoding alone.
class DbsDecode : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    ASSERT_EQ(0, Open()) << PendingMessage();
    ASSERT_EQ(0, CreateDbs(GetProgramDirectory(), terminal, &dbs));
  }
  void TearDown() override {
    if (stmt) stmt->Free();
    if (dbs) dbs->Release();
    TerminalTest::TearDown();
    SetErrorText(nullptr);
  }
  // Frees the statement of the previous call, so a pointer from an earlier Decoded is dead after
  // the next one. Decode stands in for Execute, and the caller gets its code through result.
  CDbsStmt* Decoded(const char* projection, const std::string& bytes, long* result) {
    if (stmt) stmt->Free();
    IStmt* opened = nullptr;
    EXPECT_EQ(0, dbs->OpenTable("BOARDS", projection, 0, &opened));
    stmt = static_cast<CDbsStmt*>(opened);
    TByteBuffer buffer = Buffer(bytes);
    *result = stmt->Decode(buffer);
    // The rows are fetched after this, so the statement must not depend on the buffer passed in.
    FreeBytes(&buffer);
    return stmt;
  }
  IDbs* dbs = nullptr;
  CDbsStmt* stmt = nullptr;
};

TEST_F(DbsDecode, RowsOfTheRequestedAttributesInTheirOrder) {
  long result = 1;
  // Comma, space and semicolon all separate names, and lower case finds the upper-case attributes.
  // The columns follow this list rather than the file: column 0 is SERIAL, which the file stores
  // last.
  CDbsStmt* s = Decoded("serial, magno slot;state", Boards().Bytes(), &result);
  ASSERT_EQ(0, result) << PendingMessage();
  EXPECT_EQ(0, memcmp("STAMP!", s->Stamp(), 6));
  EXPECT_EQ(4, s->AttributeCount());
  EXPECT_EQ(4, s->GetColumnCount());
  EXPECT_EQ(kTypeUInt32, s->GetColumnType(0));
  EXPECT_EQ(kTypeText, s->GetColumnType(1));
  EXPECT_EQ(kTypeUInt16, s->GetColumnType(2));
  EXPECT_EQ(kTypeUInt8, s->GetColumnType(3));
  EXPECT_EQ(4, s->GetColumnMaxSize(0));
  EXPECT_EQ(31, s->GetColumnMaxSize(1));
  EXPECT_EQ(2, s->GetColumnMaxSize(2));
  EXPECT_EQ(1, s->GetColumnMaxSize(3));
  ASSERT_EQ(0, s->Fetch()) << PendingMessage();
  EXPECT_EQ(std::string("\x78\x56\x34\x12", 4), Column(s, 0));
  EXPECT_EQ("MAG-1", Column(s, 1));
  EXPECT_EQ(std::string("\x05\x00", 2), Column(s, 2));
  EXPECT_EQ("\x09", Column(s, 3));
  char copy[8] = "xxxxxxx";
  // The answer is the number of bytes copied. Five of the seven x are overwritten and the zero
  // seen by the comparison is the buffer's own, so callers must end the text themselves.
  EXPECT_EQ(5, s->CopyColumn(1, copy));
  EXPECT_STREQ("MAG-1xx", copy) << "no zero is added";
  ASSERT_EQ(0, s->Fetch()) << PendingMessage();
  EXPECT_EQ("", Column(s, 0)) << "an attribute without value is empty";
  EXPECT_EQ("MAG-2", Column(s, 1));
  EXPECT_EQ("", Column(s, 2));
  EXPECT_EQ(kDbsNoMoreRows, s->Fetch());
  EXPECT_EQ(kDbsNoMoreRows, s->Fetch()) << "the end marker keeps answering";
  // Index 4 is one past the last of the four columns. The four accessors each answer with a code
  // of their own.
  EXPECT_EQ(-6888819, s->GetColumn(4, nullptr));
  EXPECT_STREQ("Failed to retrieve attribute", PendingMessage());
  EXPECT_EQ(-6888821, s->CopyColumn(4, copy));
  EXPECT_EQ(-6888823, s->GetColumnType(4));
  EXPECT_EQ(-6888825, s->GetColumnMaxSize(4));
}

TEST_F(DbsDecode, AHeaderEndingOnItsBlockPutsTheStructureOneBlockOn) {
  TTableFile file = Boards();
  // A header of exactly one block: its end marker is the block's last byte.
  std::string header = std::string(1, '\x07') + "STAMP!" + Txt("T1") + Txt("T2");
  // One byte is held back for the end marker. The header so far takes 13 bytes, which leaves 2048
  // - 13 - 1 = 2034.
  size_t room = 2048 - header.size() - 1;
  // A full entry takes a flag, three length bytes and 3 * 255 characters, 769 in all. Two of them
  // bring the room from 2034 to 496, and the last entry fills that with 492 characters, 164 in
  // each text, which still fits a length byte.
  while (room >= 4 + 3 * 255) {
    std::string big = std::string(1, '\0') + Txt(std::string(255, 'x')) + Txt(std::string(255, 'y')) + Txt(std::string(255, 'z'));
    header += big;
    room -= big.size();
  }
  // The last entry takes the rest: 4 length bytes and room-4 characters.
  size_t chars = room - 4;
  header += std::string(1, '\0') + Txt(std::string(chars / 3, 'p')) + Txt(std::string(chars / 3, 'q')) +
            Txt(std::string(chars - 2 * (chars / 3), 'r')) + "\xff";
  ASSERT_EQ(2048u, header.size());
  // Drops the built file's own header block and keeps the structure and rows that follow it.
  std::string bytes = file.Bytes().substr(2048);
  long result = 1;
  // The block of zeros sits where the structure would otherwise start, so the decoding succeeds if
  // the structure is read from byte 4096.
  CDbsStmt* s = Decoded("magno", header + std::string(2048, '\0') + bytes, &result);
  ASSERT_EQ(0, result) << PendingMessage();
  ASSERT_EQ(0, s->Fetch());
  EXPECT_EQ("MAG-1", Column(s, 0));
  // Read at byte 2048, the structure is a block of zeros: no such attribute.
  Decoded("magno", header + bytes, &result);
  EXPECT_NE(0, result);
}

TEST_F(DbsDecode, BadProjectionsAndDamagedFilesGiveTheirCodes) {
  std::string good = Boards().Bytes();
  // An empty text means that the message is not checked. Five names against a table of four
  // attributes get their own code, not the one for a missing name. The files cut at 1000 and 3000
  // bytes share one code, so the message alone tells structure from values.
  struct {
    const char* projection;
    std::string bytes;
    long result;
    const char* text;
  } cases[] = {
      {"magno, 2slot", good, -6888832, "2SLOT is not a valid attribute name"},
      {"magno, colour", good, -6888838, "The attribute COLOUR could not be found in the table BOARDS."},
      {"a b c d e", good, -6888837, ""},
      {"magno", "", -1, "File is empty"},
      {"magno", std::string("\x07STAMP!", 7) + Txt("T1") + Txt("T2") + "\x05", -6888833,
       "Failed to parse table information"},
      {"magno", good.substr(0, 1000), -6888834, "Failed to parse table structure"},
      {"magno", good.substr(0, 3000), -6888834, "Failed to parse table values"},
  };
  for (const auto& c : cases) {
    // Without this, the message of the previous case could satisfy the check.
    SetErrorText(nullptr);
    long result = 1;
    CDbsStmt* s = Decoded(c.projection, c.bytes, &result);
    EXPECT_EQ(c.result, result) << c.projection;
    if (*c.text) EXPECT_STREQ(c.text, PendingMessage()) << c.projection;
    // After a failed Decode the statement answers as one not yet read: no rows, no columns and no
    // column count.
    EXPECT_EQ(kDbsNotRead, s->Fetch());
    EXPECT_EQ(-6888818, s->GetColumn(0, nullptr));
    EXPECT_EQ(-6888827, s->GetColumnCount());
  }
}

TEST_F(DbsDecode, ATruncatedOrBadRowFailsItsScan) {
  // MAGNO, the one attribute asked for, is whole in the first three cases and the damage comes
  // after it. A row is therefore scanned to its end, whatever the projection. An end marker counts
  // as damage once a row has begun, and 7 is no valid flag.
  struct {
    std::string rows;
    long result;
  } cases[] = {
      {std::string("\0", 1) + Txt("MAG-1") + std::string("\0\x05", 2), kDbsRowFlagEnd},
      {std::string("\0", 1) + Txt("MAG-1") + std::string("\x07", 1), kDbsRowFlagBad},
      {std::string("\0", 1) + Txt("MAG-1") + "\xff", kDbsRowFlagEnd},
      {"", kDbsPastEnd},
  };
  for (const auto& c : cases) {
    TTableFile file = Boards();
    file.rows = c.rows;
    long result = 1;
    CDbsStmt* s = Decoded("magno", file.Bytes(), &result);
    // Decode accepts the file, because damage inside a row does not show until Fetch reaches it.
    ASSERT_EQ(0, result) << PendingMessage();
    SetErrorText(nullptr);
    EXPECT_EQ(c.result, s->Fetch());
    if (c.result != kDbsPastEnd) EXPECT_STREQ("Failed to scan table row", PendingMessage());
  }
}

TEST_F(DbsDecode, OpenTableWithFlagsAndTheParameterSlotsAreRefused) {
  IStmt* opened = nullptr;
  EXPECT_EQ(kDbsNotImplemented, dbs->OpenTable("BOARDS", "magno", 1, &opened));
  // A refused call must leave the caller's pointer null, so there is nothing to free.
  EXPECT_EQ(nullptr, opened);
  ASSERT_EQ(0, dbs->OpenTable("BOARDS", "magno", 0, &opened));
  EXPECT_EQ(-6888811, opened->SetParam(0, "", 0));
  EXPECT_EQ(-6888812, opened->GetParam(0, nullptr));
  EXPECT_EQ(-6888813, opened->CopyParam(0, nullptr));
  EXPECT_EQ(-6888814, opened->GetParamType(0));
  EXPECT_EQ(-6888815, opened->GetParamMaxSize(0));
  EXPECT_EQ(-6888816, opened->GetParamCount());
  EXPECT_EQ(-6888817, opened->SetColumn(0, "", 0));
  EXPECT_EQ(0, opened->Close());
  opened->Free();
}

TMmlEmulatorOptions DbExchange() { return DbTableExchange({{"BOARDS", Boards().Bytes()}}); }

class DbsExchange : public TerminalTest {
 protected:
  // The options are set before Open, so that the session starts with them.
  void Start(const TMmlEmulatorOptions& options) {
    emulator.SetOptions(options);
    ASSERT_EQ(0, Open()) << PendingMessage();
    ASSERT_EQ(0, CreateDbs(GetProgramDirectory(), terminal, &dbs));
  }
  void TearDown() override {
    if (dbs) dbs->Release();
    TerminalTest::TearDown();
    SetErrorText(nullptr);
  }
  // Takes the latest client, so a test that connects several times sees the commands of its
  // current session.
  std::vector<std::string> Commands() { return emulator.Client(emulator.ClientCount()).commands; }
  IDbs* dbs = nullptr;
};

TEST_F(DbsExchange, ATablePrintedOnTheExchangeIsReadRowByRow) {
  Start(DbExchange());
  IStmt* stmt = nullptr;
  ASSERT_EQ(0, dbs->OpenTable("BOARDS", "magno,serial", 0, &stmt));
  EXPECT_TRUE(Commands().empty()) << "nothing is sent before Execute";
  // Execute may change the status display while it works, but it must leave it at the depth it
  // found.
  int depth = StatusDepth();
  ASSERT_EQ(0, stmt->Execute()) << PendingMessage();
  EXPECT_EQ(depth, StatusDepth());
  ASSERT_EQ(0, stmt->Fetch());
  EXPECT_EQ("MAG-1", Column(stmt, 0));
  EXPECT_EQ(std::string("\x78\x56\x34\x12", 4), Column(stmt, 1));
  ASSERT_EQ(0, stmt->Fetch());
  EXPECT_EQ(kDbsNoMoreRows, stmt->Fetch());
  stmt->Free();
  // A name the table lacks fails after the fetch; one with a digit first
  // fails before anything is sent.
  ASSERT_EQ(0, dbs->OpenTable("BOARDS", "colour", 0, &stmt));
  EXPECT_EQ(-6888838, stmt->Execute());
  stmt->Free();
  // The count is taken before the bad name is tried; an equal count afterwards proves that nothing
  // was sent.
  size_t sent = Commands().size();
  ASSERT_EQ(0, dbs->OpenTable("BOARDS", "9lives", 0, &stmt));
  EXPECT_EQ(-6888832, stmt->Execute());
  EXPECT_NE(std::string::npos, std::string(PendingMessage()).find("9LIVES is not a valid attribute name"));
  EXPECT_EQ(sent, Commands().size());
  stmt->Free();
}

TEST_F(DbsExchange, RowChangesReachTheExchangeInTransactions) {
  Start(DbExchange());
  EXPECT_EQ(0, dbs->InsertRow("BOARDS", "MAGNO=MAG-3,SLOT=4")) << PendingMessage();
  // The message is set on success too, so a non-empty pending message does not by itself mean
  // failure.
  EXPECT_NE(std::string::npos, std::string(PendingMessage()).find("The command DBTRE succeeded")) << PendingMessage();
  EXPECT_EQ(0, dbs->ChangeRow("BOARDS", "MAGNO=MAG-3,SLOT=5")) << PendingMessage();
  EXPECT_EQ(0, dbs->DeleteRow("BOARDS", "MAGNO=MAG-3")) << PendingMessage();
  // Each change is a transaction of its own: a start, one row command, the end asking for a
  // commit, and a lone ";". The row text goes out unchanged after the table's name.
  std::vector<std::string> expected = {"dbtri;", "dbtsi:tab=BOARDS,MAGNO=MAG-3,SLOT=4;", "dbtre:com;", ";",
                                       "dbtri;", "dbtsc:tab=BOARDS,MAGNO=MAG-3,SLOT=5;", "dbtre:com;", ";",
                                       "dbtri;", "dbtse:tab=BOARDS,MAGNO=MAG-3;",        "dbtre:com;", ";"};
  EXPECT_EQ(expected, Commands());
}

TEST_F(DbsExchange, ARefusedRowOrAnUncommittedEndFails) {
  // The code tells the step that failed: kDbsChangeFailed for the start, 2 less for the end, and 4
  // less for the row command. In the middle case no command is refused, but the end reports
  // ROLLEDBACK, which must count as a failure.
  struct {
    const char* verb;  // refused
    const char* action;
    long result;
    const char* text;
  } cases[] = {
      {"DBTSC", "COMMITTED", kDbsChangeFailed - 4, "\nThe command DBTSC failed\n\n"},
      {"", "ROLLEDBACK", kDbsChangeFailed - 2, "\nThe command DBTRE failed\n1 ROLLEDBACK"},
      {"DBTRI", "COMMITTED", kDbsChangeFailed, "\nThe command DBTRI failed\n\n"},
  };
  for (const auto& c : cases) {
    TMmlEmulatorOptions options = DbExchange();
    options.ioGroup.commitAction = c.action;
    if (*c.verb) options.ioGroup.refusals = {{c.verb, 14, "FUNCTION BLOCKED"}};
    Start(options);
    SetErrorText(nullptr);
    EXPECT_EQ(c.result, dbs->ChangeRow("BOARDS", "MAGNO=MAG-1,SLOT=5")) << c.verb << c.action;
    EXPECT_NE(std::string::npos, std::string(PendingMessage()).find(c.text)) << PendingMessage();
    // With the row command refused, index 0 is the start, 1 the row command and 2 the end. at()
    // throws if the end was not sent, instead of reading past the list.
    std::vector<std::string> commands = Commands();
    // A refused row command still ends the transaction.
    if (*c.verb && std::string(c.verb) == "DBTSC") EXPECT_EQ("dbtre:com;", commands.at(2));
    // Each case needs a fresh session, so the database object and then the terminal are released
    // here. Nulling both keeps TearDown from releasing them a second time.
    dbs->Release();
    dbs = nullptr;
    terminal->Release();
    terminal = nullptr;
  }
}

}  // namespace
