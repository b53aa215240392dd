// The message window: the events of transmissions and the messages of the
// program and the plug-ins, one item each, with the operations the channel
// windows and the frame call on it.
#pragma once

#include <string>
#include <vector>

#include "apprec.h"
#include "docwin.h"

// One message: its kind (1 start, 2 stop, 4 error, 8 skipped, 16
// transmission, 32 user), its channel (negative once that channel closed),
// the line of the channel's output it refers to (-1 when gone) and its text.
struct TMsgItem {
  int kind;
  int channel;
  int outputLine;
  long logPosition;
  int sourceLine;
  int solved;
  std::string sourceFile;
  std::string text;
};

class TMsgWin : public TMdiWin {
 public:
  enum { HelpContext = 4070 };
  TMsgWin(TQuiskWin* frame);
  ~TMsgWin() override;

  int CreateView() override;
  int CanSave() override { return !items.empty(); }
  int CanFind() override { return 0; }
  int PopupMenuSelected(HMENU menu) override;

  void AddItem(const TMsgItem& item);
  void Clear();
  const std::vector<TMsgItem>& Items() const { return items; }
  // The channel's output dropped count lines from its top: its items'
  // output lines move up, never below -1.
  void ShiftOutputLines(int channel, int count);
  // flag 0: the channel closed: its items keep the number negated, and the
  // current channel is cleared when it was that one.
  void DetachChannel(int channel, int flag);
  void ReloadOptions();
  void SetOptions(const MsgWinOptions& record);
  void RepaintTree();
  int CurrentChannel() const { return currentChannel; }
  void SetCurrentChannel(int channel) { currentChannel = channel; }
  const MsgWinOptions& Options() const { return options; }

  // The items of a file, as a loaded log needs them.
  long FindFirstFileItem(const char* path);
  long FindNextFileItem(const char* path);
  void SetCurrentItemLine(int line);

 private:
  void ShowItems();

  std::vector<TMsgItem> items;
  int currentChannel;
  MsgWinOptions options;
};

// The frame's message window, or null.
extern TMsgWin* MessageWindow;

// The message-window options: the defaults, then the stored record over
// them.
void LoadMsgWinOptions(MsgWinOptions& options);
