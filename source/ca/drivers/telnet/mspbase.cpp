// Option negotiation, sub-negotiations and the session-parameter protocol.
#include "mspbase.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "prtbase.h"
#include "sessdlg.h"

namespace telnet {

namespace {

// RunSetupDialog also uses the address of this text to find the module that holds the code.
const char kSent[] = "## SENT: ";
const char kRecv[] = "## RECV: ";

// The trace is emptied only when shown; unshown, it keeps its newest part.
const size_t kTraceLimit = 65536;

// Indexed by RESULTCODE, so the order is fixed. OnSetResult looks here for codes without a case of
// their own: 7 gives "Format Error", while 15 or a negative code is outside the table and gets a
// formatted "Fault code" text.
const char* const kResultTexts[] = {"Ok",
                                    "CP not obtainable",
                                    "Authorization failure",
                                    "Low on memory",
                                    "CP buffer congestion",
                                    "IO device is occupied",
                                    "Session Id is occupied",
                                    "Format Error",
                                    "Cannot change option during session",
                                    "Illegal combination of options",
                                    "Failed to set parameter",
                                    "Incomplete CP group",
                                    "Fault code 12",
                                    "Fault code 13",
                                    "Fault code 14"};

}  // namespace

TMSP_Protocol_Base::TMSP_Protocol_Base()
    : pendingCommand(0),
      previousByte(0),
      owner(0),
      subCount(0),
      messageLength(0),
      sendCommandIds(0),
      commandIdsRequested(0),
      alarmRequested(0),
      alarmOpen(0),
      alarmSupported(0),
      alarmAskedInDialog(0),
      useStoredOptions(0),
      busy(0),
      subIac(0) {
  memset(subBuffer, 0, sizeof subBuffer);
  memset(message, 0, sizeof message);
  memset(askedAgain, 0, sizeof askedAgain);
  memset(sessionText, 0, sizeof sessionText);
}

TMSP_Protocol_Base::~TMSP_Protocol_Base() {}

void TMSP_Protocol_Base::RequestReopen() {
  if (owner) owner->PostEvent(PE_RE_OPENPORT);
}

void TMSP_Protocol_Base::SendLayerEvent(int code) {
  if (owner) owner->SendEvent(code);
}

// This one reports no name, so the terminal type reply built from it is the four header bytes and
// IAC SE, six bytes in all.
void TMSP_Protocol_Base::CopyTerminalType(char* buffer, int size) {
  if (size > 0) buffer[0] = 0;
}

// The pointer is to the object's own buffer: it is good as long as the object is, and the caller
// does not free it.
const char* TMSP_Protocol_Base::SessionText() {
  sessionText[0] = 0;
  return sessionText;
}

// Empty unless command ids are switched on and an id is held, which SessionMode arranges just for
// the time of its send.
std::string TMSP_Protocol_Base::CommandIdBlock() const {
  if (!sendCommandIds || commandId.empty()) return std::string();
  std::string block = {(char)TN_IAC, (char)TN_SB, (char)OPT_COMMANDID};
  block += commandId;
  block += (char)TN_IAC;
  block += (char)TN_SE;
  return block;
}

// Fields are joined by colons, and a null host or user leaves its field empty: port 23 with
// neither, 0 starts and 2 calls gives ":23::0:2". A longer text is cut to size - 1 characters and
// still ends in a 0.
void FormatSessionText(char* out, int size, const char* host, unsigned port, const char* user, long long starts,
                       long long calls) {
  if (!out || size <= 0) return;
  std::string text = std::string(host ? host : "") + ":" + std::to_string(port) + ":" + (user ? user : "") + ":" +
                     std::to_string(starts) + ":" + std::to_string(calls);
  lstrcpynA(out, text.c_str(), size);
}

// Returns 0 before Start has set the owner. Callers here pass a null buffer and length 0 to learn
// the size of a property, and take 0 as not there.
unsigned TMSP_Protocol_Base::GetProperty(const GUID& guid, void* buffer, unsigned length) {
  return owner ? owner->GetData(guid, 0, buffer, length) : 0;
}

void TMSP_Protocol_Base::SetProperty(const GUID& guid, const void* data, unsigned length) {
  if (owner) owner->SetData(guid, 0, data, length);
}

namespace {

// A notice on screen. Notices of one kind (caption and text) share one box:
// a peer that repeats a malformed reply must not start a box, and a
// thread, for each. Repeats while the box is up are only counted.
struct TNotice {
  std::string text;
  std::string caption;
  // Holds one reference to the module, taken in ShowMessage. NoticeThread gives it back, or
  // ShowMessage itself when no thread could be started.
  HMODULE module;
  // Changed under the board's lock only.
  int repeats;
};

// At most this many kinds are on screen at once; more are counted with
// the oldest one, so a peer that varies its texts cannot start threads
// either.
const size_t kMaxNotices = 4;

// The lock guards the list and the repeat counts. A notice leaves the list, under the lock, before
// it is deleted, so a pointer found in the list is good while the lock is held and no longer. New
// ones go to the back, which makes the front the oldest.
struct TNoticeBoard {
  TNoticeBoard() { InitializeCriticalSection(&lock); }
  CRITICAL_SECTION lock;
  std::vector<TNotice*> shown;
};

// One board serves every protocol object of the module, so channels share boxes and the limit on
// them.
TNoticeBoard& Board() {
  static TNoticeBoard board;
  return board;
}

DWORD WINAPI NoticeThread(void* parameter) {
  TNotice* notice = static_cast<TNotice*>(parameter);
  // Copied because the notice is gone by the time the module is released.
  HMODULE module = notice->module;
  // Blocks until the box is closed, without the lock, so that ShowMessage can go on counting
  // repeats meanwhile.
  MessageBoxA(NULL, notice->text.c_str(), notice->caption.c_str(), MB_OK);
  TNoticeBoard& board = Board();
  EnterCriticalSection(&board.lock);
  for (size_t i = 0; i < board.shown.size(); ++i) {
    if (board.shown[i] != notice) continue;
    board.shown.erase(board.shown.begin() + i);
    break;
  }
  LeaveCriticalSection(&board.lock);
  delete notice;
  // Releases the module and ends the thread in one call. After a plain FreeLibrary the code to
  // return to might already be unmapped. The return below is not reached.
  FreeLibraryAndExitThread(module, 0);
  return 0;
}

}  // namespace

// Counts boxes, not their repeats.
int ShownNoticeCount() {
  TNoticeBoard& board = Board();
  EnterCriticalSection(&board.lock);
  int count = (int)board.shown.size();
  LeaveCriticalSection(&board.lock);
  return count;
}

void TMSP_Protocol_Base::ShowMessage(const char* text, const char* caption) {
  // The box waits for the operator on a thread of its own, so that one
  // malformed reply does not stop the channel's reads until someone clicks.
  // The thread keeps this module loaded until the box is closed.
  std::string body = text ? text : "", title = caption ? caption : "";
  TNoticeBoard& board = Board();
  // Held from the search to the start of the thread. Otherwise two channels could both miss the
  // same notice and each add it, and a thread that ended at once could change the list before it
  // is settled.
  EnterCriticalSection(&board.lock);
  TNotice* same = 0;
  for (TNotice* shown : board.shown)
    if (shown->caption == title && shown->text == body) same = shown;
  // With four kinds up, a fifth is counted with the front one, though the trace line below still
  // carries the new text.
  if (!same && board.shown.size() >= kMaxNotices) same = board.shown.front();
  if (same) {
    // Read before the lock is released: after that the box may be closed and the notice deleted.
    int repeats = ++same->repeats;
    LeaveCriticalSection(&board.lock);
    char count[64];
    sprintf(count, " (%d while it was shown)", repeats);
    // Gives, for example: ## NOTICE REPEATED: "Error" Session Id is occupied (2 while it was
    // shown)
    AddTraceLine("## NOTICE REPEATED: ", ("\"" + title + "\" " + body + count).c_str());
    return;
  }
  TNotice* notice = new (std::nothrow) TNotice;
  if (!notice) {
    LeaveCriticalSection(&board.lock);
    return;
  }
  notice->text = body;
  notice->caption = title;
  notice->repeats = 0;
  // Without the unchanged-refcount flag this call adds a reference to the module, the one the new
  // thread will own.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&NoticeThread),
                          &notice->module)) {
    LeaveCriticalSection(&board.lock);
    delete notice;
    return;
  }
  // Listed before the thread exists, so the thread finds its notice there to remove. As the lock
  // is held throughout, the pop_back after a failed start removes this same notice.
  board.shown.push_back(notice);
  HANDLE thread = CreateThread(NULL, 0, NoticeThread, notice, 0, NULL);
  if (thread) {
    LeaveCriticalSection(&board.lock);
    CloseHandle(thread);
    return;
  }
  board.shown.pop_back();
  LeaveCriticalSection(&board.lock);
  // No thread took over the reference, so it is given back here.
  FreeLibrary(notice->module);
  delete notice;
}

