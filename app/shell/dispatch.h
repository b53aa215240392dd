// The main frame's command table: the symbolic name of each command id the
// dispatcher handles (used by the trace), and the command ranges.
#pragma once

#include <windows.h>

#include <string>

enum {
  CmGate = 227, CmFindDirect = 243, CmHelpOnText = 710, CmContextHelp = 9, CmLeaveWhatsThis = 238,
  CmChannelAssocFirst = 8192, CmChannelAssocLast = 8447, CmChannelGotoFirst = 8448, CmChannelGotoLast = 8703,
  CmReopenFirst = 8704, CmReopenLast = 8959, CmToolFirst = 464, CmToolLast = 473, CmListedWinFirst = 475,
  CmListedWinLast = 483, CmBandFirst = 624, CmBandLast = 639, CmLaunchFirst = 1352, CmLaunchLast = 1361,
  CmUserButtonFirst = 16640, CmUserButtonLast = 16703, CmPluginFirst = 0x3000, CmAssocMore = 1370,
  CmGotoMore = 1371, CmReopenMore = 1372, CmOpenChannel = 256
};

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
