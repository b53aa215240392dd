// The per-channel login object: the matcher that answers the element's
// prompts, restarts after a failure text, asks the operator, and the
// logout that runs inside the close.
#include "connect.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include <commctrl.h>

#include "cfgvault.h"
#include "leres.h"

namespace {

// Drives a script of prompts and responses over a channel, for login from StartLogin and for
// logout from Close. Both go through LoadScript and Begin; from then on Match buffers incoming
// text, looks for a prompt from currentLine on, writes the response and releases the text through
// HandOver. Login text comes in through ReadFilter, while a logout reads the channel itself in
// LogoutTick. Abort ends a run and destroys the dialog, and it can be reached from inside Error,
// Send and AskOperator, so code after such calls must check again what still exists.
LONG instanceCounter;

// The echo mask is compared without regard to case.
void MaskText(std::string& text, const std::string& mask) {
  if (mask.empty()) return;
  // With the mask "abc" and the text "xABCy", position 0 fails, position 1 matches and becomes
  // "x***y", and the scan ends at 4 because too little text is left.
  for (size_t at = 0; at + mask.size() <= text.size();) {
    if (_strnicmp(text.c_str() + at, mask.c_str(), mask.size()) == 0 &&
        text.compare(at, mask.size(), std::string(mask.size(), '*')) != 0) {
      // The length stays the same, so offsets kept into the buffer, such as failureSearch, still
      // fit.
      text.replace(at, mask.size(), mask.size(), '*');
      at += mask.size();
    } else {
      ++at;
    }
  }
}

// Clearing a string leaves its characters in memory, and a plain memset before it may be optimized
// away; SecureZeroMemory is not.
void Wipe(std::string& text) {
  if (!text.empty()) SecureZeroMemory(&text[0], text.size());
  text.clear();
}

}  // namespace

// The interlocked count keeps the trace numbers distinct when objects are made on several threads.
// Zeroed settings mean that neither script is enabled until Init has read the record.
CConnect::CConnect(HCHANNEL channel, HWND eventWindow)
    : instanceNumber((int)InterlockedIncrement(&instanceCounter)), eventWindow(eventWindow), channel(channel) {
  memset(&settings, 0, sizeof settings);
}

CConnect::~CConnect() {
  // A channel shut down in the middle of a script leaves no dialog behind.
  if (dialog) {
    HWND window = dialog;
    // Cleared before the window goes, so that anything called during its destruction sees no
    // dialog.
    dialog = 0;
    DestroyConnectDialog(window);
  }
  Wipe(received);
  Wipe(echoMask);
}

void CConnect::Trace(const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[1024];
  // Longer lines are cut to the buffer and still terminated.
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  LeTrace("CConnect(%d): %s", instanceNumber, line);
}

// SendMessageA returns only after the event window has handled the event. Its handler may end the
// script meanwhile, so callers look at the running flags again.
void CConnect::Send(int code, LPARAM value) {
  if (eventWindow) SendMessageA(eventWindow, WM_LOGIN_EVENT, (WPARAM)code, value);
}

void CConnect::Init(HCHANNEL forChannel) {
  channel = forChannel;
  loginRunning = logoutRunning = false;
  settingsIndex = LeSettingsIndex(channel);
  LoginSettings record;
  memset(&record, 0, sizeof record);
  // The record counts only if both the returned size and its own size field match. Otherwise it is
  // zeroed, which leaves login and logout disabled.
  if (NCGetProp(channel, &GUID_LE_LOGIN_SETTINGS, settingsIndex, &record, sizeof record) != sizeof record ||
      record.size != sizeof record)
    memset(&record, 0, sizeof record);
  settings = record;

  loginSource = ScriptSource();
  logoutSource = ScriptSource();
  for (ScriptSource* source : {&loginSource, &logoutSource}) {
    source->channel = channel;
    source->index = settingsIndex;
  }
  if (settings.loginEnabled) {
    loginSource.kind = 1;
    // One byte less than the buffer is offered, which leaves room for the terminator. A size of 0
    // later means that the script comes from the property and not from a file.
    loginSource.fileNameSize = NCGetProp(channel, &GUID_LE_LOGIN_SCRIPT_FILE, settingsIndex, loginSource.fileName,
                                         sizeof loginSource.fileName - 1);
  }
  if (settings.logoutEnabled) {
    logoutSource.kind = 0;
    logoutSource.fileNameSize = NCGetProp(channel, &GUID_LE_LOGOUT_SCRIPT_FILE, settingsIndex,
                                          logoutSource.fileName, sizeof logoutSource.fileName - 1);
  }
}

