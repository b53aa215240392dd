// The running macro and the compiler of command-file windows.
#include "framemacros.h"

#include <stdio.h>
#include <string.h>

#include "channelengine.h"
#include "channeltraffic.h"
#include "dispatch.h"
#include "document.h"
#include "edithooks.h"
#include "iowin.h"
#include "macrodlgs.h"
#include "msgdlg.h"
#include "plrecords.h"
#include "quiskwin.h"
#include "sendkinds.h"
#include "statwin.h"
#include "viewwin.h"

// Runs one compiled macro at a time and compiles the macros written in command-file windows.
// RunMacro loads a file into the shared running state, and ContinueMacro decodes and executes its
// steps until one waits, ends or stops the macro. A waiting macro keeps its position, so a later
// call of ContinueMacro resumes it at the next step. Every regular end goes through StopMacro,
// which clears timers, status text and command states. Most steps become commands sent to the
// frame or calls on the active channel window.
const char* const TFrameMacros::Interrupted = "Running macro interrupted by user.";

namespace {

const char RunTitle[] = "Tellarc - Running macro";
const char* const NoChannel = "Macro stopped: no channel window open";

// The menu item whose grey state a macro command follows.
int MenuItemOf(int code) {
  // Each pair is a macro code and the menu item to ask about.
  static const int pairs[][2] = {{4166, CmImportBlk}, {4396, CmPrint},    {4397, CmLogBut},   {4398, CmUndress},
                                 {4399, CmCapitals},  {4403, CmLogInput}, {4416, CmRelease},  {4418, CmBreak},
                                 {4419, CmQueueDlg},  {4422, CmFindNext}, {4423, CmReplace},  {4432, CmCompile},
                                 {4421, CmFindBut}};
  for (const auto& pair : pairs)
    if (pair[0] == code) return pair[1];
  // A code without a pair is its own menu item: 4167 is looked up as 4167, while 4396 becomes
  // CmPrint.
  return code;
}

// The Edit menu's commands of the block commands.
int EditCommandOf(int code) {
  switch (code) {
    case 4160: return 67;  // Copy
    case 4161: return 66;  // Cut
    case 4162: return 68;  // Paste
    // Execute calls this for 4160 to 4163 only, so 4163 is the one code that ends up here.
    default: return 69;    // Delete
  }
}

// A value of 2 toggles, any other sets: Flip(2, 1) gives 0, Flip(0, 1) gives 0 and Flip(5, 0)
// gives 1.
int Flip(int value, int current) { return value == 2 ? !current : value != 0; }

// _snprintf writes no terminator when the text fills the space, so the last byte is set by hand;
// longer text is cut at 599 characters.
std::string Format(const char* format, const char* text) {
  char out[600];
  _snprintf(out, sizeof out - 1, format, text);
  out[sizeof out - 1] = 0;
  return out;
}

std::string Format(const char* format, int n) {
  char out[200];
  _snprintf(out, sizeof out - 1, format, n);
  out[sizeof out - 1] = 0;
  return out;
}

}  // namespace

namespace {
// The edit hook is a plain function and carries no object, so the instance bound last is kept here
// for it.
TFrameMacros* Compiler = nullptr;
}

int CompileMacroHook(TViewWin* view, int, int) { return Compiler ? Compiler->CompileView(view) : 0; }

// Binding a null frame drops a running macro directly, without the notices and timer clean-up of
// StopMacro. The hook is cleared only by the instance that holds it, so unbinding an older one
// leaves a newer one working.
void TFrameMacros::Bind(TQuiskWin* owner) {
  if (!owner && macro) macro.reset();
  frame = owner;
  // The command-file windows compile through the bound macros.
  if (owner) {
    Compiler = this;
    TEditHooks::hooks[TEditHooks::CompileMacro] = CompileMacroHook;
  } else if (Compiler == this) {
    Compiler = nullptr;
    TEditHooks::hooks[TEditHooks::CompileMacro] = nullptr;
  }
}

bool TFrameMacros::FrameVisible() { return frame && frame->Handle() && IsWindowVisible(frame->Handle()); }

