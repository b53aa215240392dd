// The channel window's side of its script requests and transfers: the
// run-time script form, the transmission of a file with an automatic log,
// the queue dialog, the X-modem dialog and the script output window.
#include "chanscriptui.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cfwin.h"
#include "chanrec.h"
#include "filedlg.h"
#include "iowin.h"
#include "msgdlg.h"
#include "pxtrace.h"
#include "scriptform.h"
#include "trsmdlgs.h"
#include "viewwin.h"
#include "xmodem.h"

namespace {

// The answers of "LOGEXISTSDLG".
enum { LogAppend = 549, LogOverwrite = 548 };

}  // namespace

// Does the window work that a channel's scripts, queue and transfers ask for, standing between the
// engine, the channel window and the program's host. It owns the script form for one run and keeps
// the X-modem dialog between transfers, handing it to the engine as observer. Incoming X-modem
// bytes enter through ReceiveXModem, and a refusal found there goes on to the engine as ordinary
// received text. Flags in win.fTrm mark the time in which a form or the queue dialog is open, and
// must be cleared again when it closes. The script output window is held by handle only and looked
// up anew for each use.
TChannelScriptUi::~TChannelScriptUi() { DeleteScriptForm(); }

// ------------------------------------------------------------ script form

int TChannelScriptUi::CreateScriptForm(const char* title) {
  // One form at a time: an unfinished earlier one is dropped with its elements.
  DeleteScriptForm();
  scriptForm = new TScriptForm(host.DialogOwner(), &host, win.Number(), title);
  return 1;
}

void TChannelScriptUi::DeleteScriptForm() {
  delete scriptForm;
  scriptForm = nullptr;
}

int TChannelScriptUi::AddFormText(const TFormElement* e) { return scriptForm ? scriptForm->AddText(e) : 0; }
int TChannelScriptUi::AddFormEdit(const TFormElement* e) { return scriptForm ? scriptForm->AddEdit(e) : 0; }
int TChannelScriptUi::AddFormSpin(const TFormElement* e) { return scriptForm ? scriptForm->AddSpin(e) : 0; }
int TChannelScriptUi::AddFormChannelList(const TFormElement* e) {
  return scriptForm ? scriptForm->AddChannelList(e) : 0;
}
int TChannelScriptUi::AddFormCheckBox(const TFormElement* e) { return scriptForm ? scriptForm->AddCheckBox(e) : 0; }

int TChannelScriptUi::RunScriptForm() {
  if (!scriptForm) return 0;
  if (HWND shown = host.FrameWindow()) ShowWindow(shown, SW_SHOW);
  engine.transmit.Dialog().UpdateTransmitDlg(8, 0, nullptr);
  // Set for as long as the form waits for its answer, and cleared below whatever that answer is.
  win.fTrm |= TrmModalQuestion;
  int answer = scriptForm->RunForm();
  // A form serves one run; after this the Add calls return 0 until CreateScriptForm makes a new
  // one.
  DeleteScriptForm();
  engine.transmit.Dialog().UpdateTransmitDlg(answer == IDOK ? 18 : 6, 0, nullptr);
  win.fTrm &= ~TrmModalQuestion;
  return 1;
}

// ------------------------------------------------------------ transmit

int TChannelScriptUi::TransmitFileWithLog(const char* file, int startLine, int autoLog) {
  if (!file) return 0;
  // The operator's transmission, not the scheduler's.
  win.SetScheduledTransmission(0);
  if (autoLog) {
    // A new output log that asks before it touches an existing file.
    std::string log = TransmitLogName(file);
    if (GetFileAttributesA(log.c_str()) != INVALID_FILE_ATTRIBUTES) {
      HWND owner = host.FrameWindow();
      int answer = ShowMsgDlg("LOGEXISTSDLG", owner, 0, "Tellarc", 1, "Log file '%s' already exists", log.c_str());
      if (answer == LogOverwrite) {
        // Opening with "wb" and closing again empties the file, so OpenOutput below finds nothing
        // to keep. The append answer skips this, and any other answer gives up the transmission.
        if (FILE* emptied = fopen(log.c_str(), "wb")) fclose(emptied);
      } else if (answer != LogAppend) {
        return 0;
      }
    }
    // The log must be open before the first line is sent, and a failure here means nothing is
    // transmitted.
    if (!win.Logs().OpenOutput(log.c_str())) {
      host.ReportError(52, log.c_str());
      return 0;
    }
    win.Logs().SetLastOutputName(log);
  }
  return engine.transmit.TransmitFile(file, startLine);
}

