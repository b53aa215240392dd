// Inside the emulator: state shared by the listener and the connections,
// one connection's session, and the texts both of them render.
#pragma once

#include "mmlemu.h"

#include "lockguard.h"

#include <string>
#include <vector>

class TMmlConnection;

struct TMmlCommand {
  std::string verb;  // upper case
  std::vector<std::string> lines;
  bool printout;
  // A raw answer: sent exactly, then the prompt (or its own prompt).
  bool raw = false;
  std::string text;
  bool ownPrompt = false;
  std::string prompt;
  // A command that asks for confirmation: text is the request; the answer
  // confirm runs the lines, any other answer cancels.
  bool confirm = false;
  std::string confirmText;
  // A command that starts an X-modem transfer.
  bool xmodem = false;
  TMmlXModemPlan plan;
};

// Everything below is guarded by lock, except the handles and the socket,
// which only Start and Stop change.
struct TMmlEmulatorCore {
  TMmlEmulatorCore();
  ~TMmlEmulatorCore();

  TCritSec lock;
  TMmlEmulatorOptions options;
  std::vector<TMmlCommand> commands;
  std::vector<TMmlClientLog> logs;
  std::vector<TMmlConnection*> connections;
  long long dropAfter;  // -1: nothing armed
  int alarmSerial;

  bool running;
  int port;
  SOCKET listener;
  HANDLE listenEvent;
  HANDLE listenThread;
  HANDLE stopEvent;  // manual reset; every wait of every thread includes it

  bool Stopping() const { return WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0; }
};

// Texts of the exchange.
std::string MmlHeaderLine(const TMmlEmulatorOptions& options, bool padded);
std::string MmlAlarmText(const TMmlEmulatorOptions& options, int serial, const std::string& text,
                         bool ceasing = false);
// 0 name 1 value of a session-parameter list, and the whole message
// IAC SB option sub-command list IAC SE.
std::string SessionParam(const std::string& name, const std::string& value);
std::string SessionMessage(unsigned char option, unsigned char sub, const std::string& list);
std::string MmlUpper(std::string text);
// The I/O group's helpers (iogroup.cpp): a formatted row; the value of a
// parameter of a command ("SPG=1,FILE=X"), false when absent; a number
// of at most six digits.
std::string MmlRow(const char* format, ...);
bool MmlParameter(const char* parameters, const char* name, std::string& value);
bool MmlNumber(const std::string& text, int& value);
// The file's FPU destinations, the first and the others, hold the
// (upper-case) destination (iofpu.cpp).
bool MmlHasDestination(const TMmlIoFile& file, const std::string& dest);

// One X-modem transfer with a client, on the connection's thread
// (xmodem_peer.cpp). What it sends is appended raw to `out`.
class TMmlXModemPeer {
 public:
  TMmlXModemPeer(const TMmlXModemPlan& plan, int number);

  void Begin(DWORD now, std::string& out);
  // Takes the client's bytes up to the end of the transfer; returns how
  // many it used (at least one while it runs).
  size_t Take(const unsigned char* data, size_t size, DWORD now, std::string& out);
  // Acts on a silence that lasted the plan's time-out.
  void Idle(DWORD now, std::string& out);
  // Milliseconds until Idle has something to do.
  DWORD WaitMs(DWORD now) const;
  bool Finished() const { return log.finished; }
  bool PromptAfter() const { return plan.promptAfter; }
  const TMmlXModemLog& Log() const { return log; }

 private:
  enum TPhase { kWaitStart, kWaitAnswer, kWaitEotAnswer };

  void Finish(const char* failure);
  void Cancel(const char* failure, std::string& out);
  void Nak(std::string& out);
  void CheckPacket(std::string& out);
  void SendBlock(std::string& out);
  int BlockSize() const { return plan.bigBlocks ? 1024 : 128; }

  const TMmlXModemPlan plan;
  TMmlXModemLog log;
  DWORD deadline;
  int retries;
  int badLeft;
  int cansInRow;
  // Receiver.
  bool nakSent;  // the first NAK, after a "C"
  std::string packet;
  size_t packetSize;  // 0: no packet begun
  int expected;
  // Sender.
  TPhase phase;
  int current;
  int blockCount;
  bool complementSpoiled, sequenceSpoiled, truncated, repeated;
};

// One accepted client on a thread of its own. The thread alone touches the
// socket; other threads reach it through the alarm queue and the events.
class TMmlConnection {
 public:
  TMmlConnection(TMmlEmulatorCore& core, SOCKET socket, HANDLE socketEvent, int logIndex,
                 const TMmlEmulatorOptions& options);
  ~TMmlConnection();

  bool StartThread();
  HANDLE Thread() const { return thread; }
  bool Finished() const;

