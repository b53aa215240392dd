// Control objects: the base of every child control of a dialog or window,
// the dialog data link, and the button controls with their groups.
#pragma once

#include "pxdefs.h"
#include "pxgeom.h"
#include "pxwnd.h"

class TControl;
class TDC;

// Makes the control object of a dialog item that has none yet; objects made
// this way are deleted with their window.
typedef TControl* (*TControlFactory)(TWin* parent, int id);

// One entry of a dialog's control map; a map ends with an entry of id 0.
// The data link is given only when data is not null and size is at least 1.
struct TControlMap {
  int id;
  void* data;
  int size;
  TControlFactory factory;
  TControl* control;  // filled in when the dialog starts
};

class PXAPI TControl : public TWin {
public:
  // Memberwise, the window handle included: the copy refers to the same
  // window but only the object in the window's user data receives messages.
  TControl(const TControl& other);
  TControl& operator=(const TControl& other);

  int IsControl() override;
  // Binds to the parent's item with the control's id when there is one,
  // else creates the child window from the settings of the constructor.
  int Create() override;
  using TWin::Create;

  // The dialog data link: SetDataLink binds a program variable (size is a
  // length or a count, as each class defines), GetData copies the control's
  // state into it and answers nonzero when it changed, SetData shows it.
  virtual void SetDataLink(void* data, int size);
  virtual int GetData();
  virtual void SetData();
  // Number of dialog items after the control's id that belong to it.
  virtual int Owns() const;
  // A WM_COMMAND notification of item id; nonzero means handled.
  virtual int NotifyCtrl(int id, unsigned code);
  // The dialog is about to close.
  virtual void NotifyClose();
  // Owner-draw requests of the item; nonzero means handled.
  virtual int DrawItem(DRAWITEMSTRUCT* item);
  virtual int DeleteItem(DELETEITEMSTRUCT* item);
  virtual int MeasureItem(MEASUREITEMSTRUCT* item);

  int GetID() const { return id; }

protected:
  TControl(const char* className, TWin* parent, int id, long style);

  // Copies at most limit characters of the window text into the linked
  // buffer and answers whether they differed from what it held, compared
  // with the user's locale or byte by byte.
  int ReadTextLink(char* link, int limit, int localeAware);

  int id;

private:
  int TryLink();
};

static_assert(sizeof(TControl) == 28, "TControl: window object and id");

// Push button, check box or radio button.
class PXAPI TButton : public TControl {
public:
  TButton(TWin* parent, int id, long style);
  ~TButton() override;
  static TControl* New(TWin* parent, int id);

  int GetCheck() const { return (int)SendMessageA(hWnd, BM_GETCHECK, 0, 0); }
  void SetCheck(int state) { SendMessageA(hWnd, BM_SETCHECK, state, 0); }
  unsigned GetState() const { return (unsigned)SendMessageA(hWnd, BM_GETSTATE, 0, 0); }
  void SetState(int highlight) { SendMessageA(hWnd, BM_SETSTATE, highlight, 0); }
  void SetStyle(long style, int redraw) {
    SendMessageA(hWnd, BM_SETSTYLE, LOWORD(style), LOWORD(redraw));
  }

  // Links the check state: 0 unchecked, 1 checked, 2 indeterminate.
  void SetDataLink(int* state) { pState = state; }
  void SetDataLink(void* data, int size) override;
  int GetData() override;
  void SetData() override;
  int NotifyCtrl(int id, unsigned code) override;

protected:
  int* pState;
};

// A group box drawn by the library as an etched frame.
class PXAPI TBGroup : public TControl {
public:
  TBGroup(TWin* parent, int id, long style);
  int Paint() override;
};

// A group box with id N whose radio buttons are the items N+1 to N+count;
// its value is the index of the checked one.
class PXAPI TRBGroup : public TBGroup {
public:
  TRBGroup(TWin* parent, int id, long style);
  static TControl* New(TWin* parent, int id);

  void SetDataLink(int* index, int count);
  void SetDataLink(void* data, int size) override;
  int GetData() override;
  void SetData() override;
  int Owns() const override;

  // Index of the first button that is checked or indeterminate; -1 if none.
  int GetSel() const;
  // Checks that button and unchecks the others; out of range unchecks all.
  void SetSel(int index);

protected:
  int count;
  int* pIndex;
};

// A group box with id N whose check boxes are the items N+1 to N+count;
// its value is an array of count check states.
class PXAPI TCBGroup : public TBGroup {
public:
  TCBGroup(TWin* parent, int id, long style);
  static TControl* New(TWin* parent, int id);

  void SetDataLink(int* states, int count);
  void SetDataLink(void* data, int size) override;
  int GetData() override;
  void SetData() override;
  int Owns() const override;

  void GetSel(int* states) const;
  void SetSel(int* states);
  void SetAll(int state);

protected:
  int count;
  int* pStates;
};

// Etched frame of a group box; with a text (also an empty one) the frame
// starts 7 pixels lower and the text, when not empty, is drawn over its top.
PXAPI void DrawGroupFrame(TRect& rect, TDC& dc, const char* text, HFONT font);
