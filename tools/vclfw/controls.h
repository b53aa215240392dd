// The VCL's controls as the tools' views use them: a control with bounds,
// a name and visibility; windowed controls that own their children and
// hand notifications back to the child they came from; graphic controls
// painted by their parent (shapes, labels) and frames that group them.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "classes.h"
#include "dragdrop.h"
#include "graphics.h"

class TWinControl;
class TFrame;

class TControl : public TObject {
 public:
  ~TControl() override;  // leaves its parent
  AnsiString Name;
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  RECT BoundsRect() const { return RECT{left_, top_, left_ + width_, top_ + height_}; }
  virtual void SetBounds(int left, int top, int width, int height);
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  TWinControl* Parent() const { return parent_; }
  // Repaints the control's area of its parent.
  virtual void Invalidate();
  // As a drop target (dragdrop.h), at a point of this control: without
  // OnDragOver it accepts nothing; with it, accept starts true and the
  // handler may refuse.
  std::function<void(TControl* source, int x, int y, TDragState state, bool& accept)> OnDragOver;
  std::function<void(TControl* source, int x, int y)> OnDragDrop;

 protected:
  friend class TWinControl;
  friend class TFrame;
  TWinControl* parent_ = nullptr;
  TFrame* frame_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
};

// Drawn by its parent into the parent's canvas, at its own place.
class TGraphicControl : public TControl {
 public:
  virtual void Paint(TCanvas& canvas) = 0;
};

// A windowed control: owns its window and its child controls.
class TWinControl : public TControl {
 public:
  ~TWinControl() override;  // frees the children, then the window
  HWND Handle() const { return handle_; }
  void SetBounds(int left, int top, int width, int height) override;
  void SetVisible(bool visible) override;
  void Invalidate() override;
  // Takes the child over; it goes with this control.
  template <class T>
  T* Add(T* child) {
    AddChild(child);
    return child;
  }
  void RemoveChild(TControl* child);
  const std::vector<TControl*>& Controls() const { return children_; }
  int ControlCount() const { return (int)children_.size(); }
  RECT ClientRect() const;
  // The children painted by this window, in their order, at their place.
  void PaintControls(TCanvas& canvas);
  TColor Colour = clSilver;
  std::function<void()> OnResize;
  // As a drag source (dragdrop.h): the mode, the drag run until it ends,
  // and its end, on the control it was dropped on or none.
  TDragMode DragMode = dmManual;
  void BeginDrag(bool immediate, POINT pressed) { RunControlDrag(*this, immediate, pressed); }
  std::function<void(TControl* target, int x, int y)> OnEndDrag;
  // The control of a window made by this library, or null.
  static TWinControl* FromHandle(HWND window);

 protected:
  // Makes the window of the class as a child of the parent window (or a
  // hidden top-level one without a parent).
  void CreateHandle(const char* windowClass, DWORD style, DWORD exStyle, HWND parentWindow);
  void AddChild(TControl* child);
  // Handed back by the parent: owner drawing and notifications.
  virtual bool DrawItem(const DRAWITEMSTRUCT&) { return false; }
  virtual bool MeasureItem(MEASUREITEMSTRUCT&) { return false; }
  virtual bool Notify(const NMHDR&, LRESULT&) { return false; }
  // The text and background colour of a read-only child's text.
  virtual bool ChildColours(HDC, LRESULT&) { return false; }
  // A command notification (WM_COMMAND) from this control's window.
  virtual bool Command(WORD) { return false; }
  // The window class of the library's plain containers.
  static const char* ContainerClass();
  // The window class of the forms: an icon and the dialog background.
  static const char* FormClass();
  // Messages of this control's own window class; false for the default.
  virtual bool Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  static LRESULT CALLBACK ContainerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT ContainerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK SubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // A control over a system window class keeps its procedure here.
  WNDPROC systemProcedure_ = nullptr;
  HWND handle_ = nullptr;
  std::vector<TControl*> children_;
};

// The application's exception box, for an error a handler of a window
// raised (forms.cpp).
void HandleControlException(const std::exception& error);

// A plain windowed container (a panel, a page) that paints its graphic
// children.
class TPanel : public TWinControl {
 public:
  explicit TPanel(TWinControl* parent = nullptr);
};

// A group of graphic controls placed relative to the frame; the frame
// paints them.
class TFrame : public TGraphicControl {
 public:
  ~TFrame() override;
  template <class T>
  T* Add(T* child) {
    child->frame_ = this;
    children_.push_back(child);
    return child;
  }
  const std::vector<TGraphicControl*>& Controls() const { return children_; }
  TColor Colour = clSilver;
  void Paint(TCanvas& canvas) override;

 private:
  std::vector<TGraphicControl*> children_;
};

enum TShapeType { stRectangle, stRoundRect };

class TShape : public TGraphicControl {
 public:
  TShapeType Shape = stRectangle;
  TColor BrushColour = clWhite;
  TColor PenColour = clBlack;
  int PenWidth = 1;
  void Paint(TCanvas& canvas) override;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TLabel : public TGraphicControl {
 public:
  AnsiString Caption;
  TAlignment Alignment = taLeftJustify;
  bool AutoSize = true;
  bool Transparent = false;
  TColor Colour = clSilver;
  AnsiString FontName = "Arial";
  int FontHeight = 13;
  TColor FontColour = clBlack;
  int FontStyle = fsNormal;
  void Paint(TCanvas& canvas) override;
};
