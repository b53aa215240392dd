// The ODBC access layer on the SQLite data source: the type mapping, the
// values that round-trip (variable binaries with trailing zeros, NULLs,
// date-times), cut parameters, index and end-of-rows answers, the error
// texts, connecting (a missing data source, the own data-source list) and
// the release of every statement and connection.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, whose types they use.
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <string>
#include <vector>

#include "ivdbtest.h"
#include "ivops.h"
#include "odbcdb.h"
#include "odbcpick.h"
#include "pxtest_answer.h"
#include "pxtest_handles.h"

namespace {

const char kTitle[] = "IVK odbc test";

::testing::Environment* const g_context = ::testing::AddGlobalTestEnvironment(new ivdbtest::AppContext);

// The fixture owns one reference to a connection on a new database. A prepared statement holds the
// connection as well, so a test that forgets to free one fails in TearDown, where the last Release
// must answer 0.
class OdbcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppTitle(kTitle);
    IVK_NEED_DATA_SOURCE();
    // A fatal failure here makes googletest skip the test body, so the bodies can use db without
    // checking it.
    ASSERT_EQ(0, ConnectDataSource(nullptr, ivdbtest::FreshDatabase("test_odbc").c_str(), nullptr, &db))
        << PendingMessage();
  }
  void TearDown() override {
    // TearDown also runs after a failed SetUp, when db is still null.
    if (db) EXPECT_EQ(0u, db->Release());
    // The pending message lives outside the fixture; clearing it keeps one test's error text from
    // reaching the next.
    SetErrorText(nullptr);
  }
  ISqlDb* db = nullptr;
};

// The size picks the mapping as much as the type does. Type 17 is an unsigned number at size 2, a
// variable binary at 30 and a long binary at 0 or 255. The short variable forms get one byte more
// than their size (text 15 gives 16, binary 30 gives 31), while the long and fixed forms keep the
// exact size.
TEST(OdbcMapping, TypeCodeAndSize) {
  struct Case {
    int type, size;
    short cType, sqlType;
    // The buffer length in ODBC's terms, which can differ from the program's size: type 50 has 4
    // bytes in the program but 6 as an ODBC date, and type 51 has 8 but 16 as a timestamp.
    long length;
  } cases[] = {
      {0, 0, SQL_C_CHAR, SQL_LONGVARCHAR, 0},
      {0, 300, SQL_C_CHAR, SQL_LONGVARCHAR, 300},
      {17, 0, SQL_C_BINARY, SQL_LONGVARBINARY, 0},
      {17, 255, SQL_C_BINARY, SQL_LONGVARBINARY, 255},
      {0, 1, SQL_C_CHAR, SQL_CHAR, 2},
      {0, 15, SQL_C_CHAR, SQL_VARCHAR, 16},
      {17, 30, SQL_C_BINARY, SQL_VARBINARY, 31},
      {16, 1, SQL_C_UTINYINT, SQL_TINYINT, 1},
      {17, 2, SQL_C_USHORT, SQL_SMALLINT, 2},
      {18, 4, SQL_C_ULONG, SQL_INTEGER, 4},
      {32, 1, SQL_C_STINYINT, SQL_TINYINT, 1},
      {33, 2, SQL_C_SSHORT, SQL_SMALLINT, 2},
      {34, 4, SQL_C_SLONG, SQL_INTEGER, 4},
      {50, 4, SQL_C_DATE, SQL_DATE, 6},
      {51, 8, SQL_C_TIMESTAMP, SQL_TIMESTAMP, 16},
      {19, 8, SQL_C_BINARY, SQL_BINARY, 8},
  };
  for (const Case& c : cases) {
    TOdbcBinding b = OdbcBindingOf((uint8_t)c.type, c.size);
    EXPECT_EQ(c.cType, b.cType) << c.type << "/" << c.size;
    EXPECT_EQ(c.sqlType, b.sqlType) << c.type << "/" << c.size;
    EXPECT_EQ(c.length, b.bufferLength) << c.type << "/" << c.size;
  }
}

