// CExchangeLink: the channel's life cycle, the waits over the message pump,
// the send operations and what the source and sink callbacks make of the
// exchange's lines and printouts.
#include "lmlink.h"

#include <string.h>

#include "lmreader.h"

namespace {

// Values kept once per process.
int g_terminalKind = TERMINAL_UNKNOWN;
// Set by the first header line, even one that names neither kind, so later headers are not looked
// at until ClearTerminalKindChecked.
int g_terminalKindChecked = 0;
// Set by OnMasterEvent and read by OpenChannel, which clears it before the open and again after
// the login wait.
int g_loginCompleted = 0;
// Flips with each line shown, so that the status pane changes between "X" and "x" while data comes
// in.
int g_activity = 0;
// An "END" has been seen in the NVT result being collected and only blank lines have followed it;
// see CheckNvtResultEnd.
int g_nvtEndSeen = 0;
int g_nvtLastWasEnd = 0;

const char kSpResultHeader[] = "ZEV TRAFFIC RECORDING RESULT";
const char kCpResultHeader[] = "PROCESSOR LOAD MEASUREMENT RESULT";
const char kScheduleHeading[] = "NWEEKS WEEKDAY";

// The headers TrimToKnownHeader looks for, in its order.
const char* const kKnownHeaders[] = {
    "TRAFFIC RECORDING IDENTITY", "FILE TABLE", "ZEV TRAFFIC RECORDING GROUP DATA", kSpResultHeader,
    kCpResultHeader, "PROCESSOR LOAD MEASUREMENT PROGRAM", "ZEV TRAFFIC RECORDING TIME TABLE DATA",
    "IO ALPHANUMERICAL FILE DEVICE DATA", "TRAFFIC RECORDING TIME SCHEDULE", "FMS FILE DATA", "FILE ATTRIBUTES",
    "FILE ATTRIBUTE INFINITE SEQUENTIAL FILE", "FILE PROCESS UTILITY", "VOLUME TABLE INTERNAL", "FILE DUMP",
    "INFINITE SEQUENTIAL FILE REMOVAL", "FILE REMOVING RESULT", "DESTINATION REMOVAL RESULT", "ORDERED", "EXECUTED",
    "NOT ACCEPTED", "TIME", "SP HARDWARE DATA", "SP LINK DATA"};

// The reply headers and their model files, in the order they are tried.
struct TModelRow {
  const char* header;
  const char* file;
  const char* nvtFile;  // for the NVT terminal kind, when it differs
};
// The first header found in the line wins, so the order matters: "TIME" must stay below the time
// table and time schedule rows, whose headers contain it and would otherwise get its model file.
const TModelRow kModelRows[] = {
    {"TRAFFIC RECORDING IDENTITY", "\\tridp.ppm", nullptr},
    {"FILE TABLE", "\\fileTable.ppm", nullptr},
    {"ZEV TRAFFIC RECORDING GROUP DATA", "\\ilrgp.ppm", nullptr},
    {kSpResultHeader, "\\iltti.ppm", nullptr},
    {kCpResultHeader, "\\trtsi.ppm", nullptr},
    {"PROCESSOR LOAD MEASUREMENT PROGRAM", "\\plsmp.ppm", nullptr},
    {"ZEV TRAFFIC RECORDING TIME TABLE DATA", "\\ilttp.ppm", nullptr},
    {"IO ALPHANUMERICAL FILE DEVICE DATA", "\\ioafp.ppm", nullptr},
    {"TRAFFIC RECORDING TIME SCHEDULE", "\\trtsp.ppm", nullptr},
    {"FMS FILE DATA", "\\fmsfiledata.ppm", nullptr},
    {"FILE ATTRIBUTES", "\\infip.ppm", nullptr},
    {"FILE ATTRIBUTE INFINITE SEQUENTIAL FILE", "\\ioifp.ppm", "\\ioifp_20.ppm"},
    {"FILE PROCESS UTILITY", "\\infdp.ppm", nullptr},
    {"VOLUME TABLE INTERNAL", "\\invopB.ppm", nullptr},
    {"TIME", "\\caclp.ppm", nullptr},
    {"SP HARDWARE DATA", "\\imhwp.ppm", nullptr},
    {"SP LINK DATA", "\\exslp.ppm", nullptr},
};
// The index of "TRAFFIC RECORDING TIME SCHEDULE" in kModelRows, counted from 0. A row added or
// removed above it must be followed here.
const int kScheduleRow = 8;

// A null text holds nothing, so callers may pass one.
bool Holds(const char* text, const char* part) { return text && strstr(text, part) != nullptr; }

// The Ravix 20 SP result layout: a heading of date and time, then one of
// the load columns.
bool IsDateTimeHeading(const char* line) { return Holds(line, "DATE") && Holds(line, "TIME"); }
bool IsLoadColumnHeading(const char* line) { return Holds(line, "LOAD"); }

// A blank-only line, or an empty one, between the two ends of an NVT result.
bool IsBlankLine(const char* line) { return !*line || strcmp(line, " ") == 0; }
// Lines left over from the printout before (its own end mark, blanks, the
// prompt) or the page heading that the module puts at the head of the
// next one; a printout is judged by the first line after them.
bool IsLeadingNoise(const char* line) {
  CString text(line);
  text.Trim(" ");
  // "<" and "END" must be the whole line once the blanks are off; a longer line that contains them
  // is not noise.
  return text.IsEmpty() || text == "<" || text == "END" || (Holds(text, "TIME") && Holds(text, "PAGE"));
}

}  // namespace

BEGIN_MESSAGE_MAP(CExchangeLink, CWnd)
ON_WM_TIMER()
ON_MESSAGE(WM_LINK_MASTER_EVENT, OnMasterEvent)
END_MESSAGE_MAP()

// ------------------------------------------------------------ life cycle

static int WINAPI NcPageCallback(HANDLE, HWND) { return 1; }

