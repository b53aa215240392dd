// The ODBC connection and statement objects, on the ODBC 2 entry points of
// the driver manager.
#include "odbcdb.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ivops.h"
#include "ivtypes.h"
#include "ivvalues.h"
#include "odbcpick.h"

namespace {

// One environment for the whole process, freed at exit.
SQLHENV g_env = SQL_NULL_HENV;
// Counts connections and statements together: each constructor adds one, and Release or Free takes
// it off.
long g_live = 0;

void FreeEnvironment() {
  if (g_env != SQL_NULL_HENV) SQLFreeEnv(g_env);
  g_env = SQL_NULL_HENV;
}

bool EnsureEnvironment() {
  if (g_env != SQL_NULL_HENV) return true;
  if (!SQL_SUCCEEDED(SQLAllocEnv(&g_env))) {
    // Cleared so that the next call tries again and does not take a leftover handle for a working
    // environment.
    g_env = SQL_NULL_HENV;
    return false;
  }
  // Reached once at most while the handle stays set, since later calls return at the top.
  atexit(FreeEnvironment);
  return true;
}

// Sets the pending message from the driver manager's first error record;
// an empty message reports nothing. Answers whether a record was there.
bool ReportOdbcError(SQLHDBC dbc, SQLHSTMT stmt) {
  // Five characters of SQLSTATE and the ending zero.
  SQLCHAR state[6] = "";
  SQLINTEGER native = 0;
  SQLCHAR message[kOdbcMessageSize + 1] = "";
  SQLSMALLINT length = 0;
  SQLRETURN rc = SQLError(g_env, dbc, stmt, state, &native, message, sizeof message, &length);
  if (!SQL_SUCCEEDED(rc)) return false;
  // The buffer has one byte more than kOdbcMessageSize, so this index is its last byte and a cut
  // message still ends.
  message[kOdbcMessageSize] = 0;
  if (!message[0]) return false;
  SetErrorText("ODBC Error (state %s,code %ld)\n%s", (const char*)state, (long)native, (const char*)message);
  return true;
}

// The first error record of the connection as state, native code and
// message separated by \x01.
std::string PeekState(SQLHDBC dbc) {
  SQLCHAR state[6] = "";
  SQLINTEGER native = 0;
  SQLCHAR message[kOdbcMessageSize + 1] = "";
  SQLSMALLINT length = 0;
  // ODBC 2's SQLError takes the record it reads: the caller reports from
  // the text kept here.
  if (!SQL_SUCCEEDED(SQLError(g_env, dbc, SQL_NULL_HSTMT, state, &native, message, sizeof message, &length)))
    return std::string();
  message[kOdbcMessageSize] = 0;
  // State 08001 with code 17 becomes "08001", \x01, "17", \x01 and the message. Connect splits at
  // the first two separators, so the message itself may contain \x01.
  std::string kept = (const char*)state;
  kept += '\x01';
  kept += std::to_string((long)native);
  kept += '\x01';
  kept += (const char*)message;
  return kept;
}

// One parameter or column. The driver is given the addresses of the buffer's bytes and of length
// when it is bound, and uses them at each execution or fetch, so neither may move without a new
// bind.
struct TBinding {
  std::vector<uint8_t> buffer;
  // Bytes in the buffer, in the program's form between calls. 0 means no value, which ODBC knows
  // as SQL_NULL_DATA.
  SQLLEN length = 0;
  uint8_t direction = 0;
  uint8_t type = 0;
  // The size in the program's form. 0 marks an entry that was not bound yet, which Execute does
  // not bind again.
  uint16_t size = 0;
  // The length told to the driver, one less than the buffer really has.
  long bufferLength = 0;
};

// The program's form of a binding to ODBC's, before execution.
void ToOdbc(TBinding& b) {
  // A text of length 0 is also sent as NULL, so the database does not tell an empty text from a
  // missing one.
  if (b.length <= 0) {
    b.length = SQL_NULL_DATA;
    return;
  }
  // The program's date has 4 bytes and ODBC's has 6. The larger form fits in place because
  // OdbcBindingOf sizes the buffer for it.
  if (b.type == kTypeDate && b.size <= 4 && b.length == 4) {
    TDateValue d;
    memcpy(&d, b.buffer.data(), 4);
    DATE_STRUCT o = {(SQLSMALLINT)d.year, d.month, d.day};
    memcpy(b.buffer.data(), &o, sizeof o);
    b.length = sizeof o;
  } else if (b.type == kTypeDateTime && b.size <= 8 && b.length == 8) {
    TDateTimeValue t;
    memcpy(&t, b.buffer.data(), 8);
    TIMESTAMP_STRUCT o = {};
    o.year = (SQLSMALLINT)t.year;
    o.month = t.month;
    o.day = t.day;
    // 45296789 milliseconds give hour 12, minute 754 % 60 = 34 and second 45296 % 60 = 56. The
    // remaining 789 are dropped, as the fraction is sent as 0.
    o.hour = (SQLUSMALLINT)(t.milliseconds / 3600000);
    o.minute = (SQLUSMALLINT)(t.milliseconds / 60000 % 60);
    o.second = (SQLUSMALLINT)(t.milliseconds / 1000 % 60);
    o.fraction = 0;
    memcpy(b.buffer.data(), &o, sizeof o);
    b.length = sizeof o;
  } else if (b.type != kTypeText && !IsLongValue(b.size) && IsValueList(b.type, b.size)) {
    // The end marker keeps trailing zero bytes of the list from being lost.
    if ((size_t)b.length < b.buffer.size()) b.buffer[b.length++] = 0xFF;
  }
}

// ODBC's form back to the program's, after execution or a fetch.
void FromOdbc(TBinding& b) {
  // Any other negative length is also read as no value, so that later code can use the length as a
  // byte count.
  if (b.length == SQL_NULL_DATA || b.length < 0) {
    b.length = 0;
    return;
  }
  // A value longer than the buffer came back cut; its length says the
  // whole, which would send a reader past the buffer.
  long room = b.bufferLength - (b.type == kTypeText ? 1 : 0);
  // For a text of size 10 the buffer length is 11 and the room 10, as the driver ends the text
  // with a zero. A value of 25 characters reports 25 and is taken as 10.
  if (b.length > room) b.length = room;
  // The exact length test tells ODBC's form from the program's: a date still in its 4-byte form is
  // left alone.
  if (b.type == kTypeDate && b.size <= 4 && b.length == sizeof(DATE_STRUCT)) {
    DATE_STRUCT o;
    memcpy(&o, b.buffer.data(), sizeof o);
    TDateValue d = {(uint8_t)o.day, (uint8_t)o.month, (uint16_t)o.year};
    memcpy(b.buffer.data(), &d, sizeof d);
    b.length = sizeof d;
  } else if (b.type == kTypeDateTime && b.size <= 8 && b.length == sizeof(TIMESTAMP_STRUCT)) {
    TIMESTAMP_STRUCT o;
    memcpy(&o, b.buffer.data(), sizeof o);
    TDateTimeValue t;
    t.milliseconds = o.hour * 3600000u + o.minute * 60000u + o.second * 1000u;
    t.day = (uint8_t)o.day;
    t.month = (uint8_t)o.month;
    t.year = (uint16_t)o.year;
    memcpy(b.buffer.data(), &t, sizeof t);
    b.length = sizeof t;
  } else if (b.type != kTypeText && !IsLongValue(b.size) && IsValueList(b.type, b.size)) {
    // Takes off the end marker that ToOdbc added. The byte is not looked at, so list columns have
    // to be written with the marker.
    if (b.length > 0) --b.length;
  }
}

// The column size told with a parameter. For dates and date-times it is a
// count of characters, which the SQLite driver honours: the buffer length
// of 16 would store "yyyy-mm-dd hh:mm" and lose the seconds.
SQLULEN ColumnSizeOf(const TOdbcBinding& odbc) {
  // 19 is the length of "yyyy-mm-dd hh:mm:ss", and 10 that of "yyyy-mm-dd".
  if (odbc.sqlType == SQL_TIMESTAMP) return 19;
  if (odbc.sqlType == SQL_DATE) return 10;
  return (SQLULEN)odbc.bufferLength;
}

class COdbc2;

// A prepared statement with its parameter and column buffers. The order of use is bind, set the
// parameters, Execute, then Fetch until kIvNoMoreData; Close allows another round and Free ends
// the object. Indexes count from 0 here and from 1 in ODBC.
class COdbcStmt2 final : public ISqlStmt {
 public:
  COdbcStmt2(COdbc2* db, SQLHSTMT stmt);
  long __stdcall Free() override;
  long __stdcall Execute() override;
  long __stdcall Close() override;
  long __stdcall Fetch() override;
  long __stdcall SetParam(int index, const void* data, long length) override;
  long __stdcall GetParam(int index, void** data) override { return Get(params_, index, data); }
  long __stdcall CopyParam(int index, void* destination) override { return Copy(params_, index, destination); }
  long __stdcall GetParamType(int index) override {
    return InRange(params_, index) ? params_[index].type : kIvNoMoreData;
  }
  long __stdcall GetParamMaxSize(int index) override {
    return InRange(params_, index) ? params_[index].size : kIvNoMoreData;
  }
  long __stdcall GetParamCount() override { return (long)params_.size(); }
  long __stdcall SetColumn(int, const void*, long) override { return kIvNotImplemented; }
  long __stdcall GetColumn(int index, void** data) override { return Get(columns_, index, data); }
  long __stdcall CopyColumn(int index, void* destination) override { return Copy(columns_, index, destination); }
  long __stdcall GetColumnType(int index) override {
    return InRange(columns_, index) ? columns_[index].type : kIvNoMoreData;
  }
  long __stdcall GetColumnMaxSize(int index) override {
    return InRange(columns_, index) ? columns_[index].size : kIvNoMoreData;
  }
  long __stdcall GetColumnCount() override { return (long)columns_.size(); }
  long __stdcall BindParam(int index, int direction, int typeCode, int size) override;
  long __stdcall BindColumn(int index, int direction, int typeCode, int size) override;

