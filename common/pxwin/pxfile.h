// Small file classes of the library: a binary file on a system handle, a
// text or binary stream with line reading, and a buffered record reader.
#pragma once

#include "pxdefs.h"

#include <stdio.h>

// Error codes shared by the file classes and the desktop file.
enum {
  PXF_OK = 0,
  PXF_NOMEMORY = 12,
  PXF_ALREADYOPEN = 45,  // also: nothing to write
  PXF_CANTOPEN = 46,
  PXF_BADHEADER = 49,
  PXF_READERROR = 50,
  PXF_WRITEERROR = 51,
  PXF_CANTCREATE = 52
};

// Binary file on a system file handle.
class PXAPI TFile {
 public:
  TFile();
  ~TFile();

  // Mode bit 0 lets other processes write meanwhile; without it the file is
  // not shared at all.
  int Open(const char* name, int mode = 0);
  // Flags bit 0 read-only, bit 1 hidden, bit 2 system (archive always).
  int Create(const char* name, int flags = 0);
  BOOL Close();

  unsigned Read(void* data, unsigned n);
  unsigned Write(void* data, unsigned n);

  unsigned long Length();
  unsigned long Position();
  unsigned long Seek(long offset, int origin = FILE_BEGIN);

  HANDLE operator()() const { return hFile; }
  int LastError() const { return lastError; }
  bool IsOpen() const { return hFile != INVALID_HANDLE_VALUE; }

 private:
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  HANDLE hFile;
  int lastError;
  int readOnly;  // decides whether a failed close is a read or a write error
};

// Buffered text (or binary) stream of the C runtime.
class PXAPI TTextFile {
 public:
  TTextFile(int trim = 1, int binary = 0);
  virtual ~TTextFile();

  // share: a sharing mode of the runtime (_SH_DENYNO, _SH_DENYRW, ...).
  int Open(const char* name, int share);
  int Append(const char* name, int share);
  int Create(const char* name, int share);
  int Close();

  int Opened() const { return stream != 0; }
  const char* FileName() const { return fileName ? fileName : ""; }
  int OverFlow() const { return overFlow; }

  unsigned Read(void* data, unsigned n);
  int ReadLn(char* buffer, unsigned size);
  int WriteLn(const char* text);
  int Write(const char* text);
  int WriteFrm(const char* format, ...);

  int Eof();
  int Flush();
  long Length();
  long Position();
  int Seek(long offset, int origin);

 private:
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;

  int OpenStream(const char* name, const char* mode, int share);

  FILE* stream;
  int binary;
  int trim;
  char* fileName;
  int overFlow;
};

// Read-only file that serves fixed-size records from its own buffer.
class PXAPI TBufFile : public TFile {
 public:
  explicit TBufFile(unsigned bufferSize);
  ~TBufFile();

  int Open(const char* name, int mode = 0);
  // Exactly n bytes, or 0 when the file has fewer left; n must not exceed
  // the buffer size.
  unsigned Read(void* destination, unsigned n);
  // Offset of the next byte to be delivered.
  unsigned long Position() const { return consumedBefore + readPos; }

 private:
  unsigned bufSize;
  unsigned inBuffer;
  unsigned readPos;
  char* buffer;
  unsigned long consumedBefore;
};

static_assert(sizeof(TFile) == 12, "TFile: handle, last error, read flag");
static_assert(sizeof(TTextFile) == 24, "TTextFile: vtable and five fields");
static_assert(sizeof(TBufFile) == 32, "TBufFile: TFile and five fields");
