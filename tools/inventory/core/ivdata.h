// The small named records of the inventory's data lists (CObjList and
// CObjRefList), found there by name or by number, and the question box.
#pragma once

#include <cstdint>

#include "kqstring.h"
#include "objlist.h"
#include "winfw.h"

// A name alone.
class CStr1D : public CData {
 public:
  explicit CStr1D(const KqString& name) : m_name(name) {}
  bool MatchesName(const KqString& name) const override { return m_name == name; }
  const KqString& Name() const { return m_name; }

 private:
  KqString m_name;
};

// A named, numbered value: a field of a table row or of a dialog.
class CFieldData : public CData {
 public:
  CFieldData(const KqString& name, uint32_t key, const KqString& value) : m_name(name), m_key(key), m_value(value) {}
  bool MatchesKey(uint32_t key) const override { return key == m_key; }
  bool MatchesName(const KqString& name) const override { return m_name == name; }
  const KqString& Name() const { return m_name; }
  void SetName(const KqString& name) { m_name = name; }
  uint32_t Key() const { return m_key; }
  const KqString& Value() const { return m_value; }

 private:
  KqString m_name;
  uint32_t m_key;
  KqString m_value;
};

// A view (or child view) of the search dialog with its primary and other
// attributes, read in one order, primary ones first.
class CSearchData : public CData {
 public:
  static const int kMaxAttributes = 96;
  static const uint16_t kNoAttribute = 0xFFFF;

  CSearchData(const KqString& name, uint16_t number) : m_name(name), m_number(number) {}
  bool MatchesKey(uint32_t key) const override { return (uint16_t)key == m_number; }
  bool MatchesName(const KqString& name) const override { return m_name == name; }
  const KqString& Name() const { return m_name; }
  uint16_t Number() const { return m_number; }

  // A list already holding 96 numbers refuses more (false) and stays.
  bool AddAttribute(uint16_t attribute, bool primary);
  // kNoAttribute for a negative index or one beyond both lists.
  uint16_t AttributeAt(int index) const;
  // -1 when neither list has it.
  int IndexOf(uint16_t attribute) const;
  int PrimaryCount() const { return m_primaryCount; }
  int OtherCount() const { return m_otherCount; }

 private:
  KqString m_name;
  uint16_t m_number;
  uint16_t m_primary[kMaxAttributes] = {};
  uint16_t m_other[kMaxAttributes] = {};
  int m_primaryCount = 0;
  int m_otherCount = 0;
};

// The question box (dialog 132), as the main frame asks before leaving.
class CQuestionDialog : public CQuestionBase {
 public:
  CQuestionDialog(CWnd* parent, const char* caption, const char* question, const char* okText);
};
