// The channel window's appearance: the "Appearance" page of the channel
// sheet with its "Colors" and "Font" pages, and the colour page that the
// preferences sheet shares.
#pragma once

#include <windows.h>

#include "chanpages.h"
#include "chanrec.h"
#include "colours.h"
#include "fonts.h"

class TIOWin;

// Controls of "CHNLSTYLEDLG".
enum {
  IDC_STYLE_HIDE_CONTROL = 921,
  IDC_STYLE_OWN_COLORS = 952,
  IDC_STYLE_OWN_FONT = 953,
  IDC_STYLE_OUTPUT_LINES = 954,
  IDC_STYLE_OUTPUT_SPIN = 955,
  IDC_STYLE_INPUT_LINES = 956,
  IDC_STYLE_INPUT_SPIN = 957,
  IDC_STYLE_TITLE_GROUP = 958,
  IDC_STYLE_TITLE_FIRST = 959,  // to 963: title source 0 to 4
  IDC_STYLE_HIDE_TTY = 964,
  IDC_STYLE_FILTER_HEADERS = 965
};

enum { QV_HELP_APPEARANCE = 3892, QV_HELP_COLORS = 3893, QV_HELP_FONT = 3894, QV_HELP_COLOR_CONFLICT = 3941 };

// The colour table's entries; names from string QV_STYLE_NAMES on.
enum {
  QV_STYLE_ENTRIES = 18,
  QV_STYLE_NAMES = 2000,
  STYLE_BACKGROUND = 0,
  STYLE_NORMAL = 1,
  STYLE_BLOCK = 2,
  STYLE_INVERTED = 3,
  STYLE_COMMENT = 4,
  STYLE_TTY = 10,
  STYLE_BREAK_TEXT = 11,
  STYLE_BREAK_BACK = 12
};
// Bounds of the line limits.
enum {
  QV_OUTPUT_LINES_MIN = 100,
  QV_OUTPUT_LINES_MAX = 100000,
  QV_OUTPUT_LINES_STEP = 100,
  QV_INPUT_LINES_MIN = 10,
  QV_INPUT_LINES_MAX = 200,
  QV_INPUT_LINES_STEP = 10
};

// The program's colour words of the 18 entries, and the system colours of
// the entries that follow the system.
extern const LONG DefaultStyleWords[QV_STYLE_ENTRIES];
extern const int StyleSystemColors[QV_STYLE_ENTRIES];
// A channel's style records, or the program's when it has none, or the
// built-in table; 1 when the channel's own were read.
int LoadStyleRecords(HCHANNEL channel, WindowColourRecord* output, WindowColourRecord* input);
// A channel's font record, or the program's; 1 when the channel's own.
int LoadStyleFont(HCHANNEL channel, TFontRecord* font);

// The first pair of entries whose fixed colours are the same, in the order
// the operator is warned about; 0 when there is none.
int FindColorConflict(const LONG* words, int* first, int* second);

// What the colour page works on; made before the page, which reads it.
struct TColor2Data {
  TColor2Data(const WindowColourRecord* output, const WindowColourRecord* input, COLORREF* customColors);
  DWORD styleWords[QV_STYLE_ENTRIES];
  COLORREF ownCustom[16];
  TColorTable styleTable;
  TColorSetup styleSetup;
};

// The colour page over the two style records: the output record holds the
// entries' colour words, the input record the own colours behind them.
class TColor2Dlg : private TColor2Data, public TColorDlg {
 public:
  TColor2Dlg(TWin* parent, int* changed, WindowColourRecord* output, COLORREF* customColors,
             WindowColourRecord* input, int helpId);
  int Notify(int id, NMHDR* hdr, long* result) override;
  int Apply() override;
  // The page's words and own colours into the records.
  void Flush();
  // Warns about the first conflict; 1 when there was one.
  int CheckColors();
  static TColor2Dlg* Make(TWin* parent, int* changed, WindowColourRecord* output, COLORREF* customColors,
                          WindowColourRecord* input, int helpId);

 private:
  WindowColourRecord* output;
  WindowColourRecord* input;
  int helpId;
};

// The font page over a 64-byte font record.
TFontDlg* CreateFontPage(TWin* parent, int* changed, TFontRecord* record, int helpId);

// The "Appearance" page of the channel sheet.
class TStyleDlg : public TChannelPage {
 public:
  TStyleDlg(HWND sheet, TIOWin* win, NCHANNEL channel);
  ~TStyleDlg() override;
  // Called once the page is in the sheet: the check boxes and the pages
  // below it.
  void Added(HANDLE item);

 protected:
  void Init() override;
  void Command(int id, unsigned code) override;
  void Notify(int code) override;
  void Apply() override;

 private:
  void ShowColorPage(int on);
  void ShowFontPage(int on);
  TWin* SheetWin();

  HWND sheet;
  TIOWin* win;
  TWin* sheetWin = nullptr;
  HANDLE item = nullptr;
  HANDLE colorItem = nullptr;
  HANDLE fontItem = nullptr;
  TColor2Dlg* colorPage = nullptr;
  TFontDlg* fontPage = nullptr;
  ChannelAppearanceSettings record;
  WindowColourRecord output, input;
  COLORREF custom[16];
  TFontRecord font;
  int coloursChanged = 0;
  int fontChanged = 0;
};

// Makes the page and adds it to the sheet; null when it could not be made.
HWND CreateAppearancePage(NCHANNEL channel, HWND sheet);