// One row in, read back through the same typed columns.
TEST_F(OdbcTest, ValuesRoundTrip) {
  // Column b is one byte wider than the 30 bytes bound to it, because the stored form carries a
  // closing FF after the data. With varbinary(30) a full value would not leave room for that byte.
  ASSERT_EQ(0, db->ExecuteDirect("create table t (k integer, b varbinary(31), s varchar(15), d datetime,"
                                 " e date, c char(1))"));
  ISqlStmt* insert = nullptr;
  // The signature describes the parameters in order, separated by semicolons, with the maximum
  // size after the #. It must match the six question marks: k, b, s, d, e, c.
  ASSERT_EQ(0, db->PrepareBound("insert into t values(?,?,?,?,?,?)", "I4;N2#30;A#15;D8;D4;A", nullptr, &insert));
  ASSERT_EQ(6, insert->GetParamCount());
  ISqlStmt* select = nullptr;
  // The last column reads b a second time as hex digits, so the test sees the stored bytes as well
  // as what the binary binding makes of them.
  ASSERT_EQ(0, db->PrepareBound("select b, s, d, e, c, hex(b) from t where k=?", "I4", "N2#30;A#15;D8;D4;A;A#80",
                                &select));
  EXPECT_EQ(6, select->GetColumnCount());
  EXPECT_EQ(51, select->GetColumnType(2));
  EXPECT_EQ(30, select->GetColumnMaxSize(0));

  const uint8_t list[6] = {7, 0, 0, 0, 0, 0};  // trailing zero bytes
  // 45296789 milliseconds after midnight is 12:34:56.789.
  TDateTimeValue when = {45296789, 25, 12, 2026};
  TDateValue day = {24, 12, 2026};
  struct Row {
    const char* what;
    const void* binary;
    long binaryLength;
    const char* text;
    long textLength;
    // Governs the one-character column too: when false, d, e and c are all given length 0 and must
    // come back empty.
    bool withDates;
    long expectBinary, expectText;
    const char* expectHex;
  } rows[] = {
      {"trailing zeros come back whole", list, 6, "abc", 3, true, 6, 3, "070000000000FF"},
      {"length 0 is NULL, read back as length 0", list, 0, "", 0, false, 0, 0, ""},
      {"an over-long text is cut to its size", list, 2, "0123456789abcdefghij", 20, true, 2, 15, "0700FF"},
      {"shorter values after longer ones", list, 1, "xy", 2, true, 1, 2, "07FF"},
  };
  int key = 0;
  // The same two prepared statements serve all the rows, so the order matters: the last row stores
  // 1 and 2 bytes after longer values and would show anything left over in the buffers.
  for (const Row& r : rows) {
    // A key of its own for each row makes the select find exactly one, which the second Fetch
    // below relies on.
    ++key;
    EXPECT_EQ(0, insert->SetParam(0, &key, 4));
    EXPECT_EQ(0, insert->SetParam(1, r.binary, r.binaryLength));
    EXPECT_EQ(0, insert->SetParam(2, r.text, r.textLength));
    EXPECT_EQ(0, insert->SetParam(3, &when, r.withDates ? 8 : 0));
    EXPECT_EQ(0, insert->SetParam(4, &day, r.withDates ? 4 : 0));
    EXPECT_EQ(0, insert->SetParam(5, "Y", r.withDates ? 1 : 0));
    ASSERT_EQ(0, insert->Execute()) << r.what << ": " << PendingMessage();

    EXPECT_EQ(0, select->SetParam(0, &key, 4));
    ASSERT_EQ(0, select->Execute()) << r.what << ": " << PendingMessage();
    ASSERT_EQ(0, select->Fetch()) << r.what << ": " << PendingMessage();
    void* data = nullptr;
    char text[32] = "";
    // CopyColumn is given no buffer size, so text must be large enough for what the rows produce:
    // 14 hex digits at most here. The test for a positive length keeps a negative answer from
    // turning into a huge string size.
    long hexLength = select->CopyColumn(5, text);
    EXPECT_EQ(r.expectHex, std::string(text, hexLength > 0 ? hexLength : 0)) << r.what << ": the stored form";
    // The length leaves out the closing byte: the first row is stored as 7 bytes and answers 6.
    ASSERT_EQ(r.expectBinary, select->GetColumn(0, &data)) << r.what;
    EXPECT_EQ(0, memcmp(data, r.binary, r.expectBinary)) << r.what;
    ASSERT_EQ(r.expectText, select->CopyColumn(1, text)) << r.what;
    // Only the expected length is compared, since the third row sends 20 characters and gets the
    // first 15 back.
    EXPECT_EQ(std::string(r.text, r.expectText), std::string(text, r.expectText)) << r.what;
    if (r.withDates) {
      TDateTimeValue back = {};
      ASSERT_EQ(8, select->CopyColumn(2, &back)) << r.what;
      // The fraction of the second does not survive the trip: 45296789 comes back as 45296000.
      EXPECT_EQ(45296000u, back.milliseconds) << r.what;
      EXPECT_EQ(25, back.day);
      EXPECT_EQ(12, back.month);
      EXPECT_EQ(2026, back.year);
      TDateValue backDay = {};
      ASSERT_EQ(4, select->CopyColumn(3, &backDay)) << r.what;
      EXPECT_EQ(0, memcmp(&day, &backDay, 4)) << r.what;
      EXPECT_EQ(1, select->CopyColumn(4, text));
      EXPECT_EQ('Y', text[0]);
    } else {
      EXPECT_EQ(0, select->GetColumn(2, &data)) << r.what;
      EXPECT_EQ(0, select->GetColumn(3, &data)) << r.what;
      EXPECT_EQ(0, select->GetColumn(4, &data)) << r.what;
    }
    EXPECT_EQ(kIvNoMoreData, select->Fetch()) << r.what;
    EXPECT_STREQ("", PendingMessage()) << r.what << ": the end of the rows is no error";
  }
  // The NULLs are NULLs in the table.
  ISqlStmt* count = nullptr;
  // Of the four rows only the second was given length 0, so the count is 1. It also shows that an
  // empty text is stored as NULL and not as an empty string.
  ASSERT_EQ(0, db->PrepareBound("select count(*) from t where b is null and s is null and d is null", nullptr,
                                "I4", &count));
  ASSERT_EQ(0, count->Execute());
  ASSERT_EQ(0, count->Fetch());
  int nulls = 0;
  count->CopyColumn(0, &nulls);
  EXPECT_EQ(1, nulls);
  // The statements must be freed before TearDown, or the connection's last Release would not
  // answer 0.
  EXPECT_EQ(0, count->Free());
  EXPECT_EQ(0, insert->Free());
  EXPECT_EQ(0, select->Free());
}

