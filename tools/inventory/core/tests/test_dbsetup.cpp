// The database set-up on the SQLite data source: a full and a meta-only
// run of the fixture directory, the column types and their second form, the
// line routines, one table of crafted files for every failure, files too
// large to take, and the release of every statement over repeated runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dbsetup.h"
#include "ivdbtest.h"
#include "ivops.h"
#include "ivsetupfixture.h"
#include "pxtest_answer.h"
#include "pxtest_handles.h"

namespace {

// Runs the database set-up against a real SQLite data source and reads the result back with SQL.
// The fixture holds the set-up files as a map from name to text; a test edits the map, and Run
// writes it to disk before it calls RunDatabaseSetup. TNoTinyint can stand in front of the
// connection to make chosen statements fail. Failures surface either in the return code and the
// pending message or in a "Continue?" box, and the answerers that press its buttons are given this
// title. Each test must leave the connection with a single reference, which TearDown checks.
const char kTitle[] = "IVK setup test";

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppTitle(kTitle);
    IVK_NEED_DATA_SOURCE();
    dbFile = ivdbtest::OdbcDir() + "/test_dbsetup.db";
    // Each test starts on a database made anew, so tables and rows from another test cannot affect
    // its counts.
    ASSERT_EQ(0, ConnectDataSource(nullptr, ivdbtest::FreshDatabase("test_dbsetup").c_str(), nullptr, &db))
        << PendingMessage();
    dir = ivdbtest::WinPath(ivdbtest::OdbcDir() + "/k880a.set");
    files = ivsetup::FixtureFiles();
  }
  void TearDown() override {
    // An answer of 0 shows that the test held the last reference, so a reference kept by a set-up
    // run fails the test here.
    if (db) EXPECT_EQ(0u, db->Release());
    SetErrorText(nullptr);
  }
  // Writes the files anew on each call, so a change to the map takes effect with the next Run. A
  // metaOnly of 0 does the full set-up.
  long Run(int metaOnly) {
    EXPECT_TRUE(ivsetup::WriteSetupFiles(dir, files));
    return RunDatabaseSetup(dir.c_str(), "HvxTables", "HvxAttribs", db, metaOnly);
  }
  // The first column of the query's first row as a number, -1 without one.
  long Number(const std::string& sql) {
    ISqlStmt* stmt = nullptr;
    // A table that does not exist fails here and gives -1, so tests can tell a missing table from
    // an empty one, which counts 0.
    if (db->PrepareBound(sql.c_str(), nullptr, "I4", &stmt) < 0) return -1;
    int value = -1;
    // Fetch, a missing row and an empty value all end in -1, and the statement is freed on each of
    // these paths.
    if (stmt->Execute() < 0 || stmt->Fetch() < 0 || stmt->CopyColumn(0, &value) <= 0) value = -1;
    stmt->Free();
    return value;
  }
  // "(failed)" means that the statement could not be prepared. An empty string means no row or no
  // text, as for a column that the table lacks.
  std::string Text(const std::string& sql) {
    ISqlStmt* stmt = nullptr;
    if (db->PrepareBound(sql.c_str(), nullptr, "A#254", &stmt) < 0) return "(failed)";
    char text[256] = "";
    long length = 0;
    if (stmt->Execute() >= 0 && stmt->Fetch() >= 0) length = stmt->CopyColumn(0, text);
    stmt->Free();
    return std::string(text, length > 0 ? (size_t)length : 0);
  }
  // SQLite keeps the type as it was written in the create statement, so this shows which form of a
  // type the set-up used.
  std::string ColumnType(const char* table, const char* column) {
    return Text(std::string("select type from pragma_table_info('") + table + "') where name='" + column + "'");
  }
  ISqlDb* db = nullptr;
  std::string dbFile;
  std::string dir;
  ivsetup::TSetupFiles files;
};

