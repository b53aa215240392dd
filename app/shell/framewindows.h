// What the frame's commands ask of and do to the windows it holds (a
// channel window, the active MDI child, the status bar), and what they
// open (dialogs, message boxes, the help viewer, tools, windows and
// channels). The frame holds its own of each; a test puts a recording fake
// in its place.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

class TIOWin;
class TCFWin;
class TQuiskWin;
struct CmdWinRecord;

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

class TFrameWindows {
 public:
  enum { SessionCommandId, SessionRequest, SessionOffer, SessionEnd, SessionOutputDevice };

  virtual ~TFrameWindows() = default;
  // A query of a channel window (0 for none).
  virtual int ChannelQuery(TIOWin* win, int what) = 0;
  // Sends a frame command on to a channel window; its result.
  virtual int ChannelCommand(TIOWin* win, int id, unsigned param) = 0;
  // A text of a channel window: 0 its name as its caption shows it, 1 its
  // channel file (flag: the full path), 2 its name property. 0 when it has
  // none.
  virtual int ChannelText(TIOWin* win, int which, int flag, char* out, int size) = 0;
  // A query of the active MDI child (0 when there is none).
  virtual int ChildQuery(int what) = 0;
  virtual void ActivateChannel(TIOWin* win) = 0;
  // The channel's port to node 1 to 3.
  virtual int SwitchNode(TIOWin* win, int node) = 0;
  // A send mode; -1 the next one.
  virtual int SetSendMode(TIOWin* win, int mode) = 0;
  virtual int SendTelnetBytes(TIOWin* win, const std::string& bytes) = 0;
  virtual int SessionOption(TIOWin* win, int which) = 0;
  virtual int ToggleSessionFlag(TIOWin* win) = 0;
  // Closes the channel, asking first when it is connected.
  virtual int CloseChannel(TIOWin* win) = 0;
  virtual int ConnectToAddress(TIOWin* win, const char* address) = 0;
  // The system clock was set.
  virtual void TimeChanged(TIOWin* win) = 0;
  virtual void ApplyTraffic(TIOWin* win) = 0;
  // The stop key while a transmission runs: its control dialog stops it.
  virtual int StopTransmission(TIOWin* win) = 0;
  // A text in the status bar for a while.
  virtual void TimedPrompt(const char* text) = 0;
};

class TFrameDialogs {
 public:
  virtual ~TFrameDialogs() = default;
  // Help with a context in a mode (1 topic, 8 pop-up).
  virtual int Help(int context, int mode) = 0;
  virtual int About() = 0;
  virtual int ShowInfo(int page) = 0;
  virtual int SendFeedback() = 0;
  // The preferences sheet on its last page, or on a page by name.
  virtual int RunPreferences(int buttonValue) = 0;
  virtual int ShowDirectoryPrefs(int index) = 0;
  virtual int ShowFontPrefs() = 0;
  virtual int ShowColorPrefs() = 0;
  virtual int ShowMenuPrefs() = 0;
  virtual int ShowSchedulerPrefs() = 0;
  virtual int ShowMessagesPrefs() = 0;
  virtual int ShowButtonsPrefs(int userButton) = 0;
  virtual int RunToolEntry(int index) = 0;
  virtual int RunLaunchTool(int index) = 0;
  virtual int MoreWindows() = 0;
  virtual int TrafficSetup() = 0;
  virtual int TransmitFile() = 0;
  virtual int QueueDlg(TIOWin* win) = 0;
  virtual int XModem(TIOWin* win) = 0;
  virtual int ChannelProperties(TIOWin* win, int page) = 0;
  // The channel list; the chosen channel, 0 when none.
  virtual int MoreChannels(int closed, int help, const char* title) = 0;
  virtual int SelectChannel(unsigned number, unsigned openFlags) = 0;
  virtual int NewChannel() = 0;
  virtual int OpenChannelCopy(unsigned number) = 0;
  // Locks or unlocks the active channel.
  virtual int LockChannel() = 0;
  virtual int UnlockChannel() = 0;
  // Opens the channel of a reference under its number; 0 when it failed.
  virtual int ReopenChannel(unsigned number, const char* reference, const char* address, unsigned flags) = 0;
  virtual int OpenChannelFromParams(const char* text) = 0;
  virtual int CanShareChannel() = 0;
  // A new command-file window; 0 when it could not be made. made gets the
  // window when there is one.
  virtual int NewCmdWindow(const char* title, const char* file, int named, const CmdWinRecord* record,
                           int channel, TCFWin** made) = 0;
  // Offers to reload the command files changed on disk.
  virtual int CheckChangedFiles() = 0;
  virtual int OpenMessageWindow() = 0;
  virtual int ShowFileView() = 0;
  // An error box while the frame is visible.
  virtual void ErrorBox(int help, const char* title, const char* text) = 0;
  virtual void NoChannelBox() = 0;
};

// The frame's own: its windows and dialogs.
std::unique_ptr<TFrameWindows> MakeFrameWindows(TQuiskWin& frame);
std::unique_ptr<TFrameDialogs> MakeFrameDialogs(TQuiskWin& frame);
