// The channel window's appearance pages.
#include "styledlg.h"

#include <commctrl.h>
#include <string.h>

#include "apprec.h"
#include "iowin.h"
#include "msgdlg.h"

// Runs the appearance page of a channel and the color and font pages that hang below it. TStyleDlg
// loads the channel's records, falling back to the general ones and then to built-in values such
// as this table. Its two "own" check boxes add or remove the pages below, which edit records that
// TStyleDlg holds and report changes through its flags. TStyleDlg::Apply collects their edits,
// saves the records and marks the channel with what changed. Both color tables here are indexed by
// style entry and must keep the same order.
const LONG DefaultStyleWords[QV_STYLE_ENTRIES] = {
    CWORD_DEFAULT, CWORD_DEFAULT, CWORD_DEFAULT, CWORD_DEFAULT,  // background, text, block, inverted
    2, 4, 1, 3,                                                  // comment, headings, alarm, alarm ceasing
    5, 6, CWORD_DEFAULT, 19,                                     // script, message, TTY mode, breakpoint text
    13, 12, 0, 19, 0, 19};                                       // breakpoint backgr., hyperlink, printouts
const int StyleSystemColors[QV_STYLE_ENTRIES] = {COLOR_WINDOW,     COLOR_WINDOWTEXT, COLOR_HIGHLIGHT,
                                                 COLOR_HIGHLIGHTTEXT, COLOR_WINDOWTEXT, COLOR_WINDOWTEXT,
                                                 COLOR_WINDOWTEXT, COLOR_WINDOWTEXT, COLOR_WINDOWTEXT,
                                                 COLOR_WINDOWTEXT, COLOR_WINDOWTEXT, COLOR_WINDOWTEXT,
                                                 COLOR_WINDOW,     COLOR_WINDOWTEXT, COLOR_WINDOWTEXT,
                                                 COLOR_WINDOW,     COLOR_WINDOWTEXT, COLOR_WINDOW};

namespace {

const char* const kFontSamples[2] = {"<WRONG PARAMETER VALUE>;", "abcdefghijklmnopqrstuvwxyz 0123456789"};

// Entries checked against the background, then the two pairs.
const int kOnBackground[] = {STYLE_NORMAL, 4, 5, 6, 7, 8, 9, STYLE_TTY};

// A word counts as fixed when its color comes from the palette, being neither an own color nor the
// system default.
bool Fixed(LONG word) { return !(word & (CWORD_OWNCOLOR | CWORD_DEFAULT)); }

// Own and default colors never count as equal here, even if they look the same on screen.
bool Same(const LONG* words, int a, int b) {
  return Fixed(words[a]) && Fixed(words[b]) && (words[a] & CWORD_PALETTE) == (words[b] & CWORD_PALETTE);
}

std::string EntryName(int entry) {
  char text[64] = "";
  LoadStringA(GetModuleHandleA(nullptr), QV_STYLE_NAMES + entry, text, sizeof text);
  return text;
}

// Always returns null, so a caller drops its handle in the same assignment that removes the page.
HANDLE CallDelete(HWND sheet, HANDLE entry) {
  if (Nc.DeletePropertyPage && entry) Nc.DeletePropertyPage(sheet, entry);
  return nullptr;
}

int Clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

}  // namespace

// Returns 1 when the channel has a style of its own, 0 when the general one or the built-in words
// were used. The input record is zeroed first, so entries that no load fills stay 0.
int LoadStyleRecords(HCHANNEL channel, WindowColourRecord* output, WindowColourRecord* input) {
  memset(input, 0, sizeof *input);
  if (channel && LoadOutputStyle(channel, output)) {
    LoadInputStyle(channel, input);
    return 1;
  }
  if (!LoadOutputStyle(nullptr, output)) memcpy(output->values, DefaultStyleWords, sizeof output->values);
  LoadInputStyle(nullptr, input);
  return 0;
}

int LoadStyleFont(HCHANNEL channel, TFontRecord* font) {
  WindowFontRecord* raw = (WindowFontRecord*)font;
  // A load counts when it delivers the whole record. The cast relies on TFontRecord and
  // WindowFontRecord sharing one layout, so change them together.
  if (channel && LoadWindowFont(channel, raw) == sizeof *raw) return 1;
  if (LoadWindowFont(nullptr, raw) != sizeof *raw) {
    memset(font, 0, sizeof *font);
    // A negative height asks for the character height rather than the cell height.
    font->font.lfHeight = -13;
    font->font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    lstrcpyA(font->font.lfFaceName, "Courier New");
    font->lineDistance = -1;
  }
  return 0;
}

