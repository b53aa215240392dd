// Starting the form program, the connection to it and the serving of its
// requests.
#include "decklink.h"

#include <stdio.h>
#include <string.h>

#include "pxhelp.h"
#include "regutil.h"

namespace formdeck {

namespace {

const char kAppPathsKey[] = "SOFTWARE\\Norvalis\\Tellarc\\CurrentVersion\\AppPaths";
const char kProgramName[] = "tellarc.exe";
const char kJavaProgram[] = "..\\jre\\jre1.4\\bin\\javaw.exe";
const char kClassName[] = "Formdeck";
const char kWindowName[] = "Hidden window";
// Help is shown from the window's thread, not from the reader, which has
// no message loop for the help notice.
const UINT kShowHelp = WM_APP + 14;

struct Messages {
  UINT commandReady, getDefault, setDefault, requestDoc;
};
const Messages& WindowMessages() {
  static const Messages messages = {
      RegisterWindowMessageA("FORMDECK_CMDREADY"), RegisterWindowMessageA("FORMDECK_GETDFLTVALUE"),
      RegisterWindowMessageA("FORMDECK_SETDFLTVALUE"), RegisterWindowMessageA("FORMDECK_REQUESTDOC")};
  return messages;
}

class TLock {
 public:
  explicit TLock(CRITICAL_SECTION& section) : section(section) { EnterCriticalSection(&section); }
  ~TLock() { LeaveCriticalSection(&section); }
  TLock(const TLock&) = delete;
  TLock& operator=(const TLock&) = delete;

 private:
  CRITICAL_SECTION& section;
};

bool IsFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Environment(const char* name) {
  char value[MAX_PATH];
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length && length < sizeof value ? std::string(value, length) : std::string();
}

// Reads exactly size bytes before the deadline (INFINITE: none).
bool ReadBytes(SOCKET sock, char* to, size_t size, DWORD start, DWORD limit) {
  while (size) {
    if (limit != INFINITE) {
      DWORD spent = GetTickCount() - start;
      if (spent >= limit) return false;
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(sock, &readable);
      timeval wait = {(long)((limit - spent) / 1000), (long)((limit - spent) % 1000 * 1000)};
      if (select(0, &readable, nullptr, nullptr, &wait) != 1) return false;
    }
    int got = recv(sock, to, (int)size, 0);
    // A read of nothing is the end of the connection.
    if (got <= 0) return false;
    to += got;
    size -= (size_t)got;
  }
  return true;
}

LRESULT CALLBACK HiddenWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kShowHelp) {
    PxHelp(nullptr, "Formdeck", HELP_CONTENTS, 0);
    return 0;
  }
  // A message left over from a link that has gone finds none.
  FormDeckLink* link = message >= 0xC000 ? FormDeckLink::Current() : nullptr;
  if (link && link->WindowMessage(message)) return 0;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

FormDeckLink* FormDeckLink::current = nullptr;

int ReadMessage(SOCKET sock, std::string& body, DWORD limit) {
  const DWORD start = GetTickCount();
  char count[4];
  if (!ReadBytes(sock, count, 4, start, limit)) return 0;
  const int size = GetInt(count);
  if (size <= 0) return 0;
  body.resize((size_t)size <= kMaxMessage ? (size_t)size : kMaxMessage);
  if (!ReadBytes(sock, &body[0], body.size(), start, limit)) return 0;
  if ((size_t)size <= kMaxMessage) return 1;
  // Past the limit: read to its end, so that the next message is found.
  for (size_t left = (size_t)size - kMaxMessage; left;) {
    char skip[256];
    size_t part = left < sizeof skip ? left : sizeof skip;
    if (!ReadBytes(sock, skip, part, start, limit)) return 0;
    left -= part;
  }
  return -1;
}

FormDeckLink& FormDeckLink::Get() {
  if (!current) {
    current = new FormDeckLink;
    InitializeCriticalSection(&current->lock);
    InitializeCriticalSection(&current->sendLock);
    current->answerEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    current->state = current->Prepare() ? LinkReady : LinkFailed;
    if (current->state != LinkReady) {
      current->Disconnect();
      current->StopProgram();
      if (current->winsock) WSACleanup();
      current->winsock = false;
    }
  }
  return *current;
}

void FormDeckLink::Release() {
  FormDeckLink* going = current;
  if (!going) return;
  going->Disconnect();
  // The reader may be handing a value request to the window: serve it
  // while it ends.
  bool ended = !going->reader || WaitServing(going->reader, kReplyWait);
  if (HWND hwnd = going->window.exchange(nullptr)) DestroyWindow(hwnd);
  if (going->windowModule) UnregisterClassA(kClassName, going->windowModule);
  going->state = LinkNone;
  current = nullptr;
  // A reader stuck in the host keeps the link it uses.
  if (ended) delete going;
}

FormDeckLink::~FormDeckLink() {
  if (reader) CloseHandle(reader);
  if (program.hProcess) CloseHandle(program.hProcess);
  if (program.hThread) CloseHandle(program.hThread);
  if (answerEvent) CloseHandle(answerEvent);
  if (winsock) WSACleanup();
  DeleteCriticalSection(&lock);
  DeleteCriticalSection(&sendLock);
}

bool FormDeckLink::Prepare() {
  char path[MAX_PATH];
  if (!RegReadValue(HKEY_LOCAL_MACHINE, kAppPathsKey, nullptr, path, sizeof path) || !IsFile(path)) return false;
  char* slash = strrchr(path, '\\');
  if (!slash || lstrcmpiA(slash + 1, kProgramName)) return false;
  slash[1] = 0;
  if (!SetCurrentDirectoryA(path)) return false;

  std::string temp = Environment("TEMP");
  if (temp.empty()) temp = Environment("TMP");
  if (temp.empty()) return false;
  if (temp.back() != '\\') temp += '\\';
  portFile = temp + "port.txt";
  // A port file that is there already may have been put there by anyone:
  // only one written after this start is taken.
  DeleteFileA(portFile.c_str());
  if (GetFileAttributesA(portFile.c_str()) != INVALID_FILE_ATTRIBUTES) return false;

  if (!StartProgram()) return false;
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data)) return false;
  winsock = true;
  const int port = WaitForPort();
  if (!port || !Connect(port)) return false;

  // No reader yet: the answer is read here.
  std::string body;
  if (!Send(FormDeckMessage(MsgPrepare).Bytes()) || ReadMessage(sock, body, kReplyWait) != 1) return false;
  FormDeckMessage reply = FormDeckMessage::Received(body);
  int linkState = 0;
  if (reply.Type() == 0 || !reply.ReadInt(linkState) || linkState != LinkReady) return false;
  return StartReader();
}

