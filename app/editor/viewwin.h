// The scrolling text view of every document window: caret, block, scrolling,
// key table, painting of tab-expanded lines, and loading and saving of its
// document.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dociter.h"
#include "pxwnd.h"
#include "undo.h"

class TAppFont;
class TColorTable;
class TLinePainter;
class TMdiWin;
struct TTextSpan;
struct UndressOptions;
struct CaseOptions;

// Settings that every view shares (the editor options).
struct TViewOptions {
  int lineSize;      // display limit in columns, 80..1999
  int rightMargin;   // 0 = none
  int track;         // scroll while the thumb is dragged
  int blockType;     // 0 persistent, 1 normal, 2 volatile
  int caretInTabs;   // the caret may stand inside a tab's gap
  int oldKeys;       // Tab jumps between '=' and ';', Ctrl+Left/Right to the line ends
  int indent;        // Enter keeps the line's indentation
  int horCaret;      // laying caret
  int dynCaret;      // taller laying caret off a character start
  int autoList;      // show the completion list by itself
  int commandTips;   // hover tips with the full MML command name
};
extern TViewOptions ViewOptions;
struct PreferenceRecord;
// Takes the editor options from the preferences, each bounded to its range.
void ApplyEditorOptions(const PreferenceRecord& record);
// Takes the syntax-assistance switches the views follow from the eight the
// program keeps (the third: hover tips with the full command name).
void ApplyAssistOptions(const LONG* options, int count);
// One switch for all views: blocks are column blocks.
extern int SquareBlockMode;
// Insert (1) or overwrite (0) typing, for all edit views.
extern int InsertMode;
// Text search: 0 find, 1 replace one, 2 replace all (set by the find and
// replace dialogs).
extern int ReplaceMode;
// The column of the search text's hit in one line of a searched range (tab
// expanded, upper-cased unless caseSensitive), -1 when none.
int FindInLine(const char* lineText, const char* search, int line, int startColumn, int startLine, int endColumn,
               int endLine, int backward, int caseSensitive, int wholeWords, int square);

// A saved view: scroll position, caret and block.
struct TViewState {
  int leftColumn, topLine;
  int caretColumn, caretLine;
  int anchorColumn, anchorLine;
  int endColumn, endLine;
};
static_assert(sizeof(TViewState) == 32, "TViewState layout");

// The block-active rule: the ends differ, and in square mode their columns.
int IsBlockActive(int anchorColumn, int anchorLine, int endColumn, int endLine);
// Moves and sizes a window and repaints it.
void MoveWinRepaint(TWin* window, const RECT& rect);
// The separators between words: blank, tab, line ends and "#$&'()*+,-./:;<=>!.
bool IsWordSeparator(char c);

// The hover tip of a view: a borderless pop-up with one text.
class TViewToolTip : public TWin {
 public:
  explicit TViewToolTip(const char* text);
  int Create() override;
  using TWin::Create;
  int Paint() override;
  // The window's size for the text: the text in the tip font and a margin.
  SIZE Measure();
  const char* Text() const { return text.c_str(); }

 private:
  static HFONT Font();
  std::string text;
};

class TViewWin : public TWin {
 public:
  // View flags.
  enum {
    VfEditable = 0x1, VfMultiLine = 0x2, VfUndo = 0x4, VfClickPending = 0x8, VfIndent = 0x10,
    VfCaretShown = 0x20, VfTerminal = 0x40, VfHalfPagePast = 0x80, VfBangComments = 0x100,
    VfFrozenH = 0x200, VfFrozenV = 0x400
  };
  // Scroll kinds of VScroll and HScroll.
  enum { SkLineBack, SkLineForward, SkPageBack, SkPageForward, SkThumbPos, SkThumbTrack, SkStart, SkEnd };
  // Commands of the views.
  enum {
    CmScrollFirst = 4096, CmScrollLast = 4127, CmRefreshBars = 225, CmInsertToggle = 4128, CmEscape = 4131,
    CmClearBlock = 4156, CmSelectAll = 4164, CmSelectFromCaret = 4165, CmUnregisterClass = 232
  };
  enum { ViewId = 4067, LeftMargin = 6 };

  // owner: the document window the view belongs to (may be null for a
  // view without a window); name: the window-class name, or null for a new
  // "QvView%08ld".
  TViewWin(TMdiWin* owner, const char* name = nullptr);
  ~TViewWin() override;

  int Create() override;
  using TWin::Create;
  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int MenuSelected(int item, unsigned flags, HMENU menu) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Scrolled(unsigned code, int id, int pos) override;
  int Sized(TRect& rect, unsigned type) override;
  int Timer(int id) override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;
  int Paint() override;

