// FormDeckLink: the one connection of the process to the form program,
// the program's process and the hidden window through which the program's
// requests reach the host on the host's window thread.
#pragma once

#include <windows.h>
#include <winsock2.h>

#include <atomic>
#include <deque>
#include <string>

#include "deckmessage.h"
#include "formdeck.h"

namespace formdeck {

// Limits that keep a missing or silent form program from holding the host:
// the port file is looked for once a second up to kPortFileWait (less when
// the program ends first), an answer is awaited up to kReplyWait.
const DWORD kPortFileWait = 30000;
const DWORD kReplyWait = 20000;
const int kConnectTries = 10;
// Receive buffers of the form program's texts, with their NUL.
const size_t kCommandBuffer = 999, kNameBuffer = 512;

enum LinkState { LinkFailed = -1, LinkNone = 0, LinkReady = 1 };

class FormDeckLink {
 public:
  // The process's link, created and prepared on its first use.
  static FormDeckLink& Get();
  // Ends the connection and the window and forgets the link: the next use
  // starts the form program again.
  static void Release();
  // The link as it is, none when there is none: never starts one.
  static FormDeckLink* Current() { return current; }

  int State() const { return state; }
  // The hidden window on the calling thread; false (and the link failed)
  // when it cannot be made.
  bool MakeWindow(HINSTANCE module);
  // The contexts and callbacks of the latest form.
  void Keep(const FormDeckRequest& request);
  // Sends the request and waits for the answer's first integer. False when
  // the link is not connected, the request is past the size limit, or no
  // answer came; a missed answer ends the connection, so that a late one
  // is never taken for the answer to the next request.
  bool Request(const FormDeckMessage& request, int& result);

  // The hidden window's messages; false when the message is not one of them.
  bool WindowMessage(UINT message);

 private:
  FormDeckLink() = default;
  ~FormDeckLink();
  FormDeckLink(const FormDeckLink&) = delete;
  FormDeckLink& operator=(const FormDeckLink&) = delete;

  bool Prepare();
  bool StartProgram();
  int WaitForPort();
  bool Connect(int port);
  bool StartReader();
  static DWORD WINAPI ReaderMain(void* self);
  void ReadLoop();
  void Serve(FormDeckMessage& message);
  bool Send(const std::string& bytes);
  // Waits for the event, letting messages sent to this thread's windows
  // through (the reader's value requests reach the host meanwhile).
  static bool WaitServing(HANDLE event, DWORD limit);
  void Disconnect();
  void StopProgram();

  std::atomic<int> state{LinkNone};
  SOCKET sock = INVALID_SOCKET;
  bool winsock = false;
  std::string portFile;
  PROCESS_INFORMATION program = {};
  HANDLE reader = nullptr;
  std::atomic<HWND> window{nullptr};
  HINSTANCE windowModule = nullptr;

  // Guards the fields below, shared with the reader.
  CRITICAL_SECTION lock;
  // Kept apart so that two messages never interleave on the wire.
  CRITICAL_SECTION sendLock;
  bool connected = false;
  bool waiting = false, answered = false;
  std::string answer;
  HANDLE answerEvent = nullptr;
  struct Documentation {
    std::string command;
    int number;
  };
  std::deque<std::string> commands;
  std::deque<Documentation> documentation;
  // The value request the reader waits on, handled by the window.
  struct ValueAsk {
    bool active = false, store = false, isNull = false;
    int scope = 0, result = -1;
    std::string name, value;
  } ask;

  // From the latest form, used on the window thread only.
  void* readyContext = nullptr;
  void* valueContext = nullptr;
  FormDeckCommandReadyFn commandReady = nullptr;
  FormDeckGetDefaultFn getDefault = nullptr;
  FormDeckSetDefaultFn setDefault = nullptr;
  FormDeckDocumentationFn showDocumentation = nullptr;
  int lastGetResult = 0, lastSetResult = 0;

  static FormDeckLink* current;
};

// Reads one message from the socket within the limit (INFINITE: none): 1
// with its body, 0 when the connection ended, failed or stayed silent, -1
// when a message past kMaxMessage was read and dropped.
int ReadMessage(SOCKET sock, std::string& body, DWORD limit);

}  // namespace formdeck