// The text is kept in lastMessage even when the frame is hidden and no box appears. It is passed
// through "%s" so that a percent sign in a file name is not read as a format.
void TFrameMacros::Show(const char* title, int helpContext, const std::string& text) {
  lastMessage = text;
  if (FrameVisible()) ShowMsgDlg("COMMERRDLG", frame->Handle(), helpContext, title, IDOK, "%s", text.c_str());
}

std::string TFrameMacros::MacroDirectory() {
  char folder[MAX_PATH] = "";
  if (frame && frame->GetDefaultDirectory(8, folder) && folder[0]) return folder;
  return "";
}

std::string TFrameMacros::GetMacroTitle(const char* text) {
  std::string completed, file, params;
  // Only a name that cannot be completed gives the fallback title; otherwise the title is read
  // from the file, and the parameters are split off and ignored.
  if (!CompleteMacroName(text, MacroDirectory(), completed)) return "Macro";
  SplitMacroCommand(completed, file, params);
  return ReadMacroTitle(file.c_str());
}

int TFrameMacros::MacroTitle(const char* file, char* title, int size) {
  if (!title || size <= 0) return 0;
  // The count includes the terminator, so a title has at most 63 characters: a size of 260 is
  // capped to 64, a size of 20 leaves room for 19.
  lstrcpynA(title, GetMacroTitle(file).c_str(), size < 64 ? size : 64);
  return 1;
}

// ------------------------------------------------------------ starting

int TFrameMacros::CmdRunMacro() {
  if (macro || !frame) return 0;
  char path[MAX_PATH] = "";
  std::string folder = MacroDirectory();
  if (!ShowRunMacroDlg(frame, path, "Tellarc - Run macro", "&Run", 4019,
                       folder.c_str()))
    return 0;
  // Quotes keep a path with blanks in one piece, since RunMacro takes a command line and splits
  // parameters from the file name.
  std::string text = strchr(path, ' ') ? "\"" + std::string(path) + "\"" : std::string(path);
  return RunMacro(text.c_str());
}

// Returns 1 once the macro has started, not when it is done: it may already have ended by then, or
// still be waiting. The file is loaded into a local first, so a failed load leaves no running
// macro behind.
int TFrameMacros::RunMacro(const char* text) {
  if (macro || !frame) return 0;
  std::string completed, file, params;
  if (!CompleteMacroName(text, MacroDirectory(), completed)) return 0;
  SplitMacroCommand(completed, file, params);
  TLoadedMacro loaded;
  switch (LoadMacroFile(file.c_str(), loaded)) {
    case MacroLoadOk: break;
    case MacroLoadOldVersion:
      Show(RunTitle, 4016, Format("Macro has incorrect version. Recompile '%s'", file.c_str()));
      return 0;
    case MacroLoadNewVersion:
      Show(RunTitle, 4016, Format("The version of macro '%s' is too new", file.c_str()));
      return 0;
    default:
      Show(RunTitle, 4016, Format("Could not load or run macro '%s'", file.c_str()));
      return 0;
  }
  macro.reset(new TRunning);
  macro->code.swap(loaded.code);
  macro->params = params;
  macro->title = loaded.title;
  // Cleared before the first step, so that a message found afterwards belongs to this run.
  lastMessage.clear();
  char status[600];
  _snprintf(status, sizeof status - 1, "Running macro '%s'  (%s)", loaded.title.c_str(), completed.c_str());
  status[sizeof status - 1] = 0;
  if (frame->statusBar) frame->statusBar->SetMacroText(status, 0);
  frame->RefreshCommandStates();
  frame->NotifyPlugins(QVN_MACSTART);
  ContinueMacro();
  return 1;
}

// ------------------------------------------------------------ stopping

int TFrameMacros::Stop(const char* reason) {
  if (!macro) return 0;
  // The user's interruption is recognised by its text, not its address, and goes to the status
  // bar; other reasons get a message box.
  const bool prompt = reason && strcmp(reason, Interrupted) == 0;
  StopMacro(reason, !prompt);
  return 1;
}