// Reports the first conflict only, testing the entries on the background before the two pairs.
// With DefaultStyleWords it finds none: the background is a default color, and breakpoint text 19
// differs from its background 13. The outputs may be null and stay untouched when the result is 0.
int FindColorConflict(const LONG* words, int* first, int* second) {
  int a = -1, b = -1;
  for (int entry : kOnBackground)
    if (Same(words, entry, STYLE_BACKGROUND)) {
      a = entry, b = STYLE_BACKGROUND;
      break;
    }
  if (a < 0 && Same(words, STYLE_INVERTED, STYLE_BLOCK)) a = STYLE_INVERTED, b = STYLE_BLOCK;
  if (a < 0 && Same(words, STYLE_BREAK_TEXT, STYLE_BREAK_BACK)) a = STYLE_BREAK_TEXT, b = STYLE_BREAK_BACK;
  if (a < 0) return 0;
  if (first) *first = a;
  if (second) *second = b;
  return 1;
}

// ------------------------------------------------------------ Colors page

TColor2Data::TColor2Data(const WindowColourRecord* output, const WindowColourRecord* input, COLORREF* customColors) {
  for (int i = 0; i < QV_STYLE_ENTRIES; ++i) styleWords[i] = (DWORD)output->values[i];
  COLORREF* custom = customColors ? customColors : ownCustom;
  // Without stored custom colours the dialog starts all white.
  if (!GetCustomColors(custom))
    for (int i = 0; i < 16; ++i) custom[i] = RGB(255, 255, 255);
  // The table must be set up before its brushes are made. The input record supplies the RGB values
  // for entries with an own color.
  styleTable.Init(QV_STYLE_ENTRIES, StyleSystemColors, STYLE_BACKGROUND);
  styleTable.CreateBrushes(styleWords, (const COLORREF*)input->values);
  memset(&styleSetup, 0, sizeof styleSetup);
  GetObjectA(GetStockObject(ANSI_FIXED_FONT), sizeof styleSetup.font, &styleSetup.font);
  // styleSetup points to the table and the custom colors instead of copying them, so both must
  // live as long as the dialog uses it.
  styleSetup.table = &styleTable;
  styleSetup.firstNameId = QV_STYLE_NAMES;
  styleSetup.customColors = custom;
}

TColor2Dlg::TColor2Dlg(TWin* parent, int* changed, WindowColourRecord* outputStyle, COLORREF* customColors,
                       WindowColourRecord* inputStyle, int help)
    : TColor2Data(outputStyle, inputStyle, customColors),
      TColorDlg(parent, changed, &styleSetup),
      output(outputStyle),
      input(inputStyle),
      helpId(help) {}

// Both records are kept by pointer and written by Flush, so they must outlive the page.
TColor2Dlg* TColor2Dlg::Make(TWin* parent, int* changed, WindowColourRecord* output, COLORREF* customColors,
                             WindowColourRecord* input, int helpId) {
  TColor2Dlg* page = new TColor2Dlg(parent, changed, output, customColors, input, helpId);
  page->Run(helpId);
  return page;
}

void TColor2Dlg::Flush() {
  DWORD* current = Words();
  for (int i = 0; i < QV_STYLE_ENTRIES; ++i) {
    output->values[i] = (LONG)current[i];
    // The RGB value is taken over just for entries with an own color; the others keep what the
    // input record held.
    if ((current[i] & CWORD_OWNCOLOR) && styleTable.rgb) input->values[i] = (LONG)styleTable.rgb[i];
  }
}

// Only warns: the result is 1 on a conflict, and neither caller lets it stop the apply or the page
// change.
int TColor2Dlg::CheckColors() {
  LONG now[QV_STYLE_ENTRIES];
  DWORD* current = Words();
  for (int i = 0; i < QV_STYLE_ENTRIES; ++i) now[i] = (LONG)current[i];
  int a = 0, b = 0;
  if (!FindColorConflict(now, &a, &b)) return 0;
  std::string first = EntryName(a), second = EntryName(b);
  ShowMsgDlg("COMMERRDLG", hWnd, QV_HELP_COLOR_CONFLICT, "Tellarc - Warning", 0, "%s color is the same as %s color.",
             first.c_str(), second.c_str());
  return 1;
}

// Brings the records up to date in memory; writing them to the channel is left to
// TStyleDlg::Apply.
int TColor2Dlg::Apply() {
  SetCustomColors(styleSetup.customColors);
  Flush();
  CheckColors();
  return 1;
}

