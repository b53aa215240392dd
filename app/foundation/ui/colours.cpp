// The colour table, the grid picker, the example and the colour page.
#include "colours.h"

#include <commdlg.h>
#include <string.h>

#include "pxapp.h"
#include "pxdc.h"
#include "pxwnd.h"

namespace {

// Palette colour of each picker cell, row by row.
const int kCellPalette[16] = {0, 1, 2, 3, 12, 13, 14, 15, 4, 5, 6, 7, 16, 17, 18, 19};

// The sign is kept because GDI reads a positive height as cell height and a negative one as
// character height: 20 becomes 13, -20 becomes -13, and 0 still asks for the default size.
int ClampHeight(int height) { return height > 13 ? 13 : height < -13 ? -13 : height; }

// Weight of the bold variant of a font.
int BoldWeight(int weight) { return weight == FW_NORMAL ? FW_BOLD : FW_HEAVY; }

// The old font goes back into the DC before returning, since InitDlg deletes both measured fonts
// and a font must not be deleted while selected.
int AverageWidth(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return tm.tmAveCharWidth;
}

}  // namespace

COLORREF DefaultPaletteColor(int index) {
  PALETTEENTRY entry = {};
  // A failed lookup gives 0, which is also the value of black, so a caller cannot tell the two
  // apart.
  if (!GetPaletteEntries((HPALETTE)GetStockObject(DEFAULT_PALETTE), (UINT)index, 1, &entry)) return 0;
  return RGB(entry.peRed, entry.peGreen, entry.peBlue);
}

int DisplayHasManyColors() {
  HDC screen = GetDC(0);
  // Both factors count: 8 bits on 1 plane give 8 and fail the test, 16 bits on 1 plane pass it.
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(0, screen);
  return bits > 8;
}

// ------------------------------------------------------------ colour table

void TColorTable::Init(int itemCount, const int* sysColors, int item) {
  // Nothing old is freed here, so a table in use needs Free first. The words stay null until
  // CreateBrushes links them.
  count = itemCount;
  systemColors = sysColors;
  words = nullptr;
  rgb = nullptr;
  brushItem = item;
  brushHandle = 0;
  brush = nullptr;
}

// The words, the count and the system colours stay as they are; the words belong to the caller.
// Clearing the pointers makes a second call harmless and lets EnsureRgb build the array again.
void TColorTable::Free() {
  delete[] rgb;
  rgb = nullptr;
  delete brush;
  brush = nullptr;
  brushHandle = 0;
}

// Allocates on first need and leaves an existing array alone, so values set earlier survive. New
// entries are 0, black.
void TColorTable::EnsureRgb() {
  if (!rgb && count > 0) {
    rgb = new COLORREF[count];
    memset(rgb, 0, sizeof(COLORREF) * count);
  }
}

COLORREF TColorTable::Resolve(int item, const COLORREF* override) const {
  // Items out of range, and every item before CreateBrushes has linked the words, come out as 0.
  if (item < 0 || item >= count || !words) return 0;
  DWORD word = words[item];
  // The default bit is tested first and wins over an own colour: word 0x120 gives the system
  // colour, 0x100 the RGB value, 0x04 palette index 4.
  if (word & CWORD_DEFAULT) return GetSysColor(systemColors ? systemColors[item] : COLOR_WINDOW);
  // This is a palette reference and not an RGB value: index 4 gives 0x01000004. MoreColors has to
  // convert it before it can use it.
  if (!(word & CWORD_OWNCOLOR)) return PALETTEINDEX(word & CWORD_PALETTE);
  if (override) return override[item];
  return rgb ? rgb[item] : 0;
}

void TColorTable::SetRgb(int item, COLORREF value) {
  if (item < 0 || item >= count) return;
  EnsureRgb();
  rgb[item] = value;
}

void TColorTable::SetEntry(int item, COLORREF value) {
  if (item < 0 || item >= count) return;
  // Unlike SetRgb, this also marks the word as an own colour. The default bit is not cleared, and
  // while it is set Resolve goes on returning the system colour.
  if (words) words[item] |= CWORD_OWNCOLOR;
  SetRgb(item, value);
}

