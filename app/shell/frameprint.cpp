// The frame's print command and echo printing.
#include "frameprint.h"

#include <windows.h>

#include <string>

#include "apprec.h"
#include "dispatch.h"
#include "docwin.h"
#include "iowin.h"
#include "printjob.h"
#include "pxapp.h"
#include "quiskwin.h"

namespace {

// The help context while a print runs.
const int HelpPrinting = 3844;

// Reads the stored printer setup into an 8192-byte buffer and trims the string to the size that
// came back. A size of 155 or less, or one larger than the buffer, gives an empty string: 155
// yields nothing, 156 yields 156 bytes. CmdPrint takes an empty string as no setup to write back.
std::string StoredDevMode() {
  std::string mode(8192, '\0');
  unsigned size = GetPrinterSetup(&mode[0], (unsigned)mode.size());
  mode.resize(size > 155 && size <= mode.size() ? size : 0);
  return mode;
}

}  // namespace

void TQuiskWin::SetPrinterText(const std::string& text) {
  printerPending = 0;
  printerName = text;
  SetPrinterName(text.c_str());
}

// Returns 0 without an active window or when the dialog is left by neither button. OK stores the
// choices, applies the echo setting and returns 1; the Print button does the same and then prints,
// returning what ReportPrintError makes of the job's error.
int TQuiskWin::CmdPrint() {
  TMdiWin* active = ActiveMdiChild();
  if (!active) return 0;
  const int kind = active->Kind();
  TPrintRequest request;
  request.printer = PrinterName();
  request.settings.Load();
  request.devMode = StoredDevMode();
  if (kind == TMdiWin::KindMessage) request.title = "Tellarc- Print messages";
  if (kind == TMdiWin::KindScheduler) request.title = "Tellarc- Print scheduled items";
  if (kind != TMdiWin::KindScheduler && kind != TMdiWin::KindPlugin) {
    const int own = active->ChannelNumber();
    // While another channel echoes, this window offers none.
    request.channel = !EchoJob ? own : EchoChannel == own ? own : 0;
  }
  // The dialog opens with the present echo state. With echo running on channel 2, window 2 gets 1,
  // while window 3 has request.channel 0 and so gets 0.
  request.echo = request.channel && EchoJob && EchoChannel == request.channel;
  request.canSelect = kind != TMdiWin::KindMessage && kind != TMdiWin::KindScheduler && active->AnySelected();
  request.selection = request.canSelect;
  const int answer = RunPrintDialog(this, request);
  if (answer != IDOK && answer != TPrintRequest::PrintButton) return 0;
  // Only a changed name goes through SetPrinterText, because that call also clears printerPending.
  if (request.printer != printerName) SetPrinterText(request.printer);
  request.settings.Save();
  if (!request.devMode.empty()) SetPrinterSetup(request.devMode.data(), (unsigned)request.devMode.size());
  // Channel 0 means the window had no echo to offer, so an echo running on another channel stays
  // as it is.
  if (request.channel) {
    const int wanted = request.echo;
    TIOWin* win = GetChannel((unsigned)request.channel);
    const int on = win ? win->SetEchoPrint(wanted, printerName.c_str(), request.settings) : 0;
    if (!win && !wanted) StartEchoPrint(0, 0, nullptr, request.settings);
    CheckToolButton(CmPrintBut, on);
  }
  if (answer != TPrintRequest::PrintButton) return 1;
  TApp* app = TApp::GetApp();
  const int help = app ? app->GetHelpId() : 0;
  if (app) app->SetHelpId(HelpPrinting);
  char title[MAX_PATH + 32] = "";
  GetWindowTextA(active->Handle(), title, sizeof title);
  TPrintJob job(printerName.c_str(), request.settings, PrintDocumentName(title).c_str(), hWnd);
  // A job that could not start gets no output, but End still runs and the error is read after it.
  if (!job.GetErrorId()) active->Print(&job, request.selection);
  job.End();
  // The former help context is back before the error is reported, so that message does not run
  // under the printing help.
  if (app) app->SetHelpId(help);
  return ReportPrintError(job.GetErrorId());
}

