// TPxTrace: the process-wide trace log.
#include "pxtrace.h"

#include "pxfile.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <stdarg.h>
#include <string.h>

#include <new>

namespace {

const char kTraceKey[] = "Software\\Norvalis\\Tellarc\\CurrentVersion\\Trace";
const char kConsoleTitle[] = "Tellarc debugging window";

const int kMaxMessage = 1024;
const int kDumpLineWidth = 68;  // 16 x "xx ", extra blank, two blanks, 16 chars, line feed
// Everything past the first 1024 characters of an entry is cut anyway, so
// the dump never needs more lines than fill that.
const int kMaxDumpLines = kMaxMessage / kDumpLineWidth + 2;

// Never deleted: the trace may still be used while the process winds down.
struct TTraceSection {
  CRITICAL_SECTION cs;
  TTraceSection() { InitializeCriticalSection(&cs); }
};

CRITICAL_SECTION& TraceSection() {
  static TTraceSection* section = new TTraceSection;
  return section->cs;
}

class TTraceGuard {
 public:
  TTraceGuard() { EnterCriticalSection(&TraceSection()); }
  ~TTraceGuard() { LeaveCriticalSection(&TraceSection()); }
  TTraceGuard(const TTraceGuard&) = delete;
  TTraceGuard& operator=(const TTraceGuard&) = delete;
};

// Shared by all threads, used only under the trace section.
char s_message[kMaxMessage + 1];
char s_line[64 + kMaxMessage + 1];
char s_dump[kMaxDumpLines * kDumpLineWidth + 1];

const char* TagOf(unsigned flags) {
  if (flags & PXTRACE_NC) return "NC: ";
  if (flags & PXTRACE_ME) return "ME: ";
  if (flags & PXTRACE_CA) return "CA: ";
  if (flags & PXTRACE_LE) return "LE: ";
  if (flags & PXTRACE_BL) return "BL: ";
  if (flags & PXTRACE_QV) return "QV: ";
  return "";
}

// One line per 16 bytes: hex, an extra blank after the 8th, then the
// printable characters; a short last line is padded to the same columns.
void HexDump(char* out, const unsigned char* data, int size) {
  static const char digits[] = "0123456789abcdef";
  *out = 0;
  if (!data || size <= 0) return;
  if (size > kMaxDumpLines * 16) size = kMaxDumpLines * 16;
  for (int start = 0; start < size; start += 16) {
    int count = size - start < 16 ? size - start : 16;
    for (int i = 0; i < 16; ++i) {
      if (i < count) {
        *out++ = digits[data[start + i] >> 4];
        *out++ = digits[data[start + i] & 15];
        *out++ = ' ';
      } else {
        *out++ = ' ';
        *out++ = ' ';
        *out++ = ' ';
      }
      if (i == 7 && count > 8) *out++ = ' ';
    }
    *out++ = ' ';
    *out++ = ' ';
    for (int i = 0; i < 16; ++i) {
      unsigned char c = i < count ? data[start + i] : ' ';
      *out++ = (c >= 32 && c <= 126) ? (char)c : '.';
    }
    *out++ = '\n';
  }
  *out = 0;
}

}  // namespace

int TPxTrace::m_hConHandle = -1;
FILE* TPxTrace::m_stdcon = 0;

TPxTrace& TPxTrace::instance() {
  TTraceGuard guard;
  static TPxTrace trace;
  return trace;
}

TPxTrace::TPxTrace() : level(0), file(0) {
  TTraceGuard guard;
  traceFile[0] = 0;
  SetTraceFile();
  SetTraceMode();
  if (!level) return;

  OpenConsole();
  // Others may neither read nor write it: a second process of the same
  // user finds it taken and runs without a trace file.
  TTextFile* f = new (std::nothrow) TTextFile(0, 0);
  if (f && f->Create(traceFile, _SH_DENYRW) == PXF_OK)
    file = f;
  else
    delete f;
}

TPxTrace::~TPxTrace() {
  TTraceGuard guard;
  delete file;
  file = 0;
  if (!m_stdcon) return;

  // The wait lets the developer read the window before it goes; a console
  // whose window nobody sees would keep the process from ending.
  HWND window = GetConsoleWindow();
  HANDLE in = INVALID_HANDLE_VALUE;
  if (window && IsWindowVisible(window)) {
    fputs("Press any key ...", m_stdcon);
    in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  }
  if (in != INVALID_HANDLE_VALUE) {
    INPUT_RECORD record;
    DWORD read = 0;
    while (ReadConsoleInputA(in, &record, 1, &read)) {
      if (read && record.EventType == KEY_EVENT) break;
    }
    CloseHandle(in);
  }
  fclose(m_stdcon);
  m_stdcon = 0;
  m_hConHandle = -1;
}

