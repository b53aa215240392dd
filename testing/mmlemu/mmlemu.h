// mmlemu: a loopback MML exchange emulator, the project's own test peer.
// It listens on 127.0.0.1 only, logs clients in, answers commands from a
// small table with printouts, pushes alarms, can drop a connection in the
// middle of a printout and stream large printouts for benchmarks. Linked
// statically into test programs and into mmlemu.exe.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Every text the emulator sends ends its lines with CR LF. Each answer
// starts on a new line ("\r\n") and ends with the prompt:
//   printout:  "\r\n" header "\r\n" body lines "END\r\n" prompt
//   answer:    "\r\n" lines prompt
//   unknown:   "\r\nNOT ACCEPTED\r\nFAULT CODE 1\r\nCOMMAND UNKNOWN\r\n" prompt
// The header is the exchange name, a "TIME yymmdd hhmm" stamp and a page
// number. An alarm is "\r\n*** ALARM n A2/EMU \"exchange\" yymmdd hhmm\r\n",
// its text lines and "END\r\n", with no prompt after it.
// One step of a login dialogue of the emulator's own (see
// TMmlEmulatorOptions::dialogue).
struct TMmlDialogueStep {
  std::string send;     // sent when the step begins
  std::string expect;   // the answer it wants; empty: any answer
  bool character = false;  // the answer is one byte, not a line
  bool hidden = false;  // the answer is not echoed
  std::string ignore;   // bytes dropped while the step waits
  std::string failure;  // sent on a wrong answer; empty: loginFailure
};

