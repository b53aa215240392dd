// The transmission control dialog, its docking and minimised icon, the
// resume question and the question of a script variable.
#include "sabdlg.h"

#include <commctrl.h>
#include <stdio.h>
#include <string.h>

#include "msgdlg.h"

// Shows and steers a channel's transmission, and asks two related questions in modal dialogs.
// Transmission events arrive in TSABDlg::Notify, and clicks, menu items and keys reach it or Stop
// through Command; both change the state, then the controls, and tell the owner by a code through
// Report. The open control dialogs form one static list, which dragging searches for a partner to
// dock under. Stop and CloseDlg may free the object, so nothing may use it afterwards. The resume
// question and the variable question keep their last choice or place in static members for the
// next run.
TTransmitDefaults TransmitDefaults;

// The mask bit is set even when the choice is off, which tells a deliberate "off" from no choice.
// With mask 0 and values 3, switching bit 2 off gives mask 2 and values 1.
void UpdateTransmitDefaults(unsigned bit, int on) {
  TransmitDefaults.mask |= bit;
  if (on)
    TransmitDefaults.values |= bit;
  else
    TransmitDefaults.values &= ~bit;
}

// A value of 50 out of 200 fills 30 of 120 pixels. The product is 64 bits wide because long has
// only 32 on Windows. A value above the maximum is cut to the width, as SetValue bounds it only
// from below.
int TSABBar::Filled(int width) const {
  if (maximum <= 0) return 0;
  long long filled = (long long)value * width / maximum;
  return filled > width ? width : (int)filled;
}

// Head of the list linked by nextDlg: the constructor puts a dialog in front and NotifyClose takes
// it out.
TSABDlg* TSABDlg::first = nullptr;

namespace {

const char* const DragPrompt = "Press the Ctrl key to prevent docking";

RECT ScreenRectOf(HWND wnd) {
  RECT r = {0, 0, 0, 0};
  if (wnd) GetWindowRect(wnd, &r);
  return r;
}

// Draws by inversion, so a second call with the same rectangle removes the frame. The side strips
// leave out the corners, which would otherwise be inverted twice and vanish: at height 100 they
// are 94 high.
void InvertFrame(HDC dc, const RECT& r) {
  static const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  HBITMAP pattern = CreateBitmap(8, 8, 1, 1, checker);
  HBRUSH brush = CreatePatternBrush(pattern);
  HGDIOBJ old = SelectObject(dc, brush);
  const int w = r.right - r.left, h = r.bottom - r.top, t = 3;
  PatBlt(dc, r.left, r.top, w, t, PATINVERT);
  PatBlt(dc, r.left, r.bottom - t, w, t, PATINVERT);
  PatBlt(dc, r.left, r.top + t, t, h - 2 * t, PATINVERT);
  PatBlt(dc, r.right - t, r.top + t, t, h - 2 * t, PATINVERT);
  // A brush must be out of the device context before it is deleted.
  SelectObject(dc, old);
  DeleteObject(brush);
  DeleteObject(pattern);
}

}  // namespace

// ---------------------------------------------------------------- lifetime

TSABDlg::TSABDlg(TWin* frame, TTransmitDlgOwner* owner, int number, int small, int x, int y)
    : TModelessDlg(small ? "SABDLG2" : "SABDLG", frame, nullptr, x, y),
      frame(frame),
      owner(owner),
      number(number),
      small(small) {
  nextDlg = first;
  first = this;
  wsprintfA(title, "Tellarc - Transmitting #%d", number);
  helpId = QV_SAB_HELP;
}

TSABDlg::~TSABDlg() {
  if (!closed) {
    // Freed without its window's end: unlink only.
    recreating = 1;
    NotifyClose();
  }
}

// Can be reached from the window's end, from CloseDlg and from the destructor; the closed flag
// lets the work happen once.
void TSABDlg::NotifyClose() {
  if (closed) return;
  closed = 1;
  if (hWnd) TModelessDlg::NotifyClose();
  if (dragging) {
    // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED at once and Other would answer
    // it with EndDrag.
    dragging = 0;
    ReleaseCapture();
  }
  // Walking the links themselves rather than the dialogs lets the head be removed like any other
  // entry.
  for (TSABDlg** p = &first; *p; p = &(*p)->nextDlg)
    if (*p == this) {
      *p = nextDlg;
      break;
    }
  // Both neighbours lose their pointer to this dialog. The chain splits here, and the dialogs
  // below stay docked to one another.
  if (dockedTo) dockedTo->dockedBelow = nullptr;
  if (dockedBelow) dockedBelow->dockedTo = nullptr;
  dockedTo = dockedBelow = nullptr;
  if (!recreating) Report(0);
}