// A null console or result taker is replaced by the link's own member, so the callbacks can use
// both without a null check.
CExchangeLink::CExchangeLink(ILinkHost& host, IMmlConsoleSink* console, ILoadResultTaker* results)
    : m_host(host),
      m_console(console ? *console : m_nullConsole),
      m_results(results ? results : &m_nullResults),
      m_channelName("Default") {
  NCStartup(512, 0);
  NCRegisterCallBack(16, NcPageCallback);
  char directory[1000];
  // When the buffer is too small the call returns the size it needs, so both ends are checked. The
  // directory is read once, here; FindPrintoutModel puts it before the model file names, and a
  // later change of directory has no effect on them.
  DWORD length = GetCurrentDirectoryA(sizeof directory, directory);
  if (length > 0 && length < sizeof directory) m_workingDirectory = directory;
}

CExchangeLink::~CExchangeLink() {
  // The window goes before the module is shut down, which pairs with NCStartup in the constructor.
  if (m_hWnd) DestroyWindow();
  NCShutDown();
}

// The window exists to receive timers and posted messages; nothing is drawn in it. With a parent,
// given or the main window, it is a disabled child.
BOOL CExchangeLink::Create(CWnd* parent) {
  if (!parent) parent = AfxGetMainWnd();
  RECT empty = {0, 0, 0, 0};
  if (parent && parent->m_hWnd)
    return CWnd::Create(nullptr, "", WS_DISABLED | WS_CHILD, empty, parent, LINK_WINDOW_ID);
  // Without a usable parent it is made as a top-level window and moved under HWND_MESSAGE, where
  // it is never visible and gets no broadcasts.
  return CreateEx(0, nullptr, "", WS_DISABLED, empty, nullptr, 0) && ::SetParent(m_hWnd, HWND_MESSAGE);
}

HCHANNEL CExchangeLink::SelectChannel() {
  return NCSelectChannel(m_host.FrameWindow(), 1, kLinkClientName);
}

// Reads the error through the channel handle, so it is called before the channel is closed or
// deselected.
void CExchangeLink::StoreModuleError(HCHANNEL channel) {
  DWORD code = MML_IMaster3_GetLastError(channel);
  char text[100];
  // Ended at the start and, below, at the last byte, so the text is a valid string whether the
  // module writes nothing or fills the buffer.
  text[0] = 0;
  MML_IMaster2_FormatError(code, text, sizeof text, 0);
  text[sizeof text - 1] = 0;
  m_moduleError = text;
}

// Clears the two handles and closes nothing. OpenChannel and CloseChannel give the channel back to
// the module before they call it.
void CExchangeLink::ForgetChannel() {
  m_channel = nullptr;
  m_sink = nullptr;
}

// Opens the channel, waits for the end of the login and then checks the connection. The link's
// window must exist, as the module reports to it. On failure the channel is given back,
// m_moduleError holds the reason and the result is 0.
int CExchangeLink::OpenChannel(HCHANNEL channel) {
  m_channel = channel;
  // Cleared before the open, not after: an event that arrives during the open call itself sets the
  // flag, and the wait below is then skipped instead of lasting for ever.
  g_loginCompleted = 0;
  MmlOpenRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.openerValue = 1;
  record.hostWindow = m_host.FrameWindow();
  record.appName = kLinkClientName;
  record.flags = 0;  // synchronous: the channel lives on this thread
  record.userValue = 0;
  record.notifyWindow = m_hWnd;
  record.notifyMessage = WM_LINK_MASTER_EVENT;
  if (!MML_IMaster2_OpenChannel(channel, &record)) {
    StoreModuleError(channel);
    NCDeselectChannel(channel);
    ForgetChannel();
    return 0;
  }
  m_sink = InitSink();

  // The login ends with "login stopped"; a failed or aborted open ends the
  // wait too, as nothing would follow it.
  bool failed = false;
  while (!g_loginCompleted && !failed) {
    WPARAM code = 0;
    LPARAM value = 0;
    // The module's own event is dispatched inside this wait to OnMasterEvent, which posts it again
    // under the number waited for here. Events with other codes just go round the loop once more.
    if (WaitForMessage(WM_LINK_MASTER_REPOSTED, &code, &value) != WM_LINK_MASTER_REPOSTED) continue;
    if (code == SWP_LOGINSTOPPED) break;
    failed = code == SWP_LOGINFAILED || code == SWP_OPENFAILED || code == SWP_OPENABORTED;
  }
  g_loginCompleted = 0;

  bool verified = false;
  // At most five tries. After a failed login none is made, verified stays false, and both failures
  // share the clean-up below.
  for (int attempt = 0; attempt < 5 && !failed && !verified; ++attempt)
    verified = MML_IMaster2_VerifyConnection(channel, nullptr, nullptr, 3000) != 0;
  if (!verified) {
    StoreModuleError(channel);
    MML_IMaster2_CloseChannel(channel);
    NCDeselectChannel(channel);
    ForgetChannel();
    return 0;
  }
  return 1;
}

HMMLSINK CExchangeLink::InitSink() {
  MmlSinkRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.unused1 = (DWORD)(UINT_PTR)kLinkLabel;
  // The object travels as the user value; SinkCallback casts it back to find the link.
  record.userValue = (DWORD)(UINT_PTR)this;
  record.callback = SinkCallback;
  return MML_ISink_Init(m_channel, &record);
}

// The link's own settings: automatic connection, confirmation, retry and
// reconnection on; no scripts and no break points. The module watches for
// "ORDERED" by itself only when asked to (the autoRelease word); the link
// does not ask, as it ends the dialogue and releases itself.
void CExchangeLink::ApplyTrafficSettings() {
  TrafficSettings settings;
  memset(&settings, 0, sizeof settings);
  settings.size = sizeof settings;
  settings.autoConnect = 1;
  settings.autoConfirm = 1;
  settings.busyRetry = 1;       // autoRetry
  settings.orderedHandling = 0;  // autoRelease
  settings.afterRelease = 1;     // autoReconnect
  settings.kept[3] = 1;          // noScript
  settings.kept[4] = 1;          // noScriptVars
  settings.kept[5] = 1;          // disableBrkPts
  MML_ISource_SetTrafficSettings(m_channel, &settings);
}

