// bench_nodeupdate: a full update of a node with 5,000 boards and 500
// magazines from the exchange emulator into a SQLite database, against the
// emulator traffic alone (a plain client that prints and dumps the same two
// tables) plus the same SQL statements run by a bare ODBC program.
//   bench_nodeupdate [--boards N] [--magazines M] [--database DIR]
// The database files go to DIR (IVK_TEST_ODBC_DIR, else /tmp), reached
// through the SQLite ODBC driver named in the connect string.
// Run on demand from the build's bin folder; it is not a test.
#include <winsock2.h>
#include <windows.h>

#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "benchkit.h"
#include "ivdbs.h"
#include "ivexchange.h"
#include "ivnode.h"
#include "ivnoderules.h"
#include "ivops.h"
#include "ivterm.h"
#include "mmlchannel.h"
#include "odbcdb.h"
#include "pxtest_dir.h"

namespace {

// The connect string names the driver by its library file. The file lies in the 32-bit library
// folder, so a 32-bit process is needed to load it.
const char kDriver[] = "/usr/lib/i386-linux-gnu/odbc/libsqlite3odbc.so";
const uint32_t kNode = 4321000;

// The rules as the database gets them, and the statements run on it.
struct TDatabase {
  // Filled by Prepared; whoever called Prepared releases it, since the struct has no destructor.
  ISqlDb* db = nullptr;
  // Goes false at the first failed statement and stays false, so one look at the end covers the
  // whole set-up.
  bool ok = true;
  // The execution stands left of the &&, so a statement still runs after an earlier one has
  // failed.
  void Sql(const std::string& sql) { ok = db->ExecuteDirect(sql.c_str()) >= 0 && ok; }
  // MagazineRules and BoardRules are handed either this struct or TRuleTexts, so Sql and Rule must
  // keep the same shape in both.
  void Rule(const char* cls, const char* label, const std::string& data) {
    std::string quoted;
    // Doubles each single quote, so a rule text holding ='x' arrives inside the SQL literal as
    // =''x'' and is stored as it was.
    for (char c : data) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    Sql(std::string("insert into HvxConfig values ('") + cls + "','" + label + "','" + quoted + "')");
  }
};

// The rules' texts by class and key, the continuations appended.
struct TRuleTexts {
  std::map<std::pair<std::string, std::string>, std::string> texts;
  // Schema statements are dropped here, because only the rule texts are wanted.
  void Sql(const std::string&) {}
  // A label of two or more characters ending in 2 continues the label without it: "Insert2" is
  // added to "Insert" after a space. The first part must come before its continuation, because a
  // plain label overwrites whatever is stored.
  void Rule(const char* cls, const char* label, const std::string& data) {
    std::string key = label;
    bool more = key.size() > 1 && key.back() == '2';
    if (more) key.pop_back();
    std::string& text = texts[{cls, key}];
    text = more ? text + " " + data : data;
  }
  // A key that was never stored yields an empty string. The pointer outlives later lookups, since
  // map entries do not move, but not a new Rule call on the same key.
  const char* operator()(const char* cls, const char* key) { return texts[{cls, key}].c_str(); }
};

// Also deletes the old database file, so it must run before anything opens that file; a leftover
// would make the create table statements fail. Z: is the drive under which Wine shows the Unix
// root, while the driver itself gets the plain Unix path.
std::string Connect(const std::string& dir, const char* name) {
  std::string file = dir + "/" + name + ".db";
  DeleteFileA(("Z:" + file).c_str());
  return std::string("DRIVER=") + kDriver + ";Database=" + file;
}

// The tables come first because the rules are inserted as rows into HvxConfig. On success the
// caller owns the open connection in base->db.
bool Prepared(TDatabase* base, const std::string& connect) {
  if (ConnectDataSource(nullptr, connect.c_str(), nullptr, &base->db) < 0) return false;
  base->Sql("create table HvxConfig (zClass varchar(23), zLabel varchar(15), zData varchar(254))");
  base->Sql("create table Nodes (NodeId integer, SiteName varchar(31), NodeName varchar(31), NodeFunc varchar(31), "
            "LastQ880 timestamp, LastCP timestamp, LastUpd timestamp, UpdState integer)");
  CreateHardwareTables(base);
  MagazineRules(base);
  BoardRules(base);
  return base->ok;
}

// Reads until the text ends with the ending; false when the peer went.
bool ReadUntil(SOCKET s, const std::string& ending, std::string* tail, size_t* bytes) {
  char buffer[65536];
  for (;;) {
    // The kept text is searched before receiving, since an earlier receive may already have
    // brought this ending too; waiting for more bytes could then block.
    size_t at = tail->find(ending);
    if (at != std::string::npos) {
      // What follows the ending stays in tail for the next call, so one tail must serve the whole
      // connection.
      tail->erase(0, at + ending.size());
      return true;
    }
    int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    *bytes += (size_t)n;
    tail->append(buffer, (size_t)n);
    if (tail->size() > 2 * ending.size() + 65536) tail->erase(0, tail->size() - ending.size());
  }
}

// The emulator traffic of the update's table reads alone: each table
// printed into the next subfile, then dumped.
double Traffic(int port, size_t* bytes) {
  SOCKET s = Dial(port);
  std::string tail;
  // Two bytes: the hex escape stops at <, which is no hex digit.
  const std::string prompt = "\x03<";
  // The first prompt is awaited before the clock starts, so connecting is not timed, though its
  // bytes are counted.
  if (s == INVALID_SOCKET || !ReadUntil(s, prompt, &tail, bytes)) return -1;
  LARGE_INTEGER start = Now();
  const char* tables[] = {"MAGAZINES", "BOARDS"};
  int subfile = 2;
  for (const char* table : tables) {
    std::string print = std::string("DBTSP:TAB=") + table + ",FILE;\r";
    char dump[64];
    // Gives DBTABFILE0-0002 for MAGAZINES and DBTABFILE0-0003 for BOARDS, so the numbering relies
    // on the order of the tables.
    snprintf(dump, sizeof dump, "IOFAT:FILE=DBTABFILE0-%04d,HEX;\r", subfile++);
    // Each step waits for the answer to the one before: order, prompt, the 0x04 byte, then the
    // output up to END. The dump is asked for only once the print has ended, and the first failure
    // skips the rest.
    bool done = send(s, print.data(), (int)print.size(), 0) > 0 && ReadUntil(s, prompt, &tail, bytes) &&
                send(s, "\x04", 1, 0) == 1 && ReadUntil(s, "END\r\n", &tail, bytes) &&
                send(s, dump, (int)strlen(dump), 0) > 0 && ReadUntil(s, prompt, &tail, bytes) &&
                send(s, "\x04", 1, 0) == 1 && ReadUntil(s, "END\r\n", &tail, bytes);
    if (!done) {
      closesocket(s);
      return -1;
    }
  }
  double seconds = Seconds(start, Now());
  closesocket(s);
  return seconds;
}

// The bare ODBC program: the statements a first full update of the
// magazines and boards runs, from the same rules, with bound parameters.
struct TBare {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  long statements = 0;
  // ODBC wants this order: disconnect, free the connection, then free the environment it was
  // allocated from.
  ~TBare() {
    if (dbc) SQLDisconnect(dbc), SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  bool Open(const std::string& connect) {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // The version must be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, out, sizeof out, &outLength,
                                     SQL_DRIVER_NOPROMPT);
    return SQL_SUCCEEDED(rc);
  }
  // The caller frees the handle. Preparing does not count as a statement; only Direct and Run
  // raise the counter.
  SQLHSTMT Prepare(const char* sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    if (!SQL_SUCCEEDED(SQLPrepare(stmt, (SQLCHAR*)sql, SQL_NTS))) fprintf(stderr, "bare: cannot prepare %s\n", sql);
    return stmt;
  }
  void Direct(const std::string& sql) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    ++statements;
  }
  // Executes; a select is fetched once and closed.
  bool Run(SQLHSTMT stmt, bool select) {
    ++statements;
    bool found = SQL_SUCCEEDED(SQLExecute(stmt)) && (!select || SQL_SUCCEEDED(SQLFetch(stmt)));
    // Closing the cursor keeps the prepared text and the bound parameters; with the cursor left
    // open, the next SQLExecute would fail.
    if (select) SQLFreeStmt(stmt, SQL_CLOSE);
    return found;
  }
};

