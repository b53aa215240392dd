// The drag loop: the mouse captured by the source, the control under the
// cursor asked at each move, the drop and the end on the source.
#include "dragdrop.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "controls.h"

namespace {

bool active;

// An arrow with a small sheet below it: the accept cursor of a drag.
HCURSOR MakeDragCursor() {
  const int size = 32, stride = size / 8;
  BYTE andMask[size * stride], xorMask[size * stride];
  memset(andMask, 0xFF, sizeof andMask);
  memset(xorMask, 0, sizeof xorMask);
  // 0: transparent, 1: black, 2: white.
  auto put = [&](int x, int y, int colour) {
    BYTE bit = (BYTE)(0x80 >> (x % 8));
    andMask[y * stride + x / 8] &= (BYTE)~bit;
    if (colour == 2) xorMask[y * stride + x / 8] |= bit;
  };
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x <= y; ++x) put(x, y, x == 0 || x == y || y == 11 ? 1 : 2);
  for (int y = 14; y < 26; ++y)
    for (int x = 6; x < 18; ++x) put(x, y, x == 6 || x == 17 || y == 14 || y == 25 ? 1 : 2);
  return CreateCursor(GetModuleHandleA(nullptr), 0, 0, size, size, andMask, xorMask);
}

// A control of the drag found again by the window it lies on: one that a
// handler freed during the drag is no longer reached.
struct TControlRef {
  TControl* control = nullptr;
  HWND window = nullptr;

  void Set(TControl* c) {
    control = c;
    TWinControl* windowed = dynamic_cast<TWinControl*>(c);
    window = windowed ? windowed->Handle() : c && c->Parent() ? c->Parent()->Handle() : nullptr;
  }
  TControl* Get() const {
    TWinControl* owner = TWinControl::FromHandle(window);
    if (!owner || !control) return nullptr;
    if (owner == control) return control;
    for (TControl* child : owner->Controls())
      if (child == control) return control;
    return nullptr;
  }
};

class TDragSession {
 public:
  TDragSession(TWinControl& source, POINT pressed) : source_(source), window_(source.Handle()) {
    start_ = pressed;
    ClientToScreen(window_, &start_);
    sourceRef_.Set(&source);
    active = true;
  }
  ~TDragSession() {
    if (GetCapture() == window_) ReleaseCapture();
    if (dragging_) SetCursor(cursor_);
    active = false;
  }

  void Run(bool immediate) {
    SetCapture(window_);
    if (immediate) Start(start_);
    for (;;) {
      MSG msg;
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Sent messages ran in the peek; one of them may have taken the capture.
        if (GetCapture() != window_) return Cancel();
        MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        continue;
      }
      if (msg.message == WM_QUIT) {
        PostQuitMessage((int)msg.wParam);
        return Cancel();
      }
      if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) return Cancel();
      if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) continue;
      if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
        POINT at = {(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
        ClientToScreen(msg.hwnd, &at);
        if (msg.message == WM_MOUSEMOVE) {
          if (dragging_)
            MoveTo(at);
          else if (abs(at.x - start_.x) > GetSystemMetrics(SM_CXDRAG) ||
                   abs(at.y - start_.y) > GetSystemMetrics(SM_CYDRAG))
            Start(at);
        } else if (msg.message == WM_LBUTTONUP) {
          if (dragging_) return Drop(at);
          // A click, not a drag: the source gets its release.
          DispatchMessageA(&msg);
          return;
        }
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      if (GetCapture() != window_) return Cancel();
    }
  }

 private:
  void Start(POINT at) {
    dragging_ = true;
    cursor_ = GetCursor();
    MoveTo(at);
  }
  // Asks the control under the cursor and shows its answer.
  void MoveTo(POINT at) {
    POINT local;
    TControl* target = DragTargetAt(at, local);
    if (target != over_.Get()) {
      Leave();
      over_.Set(target);
      Ask(dsDragEnter, local);
    } else {
      Ask(dsDragMove, local);
    }
    local_ = local;
    SetCursor(DragCursor(accepted_));
  }
  void Ask(TDragState state, POINT local) {
    TControl* target = over_.Get();
    accepted_ = false;
    if (!target || !target->OnDragOver) return;
    accepted_ = true;
    target->OnDragOver(&source_, local.x, local.y, state, accepted_);
    if (state == dsDragLeave) accepted_ = false;
  }
  void Leave() {
    Ask(dsDragLeave, local_);
    over_.Set(nullptr);
  }
  void Drop(POINT at) {
    MoveTo(at);
    TControl* target = accepted_ ? over_.Get() : nullptr;
    POINT local = local_;
    Leave();
    End();
    if (target && target->OnDragDrop) target->OnDragDrop(&source_, local.x, local.y);
    if (sourceRef_.Get() && source_.OnEndDrag) source_.OnEndDrag(target, local.x, local.y);
  }
  void Cancel() {
    if (!dragging_) return;
    Leave();
    End();
    if (sourceRef_.Get() && source_.OnEndDrag) source_.OnEndDrag(nullptr, 0, 0);
  }
  // The capture and the cursor go back before the handlers run, which may
  // show a box.
  void End() {
    if (GetCapture() == window_) ReleaseCapture();
    SetCursor(cursor_);
    dragging_ = false;
  }

  TWinControl& source_;
  HWND window_;
  POINT start_;
  TControlRef sourceRef_, over_;
  POINT local_ = {0, 0};
  bool dragging_ = false, accepted_ = false;
  HCURSOR cursor_ = nullptr;
};

}  // namespace

void RunControlDrag(TWinControl& source, bool immediate, POINT pressed) {
  if (active || !source.Handle()) return;
  TDragSession(source, pressed).Run(immediate);
}

bool ControlDragging() { return active; }

TControl* DragTargetAt(POINT screen, POINT& local) {
  TWinControl* windowed = nullptr;
  for (HWND w = WindowFromPoint(screen); w && !windowed; w = GetParent(w)) windowed = TWinControl::FromHandle(w);
  if (!windowed) return nullptr;
  local = screen;
  ScreenToClient(windowed->Handle(), &local);
  const std::vector<TControl*>& children = windowed->Controls();
  for (auto child = children.rbegin(); child != children.rend(); ++child) {
    TGraphicControl* graphic = dynamic_cast<TGraphicControl*>(*child);
    RECT bounds = (*child)->BoundsRect();
    if (graphic && graphic->Visible() && PtInRect(&bounds, local)) {
      local.x -= bounds.left;
      local.y -= bounds.top;
      return graphic;
    }
  }
  return windowed;
}

HCURSOR DragCursor(bool accepted) {
  static HCURSOR drag = MakeDragCursor();
  static HCURSOR noDrop = LoadCursor(nullptr, IDC_NO);
  return accepted ? drag : noDrop;
}

void AutoDragOnPress(HWND window, LPARAM pressed) {
  TWinControl* control = TWinControl::FromHandle(window);
  if (!control || control->DragMode != dmAutomatic) return;
  try {
    control->BeginDrag(false, POINT{(short)LOWORD(pressed), (short)HIWORD(pressed)});
  } catch (const std::exception& error) {
    HandleControlException(error);
  }
}
