// Port states: protocol and login events turned into state changes and
// notifications, the connect, release and break requests handed to the
// target, verification of a connection and the source's status word.
#include <string.h>

#include "mmlint.h"
#include "protocol.h"

namespace {

// The order must follow the event codes, which start at 1: the third entry, PORT_CLOSED, is code
// 3.
const char* const kProtocolEvents[] = {"OPENPORT",
                                       "RE_OPENPORT",
                                       "PORT_CLOSED",
                                       "DIALED",
                                       "OPEN_SUCCEEDED",
                                       "OPEN_FAILED",
                                       "OPEN_ABORTED",
                                       "RECEIVE",
                                       "ALARMCHANNEL_SUPPORTED",
                                       "ALARMCHANNEL_NOTSUPPORTED",
                                       "ALARMCHANNEL_OPENSUCCEEDED",
                                       "ALARMCHANNEL_OPENFAILED",
                                       "ALARMCHANNEL_LOSTSOURCE",
                                       "ALARMCHANNEL_REGAINEDSOURCE",
                                       "ALARMCHANNEL_OUTOFSYNC",
                                       "ALARMCHANNEL_HEARTBEAT",
                                       "MMLSETUP_SUPPORTED",
                                       "MMLSETUP_DIALOG_SHOW",
                                       "MMLSETUP_DIALOG_DONE"};

const char* const kLoginEvents[] = {"LOGIN_START",  "LOGIN_PROGRESS", "LOGIN_STOP",    "LOGIN_FAILED",  "LOGOUT_START",
                                    "LOGOUT_PROGRESS", "LOGOUT_STOP", "LOGOUT_FAILED", "LOGOUT_ABORTED"};

// N comes from the table itself, so the range check follows when a name is added. With the 19
// protocol names, code 19 gives the last one, while 0 and 20 give "?".
template <size_t N>
const char* NameOf(const char* const (&names)[N], int code) {
  return code >= 1 && code <= (int)N ? names[code - 1] : "?";
}

}  // namespace

// ------------------------------------------------------------ TPortState

void TPortState::FirstPrompt() {
  // No method of the class clears this bit again, so PromptFound sends SWP_VERIFIED only for the
  // first prompt.
  verifyState |= kFirstPrompt;
  verifyState &= ~(DWORD)kPending;
}

// The flags keep a null apart from an empty string. Pend("op", 0) stores "op" with hasUser set and
// an empty password with hasPassword clear, and HandleLoginEvent later passes a null password on.
void TPortState::Pend(const char* user, const char* password) {
  verifyState |= kPending;
  this->user = user ? user : "";
  this->password = password ? password : "";
  hasUser = user != 0;
  hasPassword = password != 0;
}

void TPortState::Credentials(std::string* user, std::string* password, bool* hasUser, bool* hasPassword) const {
  *user = this->user;
  *password = this->password;
  *hasUser = this->hasUser;
  *hasPassword = this->hasPassword;
}

// Leaves the pending bit alone; only FirstPrompt takes that away.
void TPortState::ClearCredentials() {
  user.clear();
  password.clear();
  hasUser = hasPassword = false;
}

// The last reported state starts at 0, which is the closed state, so a channel that has never left
// it reports nothing.
bool TPortState::Report(DWORD state) {
  if (state == lastReported) return false;
  lastReported = state;
  return true;
}

// ------------------------------------------------------------ TChannel

void TChannel::SetPortState(DWORD state) {
  // The port state lives in the target's record, so without a record the change is dropped. The
  // source is not told here; callers follow up with ReportPortState.
  if (TargetInitRecord* record = InitRecord()) record->portState = state;
}

void TChannel::ReportPortState() {
  // Checked before Report, which would otherwise mark the state as told although no source heard
  // it.
  if (!sender.Source()) return;
  static const DWORD codes[] = {SWP_PORTCLOSED, SWP_XMODEM,   SWP_SETUPMODE, SWP_RELEASED,
                                SWP_CONNECTED,  SWP_TRYING,   SWP_BREAKSTATE};
  DWORD state = PortState();
  // The range test comes first, so an unknown state neither indexes the table nor replaces the
  // last reported one. State 4 sends SWP_CONNECTED once; a second call with the state unchanged
  // sends nothing.
  if (state > PORT_BREAKING || !portState.Report(state)) return;
  SourceEvent(codes[state], 0);
}

// ------------------------------------------------------------ events