  // Both with core.lock held.
  bool InSession() const { return inSession; }
  void QueueAlarm(const std::string& text);
  void QueueXModem(const TMmlXModemPlan& plan);
  void QueueTelnet(const std::string& raw);
  void QueueSpontaneous(const std::string& text);
  bool AlarmChannelOpen() const;

 private:
  TMmlConnection(const TMmlConnection&) = delete;
  TMmlConnection& operator=(const TMmlConnection&) = delete;

  enum TStage { kUser, kPassword, kDialogue, kSession, kVt100 };
  enum TTelnet { kData, kIac, kOption, kSub, kSubIac };

  static DWORD WINAPI ThreadProc(void* parameter);
  void Run();
  bool Greet();
  bool ReadAvailable();
  bool SendAlarms();
  void RunXModem();
  DWORD XModemWaitMs();
  void XModemOutput(const std::string& out);
  bool Process(const unsigned char* data, int size);
  bool Data(unsigned char b);
  bool EndLine();
  bool DialogueAnswer(const std::string& answer);
  bool Command(const std::string& line);
  bool Vt100Step();
  bool Vt100Data(unsigned char b);
  bool EditingData(unsigned char b);
  void Telnet(const std::string& sequence);
  bool SessionTelnet(const std::string& sequence);
  void NotAccepted(int code, const char* reason);
  // The I/O-group mode (iogroup.cpp): false when the verb is not one of its.
  bool IoGroupCommand(const std::string& verb, const char* parameters, bool& alive);
  // The inventory program's verbs (iotables.cpp): EXHWC, DBTSP, the hex
  // dump IOFAT ...,HEX; and the ordered INFIR; false when not one of them.
  static bool IoGroupTableVerb(const std::string& verb);
  bool IoGroupTables(const std::string& verb, const char* parameters, bool& alive);
  // The file tool's media, copy and node verbs (iomedia.cpp); false when
  // not one of them.
  static bool IoGroupMediaVerb(const std::string& verb);
  bool IoGroupMedia(const std::string& verb, const char* parameters, bool& alive);
  // A copy of the file under the name, a subfile of its composite file
  // when that is there.
  void IoGroupAddCopy(const TMmlIoFile& source, const std::string& name, const std::string& volume);
  TMmlIoDrive* IoGroupDrive(const char* parameters, const char* nodeKey, const char* ioKey);
  std::vector<TMmlIoDrive> ioDrives;
  bool ioDrivesTaken = false;
  int ioPrintId = 0;
  // The open database transaction (0: none) and the event its end brings
  // with the next empty command.
  int ioTransaction = 0;
  int ioTransactionCount = 0;
  std::string ioTransactionOutcome;
  // The empty command: the outcome of an ended transaction, if any.
  bool IoGroupOutcome();
  bool ioShell = false;  // in the adjunct processor's shell
  // The configured node (ionode.cpp): CACLP, the drop, the node's tables
  // and OMSRNODE as this connection's row commands changed it.
  bool IoGroupNode(const std::string& verb, const char* parameters, bool& alive);
  const TMmlDbTable* IoGroupNodeTable(const std::string& name);
  void IoGroupNodeRow(const std::string& verb, const std::string& table, const char* parameters);
  // The shell listing of the node's adjunct boards or position; empty when
  // the node gives none.
  std::vector<std::string> IoGroupNodeListing(const std::string& command) const;
  std::vector<TMmlDbTable> ioNodeTables;
  std::vector<std::pair<std::string, std::string>> ioOmsrnode;
  bool ioNodeTaken = false;
  int ioNodePrints = 0;
  bool IoGroupShell(const std::string& line);
  void IoGroupDefinition(const std::string& verb, const char* parameters, TMmlIoFile* named);
  // The commands of an SPG's measurement sub-mode that change its traffic
  // recording: false when the verb is not one of them.
  bool IoGroupRecording(const std::string& verb, const char* parameters);
  // IOFAT:FILE=s,NF; of a listed subfile (ioresults.cpp): false when the
  // command is not that form.
  bool IoGroupResultFile(const std::string& verb, const char* parameters);
  bool IoGroupHasRecordingFile(const char* base) const;
  bool IoGroupPrintout(const std::string& title, const std::vector<std::string>& lines, const std::string& verb);
  // The release key: the session ends, and what was ordered is printed.
  bool IoGroupRelease();
  // INFUP; INFUP:FILE= and INFSP:FILE=,DEST= of the file process utility.
  bool IoGroupFpu(const std::string& verb, const char* parameters);
  // The listings an SPG's measurement sub-mode answers, and whether an
  // entry of the SPG is listed in the mode the connection is in.
  static bool IoGroupSubModeListing(const std::string& verb);
  bool IoGroupListsSpg(int spg) const;
  // The file tool's file changes (iofiles.cpp): false when the command is
  // not one of them.
  bool IoGroupFileChanges(const std::string& verb, const char* parameters, bool subMode, bool& alive);
  // A keyed file's field counts and fields in its attributes (INFIP:FILE=).
  void IoGroupFieldLines(const TMmlIoFile& file, std::vector<std::string>& lines);
  // An INFIC's change of the file or listed subfile; its result text.
  std::string IoGroupChange(TMmlIoFile* named, TMmlIoFile* parent, const std::string& name, const char* parameters);
  // The file whose subfile list names the subfile or generation file; with
  // listedOnly false also the file its whole name begins with.
  TMmlIoFile* IoGroupParentOf(const std::string& name, bool listedOnly);
  // The name and the names below it leave every subfile list.
  void IoGroupForget(const std::string& name);
  // A removal is carried out on its second sending: false, with the
  // request to repeat it, on the first.
  bool IoGroupRemovalRepeated(const std::string& name);
  // The files as this connection left them, into its log.
  void IoGroupLogFiles();
  const std::string& CurrentPrompt() const;
  void NoteAsked(const std::string& negotiation);