bool FormDeckLink::StartProgram() {
  if (!IsFile(kJavaProgram)) return false;
  // The port file's path is quoted: the temporary folder may hold blanks.
  std::string command = " -classpath formdeck.jar deckform.DeckForm \"" + portFile + "\" -nodebug";
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  if (!CreateProcessA(kJavaProgram, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &program)) {
    program = PROCESS_INFORMATION();
    return false;
  }
  return true;
}

int FormDeckLink::WaitForPort() {
  for (DWORD start = GetTickCount();; Sleep(1000)) {
    // Whether the program had ended is asked before the look, so that a
    // file it wrote just before is still found.
    const bool ended = WaitForSingleObject(program.hProcess, 0) == WAIT_OBJECT_0;
    // Not shared for writing: a file its writer still holds open is read
    // at the next look, never half written.
    HANDLE file = CreateFileA(portFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      char text[32] = "";
      DWORD got = 0;
      const BOOL read = ReadFile(file, text, sizeof text - 1, &got, nullptr);
      CloseHandle(file);
      text[read ? got : 0] = 0;
      int port = 0;
      if (sscanf(text, "%d", &port) == 1) {
        DeleteFileA(portFile.c_str());
        return port > 0 && port < 65536 ? port : 0;
      }
    }
    if (ended || GetTickCount() - start >= kPortFileWait) return 0;
  }
}

bool FormDeckLink::Connect(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons((u_short)port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int attempt = 0; attempt < kConnectTries; ++attempt) {
    if (attempt) Sleep(1000);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) continue;
    if (connect(s, (sockaddr*)&address, sizeof address) == 0) {
      TLock guard(lock);
      sock = s;
      connected = true;
      return true;
    }
    closesocket(s);
  }
  return false;
}

