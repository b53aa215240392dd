// The MML channel session: open and close, the waits over the message pump,
// the step sequences of the operations and what the channel, source and
// sink notifications make of the exchange's lines and printouts.
#include "xdmmlsession.h"

#include <string.h>

#include "xdframe.h"
#include "xdmodels.h"
#include "xdpages.h"

// Runs commands on one MML channel and makes asynchronous notifications look like plain calls. The
// library reports through window messages to a hidden window; the handlers note each arrival in
// m_table, gather text in m_answer or m_spontaneousText and post a private message, and WaitFor
// pumps the queue until the awaited one shows up. Operations are chains of send, wait and judge
// built on that, so other handlers of the program run in the middle of them and may stop the
// operation or close the channel. An open comes first and sets up source, sink, settings and the
// optional file copy, which runs on a worker thread and reports back to the same window.
const char* const kSpontaneousHeaders[] = {
    "FILE REMOVING RESULT", "FILE COPY INTERNAL", "FILE REMOVAL RESULT", "MEDIA ATTRIBUTES",
    "VOLUME/MEDIA INITIATED", "VOLUME LOADED", "VOLUME UNLOADED", "FILE COPY EXTERNAL",
    "MANUAL FILE TRANSFER", "COPY FILES", "FILE CHANGING RESULT"};
// The position in the table is the result's number: callers pass it as header, and OnSink sends it
// as wParam of WM_XD_SPONTANEOUS. Reordering the entries changes what each caller waits for;
// SendAwaitResult also tests for 2, the "FILE REMOVAL RESULT" entry.
const int kSpontaneousHeaderCount = (int)(sizeof kSpontaneousHeaders / sizeof kSpontaneousHeaders[0]);

// The login of a channel that never reports its end (a dead target) must not
// hold the program: a minute covers a slow login through a mediator.
DWORD CMMLChannelSession::s_loginWaitMs = 60000;
// An exchange that never answers a command must not hold the tool.
DWORD CMMLChannelSession::s_replyWaitMs = 120000;

namespace {

const char kAppName[] = "Xferdesk";
const char kSourceName[] = "Xferdesk Source";
const char kSinkName[] = "Xferdesk Sink";
const UINT kDelayTimer = 1006;
const UINT kTransferTimer = 1008;
const UINT kReplyTimer = 1009;
const int kVerifyAttempts = 7;

const GUID& kFileCopyProperty = GUID_XD_FILE_COPY_SETTINGS;
const GUID& kSettingsProperty = GUID_XD_CHANNEL_SETTINGS;

// A null text holds nothing, so callers may pass an answer that never came. The match is
// case-sensitive and may fall anywhere in the text.
bool Holds(const char* text, const char* part) { return text && strstr(text, part) != nullptr; }

}  // namespace

// The order of the tests decides: "ORDERED" wins even if a refusal stands in the same text, and an
// answer that matches nothing, or a null one, counts as success. The two halves of a refusal are
// sought separately, so both "NOT ACCEPTED", where they share the space, and "NOT YET ACCEPTED"
// match.
COpResult CheckResponse(const char* answer) {
  if (Holds(answer, "ORDERED")) return COpResult(kOpOk);
  if (Holds(answer, "NOT ") && Holds(answer, " ACCEPTED")) return COpResult(kOpNotAccepted, answer);
  if (Holds(answer, "NOT ") && Holds(answer, " EXECUTED")) return COpResult(kOpNotExecuted, answer);
  if (Holds(answer, "FAULT ") && Holds(answer, " CODE")) return COpResult(kOpNotExecuted, answer);
  return COpResult(kOpOk);
}

// The first table entry whose header occurs in the answer wins, so a header contained in another
// one depends on the table's order. Folder and file are joined as they are, without a separator
// between them. When nothing matches, path keeps its old value.
COpResult FindPrintoutModel(const char* answer, const char* folder, CString& path) {
  CString text = CString(answer ? answer : "") + "\n\n";
  for (int i = 0; i < kPrintoutModelCount; ++i) {
    if (!Holds(text, kPrintoutModels[i].header)) continue;
    path = CString(folder ? folder : "") + kPrintoutModels[i].file;
    return COpResult(kOpOk);
  }
  return COpResult(kOpNoModel, "The PPM file needed to parse this operation could no be found.");
}

BEGIN_MESSAGE_MAP(CMMLChannelSession, CWnd)
  ON_WM_TIMER()
  ON_MESSAGE(WM_XD_CHANNEL, OnChannel)
  ON_MESSAGE(WM_XD_SOURCE, OnSource)
  ON_MESSAGE(WM_XD_SINK, OnSink)
  ON_MESSAGE(WM_XD_STOP, OnStop)
  ON_MESSAGE(WM_XD_TRANSFER, OnTransfer)
END_MESSAGE_MAP()

CMMLChannelSession::CMMLChannelSession() {
  // A zero first byte means that no file copy is configured, which is the state before any channel
  // has delivered its settings.
  memset(m_fileCopy, 0, sizeof m_fileCopy);
  memset(m_table, 0, sizeof m_table);
}

CMMLChannelSession::~CMMLChannelSession() { Destroy(); }

// The channel is closed while the library is still started and the window that takes its
// notifications still exists. Each step checks its own state, so the destructor may run this again
// after an explicit call.
void CMMLChannelSession::Destroy() {
  CloseChannel();
  if (m_working.m_hWnd) m_working.DestroyWindow();
  if (m_hWnd) DestroyWindow();
  if (m_started) NCShutDown();
  m_started = false;
}