 private:
  static bool InRange(const std::vector<TBinding>& list, int index) {
    return index >= 0 && (size_t)index < list.size();
  }
  // Answers the length and points into the binding's own buffer, so the data lasts only until the
  // next bind, set, execution or fetch changes it. A null data pointer asks for the length alone.
  static long Get(std::vector<TBinding>& list, int index, void** data) {
    if (!InRange(list, index)) return kIvNoMoreData;
    if (data) *data = list[index].buffer.empty() ? nullptr : list[index].buffer.data();
    return (long)list[index].length;
  }
  // No capacity is passed, so the destination must have room for the whole value. A call with a
  // null destination tells the length first.
  static long Copy(std::vector<TBinding>& list, int index, void* destination) {
    if (!InRange(list, index)) return kIvNoMoreData;
    TBinding& b = list[index];
    if (b.length > 0 && destination) memcpy(destination, b.buffer.data(), (size_t)b.length);
    return (long)b.length;
  }
  static long Prepare(TBinding& b, int direction, int typeCode, int size, TOdbcBinding* odbc);
  bool Rebind(int index);
  void Report() const;

  COdbc2* db_;
  SQLHSTMT stmt_;
  // Sized once in the constructor. A later resize would move the length fields whose addresses the
  // driver holds.
  std::vector<TBinding> params_;
  std::vector<TBinding> columns_;
  // Set when an execution may have left a result set open, which must be closed before the next
  // one.
  bool cursorOpen_ = false;
};

// The connection, counted by references: one for whoever connected and one for each live
// statement. It is therefore closed only after the last statement is freed, even if its owner
// releases it earlier.
class COdbc2 final : public ISqlDb {
 public:
  explicit COdbc2(SQLHDBC dbc) : dbc_(dbc) { ++g_live; }
  HRESULT __stdcall QueryInterface(REFIID, void** out) override {
    // Any interface id is this object, without a reference.
    if (out) *out = this;
    return 0;
  }
  ULONG __stdcall AddRef() override { return (ULONG)++refs_; }
  ULONG __stdcall Release() override {
    // Kept in a local because the object may be gone by the return.
    long left = --refs_;
    if (left == 0) {
      // ODBC wants the connection closed before its handle is freed.
      SQLDisconnect(dbc_);
      SQLFreeConnect(dbc_);
      --g_live;
      delete this;
    }
    return (ULONG)left;
  }
  long __stdcall ExecuteDirect(const char* sql) override;
  long __stdcall Prepare(const char* sql, ISqlStmt** stmt) override;
  long __stdcall PrepareBound(const char* sql, const char* paramSignature, const char* columnSignature,
                              ISqlStmt** stmt) override;
  SQLHDBC Handle() const { return dbc_; }