// A null message is a normal end and shows nothing. The message is read after the macro is freed,
// so it must not point into the macro's own data. The macro is reset before the command states are
// refreshed, so that they are worked out with no macro running.
void TFrameMacros::StopMacro(const char* message, bool boxed, int helpContext) {
  if (!macro) return;
  if (frame) frame->NotifyPlugins(QVN_MACSTOP);
  if (frame && frame->statusBar) frame->statusBar->SetMacroText(nullptr, 1);
  macro.reset();
  if (frame) {
    frame->KillMacroTimer();
    frame->RefreshCommandStates();
    for (unsigned n = 1; n <= frame->ChannelLimit(); ++n)
      if (TIOWin* win = frame->GetChannel(n)) {
        // All channels are cleared, not just the active one, because the macro may have switched
        // channels since it started a wait.
        win->StopMacroTimer();
        win->Engine().script.StopWaitTimer(message == nullptr);
      }
  }
  if (!message) return;
  lastMessage = message;
  if (!FrameVisible()) return;
  if (boxed)
    ShowMsgDlg("COMMERRDLG", frame->Handle(), helpContext, RunTitle, IDOK, "%s", message);
  else if (frame->statusBar)
    frame->statusBar->TimePrompt(message, 0);
}

// Hands back Stopped, so that a failing step can report and leave in one return statement.
TFrameMacros::Outcome TFrameMacros::StopWith(const std::string& text) {
  StopMacro(text.c_str(), true);
  return Stopped;
}

// ------------------------------------------------------------ running

int TFrameMacros::ContinueMacro() {
  // A step can send messages or open a dialog, and a timer may call back in here meanwhile. The
  // counter turns such a nested call away, so that two loops never advance the same position.
  if (!macro || executing) return 0;
  ++executing;
  // Tested again for each step, because a step may itself lead to the macro being stopped and
  // freed.
  while (macro) {
    TMacroStep step;
    int decoded = DecodeMacroStep(macro->code, macro->position, step);
    if (decoded == MacroStepEnd) {
      StopMacro(nullptr, false);
      break;
    }
    if (decoded == MacroStepBad) {
      StopMacro("Error: invalid macro command", true, 4022);
      break;
    }
    // Moved on before the step runs: a waiting macro then resumes behind the wait instead of
    // repeating it, and the macro need not be touched after Execute, which may have freed it.
    macro->position = step.next;
    Outcome outcome = Execute(step);
    // Waits leaves the macro in place for a later call; Stopped means that StopMacro has already
    // run, so it is not called again.
    if (outcome == Waits || outcome == Stopped) break;
    if (outcome == Ends) {
      StopMacro(nullptr, false);
      break;
    }
  }
  --executing;
  return 1;
}

// With required set, a missing active window stops the macro here with a message, and the caller
// has only to return Stopped. Otherwise null comes back quietly.
TIOWin* TFrameMacros::Channel(bool required) {
  TIOWin* win = frame ? frame->GetChannel(0) : nullptr;
  if (!win && required) StopMacro(NoChannel, true);
  return win;
}

// Sent, not posted, so the command has finished before the macro takes its next step. The value in
// high travels in the upper 16 bits of wParam.
void TFrameMacros::FrameCommand(int id, int high) {
  if (frame && frame->Handle()) SendMessageA(frame->Handle(), WM_COMMAND, MAKEWPARAM(id, high), 0);
}

// Queued, so the command is handled only when messages are next fetched, after the current step
// has gone on or ended.
void TFrameMacros::PostCommand(int id, int high) {
  if (frame && frame->Handle()) PostMessageA(frame->Handle(), WM_COMMAND, MAKEWPARAM(id, high), 0);
}

bool TFrameMacros::Greyed(int id) {
  HMENU bar = frame ? frame->FrameMenu() : nullptr;
  if (!bar) return false;
  UINT state = GetMenuState(bar, (UINT)MenuItemOf(id), MF_BYCOMMAND);
  // GetMenuState answers -1 for an item that is not in the menu; this would have all bits set, so
  // it is excluded first and counts as not greyed.
  return state != (UINT)-1 && (state & (MF_GRAYED | MF_DISABLED)) != 0;
}

