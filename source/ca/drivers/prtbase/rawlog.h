// The raw traffic log of a channel: "RawLog<caller value>.log" in
// "Tellarc\LogFiles" under the user's documents folder, else directly in
// the documents folder. What goes in is the driver's.
#pragma once

#include <windows.h>

#include <string>

class TRawLog {
 public:
  TRawLog() : file(0) {}
  ~TRawLog() { Close(); }

  // Creates the file anew (truncating an old one); 1 when open.
  int Open(DWORD callerValue);
  // 1 when no log was open or it was closed.
  int Close();
  bool IsOpen() const { return file != 0; }
  // One marker byte, then the bytes; nothing when not logging.
  void Write(BYTE marker, const void* data, int length);
  // The bytes as they are, with no marker.
  void Append(const void* data, int length);
  // As Write, but every byte other than CR and LF shows as '*': a hidden
  // response must not reach the log as typed.
  void WriteMasked(BYTE marker, const void* data, int length);

  // The file's path; empty when the documents folder is unknown.
  static std::string PathFor(DWORD callerValue);

 private:
  TRawLog(const TRawLog&) = delete;
  TRawLog& operator=(const TRawLog&) = delete;
  HANDLE file;
};
