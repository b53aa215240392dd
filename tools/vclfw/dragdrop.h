// The VCL's drag and drop between controls: the kinds of a drag-over
// call, the drag mode, the drag loop a control runs with the mouse
// captured, and the cursors it shows. The events themselves are members
// of TControl (controls.h).
#pragma once

#include <windows.h>

class TControl;
class TWinControl;

// Automatic: a press of the left button on the control starts a drag once
// the mouse moves past the system's drag distance. Manual: the control's
// owner calls BeginDrag.
enum TDragMode { dmManual, dmAutomatic };

// What a drag-over call is about: the cursor came onto the control, moved
// on it, or left it (the accept answer of a leave is not used).
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };

// Runs a drag of the source until it ends; `pressed` is where the left
// button went down, in the source's client coordinates. Not immediate:
// a release or Esc before the mouse moved past the drag distance ends it
// with no drag at all, the release handed on to the source. Once
// dragging, the control under the cursor is asked whether it accepts; a
// release over one that does drops there, and the source's OnEndDrag gets
// that control, or none after a release elsewhere, Esc or a lost capture.
// A second drag while one runs is not started.
void RunControlDrag(TWinControl& source, bool immediate, POINT pressed);
bool ControlDragging();

// The control a drop at the screen point would reach: the windowed control
// of the library under it, or its graphic child there; `local` is the
// point in that control's coordinates. Null over any other window.
TControl* DragTargetAt(POINT screen, POINT& local);

// The cursor a drag shows over a control that accepts it, or does not.
HCURSOR DragCursor(bool accepted);

// A press on a windowed control in automatic drag mode, after the control
// handled the press (a list has selected its entry).
void AutoDragOnPress(HWND window, LPARAM pressed);
