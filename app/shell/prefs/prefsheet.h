// The preferences sheet: the preference record, the desktop options, the
// directories, the scheduler, message-window and syntax-check options, the
// colours and font of the text windows, the tools and the button bars, in
// one tree-navigated sheet.
#pragma once

#include <windows.h>

#include "apprec.h"
#include "chanrec.h"
#include "dirpages.h"
#include "fonts.h"
#include "pxedit.h"
#include "pxsheet.h"
#include "treesheet.h"

class TQuiskWin;
class TPref2Dlg;

// Controls of the pages.
enum {
  IDC_PREF_DISPLAY_PROPS = 709,
  IDC_PREF_TRAFFIC_SETUP = 711,
  IDC_PREF_MSG_STARTUP = 714,  // radio group of three
  IDC_PREF_MSG_RESTORE = 718,
  IDC_PREF_MSG_CLEARING = 719,
  IDC_PREF_MSG_CLOSING = 720,
  IDC_PREF_MSG_TYPE_FIRST = 721,  // to 724
  IDC_PREF_MSG_MERGE = 725,
  IDC_PREF_MSG_ATTR_FIRST = 726,  // to 731
  IDC_PREF_SESSION_FIRST = 833,   // to 836
  IDC_PREF_LINE_SIZE = 837,
  IDC_PREF_RIGHT_MARGIN = 839,
  IDC_PREF_TAB_SIZE = 841,
  IDC_PREF_TRACK = 843,
  IDC_PREF_BLOCK_TYPE = 844,  // radio group of three
  IDC_PREF_CURSOR_SHAPE = 848,  // radio group of two
  IDC_PREF_UNDO_LEVELS = 851,
  IDC_PREF_INDENT = 853,
  IDC_PREF_OLD_KEYS = 854,
  IDC_PREF_CARET_IN_TABS = 855,
  IDC_PREF_BAK_FILE = 856,
  IDC_PREF_AUTO_BACKUP = 857,
  IDC_PREF_BACKUP_MINUTES = 858,
  IDC_PREF_SWITCH_CHANNEL = 864,
  IDC_PREF_AUTO_SWITCH = 865,
  IDC_PREF_MOVE_CURSOR = 866,
  IDC_PREF_BEEP_MSG = 867,
  IDC_PREF_CIRCULAR = 868,
  IDC_PREF_AUTO_FILL = 870,
  IDC_PREF_AUTO_CONNECT = 871,
  IDC_PREF_SCD_STARTUP = 1488,  // radio group of three
  IDC_PREF_SCD_KEEP = 1492,     // radio group of four
  IDC_PREF_SCD_MISSED = 1497,   // radio group of four
  IDC_PREF_SCD_TIME = 1502,     // radio group of three
  IDC_PREF_SCD_ITEMS = 1507,
  IDC_PREF_SCD_DAYS = 1509,
  IDC_PREF_SHARE_MINIMIZE = 1524,
  IDC_PREF_SHARE_HIDE = 1525,
  IDC_PREF_SHARE_LOCK = 1526,
  IDC_PREF_SYNTAX_FIRST = 1584  // to 1591
};

enum {
  QV_HELP_PREF_SESSION = 3928,
  QV_HELP_PREF_EDITOR = 3929,
  QV_HELP_PREF_MISC = 3930,
  QV_HELP_PREF_APPEARANCE = 3931,
  QV_HELP_PREF_SHARING = 3933,
  QV_HELP_PREF_RIZEDIVU = 3918,
  QV_HELP_PREF_DIRECTORIES = 3920,
  QV_HELP_PREF_TOOLS = 3927,
  QV_HELP_PREF_TRAFFIC = 3968,
  QV_HELP_PREF_SCHEDULER = 4008,
  QV_HELP_PREF_SCD_TRANSMIT = 4010,
  QV_HELP_PREF_MESSAGES = 4001,
  QV_HELP_PREF_MSG_TYPES = 4002,
  QV_HELP_PREF_MSG_ATTRIBUTES = 4003,
  QV_HELP_PREF_COLORS = 3916,
  QV_HELP_PREF_FONT = 3917
};

// Bits of the sheet's changed-flags word.
enum { PREF_COLORS_CHANGED = 1, PREF_FONT_CHANGED = 2, PREF_TOOLS_CHANGED = 4, PREF_BARS_CHANGED = 8 };

// The control maps of the 19 pages, by page index.
enum {
  PrefMapSession,
  PrefMapEditor,
  PrefMapMisc,
  PrefMapRizedivu,
  PrefMapSharing,
  PrefMapDirectories,  // and the four directory pages after it
  PrefMapTraffic = PrefMapDirectories + 5,
  PrefMapScheduler,
  PrefMapSchedulerTransmit,
  PrefMapMessages,
  PrefMapMsgTypes,
  PrefMapMsgAttributes,
  PrefMapAppearance,
  PrefMapCount = 19
};
enum { QV_PREF_MAP_SIZE = 12 };

// What the sheet edits; the controls hand their values over only when the
// sheet is confirmed.
struct TPrefSheetData {
  TPrefSheetData();
  DesktopOptions desktop;
  PreferenceRecord prefs;
  int session[4];
  int cursorShape;
  int bakFile;
  int autoBackup;
  long backupMinutes;
  int syntax[8];
  SchedulerOptions scheduler;
  int scdStartup, scdKeep, scdMissed, scdTime;
  long scdItems, scdDays;
  MsgWinOptions messages;
  int msgStartup, msgRestore, msgClearing, msgClosing, msgMerge;
  int msgTypes[4];
  int msgAttributes[6];
  TDirPageData dirs;
  WindowColourRecord output, input;
  TFontRecord font;
  COLORREF customColors[16];
  long lineSize, rightMargin, tabSize, undoLevels;
  TSpinData lineSizeSpin, rightMarginSpin, tabSizeSpin, undoSpin, backupSpin, scdItemsSpin, scdDaysSpin;
  TControlMap maps[PrefMapCount][QV_PREF_MAP_SIZE];
  TDirPageMap dirMaps[4];

  // From the stored records and the frame.
  void Read(TQuiskWin* frame);
  void MakeMaps();
  // The options words as the message window keeps them.
  void BuildMessageWords();
};


class TPref2Dlg : public TSheet2Dlg {
 public:
  TPref2Dlg(TQuiskWin* frame, TPrefSheetData* data, int buttonValue, int* changedOut);
  ~TPref2Dlg() override;
  void AddPages() override;
  int Commit() override;

  int coloursChanged = 0;
  int fontChanged = 0;
  int toolsChanged = 0;
  int barsChanged = 0;

 private:
  TQuiskWin* frame;
  TPrefSheetData* data;
  int buttonValue;
  int* changedOut;
};

// The names the frame's entries choose pages by.
DWORD PrefPageChecksum(const char* name);