void TChannel::HandleProtocolEvent(int code) {
  MmlTrace("[%d] HandleProtocolEvent(); Got protocol event: %s(%i)", sequence, NameOf(kProtocolEvents, code), code);
  DWORD notification = 0;
  bool closes = false;
  int severity = 0;
  char text[256] = "";
  switch (code) {
    case PE_OPENPORT:
    case PE_RE_OPENPORT:
      notification = SWP_REOPENPORT;
      // The lower state is left alone here, so ResetForEvent still finds an open channel and
      // closes it in the driver.
      closes = true;
      break;
    case PE_PORT_CLOSED:
      notification = SWP_REMOTECLOSED;
      closes = true;
      DrainBeforeClose();
      break;
    case PE_OPEN_SUCCEEDED:
      lowerState = LL_OPEN;
      lastError = 0;
      CAOpenFinished(handle, PE_OPEN_SUCCEEDED);
      notification = SWP_OPENSUCCEEDED;
      break;
    case PE_OPEN_FAILED:
      // With the state back at started, ResetForEvent does not call CAClose for a port that never
      // opened.
      lowerState = LL_STARTED;
      CAOpenFinished(handle, PE_OPEN_FAILED);
      MmlStoreLowerLayerText(handle);
      // This code makes MML_IMaster3_FormatError answer with the text stored just above.
      lastError = MMLERR_COMMAPI;
      notification = SWP_OPENFAILED;
      closes = true;
      break;
    case PE_OPEN_ABORTED:
      lowerState = LL_STARTED;
      lastError = MMLERR_OPEN_ABORTED;
      CAOpenFinished(handle, PE_OPEN_ABORTED);
      notification = SWP_OPENABORTED;
      closes = true;
      break;
    default:
      if (code >= PE_ALARMCHANNEL_SUPPORTED && code <= PE_ALARMCHANNEL_OPENFAILED) {
        // The offset carries over, so both groups of codes must keep the same order: an event two
        // past PE_ALARMCHANNEL_SUPPORTED becomes SWP_ALARMCHANNEL_SUPPORTED + 2. The two ranges
        // below work alike.
        if (WindowBound()) NotifyMaster(SWP_ALARMCHANNEL_SUPPORTED + (code - PE_ALARMCHANNEL_SUPPORTED), 0);
      } else if (code >= PE_ALARMCHANNEL_LOSTSOURCE && code <= PE_ALARMCHANNEL_HEARTBEAT) {
        if (WindowBound()) SourceEvent(SWP_ALARMCHANNEL_LOSTSOURCE + (code - PE_ALARMCHANNEL_LOSTSOURCE), 0);
      } else if (code >= PE_MMLSETUP_SUPPORTED && code <= PE_MMLSETUP_DIALOG_DONE) {
        if (WindowBound()) NotifyMaster(SWP_MMLSETUP_SUPPORTED + (code - PE_MMLSETUP_SUPPORTED), 0);
      }
      // A code outside these ranges has only been traced.
      return;
  }
  (void)severity;
  (void)text;
  // The reset runs even when no window is bound; only the notifications depend on the window. It
  // may itself report the closed state, which the source then hears before this event.
  ResetForEvent(closes);
  if (!WindowBound()) return;
  NotifyMaster(notification, 0);
  sinks.Event((int)notification);
  SourceEvent(notification, 0);
}

// What the exchange sent before the line dropped is still readable from the
// driver: it reaches the sinks before the reset ends the printout, so a
// printout cut off by the drop is delivered as far as it came.
void TChannel::DrainBeforeClose() {
  if (lowerState != LL_OPEN || !TargetReady()) return;
  // The limit ends the loop even if the driver keeps delivering data. The window is checked each
  // round because handling a line can unbind it.
  for (int rounds = 0; rounds < 4096 && WindowBound(); ++rounds) {
    // A chunk still waiting from an earlier read is handled first; reading now would overwrite it.
    if (receiver.Empty()) {
      int count = TrgRead(receiver.ReadRoom(), TReceiver::RECEIVE_UNIT);
      if (count <= 0) break;
      receiver.Received(count);
    }
    ProcessChunk();
  }
  // The last line has no return to end it, so it is handed on as complete.
  if (receiver.Line().rawLength > 0 && WindowBound()) {
    HandlePiece(true);
    receiver.Line().Clear();
  }
}

void TChannel::ResetForEvent(bool closesPort) {
  sender.Reset();
  receiver.Reset();
  headerLine[0] = 0;
  prompt.Reset();
  portState.ClearCredentials();
  if (!HasWorker()) waitFlag = 0;
  // Must come before the port state changes: CloseSinkLog looks at the state and keeps the
  // spontaneous mark if the port is connecting or released.
  CloseSinkLog(closesPort);
  if (closesPort) {
    if (lowerState == LL_OPEN || lowerState == LL_OPENING) {
      // If the driver refuses, the lower state stays as it was and the error is kept, but the port
      // is still set to closed and reported below.
      if (CAClose(handle, 1)) {
        MmlTrace("[%d] CommAPI channel closed", sequence);
        lowerState = LL_STARTED;
      } else {
        MmlTrace("[%d] Error: could not close port in CommAPI", sequence);
        lastError = MMLERR_COMMAPI;
      }
    }
    SetPortState(PORT_CLOSED);
    ReportPortState();
  }
}