// Records for another index are ignored, since this object follows the settings chosen in Init.
void CConnect::TakeSettings(int index, const LoginSettings& record) {
  if (index == settingsIndex) settings = record;
}

void CConnect::TakeSource(const ScriptSource& source) {
  if (source.index != settingsIndex) return;
  // A nonzero kind is the login script and zero the logout script, the same values that Init
  // assigns.
  ScriptSource& own = source.kind ? loginSource : logoutSource;
  own.kind = source.kind;
  own.fileNameSize = source.fileNameSize;
  lstrcpynA(own.fileName, source.fileName, sizeof own.fileName);
}

void CConnect::ReadFailureList() {
  // The usage record names the channel's target type.
  ChannelUsageRecord usage;
  // If the usage record cannot be read, the failure texts are looked up with this all-ones type.
  DWORD type = 0xFFFFFFFF;
  if (NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, &usage, sizeof usage) == sizeof usage) type = usage.targetType;
  failures = LoginFailureTexts(TargetTypeKey(type));
}

// Takes the script from a file if a name is set, otherwise from the channel property, and resets
// the matching state only after the script has parsed. On false the caller must not start a run.
bool CConnect::LoadScript(bool login) {
  ScriptSource& source = login ? loginSource : logoutSource;
  std::string text;
  fromFile = source.fileNameSize != 0;
  scriptFileName = fromFile ? source.fileName : "";
  if (fromFile) {
    HANDLE file = CreateFileA(source.fileName, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    if (file == INVALID_HANDLE_VALUE) {
      Trace("script file \"%s\" cannot be opened (%lu)", source.fileName, GetLastError());
      char message[MAX_PATH + 256];
      snprintf(message, sizeof message, LeString(IDS_CANNOT_OPEN).c_str(), source.fileName);
      MessageBoxA(GetActiveWindow(), message, "Automated Login", MB_OK | MB_ICONSTOP);
      return false;
    }
    DWORD size = GetFileSize(file, 0);
    // Files of 16 MB (16777216 bytes) or more are refused, and so is a size that cannot be read.
    bool read = size != INVALID_FILE_SIZE && size < 16 * 1024 * 1024;
    if (read) {
      text.resize(size);
      DWORD got = 0;
      // An empty file skips ReadFile and is left to the parser to judge. A short read counts as a
      // failure.
      read = size == 0 || (ReadFile(file, &text[0], size, &got, 0) && got == size);
    }
    CloseHandle(file);
    if (!read) return false;
  } else {
    const GUID& guid = login ? GUID_LE_LOGIN_SCRIPT : GUID_LE_LOGOUT_SCRIPT;
    // The first call passes no buffer and learns the size; the second must return the same size,
    // so a property that changed in between is not used.
    unsigned size = NCGetProp(channel, &guid, settingsIndex, 0, 0);
    if (!size) return false;
    text.resize(size);
    if (NCGetProp(channel, &guid, settingsIndex, &text[0], size) != size) return false;
  }
  if (!ParseLoginScript(text.data(), text.size(), script)) {
    Trace("the %s script has no Prompt: and Response: sections", login ? "login" : "logout");
    // A damaged file is named to the operator; the script property is the
    // pages' business.
    if (fromFile) {
      char message[MAX_PATH + 256];
      snprintf(message, sizeof message, LeString(IDS_NOT_A_SCRIPT).c_str(), source.fileName);
      MessageBoxA(GetActiveWindow(), message, "Automated Login", MB_OK | MB_ICONSTOP);
    }
    Wipe(text);
    return false;
  }
  // The raw text contains the responses, which may be passwords, and the parsed script now holds
  // what is needed.
  Wipe(text);
  // A mask left from an earlier run would hide the wrong text in this one.
  Wipe(echoMask);
  state = LE_STATE_RUNNING;
  pending = 0;
  handedOver = 0;
  Wipe(received);
  nCommand = 0;
  nMax = (int)script.prompts.size();
  currentLine = 0;
  failureSearch = 0;
  ReadFailureList();
  return true;
}

// The dialog is created even if it stays hidden, because the script's timers belong to its window.
bool CConnect::CreateDialogFor(bool login, bool show) {
  dialog = CreateConnectDialog(this, login);
  if (dialog && show) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog != 0;
}

// Setting a timer with the same id replaces the running one, so each call starts the full waiting
// time anew.
void CConnect::StartTimer() {
  if (dialog) SetTimer(dialog, LE_TIMEOUT_TIMER, LE_TIMEOUT_MS, 0);
}

// The member hides the Windows function of the same name, hence the leading :: on the call.
void CConnect::KillTimer() {
  if (dialog) ::KillTimer(dialog, LE_TIMEOUT_TIMER);
}

// Returns 0 only when login is disabled. A script that fails to load still gives 1 and reports
// through the events, first the failure and then the stop.
int CConnect::StartLogin() {
  // A new login makes a later logout possible again; Abort sets this flag when a logout ends.
  logoutDone = false;
  Init(channel);
  if (!settings.loginEnabled) {
    loginRunning = false;
    Send(LOGIN_STOP);
    return 0;
  }
  if (!LoadScript(true)) {
    loginRunning = false;
    Send(LOGIN_FAILED);
    Send(LOGIN_STOP);
    return 1;
  }
  loginRunning = true;
  // A hidden application keeps the dialog hidden whatever the setting says.
  CreateDialogFor(true, settings.loginShowProgress && !LeAppHidden());
  Trace("login started, %d lines", nMax);
  // The start is sent first. If the handler answers with a nonzero value, the same event is also
  // posted, so that it comes round again through the message queue.
  if (eventWindow && SendMessageA(eventWindow, WM_LOGIN_EVENT, LOGIN_START, 0))
    PostMessageA(eventWindow, WM_LOGIN_EVENT, LOGIN_START, 0);
  if (loginRunning) Begin();  // else the event window ended it
  return 1;
}

void CConnect::Begin() {
  // Without a dialog there are no timers to drive the script.
  if (nMax == 0 || !dialog) {
    Abort();
    return;
  }
  // A first prompt that is empty is found without waiting for text.
  if (script.prompts[0].empty()) {
    char blank = ' ';
    // A size of 0 keeps HandOver from copying anything into this one-byte buffer.
    Match(&blank, 1, 0);
  } else {
    StartTimer();
  }
}

// Gives out the buffered text in pieces of at most size bytes. With 200 bytes pending and a size
// of 79, three calls return 79, 79 and 42, and the last one wipes the buffer.
int CConnect::HandOver(char* data, int size) {
  size_t count = size > 0 ? (size_t)size : 0;
  if (count > pending) count = pending;
  if (count) memcpy(data, received.data() + handedOver, count);
  handedOver += count;
  pending -= count;
  if (pending == 0) {
    // handedOver and failureSearch are offsets into this buffer, so they go back to 0 together
    // with it.
    Wipe(received);
    handedOver = 0;
    failureSearch = 0;
  }
  return (int)count;
}

void CConnect::MaskEcho() { MaskText(received, echoMask); }

bool CConnect::WriteResponse(const std::string& response, bool hidden) {
  std::string bytes = ResponseBytes(response);
  // The peer gets a hidden response as it is; the driver's raw traffic log
  // is told to show it masked. A driver without that mode refuses it (the
  // serial, modem and shared-channel drivers): it is then not switched off
  // again, so that the written response leaves no error behind.
  bool masked = hidden && COMMMode(channel, PROTOCOL_MODE_HIDDEN_WRITE, 1) != 0;
  bool written = COMMWrite(channel, bytes.data(), (int)bytes.size()) != 0;
  if (masked) COMMMode(channel, PROTOCOL_MODE_HIDDEN_WRITE, 0);
  // The converted bytes are a second copy of the response and are wiped whether or not the write
  // worked.
  Wipe(bytes);
  return written;
}

void CConnect::ShowProgressLines(const std::string& prompt) {
  if (!dialog || !IsWindowVisible(dialog)) return;
  SetDlgItemTextA(dialog, IDC_VERIFYING, ("Verifying ........" + prompt).c_str());
  char line[128];
  snprintf(line, sizeof line, "%s %d (%d)", LeString(IDS_LINE).c_str(), nCommand, nMax);
  SetDlgItemTextA(dialog, IDC_LINE, line);
  // With 3 of 4 lines done this shows 75%. The test on nMax avoids a division by zero.
  snprintf(line, sizeof line, "%d%%", nMax ? nCommand * 100 / nMax : 0);
  SetDlgItemTextA(dialog, IDC_PERCENT, line);
  SendDlgItemMessageA(dialog, IDC_PROGRESS, PBM_SETPOS, (WPARAM)nCommand, 0);
}

// Prepares the script to run again from its first line after a failure text. Responses that were
// already tried are emptied, so that the operator is asked instead of the same wrong answer being
// sent again.
void CConnect::Restart(size_t lookedAt, size_t failureEnd) {
  Trace("*** Found Logon Failure!");
  // The next search starts behind this failure text. Without that, Match would find it again at
  // once and restart without end.
  failureSearch = failureEnd;
  // Responses are never written to the trace: they may be passwords.
  for (size_t k = 0; k < lookedAt && k < script.prompts.size(); ++k) {
    const std::string& prompt = script.prompts[k];
    std::string& response = script.responses[k];
    // The response of a pause command is its number of seconds, so it must survive the restart.
    if (prompt.find(kLePause) != std::string::npos) {
      Trace("Clearing Response: Internal cmd ('%s') is not cleared", prompt.c_str());
    } else if (response == "*") {
      Trace("Clearing Response: Hide character(*) is not cleared for prompt '%s'", prompt.c_str());
    } else if (prompt.empty() || !isalnum((unsigned char)prompt[0])) {
      Trace("Clearing Response: Response ('***') are not cleared for prompt '%s'", prompt.c_str());
    } else if (script.hidden[k]) {
      Trace("Clearing Response: Hidden response ('***') is cleared for prompt '%s' at line %i", prompt.c_str(),
            (int)k);
      Wipe(response);
      // The star makes Match ask with the hidden entry field, whereas the empty response below
      // asks with the plain one.
      response = "*";
    } else {
      Trace("Clearing Response: Response ('***') is cleared for prompt '%s'", prompt.c_str());
      Wipe(response);
    }
  }
  nCommand = 0;
  currentLine = 0;
  Trace("Restarted nCommand: %i", nCommand);
}

// False means that the script has been aborted and the dialog is gone, so the caller must return
// without touching either.
bool CConnect::ShowDialogOrAbort() {
  if (dialog && IsWindowVisible(dialog)) return true;
  // Nobody can answer in a server or behind a hidden application.
  if (!dialog || NCIsRunningInServer() || LeAppHidden()) {
    Abort();
    return false;
  }
  ShowWindow(dialog, SW_SHOWNORMAL);
  return true;
}

// Shows the question and returns at once; the answer comes later through Continue. The count is
// returned unchanged in both cases, for Match to pass on as its own result.
int CConnect::AskOperator(const std::string& prompt, bool hiddenEntry, int count) {
  if (!ShowDialogOrAbort()) return count;
  askHidden = hiddenEntry;
  SetDlgItemTextA(dialog, IDC_LOGGING_IN, prompt.c_str());
  HWND button = GetDlgItem(dialog, IDC_CONTINUE);
  ShowWindow(button, SW_SHOW);
  EnableWindow(button, TRUE);
  ShowWindow(GetDlgItem(dialog, IDC_LINE), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_VERIFYING), SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_RECEIVED), SW_SHOW);
  HWND entry = GetDlgItem(dialog, hiddenEntry ? IDC_HIDDEN_ENTRY : IDC_PLAIN_ENTRY);
  ShowWindow(GetDlgItem(dialog, hiddenEntry ? IDC_PLAIN_ENTRY : IDC_HIDDEN_ENTRY), SW_HIDE);
  ShowWindow(entry, SW_SHOW);
  EnableWindow(entry, TRUE);
  SetWindowTextA(entry, "");
  SetFocus(entry);
  // From here until Continue, Match lets text through without looking for prompts, unless earlier
  // text is still pending.
  state = LE_STATE_ASKING;
  FlashWindow(dialog, TRUE);
  MessageBeep(MB_OK);
  FlashWindow(dialog, FALSE);
  // The operator may take any time to answer, so the timeout must not run.
  KillTimer();
  Trace("asking the operator for prompt '%s'", prompt.c_str());
  return count;
}

