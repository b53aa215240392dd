// Where the editor meets parts of the program that are built elsewhere: the
// channels (sending and transmitting), the background syntax check,
// user buttons, command forms, documentation and the frame's command
// states. Their owners set the hooks; an unset hook does nothing.
#pragma once

#include <windows.h>

class TIOWin;
class TMdiWin;
class TViewWin;

// What the editor asks of the channels. The channel side implements it and
// hands it to the editor once (TEditHooks::SetChannels); until then no
// channel is open.
class TEditChannels {
 public:
  // Sends one command line through the channel; 1 when taken.
  virtual int SendCommand(int channel, const char* text, int code) = 0;
  // Starts the transmission of the view's transmit range.
  virtual int TransmitView(int channel, TViewWin* view, int code) = 0;
  // The channel window of a number, null when closed.
  virtual TIOWin* ChannelWindow(int channel) = 0;
  // The same window as a document window.
  virtual TMdiWin* ChannelMdiWindow(int channel) = 0;
  // The kind of a line by the channel's target: 5 header, 6 alarm, 7
  // alarm ceasing, else 1.
  virtual int ClassifyLine(int channel, const char* text) = 0;
  // Whether the channel holds a usable command catalogue; none until the
  // grammar models are loaded.
  virtual int HasCommandList(int /*channel*/) { return 0; }
  // Adds every command code of the channel's catalogue to a list box; 1
  // when at least one was added.
  virtual int FillCommandList(int /*channel*/, HWND /*listBox*/) { return 0; }
  // The length of the error word that a printout line shows (the
  // channel's error words; the program's result words for channel 0); 0
  // when the line reports no error.
  virtual int MatchErrorWord(int /*channel*/, const char* /*line*/) { return 0; }
  // The full name of the command of a tab-expanded line from the channel's
  // catalogue, and the columns of its code (first, last excluded); 0 when
  // the catalogue has none.
  virtual int FindCommandTitle(int /*channel*/, const char* /*line*/, char* /*out*/, int /*size*/, int* /*first*/,
                               int* /*last*/) {
    return 0;
  }

 protected:
  ~TEditChannels() = default;
};

struct TEditHooks {
  enum Kind {
    SyntaxFront,       // the view gained the focus: its document first
    SyntaxReset,       // the document is reset
    LinesInserted,     // (first, count)
    LinesDeleted,      // (first, count)
    LinesChanged,      // (first, count)
    LineEdited,        // (line): an edited line for the check
    UserButtonHotKey,  // (hot-key code): 1 when a button ran
    CommandForm,       // (line)
    Documentation,     // (block active)
    EnableCommand,     // (command id, on)
    WindowType,        // (type): the frame's active window type
    LookUpReady,       // (channel): documentation ready
    Breakpoint,        // (channel, line): toggle a line-breakpoint
    HasCmdFileWindow,  // 1 when the frame has a command-file window
    ModifiedItem,      // (modified): the status bar's item
    FileSavedNotice,   // every channel window learns of the saved file
    FillChannelMenu,   // (menu handle): the open channels, ids 8191 + n
    HasBreakpoint,     // (channel, line): 1 for a line-breakpoint of the window's file there
    CaretItem,         // (column, line), 1-based; 0, 0 when the caret is hidden
    EditModeItem,      // (edit lock): the status bar's edit-mode item
    LineItem,          // (value): the status bar's line item, -1 to reset it
    SyntaxRecheck,     // (has a channel, line count): the whole document checked again
    BreakpointLines,   // (first, count): lines inserted (count > 0) or removed (< 0)
    SquareBlocks,      // (on): the program's square-block mode; 1 when the frame set it
    UndoNames,         // the frame's Undo and Redo menu texts follow the view's records
    CompileMacro,      // the view's text compiled as macros: 1 on success
    Count
  };
  enum { CmCompleteWord = 296 };
  typedef int (*Hook)(TViewWin* view, int a, int b);
  static Hook hooks[Count];
  static int Call(Kind kind, TViewWin* view, int a, int b) { return hooks[kind] ? hooks[kind](view, a, b) : 0; }
  // The plug-ins' marks on a line being painted (tab-expanded text, one
  // attribute word per column, the document window, flags 1 editable and
  // 2 '!' comments): 1 when one of them marked it. Set by the plug-in host.
  typedef int (*LineMarksHook)(const char* text, DWORD* words, void* window, unsigned flags);
  static LineMarksHook lineMarks;
  // The documentation hot spot of a view's tab-expanded line: its kind (1
  // to 4, 0 none) and first and last column; and the look-up of a hot
  // spot's text. Set by the documentation link.
  typedef int (*DocLinkHook)(TViewWin* view, const char* text, int line, int* first, int* last);
  static DocLinkHook docLinkAt;
  typedef int (*DocOpenHook)(TViewWin* view, const char* text, int kind);
  static DocOpenHook docOpen;
  // The frame's status bar: a prompt that stays (timed 0; null text
  // clears it) or a timed one. Set by the frame.
  typedef void (*PromptHook)(const char* text, int timed);
  static PromptHook prompt;
  static void Prompt(const char* text, int timed) {
    if (prompt) prompt(text, timed);
  }
  // The status bar's "Logged: " field of the message window's current
  // item: its output log (empty: none), whether its line can be located
  // there and whether it is still in the output window. Set by the frame.
  typedef void (*MessageInfoHook)(const char* logFile, int located, int inOutput);
  static MessageInfoHook messageInfo;
  static void MessageInfo(const char* logFile, int located, int inOutput) {
    if (messageInfo) messageInfo(logFile, located, inOutput);
  }

  // The channels as the editor reaches them; null: none.
  static void SetChannels(TEditChannels* owner) { channels = owner; }
  static TEditChannels* Channels() { return channels; }
  static int SendCommand(int channel, const char* text, int code) {
    return channels ? channels->SendCommand(channel, text, code) : 0;
  }
  static int TransmitView(int channel, TViewWin* view, int code) {
    return channels ? channels->TransmitView(channel, view, code) : 0;
  }
  static TMdiWin* ChannelMdiWindow(int channel) {
    return channel && channels ? channels->ChannelMdiWindow(channel) : nullptr;
  }
  static TIOWin* ChannelWindow(int channel) { return channels ? channels->ChannelWindow(channel) : nullptr; }
  static int ClassifyLine(int channel, const char* text) { return channels ? channels->ClassifyLine(channel, text) : 1; }
  static int HasCommandList(int channel) { return channel && channels ? channels->HasCommandList(channel) : 0; }
  static int MatchErrorWord(int channel, const char* line) {
    return channels && line ? channels->MatchErrorWord(channel, line) : 0;
  }
  static int FindCommandTitle(int channel, const char* line, char* out, int size, int* first, int* last) {
    return channel && channels && line ? channels->FindCommandTitle(channel, line, out, size, first, last) : 0;
  }
  static int FillCommandList(int channel, HWND listBox) {
    return channel && channels && listBox ? channels->FillCommandList(channel, listBox) : 0;
  }
  // The preference "keep the old file as .BAK when saving a command file".
  static int keepBackups;

  static void Reset();

 private:
  static TEditChannels* channels;
};
