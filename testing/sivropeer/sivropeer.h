// A simulator peer for tests: the HTTP service that announces the message
// handler's port, and the message handler itself, on 127.0.0.1 on a thread
// of the test process. It answers opens as told, records every frame it
// receives and sends what the test gives it.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

struct TSivroFrame {
  int channel;
  std::string payload;
};

class TSivroPeer {
 public:
  enum OpenReply { OPEN_ACK, OPEN_REFUSE, OPEN_SILENT };

  TSivroPeer();
  ~TSivroPeer();
  bool Ok() const { return httpPort != 0 && handlerPort != 0 && thread != 0; }
  int HttpPort() const { return httpPort; }
  int HandlerPort() const { return handlerPort; }

  // The HTTP answer; by default a status line, "Content-Type: text/plain",
  // an empty line and the handler's port with a final LF.
  void SetHttpAnswer(const std::string& answer);
  std::string DefaultHttpAnswer() const;
  std::string LastHttpRequest();
  // How an open is answered: acknowledged on the channel value, refused
  // with the value as reason, or not at all.
  void SetOpenReply(OpenReply reply, int value);
  // Answer a dialogue request (type 1) with "dialogue opened".
  void SetAutoDialogue(bool on);

  // Frames received, oldest first.
  std::vector<TSivroFrame> Frames();
  // Waits until at least n frames came; false after the timeout.
  bool WaitForFrames(size_t n, DWORD timeout = 60000);
  bool WaitConnected(DWORD timeout = 60000);
  // Raw bytes to the connected client.
  bool Send(const std::string& bytes);
  // One frame to the client.
  bool SendFrame(int channel, const std::string& payload);
  // Ends the client's connection.
  void DropClient();
  bool Connected();

  static std::string Frame(int channel, const std::string& payload);

 private:
  static DWORD WINAPI Run(void* self);
  void Loop();
  void ServeHttp(SOCKET s);
  void Handle(const TSivroFrame& frame);
  bool SendLocked(const std::string& bytes);

  SOCKET httpListener = INVALID_SOCKET, handlerListener = INVALID_SOCKET, client = INVALID_SOCKET;
  int httpPort = 0, handlerPort = 0;
  HANDLE thread = 0;
  volatile LONG stop = 0;
  CRITICAL_SECTION lock;
  std::string httpAnswer, httpRequest, pending;
  bool customAnswer = false;
  OpenReply openReply = OPEN_ACK;
  int openValue = 7;
  bool autoDialogue = true;
  std::vector<TSivroFrame> frames;
};