void CConnect::Continue() {
  // Enter and the button can arrive at any moment; they count only while a question is open.
  if (state != LE_STATE_ASKING || !dialog) return;
  HWND entry = GetDlgItem(dialog, askHidden ? IDC_HIDDEN_ENTRY : IDC_PLAIN_ENTRY);
  // The extra character is room for the terminator, which the resize below cuts off again.
  std::string answer(GetWindowTextLengthA(entry) + 1, '\0');
  GetWindowTextA(entry, &answer[0], (int)answer.size());
  answer.resize(strlen(answer.c_str()));
  // Keeps a typed password from staying in the control.
  SetWindowTextA(entry, "");
  // Set before the write, so that an echo that comes back quickly is already masked.
  if (askHidden) echoMask = answer.substr(0, 512);
  bool written = WriteResponse(answer, askHidden);
  Wipe(answer);
  if (written) {
    state = LE_STATE_RUNNING;
  } else {
    Error(IDS_WRITE_FAILED);
    // Error aborts the script when the dialog is not visible, and there is then nothing left to
    // update.
    if (!dialog) return;
  }
  StartTimer();
  for (int id : {IDC_HIDDEN_ENTRY, IDC_PLAIN_ENTRY, IDC_CONTINUE, IDC_RECEIVED})
    ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
  // A failed write keeps its error shown.
  if (state != LE_STATE_STOPPED) ShowWindow(GetDlgItem(dialog, IDC_ERROR_ICON), SW_HIDE);
  for (int id : {IDC_LOGGING_IN, IDC_LINE, IDC_VERIFYING}) {
    ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    if (state != LE_STATE_STOPPED) EnableWindow(GetDlgItem(dialog, id), TRUE);
  }
  bool show = loginRunning ? settings.loginShowProgress : settings.logoutShowProgress;
  // The dialog may have been shown for this question alone, so it is hidden again unless progress
  // is wanted.
  if (!show) ShowWindow(dialog, SW_HIDE);
  // If the question belonged to the last line, no further prompt is awaited and the run ends here.
  if (nCommand >= nMax && state != LE_STATE_STOPPED) Abort();
}

