// The main frame's commands: their ids, the symbolic name of each command
// the dispatcher handles (used by the trace), and the command ranges.
#pragma once

#include <windows.h>

#include <string>

enum {
  CmGate = 227, CmFindDirect = 243, CmHelpOnText = 710, CmContextHelp = 9, CmLeaveWhatsThis = 238,
  CmChannelAssocFirst = 8192, CmChannelAssocLast = 8447, CmChannelGotoFirst = 8448, CmChannelGotoLast = 8703,
  CmReopenFirst = 8704, CmReopenLast = 8959, CmToolFirst = 464, CmToolLast = 473, CmListedWinFirst = 475,
  CmListedWinLast = 483, CmBandFirst = 624, CmBandLast = 639, CmLaunchFirst = 1352, CmLaunchLast = 1361,
  CmUserButtonFirst = 16640, CmUserButtonLast = 16703, CmAssocMore = 1370,
  CmGotoMore = 1371, CmReopenMore = 1372, CmOpenChannel = 256
};

// The commands of the frame's table, after their names in the trace (IDH_
// the help-bearing menu and button commands, IDM_ the accelerator ones as
// CmIdm..., IDA_ as CmIda...).
enum CommandId {
  CmAbout = 49, CmHelpTopics = 50, CmFileOpen = 52, CmPrint = 56, CmBarTop = 60, CmBarLeft = 61,
  CmBarBottom = 62, CmBarRight = 63, CmContMacro = 229, CmUnregClass = 232, CmTimeChanged = 242,
  CmNode1 = 247, CmNode2 = 248, CmNode3 = 249, CmComparePrt = 251, CmCloseChannel = 258,
  CmChannelProps = 260, CmChannelMode = 262, CmAssociate = 264, CmQueueDlg = 266, CmLockChannel = 268,
  CmNewBut = 270, CmOpenBut = 272, CmOpenButShift = 273, CmSaveBut = 274, CmSaveButShift = 275, CmSaveAll = 276,
  CmPrintBut = 278, CmPrintButShift = 279, CmLogBut = 280, CmLogButShift = 281, CmLogInput = 282,
  CmUndoBut = 284, CmRedoBut = 286, CmCutBut = 288, CmCopyBut = 290, CmPasteBut = 292, CmDelBut = 294,
  CmSelection = 296, CmSqrBut = 298, CmClearSelection = 300, CmSelectAll = 302, CmSelectFromCursor = 304,
  CmImportBlk = 306, CmFindBut = 310, CmFindButShift = 311, CmReplace = 312, CmFindNext = 314,
  CmNextError = 316, CmPrevError = 318, CmGotoLine = 320, CmBookmarks = 322, CmConnect = 324, CmRelease = 326,
  CmBreak = 328, CmSend = 330, CmTransmit = 332, CmTransmitShift = 333, CmSchedFile = 334, CmXModem = 336,
  CmTrafficBut = 338, CmPhoneBook = 340, CmUndress = 342, CmCapitals = 344, CmHexConvert = 346,
  CmRunMacro = 348, CmStopMacro = 350, CmCompile = 352, CmPrefDlg = 354, CmMsgOptnDlg = 356,
  CmScdOptnDlg = 358, CmCascade = 360, CmTileHorz = 362, CmTileVert = 364, CmArrange = 366, CmInput = 368,
  CmOutput = 370, CmCmdFile = 372, CmCmdFileShift = 373, CmMsgBut = 374, CmMsgButShift = 375, CmScdBut = 376,
  CmScdButShift = 377, CmCommandForm = 378, CmDocButShift = 381, CmHelpTopicsBut = 382, CmWhatsThis = 384,
  CmChannelClone = 386, CmChannelNew = 388, CmTreeBut = 390, CmTtyMode = 394, CmSetupMode = 395,
  CmBufMode = 396, CmBrowser = 400, CmLoadOptn = 401, CmSaveOptn = 402, CmHotKeyHelp = 403,
  CmOptionHelp = 404, CmQvActHelp = 406, CmQvMacHelp = 407, CmF1 = 457, CmOpenChannelKey = 458, CmIdaAutoLog = 459,
  CmIdaSabDlg = 462, CmMdiMore = 484, CmTelnetOption2 = 490, CmSendCommandId = 491, CmRequestOption = 492,
  CmOfferOption = 493, CmEndOption = 494, CmTelnetOption4 = 495, CmSessionFlag = 496, CmAlarmsOn = 497,
  CmAlarmsOff = 498, CmOutputDevice = 499, CmQueuePrtsOn = 500, CmQueuePrtsOff = 501, CmLogFileDlg = 544,
  CmButBarDlg = 672, CmScdAddTrans = 1398, CmInfoDlg = 1424, CmScdWin = 1446, CmImportSet = 1616,
  CmExportSet = 1617, CmSendFeedback = 1618, CmMoveSplitter = 1650, CmIdmStopTrm = 4131,
  CmIdmChnlLock = 4135, CmIdmImportBlk = 4166, CmIdmCacls = 4365, CmIdmCatii = 4366, CmIdmSaveAll = 4381,
  CmIdmQuit = 4382, CmIdmButBarDlg = 4384, CmIdmToolDlg = 4385, CmIdmPrefDlg = 4386, CmIdmFontDlg = 4388,
  CmIdmColorDlg = 4389, CmIdmTraffic = 4390, CmIdmMsgOptnDlg = 4391, CmIdmMarkDlg = 4392, CmIdmXModem = 4393,
  CmIdmBrowser = 4394, CmIdmPhoneBook = 4395, CmIdmPrintDlg = 4396, CmIdmLogOutpDlg = 4397, CmIdmDirDlg = 4402,
  CmIdmLogInpDlg = 4403, CmIdmScdOptnDlg = 4404, CmIdmDdeStatus = 4405, CmIdmRelease = 4416,
  CmIdmConnect = 4417, CmIdmBreak = 4418, CmIdmQueueDlg = 4419, CmIdmFindAgain = 4422, CmIdmReplace = 4423,
  CmIdmInput = 4448, CmIdmOutput = 4449, CmIdmCmdFile = 4450, CmIdmMessage = 4451, CmIdmScheduler = 4452
};

