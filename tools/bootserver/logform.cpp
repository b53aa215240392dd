/*
 * Shows the log in a window and lets the user choose levels, switch file logging and save the
 * visible text. The log thread calls the LogView methods; these wrap their data in a window
 * message, and Message applies it to the controls on the window's own thread. In the other
 * direction the form writes the shared LogLevels and the log's FileLogging flag, which the log
 * thread reads on its next tick.
 */
#include "logform.h"
#include "inifiles.h"

#include <stdio.h>

const char* const kLevelsWarning =
    "Enableling more log-levels will affect the performance\r"
    "and slow down the communication with the SP.\r"
    "(depending on the log frequency)";

namespace {

enum { kAppendLine = WM_APP + 1, kDeleteSecondLine, kSetFileName };
const int kWidth = 360, kHeight = 200, kPanelHeight = 30, kNear = 23;

}  // namespace

TLogForm::TLogForm() {
  TopPanel = new TPanel(this);
  OptionsButton = new TButton(TopPanel);
  Text = new TMemo(this);
  Status = new TStatusBar(this);
  SetBounds(0, 0, kWidth, kHeight);
  OptionsButton->SetCaption("Options");
  CopyItem = OptionsMenu.Add("Copy log contents to file");
  FileItem = OptionsMenu.Add("Enable write of log to file");
  CancelItem = OptionsMenu.Add("Cancel");
  CopyItem->OnExecute = [this] { CopyLogToFile(); };
  FileItem->OnExecute = [this] { ToggleFileLogging(); };
  OptionsButton->OnClick = [this] {
    RECT r = {};
    GetWindowRect(OptionsButton->Handle(), &r);
    OptionsMenu.Popup(Handle(), r.left, r.bottom);
  };
  Text->OnDblClick = [this] { EditLevels(); };
  OnResize = [this] { Layout(); };
  // OnResize was set after SetBounds, so the first layout is done by hand.
  Layout();
}

void TLogForm::Layout() {
  RECT client = {};
  GetClientRect(Handle(), &client);
  // A status bar moves itself to the parent's bottom edge on WM_SIZE, so this comes before its
  // height is measured.
  SendMessageA(Status->Handle(), WM_SIZE, 0, 0);
  RECT bar = {};
  GetWindowRect(Status->Handle(), &bar);
  int status = bar.bottom - bar.top;
  TopPanel->SetBounds(0, 0, client.right, kPanelHeight);
  // The Options button stays at the panel's right edge.
  OptionsButton->SetBounds(client.right - 80, 3, 76, kPanelHeight - 6);
  int text = client.bottom - kPanelHeight - status;
  Text->SetBounds(0, kPanelHeight, client.right, text > 0 ? text : 0);
}

void TLogForm::ShowNear(bool show, int left, int height, int top) {
  if (!show) {
    Hide();
    return;
  }
  SetCaption(Application->Title + " - Log");
  int screen_width = GetSystemMetrics(SM_CXSCREEN), screen_height = GetSystemMetrics(SM_CYSCREEN);
  // On a 1024 by 768 screen, left 700 gives 723 and is pulled back to 664. Top 500 with height 200
  // gives 700, too low for the form, so it goes above at 300. The tests against 0 come last and
  // win on a small screen.
  int x = left + kNear;
  if (x + kWidth > screen_width) x = screen_width - kWidth;
  if (x < 0) x = 0;
  int y = top + height;
  if (y + kHeight > screen_height) y = top - kHeight;
  if (y < 0) y = 0;
  SetBounds(x, y, kWidth, kHeight);
  Show();
}

void TLogForm::SetLogFileName(const AnsiString& path) { Post(kSetFileName, new AnsiString(path)); }
void TLogForm::AppendLine(const AnsiString& line) { Post(kAppendLine, new AnsiString(line)); }
void TLogForm::DeleteSecondLine() { Post(kDeleteSecondLine, nullptr); }

// Takes ownership of line. On the window's own thread the message is handled at once; otherwise it
// is posted without waiting, and Message frees the string. If posting fails nobody will receive
// it, so it is freed here.
void TLogForm::Post(UINT message, const AnsiString* line) {
  if (GetWindowThreadProcessId(Handle(), nullptr) == GetCurrentThreadId()) {
    LRESULT result;
    Message(message, 0, (LPARAM)line, result);
    return;
  }
  if (!PostMessageA(Handle(), message, 0, (LPARAM)line)) delete line;
}

bool TLogForm::Message(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  AnsiString* line = (AnsiString*)lParam;
  switch (message) {
    case kAppendLine:
      Text->Add(*line);
      break;
    case kDeleteSecondLine:
      Text->Delete(1);
      break;
    case kSetFileName:
      path_ = *line;
      ShowFileState();
      break;
    default:
      // Returns before the delete, because the lParam of other messages is not a string of ours.
      return TForm::Message(message, wParam, lParam, result);
  }
  delete line;
  result = 0;
  return true;
}

// path_ is kept while file logging is off, so switching it on can show the name at once.
void TLogForm::ShowFileState() { Status->SetSimpleText(FileItem->Checked ? "Log to file: " + path_ : " "); }

void TLogForm::ToggleFileLogging() {
  FileItem->Checked = !FileItem->Checked;
  if (log_) log_->FileLogging = FileItem->Checked;
  ShowFileState();
}

void TLogForm::CopyLogToFile() {
  TSaveDialog dialog;
  dialog.FileName = "logcopy.txt";
  dialog.Filter = "*.txt|*.txt";
  dialog.DefaultExt = "txt";
  dialog.OverwritePrompt = true;
  // Saves what the window holds, not the log file, so lines already removed from the window are
  // missing.
  if (dialog.Execute(Handle())) SaveLines(dialog.FileName);
}

bool TLogForm::SaveLines(const AnsiString& path) {
  if (WriteWholeFile(path, Text->Text())) return true;
  Application->MessageBox("Can not write to file:\r" + path, Application->Title, MB_OK | MB_ICONERROR);
  return false;
}

void TLogForm::EditLevels() {
  Application->MessageBox(kLevelsWarning, Application->Title, MB_OK | MB_ICONINFORMATION);
  Properties.setPos(Left() + kNear, Top() + kNear);
  if (Properties.ShowModal() != mrOk) return;
  // Starts from the current mask so that bits outside the dialog, such as level 13, survive:
  // 0x2000 with boxes 0 and 2 ticked becomes 0x2005. The single store at the end keeps other
  // threads from seeing a half-changed mask.
  uint16_t levels = LogLevels.load();
  for (int i = 0; i < kSwitchedLevels; ++i) {
    if (Properties.Level[i]->Checked())
      levels |= (uint16_t)(1u << i);
    else
      levels &= (uint16_t)~(1u << i);
  }
  LogLevels = levels;
}