// ------------------------------------------------------------ queue

int TChannelScriptUi::RunQueueDlg() {
  std::vector<TQueueDlg::Entry> entries;
  const TCommandQueue& queue = engine.send.Queue();
  for (int i = 0; i < queue.Count(); ++i) entries.push_back({queue.Text(i), false});
  // Remembers how many commands the operator gets to see, as the queue may have changed by the
  // time the dialog closes. With three commands and the second deleted, keep becomes 0 and 2 and
  // seen is 3.
  int seen = queue.Count();
  // The queue is held at the prompt while the operator prunes it.
  win.fTrm |= TrmHoldQueue;
  TQueueDlg dialog(host.DialogOwner(), win.Number(), entries);
  int answer = dialog.Run(3943);
  win.fTrm &= ~TrmHoldQueue;
  // Without OK the marks are discarded and the queue stays as it is; the hold is already lifted by
  // then.
  if (answer != IDOK) return 0;
  std::vector<int> keep;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].deleted) keep.push_back((int)i);
  KeepQueued(keep, seen);
  return 1;
}

void TChannelScriptUi::KeepQueued(const std::vector<int>& keep, int seen) {
  engine.send.Queue().Keep(keep, seen);
  win.RefreshQueueIndicator();
  // The command follows the count after pruning, so it goes off when nothing is left.
  host.EnableCommand(266, engine.send.QueuedCount() > 0);
}

// ------------------------------------------------------------ X-modem

int TChannelScriptUi::Number() const { return win.Number(); }

int TChannelScriptUi::ChannelCommand(int id, unsigned notifyCode) { return win.Command(id, notifyCode); }

void TChannelScriptUi::EndXModemWait(int ready) { engine.script.EndXModemWait(ready); }

int TChannelScriptUi::ReceiveXModem() {
  if (!xmodemDlg) return 0;
  // One byte more than a chunk, for the terminator that the transfer puts behind the refusal.
  char refusal[TChannelState::ChunkSize + 1];
  if (engine.xmodem.Receive(refusal, sizeof refusal)) return 1;
  // The remote side's refusal is received text.
  engine.receive.AssembleLines(refusal, (int)strlen(refusal));
  return 1;
}

