// CMMLComm: opening and closing the channel, the module's callbacks, the
// receive buffer and the waits over the message pump.
#include "ivterm.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ivbuffers.h"
#include "ivops.h"
#include "ivvalues.h"

namespace {

const char kEventWindowClass[] = "qwerrgjbfhbgvbdfjdh";
const char kAppName[] = "RS_APPNAME";
// The name the terminal gives its source and sink.
const char kClientName[] = "IVK Terminal";
const char kCouldNotOpen[] = "Could not open channel";
const char kUnexpectedData[] = "Unexpected state when waiting for data";
const char kIncomplete[] = "Received incomplete printout";
const char kRefusedTarget[] =
    "Target exchange type selected in ChannelProperty is not a \n Ravix11, Ravix20 Sarnex30 or Sarnex40 \n\t\t\tPlease "
    "select any one of them";

// Describes the channel opened last, for the whole program rather than for one terminal.
// OpenMmlTerminalOn sets it; the board request alone outlasts later opens, until it is cleared.
struct TTargetFlags {
  bool sarnex40 = false;
  bool boardRequest = false;
  long ravixKind = 0;
} g_target;

HWND g_eventWindow = nullptr;
// The module's callbacks this thread is inside: a terminal whose last
// reference goes there is closed after them, since the module does not
// close a channel from inside its own notification.
thread_local int t_callbackDepth = 0;
// Carries the terminal in lParam from Release to EventWindowProc, which deletes it.
constexpr UINT kDeferredRelease = WM_APP + 1;

// The terminals alive: a callback reaches only one of these, so that one
// that comes late, while its terminal closes, finds nothing.
struct TRegistry {
  // Guards the list. The destructor takes it as well, so a terminal found in the list under this
  // lock cannot vanish while it is looked at.
  TCritSec lock;
  std::vector<CMMLComm*> live;
};
TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

bool IsMarker(char c) { return c == kTermEndMarker || c == kTermIncompleteMarker; }

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

}  // namespace

bool IsSarnex40Target() { return g_target.sarnex40; }
long GetRavixKind() { return g_target.ravixKind; }
bool IsBoardInventoryRequested() { return g_target.boardRequest; }
void ClearBoardInventoryRequest() { g_target.boardRequest = false; }