int TMSP_Protocol_Base::RunSetupDialog(TSessionParamList& list, TMtspOptions& options) {
  // The template lives in the module that holds this code.
  HMODULE module = NULL;
  // Takes no reference, unlike the call in ShowMessage: the dialog runs within this call, so there
  // is nothing to give back.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&kSent), &module);
  return RunMtspSetupDlg(module, list, options.remember, options.openAlarmChannel);
}

// Any mode other than the first two gets the output device dialog. A result of 0 tells SessionMode
// to send nothing.
int TMSP_Protocol_Base::AskText(int mode, char* buffer, int size) {
  if (mode == PROTOCOL_MODE_SEND_COMMAND_ID) return AskCommandIdDlg(NULL, buffer, size);
  if (mode == PROTOCOL_MODE_SESSION_ID) return AskOutputDeviceDlgTitled(NULL, "Change Session ID", buffer, size);
  return AskOutputDeviceDlg(NULL, buffer, size);
}

// The owner has to be set first, since SetProperty drops its data without one.
void TMSP_Protocol_Base::Start(TBaseChannel* channel) {
  owner = channel;
  SetProperty(GUID_MSP_ALARM_OPEN, &alarmOpen, sizeof alarmOpen);
}

// Clears the state of the stream and the command id option. alarmRequested and useStoredOptions
// stay, so a wish made through SessionMode outlives a reset and is still there when the peer next
// negotiates.
void TMSP_Protocol_Base::Reset() {
  sendCommandIds = 0;
  commandIdsRequested = 0;
  commandId.clear();
  pendingCommand = 0;
  previousByte = 0;
  subCount = 0;
  subIac = 0;
  trace.clear();
  memset(askedAgain, 0, sizeof askedAgain);
}