// The I/O group of a Ravix exchange, as the emulator's I/O-group mode
// shows it (TMmlIoGroupOptions). Texts are as the exchange prints them.
struct TMmlIoFile {
  std::string name;
  std::string fileClass = "SEQ";
  int spg = 0;
  std::string volume = "VOL1";
  std::string node = "A";
  std::string device = "AF-1";
  std::string date = "261201";  // yymmdd
  std::string time = "0800";    // hhmm
  // What IOFAT:FILE= prints after the release, line by line.
  std::vector<std::string> contents;
  // Its attributes (INFIP:FILE=) and subfiles.
  std::string type = "SEQ";
  int rlength = 80, blk = 8, size = 100, exp = 50;
  std::vector<std::string> subfiles;
  // What IOFAT:FILE=s,NF; prints of a subfile s in its reply, line by
  // line (by the subfile's name; one not given prints nothing): the
  // results an off-line measurement recorded there (see MmlSpResultLines).
  std::map<std::string, std::vector<std::string>> subfileContents;
  // An infinite sequential file (IOIFP, IOIFR) with these figures.
  bool infinite = false;
  int maxSize = 100, maxTime = 60;
  std::string release = "AUTO";
  // The file process utility's destination (INFDP, INFDR); empty: none.
  // A busy destination is not removed, the file is ended (INFUE).
  std::string destination;
  bool destinationBusy = false;
  // INFIR answers "EXECUTED", yet the file stays.
  bool staysOnRemoval = false;
  // Its remove time (INFCC:FILE=f,REMOVE=hhhmm), empty: none set.
  std::string removeTime;
  // The file process utility's data (INFUP:FILE=): the destinations after
  // the first one and the figures printed; a file with a destination is
  // listed by INFUP;. INFSP:FILE=f,DEST=d lists the subfiles below, and
  // INFSP:FILE=f-n,DEST=d gives one subfile's times (yymmdd, hhmm; empty:
  // not printed). A garbled file's INFUP:FILE= reply fits no model.
  std::vector<std::string> moreDestinations;
  std::string fileId2 = "ID2", rule2 = "R2", equip = "EQ1", poll = "NO", fpuRemove = "0024";
  bool garbledFpuData = false;
  // The release's form of INFUP:FILE=: 1 all figures, 2 without the
  // remove time, 3 without the identity and rule.
  int fpuDataForm = 1;
  struct TFpuSubfile {
    std::string name;
    std::string startDate, startTime, stopDate, stopTime, failDate, failTime;
  };
  std::vector<TFpuSubfile> fpuSubfiles;
  // IOIFP writes its subfiles as numbers of four digits ("0003") in place
  // of their names; subfiles then names the numbers.
  bool numberedSubfiles = false;
  // The fields of a keyed file (INFIC adds them or redefines one) and the
  // protection (INPFI, INPFR: a protected file is neither changed nor
  // removed).
  struct TField {
    std::string type;
    int start = 0, length = 0;
  };
  std::vector<TField> fields;
  bool protectedFile = false;
};
// A database table of the exchange and the bytes of its table file.
struct TMmlDbTable {
  std::string name;
  std::string bytes;
};
// The adjunct processor of a Sarnex 40 node: "aploc;" (or "exit;") in
// the main mode enters its shell, "exit" (or "mml") leaves it. Its table
// files are the infinite DBTABFILEn files, their subfiles generations of
// ten digits ("cpfls -ql"; "cpfrm DBTABFILE3-0000000004" removes one).
struct TMmlAdjunct {
  bool on = false;
  std::string prompt = "\x03>";
  // The listings of "hwils", "hwifetch" and "fcc_getbib", line by line.
  std::vector<std::string> hwils, hwifetch, fccGetbib;
};
// A node of the inventory program's exchange (ionode.cpp), used when on:
// its hardware as the tables DBTSP prints in the table file's layout, every
// value a text:
//   OMSRNODE      LABEL, DATA (the row commands on it change it for the
//                 connection: DBTSI adds a label, DBTSC sets its data)
//   MAGAZINES, CPMAGAZINES  MAGNO, MAGTYPE, CAB, SIDE
//   BOARDS        MAGNO, SLOT, BOARDTYPE, SERIALNO, BDATE, BTIME
//   CPBOARDS      MAGNO, SLOT, BOARDTYPE, SERIALNO
//   MAGSLOTS      MAGTYPE, SLOT, SLOTTYPE
// CACLP answers "DATE    TIME" with the node's clock; the adjunct
// processor's "fcc_getbib" and "hwils" list its boards and position when
// the adjunct's own listings are empty.
struct TMmlNodeMagazine {
  std::string magazine, type, cabinet, side;
};
struct TMmlNodeBoard {
  std::string magazine, slot, type, serial;
  std::string date = "250101", time = "120000";  // YYMMDD, HHMMSS
};
struct TMmlNodeSlot {
  std::string magazineType, slot, slotType;
};
// The ten fields of an adjunct processor board, in the listing's order:
// product name, manufacturing date (YYYYMMDD), serial number, board and
// PCB revisions, position x and y, PCI bus, device and function numbers.
struct TMmlAdjunctBoard {
  std::string fields[10];
};
struct TMmlNode {
  bool on = false;
  // The clock CACLP prints (YYMMDD, HHMMSS); empty: the PC's clock.
  std::string clockDate, clockTime;
  std::vector<std::pair<std::string, std::string>> omsrnode;
  std::vector<TMmlNodeMagazine> magazines, cpMagazines;
  std::vector<TMmlNodeBoard> boards, cpBoards;
  std::vector<TMmlNodeSlot> slots;
  std::vector<TMmlAdjunctBoard> adjunctBoards;
  std::string adjunctX = "01", adjunctY = "02";
  // DBTSP of this table (or DBTSP after this many prints, 0: never) drops
  // the connection, as a line lost in the middle of an update.
  std::string dropAtTable;
  int dropAfterPrints = 0;
};
// The bytes of a table file with text attributes and these rows (every
// value present): header with one entry, structure, rows, the first two
// padded to their 2048-byte blocks.
std::string MmlTextTableFile(const std::vector<std::string>& attributes,
                             const std::vector<std::vector<std::string>>& rows);
