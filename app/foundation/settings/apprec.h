// Program-wide settings records of the desktop list and the system list,
// and the phone book's records in the phone book's own list.
#pragma once

#include <stddef.h>
#include <string.h>

#include <string>

#include "appguids.h"
#include "propaccess.h"

class TXmlWriter;
namespace XML4 {
class Element;
}

// The Windows default-position value: a coordinate that was never set.
const LONG QV_UNSET = (LONG)0x80000000;

#pragma pack(push, 4)

template <class R, const GUID& Key>
using TDesktopRecord = TListRecord<R, Key, &TPropPlace::Desktop>;
template <class R, const GUID& Key>
using TSystemRecord = TListRecord<R, Key, &TPropPlace::System>;

// The main frame (settings file section "Main").
struct FramePlacement : TDesktopRecord<FramePlacement, GUID_QV_FRAME_PLACEMENT> {
  LONG WinMax;
  LONG ButBarPos;
  RECT frame;
  LONG F1Help;
  LONG BakFile;
  LONG reserved32;
  LONG reserved36;
  LONG AutoBackup;  // minutes
  LONG Insert;
  LONG Dir;
  LONG Ext;
  // The number converter's left and top (GetCalcDlgPos), kept from one run
  // to the next; 0x80000001 (centred on its window) until it is moved.
  LONG position56;
  LONG position60;
  LONG LargeButtons;

  void SetDefaults();
  void Init(LONG winMax, LONG butBarPos, LONG f1Help, LONG bakFile, LONG autoBackup, LONG insert, LONG largeButtons);
  // The "Main" element of the settings XML file; reading keeps the fields
  // whose value is missing or empty.
  void WriteXml(TXmlWriter* writer) const;
  void ReadXml(XML4::Element* first);
};

// One channel window's placement, indexed by channel number.
struct ChannelPlacement : TDesktopRecord<ChannelPlacement, GUID_QV_CHANNEL_PLACEMENT> {
  LONG values0[6];
  RECT window;
  LONG values40[4];
  LONG position56;
  LONG position60;
  void SetDefaults();
};

// Settings file section "Mdi".
struct DesktopOptions : TDesktopRecord<DesktopOptions, GUID_QV_DESKTOP_OPTIONS> {
  LONG NumCFWin, Maximized, MsgWin, ScdWin, ReopenWin, SaveHist, AskQuit, ReopenChnl, FileTree;
  void SetDefaults();
  void WriteXml(TXmlWriter* writer) const;  // the "Mdi" element
  void ReadXml(XML4::Element* first);
};

struct FindOptions : TDesktopRecord<FindOptions, GUID_QV_FIND_OPTIONS> {
  enum { Prompt = 0, Show = 1, Quiet = 2 };
  LONG caseSensitive, wholeWords;
  LONG backward;   // 0 forward
  LONG selection;  // scope: 0 global, 1 the selected text
  LONG entireScope;  // origin: 0 from the cursor, 1 the entire scope
  LONG method;     // replace: Prompt, Show or Quiet
  void SetDefaults();
};

struct UndressOptions : TDesktopRecord<UndressOptions, GUID_QV_UNDRESS_OPTIONS> {
  enum { OlderSize = 44 };
  LONG emptyLines, comments, spaces, unwrap;
  char lineChars[16];  // lines starting with one of these go
  LONG charsAtFirst, selection, headings, useString, useChars, usePattern, stringAtFirst;
  char text60[256];   // the string lines to delete start with
  char text316[256];  // the pattern ('*' and '?') of lines to delete
  void SetDefaults();
  // Older releases stored only the first 44 bytes.
  unsigned Load(unsigned index = 0);
};

struct CaseOptions : TDesktopRecord<CaseOptions, GUID_QV_CASE_OPTIONS> {
  LONG commands, comments, quoted, selection;
  void SetDefaults();
};

// One entry of the tools menu, index 0 to 9.
struct ToolsMenu : TDesktopRecord<ToolsMenu, GUID_QV_TOOLS_MENU> {
  enum { Entries = 10 };
  LONG numbers[3];
  char menuText[40];
  char command[2048];
  char extraText[260];
  char prompt[255];
  char title[41];
  void SetDefaults() { memset(this, 0, sizeof *this); }
};

// Four texts; kept for other programs, not used by the main program.
struct FourTextRecord : TDesktopRecord<FourTextRecord, GUID_QV_FOUR_TEXTS> {
  char text0[64];
  char text64[256];
  char text320[255];
  char text575[64];
  void SetDefaults() { memset(this, 0, sizeof *this); }
};

// Eight on/off options of the frame's bars.
struct FrameBarOptions : TDesktopRecord<FrameBarOptions, GUID_QV_FRAME_BARS> {
  LONG options[8];
  void SetDefaults();
  // The defaults are set only when nothing was read.
  unsigned Load(unsigned index = 0);
};