// Registers the link as a source on the channel from OpenChannel, applies the settings and checks
// the connection again. The settings need a registered source and are skipped without one. On
// failure the error text is kept and the channel forgotten, so that later sends answer
// LINK_NO_CHANNEL.
int CExchangeLink::VerifyConnection() {
  MMLSOURCE source;
  memset(&source, 0, sizeof source);
  source.size = sizeof source;
  source.name = kLinkLabel;
  source.userValue = (DWORD)(UINT_PTR)this;
  source.callback = SourceCallback;
  bool attached = MML_ISource_Init(m_channel, &source) != 0;
  if (attached) ApplyTrafficSettings();
  if (!attached || !MML_IMaster2_VerifyConnection(m_channel, nullptr, nullptr, 3000)) {
    StoreModuleError(m_channel);
    ForgetChannel();
    return 0;
  }
  return 1;
}

// May be called without a channel: the timer, name and status are reset all the same. Source and
// sink are taken off before the channel they hang on is closed, and the handle is deselected last.
int CExchangeLink::CloseChannel() {
  StopIdleRelease();
  if (m_channel) {
    MML_ISource_Done(m_channel);
    if (m_sink) MML_ISink_Done(m_channel, m_sink);
    MML_IMaster2_CloseChannel(m_channel);
    NCDeselectChannel(m_channel);
  }
  ForgetChannel();
  // This name is also a mark: only while it stands does OnLine take a new name from a header line.
  m_channelName = "Default";
  m_host.SetChannelStatus("No channel", 2);
  return 1;
}

int CExchangeLink::ShowChannelProperties() {
  if (!m_channel) return 0;
  CWnd* parent = GetParent();
  return NCShowProperties(m_channel, parent ? parent->m_hWnd : nullptr, 0, nullptr);
}

// A null channel means the link's own. Without either, or when the module cannot tell the name,
// the text is empty.
CString CExchangeLink::GetChannelProperty(HCHANNEL channel) {
  if (!channel) channel = m_channel;
  if (!channel) return "";
  char name[256];
  if (!NCGetProp(channel, &GUID_NC_NAME, 0, name, sizeof name)) return "";
  name[sizeof name - 1] = 0;
  return name;
}

CString CExchangeLink::GetFilesRegistryKey() {
  return CString("Software\\Norvalis\\") + AfxGetAppName() + "\\Files\\";
}

int CExchangeLink::TerminalKind() { return g_terminalKind; }
// The old kind stays in force until the next header line names another.
void CExchangeLink::ClearTerminalKindChecked() { g_terminalKindChecked = 0; }

// ------------------------------------------------------------ waits

