// The Kestrax target's requests: the 'S' handshake and user dialogue of a
// logon, the confirmed logoff, and X-modem mode.
#include "kestrax.h"

#include <string.h>

#include <algorithm>

#include "textutil.h"

namespace {

// {17527DB0-A770-11D1-B9D1-00A0C930D913}
const GUID kPropertyKey = {0x17527DB0, 0xA770, 0x11D1, {0xB9, 0xD1, 0x00, 0xA0, 0xC9, 0x30, 0xD9, 0x13}};

const char FS = 28;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The handshake ticks every 100 ms, slowing down by doubling after every
// 20 characters, and gives up after 80.
const UINT kTickInterval = 100;
const int kTicksPerStep = 20;
const int kMostTicks = 80;
// Time the exchange gets for each question of the user dialogue.
const UINT kDialogueTimeout = 3000;
// Time the exchange gets to ask its logoff question.
const UINT kLogoffTimeout = 500;
// The answer to the logoff question, with its carriage return.
const char kLogoffAnswer[] = "O;\r";

// Each a MultiString: the literal's own NUL ends the list.
const char* const kDefaultLists[TRG_LIST_COUNT + 1] = {
    0,
    "<\x1c\0",  // 1 prompts
    "*\x1c\0",  // 2 sub-command prompts
    "LOGGED OFF\0<LOGGED OFF\0<\x1c"
    "LOGGED OFF\0TIME OUT WARNING\0",  // 3 session end
    "COMMAND UNKNOWN\0SYNTAX ERROR\0NOT ACCEPTED\0PATCH ERROR MESSAGE\0FAULT INTERRUPT\0NOT ALLOWED\0",  // 4
    "EXECUTED\0",                  // 5
    "ORDERED\0",                   // 6
    "COMMAND BUSY\0",              // 7
    "Y;\0YES;\0",                  // 8 confirmation replies
    0,                             // 9
    "SURE? (YES/NO)\0",            // 10 confirmation questions
    "END\0",                       // 11 printout end
    "PCASI\0PCASP\0",              // 12
    "END\0",                       // 13
    "READY FOR TRANSMISSION\0",    // 14
    0,
    0,
};

}  // namespace

TTargetKx::TTargetKx(HCHANNEL channel, TargetInitRecord* record)
    : TTarget(channel, record, &kPropertyKey),
      receiveLength(0),
      logoffPending(false),
      sSent(0),
      sReceived(0),
      phase(PHASE_NONE) {
  memset(receive, 0, sizeof receive);
  memset(password, 0, sizeof password);
  memset(userName, 0, sizeof userName);
}

TTargetKx::~TTargetKx() {
  StopTimer(TRG_TIMER_CONNECT);
  StopTimer(TRG_TIMER_BREAK);
  KxWipe(password, sizeof password);
  KxWipe(userName, sizeof userName);
  KxWipe(receive, sizeof receive);
}

const char* TTargetKx::GetStrings(int list, int useDefault) {
  const char* stored = TTarget::GetStrings(list, useDefault);
  if (stored) return stored;
  return list >= 1 && list <= TRG_LIST_COUNT ? kDefaultLists[list] : 0;
}

// A header line is 58 to 62 characters with a date and a time after its
// first word: two digits, any three characters and two digits, a blank or
// two more digits of a four-digit year, then a time such as "12:34:56".
int TTargetKx::IsPrintout(int kind, const char* line) {
  if (!line || !*line || (kind != PRINTOUT_NONE && kind != PRINTOUT_HEADER)) return PRINTOUT_NONE;
  size_t length = strlen(line);
  if (length < 58 || length > 62) return PRINTOUT_NONE;
  const char* p = strchr(line, ' ');
  if (!p) return PRINTOUT_NONE;
  while (*p == ' ') ++p;
  for (int i = 0; i < 7; ++i)
    if (!p[i]) return PRINTOUT_NONE;
  if (!IsDigit(p[0]) || !IsDigit(p[1]) || !IsDigit(p[5]) || !IsDigit(p[6])) return PRINTOUT_NONE;
  p += 7;
  if (*p == ' ') {
  } else if (IsDigit(p[0]) && IsDigit(p[1])) {
    p += 2;
  } else {
    return PRINTOUT_NONE;
  }
  while (*p == ' ') ++p;
  if (strlen(p) < 6 || p[2] != ':' || p[5] != ':') return PRINTOUT_NONE;
  return PRINTOUT_HEADER;
}

