// What the frame's command dispatcher, channel menus and command states ask
// of windows and dialogs that live elsewhere (the channel window's port,
// log, session and transmission operations, the property and preference
// sheets, the bars, the file view, the macro runner). Each call is recorded
// in order under its name; until a call is bound to its window it answers
// with the result kept for that name (1 when none is kept). Tests read the
// record and set the answers.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

class TIOWin;

// What the dispatcher and the command states ask of a channel window.
enum {
  ChQLocked, ChQVt100, ChQMaySend, ChQMayConnect, ChQMayRelease, ChQMayBreak, ChQMayChangeMode, ChQMayLog,
  ChQConnected, ChQPortState, ChQXModemState, ChQQueueCount, ChQOutputLogOpen, ChQInputLogOpen, ChQTargetType,
  ChQSendMode, ChQPrinted, ChQAcceptsAddress, ChQTransmission, ChQCount
};
// What the command states ask of the active MDI child.
enum {
  CdQExists, CdQCanPrint, CdQCanSave, CdQCanFind, CdQCanReplace, CdQCanUndo, CdQCanRedo, CdQTransmitting,
  CdQMmlAtCaret, CdQSelection, CdQChannel, CdQCount
};

struct TDispatchSeams {
  std::vector<std::string> calls;
  std::map<std::string, int> results;
  // A query of a channel window.
  int (*channelQuery)(TIOWin* win, int what);
  // Sends a frame command on to a channel window; its result.
  int (*channelCommand)(TIOWin* win, int id, unsigned param);
  // A virtual-key code for the channel's VT100 screen: 1 when it took it.
  int (*vt100Key)(TIOWin* win, int virtualKey);
  // A text of a channel window: 0 its name, 1 its channel file (flag: the
  // full path), 2 its title. 0 when it has none.
  int (*channelText)(TIOWin* win, int which, int flag, char* out, int size);
  // A query of the active MDI child (0 when there is none).
  int (*childQuery)(int what);
  // Help with a context in a mode (1 topic, 8 pop-up).
  int (*help)(int context, int mode);
  // Offers a command (26) or a help request (27) to the plug-ins.
  int (*plugins)(int id, int code);
  // The MDI frame base's handling of a command (null: the base itself).
  int (*frameBase)(int id, unsigned param);
  // Off in tests: operations built here that open dialogs are only
  // recorded.
  bool live;
  void Reset();
};
extern TDispatchSeams DispatchSeams;

// Records the call and gives its kept answer (1 when none).
int DispatchCall(const std::string& call);
// The answer kept for a call name (the text up to the first blank).
int DispatchAnswer(const std::string& call);
