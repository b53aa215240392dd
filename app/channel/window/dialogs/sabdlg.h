// The transmission control dialog of a channel: what is being sent, the
// line, a status text and a progress bar, with Pause/Resume and Stop; the
// dialogs of several channels dock under one another. Also the resume
// question and the question of a script variable.
#pragma once

#include <windows.h>

#include <string>

#include "pxdlg.h"
#include "transmitdlgowner.h"

// Controls of "SABDLG" and "SABDLG2".
enum {
  IDC_SAB_PAUSE = 748,
  IDC_SAB_STOP = 749,
  IDC_SAB_LABEL = 752,
  IDC_SAB_FILE = 753,
  IDC_SAB_LINE = 754,
  IDC_SAB_STATUS = 755,
  IDC_SAB_BAR = 756,
  IDC_SAB_SYNC = 757
};
// Controls of "RESUMEDLG" and "ASKVARDLG".
enum {
  IDC_RESUME_PREVIOUS = 759,
  IDC_RESUME_NEXT = 760,
  IDC_RESUME_LINE = 761,
  IDC_RESUME_END = 762,
  IDC_RESUME_NUMBER = 763,
  IDC_RESUME_SPIN = 764,
  IDC_ASKVAR_PROMPT = 1442,
  IDC_ASKVAR_ANSWER = 1443
};
// Commands of the dialog and its context menu.
enum {
  CM_SAB_CONNECT = 324,
  CM_SAB_RELEASE = 326,
  CM_SAB_BREAK = 328,
  CM_SAB_INPUT = 368,
  CM_SAB_OUTPUT = 370,
  CM_SAB_ONTOP = 415,
  CM_SAB_SMALL = 416,
  CM_SAB_MENU_PAUSE = 417,
  CM_SAB_MENU_RESUME = 418,
  CM_SAB_MENU_STOP = 419,
  CM_SAB_CONTEXT = 432
};
enum { QV_SAB_HELP = 3961, QV_RESUME_HELP = 3965, QV_RESUME_ERROR_HELP = 3913, QV_ASKVAR_HELP = 4025 };

// The program-wide choices for new dialogs: bit 1 always on top, bit 2
// synchronize, bit 4 small dialog; the mask tells which the user has made.
struct TTransmitDefaults {
  unsigned mask = 0;
  unsigned values = 0;
};
extern TTransmitDefaults TransmitDefaults;
void UpdateTransmitDefaults(unsigned bit, int on);

// The progress bar: its value (never below 0) and maximum; the dialog
// paints it.
struct TSABBar {
  long value = 0;
  long maximum = 0;
  void SetValue(long v) { value = v < 0 ? 0 : v; }
  // The filled part of a bar this wide.
  int Filled(int width) const;
  int Full() const { return maximum > 0 && value >= maximum; }
};

class TSABDlg : public TModelessDlg {
 public:
  enum { Transmitting = 3, Paused = 6, Ready = 9, TakenOver = 22 };
  enum { DockMargin = 20 };

  // frame is the parent whose visibility the dialog follows; owner may be
  // null for a dialog that only shows; small picks "SABDLG2".
  TSABDlg(TWin* frame, TTransmitDlgOwner* owner, int number, int small, int x, int y);
  ~TSABDlg() override;

  // The transmission's events (see the channel's transmission engine).
  using TModelessDlg::Notify;
  void Notify(int event, int value, const char* text);
  void SetProgress(long maximum, long value, int line);
  void SetFileLabel(int kind, const char* name);
  // The state as the channel resumes on its own.
  void MarkTransmitting();
  // Ends the dialog (and frees it); replacing: no code 0 is reported.
  void CloseDlg(int replacing);
  // The channel window goes: nothing more is reported to it.
  void Detach() { owner = nullptr; }