int TChannelScriptUi::StartXModem(const char* name, int send, int closeWhenDone) {
  char path[260] = "";
  lstrcpynA(path, name ? name : "", sizeof path);
  // The buffer is refilled from name after a failed expansion, as it may have been altered by
  // then.
  if (!host.ExpandFilePath(10, path, sizeof path)) lstrcpynA(path, name ? name : "", sizeof path);
  TXModemDlg* dlg = xmodemDlg;
  bool made = false;
  // One transfer per channel: a running one is left alone and the new request gets 0.
  if (dlg && dlg->IsActive()) return 0;
  if (dlg) {
    // The dialog of a finished transfer is used again and only brought to the front, without
    // moving or activating anything else.
    if (dlg->Handle()) SetWindowPos(dlg->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  } else {
    dlg = new TXModemDlg(&host, this, &engine.xmodem, xmodemX, xmodemY, closeWhenDone);
    made = true;
  }
  // The observer is set first because the transfer's Prepare already reports a change.
  engine.xmodem.SetObserver(dlg);
  if (!dlg->Prepare(path, send)) {
    if (made) delete dlg;
    if (host.IsFrameVisible())
      ShowMsgDlg("COMMERRDLG", host.FrameWindow(), QV_XMODEM_ERROR_HELP, "Tellarc - X-modem", 0,
                 send ? "Error: cannot read file '%s'" : "Error: cannot create file '%s'", path);
    TPxTrace::instance().Log(QV_TRACE_INFO,
                             send ? "#%d: Error: cannot read file '%s'" : "#%d: Error: cannot create file '%s'",
                             win.Number(), path);
    if (host.IsMacroRunning()) host.StopMacro("Macro is terminated");
    return 0;
  }
  if (made) {
    // Stored only now that the file is open, so a failed first attempt leaves no dialog behind and
    // ReceiveXModem keeps returning 0.
    xmodemDlg = dlg;
    dlg->Run(QV_XMODEM_HELP);
    if (!dlg->Handle()) {
      // The template did not load: the transfer runs without its window.
      TPxTrace::instance().Log(QV_TRACE_INFO, "#%d: X-modem dialog not shown", win.Number());
    }
  }
  // Comes last, because it switches the port and bytes may arrive from then on; the dialog has to
  // be in place to show them.
  dlg->Begin();
  return 1;
}

namespace {

// The file and the direction of a transfer; both kept for the program's run.
class TXModemFileDlg : public TModalDlg {
 public:
  // Here path and send belong to the caller and are written only on OK; path must have room for
  // MAX_PATH characters.
  TXModemFileDlg(TWin* parent, int number, char* path, int* send)
      : TModalDlg("XMDMFILEDLG95", parent), number(number), path(path), send(send) {}
  int InitDlg(int focusId) override {
    char caption[64];
    sprintf(caption, "Tellarc - X-modem #%d", number);
    SetWindowTextA(hWnd, caption);
    SetDlgItemTextA(IDC_XMODEM_NAME, path);
    CheckRadioButton(hWnd, IDC_XMODEM_RECEIVE, IDC_XMODEM_SEND, *send ? IDC_XMODEM_SEND : IDC_XMODEM_RECEIVE);
    return TModalDlg::InitDlg(focusId);
  }
  int Command(int id, unsigned notifyCode) override {
    if (id == IDC_XMODEM_BROWSE) {
      char name[MAX_PATH] = "";
      GetDlgItemTextA(IDC_XMODEM_NAME, name, sizeof name);
      char caption[64];
      GetWindowTextA(hWnd, caption, sizeof caption);
      int sending = DlgButtonChecked(IDC_XMODEM_SEND) == BST_CHECKED;
      // Browsing changes just the name field; the caller's path stays untouched until OK.
      if (ShowFileDialog(sending, caption, name, FT_ANY, 0, nullptr)) SetDlgItemTextA(IDC_XMODEM_NAME, name);
      return 1;
    }
    if (id == IDOK) {
      char name[MAX_PATH] = "";
      GetDlgItemTextA(IDC_XMODEM_NAME, name, sizeof name);
      // An empty name counts as handled, which keeps the dialog open.
      if (!name[0]) return 1;
      lstrcpynA(path, name, MAX_PATH);
      *send = DlgButtonChecked(IDC_XMODEM_SEND) == BST_CHECKED;
    }
    return TModalDlg::Command(id, notifyCode);
  }

 private:
  int number;
  char* path;
  int* send;
};

// Starts at 0, so the first dialog of a run proposes receiving.
int lastDirection = 0;

}  // namespace

int TChannelScriptUi::CmdXModem() {
  // Exactly 1 means that the target offers X-modem and no transfer runs; 3 would be an offer with
  // a transfer under way.
  if (engine.xmodem.GetXModemState() != 1) return 0;
  char path[MAX_PATH] = "";
  int send = lastDirection;
  TXModemFileDlg files((TWin*)host.DialogOwner(), win.Number(), path, &send);
  // Leaving the dialog still returns 1, because the command itself was handled.
  if (files.Run(QV_XMODEM_HELP) != IDOK || !path[0]) return 1;
  lastDirection = send;
  host.ExpandFilePath(10, path, sizeof path);
  // Only receiving can destroy an existing file, and the question must come before StartXModem,
  // which creates it.
  if (!send && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    HWND owner = host.DialogOwner() ? host.FrameWindow() : win.Handle();
    int answer = ShowMsgDlg("EXISTSDLG", owner, QV_XMODEM_EXISTS_HELP, "Tellarc - Receive file", 6,
                            "File '%s' already exists. Overwrite?", path);
    // Answer 6 overwrites, 7 starts the choice of a file over, and any other ends the command.
    if (answer == 7) {
      // Another file, through the menu command again.
      host.PostFrameCommand(336);
      return 1;
    }
    if (answer != 6) return 1;
  }
  StartXModem(path, send, 0);
  return 1;
}

void TChannelScriptUi::DropXModem() {
  TXModemDlg* dlg = xmodemDlg;
  if (!dlg) return;
  // Cleared before the teardown, so that a call arriving while the window is destroyed finds no
  // dialog.
  xmodemDlg = nullptr;
  dlg->Forget();
  // A dialog with a window goes by way of its window; only one that never got a window, or has
  // lost it, is deleted directly.
  if (dlg->Handle())
    DestroyWindow(dlg->Handle());
  else
    delete dlg;
}

// ------------------------------------------------- the script output window

void TChannelScriptUi::OpenScriptWindow(const char* file, int channel) {
  scriptWindow = host.OpenScriptWindow(file, channel);
}

TCFWin* TChannelScriptUi::ScriptOutput() const {
  // The window can be closed at any time, so the stored handle is tested on each use. The cast
  // then gives null if the handle belongs to another kind of window.
  if (!scriptWindow || !IsWindow(scriptWindow)) return nullptr;
  return dynamic_cast<TCFWin*>(TWin::GetWin(scriptWindow));
}

int TChannelScriptUi::ClearScriptWindow() {
  TCFWin* output = ScriptOutput();
  TViewWin* view = output ? output->GetActiveView() : nullptr;
  if (!view || !view->GetDocument()) return 0;
  view->GetDocument()->Clear();
  view->GetDocument()->InitEmpty();
  view->Invalidate();
  output->Modified(1);
  return 1;
}

int TChannelScriptUi::AppendScriptLine(const char* line) {
  TCFWin* output = ScriptOutput();
  TViewWin* view = output ? output->GetActiveView() : nullptr;
  if (!view || !view->GetDocument()) return 0;
  view->AppendLine(line);
  output->Modified(1);
  return 1;
}

int TChannelScriptUi::SaveScriptWindow() {
  TCFWin* output = ScriptOutput();
  if (!output) return 0;
  output->Command(53, 0);
  return 1;
}

// ------------------------------------------------------------ the window

// A wait within a wait keeps the cursor of the outer one's start.
void TChannelScriptUi::BeginWait() {
  HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  // Two nested waits count 1, 2, 1, 0, and the cursor saved at the first comes back at the last.
  if (!waits++) waitOld = before;
}

void TChannelScriptUi::EndWait() {
  // The test for waits > 0 lets a surplus EndWait pass without effect.
  if (waits > 0 && !--waits) SetCursor(waitOld);
}

void TChannelScriptUi::RefreshOutput() {
  if (TViewWin* output = win.OutputPane()) output->Invalidate();
}

void TChannelScriptUi::KillWaitTimer() { win.StopMacroTimer(); }

int TChannelScriptUi::PumpWhileSending() {
  // Copied to a local before the messages run, since win may no longer exist afterwards.
  HWND self = win.Handle();
  host.PumpMessages();
  // A window that went took this object with it: only the handle is read.
  if (!self) return PumpGoOn;
  if (!IsWindow(self)) return PumpGone;
  // Members are read only after IsWindow confirmed the window; a channel shutting down or closing
  // stops the sending.
  return !win.IsShutDown() && !(win.StateFlags() & CHS_CLOSING) ? PumpGoOn : PumpStop;
}

int TChannelScriptUi::ChannelFilePath(char* path) { return GetChannelFileName(win.NcChannel(), path, 1); }

int TChannelScriptUi::SwitchNodeConnection(int node) { return win.Ports().SwitchNodeConnection(node); }