// A button of the user's tool bar, index n; its image is kept apart.
struct UserButton {
  LONG HotKey;
  char oldCommand[64];  // where older releases kept the command
  LONG number;
  BITMAP BitMap;
  char name[32];
  char Command[256];

  UserButton() { memset(this, 0, sizeof *this); }
  UserButton(LONG hotKey, const char* command, LONG number, const BITMAP& bitmap);
};

// Settings file section "Printer" (system list).
struct PrintOptions : TSystemRecord<PrintOptions, GUID_QV_PRINT_OPTIONS> {
  LONG Default, Direct, FormFeed, value12, LeftMargin, TopMargin, FontSize, LineDist;
  char Spooler[32];
  void SetDefaults();
  // The option children of the "Printer" element.
  void WriteXml(TXmlWriter* writer) const;
  void ReadXml(XML4::Element* first);
};

// The editor's preferences.
struct PreferenceRecord {
  LONG iLineSize, iRightMargin, iTabSize, bTrack, uBlockType, iUndoLevels, bHorCaret, bDynCaret, bCaretInTabs;
  LONG bIndent, bOldKeys, bSwitchChannel, bAutoSwitch, bMoveCursor, bBeepMsg, uAutoLogMethod, bCircular;
  LONG bFlatToolBar, bAutoFill, bAutoConnect, bShareMinimize, bShareHideData, bShareLockChnl;
};

// The scheduler's options.
struct SchedulerOptions {
  RECT window;
  LONG windowState;  // -1: no placement stored
  LONG columnWidths[10];
  LONG sortColumn;
  LONG AskTime, AskMissed, Show, History, Missed, Time;
  LONG historyItems, historyDays;
};

// The message window's options (defaults belong to the message window).
struct MsgWinOptions {
  LONG shownKinds;  // 1 start, 2 stop, 4 errors, 8 skipped lines
  LONG attributes;  // 1 channel, 2 type, 4 line, 8 cause, 16 time, 32 date
  RECT window;
  LONG windowState;  // -1: no placement stored
  LONG viewTarget;   // 1 output window, 2 log file, 3 source
  LONG saveAsText;
  char lastFile[260];
  LONG openAtStart;  // 0 never, 1 when open at the last end, 2 always
  LONG warnClearing;
  LONG warnClosing;
  LONG restoreMessages;
  LONG mergeErrors;
};

#pragma pack(pop)

static_assert(sizeof(FramePlacement) == 68, "frame placement is 68 bytes");
static_assert(offsetof(FramePlacement, frame) == 8, "frame rectangle at 8");
static_assert(offsetof(FramePlacement, AutoBackup) == 40, "AutoBackup at 40");
static_assert(offsetof(FramePlacement, position56) == 56, "positions at 56");
static_assert(offsetof(FramePlacement, LargeButtons) == 64, "LargeButtons at 64");
static_assert(sizeof(ChannelPlacement) == 64, "channel placement is 64 bytes");
static_assert(offsetof(ChannelPlacement, window) == 24, "channel rectangle at 24");
static_assert(offsetof(ChannelPlacement, position56) == 56, "channel positions at 56");
static_assert(sizeof(DesktopOptions) == 36, "desktop options are 36 bytes");
static_assert(offsetof(DesktopOptions, FileTree) == 32, "FileTree at 32");
static_assert(sizeof(FindOptions) == 24, "find options are 24 bytes");
static_assert(sizeof(UndressOptions) == 572, "undress options are 572 bytes");
static_assert(offsetof(UndressOptions, charsAtFirst) == 32, "undress flags at 32");
static_assert(offsetof(UndressOptions, text60) == 60, "first undress text at 60");
static_assert(sizeof(CaseOptions) == 16, "case options are 16 bytes");
static_assert(offsetof(UndressOptions, text316) == 316, "second undress text at 316");
static_assert(sizeof(CaseOptions) == 16, "case options are 16 bytes");
static_assert(sizeof(ToolsMenu) == 2656, "tools menu entry is 2656 bytes");
static_assert(offsetof(ToolsMenu, command) == 52, "tool command at 52");
static_assert(offsetof(ToolsMenu, extraText) == 2100, "tool text at 2100");
static_assert(offsetof(ToolsMenu, prompt) == 2360, "tool prompt at 2360");
static_assert(offsetof(ToolsMenu, title) == 2615, "tool title at 2615");
static_assert(sizeof(FourTextRecord) == 639, "four-text record is 639 bytes");
static_assert(offsetof(FourTextRecord, text575) == 575, "fourth text at 575");
static_assert(sizeof(FrameBarOptions) == 32, "bar options are 32 bytes");
static_assert(sizeof(UserButton) == 384, "user button is 384 bytes");
static_assert(offsetof(UserButton, number) == 68, "button number at 68");
static_assert(offsetof(UserButton, BitMap) == 72, "button bitmap at 72");
static_assert(offsetof(UserButton, name) == 96, "button name at 96");
static_assert(offsetof(UserButton, Command) == 128, "button command at 128");
static_assert(sizeof(PrintOptions) == 64, "print options are 64 bytes");
static_assert(offsetof(PrintOptions, Spooler) == 32, "spooler at 32");
static_assert(sizeof(PreferenceRecord) == 92, "preferences are 92 bytes");
static_assert(offsetof(PreferenceRecord, bCircular) == 64, "bCircular at 64");
static_assert(offsetof(PreferenceRecord, bAutoConnect) == 76, "bAutoConnect at 76");
static_assert(sizeof(SchedulerOptions) == 96, "scheduler options are 96 bytes");
static_assert(offsetof(SchedulerOptions, windowState) == 16, "window state at 16");
static_assert(offsetof(SchedulerOptions, AskTime) == 64, "AskTime at 64");
static_assert(offsetof(SchedulerOptions, historyDays) == 92, "history days at 92");
static_assert(sizeof(MsgWinOptions) == 316, "message-window options are 316 bytes");
static_assert(offsetof(MsgWinOptions, windowState) == 24, "message window state at 24");
static_assert(offsetof(MsgWinOptions, viewTarget) == 28, "message view target at 28");
static_assert(offsetof(MsgWinOptions, lastFile) == 36, "last message file at 36");
static_assert(offsetof(MsgWinOptions, openAtStart) == 296, "message start-up at 296");
static_assert(offsetof(MsgWinOptions, mergeErrors) == 312, "merge errors at 312");

