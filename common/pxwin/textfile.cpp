// TTextFile: a runtime stream with line reading and writing.
#include "pxfile.h"

#include <errno.h>
#include <stdarg.h>
#include <string.h>

#include <new>

// Wraps one C runtime stream, opened for reading, appending or creating through the shared
// OpenStream, and used by the other methods until Close. A second open is refused while a stream
// is held. The binary flag picks the open mode and the line end written; trim affects only ReadLn,
// which reports through overFlow that a line continues in the next call.
TTextFile::TTextFile(int trim, int binary)
    : stream(0), binary(binary), trim(trim), fileName(0), overFlow(0) {}

TTextFile::~TTextFile() {
  if (stream) fclose(stream);
  delete[] fileName;
}

int TTextFile::OpenStream(const char* name, const char* mode, int share) {
  if (stream) return PXF_ALREADYOPEN;
  // A null name is stored as "" and fails below with -1, leaving errno at 0.
  size_t len = name ? strlen(name) : 0;
  char* copy = new (std::nothrow) char[len + 1];
  if (!copy) return PXF_NOMEMORY;
  if (len) memcpy(copy, name, len);
  copy[len] = 0;
  delete[] fileName;
  fileName = copy;
  overFlow = 0;

  char fullMode[4] = {mode[0], binary ? 'b' : 't', 0, 0};
  // Cleared so that Create cannot report an error left over from an earlier call.
  errno = 0;
  stream = name ? _fsopen(name, fullMode, share) : 0;
  if (stream) return PXF_OK;
  return -1;
}

int TTextFile::Open(const char* name, int share) {
  int rc = OpenStream(name, "r", share);
  return rc == -1 ? PXF_CANTOPEN : rc;
}

int TTextFile::Append(const char* name, int share) {
  int rc = OpenStream(name, "a", share);
  return rc == -1 ? PXF_CANTOPEN : rc;
}

int TTextFile::Create(const char* name, int share) {
  int rc = OpenStream(name, "w", share);
  if (rc != -1) return rc;
  // The runtime's own reason; a failure must never read as success.
  return errno ? errno : PXF_CANTCREATE;
}

// Returns 1 on success, and 0 on failure or when nothing is open. The pointer is dropped either
// way, since a stream may not be used after fclose.
int TTextFile::Close() {
  if (!stream) return 0;
  int rc = fclose(stream);
  stream = 0;
  return rc == 0;
}

unsigned TTextFile::Read(void* data, unsigned n) {
  if (!stream) return PXF_ALREADYOPEN;
  return (unsigned)fread(data, 1, n, stream);
}

// Returns the length, 0 for an empty line and -1 at the end. With size 4, "abcdef" and a line feed
// arrive as "abc" and "def" with overFlow set, then as "" with it clear.
int TTextFile::ReadLn(char* buffer, unsigned size) {
  overFlow = 0;
  // A buffer without room for one character could never make progress.
  if (!stream || !buffer || size < 2) return -1;
  if (!fgets(buffer, (int)size, stream)) return -1;

  size_t len = strlen(buffer);
  bool lineEnded = false;
  while (len && (buffer[len - 1] == '\n' || buffer[len - 1] == '\r')) {
    buffer[--len] = 0;
    lineEnded = true;
  }
  overFlow = !lineEnded && !feof(stream);
  // Blanks at the end of a piece of a longer line are inside that line.
  if (trim && !overFlow) {
    while (len && (buffer[len - 1] == ' ' || buffer[len - 1] == '\t')) buffer[--len] = 0;
  }
  return (int)len;
}

int TTextFile::WriteLn(const char* text) {
  if (!stream) return -1;
  if (!text) text = "";
  // Text mode turns the line feed into CR LF on the way out.
  const char* lineEnd = binary ? "\r\n" : "\n";
  if (fputs(text, stream) < 0 || fputs(lineEnd, stream) < 0) return -1;
  // Counts the line end before translation: "ab" gives 3 in text mode and 4 in binary.
  return (int)(strlen(text) + strlen(lineEnd));
}

int TTextFile::Write(const char* text) {
  if (!stream || !text) return -1;
  if (fputs(text, stream) < 0) return -1;
  return (int)strlen(text);
}

int TTextFile::WriteFrm(const char* format, ...) {
  if (!stream || !format) return -1;
  va_list args;
  va_start(args, format);
  int rc = vfprintf(stream, format, args);
  va_end(args);
  return rc < 0 ? -1 : rc;
}

int TTextFile::Eof() { return stream ? feof(stream) != 0 : 0; }

int TTextFile::Flush() { return stream ? fflush(stream) == 0 : 0; }

// Measures by seeking to the end, then restores the position so that reading goes on where it was.
long TTextFile::Length() {
  if (!stream) return -1;
  long pos = ftell(stream);
  if (pos < 0 || fseek(stream, 0, SEEK_END) != 0) return -1;
  long len = ftell(stream);
  fseek(stream, pos, SEEK_SET);
  return len;
}

long TTextFile::Position() { return stream ? ftell(stream) : -1; }

int TTextFile::Seek(long offset, int origin) {
  if (!stream) return -1;
  return fseek(stream, offset, origin);
}