void TChannel::HandleLoginEvent(int code, LPARAM value) {
  MmlTrace("[%d] HandleLoginEvent(); Got login event: %s(%i)", sequence, NameOf(kLoginEvents, code), code);
  static const DWORD notifications[] = {SWP_LOGINSTARTED,  SWP_LOGINPROGRESS,  SWP_LOGINSTOPPED,  SWP_LOGINFAILED,
                                        SWP_LOGOUTSTARTED, SWP_LOGOUTPROGRESS, SWP_LOGOUTSTOPPED, SWP_LOGOUTFAILED};
  // The table holds eight notifications, so code 9, LOGOUT_ABORTED, is traced and goes no further.
  if (code < 1 || code > 8) return;
  NotifyMaster(notifications[code - 1], (DWORD)value);
  if (code != LOGIN_STOP) return;
  // Must precede VerifyStep, which connects only once the login has stopped and would otherwise
  // put the request back to waiting.
  portState.LoginStopped();
  // FirstPrompt ends a pending verification, so both conditions hold together only if the request
  // came after the first prompt. The caller must also still be waiting for the answer.
  if (portState.Pending() && Waiting(WAIT_VERIFY) && portState.FirstPromptSeen()) {
    // Copies, so the pointers given to VerifyStep stay valid even if the channel's own strings are
    // cleared during the connect.
    std::string user, password;
    bool hasUser, hasPassword;
    portState.Credentials(&user, &password, &hasUser, &hasPassword);
    VerifyStep(hasUser ? user.c_str() : 0, hasPassword ? password.c_str() : 0);
  }
  portState.ClearCredentials();
}

// ------------------------------------------------------------ requests

int TChannel::Connect(const char* user, const char* password, int keepPassword, bool useSource) {
  if (!TargetReady()) {
    lastError = MMLERR_TARGET_LOAD;
    return 0;
  }
  // A target that cannot connect now is no error: the request counts as done and nothing is sent.
  if (!TrgCanConnect()) return 1;
  sender.ConnectBegins();
  // The source's own user and password replace whatever the caller passed, so callers using this
  // give nulls.
  if (useSource) {
    user = SourceUserName();
    password = SourcePassword();
  }
  // The return value says that the request was handled, not that a connection stands; that shows
  // later in the port state.
  if (TrgConnect(user, password, keepPassword)) ReportPortState();
  return 1;
}

// Releases at once unless a command is still running. In that case PromptFound takes the flag at
// the next prompt and calls Release(1), so the value given here is not kept.
int TChannel::Release(int value) {
  if (!TargetReady()) {
    lastError = MMLERR_TARGET_LOAD;
    return 0;
  }
  if (PortState() == PORT_CONNECTED && !prompt.Confirmed()) {
    // A command still runs: the release waits for its prompt.
    sender.Set(TF_RELEASE_AT_PROMPT);
    return 1;
  }
  if (TrgRelease(value)) ReportPortState();
  return 1;
}

// Unlike Release, this does not wait for a running command's prompt.
int TChannel::Break() {
  if (!TargetReady()) {
    lastError = MMLERR_TARGET_LOAD;
    return 0;
  }
  if (TrgBreak()) ReportPortState();
  return 1;
}

// Refuses while a command is being transmitted, connects at once if the login engine has stopped,
// and otherwise stores the request. A stored request returns 1 as well, and HandleLoginEvent calls
// this method again at LOGIN_STOP.
int TChannel::VerifyStep(const char* user, const char* password) {
  MmlTrace("[%d] ---> VerifyConnection();", sequence);
  if (sender.Active()) {
    MmlTrace("[%d] <--- VerifyConnection(): Cannot test during transmit!", sequence);
    lastError = MMLERR_BUSY;
    return 0;
  }
  if (portState.LoginHasStopped()) {
    int result = 0;
    if (!TargetReady()) {
      lastError = MMLERR_TARGET_LOAD;
    } else {
      result = 1;
      if (TrgCanConnect()) {
        sender.ConnectBegins();
        if (TrgConnect(user, password, 0)) ReportPortState();
      }
    }
    MmlTrace("[%d] <--- VerifyConnection() returns %i", sequence, result);
    return result;
  }
  portState.Pend(user, password);
  MmlTrace("[%d] <--- VerifyConnection() is pending. Awaits login stopped", sequence);
  return 1;
}