// The session's window is never shown; it exists to receive messages. When this returns FALSE
// after the window was made, Destroy still removes it.
BOOL CMMLChannelSession::Create(CWnd* frame) {
  m_frame = frame;
  RECT empty = {0, 0, 0, 0};
  if (!CreateEx(0, nullptr, "Xferdesk session", WS_DISABLED, empty, nullptr, 0)) return FALSE;
  // Without its template the session still works, only unseen.
  m_working.CreateWorking(frame, m_hWnd, WM_XD_STOP);
  if (!NCStartup(512, 0)) {
    char text[256] = "";
    NCFormatError((int)NCGetLastError(nullptr), text, sizeof text, nullptr);
    ::MessageBoxA(frame ? frame->m_hWnd : nullptr, text, kAppName, MB_OK | MB_ICONWARNING);
    return FALSE;
  }
  m_started = true;
  // The module keeps its providers for the process: a second session must
  // not add the pages twice.
  static bool registered = false;
  // The flag is set only when the registration succeeds, so a later Create tries again after a
  // failure. A failure here does not fail the session.
  if (!registered) registered = NCRegisterCallBack(NC_ORDER_CHANNEL_PAGES, AddChannelPages) != 0;
  return TRUE;
}

// The library works on the buffer of a local copy, so the caller's string is left alone.
NCHANNEL CMMLChannelSession::SelectChannelFile(const char* path) {
  if (!path) return nullptr;
  CString identifier = path;
  return NCSelectChannelDirectly(identifier.GetBuffer(identifier.GetLength() + 1), 0);
}

// Shared ending for the failures of OpenChannel: gives the selection back, drops the file copy
// object and passes the result through, so each failure can return in one line.
COpResult CMMLChannelSession::Deselect(NCHANNEL channel, const COpResult& result) {
  NCDeselectChannel(channel);
  m_busy = false;
  StopFileCopy();
  return result;
}

// Takes over the selected channel: on success it is kept in m_channel until CloseChannel, on every
// failure it is deselected here, so the caller must not deselect it again.
COpResult CMMLChannelSession::OpenChannel(NCHANNEL channel) {
  if (m_channel) {
    // The open channel stays as it is.
    NCDeselectChannel(channel);
    return COpResult(kOpMmlError, "A channel is already open. Please close and then try again.");
  }
  unsigned char usage[28];
  // Zeroed beforehand, so a property that cannot be read and leaves the buffer untouched gives
  // target 0, which is refused below.
  memset(usage, 0, sizeof usage);
  NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, usage, sizeof usage);
  int32_t target = 0;
  memcpy(&target, usage + 12, sizeof target);
  if (target != 1 && target != 5)
    return Deselect(channel, COpResult(kOpBadChannelType, "The selected target type is not supported by this tool."));

  // Asking with a null buffer yields the size of the property. The settings are taken only when
  // that size fits exactly, because the fields are later read at fixed offsets.
  if (NCGetProp(channel, &kFileCopyProperty, 0, nullptr, 0) == sizeof m_fileCopy)
    NCGetProp(channel, &kFileCopyProperty, 0, m_fileCopy, sizeof m_fileCopy);
  // The first byte is the switch for file copy; the settings handed to the transfer object begin
  // at the byte after it.
  if (m_fileCopy[0]) {
    // Must come before StartFileCopy, since it clears the pointer which that method fills.
    ResetFileCopy();
    COpResult started = StartFileCopy();
    if (!started.Succeeded()) return Deselect(channel, started);
    m_fileCopyActive = true;
  }

  // Set for the whole open: the login wait and the delays pump messages, so a command could
  // otherwise begin an operation on a half-open channel.
  m_busy = true;
  MmlOpenRecord record;
  memset(&record, 0, sizeof record);
  record.size = sizeof record;
  record.openerValue = 1;
  record.hostWindow = m_frame ? m_frame->m_hWnd : nullptr;
  record.appName = kAppName;
  record.notifyWindow = m_hWnd;
  record.notifyMessage = WM_XD_CHANNEL;
  // Both flags are cleared before the open call, because its notifications may arrive while the
  // call still runs and would be wiped out afterwards.
  m_loginEnded = false;
  m_lost = false;
  m_channel = channel;  // the notifications of the open are taken
  if (!MML_IMaster2_OpenChannel(channel, &record)) {
    // The error text is fetched while m_channel is still set, since MmlError asks for the last
    // error of that channel.
    COpResult failed = MmlError();
    m_channel = nullptr;
    return Deselect(channel, failed);
  }
  MMLSOURCE source;
  memset(&source, 0, sizeof source);
  source.size = sizeof source;
  source.name = kSourceName;
  source.notifyWindow = m_hWnd;
  source.notifyMessage = WM_XD_SOURCE;
  MML_ISource_Init(channel, &source);
  MmlSinkRecord sink;
  memset(&sink, 0, sizeof sink);
  sink.size = sizeof sink;
  sink.unused1 = (DWORD)(UINT_PTR)kSinkName;
  sink.notifyWindow = m_hWnd;
  sink.notifyMessage = WM_XD_SINK;
  m_sink = MML_ISink_Init(channel, &sink);
  TrafficSettings traffic;
  memset(&traffic, 0, sizeof traffic);
  traffic.size = sizeof traffic;
  // The 17 values are laid over the structure in one copy of 68 bytes, starting at autoConnect.
  // This holds only while the fields from there on are consecutive DWORDs in the same order as the
  // list.
  DWORD* words = &traffic.autoConnect;
  // autoConnect .. disableBrkPts, in the module's order.
  const DWORD values[17] = {1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0, 1, 1, 1};
  memcpy(words, values, sizeof values);
  MML_ISource_SetTrafficSettings(channel, &traffic);
  LoadSettings();

  bool loggedIn = WaitForLogin();
  m_loginEnded = false;
  bool verified = false;
  // Up to seven tries, ending at the first that succeeds. After a failed login the loop is not
  // entered, and the open fails as unverified.
  for (int attempt = 0; loggedIn && attempt < kVerifyAttempts && !verified; ++attempt)
    verified = MML_IMaster2_VerifyConnection(channel, nullptr, nullptr, 2500) != 0;
  if (!verified) {
    // Source and sink are given up before the channel they belong to, and m_channel is cleared
    // before the selection goes back, so late notifications are ignored.
    MML_ISource_Done(channel);
    MML_ISink_Done(channel, m_sink);
    MML_IMaster2_CloseChannel(channel);
    m_channel = nullptr;
    m_sink = nullptr;
    return Deselect(channel, COpResult(kOpMmlError, "Unable to verify connection."));
  }
  Delay(400);
  m_busy = false;
  // A stop pressed while the channel was opening is dropped here and does not cancel the first
  // operation.
  m_cancel = false;
  return COpResult(kOpOk);
}

