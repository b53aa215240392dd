// The simple interface (one command and its whole reply, or a command file
// transmitted without a source of the client's) and the transparent
// interface (the login engine's calls, unchanged).
#include <string.h>

#include <new>

#include "mmlint.h"

// The file source of a transmission; null with the error set when it cannot
// be made.
extern TSource* MmlNewFileSource(TChannel* channel, const char* file, int firstLine, DWORD* error);

namespace {

// True when the result sink already holds the whole reply of that command,
// so the wait is skipped: its wake came before the wait began. Asked by the
// wait under the channel lock.
bool ResultComplete(TChannel* channel, void* context) {
  DWORD commandNumber = *static_cast<DWORD*>(context);
  TSinkLog* sink = channel->sinks.Result();
  return sink && sink->commandNumber == commandNumber && sink->Finished();
}

int FetchResult(TChannel* channel, MMLSENDRESULT* result) {
  TChannelLock lock(channel);
  if (!lock.Held()) {
    channel->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  TSinkLog* sink = channel->sinks.Result();
  if (!sink || sink->commandNumber != result->commandNumber) {
    channel->lastError = MMLERR_PRINTOUT_GONE;
    return 0;
  }
  channel->lastError = sink->error;
  // A reply cut off by the connection's end fails, but what came of it is
  // the client's as it would be after a success.
  bool cut = sink->WasCut();
  if (channel->lastError && !cut) return 0;
  if (!sink->buffer) {
    memset(&result->buffer, 0, sizeof *result - offsetof(MMLSENDRESULT, buffer));
    return 0;
  }
  // A reply not ended yet (or not begun) walks to an end line all the same.
  if (!sink->EndLineBehind()) {
    channel->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  result->buffer = sink->buffer;
  result->used = sink->used;
  result->lines = sink->lines;
  result->flags = sink->flags;
  result->faultCode = (DWORD)sink->faultCode;
  sink->ownsBuffer = false;
  MmlRecordHandedBuffer(channel->Handle(), sink->buffer);
  return cut ? 0 : 1;
}

}  // namespace

// ------------------------------------------------------- channel's side

int TChannel::TransmitFile(TThreadParm_Transmit* request) {
  if (sender.Source()) {
    lastError = MMLERR_SOURCE_EXISTS;
    return 0;
  }
  lastError = 0;
  sender.Use(true);
  if (PortState() != PORT_CONNECTED) {
    Connect(0, 0, 0, true);
    sender.Set(TF_CONNECT_PENDING);
  }
  DWORD error = 0;
  TSource* file = MmlNewFileSource(this, request->hasFile ? request->file.c_str() : 0, request->firstLine, &error);
  if (!file) {
    lastError = error ? error : MMLERR_NOMEMORY;
    return 0;
  }
  sender.Attach(file);
  return StartTransmission();
}

// ------------------------------------------------------- simple exports

MMLAPI int WINAPI MML_ISimple_SendCommand(HCHANNEL channel, const char* command, DWORD timeout,
                                          MMLSENDRESULT* result) {
  TChannel* ch = MmlReadyChannel(channel);
  if (!ch) return 0;
  if (!result || result->size != sizeof(MMLSENDRESULT)) {
    ch->lastError = MMLERR_INVALID_SENDRESULT;
    return 0;
  }
  MmlTrace("[%d] ===> MML_ISimple_SendCommand(); chnl=0x%x,Port state=%s, Timeout=%i", ch->Number(),
           (unsigned)(UINT_PTR)channel, PortStateName(ch->PortState()), (int)timeout);
  TThreadParm_SendCmd* request = new (std::nothrow) TThreadParm_SendCmd(command, SENDER_SIMPLE, 0);
  if (!request) {
    ch->lastError = MMLERR_NOMEMORY;
    return 0;
  }
  int sent = ch->PostRequest(request);
  if (sent) result->commandNumber = request->commandNumber;
  request->Release();
  if (!sent) return 0;
  DWORD number = result->commandNumber;
  ch->WaitForAnswer(timeout, WAIT_RESULT, ResultComplete, &number);
  return FetchResult(ch, result);
}

MMLAPI int WINAPI MML_ISimple_GetResult(HCHANNEL channel, DWORD timeout, MMLSENDRESULT* result) {
  TChannel* ch = MmlReadyChannel(channel);
  if (!ch) return 0;
  if (!result || result->size != sizeof(MMLSENDRESULT) || !result->commandNumber) {
    ch->lastError = MMLERR_INVALID_SENDRESULT;
    return 0;
  }
  MmlTrace("[%d] ===> MML_ISimple_GetResult(); chnl=0x%x, Port state=%s", ch->Number(), (unsigned)(UINT_PTR)channel,
           PortStateName(ch->PortState()));
  DWORD number = result->commandNumber;
  ch->WaitForAnswer(timeout, WAIT_RESULT, ResultComplete, &number);
  return FetchResult(ch, result);
}

MMLAPI int WINAPI MML_ISimple_FreeResult(HCHANNEL channel, MMLSENDRESULT* result) {
  TChannel* ch = TChannel::FromHandle(channel);
  if (!ch) return 0;
  if (!result || result->size != sizeof(MMLSENDRESULT)) {
    ch->lastError = MMLERR_INVALID_SENDRESULT;
    return 0;
  }
  if (!result->buffer) {
    ch->lastError = MMLERR_INVALID_RESULT_BUFFER;
    return 0;
  }
  TChannelLock lock(ch);
  if (!lock.Held()) {
    ch->lastError = MMLERR_THREAD_SYNC;
    return 0;
  }
  // Only a reply the client fetched and has not freed yet.
  if (!MmlFreeClientBuffer(ch, result->buffer)) {
    ch->lastError = MMLERR_INVALID_BUFFER;
    return 0;
  }
  memset(result, 0, sizeof *result);
  result->size = sizeof *result;
  ch->lastError = 0;
  return 1;
}

MMLAPI int WINAPI MML_ISimple_TransmitFile(HCHANNEL channel, const char* fileName, int firstLine) {
  TChannel* ch = MmlReadyChannel(channel);
  if (!ch) return 0;
  MmlTrace("%x ===> MML_ISimple_TransmitFile(); Port state=%s", (unsigned)(UINT_PTR)channel,
           PortStateName(ch->PortState()));
  return MmlPostRequest(ch, new (std::nothrow) TThreadParm_Transmit(fileName, firstLine));
}

// -------------------------------------------------- transparent exports

MMLAPI int WINAPI MML_ITransparent_Open(HCHANNEL channel, const char* parameter) { return CAOpen(channel, parameter); }

MMLAPI int WINAPI MML_ITransparent_Close(HCHANNEL channel, int value) { return CAClose(channel, value); }

MMLAPI int WINAPI MML_ITransparent_Info(HCHANNEL channel, CommInfoRecord* info) { return CAInfo(channel, info); }

MMLAPI int WINAPI MML_ITransparent_Mode(HCHANNEL channel, int mode, int value) {
  return CAMode(channel, mode, value);
}

MMLAPI int WINAPI MML_ITransparent_Error(HCHANNEL channel, int* severity, char* buffer, int size) {
  return CAError(channel, severity, buffer, size);
}

MMLAPI int WINAPI MML_ITransparent_State(HCHANNEL channel) { return CAState(channel); }

MMLAPI int WINAPI MML_ITransparent_Write(HCHANNEL channel, const void* data, int length) {
  return CAWrite(channel, data, length);
}

MMLAPI int WINAPI MML_ITransparent_Read(HCHANNEL channel, void* buffer, int size) {
  return CARead(channel, buffer, size);
}

MMLAPI int WINAPI MML_ITransparent_SetupConnection(HCHANNEL channel, int value) {
  return CASetupConnection(channel, value);
}

MMLAPI int WINAPI MML_ITransparent_HangupConnection(HCHANNEL channel) { return CAHangupConnection(channel); }

MMLAPI int WINAPI MML_ITransparent_ConfigInfo(HCHANNEL channel, char* buffer, int size) {
  return CAConfigInfo(channel, buffer, size);
}
