// A small SMTP client: one connection, one fixed dialogue without
// authentication or extensions, the outcome as yes or no and a status.
#pragma once

#include <winsock2.h>

#include "qvstring.h"

class KvSmtpClient {
 public:
  // The HELO argument: always the same literal, whatever the local address.
  static const char* const HeloLiteral;
  // How long the connect and each send or reply may take (ms): a silent
  // server must not hold the thread that sends.
  enum { DefaultWait = 10000 };

  KvSmtpClient(const char* host, unsigned short port, int waitMs = DefaultWait);
  KvSmtpClient(const KvSmtpClient&) = delete;
  KvSmtpClient& operator=(const KvSmtpClient&) = delete;
  // The whole text, in sends of at most 65,535 bytes; 0 and "Send:error"
  // when one fails.
  virtual int SendText(const char* text, int length);
  // 1 when the next received piece holds the code text.
  virtual int ExpectReply(const char* code);
  virtual ~KvSmtpClient();
  virtual int Connect();
  // Connects by itself; 1 when the whole dialogue succeeded.
  virtual int SendMail(const char* sender, const char* recipient, const char* subject, const char* body);

  const char* HostName() const { return host.Text() ? host.Text() : ""; }
  unsigned short Port() const { return port; }
  const char* Status() const { return status.Text() ? status.Text() : ""; }

 private:
  int Send(const char* text);
  KvString host;
  unsigned short port;
  SOCKET socket = INVALID_SOCKET;
  WSADATA wsa = {};
  int started = 0;
  int waitMs;
  KvString status{"No Error"};
};

// The body with every line that begins with a full stop given a second one.
void KvDotStuff(const char* body, KvString& out);