// The exchange's printouts carry no fault codes.
int TTargetKx::FaultCode(const char*, int*) { return 0; }

int TTargetKx::Default(TargetInitRecord* record) {
  record->keys.connect = 0x3000D;
  record->keys.release = 0x30018;
  record->keys.send = 0x3000D;
  record->keys.breakKey = 0x30018;
  return 1;
}

void TTargetKx::ClearReceive() {
  KxWipe(receive, sizeof receive);
  receiveLength = 0;
}

bool TTargetKx::Received(const char* part) const {
  // By length: a NUL from the line must not hide what follows it.
  size_t length = strlen(part);
  return std::search(receive, receive + receiveLength, part, part + length) != receive + receiveLength;
}

bool TTargetKx::WriteS() {
  ++sSent;
  return HostWrite("S", 1) > 0;
}

bool TTargetKx::SendAnswer(char* text) {
  size_t length = strlen(text);
  if (length == 0 || text[length - 1] != ';') {
    text[length++] = ';';
    text[length] = 0;
  }
  char line[KX_TEXT_SIZE + 1];
  memcpy(line, text, length);
  line[length] = (char)(Record()->keys.connect & TRG_KEY_CHAR);
  bool written = HostWrite(line, (int)length + 1) > 0;
  KxWipe(line, sizeof line);
  return written;
}

void TTargetKx::StopLogon(DWORD result, DWORD portState) {
  StopTimer(TRG_TIMER_CONNECT);
  phase = PHASE_NONE;
  sSent = 0;
  sReceived = 0;
  SetResult(result);
  SetPortState(portState);
}

int TTargetKx::Connect(const char* newUserName, const char* newPassword, int keepPassword) {
  if (!CanConnect()) {
    SetResult(TRG_NOT_POSSIBLE);
    return 0;
  }
  if (newUserName) CopyStringN(userName, newUserName, KX_TEXT_MAX + 1);
  if (newPassword) {
    KxWipe(password, sizeof password);
    CopyStringN(password, newPassword, KX_TEXT_MAX + 1);
  } else if (!keepPassword) {
    KxWipe(password, sizeof password);
  }
  StopTimer(TRG_TIMER_CONNECT);
  if (!StartTimer(TRG_TIMER_CONNECT, kTickInterval)) {
    SetResult(TRG_NO_TIMER);
    return 0;
  }
  phase = PHASE_STARTED;
  logoffPending = false;
  sSent = 0;
  sReceived = 0;
  ClearReceive();
  if (!WriteS()) {
    StopLogon(TRG_WRITE_FAILED, PortState());
    return 0;
  }
  SavePortState();
  SetPortState(PORT_CONNECTING);
  SetResult(TRG_DONE);
  return 1;
}

int TTargetKx::OnTimer(UINT id) {
  if (id == TRG_TIMER_BREAK) {
    StopTimer(TRG_TIMER_BREAK);
    logoffPending = false;
    return 1;
  }
  if (id != TRG_TIMER_CONNECT) return 0;
  if (phase != PHASE_STARTED && phase != PHASE_ANSWERED) {
    // No answer came in time.
    StopLogon(TRG_DONE, SavedPortState());
    return 1;
  }
  WriteS();
  if (sSent >= kMostTicks) {
    StopLogon(TRG_DONE, SavedPortState());
    return 1;
  }
  if (phase == PHASE_STARTED && sSent % kTicksPerStep == 0 &&
      !StartTimer(TRG_TIMER_CONNECT, kTickInterval << (sSent / kTicksPerStep)))
    StopLogon(TRG_NO_TIMER, SavedPortState());
  return 1;
}

int TTargetKx::Read(void* buffer, int size) {
  if (PortState() == PORT_CONNECTING && !KxDialogOpen()) {
    // A logon runs: everything read is its dialogue, none for the host.
    int room = RECEIVE_SIZE - 1 - receiveLength;
    if (room <= 0) return 0;
    int got = HostRead(receive + receiveLength, room);
    if (got < 1) return got;
    receiveLength += std::min(got, room);
    receive[receiveLength] = 0;
    HandleLogonText();
    return 0;
  }
  if (!logoffPending) return HostRead(buffer, size);

  int room = std::min(size, RECEIVE_SIZE - 1 - receiveLength);
  if (room <= 0) return 0;
  int got = HostRead(receive + receiveLength, room);
  if (got < 1) return got;
  got = std::min(got, room);
  memcpy(buffer, receive + receiveLength, (size_t)got);
  receiveLength += got;
  receive[receiveLength] = 0;
  char last = receive[receiveLength - 1];
  if (receiveLength > 4 && (last == '<' || last == FS)) {
    StopTimer(TRG_TIMER_BREAK);
    HostWrite(kLogoffAnswer, (int)sizeof kLogoffAnswer - 1);
    logoffPending = false;
  }
  return got;
}

