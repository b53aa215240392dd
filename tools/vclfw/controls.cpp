// Controls, windowed containers, frames, shapes and labels.
#include "controls.h"

#include <algorithm>

namespace {

const char kContainerClass[] = "TVclfwContainer";
const char kControlProp[] = "TVclfwControl";

const char kFormClass[] = "TVclfwForm";

bool RegisterWindowClass(const char* name, WNDPROC procedure, HICON icon, HBRUSH background) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = icon;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}

// The class has no background brush, because TWinControl::Message claims WM_ERASEBKGND and fills
// the background in WM_PAINT.
void RegisterContainerClass(WNDPROC procedure) {
  static bool done;
  if (!done) done = RegisterWindowClass(kContainerClass, procedure, nullptr, nullptr);
}

}  // namespace

TControl::~TControl() {
  if (parent_) parent_->RemoveChild(this);
}

// Invalidates before and after the change, because Invalidate works from the current bounds: the
// old place must be repainted as well as the new one.
void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  Invalidate();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Invalidate();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Invalidate();
}

// A control inside a frame has coordinates relative to that frame, not to the window, so it has
// the whole frame repainted. Otherwise its bounds are in the parent's client coordinates.
void TControl::Invalidate() {
  if (frame_) {
    frame_->Invalidate();
    return;
  }
  if (!parent_ || !parent_->Handle()) return;
  RECT r = BoundsRect();
  InvalidateRect(parent_->Handle(), &r, TRUE);
}

// Deletes the children from the back. Each child's destructor takes it out of children_ through
// RemoveChild, which is what ends the loop, and the child windows go before this one.
TWinControl::~TWinControl() {
  while (!children_.empty()) delete children_.back();
  if (handle_) {
    // Without the property FromHandle finds no object, so messages sent during DestroyWindow no
    // longer reach this half-destroyed one. Restoring the system procedure lets a system control
    // handle its own destruction.
    RemovePropA(handle_, kControlProp);
    if (systemProcedure_) SetWindowLongPtrA(handle_, GWLP_WNDPROC, (LONG_PTR)systemProcedure_);
    DestroyWindow(handle_);
  }
}

const char* TWinControl::ContainerClass() {
  RegisterContainerClass(ContainerProcedure);
  return kContainerClass;
}

const char* TWinControl::FormClass() {
  static bool done;
  if (!done)
    done = RegisterWindowClass(kFormClass, ContainerProcedure, LoadIcon(nullptr, IDI_APPLICATION),
                               (HBRUSH)(COLOR_BTNFACE + 1));
  return kFormClass;
}

TWinControl* TWinControl::FromHandle(HWND window) {
  return window ? (TWinControl*)GetPropA(window, kControlProp) : nullptr;
}

void TWinControl::CreateHandle(const char* windowClass, DWORD style, DWORD exStyle, HWND parentWindow) {
  RegisterContainerClass(ContainerProcedure);
  // A form's window has a caption and an owner, never a parent.
  bool form = (style & WS_CAPTION) == WS_CAPTION;
  if (!form) style |= parentWindow ? WS_CHILD : WS_POPUP;
  if (form) parentWindow = nullptr;
  if (visible_ && parentWindow) style |= WS_VISIBLE;
  handle_ = CreateWindowExA(exStyle, windowClass, "", style | WS_CLIPSIBLINGS, left_, top_, width_, height_,
                            parentWindow, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!handle_) throw Exception("Failed to create a control, GetLastError = " + IntToStr(GetLastError()));
  // The object is attached after creation, so messages sent while CreateWindowExA runs, such as
  // WM_CREATE, do not reach it.
  SetPropA(handle_, kControlProp, this);
  // A window whose class already uses ContainerProcedure needs no subclassing. For others
  // systemProcedure_ keeps the replaced procedure, and being non-null it also tells Message that
  // this is a system control.
  WNDCLASSA own = {};
  bool ours = GetClassInfoA(GetModuleHandleA(nullptr), windowClass, &own) && own.lpfnWndProc == ContainerProcedure;
  if (!ours)
    systemProcedure_ = (WNDPROC)SetWindowLongPtrA(handle_, GWLP_WNDPROC, (LONG_PTR)SubclassProcedure);
}