struct TMmlRecordingGroup {
  int trg = 0;
  int rpl = 15;  // recording period length, minutes
  int nrp = 4;   // number of recording periods
  int object = 0;
  std::string objectText;
  // The SPG whose measurement sub-mode lists it; -1: every SPG's.
  int spg = -1;
};
struct TMmlTimeTable {
  std::string date = "261220";
  std::string time = "0900";
  int days = 1;
  int trg = 0;
  std::string device = "AF-1";
  // The SPG whose measurement sub-mode lists it; -1: every SPG's.
  int spg = -1;
};
// A CP load measurement program.
struct TMmlMeasurementProgram {
  int mp = 1;
  std::string device = "AF-1";
  std::string state = "ACTIVE";  // ACTIVE, PASSIVE or IDLE
  int nrp = 4;
  int rpl = 15;
  std::string date = "261220";
  int days = 1;
  std::string dayCategory = "ALL";
  std::string time = "0900";
  // The result TRTSI:MP= prints after the release; empty: a made-up one.
  std::vector<std::string> result;
};
// A verb answered "NOT ACCEPTED" with this fault code and reason.
struct TMmlRefusal {
  std::string verb;
  int fault = 0;
  std::string reason;
  // 0: every time; else only the connection's first so many of the verb.
  int times = 0;
  // Not empty: only the verb naming this file (FILE=).
  std::string file;
};
struct TMmlLink {
  int spg = 0;
  std::string node = "A";
};
// A media drive of an SPG (iomedia.cpp): its device file, of class "DEV",
// lists the files of the volume loaded as its subfiles.
struct TMmlIoDrive {
  int spg = 0;
  std::string node = "A";
  std::string io = "FD-1";
  std::string deviceFile = "FDFILE";
  // The volume on the medium, whether it is loaded, and its format.
  std::string volume = "EXT1";
  bool loaded = true;
  std::string format = "MSDOS";
  // The files on the volume, by their whole names (<device file>-<file>
  // or <device file>-<file>-<generation>).
  std::vector<std::string> files;
  // The medium's figures (INMEP).
  std::string status = "MOUNTED";
  int sectors = 18, tracks = 80, heads = 2, sizeKb = 1440;
};
// A node pair of an SPG (IMCSP in the SPG's IMMCT sub-mode).
struct TMmlNodePair {
  int spg = 0;
  int npair = 1;
  std::string nodeEx = "A", nodeSb = "B";
  int cmEx = 1, cmSb = 2;
  std::string statusEx = "WO", statusSb = "WO", stateEx = "EX", stateSb = "SB", hdState = "OK";
};

// The printouts a result file holds, line by line: an SP load result
// (date yyyy-mm-dd, time hhmm, CPU load as printed), a CP load result
// (date yymmdd, time hhmm) and the notice of a recording instance the
// operator deleted.
std::vector<std::string> MmlSpResultLines(int trg, const char* date, const char* time, int rpl, int nrp, int cm,
                                          const char* load);
std::vector<std::string> MmlCpResultLines(int mp, const char* date, const char* time, int rpl, int nrp, int load);
std::vector<std::string> MmlDeletedRecordingLines();