// The login ends with "login stopped", which may have come already; a login
// that fails or a channel that reports nothing ends the wait unverified.
bool CMMLChannelSession::WaitForLogin() {
  // Elapsed time is an unsigned difference, which stays right when the tick counter wraps: from
  // 0xFFFFFF00 to 0x00000100 gives 0x200, or 512 ms.
  DWORD start = GetTickCount();
  bool failed = false;
  while (!m_loginEnded && !failed) {
    MSG msg;
    while (!m_loginEnded && ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) ExitProcess(0);
      // OnChannel notes only the end of the login in a member; the failure codes are read from the
      // message it posts, which is why the queue is inspected here before dispatching.
      if (msg.hwnd == m_hWnd && msg.message == WM_XD_CHANNEL_REPOSTED)
        failed = msg.wParam == SWP_LOGINFAILED || msg.wParam == SWP_OPENFAILED || msg.wParam == SWP_OPENABORTED;
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
    if (m_loginEnded || failed) break;
    DWORD spent = GetTickCount() - start;
    if (spent >= s_loginWaitMs) return false;
    // The queue has to be drained first, as it is above, because this call wakes for newly arrived
    // input and not for messages already seen. The check before it keeps the remaining time above
    // zero.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, s_loginWaitMs - spent, QS_ALLINPUT);
  }
  return !failed;
}

// The record has the SPG count in bytes 0 to 3 and the delay in bytes 4 to 7. A missing record or
// one of another size gives 500 ms and one SPG.
void CMMLChannelSession::LoadSettings() {
  unsigned char record[108];
  if (!m_channel || NCGetProp(m_channel, &kSettingsProperty, 0, nullptr, 0) != sizeof record) {
    m_delay = 500;
    m_spgCount = 1;
    return;
  }
  NCGetProp(m_channel, &kSettingsProperty, 0, record, sizeof record);
  int32_t delay = 500, spgs = 1;
  memcpy(&spgs, record, sizeof spgs);
  m_spgCount = spgs;
  memcpy(&delay, record + 4, sizeof delay);
  // Out of range falls back to the default and is not clamped: 3000 stays 3000, while 3001 and -1
  // both become 500.
  m_delay = delay < 0 || delay > 3000 ? 500 : delay;
}

// May be called with no channel open, when it just hides the progress window. It can also run from
// a message dispatched inside a wait; clearing m_channel is what makes that WaitFor return
// kOpMmlError.
COpResult CMMLChannelSession::CloseChannel() {
  if (m_channel) {
    NCHANNEL channel = m_channel;
    MML_ISource_Done(channel);
    MML_ISink_Done(channel, m_sink);
    MML_IMaster2_CloseChannel(channel);
    NCDeselectChannel(channel);
    m_channel = nullptr;
    m_sink = nullptr;
    m_busy = false;
    m_cancel = false;
    StopFileCopy();
  }
  m_working.Hide();
  return COpResult(kOpOk);
}

void CMMLChannelSession::ResetFileCopy() {
  m_ftp = nullptr;
  m_transferResult = COpResult(kOpOk);
  m_fileCopyActive = m_transferRunning = m_transferCancelled = m_workerRunning = false;
}

// The server, the login and the Ravix directory are tried at once, so a
// wrong setting fails the open, not the first copy.
COpResult CMMLChannelSession::StartFileCopy() {
  m_ftp = new CFtpTransfer;
  return m_ftp->TestConnection(m_fileCopy + 1);
}

void CMMLChannelSession::StopFileCopy() {
  m_fileCopyActive = false;
  // A transfer still running keeps its object until it ends.
  if (m_workerRunning) {
    // Leaves the deletion to RunTransfer, which is still waiting further down the stack and
    // deletes the object once the worker thread has ended.
    m_ftpOrphaned = true;
    return;
  }
  delete m_ftp;
  m_ftp = nullptr;
}

CString CMMLChannelSession::GetChannelName() {
  char name[257];
  memset(name, 0, sizeof name);
  // One byte less than the buffer is offered, so the zeroed last byte ends the name even when it
  // fills the rest.
  if (m_channel) NCGetProp(m_channel, &GUID_NC_NAME, 0, name, 256);
  return name;
}

