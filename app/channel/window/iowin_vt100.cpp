// The channel window's VT100 screen: the screen's lines in the output pane,
// its keys and replies through the channel's port, its blink timer, and the
// window's own metrics.
#include "iowin.h"

#include "cmdroad.h"

// ------------------------------------------------------------ the screen

void TIOWin::CreateVt100Screen() { vt100.reset(new TVt100Screen(&vt100Link)); }

// Turns the mode on once: 0 comes back while the mode is already on or when no screen or output
// pane exists. The same start of text is tested twice, first against plain "vt100" and then
// against the type the driver reports, and both tests must pass.
int TIOWin::StartVt100(const char* rest, int length) {
  if (!vt100 || !output || vt100Mode) return 0;
  // The text first: most escape sequences start nothing, and the type is
  // a question to the driver.
  if (!StartsVt100(rest, length, "vt100")) return 0;
  output->ShowPutLines();
  char type[48] = "";
  comm.GetTerminalType(type);
  if (!StartsVt100(rest, length, type)) return 0;
  vt100Mode = 1;
  vt100->Start();
  return 1;
}

// Feeds the screen and cuts what it used from the front of the text, so with 10 bytes given and 7
// used, the last 3 stay for the next call. The mode is read again after Feed because Vt100Leave
// can clear it during the call; 0 then tells the caller that the remaining text is no longer the
// screen's.
int TIOWin::Vt100Output(std::string& rest) {
  if (!vt100Mode || !vt100) return 0;
  if (output) output->ShowPutLines();
  int used = vt100->Feed(rest.data(), (int)rest.size());
  rest.erase(0, used);
  return vt100Mode;
}

int TIOWin::Vt100Key(UINT message, WPARAM wParam, LPARAM lParam) {
  return vt100 ? vt100->TranslateKey(message, wParam, lParam) : 0;
}

int TIOWin::Vt100Command(int virtualKey) { return vt100 ? vt100->FunctionKey(virtualKey) : 0; }

int TIOWin::GetVt100LineAttrs(const char* text, int line, DWORD* words, int capacity) {
  if (!vt100Mode || !vt100 || !words || !vt100->HoldsLine(line)) return 0;
  vt100->GetLineAttrs(text, line, words, capacity);
  return 1;
}

void TIOWin::UpdateFrameMetrics() {
  // A frame of 8 gives a bar of 6, and a frame of 3 is raised to the minimum of 2.
  int height = GetSystemMetrics(SM_CYFRAME) - 2;
  if (height < 2) height = 2;
  if (height == barHeight) return;
  barHeight = height;
  if (!hWnd) return;
  RECT client;
  GetClientRect(hWnd, &client);
  LayoutPanes(client);
}

// ------------------------------------------------------------ its link

int TIOWin::TVt100Link::Vt100LineCount() { return win.output ? win.output->GetLineCount() : 0; }

void TIOWin::TVt100Link::Vt100AppendLine(const char* text) {
  if (win.output) win.output->AppendLine(text);
}

void TIOWin::TVt100Link::Vt100SetLine(int line, const char* text) {
  if (!win.output) return;
  TQvDocument* doc = win.output->GetDocument();
  // Line numbers come from the screen, so one the document does not hold is dropped here.
  if (!doc || line < 0 || line >= doc->GetLineCount()) return;
  doc->SetLine(line, text);
  win.output->InvalidateLines(line, 1);
}

void TIOWin::TVt100Link::Vt100ScrollToBottom() {
  if (win.output) win.output->VScroll(TViewWin::SkEnd, 0);
}

void TIOWin::TVt100Link::Vt100SetCaret(int column, int line) {
  if (win.output) win.output->SetTerminalCaret(column, line);
}

void TIOWin::TVt100Link::Vt100Repaint() {
  if (win.output) win.output->Invalidate(0);
}

void TIOWin::TVt100Link::Vt100TypeChar(char c) { win.engine.send.TypeChar((unsigned char)c); }

void TIOWin::TVt100Link::Vt100TargetWrite(const char* text, int length) {
  if (win.targetLink && length > 0) win.targetLink->Write(text, length);
}

const char* TIOWin::TVt100Link::Vt100Prompt() { return win.promptText.c_str(); }

void TIOWin::TVt100Link::Vt100Leave() { win.vt100Mode = 0; }

void TIOWin::TVt100Link::Vt100BlinkTimer(int on) {
  // Without a window SetTimer would ignore the id and make a thread timer that KillTimer could not
  // find by BlinkTimer.
  if (!win.hWnd) return;
  if (on)
    ::SetTimer(win.hWnd, TVt100Screen::BlinkTimer, TVt100Screen::BlinkMs, nullptr);
  else
    ::KillTimer(win.hWnd, TVt100Screen::BlinkTimer);
}

void TIOWin::TVt100Link::Vt100Beep() { MessageBeep(0); }
