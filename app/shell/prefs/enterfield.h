// A one-line field of a dialog that takes Enter itself and hands it to the
// dialog: otherwise the dialog loop turns Enter into the default button.
#pragma once

#include <windows.h>

#include "pxedit.h"

// The dialog's side: what Enter in one of its fields does.
class TEnterTaker {
 public:
  virtual void EnterIn(int field) = 0;

 protected:
  ~TEnterTaker() = default;
};

class TEnterField : public TEdit {
 public:
  TEnterField(TWin* parent, int id) : TEdit(parent, id, WS_BORDER | ES_AUTOHSCROLL) {}
  static TControl* New(TWin* parent, int id) { return new TEnterField(parent, id); }
  int Other(TMsg& msg) override {
    if (msg.message != WM_GETDLGCODE) return TEdit::Other(msg);
    const MSG* key = (const MSG*)msg.lParam;
    msg.result = DfltMsgProc(msg);
    if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) && key->wParam == VK_RETURN)
      msg.result |= DLGC_WANTMESSAGE;
    return 1;
  }
  int Key(TMsg& msg) override {
    if (msg.wParam != VK_RETURN || (msg.message != WM_KEYDOWN && msg.message != WM_CHAR)) return TEdit::Key(msg);
    // The character that follows the key is dropped: a one-line edit beeps.
    if (msg.message == WM_KEYDOWN)
      if (TEnterTaker* dialog = dynamic_cast<TEnterTaker*>(TWin::GetWin(::GetParent(hWnd)))) dialog->EnterIn(id);
    return 1;
  }
};
