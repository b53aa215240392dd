// The editable text view: the keyboard with insert and overwrite typing,
// line splitting and joining, deletion of characters, words and lines, and
// the edit lock of a running transmission.
#pragma once

#include <string>
#include <vector>

#include "viewwin.h"

class TSenseList;
struct TSquareBlock;

// The saved view a new command-file view starts from; all 0 for a new
// window.
extern TViewState InitialViewState;

// Paste data of a column block, or of plain text with the single-line flag.
struct TPasteRecord {
  const char* text;
  int length;
  int square;      // the text is a column block
  int singleLine;  // only the first line counts
};

class TEditWin : public TViewWin {
 public:
  // Editing commands.
  enum {
    CmDelete = 4144, CmBackSpace = 4145, CmNewLine = 4146, CmTypeChar = 4147, CmTab = 4148, CmDeleteLine = 4149,
    CmOpenLineBelow = 4150, CmDeleteWord = 4151, CmInsertTime = 4172, CmInsertDate = 4173,
    CmPrevEqual = 4112, CmNextEqual = 4113, CmCompleteWord = 296
  };
  enum { TimerCompletion = 20, MsgLineChecked = 1543 };

  TEditWin(TMdiWin* owner, const char* name = nullptr);
  // The command of a key of the edit view with the completion list closed,
  // 0 for none (then the character path or the hot keys).
  static int KeyCommand(int virtualKey, int ctrl, int shift);
  ~TEditWin() override;

  int Create() override;
  using TWin::Create;
  int Key(TMsg& msg) override;
  int IntoFocus(TWin* previous) override;
  int OutofFocus(TWin* next) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Timer(int id) override;
  int Other(TMsg& msg) override;
  int Command(int id, unsigned notifyCode) override;

  void CaretOff() override;
  void CaretOn() override;
  int CaretMoved() override;
  int IsCaretHidden() override;
  void KeepCaretInView() override;
  void SetMouseCursor() override;
  void CaretLineChanged(int oldColumn, int oldLine, int column, int line) override;
  int GetEditLock() override;
  void PushMoveUndo(int oldColumn, int oldLine, int oldAnchorColumn, int oldAnchorLine, int oldEndColumn,
                    int oldEndLine, int type) override;
  void CompleteLine(const char* text, int caretAtStart) override;
  const char* GetActionWord() override;
  void HideSenseList() override;
  void RecreateCaret() override;
  int GetSearchPos(POINT* position) override;
  int ReplaceAtMatch(int* method, int line, int* replaced, int* scopeEnd) override;
  void GrabFindText() override;
  int IsCompletable() override;
  int CanModifyBlock() override;
  char* GetBlockText(int* length) override;
  void ResetScroll() override;

  // Called after every edit of a line: hands it to the syntax check.
  virtual void LineChanged(int column, int line, const char* text);
  // Inserts a text (lines split at CR LF) at the caret; 1 when inserted.
  virtual int InsertText(const char* text);
  // Inserts paste data; 1 when inserted.
  virtual int PasteText(const TPasteRecord* record);
  // Rows of a column block into the lines from the caret on, at the caret
  // column; rows past the end become new lines. Undo "Paste".
  int PasteSquare(const TSquareBlock& block, int recordUndo, int type);
  // A text of lines (ended by a NUL or Ctrl+Z) at the caret, an undo
  // step of that name; type as for PushUndo. Lines are cut to 1999
  // characters, with a message.
  int InsertStream(const char* text, const char* name, int recordUndo, int type);
  // A file's text at the caret: 0, or 46 not opened, 50 read error, 53 a
  // NUL byte (not text).
  int ImportFile(const char* path);
  // Before typing: deletes a volatile (or completion) block that may be
  // modified, undoable. 0 when the block is too big for undo (a message
  // says so), 2 when it deleted one, else 1.
  int DeleteBlockForTyping();
  // The size of the block's text or square record with its NUL; 0xFFFF
  // when too big.
  unsigned BlockTextSize();
  virtual int DeleteLine();
  // Copies a line into a buffer of 2001 bytes; 0 when it does not exist.
  virtual int GetLineText(int line, char* buffer);