  // Hooks, in the order the views add them.
  virtual void PaintBegin(HDC dc);
  virtual void PaintEnd(HDC dc);
  // Colours of the line's own, one attribute word per column (the
  // painter's words, TLinePainter): 1 when the view gave them, else the
  // words stay as they are.
  virtual int GetLineAttrs(const char* text, int line, DWORD* words, int capacity) { return 0; }
  virtual void CaretOff();
  virtual void CaretOn();
  virtual int CaretMoved();
  virtual int IsCaretHidden();
  virtual void KeepCaretInView();
  virtual void ShowCommandTip(POINT screenPoint);
  virtual void SetMouseCursor();
  virtual void CaretLineChanged(int oldColumn, int oldLine, int column, int line);
  // Replaces the selected match of a search (method: 0 prompt, 1 show,
  // 2 quiet; a prompt answered "Repl. All" makes it quiet); replaced gets
  // 1 when it did, scopeEnd follows the line's new text. 0 ends the search.
  virtual int ReplaceAtMatch(int* method, int line, int* replaced, int* scopeEnd);
  virtual int GetEditLock();
  virtual void CompleteLine(const char* text, int caretAtStart);
  virtual const char* GetActionWord();
  virtual void HideSenseList();
  virtual void RecreateCaret();
  // The documentation hot spot of a line: its kind (1 to 4, 0 none) and
  // its first and last column.
  virtual int GetDocLinkAt(const char* text, int line, int* first, int* last);
  virtual int GetSearchPos(POINT* position);
  virtual int GetCaretLineNumber();
  virtual void PushMoveUndo(int oldColumn, int oldLine, int oldAnchorColumn, int oldAnchorLine, int oldEndColumn,
                            int oldEndLine, int newStep);
  virtual void GrabFindText();
  virtual int GetTitle(char* buffer, int size);
  virtual void SetBusy(int busy);
  virtual int IsCompletable();
  virtual int CanModifyBlock();
  // Copies the block's text (lines joined by CR LF) into a new[] block;
  // null without a block. length gets the text's length.
  virtual char* GetBlockText(int* length);
  virtual void ResetScroll();
  virtual void FileLoaded(const char* path);
  // Holds the view still while a dialog about its text runs (1) and lets
  // it go (0); only the output view keeps it.
  virtual void Hold(int hold);

  // The command of a key of the plain view, 0 for none (Esc: 4131 for
  // the owner).
  static int KeyCommand(int virtualKey, int ctrl, int shift);
  // Function key 1..12 in bits 0-3, 0x10 Shift, 0x20 Ctrl, 0x30 Alt; 0
  // for other keys.
  static int MakeFKeyCode(int virtualKey, int shift, int ctrl, int alt);
  // "name.ext" -> "name.bak"; ".bak" appended to a name without '.'.
  static std::string BackupName(const char* path);
  // Copies the file to its backup (replaced only when the copy is whole);
  // 1 when done.
  static int CopyToBackup(const char* path, const char* backup);
  // The message window's items of log files: a loaded file gives them its
  // line numbers. Null without a message window.
  static TMsgFileItems* fileItems;

  // Caret and block.
  void SetCaretPos(int column, int line);
  void MoveCaretTo(int column, int line) { SetCaretPos(column, line); }
  void ClearBlock(int column, int line);
  // anchor (-1, -1) keeps the anchor.
  void SetBlock(int endColumn, int endLine, int restart, int anchorColumn = -1, int anchorLine = -1);
  void ExtendBlock(int oldColumn, int oldLine, int restart);
  // The normalised block: text order for a normal block, the corners of a
  // square block (x = column, y = line).
  void GetBlockRange(POINT* first, POINT* last) const;
  int IsCaretInBlock() const;
  void SelectLine(int column, int line);
  // Selects length columns from the column on the line and shows them.
  void SelectRange(int line, int firstColumn, int length);
  void GetViewState(TViewState* record) const;
  int EditCommandBits();

