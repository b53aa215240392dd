// The preferences sheet and its pages.
#include "prefsheet.h"

#include <string.h>

#include "bardlgs.h"
#include "barwin.h"
#include "colours.h"
#include "msgwin.h"
#include "barwin.h"
#include "prefs.h"
#include "pxprop.h"
#include "quiskwin.h"
#include "styledlg.h"
#include "syntaxcheck.h"
#include "tools.h"


// Builds the preferences sheet and moves option values between the stored records and the controls
// of its pages. Read copies the records into fields of TPrefSheetData, MakeMaps ties control ids
// to the addresses of those fields, and AddPages creates the pages over these maps and hangs them
// in the tree. MakeMaps therefore has to run before AddPages, and the data object must stay in
// place while pages use it. BuildMessageWords packs the message-window fields back into their
// record, and Commit reports which of the flagged areas changed. PrefPageChecksum turns a page
// name into a CRC, without its terminating null.
DWORD PrefPageChecksum(const char* name) { return CalcCRC(name, (unsigned)strlen(name), 0xFFFFFFFFUL); }

namespace {

// "Editor": the backup interval only while auto backup is on.
class TPrefEditDlg : public TPageDlg {
 public:
  TPrefEditDlg(TWin* parent, TControlMap* map) : TPageDlg("PREFEDIT1DLG", parent, map) {}
  ~TPrefEditDlg() override {}
  int InitDlg(int focusId) override {
    // The base sets the page up first, because Follow reads the check box from the window.
    int result = TPageDlg::InitDlg(focusId);
    Follow();
    return result;
  }
  int Command(int id, unsigned code) override {
    if (id == IDC_PREF_AUTO_BACKUP && code == BN_CLICKED) Follow();
    return TPageDlg::Command(id, code);
  }

 private:
  void Follow() {
    int on = IsDlgButtonChecked(hWnd, IDC_PREF_AUTO_BACKUP) == BST_CHECKED;
    EnableWindow(GetDlgItem(hWnd, IDC_PREF_BACKUP_MINUTES), on);
    // The control with the next id, 859, is enabled and disabled together with the minutes field.
    EnableWindow(GetDlgItem(hWnd, IDC_PREF_BACKUP_MINUTES + 1), on);
  }
};

// "Appearance": the system's display settings from a button.
class TAppearDlg : public TPageDlg {
 public:
  TAppearDlg(TWin* parent, TControlMap* map) : TPageDlg("APPEARANCEDLG", parent, map) {}
  ~TAppearDlg() override {}
  int Command(int id, unsigned code) override {
    if (id == IDC_PREF_DISPLAY_PROPS && code == BN_CLICKED) {
      // CreateProcessA takes the command line as a non-const pointer, hence a local array and not
      // a literal. With no application name given, the first word of the line names the program.
      char line[] = "control.exe desk.cpl";
      STARTUPINFOA start = {};
      start.cb = sizeof start;
      PROCESS_INFORMATION process = {};
      if (CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr, &start,
                         &process)) {
        // Closing the two handles does not end the started program; keeping them open would leak
        // them on each click.
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
      }
      // The click counts as handled even when the process could not be started, and no message is
      // shown.
      return 1;
    }
    return TPageDlg::Command(id, code);
  }
};

// "RIZEdivu": the options the syntax check does not offer yet are greyed.
class TRIZEdivuDlg : public TPageDlg {
 public:
  TRIZEdivuDlg(TWin* parent, TControlMap* map) : TPageDlg("RIZEDIVUDLG", parent, map) {}
  ~TRIZEdivuDlg() override {}
  int InitDlg(int focusId) override {
    int result = TPageDlg::InitDlg(focusId);
    // MakeMaps still binds these five ids to syntax[0], [3], [4], [6] and [7]; on the page, 1585,
    // 1586 and 1589 stay usable. To offer another option, take its id out of this list.
    for (int id : {1584, 1587, 1588, 1590, 1591}) EnableWindow(GetDlgItem(hWnd, id), FALSE);
    return result;
  }
};