// The object is gone on return, with or without a window. The replacing flag must be set before
// the window ends, as NotifyClose reads it.
void TSABDlg::CloseDlg(int replacing) {
  if (replacing) recreating = 1;
  if (hWnd) {
    // The window's end calls NotifyClose and frees the object.
    DestroyWindow(hWnd);
  } else {
    NotifyClose();
    delete this;
  }
}

// The controls come fresh from the template, so they are filled from members that may have been
// set before there was a window. A state of 0, before any start, also shows OK with Pause
// disabled.
int TSABDlg::InitDlg(int focusId) {
  TModelessDlg::InitDlg(focusId);
  SetWindowTextA(hWnd, title);
  if (owner) owner->DlgActivated();
  if (owner && owner->DlgOptions().onTop)
    SetWindowPos(hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  CheckDlgButton(IDC_SAB_SYNC, owner && owner->DlgOptions().synchronize ? BST_CHECKED : BST_UNCHECKED);
  EnableDlgItem(IDC_SAB_SYNC, labelKind == 1);
  SetDlgItemTextA(IDC_SAB_STATUS, statusText.c_str());
  ShowLine();
  if (state == Paused) {
    SetButtons("&Resume", "&Stop");
  } else if (state != Transmitting) {
    SetButtons(nullptr, "OK");
    EnableDlgItem(IDC_SAB_PAUSE, 0);
  }
  accelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), "NRMACCEL");
  HelpID(QV_SAB_HELP);
  // Appears only along with a visible frame, and without taking the activation from the window in
  // use.
  if (frame && frame->Handle() && IsWindowVisible(frame->Handle())) ShowWindow(hWnd, SW_SHOWNOACTIVATE);
  return state == Transmitting || state == Paused ? IDC_SAB_PAUSE : IDC_SAB_STOP;
}

// Copies the state directly instead of going through Notify, so the owner gets no report. Docking,
// owner and the enabled flag stay this dialog's own.
void TSABDlg::CopyFrom(const TSABDlg& other) {
  lineNumber = other.lineNumber;
  state = other.state;
  focusFlag = other.focusFlag;
  bar = other.bar;
  statusText = other.statusText;
  SetFileLabel(other.labelKind, other.fileText.c_str());
  SetDlgItemTextA(IDC_SAB_STATUS, statusText.c_str());
  ShowLine();
  if (state == Transmitting || state == Paused) {
    SetButtons(state == Paused ? "&Resume" : "&Pause", "&Stop");
    EnableDlgItem(IDC_SAB_PAUSE, 1);
  } else {
    SetButtons(nullptr, "OK");
    EnableDlgItem(IDC_SAB_PAUSE, 0);
  }
  if (hWnd) InvalidateRect(GetDlgItem(hWnd, IDC_SAB_BAR), nullptr, TRUE);
}

// ------------------------------------------------------------------ events

