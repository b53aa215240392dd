// Combo boxes filled from a data source with a link to the edit field's
// text, and the history combo that remembers the texts the user entered.
#pragma once

#include "pxctrl.h"

class TComboBox;
class TDeskTop;
class TPropList;

// Source of a combo box's items; programs derive from it. The base has no
// items.
class PXAPI TComboData {
public:
  TComboData(int* selection, int maxItems, char* text);

  // Fills the box: 0 when the source has no items (the box is untouched).
  virtual int FillList(TComboBox* box, int redraw);
  // Positions on the first item; nonzero when there is one.
  virtual int FirstItem();
  // Moves to the next item; nonzero when there is one.
  virtual int NextItem();
  // The current item's text, cut to size characters with the zero.
  virtual void GetItemText(char* text, int size);
  virtual unsigned long GetItemData();
  // Told the text and item data of the item left selected.
  virtual void Selected(char* text, unsigned long data);
  virtual ~TComboData();

  int* selection;  // index of the selected item, or null
  char* text;      // the edit field's text, or null
  int maxItems;    // most entries a history keeps; 0 for no limit
};

static_assert(sizeof(TComboData) == 16, "TComboData: vtable, selection, text, maxItems");

// A history: the entries most recent first, each with its zero byte, and
// one more zero byte after the last; its size counts that final zero. The
// block lives in malloc'd memory, so a caller's block may come from any
// module of the process.
class PXAPI THistData : public TComboData {
public:
  // Takes over the caller's block (null for none); it stays in memory only.
  THistData(char* text, int maxItems, char* history);
  // Reads the desktop record recordId; stored back there when the combo
  // box's dialog closes.
  THistData(char* text, int maxItems, TDeskTop* desktop, int recordId);
  // Reads the property guid at index 0; stored back there likewise.
  THistData(char* text, int maxItems, TPropList* list, GUID* guid);
  ~THistData() override;

  int FirstItem() override;
  int NextItem() override;
  void GetItemText(char* text, int size) override;

  // Store the block there and free it; without a block nothing happens.
  void PutHist(TDeskTop* desktop, int recordId);
  void PutHist(TPropList* list, GUID* guid);

  // The block held now (null once stored), and its size in bytes.
  const char* GetHistory() const { return history; }
  unsigned long GetHistSize() const { return histSize; }

protected:
  friend class THistCombo;

  char* cursor;
  int ownSelection;
  char* history;
  unsigned long histSize;
  TDeskTop* desktop;
  TPropList* propList;
  GUID* guid;
  int recordId;

private:
  THistData(const THistData&) = delete;
  THistData& operator=(const THistData&) = delete;

  void Init();
  void GetHist(TDeskTop* desktop, int recordId);
  void GetHist(TPropList* list, GUID* guid);
  // Where the object was built for: the desktop record or the property.
  void PutHist();
  // Takes a stored value of size bytes; a value without its final zeros
  // is closed in memory.
  void TakeBlock(const void* value, unsigned long size);
  void FreeHist();
};

static_assert(sizeof(THistData) == 48, "THistData field layout");

// A combo box item of a dialog (window class "ComboBox").
class PXAPI TComboBox : public TControl {
public:
  // Longest edit text that DropDown moves whole.
  enum { MaxDropText = 2051 };

  TComboBox(TWin* parent, int id, long style);
  ~TComboBox() override;
  // A drop-down combo box with an edit field that scrolls.
  static TControl* New(TWin* parent, int id);

  int Paint() override;
  // data is a TComboData, size the edit field's text limit.
  void SetDataLink(void* data, int size) override;
  int GetData() override;
  void SetData() override;

