// The output pane of a channel window: a read-only view of what the
// channel received and echoed, with the terminal caret.
#pragma once

#include "showlines.h"
#include "viewwin.h"

// What the channel window tells the output pane's context menu.
struct TPaneMenuState {
  int hasSelection = 0;   // in the channel window
  int sendMode = 0;       // 0 TTY, 1 Setup, 2 Buffered
  int lockedByUser = 0;
  int lockedByClient = 0;
  int targetType = 0;
  int sessionFlag = 0;    // "Show IAC"
  int connectedNode = 0;  // 1 active, 2 node A, 3 node B
  int nodeAddresses = 0;  // the node-address property could be read
  char nodeA[80] = "", nodeB[80] = "";
  int outputLogOpen = 0;
  int canLookUpDocument = 0;
  char sessionName[64] = "";
  // The plug-ins' items for a context menu (menu number); may be null.
  void (*insertPluginMenus)(HMENU menu, int number, void* context) = nullptr;
  void* context = nullptr;
};

class TShowWin : public TViewWin {
 public:
  enum { OutputId = 4066, TargetHexoNcli = 12, FocusInputCommand = 368, ReadCommand = 226 };

  TShowWin(TMdiWin* owner, TPaneChannel* channel, int channelNumber, int maxLines);
  ~TShowWin() override;

  int Key(TMsg& msg) override;
  // A mouse activation only activates while the program is not active.
  int Other(TMsg& msg) override;
  int GetTitle(char* buffer, int size) override;
  // The lines of the channel's VT100 screen have colours of their own.
  int GetLineAttrs(const char* text, int line, DWORD* words, int capacity) override {
    return channel ? channel->Vt100LineAttrs(text, line, words, capacity) : 0;
  }
  int IntoFocus(TWin* previous) override;
  // The channel's commands go to the frame, which acts on the active
  // channel; the rest are the view's.
  int Command(int id, unsigned notifyCode) override;
  // The commands that the output pane hands to the frame.
  static int IsFrameCommand(int id);
  // Unless held, the selection and the data-received mark go with the focus.
  int OutofFocus(TWin* next) override;
  // While focused the reading line stays on the page and the bar shows
  // where the page stands.
  void KeepCaretInView() override;
  // Each repaint is followed by a read of the channel (command 226).
  int Paint() override;
  int GetSearchPos(POINT* position) override { return GetReadingPos(position); }
  // The reading position (x column, y line): the line of the status bar
  // and where searches start. Always 1.
  int GetReadingPos(POINT* position);
  // Nothing of the pane waits to be painted: received text may follow.
  int IsPaintDone() const;

  int PutLine(const char* text, int kind, int complete, int insertBeforeLast, DWORD flags);
  // Lines put between these are laid out, scrolled into view and marked for
  // painting once, at the end, as if each had been shown on its own.
  void BeginLines() { ++batchDepth; }
  void EndLines();
  // Shows the lines put so far, for what writes the pane other than by
  // lines (the terminal and VT100 screens).
  void ShowPutLines();
  void SetMaxLines(int count);
  int MaxLines() const { return lines.MaxLines(); }
  // A partial line that turned out unwanted goes; the next line is new.
  void DropPartialLine();
  TDocument* GetReplyDocument() { return lines.ReplyDocument(); }
  void ClearReplyDocument() { lines.ClearReplyDocument(); }
  int FindDivertedPrintoutFile(char* buffer);

  void ShowTerminalCaret();
  void HideTerminalCaret();
  void SetTerminalCaret(int column, int line);
  void MoveTerminalCaret(int columns, int lineCount);
  int TerminalCaretShown() const { return caretState != 0; }
  int TerminalCaretColumn() const { return lines.CaretColumn(); }
  int TerminalCaretLine() const { return lines.CaretLine(); }
  int ScrollPercent() const;
  void SetFocusHold(int hold) { focusHold = hold; }
  int GetFocusHold() const { return focusHold; }

  // Fills the context menu of the output pane.
  void BuildContextMenu(HMENU menu, const TPaneMenuState& state);
  // The "Test IAC" popup, shared with the input pane.
  static HMENU TestIacMenu(int sessionFlag);
  // The "&Connect to" popup of Sarnex 40 targets.
  static HMENU ConnectMenu(const TPaneMenuState& state);
  // "TestIac" under the product key begins with the character 1.
  static int TestIacEnabled();

  // The key sequence a type-12 target gets for a key of the output pane,
  // or null.
  static const char* CommandLineKey(int virtualKey);

 private:
  void PlaceSystemCaret();

  TPaneChannel* channel;
  int number;
  TShowLines lines;
  int focusHold;
  int caretState;
  // A command on its way to the frame: should the frame hand it back, the
  // view takes it, so that it cannot circle between the two.
  int forwarding = 0;
  // Lines put and not yet shown: the lines to paint [first, end), and
  // whether the terminal caret waits to be shown again.
  int batchDepth = 0;
  int pendingFirst = -1, pendingEnd = 0;
  int caretHidden = 0;
};
