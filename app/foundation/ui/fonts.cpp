// Window fonts, the kit's dialog fonts and the font page.
#include "fonts.h"

#include <commctrl.h>
#include <prsht.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pxapp.h"
#include "pxctrl.h"

// Zeroed, so the deletes in CreateAppFonts do nothing the first time. dialogFont is a second
// pointer to the normal or bold font and is therefore not deleted on its own.
TKitFonts KitFonts = {};

namespace {

TEXTMETRICA MetricsOf(HDC dc, HFONT font) {
  TEXTMETRICA tm = {};
  HGDIOBJ old = SelectObject(dc, font);
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return tm;
}

void MeasureKit(HDC dc, TFont* font, int& width, int& height) {
  // dialogFont is null until a normal or bold font has been made; the measures then keep their
  // values.
  if (!font) return;
  TEXTMETRICA tm = MetricsOf(dc, font->GetHandle());
  width = tm.tmAveCharWidth;
  height = tm.tmHeight;
}

const int kDefaultSizes[] = {8, 9, 10, 11, 12, 13, 14, 16, 18, 20};

}  // namespace

// Half the dpi is added to round to the nearest point: 13 pixels at 96 dpi give (936 + 48) / 96 =
// 10. Without a usable dpi the pixels come back unchanged.
int PixelsToPoints(int pixels, int dpi) { return dpi > 0 ? (72 * pixels + dpi / 2) / dpi : pixels; }

// ------------------------------------------------------------ font holder

TAppFont::TAppFont() : record(), font(nullptr), boldFont(nullptr), charWidth(0), lineHeight(0), ownBold(0) {}

void TAppFont::Create(HDC dc, const TFontRecord& fontRecord) {
  Free();
  record = fontRecord;
  font = new TFont(record.font);
  Measure(dc);
}

int CALLBACK TAppFont::FindFont(const LOGFONTA* found, const TEXTMETRICA*, DWORD, LPARAM holder) {
  ((TAppFont*)holder)->record.font = *found;
  // Returning 0 stops the enumeration at the first font, whose description CreateByName then finds
  // in the record.
  return 0;
}

void TAppFont::CreateByName(HDC dc, const char* faceName, int weight) {
  Free();
  // Cleared first, so that when nothing is enumerated the face name stays empty and the comparison
  // below fails.
  memset(&record.font, 0, sizeof record.font);
  EnumFontFamiliesA(dc, faceName, (FONTENUMPROCA)FindFont, (LPARAM)this);
  // The comparison is exact, including letter case; any other result leads to the fixed system
  // font.
  if (faceName && !strcmp(record.font.lfFaceName, faceName)) {
    TSystem* system = TSystem::GetSystem();
    record.font.lfWeight = weight;
    record.font.lfHeight = system && system->LargeFonts() ? 15 : 12;
    // The enumerated width belongs to the enumerated height.
    record.font.lfWidth = 0;
    font = new TFont(record.font);
  } else {
    font = new TFont(SYSTEM_FIXED_FONT);
    // Reads the stock font's description back, so that the record matches the font in use.
    GetObjectA(font->GetHandle(), sizeof record.font, &record.font);
  }
  // Makes Measure fill in the font's own external leading, so it has to be set before that call.
  record.lineDistance = -1;
  Measure(dc);
}

void TAppFont::Measure(HDC dc) {
  if (!font) return;
  // boldFont may be the normal font itself, so it is deleted only when it is a separate object.
  if (ownBold) delete boldFont;
  boldFont = nullptr;
  ownBold = 0;
  TEXTMETRICA tm = MetricsOf(dc, font->GetHandle());
  if (record.lineDistance == -1) record.lineDistance = tm.tmExternalLeading;
  charWidth = tm.tmAveCharWidth;
  // The line distance is added to the full character cell: a height of 16 and a distance of 2 make
  // lines of 18.
  lineHeight = record.lineDistance + tm.tmHeight;
  LOGFONTA bold = record.font;
  if (!GetObjectA(font->GetHandle(), sizeof bold, &bold)) bold = record.font;
  // A font that is already bold moves up to heavy, so its variant still has a weight to gain.
  bold.lfWeight = bold.lfWeight >= FW_BOLD ? FW_HEAVY : FW_BOLD;
  TFont* variant = new TFont(bold);
  // Bold text must keep the columns of the normal text.
  if (MetricsOf(dc, variant->GetHandle()).tmAveCharWidth == charWidth) {
    boldFont = variant;
    ownBold = 1;
  } else {
    delete variant;
    // Users of boldFont still get a font, here the normal one. ownBold stays 0, which keeps Free
    // from deleting the same object twice.
    boldFont = font;
  }
}