// Links the words, then replaces each RGB entry by its resolved colour, and last builds the brush
// from the finished array. Handles taken from BrushHandle before the call must be fetched again.
void TColorTable::CreateBrushes(DWORD* newWords, const COLORREF* override) {
  words = newWords;
  EnsureRgb();
  // Resolve reads the RGB array of own colours, so fill a copy first.
  for (int i = 0; i < count; ++i) {
    // A pass reads at most entry i and then writes entry i, so a changed entry never feeds into
    // another item. Palette items leave their palette reference in the array.
    COLORREF value = Resolve(i, override);
    rgb[i] = value;
  }
  delete brush;
  brush = nullptr;
  brushHandle = 0;
  if (!words || brushItem < 0 || brushItem >= count) return;
  if (words[brushItem] & CWORD_DEFAULT) {
    // A system colour index plus 1 serves as a class brush does.
    brushHandle = (HBRUSH)(INT_PTR)((systemColors ? systemColors[brushItem] : COLOR_WINDOW) + 1);
  } else {
    // Only this case has a brush object. For a default colour brush stays null, so users of the
    // table must go by BrushHandle.
    brush = new TBrush(rgb[brushItem]);
    brushHandle = brush->GetHandle();
  }
}

// ------------------------------------------------------------------ picker

TSelect::TSelect(TWin* parent, int id, int columnCount, int rowCount)
    : TControl(PX_COLORSELECT_CLASS, parent, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP),
      columns(columnCount),
      rows(rowCount),
      cursor(0),
      selected(0),
      hasFocus(0),
      dragging(0),
      nothingSelected(1) {
  hasFocus = hWnd && GetFocus() == hWnd;
}

void TSelect::CellRect(int cell, RECT& rect) const {
  RECT client;
  GetClientRect(hWnd, &client);
  // One pixel of width is set aside and remainders are dropped: a client 101 wide with 4 columns
  // gives cells of 25. CellAt repeats this division, and the two must agree or clicks miss the
  // drawn cells.
  int w = (client.right - 1) / columns, h = client.bottom / rows;
  rect.left = (cell % columns) * w;
  rect.top = (cell / columns) * h;
  rect.right = rect.left + w;
  rect.bottom = rect.top + h;
}

int TSelect::CellAt(int x, int y) const {
  RECT client;
  GetClientRect(hWnd, &client);
  int w = (client.right - 1) / columns, h = client.bottom / rows;
  // A client smaller than the grid would give a zero divisor. Negative points occur while a
  // captured mouse is outside the window, and -1 / 25 is 0, which would pass for the first column.
  if (w <= 0 || h <= 0 || x < 0 || y < 0) return -1;
  int column = x / w, row = y / h;
  // The strip left over by the division, right of or below the last cell, belongs to no cell.
  if (column >= columns || row >= rows) return -1;
  return row * columns + column;
}

void TSelect::NotifyParent(int code) {
  HWND parent = ::GetParent(hWnd);
  // Sent and not posted, so the parent acts before this returns; the cursor and the selection must
  // be up to date beforehand.
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)hWnd);
}

// Changes the selection alone: the cursor stays put and the parent is not told, so the page can
// set the picker without getting a notification back.
void TSelect::Select(int cell) {
  if (cell < 0 || cell >= columns * rows) return;
  selected = cell;
  nothingSelected = 0;
  if (hWnd) InvalidateRect(hWnd, nullptr, TRUE);
}

void TSelect::SelectNone() {
  // The old cell number stays in selected, so nothingSelected must be checked before that field is
  // used.
  nothingSelected = 1;
  if (hWnd) InvalidateRect(hWnd, nullptr, TRUE);
}

void TSelect::MoveCursor(int cell) {
  // Leaving early on an unchanged cell also saves a repaint for every mouse move within one cell.
  if (cell < 0 || cell >= columns * rows || cell == cursor) return;
  cursor = cell;
  InvalidateRect(hWnd, nullptr, TRUE);
}