// With file copy active and a directory of "node1" the result is "RAVIX-NODE1"; otherwise it is
// "RAVIX".
CString CMMLChannelSession::GetRootName() const {
  KqString root("Ravix");
  char ravix[101];
  // The directory is a field of 100 bytes that may be full and carry no end mark, hence the extra
  // byte set to zero after the copy.
  memcpy(ravix, m_fileCopy + 301, 100);
  ravix[100] = 0;
  if (m_fileCopyActive && ravix[0]) {
    root += "-";
    root += ravix;
  }
  root.ToUpper();
  return root.Text();
}

// Reads the channel's last error, so call it right after the failing call and before m_channel is
// cleared or another MML call is made.
COpResult CMMLChannelSession::MmlError() {
  char text[256] = "";
  MML_IMaster2_FormatError(MML_IMaster2_GetLastError(m_channel), text, sizeof text, 0);
  text[sizeof text - 1] = 0;
  return COpResult(kOpMmlError, CString("MML error:\n") + text);
}

// ------------------------------------------------------------ the waits

void CMMLChannelSession::RecordMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // The table has one slot for each private message: WM_USER + 1 uses slot 0 and WM_USER + 20 slot
  // 19. A second arrival overwrites the first, so a slot tells that something came, not how often.
  if (message < WM_USER + 1 || message > WM_USER + 20) return;
  TMessageEntry& entry = m_table[message - WM_USER - 1];
  entry.arrived = true;
  entry.wParam = wParam;
  entry.lParam = lParam;
}

// Both halves are needed. The post makes a waiting GetMessage return; the record tells WaitFor of
// the arrival even when the message was not at the head of the queue as it looked.
void CMMLChannelSession::PostRecorded(UINT message, WPARAM wParam, LPARAM lParam) {
  RecordMessage(message, wParam, lParam);
  PostMessage(message, wParam, lParam);
}

// Pauses without freezing the program: the timer leads through OnTimer to WM_XD_DELAYED, and
// messages are handled meanwhile. Anything may have changed afterwards, m_channel included. A
// stop, an expired reply timer or a lost channel cuts the pause short.
int CMMLChannelSession::Delay(UINT ms) {
  KillTimer(kDelayTimer);
  SetTimer(kDelayTimer, ms, nullptr);
  int result = WaitFor(WM_XD_DELAYED, 0);
  KillTimer(kDelayTimer);
  return result;
}

// Turns the wait's number into a result: 0 is success, a negative number a stop, and a lost
// channel gets its own text. Other codes, such as kOpTimedOut, pass through without text.
COpResult CMMLChannelSession::Await(UINT message, WPARAM wParam) {
  int waited = WaitFor(message, wParam);
  if (waited == kOpMmlError) return COpResult(kOpMmlError, CString("MML error:\n") + CMainFrame::kConnectionLost);
  return waited < 0 ? COpResult(kOpCancelled, "Canceled") : COpResult(waited);
}

COpResult CMMLChannelSession::AwaitReply() {
  m_timedOut = false;
  SetTimer(kReplyTimer, s_replyWaitMs, nullptr);
  COpResult result = Await(WM_XD_ANSWER, 0);
  KillTimer(kReplyTimer);
  // Cleared again because WaitFor tests this flag whatever it waits for; left set, it would end
  // the next Delay at once.
  m_timedOut = false;
  return result;
}

int CMMLChannelSession::WaitFor(UINT message, WPARAM wParam) {
  // There is no range check here, so message must lie between WM_USER + 1 and WM_USER + 20.
  TMessageEntry& entry = m_table[message - WM_USER - 1];
  // A channel lost or closed under the wait ends it: nothing will come.
  bool open = m_channel != nullptr;
  // An arrival recorded earlier does not count, so a caller that may be overtaken has to look at
  // the slot itself, as SendAwaitResult does. A message still in the queue is found by the peek
  // below.
  entry.arrived = false;
  for (;;) {
    bool ending = false;
    int result = 0;
    MSG msg;
    // The message is only looked at here and stays queued, so that it is dispatched below like any
    // other before the wait returns.
    if (::PeekMessageA(&msg, m_hWnd, 0, 0, PM_NOREMOVE)) {
      if (msg.message == message && msg.wParam == wParam) ending = true;
      if (msg.message == WM_XD_BREAK) {
        if (!m_channel || !MML_ISource_Break(m_channel)) ShowStatus("Unable to break!", MB_ICONINFORMATION);
        result = -1;
        ending = true;
      }
    }
    if (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) ExitProcess(0);
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) ExitProcess(0);
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
    // The order sets the priority: a stop beats a timeout, a timeout beats a lost channel, and
    // each beats an answer that arrived in the same pass.
    if (m_cancel) return -1;
    if (m_timedOut) return kOpTimedOut;
    // Applies only to waits begun with a channel. A Delay run with no channel open goes its full
    // time, even though m_lost keeps its value until the next open.
    if (open && (m_lost || !m_channel)) return kOpMmlError;
    if (ending) return result;
    if (entry.arrived && entry.wParam == wParam) {
      entry.arrived = false;
      return 0;
    }
  }
}

// ------------------------------------------------------------ operations

bool CMMLChannelSession::BeginOperation() {
  if (m_busy) return false;
  m_cancel = false;
  m_busy = true;
  return true;
}

// A missing channel or a failed status call also gives false, so false does not prove that the
// exchange is at its normal prompt.
bool CMMLChannelSession::InSubmode() {
  DWORD status = 0;
  return m_channel && MML_ISource_Status(m_channel, &status) && (status & MML_STATUS_SUBPROMPT);
}

