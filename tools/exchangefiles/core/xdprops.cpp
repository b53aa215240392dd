// Object properties.
#include "xdprops.h"

#include "printrec.h"
#include "xdfsobject.h"

// Gathers an object's location, kind, name and type once, at construction, keeps the entries added
// to its pages, and turns them into text. The walk of BeginEntries and NextEntry keeps its cursors
// in the set itself, so a set carries one walk at a time; CopyTexts and MultiPropertiesHeader each
// restart it. For a table, MultiPropertiesHeader must run first: the names it collects fix the
// column order that MultiPropertiesRow follows.
CPropertySet::CPropertySet(const CFsObject& object)
    : m_location(object.GetParentPath()), m_kind(object.GetType()), m_name(object.GetName()),
      m_type(object.GetTypeName()) {
  // The exchange above the tree's top objects has no path of its own.
  if (!m_location.Length()) m_location = "\\";
}

bool CPropertySet::SetPageName(int page, const KqString& name) {
  if (page < 0 || page >= kPages) return false;
  m_pageNames[page] = name;
  ++m_pageCount;
  return true;
}

const char* CPropertySet::PageName(int page) const {
  if (page < 0 || page >= kPages) return nullptr;
  return m_pageNames[page].Text() ? m_pageNames[page].Text() : "";
}

bool CPropertySet::AddEntry(int page, const KqString& name, const KqString& value) {
  if (page < 0 || page >= kPages) return false;
  // The record is freed here only when the list refuses it; after a successful AddTail the list
  // holds the only pointer to it.
  CTextPairRecord* entry = new CTextPairRecord(name, value);
  if (!m_entries[page].AddTail(entry)) {
    delete entry;
    return false;
  }
  ++m_entryCount;
  return true;
}

int CPropertySet::EntryCount(int page) const {
  if (page < 0 || page >= kPages) return -1;
  return m_entries[page].GetCount();
}

void CPropertySet::GetEntry(int page, int index, KqString& name, KqString& value) const {
  if (page < 0 || page >= kPages) return;
  const CTextPairRecord* entry = static_cast<const CTextPairRecord*>(m_entries[page].GetAt(index));
  if (!entry) return;
  name = entry->m_name;
  value = entry->m_second;
}

bool CPropertySet::BeginEntries() {
  m_entryCursor = 0;
  m_pageCursor = 0;
  return m_pageCount > 0 && m_entryCount > 0;
}

bool CPropertySet::NextEntry(KqString& name, KqString& value) {
  // Empty pages are stepped over: with two named pages of 0 and 3 entries, the first call moves on
  // to page 1 and gives its entry 0. Pages are taken from 0 up to the count, so they have to be
  // named without gaps.
  while (m_pageCursor < m_pageCount && m_pageCursor < kPages) {
    if (m_entryCursor < m_entries[m_pageCursor].GetCount()) {
      GetEntry(m_pageCursor, m_entryCursor++, name, value);
      return true;
    }
    ++m_pageCursor;
    m_entryCursor = 0;
  }
  return false;
}

// Looks through all five pages, named or not, and leaves the walk's cursors alone, so it may be
// called during a walk.
bool CPropertySet::FindValue(const KqString& name, KqString& value) const {
  for (int page = 0; page < kPages; ++page)
    for (int i = 0; i < m_entries[page].GetCount(); ++i) {
      const CTextPairRecord* entry = static_cast<const CTextPairRecord*>(m_entries[page].GetAt(i));
      if (entry->m_name == name) {
        value = entry->m_second;
        return true;
      }
    }
  return false;
}

namespace {

std::string S(const KqString& text) { return text.Text() ? text.Text() : ""; }

}  // namespace

void CPropertySet::CopyTexts(std::string& csv, std::string& text) {
  std::string csvNames = "Name,Location,Type,", textNames = "Name\tLocation\tType\t";
  std::string csvValues = S(m_name) + "," + S(m_location) + "," + S(m_type) + ",";
  std::string textValues = S(m_name) + "\t" + S(m_location) + "\t" + S(m_type) + "\t";
  KqString name, value;
  if (BeginEntries())
    while (NextEntry(name, value)) {
      csvNames += S(name) + ",";
      textNames += S(name) + "\t";
      csvValues += S(value) + ",";
      textValues += S(value) + "\t";
    }
  csv = csvNames + "\r\n" + csvValues + "\r\n";
  text = textNames + "\n" + textValues + "\n";
}

std::string MultiPropertiesHeader(const CObjList& sets, std::vector<KqString>& names) {
  names.clear();
  std::string header = "Name\tLocation\tType\t";
  for (int i = 0; i < sets.GetCount(); ++i) {
    CPropertySet* set = dynamic_cast<CPropertySet*>(sets.GetAt(i));
    if (!set || !set->BeginEntries()) continue;
    KqString name, value;
    while (set->NextEntry(name, value)) {
      bool known = false;
      // A name met again, on another page or in another set, shares the first one's column.
      for (const KqString& seen : names) known = known || seen == name;
      if (known) continue;
      names.push_back(name);
      header += S(name) + "\t";
    }
  }
  return header;
}

std::string MultiPropertiesRow(const CPropertySet& set, const std::vector<KqString>& names) {
  std::string row = S(set.Name()) + "\t" + S(set.Location()) + "\t" + S(set.Type()) + "\t";
  for (const KqString& name : names) {
    KqString value;
    // An entry that exists with an empty value gives an empty cell, not "N/A".
    row += (set.FindValue(name, value) ? S(value) : std::string("N/A")) + "\t";
  }
  return row;
}