TFrameMacros::Outcome TFrameMacros::WaitForChannel(TIOWin* win, const char* text, int tenths) {
  // Tenths are turned into thousandths: 25 becomes 2500. Zero and negative times are both passed
  // as 0.
  win->StartMacroTimer(text, tenths > 0 ? tenths * 100 : 0);
  return Waits;
}

// The number and the parameter are checked before the channel, so a bad parameter is what gets
// reported when both are missing.
TFrameMacros::Outcome TFrameMacros::SendParameter(int n, bool asPort) {
  if (n < 1 || n > 10) return StopWith("Macro stopped: parameter must be between 1 and 10");
  std::string value;
  if (!MacroParameter(macro->params, n, value)) return StopWith("Macro stopped: parameter not found");
  TIOWin* win = Channel(true);
  if (!win) return Stopped;
  if (asPort) return OpenPort(win, value.c_str());
  win->Engine().send.SendCommand(value.c_str(), SendKindMacro, 1, 0);
  return GoOn;
}

TFrameMacros::Outcome TFrameMacros::OpenPort(TIOWin* win, const char* address) {
  // An open connection is kept as it is, and the address given is then ignored.
  if (win->IsConnected()) return GoOn;
  win->Ports().OpenPort(address && *address ? address : nullptr, 0);
  // Success is judged by the connection itself; without one the macro ends with no message of its
  // own.
  return win->IsConnected() ? GoOn : Ends;
}