int TSelect::Key(TMsg& msg) {
  if (msg.message != WM_KEYDOWN) return 0;
  // GetKeyState is negative while a key is down. With a modifier held, a key press is reported as
  // handled but does nothing.
  if (GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return 1;
  int column = cursor % columns, row = cursor / columns;
  switch (msg.wParam) {
    case VK_LEFT:
      if (column > 0) MoveCursor(cursor - 1);
      break;
    case VK_RIGHT:
      // The cursor stops at the edges: with 4 columns, Right in cell 3 stays there and does not
      // run on to cell 4, the start of the next row.
      if (column < columns - 1) MoveCursor(cursor + 1);
      break;
    case VK_UP:
      if (row > 0) MoveCursor(cursor - columns);
      break;
    case VK_DOWN:
      if (row < rows - 1) MoveCursor(cursor + columns);
      break;
    case VK_HOME:
      MoveCursor(0);
      break;
    case VK_END:
      MoveCursor(columns * rows - 1);
      break;
    case VK_SPACE:
      // The arrows move only the cursor; Space makes its cell the selection. That must come before
      // the notification, because the page reads the choice back through Get.
      Select(cursor);
      NotifyParent(Chosen);
      break;
    default:
      return 0;
  }
  return 1;
}

int TSelect::IntoFocus(TWin*) {
  hasFocus = 1;
  InvalidateRect(hWnd, nullptr, TRUE);
  return 0;
}

int TSelect::OutofFocus(TWin*) {
  hasFocus = 0;
  InvalidateRect(hWnd, nullptr, TRUE);
  return 0;
}

void TSelect::EndDrag(int select, int x, int y) {
  if (!dragging) return;
  // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED; Other would otherwise
  // treat it as a drag taken away.
  dragging = 0;
  if (GetCapture() == hWnd) ReleaseCapture();
  // A release outside the grid chooses nothing, though the cursor stays on the last cell it was
  // dragged over.
  if (select && CellAt(x, y) >= 0) {
    MoveCursor(CellAt(x, y));
    Select(cursor);
    NotifyParent(Chosen);
  }
}

int TSelect::Mouse(unsigned message, TPoint p, unsigned) {
  switch (message) {
    case WM_LBUTTONDOWN:
      ::SetFocus(hWnd);
      // With the capture, moves and the button release reach this window even after the pointer
      // has left it.
      SetCapture(hWnd);
      dragging = 1;
      if (nothingSelected) NotifyParent(Pressed);
      if (CellAt(p.x, p.y) >= 0) MoveCursor(CellAt(p.x, p.y));
      return 1;
    case WM_MOUSEMOVE:
      if (dragging && CellAt(p.x, p.y) >= 0) MoveCursor(CellAt(p.x, p.y));
      return 1;
    case WM_LBUTTONUP:
      EndDrag(1, p.x, p.y);
      return 1;
  }
  return 0;
}

int TSelect::Other(TMsg& msg) {
  if (msg.message == WM_GETDLGCODE) {
    // Without this answer the dialog manager would use the arrow keys to move between controls,
    // and Key would not see them.
    msg.result = DLGC_WANTARROWS;
    return 1;
  }
  // Another window has taken the capture: the drag ends without a choice and the parent hears
  // nothing.
  if (msg.message == WM_CAPTURECHANGED && dragging && (HWND)msg.lParam != hWnd) {
    dragging = 0;
    return 1;
  }
  return TControl::Other(msg);
}

int TSelect::Paint() {
  TPaintDC paint(hWnd);
  HDC dc = paint.GetHandle();
  RECT client;
  GetClientRect(hWnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  for (int cell = 0; cell < columns * rows; ++cell) {
    RECT r;
    CellRect(cell, r);
    DrawCell(dc, cell, r);
    if (!nothingSelected && cell == selected) {
      // The frame lies 2 pixels inside the cell and TColor's swatch starts at 3, so it runs round
      // the colour and not across it.
      RECT frame = {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
      FrameRect(dc, &frame, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    if (hasFocus && cell == cursor) DrawFocusRect(dc, &r);
  }
  return 1;
}

TColor::TColor(TWin* parent, int id) : TSelect(parent, id, 4, 4), word(0) {}

int TColor::PaletteOfCell(int cell) { return cell >= 0 && cell < 16 ? kCellPalette[cell] : -1; }

// Keeps the whole word and looks for the cell with its palette index: word 0x0C selects cell 4.
// Default and own colours, and indexes without a cell such as 8 to 11, leave nothing selected.
void TColor::Set(DWORD newWord) {
  word = newWord;
  if (word & (CWORD_DEFAULT | CWORD_OWNCOLOR)) {
    SelectNone();
    return;
  }
  for (int cell = 0; cell < 16; ++cell)
    if (kCellPalette[cell] == (int)(word & CWORD_PALETTE)) {
      Select(cell);
      return;
    }
  SelectNone();
}

DWORD TColor::Get() const {
  // With nothing selected the word passes through unchanged, so reading the picker on a change of
  // item does not lose a default or own colour.
  if (nothingSelected) return word;
  // Only the bold bit is taken over from the old word: 0x160 with cell 4 chosen becomes 0x4C,
  // neither default nor own colour any more.
  return (word & CWORD_BOLD) | (DWORD)kCellPalette[selected];
}

void TColor::DrawCell(HDC dc, int cell, const RECT& rect) {
  RECT swatch = {rect.left + 3, rect.top + 3, rect.right - 3, rect.bottom - 3};
  // BF_ADJUST shrinks the swatch to the inside of the edge, so the fill does not cover it.
  DrawEdge(dc, &swatch, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  HBRUSH brush = CreateSolidBrush(PALETTEINDEX(kCellPalette[cell]));
  FillRect(dc, &swatch, brush);
  DeleteObject(brush);
}

// ----------------------------------------------------------------- example

TExample::TExample(TColorDlg* owner, int id)
    : TControl(PX_COLORSELECT_CLASS, owner, id, WS_CHILD | WS_VISIBLE),
      page(owner),
      font(0),
      boldFont(0),
      charWidth(8),
      lineHeight(16) {
  // A copy, so that clamping the height leaves the caller's font as it was.
  LOGFONTA lf = page->Setup()->font;
  lf.lfHeight = ClampHeight(lf.lfHeight);
  font = CreateFontIndirectA(&lf);
  lf.lfWeight = BoldWeight(lf.lfWeight);
  boldFont = CreateFontIndirectA(&lf);
  HDC screen = GetDC(0);
  HGDIOBJ old = SelectObject(screen, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(screen, &tm);
  SelectObject(screen, old);
  ReleaseDC(0, screen);
  // Both measures come from the normal font and form the grid for bold lines too. Paint places
  // text by them and ItemAt finds it again, so the two must change together.
  charWidth = tm.tmAveCharWidth;
  lineHeight = tm.tmHeight + tm.tmExternalLeading;
  // A click may come before the first paint.
  for (TExampleLine* line = page->Setup()->lines; line && line->text; ++line) line->length = (int)strlen(line->text);
}

TExample::~TExample() {
  if (font) DeleteObject(font);
  if (boldFont) DeleteObject(boldFont);
}

int TExample::FontHeight() const {
  LOGFONTA lf = {};
  GetObjectA(font, sizeof lf, &lf);
  return lf.lfHeight;
}

int TExample::ItemAt(int x, int y) const {
  const TExampleLine* line = page->Setup()->lines;
  if (!line) return -1;
  if (x > 5 && y > 1 && charWidth > 0 && lineHeight > 0) {
    int row = (y - 2) / lineHeight, column = (x - 5) / charWidth;
    for (; line->text; ++line)
      if (line->row == row && column >= line->column && column < line->column + line->length) return line->textItem;
  }
  while (line->text) ++line;
  return line->backItem;
}

int TExample::Paint() {
  TPaintDC paint(hWnd);
  HDC dc = paint.GetHandle();
  const TColorSetup* setup = page->Setup();
  TColorTable* table = page->Table();
  RECT client;
  GetClientRect(hWnd, &client);
  const TExampleLine* end = setup->lines;
  while (end && end->text) ++end;
  int background = end ? end->backItem : 0;
  HBRUSH back = CreateSolidBrush(table->Color(background));
  HGDIOBJ oldBrush = SelectObject(dc, back);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, client.left, client.top, client.right, client.bottom);
  SelectObject(dc, oldPen);
  // A GDI object must be out of the DC before it is deleted; the pens further down follow the same
  // order.
  SelectObject(dc, oldBrush);
  DeleteObject(back);
  TApp* app = TApp::GetApp();
  TSystem* system = TSystem::GetSystem();
  if (app && app->Use3D() && system && system->NewShell()) {
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    oldPen = SelectObject(dc, face);
    MoveToEx(dc, client.right - 2, client.top + 1, nullptr);
    LineTo(dc, client.right - 2, client.bottom - 2);
    LineTo(dc, client.left, client.bottom - 2);
    SelectObject(dc, oldPen);
    DeleteObject(face);
  }
  if (app && app->Use3D()) {
    // The sunken edge around the example lies on the page.
    HWND parent = ::GetParent(hWnd);
    RECT edge;
    GetWindowRect(hWnd, &edge);
    // Turns the screen rectangle into the parent's coordinates, with the RECT passed as its two
    // corner points.
    MapWindowPoints(0, parent, (POINT*)&edge, 2);
    InflateRect(&edge, 1, 1);
    edge.right -= 1;
    edge.bottom -= 1;
    TWinDC parentDc(parent);
    parentDc.PaintShadow(edge, 1);
  }
  HGDIOBJ oldFont = SelectObject(dc, font);
  // While the special item is current, all lines take its colour on the example's background and
  // their own items are ignored.
  bool special = setup->specialMode && page->Current() == setup->specialItem;
  for (TExampleLine* line = setup->lines; line && line->text; ++line) {
    int textItem = special ? setup->specialItem : line->textItem;
    int backItem = special ? background : line->backItem;
    DWORD word = page->Words()[textItem];
    // The bold bit counts only while the page offers bold. When InitDlg has withdrawn it, the bit
    // stays in the word without effect.
    SelectObject(dc, page->BoldInUse() && (word & CWORD_BOLD) ? boldFont : font);
    COLORREF colour = table->Color(textItem);
    SetTextColor(dc, colour);
    SetBkColor(dc, table->Color(backItem));
    SetBkMode(dc, OPAQUE);
    int x = charWidth * line->column + 5, y = lineHeight * line->row + 2;
    line->length = (int)strlen(line->text);
    TabbedTextOutA(dc, x, y, line->text, line->length, 0, nullptr, 5);
    if (line->underline) {
      HPEN pen = CreatePen(PS_SOLID, 1, colour);
      oldPen = SelectObject(dc, pen);
      // This is the last pixel row of the line: at a line height of 16, row 0 has its text from y
      // 2 and its underline at 17.
      int underY = lineHeight * (line->row + 1) + 1;
      MoveToEx(dc, x, underY, nullptr);
      LineTo(dc, x + charWidth * line->length, underY);
      SelectObject(dc, oldPen);
      DeleteObject(pen);
    }
  }
  SelectObject(dc, oldFont);
  return 1;
}

int TExample::Mouse(unsigned message, TPoint p, unsigned) {
  if (message != WM_LBUTTONDOWN) return 0;
  const TColorSetup* setup = page->Setup();
  int item = ItemAt(p.x, p.y);
  if (setup->specialMode && page->Current() == setup->specialItem) {
    // Lines all show the special item then; only the background answers.
    const TExampleLine* end = setup->lines;
    while (end && end->text) ++end;
    if (!end || item != end->backItem) return 1;
  }
  // A click on the current item skips the change but still moves the focus to the list.
  if (item >= 0 && item != page->Current()) page->SelectItem(item);
  ::SetFocus(GetDlgItem(::GetParent(hWnd), IDC_COLOR_ITEMS));
  return 1;
}

// -------------------------------------------------------------------- page

int TColorList::FillList(TListBox* box, int) {
  box->Clear();
  for (int i = 0; i < count; ++i) {
    char name[128] = "";
    // An entry is appended even when its string cannot be loaded, so list position i stays item i.
    LoadStringA(instance, (UINT)(firstId + i), name, sizeof name);
    box->Append(name);
  }
  return count > 0;
}

// Shared by all colour pages, whose item counts may differ, so InitDlg checks it against count
// before use.
int TColorDlg::LastItem = 0;

// Count and words are taken from the table here, so CreateBrushes must have linked the words
// before a page is made. boldGiven remembers that the caller offered bold, because InitDlg may
// clear boldAllowed.
TColorDlg::TColorDlg(TWin* parent, int* modifiedFlag, TColorSetup* pageSetup)
    : TPageDlg("COLORDLG2", parent),
      modified(modifiedFlag),
      table(pageSetup->table),
      count(pageSetup->table->Count()),
      words(pageSetup->table->Words()),
      names(&listSel, hInstance, pageSetup->firstNameId, pageSetup->table->Count()),
      setup(pageSetup),
      boldAllowed(pageSetup->boldAllowed),
      boldGiven(pageSetup->boldAllowed != nullptr),
      current(0),
      listSel(0),
      list(nullptr),
      picker(nullptr),
      example(nullptr) {
  // The picker and the example are windows of this class, so it must be registered before InitDlg
  // creates them.
  RegisterPxWinClass(hInstance, PX_COLORSELECT_CLASS, CS_DBLCLKS, 0, (HCURSOR)1, 0, 0, 0, 0, 0);
}

TColorDlg::~TColorDlg() {}

int TColorDlg::Apply() { return 1; }

int TColorDlg::InitDlg(int focusId) {
  if (boldAllowed) {
    LOGFONTA lf = setup->font;
    HFONT normal = CreateFontIndirectA(&lf);
    lf.lfWeight = BoldWeight(lf.lfWeight);
    HFONT bold = CreateFontIndirectA(&lf);
    HDC screen = GetDC(0);
    // A wider bold face would break the columns of the text windows.
    if (AverageWidth(screen, normal) != AverageWidth(screen, bold)) boldAllowed = nullptr;
    ReleaseDC(0, screen);
    DeleteObject(normal);
    DeleteObject(bold);
  }
  list = new TListBox(this, IDC_COLOR_ITEMS, 0);
  list->SetList(&names, 1);
  picker = new TColor(this, IDC_COLOR_PICKER);
  example = new TExample(this, IDC_COLOR_EXAMPLE);
  current = LastItem < count ? LastItem : 0;
  list->SetSel(current);
  picker->Set(words[current]);
  UpdateBoxes();
  if (!boldAllowed) {
    // Bold that was offered but does not suit the font leaves a disabled box; bold that was never
    // offered leaves none.
    if (boldGiven)
      EnableDlgItem(IDC_COLOR_BOLD, 0);
    else
      ShowWindow(GetDlgItem(hWnd, IDC_COLOR_BOLD), SW_HIDE);
  }
  if (!setup->defaultAllowed) ShowWindow(GetDlgItem(hWnd, IDC_COLOR_DEFAULT), SW_HIDE);
  if (!DisplayHasManyColors()) EnableDlgItem(IDC_COLOR_MORE, 0);
  RepaintExample();
  return TPageDlg::InitDlg(focusId);
}

// Permission is given per item, so the tick and the enabled state must both be renewed whenever
// the current item changes.
void TColorDlg::UpdateBoxes() {
  if (setup->defaultAllowed) {
    CheckDlgButton(IDC_COLOR_DEFAULT, (words[current] & CWORD_DEFAULT) ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgItem(IDC_COLOR_DEFAULT, setup->defaultAllowed[current]);
  }
  if (boldAllowed) {
    CheckDlgButton(IDC_COLOR_BOLD, (words[current] & CWORD_BOLD) ? BST_CHECKED : BST_UNCHECKED);
    EnableDlgItem(IDC_COLOR_BOLD, boldAllowed[current]);
  }
}

void TColorDlg::RepaintExample() {
  if (example && example->Handle()) InvalidateRect(example->Handle(), nullptr, TRUE);
}

void TColorDlg::SelectItem(int item) {
  if (item < 0 || item >= count || !list) return;
  list->SetSel(item);
  // Setting a list box selection from code raises no LBN_SELCHANGE, so it is sent by hand. Command
  // then saves the old item's word and loads the new one.
  SendMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDC_COLOR_ITEMS, LBN_SELCHANGE), (LPARAM)list->Handle());
}

int TColorDlg::AskColor(COLORREF& color, COLORREF* custom) {
  CHOOSECOLORA choose = {};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = hWnd;
  choose.rgbResult = color;
  choose.lpCustColors = custom;
  choose.Flags = CC_FULLOPEN | CC_RGBINIT;
  if (!ChooseColorA(&choose)) return 0;
  color = choose.rgbResult;
  return 1;
}

void TColorDlg::MoreColors() {
  // A local copy, written back only after a colour was chosen, so a cancelled dialog leaves the
  // caller's custom colours alone. The dialog needs 16 entries, hence white ones when the setup
  // has none.
  COLORREF custom[16];
  for (int i = 0; i < 16; ++i) custom[i] = setup->customColors ? setup->customColors[i] : RGB(255, 255, 255);
  COLORREF colour = table->Color(current);
  // The colour dialog knows no palette indexes.
  if ((colour & 0xFF000000) == 0x01000000) colour = DefaultPaletteColor((int)(colour & 0xFFFF));
  if (!AskColor(colour, custom)) return;
  table->SetRgb(current, colour);
  // The default bit must go because Resolve tests it before the own-colour bit. The palette index
  // and the bold bit stay.
  words[current] = (words[current] | CWORD_OWNCOLOR) & ~(DWORD)CWORD_DEFAULT;
  // This makes the picker drop its selection. Otherwise the next Get would return the old cell's
  // palette index and the new colour would be lost.
  picker->Set(words[current]);
  RepaintExample();
  UpdateBoxes();
  if (setup->customColors) memcpy(setup->customColors, custom, sizeof custom);
  if (modified) *modified = 1;
}

int TColorDlg::Command(int id, unsigned notifyCode) {
  // The controls can send notifications while InitDlg is still creating them, before there is a
  // picker to read.
  if (!picker) return TPageDlg::Command(id, notifyCode);
  switch (id) {
    case IDC_COLOR_ITEMS:
      if (notifyCode == LBN_SELCHANGE) {
        int item = list->GetSel();
        if (item < 0 || item >= count) return 1;
        // Must happen before current moves on, or the picker's word would land in the new item.
        words[current] = picker->Get();
        int previous = current;
        current = LastItem = item;
        picker->Set(words[current]);
        UpdateBoxes();
        // The current item affects the example only through the special mode, so other changes
        // need no repaint.
        if (setup->specialMode && (current == setup->specialItem || previous == setup->specialItem))
          RepaintExample();
        return 1;
      }
      break;
    case IDC_COLOR_PICKER:
      if (modified) *modified = 1;
      words[current] &= ~(DWORD)CWORD_OWNCOLOR;
      words[current] = picker->Get();
      UpdateBoxes();
      // A mere press leaves the colours as they were; only a finished choice shows in the example.
      if (notifyCode == TSelect::Chosen) RepaintExample();
      return 1;
    case IDC_COLOR_DEFAULT:
    case IDC_COLOR_BOLD:
      if (notifyCode == BN_CLICKED) {
        if (modified) *modified = 1;
        // Flips that one bit and leaves the palette index and own-colour bit below it, so
        // unticking Default brings the former colour back.
        words[current] ^= id == IDC_COLOR_DEFAULT ? CWORD_DEFAULT : CWORD_BOLD;
        picker->Set(words[current]);
        RepaintExample();
        return 1;
      }
      break;
    case IDC_COLOR_MORE:
      if (notifyCode == BN_CLICKED) {
        MoreColors();
        return 1;
      }
      break;
  }
  return TPageDlg::Command(id, notifyCode);
}