class TTrafficStpDlg : public TPageDlg {
 public:
  TTrafficStpDlg(TWin* parent, TControlMap* map) : TPageDlg("PRFTRFDLG", parent, map) {}
  ~TTrafficStpDlg() override {}
  int Command(int id, unsigned code) override {
    if (id == IDC_PREF_TRAFFIC_SETUP && code == BN_CLICKED) {
      // Without a frame the click does nothing but still counts as handled.
      if (QuiskFrame) QuiskFrame->RunTrafficSetup();
      return 1;
    }
    return TPageDlg::Command(id, code);
  }
};

// This class and the four after it add nothing but their dialog template: what their controls do
// comes from TPageDlg and the map passed in.
class TSchedDlg : public TPageDlg {
 public:
  TSchedDlg(TWin* parent, TControlMap* map) : TPageDlg("SCDGENDLG", parent, map) {}
  ~TSchedDlg() override {}
};
class TSchedTransDlg : public TPageDlg {
 public:
  TSchedTransDlg(TWin* parent, TControlMap* map) : TPageDlg("SCDTRNSDLG", parent, map) {}
  ~TSchedTransDlg() override {}
};
class TMessagesDlg : public TPageDlg {
 public:
  TMessagesDlg(TWin* parent, TControlMap* map) : TPageDlg("MSGGENDLG", parent, map) {}
  ~TMessagesDlg() override {}
};
class TMsgTypeDlg : public TPageDlg {
 public:
  TMsgTypeDlg(TWin* parent, TControlMap* map) : TPageDlg("MSGTYPEDLG", parent, map) {}
  ~TMsgTypeDlg() override {}
};
class TMsgAttrDlg : public TPageDlg {
 public:
  TMsgAttrDlg(TWin* parent, TControlMap* map) : TPageDlg("MSGATTRDLG", parent, map) {}
  ~TMsgAttrDlg() override {}
};

// Pages that others add below an item of the tree: the directory pages
// and the button-bar pages.
class TBranch : public TPageSheet {
 public:
  TBranch(TPref2Dlg* sheet, HTREEITEM parent) : sheet(sheet), parent(parent) {}
  void AddPage(TPageDlg* page, const char* title, const char* prompt) override {
    // TVI_LAST appends, so the order of the calls is the order in the tree. The new tree item is
    // not handed back, so a page added this way cannot be given children by the caller.
    sheet->AddPage(page, parent, TVI_LAST, title, prompt);
  }

 private:
  TPref2Dlg* sheet;
  HTREEITEM parent;
};

// The third value of an entry depends on the control: 1 for a check box, the number of buttons for
// a radio group, the digits for a spin field. Box takes any pointer, so the compiler does not
// check the type of the field.
TControlMap Box(int id, void* data) { return {id, data, 1, &TButton::New, nullptr}; }
// A radio group is entered once, by the id of its first button; block type, for example, is id 844
// with 3 buttons.
TControlMap Group(int id, int* data, int count) { return {id, data, count, &TRBGroup::New, nullptr}; }
TControlMap Spin(int id, TSpinData* data, int digits) { return {id, data, digits, &TSpinEdit::New, nullptr}; }

}  // namespace

// ------------------------------------------------------------------ data

TPrefSheetData::TPrefSheetData()
    : lineSizeSpin(&lineSize, QV_LINESIZE_MIN, QV_LINESIZE_MAX, 1),
      rightMarginSpin(&rightMargin, 0, 1999, 1),
      tabSizeSpin(&tabSize, QV_TABSIZE_MIN, QV_TABSIZE_MAX, 1),
      undoSpin(&undoLevels, 0, 500, 1),
      backupSpin(&backupMinutes, 1, 30, 1),
      scdItemsSpin(&scdItems, 0, 99, 1),
      scdDaysSpin(&scdDays, 0, 99, 1) {
  // Zeroed maps begin with id 0, the end mark, so until MakeMaps runs they list no controls. The
  // spins above are given addresses of longs in this same object, so a copied object must not be
  // used in its place.
  memset(maps, 0, sizeof maps);
  memset(dirMaps, 0, sizeof dirMaps);
  memset(customColors, 0, sizeof customColors);
}