 private:
  long MakeStatement(const char* sql, long allocFailed, long prepareFailed, COdbcStmt2** out);
  long refs_ = 1;
  SQLHDBC dbc_;
};

// Expects a handle that is already prepared, since the counts come from the prepared text. A count
// the driver cannot give becomes 0, and binding then answers kIvNoMoreData.
COdbcStmt2::COdbcStmt2(COdbc2* db, SQLHSTMT stmt) : db_(db), stmt_(stmt) {
  db_->AddRef();
  ++g_live;
  SQLSMALLINT params = 0, columns = 0;
  if (!SQL_SUCCEEDED(SQLNumParams(stmt_, &params)) || params < 0) params = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(stmt_, &columns)) || columns < 0) columns = 0;
  params_.resize(params);
  columns_.resize(columns);
}

void COdbcStmt2::Report() const { ReportOdbcError(db_->Handle(), stmt_); }

long __stdcall COdbcStmt2::Free() {
  // The handle is dropped while the connection surely exists: the Release below may be the last
  // one and disconnect.
  SQLFreeStmt(stmt_, SQL_DROP);
  // Copied out first, as the member cannot be read after the delete.
  COdbc2* db = db_;
  --g_live;
  delete this;
  db->Release();
  return 0;
}

// Sets up the buffer for BindParam and BindColumn. The assignment may move the bytes, so both
// callers must hand the new address to the driver straight afterwards.
long COdbcStmt2::Prepare(TBinding& b, int direction, int typeCode, int size, TOdbcBinding* odbc) {
  if (size == 0) return kIvNotImplemented;
  *odbc = OdbcBindingOf((uint8_t)typeCode, size);
  b.buffer.assign((size_t)odbc->bufferLength + 1, 0);
  b.bufferLength = odbc->bufferLength;
  b.direction = (uint8_t)direction;
  b.type = (uint8_t)typeCode;
  b.size = (uint16_t)size;
  b.length = 0;
  return 0;
}