// With a visible dialog the script stops and the message stays until the operator closes it.
// Otherwise nobody could read it, and the run is aborted at once. After this call a caller must
// test the dialog or ScriptRunning.
void CConnect::Error(UINT textId) {
  KillTimer();
  Send(loginRunning ? LOGIN_FAILED : LOGOUT_FAILED);
  Trace("script failed: %s", LeString(textId).c_str());
  if (!dialog || !IsWindowVisible(dialog)) {
    Abort();
    return;
  }
  FlashWindow(dialog, TRUE);
  for (int beep = 0; beep < 3; ++beep) {
    // Two waits of 200 ms part the three beeps, so the calling thread is held for at least 400 ms.
    if (beep) Sleep(200);
    MessageBeep(MB_ICONHAND);
  }
  state = LE_STATE_STOPPED;
  HWND icon = GetDlgItem(dialog, IDC_ERROR_ICON);
  SendMessageA(icon, STM_SETICON, (WPARAM)LoadIconA(0, (LPCSTR)IDI_HAND), 0);
  ShowWindow(icon, SW_SHOW);
  SetDlgItemTextA(dialog, IDC_VERIFYING, LeString(textId).c_str());
  EnableWindow(GetDlgItem(dialog, IDC_LINE), FALSE);
  EnableWindow(GetDlgItem(dialog, IDC_LOGGING_IN), FALSE);
}