// Fills the fields the pages edit from several stores. The scheduler and message pages work on the
// separate scd and msg fields, so the loaded records themselves are not in any map.
void TPrefSheetData::Read(TQuiskWin* frame) {
  LoadSchedulerOptions(scheduler);
  scdStartup = scheduler.Show;
  scdKeep = scheduler.History;
  scdMissed = scheduler.Missed;
  scdTime = scheduler.Time;
  scdItems = scheduler.historyItems;
  scdDays = scheduler.historyDays;

  LoadMsgWinOptions(messages);
  msgStartup = messages.openAtStart;
  msgRestore = messages.restoreMessages;
  msgClearing = messages.warnClearing;
  msgClosing = messages.warnClosing;
  msgMerge = messages.mergeErrors;
  // Each of the low four bits becomes one check box: 0x35 gives 1, 0, 1, 0. Bits 4 and 5 have no
  // box; BuildMessageWords sets them again.
  for (int i = 0; i < 4; ++i) msgTypes[i] = (messages.shownKinds >> i) & 1;
  for (int i = 0; i < 6; ++i) msgAttributes[i] = (messages.attributes >> i) & 1;

  LoadStyleRecords(nullptr, &output, &input);
  LoadStyleFont(nullptr, &font);
  LoadDirPageData(frame, dirs);

  desktop.Load();
  // The comparison reduces any nonzero value to 1, the checked state.
  session[0] = desktop.ReopenWin != 0;
  session[1] = desktop.SaveHist != 0;
  session[2] = desktop.ReopenChnl != 0;
  session[3] = desktop.AskQuit != 0;

  LoadPreferences(prefs);
  // Has to follow both LoadDirPageData and LoadPreferences: the log mode shown on the directory
  // page is taken from the preference record, 0 for append and anything else for overwrite.
  dirs.logMode = prefs.uAutoLogMethod != 0;
  // Taken from the global ProgramPreferences, not from the record loaded just above.
  cursorShape = ProgramPreferences.bHorCaret != 0;
  // The spin fields edit longs, so these four values are copied out; the pages leave the matching
  // fields of prefs unchanged.
  lineSize = prefs.iLineSize;
  rightMargin = prefs.iRightMargin;
  tabSize = prefs.iTabSize;
  undoLevels = prefs.iUndoLevels;

  FramePlacement placement;
  placement.Load();
  bakFile = placement.BakFile != 0;
  for (int i = 0; i < (int)(sizeof syntax / sizeof *syntax); ++i) syntax[i] = frame && frame->BarOptions().options[i] ? 1 : 0;
  // Runs after the loop on the same array, so whatever ReadOptions writes replaces the values from
  // the bar options. Without a frame all eight stay 0.
  if (frame) frame->Parts().syntax->ReadOptions(syntax, (int)(sizeof syntax / sizeof *syntax));
}