long __stdcall COdbcStmt2::BindParam(int index, int direction, int typeCode, int size) {
  if (!InRange(params_, index)) return kIvNoMoreData;
  TOdbcBinding odbc;
  long rc = Prepare(params_[index], direction, typeCode, size, &odbc);
  if (rc < 0) return rc;
  if (!Rebind(index)) {
    Report();
    return kIvFailed;
  }
  return 0;
}

// Describes the parameter to the driver from the stored binding. The length goes by address, so
// the driver reads the value it has at execution, not the one at bind time.
bool COdbcStmt2::Rebind(int index) {
  TBinding& b = params_[index];
  TOdbcBinding odbc = OdbcBindingOf(b.type, b.size);
  SQLSMALLINT io = b.direction == kBindOutput        ? SQL_PARAM_OUTPUT
                   : b.direction == kBindInputOutput ? SQL_PARAM_INPUT_OUTPUT
                                                     : SQL_PARAM_INPUT;
  return SQL_SUCCEEDED(SQLBindParameter(stmt_, (SQLUSMALLINT)(index + 1), io, odbc.cType, odbc.sqlType,
                                        ColumnSizeOf(odbc), 0, b.buffer.data(), odbc.bufferLength, &b.length));
}

long __stdcall COdbcStmt2::BindColumn(int index, int direction, int typeCode, int size) {
  if (!InRange(columns_, index)) return kIvNoMoreData;
  TOdbcBinding odbc;
  long rc = Prepare(columns_[index], direction, typeCode, size, &odbc);
  if (rc < 0) return rc;
  TBinding& b = columns_[index];
  if (!SQL_SUCCEEDED(SQLBindCol(stmt_, (SQLUSMALLINT)(index + 1), odbc.cType, b.buffer.data(),
                                odbc.bufferLength, &b.length))) {
    Report();
    return kIvFailed;
  }
  return 0;
}

