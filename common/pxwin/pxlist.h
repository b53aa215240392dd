// List boxes filled from a data source that the program derives, and the
// owner-drawn check list whose item data are the check states.
#pragma once

#include "pxctrl.h"
#include "pxgeom.h"

class TListBox;

// The items of a list box as the program supplies them. FirstItem positions
// on the first item and NextItem on the following ones; the text and item
// data are those of the current item.
class PXAPI TListData {
public:
  // selection: the caller's index variable (may be null).
  explicit TListData(int* selection);

  // Fills the box; 0 when the source has no items (the box is unchanged).
  virtual int FillList(TListBox* box, int redraw);
  virtual int FirstItem();
  virtual int NextItem();
  virtual void GetItemText(char* text, int size);
  virtual unsigned long GetItemData();
  // The item the user left selected: its text and item data.
  virtual void Selected(char* text, unsigned long data);

  int* selection;
};

static_assert(sizeof(TListData) == 8, "TListData: vtable and selection");

// A list box item of a dialog (window class "ListBox").
class PXAPI TListBox : public TControl {
public:
  TListBox(TWin* parent, int id, long style);
  ~TListBox() override;
  // With a vertical bar, a border, notifications and tab stops.
  static TControl* New(TWin* parent, int id);

  // The sunken frame of the old 3D look, drawn on the parent.
  int Paint() override;
  // data is the TListData; size is not used.
  void SetDataLink(void* data, int size) override;
  // Stores the selected index and tells the source; 1 when it changed.
  int GetData() override;
  // Selects the index held by the source's selection variable.
  void SetData() override;

  void SetDataLink(TListData* source) { SetList(source, 1); }
  // Links the source; a source empties the box and fills it again.
  void SetList(TListData* source, int redraw);
  TListData* GetDataLink() const { return dataLink; }

  int Count() const { return Msg(LB_GETCOUNT); }
  void Clear() { Msg(LB_RESETCONTENT); }
  // Returns the count of items left.
  int Delete(int index) { return Msg(LB_DELETESTRING, index); }
  // Return the index of the new item.
  int Append(const char* text) { return Msg(LB_ADDSTRING, 0, (LPARAM)text); }
  int Insert(const char* text, int index) { return Msg(LB_INSERTSTRING, index, (LPARAM)text); }
  int Dir(unsigned attributes, const char* pattern) { return Msg(LB_DIR, attributes, (LPARAM)pattern); }

  int GetItemHeight(int index) const { return Msg(LB_GETITEMHEIGHT, index); }
  int SetItemHeight(int index, int height) {
    return Msg(LB_SETITEMHEIGHT, index, MAKELPARAM(height, 0));
  }
  // 1 on success, 0 on error.
  int GetItemRect(int index, TRect* rect) const;
  int SetTabStops(int* stops, int count) { return Msg(LB_SETTABSTOPS, count, (LPARAM)stops); }

  int GetSel() const { return Msg(LB_GETCURSEL); }
  // Text of the selected item into a buffer that holds it; the length, or
  // LB_ERR when nothing is selected (the buffer is then empty).
  int GetSel(char* text) const;
  int GetSel(int index, char* text) const { return Msg(LB_GETTEXT, index, (LPARAM)text); }
  int GetSelLen(int index) const { return Msg(LB_GETTEXTLEN, index); }
  int GetTopIndex() const { return Msg(LB_GETTOPINDEX); }
  int SetTopIndex(int index) { return Msg(LB_SETTOPINDEX, index); }
  int SetSel(int index) { return Msg(LB_SETCURSEL, index); }
  // Selects the first item from start on that begins with text.
  int SetSel(char* text, int start) { return Msg(LB_SELECTSTRING, start, (LPARAM)text); }
  int FindString(int start, const char* text) const {
    return Msg(LB_FINDSTRING, start, (LPARAM)text);
  }
  int FindStringExact(int start, const char* text) const {
    return Msg(LB_FINDSTRINGEXACT, start, (LPARAM)text);
  }

