// The frame's side of the command forms: its window and its message window.
#include "commandforms.h"
#include "messagesink.h"
#include "quiskwin.h"

namespace {

class TFrameForms : public TFormsFrame {
 public:
  void Bind(TQuiskWin* owner) { frame = owner; }
  HWND MainWindow() override { return frame->Handle(); }
  int AddMessage(const TMessageItem& item) override { return frame->AddMessage(item); }

 private:
  TQuiskWin* frame = nullptr;
};

}  // namespace

void TQuiskWin::BindCommandForms() {
  // One frame at a time holds the forms.
  static TFrameForms bound;
  bound.Bind(this);
  parts.forms->SetFrame(&bound);
}