// The I/O-group mode: the verbs below are answered from this model in
// place of the command table (whose verbs still work for the rest).
//   IMLIT:SPG=n; INMCT:SPG=n;  enter the sub-mode of an SPG: subPrompt
//   END;                      leaves it ("EXECUTED", the prompt)
//   INFIP; INFIP:FILE=f;      file table, or one file's attributes
//   IOAFP;                    the AF devices
//   ILRGP; ILRGP:TRG=ALL;     recording groups;  ILTTP; their time tables
//   PLSMP;                    MPs with states;   TRTSP; their schedules
//   TRIDP;                    the recording identity (the first MP)
//   CACLP;                    the exchange's clock (clockReadings)
//   IMHWP; EXSLP;             SP hardware (the Ravix type) and SP links
//   IMHWP; ILRGP; ILTTP;      also in an SPG's sub-mode, with the groups
//                             and time tables of that SPG only
//   IOFAT:FILE=s,NF;          a subfile's result printouts in the reply,
//                             ended by "*END" (either mode)
//   TRTSI:MP=n; IOFAT:FILE=f; "ORDERED"; the result printout (the MP's
//                             result, the file's contents after a line
//                             with the command) follows the next release
//   INFIT:FILE1=a,FILE2=b;    copies a file in the SPG (in the sub-mode);
//                             "ORDERED", the "FILE COPY INTERNAL" result
//                             follows the next release
//   INFTI:FILE=f,DEST=d;      "ORDERED", the "MANUAL FILE TRANSFER" result
//                             (FAILED without DEST) after the release
//   INVOP;                    the volumes (in the sub-mode)
//   IOAFP:IO1=ALL|d; IOIOR:IO=d;  AF devices with their files; a device let
//                             go of its file
//   IOIFP; IOIFR:FILE=f;      infinite files (the layout of the Ravix
//                             type); one made an ordinary file
//   INFDP; INFDR:FILE=f,DEST=d; INFUE:FILE=f;  FPU files with their
//                             destinations; a destination removed ("DESTI-
//                             NATION BUSY" when busy); an FPU file ended
// The file tool's media and node verbs (iomedia.cpp), in the sub-mode
// but for DPWSP:
//   INFIP:FCLASS=c; INFIP:VOL=v;  the file table of a class (the drives'
//                             device files are class DEV) or of a volume
//                             of the SPG; INFIP:FILE= of a device file
//                             lists the files of its volume as subfiles
//   INVEP:NODE=n,IO=d;        the volume loaded ("NO VOLUME LOADED", 15)
//   INMEP:NODE=n,IO=d;        "ORDERED", "MEDIA ATTRIBUTES" after the
//                             release (IO=HD-1 the hard disk)
//   INVOL; INVOE; INVOI:VOL=v; INMEI[:VOL=v,FORMAT=f];  load, unload,
//                             insert a volume (emptied), format (emptied);
//                             "ORDERED", their result after the release
//   INFET:FILE1=a[,NODE1=,IO1=],FILE2=b[,NODE2=,IO2=];  copies between the
//                             hard disk and the drives, "ORDERED", "FILE
//                             COPY EXTERNAL" after the release
//   IMMCT:SPG=n; IMCSP;       the node pairs of the SPG; DPWSP; the CP state
//   INFIR:FILE=f;             removes a file of the SPG last entered, on
//                             its second sending (the first is asked to be
//                             repeated); in either mode
// A subfile or generation file ("F-1", "F-1-2") is its file's subfile list
// entry, or a file of its own that INFII created (also put in that list);
// INFIP:FILE= shows a listed one with its file's attributes, INFIR takes
// it and those below it off the list. The file tool's changes
// (iofiles.cpp):
//   INFIC:FILE1=a,FILE2=b;    a new name (the names below it follow);
//   INFIC:FILE1=f,SIZE=s,EXP=e;  size and expansion;
//   INFIC:FILE1=f,FTYPE=,FSTART=,FLENGTH=[:FTYPE=,...];  fields added to a
//                             keyed file; with FNO=n field n redefined;
//                             each in the sub-mode, "ORDERED", the "FILE
//                             CHANGING RESULT" after the release
//   INPFI:FILE=f; INPFR:FILE=f;  protection on and off ("EXECUTED")
//   INFDI:FILE=f,DEST=d,POLL;  the destination polled
//   INFSI:FILE=f-n;           the subfile into its file's FPU definition
//                             (fault 15 when the file has no destination)
//   INFUE:FILE=f,DEST=d;      takes one destination off
//   INFUE:FILE=f-n[,DEST=d];  takes the subfile off its file's FPU
//                             definition (with DEST, one of the file's
//                             destinations)
// The definitions of a result file, each answered "EXECUTED":
//   INFII:FILE=f,RLENGTH=,SIZE=,EXP=,VOL=,TYPE=,FCLASS=;  (in the sub-mode)
//                             creates a file of the SPG entered (fault 10
//                             when it exists)
//   IOIFI:FILE=f,NSUB=n,MAXTIME=m;  makes it an infinite file
//   INFDI:FILE=f,DEST=d;      gives it an FPU destination
//   INFCC:FILE=f,REMOVE=t;    sets its remove time
//   IOIOI:IO=d;               defines an AF device (fault 9 when a file
//                             already has it or it was defined before)
//   IOAFC:IO=d,FILE=f;        connects a defined device to the file (fault
//                             8 for a device not defined)
// IOIOR also takes back a device that IOIOI defined.
// The traffic recording of an SPG, in its sub-mode, each answered
// "EXECUTED" (the listings keep showing the configured groups):
//   ILRGI:TRG=n,CM=,RPL=,NRP=;  defines recording group n (fault 21 when
//                             it exists, 7 without the SPG's recording
//                             group file on volume OMFZLIBORD)
//   ILTTI:TRG=n,...;          puts it in the time table (24 when it is,
//                             7 without the SPG's time table file)
//   ILTTR:TRG=n;              takes it out ("TRG NOT IN TIME TABLE", 23)
//   ILRGR:TRG=n;              removes it (25 while in the time table)
// A TRG not defined gives "TRG IS NOT DEFINED" (22). The recording files
// are "STTRGFILE" and "STTIMETABFIL" of the SPG on a Ravix 11,
// "STTRGFILE<spg>" and "STTIMTABFIL<spg>" on a Ravix 20.
// The CP load measurement programs, each answered "EXECUTED":
//   PLSMI:MP=n[,IO=d];        sets program n up (its output device d)
//   TRTSI:MP=n,NRP=,RPL=[,TIME=,DATE=],NDAYS=;  starts its recording
//   TRTSE:MP=n;               ends a recording started on this connection
//                             (fault 8 when none was)
//   TRTSE:MP=n,MPE;           ends it and releases the program (fault 2
//                             for an MP the group lacks)
// Their results come when a test sends them (SendSpontaneous).
// What the removals change lasts for the connection. Unknown names give
// "NOT ACCEPTED" with a fault code: 5 no such SPG, 7 no such file, 8 no
// such device, 12 no such MP, 13 MP not active, 4 not in the sub-mode
// (file verbs) or 6 in it (the others).
struct TMmlIoGroupOptions {
  bool on = false;
  int ravix = 11;  // 11 or 20
  // The terminal name before the exchange in every header ("AT-" for a
  // Ravix 11, "NVT-" for a Ravix 20 terminal).
  std::string terminal = "AT-4";
  std::string subPrompt = "\x03:";
  std::vector<int> spgs = {0, 1};
  std::vector<TMmlIoFile> files;
  std::vector<std::string> afDevices = {"AF-1", "AF-2"};
  std::vector<TMmlRecordingGroup> groups;
  std::vector<TMmlTimeTable> timeTables;
  std::vector<TMmlMeasurementProgram> programs;
  std::vector<TMmlLink> links;
  std::vector<std::string> volumes = {"VOL1", "VOL2"};
  // The media drives, the node pairs, the CP state (DPWSP) and, when not
  // empty, the result every INFTI prints.
  std::vector<TMmlIoDrive> drives;
  std::vector<TMmlNodePair> nodePairs = {TMmlNodePair()};
  std::string cpMau = "A-EX", cpSb = "B-SB", cpSbState = "WO";
  std::string transferResult;
  // The type text of IMHWP; empty: "RAVIX " and the ravix number.
  std::string hardwareType;
  // The clock readings CACLP prints, date and time as printed (YYMMDD,
  // HHMMSS), one a command on a connection and the last again once they
  // are used up; none: the PC's clock.
  std::vector<std::pair<std::string, std::string>> clockReadings;
  // Verbs of this mode answered "NOT ACCEPTED", fault code 14, "FUNCTION
  // BLOCKED", without any change: an exchange that refuses a step.
  std::vector<std::string> refusedVerbs;
  // Verbs refused with a fault code and reason of their own.
  std::vector<TMmlRefusal> refusals;
  // Not empty: this verb's answer sends its first line, then waits slowMs
  // before the rest.
  std::string slowVerb;
  DWORD slowMs = 0;
  // Not empty: only the slow verb's answer about this file (FILE=) waits.
  std::string slowFile;
  // Not empty: this verb (e.g. "END") closes the connection unanswered.
  std::string closeVerb;