void TWinControl::AddChild(TControl* child) {
  if (child->parent_) child->parent_->RemoveChild(child);
  child->parent_ = this;
  children_.push_back(child);
  if (TWinControl* windowed = dynamic_cast<TWinControl*>(child))
    if (windowed->handle_ && handle_) SetParent(windowed->handle_, handle_);
  child->Invalidate();
}

// Detaches the child without deleting it. Invalidate must come before parent_ is cleared, since a
// graphic control finds the window to repaint through parent_.
void TWinControl::RemoveChild(TControl* child) {
  auto at = std::find(children_.begin(), children_.end(), child);
  if (at == children_.end()) return;
  child->Invalidate();
  children_.erase(at);
  child->parent_ = nullptr;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (handle_) MoveWindow(handle_, left, top, width, height, TRUE);
}

void TWinControl::SetVisible(bool visible) {
  visible_ = visible;
  // A window without a parent is not shown or hidden here; visible_ merely records the value.
  // SW_SHOWNA shows a child without activating it.
  if (handle_ && GetParent(handle_)) ShowWindow(handle_, visible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, TRUE);
}

RECT TWinControl::ClientRect() const {
  RECT r = {0, 0, width_, height_};
  if (handle_) GetClientRect(handle_, &r);
  return r;
}

// Windowed children are skipped, as they paint in windows of their own. Each graphic control draws
// from (0, 0): with the origin at (10, 5), a control at (20, 30) is drawn at (30, 35), then the
// origin is put back. The first call, to (0, 0), serves to read the old origin. Later children
// cover earlier ones.
void TWinControl::PaintControls(TCanvas& canvas) {
  for (TControl* child : children_) {
    TGraphicControl* graphic = dynamic_cast<TGraphicControl*>(child);
    if (!graphic || !graphic->Visible()) continue;
    POINT origin;
    SetViewportOrgEx(canvas.Handle(), 0, 0, &origin);
    SetViewportOrgEx(canvas.Handle(), origin.x + graphic->Left(), origin.y + graphic->Top(), nullptr);
    graphic->Paint(canvas);
    SetViewportOrgEx(canvas.Handle(), origin.x, origin.y, nullptr);
  }
}

bool TWinControl::Message(UINT message, WPARAM, LPARAM, LRESULT& result) {
  // A system control (a list box, a header, a tab control) paints itself.
  if (systemProcedure_) return false;
  switch (message) {
    case WM_ERASEBKGND:
      // Claims the erase without drawing, since WM_PAINT fills the background; erasing first would
      // flicker.
      result = 1;
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(handle_, &ps);
      {
        // The inner block ends the canvas before EndPaint releases its device context.
        TCanvas canvas(dc);
        canvas.BrushColour = Colour;
        canvas.FillRect(ps.rcPaint);
        PaintControls(canvas);
      }
      EndPaint(handle_, &ps);
      result = 0;
      return true;
    }
  }
  return false;
}

// A C++ exception must not travel into the system code that calls this procedure, so it stops here
// and the message is answered with 0.
LRESULT CALLBACK TWinControl::ContainerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  try {
    return ContainerMessage(window, message, wParam, lParam);
  } catch (const std::exception& error) {
    HandleControlException(error);
    return 0;
  }
}