// Records that their own subsystems keep in the desktop list.
// Fills the defaults of the eight option fields and reads the whole record;
// without a stored record the placement is marked as not stored.
unsigned LoadSchedulerOptions(SchedulerOptions& record);
int SaveSchedulerOptions(const SchedulerOptions& record);
// 1 when Windows' major version is above 3.
int IsNewShell();

// Channel placements: index is the channel number.
// Custom colours of the colour dialog: 16 COLORREF values.
unsigned GetCustomColors(COLORREF* colours);
int SetCustomColors(const COLORREF* colours);

unsigned LoadUserButton(UserButton& button, unsigned index);
int SaveUserButton(const UserButton& button, unsigned index);
int DeleteUserButton(unsigned index);
void UserButtonSetCommand(UserButton& button, const char* command);
unsigned BitmapImageSize(const BITMAP& bitmap);
unsigned DibSize(const BITMAP& bitmap);
int IsPlainDib(const BITMAPINFOHEADER* header);
unsigned LoadButtonBitmap(unsigned index, void* buffer, unsigned size);
int SaveButtonBitmap(unsigned index, const void* data, unsigned size);

// Last log files of a channel number (260 bytes).
unsigned GetLastOutputLog(unsigned channel, char* path);
unsigned GetLastInputLog(unsigned channel, char* path);
int SetLastOutputLog(unsigned channel, const char* path);
int SetLastInputLog(unsigned channel, const char* path);

// System list.
int GetPrinterName(char* buffer, unsigned size);
int SetPrinterName(const char* name);
unsigned GetPrinterDeviceName(char* buffer, unsigned size);
int SetPrinterDeviceName(const char* name);
unsigned GetPrinterSetup(void* buffer, unsigned size);
int SetPrinterSetup(const void* data, unsigned size);
enum { QV_DIR_SETTING_SIZE = 256 };
// out holds MAX_PATH bytes: the expansion may grow the text.
unsigned GetDirSetting(char* out, unsigned kind);
int SetDirSetting(const char* text, unsigned kind);
// The whole stored list; out must hold it (ask with a null out).
unsigned GetFileFilter(void* out, unsigned kind);
int SetFileFilter(const void* data, unsigned kind, unsigned size);
int QueryChannelDirectory(char* out, unsigned size);

// The phone book's records in its property list: the area code (index 0)
// and the four lists by index. A record's size is asked before it is read,
// and a read never takes more than the caller's buffer.
enum { PhoneNumbers, PhoneMacrosA, PhoneMacrosB, PhoneCommands, PhoneListCount };
unsigned PhoneRecordSize(TPropList* list, int which, unsigned index);
unsigned GetPhoneRecord(TPropList* list, int which, unsigned index, void* out, unsigned size);
int SetPhoneRecord(TPropList* list, int which, unsigned index, const void* data, unsigned size);
// The area code when its record is 1 to 20 bytes, else empty.
std::string GetPhoneAreaCode(TPropList* list);
int SavePhoneAreaCode(TPropList* list, const char* text);