  // The inventory program's exchange (iotables.cpp). EXHWC is ordered; its
  // result list, printed after the release, gives these three results.
  std::vector<std::string> exhwcResults = {"EXECUTED", "EXECUTED", "EXECUTED"};
  // Database tables DBTSP:TAB=name,FILE; prints into the next subfile of
  // the first infinite file "DBTABFILE0" .. "DBTABFILE9" (each subfile a
  // file of its own, "DBTABFILE3-0004", whose IOFAT ...,HEX; dump is the
  // table's bytes). A fault code other than 0 interrupts the print with it.
  std::vector<TMmlDbTable> tables;
  int printFault = 0;
  // The subfile's dump lacks its "FILE DUMP" heading: a garbled printout.
  bool garbledDump = false;
  // INFIR answers ORDERED at once and prints its result after the release.
  bool orderedRemoval = false;
  // Database transactions: "dbtri;" starts one (event "STARTED"), the row
  // commands DBTSI, DBTSC and DBTSE (TAB=t,...) answer "EXECUTED" inside
  // one, and "dbtre:com;" answers with the prompt; the empty command after
  // it brings the transaction's event with this action. Refusals apply to
  // these verbs as to the others.
  std::string commitAction = "COMMITTED";
  TMmlAdjunct adjunct;
  TMmlNode node;
};