// The entries store addresses inside this object, so moving or copying it afterwards leaves the
// maps pointing at the old one.
void TPrefSheetData::MakeMaps() {
  // Writes the entries of one page and then the end entry of id 0. That one takes a slot too, so
  // with QV_PREF_MAP_SIZE at 12 a page can have at most 11 controls; the editor page, the largest,
  // has 9.
  auto fill = [this](int page, std::initializer_list<TControlMap> entries) {
    int i = 0;
    for (const TControlMap& entry : entries) maps[page][i++] = entry;
    maps[page][i] = TControlMap{0, nullptr, 0, nullptr, nullptr};
  };
  fill(PrefMapSession, {Box(833, &session[0]), Box(834, &session[1]), Box(835, &session[2]), Box(836, &session[3])});
  fill(PrefMapEditor, {Group(IDC_PREF_BLOCK_TYPE, (int*)&prefs.uBlockType, 3),
                       Group(IDC_PREF_CURSOR_SHAPE, &cursorShape, 2), Spin(IDC_PREF_UNDO_LEVELS, &undoSpin, 3),
                       Box(IDC_PREF_INDENT, &prefs.bIndent), Box(IDC_PREF_OLD_KEYS, &prefs.bOldKeys),
                       Box(IDC_PREF_CARET_IN_TABS, &prefs.bCaretInTabs), Box(IDC_PREF_BAK_FILE, &bakFile),
                       Box(IDC_PREF_AUTO_BACKUP, &autoBackup), Spin(IDC_PREF_BACKUP_MINUTES, &backupSpin, 2)});
  fill(PrefMapMisc, {Box(IDC_PREF_SWITCH_CHANNEL, &prefs.bSwitchChannel), Box(IDC_PREF_AUTO_SWITCH, &prefs.bAutoSwitch),
                     Box(IDC_PREF_MOVE_CURSOR, &prefs.bMoveCursor), Box(IDC_PREF_TRACK, &prefs.bTrack),
                     Box(IDC_PREF_BEEP_MSG, &prefs.bBeepMsg), Box(IDC_PREF_CIRCULAR, &prefs.bCircular),
                     Box(IDC_PREF_AUTO_FILL, &prefs.bAutoFill), Box(IDC_PREF_AUTO_CONNECT, &prefs.bAutoConnect)});
  fill(PrefMapRizedivu, {Box(1584, &syntax[0]), Box(1585, &syntax[1]), Box(1586, &syntax[2]), Box(1587, &syntax[3]),
                         Box(1588, &syntax[4]), Box(1589, &syntax[5]), Box(1590, &syntax[6]), Box(1591, &syntax[7])});
  fill(PrefMapSharing, {Box(IDC_PREF_SHARE_MINIMIZE, &prefs.bShareMinimize), Box(IDC_PREF_SHARE_HIDE, &prefs.bShareHideData),
                        Box(IDC_PREF_SHARE_LOCK, &prefs.bShareLockChnl)});
  // An empty list writes just the end entry. The four indexes after this one, 6 to 9, stay zeroed,
  // because the directory pages take their maps from dirMaps.
  fill(PrefMapDirectories, {});
  MakeDirPageMaps(dirs, dirMaps);
  fill(PrefMapTraffic, {});
  fill(PrefMapScheduler, {Group(IDC_PREF_SCD_STARTUP, &scdStartup, 3), Group(IDC_PREF_SCD_KEEP, &scdKeep, 4),
                          Spin(IDC_PREF_SCD_ITEMS, &scdItemsSpin, 2), Spin(IDC_PREF_SCD_DAYS, &scdDaysSpin, 2)});
  fill(PrefMapSchedulerTransmit, {Group(IDC_PREF_SCD_MISSED, &scdMissed, 4), Group(IDC_PREF_SCD_TIME, &scdTime, 3)});
  fill(PrefMapMessages, {Group(IDC_PREF_MSG_STARTUP, &msgStartup, 3), Box(IDC_PREF_MSG_RESTORE, &msgRestore),
                         Box(IDC_PREF_MSG_CLEARING, &msgClearing), Box(IDC_PREF_MSG_CLOSING, &msgClosing)});
  fill(PrefMapMsgTypes, {Box(721, &msgTypes[0]), Box(722, &msgTypes[1]), Box(723, &msgTypes[2]), Box(724, &msgTypes[3]),
                         Box(IDC_PREF_MSG_MERGE, &msgMerge)});
  fill(PrefMapMsgAttributes, {Box(726, &msgAttributes[0]), Box(727, &msgAttributes[1]), Box(728, &msgAttributes[2]),
                              Box(729, &msgAttributes[3]), Box(730, &msgAttributes[4]), Box(731, &msgAttributes[5])});
  fill(PrefMapAppearance, {Spin(IDC_PREF_LINE_SIZE, &lineSizeSpin, 4), Spin(IDC_PREF_RIGHT_MARGIN, &rightMarginSpin, 3),
                           Spin(IDC_PREF_TAB_SIZE, &tabSizeSpin, 2)});
}

