// Fonts of the program: the font holder of a text window with its bold
// variant and line height, the shared dialog fonts of the UI kit, and the
// font page with its live preview.
#pragma once

#include <windows.h>

#include "pxedit.h"
#include "pxgdi.h"
#include "pxlist.h"
#include "pxsheet.h"
#include "pxstatic.h"

// The stored font of a window: the font and the line distance (-1: the
// font's own external leading).
struct TFontRecord {
  LOGFONTA font;
  int lineDistance;
};

static_assert(sizeof(TFontRecord) == 64, "TFontRecord field layout");

class TAppFont {
 public:
  TAppFont();
  void Create(HDC dc, const TFontRecord& fontRecord);
  void CreateByName(HDC dc, const char* faceName, int weight);
  void Measure(HDC dc);
  void Free();
  static int CALLBACK FindFont(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM holder);

  TFontRecord record;
  TFont* font;
  TFont* boldFont;  // the font itself when a bold face would be wider
  int charWidth;
  int lineHeight;
  int ownBold;
};

static_assert(sizeof(TAppFont) == 84, "TAppFont field layout");

// The kit's shared fonts, from CreateAppFonts until DoneUiKit.
struct TKitFonts {
  TFont* systemFont;
  TFont* normalFont;
  TFont* boldFont;
  TFont* dialogFont;  // the normal or the bold one
  int normalWidth, normalHeight;
  int boldWidth, boldHeight;
  int dialogWidth, dialogHeight;
};
extern TKitFonts KitFonts;

// Bits of CreateAppFonts; start-up passes 0x600.
enum { APPFONT_BOLD = 0x200, APPFONT_NORMAL = 0x400, APPFONT_SYSTEM = 0x800, APPFONT_STARTUP = 0x600 };
void CreateAppFonts(HDC dc, unsigned flags, LOGFONTA* out);
// Deletes the kit fonts that exist.
void DeleteAppFonts();

// Point size of a font of that pixel height on a screen of that density,
// rounded.
int PixelsToPoints(int pixels, int dpi);

// Controls of "FONTDLG2".
enum {
  IDC_FONT_FACES = 125,
  IDC_FONT_SIZE = 126,
  IDC_FONT_SIZE_SPIN = 127,
  IDC_FONT_SIZES = 128,
  IDC_FONT_BOLD = 130,
  IDC_FONT_ITALIC = 131,
  IDC_FONT_DISTANCE = 132,
  IDC_FONT_DISTANCE_SPIN = 133,
  IDC_FONT_PREVIEW = 134
};

// Fixed-pitch faces, and the sizes of the selected one.
class TFontListBox : public TListBox {
 public:
  enum { MaxSizes = 16 };
  struct TSize {
    int points;
    int pixels;
    int leading;
  };
  TFontListBox(TWin* parent, int id) : TListBox(parent, id, 0), sizeCount(0), takeFirst(0) {}
  // Lists the fixed-pitch faces of the system.
  void FillFaces(HDC dc);
  // Fills the size list for a face; the first size found goes to the edit.
  void FillSizes(HDC dc, const char* face, TListBox* sizeList, TSpinEdit* sizeEdit);
  // The steps of FillSizes: start a new table, then list what the
  // enumeration put into it (or the usual sizes when nothing).
  void ResetSizes(int dpi, TSpinEdit* sizeEdit);
  void ListSizes(TListBox* sizeList) const;
  // Pixel height of a point size of the selected face.
  int PixelHeight(int points, int dpi) const;
  static int CALLBACK EnumSizeProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM self);

  TSize sizes[MaxSizes];
  int sizeCount;
  int takeFirst;

 private:
  static int CALLBACK EnumFaceProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM self);
  TSpinEdit* firstSizeEdit = nullptr;
  int dpi = 96;
};

// Loses its selection with the focus.
class TSizeListBox : public TListBox {
 public:
  TSizeListBox(TWin* parent, int id) : TListBox(parent, id, 0) {}
  int OutofFocus(TWin* next) override;
};

// Draws the working font and two sample lines.
class TFontView : public TStatic {
 public:
  TFontView(TWin* parent, int id, TFontRecord* working, const char* const* samples);
  int Paint() override;

 private:
  TFontRecord* working;
  const char* const* samples;
};

class TFontDlg : public TPageDlg {
 public:
  // samples: two lines; sizeOut receives the point size as it changes.
  TFontDlg(TWin* parent, int* modified, TFontRecord* fontRecord, const char* const* samples, int* sizeOut,
           const char* helpFile);
  ~TFontDlg() override;
  int Command(int id, unsigned notifyCode) override;
  int Notify(int id, NMHDR* hdr, long* result) override;
  int InitDlg(int focusId) override;
  void SetData() override;
  int Apply() override;

  const TFontRecord& Working() const { return working; }

 private:
  // Puts a height and line distance into the working font; the line
  // distance used is returned.
  int UpdatePreview(int points, int distance);
  int EditValue(int id) const;
  void SetEditValue(int id, int value);
  void Changed();

  TFontRecord* record;
  TFontRecord working;
  int* modified;
  int* sizeOut;
  const char* const* samples;
  const char* helpFile;
  char* savedHelpFile;
  long pointSize;
  long lineDistance;
  int bold;
  int italic;
  int initialising;
  int ready;
  TSpinData sizeData;
  TSpinData distanceData;
  TFontListBox* faces;
  TSizeListBox* sizeList;
  TFontView* preview;
  TSpinEdit* sizeEdit;
  TSpinEdit* distanceEdit;
  TControlMap map[5];
};

// Makes the font page modeless with that help context.
TFontDlg* CreateFontDlg(TWin* parent, int* modified, TFontRecord* fontRecord, const char* const* samples, int* sizeOut,
                        int helpContext, const char* helpFile);