struct TMmlEmulatorOptions {
  std::string exchange = "EXCH01";
  std::string prompt = "<";
  // Remote echo of what the client types (never of a password).
  bool echo = true;

  // Login dialogue before the session: user prompt, user code, password
  // prompt, password. A failure prints loginFailure, then asks again or
  // drops the connection.
  bool login = false;
  std::string userPrompt = "USERCODE:";
  std::string passwordPrompt = "PASSWORD:";
  std::string user = "SYSTEM";
  std::string password = "SECRET";
  std::string loginFailure = "AUTHORIZATION FAILURE";
  bool dropOnLoginFailure = false;

  // A login dialogue in place of the user code and password (used when not
  // empty): the steps run in order, each sending its text and taking the
  // client's answer. A wrong answer sends the step's failure text and starts
  // again at the first step (or drops the line, as dropOnLoginFailure says).
  // After the last step come the welcome text and the prompt.
  std::vector<TMmlDialogueStep> dialogue;
  std::string welcome;

  // Control bytes typed in the session that are answered with a text, as
  // an exchange answers its release or break key.
  std::string controlKeys;
  std::vector<std::string> controlAnswers;  // one per byte of controlKeys

  // Not 0: what the emulator sends goes out in slices of this many bytes,
  // each sent on its own, so that a reader gets answers cut into pieces.
  unsigned sliceBytes = 0;
  // Raw telnet commands sent at connect (DefaultNegotiation(), or empty for
  // none). The client's answers are recorded; a WILL 24 answer is followed
  // by a terminal-type query.
  std::string negotiation;

  // "STREAMCOMMAND:BYTES=n;" answers with a printout whose whole answer,
  // from its first line end to the prompt, is exactly n bytes.
  std::string streamCommand = "BULKP";
  // Not 0: such an answer of this many bytes is sent at connect, after the
  // negotiation and in place of the first prompt.
  unsigned long long connectStream = 0;

  // The session-parameter options of exchange front ends. On: DO 100 goes
  // out at connect; SENDSUPPORTED is answered with sessionTable (marker
  // format: 0 name, 1 value, 2 type...); a SET with SETRESULT carrying
  // setResultCode (and BADPARAM setBadParam when not empty); WILL 102 with
  // DO 102 when alarmChannel is on, else DONT 102; OPEN of the alarm
  // channel with OPENRESULT carrying alarmOpenResult, SOURCE alarmSource
  // and MISSEDSOURCE alarmMissedSource. Off: refused like other options.
  bool sessionParams = false;
  std::string sessionTable;
  int setResultCode = 0;
  std::string setBadParam;
  bool alarmChannel = true;
  int alarmOpenResult = 0;
  std::string alarmSource = "EMU-SRC";
  std::string alarmMissedSource;
  // Not empty: this command starts a full-screen VT100 session (menu text
  // with cursor addressing, erase and margins, one control sequence split
  // across two sends, status queries whose replies it checks, and a wait
  // for the keypad's PF1 named in blinking and bold text), which ends in
  // "SAC>" and the usual session.
  std::string vt100Command;
  // A command line with cursor keys, as command-line elements have: in the
  // session ESC [ D and ESC [ C move the cursor within the typed line (and
  // are echoed), typed characters go in at the cursor and DEL removes the
  // character before it. Off: the line is typed at its end only.
  bool cursorEditing = false;
  // IAC WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL STATUS, DO TERMINAL-TYPE,
  // DO WINDOW-SIZE: a telnet client accepts some and refuses others.
  static std::string DefaultNegotiation();

  TMmlIoGroupOptions ioGroup;
};

