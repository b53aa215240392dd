// A channel window's run-time script form (script commands 70 to 76), its
// transmission of a file with an automatic log and its queue dialog.
#include <stdio.h>

#include <string>
#include <vector>

#include "iowin.h"
#include "msgdlg.h"
#include "quiskwin.h"
#include "scriptform.h"
#include "trsmdlgs.h"

namespace {

// The answers of "LOGEXISTSDLG".
enum { LogAppend = 549, LogOverwrite = 548 };

}  // namespace

// ------------------------------------------------------------ script form

int TIOWin::CreateScriptForm(const char* title) {
  // A window holds one form at a time, so an unfinished one is deleted before the new one is
  // created.
  DeleteScriptForm();
  scriptForm = new TScriptForm(host.DialogOwner(), number, title);
  return 1;
}

void TIOWin::DeleteScriptForm() {
  delete scriptForm;
  // The pointer is reset so that later element requests find no form and return 0.
  scriptForm = nullptr;
}

int TIOWin::AddFormText(const TFormElement* e) { return scriptForm ? scriptForm->AddText(e) : 0; }
int TIOWin::AddFormEdit(const TFormElement* e) { return scriptForm ? scriptForm->AddEdit(e) : 0; }
int TIOWin::AddFormSpin(const TFormElement* e) { return scriptForm ? scriptForm->AddSpin(e) : 0; }
int TIOWin::AddFormChannelList(const TFormElement* e) { return scriptForm ? scriptForm->AddChannelList(e) : 0; }
int TIOWin::AddFormCheckBox(const TFormElement* e) { return scriptForm ? scriptForm->AddCheckBox(e) : 0; }

int TIOWin::RunScriptForm() {
  if (!scriptForm) return 0;
  // The frame is shown first, so that the form does not come up over a hidden window.
  if (HWND shown = host.FrameWindow()) ShowWindow(shown, SW_SHOW);
  UpdateTransmitDlg(8, 0, nullptr);
  // The flag is up for as long as the form is open, and is taken down after the event that ends
  // the pause has been sent.
  fTrm |= TrmModalQuestion;
  int answer = scriptForm->RunForm();
  DeleteScriptForm();
  // IDOK sends event 18, the one StopWaitTimer uses to resume, and another answer sends 6. The
  // method returns 1 either way, so the script does not learn the answer from the result.
  UpdateTransmitDlg(answer == IDOK ? 18 : 6, 0, nullptr);
  fTrm &= ~TrmModalQuestion;
  return 1;
}

// ------------------------------------------------------------ transmit

int TIOWin::TransmitFileWithLog(const char* file, int startLine, int autoLog) {
  if (!file) return 0;
  if (autoLog) {
    // A new output log that asks before it touches an existing file.
    std::string log = TransmitLogName(file);
    if (GetFileAttributesA(log.c_str()) != INVALID_FILE_ATTRIBUTES) {
      HWND owner = host.FrameWindow();
      int answer = ShowMsgDlg("LOGEXISTSDLG", owner, 0, "Tellarc", 1, "Log file '%s' already exists", log.c_str());
      if (answer == LogOverwrite) {
        // Opening with "wb" cuts the file to nothing and it is closed at once, so OpenOutputLog
        // then starts on an empty file. The append answer skips this step and keeps the content.
        if (FILE* emptied = fopen(log.c_str(), "wb")) fclose(emptied);
      } else if (answer != LogAppend) {
        // Another answer gives up before the log is opened, so the transmission does not start
        // either.
        return 0;
      }
    }
    if (!OpenOutputLog(log.c_str())) {
      host.ReportError(52, log.c_str());
      return 0;
    }
    // The name is remembered only after the log has been opened, so a failed attempt leaves the
    // last name as it was.
    logs.SetLastOutputName(log);
  }
  return TransmitFile(file, startLine);
}

// ------------------------------------------------------------ queue

int TIOWin::RunQueueDlg() {
  std::vector<TQueueDlg::Entry> entries;
  const TCommandQueue& queue = engine.send.Queue();
  // The dialog works on copies of the texts, and an entry's index is the command's position in the
  // queue at this moment.
  for (int i = 0; i < queue.Count(); ++i) entries.push_back({queue.Text(i), false});
  // The number of commands shown is kept, since the queue may change while the dialog is open, and
  // is handed to Keep with the positions.
  int seen = queue.Count();
  // The queue is held at the prompt while the operator prunes it.
  fTrm |= TrmHoldQueue;
  TQueueDlg dialog(host.DialogOwner(), number, entries);
  int answer = dialog.Run(3943);
  // The hold is released before the answer is looked at, so cancelling frees the queue too.
  fTrm &= ~TrmHoldQueue;
  if (answer != IDOK) return 0;
  std::vector<int> keep;
  for (size_t i = 0; i < entries.size(); ++i)
    if (!entries[i].deleted) keep.push_back((int)i);
  KeepQueued(keep, seen);
  return 1;
}

// The queue is cut down first, because the indicator and command 266 both depend on the new count.
// The command is disabled when nothing is left.
void TIOWin::KeepQueued(const std::vector<int>& keep, int seen) {
  engine.send.Queue().Keep(keep, seen);
  RefreshQueueIndicator();
  host.EnableCommand(266, QueuedCount() > 0);
}