COpResult CMMLChannelSession::Send(const char* command, const char* subText) {
  m_working.SetSubText(subText ? CString(subText) : CString("Processing command: ") + command);
  // Emptied before sending, because the first lines of the answer may come as soon as the command
  // is out. There is no check of m_channel; callers make it before their steps.
  m_answer = "";
  if (!MML_ISource_SendCommand(m_channel, command, nullptr, nullptr)) return MmlError();
  return COpResult(kOpOk);
}

// Asking for sub-mode only checks for it: EnterSubmode must have run before. Asking for normal
// mode leaves a sub-mode that is still open.
COpResult CMMLChannelSession::EnsureMode(bool inSubmode) {
  Delay(m_delay);
  COpResult result;
  if (inSubmode) {
    if (!InSubmode()) result = COpResult(kOpNoSubmode, "Could not enter sub command mode.");
  } else if (InSubmode()) {
    result = LeaveSubmode();
  }
  if (result.Succeeded()) Delay(m_delay);
  return result;
}

// The steps run while each leaves 0; a stop turns the result into -1.
#define XD_STEP(expression)                                   \
  do {                                                        \
    if (result.Succeeded()) result = (expression);            \
    if (m_cancel) result = COpResult(kOpCancelled, "Canceled"); \
  } while (0)

COpResult CMMLChannelSession::Execute(const char* command, bool inSubmode, KqString& answer) {
  Delay(m_delay);
  // The channel is tested after the delay, since it may have been closed by a message handled
  // during it. The steps below are skipped when it is gone, and answer is filled only on success.
  COpResult result = m_channel ? COpResult(kOpOk) : COpResult(kOpNotHandled);
  XD_STEP(EnsureMode(inSubmode));
  XD_STEP(Send(command));
  XD_STEP(AwaitReply());
  XD_STEP(CheckResponse(m_answer.Text()));
  if (result.Succeeded()) answer = m_answer;
  Delay(m_delay);
  return result.Cancelled() ? COpResult(kOpCancelled, "Canceled") : result;
}

// Stricter than Execute: the answer has to contain "EXECUTED", and anything else is returned as a
// refusal with the exchange's text.
COpResult CMMLChannelSession::SendExpectExecuted(const char* command, bool inSubmode) {
  COpResult result = m_channel ? COpResult(kOpOk) : COpResult(kOpNotHandled);
  XD_STEP(EnsureMode(inSubmode));
  XD_STEP(Send(command));
  XD_STEP(AwaitReply());
  // "NOT EXECUTED" holds "EXECUTED" too: it is the exchange's refusal.
  XD_STEP(Holds(m_answer.Text(), "EXECUTED") && !Holds(m_answer.Text(), "NOT EXECUTED")
              ? COpResult(kOpOk)
              : COpResult(kOpNotExecuted, m_answer));
  Delay(m_delay);
  return result.Cancelled() ? COpResult(kOpCancelled, "Canceled") : result;
}

// Handles commands with two replies: first the answer, then a result printout that comes by itself
// later and is recognised by its header number. The text in spontaneous is filled even when that
// printout reports a failure.
COpResult CMMLChannelSession::SendAwaitResult(const char* command, int header, bool inSubmode,
                                                        KqString& spontaneous) {
  COpResult result = m_channel ? COpResult(kOpOk) : COpResult(kOpNotHandled);
  XD_STEP(EnsureMode(inSubmode));
  // The module releases on "ORDERED" by itself, so the result may come
  // before its wait begins: it is kept from here on.
  TMessageEntry& ended = m_table[WM_XD_SPONTANEOUS - WM_USER - 1];
  ended.arrived = false;
  m_spontaneousText = "";
  XD_STEP(Send(command));
  XD_STEP(AwaitReply());
  // A removal is carried out only when the exchange gets it a second time:
  // it asks for that, and the second answer is the command's.
  if (result.Succeeded() && Holds(m_answer.Text(), "REPEAT COMMAND")) {
    Delay(m_delay);
    XD_STEP(Send(command));
    XD_STEP(AwaitReply());
    // Asked once more: the exchange did not take it, and no result comes.
    if (result.Succeeded() && Holds(m_answer.Text(), "REPEAT COMMAND")) result = COpResult(kOpNotExecuted, m_answer);
  }
  // The removal result follows its answer at once.
  if (result.Succeeded() && header != 2) Delay(m_delay);
  XD_STEP(CheckResponse(m_answer.Text()));
  // An answer that is the result itself, not "ORDERED": no result follows
  // the release, so nothing is waited for.
  bool known = header >= 0 && header < kSpontaneousHeaderCount;
  const char* answered = known && m_answer.Text() && !Holds(m_answer.Text(), "ORDERED")
                             ? strstr(m_answer.Text(), kSpontaneousHeaders[header])
                             : nullptr;
  bool printed = false;  // the result came, judged in result
  if (answered && !result.Cancelled()) {
    // This copy must come before LeaveSubmode, because answered points into m_answer, and the
    // "END;" sent there empties it.
    spontaneous = answered;
    printed = true;
    if (inSubmode) {
      COpResult left = LeaveSubmode();
      if (result.Succeeded()) result = left;
    }
  } else {
    if (result.Succeeded()) m_answer = "";
    if (inSubmode) XD_STEP(LeaveSubmode());
    XD_STEP(Release());
    if (result.Succeeded()) m_working.SetSubText("Waiting for spontaneous printout...");
    // The result may have come during the delays or while leaving the sub-mode. Await would clear
    // that record and wait for a second one, so the slot is checked first, including its number: a
    // recorded 3 does not satisfy a wait for 2.
    if (!(ended.arrived && ended.wParam == (WPARAM)header)) XD_STEP(Await(WM_XD_SPONTANEOUS, (WPARAM)header));
    if (result.Succeeded()) {
      // The result's own lines, from its header on.
      KqString cut(m_spontaneousText);
      // The printout is judged like an answer: one that contains "FAULT CODE" turns an accepted
      // command into kOpNotExecuted.
      result = CheckResponse(cut.Text());
      spontaneous = cut;
      printed = true;
    }
  }
  if (printed && !result.Cancelled()) {
    // Back to a known state whatever the result said: connected, through
    // SPG 0's sub-mode. The printed result counts before a failure here.
    Delay(m_delay);
    COpResult back = Connect();
    if (back.Succeeded()) back = EnterSubmode("INMCT:SPG=0;");
    if (back.Succeeded()) Delay(m_delay);
    // Tested even when the entry failed, so that a sub-mode that was reached after all is not left
    // open.
    if (back.Succeeded() || InSubmode()) {
      COpResult left = LeaveSubmode();
      if (back.Succeeded()) back = left;
    }
    if (m_cancel) back = COpResult(kOpCancelled, "Canceled");
    // A failure on the way back replaces only a success; a refusal by the exchange keeps its own
    // text. A stop replaces either.
    if (result.Succeeded() || back.Cancelled()) result = back;
  }
  Delay(m_delay);
  return result.Cancelled() ? COpResult(kOpCancelled, "Canceled") : result;
}