long __stdcall COdbcStmt2::SetParam(int index, const void* data, long length) {
  if (!InRange(params_, index)) return kIvNoMoreData;
  TBinding& b = params_[index];
  // A longer value is cut without a failure: "abcdef" for a size of 4 is kept as "abcd".
  if (length > b.size) length = b.size;
  if (length > 0 && data) memcpy(b.buffer.data(), data, (size_t)length);
  // Null data or a length of 0 or less clears the parameter, which is then sent as NULL. Old bytes
  // stay in the buffer but no longer count.
  b.length = length > 0 && data ? length : 0;
  return 0;
}

// Input values are turned into ODBC's form, sent, and turned back whether or not the statement
// succeeds. Each way out after the conversion must turn them back, or a second call would convert
// them twice.
long __stdcall COdbcStmt2::Execute() {
  for (TBinding& b : params_)
    if (b.direction & kBindInput) ToOdbc(b);
  if (cursorOpen_) {
    // ODBC refuses to execute a statement whose cursor is still open. The prepared text and the
    // bindings survive the close.
    SQLFreeStmt(stmt_, SQL_CLOSE);
    cursorOpen_ = false;
  }
  // The SQLite driver keeps the length of a parameter's first execution
  // for binary values; bound anew, it reads the length of this one.
  for (size_t i = 0; i < params_.size(); ++i)
    if (params_[i].size && (params_[i].direction & kBindInput)) Rebind((int)i);
  SQLRETURN rc = SQLExecute(stmt_);
  // SQL_NO_DATA means that an update or delete matched no row. This counts as success, so a caller
  // does not learn that nothing changed.
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    Report();
    // The program's values stay as they were set, for a second try.
    for (TBinding& b : params_)
      if (b.direction & kBindInput) FromOdbc(b);
    return kIvFailed;
  }
  // Input values go back to the program's form too, so that a second
  // execution without new values sends them as they were.
  for (TBinding& b : params_)
    if (b.direction & (kBindInput | kBindOutput)) FromOdbc(b);
  if (!columns_.empty()) cursorOpen_ = true;
  return 0;
}

long __stdcall COdbcStmt2::Fetch() {
  SQLRETURN rc = SQLFetch(stmt_);
  // The normal end of the rows, answered without a message so that a reading loop can stop on it.
  if (rc == SQL_NO_DATA) return kIvNoMoreData;
  if (!SQL_SUCCEEDED(rc)) {
    Report();
    return kIvFailed;
  }
  for (TBinding& b : columns_) FromOdbc(b);
  return 0;
}

long __stdcall COdbcStmt2::Close() {
  cursorOpen_ = false;
  // Ends only the result set. The statement stays prepared and bound and can be executed again.
  SQLFreeStmt(stmt_, SQL_CLOSE);
  return 0;
}