// A column value longer than its binding comes back cut, with the length
// of what the buffer holds, never the whole value's.
TEST_F(OdbcTest, LongColumnValuesAreCut) {
  // The values hold 20 characters, 20 bytes and 10 bytes, against bindings of 15, 6 and 8. The
  // binary ones are plain literals without a closing FF, and the answer is still the bound size.
  struct Case {
    const char* sql;
    const char* signature;
    long length;
  } cases[] = {
      {"select '0123456789abcdefghij'", "A#15", 15},
      {"select x'0100020003000400050006000700080009000A00'", "N2#6", 6},
      {"select x'0102030405060708090A'", "N8", 8},
  };
  for (const Case& c : cases) {
    ISqlStmt* stmt = nullptr;
    ASSERT_EQ(0, db->PrepareBound(c.sql, nullptr, c.signature, &stmt)) << c.sql;
    ASSERT_EQ(0, stmt->Execute()) << c.sql;
    ASSERT_EQ(0, stmt->Fetch()) << c.sql;
    char buffer[64];
    EXPECT_EQ(c.length, stmt->CopyColumn(0, buffer)) << c.sql;
    stmt->Free();
  }
}

// Indexes start at 0, so with one parameter and one column both 1 and -1 are out of range. Prepare
// gets no signature, so the counts of 1 come from the statement itself.
TEST_F(OdbcTest, IndexesOutOfRangeAndUnboundSizes) {
  ASSERT_EQ(0, db->ExecuteDirect("create table t (k integer)"));
  ISqlStmt* stmt = nullptr;
  ASSERT_EQ(0, db->Prepare("select k from t where k=?", &stmt));
  EXPECT_EQ(1, stmt->GetParamCount());
  EXPECT_EQ(1, stmt->GetColumnCount());
  void* data;
  int value = 1;
  char buffer[8];
  long answers[] = {
      stmt->SetParam(1, &value, 4),  stmt->SetParam(-1, &value, 4), stmt->GetParam(1, &data),
      stmt->CopyParam(1, buffer),    stmt->GetParamType(1),         stmt->GetParamMaxSize(-1),
      stmt->GetColumn(1, &data),     stmt->CopyColumn(-1, buffer),  stmt->GetColumnType(1),
      stmt->GetColumnMaxSize(1),     stmt->BindParam(1, 1, 34, 4),  stmt->BindColumn(1, 2, 34, 4),
  };
  // The number printed on a failure is the place in the list above: 0 is SetParam(1), 11 is
  // BindColumn(1).
  for (size_t i = 0; i < sizeof answers / sizeof *answers; ++i) EXPECT_EQ(kIvNoMoreData, answers[i]) << i;
  // Index 0 is valid here, so it is the size of 0 that is refused, with a different code from a
  // bad index.
  EXPECT_EQ(kIvNotImplemented, stmt->BindParam(0, 1, 34, 0));
  EXPECT_EQ(kIvNotImplemented, stmt->SetColumn(0, &value, 4));
  EXPECT_EQ(0, stmt->Free());
}