// The model file is chosen by the header in the answer. If none fits, kOpNoModel is returned and
// the decoder is not called.
COpResult CMMLChannelSession::Decode(const KqString& answer, CPrintoutDecoder& decoder) {
  KqString reply = answer + "\n\n";
  CString model;
  COpResult result = FindPrintoutModel(reply.Text(), m_modelFolder, model);
  if (result.Succeeded()) result = decoder.Decode(reply, KqString((const char*)model));
  return result;
}

COpResult CMMLChannelSession::SendAndDecode(const char* command, CPrintoutDecoder& decoder, bool inSubmode) {
  KqString answer;
  COpResult result = Execute(command, inSubmode, answer);
  return result.Succeeded() ? Decode(answer, decoder) : result;
}

COpResult CMMLChannelSession::SendAwaitResult(const char* command, int header, bool inSubmode) {
  KqString answer;
  return SendAwaitResult(command, header, inSubmode, answer);
}

COpResult CMMLChannelSession::SendAwaitAndDecode(const char* command, int header, CPrintoutDecoder& decoder,
                                                 bool inSubmode) {
  KqString answer;
  COpResult result = SendAwaitResult(command, header, inSubmode, answer);
  return result.Succeeded() ? Decode(answer, decoder) : result;
}

// Returns once the command is sent, without a mode check, progress text or wait; what the exchange
// replies arrives through OnSink.
COpResult CMMLChannelSession::SendLine(const char* command) {
  if (!m_channel) return COpResult(kOpNotHandled);
  m_answer = "";
  if (!MML_ISource_SendCommand(m_channel, command, nullptr, nullptr)) return MmlError();
  return COpResult(kOpOk);
}

COpResult CMMLChannelSession::EnterSubmode(const char* command) {
  Delay(m_delay);
  COpResult result = m_channel ? COpResult(kOpOk) : COpResult(kOpNotHandled);
  // An open sub-mode is left first, so the command is given from the normal prompt.
  if (result.Succeeded() && InSubmode()) {
    Delay(m_delay);
    XD_STEP(LeaveSubmode());
  }
  XD_STEP(Send(command, CString("Entering submode :") + command));
  XD_STEP(Await(WM_XD_PROMPT, 0));
  if (result.Succeeded()) Delay(m_delay);
  // A prompt alone does not prove the change, as the normal prompt raises the same message; the
  // channel's status decides.
  XD_STEP(InSubmode() ? COpResult(kOpOk) : COpResult(kOpNoSubmode, "Could not enter sub command mode."));
  return result.Cancelled() ? COpResult(kOpCancelled, "Canceled") : result;
}

// Does not check whether a sub-mode is open. Sending "END;" empties m_answer, so a caller that
// still needs the answer must copy it beforehand.
COpResult CMMLChannelSession::LeaveSubmode() {
  Delay(m_delay);
  COpResult result = m_channel ? COpResult(kOpOk) : COpResult(kOpNotHandled);
  XD_STEP(Send("END;", "Leaving submode."));
  if (result.Succeeded()) Delay(m_delay);
  XD_STEP(Connect());
  XD_STEP(Await(WM_XD_PROMPT, 0));
  Delay(m_delay);
  return result.Cancelled() ? COpResult(kOpCancelled, "Canceled") : result;
}

COpResult CMMLChannelSession::Connect() {
  if (!m_channel) return COpResult(kOpNotHandled);
  // The return value is not used: success here means that the call was made. LeaveSubmode relies
  // on the prompt that follows.
  MML_ISource_Connect(m_channel, 1);
  return COpResult(kOpOk);
}

COpResult CMMLChannelSession::Release() {
  if (!m_channel) return COpResult(kOpNotHandled);
  MML_ISource_Release(m_channel, 1);
  return COpResult(kOpOk);
}

// ------------------------------------------------------------ notifications

void CMMLChannelSession::Notify(UINT message) {
  if (m_frame && m_frame->m_hWnd) ::PostMessageA(m_frame->m_hWnd, message, 0, 0);
}