TEST(SetupText, ColumnTypes) {
  // Size and form matter as much as the type code. Text of 15 is varchar(15), but of 0 or 255 it
  // is text. Type 17 is smallint at size 2, image at size 0, and at size 30 varbinary(31), one
  // more than the size. Form 1 differs from form 0 in turning tinyint into byte; smallint stays as
  // it is.
  struct Case {
    int type, size, form;
    const char* column;
  } cases[] = {
      {0, 0, 0, "text"},          {0, 255, 0, "text"},          {17, 0, 0, "image"},
      {33, 300, 0, "image"},      {0, 15, 0, "varchar(15)"},    {17, 30, 0, "varbinary(31)"},
      {0, 1, 0, "char(1)"},       {16, 1, 0, "tinyint"},        {16, 1, 1, "byte"},
      {32, 1, 1, "byte"},         {17, 2, 0, "smallint"},       {33, 2, 1, "smallint"},
      {18, 4, 0, "integer"},      {34, 4, 0, "integer"},        {50, 4, 0, "smalldatetime"},
      {51, 8, 0, "datetime"},     {19, 8, 0, "binary(8)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.column, SetupColumnType((uint8_t)c.type, c.size, c.form)) << c.type << "/" << c.size << "/" << c.form;
}

TEST(SetupText, LineRoutines) {
  // Four lines: the header, a row with an empty middle field, an empty line and "last". The final
  // line feed ends the fourth line and does not start a fifth.
  const char text[] = "zA\tzB\tzC\n1\t\t3\n\nlast\n";
  EXPECT_EQ(3, CountHeaderColumns(text));
  EXPECT_EQ(4, CountLines(text));
  EXPECT_EQ(1, FindHeaderColumn(text, "zB"));
  // Names match whole and with their case, so neither "zb" nor "z" finds the column zB.
  EXPECT_EQ(-1, FindHeaderColumn(text, "zb"));
  EXPECT_EQ(-1, FindHeaderColumn(text, "z"));
  const char* row = NextLine(text);
  ASSERT_NE(nullptr, row);
  const char* start = nullptr;
  // The answer is the field's length and start is set to its first character. An empty field gives
  // 0 and a field past the row's end -1, which callers must keep apart.
  EXPECT_EQ(1, GetField(row, 0, &start));
  EXPECT_EQ('1', *start);
  EXPECT_EQ(0, GetField(row, 1, &start));
  EXPECT_EQ(1, GetField(row, 2, &start));
  EXPECT_EQ('3', *start);
  EXPECT_EQ(-1, GetField(row, 3, &start));
  const char* empty = NextLine(row);
  ASSERT_NE(nullptr, empty);
  // An empty line is handed back like any other, pointing at its own line feed, so skipping it is
  // up to the caller.
  EXPECT_EQ('\n', *empty);
  const char* last = NextLine(empty);
  ASSERT_NE(nullptr, last);
  // The line feed after "last" leads nowhere: null marks the end even though the text ends in a
  // line feed.
  EXPECT_EQ(nullptr, NextLine(last));
}

TEST_F(SetupTest, FullSetupBuildsAndFillsEveryTable) {
  ASSERT_EQ(0, Run(0)) << PendingMessage();
  EXPECT_STREQ("", PendingMessage());
  EXPECT_EQ(8, Number("select count(*) from HvxTables"));
  EXPECT_EQ(38, Number("select count(*) from HvxAttribs"));
  EXPECT_EQ(2, Number("select count(*) from HvxViews"));
  EXPECT_EQ(1, Number("select count(*) from HvxChViews"));
  // The count of 0 shows that the table was made without rows; a missing table would give -1.
  EXPECT_EQ(0, Number("select count(*) from HvxSearches"));
  EXPECT_EQ(2, Number("select count(*) from Magazines"));
  // The empty line is skipped, the last row without its line feed kept.
  EXPECT_EQ(3, Number("select count(*) from Boards"));
  EXPECT_EQ(2, Number("select zBoardNo from Boards where zMagNo=1 and zBoardType='SWB'"));
  // Type codes written as signature elements are stored as codes.
  EXPECT_EQ(51, Number("select zDataType from HvxAttribs where zAttribNo=105"));
  EXPECT_EQ(0, Number("select zDataType from HvxAttribs where zAttribNo=2"));
  EXPECT_EQ(33, Number("select zDataType from HvxAttribs where zAttribNo=19"));

  struct Column {
    const char *table, *column, *type;
  } columns[] = {
      {"Boards", "zPorts", "varbinary(31)"},    {"Boards", "zNodeId", "varchar(15)"},
      {"Boards", "zMagNo", "tinyint"},          {"Boards", "zBoardNo", "smallint"},
      {"Boards", "zInstalled", "datetime"},     {"HvxTables", "zPrimAttr", "varbinary(31)"},
      {"HvxAttribs", "zDataType", "tinyint"},   {"HvxAttribs", "zDefault", "varchar(254)"},
  };
  for (const Column& c : columns) EXPECT_EQ(c.type, ColumnType(c.table, c.column)) << c.table << "." << c.column;
  // The pk column holds the place in the primary key, counted from 1, or 0 for a column outside
  // it. zNodeId comes first and zBoardNo third.
  EXPECT_EQ(1, Number("select pk from pragma_table_info('Boards') where name='zNodeId'"));
  EXPECT_EQ(3, Number("select pk from pragma_table_info('Boards') where name='zBoardNo'"));
  EXPECT_EQ(1, Number("select \"notnull\" from pragma_table_info('Boards') where name='zMagNo'"));

  // A list with trailing zeros and a date-time read back in their forms.
  ISqlStmt* stmt = nullptr;
  ASSERT_EQ(0, db->PrepareBound("select zPorts, zInstalled from Boards where zMagNo=1 and zBoardNo=1", nullptr,
                                "N2#30;D8", &stmt));
  ASSERT_EQ(0, stmt->Execute());
  ASSERT_EQ(0, stmt->Fetch());
  uint16_t ports[15] = {};
  // Eight bytes are four 16-bit numbers, so the zero at index 3 is part of the stored list. A list
  // cut at its trailing zeros would come back shorter.
  ASSERT_EQ(8, stmt->CopyColumn(0, ports));
  EXPECT_EQ(1, ports[0]);
  EXPECT_EQ(2, ports[1]);
  EXPECT_EQ(0, ports[3]);
  TDateTimeValue when = {};
  ASSERT_EQ(8, stmt->CopyColumn(1, &when));
  // The time of day is kept in milliseconds: eight in the morning is 8 * 3600000 = 28800000.
  EXPECT_EQ(8u * 3600000, when.milliseconds);
  EXPECT_EQ(1, when.day);
  stmt->Free();
}

TEST_F(SetupTest, MetaOnlyKeepsHardwareRows) {
  ASSERT_EQ(0, Run(0)) << PendingMessage();
  // Two rows that no file contains: the one in Boards must survive the second run, the one in
  // HvxViews must not.
  ASSERT_EQ(0, db->ExecuteDirect("insert into Boards (zNodeId, zMagNo, zBoardNo) values ('NODE2', 1, 1)"));
  ASSERT_EQ(0, db->ExecuteDirect("insert into HvxViews (zViewNo, zLabel) values (9, 'Extra')"));
  // A different boards file, to show that a meta-only run does not load it.
  files["boards"] = "zNodeId\tzMagNo\tzBoardNo\nNODE3\t1\t1\n";
  ASSERT_EQ(0, Run(1)) << PendingMessage();
  // The three rows of the full run and NODE2 make 4, while HvxViews is rebuilt from its file and
  // falls from 3 back to 2.
  EXPECT_EQ(4, Number("select count(*) from Boards"));
  EXPECT_EQ(0, Number("select count(*) from Boards where zNodeId='NODE3'"));
  EXPECT_EQ(2, Number("select count(*) from HvxViews"));
}

// A connection in front of the real one that refuses "tinyint", as a
// database without that type would.
class TNoTinyint : public ISqlDb {
 public:
  // With refuseByte set, the second form of the type is refused as well, so a table with such a
  // column cannot be made at all.
  explicit TNoTinyint(ISqlDb* inner, bool refuseByte = false) : refuseByte_(refuseByte), inner_(inner) {}
  HRESULT __stdcall QueryInterface(REFIID, void** out) override {
    *out = this;
    return 0;
  }
  ULONG __stdcall AddRef() override { return (ULONG)++refs_; }
  // Counts without deleting, because the object lives on the test's stack. The count starts at 1
  // and must be back at 1 after the run.
  ULONG __stdcall Release() override { return (ULONG)--refs_; }
  long __stdcall ExecuteDirect(const char* sql) override {
    // The spaces around byte let it match as a type of its own and not as part of a longer word.
    if (strstr(sql, "tinyint") || (refuseByte_ && strstr(sql, " byte "))) {
      ++refused;
      // The message is set along with the code, as a failing statement on the real connection
      // would do, since the set-up shows it in its box.
      SetErrorText("ODBC Error (state 37000,code 1)\nunknown type tinyint");
      return kOdbcExecFailed;
    }
    return inner_->ExecuteDirect(sql);
  }
  // Prepared statements go straight to the real connection, so refusals are limited to what runs
  // through ExecuteDirect.
  long __stdcall Prepare(const char* sql, ISqlStmt** stmt) override { return inner_->Prepare(sql, stmt); }
  long __stdcall PrepareBound(const char* sql, const char* p, const char* c, ISqlStmt** stmt) override {
    return inner_->PrepareBound(sql, p, c, stmt);
  }
  int refused = 0;
  long refs_ = 1;

 private:
  bool refuseByte_;
  ISqlDb* inner_;
};

TEST_F(SetupTest, SecondFormWhenTheFirstFails) {
  TNoTinyint refusing(db);
  ASSERT_TRUE(ivsetup::WriteSetupFiles(dir, files));
  // Watches for message boxes during the run. A first form that fails must be followed by the
  // second without a question to the operator.
  BoxWatcher boxes;
  ASSERT_EQ(0, RunDatabaseSetup(dir.c_str(), "HvxTables", "HvxAttribs", &refusing, 0)) << PendingMessage();
  EXPECT_EQ(0u, boxes.Boxes().size());
  // One refusal for each of the four tables with a one-byte column: the first form is tried anew
  // for each table, and the second is not refused.
  EXPECT_EQ(4, refusing.refused) << "HvxAttribs, HvxViews, Magazines and Boards";
  EXPECT_EQ(1, refusing.refs_);
  EXPECT_EQ("byte", ColumnType("Boards", "zMagNo"));
  EXPECT_EQ("byte", ColumnType("HvxAttribs", "zDataType"));
  // The rows are loaded as usual into a table made with the second form.
  EXPECT_EQ(3, Number("select count(*) from Boards"));
}

// Both forms refused: the error and "Continue?"; Yes goes on with the next
// table, which is then made.
TEST_F(SetupTest, BothFormsFailingAsksToContinue) {
  TNoTinyint refusing(db, true);
  ASSERT_TRUE(ivsetup::WriteSetupFiles(dir, files));
  // No scripted answers, so each box gets the fallback, Yes. The title ties the answerer to this
  // test's boxes.
  DialogAnswerer answerer({}, IDYES, kTitle, {nullptr, 60000});
  ASSERT_EQ(0, RunDatabaseSetup(dir.c_str(), "HvxTables", "HvxAttribs", &refusing, 0)) << PendingMessage();
  std::vector<std::string> texts = answerer.Texts();
  // Each table asks once although two of its statements were refused, so the question comes after
  // the second form.
  ASSERT_EQ(4u, texts.size()) << "HvxAttribs, HvxViews, Magazines and Boards";
  EXPECT_NE(std::string::npos, texts[0].find("unknown type tinyint")) << texts[0];
  EXPECT_NE(std::string::npos, texts[0].find("Continue?")) << texts[0];
  // The count is -1 because Boards was not made, yet the run as a whole still answered 0.
  EXPECT_EQ(-1, Number("select count(*) from Boards"));
  EXPECT_EQ(1, Number("select count(*) from HvxChViews"));
}

// Every failure of a crafted set-up directory, after a full set-up: the
// failures of the meta files end the run before anything is dropped.
TEST_F(SetupTest, CraftedFilesEndWithTheirError) {
  // Tabs separate the fields, so the trailing tab in the row stands for an empty last field.
  // Without it the row would be one field short and end with another error.
  const std::string kHeaderT = "zTableNo\tzParent\tzLabel\tzPrimAttr\tzSecAttr\tzUpdAttr\n";
  const std::string kRowT = "20\t0\tMagazines\t100;101\t105\t\n";
  const std::string kHeaderA = "zAttribNo\tzLabel\tzDataType\tzMaxSize\tzDefault\tzExtra\n";
  const std::string kRowA = "100\tzNodeId\tA\t15\t\t\n101\tzMagNo\tN1\t1\t\t\n105\tzInstalled\tD8\t8\t\t\n";
  // The code gives the step that failed, and the message repeats it without the sign. A table
  // number that does not parse gives 134 and the number 128 gives 135. A type code above 255 and a
  // size that is no number share 230.
  struct Case {
    const char* what;
    const char* file;
    std::string text;  // empty: the file is removed
    long code;         // the run's answer
    const char* message;  // in the pending message, or in the box asking to continue
  } cases[] = {
      {"empty header", "hvxtables", "\n" + kRowT, -105, "[Database setup] Internal error (105)"},
      {"header alone", "hvxtables", kHeaderT, -110, "[Database setup] Internal error (110)"},
      {"no zTableNo", "hvxtables", "zParent\tzLabel\tzPrimAttr\tzSecAttr\n0\tX\t1\t2\n", -115, "Internal error (115)"},
      {"no zLabel", "hvxtables", "zTableNo\tzPrimAttr\tzSecAttr\n20\t1\t2\n", -120, "Internal error (120)"},
      {"no zPrimAttr", "hvxtables", "zTableNo\tzLabel\tzSecAttr\n20\tX\t2\n", -121, "Internal error (121)"},
      {"no zSecAttr", "hvxtables", "zTableNo\tzLabel\tzPrimAttr\n20\tX\t1\n", -122, "Internal error (122)"},
      {"a short row", "hvxtables", kHeaderT + "20\t0\tMagazines\n", -130, "Internal error (130)"},
      {"a table number that is no number", "hvxtables", kHeaderT + "x\t0\tM\t100\t105\t\n", -134,
       "Internal error (134)"},
      {"table number 128", "hvxtables", kHeaderT + "128\t0\tM\t100\t105\t\n", -135, "Internal error (135)"},
      {"a table defined twice", "hvxtables", kHeaderT + kRowT + kRowT, -136, "Internal error (136)"},
      {"a primary list that is no list", "hvxtables", kHeaderT + "20\t0\tM\ta;b\t105\t\n", -140,
       "Internal error (140)"},
      {"another list that is no list", "hvxtables", kHeaderT + "20\t0\tM\t100\tz\t\n", -141, "Internal error (141)"},
      {"no zAttribNo", "hvxattribs", "zLabel\tzDataType\tzMaxSize\tzDefault\tzExtra\nx\t0\t1\t\t\n", -205,
       "Internal error (205)"},
      {"no zLabel", "hvxattribs", "zAttribNo\tzDataType\tzMaxSize\tzDefault\tzExtra\n1\t0\t1\t\t\n", -206,
       "Internal error (206)"},
      {"no zDataType", "hvxattribs", "zAttribNo\tzLabel\tzMaxSize\tzDefault\tzExtra\n1\tx\t1\t\t\n", -207,
       "Internal error (207)"},
      {"no zMaxSize", "hvxattribs", "zAttribNo\tzLabel\tzDataType\tzDefault\tzExtra\n1\tx\t0\t\t\n", -208,
       "Internal error (208)"},
      {"no zDefault", "hvxattribs", "zAttribNo\tzLabel\tzDataType\tzMaxSize\tzExtra\n1\tx\t0\t1\t\n", -209,
       "Internal error (209)"},
      {"no zExtra", "hvxattribs", "zAttribNo\tzLabel\tzDataType\tzMaxSize\tzDefault\n1\tx\t0\t1\t\n", -210,
       "Internal error (210)"},
      {"a long row", "hvxattribs", kHeaderA + "1\tx\t0\t1\t\t\t\n", -215, "Internal error (215)"},
      {"an attribute number that is no number", "hvxattribs", kHeaderA + "one\tx\t0\t1\t\t\n", -216,
       "Internal error (216)"},
      {"attribute number 1024", "hvxattribs", kHeaderA + "1024\tx\t0\t1\t\t\n", -220, "Internal error (220)"},
      {"an attribute defined twice", "hvxattribs", kHeaderA + kRowA + "100\tzAgain\tA\t1\t\t\n", -226,
       "Internal error (226)"},
      {"a type code above 255", "hvxattribs", kHeaderA + "1\tx\t300\t1\t\t\n", -230, "Internal error (230)"},
      {"a size that is no number", "hvxattribs", kHeaderA + "1\tx\t0\tbig\t\t\n", -230, "Internal error (230)"},
      {"no tables file", "hvxtables", "", kSetupOpenFailed, "Could not open '"},
      {"a tables file of one byte", "hvxtables", "z", kSetupSizeFailed, "File error\nFile: "},
      {"no attributes file", "hvxattribs", "", kSetupOpenFailed, "attribs.txt'"},
  };
  // Fills the database first, so that the later counts can show whether a failing run touched it.
  ASSERT_EQ(0, Run(0)) << PendingMessage();
  // Each case starts from the whole set of files and spoils one, so the error can come from
  // nowhere else.
  const ivsetup::TSetupFiles good = files;
  for (const Case& c : cases) {
    files = good;
    if (c.text.empty())
      files.erase(c.file);
    else
      files[c.file] = c.text;
    // Cleared for each case, since the message of the case before would otherwise still be
    // pending.
    SetErrorText(nullptr);
    BoxWatcher boxes;
    EXPECT_EQ(c.code, Run(0)) << c.what;
    EXPECT_NE(std::string::npos, std::string(PendingMessage()).find(c.message)) << c.what << ": " << PendingMessage();
    EXPECT_EQ(0u, boxes.Boxes().size()) << c.what << ": the command shows it";
    // All three rows are still there, so the meta files were judged before the first table was
    // dropped. A check added after the drop would fail here.
    EXPECT_EQ(3, Number("select count(*) from Boards")) << c.what << ": nothing was dropped";
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(ivdbtest::WinPath(dbFile).c_str())) << c.what;
  }
  SetErrorText(nullptr);
}

// Failures of one table ask whether to go on; No ends the run.
TEST_F(SetupTest, TableFailuresAskToContinue) {
  // These errors belong to a single table, so they come in a box of their own instead of ending
  // the run with a code. A missing attribute stops the table from being made; the faults in the
  // magazines file stop its rows.
  struct Case {
    const char* what;
    const char* file;
    std::string text;
    const char* box;
  } cases[] = {
      {"a primary attribute missing", "hvxtables",
       "zTableNo\tzLabel\tzPrimAttr\tzSecAttr\n20\tMagazines\t999\t105\n",
       "Could not create table Magazines\nAttribute 999 missing\nError id: 305"},
      {"another attribute missing", "hvxtables", "zTableNo\tzLabel\tzPrimAttr\tzSecAttr\n20\tMagazines\t100\t998\n",
       "Could not create table Magazines\nAttribute 998 missing\nError id: 306"},
      {"a header name differing in case", "magazines", "zNodeId\tzmagno\nN\t1\n",
       "Could not insert row in Magazines\nAttribute zmagno missing\nError id: 405"},
      {"a value that does not convert", "magazines", "zNodeId\tzMagNo\nN\tone\n",
       "[Database setup] Internal error (425)"},
      {"more fields than the header", "magazines", "zNodeId\tzMagNo\nN\t1\t2\n", "Internal error (431)"},
      {"fewer fields than the header", "magazines", "zNodeId\tzMagNo\nN\n", "Internal error (432)"},
      {"a row the database refuses", "magazines", "zNodeId\tzMagNo\nN\t1\nN\t1\n", "ODBC Error (state "},
  };
  for (const Case& c : cases) {
    files = ivsetup::FixtureFiles();
    files[c.file] = c.text;
    // No is both the scripted answer and the fallback, so a box too many cannot hang the run and
    // shows up in the count below.
    DialogAnswerer answerer({{IDNO, "", {}, {}}}, IDNO, kTitle, {nullptr, 60000});
    EXPECT_EQ(kIvCancelled, Run(0)) << c.what;
    std::vector<std::string> texts = answerer.Texts();
    // One box exactly: after No the run stops and does not go on to ask about the next table.
    ASSERT_EQ(1u, texts.size()) << c.what;
    EXPECT_NE(std::string::npos, texts[0].find(c.box)) << c.what << ": " << texts[0];
    EXPECT_NE(std::string::npos, texts[0].find("Continue?")) << c.what;
    EXPECT_FALSE(answerer.TimedOut()) << c.what;
  }
  // Yes goes on with the next table.
  files = ivsetup::FixtureFiles();
  files["magazines"] = "zNodeId\tzMagNo\nN\tone\n";
  // Yes answers the first box and the fallback is No, so an unexpected second box would cancel the
  // run and fail the check for 0.
  DialogAnswerer yes({{IDYES, "", {}, {}}}, IDNO, kTitle, {nullptr, 60000});
  EXPECT_EQ(0, Run(0));
  EXPECT_EQ(1u, yes.Used());
  EXPECT_EQ(3, Number("select count(*) from Boards"));
}

// A file above 1 GiB, and one of 1 GiB that cannot be held: a file error,
// never a crash.
TEST_F(SetupTest, FilesTooLargeAreFileErrors) {
  ASSERT_TRUE(ivsetup::WriteSetupFiles(dir, files));
  std::string path = dir + "\\hvxtables.txt";
  // Sets the file's length by moving its end, without writing the contents, which keeps a file of
  // 1 GiB quick to make.
  auto sparse = [&](LONGLONG size) {
    // Opened without sharing, so the handle has to be closed before ReadSetupFile can open the
    // file.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER at;
    at.QuadPart = size;
    bool ok = h != INVALID_HANDLE_VALUE && SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return ok;
  };
  std::unique_ptr<char[]> text;
  // One byte above the limit: the file is refused and no buffer is handed back.
  ASSERT_TRUE(sparse(kSetupFileMaxSize + 1));
  EXPECT_EQ(kSetupSizeFailed, ReadSetupFile(dir.c_str(), "HvxTables", &text));
  EXPECT_NE(nullptr, strstr(PendingMessage(), "File error\nFile: ")) << PendingMessage();
  EXPECT_EQ(nullptr, text.get());
  SetErrorText(nullptr);

  // The address space taken up in pieces far below 1 GiB: the file's
  // buffer has nowhere to go.
  ASSERT_TRUE(sparse(kSetupFileMaxSize));
  std::vector<void*> taken;
  // The pieces are reserved but not committed, so they use up addresses and not memory. The loop
  // ends when no gap of 64 MiB is left, and then none can hold 1 GiB.
  for (void* p; (p = VirtualAlloc(nullptr, 64 << 20, MEM_RESERVE, PAGE_NOACCESS)) != nullptr;) taken.push_back(p);
  // The answer is kept and the pieces are given back before the checks, because reporting a
  // failure needs memory as well.
  long rc = ReadSetupFile(dir.c_str(), "HvxTables", &text);
  for (void* p : taken) VirtualFree(p, 0, MEM_RELEASE);
  EXPECT_EQ(kSetupSizeFailed, rc);
  EXPECT_NE(nullptr, strstr(PendingMessage(), "File error\nFile: ")) << PendingMessage();
  SetErrorText(nullptr);
  // Removes the huge file so that it does not stay on the disk after the test.
  DeleteFileA(path.c_str());
}

TEST_F(SetupTest, RepeatedRunsReleaseEveryStatement) {
  ASSERT_EQ(0, Run(0)) << PendingMessage();
  // Counted after a first run, so that handles opened once and then kept do not pass for a leak.
  int handles = OpenHandleCount();
  for (int i = 0; i < 3; ++i) {
    // Alternates full, meta-only and full, so both kinds of run are covered.
    ASSERT_EQ(0, Run(i % 2)) << PendingMessage();
    EXPECT_EQ(1, OdbcLiveObjects()) << "only the test's connection";
  }
  EXPECT_EQ(handles, OpenHandleCount());
  // AddRef answers the new count: the test's reference and this one make 2. The Release below
  // takes it back to 1, which TearDown expects.
  ULONG refs = db->AddRef();
  EXPECT_EQ(2u, refs) << "the runs keep no reference";
  db->Release();
}

}  // namespace