  // Scrolling and geometry.
  void ScrollCaretIntoView(int mode = 0, int resetLeft = 0);
  void VScroll(int kind, int position);
  void HScroll(int kind, int position);
  void SendVScroll(int kind, int position);
  void SendHScroll(int kind, int position);
  void DoScrollCommand(int id);
  int ColumnToX(int column) const;
  int LineToY(int line) const;
  POINT PointToPosition(int x, int y) const;
  void InvalidateLines(int first, int count);
  void DrawLines(int first, int last);
  void DrawBlock();
  void DrawLineNow(int line);
  // Set by the frame while a macro sends an editor command: a line is
  // then only invalidated, so that a run of keys paints once.
  static int macroSending;
  // Paints that part of the client area into a device context.
  void PaintArea(HDC dc, const RECT& area);
  // The line of the RightMargin option over the client height.
  void DrawRightMargin(HDC dc);
  // The first run of columns that the plug-ins mark with a wavy mark: 1
  // with its first and last column, else 0.
  int FindMarkedSpan(const char* text, int* first, int* last);
  void RepaintLine(int line) { DrawLineNow(line); }
  void SetMetrics(const TAppFont* font, int relayout);
  // The program-wide line size (message 1538 to the owner); which 0 is the
  // line size, the only option so far.
  void SetDisplayOption(int lineSize);
  void SetDisplayOption(int which, int value);
  void RelayoutWindow(int lineCount = -1);
  void RelayoutNow(int lineCount = -1);
  void ComputeTabStops();
  int ComputeScrollShift(int maxTop) const;
  int GetLineCount() const;

  // Content.
  // 0 when the document refuses the line.
  int AppendLine(const char* text);
  void SetCurrentLineText(const char* text, int argument = 0);
  void ClearDocument(int keep = 0);
  void SetModified(int modified = 1);
  // Sets (set != 0) or clears the bits; the flags as they were.
  DWORD ModifyFlags(DWORD bits, int set);
  // Inserts at the caret unless the view is busy; 1 when inserted.
  int InsertTextAtCaret(const char* text);
  // 0-based line, column 0.
  void GoToLine(int line);
  // The caret to a 1-based line (clamped to the document) and a column,
  // scrolled into view; the move is undoable.
  void GoToLine(int line, int column);
  // Bookmarks (the program's table, bookmarks.h).
  void SetBookmark(int number, int column, int line);
  void DropBookmark(int number);
  // Bit n set for each of this view's bookmarks 1..9 on the line.
  int GetBookmarksAtLine(int line) const;
  // A change at (column, line): bookmarks after it move by the deltas.
  void AdjustBookmarks(int line, int lineDelta, int column, int columnDelta);
  // The bookmarks of lines first .. first + count - 1 go.
  void RemoveBookmarks(int first, int count);
  void DropViewBookmarks();
  // The program's square-block mode through the owner, so that the
  // frame's menu follows.
  void SetSquareBlocks(int on);
  // Loads a file into the document: 0, or the file error code (45 lines
  // cut, 47 too many lines, 46 not found, 53 ...).
  int LoadFile(const char* path);
  // Writes the document; the old file stays until the new one is complete.
  // With keepBackup the old file is kept as ".bak"; with renameWindow the
  // owner takes the new name. 0 or the file error code.
  int SaveFile(const char* path, int keepBackup, int renameWindow);
  // Writes the block to a file; 0 or the file error code.
  int WriteBlockToFile(const char* path);

  // Other.
  void ShowContextMenu(POINT point);
  void SetCaretVisible(int on);
  void Channel(int channel);
  // Sends the caret line or the block to the view's channel.
  void SendLines(int code, int wholeDocument);
  void BeginTransmitRange(int startLine, int paused);
  void SetMouseMode(int value);
  // Drop the oldest records beyond count (-1 keeps them); with notify the
  // owner's command is enabled or greyed.
  void UpdateUndoState(int count, int notify);
  void UpdateRedoState(int count, int notify);
  // Records a change; the view owns the record from here on, also when it
  // drops it. type 1 undoes it together with the record before, 2 forbids
  // a merge. The caret and block as they are now become its after state.
  void PushUndo(TUndo* record, int type = 0);
  // Revert the newest records (a joined group at once); 1 when one was.
  int Undo();
  int Redo();
  int CanUndo();
  int CanRedo();
  // The newest record's name, null without one.
  const char* UndoName() const;
  const char* RedoName() const;
  // After a save: each record learns whether undoing it leaves the saved
  // text (modified) or reaches it (not modified).
  void MarkUndoAfterSave();
  // Puts each line's prefix in front (add 1) or takes as many characters
  // off (add 0), from the first line on; bookmarks follow.
  void ShiftLines(int add, int first, const std::vector<std::string>& prefixes);
  int UndoCount() const { return undoList.Count(); }
  int RedoCount() const { return redoList.Count(); }
  TUndoPlace UndoPlace() const;
  // Opens the number converter on the number at the position (the word
  // selected), else on the selected characters of the line or the one at
  // the position; an applied number is written back in the other base.
  void ShowValueAtCaret(int column, int line);
  // A function key with modifiers runs the user button with that hot key.
  int RunUserButtonHotKey(int virtualKey, int shift, int ctrl, int alt);
  // A key message: Shift and Ctrl from the keyboard, Alt from the message.
  int HandleHotKey(const TMsg& msg);

