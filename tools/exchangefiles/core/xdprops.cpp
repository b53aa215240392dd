// Object properties.
#include "xdprops.h"

#include "printrec.h"
#include "xdfsobject.h"

CPropertySet::CPropertySet(const CFsObject& object)
    : m_location(object.GetParentPath()), m_kind(object.GetType()), m_name(object.GetName()),
      m_type(object.GetTypeName()) {}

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