bool FormDeckLink::StartReader() {
  // The reader holds the library, so that it is never unloaded under it.
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, (LPCSTR)&ReaderMain, &self)) return false;
  reader = CreateThread(nullptr, 0, ReaderMain, this, 0, nullptr);
  if (reader) return true;
  FreeLibrary(self);
  return false;
}

DWORD WINAPI FormDeckLink::ReaderMain(void* self) {
  ((FormDeckLink*)self)->ReadLoop();
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     (LPCSTR)&ReaderMain, &module);
  FreeLibraryAndExitThread(module, 0);
  return 0;
}

void FormDeckLink::ReadLoop() {
  for (;;) {
    std::string body;
    const int got = ReadMessage(sock, body, INFINITE);
    if (got == 0) break;
    if (got < 0) continue;
    FormDeckMessage message = FormDeckMessage::Received(body);
    if (IsProgramRequest(message.Type())) {
      Serve(message);
      continue;
    }
    // The answer to the request that waits; anything else (types 10 to 13
    // among them) is dropped.
    TLock guard(lock);
    if (waiting && !answered) {
      answer = body;
      answered = true;
      SetEvent(answerEvent);
    }
  }
  TLock guard(lock);
  connected = false;
  SetEvent(answerEvent);
}

void FormDeckLink::Serve(FormDeckMessage& message) {
  const Messages& ids = WindowMessages();
  const HWND target = window;
  std::string name, value;
  int scope = 0, number = 0;
  switch (message.Type()) {
    case MsgCommandReady:
      // A command cut to the buffer would be another command: it is dropped.
      if (!target || !message.ReadText(value) || value.size() >= kCommandBuffer) return;
      {
        TLock guard(lock);
        commands.push_back(value);
      }
      PostMessageA(target, ids.commandReady, 0, 0);
      return;
    case MsgShowDocumentation:
      if (!target || !message.ReadText(name) || !message.ReadText(value) || !message.ReadInt(number) ||
          name.size() >= kNameBuffer)
        return;
      {
        TLock guard(lock);
        documentation.push_back({name, number});
      }
      PostMessageA(target, ids.requestDoc, 0, 0);
      return;
    case MsgShowHelp:
      if (target) PostMessageA(target, kShowHelp, 0, 0);
      return;
  }
  const bool store = message.Type() == MsgSetDefault;
  bool valid = message.ReadInt(scope) && message.ReadText(name) && name.size() < kNameBuffer;
  if (store) valid = valid && message.ReadText(value) && value.size() < FormDeckValueSize;
  int result = -1;
  std::string found;
  // One the host cannot take is answered as failed, never passed on cut.
  if (valid && target) {
    {
      TLock guard(lock);
      ask = ValueAsk();
      ask.active = true;
      ask.store = store;
      ask.scope = scope;
      ask.name = name;
      ask.value = value;
      ask.isNull = store && value == "NULL";
    }
    SendMessageA(target, store ? ids.setDefault : ids.getDefault, 0, 0);
    TLock guard(lock);
    result = ask.result;
    if (!store && result == 0) found = ask.value;
    ask = ValueAsk();
  }
  if (store) {
    Send(FormDeckMessage(MsgStoreResult).Int(result).Bytes());
  } else {
    // The two answers go out together, no other message between them.
    Send(FormDeckMessage(MsgDefaultResult).Int(result).Bytes() + FormDeckMessage(MsgDefaultValue).Text(found).Bytes());
  }
}