TFrameMacros::Outcome TFrameMacros::Execute(const TMacroStep& step) {
  const int code = step.code;
  const int n = step.numbers[0];
  // Points into the step, which belongs to ContinueMacro, so it stays valid even when this step
  // stops and frees the macro.
  const char* text = step.texts[0].c_str();
  if (code >= 4096 && code <= 4113) {
    // The mark set by step 4359 goes along as the high word.
    FrameCommand(code, macro->mark);
    return GoOn;
  }
  switch (code) {
    case 4144: case 4145: case 4146: case 4148: case 4149: case 4150: case 4151: case 4172: case 4173: {
      // The views know the keys come from a macro and leave their painting
      // to the next paint.
      const int saved = TViewWin::macroSending;
      // The old value is restored afterwards, so nested use keeps the flag. This relies on
      // FrameCommand sending: a posted command would run after the flag was put back.
      TViewWin::macroSending = 1;
      FrameCommand(code);
      TViewWin::macroSending = saved;
      return GoOn;
    }
    case 4156: case 4164: case 4165: case 4378: case 4379: case 4381: case 4384: case 4385: case 4387:
    case 4388: case 4389: case 4392: case 4394: case 4451: case 4452: case 4135: case 4131:
      FrameCommand(code);
      return GoOn;
    case 4166: case 4167: case 4396: case 4397: case 4398: case 4399: case 4403: case 4416: case 4418:
    case 4419: case 4422: case 4423: case 4432:
      // A greyed command ends the macro instead.
      if (Greyed(code)) return Ends;
      FrameCommand(code);
      return GoOn;
    case 4160: case 4161: case 4162: case 4163:
      FrameCommand(EditCommandOf(code));
      return GoOn;
    case 4157:
      frame->ForwardToActiveChild(text);
      return GoOn;
    case 4128:
      // The view's command can only toggle, so it is given only where the wanted state differs.
      // With n = 1 and insert mode already on, nothing is sent.
      if (Flip(n, InsertMode) != (InsertMode != 0)) {
        TMdiWin* child = frame->ActiveMdiChild();
        TViewWin* view = child ? child->GetActiveView() : nullptr;
        if (view)
          view->Command(TViewWin::CmInsertToggle, 0);
        else
          InsertMode = !InsertMode;
      }
      return GoOn;
    case 4129:
      frame->SetSquareBlocks(Flip(n, TQuiskWin::SquareBlocks()));
      return GoOn;
    case 4359:
      macro->mark = Flip(n, macro->mark);
      return GoOn;
    case 4132:
    case 4355: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      int mode = n;
      // 4355 counts differently from 4132: 0 becomes mode 2, 1 becomes mode 0, and other values
      // switch between the two, so mode 0 turns into 2. 4132 uses its number directly, and one
      // outside 0 to 2 is ignored.
      if (code == 4355) mode = n == 0 ? 2 : n == 1 ? 0 : (win->SendMode() == 2 ? 0 : 2);
      if (mode >= 0 && mode <= 2) win->Engine().send.SetSendMode(mode);
      return GoOn;
    }
    case 4380:
      FrameCommand(53);
      return GoOn;
    case 4168:
      if (!*text)
        FrameCommand(CmFileOpen);
      else
        frame->OpenFileByKind(text);
      return GoOn;
    case 4421:
      // Unlike the greyed commands above, this one is skipped and the macro goes on.
      if (Greyed(code)) return GoOn;
      if (!*text) {
        FrameCommand(CmFindBut);
      } else {
        frame->SetSearch(text, 0);
        frame->FindAgain(0);
      }
      return GoOn;
    case 4400: {
      // A negative number stands for no line given and leaves the choice to the command.
      if (n < 0) {
        FrameCommand(CmGotoLine);
        return GoOn;
      }
      TMdiWin* child = frame->ActiveMdiChild();
      if (TViewWin* view = child ? child->GetActiveView() : nullptr) view->GoToLine(n, 1);
      return GoOn;
    }
    case 4417: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      win->Command(CmIdmConnect, 0);
      return WaitForChannel(win, "", n);
    }
    case 4352:
    case 4368: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      win->Engine().send.SendCommand(text, SendKindMacro, 1, 0);
      // Both codes send the text; only 4368 then waits, for the time in its number.
      return code == 4368 ? WaitForChannel(win, "", step.numbers[0]) : GoOn;
    }
    case 4353: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      // Only the low byte is sent: 321 goes out as 65.
      win->Engine().send.SendChar((unsigned char)(n & 0xFF));
      return GoOn;
    }
    case 4369: return SendParameter(n, false);
    case 4371: return SendParameter(n, true);
    case 4367: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      // Without a connection, or during a transmission, the step is passed over and the macro goes
      // on.
      if (win->IsConnected() && !win->TransmissionState()) FrameCommand(code);
      return GoOn;
    }
    case 4354:
    case 4360: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      return code == 4354 ? WaitForChannel(win, text, step.numbers[0]) : WaitForChannel(win, "", n);
    }
    case 4361:
      // Without a time the macro waits until it is stopped.
      if (n > 0) frame->SetMacroTimer((unsigned)n * 100);
      return Waits;
    case 4358: {
      STARTUPINFOA startup;
      memset(&startup, 0, sizeof startup);
      startup.cb = sizeof startup;
      PROCESS_INFORMATION process;
      // CreateProcessA takes a writable command line, hence the copy of the step's text.
      std::string line = text;
      if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE | NORMAL_PRIORITY_CLASS,
                          nullptr, nullptr, &startup, &process)) {
        // The temporary string lives until the call returns, which is long enough because
        // StopMacro copies the text into lastMessage.
        StopMacro(Format("Error: Execute(%s) failed.", text).c_str(), true, 4027);
        return Stopped;
      }
      // Closing the handles does not end the program. The macro goes on at once and does not wait
      // for it.
      CloseHandle(process.hThread);
      CloseHandle(process.hProcess);
      return GoOn;
    }
    case 4420: {
      if (!*text) {
        FrameCommand(CmTransmit);
        return GoOn;
      }
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      if (!win->IsConnected() || win->TransmissionState()) return Ends;
      char path[MAX_PATH];
      // ExpandFilePath works on the buffer in place, so the step's text is copied first, cut to
      // 259 characters if longer.
      lstrcpynA(path, text, sizeof path);
      frame->ExpandFilePath(1, path, sizeof path);
      // The transmission has to be under way after the call, otherwise the macro ends. Its
      // completion is not waited for.
      if (!frame->CmdTransmitFile(path) || !win->TransmissionState()) return Ends;
      return GoOn;
    }
    case 4370:
    case 4356: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      return OpenPort(win, code == 4370 ? text : nullptr);
    }
    case 4357: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      if (win->IsConnected()) win->Ports().ClosePort(0);
      return GoOn;
    }
    case 4362:
    case 4363:
    case 4364: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      if (code == 4364) {
        win->SetOutputLog(0);
        return GoOn;
      }
      char path[MAX_PATH];
      lstrcpynA(path, text, sizeof path);
      frame->ExpandFilePath(6, path, sizeof path);
      return win->Logs().CreateOutput(path, code == 4363) ? GoOn : Ends;
    }
    case 4372:
    case 4373: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      if (win->Engine().xmodem.GetXModemState() != 1) return Ends;
      char path[MAX_PATH];
      lstrcpynA(path, text, sizeof path);
      frame->ExpandFilePath(1, path, sizeof path);
      // A started transfer suspends the macro, which goes on only when ContinueMacro is called
      // again.
      return win->ScriptUi().StartXModem(path, code == 4373, 0) ? Waits : Ends;
    }
    case 4393:
      if (!Channel(true)) return Stopped;
      FrameCommand(CmIdmXModem);
      return GoOn;
    // Accepted without effect; lacking this case, the code would stop the macro as an invalid
    // command.
    case 4464:
      return GoOn;
    case 4465:
      if (!Channel(true)) return Stopped;
      FrameCommand(CmChannelClone);
      return GoOn;
    case 4374: {
      const int limit = (int)frame->ChannelLimit();
      // Zero is allowed here, unlike in the steps below that name an existing channel.
      if (n < 0 || n > limit) return StopWith(Format("Macro stopped: channel number must be between 0 and %d", limit));
      if (!frame->OpenChannelFile(step.texts[0].c_str(), 1, (unsigned)n, 0))
        return StopWith(Format("Macro stopped: cannot open channel from channel file %s", step.texts[0].c_str()));
      return GoOn;
    }
    case 4375:
    case 4376: {
      const int limit = (int)frame->ChannelLimit();
      if (code == 4376 && !Channel(true)) return Stopped;
      if (n < 1 || n > limit) return StopWith(Format("Macro stopped: channel number must be between 0 and %d", limit));
      if (code == 4375) {
        if (!frame->ReopenChannelNumber((unsigned)n, 1, nullptr, 0))
          return StopWith(Format("Macro stopped: cannot reopen channel %d", n));
        return GoOn;
      }
      if (!frame->GetChannel((unsigned)n)) return StopWith(Format("Macro stopped: channel %d does not exist", n));
      frame->CloseChannel((unsigned)n, 0, 1);
      return GoOn;
    }
    case 4435:
      if (n < 1 || n > (int)frame->ChannelLimit() || !frame->GetChannel((unsigned)n))
        return StopWith(Format("Macro stopped: channel %d does not exist", n));
      // Channel 1 maps to the first goto command, channel 3 to the one two above it.
      FrameCommand(CmChannelGotoFirst - 1 + n);
      return GoOn;
    case 4401:
      if (!Channel(true)) return Stopped;
      frame->ShowActiveChannelProperties(0);
      return GoOn;
    case 4390: case 4391: case 4402: case 4404: case 4386:
      FrameCommand(code, n < 0 ? 0 : n);
      return GoOn;
    case 4395:
      // Here a missing number becomes 0xFFFF and not 0, so that it stays distinct from a real
      // zero.
      PostCommand(code, n < 0 ? 0xFFFF : n);
      return GoOn;
    case 4136:
    case 4137: {
      TIOWin* win = Channel(code == 4136);
      if (code == 4136 && !win) return Stopped;
      char user[64] = "";
      DWORD size = sizeof user;
      if (!GetUserNameA(user, &size)) user[0] = 0;
      // The first text is the lock message and the second the password, the reverse of the order
      // LockChannels takes them in.
      frame->LockChannels(code == 4136 ? 0 : 1, step.texts[1].c_str(), user, text);
      return GoOn;
    }
    case 4138:
    case 4139: {
      TIOWin* win = Channel(code == 4138);
      if (code == 4138 && !win) return Stopped;
      if (code == 4138 && !win->IsLocked()) return GoOn;
      const char* stored = win ? win->Locks().password : "";
      // A wrong password only beeps and prompts; the macro carries on with the next step.
      if (!frame->UnlockChannels(code == 4138 ? 0 : 1, text, stored)) {
        MessageBeep(MB_OK);
        if (frame->statusBar) frame->statusBar->TimePrompt("Wrong password!", 0);
      }
      return GoOn;
    }
    case 4436:
    case 4437: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      std::string answer;
      if (!AskMacroLogin(frame, code == 4436, answer)) return Ends;
      // The macro may have been stopped while the dialog was open, and then the answer must not be
      // sent.
      if (!macro) return Stopped;
      if (code == 4436)
        win->Engine().send.SendHiddenCommand(answer.c_str(), SendKindMacro, 1);
      else
        win->Engine().send.SendCommand(answer.c_str(), SendKindMacro, 1, 0);
      return GoOn;
    }
    case 4438: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      char path[MAX_PATH];
      lstrcpynA(path, text, sizeof path);
      frame->ExpandFilePath(7, path, sizeof path);
      if (!win->ChannelTraffic().LoadTemplate(path))
        return StopWith(Format("Macro stopped: cannot load template file %s", path));
      return GoOn;
    }
    case 4439:
    case 4440: {
      TIOWin* win = Channel(true);
      if (!win) return Stopped;
      if (code == 4439)
        win->Dial(text);
      else
        win->HangUp();
      return GoOn;
    }
    case 4365:
    case 4366:
      FrameCommand(code, 2);
      return GoOn;
    case 4433:
      // A new macro is refused while one is set, so the command is posted: it is handled after
      // Ends has cleared this one.
      PostCommand(CmRunMacro);
      return Ends;
    case 4382:
      // Posted so that the quit is handled once the step loop has been left, not from inside it.
      PostCommand(CmIdmQuit);
      return Ends;
  }
  StopMacro("Error: invalid macro command", true, 4022);
  return Stopped;
}

