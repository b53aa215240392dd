// The emulator's listener, its command table and the logs tests read.
#include "emucore.h"

#include <ws2tcpip.h>
#include <stdio.h>

#include <algorithm>
#include <cctype>

namespace {

const char kIac = (char)255, kWill = (char)251, kDo = (char)253;

}  // namespace

std::string TMmlEmulatorOptions::DefaultNegotiation() {
  // The array has no terminating zero, so the string takes its length from sizeof: five commands
  // of three bytes each, 15 in all.
  const char bytes[] = {kIac, kWill, 1, kIac, kWill, 3, kIac, kWill, 5, kIac, kDo, 24, kIac, kDo, 31};
  return std::string(bytes, sizeof bytes);
}

std::string MmlUpper(std::string text) {
  // The cast keeps bytes above 127 from reaching toupper as negative values, for which its result
  // is undefined.
  for (char& c : text) c = (char)toupper((unsigned char)c);
  return text;
}

static std::string Stamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[32];
  // Eleven characters of local time: 5 March 2026, 09:07 gives "260305 0907".
  snprintf(stamp, sizeof stamp, "%02u%02u%02u %02u%02u", now.wYear % 100u, now.wMonth, now.wDay, now.wHour,
           now.wMinute);
  return stamp;
}

// The exchange name in a column of 24 and the time stamp; the stream pads
// the line with one blank where its size needs it.
std::string MmlHeaderLine(const TMmlEmulatorOptions& options, bool padded) {
  std::string header = options.ioGroup.on ? options.ioGroup.terminal + " " + options.exchange : options.exchange;
  // "EXCH01" gets 18 blanks and so ends at column 24; a name of 24 or more characters is not cut
  // but gets two blanks, so the time stamp stays apart from it.
  header.append(header.size() < 24 ? 24 - header.size() : 2, ' ');
  header += "TIME " + Stamp() + "  PAGE    1";
  if (padded) header += ' ';
  return header;
}

// Builds the whole alarm with its line ends, so that the senders can queue one finished text for
// each client.
std::string MmlAlarmText(const TMmlEmulatorOptions& options, int serial, const std::string& text, bool ceasing) {
  char head[160];
  // The exchange name is cut at 60 characters, which keeps the longest head line (about 111
  // characters) within the buffer.
  snprintf(head, sizeof head, "*** ALARM %s%d A2/EMU \"%.60s\" %s", ceasing ? "CEASING " : "", serial,
           options.exchange.c_str(), Stamp().c_str());
  std::string answer = "\r\n" + std::string(head) + "\r\n";
  // A line end at the very end of the text closes its last line, no more.
  size_t length = text.size();
  if (length && text[length - 1] == '\n') --length;
  size_t start = 0;
  // The "<=" lets an empty text still give one blank line. With "a\r\nb\n" the length drops from 5
  // to 4, the passes give "a" and "b", and start then stands at 5. Blank lines inside the text are
  // kept.
  while (start <= length) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos || end > length) end = length;
    std::string part = text.substr(start, end - start);
    if (!part.empty() && part.back() == '\r') part.pop_back();
    answer += part + "\r\n";
    start = end + 1;
  }
  return answer + "END\r\n";
}

TMmlEmulatorCore::TMmlEmulatorCore()
    : dropAfter(-1),
      alarmSerial(0),
      running(false),
      port(0),
      listener(INVALID_SOCKET),
      listenEvent(0),
      listenThread(0),
      stopEvent(0) {}

TMmlEmulatorCore::~TMmlEmulatorCore() {}

TMmlEmulator::TMmlEmulator(const TMmlEmulatorOptions& options) : core(new TMmlEmulatorCore) {
  // No lock is needed here: no thread knows the core before Start.
  core->options = options;
  AddCommand("EXIDP", {"EXCHANGE IDENTITY DATA", "", "TYPE        STATE", "EMULATOR    WORKING", ""});
  AddCommand("ALRLP", {"ALARM LIST", "", "NO ALARMS", ""});
  AddAlarmCommands();
}

TMmlEmulator::~TMmlEmulator() {
  // Stop joins the threads that use the core, so it must come before the delete.
  Stop();
  delete core;
}

TMmlEmulatorOptions TMmlEmulator::Options() const {
  TLockGuard hold(core->lock);
  return core->options;
}