long __stdcall COdbc2::ExecuteDirect(const char* sql) {
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocStmt(dbc_, &stmt))) {
    ReportOdbcError(dbc_, SQL_NULL_HSTMT);
    return kOdbcExecAllocFailed;
  }
  long answer = 0;
  SQLRETURN rc = SQLExecDirect(stmt, (SQLCHAR*)sql, SQL_NTS);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    // Must come before the drop below, because the error record belongs to the statement handle.
    ReportOdbcError(dbc_, stmt);
    answer = kOdbcExecFailed;
  }
  SQLFreeStmt(stmt, SQL_DROP);
  return answer;
}

// The two failure codes come from the caller, so Prepare and PrepareBound can be told apart by
// their answers. On failure the out pointer stays null and no handle is left behind.
long COdbc2::MakeStatement(const char* sql, long allocFailed, long prepareFailed, COdbcStmt2** out) {
  *out = nullptr;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocStmt(dbc_, &stmt))) {
    ReportOdbcError(dbc_, SQL_NULL_HSTMT);
    return allocFailed;
  }
  if (!SQL_SUCCEEDED(SQLPrepare(stmt, (SQLCHAR*)sql, SQL_NTS))) {
    ReportOdbcError(dbc_, stmt);
    SQLFreeStmt(stmt, SQL_DROP);
    return prepareFailed;
  }
  *out = new COdbcStmt2(this, stmt);
  return 0;
}

long __stdcall COdbc2::Prepare(const char* sql, ISqlStmt** stmt) {
  COdbcStmt2* made;
  long rc = MakeStatement(sql, kOdbcPrepareAllocFailed, kOdbcPrepareFailed, &made);
  *stmt = made;
  return rc;
}

long __stdcall COdbc2::PrepareBound(const char* sql, const char* paramSignature, const char* columnSignature,
                                    ISqlStmt** stmt) {
  COdbcStmt2* made;
  *stmt = nullptr;
  long rc = MakeStatement(sql, kOdbcBoundAllocFailed, kOdbcBoundPrepareFailed, &made);
  if (rc < 0) return rc;
  const char* signatures[2] = {paramSignature, columnSignature};
  for (int which = 0; which < 2; ++which) {
    const char* at = signatures[which];
    // A null or empty signature binds nothing. More elements than the statement has parameters or
    // columns fail with kIvNoMoreData from the bind call.
    for (int i = 0; at && *at; ++i) {
      uint8_t type = 0;
      uint16_t size = 0;
      const char* next = ParseSignatureElement(at, &type, &size);
      rc = which == 0 ? made->BindParam(i, kBindInput, type, size) : made->BindColumn(i, kBindOutput, type, size);
      if (rc < 0) {
        // A failed bind gives up the whole statement, along with its reference to the connection;
        // the caller's pointer is still null.
        made->Free();
        return rc;
      }
      at = next;
    }
  }
  *stmt = made;
  return 0;
}

// The connect call itself; a connection handle not handed over is freed.
// The driver manager never gets a window: unixODBC takes it for a pointer
// to a structure of its own and reads the process's memory at the handle's
// number, which overran its stack and left its lock held.
long Connect(const char* connectString, std::string* completed, ISqlDb** db) {
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocConnect(g_env, &dbc))) return kOdbcConnAllocFailed;
  PumpMessages();
  SQLCHAR out[2000] = "";
  SQLSMALLINT outLength = 0;
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connectString, SQL_NTS, out, sizeof out, &outLength,
                                  SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    // Stays the answer when the driver manager left no error record, so a refusal without a reason
    // counts as cancelled.
    long answer = kIvCancelled;
    // Read before the handle is freed, since its error records go with it.
    std::string kept = PeekState(dbc);
    if (!kept.empty()) {
      size_t a = kept.find('\x01'), b = kept.find('\x01', a + 1);
      SetErrorText("ODBC Error (state %s,code %ld)\n%s", kept.substr(0, a).c_str(),
                   atol(kept.substr(a + 1, b - a - 1).c_str()), kept.substr(b + 1).c_str());
      answer = kOdbcConnectFailed;
    }
    SQLFreeConnect(dbc);
    return answer;
  }
  // The connection string as the driver completed it, for callers that want to connect again
  // without a choice.
  if (completed) *completed = (const char*)out;
  *db = new COdbc2(dbc);
  return 0;
}

}  // namespace