  // ---- mouse (viewmouse.cpp)
  // The steps of the automatic scrolling for a drag position; whether one
  // is not zero. Timer 16 runs while one is.
  int UpdateAutoScroll(int column, int line);
  int AutoScrollColumns() const { return autoScrollH; }
  int AutoScrollLines() const { return autoScrollV; }
  // The hover timer (restarted while no tip is shown) and the tip's end
  // when the mouse leaves its point; nothing while a button is down.
  void TrackHover(unsigned buttons, int x, int y);
  // The tip at a screen point, kept inside the work area.
  void OpenToolTip(int x, int y, const char* text);
  void CloseToolTip();
  // The shown tip's text, null without one.
  const char* ToolTipText() const;
  // The status bar's hint for a documentation link kind (0 none).
  void ShowLinkHint(int kind);
  int LinkKind() const { return linkKind; }
  // The documentation for a link's text and kind.
  virtual int RequestDocument(const char* text, int kind);
  // The cursor over documentation links.
  static HCURSOR HandCursor();
  void NotifyLinesInserted(int first, int count);
  void NotifyLinesDeleted(int first, int count);
  void NotifyLinesChanged(int first, int count);
  void MoveBreakpoints(int first, int count);
  // The word under a client point: its length, the point moved to its
  // start (x column, y line); 0 when none.
  int GetWordAt(POINT* position);
  // Selects length columns from (column, line) with the caret at the end;
  // undoable. Always 1.
  int SelectWord(int column, int line, int length);
  // A document line replaced and repainted; 0 when the line does not exist.
  int SetLineText(int line, const char* text);
  // The flag words of the caret line and of the last line.
  DWORD GetCaretLineFlags();
  DWORD GetLastLineFlags();
  void SetLastLineFlags(DWORD flags);
  // The whole document goes to the syntax check again; the page's lines
  // lose their flag words at once, so no stale mark is painted meanwhile.
  void RecheckDocument();
  // Column questions about a line, with tabs expanded.
  int GetLineColumns(int line);
  int IsInsideTab(int column, int line);
  int SnapColumnRight(int column, int line);
  int SnapColumnLeft(int column, int line);

  TQvDocument* GetDocument() const { return document; }
  TMdiWin* GetOwner() const { return owner; }
  // The owner is going: the view no longer reports to it.
  void DetachOwner() { owner = nullptr; }
  int CaretColumn() const { return caretColumn; }
  int CaretLine() const { return caretLine; }
  int AnchorColumn() const { return anchorColumn; }
  int AnchorLine() const { return anchorLine; }
  int EndColumn() const { return endColumn; }
  int EndLine() const { return endLine; }
  int BlockActive() const { return blockActive; }
  int TopLine() const { return topLine; }
  int LeftColumn() const { return leftColumn; }
  int MaxTopLine() const { return maxTopLine; }
  int MaxLeftColumn() const { return maxLeftColumn; }
  int LinesPerPage() const { return linesPerPage; }
  int VisibleColumns() const;
  int ScrollShift() const { return scrollShift; }
  int CharWidth() const { return charWidth; }
  int LineHeight() const { return lineHeight; }
  DWORD Flags() const { return flags; }
  int ViewHasFocus() const { return hasFocus; }
  const char* ClassName() const { return className; }
  int EditLock() const { return editLock; }
  // The transmit range: next line (-1 none) and its corners.
  int NextTransmitLine() const { return transmitNext; }
  int TransmitFirstLine() const { return transmitStartLine; }
  int TransmitLastLine() const { return transmitEndLine; }
  // The range's next line cut to its columns (the first and last line, or
  // every line of a square range); 0 when none is left. Without peek the
  // next line moves on.
  int GetTransmitLine(std::string& out, int peek);
  // The line before the next one, cut the same way; 0 when none.
  int GetLastTransmitLine(std::string& out);
  // A line of the range by its index, cut the same way; 0 outside it.
  int GetTransmitLineAt(int line, std::string& out) const;
  // The range's last line counted from 1: its index, one more when the
  // range takes some of that line.
  int GetTransmitEnd() const;
  void SetNextTransmitLine(int line);
  // 3 running, 6 paused, 10 ended (range and mark cleared).
  void SetTransmitMark(int kind);