  bool Flush();
  bool SendAll(const char* data, size_t size);
  bool WaitWritable();
  void BeginPrintout();
  bool PrintoutBytes(const char* data, size_t size);
  bool EndPrintout();
  bool SendPrintout(const std::string& answer);
  bool SendStream(unsigned long long bytes);
  void CloseSocket();

  TMmlEmulatorCore& core;
  const TMmlEmulatorOptions options;
  SOCKET socket;
  HANDLE socketEvent;
  HANDLE wakeEvent;  // auto reset: an alarm is queued
  HANDLE thread;
  const int logIndex;

  // Guarded by core.lock.
  bool inSession;
  std::vector<std::string> alarms;
  std::vector<TMmlXModemPlan> xmodemPlans;
  std::string telnetOut;  // raw telnet messages queued by the emulator
  std::vector<std::string> spontaneous;  // printouts without their prompt

  // The thread's own.
  TStage stage;
  TTelnet telnetState;
  std::string sequence;  // telnet command being collected
  std::string line;
  std::string userName;
  size_t step;  // of the login dialogue
  bool skipLineEnd;  // after CR: LF or NUL completes the same line end
  // A command that asked for confirmation waits for the answer.
  bool awaitingConfirm = false;
  TMmlCommand waiting;
  std::string pending;  // echo and short answers not yet sent
  long long budget;  // bytes the current printout may still send; -1 none
  bool asked[2][256];  // [0] we sent DO, [1] we sent WILL, awaiting the answer
  bool refused[2][256];  // [0] a WILL, [1] a DO of the client's own, refused once
  std::vector<char> receive;
  std::string dataSeen;  // the data bytes of the last receive, for the log
  bool xmodemIac = false;  // a transfer took a 255: the next one is its double
  std::string bulk;  // whole filler lines of a streamed printout
  TMmlXModemPeer* xmodem;  // the transfer that runs, or null
  size_t vt100Step;  // of the VT100 session
  std::string vt100Input;  // the client's bytes since the session's last wait
  size_t cursor;  // in the typed line, with cursor editing
  int escape;  // 0, 1 after ESC, 2 after ESC [ (cursor editing)
  // The I/O-group mode: the sub-mode's SPG (-1: the main mode), whether
  // the client released the session, and the printouts of ordered
  // commands that the next release brings.
  int ioSpg = -1;
  size_t ioClockReads = 0;  // CACLPs answered on the connection
  std::string ioParameters;  // of the I/O-group command being answered
  bool ioReleased = false;
  std::vector<std::string> ioOrdered;
  // The I/O group's files as this connection changed them, and the file
  // whose removal was asked once.
  std::vector<TMmlIoFile> ioFiles;
  bool ioFilesTaken = false;
  int ioLastSpg = 0;
  // How often each of the options' refusals was given.
  std::vector<int> ioRefusalsGiven;
  std::string ioRemovalAsked;
  // AF devices that IOIOI defined on this connection.
  std::vector<std::string> ioDefinedDevices;
  // MPs whose recording TRTSI started on this connection.
  std::vector<int> ioStartedMps;
  // Traffic recording (IoGroupRecording): the recording groups with their
  // time table entries as this connection changed them.
  struct TRecording {
    int spg = -1;  // -1: every SPG's
    int trg = 0, object = 0, rpl = 0, nrp = 0;
    bool scheduled = false;
    std::string schedule;  // the ILTTI parameters
  };
  std::vector<TRecording> ioRecordings;
  bool ioRecordingsTaken = false;
};