// Binds parameters from left to right, counting from 1 as ODBC does. Only addresses are stored,
// and they are read at each SQLExecute, so the bound variables and this object must outlive the
// executions.
struct TParams {
  SQLHSTMT stmt;
  SQLUSMALLINT next = 1;
  // The driver keeps pointers into this vector, so it must not grow. Slot 0 is unused, which
  // leaves room for 15 parameters; the longest list here has 8.
  std::vector<SQLLEN> lengths = std::vector<SQLLEN>(16);
  void Long(SQLINTEGER* value) {
    SQLBindParameter(stmt, next, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, value, 0, nullptr);
    ++next;
  }
  void Small(SQLSMALLINT* value) {
    SQLBindParameter(stmt, next, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, value, 0, nullptr);
    ++next;
  }
  // The value must be a 16-byte buffer, 15 characters and the terminator. SQL_NTS has the length
  // measured at each execution, so the buffer can be refilled with longer or shorter text.
  void Text(char* value) {
    lengths[next] = SQL_NTS;
    SQLBindParameter(stmt, next, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 15, 0, value, 16, &lengths[next]);
    ++next;
  }
  // 23 and 3 describe a timestamp written with three decimals of a second. The length slot matters
  // only for null, as a timestamp has a fixed size.
  void Time(SQL_TIMESTAMP_STRUCT* value, bool null = false) {
    lengths[next] = null ? SQL_NULL_DATA : 0;
    SQLBindParameter(stmt, next, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3, value, 0,
                     &lengths[next]);
    ++next;
  }
};

