// The inventory's data holders and its question box.
#include "ivdata.h"

#include "ivres.h"

// The count is bound by reference, so the increment lands in the chosen list's member. Duplicates
// are accepted.
bool CSearchData::AddAttribute(uint16_t attribute, bool primary) {
  uint16_t* list = primary ? m_primary : m_other;
  int& count = primary ? m_primaryCount : m_otherCount;
  if (count >= kMaxAttributes) return false;
  list[count++] = attribute;
  return true;
}

// With 3 primary attributes, index 4 becomes 1 in the other list.
uint16_t CSearchData::AttributeAt(int index) const {
  if (index < 0) return kNoAttribute;
  if (index < m_primaryCount) return m_primary[index];
  index -= m_primaryCount;
  return index < m_otherCount ? m_other[index] : kNoAttribute;
}

// The inverse of AttributeAt. For a duplicate the lowest index wins, so a primary entry hides the
// same number in the other list.
int CSearchData::IndexOf(uint16_t attribute) const {
  for (int i = 0; i < m_primaryCount; ++i)
    if (m_primary[i] == attribute) return i;
  for (int i = 0; i < m_otherCount; ++i)
    if (m_other[i] == attribute) return m_primaryCount + i;
  return -1;
}

CQuestionDialog::CQuestionDialog(CWnd* parent, const char* caption, const char* question, const char* okText)
    : CQuestionBase(IDD_QUESTION, IDC_QUESTION_TEXT, IDC_QUESTION_ICON, parent, caption, question, okText) {}