int TColor2Dlg::Notify(int id, NMHDR* hdr, long* result) {
  if (hdr && (int)hdr->code == (int)PSN_APPLY) {
    // The controls are read into the dialog's data before Apply copies that data to the records.
    GetData();
    Apply();
    if (result) *result = 0;
    return 1;
  }
  if (hdr && (int)hdr->code == (int)PSN_KILLACTIVE) {
    // The warning does not hold the page back.
    CheckColors();
    if (result) *result = 0;
    return 1;
  }
  return TColorDlg::Notify(id, hdr, result);
}

TFontDlg* CreateFontPage(TWin* parent, int* changed, TFontRecord* record, int helpId) {
  return CreateFontDlg(parent, changed, record, kFontSamples, nullptr, helpId, nullptr);
}

// ------------------------------------------------------- Appearance page

TStyleDlg::TStyleDlg(HWND sheetWnd, TIOWin* window, NCHANNEL channel)
    : TChannelPage(channel, QV_HELP_APPEARANCE), sheet(sheetWnd), win(window) {
  record.Load(channel);
  LoadStyleRecords(channel, &output, &input);
  LoadStyleFont(channel, &font);
  memset(custom, 0, sizeof custom);
}

// Deletes the wrapper that SheetWin made itself; a TWin that already existed for the sheet is not
// touched.
TStyleDlg::~TStyleDlg() { delete sheetWin; }

// The pages below need a TWin as parent. An existing one for the sheet is preferred, otherwise one
// wrapper is made and reused.
TWin* TStyleDlg::SheetWin() {
  if (TWin* known = TWin::GetWin(sheet)) return known;
  if (!sheetWin) sheetWin = new TWin(sheet, 0);
  return sheetWin;
}

void TStyleDlg::Init() {
  // The ranges come before the positions, because an up-down control clips a position to the range
  // it has at that moment.
  SendDlgItemMessageA(window, IDC_STYLE_OUTPUT_SPIN, UDM_SETRANGE32, QV_OUTPUT_LINES_MIN, QV_OUTPUT_LINES_MAX);
  SendDlgItemMessageA(window, IDC_STYLE_INPUT_SPIN, UDM_SETRANGE32, QV_INPUT_LINES_MIN, QV_INPUT_LINES_MAX);
  UDACCEL outputStep = {0, QV_OUTPUT_LINES_STEP}, inputStep = {0, QV_INPUT_LINES_STEP};
  SendDlgItemMessageA(window, IDC_STYLE_OUTPUT_SPIN, UDM_SETACCEL, 1, (LPARAM)&outputStep);
  SendDlgItemMessageA(window, IDC_STYLE_INPUT_SPIN, UDM_SETACCEL, 1, (LPARAM)&inputStep);
  SendDlgItemMessageA(window, IDC_STYLE_OUTPUT_LINES, EM_LIMITTEXT, 6, 0);
  SendDlgItemMessageA(window, IDC_STYLE_INPUT_LINES, EM_LIMITTEXT, 3, 0);
  SendDlgItemMessageA(window, IDC_STYLE_OUTPUT_SPIN, UDM_SETPOS32, 0,
                      Clamp(record.maxOutputLines, QV_OUTPUT_LINES_MIN, QV_OUTPUT_LINES_MAX));
  SendDlgItemMessageA(window, IDC_STYLE_INPUT_SPIN, UDM_SETPOS32, 0,
                      Clamp(record.maxInputLines, QV_INPUT_LINES_MIN, QV_INPUT_LINES_MAX));
  // The five title buttons have consecutive ids, so the stored source 0 to 4 is simply an offset
  // from the first.
  int title = Clamp(record.titleSource, 0, 4);
  CheckRadioButton(window, IDC_STYLE_TITLE_FIRST, IDC_STYLE_TITLE_FIRST + 4, IDC_STYLE_TITLE_FIRST + title);
  Check(IDC_STYLE_HIDE_TTY, record.hideTtyChars);
  Check(IDC_STYLE_HIDE_CONTROL, record.hideControlChars);
  Check(IDC_STYLE_FILTER_HEADERS, record.filterHeaders);
}

// The pages below can be added no earlier than here, since they are inserted under this page's own
// tree item.
void TStyleDlg::Added(HANDLE entry) {
  item = entry;
  initialising = 1;
  Check(IDC_STYLE_OWN_COLORS, record.ownColours);
  Check(IDC_STYLE_OWN_FONT, record.ownFont);
  initialising = 0;
  if (record.ownColours) ShowColorPage(1);
  if (record.ownFont) ShowFontPage(1);
}