void TSABDlg::Notify(int event, int value, const char* text) {
  const char* given = text && *text ? text : nullptr;
  switch (event) {
    case 0:
      Command(IDC_SAB_STOP, 0);
      return;  // the dialog is gone
    case 1:
      if (state != Transmitting) {
        state = Transmitting;
        SetStatus("Transmitting");
        SetButtons("&Pause", "&Stop");
        EnableDlgItem(IDC_SAB_PAUSE, 1);
        FocusItem(IDC_SAB_PAUSE);
        if (hWnd) InvalidateRect(hWnd, nullptr, TRUE);
      }
      break;
    case 2:
      if (hWnd && IsWindowVisible(hWnd)) ::SetFocus(hWnd);
      break;
    case 3: {
      // The dialog is disabled while the owner asks. Answer 2 leaves it paused, 6 resumes with
      // code 4 and the rest with code 3.
      if (state != Paused || !owner) break;
      enabled = 0;
      if (hWnd) EnableWindow(hWnd, FALSE);
      int answer = owner->AskResume();
      // Enabled again before FocusItem, which sets no focus while the flag is 0.
      enabled = 1;
      if (hWnd) EnableWindow(hWnd, TRUE);
      if (answer == 2) break;
      FocusItem(IDC_SAB_PAUSE);
      Resume(answer == 6 ? 4 : 3);
      // Comes after Resume, which has just written its own "Transmitting" status.
      if (given) SetStatus(given);
      break;
    }
    case 5:
    case 6:
      // Unlocks a dialog that event 8 disabled, even when Pause then returns because nothing is
      // being sent.
      enabled = 1;
      if (hWnd) EnableWindow(hWnd, TRUE);
      FocusItem(bar.Full() ? IDC_SAB_STOP : IDC_SAB_PAUSE);
      Pause(event, given);
      break;
    case 7:
    case 8:
    case 24:
      Pause(event, given);
      break;
    case 9:
      if (state != Ready) {
        SetStatus(given ? given : "Ready");
        bar.SetValue(bar.maximum);
        Finish(1);
      }
      break;
    // Ends like event 9, but leaves the bar where it stood, so BarColour gives dark red unless the
    // bar was full. The owner receives code 9 in both cases.
    case 11:
      ShowTransmitLine();
      if (state != Ready) {
        if (given) SetStatus(given);
        Finish(0);
      }
      break;
    case 12:
      bar.maximum = value;
      break;
    case 13:
    case 16:
      bar.SetValue(value);
      if (hWnd) {
        InvalidateRect(GetDlgItem(hWnd, IDC_SAB_BAR), nullptr, FALSE);
        // A minimised dialog draws its bar inside the icon, so the whole window must be repainted.
        if (::IsIconic(hWnd)) InvalidateRect(hWnd, nullptr, FALSE);
        // Event 16 paints the bar at once; event 13 waits for the next paint message.
        if (event == 16) UpdateWindow(GetDlgItem(hWnd, IDC_SAB_BAR));
      }
      break;
    case 14:
      ++lineNumber;
      ShowLine();
      break;
    case 15:
      lineNumber = value;
      ShowLine();
      break;
    case 18:
      Resume(3);
      if (given) SetStatus(given);
      break;
    case 20:
      if (hWnd) ShowWindow(hWnd, SW_MINIMIZE);
      break;
    case 21:
      if (hWnd) ShowWindow(hWnd, SW_RESTORE);
      break;
    case 22:
      if (state != Ready) {
        state = TakenOver;
        // Focus moves to Stop before Pause is disabled, since a disabled button would keep it and
        // leave the keyboard dead.
        if (buttonFocus) FocusItem(IDC_SAB_STOP);
        EnableDlgItem(IDC_SAB_PAUSE, 0);
        SetButtons(nullptr, "OK");
        char status[64];
        wsprintfA(status, "Taken over by channel %d", value);
        SetStatus(status);
        Report(22);
      }
      break;
    // Starts or continues from whatever state the dialog is in, with value as the line number. The
    // owner gets no report.
    case 23:
      state = Transmitting;
      EnableDlgItem(IDC_SAB_PAUSE, 1);
      SetButtons("&Pause", "&Stop");
      if (buttonFocus) FocusItem(IDC_SAB_PAUSE);
      SetStatus(given ? given : "Transmitting");
      lineNumber = value;
      ShowLine();
      break;
    case 25:
      enabled = 1;
      if (hWnd) EnableWindow(hWnd, TRUE);
      if (given) SetStatus(given);
      break;
    default:
      break;
  }
}

// Acts only while transmitting, so a second pause changes and reports nothing.
void TSABDlg::Pause(int event, const char* text) {
  if (state != Transmitting) return;
  state = Paused;
  EnableDlgItem(IDC_SAB_PAUSE, 1);
  SetStatus(text ? text : "Paused");
  SetButtons("&Resume", "&Stop");
  // Event 8 also locks the window; Resume or the events 5, 6 and 25 unlock it.
  if (event == 8) {
    enabled = 0;
    if (hWnd) EnableWindow(hWnd, FALSE);
  }
  if (event != 8 && event != 24) ShowTransmitLine();
  // Event 5 is reported as itself, and 6, 7, 8 and 24 all as 6.
  Report(event == 5 ? 5 : 6);
}

// Unlocking comes before the state test, so it also works on a dialog that is not paused. The code
// tells the owner how to go on: 3 or 4.
void TSABDlg::Resume(int code) {
  enabled = 1;
  if (hWnd) EnableWindow(hWnd, TRUE);
  if (state != Paused) return;
  state = Transmitting;
  EnableDlgItem(IDC_SAB_PAUSE, 1);
  SetStatus("Transmitting");
  SetButtons("&Pause", "&Stop");
  Report(code);
}

// Shared end of events 9 and 11. The state is set before Report, so the repaint uses the final
// colour.
void TSABDlg::Finish(int fill) {
  state = Ready;
  if (fill) bar.SetValue(bar.maximum);
  FocusItem(IDC_SAB_STOP);
  EnableDlgItem(IDC_SAB_PAUSE, 0);
  SetButtons(nullptr, "OK");
  Report(9);
}

// Resume without the report, because here the channel itself has already gone on.
void TSABDlg::MarkTransmitting() {
  if (state != Paused) return;
  state = Transmitting;
  SetStatus("Transmitting");
  SetButtons("&Pause", "&Stop");
}