void TMmlEmulator::SetOptions(const TMmlEmulatorOptions& options) {
  TLockGuard hold(core->lock);
  core->options = options;
}

void TMmlEmulator::AddCommand(const std::string& verb, const std::vector<std::string>& lines, bool printout) {
  TMmlCommand entry{MmlUpper(verb), lines, printout};
  TLockGuard hold(core->lock);
  // A known verb is overwritten in place, so the table holds one entry a verb and a caller can
  // replace the built-in commands as well.
  for (TMmlCommand& known : core->commands) {
    if (known.verb == entry.verb) {
      known = entry;
      return;
    }
  }
  core->commands.push_back(entry);
}

// The same add-or-replace as AddCommand, for entries that carry more than lines. The caller must
// have put the verb in upper case, since the comparison here is exact.
static void PutCommand(TMmlEmulatorCore* core, const TMmlCommand& entry) {
  TLockGuard hold(core->lock);
  for (TMmlCommand& known : core->commands) {
    if (known.verb == entry.verb) {
      known = entry;
      return;
    }
  }
  core->commands.push_back(entry);
}

void TMmlEmulator::AddRawCommand(const std::string& verb, const std::string& text) {
  TMmlCommand entry{MmlUpper(verb), {}, false};
  entry.raw = true;
  entry.text = text;
  PutCommand(core, entry);
}

void TMmlEmulator::AddRawCommand(const std::string& verb, const std::string& text, const std::string& ownPrompt) {
  TMmlCommand entry{MmlUpper(verb), {}, false};
  entry.raw = true;
  entry.text = text;
  // The flag tells an empty prompt of its own (none is sent) from an entry that has not set one.
  entry.ownPrompt = true;
  entry.prompt = ownPrompt;
  PutCommand(core, entry);
}

void TMmlEmulator::AddXModemCommand(const std::string& verb, const TMmlXModemPlan& plan) {
  TMmlCommand entry{MmlUpper(verb), {}, false};
  entry.xmodem = true;
  entry.plan = plan;
  PutCommand(core, entry);
}

void TMmlEmulator::AddConfirmCommand(const std::string& verb, const std::string& request, const std::string& confirm,
                                     const std::vector<std::string>& lines) {
  TMmlCommand entry{MmlUpper(verb), lines, false};
  entry.confirm = true;
  entry.text = request;
  entry.confirmText = MmlUpper(confirm);
  PutCommand(core, entry);
}

unsigned long long TMmlEmulator::MinimumStreamBytes(const TMmlEmulatorOptions& options) {
  // "\r\n" header "\r\n" "END\r\n" prompt
  return 2 + MmlHeaderLine(options, false).size() + 2 + 5 + options.prompt.size();
}

int TMmlEmulator::Start(int port) {
  if (core->running || port < 0 || port > 65535) return 0;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;

  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons((u_short)port);
  int length = sizeof address;
  HANDLE listenEvent = WSACreateEvent();
  HANDLE stopEvent = CreateEventA(0, TRUE, FALSE, 0);
  // The chain stops at the first step that fails. getsockname comes after bind because with port 0
  // only then is the real port known. WSAEventSelect also makes the listener non-blocking, on
  // which the accept loop in Listen relies.
  bool ok = listener != INVALID_SOCKET && listenEvent != WSA_INVALID_EVENT && stopEvent &&
            bind(listener, (sockaddr*)&address, sizeof address) == 0 && listen(listener, SOMAXCONN) == 0 &&
            getsockname(listener, (sockaddr*)&address, &length) == 0 &&
            WSAEventSelect(listener, listenEvent, FD_ACCEPT) == 0;
  if (ok) {
    TLockGuard hold(core->lock);
    core->listener = listener;
    core->listenEvent = listenEvent;
    core->stopEvent = stopEvent;
    core->port = ntohs(address.sin_port);
    // The alarm serial is not reset with these, so alarm numbers go on across a Stop and a new
    // Start.
    core->logs.clear();
    core->dropAfter = -1;
    core->running = true;
  }
  if (ok) {
    // The thread starts only after the core holds the sockets and events, since Listen reads them
    // at once.
    core->listenThread = CreateThread(0, 0, ListenThread, this, 0, 0);
    ok = core->listenThread != 0;
  }
  // Either a step of the chain or the thread failed. The locals are the same handles the core may
  // already hold, so they are closed once here and the core's fields are cleared; a later Start
  // can then try again.
  if (!ok) {
    if (listener != INVALID_SOCKET) closesocket(listener);
    if (listenEvent != WSA_INVALID_EVENT) WSACloseEvent(listenEvent);
    if (stopEvent) CloseHandle(stopEvent);
    TLockGuard hold(core->lock);
    core->listener = INVALID_SOCKET;
    core->listenEvent = 0;
    core->stopEvent = 0;
    core->port = 0;
    core->running = false;
    WSACleanup();
    return 0;
  }
  return core->port;
}