// Each way of failing has its own code, so a caller can tell the failing step, while the text
// always has one shape: a heading with the state, a line break, then the driver's words.
TEST_F(OdbcTest, FailuresCarryTheDriverText) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; the connection comes
    // in as the argument.
    long (*run)(ISqlDb*);
    long code;
  } cases[] = {
      {"a failing statement", [](ISqlDb* d) { return d->ExecuteDirect("create tabel x (a integer)"); },
       kOdbcExecFailed},
      {"a statement that does not prepare",
       [](ISqlDb* d) {
         // Nothing frees s after the failure, so a failed Prepare must not keep a reference:
         // TearDown still expects the count to reach 0.
         ISqlStmt* s = nullptr;
         return d->Prepare("select nothing from nowhere", &s);
       },
       kOdbcPrepareFailed},
      {"a bound statement that does not prepare",
       [](ISqlDb* d) {
         ISqlStmt* s = nullptr;
         return d->PrepareBound("select nothing from nowhere", "N2", "N2", &s);
       },
       kOdbcBoundPrepareFailed},
  };
  for (const Case& c : cases) {
    // Cleared first, so that a text left by the previous case cannot satisfy the checks.
    SetErrorText(nullptr);
    EXPECT_EQ(c.code, c.run(db)) << c.what;
    EXPECT_EQ(0, strncmp(PendingMessage(), "ODBC Error (state ", 18)) << c.what << ": " << PendingMessage();
    EXPECT_NE(nullptr, strchr(PendingMessage(), '\n')) << c.what;
  }
  // A long driver text is cut to its 350 characters.
  SetErrorText(nullptr);
  // SQLite names the unknown table in its error, so 400 letters push the driver's text past the
  // limit.
  std::string sql = "select * from " + std::string(400, 'q');
  EXPECT_EQ(kOdbcExecFailed, db->ExecuteDirect(sql.c_str()));
  const char* message = strchr(PendingMessage(), '\n');
  ASSERT_NE(nullptr, message);
  // Counting starts after the line break: the heading is not part of the 350.
  EXPECT_EQ((size_t)kOdbcMessageSize, strlen(message + 1)) << PendingMessage();
}

// The count runs 1 from the connect, 2 after AddRef, 3 with the statement, 2 after Release, 1
// after Free and 0 in TearDown.
TEST_F(OdbcTest, ReferencesAndInterfaces) {
  void* out = nullptr;
  EXPECT_EQ(0, db->QueryInterface(IID_IUnknown, &out));
  EXPECT_EQ((void*)db, out);
  EXPECT_EQ(2u, db->AddRef());
  ISqlStmt* stmt = nullptr;
  ASSERT_EQ(0, db->Prepare("select 1", &stmt));
  // The statement holds the connection until it is freed.
  EXPECT_EQ(2u, db->Release());
  EXPECT_EQ(0, stmt->Free());
}

