// The shared traffic record of one channel: the transaction flags, the
// prompt and reply state, the send mode and the transmission's delays,
// read and written by sending, receiving and the transmission alike. The
// channel window derives from it, so its code reads the fields by their
// names; a frameless bench owns one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "traffic.h"
#include "transmit.h"
#include "trmflags.h"

// Channel state flags.
enum {
  CHS_PORT_OPEN = 0x1,
  CHS_SHEET_OPEN = 0x2,
  CHS_FAULT_LOOKUP = 0x10,    // error pause: the reply's fault code decides
  CHS_ERROR_DUE = 0x20,       // error pause: an error came, the pause is due
  CHS_PAUSE_TAKEN = 0x40,     // error pause: taken for this error
  CHS_SCRIPT_ERROR = 0x80,    // error pause: the error is a script's
  CHS_PLUGINS_TOLD = 0x100,   // error pause: plug-ins told of the failed reply
  CHS_ERROR_PAUSE = 0x1f0,
  CHS_COMMAND_ERROR = 0x200,  // an error came since the last command was sent
  CHS_CLOSING = 0x1000,
  CHS_CLOSE_WHEN_CLOSED = 0x2000,
  CHS_CLOSE_FAILED = 0x4000,
  CHS_OPENING = 0x8000
};

// Translation tables: received bytes and typed characters pass through them.
struct TTranslationTables {
  unsigned char send[256];
  unsigned char receive[256];
  unsigned char altSend[256];
  unsigned char altReceive[256];

  // Identity, then the OEM conversion for 32 to 254; 255 stays.
  void BuildDefault();
  // Applies the lines "x=y" of the file to the normal pair; 0 when the file
  // cannot be read (the tables stay as they are).
  int LoadFile(const char* path);
};

// The traffic options sending and receiving read (the traffic setup's switches).
struct TRoadTraffic {
  int autoConfirm = 0, autoRelease = 0, pauseSemicolon = 0, beepError = 0, autoRetry = 0;
  int autoEndSubMode = 0, autoEnterSubMode = 0, pauseError = 0, autoConnect = 0, waitConnect = 0;
};

struct TChannelState {
  enum { ModeTty = 0, ModeSetup = 1, ModeBuffered = 2 };
  enum { QueueSize = 10, ChunkSize = 79, ReadsPerCommand = 20, LineSize = 1999 };
  // Send flags.
  enum { SendTransmitted = 1, SendScript = 2, SendAutoRelease = 4, SendInteractive = 8, SendConfirm = 0x10, SendHidden = 0x20 };
  // The line answers a login question: no script, no @-commands, no queue.
  enum { SendLogin = 0x40 };
  using RoadTraffic = TRoadTraffic;

  // The transaction record (TrmFlag bits); traces print it as a number.
  unsigned fTrm = 0;
  // CHS_* and the error-pause bits.
  unsigned stateFlags = 0;
  int sendMode = ModeBuffered;
  int transmissionState = 0;
  int waitPrompt = 1;
  int idleSeconds = 0;

  // What receiving found: the prompt, its kind and its text.
  int promptState = 0;
  int setupPromptState = 0;
  int promptFoundFlag = 0;
  int mmlPrompt = 0;
  int localModePrompt = 0;
  int subCommand = 0;
  std::string promptText;
  // The line on show, with nothing after it, asks for a user code or a
  // password; the login engine runs a login between its start and stop.
  int loginPrompt = 0;
  int loginRunning = 0;

  // What sending tells receiving of the command whose reply comes.
  unsigned replyMark = 0;
  unsigned savedMark = 0;
  int firstLineAfterCommand = 0;
  std::string lastCommand;
  std::string lastEntered;

  // The last error of a reply and why the transmission paused.
  std::string errorCause;
  int faultCode = 0;
  int pauseReason = 0;

  // Received data is hidden while positive.
  int hideCount = 0;

  RoadTraffic traffic;
  int autoReconnect = 0;
  // The setup's NoScriptVars: the script plug-in substitutes no
  // references in plain lines.
  int ignoreVariables = 0;

  // The current pair points into tables: normal, or alternate after a
  // command of the target's list 12.
  TTranslationTables tables;
  unsigned char* currentSend = nullptr;
  unsigned char* currentReceive = nullptr;

  // Not owned: the channel's own setup or the common one.
  TTrafficSetup* trafficSetup = nullptr;

  // The transmission's delay, external program and text waits.
  int delayKind = 0;
  TDeadline deadline;
  HANDLE programHandle = nullptr;
  int programSeconds = 0;
  int lastDelayMinute = -1;
  std::vector<std::string> waitTexts;
};
