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

// Saves a file without putting the old one at risk: the data goes to a new
// file beside the target, which replaces the target only once it is whole
// and flushed. A failed or abandoned save removes the new file and leaves
// the target byte for byte as it was. Every writer of a stored file uses it.
class PXAPI TSaveFile {
 public:
  TSaveFile();
  ~TSaveFile();  // an uncommitted save is discarded

  // Creates the new file in the target's folder; attributes as for
  // CreateFile. 1 on success.
  int Begin(const char* target, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
  // 1 when all n bytes were written; after a failure every later call fails.
  int Write(const void* data, unsigned n);
  // Flushes, closes and puts the new file in the target's place; 1 on
  // success. On failure the target is untouched and the new file is gone.
  // mustExist: only over a target that is still there; a file deleted
  // since it was read is not brought back (ERROR_FILE_NOT_FOUND).
  int Commit(int mustExist = 0);
  void Discard();

  HANDLE Handle() const { return hFile; }
  // System error code of the step that failed.
  DWORD LastError() const { return error; }

 private:
  TSaveFile(const TSaveFile&) = delete;
  TSaveFile& operator=(const TSaveFile&) = delete;
  int Fail(DWORD code);
  bool StepAside();

  HANDLE hFile;
  DWORD error;
  char target[MAX_PATH];
  char temporary[MAX_PATH];
};

// Opens an existing file for reading, shared so that a concurrent save can
// replace it; a short sharing conflict with another process is waited out.
// whileWritten also opens a file another handle is writing (a log shown
// while its channel still writes it).
PXAPI HANDLE PxOpenForRead(const char* name, int whileWritten = 0);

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
