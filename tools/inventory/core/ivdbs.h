// The exchange's own configuration database: whole tables read through a
// table print on a file (CDbsStmt, an IStmt like the inventory database's
// statements), and single rows changed in an exchange transaction
// (dbtri; a row command; dbtre:com;).
#pragma once

#include <unknwn.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ivbuffers.h"
#include "ivfms.h"
#include "ivterm.h"
#include "kqstring.h"
#include "odbcdb.h"

// Statement failures.
constexpr long kDbsNotRead = -6888810;
constexpr long kDbsNoMoreRows = (long)0x8000D001;
constexpr long kDbsPastEnd = -566455;
constexpr long kDbsRowFlagEnd = -6888835;
constexpr long kDbsRowFlagBad = -6888836;
constexpr long kDbsNotImplemented = (long)0x80004001;
// The first failure number of each row transaction; the steps count down.
constexpr long kDbsInsertFailed = -6888860;
constexpr long kDbsChangeFailed = -6888880;
constexpr long kDbsDeleteFailed = -6888900;

struct IDbs : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE InsertRow(const char* table, const char* row) = 0;
  virtual HRESULT STDMETHODCALLTYPE ChangeRow(const char* table, const char* row) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteRow(const char* table, const char* row) = 0;
  // Nothing is sent before the statement's Execute.
  virtual HRESULT STDMETHODCALLTYPE OpenTable(const char* table, const char* projection, long flags,
                                              IStmt** statement) = 0;
};

class CDbs final : public IDbs {
 public:
  CDbs(const char* modelDirectory, ITerminal* terminal);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE InsertRow(const char* table, const char* row) override;
  HRESULT STDMETHODCALLTYPE ChangeRow(const char* table, const char* row) override;
  HRESULT STDMETHODCALLTYPE DeleteRow(const char* table, const char* row) override;
  HRESULT STDMETHODCALLTYPE OpenTable(const char* table, const char* projection, long flags,
                                      IStmt** statement) override;

  ITerminal* Terminal() const { return m_terminal; }
  const KqString& ModelDirectory() const { return m_modelDirectory; }

 private:
  ~CDbs();
  long Transaction(const char* word, long commandKind, long firstFailure, const char* table, const char* row);

  long m_refs = 1;
  ITerminal* m_terminal;
  KqString m_modelDirectory;
};

long CreateDbs(const char* modelDirectory, ITerminal* terminal, IDbs** dbs);

// One attribute of a table file: its name, type code and the current
// row's value (the stored bytes; empty without a value).
struct TDbsAttribute {
  KqString name;
  uint8_t type = 0;
  std::string value;
};

class CDbsStmt final : public IStmt {
 public:
  CDbsStmt(CDbs* owner, const char* table, const char* projection);

  long __stdcall Free() override;
  long __stdcall Execute() override;
  long __stdcall Close() override;
  long __stdcall Fetch() override;
  long __stdcall SetParam(int index, const void* data, long length) override;
  long __stdcall GetParam(int index, void** data) override;
  long __stdcall CopyParam(int index, void* destination) override;
  long __stdcall GetParamType(int index) override;
  long __stdcall GetParamMaxSize(int index) override;
  long __stdcall GetParamCount() override;
  long __stdcall SetColumn(int index, const void* data, long length) override;
  long __stdcall GetColumn(int index, void** data) override;
  long __stdcall CopyColumn(int index, void* destination) override;
  long __stdcall GetColumnType(int index) override;
  long __stdcall GetColumnMaxSize(int index) override;
  long __stdcall GetColumnCount() override;

  // The projection and the contents as Execute takes them, from the
  // table file's bytes handed in.
  long Decode(const TByteBuffer& contents);
  // The length of the current value of requested attribute index (-1 out
  // of range), for callers that need it beside GetColumn.
  long ColumnLength(int index) const;
  const uint8_t* Stamp() const { return m_stamp; }
  long AttributeCount() const { return m_attributeCount; }

 private:
  ~CDbsStmt();
  long ParseProjection();
  long DecodeContents(const TByteBuffer& contents);
  long DecodeSteps();
  bool Byte(uint8_t* b);
  bool Text(std::string* text);
  bool Boundary();

  CDbs* m_owner;
  IFms* m_fms;
  KqString m_table, m_projection;
  std::string m_contents;
  size_t m_position = 0;
  uint8_t m_stamp[6] = {};
  std::vector<KqString> m_projected;
  std::vector<size_t> m_selected;
  std::vector<TDbsAttribute> m_attributes;
  long m_attributeCount = 0, m_requestedCount = 0;
  uint8_t m_read = 0;
};