// The MDI frame base's commands that the table hands on, beside those of
// TFileWin.
enum { CmBaseRedo = 65, CmBaseTileHorizontal = 71, CmBaseTileVertical = 72, CmBaseCascade = 73, CmBaseArrange = 74 };

// One row of the frame's command table: a command, its name in the trace
// (null: none), what it does (null: the frame base does it) and, for the
// command states, whether it is enabled and checked (null: not set here).
struct TFrameCommand;
struct TCommandStates;
struct TCommandRow {
  // What a command that needs a channel gives without one.
  enum { NoChannelOne, NoChannelZero, NoChannelBase };
  int id;
  const char* name;
  void (*run)(TFrameCommand& command);
  int withoutChannel;
  int (*enabled)(const TCommandStates& states);
  int (*checked)(const TCommandStates& states);
};
// The table, and the row of a command (null when it has none).
const TCommandRow* CommandRows(int* count);
const TCommandRow* FindCommandRow(int id);

// The symbolic name of a command id; null when it has none.
const char* CommandName(int id);
// The virtual-key code (F1 to F12) of a function-key command; 0 for others.
int FunctionKeyOfCommand(int id);
// The help context of an active window type.
int WindowTypeHelpContext(int type);
// The plug-in notification of an active window type.
int WindowTypeNotification(int type);

// "#&%d %s": a name longer than 30 characters is cut at its last blank among
// the positions 21 to 30, else at position 20, and "..." ends it.
void FormatChannelMenuText(int number, const char* name, char* out, int size);
// The longest start of a text no wider than a count of average character
// widths of a font (null: the program's font, else the menu font).
std::string FitMenuWidth(const char* text, int averageChars, HFONT font = nullptr);