void TTargetKx::HandleLogonText() {
  if (phase == PHASE_STARTED && receiveLength > 0 && receive[0] == 'S') {
    // The exchange answered; its further 'S' characters are counted below.
    phase = PHASE_ANSWERED;
    WriteS();
    if (sSent >= kMostTicks) {
      StopLogon(TRG_DONE, SavedPortState());
      return;
    }
  }
  if (phase == PHASE_ANSWERED) {
    StopTimer(TRG_TIMER_CONNECT);
    sReceived = (int)std::count(receive, receive + receiveLength, 'S');
    if (sReceived >= 3) {
      phase = PHASE_DIALOGUE;
      char start[2] = {';', (char)(Record()->keys.connect & TRG_KEY_CHAR)};
      HostWrite(start, 2);
      if (!StartTimer(TRG_TIMER_CONNECT, kDialogueTimeout)) StopLogon(TRG_NO_TIMER, SavedPortState());
    } else if (!StartTimer(TRG_TIMER_CONNECT, kTickInterval)) {
      StopLogon(TRG_NO_TIMER, SavedPortState());
    }
    return;
  }
  if (phase == PHASE_DIALOGUE) UserDialogue();
}

void TTargetKx::UserDialogue() {
  if (Received("LOGON REJECT")) {
    StopLogon(TRG_LOGIN_REFUSED, PORT_RELEASED);
    return;
  }
  // Only a question that waits for input is answered.
  if (receiveLength <= 10 || (receive[receiveLength - 2] != '<' && receive[receiveLength - 1] != FS)) return;

  if (Received("ENTER PASSWORD")) {
    StopTimer(TRG_TIMER_CONNECT);
    bool have = password[0] != 0;
    if (!have) have = KxAskPassword(Record(), password);
    if (have) {
      SendAnswer(password);
      ClearReceive();
    }
    StopLogon(TRG_DONE, PORT_RELEASED);
    return;
  }
  if (!Received("ENTER USER NAME")) return;
  StopTimer(TRG_TIMER_CONNECT);
  if (!password[0] || !userName[0]) {
    char newUser[KX_TEXT_SIZE] = "", newPassword[KX_TEXT_SIZE] = "";
    bool accepted = KxAskUserName(Record(), newUser, newPassword);
    if (accepted) {
      memcpy(userName, newUser, sizeof userName);
      memcpy(password, newPassword, sizeof password);
    }
    KxWipe(newPassword, sizeof newPassword);
    if (!accepted) {
      StopLogon(TRG_DONE, PORT_RELEASED);
      return;
    }
  }
  if (!password[0] || !userName[0]) {
    StopLogon(TRG_DONE, PORT_RELEASED);
    return;
  }
  SendAnswer(userName);
  ClearReceive();
  if (!StartTimer(TRG_TIMER_CONNECT, kDialogueTimeout)) StopLogon(TRG_NO_TIMER, PORT_RELEASED);
}

// The release key, then the exchange's logoff question gets its answer.
int TTargetKx::Release(int value) {
  if (!TTarget::Release(value)) return 0;
  if (!StartTimer(TRG_TIMER_BREAK, kLogoffTimeout)) {
    SetResult(TRG_NO_TIMER);
    return 0;
  }
  logoffPending = true;
  ClearReceive();
  SetResult(TRG_DONE);
  return 1;
}

// The exchange takes no line break: only a break character interrupts it.
int TTargetKx::Break() { return StandardBreak(0, false); }

int TTargetKx::XModem(int on) {
  if (on) {
    HostMode(TRG_MODE_XMODEM, 1);
    SavePortState();
    SetPortState(PORT_XMODEM);
  } else {
    RestorePortState();
    HostMode(TRG_MODE_XMODEM, 0);
  }
  return 1;
}