// Codes 0, 10 and 19 stand for closing, stopping and moving, which leave the bar's colour alone;
// the others repaint it. Callers change the state first, so that both the bar and the owner see
// the new one.
void TSABDlg::Report(int code) {
  if (code != 0 && code != 10 && code != 19 && hWnd) InvalidateRect(GetDlgItem(hWnd, IDC_SAB_BAR), nullptr, FALSE);
  if (owner) owner->ReportTransmitControl(code);
}

void TSABDlg::SetProgress(long maximum, long value, int line) {
  bar.maximum = maximum;
  bar.SetValue(value);
  if (hWnd) InvalidateRect(GetDlgItem(hWnd, IDC_SAB_BAR), nullptr, FALSE);
  Notify(15, line, nullptr);
}

// A kind outside 0 to 3 becomes 0, which keeps the table index valid. Names are cut to 260
// characters, and synchronizing is offered for kind 1 only.
void TSABDlg::SetFileLabel(int kind, const char* name) {
  static const char* const labels[] = {"", "Window:", "File:", "Include:"};
  labelKind = kind >= 0 && kind <= 3 ? kind : 0;
  fileText = name && *name ? name : "Unnamed command file";
  if (fileText.size() > 260) fileText.resize(260);
  SetDlgItemTextA(IDC_SAB_LABEL, labels[labelKind]);
  if (hWnd) SetDlgItemFile(IDC_SAB_FILE, fileText.c_str());
  EnableDlgItem(IDC_SAB_SYNC, labelKind == 1);
}

void TSABDlg::SetStatus(const char* text) {
  statusText = text ? text : "";
  SetDlgItemTextA(IDC_SAB_STATUS, statusText.c_str());
}

// A null text leaves that button's label as it is.
void TSABDlg::SetButtons(const char* pause, const char* stop) {
  if (pause) SetDlgItemTextA(IDC_SAB_PAUSE, pause);
  if (stop) SetDlgItemTextA(IDC_SAB_STOP, stop);
}

void TSABDlg::ShowLine() {
  char text[16];
  wsprintfA(text, "%d", lineNumber);
  SetDlgItemTextA(IDC_SAB_LINE, text);
}

// The wanted control is remembered in focusFlag even when the focus cannot be set now.
void TSABDlg::FocusItem(int id) {
  focusFlag = id;
  // A hidden dialog takes no focus from the windows the user works in.
  if (hWnd && IsWindowVisible(hWnd) && enabled) ::SetFocus(GetDlgItem(hWnd, id));
}

void TSABDlg::ShowTransmitLine() {
  if (owner) owner->ShowTransmitLine();
}

// The default covers both Ready and the state 0 before a start.
COLORREF TSABDlg::BarColour() const {
  switch (state) {
    case Transmitting: return RGB(0, 0, 192);
    case TakenOver: return RGB(128, 0, 128);
    case Paused: return RGB(128, 0, 0);
    default: return bar.Full() ? RGB(0, 128, 0) : RGB(128, 0, 0);
  }
}

// ---------------------------------------------------------------- commands

int TSABDlg::ChannelLocked() const { return owner && owner->IsLocked(); }

void TSABDlg::PassToChannel(int id) {
  if (owner) owner->PassCommand(id);
}

// The owner hears code 10 while the state is still the old one, then code 0 from NotifyClose.
// CloseDlg must stay last, because it frees the object.
void TSABDlg::Stop() {
  if (state == Transmitting) ShowTransmitLine();
  Report(10);
  if (owner) owner->StatusPrompt("");
  CloseDlg(0);
}