TOdbcBinding OdbcBindingOf(uint8_t type, int size) {
  // Tested first, so a long value gets exactly its size, with no extra byte for a text's zero or a
  // list's marker.
  if (IsLongValue(size))
    return type == kTypeText ? TOdbcBinding{SQL_C_CHAR, SQL_LONGVARCHAR, size}
                             : TOdbcBinding{SQL_C_BINARY, SQL_LONGVARBINARY, size};
  if (type == kTypeText)
    return size == 1 ? TOdbcBinding{SQL_C_CHAR, SQL_CHAR, 2} : TOdbcBinding{SQL_C_CHAR, SQL_VARCHAR, size + 1};
  // A size above the type's own means a list of values, stored as bytes. The added byte is for the
  // end marker: 8 bytes of a 2-byte type are bound as 9.
  if (size > NaturalSize(type)) return {SQL_C_BINARY, SQL_VARBINARY, size + 1};
  switch (type) {
    case kTypeUInt8: return {SQL_C_UTINYINT, SQL_TINYINT, size};
    case kTypeUInt16: return {SQL_C_USHORT, SQL_SMALLINT, size};
    case kTypeUInt32: return {SQL_C_ULONG, SQL_INTEGER, size};
    case kTypeInt8: return {SQL_C_STINYINT, SQL_TINYINT, size};
    case kTypeInt16: return {SQL_C_SSHORT, SQL_SMALLINT, size};
    case kTypeInt32: return {SQL_C_SLONG, SQL_INTEGER, size};
    // The sizes here and in the next case are those of DATE_STRUCT and TIMESTAMP_STRUCT, not of
    // the program's 4- and 8-byte forms. The conversions in place rely on them.
    case kTypeDate: return {SQL_C_DATE, SQL_DATE, 6};
    case kTypeDateTime: return {SQL_C_TIMESTAMP, SQL_TIMESTAMP, 16};
    default: return {SQL_C_BINARY, SQL_BINARY, size};
  }
}

long ConnectDataSource(HWND owner, const char* connectString, std::string* completed, ISqlDb** db) {
  *db = nullptr;
  // Paired with PopStatus at the end. All outcomes go through answer and not through an early
  // return, so that the status is taken down again.
  PushStatus("Connecting to database");
  PumpMessages();
  long answer;
  if (!EnsureEnvironment()) {
    answer = kOdbcEnvFailed;
  } else {
    if (!owner) owner = GetOwnerWindow();
    // A null string is treated like an empty one and leads to the choice of a data source.
    const char* text = connectString ? connectString : "";
    if (text[0]) {
      answer = Connect(text, completed, db);
    } else {
      // Callers pass an empty string so that the operator always picks the
      // data source: the program's own list, since the driver manager has
      // no dialog here (and would take a default source silently).
      std::string chosen;
      if (!PickDataSource(owner, g_env, &chosen)) {
        answer = kIvCancelled;
      } else {
        // Only the name is passed on: choosing "stock" connects with "DSN=stock", and the driver
        // manager finds the rest in its own settings.
        std::string dsn = "DSN=" + chosen;
        answer = Connect(dsn.c_str(), completed, db);
      }
    }
  }
  PopStatus();
  return answer;
}

// 0 once every connection has been released and every statement freed; a statement that was not
// freed also keeps its connection in the count.
long OdbcLiveObjects() { return g_live; }
