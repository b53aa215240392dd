// The settings dialog and the error report window.
#include "prefs.h"

#include <windows.h>
#include <commctrl.h>

#include "settings.h"
#include "soundout.h"

namespace {

// Holds two hand-built windows. The settings dialog creates the controls of its four pages once,
// on one window, and ShowPage shows those of the page picked in the tree. Execute copies the
// settings into the controls, runs the dialog and copies them back after OK, so Cancel leaves the
// settings as they were. The error report is filled by ShowReport and merely hidden when
// dismissed, so one window serves report after report. Both use KeepGroupsBehind so that group
// frames do not cover the controls inside them.
enum { PAGE_GENERAL, PAGE_SOUNDS, PAGE_CHANNELS, PAGE_DEBUG, PAGE_ALL = -1 };
const int kTreeWidth = 130, kPageLeft = 146, kPageTop = 34;

// A folder has attributes too and is ruled out, so true means that a file of this name exists.
bool FileThere(const AnsiString& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The caller owns the returned font and must keep it while a control uses it.
HFONT DialogFont(bool bold) {
  return CreateFontA(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
}

// Group boxes are drawn over by the dialog: the window paints under its
// children, and the groups lie behind the controls they frame.
void KeepGroupsBehind(HWND form) {
  SetWindowLongPtrA(form, GWL_STYLE, GetWindowLongPtrA(form, GWL_STYLE) & ~(LONG_PTR)WS_CLIPCHILDREN);
  // Collected first: a group moved to the bottom would come round again.
  std::vector<HWND> groups;
  for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[16] = "";
    GetClassNameA(child, cls, sizeof cls);
    // Button kinds are numbers in the low bits, not separate flags, so the type is masked out and
    // compared whole. A plain bit test would also match check boxes, whose value 3 shares bits
    // with the group box's 7.
    if (!lstrcmpiA(cls, "Button") && (GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX)
      groups.push_back(child);
  }
  // Only the stacking order changes; position, size and activation are left alone.
  for (HWND group : groups) SetWindowPos(group, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

const char* const TForm_Preferences::PageNames[4] = {"General", "Sounds", "Channel List", "Debug"};

TForm_Preferences::TForm_Preferences(HWND owner, TSettings* settings)
    : TForm("Settings", bsDialog, owner), settings_(settings ? settings : TSettings::Instance()) {
  SetBounds(Left(), Top(), 520, 380);
  // Both fonts must exist before the first Make call, which sends font_ to the control it creates.
  font_ = DialogFont(false);
  bold_ = DialogFont(true);
  HWND tree = Make(WC_TREEVIEWA, "", WS_BORDER | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP, PREF_TREE, PAGE_ALL, 8, 8,
                   kTreeWidth, 290);
  for (int i = 0; i < 4; ++i) {
    TVINSERTSTRUCTA insert = {};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>(PageNames[i]);
    // The handles are kept in page order, so a selection notice can be turned back into a page
    // number.
    treeItems_[i] = (HTREEITEM)SendMessageA(tree, TVM_INSERTITEMA, 0, (LPARAM)&insert);
  }
  HWND heading = Make("STATIC", "", SS_LEFT | SS_CENTERIMAGE | SS_SUNKEN, PREF_HEADING, PAGE_ALL, kPageLeft, 8, 356, 20);
  SendMessageA(heading, WM_SETFONT, (WPARAM)bold_, TRUE);
  int x = kPageLeft, y = kPageTop;
  // General
  Make("BUTTON", "Splash Screen", BS_GROUPBOX, PREF_SPLASH_GROUP, PAGE_GENERAL, x, y, 356, 56);
  Make("BUTTON", "Show Splash Screen", BS_AUTOCHECKBOX | WS_TABSTOP, PREF_SPLASH, PAGE_GENERAL, x + 12, y + 22, 200, 20);
  // Sounds
  const char* classes[5] = {"Alarm Class 1  (A1)", "Alarm Class 2  (A2)", "Alarm Class 3  (A3)",
                            "Alarm Class 4  (O1)", "Alarm Class 5  (O2)"};
  Make("BUTTON", "Alarm Sounds", BS_GROUPBOX, PREF_SOUND_GROUP, PAGE_SOUNDS, x, y, 356, 150);
  // Identifiers run in step with the class number, which lets Message and LoadControls compute one
  // from the other. Rows are 25 pixels apart: class 3 stands at y + 70.
  for (int n = 1; n <= 5; ++n) {
    Make("BUTTON", ">", BS_PUSHBUTTON | WS_TABSTOP, PREF_SOUND_TEST + n - 1, PAGE_SOUNDS, x + 12, y + 20 + (n - 1) * 25, 22, 20);
    Make("BUTTON", classes[n - 1], BS_AUTOCHECKBOX | WS_TABSTOP, PREF_SOUND_CLASS + n - 1, PAGE_SOUNDS, x + 42,
         y + 20 + (n - 1) * 25, 250, 20);
  }
  Make("BUTTON", "Lost Connection Sound", BS_GROUPBOX, PREF_LOST_GROUP, PAGE_SOUNDS, x, y + 158, 356, 52);
  Make("BUTTON", ">", BS_PUSHBUTTON | WS_TABSTOP, PREF_LOST_TEST, PAGE_SOUNDS, x + 12, y + 180, 22, 20);
  Make("BUTTON", "Connection Lost", BS_AUTOCHECKBOX | WS_TABSTOP, PREF_LOST, PAGE_SOUNDS, x + 42, y + 180, 250, 20);
  HWND repeat = Make("BUTTON", "Repeat and Manually Acknowledge Alarm Sounds", BS_AUTOCHECKBOX, PREF_REPEAT, PAGE_SOUNDS,
                     x, y + 218, 350, 20);
  EnableWindow(repeat, FALSE);
  // Channel List
  Make("BUTTON", "Alarm Panel Type", BS_GROUPBOX, PREF_PANEL_GROUP, PAGE_CHANNELS, x, y, 356, 120);
  Make("STATIC", "", SS_OWNERDRAW | SS_NOTIFY, PREF_PICTURE_SINGLE, PAGE_CHANNELS, x + 12, y + 20, 150, 60);
  Make("STATIC", "", SS_OWNERDRAW | SS_NOTIFY, PREF_PICTURE_MATRIX, PAGE_CHANNELS, x + 190, y + 20, 150, 60);
  // WS_GROUP starts the radio group here, and the next control with it, the Channel frame, ends
  // it. Without that closing flag, the automatic radio buttons would have no clear boundary.
  Make("BUTTON", "Single line", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, PREF_RADIO_SINGLE, PAGE_CHANNELS, x + 12,
       y + 88, 140, 20);
  Make("BUTTON", "Matrix", BS_AUTORADIOBUTTON, PREF_RADIO_MATRIX, PAGE_CHANNELS, x + 190, y + 88, 140, 20);
  Make("BUTTON", "Channel", BS_GROUPBOX | WS_GROUP, PREF_CHANNEL_GROUP, PAGE_CHANNELS, x, y + 128, 356, 80);
  Make("STATIC", "Item Height", SS_LEFT, PREF_HEIGHT_LABEL, PAGE_CHANNELS, x + 12, y + 152, 80, 20);
  HWND height = Make("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, PREF_HEIGHT, PAGE_CHANNELS, x + 100,
                     y + 148, 80, 200);
  // Twelve entries, 90 to 200 in steps of 10. ItemHeightChoice and ChooseItemHeight compute with
  // the same start and step, so the three must change together.
  for (int h = 90; h <= 200; h += 10) SendMessageA(height, CB_ADDSTRING, 0, (LPARAM)IntToStr(h).c_str());
  Make("BUTTON", "Show Texts", BS_AUTOCHECKBOX | WS_TABSTOP, PREF_TEXTS, PAGE_CHANNELS, x + 12, y + 178, 200, 20);
  // Debug
  Make("BUTTON", "Debug", BS_GROUPBOX, PREF_DEBUG_GROUP, PAGE_DEBUG, x, y, 356, 80);
  Make("BUTTON", "Save debug information to file", BS_AUTOCHECKBOX | WS_TABSTOP, PREF_DEBUG_FILE, PAGE_DEBUG, x + 12,
       y + 22, 300, 20);
  Make("BUTTON", "Show log in Log Tab", BS_AUTOCHECKBOX, PREF_DEBUG_SCREEN, PAGE_DEBUG, x + 12, y + 46, 300, 20);
  // Buttons
  Make("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, PAGE_ALL, 262, 312, 75, 25);
  Make("BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, PAGE_ALL, 345, 312, 75, 25);
  Make("BUTTON", "Help", BS_PUSHBUTTON | WS_TABSTOP, PREF_HELP, PAGE_ALL, 428, 312, 75, 25);
  // Needs the finished set of controls, since it walks the children that exist at this moment.
  KeepGroupsBehind(Handle());
  ShowPage(PAGE_GENERAL);
}

HWND TForm_Preferences::Make(const char* cls, const char* text, DWORD style, int id, int page, int x, int y, int w,
                             int h) {
  HWND control = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, Handle(),
                                 (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
  SendMessageA(control, WM_SETFONT, (WPARAM)font_, FALSE);
  // Controls made for PAGE_ALL are not recorded, so ShowPage leaves them visible on whichever page
  // is chosen.
  if (page != PAGE_ALL) pageControls_.push_back({control, page});
  return control;
}

void TForm_Preferences::ShowPage(int page) {
  page_ = page;
  // PREF_REPEAT and PREF_DEBUG_SCREEN stay hidden even on their own page. The second still takes
  // part in LoadControls and StoreControls, so its setting survives an OK unchanged.
  for (const auto& control : pageControls_)
    ShowWindow(control.first, control.second == page && control.first != Item(PREF_REPEAT) &&
                                      control.first != Item(PREF_DEBUG_SCREEN)
                                  ? SW_SHOWNA
                                  : SW_HIDE);
  SetWindowTextA(Item(PREF_HEADING), (AnsiString(" ") + PageNames[page]).c_str());
  // The whole background is erased and redrawn, because frames and texts of the page just hidden
  // would otherwise remain.
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm_Preferences::ShowPageByName(const AnsiString& name) {
  for (int i = 0; i < 4; ++i)
    if (name == PageNames[i]) {
      // Selecting the item normally brings a notice to Message, which shows the page. The direct
      // ShowPage below covers an item that was selected already, for which no notice comes.
      SendMessageA(Item(PREF_TREE), TVM_SELECTITEM, TVGN_CARET, (LPARAM)treeItems_[i]);
      // Keeps LoadControls from going back to General, so a caller can pick a page before Execute.
      // An unknown name changes nothing.
      treeSelected_ = true;
      ShowPage(i);
    }
}

AnsiString TForm_Preferences::Heading() const {
  char text[128] = "";
  GetWindowTextA(Item(PREF_HEADING), text, sizeof text);
  return text;
}

int TForm_Preferences::ItemHeightChoice() const {
  // The combo box answers -1 when nothing is chosen, which counts as the first entry. Entry 3
  // gives 120.
  int at = (int)SendMessageA(Item(PREF_HEIGHT), CB_GETCURSEL, 0, 0);
  return 90 + 10 * (at < 0 ? 0 : at);
}

void TForm_Preferences::ChooseItemHeight(int height) {
  // The reverse of ItemHeightChoice: 120 selects entry 3. A height off the grid, such as 125,
  // selects entry 0, so pressing OK then stores 90.
  int at = (height >= 90 && height <= 200 && height % 10 == 0) ? (height - 90) / 10 : 0;
  SendMessageA(Item(PREF_HEIGHT), CB_SETCURSEL, at, 0);
}

void TForm_Preferences::LoadControls() {
  TSettings& s = *settings_;
  Check(PREF_SPLASH, s.GetShowSplashScreen());
  Check(PREF_TEXTS, s.GetShowText());
  // The stored value as it stands: one that is not an entry selects the first.
  ChooseItemHeight(s.GetInt(SETTINGS_WINDOWS, "ChannelListItemHeight", 100));
  for (int n = 1; n <= 5; ++n) Check(PREF_SOUND_CLASS + n - 1, s.GetSoundAlarmClassEnabled(n));
  Check(PREF_LOST, s.GetSoundLostConnectionEnabled());
  Check(PREF_DEBUG_SCREEN, s.GetDebugLogToScreen());
  Check(PREF_DEBUG_FILE, s.GetDebugLogToFile());
  // Any type other than 0 shows as Matrix, and StoreControls writes it back as 1.
  bool single = s.GetPanelType() == 0;
  Check(PREF_RADIO_SINGLE, single);
  Check(PREF_RADIO_MATRIX, !single);
  if (!treeSelected_) ShowPageByName(PageNames[0]);
}

void TForm_Preferences::StoreControls() {
  TSettings& s = *settings_;
  s.SetShowSplashScreen(Checked(PREF_SPLASH));
  s.SetChannelListItemHeight(ItemHeightChoice());
  s.SetShowText(Checked(PREF_TEXTS));
  s.SetPanelType(Checked(PREF_RADIO_SINGLE) ? 0 : 1);
  for (int n = 1; n <= 5; ++n) s.SetSoundAlarmClassEnabled(n, Checked(PREF_SOUND_CLASS + n - 1));
  s.SetSoundLostConnectionEnabled(Checked(PREF_LOST));
  s.SetDebugLogToScreen(Checked(PREF_DEBUG_SCREEN));
  s.SetDebugLogToFile(Checked(PREF_DEBUG_FILE));
}

int TForm_Preferences::Execute() {
  CentreOn(GetWindow(Handle(), GW_OWNER));
  LoadControls();
  int result = ShowModal();
  if (result == mrOk) StoreControls();
  // Reset after the run, so the next one opens on General unless a page is asked for again.
  treeSelected_ = false;
  return result;
}

void TForm_Preferences::TestSound(int classNumber) {
  // Class 0 stands for the lost connection sound. The file name comes from the settings, and the
  // check boxes have no say, so a sound that is switched off can still be tried. A missing file
  // plays nothing.
  AnsiString file = classNumber ? settings_->GetSoundAlarmClassFileName(classNumber)
                                : settings_->GetSoundLostConnectionFileName();
  if (FileThere(file)) SoundOutput().PlayFile(file.c_str(), true);
}

void TForm_Preferences::DrawPicture(const DRAWITEMSTRUCT& item) {
  TCanvas canvas(item.hDC);
  RECT r = item.rcItem;
  canvas.BrushColour = clGray;
  canvas.FillRect(r);
  // Single line: one row of lamps; matrix: classes by categories.
  int rows = item.CtlID == PREF_PICTURE_SINGLE ? 1 : 3, columns = 6;
  // For a picture 150 by 60, w is (150 - 10) / 6 = 23. The single row is 16 high and starts at (60
  // - 16) / 2 = 22, in the middle; the matrix rows are (60 - 10) / 3 = 16 high and start at 5.
  int w = (r.right - r.left - 10) / columns, h = rows == 1 ? 16 : (r.bottom - r.top - 10) / rows;
  const TColor colours[3] = {RGB(255, 0, 0), RGB(255, 153, 0), RGB(255, 255, 0)};
  int top = rows == 1 ? (r.bottom - r.top - h) / 2 : 5;
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column) {
      // Lights every third lamp and shifts the pattern by row: columns 0 and 3 in the first row, 2
      // and 5 in the second, 1 and 4 in the third. The row picks the colour, so there may be no
      // more rows than colours.
      canvas.BrushColour = (column + row) % 3 == 0 ? colours[row] : clSilver;
      // One pixel is taken off each side to part the lamps. The first lamp of the single row runs
      // from 6, 23 to 27, 37.
      RECT lamp = {5 + column * w + 1, top + row * h + 1, 5 + (column + 1) * w - 1, top + (row + 1) * h - 1};
      canvas.Rectangle(lamp);
    }
}

bool TForm_Preferences::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (message) {
    case WM_COMMAND: {
      int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        Finish(id);
      } else if (id == PREF_HELP) {
        if (OnHelp) OnHelp();
      } else if (id >= PREF_SOUND_TEST && id < PREF_SOUND_TEST + 5) {
        // Turns the button's offset back into a class number from 1 to 5, so the third button
        // tests class 3.
        TestSound(id - PREF_SOUND_TEST + 1);
      } else if (id == PREF_LOST_TEST) {
        TestSound(0);
      } else if (id == PREF_PICTURE_SINGLE || id == PREF_PICTURE_MATRIX) {
        // The pictures report clicks because of SS_NOTIFY. Check boxes and radio buttons set by
        // message do not clear their neighbours, so both radio buttons are set here.
        Check(PREF_RADIO_SINGLE, id == PREF_PICTURE_SINGLE);
        Check(PREF_RADIO_MATRIX, id == PREF_PICTURE_MATRIX);
      } else {
        // Leaves the switch, so other commands reach the base class.
        break;
      }
      result = 0;
      return true;
    }
    case WM_NOTIFY: {
      const NMHDR& header = *(const NMHDR*)lParam;
      // Both forms of the notice are accepted, as the tree may send either. The item handle lies
      // at the same place in both structures, so one cast serves.
      if (header.idFrom == PREF_TREE && (header.code == TVN_SELCHANGEDA || header.code == TVN_SELCHANGEDW)) {
        HTREEITEM chosen = ((const NMTREEVIEWA&)header).itemNew.hItem;
        for (int i = 0; i < 4; ++i)
          if (treeItems_[i] == chosen) {
            treeSelected_ = true;
            ShowPage(i);
          }
        result = 0;
        return true;
      }
      break;
    }
    case WM_DRAWITEM:
      // For WM_DRAWITEM, wParam is the control's identifier, which is enough to tell whether this
      // is one of the two pictures.
      if (wParam == PREF_PICTURE_SINGLE || wParam == PREF_PICTURE_MATRIX) {
        DrawPicture(*(const DRAWITEMSTRUCT*)lParam);
        result = TRUE;
        return true;
      }
      break;
  }
  return TForm::Message(message, wParam, lParam, result);
}

// ------------------------------------------------------------ error report

TForm_ErrorReport::TForm_ErrorReport(HWND owner) : TForm("Error Report", bsSingle, owner) {
  TopMost = true;
  SetBounds(Left(), Top(), 480, 340);
  font_ = DialogFont(false);
  courier_ = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, FIXED_PITCH, "Courier New");
  auto make = [this](const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    HWND control = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, Handle(),
                                   (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(control, WM_SETFONT, (WPARAM)font_, FALSE);
    return control;
  };
  make("BUTTON", "Information", BS_GROUPBOX, 100, 8, 4, 456, 84);
  // The texts start at x 60 to leave room for the warning icon, which WM_PAINT draws at 18, 30.
  // They are 20 pixels apart, at y 22, 42 and 62.
  for (int i = 0; i < 3; ++i) lines_[i] = make("STATIC", "", SS_LEFT | SS_NOPREFIX, 101 + i, 60, 22 + i * 20, 396, 18);
  pane_ = make("EDIT", "", ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL |
                               WS_BORDER,
               110, 8, 96, 456, 170);
  // Replaces the dialog font set by make with a fixed-width one, so columns in the report line up.
  SendMessageA(pane_, WM_SETFONT, (WPARAM)courier_, FALSE);
  make("BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 196, 276, 80, 25);
  KeepGroupsBehind(Handle());
}

TForm_ErrorReport::~TForm_ErrorReport() {
  // The controls only borrow these fonts, so the window that created them deletes them.
  if (courier_) DeleteObject(courier_);
  if (font_) DeleteObject(font_);
}

void TForm_ErrorReport::ShowReport(const AnsiString& text) {
  SoundOutput().Beep(MB_ICONEXCLAMATION);
  // The same controls are refilled on each call, so a new report replaces the one on display.
  SetWindowTextA(lines_[0], "A parse error has occurred");
  SetWindowTextA(lines_[1], "The failing printout(s)has been saved to file in folder:");
  SetWindowTextA(lines_[2], LogFolder().c_str());
  SetWindowTextA(pane_, text.c_str());
  CentreOn(GetWindow(Handle(), GW_OWNER));
  Show();
  InvalidateRect(Handle(), nullptr, TRUE);
}

AnsiString TForm_ErrorReport::Line(int n) const {
  char text[512] = "";
  // Lines count from 1. A number outside 1 to 3 gives an empty text, and a line longer than 511
  // characters is cut.
  if (n >= 1 && n <= 3) GetWindowTextA(lines_[n - 1], text, sizeof text);
  return text;
}

AnsiString TForm_ErrorReport::ReportText() const {
  // At most 4095 characters come back, though the pane itself may hold a longer report.
  char text[4096] = "";
  GetWindowTextA(pane_, text, sizeof text);
  return text;
}

bool TForm_ErrorReport::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  // OK and the close box both hide the window. Passing WM_CLOSE to the default handling would
  // destroy it, and the next ShowReport needs its controls.
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
    ShowWindow(Handle(), SW_HIDE);
    result = 0;
    return true;
  }
  if (message == WM_CLOSE) {
    ShowWindow(Handle(), SW_HIDE);
    result = 0;
    return true;
  }
  if (message == WM_PAINT) {
    // BeginPaint and EndPaint must stay paired: they mark the area as painted, and without them
    // Windows would keep sending WM_PAINT. The fill comes before the icon, which it would
    // otherwise cover.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(Handle(), &ps);
    RECT client;
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    DrawIcon(dc, 18, 30, LoadIcon(nullptr, IDI_WARNING));
    EndPaint(Handle(), &ps);
    result = 0;
    return true;
  }
  return TForm::Message(message, wParam, lParam, result);
}