int TSABDlg::Command(int id, unsigned notifyCode) {
  switch (id) {
    case IDCANCEL:
      if (state == Transmitting)
        Notify(5, 0, nullptr);
      else
        PassToChannel(CM_SAB_RELEASE);
      return 1;
    case IDC_SAB_PAUSE:
      // Focus notices leave the switch for the common handling below it.
      if (notifyCode == BN_SETFOCUS || notifyCode == BN_KILLFOCUS) break;
      // One button for both directions: event 5 while sending, otherwise event 3, which acts only
      // in the paused state.
      Notify(state == Transmitting ? 5 : 3, 0, nullptr);
      return 1;
    case CM_SAB_MENU_PAUSE:
      Notify(5, 0, nullptr);
      return 1;
    case CM_SAB_MENU_RESUME:
      Notify(3, 0, nullptr);
      return 1;
    case IDC_SAB_STOP:
      if (notifyCode == BN_SETFOCUS || notifyCode == BN_KILLFOCUS) break;
      Stop();
      return 1;
    case CM_SAB_MENU_STOP:
      Stop();
      return 1;
    case CM_SAB_CONNECT:
    case CM_SAB_RELEASE:
    case CM_SAB_BREAK:
      if (!ChannelLocked()) PassToChannel(id);
      return 1;
    case CM_SAB_INPUT:
    case CM_SAB_OUTPUT:
      PassToChannel(id);
      return 1;
    case CM_SAB_ONTOP:
      if (owner) {
        TTransmitDlgOptions& options = owner->DlgOptions();
        options.onTop = !options.onTop;
        if (hWnd)
          SetWindowPos(hWnd, options.onTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        UpdateTransmitDefaults(1, options.onTop);
      }
      return 1;
    case CM_SAB_SMALL:
      if (owner) {
        TTransmitDlgOptions& options = owner->DlgOptions();
        // The template is fixed at construction, so this dialog cannot change its own size; the
        // option flips and the owner gets the command.
        options.smallDlg = !options.smallDlg;
        owner->PostCommand(CM_SAB_SMALL);
      }
      return 1;
    case CM_SAB_CONTEXT:
      ContextMenu(4, 4);
      return 1;
    case IDC_SAB_SYNC:
      if (owner && notifyCode == BN_CLICKED) {
        TTransmitDlgOptions& options = owner->DlgOptions();
        options.synchronize = DlgButtonChecked(IDC_SAB_SYNC) == BST_CHECKED;
        if (options.synchronize) ShowTransmitLine();
        UpdateTransmitDefaults(2, options.synchronize);
      }
      return 1;
  }
  // Only the two focus notices get here, as other codes of these buttons have returned above.
  if (id == IDC_SAB_PAUSE || id == IDC_SAB_STOP) {
    // The buttons' focus: accelerators count only while one has it.
    if (notifyCode == BN_SETFOCUS) {
      if (owner) owner->DlgActivated();
      HelpID(QV_SAB_HELP);
      buttonFocus = 1;
    } else {
      buttonFocus = 0;
    }
    return 1;
  }
  return TModelessDlg::Command(id, notifyCode);
}

int TSABDlg::DialogMessage(MSG& msg) {
  // The translated key is sent as a command before the call returns, and a Stop would free the
  // object, so no member is used after it.
  if (buttonFocus && accelerators && hWnd && TranslateAcceleratorA(hWnd, accelerators, &msg)) return 1;
  return TModelessDlg::DialogMessage(msg);
}

// Takes client coordinates. Pause and Resume are greyed in opposite states, and the channel
// commands while the channel is locked.
void TSABDlg::ContextMenu(int x, int y) {
  if (!hWnd) return;
  POINT p = {x, y};
  ClientToScreen(hWnd, &p);
  HMENU menu = CreatePopupMenu();
  const int locked = ChannelLocked(), sending = state == Transmitting;
  auto grey = [](int off) { return off ? MF_GRAYED : MF_ENABLED; };
  AppendMenuA(menu, MF_STRING | grey(locked), CM_SAB_CONNECT, "&Connect \t F5");
  AppendMenuA(menu, MF_STRING | grey(locked || sending), CM_SAB_RELEASE, "&Release \t Esc");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | grey(sending), CM_SAB_MENU_RESUME, "Res&ume");
  AppendMenuA(menu, MF_STRING | grey(!sending), CM_SAB_MENU_PAUSE, "&Pause");
  AppendMenuA(menu, MF_STRING, CM_SAB_MENU_STOP, "&Stop");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (owner && owner->DlgOptions().onTop ? MF_CHECKED : 0), CM_SAB_ONTOP,
              "&Always on top");
  AppendMenuA(menu, MF_STRING | (owner && owner->DlgOptions().smallDlg ? MF_CHECKED : 0), CM_SAB_SMALL,
              "S&mall dialog");
  if (owner) owner->StatusPrompt(" ");
  int id = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x, p.y, 0, hWnd, nullptr);
  DestroyMenu(menu);
  if (owner) owner->StatusPrompt("");
  // Posted rather than called, so the command runs after this method has returned, as Stop frees
  // the dialog. An id of 0 means nothing was chosen.
  if (id) PostMessageA(hWnd, WM_COMMAND, id, 0);
}

// ------------------------------------------------------- moving and docking

int TSABDlg::Moved(int x, int y) {
  // Minimising moves the window too, but is not reported as a move.
  if (hWnd && !::IsIconic(hWnd)) Report(19);
  return TModelessDlg::Moved(x, y);
}

// Keeps at least DockMargin pixels of the dialog within the work area. With a width of 300 and a
// left edge at 0, an x of -400 becomes -280, leaving 20 pixels to grab.
POINT TSABDlg::Limit(POINT p) const {
  RECT work;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0)) work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT r = ScreenRectOf(hWnd);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (p.x + w < work.left + DockMargin) p.x = work.left + DockMargin - w;
  if (p.x > work.right - DockMargin) p.x = work.right - DockMargin;
  if (p.y + h < work.top + DockMargin) p.y = work.top + DockMargin - h;
  if (p.y > work.bottom - DockMargin) p.y = work.bottom - DockMargin;
  return p;
}