void TStyleDlg::ShowColorPage(int on) {
  if (!on) {
    // Clearing both the handle and the pointer keeps Apply from using a page that was taken away.
    colorItem = CallDelete(sheet, colorItem);
    colorPage = nullptr;
    return;
  }
  if (colorItem) return;
  // Shown again: what is stored, not what the removed page held.
  LoadStyleRecords(channel, &output, &input);
  // The page gets this flag's address, so it must be reset before the page is made.
  coloursChanged = 0;
  colorPage = TColor2Dlg::Make(SheetWin(), &coloursChanged, &output, custom, &input, QV_HELP_COLORS);
  if (colorPage && colorPage->Handle())
    colorItem = AddChannelPage(sheet, colorPage->Handle(), item, (HANDLE)TVI_FIRST, "Colors", "Change colors");
}

void TStyleDlg::ShowFontPage(int on) {
  if (!on) {
    fontItem = CallDelete(sheet, fontItem);
    fontPage = nullptr;
    return;
  }
  if (fontItem) return;
  LoadStyleFont(channel, &font);
  fontChanged = 0;
  // The font page goes last and the color page first, so their order does not depend on which box
  // was ticked first.
  fontPage = CreateFontPage(SheetWin(), &fontChanged, &font, QV_HELP_FONT);
  if (fontPage && fontPage->Handle())
    fontItem = AddChannelPage(sheet, fontPage->Handle(), item, (HANDLE)TVI_LAST, "Font", "Change font");
}

// A click shows or removes the page right away, while the record keeps its old setting until
// Apply.
void TStyleDlg::Command(int id, unsigned code) {
  if (code != BN_CLICKED) return;
  if (id == IDC_STYLE_OWN_COLORS) ShowColorPage(Checked(id));
  if (id == IDC_STYLE_OWN_FONT) ShowFontPage(Checked(id));
}

void TStyleDlg::Notify(int code) {
  TChannelPage::Notify(code);
}

void TStyleDlg::Apply() {
  BOOL ok = FALSE;
  int lines = (int)GetDlgItemInt(window, IDC_STYLE_OUTPUT_LINES, &ok, FALSE);
  // An empty or unreadable field keeps the previous number; a readable one is brought into range.
  if (ok) record.maxOutputLines = Clamp(lines, QV_OUTPUT_LINES_MIN, QV_OUTPUT_LINES_MAX);
  lines = (int)GetDlgItemInt(window, IDC_STYLE_INPUT_LINES, &ok, FALSE);
  if (ok) record.maxInputLines = Clamp(lines, QV_INPUT_LINES_MIN, QV_INPUT_LINES_MAX);
  for (int i = 0; i < 5; ++i)
    if (Checked(IDC_STYLE_TITLE_FIRST + i)) record.titleSource = i;
  record.hideTtyChars = Checked(IDC_STYLE_HIDE_TTY);
  record.hideControlChars = Checked(IDC_STYLE_HIDE_CONTROL);
  record.filterHeaders = Checked(IDC_STYLE_FILTER_HEADERS);
  int ownColours = Checked(IDC_STYLE_OWN_COLORS), ownFont = Checked(IDC_STYLE_OWN_FONT);

  // The pages below may hear the apply after this one.
  if (fontPage && fontItem && fontChanged) {
    fontPage->Apply();
    SaveWindowFont(channel, (const WindowFontRecord*)&font);
  }
  if (colorPage && colorItem && coloursChanged) {
    // Flush is called rather than the page's Apply, so no color warning appears on this path.
    colorPage->Flush();
    SaveWindowStyles(channel, &output, &input);
  }
  unsigned bits = 0;
  // Compared with the old setting, so this must run before the record is updated below. Unticking
  // a box that was set counts as a change even though its page is gone: 0 differs from 1.
  if ((colorItem && coloursChanged) || ownColours != (record.ownColours != 0)) bits |= CHG_APPEARANCE;
  if ((fontItem && fontChanged) || ownFont != (record.ownFont != 0)) bits |= CHG_FONT;
  record.ownColours = ownColours;
  record.ownFont = ownFont;
  record.Save(channel);
  // Marked after saving, so whoever reacts to the mark finds the new records.
  if (bits) MarkChannelChanged(channel, bits);
}

HWND CreateAppearancePage(NCHANNEL channel, HWND sheet) {
  TStyleDlg* page = new TStyleDlg(sheet, GetChannelWindowOf(channel), channel);
  HWND window = page->Create(sheet, "CHNLSTYLEDLG");
  if (!window) return nullptr;
  HANDLE item = AddChannelPage(sheet, window, (HANDLE)TVI_ROOT, (HANDLE)TVI_LAST, "Appearance",
                               "Change appearance of channel window");
  // Added needs a valid tree item; without one the window is still returned, but no pages are
  // added below it.
  if (item) page->Added(item);
  return window;
}
