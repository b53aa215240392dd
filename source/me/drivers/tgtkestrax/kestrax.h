// The Kestrax target: logs in by itself with a handshake of 'S' characters
// and the exchange's user name and password questions, confirms the
// exchange's logoff question, and switches the channel to X-modem.
#pragma once

#include "trgbase.h"

// Texts the target keeps: up to 31 characters, room for an appended ';'.
enum { KX_TEXT_SIZE = 34, KX_TEXT_MAX = 31 };

class TTargetKx : public TTarget {
 public:
  TTargetKx(HCHANNEL channel, TargetInitRecord* record);
  ~TTargetKx() override;

  int OnTimer(UINT id) override;
  const char* GetStrings(int list, int useDefault) override;
  int IsPrintout(int kind, const char* line) override;
  int FaultCode(const char* line, int* code) override;
  int Default(TargetInitRecord* record) override;
  int Connect(const char* userName, const char* password, int keepPassword) override;
  int Release(int value) override;
  int Break() override;
  int Read(void* buffer, int size) override;
  int XModem(int on) override;

 private:
  enum { RECEIVE_SIZE = 128 };
  enum Phase { PHASE_NONE = 0, PHASE_STARTED = 1, PHASE_ANSWERED = 2, PHASE_DIALOGUE = 3 };

  void StopLogon(DWORD result, DWORD portState);
  void HandleLogonText();
  void UserDialogue();
  bool WriteS();
  // Writes the text, with a ';' appended once, and the connect key.
  bool SendAnswer(char* text);
  void ClearReceive();
  bool Received(const char* part) const;

  char receive[RECEIVE_SIZE];
  int receiveLength;
  char password[KX_TEXT_SIZE];
  char userName[KX_TEXT_SIZE];
  bool logoffPending;
  int sSent;
  int sReceived;
  int phase;
};

// The logon dialogs. Each gives true when the operator accepted it; the
// buffers are KX_TEXT_SIZE bytes.
bool KxAskPassword(const TargetInitRecord* record, char* password);
bool KxAskUserName(const TargetInitRecord* record, char* userName, char* password);
// One of the dialogs is open (in any target of the module).
bool KxDialogOpen();
// Overwrites memory that held a password.
void KxWipe(void* buffer, size_t size);