double BareSql(const std::string& connect, const TMmlNode& node, long* statements) {
  TDatabase schema;
  if (!Prepared(&schema, connect)) return -1;
  // The set-up connection is given up before the bare program opens its own on the same file.
  schema.db->Release();
  TBare bare;
  if (!bare.Open(connect)) return -1;
  TRuleTexts rule;
  MagazineRules(&rule);
  BoardRules(&rule);
  const char *mags = "UpdK880Mags", *boards = "UpdK880Boards";
  SQLINTEGER nodeId = (SQLINTEGER)kNode;
  SQLSMALLINT zero = 0;
  SQL_TIMESTAMP_STRUCT now = {2026, 12, 26, 10, 0, 0, 0}, added = {2025, 1, 1, 12, 0, 0, 0};
  // These buffers are bound to several statements at once; each loop below refills them, and the
  // next executions pick up the new values.
  char magazine[16], type[16], slot[16], serial[16];
  // Set-up, connecting and collecting the rules stay outside the clock; preparing and binding fall
  // inside it.
  LARGE_INTEGER start = Now();
  char text[256];
  // The rule text is itself the format string and takes the node number.
  snprintf(text, sizeof text, rule(mags, "PresToUnk"), (unsigned)kNode);
  bare.Direct(text);
  SQLHSTMT select = bare.Prepare(rule(mags, "Select")), insert = bare.Prepare(rule(mags, "Insert"));
  TParams s{select}, i{insert};
  s.Long(&nodeId), s.Text(magazine);
  // The order must match the question marks in the Insert rule; the last time is sent as null.
  i.Long(&nodeId), i.Text(magazine), i.Text(type), i.Small(&zero), i.Time(&now), i.Time(&now), i.Time(&now, true);
  for (const TMmlNodeMagazine& m : node.magazines) {
    lstrcpynA(magazine, m.magazine.c_str(), sizeof magazine);
    lstrcpynA(type, m.type.c_str(), sizeof type);
    // The tables start empty, so each magazine costs a select and an insert: 500 magazines make
    // 1,000 executions.
    if (!bare.Run(select, true)) bare.Run(insert, false);
  }
  bare.Direct(std::string("update Mags set State=2 where NodeId=") + std::to_string(kNode) + " and State=1");
  snprintf(text, sizeof text, rule(boards, "PresToUnk"), (unsigned)kNode);
  bare.Direct(text);
  SQLHSTMT selMag = bare.Prepare(rule(boards, "SelMag")), sel = bare.Prepare(rule(boards, "Select")),
           selLoc = bare.Prepare(rule(boards, "SelLoc")), ins = bare.Prepare(rule(boards, "Insert"));
  TParams sm{selMag}, se{sel}, sl{selLoc}, in{ins};
  sm.Long(&nodeId), sm.Text(magazine);
  se.Long(&nodeId), se.Text(magazine), se.Text(serial);
  // Here the added time comes before the slot, unlike in the insert below.
  sl.Long(&nodeId), sl.Text(magazine), sl.Time(&added), sl.Text(slot);
  in.Long(&nodeId), in.Text(magazine), in.Text(slot), in.Text(type), in.Text(serial), in.Time(&added),
      in.Time(&now), in.Time(&now, true);
  for (const TMmlNodeBoard& b : node.boards) {
    lstrcpynA(magazine, b.magazine.c_str(), sizeof magazine);
    lstrcpynA(slot, b.slot.c_str(), sizeof slot);
    lstrcpynA(type, b.type.c_str(), sizeof type);
    lstrcpynA(serial, b.serial.c_str(), sizeof serial);
    // The first two selects run only for their cost; the third alone decides on the insert. With
    // 5,000 boards and 500 magazines, and no location found beforehand, the total is 1,002 +
    // 20,002 = 21,004 statements.
    bare.Run(selMag, true);
    bare.Run(sel, true);
    if (!bare.Run(selLoc, true)) bare.Run(ins, false);
  }
  bare.Direct(std::string("update Boards set State=2 where NodeId=") + std::to_string(kNode) + " and State=1");
  double seconds = Seconds(start, Now());
  // Freed after the clock stops and before bare disconnects at the end of the function.
  for (SQLHSTMT h : {select, insert, selMag, sel, selLoc, ins}) SQLFreeHandle(SQL_HANDLE_STMT, h);
  *statements = bare.statements;
  return seconds;
}

