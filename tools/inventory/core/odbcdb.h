// The database access of the inventory program: a reference-counted
// connection (ISqlDb) and prepared statements (ISqlStmt) whose parameters
// and result columns are bound to buffers typed by the program's type
// codes, over the ODBC driver manager. Values cross these interfaces in the
// program's own formats (ivtypes.h); the statement converts dates,
// date-times, NULLs and variable binaries to and from ODBC's.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstdint>
#include <string>

// Failure codes of the access layer.
constexpr long kOdbcEnvFailed = -3022244;
constexpr long kOdbcConnAllocFailed = -3022245;
constexpr long kOdbcConnectFailed = -3022246;
constexpr long kOdbcExecAllocFailed = -3022247;
constexpr long kOdbcExecFailed = -3022248;
constexpr long kOdbcPrepareAllocFailed = -3022249;
constexpr long kOdbcPrepareFailed = -3022250;
constexpr long kOdbcBoundAllocFailed = -3022251;
constexpr long kOdbcBoundPrepareFailed = -3022252;

// Binding directions.
constexpr int kBindInput = 1;
constexpr int kBindOutput = 2;
constexpr int kBindInputOutput = 3;

// The ODBC message is cut to this many characters.
constexpr int kOdbcMessageSize = 350;

// A statement of either source the record model reads: this database, or
// the exchange's. Indexes are 0-based; results are 0 or a negative status
// (0x8000D001 for an index out of range and the end of a result set).
struct IStmt {
  virtual long __stdcall Free() = 0;
  virtual long __stdcall Execute() = 0;
  virtual long __stdcall Close() = 0;
  virtual long __stdcall Fetch() = 0;
  virtual long __stdcall SetParam(int index, const void* data, long length) = 0;
  virtual long __stdcall GetParam(int index, void** data) = 0;
  virtual long __stdcall CopyParam(int index, void* destination) = 0;
  virtual long __stdcall GetParamType(int index) = 0;
  virtual long __stdcall GetParamMaxSize(int index) = 0;
  virtual long __stdcall GetParamCount() = 0;
  virtual long __stdcall SetColumn(int index, const void* data, long length) = 0;
  virtual long __stdcall GetColumn(int index, void** data) = 0;
  virtual long __stdcall CopyColumn(int index, void* destination) = 0;
  virtual long __stdcall GetColumnType(int index) = 0;
  virtual long __stdcall GetColumnMaxSize(int index) = 0;
  virtual long __stdcall GetColumnCount() = 0;
};

struct ISqlStmt : IStmt {
  virtual long __stdcall BindParam(int index, int direction, int typeCode, int size) = 0;
  virtual long __stdcall BindColumn(int index, int direction, int typeCode, int size) = 0;
};

struct ISqlDb : IUnknown {
  virtual long __stdcall ExecuteDirect(const char* sql) = 0;
  virtual long __stdcall Prepare(const char* sql, ISqlStmt** stmt) = 0;
  // Either signature may be null.
  virtual long __stdcall PrepareBound(const char* sql, const char* paramSignature,
                                      const char* columnSignature, ISqlStmt** stmt) = 0;
};

// How one type code and declared size travel over ODBC.
struct TOdbcBinding {
  short cType;
  short sqlType;
  long bufferLength;
};
TOdbcBinding OdbcBindingOf(uint8_t type, int size);

// Opens a connection. An empty connect string asks the operator for the
// data source: the driver manager's dialog, or, where the driver manager
// cannot show one, the program's own list of data sources. Answers 0,
// 0x8000E002 when the operator cancels (no message), or a failure code with
// the driver manager's error as the pending message. completed may be null.
long ConnectDataSource(HWND owner, const char* connectString, std::string* completed, ISqlDb** db);

// Live statement and connection objects of this process, for leak checks.
long OdbcLiveObjects();