void TMSP_Protocol_Base::TraceData(const char* tag, const BYTE* data, int length) {
  AddTraceLine(tag, FormatNegotiationTrace(data, length).c_str());
}

// Each entry ends its own line, and the next one adds a further line end before itself, so a blank
// line separates them.
void TMSP_Protocol_Base::AddTraceLine(const char* tag, const char* text) {
  if (!trace.empty()) trace += "\r\n";
  trace += tag;
  trace += text;
  trace += "\r\n";
  // Cuts down to the newest 32,768 bytes, not just to the limit, so that the next appends need no
  // erase. At 65,600 bytes the first 32,832 go, possibly in the middle of a line.
  if (trace.size() > kTraceLimit) trace.erase(0, trace.size() - kTraceLimit / 2);
}

void TMSP_Protocol_Base::TraceSent(const BYTE* data, int length) { TraceData(kSent, data, length); }

void TMSP_Protocol_Base::SendTraced(const BYTE* data, int length) {
  TraceData(kSent, data, length);
  SendRaw(data, length);
}

void TMSP_Protocol_Base::Reply(BYTE command, BYTE option) {
  BYTE reply[3] = {TN_IAC, command, option};
  SendTraced(reply, sizeof reply);
}

// busy is a count rather than a flag, so a nested use leaves the outer one standing.
void TMSP_Protocol_Base::Message(const char* text, const char* caption) {
  ++busy;
  ShowMessage(text, caption);
  --busy;
}