TEST(OdbcConnect, MissingDataSource) {
  SetAppTitle(kTitle);
  IVK_NEED_DATA_SOURCE();
  ISqlDb* db = nullptr;
  BoxWatcher boxes;
  EXPECT_EQ(kOdbcConnectFailed, ConnectDataSource(nullptr, "DSN=No Such Source", nullptr, &db));
  // A failed connect leaves the pointer null, so there is nothing to release.
  EXPECT_EQ(nullptr, db);
  EXPECT_NE(nullptr, strstr(PendingMessage(), "ODBC Error (state IM002,code 0)\n")) << PendingMessage();
  EXPECT_NE(nullptr, strstr(PendingMessage(), "Data source name not found")) << PendingMessage();
  EXPECT_EQ(0u, boxes.Boxes().size());
  SetErrorText(nullptr);
}

// The driver manager cannot show its dialog here: the own list stands in,
// with or without an owner window, although the driver manager has a
// default data source it would take.
TEST(OdbcConnect, OwnDataSourceList) {
  SetAppTitle(kTitle);
  IVK_NEED_DATA_SOURCE();
  HWND window = CreateWindowA("STATIC", "owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  struct Case {
    HWND owner;
    int answer;
    long code;
  } cases[] = {{nullptr, IDCANCEL, kIvCancelled}, {nullptr, IDOK, 0}, {window, IDCANCEL, kIvCancelled}, {window, IDOK, 0}};
  for (const Case& c : cases) {
    // The answerer must exist before the connect, which does not return until the list has been
    // answered.
    DialogAnswerer list({{c.answer, "", {}, {}}}, c.answer, kPickDataSourceCaption, {nullptr, 60000});
    ISqlDb* db = nullptr;
    std::string completed;
    EXPECT_EQ(c.code, ConnectDataSource(c.owner, "", &completed, &db)) << c.answer << ": " << PendingMessage();
    EXPECT_EQ(1u, list.Used()) << c.answer;
    EXPECT_FALSE(list.TimedOut());
    EXPECT_EQ(0u, list.Others()) << c.answer << ": no other box";
    EXPECT_STREQ("", PendingMessage()) << c.answer;
    if (c.code == 0) {
      ASSERT_NE(nullptr, db);
      // The completed string must begin with the chosen source, hence position 0 and not merely
      // found.
      EXPECT_EQ(0u, completed.find("DSN=Access HVX;")) << completed;
      EXPECT_EQ(0u, db->Release());
    } else {
      EXPECT_EQ(nullptr, db);
    }
  }
  DestroyWindow(window);
}

TEST(OdbcConnect, RepeatedUseReleasesEverything) {
  SetAppTitle(kTitle);
  IVK_NEED_DATA_SOURCE();
  std::string source = ivdbtest::FreshDatabase("test_odbc_rounds");
  // An ASSERT in the lambda leaves only the current round, not the test.
  auto round = [&] {
    ISqlDb* db = nullptr;
    ASSERT_EQ(0, ConnectDataSource(nullptr, source.c_str(), nullptr, &db)) << PendingMessage();
    db->ExecuteDirect("create table if not exists r (k integer)");
    for (int i = 0; i < 3; ++i) {
      ISqlStmt* stmt = nullptr;
      ASSERT_EQ(0, db->PrepareBound("select k from r where k=?", "I4", "I4", &stmt));
      stmt->SetParam(0, &i, 4);
      EXPECT_EQ(0, stmt->Execute());
      EXPECT_EQ(kIvNoMoreData, stmt->Fetch());
      stmt->Free();
    }
    EXPECT_EQ(0u, db->Release());
  };
  // A first round runs before the handles are counted, so what the ODBC libraries open once and
  // keep does not look like a leak. The ten rounds after it must add nothing.
  round();
  int handles = OpenHandleCount();
  for (int i = 0; i < 10; ++i) round();
  EXPECT_EQ(0, OdbcLiveObjects());
  EXPECT_EQ(handles, OpenHandleCount());
}

}  // namespace