  // The commands behind the keys; 1 when handled.
  int CaretCommand(int id, int shift);
  int TypeChar(int character);
  int DeleteChar(int backspace, int recordUndo);
  int NewLine(int recordUndo);
  int OpenLineBelow();
  int DeleteWord();
  int InsertString(const char* text);
  int InsertTime();
  int InsertDate();
  // Deletes the block; with clearLine also an emptied line. 1 when done.
  int MoveBlock(int clearLine, const char* name = "Delete");
  // Copies (move 0) or moves the block to the caret; 1 when done.
  int CopyBlockToCaret(int move);
  void PlaceCaret(int create);
  // The caret's 1-based column and line in the status bar (0, 0 while it
  // is hidden), when the view has the focus.
  void ShowCaretPosition();
  void RequestCompletion();

  // The completion list. The caret line (it must be the caret's) is
  // completable when the owner's channel has a command catalogue and the
  // caret stands at the end of the line's command code (or one blank past
  // it); code gets the code. needText: an empty line is not completable.
  int IsCompletableLine(int line, std::string* code, int needText);
  // Shows the list for the line when it is completable, else closes it.
  void UpdateCompletion(int line);
  void ShowSenseList(int channel, const char* typed);
  // Where the list goes on the screen: below the caret line, or above it
  // when the work area ends too soon below or a tool tip is open.
  POINT PlaceSenseList();
  void CloseSenseList();
  // Completes the caret line's command with an entry of the list; the list
  // closes.
  void CompleteWith(const char* text);
  // The list's window is going.
  void SenseListGone(TSenseList* list);
  TSenseList* SenseList() const { return senseList; }
  // The line handed to the syntax check (-1 none) and the one waiting for
  // the list (-1 none).
  int CheckedLine() const { return checkedLine; }
  int WaitingLine() const { return waitingLine; }

  // 0 free, 1 a transmission paused (single-line changes), 2 no changes.
  int GetEditMode() const;
  // The selection of the caret line (the caret without one) becomes the
  // value in the base the format does not name: hexadecimal for
  // QV_CALC_DECIMAL, decimal for QV_CALC_HEX; one undo step "Convert".
  void ReplaceNumber(DWORD value, int format);

  const char* LastTransmitted() const { return lastSent; }
  void SetLastTransmitted(const char* text);

 protected:
  // Deletes the block; the undo step has the name and type. moveCaret 0
  // leaves the caret where it is.
  int DeleteBlockText(int recordUndo = 1, const char* name = "Delete", int type = 0, int moveCaret = 1);
  int InsertLines(const std::string& text, const char* name, int recordUndo, int type);
  void ReportInsertLimits(int truncated, int lineLimit);
  int ReplaceLine(int line, const char* text);
  void ReplaceWithUndo(const std::string& old, const std::string& line, int column);
  // Joins the next line at the caret; trim drops its leading blanks.
  int JoinNext(int trim, const char* name, const TUndoPlace& place, int type);
  // Undo records of the edits: a changed line, and a range whose start
  // line is read as the edit left it. Nothing with undo recording off.
  void RecordLine(const char* name, const TUndoPlace& before, int line, const std::string& old,
                  const std::string& now, int type);
  void RecordRange(TUndoRange* record, const TUndoPlace& before, int type);
  // The lines from first on as they were, and the line count then.
  void RecordSquare(const char* name, const TUndoPlace& before, int left, int first, std::vector<std::string> lines,
                    int lineCount, int type);
  // Shifts the block's lines one tab right (1) or left (-1).
  void ShiftBlock(int direction);

  char lastSent[2000];
  int caretX, caretY;
  int checkedLine;
  int waitingLine;
  TSenseList* senseList;
  int caretCreated;
};