// The receive machine calls this with a command and its option byte. SB only opens the buffer with
// its three header bytes; ParseServerMessage collects the rest. Other commands are answered by a
// common rule for options below 39 and by a case each from there on.
void TMSP_Protocol_Base::HandleOption(BYTE command, BYTE option) {
  if (command == TN_SB) {
    subBuffer[0] = TN_IAC;
    subBuffer[1] = TN_SB;
    subBuffer[2] = option;
    subCount = 3;
    subIac = 0;
    return;
  }
  BYTE received[3] = {TN_IAC, command, option};
  TraceData(kRecv, received, sizeof received);

  if (option < 39) {
    int table;
    bool positive;
    if (command == TN_WILL || command == TN_WONT) {
      table = 0;
      // WILL and WONT speak of the peer's side, DO and DONT of ours, so each direction has its own
      // list of wanted options.
      positive = option == OPT_ECHO || option == OPT_SUPPRESS_GO_AHEAD;
    } else if (command == TN_DO || command == TN_DONT) {
      table = 1;
      positive = option == OPT_SUPPRESS_GO_AHEAD || option == OPT_TERMINAL_TYPE;
    } else {
      Reply(command, option);
      return;
    }
    // Asking again after a refusal is done once per open: a peer that keeps
    // refusing would otherwise bounce the pair for ever.
    if ((command == TN_WONT || command == TN_DONT) && positive) {
      if (askedAgain[table][option]) return;
      askedAgain[table][option] = 1;
    }
    // The answer depends on the direction and on whether the option is wanted, not on whether the
    // peer said yes or no. WILL ECHO and a first WONT ECHO both bring DO ECHO; DO ECHO brings WONT
    // ECHO.
    BYTE answer = table == 0 ? (positive ? TN_DO : TN_DONT) : (positive ? TN_WILL : TN_WONT);
    Reply(answer, option);
    return;
  }

  switch (option) {
    case OPT_MMLSETUP:
      if (command == TN_DO) {
        SendLayerEvent(PE_MMLSETUP_SUPPORTED);
        // One send carries both offers and sub-command 2. A sub-command 3 coming back leads to
        // OnSupported.
        const BYTE offer[12] = {TN_IAC, TN_WILL, OPT_MMLSETUP,  TN_IAC, TN_WILL, OPT_ALARMCHANNEL,
                                TN_IAC, TN_SB,   OPT_MMLSETUP, 2,      TN_IAC,  TN_SE};
        SendTraced(offer, sizeof offer);
      } else if (command == TN_DONT) {
        Reply(TN_WONT, option);
      } else if (command != TN_WILL && command != TN_WONT) {
        Reply(TN_DONT, option);
      }
      break;
    case OPT_COMMANDID:
      // Any command but DO switches the ids off. DO itself gets no reply.
      sendCommandIds = command == TN_DO;
      if (command == TN_DONT) Reply(TN_WONT, option);
      break;
    case OPT_ALARMCHANNEL:
      alarmSupported = command == TN_DO;
      SendLayerEvent(alarmSupported ? PE_ALARMCHANNEL_SUPPORTED : PE_ALARMCHANNEL_NOTSUPPORTED);
      // An alarm channel asked for earlier is opened as soon as the peer agrees to the option.
      if (alarmSupported && alarmRequested) SendAlarmOpen();
      break;
    default:
      Reply(command == TN_DO || command == TN_DONT ? TN_WONT : TN_DONT, option);
      break;
  }
}

// Takes one byte of an open sub-negotiation. False means that the byte does not belong to it: the
// receive machine then reads it as the command after an IAC. With IAC pending, a DO drops what was
// collected and starts an ordinary option command.
bool TMSP_Protocol_Base::ParseServerMessage(BYTE b) {
  // IAC and a command other than SE: the server never closed this one.
  if (subIac && b != TN_SE && b != TN_IAC) {
    subCount = 0;
    subIac = 0;
    return false;
  }
  if (subCount >= SUB_LIMIT) {
    subCount = 0;  // too long: dropped, and the rest is stream data again
    subIac = 0;
    return true;
  }
  subBuffer[subCount++] = b;
  if (b == TN_SE) {
    SubNegotiationDone();
    subCount = 0;
    subIac = 0;
    return true;
  }
  // A second IAC in a row clears the flag, so the byte after a doubled IAC is not taken for a
  // command. Both bytes stay in the buffer.
  subIac = !subIac && b == TN_IAC;
  return true;
}

