// Colours of the text windows: the colour word of an item, the table that
// turns a window's colour words into colours and its background brush, and
// the colour page with its grid picker and live example.
#pragma once

#include <windows.h>

#include "pxctrl.h"
#include "pxgdi.h"
#include "pxlist.h"
#include "pxsheet.h"

// Bits of a colour word.
enum {
  CWORD_PALETTE = 0x1F,   // index 0 to 19 into the system's default palette
  CWORD_DEFAULT = 0x20,   // the item's system colour
  CWORD_BOLD = 0x40,      // text of the item is drawn bold
  CWORD_OWNCOLOR = 0x100  // an RGB value of the table's own
};

class TColorTable {
 public:
  void Init(int count, const int* systemColors, int brushItem);
  void Free();
  // The colour an item's word stands for; override replaces the table's
  // RGB values of own-colour items when given.
  COLORREF Resolve(int item, const COLORREF* override) const;
  COLORREF Color(int item) const { return Resolve(item, nullptr); }
  void SetRgb(int item, COLORREF rgb);
  void SetEntry(int item, COLORREF rgb);
  // Links the words (kept, not copied) and makes the background brush.
  void CreateBrushes(DWORD* words, const COLORREF* override);

  int Count() const { return count; }
  DWORD* Words() const { return words; }
  HBRUSH BrushHandle() const { return brushHandle; }
  TBrush* Brush() const { return brush; }

  int count;
  const int* systemColors;
  DWORD* words;
  COLORREF* rgb;
  int brushItem;
  HBRUSH brushHandle;
  TBrush* brush;

 private:
  void EnsureRgb();
};

static_assert(sizeof(TColorTable) == 28, "TColorTable field layout");

// One line of the page's example; the table ends with a line whose text is
// null, and that line's background item is the example's background.
struct TExampleLine {
  int column;
  int row;
  const char* text;
  int textItem;
  int backItem;
  int underline;
  int length;  // filled in by the example
};

static_assert(sizeof(TExampleLine) == 28, "TExampleLine field layout");

// What the creator of a colour page hands it.
struct TColorSetup {
  LOGFONTA font;  // the example's font
  TColorTable* table;
  DWORD reserved;  // 0
  int firstNameId;  // string id of the first item's name; the others follow
  const int* defaultAllowed;  // per item, or null: no Default box
  const int* boldAllowed;  // per item, or null: no Bold box
  TExampleLine* lines;
  int specialMode;
  int specialItem;
  COLORREF* customColors;  // 16 for the colour dialog, or null
};

// Controls of "COLORDLG2".
enum {
  IDC_COLOR_ITEMS = 136,
  IDC_COLOR_PICKER = 137,
  IDC_COLOR_EXAMPLE = 138,
  IDC_COLOR_DEFAULT = 139,
  IDC_COLOR_BOLD = 140,
  IDC_COLOR_MORE = 142
};

// Window class of the picker and the example.
#define PX_COLORSELECT_CLASS "PxCLRSELECT"

// A grid of cells, one of which may be selected; the subclass draws them.
class TSelect : public TControl {
 public:
  // Notifications to the parent: the press that starts a choice when
  // nothing was selected, and a cell chosen.
  enum { Pressed = 0, Chosen = 1 };

  TSelect(TWin* parent, int id, int columns, int rows);

  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Other(TMsg& msg) override;
  int Paint() override;

  // -1 when no cell is selected.
  int Selected() const { return nothingSelected ? -1 : selected; }
  int Cursor() const { return cursor; }
  void Select(int cell);
  void SelectNone();
  // The cell under a point of the client area, -1 outside the grid.
  int CellAt(int x, int y) const;

 protected:
  virtual void DrawCell(HDC dc, int cell, const RECT& rect) = 0;
  void CellRect(int cell, RECT& rect) const;
  void MoveCursor(int cell);
  void NotifyParent(int code);
  void EndDrag(int select, int x, int y);

  int columns;
  int rows;
  int cursor;
  int selected;
  int hasFocus;
  int dragging;
  int nothingSelected;
};

// The 4 x 4 picker of the default palette's colours.
class TColor : public TSelect {
 public:
  TColor(TWin* parent, int id);
  void Set(DWORD word);
  DWORD Get() const;
  static int PaletteOfCell(int cell);

 protected:
  void DrawCell(HDC dc, int cell, const RECT& rect) override;
  DWORD word;
};

class TColorDlg;

// The example lines drawn in the items' colours; a click picks an item.
class TExample : public TControl {
 public:
  TExample(TColorDlg* page, int id);
  ~TExample() override;
  int Paint() override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  // The item under a point: a line's text item, else the background item.
  int ItemAt(int x, int y) const;
  int CharWidth() const { return charWidth; }
  int LineHeight() const { return lineHeight; }
  int FontHeight() const;

 private:
  TColorDlg* page;
  HFONT font;
  HFONT boldFont;
  int charWidth;
  int lineHeight;
};

// Item names from consecutive string ids.
class TColorList : public TListData {
 public:
  TColorList(int* selection, HINSTANCE instance, int firstId, int count)
      : TListData(selection), instance(instance), firstId(firstId), count(count) {}
  int FillList(TListBox* box, int redraw) override;

 private:
  HINSTANCE instance;
  int firstId;
  int count;
};

class TColorDlg : public TPageDlg {
 public:
  TColorDlg(TWin* parent, int* modified, TColorSetup* setup);
  ~TColorDlg() override;
  int Command(int id, unsigned notifyCode) override;
  int InitDlg(int focusId) override;
  // The page works on the words in place.
  int Apply() override;

  int Current() const { return current; }
  const TColorSetup* Setup() const { return setup; }
  TColorTable* Table() const { return table; }
  DWORD* Words() const { return words; }
  int BoldInUse() const { return boldAllowed != nullptr; }
  // Makes an item current as if chosen in the list.
  void SelectItem(int item);
  // The item shown first on every colour page.
  static int LastItem;

 protected:
  // The system's colour dialog; 1 when the user chose a colour.
  virtual int AskColor(COLORREF& color, COLORREF* custom);

 private:
  void UpdateBoxes();
  void RepaintExample();
  void MoreColors();

  int* modified;
  TColorTable* table;
  int count;
  DWORD* words;
  TColorList names;
  TColorSetup* setup;
  const int* boldAllowed;
  int boldGiven;
  int current;
  int listSel;
  TListBox* list;
  TColor* picker;
  TExample* example;
};

// The RGB value of an entry of the system's default palette.
COLORREF DefaultPaletteColor(int index);
// 1 when the display shows more than 256 colours.
int DisplayHasManyColors();