bool FormDeckLink::WindowMessage(UINT message) {
  const Messages& ids = WindowMessages();
  if (message == ids.commandReady) {
    std::string command;
    {
      TLock guard(lock);
      if (commands.empty()) return true;
      command = commands.front();
      commands.pop_front();
    }
    if (commandReady) commandReady(command.c_str(), readyContext);
    return true;
  }
  if (message == ids.requestDoc) {
    Documentation asked;
    {
      TLock guard(lock);
      if (documentation.empty()) return true;
      asked = documentation.front();
      documentation.pop_front();
    }
    if (showDocumentation) showDocumentation(valueContext, asked.command.c_str(), "", asked.number);
    return true;
  }
  if (message != ids.getDefault && message != ids.setDefault) return false;
  ValueAsk taken;
  {
    TLock guard(lock);
    // Only while the reader waits for it: the same message from elsewhere
    // finds nothing to answer.
    if (!ask.active || ask.store != (message == ids.setDefault)) return true;
    taken = ask;
  }
  int result = -1;
  std::string value;
  if (taken.store) {
    if (setDefault)
      result = setDefault(valueContext, taken.scope, taken.name.c_str(), taken.isNull ? nullptr : taken.value.c_str());
    lastSetResult = result;
  } else {
    char buffer[FormDeckValueSize] = {};
    if (getDefault) result = getDefault(valueContext, taken.scope, taken.name.c_str(), buffer, FormDeckValueSize);
    buffer[FormDeckValueSize - 1] = 0;
    if (result == 0) value = buffer;
    lastGetResult = result;
  }
  TLock guard(lock);
  if (ask.active) {
    ask.result = result;
    ask.value = value;
  }
  return true;
}

bool FormDeckLink::MakeWindow(HINSTANCE module) {
  if (window) return true;
  WindowMessages();
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = HiddenWindowProc;
  wc.hInstance = module;
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  windowModule = module;
  HWND made = CreateWindowExA(0, kClassName, kWindowName, WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT, 35, 35, nullptr,
                              nullptr, module, nullptr);
  window = made;
  return made != nullptr;
}

void FormDeckLink::Keep(const FormDeckRequest& request) {
  readyContext = request.readyContext;
  valueContext = request.valueContext;
  commandReady = request.commandReady;
  getDefault = request.getDefault;
  setDefault = request.setDefault;
  showDocumentation = request.documentation;
}

bool FormDeckLink::Request(const FormDeckMessage& request, int& result) {
  if (state != LinkReady || !request.Fits()) return false;
  {
    TLock guard(lock);
    // Not while another request waits (a host callback asking again).
    if (!connected || waiting) return false;
    waiting = true;
    answered = false;
    answer.clear();
    ResetEvent(answerEvent);
  }
  bool got = Send(request.Bytes());
  const DWORD start = GetTickCount();
  while (got) {
    DWORD spent = GetTickCount() - start;
    if (spent >= kReplyWait || !WaitServing(answerEvent, kReplyWait - spent)) {
      got = false;
      break;
    }
    TLock guard(lock);
    if (answered || !connected) {
      got = answered;
      break;
    }
  }
  std::string body;
  {
    TLock guard(lock);
    waiting = false;
    body = answer;
  }
  if (!got) {
    Disconnect();
    return false;
  }
  FormDeckMessage reply = FormDeckMessage::Received(body);
  return reply.ReadInt(result);
}

bool FormDeckLink::Send(const std::string& bytes) {
  TLock guard(sendLock);
  const char* at = bytes.data();
  for (size_t left = bytes.size(); left;) {
    int sent = send(sock, at, (int)left, 0);
    if (sent <= 0) return false;
    at += sent;
    left -= (size_t)sent;
  }
  return true;
}

bool FormDeckLink::WaitServing(HANDLE event, DWORD limit) {
  const DWORD start = GetTickCount();
  for (;;) {
    DWORD spent = GetTickCount() - start;
    if (spent >= limit) return false;
    DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, limit - spent, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

void FormDeckLink::Disconnect() {
  SOCKET going = INVALID_SOCKET;
  {
    TLock guard(lock);
    connected = false;
    going = sock;
    SetEvent(answerEvent);
  }
  // Shut first: the reader's read returns, and the socket is closed only
  // once the reader has left it.
  if (going != INVALID_SOCKET) shutdown(going, SD_BOTH);
  if (reader) WaitServing(reader, kReplyWait);
  if (going != INVALID_SOCKET && (!reader || WaitForSingleObject(reader, 0) == WAIT_OBJECT_0)) {
    TLock guard(lock);
    if (sock == going) {
      closesocket(going);
      sock = INVALID_SOCKET;
    }
  }
}

void FormDeckLink::StopProgram() {
  // A program the bridge started but could not use is of no use to anyone.
  if (program.hProcess && WaitForSingleObject(program.hProcess, 0) == WAIT_TIMEOUT)
    TerminateProcess(program.hProcess, 1);
}

}  // namespace formdeck