void TMSP_Protocol_Base::SubNegotiationDone() {
  TraceData(kRecv, subBuffer, subCount);
  static const BYTE ttypeSend[6] = {TN_IAC, TN_SB, OPT_TERMINAL_TYPE, 1, TN_IAC, TN_SE};
  if (subCount == 6 && memcmp(subBuffer, ttypeSend, 6) == 0) {
    // At most 15 characters of type, with four header bytes and two at the end, make 21 of the
    // reply's 24 bytes.
    char type[16];
    CopyTerminalType(type, sizeof type);
    type[sizeof type - 1] = 0;
    BYTE reply[24] = {TN_IAC, TN_SB, OPT_TERMINAL_TYPE, 0};
    int n = 4;
    for (const char* p = type; *p; ++p) reply[n++] = (BYTE)*p;
    reply[n++] = TN_IAC;
    reply[n++] = TN_SE;
    SendTraced(reply, n);
    return;
  }
  if (subCount < 5) return;  // no sub-command
  BYTE option = subBuffer[2], sub = subBuffer[3];
  if (option == OPT_MMLSETUP) {
    // Parameters begin at 4, behind IAC, SB, the option and the sub-command.
    ParseSessionParams(params, subBuffer, subCount, 4);
    if (sub == 1) OnSetResult();
    if (sub == 3) OnSupported();
  } else if (option == OPT_ALARMCHANNEL) {
    OnAlarmMessage(sub);
  }
}

std::string TMSP_Protocol_Base::Value(const char* name, bool* present) {
  orvel::sstring value;
  *present = FindSessionParam(params, name, value);
  return value.c_str();
}

// Text that is no number gives 0, which is also the code for Ok, so callers have to look at
// *present as well.
int TMSP_Protocol_Base::IntValue(const char* name, bool* present) { return atoi(Value(name, present).c_str()); }

void TMSP_Protocol_Base::SetTextProperty(const GUID& guid, const std::string& text) {
  // The closing 0 is stored too: an empty text is a property of one byte, not an absent one.
  SetProperty(guid, text.c_str(), (unsigned)text.size() + 1);
}

void TMSP_Protocol_Base::OnSupported() {
  std::vector<BYTE> table(2 * SUB_BUFFER_SIZE);
  // One byte is held back for the IAC that ends the table. A negative count means that the list
  // could not be formatted, and the property is then left as it was.
  int n = FormatSessionParams(table.data(), (int)table.size() - 1, 0, params);
  if (n >= 0) {
    table[n] = TN_IAC;
    SetProperty(GUID_MSP_TABLE, table.data(), n + 1);
  }
  if (alarmRequested && alarmSupported) return;  // the option handler opened it

  BYTE useStored = 0;
  GetProperty(GUID_MSP_USE_STORED, &useStored, 1);
  if (useStored || useStoredOptions) {
    // Good for one use, and spent even when no options are stored, in which case the dialog
    // follows.
    useStoredOptions = 0;
    if (GetProperty(GUID_MSP_STORED_OPTIONS, 0, 0)) {
      SendStoredOptions();
      return;
    }
  }

  SendLayerEvent(PE_MMLSETUP_DIALOG_SHOW);
  // Lets OnAlarmMessage tell the operator of a failed open once after a dialog.
  alarmAskedInDialog = 1;
  TMtspOptions options = {useStored ? 1 : 0, 0};
  ++busy;
  int ok = RunSetupDialog(params, options);
  --busy;
  // The choice to remember is kept, and the done event sent, even when the dialog was cancelled.
  BYTE remember = options.remember ? 1 : 0;
  SetProperty(GUID_MSP_USE_STORED, &remember, 1);
  SendLayerEvent(PE_MMLSETUP_DIALOG_DONE);
  if (!ok) return;

  // Opening the alarm channel takes the place of the SET: the parameters chosen are not sent in
  // that case.
  alarmRequested = options.openAlarmChannel ? 1 : 0;
  if (alarmRequested) {
    SendAlarmOpen();
    return;
  }
  SendSet(params);
  if (sendCommandIds)
    Reply(TN_WILL, OPT_COMMANDID);
  else if (commandIdsRequested)
    Reply(TN_DO, OPT_COMMANDID);
}

// What is stored is a whole SET message, as OnSetResult saved it, hence the parse from 4. It is
// built anew by SendSet rather than sent as it stands, which also fills message for the next
// result to store.
void TMSP_Protocol_Base::SendStoredOptions() {
  unsigned size = GetProperty(GUID_MSP_STORED_OPTIONS, 0, 0);
  if (!size) return;
  std::vector<BYTE> stored(size);
  size = GetProperty(GUID_MSP_STORED_OPTIONS, stored.data(), size);
  TraceData("## LOADED OPT: ", stored.data(), (int)size);
  ParseSessionParams(params, stored.data(), (int)size, 4);
  SendSet(params);
}