// The waits take the thread's messages in their order and dispatch them,
// so that the module's window, its timers and the rest of the program go
// on; a message that ends the wait is taken off the queue, not dispatched.
// Taking it in the same step closes the gap in which a message posted from
// another thread could be dispatched unseen.
bool CExchangeLink::NextMessage(MSG& msg) {
  while (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  // The process ends here, so the loops built on NextMessage need no exit of their own for a quit.
  if (msg.message == WM_QUIT) ExitProcess(0);
  return true;
}

void CExchangeLink::Dispatch(MSG& msg) {
  CWinApp* app = AfxGetApp();
  // The application sees the message first, as in its main loop, so that keyboard shortcuts still
  // work during a wait.
  if (app && app->PreTranslateMessage(&msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

// Returns the number of the message that ended the wait. It has no time limit of its own: a timer
// or a callback must be due to post one of the ends, which count only when addressed to the link's
// window. A stop may also be addressed to the frame.
UINT CExchangeLink::PumpUntil(const UINT* ends, int count, bool stopToo) {
  HWND frame = m_host.FrameWindow();
  for (;;) {
    MSG msg;
    NextMessage(msg);
    // The test for a null frame is needed because thread messages carry a null window and would
    // match it.
    if (stopToo && msg.message == WM_LINK_STOP && (msg.hwnd == m_hWnd || (frame && msg.hwnd == frame)))
      return WM_LINK_STOP;
    if (msg.hwnd == m_hWnd)
      for (int i = 0; i < count; ++i)
        if (msg.message == ends[i]) return msg.message;
    Dispatch(msg);
  }
}

UINT CExchangeLink::WaitForMessage(UINT message, WPARAM* wParam, LPARAM* lParam) {
  for (;;) {
    MSG msg;
    NextMessage(msg);
    // The out values are overwritten by each message to this window, so on return they belong to
    // the one waited for.
    if (msg.hwnd == m_hWnd) {
      *wParam = msg.wParam;
      *lParam = msg.lParam;
      if (msg.message == message) return message;
    }
    Dispatch(msg);
  }
}

void CExchangeLink::Purge(UINT first, UINT last) {
  MSG msg;
  while (PeekMessageA(&msg, m_hWnd, first, last, PM_REMOVE)) {
  }
}

// Timer 130 is stopped when its wait ends, and what it posted is dropped,
// so that no 1032 of this wait ends a later one.
void CExchangeLink::Wait(UINT ms) {
  SetTimer(LINK_TIMER_WAIT, ms ? ms : 1);
  const UINT ends[] = {WM_LINK_WAIT_ELAPSED};
  PumpUntil(ends, 1, false);
  KillTimer(LINK_TIMER_WAIT);
  Purge(WM_LINK_WAIT_ELAPSED, WM_LINK_WAIT_ELAPSED);
}

// Setting a timer that already runs starts it again, so the reply counts as complete 100 ms after
// the last call. That leaves time for lines still on their way.
void CExchangeLink::ArmReplyComplete() { SetTimer(LINK_TIMER_REPLY, 100); }
void CExchangeLink::ArmNotAccepted() { SetTimer(LINK_TIMER_NOT_ACCEPTED, 100); }

// No channel, or a status that cannot be read, counts as "no sub-mode".
int CExchangeLink::IsSubModePrompt() {
  DWORD status = 0;
  if (!m_channel || !MML_ISource_Status(m_channel, &status)) return 0;
  return (status & MML_STATUS_SUBPROMPT) ? 1 : 0;
}

// Here the doubt goes the other way: without a channel or a readable status the link counts as
// disconnected.
int CExchangeLink::IsDisconnected() {
  DWORD status = 0;
  if (!m_channel || !MML_ISource_Status(m_channel, &status)) return 1;
  return (status & MML_STATUS_CONNECTED) ? 0 : 1;
}

int CExchangeLink::InSubMode() {
  // The pump gets 200 ms first, so that a prompt still under way can show in the status.
  Wait(200);
  return IsSubModePrompt();
}

void CExchangeLink::StartIdleRelease() {
  // The timer repeats until StopIdleRelease; calling this again starts the interval afresh.
  m_idleReleaseOn = 1;
  SetTimer(LINK_TIMER_IDLE_RELEASE, LINK_IDLE_RELEASE_MS);
}

void CExchangeLink::StopIdleRelease() {
  m_idleReleaseOn = 0;
  // CloseChannel comes here even when no window was made, hence the check.
  if (m_hWnd) KillTimer(LINK_TIMER_IDLE_RELEASE);
}

// Turns timers into posted messages, because the waits look for messages in the queue. Only the
// time-out ends itself after firing once; the wait, reply and not-accepted timers fire again until
// Wait or AwaitReply kills them.
void CExchangeLink::OnTimer(UINT_PTR id) {
  switch (id) {
    case LINK_TIMER_TIMEOUT:
      KillTimer(LINK_TIMER_TIMEOUT);
      PostMessage(WM_LINK_TIMEOUT);
      return;
    case LINK_TIMER_REPLY: PostMessage(WM_LINK_REPLY_COMPLETE); return;
    case LINK_TIMER_NOT_ACCEPTED: PostMessage(WM_LINK_NOT_ACCEPTED); return;
    case LINK_TIMER_WAIT: PostMessage(WM_LINK_WAIT_ELAPSED); return;
    case LINK_TIMER_IDLE_RELEASE: {
      // Never under a command in progress: its wait owns timer 100.
      DWORD status = 0;
      // Release only when connected, outside the sub-mode, with no reply awaited and the host's
      // flag clear; Release runs the pump and sets the time-out timer that a command's wait would
      // be using.
      if (m_channel && MML_ISource_Status(m_channel, &status) && (status & MML_STATUS_CONNECTED) &&
          !(status & MML_STATUS_SUBPROMPT) && !m_waitingForReply && !m_host.BusyFlag())
        Release();
      PostMessage(WM_LINK_WAIT_ELAPSED);
      return;
    }
  }
  CWnd::OnTimer(id);
}

// The event is posted on because the module may send it straight to the window, where a search of
// the queue would never find it. The flag covers a login that ends before OpenChannel starts to
// wait.
LRESULT CExchangeLink::OnMasterEvent(WPARAM wParam, LPARAM lParam) {
  PostMessage(WM_LINK_MASTER_REPOSTED, wParam, lParam);
  if (wParam == SWP_LOGINSTOPPED) g_loginCompleted = 1;
  return 1;
}

// ------------------------------------------------------------ commands

static CString WithSemicolon(const char* cmd) {
  // "END" becomes "END;", a text with a semicolon anywhere in it stays as it is, and an empty one
  // stays empty.
  CString text(cmd);
  if (!text.IsEmpty() && text.Find(';') < 0) text += ';';
  return text;
}

void CExchangeLink::StopStep() {
  // Cleared before the wait, so that an ordinary printout arriving in these two seconds is dropped
  // by OnPrintout. Collecting ends only after it, so that lines the break still brings are not
  // left for the next command.
  m_waitingForReply = 0;
  MML_ISource_Break(m_channel);
  Wait(2000);
  m_collecting = 0;
}

// The common end of a send: the time-out for the first line, then the
// reply (either success message), "NOT ACCEPTED", the time-out or a stop.
// A stop in the sub-mode leaves it and releases the exchange.
int CExchangeLink::AwaitReply(UINT success, UINT alsoSuccess) {
  // OnLine kills this timer at the first line, so it limits the silence before the reply, not the
  // reply's length. A setting of 30 gives 30000 ms.
  SetTimer(LINK_TIMER_TIMEOUT, (UINT)m_host.TimeoutSeconds() * 1000);
  const UINT ends[] = {WM_LINK_TIMEOUT, WM_LINK_NOT_ACCEPTED, success, alsoSuccess};
  int result = LINK_OK;
  // Without a second success message only three ends are searched; the fourth would be 0, which is
  // itself a valid message number.
  switch (PumpUntil(ends, alsoSuccess ? 4 : 3, true)) {
    case WM_LINK_TIMEOUT: result = LINK_TIMEOUT; break;
    case WM_LINK_NOT_ACCEPTED: result = LINK_NOT_ACCEPTED; break;
    case WM_LINK_STOP:
      StopStep();
      result = LINK_CANCELLED;
      break;
  }
  // Whatever ended the wait, no timer of it may end the next one.
  KillTimer(LINK_TIMER_TIMEOUT);
  KillTimer(LINK_TIMER_REPLY);
  KillTimer(LINK_TIMER_NOT_ACCEPTED);
  Purge(WM_LINK_REPLY_COMPLETE, WM_LINK_NOT_ACCEPTED);
  Purge(WM_LINK_SUBMODE_PROMPT, WM_LINK_SUBMODE_PROMPT);
  m_waitingForReply = 0;
  m_host.BusyFlag() = 0;
  // A prompt left open would catch the next command. SendNoWait and Release do not look at the
  // busy flag and run their own short waits.
  if (result == LINK_CANCELLED && InSubMode()) {
    Wait(100);
    SendNoWait("END;");
    Release();
  }
  return result;
}

// Sends one command, or a release in its place, and returns a LINK_ code once AwaitReply is
// through; the text is then in m_reply. The second parameter is not used here: leaving the
// sub-mode is up to the callers.
int CExchangeLink::SendAndWait(const char* cmd, int, int releaseInstead) {
  // A reference to the host's own flag, so setting it here is seen wherever the host's flag is
  // read.
  int& busy = m_host.BusyFlag();
  if (busy == 1) return LINK_BUSY;
  if (!m_channel) return LINK_NO_CHANNEL;
  m_reply.Empty();
  Wait(100);
  CString command = WithSemicolon(cmd);
  // Set only when the send is about to happen. AwaitReply clears it on each way out, and a refused
  // send must clear it here.
  busy = 1;
  m_collecting = 0;
  int sent = releaseInstead ? MML_ISource_Release(m_channel, 0)
                            : MML_ISource_SendCommand(m_channel, command, nullptr, nullptr);
  if (!sent) {
    busy = 0;
    return LINK_SEND_FAILED;
  }
  // Must be set before the pump runs in AwaitReply, since OnPrintout drops an ordinary printout
  // when no reply is awaited.
  m_waitingForReply = 1;
  return AwaitReply(WM_LINK_REPLY_COMPLETE);
}

// For a command that opens a sub-mode: the wait ends at the sub-mode prompt or at the end of the
// reply. A sub-mode still open from before is left first.
int CExchangeLink::SendCommand(const char* cmd) {
  int& busy = m_host.BusyFlag();
  m_reply.Empty();
  if (busy == 1) return m_lastResult = LINK_BUSY;
  if (!m_channel) return m_lastResult = LINK_NO_CHANNEL;
  m_collecting = 0;
  if (InSubMode()) {
    Wait(100);
    // Sent as a command that belongs to the sub-mode; otherwise it would be preceded by an "END;"
    // of its own. It takes and clears the busy flag itself, so the flag can be set for this
    // command only afterwards.
    SendCommandExpectExecuted("END;", 1, 0);
    m_reply.Empty();  // the reply is this command's, not that of "END;"
  }
  busy = 1;
  Wait(100);
  CString command = WithSemicolon(cmd);
  if (!MML_ISource_SendCommand(m_channel, command, nullptr, nullptr)) {
    busy = 0;
    return m_lastResult = LINK_SEND_FAILED;
  }
  // The sub-mode prompt ends this wait, and so does the reply's end: once
  // its first line is in, the time-out no longer runs, and a command that
  // enters no sub-mode (or an exchange that refuses it without "NOT
  // ACCEPTED") brings no sub-mode prompt at all.
  m_waitingForReply = 1;
  return m_lastResult = AwaitReply(WM_LINK_SUBMODE_PROMPT, WM_LINK_REPLY_COMPLETE);
}

// Leaves the sub-mode first unless the command belongs to it; the result
// of the send is the last result.
int CExchangeLink::SendFromTheRightMode(const char* cmd, int stayInSubMode) {
  if (!m_channel) return m_lastResult = LINK_NO_CHANNEL;
  // The check costs 200 ms, so it is skipped when the command is meant for the sub-mode.
  if (!stayInSubMode && InSubMode()) {
    Wait(100);
    SendNoWait("END;");
  }
  return m_lastResult = SendAndWait(cmd, stayInSubMode, 0);
}

// A failed send passes its own code through. Otherwise the result is 0 when the reply holds
// "EXECUTED" or a colon, and 1 when it holds neither; with noCheck the reply is not looked at.
int CExchangeLink::SendCommandExpectExecuted(const char* cmd, int stayInSubMode, int noCheck) {
  if (int result = SendFromTheRightMode(cmd, stayInSubMode)) return result;
  if (noCheck) return 0;
  return m_reply.Find("EXECUTED") >= 0 || m_reply.Find(':') >= 0 ? 0 : 1;
}

// Parses m_reply with the model its first line points to. With parse other than 1 the reader gets
// an empty model path.
int CExchangeLink::ReadReply(CPrintoutReader* reader, int parse) {
  CString model;
  if (parse == 1) {
    // Must come before the read: for a time schedule FindPrintoutModel also cuts the weekday
    // heading out of m_reply.
    if (!FindPrintoutModel(model, m_reply)) return m_lastResult = LINK_NO_MODEL;
    if (!FileExists(model)) return m_lastResult = LINK_MODEL_MISSING;
  }
  if (!reader) return m_lastResult = READER_PARSE_ERROR;
  m_lastResult = reader->Read(m_reply, model);
  // Where a reply stopped the parser, for the text of the error.
  m_parseWhere.Empty();
  // Only these two results have a place in the printout to tell about; for others m_parseWhere
  // stays empty.
  if (m_lastResult == READER_SYNTAX_ERROR || m_lastResult == READER_SCAN_ERROR) {
    APDI_String where;
    Vexa_APDI::getResultText(reader->ParseResult(), where);
    m_parseWhere = where.c_str();
  }
  return m_lastResult;
}

int CExchangeLink::SendCommandAndRead(const char* cmd, CPrintoutReader* reader, int stayInSubMode, int parse) {
  if (int result = SendFromTheRightMode(cmd, stayInSubMode)) return result;
  return ReadReply(reader, parse);
}

// For a command the exchange first answers with "ORDERED" and whose printout follows after the
// release. The steps are the command, "END;" and the release; the printout that then arrives is
// the reply that is parsed.
int CExchangeLink::SendOrderedCommandAndRead(const char* cmd, CPrintoutReader* reader, int stayInSubMode,
                                            int parse) {
  // Lets OnLine and OnPrintout take "ORDERED" as the end of a reply. It is cleared straight after
  // the send, whatever the result was.
  m_awaitingOrdered = 1;
  int result = m_channel ? SendAndWait(cmd, stayInSubMode, 0) : LINK_NO_CHANNEL;
  m_awaitingOrdered = 0;
  if (result) return m_lastResult = result;
  SendCommandExpectExecuted("END;", 1, 0);
  // With the last argument set the command text is not sent again: the channel is released, and
  // this call waits for the printout.
  result = m_lastResult = SendAndWait(cmd, 0, 1);
  // The caller sees one code for each kind of failure here, while m_lastResult keeps the exact one
  // for GetErrorText.
  if (result) return LINK_SEND_FAILED;
  return ReadReply(reader, parse);
}

// Sends the command, leaves the sub-mode and sends the command again. Each send empties m_reply
// first, so only the second answer is read.
int CExchangeLink::SendCommandTwiceAndRead(const char* cmd, CPrintoutReader* reader, int stayInSubMode, int parse) {
  if (int result = SendFromTheRightMode(cmd, stayInSubMode)) return result;
  SendCommandExpectExecuted("END;", 1, 0);
  m_lastResult = SendAndWait(cmd, stayInSubMode, 0);
  if (m_lastResult) return LINK_SEND_FAILED;
  return ReadReply(reader, parse);
}

void CExchangeLink::SendNoWait(const char* cmd) {
  // The text goes out as given, with no semicolon added, and a failed send is not reported. The
  // 1500 ms take the place of waiting for the reply.
  if (m_channel) MML_ISource_SendCommand(m_channel, cmd, nullptr, nullptr);
  Wait(1500);
}

int CExchangeLink::Connect() { return m_channel && MML_ISource_Connect(m_channel, 0) ? 1 : 0; }

// Waits up to a second for the released notice. The result 1 says that the module took the
// request, even when the notice did not come in time; 0 means no channel or a refusal.
int CExchangeLink::Release() {
  if (!m_channel || !MML_ISource_Release(m_channel, 0)) return 0;
  SetTimer(LINK_TIMER_TIMEOUT, 1000);
  const UINT ends[] = {WM_LINK_TIMEOUT, WM_LINK_RELEASED};
  PumpUntil(ends, 2, false);
  KillTimer(LINK_TIMER_TIMEOUT);
  // Both are dropped, because the one that did not end this wait may be in the queue and would end
  // a later one.
  Purge(WM_LINK_TIMEOUT, WM_LINK_TIMEOUT);
  Purge(WM_LINK_RELEASED, WM_LINK_RELEASED);
  return 1;
}

// ------------------------------------------------------------ models

void CExchangeLink::FirstLine(CString& out, const char* text) {
  CString all(text);
  int end = all.Find('\n');
  // A text without a line break is one line and is returned whole.
  out = end < 0 ? all : all.Left(end);
}

// Looks for the headers in the first line only, in table order. Without a match the path is
// emptied and the result is 0. A path returned here has not been checked for existence; ReadReply
// does that.
int CExchangeLink::FindPrintoutModel(CString& modelPath, const char* text) {
  CString line;
  FirstLine(line, text);
  for (int row = 0; row < (int)(sizeof kModelRows / sizeof kModelRows[0]); ++row) {
    if (line.Find(kModelRows[row].header) < 0) continue;
    const char* file = kModelRows[row].file;
    if (kModelRows[row].nvtFile && g_terminalKind == TERMINAL_NVT) file = kModelRows[row].nvtFile;
    modelPath = m_workingDirectory + file;
    if (row == kScheduleRow) {
      // The heading, the character before it and the one after it go.
      CString all(text);
      int p = all.Find(kScheduleHeading);
      // The heading has 14 characters. Found at 40 it fills 40 to 53, so Left(39) drops the
      // character before it and Mid(55) the one after it. The copy in "all" is needed because the
      // text passed in may be m_reply itself.
      if (p >= 0) m_reply = all.Left(p - 1) + all.Mid(p + 15);
    }
    return 1;
  }
  modelPath.Empty();
  return 0;
}

// ------------------------------------------------------------ callbacks

DWORD CALLBACK CExchangeLink::SourceCallback(DWORD code, SourceCallbackRecord* record) {
  CExchangeLink* link = record ? (CExchangeLink*)(UINT_PTR)record->userValue : nullptr;
  return link ? link->OnSource(code, record) : 0;
}

DWORD CALLBACK CExchangeLink::SinkCallback(DWORD code, SinkCallbackRecord* record) {
  // Answered before the record is looked at, so it does not depend on the user value.
  if (code == SWP_CANRECEIVE) return 1;
  CExchangeLink* link = record ? (CExchangeLink*)(UINT_PTR)record->userValue : nullptr;
  return link ? link->OnSink(code, record) : 0;
}

// Changes the status at once but posts the rest, since the waits find their ends in the message
// queue.
DWORD CExchangeLink::OnSource(DWORD code, SourceCallbackRecord*) {
  switch (code) {
    case SWP_PROMPT:
      // An ordinary prompt is ignored; only one of the sub-mode can end the wait in SendCommand.
      if (IsSubModePrompt()) PostMessage(WM_LINK_SUBMODE_PROMPT);
      return 0;
    case SWP_IDLE:
      if (HWND frame = m_host.FrameWindow()) ::PostMessageA(frame, WM_LINK_IDLE, 0, 0);
      return 0;
    case SWP_CONNECTED:
      m_host.SetChannelStatus("Connected", 2);
      PostMessage(WM_LINK_CONNECTED);
      return 0;
    case SWP_RELEASED:
      m_host.SetChannelStatus("Released", 2);
      PostMessage(WM_LINK_RELEASED);
      return 0;
  }
  // The other line states in this range are acknowledged with 1 and otherwise ignored; the handled
  // ones have answered 0 above.
  return code >= SWP_TRYING && code <= SWP_PORTCLOSED ? 1 : 0;
}

DWORD CExchangeLink::OnSink(DWORD code, SinkCallbackRecord* record) {
  if (code == SWP_RECEIVED) OnLine(record);
  else if (code == SWP_PRINTOUT) OnPrintout(record);
  else if (code == SWP_CANRECEIVE) return 1;
  return 0;
}

static bool IsSpontaneousKind(DWORD flags) {
  // The whole word is compared, so an alarm flag combined with another bit does not count as
  // spontaneous.
  return flags == MML_PF_ALARM || flags == MML_PF_CEASING || flags == MML_PF_CPT;
}

// Takes one line as it arrives: shows it, learns the channel's name and terminal kind from
// headers, and collects the line when a file printout is under way. Whole printouts are handled in
// OnPrintout.
void CExchangeLink::OnLine(SinkCallbackRecord* record) {
  // Each line stops the time-out, spontaneous ones included.
  KillTimer(LINK_TIMER_TIMEOUT);
  if (IsSpontaneousKind(record->flags)) return;
  const char* line = record->line ? record->line : "";
  if (Holds(line, "TIME OUT") && m_channel && Connect()) Release();
  int iog = m_host.IoGroupType();
  bool ravix = iog == IOG_RAVIX11 || iog == IOG_RAVIX20;
  if (ravix && Holds(line, "IOFAT:FILE=")) {
    // On these two types the reply is gathered line by line from here on, starting with this line;
    // OnPrintout stands back while m_collecting is set.
    m_reply.Empty();
    m_collecting = 1;
    m_alreadyHandled = 0;
  }
  m_console.AppendText(CString(line) + "\n");
  m_host.SetChannelStatus(g_activity ? "X" : "x", 3);
  g_activity = !g_activity;

  if (record->type == MML_LINE_HEADER) {
    if (m_channelName == "Default") SetChannelNameFromHeader(line);
    if (!g_terminalKindChecked) {
      g_terminalKindChecked = 1;
      if (Holds(line, "AT-")) g_terminalKind = TERMINAL_AT;
      else if (Holds(line, "NVT-")) g_terminalKind = TERMINAL_NVT;
    }
  }

  bool end = Holds(line, "END");
  if (m_collecting) {
    m_reply += CString(line) + "\n";
    // A measurement result ends at its own "*END", so CheckResultComplete answers 1 for it
    // throughout, and a plain "END" ends only other texts.
    if (!CheckResultComplete() && end) EndCollection();
    // One look at the line: a second would take its "END" for the one
    // that ends the result.
    if (g_terminalKind == TERMINAL_NVT && !CheckNvtResultEnd(line) && end) EndCollection();
  } else if (end && IsDisconnected()) {
    m_reconnect = 1;
    Connect();
  }
  if (Holds(line, "ORDERED") && m_awaitingOrdered) ArmReplyComplete();
  if ((record->flags & MML_PF_ERROR) && Holds(line, "NOT ACCEPTED")) {
    // The refusing line becomes the whole reply, since GetErrorText shows m_reply after
    // LINK_NOT_ACCEPTED.
    m_reply = line;
    ArmNotAccepted();
    m_faultCode = (record->flags & MML_PF_FAULTCODE) ? (int)record->faultCode : 0;
  }
}

bool CExchangeLink::IsMeasurementResultHeader(const char* line) {
  return Holds(line, kSpResultHeader) || Holds(line, kCpResultHeader);
}

// Takes a complete printout. A measurement result goes to the result taker even when nobody asked
// for it; other text becomes the reply, but only while a command waits for one.
void CExchangeLink::OnPrintout(SinkCallbackRecord* record) {
  m_console.AppendText("*****End of printout****\n");
  if (IsSpontaneousKind(record->flags)) {
    m_host.ShowMessage("Inside SWP_PRINTOUT");
    return;
  }
  // The text was already collected line by line. The mark serves for one printout and is then
  // cleared.
  if (m_alreadyHandled) {
    m_alreadyHandled = 0;
    return;
  }
  int iog = m_host.IoGroupType();
  if (m_collecting && (iog == IOG_RAVIX11 || iog == IOG_RAVIX20)) return;

  m_faultCode = 0;
  CString text;
  bool result = false;
  bool first = true;
  bool dateTimeSeen = false;
  const char* line = record->printout;
  if (line) line = MML_ISimple_GetNextLine(line);  // the first line is skipped
  // The count starts at 1 because one line has been skipped, and the loop ends at the reported
  // number of lines or at the last line, whichever comes first.
  for (DWORD n = 1; line && n < record->lines; ++n, line = MML_ISimple_GetNextLine(line)) {
    if (first) {
      // Noise is left out of the text too, so that the header comes to stand in its first line,
      // where FindPrintoutModel looks.
      if (IsLeadingNoise(line)) continue;
      first = false;
      result = IsMeasurementResultHeader(line);
    }
    if (!result && iog == IOG_RAVIX20) {
      if (!dateTimeSeen) {
        dateTimeSeen = IsDateTimeHeading(line);
      } else if (IsLoadColumnHeading(line)) {
        // This layout names no result header: a line with date and time followed, in a later line,
        // by one with the load tells it apart. The known header is put in front, so that the model
        // search and the splitting work as for the other layouts.
        text = CString(kSpResultHeader) + "\n" + text;
        result = true;
      }
    }
    // The line with "##" and what follows it are not part of the text.
    if (Holds(line, "##")) break;
    text += CString(line) + "\n";
  }

  if (Holds(text, "RECORDING INSTANCE DELETED BECAUSE OF OPERATOR'S REQUEST") ||
      Holds(text, "RECORDING INSTANCE ABORTED/NOT STARTED BECAUSE OF DISC ERROR")) {
    MML_ISource_Release(m_channel, 0);
    return;
  }
  if (result && Holds(text, "RECORDING INTERRUPT")) return;
  // An ordinary printout that no command waits for is dropped, so it cannot overwrite m_reply.
  if (!result && !m_waitingForReply) {
    m_reconnect = 0;
    return;
  }
  if ((record->flags & MML_PF_ORDERED) && m_awaitingOrdered) ArmReplyComplete();
  if (record->flags & MML_PF_ERROR) {
    m_reply = text;
    ArmNotAccepted();
    m_faultCode = (record->flags & MML_PF_FAULTCODE) ? (int)record->faultCode : 0;
  } else if (result) {
    ProcessMeasurementResult(text);
  } else {
    // Without a known header m_reply is left as it was, but the wait still ends, so the caller
    // does not hang.
    if (TrimToKnownHeader(text)) m_reply = text;
    ArmReplyComplete();
  }
  m_reconnect = 0;
}

// The headers are tried in list order, so the one listed first wins even when another stands
// earlier in the text. The whole text is kept in m_fullPrintout before the cut.
int CExchangeLink::TrimToKnownHeader(CString& text) {
  for (const char* header : kKnownHeaders) {
    int at = text.Find(header);
    if (at < 0) continue;
    m_fullPrintout = text;
    // One character before the header is kept when there is one: a header at 25 cuts at 24, a
    // header at 0 cuts nothing.
    text = text.Mid(at > 0 ? at - 1 : 0);
    return 1;
  }
  return 0;
}

// The result says whether the collected text is a measurement result, not whether it is finished;
// when "*END" is in it, the collection is ended on the way.
int CExchangeLink::CheckResultComplete() {
  if (!IsMeasurementResultHeader(m_reply)) return 0;
  if (m_reply.Find("*END") >= 0) EndCollection();
  return 1;
}

// The collected text is the reply; the printout that carried it is not
// taken again when the module reports it complete (its results would
// otherwise count as ones that came on their own).
void CExchangeLink::EndCollection() {
  m_collecting = 0;
  m_alreadyHandled = 1;
  ArmReplyComplete();
}

// An NVT result ends at the second "END" with nothing but blank lines between the two. "END", "",
// "END" ends it; with a data line in the middle, the last "END" counts as a first one again. As
// above, 1 means only that this is a measurement result.
int CExchangeLink::CheckNvtResultEnd(const char* line) {
  if (!IsMeasurementResultHeader(m_reply)) {
    // Another kind of text is being collected, so an "END" remembered from an earlier result must
    // not count for the next.
    g_nvtEndSeen = g_nvtLastWasEnd = 0;
    return 0;
  }
  if (Holds(line, "END")) {
    if (g_nvtEndSeen) {
      EndCollection();
    } else {
      g_nvtEndSeen = 1;
    }
  } else {
    if (!IsBlankLine(line)) g_nvtEndSeen = 0;
    g_nvtLastWasEnd = 0;
  }
  return 1;
}

// The name is the second word before "TIME": "WO EXCH1 AT-5 TIME 1015" gives "EXCH1". A line with
// a single word gives an empty name, which is no longer "Default" and so is not replaced by a
// later header.
void CExchangeLink::SetChannelNameFromHeader(const char* line) {
  CString text(line);
  text.Trim(" ");
  int time = text.Find("TIME");
  if (time >= 0) text = text.Left(time);
  int blank = text.Find(' ');
  text = blank >= 0 ? text.Mid(blank) : CString();
  text.TrimLeft(" ");
  blank = text.Find(' ');
  if (blank >= 0) text = text.Left(blank);
  m_channelName = text;
}

// ------------------------------------------------------------ results

void CExchangeLink::ProcessMeasurementResult(const char* printout) {
  CString model;
  if (!FindPrintoutModel(model, printout)) {
    m_host.ShowError(CErrorInfo("Could not process measurement result.", "Could not find a matching PPM file."));
    return;
  }
  CString text(printout);
  bool sp = Holds(text, kSpResultHeader);
  // SP is looked for first; a text with both headers is split by the SP header only.
  bool cp = !sp && Holds(text, kCpResultHeader);
  if (!sp && !cp) return;
  const char* header = sp ? kSpResultHeader : kCpResultHeader;
  while (true) {
    int at = text.Find(header);
    if (at < 0) return;
    int end = text.Find("END", at);
    if (end < 0) {
      m_host.ShowError(CErrorInfo(sp ? "Could not parse SP load measurement result."
                                     : "Could not parse CP load measurement result.",
                                  GetErrorText()));
      return;
    }
    // The 3 takes in the word "END" itself: with the header at 0 and "END" at 200 the piece has
    // 203 characters, and the search goes on from 203.
    CString piece = text.Mid(at, end + 3 - at);
    text = text.Mid(end + 3);
    m_lastResult = sp ? m_results->TakeSpLoadResult(piece, model) : m_results->TakeCpLoadResult(piece, model);
    // The first piece that is refused ends the work, and the results after it are not handed over.
    if (m_lastResult != 0) {
      m_host.ShowError(CErrorInfo(sp ? "Could not parse SP load measurement result."
                                     : "Could not parse CP load measurement result.",
                                  GetErrorText()));
      return;
    }
  }
}

// ------------------------------------------------------------ texts

CString CExchangeLink::ErrorText(int code) {
  switch (code) {
    case 3:
      return "The exchange did not response within the given timeout. Please check that the connection is not "
             "broken or change the timeout to an larger value.\nTo change the timeout choose "
             "'Preferences->General' from the menu and select the page named 'General'.";
    case 4: return "The tool was unable to send the command. Please check that the connection is not broken.";
    case 5: return "The operation was canceled.";
    case 6: return "There is no connection to the Ravix. Can't send or recieve data.";
    case 7:
      return "The program is already sending or receiving data. Please wait until the operation has completed, or "
             "choose 'Stop current operation' from the 'File' menu.";
    case 9: return "Internal error was detected.";
    case 14: return "No parse done. No error detected.";
    case 15: return "Syntax error. Printout and description not conform.";
    case 16: return "Scanner error. Not even partially described by terminal";
    case 17: return "An indicated file could not be fopen-ed.";
    case 18:
    case 19: return "Parsing Error detected";
    case 20:
      return "The Persistent Printout Model file (PPM) used by the parser in order to parse the printout was not "
             "found.";
    case 21:
    case 25: return "";
    case 22: return "The file did not contain anything that reminds of a header line.";
    case 23: return "Pointer to lookuptable was zero.";
    case 24:
      return "The PPM file needed to process this printout was not found. Please check if your working directly is "
             "correctly defined. ";
  }
  return "Unknown error.";
}

// Describes the last result. For a refused command it quotes m_reply, so it must be called before
// the next send empties that.
CString CExchangeLink::GetErrorText() const {
  if (m_lastResult == LINK_NOT_ACCEPTED) return CString("Corvid message:\n") + m_reply;
  if ((m_lastResult == READER_SYNTAX_ERROR || m_lastResult == READER_SCAN_ERROR) && !m_parseWhere.IsEmpty())
    return ErrorText(m_lastResult) + "\n" + m_parseWhere;
  return ErrorText(m_lastResult);
}