LRESULT CMMLChannelSession::OnChannel(WPARAM code, LPARAM data) {
  // Posted as well as handled, because WaitForLogin reads the codes from the queue, and the post
  // also wakes a running wait so that it sees m_lost.
  PostRecorded(WM_XD_CHANNEL_REPOSTED, code, data);
  if (code == SWP_REMOTECLOSED) {
    m_lost = true;
    Notify(WM_XD_REMOTE_CLOSED);
  }
  if (code == SWP_LOGINSTOPPED) m_loginEnded = true;
  return 0;
}

LRESULT CMMLChannelSession::OnSource(WPARAM code, LPARAM) {
  if (m_channel && code == SWP_PROMPT) PostRecorded(WM_XD_PROMPT);
  return 0;
}

// Text comes in two ways: single lines, from which ordered results are pieced together, and whole
// printouts, which replace m_answer. Both release AwaitReply through WM_XD_ANSWER.
LRESULT CMMLChannelSession::OnSink(WPARAM code, LPARAM data) {
  // The module hands the lines over only to a sink that says it takes them.
  if (code == SWP_CANRECEIVE) return 1;
  if (!m_channel) return 0;
  const SinkCallbackRecord* record = (const SinkCallbackRecord*)data;
  if (code == SWP_RECEIVED) {
    const char* line = record ? record->line : nullptr;
    if (line) {
      if (CMainFrame* frame = dynamic_cast<CMainFrame*>(m_frame)) frame->GetConsole().AppendText(CString(line) + "\n");
      if (Holds(line, "CONNECTION INTERRUPTED")) Notify(WM_XD_INTERRUPTED);
      if (Holds(line, "ORDERED")) {
        ++m_ordered;
        // The waiting code runs on this same thread and goes on only after this handler returns,
        // so the line added below is already in m_answer when it is judged.
        PostRecorded(WM_XD_ANSWER);
      }
      // m_ordered counts orders whose result is still due; lines are kept only while there is one.
      // For example, "ORDERED" raises it to 1, "FILE REMOVAL RESULT" starts collecting as number
      // 2, and the line with "END" brings it back to 0 and posts WM_XD_SPONTANEOUS with 2.
      if (m_ordered > 0) {
        m_answer += line;
        m_answer += "\n";
        if (!m_collecting) {
          for (int i = 0; i < kSpontaneousHeaderCount; ++i) {
            if (!Holds(line, kSpontaneousHeaders[i])) continue;
            m_spontaneous = i;
            m_collecting = true;
            m_collected = line;
            m_collected += "\n";
            break;
          }
        } else if (m_collected += line, m_collected += "\n", Holds(line, "END")) {
          --m_ordered;
          m_collecting = false;
          RecordMessage(WM_XD_ANSWER, (WPARAM)m_spontaneous, 0);
          // Stored before the message goes out, since SendAwaitResult reads the text as soon as
          // its wait ends.
          m_spontaneousText = m_collected;
          PostRecorded(WM_XD_SPONTANEOUS, (WPARAM)m_spontaneous, 0);
          m_spontaneous = -1;
        }
      }
    }
    Notify(WM_XD_LINE);
    m_working.StepProgress();
  } else if (code == SWP_PRINTOUT && record) {
    m_answer = "";
    const char* line = record->printout;
    // Stops at a line with "##", at the stated number of lines or when the library has no next
    // line, whichever comes first. The answer is posted even if nothing was gathered.
    for (DWORD i = 0; line && i < record->lines; ++i, line = MML_ISink_GetNextLine(line)) {
      if (Holds(line, "##")) break;
      m_answer += line;
      m_answer += "\n";
    }
    PostRecorded(WM_XD_ANSWER);
  }
  return 0;
}

LRESULT CMMLChannelSession::OnStop(WPARAM, LPARAM) {
  m_cancel = true;
  // The wait that handles the stop returns on m_cancel alone. This message lets a later pass of
  // WaitFor, such as an operation's closing Delay, send the break to the exchange; WaitTransferEnd
  // looks for it too.
  PostMessage(WM_XD_BREAK);
  return 0;
}

void CMMLChannelSession::OnTimer(UINT_PTR id) {
  if (id == kDelayTimer) PostRecorded(WM_XD_DELAYED);
  // The 4 marks a mere timer tick, on which the progress window is repainted; the same message
  // with kTransferFinished ends the wait.
  if (id == kTransferTimer) PostMessage(WM_XD_TRANSFER_TICK, 4);
  if (id == kReplyTimer) {
    KillTimer(kReplyTimer);
    // Nothing needs to be posted: handling the timer message already brings WaitFor to its test of
    // this flag.
    m_timedOut = true;
  }
}

// ------------------------------------------------------------ channel choice

NCHANNEL CMMLChannelSession::SelectChannel() {
  return NCSelectChannel(m_frame ? m_frame->m_hWnd : nullptr, 0, kAppName);
}

COpResult CMMLChannelSession::ShowChannelProperties() {
  if (!m_channel) return COpResult(kOpNotHandled);
  if (!NCShowProperties(m_channel, m_frame ? m_frame->m_hWnd : nullptr, 0, nullptr))
    return COpResult(kOpCancelled, "Canceled");
  // The user may have changed the delay or the SPG count in the dialog, so both are read again.
  LoadSettings();
  return COpResult(kOpOk);
}

CString CMMLChannelSession::GetChannelFileName() {
  char file[MAX_PATH + 1];
  memset(file, 0, sizeof file);
  if (m_channel) NCGetProp(m_channel, &GUID_NC_CHANNEL_ID, 1, file, MAX_PATH);
  return file;
}