void TAppFont::Free() {
  if (ownBold) delete boldFont;
  delete font;
  font = boldFont = nullptr;
  ownBold = 0;
}

// --------------------------------------------------------------- kit fonts

void CreateAppFonts(HDC dc, unsigned flags, LOGFONTA* out) {
  LOGFONTA lf = {};
  lf.lfHeight = 8;
  lf.lfWidth = 0;
  lf.lfWeight = FW_NORMAL;
  lf.lfOutPrecision = OUT_STRING_PRECIS;
  lf.lfQuality = DRAFT_QUALITY;
  lf.lfPitchAndFamily = 0x22;
  strcpy(lf.lfFaceName, "MS Sans Serif");
  if (flags & APPFONT_SYSTEM) {
    delete KitFonts.systemFont;
    KitFonts.systemFont = new TFont((HFONT)GetStockObject(SYSTEM_FONT), 0);
  }
  if (flags & APPFONT_NORMAL) {
    // dialogFont may point at the font about to be deleted, so it is cleared first and does not
    // dangle.
    if (KitFonts.dialogFont == KitFonts.normalFont) KitFonts.dialogFont = nullptr;
    delete KitFonts.normalFont;
    KitFonts.normalFont = new TFont(lf);
    KitFonts.dialogFont = KitFonts.normalFont;
    MeasureKit(dc, KitFonts.normalFont, KitFonts.normalWidth, KitFonts.normalHeight);
  }
  if (flags & APPFONT_BOLD) {
    if (KitFonts.dialogFont == KitFonts.boldFont) KitFonts.dialogFont = nullptr;
    delete KitFonts.boldFont;
    LOGFONTA bold = lf;
    bold.lfWeight = FW_BOLD;
    KitFonts.boldFont = new TFont(bold);
    TSystem* system = TSystem::GetSystem();
    // Under the new shell a normal font made above stays the dialog font; otherwise, or when there
    // is none, the bold font takes its place. The normal branch must therefore run before this
    // one.
    if (!KitFonts.dialogFont || !(system && system->NewShell())) KitFonts.dialogFont = KitFonts.boldFont;
    MeasureKit(dc, KitFonts.boldFont, KitFonts.boldWidth, KitFonts.boldHeight);
  }
  // Comes last, once the branches above have settled which font dialogFont is.
  MeasureKit(dc, KitFonts.dialogFont, KitFonts.dialogWidth, KitFonts.dialogHeight);
  // The caller gets the normal description even when only the bold font was asked for.
  if (out) *out = lf;
}

void DeleteAppFonts() {
  delete KitFonts.systemFont;
  delete KitFonts.boldFont;
  delete KitFonts.normalFont;
  // Clears pointers and measures together, so CreateAppFonts can start afresh.
  KitFonts = TKitFonts();
}

// --------------------------------------------------------------- face list

int CALLBACK TFontListBox::EnumFaceProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD type, LPARAM self) {
  TFontListBox* box = (TFontListBox*)self;
  // The low two bits hold the pitch. Only fixed-pitch faces are listed, and a name already in the
  // box is not added again.
  if ((font->lfPitchAndFamily & 3) == FIXED_PITCH && box->FindStringExact(-1, font->lfFaceName) < 0) {
    int index = box->Append(font->lfFaceName);
    box->SetItemData(index, type);
  }
  return 1;
}

void TFontListBox::FillFaces(HDC dc) {
  Clear();
  EnumFontFamiliesA(dc, nullptr, (FONTENUMPROCA)EnumFaceProc, (LPARAM)this);
}

