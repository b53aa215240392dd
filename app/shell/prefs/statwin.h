// The main frame's status bar: one set of fields for each kind of active
// window, fed by setters that repaint only what changed.
#pragma once

#include "pxstatus.h"

class TSchedulerLink;

// The text of a port state; states without one give an empty text.
const char* GetPortStateName(int state);

class TStatWin : public TStatusWin {
 public:
  enum { SetEditing = 0, SetOutput, SetMessages, SetScheduler, SetOther, SetCount };
  enum { MacroTextSize = 256 };

  // helpWidth: pixels kept at the right for the help field; the scheduler
  // tells the state and text of the job the bar shows.
  TStatWin(TWin* parent, TFont* font, int height, int helpWidth, int insert, TSchedulerLink& scheduler);
  ~TStatWin() override;

  using TStatusWin::Prompt;
  int OwnHelpID(TPoint p) override;
  int Sized(TRect& rect, unsigned type) override;
  void Prompt(const char* text, int update) override;
  int Prompt(HINSTANCE module, int id, unsigned mode, int update) override;
  int MouseItem(int index, unsigned message, TPoint p, unsigned keys) override;
  int NeedPaintText() override;
  void PaintText(TDC& dc, int x, int y) override;

  void SetMacroText(const char* text, int erase);
  void ToggleInsertMode();
  void SetChannelLocked(int locked);
  void SetEditMode(int mode);
  void SetModified(int modified);
  void SetTransmitState(int sendMode);
  void SetChannelState(int portState);
  void SetLineInfo(int percent);
  void SetMessageInfo(const char* fileName, int active, int index);
  void SetMessageCount(int flags);
  void SetScheduledJob(const void* job);
  const char* SetFileText(const char* fileName);
  void SetDataReceived(int received);
  void SetCaretPos(int column, int line);
  void RepaintHelpItem();
  void SetWindowType(int type);
  void SetPromptSuppressed(int suppress) { promptSuppressed = suppress; }
  // While held, a change only marks what it changed: the bar paints it with
  // the frame's next paint, not at once (the start reopening channels moves
  // the focus through each window's panes).
  void HoldUpdates(int on) { updatesHeld = on ? 1 : 0; }
  int UpdatesHeld() const { return updatesHeld; }

  int CurrentSet() const { return currentSet; }
  int PortItem() const { return portItem; }
  int HelpItem() const { return helpItem; }
  TStatItem* const* SetItems(int set) const { return sets[set]; }
  int SetSize(int set) const { return setSizes[set]; }
  int WindowType() const { return windowType; }
  int CharWidth() const { return charWidth; }
  // Shared with the fields, which read them when they paint.
  int caretLine, caretColumn;
  int insert, editMode, locked, sendMode, modified, portState, percent, received;
  char messageFile[MAX_PATH];
  int messageActive, messageIndex, messageFlags;
  const void* job;
  int jobState;
  TSchedulerLink& scheduler;
  const char* logFile;
  int modeIndex, stateIndex;
  char macroText[MacroTextSize];

 private:
  TStatWin(const TStatWin&) = delete;
  TStatWin& operator=(const TStatWin&) = delete;
  void UpdateModeIndex();
  void RepaintInSet(int set, int index);
  void RepaintCaret();
  int NewShell() const;
  int Now() const { return !updatesHeld; }

  TStatItem* sets[SetCount][6];
  int setSizes[SetCount];
  TStatItem* owned[16];
  int ownedCount;
  const char* messageFilePtr;
  int currentSet;
  int windowType;
  int portItem, helpItem;
  int helpWidth;
  int charWidth;
  int promptSuppressed;
  int updatesHeld = 0;
};