// Controls send their drawing, colour and notification messages to the parent window, so this
// hands them back to the child concerned. What no child claims goes on to this window's own
// Message and then to DefWindowProcA.
LRESULT TWinControl::ContainerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWinControl* self = FromHandle(window);
  LRESULT result = 0;
  if (self) {
    switch (message) {
      case WM_DRAWITEM:
        if (TWinControl* child = FromHandle(((const DRAWITEMSTRUCT*)lParam)->hwndItem))
          if (child->DrawItem(*(const DRAWITEMSTRUCT*)lParam)) return TRUE;
        break;
      case WM_MEASUREITEM:
        // MEASUREITEMSTRUCT carries a control ID but no window handle, so the children are
        // searched instead of using FromHandle.
        for (TControl* c : self->children_)
          if (TWinControl* child = dynamic_cast<TWinControl*>(c))
            if (GetDlgCtrlID(child->handle_) == (int)((MEASUREITEMSTRUCT*)lParam)->CtlID &&
                child->MeasureItem(*(MEASUREITEMSTRUCT*)lParam))
              return TRUE;
        break;
      case WM_NOTIFY:
        if (TWinControl* child = FromHandle(((const NMHDR*)lParam)->hwndFrom))
          if (child->Notify(*(const NMHDR*)lParam, result)) return result;
        break;
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLOREDIT:
        if (TWinControl* child = FromHandle((HWND)lParam))
          if (child->ChildColours((HDC)wParam, result)) return result;
        break;
      case WM_COMMAND:
        if (lParam)
          if (TWinControl* child = FromHandle((HWND)lParam))
            if (child != self && child->Command(HIWORD(wParam))) return 0;
        break;
      case WM_SIZE:
        if (self->OnResize) self->OnResize();
        break;
    }
    if (self->Message(message, wParam, lParam, result)) return result;
    if (message == WM_LBUTTONDOWN) AutoDragOnPress(window, lParam);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK TWinControl::SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWinControl* self = FromHandle(window);
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  WNDPROC system = self->systemProcedure_;
  try {
    LRESULT result = 0;
    if (self->Message(message, wParam, lParam, result)) return result;
  } catch (const std::exception& error) {
    HandleControlException(error);
    return 0;
  }
  LRESULT result = CallWindowProcA(system, window, message, wParam, lParam);
  // The control selects on the press before a drag of it starts.
  if (message == WM_LBUTTONDOWN) AutoDragOnPress(window, lParam);
  return result;
}

TPanel::TPanel(TWinControl* parent) {
  CreateHandle(kContainerClass, WS_CLIPCHILDREN, 0, parent ? parent->Handle() : nullptr);
  if (parent) parent->Add(this);
}

TFrame::~TFrame() {
  for (TGraphicControl* child : children_) {
    // The link is cut first, so that the child's destructor cannot reach back into this frame
    // through Invalidate.
    child->frame_ = nullptr;
    delete child;
  }
}

// The caller has already moved the origin to the frame's corner, so child offsets add to it: in a
// frame at (100, 50), a child at (8, 4) is drawn at (108, 54).
void TFrame::Paint(TCanvas& canvas) {
  canvas.BrushColour = Colour;
  canvas.FillRect(RECT{0, 0, Width(), Height()});
  for (TGraphicControl* child : children_) {
    if (!child->Visible()) continue;
    POINT origin;
    SetViewportOrgEx(canvas.Handle(), 0, 0, &origin);
    SetViewportOrgEx(canvas.Handle(), origin.x + child->Left(), origin.y + child->Top(), nullptr);
    child->Paint(canvas);
    SetViewportOrgEx(canvas.Handle(), origin.x, origin.y, nullptr);
  }
}

void TShape::Paint(TCanvas& canvas) {
  canvas.BrushClear = false;
  canvas.BrushColour = BrushColour;
  canvas.PenColour = PenColour;
  canvas.PenWidth = PenWidth;
  RECT r = {0, 0, Width(), Height()};
  if (Shape == stRoundRect) {
    // A quarter of the shorter side: 80 by 40 gives corners of 10.
    int corner = std::min(Width(), Height()) / 4;
    canvas.RoundRect(r, corner, corner);
  } else {
    canvas.Rectangle(r);
  }
}

void TLabel::Paint(TCanvas& canvas) {
  if (!Transparent) {
    canvas.BrushColour = Colour;
    canvas.FillRect(RECT{0, 0, Width(), Height()});
  }
  if (Caption.empty()) return;
  canvas.FontName = FontName;
  canvas.FontHeight = FontHeight;
  canvas.FontColour = FontColour;
  canvas.FontStyle = FontStyle;
  canvas.FontAngle = 0;
  // The font is set before this, as the measured width depends on it. In a label 100 wide, a
  // caption of 40 starts at 30 when centred, at 60 when right-justified and at 0 otherwise. A
  // centred caption of 140 starts at -20.
  int width = canvas.TextWidth(Caption);
  int x = Alignment == taCenter ? (Width() - width) / 2 : Alignment == taRightJustify ? Width() - width : 0;
  canvas.TextOut(x, 0, Caption);
}