// The buffer always ends up as a terminated string, empty when no channel is open.
COpResult CMMLChannelSession::GetChannelIdentity(char identity[256]) {
  memset(identity, 0, 256);
  if (!m_channel) return COpResult(kOpNotHandled);
  NCGetProp(m_channel, &GUID_NC_CHANNEL_ID, 0, identity, 256);
  identity[255] = 0;
  return COpResult(kOpOk);
}

// ------------------------------------------------------------ file copy

COpResult CMMLChannelSession::Upload(const KqString& local, const KqString& remote, CObjListBase* directories) {
  return RunTransfer(local, remote, directories, true);
}

COpResult CMMLChannelSession::Download(const KqString& local, const KqString& remote, CObjListBase* directories) {
  return RunTransfer(local, remote, directories, false);
}

// Runs on its own thread. The result is stored before the flag is cleared, so a cleared flag means
// the outcome is there; RunTransfer also waits for the thread before reading it.
DWORD WINAPI CMMLChannelSession::UploadWorker(void* session) {
  CMMLChannelSession* self = (CMMLChannelSession*)session;
  self->m_transferResult = self->m_ftp->PutFile(self->m_hWnd);
  self->m_workerRunning = false;
  return 0;
}

DWORD WINAPI CMMLChannelSession::DownloadWorker(void* session) {
  CMMLChannelSession* self = (CMMLChannelSession*)session;
  self->m_transferResult = self->m_ftp->GetFile(self->m_hWnd);
  self->m_workerRunning = false;
  return 0;
}

// Starts the worker and keeps the program responsive until it reports its end. The caller's thread
// stays in here throughout, though the channel may be closed from a message handled meanwhile.
COpResult CMMLChannelSession::RunTransfer(const KqString& local, const KqString& remote, CObjListBase* directories,
                                          bool upload) {
  if (!m_channel) return COpResult(kOpNotHandled);
  if (!m_fileCopyActive || !m_ftp) return COpResult(kOpNotSupported);
  m_transferResult = COpResult(kOpOk);
  m_transferRunning = m_workerRunning = m_transferCancelled = false;
  m_ftp->SetTransfer(local, remote, directories);
  m_table[WM_XD_TRANSFER_TICK - WM_USER - 1].arrived = false;
  // Set before the thread starts, so the wait below cannot miss it.
  m_workerRunning = true;
  DWORD id = 0;
  HANDLE worker = CreateThread(nullptr, 0, upload ? UploadWorker : DownloadWorker, this, 0, &id);
  if (!worker) {
    m_workerRunning = false;
    return COpResult(kOpNotProcessed, "The file copy could not be started.");
  }
  SetTimer(kTransferTimer, upload ? 500 : 1000, nullptr);
  COpResult result = WaitTransferEnd();
  // The worker ends on its own: a transfer is never cut off.
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  KillTimer(kTransferTimer);
  if (m_ftpOrphaned) {
    // The channel was closed under the transfer.
    m_ftpOrphaned = false;
    delete m_ftp;
    m_ftp = nullptr;
  }
  // A stop counts even when the copy could not be interrupted and ran to its end, so a cancelled
  // result does not mean that no file was copied.
  if (m_transferCancelled) return COpResult(kOpCancelled, "Canceled");
  return result.Cancelled() ? result : m_transferResult;
}

// Unlike WaitFor, this takes ticks and breaks out of the queue itself, so that each is judged
// once; everything else is dispatched as usual.
COpResult CMMLChannelSession::WaitTransferEnd() {
  for (;;) {
    MSG msg;
    if (::PeekMessageA(&msg, m_hWnd, 0, 0, PM_NOREMOVE)) {
      // Saved because the removing peek below writes into msg again.
      UINT message = msg.message;
      WPARAM wParam = msg.wParam;
      if (message == WM_XD_TRANSFER_TICK || message == WM_XD_BREAK) {
        ::PeekMessageA(&msg, m_hWnd, message, message, PM_REMOVE);
        if (message == WM_XD_TRANSFER_TICK && wParam == 4) m_working.UpdateWindow();
        bool cancelled = false;
        if (message == WM_XD_BREAK) {
          m_transferCancelled = true;
          // Once the transfer has begun, the stop is only noted and the wait goes on to the end;
          // before that it ends the wait at once.
          if (m_fileCopyActive && m_transferRunning)
            ShowStatus("Unable to interrupt ongoing file copy.", MB_ICONINFORMATION);
          else
            cancelled = true;
        }
        ::DispatchMessageA(&msg);
        if (cancelled) return COpResult(kOpCancelled, "Canceled");
        if (message == WM_XD_TRANSFER_TICK && wParam == kTransferFinished) return COpResult(kOpOk);
        continue;
      }
    }
    if (::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) ExitProcess(0);
    if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) ExitProcess(0);
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

LRESULT CMMLChannelSession::OnTransfer(WPARAM progress, LPARAM) {
  if (progress == kTransferInitiating) {
    m_transferRunning = true;
    m_working.SetSubText("Initiating FTP session.");
    m_working.StepProgress();
  } else if (progress == kTransferRunning) {
    m_transferRunning = true;
    m_working.SetSubText("Transferring...");
    m_working.SetProgressRange(1, 500);
    m_working.StepProgress();
  } else if (progress == kTransferFinished) {
    m_transferRunning = false;
    // The recorded post ends WaitTransferEnd. m_transferRunning is cleared first, so a stop
    // handled after this is no longer turned down as an ongoing copy.
    PostRecorded(WM_XD_TRANSFER_TICK, kTransferFinished);
  }
  return 0;
}

void CMMLChannelSession::ShowProgress(const char* text) {
  m_working.ResetWorking();
  m_working.SetMainText(text);
  m_working.ShowWorking();
}