// Returns -1 on any failure, which can never equal a real count. The value is read only if the
// column reports the 4 bytes of an int32_t, and is copied out before the statement is freed.
long CountRows(ISqlDb* db, const char* table) {
  ISqlStmt* stmt = nullptr;
  long count = -1;
  if (db->PrepareBound((std::string("select count(*) from ") + table).c_str(), nullptr, "N4", &stmt) < 0) return -1;
  void* data = nullptr;
  if (stmt->Execute() >= 0 && stmt->Fetch() >= 0 && stmt->GetColumn(0, &data) == 4) count = *(int32_t*)data;
  stmt->Free();
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  int boardCount = 5000, magazineCount = 500;
  const char* dir = getenv("IVK_TEST_ODBC_DIR");
  std::string folder = dir && *dir ? dir : "/tmp";
  // An option in last place has no value and is ignored. --database overrides the environment
  // variable.
  for (int i = 1; i + 1 < argc; ++i) {
    if (!strcmp(argv[i], "--boards")) boardCount = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--magazines")) magazineCount = atoi(argv[i + 1]);
    if (!strcmp(argv[i], "--database")) folder = argv[i + 1];
  }
  // The board loop divides by this count, so zero must not get through.
  if (magazineCount < 1) magazineCount = 1;
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
  StartAppContext(GetModuleHandleA(nullptr));
  SetAppTitle("bench_nodeupdate");

  TMmlEmulatorOptions options = DbTableExchange({});
  // A reference into options: it is filled before the emulator is built from them, and BareSql
  // later reads the same data, so both sides handle equal rows.
  TMmlNode& node = options.ioGroup.node;
  node.on = true;
  node.omsrnode = {{"NODEID", std::to_string(kNode)}, {"SITENAME", "Bench"}, {"NODENAME", "Node"},
                   {"NODEFUNC", "Local"}};
  char text[32];
  for (int m = 0; m < magazineCount; ++m) {
    snprintf(text, sizeof text, "M%04d", m);
    node.magazines.push_back({text, "MT" + std::to_string(m % 7), "C" + std::to_string(m % 9), "a"});
  }
  // Boards are dealt out in turn, so no two share a magazine and slot. With 500 magazines, board
  // 1234 goes to M0234, slot 3, with type LIC4 and serial S001234.
  for (int b = 0; b < boardCount; ++b) {
    TMmlNodeBoard board;
    snprintf(text, sizeof text, "M%04d", b % magazineCount);
    board.magazine = text;
    board.slot = std::to_string(b / magazineCount + 1);
    board.type = "LIC" + std::to_string(b % 5);
    snprintf(text, sizeof text, "S%06d", b);
    board.serial = text;
    node.boards.push_back(board);
  }
  TMmlEmulator emulator(options);
  int port = emulator.Start();
  if (!port) return 1;

  TDatabase base;
  std::string connect = Connect(folder, "bench_nodeupdate");
  if (!Prepared(&base, connect)) {
    fprintf(stderr, "bench_nodeupdate: the database %s could not be set up: %s\n", connect.c_str(), PendingMessage());
    return 1;
  }
  std::string channels = NewTestFolder("benchnode");
  NCHANNEL channel = SelectMmlChannel(channels, "BENCH", port, nullptr, kTargetRavix11, 0);
  ITerminal* terminal = nullptr;
  IDbs* dbs = nullptr;
  // Each step needs the one before, and the || stops at the first failure.
  if (!channel || OpenMmlTerminalOn(nullptr, channel, nullptr, &terminal) < 0 ||
      CreateDbs(GetProgramDirectory(), terminal, &dbs) < 0) {
    fprintf(stderr, "bench_nodeupdate: no terminal on the emulator: %s\n", PendingMessage());
    return 1;
  }
  NodeUpdateRecord record;
  // Fills the record that UpdateNode works from, and stays outside the measured time.
  if (IdentifyNode(terminal, dbs, base.db, false, &record) < 0) {
    fprintf(stderr, "bench_nodeupdate: the node was not identified: %s\n", PendingMessage());
    return 1;
  }
  // Taken while the update's terminal is the latest client; Traffic dials in later as another one.
  int client = emulator.ClientCount();
  // Subtracted afterwards, so that commands sent during identification are not counted as the
  // update's.
  size_t commandsBefore = emulator.Client(client).commands.size();
  PhaseBegin("node-update");
  LARGE_INTEGER start = Now();
  long result = UpdateNode(dbs, base.db, &record);
  double update = Seconds(start, Now());
  PhaseEnd("node-update", boardCount, "board");
  size_t commands = emulator.Client(client).commands.size() - commandsBefore;
  long written = CountRows(base.db, "Boards");
  // Released from the top down: dbs was created on the terminal, so it goes first.
  dbs->Release();
  terminal->Release();
  base.db->Release();
  // The time counts only if every board was written; a quick but partial update ends the run as
  // failed.
  if (result < 0 || written != boardCount) {
    fprintf(stderr, "bench_nodeupdate: the update failed (%ld, %ld boards): %s\n", result, written, PendingMessage());
    return 1;
  }

  size_t bytes = 0;
  PhaseBegin("emulator-traffic");
  // The emulator must still be running here, so it is stopped only after the baselines.
  double traffic = Traffic(port, &bytes);
  PhaseEnd("emulator-traffic", boardCount, "board");
  long statements = 0;
  PhaseBegin("bare-sql");
  // Uses a database file of its own, so the selects meet empty tables as they did in the first
  // update.
  double sql = BareSql(Connect(folder, "bench_nodeupdate_bare"), node, &statements);
  PhaseEnd("bare-sql", boardCount, "board");
  emulator.Stop();
  if (traffic < 0 || sql < 0) {
    fprintf(stderr, "bench_nodeupdate: the baseline did not run (traffic %.2f, sql %.2f)\n", traffic, sql);
    return 1;
  }
  printf("bench_nodeupdate: %d boards in %d magazines\n", boardCount, magazineCount);
  printf("  full update: %.2f s (%u exchange commands)\n", update, (unsigned)commands);
  printf("  emulator traffic alone: %.2f s (%u bytes)\n", traffic, (unsigned)bytes);
  printf("  bare ODBC program: %.2f s (%ld statements)\n", sql, statements);
  // An update of 3 s against 1 s of traffic and 1 s of SQL gives 1.5. The goal is only printed: a
  // higher ratio does not change the exit code.
  double ratio = update / (traffic + sql);
  printf("  ratio to traffic plus bare SQL: %.3f (goal at most 2)\n", ratio);
  EndAppContext();
  return 0;
}