HWND TerminalEventWindow() {
  // Made on first use and again if it was destroyed. Its messages run on the thread that created
  // it, so deferred deletes happen there, once that thread pumps messages.
  if (g_eventWindow && IsWindow(g_eventWindow)) return g_eventWindow;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = CMMLComm::EventWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kEventWindowClass;
  // Registering the class a second time fails and changes nothing, so the result is not looked at.
  RegisterClassA(&wc);
  g_eventWindow = CreateWindowExA(0, kEventWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  return g_eventWindow;
}

void DestroyTerminalEventWindow() {
  if (g_eventWindow) DestroyWindow(g_eventWindow);
  g_eventWindow = nullptr;
}

// ------------------------------------------------------------ life

DWORD CMMLComm::s_verifyWaitMs = 6000;

CMMLComm::CMMLComm() {
  TLockGuard guard(Registry().lock);
  // Listed from the start, because callbacks can come as soon as the channel is being opened.
  Registry().live.push_back(this);
}

CMMLComm::~CMMLComm() {
  {
    // Taken off the list before Close, so that callbacks which Close sets off no longer find this
    // terminal. The lock ends with the block and is not held during the module calls.
    TLockGuard guard(Registry().lock);
    std::vector<CMMLComm*>& live = Registry().live;
    for (size_t i = 0; i < live.size(); ++i)
      if (live[i] == this) live.erase(live.begin() + i);
  }
  Close();
}

// Finds the terminal of a callback and takes a reference, which the caller must give back with
// Release.
CMMLComm* CMMLComm::TakeLive(DWORD userValue) {
  TLockGuard guard(Registry().lock);
  for (CMMLComm* each : Registry().live) {
    // The module returns only the number it was given at opening, so it is compared with the live
    // terminals and never used as a pointer itself.
    if ((DWORD)(UINT_PTR)each != userValue) continue;
    // A terminal whose last reference went is being destroyed: not taken.
    for (long refs = each->m_refs; refs > 0; refs = each->m_refs)
      if (InterlockedCompareExchange(&each->m_refs, refs + 1, refs) == refs) return each;
    return nullptr;
  }
  return nullptr;
}

HRESULT STDMETHODCALLTYPE CMMLComm::QueryInterface(REFIID, void** object) {
  *object = this;
  return 0;
}

ULONG STDMETHODCALLTYPE CMMLComm::AddRef() { return (ULONG)InterlockedIncrement(&m_refs); }

// The last reference deletes the terminal at once, except inside a callback on this thread, where
// a posted message defers it. If posting fails, it is deleted here after all.
ULONG STDMETHODCALLTYPE CMMLComm::Release() {
  long left = InterlockedDecrement(&m_refs);
  if (left != 0) return (ULONG)left;
  if (t_callbackDepth > 0 && PostMessageA(TerminalEventWindow(), kDeferredRelease, 0, (LPARAM)this)) return 0;
  delete this;
  return 0;
}

LRESULT CALLBACK CMMLComm::EventWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kDeferredRelease) {
    delete (CMMLComm*)lParam;
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Undoes the opening in reverse: sink, source, channel, then the selection. Each part goes only if
// it was set up, so this also serves an opening that stopped halfway, and a second call finds
// nothing left to close.
void CMMLComm::Close() {
  if (m_channel) {
    if (m_sink) MML_ISink_Done(m_channel, m_sink);
    if (m_source) MML_ISource_Done(m_channel);
    if (m_opened) MML_IMaster2_CloseChannel(m_channel);
    NCDeselectChannel(m_channel);
  }
  m_sink = nullptr;
  m_source = m_opened = false;
  m_channel = nullptr;
  if (m_printer) m_printer->Release();
  m_printer = nullptr;
  // Taken only after the module calls, since a callback that is still running may need this lock
  // to finish.
  TLockGuard guard(m_section);
  FreeBuffer();
  m_state = kTermIdle;
}

// ------------------------------------------------------------ state and buffer

long CMMLComm::State() {
  TLockGuard guard(m_section);
  return m_state;
}

void CMMLComm::SetState(long state) {
  TLockGuard guard(m_section);
  m_state = state;
}

void CMMLComm::FreeBuffer() {
  FreeSlot(&m_buffer);
  m_length = m_capacity = m_read = m_start = m_lines = 0;
}

void CMMLComm::ResetBuffer(uint32_t capacity) {
  // A block that is already large enough is used again. If no new one can be had the capacity
  // becomes 0, so that a later call tries again.
  if (!m_buffer || m_capacity < capacity) {
    if (!ReplaceBlock(&m_buffer, capacity)) {
      m_capacity = 0;
    } else {
      m_capacity = capacity;
    }
  }
  m_length = m_read = m_start = m_lines = 0;
  if (m_buffer) m_buffer[0] = 0;
}

// The caller holds m_section. On failure nothing is added and the earlier text stays.
bool CMMLComm::Append(const char* data, uint32_t n) {
  if (!m_buffer) return false;
  // Ten spare bytes leave room for the terminating zero. With 100 bytes held, 50 to add and a
  // capacity of 155, 160 does not fit, so the block grows to 2 * 150 + 10 = 310.
  if (m_length + n + 10 > m_capacity) {
    uint32_t capacity = 2 * (m_length + n) + 10;
    if (!GrowBlock(&m_buffer, capacity)) return false;
    m_capacity = capacity;
  }
  memcpy(m_buffer + m_length, data, n);
  m_length += n;
  m_buffer[m_length] = 0;
  return true;
}

// The caller holds m_section and makes sure that the range lies within the buffer. The new block
// has its own terminating zero and passes to whoever asked for the text.
char* CMMLComm::CopyOut(uint32_t from, uint32_t length) {
  char* text = (char*)AllocCounted(length + 1);
  if (!text) return nullptr;
  memcpy(text, m_buffer + from, length);
  text[length] = 0;
  return text;
}

// ------------------------------------------------------------ callbacks

DWORD CALLBACK CMMLComm::MasterCallback(DWORD, MasterCallbackRecord*) { return 1; }

DWORD CALLBACK CMMLComm::SourceCallback(DWORD code, SourceCallbackRecord* record) {
  if (!record) return 1;
  // The callback holds the terminal while it works in it.
  if (CMMLComm* terminal = TakeLive(record->userValue)) {
    ++t_callbackDepth;
    terminal->OnSource(code);
    // This may be the last reference, so it goes before the depth falls; otherwise Release would
    // delete the terminal inside the module's notification.
    terminal->Release();
    --t_callbackDepth;
  }
  return 1;
}

// Turns the module's events into the state that WaitState looks for. Codes not listed leave the
// state as it is.
void CMMLComm::OnSource(DWORD code) {
  TLockGuard guard(m_section);
  switch (code) {
    case SWP_ERROR:
    case SWP_BREAKSTATE:
    case SWP_SETUPMODE:
    case SWP_XMODEM:
    case SWP_PORTCLOSED:
    case SWP_REMOTECLOSED:
    case SWP_REOPENPORT:
      m_state = kTermIdle;
      break;
    case SWP_PROMPT:
    case SWP_CONNECTED:
      m_state = kTermReady;
      break;
    case SWP_RELEASED:
      m_state = kTermReleased;
      break;
  }
}

DWORD CALLBACK CMMLComm::SinkCallback(DWORD code, SinkCallbackRecord* record) {
  if (!record) return 1;
  if (CMMLComm* terminal = TakeLive(record->userValue)) {
    ++t_callbackDepth;
    terminal->OnSink(code, record);
    terminal->Release();
    --t_callbackDepth;
  }
  return 1;
}

void CMMLComm::OnSink(DWORD code, const SinkCallbackRecord* record) {
  // Alarm, ceasing and CPT printouts are not the command's.
  if (record->flags == MML_PF_ALARM || record->flags == MML_PF_CEASING || record->flags == MML_PF_CPT) return;
  if (code == SWP_RECEIVED) {
    const char* line = record->line ? record->line : "";
    {
      TLockGuard guard(m_section);
      // Without a buffer no command is waiting for text, so the line is neither echoed nor stored.
      if (!m_buffer) return;
    }
    // Echoed outside the lock: the printer draws on the user-interface
    // thread, which may be waiting for the lock.
    if (m_printer) m_printer->PrintLine(line);
    const char* text = SkipBlanks(line);
    // Prompt lines are echoed but not stored, so they never turn up in a printout.
    if (*text == '<') return;  // the prompt
    TLockGuard guard(m_section);
    // Tested again because the lock was free during the echo, and the buffer may have gone
    // meanwhile.
    if (!m_buffer) return;
    if (m_state == kTermReleased) {
      // In the released state, blank lines before the first printout and between two printouts are
      // dropped; inside a printout they stay.
      if (!*text && (m_length == 0 || IsMarker(m_buffer[m_length - 1]))) return;
      // In this state SWP_PRINTOUT sets no end marker, so the line "END" closes the printout.
      // Blanks before the word are ignored, blanks after it are not.
      if (strcmp(text, "END") == 0) {
        std::string stored = std::string(line) + "\n" + kTermEndMarker;
        if (Append(stored.data(), (uint32_t)stored.size())) ++m_lines;
        return;
      }
    }
    std::string stored = std::string(line) + "\n";
    if (Append(stored.data(), (uint32_t)stored.size())) ++m_lines;
  } else if (code == SWP_PRINTOUT) {
    TLockGuard guard(m_section);
    if (record->flags & MML_PF_CUT) {
      // The connection dropped in it: what came is not handed on.
      if (m_buffer) Append(&kTermIncompleteMarker, 1);
      m_state = kTermIdle;
    } else if (m_state == kTermAwaiting) {
      // State and marker change under one lock, so a reader that sees the ready state also finds
      // the printout closed.
      m_state = kTermReady;
      Append(&kTermEndMarker, 1);
    }
  }
}

// ------------------------------------------------------------ module calls

long CMMLComm::ModuleError(const char* message, long result) {
  // Without a channel there is no module error to ask for, and the text below then holds only the
  // name and the message.
  DWORD code = m_channel ? MML_IMaster2_GetLastError(m_channel) : 0;
  char text[200] = "";
  MML_IMaster2_FormatError(code, text, sizeof text, 0);
  if (code != 0 && strcmp(text, "Success") != 0)
    SetErrorText("'%s'\n%s\n%s (%ld)", m_name, message, text, (long)code);
  else
    SetErrorText("'%s'\n%s", m_name, message);
  // Hands the given code back, so that a failing step can set the text and return in one
  // statement.
  return result;
}

// Pumps at least once, even with a time-out of 0. Such a call is a mere poll: it answers
// kTermNotReady and sets no error text. A null message also leaves the text alone, for callers
// that write their own.
long CMMLComm::WaitState(long wanted, long timeoutMs, const char* message) {
  DWORD start = GetTickCount();
  do {
    if (PumpMessages() == kIvCancelled) {
      ClearBreak();
      return kIvCancelled;
    }
    // The unsigned difference holds across the tick counter's wrap: from 0xFFFFFFF0 to 0x10 makes
    // 32 ms.
    if (State() == wanted) return 0;
  } while ((long)(GetTickCount() - start) < timeoutMs);
  // One more look, for a change that came between the last test and the end of the time.
  if (State() == wanted) return 0;
  if (timeoutMs <= 0) return kTermNotReady;
  if (message) SetErrorText("'%s'\n%s\n%s", m_name, message, "Timeout");
  return kIvTimedOut;
}

enum { kStepConnect, kStepRelease, kStepBreak };

// Sends one request and waits up to 10 seconds for the state it should bring. The failure code
// stands only for a request the module refused; a wait that fails answers with its own code.
long CMMLComm::Step(const char* status, int which, long wanted, const char* message, long failure) {
  PushStatus("%s", status);
  int sent = which == kStepConnect   ? MML_ISource_Connect(m_channel, 1)
             : which == kStepRelease ? MML_ISource_Release(m_channel, 1)
                                     : MML_ISource_Break(m_channel);
  long result = 0;
  if (!sent)
    result = ModuleError(message, failure);
  else
    result = WaitState(wanted, 10000, message);
  // After a failure the real state is unknown. Idle makes the next MakeReady connect anew.
  if (result != 0) SetState(kTermIdle);
  if (result == 0 && which == kStepBreak) PumpMessagesFor(1000);
  PopStatus();
  return result;
}

long CMMLComm::Open(NCHANNEL channel, ILinePrinter* printer) {
  PushStatus("Opening channel");
  long result = OpenSteps(channel, printer);
  // OpenSteps returns from the middle on failure and cleans up nothing itself; Close takes back
  // what was set up so far.
  if (result != 0) Close();
  PopStatus();
  return result;
}

long CMMLComm::OpenSteps(NCHANNEL channel, ILinePrinter* printer) {
  PumpMessagesFor(100);
  // Set before the first step that can fail, since ModuleError asks this channel for its error and
  // Close deselects it.
  m_channel = channel;
  char identity[256] = "";
  // The name is the part of the identity before the first semicolon: "NODE1;5" gives "NODE1". It
  // heads the error texts of this terminal.
  if (NCGetProp(channel, &GUID_NC_CHANNEL_ID, 0, identity, 255)) {
    identity[255] = 0;
    if (char* semicolon = strchr(identity, ';')) *semicolon = 0;
    lstrcpynA(m_name, identity, sizeof m_name);
  }
  m_printer = printer;
  if (m_printer) m_printer->AddRef();

  MmlOpenRecord open;
  memset(&open, 0, sizeof open);
  open.size = sizeof open;
  open.openerValue = 1;
  open.hostWindow = TerminalEventWindow();
  open.appName = kAppName;
  open.flags = 0;
  // The module gets the terminal as a number without a reference; TakeLive turns it back into a
  // terminal if that one still lives.
  open.userValue = (DWORD)(UINT_PTR)this;
  open.callback = MasterCallback;
  if (!MML_IMaster2_OpenChannel(channel, &open)) return ModuleError(kCouldNotOpen, kTermOpenFailed);
  // This flag, m_source and m_sink are set only once their step has succeeded, because Close
  // undoes exactly what they show.
  m_opened = true;

  SetStatus("Verifying connection");
  PumpMessagesFor(100);
  bool verified = false;
  // The wait is split into rounds with a pump before each, so the operator can cancel between
  // them.
  for (int round = 0; round < kTermVerifyRounds && !verified; ++round) {
    if (PumpMessages() == kIvCancelled) {
      ClearBreak();
      return kIvCancelled;
    }
    verified = MML_IMaster2_VerifyConnection(channel, nullptr, nullptr, s_verifyWaitMs) != 0;
  }
  if (!verified) {
    SetErrorText("'%s'\n%s\n%s", m_name, kCouldNotOpen, "Timeout");
    return kIvTimedOut;
  }

  MMLSOURCE source;
  memset(&source, 0, sizeof source);
  source.size = sizeof source;
  source.name = kClientName;
  source.userValue = (DWORD)(UINT_PTR)this;
  source.callback = SourceCallback;
  if (!MML_ISource_Init(channel, &source)) return ModuleError(kCouldNotOpen, kTermSourceFailed);
  m_source = true;

  MmlSinkRecord sink;
  memset(&sink, 0, sizeof sink);
  sink.size = sizeof sink;
  sink.unused1 = (DWORD)(UINT_PTR)kClientName;
  sink.userValue = (DWORD)(UINT_PTR)this;
  sink.callback = SinkCallback;
  m_sink = MML_ISink_Init(channel, &sink);
  if (!m_sink) return ModuleError(kCouldNotOpen, kTermSinkFailed);

  TrafficSettings traffic;
  memset(&traffic, 0, sizeof traffic);
  traffic.size = sizeof traffic;
  // autoConnect .. disableBrkPts, in the module's order.
  const DWORD values[17] = {1, 0, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1};
  memcpy(&traffic.autoConnect, values, sizeof values);
  if (!MML_ISource_SetTrafficSettings(channel, &traffic)) return ModuleError(kCouldNotOpen, kTermSettingsFailed);

  // The result is not used: a channel that is not ready after 3 seconds still counts as opened,
  // and the next command connects it through MakeReady.
  WaitState(kTermReady, 3000, nullptr);
  return 0;
}

// ------------------------------------------------------------ ITerminal

HRESULT STDMETHODCALLTYPE CMMLComm::Lock(long timeoutMs) {
  if (m_lockCount == 0) {
    m_lockCount = 1;
    return 0;
  }
  return timeoutMs <= 0 ? kTermNotReady : kTermLockBusy;
}

// Answers the count that is left, so 0 means free; an unlock without a lock changes nothing.
HRESULT STDMETHODCALLTYPE CMMLComm::Unlock() {
  if (m_lockCount) --m_lockCount;
  return m_lockCount;
}

HRESULT STDMETHODCALLTYPE CMMLComm::GetStatus() {
  DWORD status = 0;
  if (m_channel) MML_ISource_Status(m_channel, &status);
  long state = State();
  // The status bit counts only in the ready state; otherwise the terminal's own state is the
  // answer.
  return state == kTermReady && (status & 2) ? kTermSubMode : state;
}

HRESULT STDMETHODCALLTYPE CMMLComm::MakeReady() {
  PumpMessages();
  long result = 0;
  switch (State()) {
    case kTermReady:
      break;
    case kTermIdle:
    case kTermReleased:
      result = Step("Connecting", kStepConnect, kTermReady, "Could not connect to channel", kTermConnectFailed);
      // A failed connect is followed by a break as a second attempt, but not when the operator
      // cancelled.
      if (result != 0 && result != kIvCancelled)
        result = Step("Breaking", kStepBreak, kTermReady, "Could not break", kTermBreakFailed);
      break;
    case kTermAwaiting:
      result = Step("Breaking", kStepBreak, kTermReady, "Could not break", kTermBreakFailed);
      break;
  }
  // Success drops the buffer with any unread text, so receiving is refused until SendCommand or
  // ReleaseChannel makes a new one.
  if (result == 0) {
    TLockGuard guard(m_section);
    FreeBuffer();
  }
  return result;
}

HRESULT STDMETHODCALLTYPE CMMLComm::SendCommand(const char* text) {
  PumpMessages();
  long state = State();
  // A terminal that still awaits a printout may send too, without a break first. What it had
  // received is dropped by the reset below.
  if (state != kTermReady && state != kTermAwaiting) {
    long result = MakeReady();
    if (result != 0) return result;
  }
  PushStatus("Sending");
  PumpMessages();
  {
    // Buffer and state are prepared before the send, because the answer can come at once: without
    // a buffer OnSink drops lines, and outside the awaiting state it sets no end marker.
    TLockGuard guard(m_section);
    ResetBuffer(kTermBufferStart);
    m_state = kTermAwaiting;
  }
  // A send the module refuses shows as a time-out of the receive after it.
  MML_ISource_SendCommand(m_channel, text ? text : "", nullptr, 0);
  PumpMessagesFor(50);
  PopStatus();
  return 0;
}

HRESULT STDMETHODCALLTYPE CMMLComm::ReleaseChannel() {
  PumpMessages();
  long state = State();
  if (state != kTermReady && state != kTermReleased) {
    long result = MakeReady();
    if (result != 0) return result;
  }
  {
    TLockGuard guard(m_section);
    // Made before the release, so that printouts which arrive as soon as the channel is released
    // have somewhere to go. On a channel already released, this reset is all that happens.
    ResetBuffer(kTermBufferStart);
  }
  if (State() != kTermReleased) {
    long result = Step("Releasing", kStepRelease, kTermReleased, "Could not release channel", kTermReleaseFailed);
    if (result != 0) return result;
  }
  return 0;
}

bool CMMLComm::HasBuffer() {
  TLockGuard guard(m_section);
  if (m_buffer) return true;
  guard.Unlock();
  SetErrorText("'%s'\n%s", m_name, kUnexpectedData);
  return false;
}

// Answers the length of the line, 0 for an empty one, or a negative code. A null text reads past
// the line without copying it, which ReceivePrintout uses to wait.
HRESULT STDMETHODCALLTYPE CMMLComm::ReceiveLine(char** text, long timeoutMs) {
  if (text) *text = nullptr;
  if (!HasBuffer()) return kTermNoBuffer;
  DWORD start = GetTickCount();
  bool data = false;
  do {
    if (PumpMessages() == kIvCancelled) {
      ClearBreak();
      MakeReady();
      return kIvCancelled;
    }
    TLockGuard guard(m_section);
    if (!m_buffer) break;
    // Unread text is tested before the state, so lines that arrived before the channel became
    // ready or idle are still handed out.
    if (m_length > m_read) {
      data = true;
      break;
    }
    if (m_state == kTermReady) return kIvNoMoreData;
    if (m_state == kTermIdle) {
      guard.Unlock();
      SetErrorText("'%s'\n%s", m_name, kUnexpectedData);
      return kTermIdleWhileReceiving;
    }
  } while ((long)(GetTickCount() - start) < timeoutMs);
  if (!data) {
    if (timeoutMs <= 0) return kTermNotReady;
    SetErrorText("'%s'\n%s", m_name, "Timeout");
    return kIvTimedOut;
  }
  TLockGuard guard(m_section);
  // The last read ended a printout, so the next one starts here. With "AB", "END" and a marker
  // stored, three calls give 2, 3 and kIvPrintoutEnd; only the fourth moves m_start behind the
  // marker.
  if (m_read > 0 && IsMarker(m_buffer[m_read - 1])) m_start = m_read;
  if (m_buffer[m_read] == kTermEndMarker) {
    ++m_read;
    return kIvPrintoutEnd;
  }
  const char* from = m_buffer + m_read;
  const char* feed = (const char*)memchr(from, '\n', m_length - m_read);
  // Without a line feed the line is all that has arrived so far.
  uint32_t length = feed ? (uint32_t)(feed - from) : m_length - m_read;
  if (text) *text = CopyOut(m_read, length);
  m_read += length + (feed ? 1 : 0);
  return (long)length;
}

HRESULT STDMETHODCALLTYPE CMMLComm::WaitForPrompt(char** text, long timeoutMs) {
  if (text) *text = nullptr;
  long state = State();
  bool buffer;
  {
    TLockGuard guard(m_section);
    buffer = m_buffer != nullptr;
  }
  if (!buffer || (state != kTermAwaiting && state != kTermReady)) {
    SetErrorText("'%s'\n%s", m_name, "Unexpected state");
    return kTermWrongState;
  }
  PushStatus("Waiting");
  PumpMessages();
  long result = WaitState(kTermReady, timeoutMs, nullptr);
  if (result == 0) {
    TLockGuard guard(m_section);
    // Copies the whole buffer from its beginning, markers included, and leaves the read positions
    // where they are.
    if (text && m_buffer) *text = CopyOut(0, m_length);
    result = (long)m_length;
  } else if (result == kIvTimedOut) {
    SetErrorText("'%s'\n%s", m_name, "Timeout");
  }
  PopStatus();
  return result;
}

// Looks for a marker from m_start on and, while there is none, waits through ReceiveLine and looks
// again. The time-out therefore applies to each wait for a line, not to the whole printout.
HRESULT STDMETHODCALLTYPE CMMLComm::ReceivePrintout(char** text, long timeoutMs) {
  if (text) *text = nullptr;
  if (!HasBuffer()) return kTermNoPrintoutBuffer;
  PushStatus("Waiting");
  PumpMessages();
  long result = 0;
  for (;;) {
    {
      TLockGuard guard(m_section);
      if (!m_buffer) {
        result = kTermNoPrintoutBuffer;
        break;
      }
      uint32_t at = m_start;
      while (at < m_length && !IsMarker(m_buffer[at])) ++at;
      if (at < m_length && m_buffer[at] == kTermIncompleteMarker) {
        // Both positions move behind the marker, so the next call does not meet the same broken
        // printout again.
        m_start = m_read = at + 1;
        guard.Unlock();
        SetErrorText("'%s'\n%s", m_name, kIncomplete);
        result = kTermIncomplete;
        break;
      }
      if (at < m_length) {
        // The marker itself is left out: "AB\nEND\n" and a marker at 7 give a length of 7, and
        // both positions become 8.
        uint32_t length = at - m_start;
        if (text) *text = CopyOut(m_start, length);
        m_start = m_read = at + 1;
        result = (long)length;
        break;
      }
    }
    uint32_t lines;
    {
      TLockGuard guard(m_section);
      lines = m_lines;
    }
    if (lines >= 100)
      SetStatus("Received %ld lines", (long)lines);
    else if (lines > 0)
      SetStatus("Receiving");
    long line = ReceiveLine(nullptr, timeoutMs);
    // ReceiveLine moves only m_read here, so even after it has passed the end marker the next scan
    // from m_start finds the entire printout.
    if (line >= 0 || line == kIvPrintoutEnd) continue;
    // The channel is ready and all text is read, yet no marker came, so the printout counts as
    // incomplete.
    if (line == kIvNoMoreData) {
      SetErrorText("'%s'\n%s", m_name, kIncomplete);
      result = kTermPromptBeforeEnd;
    } else {
      result = line;
    }
    break;
  }
  PopStatus();
  return result;
}

// ------------------------------------------------------------ opening

long OpenMmlTerminalOn(HWND parent, NCHANNEL channel, ILinePrinter* printer, ITerminal** terminal) {
  *terminal = nullptr;
  if (!channel) return kIvCancelled;
  unsigned char usage[28];
  memset(usage, 0, sizeof usage);
  int32_t target = kTargetSarnex30;  // an unreadable record is taken as a Sarnex 30
  // The target type is the 4-byte number at offset 12 of the usage record.
  if (NCGetProp(channel, &GUID_NC_CHANNEL_USAGE, 0, usage, sizeof usage)) memcpy(&target, usage + 12, sizeof target);
  if (target != kTargetRavix11 && target != kTargetRavix20 && target != kTargetSarnex30 &&
      target != kTargetSarnex40) {
    // From here on the channel belongs to this function: each failing path deselects it, here
    // directly and later through Close.
    NCDeselectChannel(channel);
    MessageBoxA(parent, kRefusedTarget, "Error Information", MB_OK);
    return kIvCancelled;
  }
  g_target.sarnex40 = target == kTargetSarnex40;
  // Only ever set here; opening another type of target does not withdraw an earlier request.
  if (target == kTargetSarnex40) g_target.boardRequest = true;
  // Every open sets the kind: one left from an earlier Ravix channel would
  // take a Sarnex node for a Ravix 11.
  g_target.ravixKind = target == kTargetRavix11 ? 2 : target == kTargetRavix20 ? 1 : 0;

  CMMLComm* made = new (std::nothrow) CMMLComm;
  if (!made) {
    NCDeselectChannel(channel);
    return kIvFailed;
  }
  long result = made->Open(channel, printer);
  if (result != 0) {
    // Open has already closed the channel, so giving up the reference only removes the object, and
    // the Close in its destructor finds nothing to do.
    made->Release();
    return result;
  }
  *terminal = made;
  return 0;
}

long OpenMmlTerminal(HWND parent, const char* title, ILinePrinter* printer, ITerminal** terminal) {
  *terminal = nullptr;
  NCHANNEL channel = NCSelectChannel(parent, 0, title);
  // No channel chosen counts as cancelled and sets no error text.
  if (!channel) return kIvCancelled;
  return OpenMmlTerminalOn(parent, channel, printer, terminal);
}
