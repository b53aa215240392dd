// The question box the tools share: a caption, a question and the text of
// its OK button put into a dialog template of the tool's own; OK answers
// IDOK and Cancel IDCANCEL. The icon is the system's question icon unless
// another system icon is given.
#pragma once

#include "wfdialog.h"
#include "wfstring.h"

class CQuestionBase : public CDialog {
 public:
  // textId: the static of the question; iconId: the static that shows the
  // system's icon, 0 when the template has none. An empty OK text keeps the
  // template's.
  CQuestionBase(UINT templateId, int textId, int iconId, CWnd* parent, const char* caption, const char* question,
                const char* okText, LPCSTR systemIcon = IDI_QUESTION)
      : CDialog(templateId, parent), m_textId(textId), m_iconId(iconId), m_caption(caption), m_question(question),
        m_okText(okText), m_systemIcon(systemIcon) {}

 protected:
  BOOL OnInitDialog() override;

 private:
  int m_textId, m_iconId;
  CString m_caption, m_question, m_okText;
  LPCSTR m_systemIcon;
};