// The reverse of what Read does with the message options. It changes the record in memory and
// stores nothing.
void TPrefSheetData::BuildMessageWords() {
  // Bits 4 and 5 of the kinds are set whatever the boxes say: with the first and third box checked
  // the result is 0x35. The attributes start at 0, so bits above the six boxes are dropped.
  LONG kinds = 0x30, attributes = 0;
  for (int i = 0; i < 4; ++i)
    if (msgTypes[i]) kinds |= 1 << i;
  for (int i = 0; i < 6; ++i)
    if (msgAttributes[i]) attributes |= 1 << i;
  messages.shownKinds = kinds;
  messages.attributes = attributes;
  messages.openAtStart = msgStartup;
  messages.restoreMessages = msgRestore;
  messages.warnClearing = msgClearing;
  messages.warnClosing = msgClosing;
  messages.mergeErrors = msgMerge;
}

// ----------------------------------------------------------------- sheet

TPref2Dlg::TPref2Dlg(TQuiskWin* frameWin, TPrefSheetData* sheetData, int value, int* changed)
    : TSheet2Dlg(frameWin, "NEWPREFDLG"), frame(frameWin), data(sheetData), buttonValue(value), changedOut(changed) {
  // Done before AddPages creates any page, since Windows cannot create a dialog whose template
  // names an unregistered window class.
  TSpinBut::Register();
}

TPref2Dlg::~TPref2Dlg() {}

