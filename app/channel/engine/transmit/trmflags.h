// The channel's transaction record: the bits of its transmission flag word
// (fTrm) and of the reply-mark word that follows a command's reply. Traces
// print fTrm as a number and automation clients get the reply marks, so
// every value stays as it is.
#pragma once

enum TrmFlag : unsigned {
  TrmWaitNextPrompt = 0x1,   // the transmission waits for a prompt before its next line
  TrmPaused = 0x2,
  TrmStepping = 0x4,         // the auto-transmit step is running
  TrmModalQuestion = 0x8,    // a modal question of the channel is open: reading pauses
  TrmAutoConfirm = 0x10,     // confirm the current command when the exchange asks
  TrmConfirmDue = 0x20,      // the confirmation goes out at the prompt
  TrmResend = 0x40,          // the current line goes again, no new line is fetched
  TrmHoldQueue = 0x80,       // queued lines wait at the prompt (the queue dialog is open)
  TrmReleaseArmed = 0x100,   // automatic release for the current command
  TrmReleaseDeferred = 0x200,  // a release asked while busy, done at the next prompt
  TrmReleaseAtPrompt = 0x400,  // "ORDERED" came: release at the next prompt
  TrmReconnectArmed = 0x800,
  TrmReconnectDelay = 0x1000,  // reconnect after the WaitConnect delay
  TrmIgnoreLost = 0x2000,      // the next connection-lost text is ignored
  TrmBusyRetry = 0x4000,       // a busy retry waits
  TrmTransmittedLine = 0x8000,  // the last line sent was a transmitted one
  TrmReconnecting = 0x10000,    // the reconnection asked for a connection
  TrmReconnectEveryMinute = 0x20000,
  TrmWaitText = 0x40000,
  TrmTakenOver = 0x80000,       // another channel took the transmission over
  TrmAtAfterWait = 0x100000,    // the next line is an '@' command after a text wait
  TrmStopAfterLine = 0x200000,
  TrmBreakPause = 0x400000,     // paused at a breakpoint, or started while sleeping
  TrmLineFetched = 0x800000,    // the line already fetched is still to be sent
  TrmWaitMacro = 0x1000000,
  TrmWaitPrmpt = 0x2000000,     // the next line waits for a prompt
  TrmWaitXModem = 0x4000000,
  TrmStartWhenQuiet = 0x8000000,  // start the transmission at the next quiet read
  TrmSubModeEnded = 0x10000000,   // the end of sub-command mode was sent
  TrmReenterSubMode = 0x20000000,
  TrmOrdered = 0x40000000,
};

// A release or the end of sub-command mode is due at the prompt.
constexpr unsigned TrmClosingDialogue = TrmReleaseAtPrompt | TrmSubModeEnded;

namespace trmflags_check {
// The names in bit order: each is the next bit of the word.
constexpr unsigned kBits[] = {
    TrmWaitNextPrompt, TrmPaused,          TrmStepping,        TrmModalQuestion,     TrmAutoConfirm,
    TrmConfirmDue,     TrmResend,          TrmHoldQueue,       TrmReleaseArmed,      TrmReleaseDeferred,
    TrmReleaseAtPrompt, TrmReconnectArmed, TrmReconnectDelay,  TrmIgnoreLost,        TrmBusyRetry,
    TrmTransmittedLine, TrmReconnecting,   TrmReconnectEveryMinute, TrmWaitText,     TrmTakenOver,
    TrmAtAfterWait,    TrmStopAfterLine,   TrmBreakPause,      TrmLineFetched,       TrmWaitMacro,
    TrmWaitPrmpt,      TrmWaitXModem,      TrmStartWhenQuiet,  TrmSubModeEnded,      TrmReenterSubMode,
    TrmOrdered};
constexpr bool InBitOrder() {
  for (unsigned i = 0; i < sizeof kBits / sizeof kBits[0]; ++i)
    if (kBits[i] != 1u << i) return false;
  return true;
}
static_assert(sizeof kBits / sizeof kBits[0] == 31 && InBitOrder(), "one name for each bit from 1 to 0x40000000");
static_assert(TrmClosingDialogue == 0x10000400, "release at the prompt and the end of sub-command mode");
}  // namespace trmflags_check

// The reply-mark word: a command's reply from the send to the prompt. The
// kind bits tell the first printout line of the reply.
enum ReplyMark : unsigned {
  ReplyCpt = 0x1,
  ReplyAlarm = 0x2,
  ReplyCeasing = 0x4,
  ReplyError = 0x8,       // an error text came in the reply
  ReplyFaultCode = 0x10,
  ReplyBusy = 0x20,
  ReplyOrdered = 0x40,
  ReplyConfirmed = 0x80,  // confirmed automatically
  ReplyExecuted = 0x100,
  ReplyBegun = 0x10000000,
  ReplyAwaited = 0x20000000,  // a command was sent, its reply is awaited
};

// A printout began the reply: its command's own reply is still due.
constexpr unsigned ReplyPrintoutKinds = ReplyCpt | ReplyAlarm | ReplyCeasing;

static_assert(ReplyPrintoutKinds == 7 && (ReplyBusy | ReplyOrdered | ReplyConfirmed) == 0xe0 &&
                  ReplyExecuted == 0x100 && (ReplyBegun | ReplyAwaited) == 0x30000000,
              "the reply marks automation clients receive");