// The bits are independent, except that a sub-prompt is shown only while connected. A connected
// channel at a sub-prompt with an active, paused sender has all four set.
DWORD TChannel::StatusWord() {
  DWORD status = 0;
  if (PortState() == PORT_CONNECTED) {
    status |= MML_STATUS_CONNECTED;
    if (prompt.Kind() == 1) status |= MML_STATUS_SUBPROMPT;
  }
  if (sender.Active()) status |= MML_STATUS_TRANSMITTING;
  if (sender.Paused()) status |= MML_STATUS_PAUSED;
  return status;
}

// ------------------------------------------------------------ exports

namespace {

// The condition WaitForAnswer is given for a verification; it needs no extra argument.
bool ConnectedNow(TChannel* channel, void*) { return channel->PortState() == PORT_CONNECTED; }

// The channel of a source request, with its target and source checked.
TChannel* SourceChannel(HCHANNEL handle) {
  // On null the caller just returns 0, the missing source having been recorded here as the
  // channel's error.
  TChannel* channel = MmlReadyChannel(handle);
  if (!channel) return 0;
  if (!channel->sender.Source()) {
    channel->lastError = MMLERR_NO_SOURCE;
    return 0;
  }
  return channel;
}

}  // namespace

MMLAPI int WINAPI MML_IMaster3_VerifyConnection(HCHANNEL handle, const char* userName, const char* password,
                                               DWORD timeout) {
  TChannel* channel = MmlReadyChannel(handle, "MML_IMaster3_VerifyConnection");
  if (!channel) return 0;
  // A second wait on the same channel is refused, even if the port is already connected.
  if (channel->AnyWaitActive()) {
    channel->lastError = MMLERR_BUSY;
    return 0;
  }
  if (channel->PortState() == PORT_CONNECTED) {
    channel->lastError = 0;
    return 1;
  }
  // Cleared before the request is posted, so that any error found after the wait belongs to this
  // verification.
  channel->lastError = 0;
  if (!MmlPostRequest(channel, new (std::nothrow) TThreadParm_Verify(userName, password))) return 0;
  // PromptFound wakes this wait once the port is connected, and Poll wakes it when the login is
  // refused, after setting MMLERR_LOGIN_REJECTED.
  channel->WaitForAnswer(timeout, WAIT_VERIFY, ConnectedNow, 0);
  // The port state decides, not the way the wait ended. Without a connection, an error already
  // recorded is kept, and only a zero becomes MMLERR_TIMEOUT.
  if (channel->PortState() == PORT_CONNECTED) return 1;
  if (channel->lastError == 0) channel->lastError = MMLERR_TIMEOUT;
  return 0;
}

MMLAPI int WINAPI MML_ISource_Status(HCHANNEL handle, DWORD* status) {
  TChannel* channel = SourceChannel(handle);
  if (!channel) return 0;
  if (!status) {
    channel->lastError = MMLERR_INVALID_PARAMETER;
    return 0;
  }
  // Held while the word is put together, so its bits describe one moment. If the lock is not
  // obtained, the caller's status is not written.
  TChannelLock lock(channel);
  if (!lock.Held()) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  *status = channel->StatusWord();
  return 1;
}

MMLAPI int WINAPI MML_ISource_Connect(HCHANNEL handle, int keepPassword) {
  TChannel* channel = SourceChannel(handle);
  if (!channel) return 0;
  MmlTrace("[%d] ===> MML_ISource_Connect(); Port state=%s", channel->Number(), PortStateName(channel->PortState()));
  // Returns as soon as the request is posted, without waiting for the connection; the source
  // learns of that through its events.
  return MmlPostRequest(channel, new (std::nothrow) TThreadParm_Bool(REQ_CONNECT, keepPassword));
}

MMLAPI int WINAPI MML_ISource_Release(HCHANNEL handle, int value) {
  TChannel* channel = SourceChannel(handle);
  if (!channel) return 0;
  MmlTrace("[%d] ===> MML_ISource_Release(); Port state=%s", channel->Number(), PortStateName(channel->PortState()));
  // The value travels with the request, and the port state traced above may have changed by the
  // time it is carried out.
  return MmlPostRequest(channel, new (std::nothrow) TThreadParm_Bool(REQ_RELEASE, value));
}

MMLAPI int WINAPI MML_ISource_Break(HCHANNEL handle) {
  TChannel* channel = SourceChannel(handle);
  if (!channel) return 0;
  MmlTrace("[%d] ===> MML_ISource_Break(); Port state=%s", channel->Number(), PortStateName(channel->PortState()));
  // A break has no value to carry, so the plain request type is enough.
  return MmlPostRequest(channel, new (std::nothrow) TThreadParm(REQ_BREAK));
}
