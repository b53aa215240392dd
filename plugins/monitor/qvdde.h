// One DDE client conversation, for one execution of "Send DDE message".
#pragma once

#include <windows.h>
#include <ddeml.h>

class DDETransaction {
 public:
  DDETransaction() = default;
  DDETransaction(const DDETransaction&) = delete;
  DDETransaction& operator=(const DDETransaction&) = delete;
  virtual ~DDETransaction();
  // A client-only DDEML instance and the service's and topic's handles.
  virtual int Initialize(const char* server, const char* topic);
  virtual int Connect();
  virtual int Disconnect();
  // Ends a remaining conversation, frees the handles and the instance.
  virtual void Release();
  virtual int LastError();
  virtual HSZ MakeString(const char* text);
  virtual void FreeString(HSZ handle);
  // A 64-byte text block, owned by the call; 1 when the server took it.
  virtual int PokeHandle(HSZ item, const char* data, int length);
  virtual int Poke(const char* item, const char* data, int length);
  // Starts the server's program minimised, once per transaction.
  virtual int StartServer(const char* commandLine);
  // The text with its terminating zero; waits at most 10 s.
  virtual int Execute(const char* text);

 private:
  DWORD instance = 0;
  HCONV conversation = nullptr;
  HSZ service = nullptr, topicName = nullptr;
  int serverStarted = 0;
};