// Ends a login or a logout and clears what the run left behind. A call while no login is running
// is treated as the end of a logout.
void CConnect::Abort() {
  KillTimer();
  if (dialog) {
    MSG message;
    // Stopping a timer does not remove WM_TIMER messages already in the queue, so they are taken
    // out before the window is destroyed.
    while (PeekMessageA(&message, dialog, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    }
    HWND window = dialog;
    dialog = 0;
    DestroyConnectDialog(window);
  }
  state = LE_STATE_IDLE;
  // Replacing the script would free these strings with their contents still in memory.
  for (std::string& response : script.responses) Wipe(response);
  script = TLoginScript();
  failures.clear();
  // Nothing hands text over once no script runs.
  Wipe(received);
  pending = 0;
  handedOver = 0;
  bool wasLogin = loginRunning;
  // The flags fall before the event is sent, so that a handler calling back in finds no running
  // script. wasLogin keeps which of the two events is due.
  loginRunning = logoutRunning = false;
  if (wasLogin) {
    Trace("login ended");
    Send(LOGIN_STOP);
  } else {
    // Lets Close return at once from now on instead of running the logout a second time.
    logoutDone = true;
    Trace("logout ended");
    Send(LOGOUT_STOP);
  }
}

// data holds count new bytes and has room for size bytes; the result is how many bytes in it the
// caller may use. If text is pending, data serves only as the output buffer and the script does
// not advance.
int CConnect::Match(char* data, int count, int size) {
  try {
    if (pending) return HandOver(data, size);
    if (state == LE_STATE_STOPPED || state == LE_STATE_ASKING) return count;
    if (nCommand != 0) KillTimer();
    // Zero bytes become blanks, so the buffer can be searched and shown as ordinary text.
    for (int i = 0; i < count; ++i) received += data[i] ? data[i] : ' ';
    bool login = loginRunning;
    if (nCommand == 0 && dialog && IsWindowVisible(dialog)) {
      std::string line = LeString(login ? IDS_LOGGING_IN : IDS_LOGGING_OUT) + " ";
      // "C:\\scripts\\a.txt" gives "a.txt". Without a separator npos + 1 wraps to 0 and the whole
      // name is shown.
      if (fromFile) line += scriptFileName.substr(scriptFileName.find_last_of("\\/") + 1);
      SetDlgItemTextA(dialog, IDC_LOGGING_IN, line.c_str());
    }

    bool found = false, testedOrdinary = false, first = true;
    size_t line = currentLine;
    std::string prompt, response;
    while (line < script.prompts.size()) {
      prompt = DecodeEscapes(script.prompts[line]);
      response = script.responses[line];
      if (first) ShowProgressLines(prompt);
      first = false;
      size_t failureEnd = std::string::npos;
      // Failure texts are tested before the prompt, because a rejected login is often followed by
      // a fresh prompt that would otherwise match.
      for (const std::string& failure : failures) {
        size_t at = received.find(failure, failureSearch);
        if (at != std::string::npos) {
          failureEnd = at + failure.size();
          break;
        }
      }
      if (failureEnd != std::string::npos) {
        Restart(line, failureEnd);
        line = 0;
        continue;
      }
      if (IsPauseCommand(prompt) || IsSendCommand(prompt)) {
        found = !testedOrdinary;
        if (found) Trace(IsSendCommand(prompt) ? "Found internal cmd LE_Send" : "Found internal cmd LE_Pause/Orvel_Pause_LE");
        break;
      }
      testedOrdinary = true;
      // An empty prompt matches without any text.
      found = prompt.empty() || received.find(prompt) != std::string::npos;
      Trace("Prompt ('%s') was %s, nCurrCommand(nMax): %i(%i)", prompt.c_str(), found ? "found!" : "not found",
            (int)line, nMax);
      if (found) break;
      if (line + 1 < script.prompts.size() && state == LE_STATE_RUNNING) {
        ++line;
        continue;
      }
      break;
    }

    int result = 0;
    if (!found) {
      // The text waits in the received buffer until a prompt is found; the
      // caller gets no filler for it.
      memset(data, 0, count);
      MaskEcho();
    } else {
      // Advanced before the response is written or asked for, since Continue relies on nCommand to
      // recognise the last line.
      currentLine = line + 1;
      nCommand = (int)line + 1;
      Trace("Found prompt('%s'), nCommand=%i", prompt.c_str(), nCommand);
      if (response.empty() || response == "*") return AskOperator(prompt, response == "*", count);
      bool written = true;
      if (IsPauseCommand(prompt)) {
        // The response is read as seconds, so "3" waits 3000 ms, and text without a leading number
        // gives 0. The thread is blocked meanwhile.
        Sleep((DWORD)strtoul(response.c_str(), 0, 10) * 1000);
        memset(data, 0, count);
      } else {
        if (IsSendCommand(prompt)) memset(data, 0, count);
        written = WriteResponse(response, script.hidden[line]);
      }
      if (!written) {
        Error(IDS_WRITE_FAILED);
        // Error may have aborted the run and emptied the script, in which case script.hidden[line]
        // below no longer exists.
        if (!ScriptRunning()) {
          Wipe(response);
          return 0;
        }
      } else {
        Send(login ? LOGIN_PROGRESS : LOGOUT_PROGRESS, nMax ? nCommand * 100 / nMax : 100);
      }
      MaskEcho();
      // The whole buffer is released, but only size bytes fit now; the rest is fetched by later
      // calls.
      pending = received.size();
      handedOver = 0;
      result = HandOver(data, size);
      // The mask changes only when nothing is left to hand over from the text received so far.
      if (received.empty() && script.hidden[line]) {
        // The mask ends before the first line break: "pw\r" gives "pw", and a response without one
        // is used whole, up to 512 characters.
        size_t end = response.find_first_of("\r\n");
        echoMask = response.substr(0, end).substr(0, 512);
      }
      Wipe(response);
    }
    // No prompt is awaited after the last line, so the run ends here rather than by the timeout.
    if (nCommand >= nMax && state != LE_STATE_STOPPED) {
      Abort();
      return 0;
    }
    StartTimer();
    return result;
  } catch (const std::bad_alloc&) {
    MessageBoxA(GetActiveWindow(), "Memory full", "Automated Login", MB_OK | MB_ICONSTOP);
    return count;
  }
}

int CConnect::ReadFilter(HCHANNEL forChannel, char* buffer, int size, int count) {
  // Remembered first, because Match may end the login, and the last chunk must still follow the
  // echo setting.
  bool login = loginRunning;
  int kept;
  // A read without new data is the chance to fetch text that did not fit into an earlier buffer.
  if (count == 0 && pending) {
    kept = Match(buffer, 0, size);
  } else {
    // Zero and negative counts go back to the caller unchanged.
    if (count <= 0) return count;
    if (dialog) {
      // Masking works on a copy, so that Match still gets the original text.
      std::string shown(buffer, count);
      MaskText(shown, echoMask);
      AppendReceivedText(dialog, shown.data(), (int)shown.size());
    }
    kept = Match(buffer, count, size);
  }
  (void)forChannel;
  // With the echo off the caller sees nothing of the login, although the dialog has shown the
  // text.
  if (login) return settings.loginEcho ? kept : 0;
  return kept;
}

// Takes the place of the caller's reads during a logout: one chunk of up to 79 bytes per timer
// tick goes to the dialog and to Match, and what Match hands back is dropped.
void CConnect::LogoutTick() {
  if (!logoutRunning) return;
  // Text that waits is handed over (and dropped) before more is read, so
  // no chunk is lost behind it.
  if (pending) {
    char dropped[79];
    Match(dropped, 0, sizeof dropped);
    return;
  }
  char chunk[79];
  int count = COMMRead(channel, chunk, sizeof chunk);
  if (count <= 0) return;
  if (dialog) {
    std::string shown(chunk, count);
    MaskText(shown, echoMask);
    AppendReceivedText(dialog, shown.data(), (int)shown.size());
  }
  Match(chunk, count, sizeof chunk);
}

// Returns 0 only when a logout is already running, as in a nested call from its own message loop;
// 1 means that the logout is over or was not needed. A nonzero value cuts a running logout short.
int CConnect::Close(HCHANNEL forChannel, int value) {
  channel = forChannel;
  // After an aborted logout logoutDone is set and the next test returns; after an aborted login
  // the logout can still run.
  if (loginRunning || (logoutRunning && value)) Abort();
  if (!settings.logoutEnabled || logoutDone) {
    Send(LOGOUT_STOP);
    return 1;
  }
  if (logoutRunning) return 0;
  if (!LoadScript(false)) {
    Send(LOGOUT_FAILED);
    Send(LOGOUT_STOP);
    return 1;
  }
  logoutRunning = true;
  CreateDialogFor(false, settings.logoutShowProgress != 0);
  Trace("logout started, %d lines", nMax);
  Send(LOGOUT_START);
  if (logoutRunning) Begin();
  // Begin may already have ended the run and destroyed the dialog.
  if (dialog) SetTimer(dialog, LE_LOGOUT_TIMER, LE_LOGOUT_TICK_MS, 0);
  MSG message;
  // The logout needs messages for its timers, so this loop dispatches them for the whole thread
  // until Abort clears the flag.
  while (logoutRunning) {
    BOOL got = GetMessageA(&message, 0, 0, 0);
    if (got <= 0) {
      // The quit belongs to the caller's loop; the logout cannot go on.
      if (got == 0) PostQuitMessage((int)message.wParam);
      if (logoutRunning) Abort();
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 1;
}