void TMSP_Protocol_Base::SendSet(const TSessionParamList& list) {
  message[0] = TN_IAC;
  message[1] = TN_SB;
  message[2] = OPT_MMLSETUP;
  message[3] = 0;
  int position = 4;
  // Parameters beyond the buffer are left out rather than cut.
  for (const TSessionParam& param : list) {
    // Two bytes stay free for IAC SE. The first parameter that does not fit ends the list, even if
    // a later one would have fitted.
    int next = PutSessionParam(message, MESSAGE_SIZE - 2, position, param.name.c_str(), param.value.c_str());
    if (next < 0) break;
    position = next;
  }
  message[position++] = TN_IAC;
  message[position++] = TN_SE;
  // A length above 0 is also how OnSetResult knows that there is a SET to store.
  messageLength = position;
  SendTraced(message, messageLength);
}

void TMSP_Protocol_Base::SendAlarmOpen() {
  const BYTE open[6] = {TN_IAC, TN_SB, OPT_ALARMCHANNEL, 0, TN_IAC, TN_SE};
  SendTraced(open, sizeof open);
}

void TMSP_Protocol_Base::OnSetResult() {
  bool present;
  int code = IntValue("RESULTCODE", &present);
  if (!present) {
    Message("", "No RESULTCODE detected");
    return;
  }
  bool store = false;
  // Codes 0, 1, 3, 4 and 11 count as accepted and the options are stored. Code 2 only shows its
  // message; 5, 6 and the default case ask for a reopen.
  switch (code) {
    case 0:
    case 1:
    case 3:
    case 4:
      store = true;
      break;
    case 2:
      Message("Authorization failure", "Error");
      break;
    case 5:
      RequestReopen();
      break;
    case 6:
      Message("Session Id is occupied", "Error");
      RequestReopen();
      break;
    case 11:
      Message("Incomplete CP group", "Warning");
      store = true;
      break;
    default: {
      bool bad;
      // A parameter named by the server says more than the code, so it is shown instead of the
      // code's text.
      std::string badParam = Value("BADPARAM", &bad);
      if (bad) {
        Message(badParam.c_str(), "Invalid Parameter");
      } else if (code >= 0 && code < (int)(sizeof kResultTexts / sizeof kResultTexts[0])) {
        Message(kResultTexts[code], "Connection Rejected");
      } else {
        char text[32];
        sprintf(text, "Fault code %d", code);
        Message(text, "Connection Rejected");
      }
      RequestReopen();
      break;
    }
  }
  // A result without a SET of ours has nothing to store.
  if (store && messageLength > 0) {
    TraceData("## STORED OPT: ", message, messageLength);
    SetProperty(GUID_MSP_STORED_OPTIONS, message, messageLength);
  }
}

void TMSP_Protocol_Base::OnAlarmMessage(BYTE sub) {
  ParseSessionParams(params, subBuffer, subCount, 4);
  bool present;
  if (sub == 1) {
    int code = IntValue("RESULTCODE", &present);
    // A missing code is reported and then handled as a failed open.
    if (!present) Message("", "No RESULTCODE detected");
    if (present && code == 0) {
      alarmOpen = 1;
      SetProperty(GUID_MSP_ALARM_OPEN, &alarmOpen, sizeof alarmOpen);
      SetTextProperty(GUID_MSP_ALARM_SOURCE, Value("SOURCE", &present));
      SetTextProperty(GUID_MSP_ALARM_MISSED, Value("MISSEDSOURCE", &present));
      SendLayerEvent(PE_ALARMCHANNEL_OPENSUCCEEDED);
    } else {
      alarmOpen = 0;
      SetProperty(GUID_MSP_ALARM_OPEN, &alarmOpen, sizeof alarmOpen);
      SetProperty(GUID_MSP_ALARM_SOURCE, 0, 0);
      SetProperty(GUID_MSP_ALARM_MISSED, 0, 0);
      SendLayerEvent(PE_ALARMCHANNEL_OPENFAILED);
      if (alarmAskedInDialog) {
        alarmAskedInDialog = 0;
        Message("Server does not support Alarm Channel!", "Alarm Channel Error");
      }
    }
  } else if (sub >= 2 && sub <= 4) {
    std::string source = Value("SOURCE", &present);
    if (!source.empty()) {
      // Set before the event goes out, so that whoever handles the event can already read the
      // source. Without a source there is no event.
      SetTextProperty(GUID_MSP_ALARM_REPORT, source);
      SendLayerEvent(sub == 2 ? PE_ALARMCHANNEL_LOSTSOURCE
                              : sub == 3 ? PE_ALARMCHANNEL_REGAINEDSOURCE : PE_ALARMCHANNEL_OUTOFSYNC);
    }
  } else if (sub == 5) {
    SendLayerEvent(PE_ALARMCHANNEL_HEARTBEAT);
  }
}

