// The channel window's two panes: the output pane and the input pane ask
// the window through small links that the window owns.
#include <string.h>

#include "chancmds.h"
#include "cmdwin.h"
#include "diverge.h"
#include "iowin.h"
#include "prefs.h"
#include "pxapp.h"
#include "showwin.h"

// Creates and destroys the two panes of a channel window, and gives each a link object through
// which it reaches the window's engines, host, locks and settings. The output pane talks through
// TPaneLink and the input pane through TCmdLink. Both links hold a plain pointer back to the
// window and do not own it. CreatePanes makes the links first, because the pane constructors take
// them, then the output pane and then the input pane. DropPanes takes the panes down before the
// links, so a pane never outlives the link it calls.
class TIOWin::TPaneLink : public TPaneChannel {
 public:
  explicit TPaneLink(TIOWin* window) : win(window) {}
  void OutputLinesDropped(int count) override {
    win->host.ShiftMessageLines(count);
  }
  int PrintoutKind(const char* line) override { return win->Engine().receive.IsPrintoutHeaderLine(line) ? 1 : 0; }
  const char* LastCommandName() override { return win->LastCommandWord(); }
  // Returns 1 with the full file path in path. It returns 0 with an empty path when the folder or
  // the name comes out empty, or when the result does not fit; a null path or a size of zero or
  // less returns 0 with nothing written.
  int DivertedFileName(const char* header, const char* command, char* path, int size) override {
    if (!path || size <= 0) return 0;
    path[0] = 0;
    std::string folder = BuildDivergingFolder(win->DivergingHost(), header, command, false);
    std::string name = DivertedPrintoutFileName(header ? header : "");
    if (folder.empty() || name.empty()) return 0;
    std::string file = folder + "\\" + name;
    // Equal length is refused too, because the copy takes the NUL along: 260 characters need a
    // buffer of 261.
    if ((int)file.size() >= size) return 0;
    memcpy(path, file.c_str(), file.size() + 1);
    return 1;
  }
  int TargetType() override { return win->RoadTargetType(); }
  void TypeChar(char c) override { win->Engine().send.TypeChar((unsigned char)c); }
  void FocusInput() override { win->Command(CmChanInputWindow, 0); }
  int Vt100LineAttrs(const char* text, int line, DWORD* words, int capacity) override {
    return win->GetVt100LineAttrs(text, line, words, capacity);
  }
  void ShowScrollPercent(int percent) override { win->host.ShowLineInfo(percent); }
  void ClearDataReceived() override { win->host.ShowDataReceived(0); }

 private:
  TIOWin* win;
};

class TIOWin::TCmdLink : public TCmdChannel {
 public:
  explicit TCmdLink(TIOWin* window) : win(window) {}
  void SendCommand(const char* text, int kind, int lineEnd, int hidden) override {
    if (hidden)
      win->Engine().send.SendHiddenCommand(text, kind, lineEnd);
    else
      win->Engine().send.SendCommand(text, kind, lineEnd, 0);
  }
  void TypeChar(char c) override { win->Engine().send.TypeChar((unsigned char)c); }
  // As the road sees it: a port that is open takes lines, to send or queue.
  int IsConnected() override { return win->PortNow() >= PORT_SETUP; }
  void OpenPort() override { win->Engine().send.ConnectTerminal(1, 0); }
  int IsLocked() override { return win->IsLocked(); }
  int IsConfirmation(const char* text) override { return win->Engine().send.IsConfirmation(text); }
  int TargetType() override { return win->RoadTargetType(); }
  void SetSendMode(int mode) override { win->Engine().send.SetSendMode(mode); }
  void SetAccelerators(const char* name) override {
    if (TApp* app = TApp::GetApp()) app->LoadAccel(name);
  }
  void Beep() override { MessageBeep(0); }
  int Circular() override { return ProgramPreferences.bCircular; }
  int HideTtyCharacters() override { return win->records.appearance.hideTtyChars; }
  int AutoFill() override { return ProgramPreferences.bAutoFill; }
  int LockedByClient() override { return win->locks.clients > 0; }
  const char* LockText() override { return win->locks.message; }
  // Outside VT100 mode this returns 0 without passing the key to the window.
  int Vt100Key(UINT message, WPARAM wParam, LPARAM lParam) override {
    return win->Vt100Mode() ? win->Vt100Key(message, wParam, lParam) : 0;
  }
  void SetAutoTty(int on) override { win->SetAutoTty(on); }
  int AutoTty() override { return win->AutoTty(); }
  void SendChar(char c) override { win->Engine().send.SendChar((unsigned char)c); }
  void OutputDocumentation() override {
    if (win->output) win->output->Command(380, 0);
  }
  void LookUpDocForInputLine() override { win->LookUpDocForInputLine(); }
  void TerminalCaret(int on) override {
    if (!win->output) return;
    if (on)
      win->output->ShowTerminalCaret();
    else
      win->output->HideTerminalCaret();
  }

 private:
  TIOWin* win;
};

// Asks for documentation with the output pane's document, or null when there is no such pane.
// Until the link is ready the operator hears only a beep and nothing is requested.
void TIOWin::LookUpDocForInputLine() {
  TDocLink& docs = host.DocLink();
  if (!docs.Ready()) {
    MessageBeep(0);
    return;
  }
  docs.RequestOutputKeyword(output ? output->GetDocument() : nullptr);
}

// Returns 0 as soon as one pane fails. A failed output pane means the input pane is not tried; a
// failed input pane leaves the output pane standing. The links stay in both cases, for DropPanes
// or for another call, which reuses them.
int TIOWin::CreatePanes() {
  if (!paneLink) paneLink = new TPaneLink(this);
  if (!cmdLink) cmdLink = new TCmdLink(this);
  // The view classes take the creation arguments when they are made; the
  // window names go in just before each creation.
  wsprintfA(outputName, "QvOutput%d", number);
  output = new TShowWin(this, paneLink, number, records.appearance.maxOutputLines);
  wca.title = outputName;
  if (!output->Create()) {
    delete output;
    output = nullptr;
    return 0;
  }
  wsprintfA(inputName, "QvInput%d", number);
  input = new TCmdWin(this, cmdLink, number, records.appearance.maxInputLines);
  // Hidden until the window is whole (Create shows it).
  wca.title = inputName;
  if (!input->Create()) {
    delete input;
    input = nullptr;
    return 0;
  }
  // The send mode can be TTY before the pane exists, so a new input pane is told of it here.
  if (sendMode == ModeTty) input->Command(TCmdWin::CmModeChange, 1);
  view = input;
  return 1;
}

// Leaves every pane and link pointer null, so a second call does nothing and CreatePanes can start
// afresh.
void TIOWin::DropPanes() {
  // A pane with a window is deleted with it.
  for (TViewWin* pane : {static_cast<TViewWin*>(input), static_cast<TViewWin*>(output)}) {
    // Deleting a pane that has a window here as well would free it twice. A pane without one is
    // deleted directly, and a null pane ends in the same branch, where delete does nothing.
    if (pane && pane->Handle())
      DestroyWindow(pane->Handle());
    else
      delete pane;
  }
  input = nullptr;
  output = nullptr;
  view = nullptr;
  delete paneLink;
  paneLink = nullptr;
  delete cmdLink;
  cmdLink = nullptr;
}