int CALLBACK TFontListBox::EnumSizeProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type,
                                        LPARAM self) {
  TFontListBox* box = (TFontListBox*)self;
  // TrueType faces scale to any size, so the enumeration ends with nothing stored and ListSizes
  // offers the default sizes.
  if (type & TRUETYPE_FONTTYPE) return 0;
  // Point sizes count the character height without internal leading: a cell of 16 with a leading
  // of 3 is 13 pixels, or 10 points at 96 dpi.
  int points = PixelsToPoints(metrics->tmHeight - metrics->tmInternalLeading, box->dpi);
  // The first size is taken whatever its weight or slant and also goes into the size edit. Writing
  // there raises EN_CHANGE at the page, which is why TFontDlg clears ready around FillSizes.
  if (box->takeFirst) {
    if (box->firstSizeEdit && box->firstSizeEdit->Handle())
      SetDlgItemInt(::GetParent(box->firstSizeEdit->Handle()), box->firstSizeEdit->GetID(), (UINT)points, TRUE);
    box->sizes[0] = {points, font->lfHeight, metrics->tmExternalLeading};
    box->sizeCount = 1;
    box->takeFirst = 0;
    return 1;
  }
  if (font->lfWeight != FW_NORMAL || font->lfItalic) return 1;
  for (int i = 0; i < box->sizeCount; ++i)
    if (box->sizes[i].points == points) return 1;
  box->sizes[box->sizeCount++] = {points, font->lfHeight, metrics->tmExternalLeading};
  // Returning 0 at MaxSizes ends the enumeration, which is what bounds the store above.
  return box->sizeCount < MaxSizes;
}

// Needed before each enumeration: EnumSizeProc receives only the box and reads the dpi, the edit
// and the first-size flag from its fields.
void TFontListBox::ResetSizes(int screenDpi, TSpinEdit* sizeEdit) {
  sizeCount = 0;
  takeFirst = 1;
  dpi = screenDpi;
  firstSizeEdit = sizeEdit;
}

void TFontListBox::ListSizes(TListBox* sizeList) const {
  sizeList->Clear();
  char text[16];
  if (!sizeCount) {
    for (int size : kDefaultSizes) {
      snprintf(text, sizeof text, "%d", size);
      sizeList->SetItemData(sizeList->Append(text), (unsigned long)-1);
    }
    return;
  }
  // Smallest first, each round the smallest size above the last one listed.
  int last = -1;
  for (int round = 0; round < sizeCount; ++round) {
    // With 12, 8 and 10 stored, the rounds pick 8, then 10, then 12.
    int next = -1;
    for (int i = 0; i < sizeCount; ++i)
      if (sizes[i].points > last && (next < 0 || sizes[i].points < next)) next = sizes[i].points;
    if (next < 0) break;
    snprintf(text, sizeof text, "%d", next);
    sizeList->SetItemData(sizeList->Append(text), (unsigned long)-1);
    last = next;
  }
}

// The sizes stay in the box after the list is filled, because PixelHeight looks them up. The box
// must therefore hold the sizes of the face shown in the preview.
void TFontListBox::FillSizes(HDC dc, const char* face, TListBox* sizeList, TSpinEdit* sizeEdit) {
  ResetSizes(GetDeviceCaps(dc, LOGPIXELSY), sizeEdit);
  EnumFontFamiliesA(dc, face, (FONTENUMPROCA)EnumSizeProc, (LPARAM)this);
  ListSizes(sizeList);
}

int TFontListBox::PixelHeight(int points, int screenDpi) const {
  for (int i = 0; i < sizeCount; ++i)
    if (sizes[i].points == points) return sizes[i].pixels;
  // A size that was not enumerated is computed, with 36 added for rounding: 10 points at 96 dpi
  // are (960 + 36) / 72 = 13.
  return (points * screenDpi + 36) / 72;
}

int TSizeListBox::OutofFocus(TWin* next) {
  // The edit may later hold a different size, so no mark is left behind in the list.
  SetSel(-1);
  return TListBox::OutofFocus(next);
}

// ----------------------------------------------------------------- preview