// An X-modem transfer the emulator runs with a client (StartXModem):
// 128-byte blocks (1024 when asked) with an 8-bit checksum. While it runs
// the client's bytes are taken raw but for the byte 255, which telnet
// doubles both ways: the emulator doubles it in what it sends and takes a
// doubled one as one. The faults name a block by its number, 1
// for the first.
struct TMmlXModemPlan {
  // The emulator sends `data`; otherwise it receives a file.
  bool send = false;
  std::string data;
  bool bigBlocks = false;  // send 1024-byte blocks (STX)
  // Receiver: asks for CRC mode with "C" before its first NAK.
  bool askCrc = false;
  // Receiver: answers with this text in place of a NAK and ends.
  std::string refusal;
  // A line the exchange says it is ready with ("\r\n", the text, "\r\n"),
  // sent first; empty: none.
  std::string announce;
  // Bytes sent before the transfer proper (a stray ACK and the like).
  std::string leadIn;
  // "\r\n" and the prompt when the transfer ends.
  bool promptAfter = true;
  // Silence after which a receiver sends NAK again and a sender sends its
  // block again; after maxRetries of them (or of NAKs) it gives up with
  // CAN CAN.
  DWORD timeoutMs = 3000;
  int maxRetries = 10;
  // Sender: the block goes with a spoiled checksum (badTimes times, -1
  // always). Receiver: the block is answered with NAK as often.
  int badBlock = 0;
  int badTimes = 1;
  // Sender, once each: the block with a wrong complement, under the next
  // block's number, cut after half of its bytes (then silence), or twice.
  int badComplementBlock = 0;
  int outOfSequenceBlock = 0;
  int truncatedBlock = 0;
  int repeatedBlock = 0;
  // Sender: CAN CAN in place of this block. Receiver: CAN CAN as its answer.
  int cancelBlock = 0;
};

// How a client's X-modem transfer went.
struct TMmlXModemLog {
  int number = 0;  // 1 for the client's first transfer, 2 for the next...
  bool started = false;
  bool finished = false;
  bool completed = false;  // ended with EOT and its ACK
  std::string data;  // receiver: the blocks it accepted, padding included
  int blocks = 0;  // accepted (receiver) or acknowledged (sender)
  int naks = 0;  // receiver: NAKs sent after the first; sender: NAKs after the first
  int cans = 0;  // CAN bytes from the client
  int stray = 0;  // other bytes that were neither answer nor packet
  std::string failure;  // why it ended without completing
};

// What one client sent and how its connection went.
struct TMmlClientLog {
  int number = 0;  // 1 for the first client since Start; 0: no such client
  bool connected = false;
  bool loggedIn = false;
  int loginFailures = 0;
  std::vector<std::string> userNames;
  std::vector<std::string> passwords;
  // Answers given in the emulator's own login dialogue, in order.
  std::vector<std::string> dialogueAnswers;
  // Control bytes typed in the session.
  std::string controlKeys;
  // Lines typed in the session, line end removed, backspaces applied.
  std::vector<std::string> commands;
  // Every telnet command the client sent, raw, in order (IAC ...).
  std::string telnet;
  // The data bytes the client sent, telnet commands taken out and IAC IAC
  // taken as one 255 (the first 64 KB; not an X-modem transfer's bytes).
  std::string data;
  // From the client's answer to the terminal-type query.
  std::string terminalType;
  // Session parameters: the parameter list of each SET, the command
  // identifiers, and whether the alarm channel was opened.
  std::vector<std::string> sessionSets;
  std::vector<std::string> commandIds;
  bool alarmChannelOpen = false;
  unsigned long long bytesReceived = 0;
  unsigned long long bytesSent = 0;
  int printouts = 0;  // printouts and alarms sent whole
  // QueryPerformanceCounter just before the last send of the last streamed
  // printout (its END and prompt) began: when its prompt can first arrive.
  long long streamEndCounter = 0;
  bool dropped = false;  // cut off in a printout by DropNextPrintout
  TMmlXModemLog xmodem;  // the last X-modem transfer
  // The VT100 session: the client's answer to each of its waits, and
  // whether it came to its end.
  std::vector<std::string> vt100Answers;
  bool vt100Ended = false;
  // The I/O-group mode: its files as the last command left them.
  std::vector<TMmlIoFile> ioFiles;
};

struct TMmlEmulatorCore;