// Creates the pages in tree order. A parent has to be added before its children, because they need
// the tree item that its AddPage returned.
void TPref2Dlg::AddPages() {
  TControlMap(*maps)[QV_PREF_MAP_SIZE] = data->maps;
  HTREEITEM root = TVI_ROOT, last = TVI_LAST;
  // For pages that need no class of their own: runs the page with its help id, adds it at the top
  // level and returns its tree item.
  auto plain = [&](const char* templ, int map, int help, const char* name, const char* hint) {
    TPageDlg* page = new TPageDlg(templ, this, maps[map]);
    page->Run(help);
    return AddPage(page, root, last, name, hint);
  };
  auto add = [&](TPageDlg* page, HTREEITEM parent, int help, const char* name, const char* hint) {
    page->Run(help);
    return AddPage(page, parent, last, name, hint);
  };
  plain("PREFSES1DLG", PrefMapSession, QV_HELP_PREF_SESSION, "Session", "Change startup options");
  add(new TPrefEditDlg(this, maps[PrefMapEditor]), root, QV_HELP_PREF_EDITOR, "Editor", "Change editor options");
  plain("PREFMISC1DLG", PrefMapMisc, QV_HELP_PREF_MISC, "Miscellaneous", "Change miscellaneous options");
  add(new TRIZEdivuDlg(this, maps[PrefMapRizedivu]), root, QV_HELP_PREF_RIZEDIVU, "RIZEdivu",
      "Change RIZEdivu options");
  plain("PREFSHAREDLG", PrefMapSharing, QV_HELP_PREF_SHARING, "Channel sharing", "Change channel sharing options");
  HTREEITEM directories =
      plain("MAINDIRDLG", PrefMapDirectories, QV_HELP_PREF_DIRECTORIES, "Directories", "Change directories");
  TBranch dirBranch(this, directories);
  // The branch is a local object, so it serves only during this call. Index 0 makes the pages
  // start with the first of dirMaps.
  AddDirectoryPages(&dirBranch, this, data->dirMaps, 0);
  add(new TTrafficStpDlg(this, maps[PrefMapTraffic]), root, QV_HELP_PREF_TRAFFIC, "Traffic Setup",
      "Change traffic setup");
  HTREEITEM scheduler =
      add(new TSchedDlg(this, maps[PrefMapScheduler]), root, QV_HELP_PREF_SCHEDULER, "Scheduler", "Change scheduler");
  add(new TSchedTransDlg(this, maps[PrefMapSchedulerTransmit]), scheduler, QV_HELP_PREF_SCD_TRANSMIT, "Transmit",
      "Change scheduler transmit");
  HTREEITEM messages = add(new TMessagesDlg(this, maps[PrefMapMessages]), root, QV_HELP_PREF_MESSAGES, "Messages",
                           "Change Messages options");
  add(new TMsgTypeDlg(this, maps[PrefMapMsgTypes]), messages, QV_HELP_PREF_MSG_TYPES, "Types",
      "Change Messages types");
  add(new TMsgAttrDlg(this, maps[PrefMapMsgAttributes]), messages, QV_HELP_PREF_MSG_ATTRIBUTES, "Attributes",
      "Change Messages attributes");
  HTREEITEM appearance = add(new TAppearDlg(this, maps[PrefMapAppearance]), root, QV_HELP_PREF_APPEARANCE,
                             "Appearance", "Change colors and font of text windows");
  // This page gets the colour records and its changed flag by address and not through a control
  // map; Commit reads the flag later.
  TColor2Dlg* colours = new TColor2Dlg(this, &coloursChanged, &data->output, data->customColors, &data->input,
                                       QV_HELP_PREF_COLORS);
  add(colours, appearance, QV_HELP_PREF_COLORS, "Colors", "Change colors");
  TFontDlg* font = CreateFontPage(this, &fontChanged, &data->font, QV_HELP_PREF_FONT);
  AddPage(font, appearance, last, "Font", "Change font");
  // Shares the empty map of the traffic page. An entry added to that map would reach both pages.
  HTREEITEM tools = plain("CONFIGDLG", PrefMapTraffic, QV_HELP_PREF_TOOLS, "Tools", "Change tools in menu and tool bar");
  AddPage(CreateToolsPage(this, 0, &toolsChanged), tools, last, "Menu", "Change items in Tools menu");
  TBranch barBranch(this, tools);
  TBandDlg* band = nullptr;
  // Turns a user button number into a tool id, 3 into QV_FIRST_USER_TOOL + 3; a number outside the
  // range gives -1, which selects none.
  int select = buttonValue >= 0 && buttonValue < QV_MAX_USER_BUTTONS ? QV_FIRST_USER_TOOL + buttonValue : -1;
  AddButtonBarPages(&barBranch, this, ButtonBars, frame ? frame->barPos : 0, select, &band, nullptr);
  if (band && frame) {
    TQuiskWin* owner = frame;
    // Captures the frame pointer and not the sheet, so the callback does not need the sheet to
    // exist. It moves the bars at once when called, without waiting for Commit.
    band->setLocation = [owner](int location) {
      owner->barPos = location;
      if (ButtonBars) ButtonBars->SetOrientation((unsigned)location);
    };
  }
}

// Combines the flags into one word, for example colours and tools into 1 | 4 = 5. The caller's
// word is written nowhere else in the class, so it should hold a value before the sheet is shown.
int TPref2Dlg::Commit() {
  if (changedOut)
    *changedOut = (coloursChanged ? PREF_COLORS_CHANGED : 0) | (fontChanged ? PREF_FONT_CHANGED : 0) |
                  (toolsChanged ? PREF_TOOLS_CHANGED : 0) | (barsChanged ? PREF_BARS_CHANGED : 0);
  return 1;
}