// Looks at this dialog and those below it. DragTo needs this so that a dialog never docks under
// its own chain, which would make the loops over dockedBelow endless.
int TSABDlg::InChain(const TSABDlg* other) const {
  for (const TSABDlg* d = this; d; d = d->dockedBelow)
    if (d == other) return 1;
  return 0;
}

// Lets go of the dialog above only; those docked below stay attached and travel along.
void TSABDlg::Undock() {
  if (dockedTo) dockedTo->dockedBelow = nullptr;
  dockedTo = nullptr;
}

// Frames the whole chain, shifted by the distance from this window to dragPos. The windows stay
// put during a drag, so a second call with the same dragPos erases the frames.
void TSABDlg::DrawFrames() {
  HDC dc = GetDC(nullptr);
  RECT own = ScreenRectOf(hWnd);
  for (const TSABDlg* d = this; d; d = d->dockedBelow) {
    RECT r = ScreenRectOf(d->hWnd);
    OffsetRect(&r, dragPos.x - own.left, dragPos.y - own.top);
    InvertFrame(dc, r);
  }
  ReleaseDC(nullptr, dc);
}

void TSABDlg::StartDrag(POINT mouse) {
  RECT r = ScreenRectOf(hWnd);
  dragging = 1;
  SetCapture(hWnd);
  Undock();
  if (owner) owner->StatusPrompt(DragPrompt);
  // Keeps the grabbed point under the mouse: with the left edge at 100 and the mouse at 140 the
  // offset is -40, so a mouse at 200 puts the edge at 160.
  dragOffset = {r.left - mouse.x, r.top - mouse.y};
  dragPos = {r.left, r.top};
  DrawFrames();
}

// Ctrl undocks and moves freely. A docked dialog stays under its partner while the mouse is over
// that partner, and an undocked one looks for a partner under the mouse.
void TSABDlg::DragTo(POINT mouse, int ctrl) {
  POINT target = Limit({mouse.x + dragOffset.x, mouse.y + dragOffset.y});
  if (ctrl) {
    Undock();
  } else if (dockedTo) {
    RECT partner = ScreenRectOf(dockedTo->hWnd);
    if (PtInRect(&partner, mouse))
      target = {partner.left, partner.bottom};
    else
      Undock();
  } else {
    for (TSABDlg* d = first; d; d = d->nextDlg) {
      // A partner must have a window and nothing docked below it, and must not belong to this
      // chain.
      if (d == this || d->dockedBelow || InChain(d) || !d->hWnd) continue;
      RECT partner = ScreenRectOf(d->hWnd);
      if (!PtInRect(&partner, mouse)) continue;
      POINT docked = {partner.left, partner.bottom};
      POINT limited = Limit(docked);
      // A docking place that Limit would shift lies too far outside the work area, so that partner
      // is passed over.
      if (limited.x != docked.x || limited.y != docked.y) continue;
      dockedTo = d;
      d->dockedBelow = this;
      target = docked;
      break;
    }
  }
  if (target.x != dragPos.x || target.y != dragPos.y) {
    // The first call erases the frames at the old position, so dragPos may change only between the
    // two calls.
    DrawFrames();
    dragPos = target;
    DrawFrames();
  }
}