  // Text search: finds search in one line of the searched range and, on a
  // hit, moves the caret and block onto it; 1 on a hit. search is already
  // upper-cased when the search ignores case. method: 0 prompt, 1 show,
  // 2 quiet.
  int SearchText(const char* lineText, const char* search, int line, int startColumn, int startLine,
                 int rangeEndColumn, int rangeEndLine, int backward, int caseSensitive, int wholeWords, int method);
  // The next (forward) or previous line after the search position that
  // the plug-ins mark as faulty or that shows an error word; its match is
  // selected. 1 when one was found, else a timed prompt says none was.
  int FindNextError(int forward);
  // Undress and case conversion of the whole text or the block (the
  // records' scope); the undo history goes. 0 when there was nothing.
  int Undress(const UndressOptions& options);
  int ConvertCase(const CaseOptions& options, int mode);

  // The search of the find and replace commands over the document or the
  // block, with the options of the find dialog; 1 when something was found
  // (or a prompt ended it).
  int Search(int again);
  int SearchColumn() const { return searchColumn; }
  int SearchLine() const { return searchLine; }

  // ---- clock commands of the input window
  // The clock-setting command of the local time, sent (kind 11) on the
  // view's channel or inserted at the caret (other kinds).
  void InsertCaclsCommand(int kind);
  void InsertCatiiCommand(int kind);
  void PutClockCommand(int kind, const char* text, int length);
  // "CACLS:..." (catii 0) or "CATII:..." (catii 1) of the time.
  static std::string ClockCommand(int catii, const SYSTEMTIME& now);

 protected:
  // Redraws after a change of the block from the old one.
  void RedrawBlockChange(int oldAnchorLine, int oldEndLine);
  void AfterScroll();
  void UpdateScrollBars();
  void Layout(int width, int height);
  // The normalised block's first (0) or last (1) corner, and its shape
  // for the painter.
  POINT BlockCorner(int which) const;
  int BlockShape() const;
  void DrawDocumentLine(TLinePainter& painter, int line, int rightEdge);
  static void FillBackground(HDC dc, const TLinePainter& painter, const RECT& rect);
  int IsOwnerMinimized() const;
  void FireEditCommands();
  HWND FrameWindow() const;
  void EnableFrameCommand(int id, int on);
  int StepUndo(TUndoList& from, TUndoList& to);
  // The lines and columns of a bulk change: the block, or every line.
  int TextSpan(int selection, int* first, int* last, TTextSpan* span);
  // Lines first .. last become the lines given (fewer: the rest go).
  void ReplaceRange(int first, int last, const std::vector<std::string>& lines);
  void AfterBulkChange(int first, int selection, int anchorColumn, int endColumn, int endLine);
  void NotifyUndoStates();
  // The position a mouse point stands for: below the last line the end of
  // the last line; the column is not bounded to the line.
  POINT MouseToPosition(int x, int y) const;
  // The documentation link under a position (no block active), 0 for none;
  // text gets the link's columns.
  int LinkAt(POINT at, std::string* text);
  void EndHover();
  void DragTo(POINT at, unsigned keys);

  int caretColumn;
  int caretLine;
  char className[32];
  HWND mdiClient;
  TMdiWin* owner;
  int syntaxCheck;
  TQvDocument* document;
  int linesPerPage;
  int scrollShift;
  int maxLeftColumn;
  int maxTopLine;
  int leftColumn;
  int topLine;
  int tabStops[25];
  int scrollBars;
  int charWidth;
  int lineHeight;
  int extraHeight;
  DWORD flags;
  int hasFocus;
  int blockActive;
  int completionBlock;
  int dragActive;
  int anchorColumn, anchorLine;
  int endColumn, endLine;
  int searchColumn, searchLine;
  int autoScrollH, autoScrollV;
  RECT scrollRect;
  RECT clientRect;
  int linkKind;
  HWND toolTip;
  TViewToolTip* tipWindow = nullptr;
  POINT hoverPoint;
  // The transmission of the view: next line (-1 none), corners, square.
  int transmitNext;
  int transmitEndColumn, transmitEndLine, transmitStartColumn, transmitStartLine, transmitSquare;
  int editLock;
  int busy;
  // Set while a search runs in a square block.
  int searchSquare = 0;
  TUndoList undoList;
  TUndoList redoList;

  // Set while a keyboard scroll or caret command runs.
  static int scrollCommand;
  // Set while the view scrolls to its caret, so that the caret is not
  // pulled into the window half-way.
  static int caretScrolling;
};