TFontView::TFontView(TWin* parent, int id, TFontRecord* workingRecord, const char* const* sampleLines)
    : TStatic(parent, id, 0), working(workingRecord), samples(sampleLines) {}

int TFontView::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  RECT r;
  GetClientRect(hWnd, &r);
  TApp* app = TApp::GetApp();
  TSystem* system = TSystem::GetSystem();
  int look3D = app && app->Use3D();
  if (look3D) {
    // BF_ADJUST moves r inside the edge, so the rectangle drawn next does not cover it.
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, oldBrush);
  if (look3D && system && system->NewShell()) {
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    SelectObject(dc, face);
    MoveToEx(dc, r.right - 2, r.top + 1, nullptr);
    LineTo(dc, r.right - 2, r.bottom - 2);
    LineTo(dc, r.left, r.bottom - 2);
    // Takes the pen out of the DC so that it can be deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(face);
  }
  SelectObject(dc, oldPen);
  InflateRect(&r, -1, -1);
  // Built anew on each paint from the page's working record, so after changing that record the
  // page only has to invalidate this window.
  HFONT font = CreateFontIndirectA(&working->font);
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  // Keeps the text of a large font from running over the frame.
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // Centres the first line by its characters, leaving out the internal leading: in a box 60 high
  // from y 0, a cell of 16 with a leading of 4 starts at (60 + 4 - 16) / 2 = 24.
  int y = r.top + (r.bottom - r.top + tm.tmInternalLeading - tm.tmHeight) / 2;
  // At most two samples are drawn, and a null entry ends them sooner.
  for (int i = 0; i < 2 && samples && samples[i]; ++i) {
    SIZE size = {};
    GetTextExtentPoint32A(dc, samples[i], (int)strlen(samples[i]), &size);
    TextOutA(dc, r.left + (r.right - r.left - size.cx) / 2, y, samples[i], (int)strlen(samples[i]));
    y += working->lineDistance + tm.tmHeight;
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  EndPaint(hWnd, &ps);
  return 1;
}

// -------------------------------------------------------------------- page

TFontDlg::TFontDlg(TWin* parent, int* modifiedFlag, TFontRecord* fontRecord, const char* const* sampleLines,
                   int* size, const char* file)
    : TPageDlg("FONTDLG2", parent),
      record(fontRecord),
      working(*fontRecord),
      modified(modifiedFlag),
      sizeOut(size),
      samples(sampleLines),
      helpFile(file),
      savedHelpFile(nullptr),
      pointSize(0),
      lineDistance(fontRecord->lineDistance),
      bold(fontRecord->font.lfWeight > FW_NORMAL),
      italic(fontRecord->font.lfItalic != 0),
      initialising(1),
      ready(1),
      sizeData(&pointSize, 4, 100, 1),
      distanceData(&lineDistance, 0, 100, 1),
      faces(nullptr),
      sizeList(nullptr),
      preview(nullptr),
      sizeEdit(nullptr),
      distanceEdit(nullptr) {
  HDC screen = GetDC(0);
  HFONT font = CreateFontIndirectA(&fontRecord->font);
  TEXTMETRICA tm = MetricsOf(screen, font);
  DeleteObject(font);
  // Taken from the measured font and not from lfHeight, which may be a cell height, a negative
  // character height or 0.
  pointSize = PixelsToPoints(tm.tmHeight - tm.tmInternalLeading, GetDeviceCaps(screen, LOGPIXELSY));
  ReleaseDC(0, screen);
  // InitDlg fetches the size and distance edits from entries 0 and 3, so these must keep their
  // places.
  map[0] = {IDC_FONT_SIZE, &sizeData, 3, TSpinEdit::New, nullptr};
  map[1] = {IDC_FONT_BOLD, &bold, 1, TButton::New, nullptr};
  map[2] = {IDC_FONT_ITALIC, &italic, 1, TButton::New, nullptr};
  map[3] = {IDC_FONT_DISTANCE, &distanceData, 3, TSpinEdit::New, nullptr};
  map[4] = {0, nullptr, 0, nullptr, nullptr};
  ctrlMap = map;
}

