// One client's session: the telnet layer, the login dialogue, commands and
// printouts, all on the connection's own thread. The socket is non-blocking
// and every wait also waits for the emulator's stop event, so Stop ends a
// connection whatever it is doing.
#include "emucore.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "textutil.h"

namespace {

const unsigned char IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
const unsigned char TERMINAL_TYPE = 24, SEND = 1, IS = 0;
const unsigned char MMLSETUP = 100, COMMANDID = 101, ALARMCHANNEL = 102;

const size_t kReceiveSize = 65536;
// Longer lines keep their first characters; the rest is dropped.
const size_t kMaxLine = 1024;
const size_t kMaxSubnegotiation = 4096;
const size_t kMaxTelnetLog = 65536;
const size_t kMaxDataLog = 65536;
// Filler lines of a streamed printout: 78 characters and CR LF, about
// 256 KB of them per send, since small sends are what makes a stream slow.
const size_t kLineSize = 80;
// 3277 lines of 80 bytes are 262160 bytes, a whole number of lines just above 256 KB.
const unsigned kBulkLines = 3277;

// Cuts or fills to exactly the given length, without a line end. The head takes 20 characters, so
// a shorter length cuts into it and 0 gives an empty string.
std::string FillerLine(unsigned number, size_t characters) {
  static const char kPattern[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  char head[32];
  snprintf(head, sizeof head, "%07u  BULK DATA  ", number % 10000000u);
  std::string text = head;
  while (text.size() < characters) text += kPattern;
  text.resize(characters);
  return text;
}

std::string Telnet3(unsigned char verb, unsigned char option) {
  const char bytes[] = {(char)IAC, (char)verb, (char)option};
  return std::string(bytes, 3);
}

}  // namespace

// The NUL and the 1 are built as counted strings, because a "\0" literal would be taken as an
// empty C string and the separator lost.
std::string SessionParam(const std::string& name, const std::string& value) {
  return std::string(1, '\0') + name + std::string(1, '\1') + value;
}

std::string SessionMessage(unsigned char option, unsigned char sub, const std::string& list) {
  return std::string(1, (char)IAC) + (char)SB + (char)option + (char)sub + list + (char)IAC + (char)SE;
}

namespace {

}  // namespace

// Takes over socket and socketEvent, which the destructor closes. wakeEvent resets itself when a
// wait is satisfied by it, so one SetEvent gives one pass of Run, which then empties all the
// queues.
TMmlConnection::TMmlConnection(TMmlEmulatorCore& core, SOCKET socket, HANDLE socketEvent, int logIndex,
                               const TMmlEmulatorOptions& options)
    : core(core),
      options(options),
      socket(socket),
      socketEvent(socketEvent),
      wakeEvent(CreateEventA(0, FALSE, FALSE, 0)),
      thread(0),
      logIndex(logIndex),
      inSession(false),
      stage(kSession),
      telnetState(kData),
      step(0),
      skipLineEnd(false),
      budget(-1),
      receive(kReceiveSize),
      xmodem(0),
      vt100Step(0),
      cursor(0),
      escape(0) {
  memset(asked, 0, sizeof asked);
  memset(refused, 0, sizeof refused);
}

// Nothing here waits for the thread, which uses these members until Run returns; it must have
// ended before the connection is deleted.
TMmlConnection::~TMmlConnection() {
  delete xmodem;
  if (thread) CloseHandle(thread);
  CloseSocket();
  if (socketEvent) WSACloseEvent(socketEvent);
  if (wakeEvent) CloseHandle(wakeEvent);
}

// On failure the socket is closed at once and thread stays 0, which Finished reports as ended.
bool TMmlConnection::StartThread() {
  if (wakeEvent) thread = CreateThread(0, 0, ThreadProc, this, 0, 0);
  if (!thread) CloseSocket();
  return thread != 0;
}

// A wait of 0 ms only polls the thread's handle, so this does not block.
bool TMmlConnection::Finished() const { return !thread || WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

// The caller holds core.lock, as SendAlarms swaps this list out under it. The event wakes Run from
// its wait; text queued while the thread is busy is picked up on a later pass.
void TMmlConnection::QueueAlarm(const std::string& text) {
  alarms.push_back(text);
  SetEvent(wakeEvent);
}

void TMmlConnection::QueueSpontaneous(const std::string& text) {
  spontaneous.push_back(text);
  SetEvent(wakeEvent);
}

// Goes to telnetOut and not to pending, because pending belongs to the connection's own thread and
// is changed there without a lock.
void TMmlConnection::QueueTelnet(const std::string& raw) {
  telnetOut += raw;
  SetEvent(wakeEvent);
}

bool TMmlConnection::AlarmChannelOpen() const { return core.logs[logIndex].alarmChannelOpen; }

void TMmlConnection::QueueXModem(const TMmlXModemPlan& plan) {
  xmodemPlans.push_back(plan);
  SetEvent(wakeEvent);
}

DWORD WINAPI TMmlConnection::ThreadProc(void* parameter) {
  ((TMmlConnection*)parameter)->Run();
  return 0;
}

// Works on the connection's own thread until the client leaves, a send fails, a login is dropped
// or the stop event is set. Anything the steps below append to pending goes out at the latest with
// the Flush that ends each pass.
void TMmlConnection::Run() {
  bool alive = Greet();
  while (alive) {
    // Read before waiting: a wait inside a send may have taken the read
    // notification already. A transfer queued before the client's first
    // byte of it was sent starts before that byte is read.
    RunXModem();
    alive = ReadAvailable() && SendAlarms() && Flush();
    if (!alive) break;
    // When several handles are signalled the wait reports the lowest index, so the stop event
    // comes first and wins over a busy socket.
    HANDLE waits[3] = {core.stopEvent, socketEvent, wakeEvent};
    DWORD which = WaitForMultipleObjects(3, waits, FALSE, XModemWaitMs());
    if (which == WAIT_OBJECT_0 + 1) {
      // The call is made to clear socketEvent. The events it reports are not looked at, since the
      // next pass reads until recv would block anyway.
      WSANETWORKEVENTS events;
      WSAEnumNetworkEvents(socket, socketEvent, &events);
    } else if (which != WAIT_OBJECT_0 + 2 && which != WAIT_TIMEOUT) {
      break;
    }
  }
  // The socket is closed before connected turns false, so whoever sees the flag change finds the
  // connection already shut on this side.
  CloseSocket();
  TLockGuard hold(core.lock);
  core.logs[logIndex].connected = false;
  inSession = false;
}

// Sends the opening in a fixed order: option offers, the optional stream, then the first dialogue
// text, the user prompt or the session's prompt. Only the last case starts in session at once; the
// others get there through DialogueAnswer or EndLine.
bool TMmlConnection::Greet() {
  if (options.sessionParams) {
    std::string offer = Telnet3(DO, MMLSETUP);
    NoteAsked(offer);
    pending += offer;
  }
  if (!options.negotiation.empty()) {
    NoteAsked(options.negotiation);
    pending += options.negotiation;
  }
  if (options.connectStream) {
    // SendStream subtracts the minimum from an unsigned number, so a smaller request has to be
    // raised first or the length would wrap.
    unsigned long long bytes = std::max(options.connectStream, TMmlEmulator::MinimumStreamBytes(options));
    if (!SendStream(bytes)) return false;
  }
  if (!options.dialogue.empty()) {
    stage = kDialogue;
    step = 0;
    pending += options.dialogue[0].send;
  } else if (options.login) {
    stage = kUser;
    pending += options.userPrompt;
  } else {
    stage = kSession;
    // A stream ends with the prompt already, and a second one would follow it here.
    if (!options.connectStream) pending += options.prompt;
    TLockGuard hold(core.lock);
    inSession = true;
  }
  return Flush();
}

// Remembers the requests of the negotiation, so that their answers are
// taken as answers and not refused as requests of the client's own.
void TMmlConnection::NoteAsked(const std::string& negotiation) {
  // asked[0] holds options we sent DO for, answered by WILL or WONT; asked[1] those we sent WILL
  // for, answered by DO or DONT. IAC DO 24 sets asked[0][24], and the step of 2 plus the loop's
  // own moves past the whole triple.
  for (size_t i = 0; i + 2 < negotiation.size(); ++i) {
    if ((unsigned char)negotiation[i] != IAC) continue;
    unsigned char verb = negotiation[i + 1], option = negotiation[i + 2];
    if (verb == DO) asked[0][option] = true;
    if (verb == WILL) asked[1][option] = true;
    i += 2;
  }
}

// Reads until the socket has nothing more, which is the one way to return true. A close by the
// client, another socket error, the stop event or a session ended by Process gives false.
bool TMmlConnection::ReadAvailable() {
  for (;;) {
    // Checked before each read, so a client that keeps sending cannot hold the thread past Stop.
    if (core.Stopping()) return false;
    int got = recv(socket, &receive[0], (int)receive.size(), 0);
    if (got > 0) {
      {
        TLockGuard hold(core.lock);
        core.logs[logIndex].bytesReceived += (unsigned)got;
      }
      bool alive = Process((const unsigned char*)&receive[0], got);
      // Logged before alive is looked at, so the bytes that ended the session are in the log too.
      // The last append is cut to what is left of kMaxDataLog.
      if (!dataSeen.empty()) {
        TLockGuard hold(core.lock);
        std::string& log = core.logs[logIndex].data;
        if (log.size() < kMaxDataLog) log.append(dataSeen, 0, std::min(dataSeen.size(), kMaxDataLog - log.size()));
        dataSeen.clear();
      }
      if (!alive) return false;
      continue;
    }
    if (got == 0) return false;
    return WSAGetLastError() == WSAEWOULDBLOCK;
  }
}

bool TMmlConnection::SendAlarms() {
  // The lists are swapped out so that sending happens without the lock: a slow client may hold a
  // send for long, and other threads need core.lock meanwhile.
  std::vector<std::string> queued;
  {
    TLockGuard hold(core.lock);
    queued.swap(alarms);
    // Telnet bytes queued from outside leave ahead of the printouts, as SendPrintout flushes
    // pending first.
    pending += telnetOut;
    telnetOut.clear();
  }
  std::vector<std::string> unprompted;
  {
    TLockGuard hold(core.lock);
    unprompted.swap(spontaneous);
  }
  for (const std::string& alarm : queued)
    if (!SendPrintout(alarm)) return false;
  // A spontaneous text gets the current prompt after it unless the I/O group was released; an
  // alarm goes out just as it was queued.
  for (const std::string& text : unprompted)
    if (!SendPrintout(text + (ioReleased ? std::string() : CurrentPrompt()))) return false;
  return true;
}

// The time-outs of a running transfer, or the start of a queued one.
void TMmlConnection::RunXModem() {
  std::string out;
  // XModemOutput deletes a transfer that has finished, so xmodem may be 0 after this block and the
  // loop below can start the next plan in the same pass.
  if (xmodem) {
    xmodem->Idle(GetTickCount(), out);
    XModemOutput(out);
  }
  // One that ends as it begins (a refusal) makes way for the next.
  while (!xmodem) {
    {
      TLockGuard hold(core.lock);
      if (xmodemPlans.empty()) return;
      // Numbers run on from the last transfer logged; XModemOutput copies each transfer's log
      // back, which carries the count forward.
      int number = core.logs[logIndex].xmodem.number + 1;
      xmodem = new TMmlXModemPeer(xmodemPlans.front(), number);
      xmodemPlans.erase(xmodemPlans.begin());
    }
    out.clear();
    xmodem->Begin(GetTickCount(), out);
    XModemOutput(out);
  }
}

// The running transfer's next time-out; no wait when one ended inside a
// read and another is queued.
DWORD TMmlConnection::XModemWaitMs() {
  if (xmodem) return xmodem->WaitMs(GetTickCount());
  TLockGuard hold(core.lock);
  return xmodemPlans.empty() ? INFINITE : 0;
}

// The transfer's bytes go out with 255 doubled, since the client's telnet
// layer reads it as IAC even in binary mode.
void TMmlConnection::XModemOutput(const std::string& out) {
  for (char c : out) {
    pending += c;
    if ((unsigned char)c == IAC) pending += c;
  }
  {
    TLockGuard hold(core.lock);
    core.logs[logIndex].xmodem = xmodem->Log();
  }
  // The log was copied above and PromptAfter is asked here, since both need the object that goes
  // next. With xmodem 0 again, Process returns to reading telnet.
  if (!xmodem->Finished()) return;
  bool prompt = xmodem->PromptAfter();
  delete xmodem;
  xmodem = 0;
  if (prompt) pending += "\r\n" + options.prompt;
}

bool TMmlConnection::Process(const unsigned char* data, int size) {
  for (int i = 0; i < size; ++i) {
    // A transfer takes the client's bytes raw, but for the 255 that its
    // telnet doubles.
    if (xmodem) {
      // The second 255 of a pair is skipped. For 01 FF FF 02 the transfer is given 01, then FF,
      // and then 02. xmodemIac outlives the call, so a pair split over two reads still counts as
      // one byte.
      if (data[i] == IAC && xmodemIac) {
        xmodemIac = false;
        continue;
      }
      xmodemIac = data[i] == IAC;
      int end = i + 1;
      if (!xmodemIac)
        while (end < size && data[end] != IAC) ++end;
      std::string out;
      // Take may use fewer bytes than it is given; the rest is handled again on the next turn, by
      // the telnet states below if the transfer has ended. A count of 0 is raised to 1 so that the
      // loop moves on.
      size_t used = xmodem->Take(data + i, (size_t)(end - i), GetTickCount(), out);
      if (!used) used = 1;
      if ((int)used < end - i) xmodemIac = false;
      XModemOutput(out);
      i += (int)used - 1;
      continue;
    }
    unsigned char b = data[i];
    switch (telnetState) {
      case kData:
        if (b == IAC) {
          telnetState = kIac;
          sequence.assign(1, (char)b);
        } else {
          dataSeen += (char)b;
          if (!Data(b)) return false;
        }
        break;
      case kIac:
        sequence += (char)b;
        if (b == IAC) {
          // IAC IAC: a data byte 255, which a command line keeps; nobody
          // types one at the login.
          telnetState = kData;
          dataSeen += (char)b;
          if (stage == kSession && !Data(b)) return false;
        } else if (b >= WILL && b <= DONT) {
          telnetState = kOption;
        } else if (b == SB) {
          telnetState = kSub;
        } else {
          // A command of two bytes has no option. Telnet logs it and does nothing more with it.
          Telnet(sequence);
          telnetState = kData;
        }
        break;
      case kOption:
        sequence += (char)b;
        Telnet(sequence);
        telnetState = kData;
        break;
      case kSub:
      case kSubIac:
        // Past the limit bytes are dropped, but the states still follow them, so the closing IAC
        // SE is found and the session's data resumes after it.
        if (sequence.size() < kMaxSubnegotiation) sequence += (char)b;
        if (telnetState == kSubIac && b == SE) {
          Telnet(sequence);
          telnetState = kData;
        } else {
          // An IAC IAC inside the block leads back to kSub, so in IAC IAC SE the SE is content and
          // does not end the block.
          telnetState = telnetState == kSub && b == IAC ? kSubIac : kSub;
        }
        break;
    }
  }
  return true;
}

// Takes one whole sequence starting with IAC. Process passes at least two bytes, which the read of
// command[1] relies on.
void TMmlConnection::Telnet(const std::string& command) {
  {
    TLockGuard hold(core.lock);
    std::string& log = core.logs[logIndex].telnet;
    if (log.size() < kMaxTelnetLog) log += command;
  }
  if (options.sessionParams && SessionTelnet(command)) return;
  unsigned char verb = (unsigned char)command[1];
  if (verb == SB) {
    // IAC SB 24 IS type IAC SE
    if (command.size() >= 6 && (unsigned char)command[2] == TERMINAL_TYPE && (unsigned char)command[3] == IS) {
      std::string type;
      for (size_t i = 4; i + 2 < command.size(); ++i) {
        type += command[i];
        if ((unsigned char)command[i] == IAC) ++i;
      }
      TLockGuard hold(core.lock);
      core.logs[logIndex].terminalType = type;
    }
    return;
  }
  if (command.size() != 3) return;
  unsigned char option = (unsigned char)command[2];
  // Each unsolicited request is refused once only, so that a client that
  // answers every refusal with a request cannot start an endless exchange.
  if (verb == WILL || verb == WONT) {
    // An answer uses up the request, so a second WILL for the same option counts as the client's
    // own and is refused. WILL 24 as an answer leads to the query for the terminal type's name.
    if (asked[0][option]) {
      asked[0][option] = false;
      if (verb == WILL && option == TERMINAL_TYPE) {
        const char query[] = {(char)IAC, (char)SB, (char)TERMINAL_TYPE, (char)SEND, (char)IAC, (char)SE};
        pending.append(query, sizeof query);
      }
    } else if (verb == WILL && !refused[0][option]) {
      refused[0][option] = true;
      pending += Telnet3(DONT, option);
    }
  } else if (verb == DO || verb == DONT) {
    if (asked[1][option]) {
      asked[1][option] = false;
    } else if (verb == DO && !refused[1][option]) {
      refused[1][option] = true;
      pending += Telnet3(WONT, option);
    }
  }
}

// The session-parameter options; false for anything else.
bool TMmlConnection::SessionTelnet(const std::string& command) {
  // Handles options 100 to 102, which then get none of the general refusals in Telnet. A false
  // result leaves the sequence to the caller.
  if (command.size() < 3) return false;
  unsigned char verb = (unsigned char)command[1], option = (unsigned char)command[2];
  if (option < MMLSETUP || option > ALARMCHANNEL) return false;
  if (verb != SB) {
    asked[0][option] = false;
    if (option == ALARMCHANNEL && verb == WILL) pending += Telnet3(options.alarmChannel ? DO : DONT, option);
    return true;
  }
  // IAC SB option [sub-command] ... IAC SE
  std::string body = command.size() >= 5 ? command.substr(3, command.size() - 5) : std::string();
  // The body is what stands between the option and the closing IAC SE: IAC SB 100 2 IAC SE leaves
  // the single byte 2. An empty body gives 255, which no sub-command below uses.
  unsigned char sub = body.empty() ? 255 : (unsigned char)body[0];
  std::string reply;
  // Sub-command 2 is answered by 3 with the session table; 0 brings the client's settings, which
  // are logged without that byte and answered by 1 with the result code.
  if (option == MMLSETUP && sub == 2) {
    reply = SessionMessage(MMLSETUP, 3, options.sessionTable);
  } else if (option == MMLSETUP && sub == 0) {
    {
      TLockGuard hold(core.lock);
      core.logs[logIndex].sessionSets.push_back(body.substr(1));
    }
    std::string list = SessionParam("RESULTCODE", std::to_string(options.setResultCode));
    if (!options.setBadParam.empty()) list += SessionParam("BADPARAM", options.setBadParam);
    reply = SessionMessage(MMLSETUP, 1, list);
  } else if (option == COMMANDID) {
    // Command identifiers are logged whole and get no reply; the append at the end then adds
    // nothing.
    TLockGuard hold(core.lock);
    core.logs[logIndex].commandIds.push_back(body);
  } else if (option == ALARMCHANNEL && sub == 0) {
    {
      TLockGuard hold(core.lock);
      // The channel counts as open only for result code 0, though the reply goes out with any
      // code.
      core.logs[logIndex].alarmChannelOpen = options.alarmOpenResult == 0;
    }
    reply = SessionMessage(ALARMCHANNEL, 1,
                           SessionParam("RESULTCODE", std::to_string(options.alarmOpenResult)) +
                               SessionParam("SOURCE", options.alarmSource) +
                               SessionParam("MISSEDSOURCE", options.alarmMissedSource));
  }
  pending += reply;
  return true;
}

// Takes one data byte in the current stage; false means the connection is to end. The order of the
// tests matters, because each stage or mode claims its bytes before the plain line handling at the
// end.
bool TMmlConnection::Data(unsigned char b) {
  if (stage == kVt100) return Vt100Data(b);
  // CR, LF and NUL are left to the code below, so line ends work the same with cursor editing. The
  // other session bytes stop here and do not reach the control keys.
  if (stage == kSession && options.cursorEditing && b != '\r' && b != '\n' && b != 0) return EditingData(b);
  if (b == '\r' || b == '\n') cursor = 0, escape = 0;
  if (stage == kDialogue) {
    const TMmlDialogueStep& current = options.dialogue[step];
    // The LF or NUL of a CR line end is no answer of its own.
    if ((b == '\n' || b == 0) && skipLineEnd) {
      skipLineEnd = false;
      return true;
    }
    // Ignored bytes are dropped before the single-character test, or a step that waits for one key
    // would take them as its answer.
    if (b && current.ignore.find((char)b) != std::string::npos) return true;
    if (current.character) return DialogueAnswer(std::string(1, (char)b));
  }
  // The I/O group echoes its release key, EOT, which ends the session.
  bool ioRelease = options.ioGroup.on && b == 0x04;
  // controlAnswers goes by position in controlKeys, so the second key gets the second answer and a
  // key without one stays silent. For EOT that is not listed, find gives npos, which is beyond the
  // answers, and the key is echoed. The line typed so far is kept.
  if (stage == kSession && b && (ioRelease || options.controlKeys.find((char)b) != std::string::npos)) {
    size_t index = options.controlKeys.find((char)b);
    {
      TLockGuard hold(core.lock);
      core.logs[logIndex].controlKeys += (char)b;
    }
    if (index < options.controlAnswers.size()) pending += options.controlAnswers[index];
    else if (ioRelease) pending += (char)b;
    if (ioRelease) return IoGroupRelease();
    return true;
  }
  if (b == '\r') {
    // CR ends the line without waiting for what follows; the flag lets a following LF or NUL pass.
    // CR LF is thus one line end, CR CR two, and a lone LF one.
    skipLineEnd = true;
    return EndLine();
  }
  if (b == '\n' || b == 0) {
    bool sameLineEnd = skipLineEnd;
    skipLineEnd = false;
    if (sameLineEnd || b == 0) return true;
    return EndLine();
  }
  skipLineEnd = false;
  // Passwords and hidden dialogue steps are not echoed, and neither is rubbing out in them, which
  // would give away their length.
  bool echo = options.echo && stage != kPassword && !(stage == kDialogue && options.dialogue[step].hidden);
  if (b == 8 || b == 127) {
    if (!line.empty()) {
      line.pop_back();
      if (echo) pending += "\b \b";
    }
    return true;
  }
  if (b < 32) return true;
  if (line.size() < kMaxLine) {
    line += (char)b;
    if (echo) pending += (char)b;
  }
  return true;
}

// The line is swapped out first, so the next one starts empty whichever stage takes this one.
bool TMmlConnection::EndLine() {
  std::string text;
  text.swap(line);
  if (stage == kDialogue) return DialogueAnswer(text);
  if (stage == kUser) {
    {
      TLockGuard hold(core.lock);
      core.logs[logIndex].userNames.push_back(text);
    }
    userName = text;
    stage = kPassword;
    pending += "\r\n" + options.passwordPrompt;
    return true;
  }
  if (stage == kPassword) {
    // Blanks around the user name are forgiven in the comparison only; the log keeps it as typed.
    // The password has to match exactly.
    std::string user = userName;
    TrimStdString(user);
    bool accepted = user == options.user && text == options.password;
    {
      TLockGuard hold(core.lock);
      TMmlClientLog& log = core.logs[logIndex];
      log.passwords.push_back(text);
      if (accepted) {
        log.loggedIn = true;
        inSession = true;
      } else {
        ++log.loginFailures;
      }
    }
    if (accepted) {
      stage = kSession;
      pending += "\r\n" + options.prompt;
      return true;
    }
    pending += "\r\n" + options.loginFailure + "\r\n";
    if (options.dropOnLoginFailure) {
      // Needed here because Run stops at the false from ReadAvailable and skips its own Flush; the
      // failure text would be lost.
      Flush();
      return false;
    }
    stage = kUser;
    pending += options.userPrompt;
    return true;
  }
  {
    TLockGuard hold(core.lock);
    core.logs[logIndex].commands.push_back(text);
  }
  return Command(text);
}

// An empty expect accepts any answer. A wrong one starts the dialogue again from its first step or
// drops the client; the answer after the last step opens the session.
bool TMmlConnection::DialogueAnswer(const std::string& answer) {
  const TMmlDialogueStep& current = options.dialogue[step];
  bool accepted = current.expect.empty() || answer == current.expect;
  {
    TLockGuard hold(core.lock);
    TMmlClientLog& log = core.logs[logIndex];
    log.dialogueAnswers.push_back(answer);
    if (!accepted) ++log.loginFailures;
  }
  if (!accepted) {
    pending += "\r\n" + (current.failure.empty() ? options.loginFailure : current.failure) + "\r\n";
    if (options.dropOnLoginFailure) {
      Flush();
      return false;
    }
    step = 0;
    pending += options.dialogue[0].send;
    return true;
  }
  if (++step < options.dialogue.size()) {
    pending += options.dialogue[step].send;
    return true;
  }
  {
    TLockGuard hold(core.lock);
    core.logs[logIndex].loggedIn = true;
    inSession = true;
  }
  stage = kSession;
  pending += options.welcome + options.prompt;
  return true;
}

// Splits a line at the first ';' and then the first ':', so "VERB:BYTES=5000;" gives the verb VERB
// and the parameters "BYTES=5000". What follows the ';' is ignored. False ends the connection.
bool TMmlConnection::Command(const std::string& text) {
  char buffer[kMaxLine + 1];
  CopyStringN(buffer, text.c_str(), sizeof buffer);
  if (char* end = strchr(buffer, ';')) *end = 0;
  const char* parameters = "";
  if (char* colon = strchr(buffer, ':')) {
    *colon = 0;
    parameters = colon + 1;
  }
  TrimBoth(buffer);
  // An empty line brings the prompt back, or the outcome of an open I/O group transaction. It
  // returns before the confirmation test, so a command waiting to be confirmed still waits.
  if (!*buffer && !*parameters) {
    ioReleased = false;
    if (options.ioGroup.on && !ioTransactionOutcome.empty()) return IoGroupOutcome();
    pending += "\r\n" + CurrentPrompt();
    return true;
  }
  std::string verb = MmlUpper(buffer);
  ioReleased = false;

  if (awaitingConfirm) {
    // The next command that is not empty settles the question either way. verb has been through
    // MmlUpper and confirmText has not, so it must be stored in the form MmlUpper gives.
    awaitingConfirm = false;
    if (verb == waiting.confirmText && !*parameters) {
      std::string answer = "\r\n";
      for (const std::string& body : waiting.lines) answer += body + "\r\n";
      pending += answer + options.prompt;
    } else {
      pending += "\r\nCOMMAND CANCELLED\r\n" + options.prompt;
    }
    return true;
  }

  if (!options.vt100Command.empty() && verb == MmlUpper(options.vt100Command)) {
    stage = kVt100;
    vt100Step = 0;
    vt100Input.clear();
    return Vt100Step();
  }

  if (verb == MmlUpper(options.streamCommand)) {
    char value[2048];
    unsigned long long bytes = 0;
    // Fifteen digits at most keep the number within 64 bits. A missing or malformed value leaves
    // 0, which is below the minimum and is refused.
    if (GetKeyValue(value, parameters, "BYTES", ",") && *value && strlen(value) <= 15 && IsDecimalNumber(value, 0))
      bytes = strtoull(value, 0, 10);
    if (bytes >= TMmlEmulator::MinimumStreamBytes(options)) return SendStream(bytes);
    NotAccepted(3, "UNREASONABLE VALUE");
    return true;
  }

  if (options.ioGroup.on && options.ioGroup.adjunct.on && IoGroupShell(text)) return true;
  if (options.ioGroup.on) {
    // An I/O group command that is not handled falls through to the emulator's own list. The log
    // files are seen to in both cases, before alive is returned.
    bool alive = true;
    bool handled = IoGroupCommand(verb, parameters, alive);
    IoGroupLogFiles();
    if (handled) return alive;
  }

  // The entry is copied under the lock so that the answer can be built and sent without it. The
  // first entry with the verb wins.
  TMmlCommand entry;
  bool found = false;
  {
    TLockGuard hold(core.lock);
    for (const TMmlCommand& known : core.commands) {
      if (known.verb == verb) {
        entry = known;
        found = true;
        break;
      }
    }
  }
  if (!found) {
    NotAccepted(1, "COMMAND UNKNOWN");
    return true;
  }
  // A raw answer gets no line end in front, no header and no END, and does not count as a
  // printout.
  if (entry.raw) {
    pending += entry.text + (entry.ownPrompt ? entry.prompt : options.prompt);
    return true;
  }
  // Only queues the plan and sends nothing; RunXModem starts it once the client's input has been
  // read.
  if (entry.xmodem) {
    TLockGuard hold(core.lock);
    xmodemPlans.push_back(entry.plan);
    return true;
  }
  if (entry.confirm) {
    waiting = entry;
    awaitingConfirm = true;
    pending += "\r\n" + entry.text + "\r\n" + options.prompt;
    return true;
  }
  std::string answer = "\r\n";
  // A printout has a header and END and goes through SendPrintout, which counts it and may cut it
  // short. A plain answer only joins pending.
  if (entry.printout) answer += MmlHeaderLine(options, false) + "\r\n";
  for (const std::string& body : entry.lines) answer += body + "\r\n";
  if (!entry.printout) {
    pending += answer + options.prompt;
    return true;
  }
  return SendPrintout(answer + "END\r\n" + options.prompt);
}

void TMmlConnection::NotAccepted(int code, const char* reason) {
  char text[160];
  snprintf(text, sizeof text, "\r\nNOT ACCEPTED\r\nFAULT CODE %d\r\n%s\r\n", code, reason);
  pending += text + CurrentPrompt();
}

bool TMmlConnection::Flush() {
  if (pending.empty()) return true;
  std::string out;
  out.swap(pending);
  return SendAll(out.data(), out.size());
}

bool TMmlConnection::SendAll(const char* data, size_t size) {
  // Without sliceBytes one call hands over at most 1 MB. With slices of 100, 250 bytes go as 100,
  // 100 and 50, with a pause before the first two. send may still take less than a chunk, so the
  // loop counts what was taken.
  size_t slice = options.sliceBytes ? options.sliceBytes : (1u << 20);
  while (size > 0) {
    int chunk = (int)std::min<size_t>(size, slice);
    // Slices go out one by one, so that the reader's reads split them.
    if (options.sliceBytes && chunk < (int)size) Sleep(30);
    int sent = send(socket, data, chunk, 0);
    if (sent > 0) {
      data += sent;
      size -= (size_t)sent;
      TLockGuard hold(core.lock);
      core.logs[logIndex].bytesSent += (unsigned)sent;
      continue;
    }
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      if (!WaitWritable()) return false;
      continue;
    }
    return false;
  }
  return true;
}

// A client that does not read keeps the send waiting; the stop event ends
// the wait, and the time-out only makes sure a missed notification cannot.
bool TMmlConnection::WaitWritable() {
  HANDLE waits[2] = {core.stopEvent, socketEvent};
  DWORD which = WaitForMultipleObjects(2, waits, FALSE, 1000);
  if (which == WAIT_OBJECT_0 + 1) {
    WSANETWORKEVENTS events;
    WSAEnumNetworkEvents(socket, socketEvent, &events);
    return true;
  }
  // A time-out counts as writable: send is tried again and comes back here if the buffer is still
  // full. The stop event or a failed wait gives false.
  return which == WAIT_TIMEOUT;
}

// Takes over the emulator's drop limit and clears it, so it cuts one printout on the connection
// that gets here first. A budget of -1 means no limit.
void TMmlConnection::BeginPrintout() {
  TLockGuard hold(core.lock);
  budget = core.dropAfter;
  core.dropAfter = -1;
}

bool TMmlConnection::PrintoutBytes(const char* data, size_t size) {
  if (budget < 0) return SendAll(data, size);
  // With a budget of 100, a piece of 60 leaves 40, and of a second piece of 60 only 40 bytes go
  // out before the false that drops the connection. A piece exactly as long as the budget is sent
  // whole and then dropped.
  if ((unsigned long long)budget > size) {
    budget -= (long long)size;
    return SendAll(data, size);
  }
  SendAll(data, (size_t)budget);
  budget = -1;
  TLockGuard hold(core.lock);
  core.logs[logIndex].dropped = true;
  return false;
}

bool TMmlConnection::EndPrintout() {
  // A budget still left here means the limit lay beyond the end; the connection is dropped after
  // the whole text, and the printout is not counted.
  if (budget >= 0) {
    budget = -1;
    TLockGuard hold(core.lock);
    core.logs[logIndex].dropped = true;
    return false;
  }
  TLockGuard hold(core.lock);
  ++core.logs[logIndex].printouts;
  return true;
}

bool TMmlConnection::SendPrintout(const std::string& answer) {
  // Earlier answers leave first, which keeps the order and keeps them out of the drop budget.
  if (!Flush()) return false;
  BeginPrintout();
  return PrintoutBytes(answer.data(), answer.size()) && EndPrintout();
}

// "\r\n" header "\r\n", filler lines, "END\r\n" and the prompt: exactly
// bytes long (at least MinimumStreamBytes).
bool TMmlConnection::SendStream(unsigned long long bytes) {
  if (!Flush()) return false;
  unsigned long long filler = bytes - TMmlEmulator::MinimumStreamBytes(options);
  // Whole lines of 80 bytes, and a tail for the rest: a filler of 200 gives 2 lines and a tail of
  // 38 characters with CR LF. For 161 the rest is 1, so one line stays whole and the tail becomes
  // 81 bytes.
  unsigned long long lines = filler / kLineSize;
  size_t rest = (size_t)(filler % kLineSize);
  bool padHeader = false;
  std::string tail;
  if (rest == 1) {
    // No line is one byte long: the last line is one longer, or the header
    // gets a trailing blank.
    if (lines) {
      --lines;
      tail = FillerLine(0, kLineSize - 1) + "\r\n";
    } else {
      padHeader = true;
    }
  } else if (rest >= 2) {
    tail = FillerLine(0, rest - 2) + "\r\n";
  }
  // Built at the first stream and kept for later ones on this connection.
  if (bulk.empty()) {
    bulk.reserve(kBulkLines * kLineSize);
    for (unsigned i = 1; i <= kBulkLines; ++i) bulk += FillerLine(i, kLineSize - 2) + "\r\n";
  }

  BeginPrintout();
  std::string head = "\r\n" + MmlHeaderLine(options, padHeader) + "\r\n";
  if (!PrintoutBytes(head.data(), head.size())) return false;
  for (unsigned long long left = lines * kLineSize; left > 0;) {
    if (core.Stopping()) return false;
    // Both left and the bulk are multiples of 80, so pieces end at a line end. The line numbers
    // start again at 1 with each piece.
    size_t chunk = (size_t)std::min<unsigned long long>(left, bulk.size());
    if (!PrintoutBytes(bulk.data(), chunk)) return false;
    left -= chunk;
  }
  std::string end = tail + "END\r\n" + options.prompt;
  LARGE_INTEGER now;
  // Taken when the filler has been handed to the socket and just before the tail, END and prompt
  // are, so it marks the moment the end sets out.
  QueryPerformanceCounter(&now);
  {
    TLockGuard hold(core.lock);
    core.logs[logIndex].streamEndCounter = now.QuadPart;
  }
  return PrintoutBytes(end.data(), end.size()) && EndPrintout();
}

// Our side first (FIN after what was sent), then what the client still
// sent is read away, so that closing does not turn into a reset that could
// discard the last bytes on their way.
void TMmlConnection::CloseSocket() {
  // May be called again after the socket is gone: Run, a failed StartThread and the destructor all
  // come here.
  if (socket == INVALID_SOCKET) return;
  shutdown(socket, SD_SEND);
  char scrap[4096];
  // Reads at most 64 times 4096 bytes, 256 KB, so a client that keeps sending cannot hold up the
  // close; on the non-blocking socket it ends as soon as nothing is waiting.
  for (int i = 0; i < 64 && recv(socket, scrap, sizeof scrap, 0) > 0; ++i) {
  }
  closesocket(socket);
  socket = INVALID_SOCKET;
}

// ------------------------------------------------------------ VT100 session

namespace {

struct TVt100SessionStep {
  std::vector<std::string> sends;  // each flushed on its own
  std::string expect;  // the client's answer it waits for; empty: the end
};

// Built once and shared by all connections. In the first step "line five" is nine characters from
// column 1 of row 5, so the position report it waits for is row 5, column 10. The last step must
// have an empty expect, since that is what stops vt100Step from running past the end.
const std::vector<TVt100SessionStep>& Vt100Session() {
  static const std::vector<TVt100SessionStep> steps = {
      {{"\x1b[?7h\x1b[20l\x1b[H\x1b[2JMAIN MENU\x1b[3;1H1 ALARMS\x1b[4;1H2 TRAFFIC\x1b[5;1Hline five\x1b[6n"},
       "\x1b[5;10R"},
      {{"\x1b[c"}, "\x1b[?1;0c"},
      // A cursor address cut in two; a line end at the right margin with
      // auto-wrap off; a carriage return in new-line mode.
      {{"\x1b[1", "0;20Hsplit\x1b[?7l\x1b[24;75H0123456789\x1b[20h\x1b[10;5H\r\x1b[20l\x1b[6n"}, "\x1b[11;1R"},
      // The key's name in attributes: blinking red, then bold underlined on
      // blue.
      {{"\x1b[2;23r\x1b=\x1b[23;1H\x1b[5;31mPRESS\x1b[0m \x1b[1;4;44mPF1\x1b[0m"}, "\x1bOP"},
      {{"\x1b>\x1b[r\x1b[24;1H\r\nSAC>"}, ""},
  };
  return steps;
}

}  // namespace

bool TMmlConnection::Vt100Step() {
  const TVt100SessionStep& current = Vt100Session()[vt100Step];
  for (size_t i = 0; i < current.sends.size(); ++i) {
    // A pause between the parts, so that they arrive as reads of their own.
    if (i && WaitForSingleObject(core.stopEvent, 100) == WAIT_OBJECT_0) return false;
    pending += current.sends[i];
    if (!Flush()) return false;
  }
  // The last step's text has already shown the prompt, so only the stage changes and the following
  // bytes are command input again.
  if (current.expect.empty()) {
    stage = kSession;
    TLockGuard hold(core.lock);
    core.logs[logIndex].vt100Ended = true;
  }
  return true;
}

bool TMmlConnection::Vt100Data(unsigned char b) {
  vt100Input += (char)b;
  const std::string& expect = Vt100Session()[vt100Step].expect;
  // Searched anywhere in the collected bytes, so other keys before the answer do no harm; they are
  // logged along with it.
  if (vt100Input.find(expect) == std::string::npos) {
    // Keys the session does not wait for: only the latest bytes matter.
    if (vt100Input.size() > 256) vt100Input.erase(0, vt100Input.size() - 256);
    return true;
  }
  {
    TLockGuard hold(core.lock);
    core.logs[logIndex].vt100Answers.push_back(vt100Input);
  }
  // Cleared before the next step, or the old answer would still be found there.
  vt100Input.clear();
  ++vt100Step;
  return Vt100Step();
}

// ------------------------------------------------------------ cursor editing

bool TMmlConnection::EditingData(unsigned char b) {
  if (cursor > line.size()) cursor = line.size();
  // escape is 1 after ESC and 2 after ESC [, and the byte after that decides: D moves left, C
  // right, within the line. Anything else is swallowed and ends the sequence.
  if (escape == 1) {
    escape = b == '[' ? 2 : 0;
    return true;
  }
  if (escape == 2) {
    escape = 0;
    if (b == 'D' && cursor > 0) {
      --cursor;
      if (options.echo) pending += "\x1b[D";
    } else if (b == 'C' && cursor < line.size()) {
      ++cursor;
      if (options.echo) pending += "\x1b[C";
    }
    return true;
  }
  if (b == 27) {
    escape = 1;
    return true;
  }
  if (b == 8 || b == 127) {
    if (cursor > 0) {
      // Rubbing out in "ABC" with the cursor after B leaves "AC"; the echo is a backspace, "C", a
      // blank over the old last character, and two columns back.
      line.erase(cursor - 1, 1);
      --cursor;
      // Back one, the rest of the line again, a blank, and back to the cursor.
      if (options.echo) pending += "\b" + line.substr(cursor) + " " + "\x1b[" + std::to_string(line.size() - cursor + 1) + "D";
    }
    return true;
  }
  if (b < 32) return true;
  if (line.size() >= kMaxLine) return true;
  // Typing B between A and C echoes "BC" and one column back, so the client's cursor stands after
  // the B as cursor does here. At the end of the line no move is sent.
  line.insert(cursor, 1, (char)b);
  ++cursor;
  if (options.echo) {
    pending += line.substr(cursor - 1);
    if (cursor < line.size()) pending += "\x1b[" + std::to_string(line.size() - cursor) + "D";
  }
  return true;
}
