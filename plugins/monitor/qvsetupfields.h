// What the setup dialogs of the action and event kinds do with their
// fields: check boxes, limited edit fields of the component's texts, a
// failed check that names its control, and the dialog opened over the
// monitoring dialog's group box.
#pragma once

#include <windows.h>

#include "qvdialogs.h"
#include "qvstring.h"

namespace qvsetup {

inline int Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

inline void Check(HWND dialog, int id, int on) { ::CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

inline void SetEdit(HWND dialog, int id, const QvString& text, int limit) {
  SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, limit, 0);
  ::SetDlgItemTextA(dialog, id, text.Text() ? text.Text() : "");
}

inline void ReadEdit(HWND dialog, int id, QvString& text) { text.ReadWindowText(GetDlgItem(dialog, id)); }

// 0, with the message and the control to go back to.
inline int Fail(QvDriverDialogError& error, HWND dialog, int id, const char* message) {
  error.SetControlWindow(GetDlgItem(dialog, id));
  error.SetText(message);
  return 0;
}

// 1 when the field is not empty.
inline int Required(QvDriverDialogError& error, HWND dialog, int id, const char* message) {
  return GetWindowTextLengthA(GetDlgItem(dialog, id)) ? 1 : Fail(error, dialog, id, message);
}

// The component's setup dialog made and attached under the parent; 1 when
// it is shown.
template <class Dialog, class Component>
int Open(Component* component, HWND parent) {
  Dialog* dialog = new Dialog(*component);
  if (component->AttachSetupDialog(dialog, parent)) return 1;
  component->SetSetupDialog(nullptr);
  delete dialog;
  return 0;
}

}  // namespace qvsetup