TFontDlg::~TFontDlg() {}

int TFontDlg::InitDlg(int focusId) {
  // Filling the edits raises EN_CHANGE, which Command ignores while ready is 0. SetData sets it to
  // 1 again.
  ready = 0;
  sizeEdit = (TSpinEdit*)map[0].control;
  distanceEdit = (TSpinEdit*)map[3].control;
  preview = new TFontView(this, IDC_FONT_PREVIEW, &working, samples);
  sizeList = new TSizeListBox(this, IDC_FONT_SIZES);
  // Created last: Command leaves everything to the base class while faces is null, so the preview
  // and the size list exist once it starts to act.
  faces = new TFontListBox(this, IDC_FONT_FACES);
  HDC dc = GetDC(hWnd);
  faces->FillFaces(dc);
  int face = faces->FindStringExact(-1, record->font.lfFaceName);
  if (face >= 0) faces->SetSel(face);
  faces->FillSizes(dc, record->font.lfFaceName, sizeList, sizeEdit);
  ReleaseDC(hWnd, dc);
  return TPageDlg::InitDlg(focusId);
}

void TFontDlg::SetData() {
  ready = 0;
  TPageDlg::SetData();
  ready = 1;
  // From here on Changed may set the caller's modified flag; earlier changes come from setting up
  // the page.
  initialising = 0;
}

int TFontDlg::EditValue(int id) const {
  BOOL ok = FALSE;
  int value = (int)GetDlgItemInt(hWnd, id, &ok, TRUE);
  // Empty text or text that is no number counts as 0. The signed reading is needed for a distance
  // of -1.
  return ok ? value : 0;
}

// Writes an edit without the change counting as typed. The former state of ready is restored, not
// simply 1, so a call made while it is 0 leaves it at 0.
void TFontDlg::SetEditValue(int id, int value) {
  int wasReady = ready;
  ready = 0;
  SetDlgItemInt(hWnd, id, (UINT)value, TRUE);
  ready = wasReady;
}

int TFontDlg::UpdatePreview(int points, int distance) {
  HDC dc = GetDC(hWnd);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  working.font.lfHeight = -(faces ? faces->PixelHeight(points, dpi) : (points * dpi + 36) / 72);
  // Width 0 lets GDI pick the width that suits the new height.
  working.font.lfWidth = 0;
  // -1 asks for the font's own external leading. The distance really used is returned, so that
  // callers can show it in the edit.
  if (distance == -1) {
    HFONT font = CreateFontIndirectA(&working.font);
    distance = MetricsOf(dc, font).tmExternalLeading;
    DeleteObject(font);
  }
  ReleaseDC(hWnd, dc);
  working.lineDistance = distance;
  if (preview && preview->Handle()) InvalidateRect(preview->Handle(), nullptr, TRUE);
  return distance;
}

void TFontDlg::Changed() {
  if (!initialising && modified) *modified = 1;
}

