// The measurement name entries: for every load measurement defined on the
// exchange, its local name and the name of its result file on the I/O
// group, kept machine-wide below the program's files key and the channel's
// name ("CP\<MP>", "SP\<SPG>\<TRG>"), so that a later session finds the
// files of measurements still running. And the small registry library
// they are written with.
#pragma once

#include <windows.h>

#include <vector>

#include "lmerror.h"
#include "winfw.h"

// Two texts; for the entries the local name and the name on the I/O group.
struct CStringPair {
  CString first;
  CString second;
};
CStringPair MakeStringPair(const char* first, const char* second);

// A value's data in a private heap of its own, with its size and type.
class CRegistryValue {
 public:
  CRegistryValue();
  // A REG_SZ text.
  explicit CRegistryValue(const char* text);
  ~CRegistryValue();
  CRegistryValue(const CRegistryValue&) = delete;
  CRegistryValue& operator=(const CRegistryValue&) = delete;

  // Frees the old data and takes the given size: FALSE when the heap has
  // no room (the buffer is then empty).
  BOOL Alloc(DWORD bytes);
  void Free();
  // The text with its terminating zero, REG_EXPAND_SZ when expandable; a
  // null text stores an empty one.
  void SetText(const char* text, BOOL expandable = FALSE);
  void SetType(DWORD type) { m_type = type; }
  // 1 with the data as text when the type is a text type, else 0 and the
  // text stays.
  BOOL GetText(CString& text) const;
  BYTE* Data() const { return m_data; }
  DWORD Size() const { return m_size; }
  DWORD Type() const { return m_type; }

 private:
  HANDLE m_heap;
  BYTE* m_data = nullptr;
  DWORD m_size = 0, m_type = 0;
};

// Values and keys below one of the predefined root keys. Every operation
// answers 1 or 0 and closes every key it opened.
class CRegistryKey {
 public:
  enum { VISIT_VALUES = 1, VISIT_SUBKEYS = 2 };
  explicit CRegistryKey(HKEY root) : m_root(root) {}
  virtual ~CRegistryKey() {}
  // Called for every value an enumeration meets: nonzero to go on.
  virtual BOOL OnValue(const char* path, const char* name, CRegistryValue& value, int depth);
  // Called for every subkey an enumeration meets: nonzero to go on.
  virtual BOOL OnSubkey(const char* name, int depth);

  BOOL ReadValue(const char* path, const char* name, CRegistryValue& value);
  // Creates the key when it is missing.
  BOOL WriteValue(const char* path, const char* name, const CRegistryValue& value);
  // With a value name that value; without one the key with all below it.
  BOOL DeleteKey(const char* path, const char* valueName);
  // Walks the key (the root itself for none) and all below it: 1 when the
  // whole tree was walked.
  BOOL Enumerate(const char* path, int flags);
  // The system's answer to the last call that failed, for error reports.
  LONG LastError() const { return m_lastError; }

 protected:
  HKEY m_root;
  // 0 at the key where the enumeration started.
  short m_depth = 0;

 private:
  BOOL Walk(const CString& path, HKEY key, int flags);
  BOOL DeleteTree(const CString& path);
  LONG m_lastError = ERROR_SUCCESS;
};

// Lists the names of a key's first-level subkeys.
class CRegistry : public CRegistryKey {
 public:
  explicit CRegistry(HKEY root) : CRegistryKey(root) {}
  BOOL OnValue(const char* path, const char* name, CRegistryValue& value, int depth) override;
  BOOL OnSubkey(const char* name, int depth) override;
  // Appends the names in enumeration order: 0 when the key cannot be
  // opened or the walk stopped.
  BOOL ReadSubkeyNames(const char* path, std::vector<CString>& names);

 private:
  std::vector<CString> m_names;
};

// The key of the open channel's entries below HKEY_LOCAL_MACHINE: the
// link's files key and the channel's name ("Default" without a channel).
CString MeasurementNamesBase();

// The entries (cp nonzero for a CP measurement). The reads answer 1 with
// both names, else 0 and the pair stays. A write or a removal that fails
// answers 0 with the reason in the error when one is given: a user
// without write access there would otherwise lose them unnoticed. A
// missing entry is removed with 0 and no error.
int ReadMeasurementNamesAt(const char* keyName, CStringPair& pair, int cp);
int ReadMeasurementNames(int number, CStringPair& pair, int cp);
int WriteMeasurementNamesAt(const char* keyName, const char* localName, const char* ravixName, int cp,
                            CErrorInfo* error = nullptr);
int WriteMeasurementNames(int number, const char* localName, const char* ravixName, int cp,
                          CErrorInfo* error = nullptr);
int RemoveMeasurementRegKeyAt(const char* keyName, int cp, CErrorInfo* error = nullptr);
int RemoveMeasurementRegKey(int number, int cp, CErrorInfo* error = nullptr);
// Two levels: outer, then inner (an SP measurement's SPG and TRG).
int ReadSpMeasurementNames(const char* inner, const char* outer, CStringPair& pair, int cp);
int WriteSpMeasurementNames(const char* inner, const char* outer, const char* localName, const char* ravixName,
                            int cp, CErrorInfo* error = nullptr);
