// The parts of the dialog classes that the application object and the
// message loop rely on.
#pragma once

#include "pxapp.h"
#include "pxwnd.h"

class TModalDlg;

class PXAPI TDialog : public TWin {
public:
  explicit TDialog(TWin* parent) : TWin((const char*)0, parent, 0) {}

  // Carries the object of a dialog being created to its first message.
  static DWORD dwNewDlgTls;
};

// A dialog that takes part in the thread's message loop.
class PXAPI TModelessDlg : public TDialog {
public:
  explicit TModelessDlg(TWin* parent) : TDialog(parent), next(0) {
    if (TApp* app = TApp::GetApp())
      app->AddDialog(this);
  }
  ~TModelessDlg() override {
    if (TApp* app = TApp::GetApp())
      app->RemoveDialog(this);
  }

  // Offered every message of the loop while the dialog has a window;
  // nonzero when the dialog consumed it.
  virtual int DialogMessage(MSG& msg) { return IsDialogMessageA(hWnd, &msg); }

  // Next modeless dialog of the thread (newest first).
  TModelessDlg* next;
};