int TFontDlg::Command(int id, unsigned notifyCode) {
  if (!faces) return TPageDlg::Command(id, notifyCode);
  switch (id) {
    case IDC_FONT_FACES:
      if (notifyCode == LBN_SELCHANGE) {
        char face[LF_FACESIZE + 1] = "";
        int index = faces->GetSel();
        // The call that copies the name is given no buffer size, so the length is checked first; a
        // name must fit lfFaceName with its terminator.
        if (index < 0 || faces->GetSelLen(index) > LF_FACESIZE - 1) return 1;
        faces->GetSel(index, face);
        HDC dc = GetDC(hWnd);
        int wasReady = ready;
        // FillSizes may write the size edit while the working record still names the old face. Its
        // EN_CHANGE is held back, and this branch updates the preview once at the end.
        ready = 0;
        faces->FillSizes(dc, face, sizeList, sizeEdit);
        ready = wasReady;
        ReleaseDC(hWnd, dc);
        lstrcpynA(working.font.lfFaceName, face, LF_FACESIZE);
        // Read after FillSizes, which may have put in a size that the new face has.
        int points = EditValue(IDC_FONT_SIZE);
        if (sizeOut) *sizeOut = points;
        UpdatePreview(points, EditValue(IDC_FONT_DISTANCE));
        Changed();
        return 1;
      }
      if (notifyCode == LBN_DBLCLK) {
        // A double click also sets the line distance back to the font's own leading.
        SetEditValue(IDC_FONT_DISTANCE, UpdatePreview(EditValue(IDC_FONT_SIZE), -1));
        Changed();
        return 1;
      }
      break;
    case IDC_FONT_SIZE:
      // While ready is 0 the text was set by the program, not typed, and whoever set it updates
      // the preview.
      if (notifyCode == EN_CHANGE && ready) {
        int points = EditValue(IDC_FONT_SIZE);
        if (sizeOut) *sizeOut = points;
        UpdatePreview(points, EditValue(IDC_FONT_DISTANCE));
        Changed();
      }
      break;
    case IDC_FONT_SIZES:
      if (notifyCode == LBN_SELCHANGE) {
        char text[16] = "";
        int index = sizeList->GetSel();
        if (index < 0) return 1;
        sizeList->GetSel(index, text);
        int points = atoi(text);
        SetEditValue(IDC_FONT_SIZE, points);
        SetEditValue(IDC_FONT_DISTANCE, UpdatePreview(points, -1));
        if (sizeOut) *sizeOut = points;
        Changed();
        return 1;
      }
      break;
    case IDC_FONT_BOLD:
    case IDC_FONT_ITALIC:
      if (notifyCode == BN_CLICKED) {
        int checked = IsDlgButtonChecked(hWnd, id) == BST_CHECKED;
        if (id == IDC_FONT_BOLD)
          working.font.lfWeight = checked ? FW_BOLD : FW_NORMAL;
        else
          working.font.lfItalic = (BYTE)checked;
        // Weight and slant leave the height and distance alone, so a repaint is enough.
        if (preview && preview->Handle()) InvalidateRect(preview->Handle(), nullptr, TRUE);
        Changed();
      }
      break;
    case IDC_FONT_DISTANCE:
      if (notifyCode == EN_CHANGE && ready) {
        int distance = EditValue(IDC_FONT_DISTANCE);
        int used = UpdatePreview(EditValue(IDC_FONT_SIZE), distance);
        // A typed -1 is replaced by the leading in use. SetEditValue keeps this from coming back
        // as another change.
        if (distance == -1) SetEditValue(IDC_FONT_DISTANCE, used);
        Changed();
      }
      break;
  }
  return TPageDlg::Command(id, notifyCode);
}

int TFontDlg::Apply() {
  // Until now the changes were in working alone, so a page left without applying keeps the
  // caller's record as it was. The value behind sizeOut, by contrast, is written at each change of
  // size.
  record->font = working.font;
  record->lineDistance = EditValue(IDC_FONT_DISTANCE);
  return 1;
}

int TFontDlg::Notify(int id, NMHDR* hdr, long* result) {
  TApp* app = TApp::GetApp();
  if (hdr) switch (hdr->code) {
      case PSN_APPLY:
        Apply();
        // A result of 0 accepts the Apply. The notification then goes to TModelessDlg directly,
        // past TPageDlg::Notify, which the other codes reach.
        if (result) *result = 0;
        return TModelessDlg::Notify(id, hdr, result);
      case PSN_SETACTIVE:
        if (app) {
          // Kept while the page is active and put back on PSN_KILLACTIVE, so the page's help file
          // applies only to itself. Only the pointer is stored, so the name must stay valid that
          // long.
          savedHelpFile = app->GetHelpFile();
          app->SetHelpFile((char*)helpFile);
        }
        break;
      case PSN_KILLACTIVE:
        if (app) app->SetHelpFile(savedHelpFile);
        break;
    }
  return TPageDlg::Notify(id, hdr, result);
}

TFontDlg* CreateFontDlg(TWin* parent, int* modified, TFontRecord* fontRecord, const char* const* samples,
                        int* sizeOut, int helpContext, const char* helpFile) {
  TFontDlg* page = new TFontDlg(parent, modified, fontRecord, samples, sizeOut, helpFile);
  page->Run(helpContext);
  return page;
}