class TMmlEmulator {
 public:
  explicit TMmlEmulator(const TMmlEmulatorOptions& options = TMmlEmulatorOptions());
  ~TMmlEmulator();

  // Changes apply to connections accepted afterwards.
  TMmlEmulatorOptions Options() const;
  void SetOptions(const TMmlEmulatorOptions& options);
  // Adds or replaces a command of the table (the verb before ':' or ';',
  // compared without regard to case). A printout gets header and "END";
  // otherwise the lines are sent as they are.
  void AddCommand(const std::string& verb, const std::vector<std::string>& lines, bool printout = true);
  // A command answered with exactly this text (control bytes such as ENQ
  // and ACK included), then the prompt; ownPrompt: then this prompt
  // instead (a sub-command prompt; empty for none).
  void AddRawCommand(const std::string& verb, const std::string& text);
  void AddRawCommand(const std::string& verb, const std::string& text, const std::string& ownPrompt);
  // A command that asks for confirmation: "\r\n" request "\r\n" and the
  // prompt; the next line equal to confirm (before ";", any case) gets the
  // lines and the prompt, any other line "COMMAND CANCELLED".
  void AddConfirmCommand(const std::string& verb, const std::string& request, const std::string& confirm,
                         const std::vector<std::string>& lines);
  // A command that starts the plan's transfer with the client that sent
  // it; the prompt follows the transfer (promptAfter).
  void AddXModemCommand(const std::string& verb, const TMmlXModemPlan& plan);

  // Listens on 127.0.0.1:port (0: an ephemeral port). Returns the port, or
  // 0 when it cannot listen or is already running. Clears the client logs.
  int Start(int port = 0);
  // Closes every connection and joins every thread; the logs stay.
  void Stop();
  int Port() const;

  // Queues an alarm printout for every client past its login; returns how
  // many clients it was queued for. Lines of text are split at "\n".
  int SendAlarm(const std::string& text);
  // The same under the given alarm number (the serial goes on unchanged),
  // as an alarm ceasing ("*** ALARM CEASING n ...") when asked.
  int SendAlarm(int number, bool ceasing, const std::string& text);
  // Sends an alarm-channel message (2 LOSTSOURCE, 3 REGAINEDSOURCE, 4 out of
  // sync, 5 HEARTBEAT) with SOURCE when source is not empty, to every
  // client whose alarm channel is open; returns how many.
  // A printout that no command asked for (a measurement result, say):
  // header, the text's lines and "END", then the prompt unless the client
  // released the session. Returns how many clients it was queued for.
  int SendSpontaneous(const std::string& text);
  // A whole printout text as it stands, header lines included (an alarm
  // printout of the exchange's own format, say): its lines split at "\n",
  // no prompt after it. Returns how many clients it was queued for.
  int SendPrintoutText(const std::string& text);
  // The alarm printouts an alarm monitor asks for (in the table from the
  // start): alclp; (classes A1 to A3), alacp; (categories APT, EXT),
  // ALLIP; (alarms 17 A1/APT and 18 A2/EXT) and PLLDP; (twelve intervals
  // of processor load).
  void AddAlarmCommands();
  int SendAlarmChannelReport(int subCommand, const std::string& source);
  // Starts an X-modem transfer with every client past its login (after one
  // that still runs); returns how many clients it was queued for.
  int StartXModem(const TMmlXModemPlan& plan);
  // The next printout or alarm sent to any client is cut off after this many
  // bytes of its answer (at its end when shorter) and the connection closed.
  void DropNextPrintout(unsigned long long afterBytes);

  int ClientCount() const;
  TMmlClientLog Client(int number) const;
  std::vector<TMmlClientLog> Clients() const;
  // Polls the condition until it holds or the time is up.
  bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) const;

  // The smallest n the stream command takes with these options.
  static unsigned long long MinimumStreamBytes(const TMmlEmulatorOptions& options);

 private:
  TMmlEmulator(const TMmlEmulator&) = delete;
  TMmlEmulator& operator=(const TMmlEmulator&) = delete;

  static DWORD WINAPI ListenThread(void* parameter);
  void Listen();
  void Adopt(SOCKET socket);
  void Reap(bool all);

  TMmlEmulatorCore* core;
};
