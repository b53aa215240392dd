// The spin edit and the track bar.
#include "spin.h"

#include <commctrl.h>
#include <stdlib.h>

namespace {

// done stays false after a failure, so the next control created tries again.
void InitUpDown() {
  static bool done;
  if (done) return;
  INITCOMMONCONTROLSEX common = {sizeof common, ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
  done = InitCommonControlsEx(&common) != FALSE;
}

}  // namespace

TSpinEdit::TSpinEdit(TWinControl* parent) {
  InitUpDown();
  CreateHandle(ContainerClass(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent ? parent->Handle() : nullptr);
  edit_ = new TEdit(this);
  edit_->OnChange = [this] {
    if (OnChange) OnChange();
  };
  updown_ = CreateWindowExA(0, UPDOWN_CLASSA, "",
                            WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                            0, 0, 0, 0, handle_, nullptr, GetModuleHandleA(nullptr), nullptr);
  // The edit must exist by now: the up-down control aligns itself to it and, with UDS_SETBUDDYINT,
  // writes its position there as text. An arrow click thus reaches OnChange through the edit's own
  // change.
  SendMessageA(updown_, UDM_SETBUDDY, (WPARAM)edit_->Handle(), 0);
  SetRange(min_, max_);
  if (parent) parent->Add(this);
}

void TSpinEdit::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  SendMessageA(updown_, UDM_SETRANGE32, min, max);
}

// strtol stops at the first character it cannot use: "12a" leaves end at the a and gives min_, as
// an empty text does. The range is not applied to a typed number.
int TSpinEdit::Value() const {
  AnsiString text = edit_->Text();
  char* end = nullptr;
  long value = strtol(text.c_str(), &end, 10);
  return text.empty() || *end ? min_ : (int)value;
}

void TSpinEdit::SetValue(int value) {
  SendMessageA(updown_, UDM_SETPOS32, 0, value);
  // The up-down control may already have written this number into the edit; TEdit::Command ignores
  // a notification whose text is unchanged, so that causes no second OnChange.
  edit_->SetText(IntToStr(value));
}

void TSpinEdit::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  edit_->SetBounds(0, 0, width, height);
  // Setting the buddy again makes the up-down control align itself to the new size and narrow the
  // edit to make room.
  SendMessageA(updown_, UDM_SETBUDDY, (WPARAM)edit_->Handle(), 0);
}

TTrackBar::TTrackBar(TWinControl* parent) {
  InitUpDown();
  CreateHandle(ContainerClass(), WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, parent ? parent->Handle() : nullptr);
  Colour = SystemColour(COLOR_BTNFACE);
  bar_ = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS | TBS_HORZ, 0, 0,
                         0, 0, handle_, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetRange(min_, max_);
  if (parent) parent->Add(this);
}

void TTrackBar::SetRange(int min, int max) {
  min_ = min;
  max_ = max;
  SendMessageA(bar_, TBM_SETRANGEMIN, FALSE, min);
  SendMessageA(bar_, TBM_SETRANGEMAX, TRUE, max);
}

void TTrackBar::SetFrequency(int n) { SendMessageA(bar_, TBM_SETTICFREQ, n, 0); }
int TTrackBar::Position() const { return (int)SendMessageA(bar_, TBM_GETPOS, 0, 0); }

void TTrackBar::SetPosition(int position) {
  if (position < min_) position = min_;
  if (position > max_) position = max_;
  // TBM_SETPOS sends no WM_HSCROLL, so OnChange is called from here. With a range of 0 to 10, 15
  // becomes 10, and no call follows if the bar already stood at 10.
  bool changed = position != Position();
  SendMessageA(bar_, TBM_SETPOS, TRUE, position);
  if (changed && OnChange) OnChange();
}

void TTrackBar::SetBounds(int left, int top, int width, int height) {
  TWinControl::SetBounds(left, top, width, height);
  MoveWindow(bar_, 0, 0, width, height, TRUE);
}

bool TTrackBar::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // The bar reports the operator's moves to its parent, this container. The end of a drag is
  // reported too, so OnChange can run again with the position unchanged.
  if (message == WM_HSCROLL && (HWND)lParam == bar_) {
    if (OnChange) OnChange();
    result = 0;
    return true;
  }
  return TWinControl::Message(message, wParam, lParam, result);
}
