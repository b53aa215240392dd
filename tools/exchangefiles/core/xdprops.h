// An object's properties for the properties dialog and the multiple
// selection window: its location, kind, name and type, and up to five
// named pages of name and value entries.
#pragma once

#include <string>
#include <vector>

#include "kqstring.h"
#include "objlist.h"

class CFsObject;

// A list of sets (CObjList) finds a set by its object's name.
class CPropertySet : public CData {
 public:
  static const int kPages = 5;
  explicit CPropertySet(const CFsObject& object);
  CPropertySet(const CPropertySet&) = delete;
  CPropertySet& operator=(const CPropertySet&) = delete;

  // False for a page outside 0 to 4.
  bool SetPageName(int page, const KqString& name);
  // Null outside 0 to 4.
  const char* PageName(int page) const;
  int PageCount() const { return m_pageCount; }
  bool AddEntry(int page, const KqString& name, const KqString& value);
  // -1 outside 0 to 4.
  int EntryCount(int page) const;
  // The outputs stay as they were for a page or index outside the set.
  void GetEntry(int page, int index, KqString& name, KqString& value) const;
  // The walk over every entry of the named pages, in page order.
  bool BeginEntries();
  bool NextEntry(KqString& name, KqString& value);
  // The value of the first entry of the name (exact).
  bool FindValue(const KqString& name, KqString& value) const;

  const KqString& Location() const { return m_location; }
  int Kind() const { return m_kind; }
  const KqString& Name() const { return m_name; }
  const KqString& Type() const { return m_type; }
  bool MatchesName(const KqString& name) const override { return name == m_name; }

  // The copy of the set: a header line of "Name", "Location", "Type" and
  // every entry's name, and a line of the object's values; comma-separated
  // with CR LF ends and tab-separated with LF ends.
  void CopyTexts(std::string& csv, std::string& text);

 private:
  int m_pageCount = 0;
  int m_entryCount = 0;
  KqString m_pageNames[kPages];
  CObjList m_entries[kPages];
  int m_entryCursor = 0;
  int m_pageCursor = 0;
  KqString m_location;
  int m_kind;
  KqString m_name;
  KqString m_type;
};

// The table of several sets: the header "Name\tLocation\tType\t" and each
// entry name of the sets, once, in the order first met; names gets them.
std::string MultiPropertiesHeader(const CObjList& sets, std::vector<KqString>& names);
// A set's row under that header: "N/A" for a name the set has not.
std::string MultiPropertiesRow(const CPropertySet& set, const std::vector<KqString>& names);