  int Count() const { return (int)SendMessageA(hWnd, CB_GETCOUNT, 0, 0); }
  void Clear() { SendMessageA(hWnd, CB_RESETCONTENT, 0, 0); }
  int Delete(int index) { return (int)SendMessageA(hWnd, CB_DELETESTRING, index, 0); }
  int Append(const char* text) { return (int)SendMessageA(hWnd, CB_ADDSTRING, 0, (LPARAM)text); }
  int Insert(const char* text, int index) {
    return (int)SendMessageA(hWnd, CB_INSERTSTRING, index, (LPARAM)text);
  }
  int Dir(unsigned attributes, const char* pattern) {
    return (int)SendMessageA(hWnd, CB_DIR, attributes, (LPARAM)pattern);
  }
  int GetItemHeight(int index) const {
    return (int)SendMessageA(hWnd, CB_GETITEMHEIGHT, index, 0);
  }
  int SetItemHeight(int index, int height) {
    return (int)SendMessageA(hWnd, CB_SETITEMHEIGHT, index, height);
  }
  int GetSel() const { return (int)SendMessageA(hWnd, CB_GETCURSEL, 0, 0); }
  int SetSel(int index) { return (int)SendMessageA(hWnd, CB_SETCURSEL, index, 0); }
  // Text of the selected item; empty when none is selected.
  int GetSel(char* text) const;
  int GetSel(int index, char* text) const {
    return (int)SendMessageA(hWnd, CB_GETLBTEXT, index, (LPARAM)text);
  }
  int GetSelLen(int index) const { return (int)SendMessageA(hWnd, CB_GETLBTEXTLEN, index, 0); }
  int SetSel(char* text, int start) {
    return (int)SendMessageA(hWnd, CB_SELECTSTRING, start, (LPARAM)text);
  }
  void SetMaxLen(int len) { SendMessageA(hWnd, CB_LIMITTEXT, len, 0); }
  unsigned long GetItemData() const { return GetItemData(GetSel()); }
  unsigned long GetItemData(int index) const {
    return (unsigned long)SendMessageA(hWnd, CB_GETITEMDATA, index, 0);
  }
  int SetItemData(int index, unsigned long data) {
    return (int)SendMessageA(hWnd, CB_SETITEMDATA, index, (LPARAM)data);
  }
  // Start of the edit field's selection in the low and its end in the high
  // 16 bits.
  unsigned long GetTextSel() const {
    return (unsigned long)SendMessageA(hWnd, CB_GETEDITSEL, 0, 0);
  }
  void GetTextSel(int& start, int& end) const;
  int SetTextSel(int start, int end) {
    return (int)SendMessageA(hWnd, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  }
  int ShowDropDown(int show) { return (int)SendMessageA(hWnd, CB_SHOWDROPDOWN, show, 0); }
  int IsDropped() const { return (int)SendMessageA(hWnd, CB_GETDROPPEDSTATE, 0, 0); }
  int GetDropRect(TRect* rect) const {
    return (int)SendMessageA(hWnd, CB_GETDROPPEDCONTROLRECT, 0, (LPARAM)(RECT*)rect);
  }
  int FindString(int start, const char* text) const {
    return (int)SendMessageA(hWnd, CB_FINDSTRING, start, (LPARAM)text);
  }
  int FindStringExact(int start, const char* text) const {
    return (int)SendMessageA(hWnd, CB_FINDSTRINGEXACT, start, (LPARAM)text);
  }
  int GetExtendedUI() const { return (int)SendMessageA(hWnd, CB_GETEXTENDEDUI, 0, 0); }
  // 1 on success.
  int SetExtendedUI(int extended) {
    return SendMessageA(hWnd, CB_SETEXTENDEDUI, extended, 0) == CB_OKAY;
  }
  unsigned short GetLocale() const {
    return (unsigned short)SendMessageA(hWnd, CB_GETLOCALE, 0, 0);
  }
  int SetLocale(unsigned short locale) {
    return (int)SendMessageA(hWnd, CB_SETLOCALE, locale, 0);
  }

  TComboData* GetDataLink() const { return data; }
  char* GetTextLink() const { return textLink; }
  int GetTextLimit() const { return textLimit; }

  // Links the source: empties the box, fills it, selects the source's
  // index and takes its text link with maxLen as the edit field's limit.
  void SetList(TComboData* source, int maxLen, int redraw);
  void SetDataLink(TComboData* source, int maxLen) { SetList(source, maxLen, 1); }
  // Drop-down style: the edit text becomes the list's first item, once.
  void DropDown();

protected:
  TComboData* data;
  char* textLink;
  int textLimit;
};

static_assert(sizeof(TComboBox) == 40, "TComboBox: control, data link, text link, limit");

// A drop-down combo box whose list is the history of a THistData: the text
// entered last comes first, and the history is stored when the dialog
// closes.
class PXAPI THistCombo : public TComboBox {
public:
  THistCombo(TWin* parent, int id);
  static TControl* New(TWin* parent, int id);

  int NotifyCtrl(int id, unsigned code) override;
  void NotifyClose() override;

private:
  // The list, with the edit text first, becomes the source's block.
  void NewHistory();
};

static_assert(sizeof(THistCombo) == sizeof(TComboBox), "THistCombo adds no fields");