// ------------------------------------------------------------ compiling

int TFrameMacros::CompileView(TViewWin* view) {
  TQvDocument* doc = view ? view->GetDocument() : nullptr;
  if (!doc) return 0;
  std::vector<std::string> lines;
  std::vector<char> buffer(4096);
  for (int i = 0; i < doc->GetLineCount(); ++i) {
    buffer[0] = 0;
    doc->GetLineText(i, buffer.data());
    lines.push_back(buffer.data());
  }
  // The callback writes compiled code to its file and answers 1, or reports the path that could
  // not be written and answers 0.
  TMacroCompileResult result =
      CompileMacros(lines, MacroDirectory(), [this](const std::string& path, const std::string& title, int version,
                                                   const std::vector<unsigned char>& code) {
        if (WriteMacroFile(path, title, version, code)) return 1;
        if (frame) frame->ReportError(52, path.c_str());
        return 0;
      });
  if (result.error == 0) {
    lastMessage = "Macro(s) compiled successfully";
    if (frame && frame->statusBar) frame->statusBar->TimePrompt(lastMessage.c_str(), 0);
    return 1;
  }
  // A negative result ends without a further message; only positive ones carry a line and an error
  // text.
  if (result.error < 0) return 0;
  // The view goes to the faulty line first, so that it is already in place when the message box
  // opens.
  view->GoToLine(result.line, 1);
  lastMessage = MacroCompileErrorText(result.error);
  if (FrameVisible())
    ShowMsgDlg("COMMERRDLG", frame->Handle(), 4018, "Tellarc - Compile", IDOK, "%s", lastMessage.c_str());
  return 0;
}
