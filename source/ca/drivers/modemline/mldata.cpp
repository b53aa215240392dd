// The modem channel's data path on the call's comm handle: the chunk reader
// (at most 256 bytes from the handle at a time, handed out in the caller's
// chunk size), NUL removal, writes that are not waited for, the line break
// and the raw traffic log.
#include <string.h>

#include "mlchannel.h"

namespace modemline {

namespace {
// A write waits this long for the one before it to leave the block.
const DWORD kWriteBlockWait = 10000;
}  // namespace

int TChannel::ReadChunk(void* buffer, int length) {
  if (!hComm || length <= 0) return 0;
  int want = length < (int)sizeof readBuffer ? length : (int)sizeof readBuffer;
  if (gWin9x) {
    DWORD got = 0;
    if (!ReadFile(hComm, readBuffer, (DWORD)want, &got, 0)) {
      DWORD code = GetLastError();
      if (code) {
        Fail(code);
        SetLastError(0);
        return 0;
      }
    }
    readOffset = 0;
    heldOver = (int)got;
  } else if (heldOver <= 0) {
    if (!readPending) {
      HANDLE event = readBlock.hEvent;
      memset(&readBlock, 0, sizeof readBlock);
      readBlock.hEvent = event ? event : CreateEventA(0, TRUE, FALSE, 0);
      readOffset = 0;
      heldOver = 0;
      DWORD got = 0;
      if (!ReadFile(hComm, readBuffer, (DWORD)want, &got, &readBlock)) {
        DWORD code = GetLastError();
        if (code == ERROR_IO_PENDING) {
          readPending = 1;
          LastError = 0;
          return 0;
        }
        Fail(code);
        return 0;
      }
    }
    DWORD got = 0;
    if (!GetOverlappedResult(hComm, &readBlock, &got, FALSE)) {
      Fail(GetLastError());
      return 0;
    }
    if (readBlock.Internal != STATUS_PENDING) readPending = 0;
    readOffset = 0;
    heldOver = (int)got;
  }
  int n = heldOver < length ? heldOver : length;
  if (n <= 0) {
    LastError = 0;
    return 0;
  }
  memcpy(buffer, readBuffer + readOffset, n);
  readOffset += n;
  heldOver -= n;
  LastError = 0;
  if (rawLog.IsOpen()) rawLog.Append(buffer, n);
  return n;
}

int TChannel::Read(void* buffer, int length) {
  if (State == PRT_CLOSED || !hComm || !buffer) return 0;
  int n = ReadChunk(buffer, length);
  if (raw || n <= 0) return n;
  char* bytes = (char*)buffer;
  int kept = 0;
  for (int i = 0; i < n; ++i)
    if (bytes[i]) bytes[kept++] = bytes[i];
  return kept;
}

int TChannel::Write(const void* data, int length) {
  if (State == PRT_CLOSED || !hComm) return 0;
  if (length <= 0) return 1;
  if (gWin9x) {
    DWORD status = 0;
    if (GetCommModemStatus(hComm, &status) && !(status & MS_CTS_ON)) {
      StopTimers();
      LastError = ML_ERR_DISCONNECTED;
      EndAttempt(PRT_OPEN, CPH_IDLE);
      return 0;
    }
    DWORD written = 0;
    if (!WriteFile(hComm, data, (DWORD)length, &written, 0)) {
      Trace("write operation failed\n");
      Fail(GetLastError());
      SetLastError(0);
      return 0;
    }
    LastError = 0;
    return 1;
  }
  // The block and the data must outlive the write, which is not waited
  // for: the one before is let finish first, then the copy is taken.
  if (writeBlock.hEvent && !writeCopy.empty()) {
    if (WaitForSingleObject(writeBlock.hEvent, kWriteBlockWait) != WAIT_OBJECT_0) {
      Trace("write operation failed\n");
      Fail(ERROR_IO_PENDING);
      return 0;
    }
  }
  writeCopy.assign((const char*)data, length);
  HANDLE event = writeBlock.hEvent ? writeBlock.hEvent : CreateEventA(0, TRUE, FALSE, 0);
  memset(&writeBlock, 0, sizeof writeBlock);
  writeBlock.hEvent = event;
  ResetEvent(event);
  DWORD written = 0;
  if (!WriteFile(hComm, writeCopy.data(), (DWORD)writeCopy.size(), &written, &writeBlock) &&
      GetLastError() != ERROR_IO_PENDING) {
    Trace("write operation failed\n");
    Fail(GetLastError());
    SetLastError(0);
    writeCopy.clear();
    return 0;
  }
  LastError = 0;
  return 1;
}

int TChannel::Mode(int mode, int value) {
  switch (mode) {
    case 1:
      if (value == 0) return raw = 0;
      if (value == 1) return raw = 1;
      return raw;
    case 2:
      if (State == PRT_CLOSED) return 0;
      if (value == 1 && !breakOn) {
        if (hComm && SetCommBreak(hComm)) breakOn = 1;
      } else if (value == 0 && breakOn) {
        if (hComm && ClearCommBreak(hComm)) breakOn = 0;
      }
      return breakOn;
    case 4:
      if (value == 0) return rawLog.Close();
      if (value == 1) return rawLog.IsOpen() ? 1 : rawLog.Open(CallerValue);
      if (value == 2) return rawLog.IsOpen() ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace modemline
