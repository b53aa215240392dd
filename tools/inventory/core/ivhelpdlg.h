// What the inventory program's dialogs share: the help button (1001) and
// F1 open the application's help at the dialog's context, and the dialog
// opens centred over its owner.
#pragma once

#include "winfw.h"

class CInvtrakDialog : public CDialog {
 public:
  CInvtrakDialog(UINT templateId, UINT helpContext, CWnd* parent) : CDialog(templateId, parent) {
    m_nIDHelp = helpContext;
  }
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnHelpButton();
  LRESULT OnHelpMessage(WPARAM, LPARAM);
  // Over the owner when it shows, else over the work area.
  void CenterOverOwner();
};
