// An owner-drawn list box that edits a list of records in a dialog: add and
// delete buttons, the dialog's fields editing the selected record, and in
// one mode records reordered by dragging or by Shift with the arrows.
#pragma once

#include "pxdc.h"
#include "pxdlg.h"
#include "pxlist.h"

// One line: a text the item owns, drawn by the item itself.
class PXAPI TListItem {
public:
  // The text is copied.
  explicit TListItem(const char* text = 0);
  virtual ~TListItem();
  virtual void Draw(TDC& dc, TRect& rect, int selected);
  // Complete enough to be accepted.
  virtual int IsValid() const;

  // Replaces the text by a copy.
  void SetText(const char* text);

  char* text;

private:
  TListItem(const TListItem&) = delete;
  TListItem& operator=(const TListItem&) = delete;
};

// Creates and deletes the records; tells the list its mode and buttons.
class PXAPI TXListData : public TListData {
public:
  TXListData(int* selection, int mode, int addId, int deleteId);

  int FillList(TListBox* box, int redraw) override;
  // A new record for position index; none refuses.
  virtual TListItem* AddItem(int index);
  // Nonzero allows the record at index to go.
  virtual int DelItem(int index);

  int mode;
  int addId;
  int deleteId;
};

class PXAPI TXListBox : public TListBox {
public:
  // Modes 0 and 1 keep a closing line where records are added; 1 also
  // moves records; 2 has no closing line and adds at the end.
  enum { KeepClosing = 0, MoveRecords = 1, NoClosing = 2 };
  // Notifications to the dialog (WM_COMMAND, the list's id, the code high).
  enum {
    ClosingLoad = 16,   // the closing line is selected, fields not written back
    RecordLoad = 17,    // load the selected record into the fields
    RecordSelected = 18,
    ClosingSelected = 19,
    EditRecord = 20
  };

  TXListBox(TDialog* dialog, int id);
  ~TXListBox() override;
  static TControl* New(TWin* parent, int id);

  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  // size is the maximum count of lines at which adding is allowed.
  void SetDataLink(void* data, int size) override;
  int NotifyCtrl(int id, unsigned code) override;
  void NotifyClose() override;
  int DrawItem(DRAWITEMSTRUCT* item) override;
  int DeleteItem(DELETEITEMSTRUCT* item) override;
  int MeasureItem(MEASUREITEMSTRUCT* item) override;
  virtual TListItem* AddItem(int index);
  virtual int DelItem(int index);
  // Checks the selected record and sets OK, the default and add buttons.
  virtual void ItemChanged();
  // Records between the lines moved.
  virtual void ItemSwapped(int first, int last);
  virtual void DeleteAll();

  void SetDataLink(TListData* source, int maximum);
  void Properties(int mode, int addId, int deleteId);
  void SetItemHeight(int height);
  TListItem* GetItemData(int index) const { return (TListItem*)TListBox::GetItemData(index); }
  void SetItemData(int index, TListItem* item) {
    TListBox::SetItemData(index, (unsigned long)item);
  }
  const char* GetText(int index) const;
  void SetText(int index, const char* text);
  int GetSel() const { return TListBox::GetSel(); }
  // The dialog's fields changed: the selected record takes the text.
  void ChangeItem(const char* text);
  void InvalidateItem(int index, int count);
  int DelayItemDraw(int index) const { return index == moveSource; }

  int Mode() const { return mode; }
  int MoveSource() const { return moveSource; }
  int Maximum() const { return maximum; }
  int LineHeight() const { return lineHeight; }

protected:
  void Send(int code);
  void EnableItem(int itemId, int enable);
  void SelectionChanged();
  // Whether the selection is the closing line.
  int ClosingSelectedNow() const;
  void CheckItemSwap(int index);
  void SwapItem(int from, int to);
  void DrawLine(DRAWITEMSTRUCT* item);
  void ForgetDialog();

  TDialog* dialog;
  int lineHeight;
  int moveSource;
  int deleteId;
  int addId;
  int focused;
  int mode;
  int notify;
  TControl* nextNotify;
  int maximum;
};