void TPxTrace::SetTraceFile() {
  char path[MAX_PATH];
  bool found = SUCCEEDED(SHGetFolderPathA(NULL, CSIDL_PERSONAL, NULL, 0, path)) &&
               PathAppendA(path, "Tellarc") && PathAppendA(path, "LogFiles");
  if (found) {
    DWORD attributes = GetFileAttributesA(path);
    found = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  if (!found) {
    DWORD len = GetModuleFileNameA(NULL, path, sizeof path);
    if (len == 0 || len >= sizeof path) path[0] = 0;
    PathRemoveFileSpecA(path);
  }
  if (!PathAppendA(path, "qvtrace.log")) path[0] = 0;
  lstrcpynA(traceFile, path, sizeof traceFile);
}

void TPxTrace::SetTraceMode() {
  level = 0;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kTraceKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return;
  char value[2048 + 1];
  DWORD type = 0;
  DWORD size = sizeof value - 1;
  LONG rc = RegQueryValueExA(key, NULL, NULL, &type, (BYTE*)value, &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return;
  value[size < sizeof value ? size : sizeof value - 1] = 0;

  if (lstrcmpiA(value, "Detailed") == 0)
    level = PXTRACE_DETAILED;
  else if (lstrcmpiA(value, "Warnings") == 0)
    level = PXTRACE_WARNINGS;
  else if (lstrcmpiA(value, "Errors") == 0)
    level = PXTRACE_ERRORS;
}

// A process that already has a console (every console program) gets no
// debugging window and no stream, so it never waits for a key at exit.
void TPxTrace::OpenConsole() {
  if (!AllocConsole()) return;
  SetConsoleTitleA(kConsoleTitle);
  HANDLE out = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  if (out == INVALID_HANDLE_VALUE) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out, &info)) {
    COORD size = {info.dwSize.X, 1000};
    SetConsoleScreenBufferSize(out, size);
  }
  int fd = _open_osfhandle((intptr_t)out, _O_TEXT);
  if (fd == -1) {
    CloseHandle(out);
    return;
  }
  FILE* stream = _fdopen(fd, "w");
  if (!stream) {
    _close(fd);
    return;
  }
  setvbuf(stream, NULL, _IONBF, 0);
  m_hConHandle = fd;
  m_stdcon = stream;
}

void TPxTrace::WriteLine(unsigned flags, const char* message) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  int len = snprintf(s_line, sizeof s_line, "%02d:%02d:%02d %03d (%d) %s", now.wHour,
                     now.wMinute, now.wSecond, now.wMilliseconds, (int)GetCurrentThreadId(),
                     TagOf(flags));
  if (len < 0) len = 0;
  lstrcpynA(s_line + len, message, sizeof s_line - len);
  file->WriteLn(s_line);
  if (m_stdcon) fprintf(m_stdcon, "%s\n", s_line);
}

void TPxTrace::Log(unsigned flags, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogV(flags, format, args);
  va_end(args);
}

void TPxTrace::LogV(unsigned flags, const char* format, va_list args) {
  if ((flags & PXTRACE_LEVELMASK) > level || !file || !format) return;
  TTraceGuard guard;
  vsnprintf(s_message, sizeof s_message, format, args);
  s_message[kMaxMessage] = 0;
  WriteLine(flags, s_message);
}

void TPxTrace::LogHex(unsigned flags, void* data, int size) {
  if ((flags & PXTRACE_LEVELMASK) > level || !file) return;
  TTraceGuard guard;
  HexDump(s_dump, (const unsigned char*)data, size);
  Log(flags, "HEXDUMP: data size=%i\n%s", size, s_dump);
}

void TPxTrace::LogHex2(unsigned flags, const char* text, void* data, int size) {
  if ((flags & PXTRACE_LEVELMASK) > level || !file) return;
  TTraceGuard guard;
  HexDump(s_dump, (const unsigned char*)data, size);
  Log(flags, "HEXDUMP: data size=%i, %s\n%s", size, text ? text : "", s_dump);
}

void TPxTrace::ShowConsoleAbove(HWND window) {
  if (!m_stdcon || !window) return;
  HWND console = GetConsoleWindow();
  if (!console || !IsWindowVisible(console)) return;
  // To the work area's lower right, so that the window's menu and bars stay
  // in sight; placed above it, not made topmost: a click on the window puts
  // it in front again.
  RECT area, rect;
  UINT flags = SWP_NOSIZE | SWP_NOACTIVATE;
  int x = 0, y = 0;
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0) && GetWindowRect(console, &rect)) {
    x = area.right - (rect.right - rect.left);
    y = area.bottom - (rect.bottom - rect.top);
    if (x < area.left) x = area.left;
    if (y < area.top) y = area.top;
  } else {
    flags |= SWP_NOMOVE;
  }
  SetWindowPos(console, HWND_TOP, x, y, 0, 0, flags);
}

void TPxTrace::ShowConsoleBeside(HWND window) {
  if (!m_stdcon || !window) return;
  HWND console = GetConsoleWindow();
  RECT area, box, rect;
  if (!console || !IsWindowVisible(console) || !GetWindowRect(window, &box) || !GetWindowRect(console, &rect) ||
      !SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
    return;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  // Below the window, else right of it, else at the work area's lower
  // right; always behind the window, so that it never covers it.
  int x = box.left, y = box.bottom;
  if (y + height > area.bottom) {
    x = box.right;
    y = box.top;
    if (x + width > area.right) {
      x = area.right - width;
      y = area.bottom - height;
    }
  }
  if (x + width > area.right) x = area.right - width;
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  SetWindowPos(console, window, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

void TPxTrace::CloseConsole() {
  TTraceGuard guard;
  if (!m_stdcon) return;
  fclose(m_stdcon);
  m_stdcon = 0;
  m_hConHandle = -1;
  FreeConsole();
}

void TPxTrace::Flush() {
  TTraceGuard guard;
  if (file) file->Flush();
}
