// The shared question box.
#include "wfquestion.h"

// Fills the tool's dialog template from the constructor's texts once its controls exist; each
// control is found by id.
BOOL CQuestionBase::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_caption);
  if (m_iconId)
    ::SendDlgItemMessageA(m_hWnd, m_iconId, STM_SETICON, (WPARAM)::LoadIconA(nullptr, m_systemIcon), 0);
  SetDlgItemText(m_textId, m_question);
  if (!m_okText.IsEmpty()) SetDlgItemText(IDOK, m_okText);
  return TRUE;
}