  int State() const { return state; }
  // The state as the transmission reads it: 0 none, 1 running, 2 paused
  // or taken over, 3 ended.
  int DriverState() const {
    switch (state) {
      case Transmitting: return 1;
      case Paused:
      case TakenOver: return 2;
      case Ready: return 3;
      default: return 0;
    }
  }
  int Line() const { return lineNumber; }
  const char* FileText() const { return fileText.c_str(); }
  const char* StatusText() const { return statusText.c_str(); }
  int LabelKind() const { return labelKind; }
  const TSABBar& Bar() const { return bar; }
  int IsSmall() const { return small; }
  int ChannelNumber() const { return number; }
  TSABDlg* DockedTo() const { return dockedTo; }
  TSABDlg* DockedBelow() const { return dockedBelow; }
  int IsDragging() const { return dragging; }
  COLORREF BarColour() const;
  // Takes over what another dialog showed (the other size).
  void CopyFrom(const TSABDlg& other);
  static TSABDlg* First() { return first; }

  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Moved(int x, int y) override;
  int Mouse(unsigned message, TPoint p, unsigned keys) override;
  int Other(TMsg& msg) override;
  int Paint() override;
  int DialogMessage(MSG& msg) override;
  void NotifyClose() override;

 private:
  void Report(int code);
  void SetStatus(const char* text);
  void SetButtons(const char* pause, const char* stop);
  void ShowLine();
  void FocusItem(int id);
  void Pause(int event, const char* text);
  void Resume(int code);
  void Finish(int fill);
  void Stop();
  void ShowTransmitLine();
  void ContextMenu(int x, int y);
  int ChannelLocked() const;
  void PassToChannel(int id);
  void PaintBar(HDC dc, RECT r, int icon) const;
  void PaintIcon(HDC dc);
  // Docking.
  void StartDrag(POINT mouse);
  void DragTo(POINT mouse, int ctrl);
  void EndDrag();
  void DrawFrames();
  void Undock();
  int InChain(const TSABDlg* other) const;
  POINT Limit(POINT p) const;

  int dragging = 0;
  POINT dragPos = {0, 0};
  TSABDlg* dockedTo = nullptr;
  TSABDlg* dockedBelow = nullptr;
  TSABDlg* nextDlg = nullptr;
  int recreating = 0;
  int buttonFocus = 0;
  int state = 0;
  int lineNumber = 0;
  std::string fileText;
  POINT dragOffset = {0, 0};
  TSABBar bar;
  TWin* frame;
  TTransmitDlgOwner* owner;
  int number;
  int labelKind = 0;
  int focusFlag = 0;
  int small;
  int closed = 0;
  int enabled = 1;
  std::string statusText;
  HACCEL accelerators = nullptr;
  char title[64];

  static TSABDlg* first;
};

// The resume question: what the user chose (2 cancelled, 6 the previously
// sent line, 7 the chosen next line).
struct TResumeChoice {
  int canResend = 0;
  int hasOuter = 0;
  int current = 0;     // the current line; the first allowed is the next
  int last = 10000000;  // the last allowed line
  int next = 0;        // the line offered
};
class TResumeDlg : public TModalDlg {
 public:
  TResumeDlg(TWin* parent, const TResumeChoice& choice);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;
  int Ok() override;
  // The button chosen (759 to 762) and the line asked for.
  int Chosen() const { return chosen; }
  int LineAsked() const { return lineAsked; }
  // Kept for the program's run.
  static int LastChoice;

 private:
  TResumeChoice choice;
  int chosen = IDC_RESUME_PREVIOUS;
  int lineAsked = 0;
  int numberTouched = 0;
};

// Runs the variable question; 1 when answered (OK).
int RunAskVarDlg(TWin* parent, const char* prompt, char* answer, int size);

class TAskVarDlg : public TModalDlg {
 public:
  // answer holds the default and receives what was typed (size bytes).
  TAskVarDlg(TWin* parent, const char* prompt, char* answer, int size);
  int InitDlg(int focusId) override;
  int Ok() override;
  int Moved(int x, int y) override;
  static POINT Place;
  static int Placed;

 private:
  std::string prompt;
  char* answer;
  int size;
};
