// sshkit: memory and text helpers, algorithm name lists and the debug
// handlers.
#include "kitint.h"
#include "sshkit.h"

#include <libssh2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

// Supplies the toolkit's allocation, formatting, algorithm name lists and message reporting. A
// list is split into lower-case names, filtered and joined into a new string, which the caller
// frees with ssh_xfree. Messages are formatted here and passed to the registered handlers, which
// share one context pointer. Running out of memory takes the same fatal path, and that ends the
// process, so callers of the allocators need not check for null.
SshFatalHandler fatalHandler;
SshTextHandler warningHandler, debugHandler, informationHandler;
void* handlerContext;
int debugLevel;
char programName[MAX_PATH] = "sshkit";

std::string Format(const char* format, va_list args) {
  va_list copy;
  // The first vsnprintf, which only measures, uses up its argument list, so it works on a copy and
  // the original serves the second.
  va_copy(copy, args);
  int length = vsnprintf(0, 0, format, copy);
  va_end(copy);
  if (length < 0) return std::string();
  std::string text(length, '\0');
  vsnprintf(&text[0], length + 1, format, args);
  return text;
}

// Empty items vanish and blanks are dropped wherever they stand: "AES128-CTR, ,aes256-ctr" gives
// aes128-ctr and aes256-ctr. Null gives no names.
std::vector<std::string> Split(const char* list) {
  std::vector<std::string> names;
  std::string name;
  for (const char* p = list ? list : "";; ++p) {
    if (*p == ',' || *p == 0) {
      if (!name.empty()) names.push_back(name);
      name.clear();
      if (*p == 0) break;
    } else if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
      name += (char)((*p >= 'A' && *p <= 'Z') ? *p + 32 : *p);
    }
  }
  return names;
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& n : names)
    if (n == name) return true;
  return false;
}

// No names give an empty string, not null.
char* Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) {
    if (!text.empty()) text += ',';
    text += n;
  }
  return ssh_xstrdup(text.c_str());
}

// The names libssh2 offers for one method, asked of a session that never
// connects.
char* Supported(int method) {
  if (!KitLibraryReady()) return ssh_xstrdup("");
  LIBSSH2_SESSION* session = libssh2_session_init();
  if (!session) return ssh_xstrdup("");
  const char** algs = 0;
  int count = libssh2_session_supported_algs(session, method, &algs);
  std::vector<std::string> names;
  // The names are copied here because the array is freed just below. A negative count means an
  // error and leaves the list empty.
  for (int i = 0; i < count; ++i) names.push_back(algs[i]);
  if (count > 0) libssh2_free(session, algs);
  libssh2_session_free(session);
  return Join(names);
}

// Keeps the caller's order and drops unknown and repeated names. When nothing is left it returns
// null, unlike the other list functions, which return an empty string.
char* Canonical(const char* list, char* (*supported)()) {
  char* all = supported();
  std::vector<std::string> known = Split(all);
  ssh_xfree(all);
  std::vector<std::string> names;
  for (const std::string& n : Split(list))
    if (Holds(known, n) && !Holds(names, n)) names.push_back(n);
  if (names.empty()) return 0;
  return Join(names);
}

}  // namespace

void* ssh_xmalloc(size_t size) {
  // malloc(0) may return null, which would look like running out of memory, so at least one byte
  // is asked for.
  void* block = malloc(size ? size : 1);
  if (!block) ssh_fatal("Out of memory (%u bytes)", (unsigned)size);
  return block;
}

void* ssh_xcalloc(size_t count, size_t size) {
  void* block = calloc(count ? count : 1, size ? size : 1);
  if (!block) ssh_fatal("Out of memory (%u items)", (unsigned)count);
  return block;
}

void* ssh_xmemdup(const void* data, size_t size) {
  // The extra zero byte lets the copy be used as a string; ssh_xstrdup relies on it.
  char* copy = (char*)ssh_xmalloc(size + 1);
  memcpy(copy, data, size);
  copy[size] = 0;
  return copy;
}

char* ssh_xstrdup(const char* text) { return (char*)ssh_xmemdup(text ? text : "", strlen(text ? text : "")); }

void ssh_xfree(void* block) { free(block); }

int ssh_snprintf(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = vsnprintf(buffer, size, format, args);
  va_end(args);
  // Makes sure that cut text is terminated. The returned length may still be larger than the
  // buffer, which is how a caller can tell.
  if (size && (length < 0 || (size_t)length >= size)) buffer[size - 1] = 0;
  return length;
}

char* ssh_dsprintf(size_t* length, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  if (length) *length = text.size();
  return ssh_xstrdup(text.c_str());
}

char* ssh_replace_in_string(const char* text, const char* marker, const char* value) {
  std::string result(text ? text : "");
  size_t markerLength = strlen(marker);
  // An empty marker is found at every position, and the loop below would not end.
  if (markerLength == 0) return ssh_xstrdup(result.c_str());
  size_t at = 0;
  while ((at = result.find(marker, at)) != std::string::npos) {
    result.replace(at, markerLength, value);
    // Goes on behind the inserted value, so a value that contains the marker is not expanded
    // again.
    at += strlen(value);
  }
  return ssh_xstrdup(result.c_str());
}

char* ssh_cipher_get_supported_native(void) { return Supported(LIBSSH2_METHOD_CRYPT_CS); }

char* ssh_mac_get_supported(void) { return Supported(LIBSSH2_METHOD_MAC_CS); }

// The order follows the first list: "b,a,b" with "a,b" gives "b,a".
char* ssh_name_list_intersection(const char* first, const char* second) {
  std::vector<std::string> in = Split(second), names;
  for (const std::string& n : Split(first))
    if (Holds(in, n) && !Holds(names, n)) names.push_back(n);
  return Join(names);
}

// Keeps order and repeats; names are compared whole, after lower-casing.
char* ssh_cipher_list_exclude(const char* list, const char* exclude) {
  std::vector<std::string> out = Split(exclude), names;
  for (const std::string& n : Split(list))
    if (!Holds(out, n)) names.push_back(n);
  return Join(names);
}

char* ssh_cipher_list_canonicalize(const char* list) { return Canonical(list, ssh_cipher_get_supported_native); }

char* ssh_hash_list_canonicalize(const char* list) { return Canonical(list, ssh_mac_get_supported); }

void ssh_debug_register_callbacks(SshFatalHandler fatal, SshTextHandler warning, SshTextHandler debug,
                                  SshTextHandler information, void* context) {
  fatalHandler = fatal;
  warningHandler = warning;
  debugHandler = debug;
  informationHandler = information;
  handlerContext = context;
}

void ssh_debug_set_level(int level) { debugLevel = level; }

void ssh_debug(const char* format, ...) {
  // Checked before formatting, so debug calls cost little while the level is 0.
  if (!debugHandler || debugLevel <= 0) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  debugHandler(text.c_str(), handlerContext);
}

void ssh_warning(const char* format, ...) {
  if (!warningHandler) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  warningHandler(text.c_str(), handlerContext);
}

void ssh_informational(const char* format, ...) {
  if (!informationHandler) return;
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  informationHandler(text.c_str(), handlerContext);
}

void ssh_fatal(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  if (fatalHandler) fatalHandler(text.c_str(), handlerContext);
  // Ends the process even when the handler returns; code after a call to ssh_fatal relies on not
  // being reached.
  ExitProcess(255);
}

// The name is copied, and cut if needed to fit the buffer with its terminating zero.
void ssh_register_program_name(const char* name) { ssh_snprintf(programName, sizeof programName, "%s", name); }

const char* ssh_program_name(void) { return programName; }