void TMmlEmulator::Stop() {
  if (!core->running) return;
  // A manual-reset event: it stays set, so it is seen however late a thread comes to wait on it.
  SetEvent(core->stopEvent);
  // The listener thread goes first. Once it has ended, no Adopt can add a connection behind the
  // back of Reap.
  WaitForSingleObject(core->listenThread, INFINITE);
  CloseHandle(core->listenThread);
  core->listenThread = 0;
  closesocket(core->listener);
  WSACloseEvent(core->listenEvent);
  // Called before the lock is taken: it waits for the connection threads, and one that needed the
  // lock to finish would never end.
  Reap(true);
  TLockGuard hold(core->lock);
  CloseHandle(core->stopEvent);
  core->stopEvent = 0;
  core->listener = INVALID_SOCKET;
  core->listenEvent = 0;
  core->port = 0;
  core->running = false;
  WSACleanup();
}

int TMmlEmulator::Port() const {
  TLockGuard hold(core->lock);
  return core->port;
}

DWORD WINAPI TMmlEmulator::ListenThread(void* parameter) {
  ((TMmlEmulator*)parameter)->Listen();
  return 0;
}

void TMmlEmulator::Listen() {
  HANDLE waits[2] = {core->stopEvent, core->listenEvent};
  // Index 1 is the listener's event. When both are set the wait reports the lower index, so a stop
  // wins over new clients.
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    WSANETWORKEVENTS events;
    // This also resets the event. It comes before the accept loop so that a client arriving during
    // the loop sets it again and is not missed.
    WSAEnumNetworkEvents(core->listener, core->listenEvent, &events);
    // One event can stand for several waiting clients, so accept runs until it has none left.
    for (;;) {
      SOCKET accepted = accept(core->listener, 0, 0);
      if (accepted == INVALID_SOCKET) break;
      Adopt(accepted);
    }
    // Ended connections are cleared away only when another client arrives, or by Stop.
    Reap(false);
  }
}

void TMmlEmulator::Adopt(SOCKET accepted) {
  // An accepted socket inherits the listener's event selection: give it its own.
  HANDLE socketEvent = WSACreateEvent();
  BOOL noDelay = TRUE;
  setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, (const char*)&noDelay, sizeof noDelay);
  if (socketEvent == WSA_INVALID_EVENT ||
      WSAEventSelect(accepted, socketEvent, FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    if (socketEvent != WSA_INVALID_EVENT) WSACloseEvent(socketEvent);
    closesocket(accepted);
    return;
  }
  TMmlConnection* connection;
  {
    TLockGuard hold(core->lock);
    TMmlClientLog log;
    // Client numbers begin at 1 and the connection gets the index, one less. Number, log and
    // connection are made under one lock, so they always match.
    log.number = (int)core->logs.size() + 1;
    log.connected = true;
    core->logs.push_back(log);
    connection = new TMmlConnection(*core, accepted, socketEvent, log.number - 1, core->options);
    core->connections.push_back(connection);
  }
  if (!connection->StartThread()) {
    // The connection object owns the socket and the event now.
    TLockGuard hold(core->lock);
    // Only the listener thread adds logs, so the last one is still this client's. The connection
    // stays in the list until Reap deletes it.
    core->logs[core->logs.size() - 1].connected = false;
  }
}

