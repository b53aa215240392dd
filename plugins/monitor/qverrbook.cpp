// The monitor's trace ring.
#include "qverrbook.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace {

// 0 unknown, 1 off, 2 on.
int State = 0;

// Only the presence of this key matters; no value in it is read.
const char kKey[] = "SOFTWARE\\Norvalis\\Tellarc\\7.2\\Errbook";
const char kEndMarker[] = "\n\n**END**\n\n";
// The length of kEndMarker without its terminator: 2 + 7 + 2. Change both together, or the step
// back to the marker misses its start.
const int kMarker = 11;
// The next record starts this far before the end of the file: it overwrites
// the end marker and keeps every earlier message whole.
const int kBackStep = kMarker;

// Owns the handle, so each early return in Write closes the file.
struct TFile {
  HANDLE handle;
  explicit TFile(HANDLE h) : handle(h) {}
  ~TFile() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  int Put(const void* data, int count) {
    DWORD wrote = 0;
    // A short write counts as a failure too.
    return WriteFile(handle, data, (DWORD)count, &wrote, nullptr) && (int)wrote == count;
  }
  int Seek(LONG to) { return SetFilePointer(handle, to, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER; }
  LONG Here() { return (LONG)SetFilePointer(handle, 0, nullptr, FILE_CURRENT); }
};

int PutHeader(TFile& file, long position) {
  char header[16];
  // Ten digits, a space and two newlines make 13 bytes: 1234 becomes "0000001234 ". The fixed
  // width lets the header be rewritten without touching the first record.
  snprintf(header, sizeof header, "%010ld \n\n", position);
  return file.Put(header, 13);
}

}  // namespace

int QvErrbook::Enabled() {
  if (!State) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      RegCloseKey(key);
      State = 2;
    } else {
      State = 1;
    }
  }
  return State == 2;
}

void QvErrbook::ForgetDecision() { State = 0; }

QvErrbook::QvErrbook(const char* sourceFile, int at) : line(at) {
  // The file's own name is enough to find it.
  const char* name = sourceFile ? sourceFile : "";
  // Both separators count and the last one wins: "a/b\c.cpp" leaves "c.cpp".
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  source.Assign(name);
  Enabled();
}

QvErrbook::~QvErrbook() = default;

void QvErrbook::Message(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  text[sizeof text - 1] = 0;
  Write(text, (int)strlen(text));
}

void QvErrbook::HexLine(char* out, const unsigned char* data, int count, int high) {
  static const char digits[] = "0123456789ABCDEF";
  // Gives one digit per byte: 0x4A puts '4' in the high row and 'A' in the low row. The out buffer
  // needs count + 1 characters.
  for (int i = 0; i < count; ++i) out[i] = digits[high ? data[i] >> 4 : data[i] & 15];
  out[count] = 0;
}

void QvErrbook::Dump(const char* text, const void* data, int length) {
  char head[1024];
  snprintf(head, sizeof head, "%s; length=%d", text ? text : "", length);
  Write(head, (int)strlen(head));
  const unsigned char* bytes = (const unsigned char*)data;
  // Each round writes three records of equal width: text, high digits, low digits, so a byte keeps
  // its column in all three. A dump of 100 bytes makes the head and two rounds of 80 and 20 bytes,
  // seven records in all. Null data writes the head alone.
  for (int at = 0; bytes && at < length; at += 80) {
    int count = length - at < 80 ? length - at : 80;
    char chunk[81];
    for (int i = 0; i < count; ++i) {
      unsigned char c = bytes[at + i];
      chunk[i] = c >= 0x20 && c < 0x7F ? (char)c : '.';
    }
    chunk[count] = 0;
    Write(chunk, count);
    HexLine(chunk, bytes + at, count, 1);
    Write(chunk, count);
    HexLine(chunk, bytes + at, count, 0);
    Write(chunk, count);
  }
}

int QvErrbook::Write(const char* text, int length) {
  if (!Enabled()) return 0;
  TFile file(CreateFileA("monitor.trc", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.handle == INVALID_HANDLE_VALUE) return -1;
  char stored[12] = {};
  DWORD got = 0;
  long position = 0;
  // A new file, a short header or a non-digit leaves the position at 0, which starts the ring
  // afresh below.
  if (ReadFile(file.handle, stored, 11, &got, nullptr) && got == 11) {
    for (int i = 0; i < 10; ++i) {
      if (stored[i] < '0' || stored[i] > '9') {
        position = 0;
        break;
      }
      position = position * 10 + (stored[i] - '0');
    }
  }
  if (!file.Seek(position) || position == 0) {
    // Writing the header leaves the file position at 13, where the first record then goes.
    if (!file.Seek(0) || !PutHeader(file, 0)) return -1;
  }
  SYSTEMTIME now;
  GetLocalTime(&now);
  char head[512];
  int headLength = snprintf(head, sizeof head, "\n%02d.%02d.%02d %02d:%02d:%02d file://%s line:%d", now.wYear % 100,
                            now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, source.Text(), line);
  // On a cut, snprintf reports the length it wanted, not what it stored, so the real length is
  // measured.
  if (headLength < 0 || headLength >= (int)sizeof head) headLength = (int)strlen(head);
  if (!file.Put(head, headLength)) return -1;
  // A bad length still makes a record, with the error in place of the message.
  if (length < 0 || length > kLargest || (!text && length)) {
    char error[256];
    int errorLength = snprintf(error, sizeof error, "error in length %d in %s %d", length, "qverrbook.cpp", __LINE__);
    if (!file.Put(error, errorLength)) return -1;
  } else if (length && !file.Put(text, length)) {
    return -1;
  }
  if (!file.Put(kEndMarker, kMarker)) return -1;
  // With the marker ending at 200, the next record starts at 189, on the marker's first byte.
  long next = file.Here() - kBackStep;
  if (next < 0) next = 0;
  // Past kLargest the ring wraps: the stored 0 sends the next record to the front, over the oldest
  // ones.
  if (next > kLargest) {
    if (!file.Put("\n\n\n\n\n\n\n\n\n\n", 10)) return -1;
    next = 0;
  }
  // The header is written last. If an earlier write fails, it still names the old position and the
  // next record starts there again.
  if (!file.Seek(0) || !PutHeader(file, next)) return -1;
  return 0;
}