int TQuiskWin::SetEchoPrint(int on) {
  PrintOptions settings;
  settings.Load();
  // Off is 0; on is 2 when the Direct setting is 1, else 1.
  const int mode = !on ? 0 : settings.Direct == 1 ? 2 : 1;
  ResolvePrinterName();
  TIOWin* win = GetChannel(0);
  int state = 0;
  if (win)
    state = win->SetEchoPrint(mode, printerName.c_str(), settings);
  else
    StartEchoPrint(0, 0, nullptr, settings);
  // The button follows the state the window reports, not the one asked for, and is off when there
  // is no channel window.
  CheckToolButton(CmPrintBut, state);
  return state;
}

// Works on the active channel, which GetChannel(0) returns. It beeps and returns 0 when there is
// none or when another channel holds the echo, for example echo on 2 with 3 active. A 1 says that
// the switch was asked for, not that echo is now on.
int TQuiskWin::ToggleEchoPrint() {
  TIOWin* win = GetChannel(0);
  if (!win || (EchoJob && EchoChannel != win->Number())) {
    MessageBeep(MB_OK);
    return 0;
  }
  SetEchoPrint(EchoJob ? 0 : 1);
  return 1;
}

// ------------------------------------------------------------ echo printer

int TFrameEchoPrinter::PrintLine(int channel, const char* line) {
  // A line from a channel that does not echo counts as done, so its sender has nothing to hold
  // back.
  if (!EchoJob || channel != EchoChannel) return 1;
  // Behind a refused line the others wait their turn: the transmission is
  // paused already and the operator told once.
  if (!EchoPendingLines.empty()) {
    KeepLine(line);
    return 1;
  }
  if (EchoJob->WriteLine(line, -1)) return 1;
  // The error is noted now for ReportPrintError. The refused line is not queued here; that takes a
  // call of KeepLine.
  refusal = EchoJob->GetErrorId();
  return 0;
}

// Lines beyond EchoPendingLimit are not kept, which bounds the queue; a null line is kept as an
// empty one.
void TFrameEchoPrinter::KeepLine(const char* line) {
  if (EchoPendingLines.size() < EchoPendingLimit) EchoPendingLines.push_back(line ? line : "");
}

int TFrameEchoPrinter::PrintAgain(int channel) {
  if (!EchoJob || channel != EchoChannel) return 1;
  size_t printed = 0;
  for (; printed < EchoPendingLines.size(); ++printed) {
    const std::string& line = EchoPendingLines[printed];
    if (!EchoJob->WriteLine(line.c_str(), (int)line.size())) break;
  }
  // Only the written lines leave the queue. If the third of five is refused, printed is 2 and
  // three remain in order, the refused one first.
  EchoPendingLines.erase(EchoPendingLines.begin(), EchoPendingLines.begin() + printed);
  if (EchoPendingLines.empty()) return 1;
  refusal = EchoJob->GetErrorId();
  return 0;
}

void TFrameEchoPrinter::DropKeptLine() { EchoPendingLines.clear(); }

void TFrameEchoPrinter::ReportPrintError() {
  // The noted refusal comes before the job's current error and is cleared at once, so it is
  // reported a single time.
  int id = refusal ? refusal : EchoJob ? EchoJob->GetErrorId() : 0;
  refusal = 0;
  if (QuiskFrame && id) QuiskFrame->ReportPrintError(id);
}

int TFrameEchoPrinter::Toggle() { return QuiskFrame ? QuiskFrame->ToggleEchoPrint() : 0; }

int TFrameEchoPrinter::Set(int on) { return QuiskFrame ? QuiskFrame->SetEchoPrint(on) : 0; }