// For the switching modes 1 turns the option on and PROTOCOL_MODE_QUERY reads its state; other
// values mostly give 0. Modes that ask the operator for a text return 0 whether or not anything
// was sent.
int TMSP_Protocol_Base::SessionMode(int mode, int value) {
  switch (mode) {
    case PROTOCOL_MODE_REQUEST_SESSION_OPTION:
      if (value == 1) {
        commandId.clear();
        // Requesting ids and offering them exclude each other: each clears the other's flag.
        sendCommandIds = 0;
        commandIdsRequested = 1;
        Reply(TN_DO, OPT_COMMANDID);
        return 1;
      }
      return value == PROTOCOL_MODE_QUERY ? commandIdsRequested : 0;
    case PROTOCOL_MODE_OFFER_SESSION_OPTION:
      if (value == 1) {
        commandIdsRequested = 0;
        sendCommandIds = 1;
        Reply(TN_WILL, OPT_COMMANDID);
        return 1;
      }
      return value == PROTOCOL_MODE_QUERY ? sendCommandIds : 0;
    case PROTOCOL_MODE_SEND_COMMAND_ID: {
      char id[101] = "";
      ++busy;
      int ok = AskText(mode, id, sizeof id);
      --busy;
      if (ok && id[0]) {
        // Held while it goes out, then forgotten.
        commandId = id;
        // Room for the header, the 101 bytes of id and IAC SE. The id's closing 0 is not sent, so
        // at most 105 of the 106 bytes are used.
        BYTE send[3 + sizeof id + 2] = {TN_IAC, TN_SB, OPT_COMMANDID};
        int n = 3;
        for (const char* p = id; *p; ++p) send[n++] = (BYTE)*p;
        send[n++] = TN_IAC;
        send[n++] = TN_SE;
        SendTraced(send, n);
        commandId.clear();
      }
      return 0;
    }
    case PROTOCOL_MODE_END_SESSION_OPTION:
      sendCommandIds = 0;
      commandIdsRequested = 0;
      commandId.clear();
      Reply(TN_DONT, OPT_COMMANDID);
      return 0;
    case PROTOCOL_MODE_SEND_BYTES: {
      // Here value is an address: a length byte, then that many bytes. {3, 255, 253, 24} sends the
      // last three.
      const BYTE* counted = reinterpret_cast<const BYTE*>(value);
      if (!counted) return 0;
      SendTraced(counted + 1, counted[0]);
      return 1;
    }
    case PROTOCOL_MODE_OUTPUT_DEVICE:
    case PROTOCOL_MODE_SESSION_ID: {
      char text[101] = "";
      ++busy;
      int ok = AskText(mode, text, sizeof text);
      --busy;
      // An empty text is sent as an empty value, whereas an empty command id is not sent at all.
      if (ok) {
        TSessionParamList one(1);
        one[0].name = mode == PROTOCOL_MODE_OUTPUT_DEVICE ? "OUTPUTDEV" : "SESSIONID";
        one[0].value = text;
        SendSet(one);
      }
      return 0;
    }
    case PROTOCOL_MODE_ALARM_CHANNEL:
      if (value == 0 || value == 1) {
        // Just notes the wish; the open goes out when the peer agrees to the option or the dialog
        // asks for it. A query answers whether the channel is open, not whether it was requested.
        alarmRequested = value;
        return 1;
      }
      return value == PROTOCOL_MODE_QUERY ? alarmOpen : 0;
    case PROTOCOL_MODE_SESSION_OPTIONS_CHANGED:
      // Set before the reopen is requested, so that OnSupported finds it and sends the stored
      // options without a dialog.
      useStoredOptions = 1;
      RequestReopen();
      return 1;
  }
  return 0;
}

}  // namespace telnet