void TSABDlg::EndDrag() {
  // Erases the frames; this must happen before the windows move, as DrawFrames computes from their
  // present places.
  DrawFrames();
  dragging = 0;
  ReleaseCapture();
  RECT own = ScreenRectOf(hWnd);
  // The distance is taken once, before the loop moves this window, so the whole chain shifts by
  // the same amount.
  const int dx = dragPos.x - own.left, dy = dragPos.y - own.top;
  for (TSABDlg* d = this; d; d = d->dockedBelow) {
    RECT r = ScreenRectOf(d->hWnd);
    SetWindowPos(d->hWnd, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (owner) owner->StatusPrompt("");
}

int TSABDlg::Mouse(unsigned message, TPoint p, unsigned keys) {
  if (!dragging) {
    if (message == WM_RBUTTONUP) {
      ContextMenu(p.x, p.y);
      return 1;
    }
    return TModelessDlg::Mouse(message, p, keys);
  }
  // Mouse positions arrive relative to this window, while the drag works in screen coordinates.
  POINT screen = {p.x, p.y};
  ClientToScreen(hWnd, &screen);
  if (message == WM_MOUSEMOVE)
    DragTo(screen, (keys & MK_CONTROL) != 0);
  else if (message == WM_LBUTTONUP)
    EndDrag();
  return 1;
}

int TSABDlg::Other(TMsg& msg) {
  switch (msg.message) {
    case WM_NCLBUTTONDOWN:
      if (msg.wParam == HTCAPTION && !::IsIconic(hWnd)) {
        // Returning 1 here replaces the system's own move loop. The casts to short keep the sign,
        // since screens left of or above the main one have negative coordinates.
        StartDrag({(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)});
        return 1;
      }
      break;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      // Losing the capture ends the drag at the last framed position; a notice that names this
      // window itself is ignored.
      if (dragging && (msg.message == WM_CANCELMODE || (HWND)msg.lParam != hWnd)) EndDrag();
      break;
    case WM_NCRBUTTONUP:
      if (::IsIconic(hWnd)) {
        POINT p = {(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
        ScreenToClient(hWnd, &p);
        ContextMenu(p.x, p.y);
        return 1;
      }
      break;
    case WM_CONTEXTMENU: {
      POINT p = {(short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam)};
      // Windows passes -1, -1 when the menu was called from the keyboard, so a fixed spot in the
      // dialog is used.
      if (p.x == -1 && p.y == -1) p = {4, 4};
      else ScreenToClient(hWnd, &p);
      ContextMenu(p.x, p.y);
      return 1;
    }
    case WM_NCLBUTTONDBLCLK:
    case WM_SYSKEYDOWN:
      // Opening the icon by double click or Alt+Enter restores the frame window instead of the
      // dialog.
      if (::IsIconic(hWnd) && (msg.message == WM_NCLBUTTONDBLCLK || msg.wParam == VK_RETURN)) {
        if (frame && frame->Handle()) ShowWindow(frame->Handle(), SW_RESTORE);
        return 1;
      }
      break;
    case WM_ERASEBKGND:
      // PaintIcon covers the whole client area, so erasing first would only flicker.
      if (::IsIconic(hWnd)) {
        msg.result = 1;
        return 1;
      }
      break;
    case WM_DRAWITEM: {
      DRAWITEMSTRUCT* item = (DRAWITEMSTRUCT*)msg.lParam;
      if (item && item->CtlID == IDC_SAB_BAR) {
        PaintBar(item->hDC, item->rcItem, 0);
        msg.result = 1;
        return 1;
      }
      break;
    }
  }
  return TModelessDlg::Other(msg);
}

// ----------------------------------------------------------------- painting

void TSABDlg::PaintBar(HDC dc, RECT r, int icon) const {
  if (!icon) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    InflateRect(&r, -1, -1);
  }
  RECT fill = r;
  // Both parts share this edge, so they meet without gap or overlap: half of a bar 100 wide gives
  // 0 to 50 and 50 to 100.
  fill.right = r.left + bar.Filled(r.right - r.left);
  HBRUSH colour = CreateSolidBrush(BarColour());
  FillRect(dc, &fill, colour);
  DeleteObject(colour);
  RECT rest = r;
  rest.left = fill.right;
  FillRect(dc, &rest, (HBRUSH)GetStockObject(icon ? WHITE_BRUSH : LTGRAY_BRUSH));
}

void TSABDlg::PaintIcon(HDC dc) {
  RECT r;
  GetClientRect(hWnd, &r);
  FillRect(dc, &r, (HBRUSH)GetStockObject(LTGRAY_BRUSH));
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
  char text[32];
  wsprintfA(text, "   %d   ", number);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkColor(dc, RGB(192, 192, 192));
  RECT upper = r;
  upper.bottom = r.bottom - 12;
  DrawTextA(dc, text, -1, &upper, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  // The bar takes a strip below the number. With an inner bottom of 30 the text ends at 18 and the
  // bar runs from 19 to 26.
  RECT lower = {r.left + 3, r.bottom - 11, r.right - 3, r.bottom - 4};
  if (lower.bottom > lower.top) PaintBar(dc, lower, 1);
}

int TSABDlg::Paint() {
  if (hWnd && ::IsIconic(hWnd)) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hWnd, &ps);
    PaintIcon(dc);
    EndPaint(hWnd, &ps);
    return 1;
  }
  return TModelessDlg::Paint();
}

// ----------------------------------------------------------- resume dialog

int TResumeDlg::LastChoice = IDC_RESUME_PREVIOUS;

TResumeDlg::TResumeDlg(TWin* parent, const TResumeChoice& choice)
    : TModalDlg("RESUMEDLG", parent), choice(choice) {
  helpId = QV_RESUME_HELP;
}

int TResumeDlg::InitDlg(int focusId) {
  TModalDlg::InitDlg(focusId);
  EnableDlgItem(IDC_RESUME_PREVIOUS, choice.canResend);
  EnableDlgItem(IDC_RESUME_END, choice.hasOuter);
  chosen = LastChoice;
  // A remembered choice that is disabled this time falls back to the next line, so a usable button
  // is preselected.
  if (!choice.canResend && chosen == IDC_RESUME_PREVIOUS) chosen = IDC_RESUME_NEXT;
  if (!choice.hasOuter && chosen == IDC_RESUME_END) chosen = IDC_RESUME_NEXT;
  ::CheckRadioButton(hWnd, IDC_RESUME_PREVIOUS, IDC_RESUME_END, chosen);
  const int low = choice.current + 1;
  // Clamps the offered line to the allowed range. With current 10 and last 50, a next of 5 gives
  // 11, 80 gives 50, and 30 stays.
  int start = choice.next < low ? low : choice.next > choice.last ? choice.last : choice.next;
  SendDlgItemMsg(IDC_RESUME_SPIN, UDM_SETRANGE32, low, choice.last);
  SetDlgItemInt(hWnd, IDC_RESUME_NUMBER, start, FALSE);
  numberTouched = 0;
  return chosen;
}

int TResumeDlg::Command(int id, unsigned notifyCode) {
  if (id == IDC_RESUME_NUMBER && notifyCode == EN_CHANGE) {
    // The first change is the dialog's own filling.
    if (numberTouched++) ::CheckRadioButton(hWnd, IDC_RESUME_PREVIOUS, IDC_RESUME_END, IDC_RESUME_LINE);
    return 1;
  }
  return TModalDlg::Command(id, notifyCode);
}

int TResumeDlg::Ok() {
  chosen = IDC_RESUME_NEXT;
  // Relies on the four button ids being consecutive; with none checked, the next line stands.
  for (int id = IDC_RESUME_PREVIOUS; id <= IDC_RESUME_END; ++id)
    if (DlgButtonChecked(id) == BST_CHECKED) chosen = id;
  if (chosen == IDC_RESUME_LINE) {
    BOOL ok = FALSE;
    lineAsked = (int)GetDlgItemInt(hWnd, IDC_RESUME_NUMBER, &ok, FALSE);
    // Catches an empty or unreadable number as well as one out of range. The dialog then closes
    // with IDABORT, and LastChoice keeps its old value.
    if (!ok || lineAsked < choice.current + 1 || lineAsked > choice.last) {
      ShowMsgDlg("COMMERRDLG", hWnd, QV_RESUME_ERROR_HELP, "Tellarc - Resume transmission", 0,
                 "Error: incorrect line number specified");
      returnCode = IDABORT;
      Destroy();
      return 1;
    }
  }
  LastChoice = chosen;
  returnCode = IDOK;
  Destroy();
  return 1;
}

// --------------------------------------------------------- variable question

POINT TAskVarDlg::Place = {0, 0};
// Tells a remembered place from none, as 0, 0 is itself a valid position; until the first move the
// dialog is centred.
int TAskVarDlg::Placed = 0;

TAskVarDlg::TAskVarDlg(TWin* parent, const char* prompt, char* answer, int size)
    : TModalDlg("ASKVARDLG", parent, nullptr, Placed ? Place.x : CentreOnParent, Placed ? Place.y : CentreOnParent),
      prompt(prompt ? prompt : ""),
      answer(answer),
      size(size) {
  helpId = QV_ASKVAR_HELP;
}

int TAskVarDlg::InitDlg(int focusId) {
  TModalDlg::InitDlg(focusId);
  SetDlgItemTextA(IDC_ASKVAR_PROMPT, prompt.c_str());
  // Leaves room for the terminating null. The limit is at least 1, because an edit control takes 0
  // as its largest possible size.
  SendDlgItemMsg(IDC_ASKVAR_ANSWER, EM_LIMITTEXT, size > 1 ? size - 1 : 1);
  SetDlgItemTextA(IDC_ASKVAR_ANSWER, answer);
  SendDlgItemMsg(IDC_ASKVAR_ANSWER, EM_SETSEL, 0, -1);
  return IDC_ASKVAR_ANSWER;
}

// The caller's buffer is written only here, so a cancelled question leaves the default in it.
int TAskVarDlg::Ok() {
  GetDlgItemTextA(IDC_ASKVAR_ANSWER, answer, size);
  returnCode = IDOK;
  Destroy();
  return 1;
}

int TAskVarDlg::Moved(int x, int y) {
  // A minimised window reports a place off the screen, which must not be remembered for the next
  // question.
  if (hWnd && !::IsIconic(hWnd)) {
    RECT r = ScreenRectOf(hWnd);
    Place = {r.left, r.top};
    Placed = 1;
  }
  return TModalDlg::Moved(x, y);
}

int RunAskVarDlg(TWin* parent, const char* prompt, char* answer, int size) {
  TAskVarDlg dlg(parent, prompt, answer, size);
  return dlg.Run(QV_ASKVAR_HELP) == IDOK;
}
