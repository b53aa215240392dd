// Hidden message windows and timers.
#include "extctrls.h"

namespace {

const char kHiddenClass[] = "TVclfwHiddenWindow";

ATOM RegisterHiddenClass(WNDPROC procedure) {
  static ATOM atom;
  if (!atom) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kHiddenClass;
    atom = RegisterClassA(&wc);
  }
  return atom;
}

}  // namespace

THiddenWindow::THiddenWindow(TMessageHandler handler) : handler_(std::move(handler)) {
  RegisterHiddenClass(Procedure);
  handle_ = CreateWindowExA(0, kHiddenClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, GetModuleHandleA(nullptr),
                            nullptr);
  if (!handle_) throw Exception("Failed to create a message window, GetLastError = " + IntToStr(GetLastError()));
  SetWindowLongPtrA(handle_, GWLP_USERDATA, (LONG_PTR)this);
}

THiddenWindow::~THiddenWindow() {
  if (handle_) {
    SetWindowLongPtrA(handle_, GWLP_USERDATA, 0);
    DestroyWindow(handle_);
  }
}

LRESULT CALLBACK THiddenWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  THiddenWindow* self = (THiddenWindow*)GetWindowLongPtrA(window, GWLP_USERDATA);
  LRESULT result = 0;
  if (self && self->handler_ && self->handler_(message, wParam, lParam, result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

TTimer::~TTimer() { delete window_; }

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  Update();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Update();
}

void TTimer::Update() {
  if (window_) KillTimer(window_->Handle(), 1);
  if (!enabled_ || !interval_) return;
  if (!window_)
    window_ = new THiddenWindow([this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
      if (message != WM_TIMER || wParam != 1) return false;
      if (OnTimer) OnTimer();
      result = 0;
      return true;
    });
  if (!SetTimer(window_->Handle(), 1, interval_, nullptr))
    throw Exception("Failed to start a timer, GetLastError = " + IntToStr(GetLastError()));
}