// Deletes the connections whose thread has ended; all of them (after
// waiting for them) when the emulator stops.
void TMmlEmulator::Reap(bool all) {
  std::vector<TMmlConnection*> ended;
  {
    TLockGuard hold(core->lock);
    std::vector<TMmlConnection*> live;
    // The list is split under the lock, but the waiting and deleting below happen outside it, so
    // that threads still running can take the lock and end.
    for (TMmlConnection* connection : core->connections)
      (all || connection->Finished() ? ended : live).push_back(connection);
    core->connections.swap(live);
  }
  for (TMmlConnection* connection : ended) {
    // A connection whose thread never started has no handle to wait for.
    if (connection->Thread()) WaitForSingleObject(connection->Thread(), INFINITE);
    delete connection;
  }
}

// Queues on every live connection that passes the test; with core->lock
// held. Returns how many.
template <class Queue>
int QueueToClients(TMmlEmulatorCore* core, bool (TMmlConnection::*test)() const, Queue queue) {
  int queued = 0;
  for (TMmlConnection* connection : core->connections) {
    if (connection->Finished() || !(connection->*test)()) continue;
    queue(connection);
    ++queued;
  }
  return queued;
}

int TMmlEmulator::SendAlarm(const std::string& text) {
  int serial;
  {
    TLockGuard hold(core->lock);
    if (!core->running) return 0;
    // The serial is used up even when no client is there to get the alarm. The lock is released
    // before the other SendAlarm takes it.
    serial = ++core->alarmSerial;
  }
  return SendAlarm(serial, false, text);
}

int TMmlEmulator::SendAlarm(int number, bool ceasing, const std::string& text) {
  TLockGuard hold(core->lock);
  if (!core->running) return 0;
  std::string answer = MmlAlarmText(core->options, number, text, ceasing);
  return QueueToClients(core, &TMmlConnection::InSession,
                        [&](TMmlConnection* connection) { connection->QueueAlarm(answer); });
}

int TMmlEmulator::SendSpontaneous(const std::string& text) {
  TLockGuard hold(core->lock);
  if (!core->running) return 0;
  std::string answer = "\r\n" + MmlHeaderLine(core->options, false) + "\r\n";
  size_t start = 0;
  // Unlike the alarm's loop, this one gives an empty text no body line at all; a line end closing
  // the text adds none either.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    answer += text.substr(start, end - start) + "\r\n";
    start = end + 1;
  }
  answer += "END\r\n";
  return QueueToClients(core, &TMmlConnection::InSession,
                        [&](TMmlConnection* connection) { connection->QueueSpontaneous(answer); });
}

int TMmlEmulator::SendAlarmChannelReport(int subCommand, const std::string& source) {
  std::string list = source.empty() ? std::string() : SessionParam("SOURCE", source);
  std::string raw = SessionMessage(102, (unsigned char)subCommand, list);
  TLockGuard hold(core->lock);
  if (!core->running) return 0;
  return QueueToClients(core, &TMmlConnection::AlarmChannelOpen,
                        [&](TMmlConnection* connection) { connection->QueueTelnet(raw); });
}

int TMmlEmulator::StartXModem(const TMmlXModemPlan& plan) {
  TLockGuard hold(core->lock);
  if (!core->running) return 0;
  return QueueToClients(core, &TMmlConnection::InSession,
                        [&](TMmlConnection* connection) { connection->QueueXModem(plan); });
}

void TMmlEmulator::DropNextPrintout(unsigned long long afterBytes) {
  TLockGuard hold(core->lock);
  // The limit is held signed because -1 stands for no cut; larger counts are capped so that they
  // cannot turn negative.
  core->dropAfter = (long long)std::min<unsigned long long>(afterBytes, 0x7FFFFFFFFFFFFFFFull);
}

int TMmlEmulator::ClientCount() const {
  TLockGuard hold(core->lock);
  // Clients that have left still count, as their logs stay until the next Start.
  return (int)core->logs.size();
}

TMmlClientLog TMmlEmulator::Client(int number) const {
  TLockGuard hold(core->lock);
  // An unknown number gives an empty log, whose number is 0.
  if (number < 1 || number > (int)core->logs.size()) return TMmlClientLog();
  return core->logs[number - 1];
}

std::vector<TMmlClientLog> TMmlEmulator::Clients() const {
  TLockGuard hold(core->lock);
  return core->logs;
}

bool TMmlEmulator::WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) const {
  DWORD start = GetTickCount();
  for (;;) {
    // Checked before the time, so it runs at least once even with a timeout of 0. The lock is not
    // held, so the condition may call Client or ClientCount.
    if (condition()) return true;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(10);
  }
}