  // Multiple selection. GetSelMultiple is the state of item 0.
  int GetSelMultiple() const { return Msg(LB_GETSEL, 0); }
  int SetSelMultiple(int select, int index) { return Msg(LB_SETSEL, select, index) != LB_ERR; }
  int SelItemRange(int select, int first, int last) {
    return Msg(LB_SELITEMRANGE, select, MAKELPARAM(first, last));
  }
  int GetSelCount() const { return Msg(LB_GETSELCOUNT); }
  int GetSelItems(int max, int* items) const { return Msg(LB_GETSELITEMS, max, (LPARAM)items); }
  int GetAnchorIndex() const { return Msg(LB_GETANCHORINDEX); }
  int SetAnchorIndex(int index) { return Msg(LB_SETANCHORINDEX, index) != LB_ERR; }
  int GetCaretIndex() const { return Msg(LB_GETCARETINDEX); }
  // fully: scroll until the item is wholly visible.
  int SetCaretIndex(int index, int fully) {
    return Msg(LB_SETCARETINDEX, index, fully ? 0 : 1) != LB_ERR;
  }

  int GetHorizontalExtent() const { return Msg(LB_GETHORIZONTALEXTENT); }
  void SetHorizontalExtent(int extent) { Msg(LB_SETHORIZONTALEXTENT, extent); }
  void SetColumnWidth(int width) { Msg(LB_SETCOLUMNWIDTH, width); }
  unsigned long GetLocale() const { return (unsigned long)Msg(LB_GETLOCALE); }
  // The previous locale, or LB_ERR.
  long SetLocale(unsigned short locale) { return Msg(LB_SETLOCALE, locale); }

  // Of the selected item.
  unsigned long GetItemData() const { return GetItemData(GetSel()); }
  unsigned long GetItemData(int index) const {
    return (unsigned long)Msg(LB_GETITEMDATA, index);
  }
  int SetItemData(int index, unsigned long data) { return Msg(LB_SETITEMDATA, index, data); }

  // Makes the window as high as lines items of itemHeight pixels; 0 items
  // is as many as fit now, an itemHeight of 0 the height of item 0.
  void SetIntegralHeight(int lines, int itemHeight);

protected:
  int Msg(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return (int)SendMessageA(hWnd, message, wParam, lParam);
  }

  TListData* dataLink;
};

static_assert(sizeof(TListBox) == 32, "TListBox adds the data link");

// An owner-drawn list box (the template gives the owner-draw style and
// LBS_HASSTRINGS) whose items carry check boxes: an item's data is its
// check state, 0 unchecked, nonzero checked. A click into the check column
// or the space bar toggles an item and sends the parent WM_COMMAND with
// the notification CheckChanged.
class PXAPI TCheckListBox : public TListBox {
public:
  enum { CheckChanged = 28 };

  TCheckListBox(TWin* parent, int id, long style);
  static TControl* New(TWin* parent, int id);

  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int DrawItem(DRAWITEMSTRUCT* item) override;
  int MeasureItem(MEASUREITEMSTRUCT* item) override;

  // Return the index of the new item.
  int AppendCheck(const char* text, int checked);
  int InsertCheck(const char* text, int index, int checked);
  int GetCheck(int index) const { return (int)GetItemData(index); }
  void SetCheck(int index, int checked) { SetItemData(index, (unsigned long)checked); }

  // The height of every line; the window takes as many whole lines as fit.
  void SetItemHeight(int height);
  using TListBox::SetItemHeight;
  using TListBox::GetItemHeight;
  // The line height in use: the one set, else the list's own.
  int LineHeight() const;
  int IsFocused() const { return focused; }

protected:
  int focused;
  int itemHeight;

private:
  void Toggle(int index);
  void DrawCheckItem(DRAWITEMSTRUCT* item, HDC dc);
};

static_assert(sizeof(TCheckListBox) == 40, "TCheckListBox adds focus and line height");
