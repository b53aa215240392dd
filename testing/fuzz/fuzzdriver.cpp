// The mutation driver: corpus, seeded mutations, watchdog, crash capture
// and the summary of each target.
#include "fuzzdriver.h"

#include <errno.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
// Also leaves out the allocation wrappers further down and changes which signals
// InstallCrashHandlers takes, as the sanitizer does both jobs itself.
#define FUZZ_SANITIZED 1
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
// A length that asks for more than this is a fault of the reader: the
// sanitizer ends the run instead of returning null.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=0:max_allocation_size_mb=256:detect_leaks=1";
}
// An undefined operation ends the run through abort, whose handler saves
// the input.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:halt_on_error=1:print_stacktrace=1"; }
#endif

namespace {

// Largest single allocation a reader may make from an input of at most a
// few hundred kilobytes.
const size_t kAllocationLimit = 256u << 20;

// What the crash handlers and the watchdog need, set before each input.
struct TCurrent {
  // A plain pointer, like data below, so that the crash path can use it without allocating.
  const char* target = "";
  // Borrowed from the string RunOne was given, not copied; that string has to live until the run
  // is over.
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::string folder;  // where the target's findings go
  // When the running input began, or -1 between inputs. Atomic because the watchdog thread reads
  // it while the main thread writes it.
  std::atomic<long long> startedMs{-1};
  // The allocation limit and the sanitizer callback act only while this is set, so the driver's
  // own work is not charged to an input.
  std::atomic<bool> inRun{false};
  int failures = 0;
  unsigned long long inputs = 0;
  std::set<std::string> saved;  // hashes of failed inputs already written
};
TCurrent current;

// The steady clock does not jump when the system time is set, so such a change cannot look like a
// hang.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

const char kSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

void MakeFolder(const std::string& path) {
  // Each level in turn; existing ones are fine.
  for (size_t i = 1; i <= path.size(); ++i) {
    // Only a separator or the end of the path closes a level: "C:\out\xml" tries "C:", which is
    // skipped below as a bare drive, then "C:\out", then "C:\out\xml".
    if (i < path.size() && path[i] != '/' && path[i] != '\\') continue;
    std::string part = path.substr(0, i);
    if (part.empty() || (part.size() == 2 && part[1] == ':')) continue;
#ifdef _WIN32
    CreateDirectoryA(part.c_str(), nullptr);
#else
    mkdir(part.c_str(), 0777);
#endif
  }
}

// A line to stdout (1) or stderr (2) from a buffer on the stack, past the C
// library's streams, which may allocate.
void RawPrint(int which, const char* format, ...) __attribute__((format(printf, 2, 3)));
void RawPrint(int which, const char* format, ...) {
  char line[1536];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return;
  // vsnprintf returns the length the full text would have had, so a longer line is cut to the 1535
  // characters that are in the buffer.
  if (n >= (int)sizeof line) n = (int)sizeof line - 1;
#ifdef _WIN32
  DWORD written = 0;
  WriteFile(GetStdHandle(which == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), line, (DWORD)n, &written, nullptr);
#else
  ssize_t ignored = write(which, line, (size_t)n);
  (void)ignored;
#endif
}

// FNV-1a over raw memory, into a buffer of 17: no allocation.
void HashInto(const uint8_t* data, size_t size, char* text) {
  uint64_t h = 0xCBF29CE484222325ULL;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ULL;
  // Sixteen digits padded with zeros, plus the ending zero, fill the 17 bytes. FuzzHash uses the
  // same routine, so a crash file and a finding with equal bytes carry the same hash.
  snprintf(text, 17, "%016llx", (unsigned long long)h);
}

// Writes the current input with the plainest calls there are: it may run
// in a crash handler, on a heap the reader has damaged, or while the
// reader's thread hangs. Nothing here allocates.
void SaveCurrentRaw(const char* kind) {
  char path[1024], hash[17];
  // Before the first input data is null; it then counts as an empty input.
  HashInto(current.data, current.data ? current.size : 0, hash);
  snprintf(path, sizeof path, "%s%c%s-%s", current.folder.c_str(), kSeparator, kind, hash);
#ifdef _WIN32
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (current.size) WriteFile(file, current.data, (DWORD)current.size, &written, nullptr);
    CloseHandle(file);
  }
#else
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) {
    size_t done = 0;
    // write may take fewer bytes than asked, so the rest is offered again until all is out or an
    // error stops it.
    while (done < current.size) {
      ssize_t n = write(fd, current.data + done, current.size - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    close(fd);
  }
#endif
  RawPrint(2, "fuzz %s: %s input saved as %s\n", current.target, kind, path);
  RawPrint(2, "fuzz %s: to keep it as a regression case, copy it into the target's corpus folder and add a row "
              "with the expected error to the reader's table test\n", current.target);
}

// A crash or hang ends the run: the line says so, as the summary would.
[[noreturn]] void EndRun(const char* kind, const char* detail, int code) {
  // The summaries of the targets before go out first.
  fflush(stdout);
  // The input is saved before the summary line is printed, so the file exists by the time anyone
  // reads that line.
  SaveCurrentRaw(kind);
  RawPrint(1, "fuzz %s: %llu inputs, %s after input %llu (%s)\n", current.target, current.inputs, kind,
           current.inputs, detail);
#ifdef _WIN32
  // Ends the process at once, without destructors or exit handlers that could touch a damaged heap
  // or wait for a hung thread. The exit code is 2 for a crash and 3 for a hang.
  TerminateProcess(GetCurrentProcess(), (UINT)code);
#endif
  _exit(code);
}

#ifdef _WIN32
// No value is returned to the system, because EndRun does not come back.
LONG WINAPI OnCrash(EXCEPTION_POINTERS* info) {
  char detail[64];
  snprintf(detail, sizeof detail, "exception 0x%08lX at %p", info->ExceptionRecord->ExceptionCode,
           info->ExceptionRecord->ExceptionAddress);
  EndRun("crash", detail, 2);
}
#endif

#ifdef FUZZ_SANITIZED
void OnSanitizerDeath() {
  // A report outside a run, such as leaks found at exit, belongs to no single input and is not
  // saved as one.
  if (current.inRun) EndRun("crash", "sanitizer report above", 2);
}
#endif

void OnSignal(int number) {
  char detail[32];
  snprintf(detail, sizeof detail, "signal %d", number);
  EndRun("crash", detail, 2);
}

void InstallCrashHandlers() {
#ifdef _WIN32
  SetUnhandledExceptionFilter(OnCrash);
  // Without these flags a fault could open a message box and leave an unattended run waiting for a
  // click.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  signal(SIGABRT, OnSignal);
#elif defined(FUZZ_SANITIZED)
  // The sanitizer keeps its own handlers for memory faults and prints its report first; the
  // callback then saves the input. SIGABRT is taken as well because undefined operations are set
  // to end in abort.
  __sanitizer_set_death_callback(OnSanitizerDeath);
  signal(SIGABRT, OnSignal);
#else
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(s, OnSignal);
#endif
}

// Runs on its own thread, because a hung reader never gives control back to the driver. It looks
// every 50 ms, so a hang is noticed at most about that much after the limit.
void Watchdog(long long timeoutMs) {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Read once into a local: if the run ended between the two tests below, a second read could
    // give -1 and make a finished input look endlessly late.
    long long started = current.startedMs.load();
    if (started >= 0 && NowMs() - started > timeoutMs) {
      char detail[64];
      snprintf(detail, sizeof detail, "no end after %lld ms", timeoutMs);
      EndRun("hang", detail, 3);
    }
  }
}

void SaveFinding(const char* kind, const std::string& bytes) {
  std::string hash = FuzzHash(bytes);
  // The same bytes are written once per kind and target. A repeated failure still counts in
  // FuzzFail but adds no file or message here.
  if (!current.saved.insert(std::string(kind) + hash).second) return;
  std::string path = current.folder + kSeparator + kind + "-" + hash;
  FuzzWriteFile(path, bytes);
  fprintf(stderr, "fuzz %s: %s input saved as %s\n", current.target, kind, path.c_str());
}

// Runs one input; the outcome, or INT_MIN when the reader threw.
int RunOne(const TFuzzTarget& target, const std::string& input) {
  // Data and size are in place before the clock starts, so whatever the watchdog or a crash
  // handler interrupts, it finds the input that is running.
  current.data = reinterpret_cast<const uint8_t*>(input.data());
  current.size = input.size();
  ++current.inputs;
  int outcome;
  current.inRun = true;
  current.startedMs = NowMs();
  try {
    outcome = target.run(current.data, current.size);
  } catch (...) {
    // This value, -2147483647, lies far from the small outcomes readers return, so the first
    // mutated input that throws is also kept as a new outcome.
    outcome = -0x7FFFFFFF;
    FuzzFail("an exception left the reader");
  }
  current.startedMs = -1;
  current.inRun = false;
  return outcome;
}

// name is one of the comma-separated names of list.
bool Listed(const std::string& list, const char* name) {
  // Commas around both sides make only whole names match: "xml" is found in "lines,xml" but not in
  // "xmodem,xmltree".
  return ("," + list + ",").find(std::string(",") + name + ",") != std::string::npos;
}

// Moves i onto the value, so the caller's loop goes on behind it. The next argument is taken
// whatever it looks like, even another option; if there is none, the program exits with 64.
std::string Arg(int& i, int argc, char** argv) {
  if (i + 1 >= argc) {
    fprintf(stderr, "fuzz: %s needs a value\n", argv[i]);
    exit(64);
  }
  return argv[++i];
}

void Usage() {
  fprintf(stderr,
          "usage: fuzz [--count N] [--seed S] [--target NAME[,NAME...]] [--corpus DIR] [--out DIR] [--timeout MS]\n"
          "            [--skip NAME[,NAME...]] [--list] [--run FILE...]\n"
          "  Runs every target (or those named, less those skipped) over its corpus folder DIR/<target>:\n"
          "  each seed as it is, each short seed cut at every position, then seeded mutations up to N\n"
          "  inputs (default 100000), and at least N/2 of them.\n"
          "  Crashes, hangs and failed checks are saved in OUT/<target> (default fuzz-out); inputs with an\n"
          "  outcome not seen before in OUT/<target>/new. --run runs the given files through the target.\n");
}

}  // namespace

#ifndef FUZZ_SANITIZED
#ifdef _WIN32
// Every allocation of the program's own code passes here (the link wraps
// them): a length the input declared is seen before it is trusted.
extern "C" {
// With the linker's wrap option, calls to malloc go to __wrap_malloc, and this name reaches the
// real function. calloc and realloc work the same way.
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void* __wrap_malloc(size_t size) {
  if (size > kAllocationLimit && current.inRun) {
    // FuzzFail allocates too and so comes back here, but only blocks of about the input's size, so
    // it does not recurse while the input is below the limit.
    FuzzFail("allocation of %lu bytes", (unsigned long)size);
    return nullptr;
  }
  return __real_malloc(size);
}
void* __wrap_calloc(size_t count, size_t size) {
  // Dividing the limit avoids the product, which could wrap round to a small number. With size 16,
  // any count above 16777216 is refused; size 0 is tested first, so nothing is divided by zero.
  if (size && count > kAllocationLimit / size && current.inRun) {
    FuzzFail("allocation of %lu x %lu bytes", (unsigned long)count, (unsigned long)size);
    return nullptr;
  }
  return __real_calloc(count, size);
}
void* __wrap_realloc(void* block, size_t size) {
  if (size > kAllocationLimit && current.inRun) {
    FuzzFail("allocation of %lu bytes", (unsigned long)size);
    // As with any failed realloc, the old block stays valid and still belongs to the caller.
    return nullptr;
  }
  return __real_realloc(block, size);
}
}
#endif
#endif

// Records the failure and returns, so the target goes on and has to leave by itself where it
// cannot continue. One input may fail several checks; each is counted and printed, but the input
// is saved once.
void FuzzFail(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ++current.failures;
  std::string bytes(reinterpret_cast<const char*>(current.data ? current.data : (const uint8_t*)""), current.size);
  fprintf(stderr, "fuzz %s: failed check on input %llu: %s\n", current.target, current.inputs, text);
  SaveFinding("fail", bytes);
}

// The SplitMix64 generator: a counter stepped by an odd constant, then mixed. Equal seeds give
// equal sequences, on which repeating a run depends.
uint64_t TFuzzRandom::Next() {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Works on a copy and applies one to four edits, each to the result of the one before. The size
// limit is applied only at the end, so the text may be longer in between.
std::string TFuzzMutator::Mutate(const std::string& input) {
  std::string text = input;
  int edits = 1 + (int)random.Below(4);
  for (int e = 0; e < edits; ++e) Edit(text, (int)random.Below(KINDS));
  if (text.size() > maxSize) text.resize(maxSize);
  return text;
}

// Changes text in place. Kinds that need an existing byte leave an empty text alone, while the
// inserting kinds can grow it from nothing. Mutate draws the kind below KINDS, so a new case also
// needs KINDS to cover it.
void TFuzzMutator::Edit(std::string& text, int kind) {
  static const uint32_t kNumbers[] = {0,      1,      2,          0x7F,       0x80,       0xFF,      0x100,
                                      0x3FFF, 0x7FFF, 0x8000,     0xFFFF,     0x10000,    0x7FFFFFFF, 0x80000000u,
                                      0xFFFFFFFFu, 0xFFFFFFFEu, 0x40000000u, 4000,      4001,      4002,   256};
  static const char* const kDecimals[] = {"0",          "-1",         "65535",      "65536",       "2147483647",
                                          "2147483648", "4294967295", "4294967296", "99999999999", "-2147483648"};
  const size_t size = text.size();
  switch (kind) {
    case 0:  // a bit flipped
      if (size) text[random.Below(size)] ^= (char)(1u << random.Below(8));
      break;
    case 1:  // a byte replaced
      if (size) text[random.Below(size)] = (char)random.Below(256);
      break;
    case 2: {  // bytes inserted
      size_t n = 1 + random.Below(8);
      std::string bytes;
      for (size_t i = 0; i < n; ++i) bytes += (char)random.Below(256);
      text.insert(random.Below(size + 1), bytes);
      break;
    }
    case 3:  // a range deleted
      if (size) {
        size_t at = random.Below(size);
        // at is below size, so at least one byte remains and the range is 1 to 64 bytes, never
        // past the end.
        text.erase(at, 1 + random.Below(std::min<size_t>(size - at, 64)));
      }
      break;
    case 4:  // a chunk copied to another place
      if (size) {
        size_t from = random.Below(size);
        // The chunk is a copy of its own, so it stays intact while text moves to make room for it.
        std::string chunk = text.substr(from, 1 + random.Below(std::min<size_t>(size - from, 256)));
        text.insert(random.Below(size + 1), chunk);
      }
      break;
    case 5:  // spliced with another corpus entry
      if (!corpus.empty()) {
        const std::string& other = corpus[random.Below(corpus.size())];
        size_t keep = random.Below(size + 1);
        size_t from = random.Below(other.size() + 1);
        // Keeps our start and the other's end: "ABCD" kept to 2 and "wxyz" taken from 3 give
        // "ABz".
        text = text.substr(0, keep) + other.substr(from);
      }
      break;
    case 6:    // an interesting number over bytes, little or big endian
    case 7: {
      if (!size) break;
      uint32_t value = kNumbers[random.Below(sizeof kNumbers / sizeof kNumbers[0])];
      // One, two or four bytes.
      size_t width = (size_t)1 << random.Below(3);
      size_t at = random.Below(size);
      // Rounds down to a multiple of the width: position 7 with width 4 becomes 4.
      if (random.Below(2)) at &= ~(width - 1);  // where length fields mostly sit
      for (size_t i = 0; i < width && at + i < size; ++i) {
        // Kind 6 puts the low byte first, kind 7 the high byte: 0x100 over two bytes is 00 01 or
        // 01 00. A value wider than the field loses its upper bytes, and the loop stops at the
        // end, so the length stays the same.
        size_t shift = kind == 6 ? i : width - 1 - i;
        text[at + i] = (char)(value >> (8 * shift));
      }
      break;
    }
    case 8: {  // an interesting number over a run of digits
      // Holds where each run of digits begins, so every number is equally likely whatever its
      // length: "12,345" gives 0 and 3.
      std::vector<size_t> runs;
      for (size_t i = 0; i < size; ++i)
        if (text[i] >= '0' && text[i] <= '9' && (i == 0 || text[i - 1] < '0' || text[i - 1] > '9')) runs.push_back(i);
      if (runs.empty()) break;
      size_t at = runs[random.Below(runs.size())];
      size_t end = at;
      while (end < size && text[end] >= '0' && text[end] <= '9') ++end;
      // The whole run is replaced, so the text may grow or shrink; this reaches values that byte
      // edits would seldom spell out.
      text.replace(at, end - at, kDecimals[random.Below(sizeof kDecimals / sizeof kDecimals[0])]);
      break;
    }
    case 9: {  // a token of the format
      // The list ends at its null entry, and a target may have no list at all; both leave count at
      // 0 when there is nothing to insert.
      size_t count = 0;
      while (dictionary && dictionary[count]) ++count;
      if (!count) break;
      text.insert(random.Below(size + 1), dictionary[random.Below(count)]);
      break;
    }
    case 10:  // cut short
      // The new length is below the old one, so at least one byte goes, and possibly all.
      if (size) text.resize(random.Below(size));
      break;
  }
}

std::vector<std::string> FuzzFixedInputs(const std::vector<std::string>& seeds) {
  std::vector<std::string> inputs;
  for (const std::string& seed : seeds) {
    inputs.push_back(seed);
    // A short seed of n bytes gives n + 1 inputs: "abc" yields "abc", "", "a" and "ab". Longer
    // seeds go in whole only, since the cuts would grow with the square of the length.
    if (seed.size() <= kShortSeed)
      for (size_t cut = 0; cut < seed.size(); ++cut) inputs.push_back(seed.substr(0, cut));
  }
  return inputs;
}

std::vector<std::string> FuzzReadFolder(const std::string& folder, const std::string& suffix) {
  std::vector<std::string> names;
#ifdef _WIN32
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do
      if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
  }
#else
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string path = folder + "/" + entry->d_name;
      struct stat info;
      // Only regular files count, which also drops ".", ".." and subfolders.
      if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(entry->d_name);
    }
    closedir(dir);
  }
#endif
  // Folder order differs between file systems, and mutations pick corpus entries by index; sorting
  // makes the same seed give the same run.
  std::sort(names.begin(), names.end());
  std::vector<std::string> files;
  for (const std::string& name : names) {
    if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix)) continue;
    std::string bytes;
    // A file that cannot be opened is left out without a message.
    if (FuzzReadFile(folder + kSeparator + name, bytes)) files.push_back(bytes);
  }
  return files;
}

bool FuzzReadFile(const std::string& path, std::string& bytes) {
  // Cleared before opening, so after a failure the caller holds an empty string and not old
  // content.
  bytes.clear();
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return false;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
  fclose(file);
  return true;
}

bool FuzzWriteFile(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The file is closed even after a short write. A failing close counts as failure too, because
  // buffered bytes may reach the disk only then.
  return fclose(file) == 0 && ok;
}

std::string FuzzHash(const std::string& bytes) {
  char text[17];
  HashInto(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text);
  return text;
}

// Returns 0 when all went well, 1 for a failed check, a missing corpus or an unreadable file, and
// 64 for wrong usage. A crash or hang does not return here but leaves through EndRun.
int FuzzMain(int argc, char** argv, const TFuzzTarget* const* targets, size_t count) {
  unsigned long long inputs = 100000, seed = 1;
  long long timeoutMs = 10000;
  std::string only, skip, corpusRoot = "corpus", outRoot = "fuzz-out";
  std::vector<std::string> runFiles;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--count") inputs = strtoull(Arg(i, argc, argv).c_str(), nullptr, 10);
    else if (a == "--seed") seed = strtoull(Arg(i, argc, argv).c_str(), nullptr, 10);
    else if (a == "--target") only = Arg(i, argc, argv);
    else if (a == "--skip") skip = Arg(i, argc, argv);
    else if (a == "--corpus") corpusRoot = Arg(i, argc, argv);
    else if (a == "--out") outRoot = Arg(i, argc, argv);
    else if (a == "--timeout") timeoutMs = strtoll(Arg(i, argc, argv).c_str(), nullptr, 10);
    else if (a == "--list") list = true;
    else if (a == "--run") {
      while (i + 1 < argc) runFiles.push_back(argv[++i]);
    } else {
      Usage();
      return 64;
    }
  }
  if (list) {
    for (size_t t = 0; t < count; ++t) printf("%s\n", targets[t]->name);
    return 0;
  }
  InstallCrashHandlers();
  // Detached because the watchdog loops for the life of the process and is never joined.
  std::thread(Watchdog, timeoutMs).detach();

  int status = 0;
  bool any = false;
  for (size_t t = 0; t < count; ++t) {
    const TFuzzTarget& target = *targets[t];
    if (!only.empty() && !Listed(only, target.name)) continue;
    // Tested after the wanted names, so a target that is both named and skipped does not run.
    if (Listed(skip, target.name)) continue;
    any = true;
    // The state is reset for each target before its setup, so a check that fails in setup is
    // already reported under the right name and folder.
    current.target = target.name;
    current.folder = outRoot + kSeparator + target.name;
    current.failures = 0;
    current.inputs = 0;
    current.saved.clear();
    // Creates the target's own folder as well, as a level on the way to "new".
    MakeFolder(current.folder + kSeparator + "new");
    if (target.setup) target.setup();

    // Given files run once each, without corpus, cuts or mutations, and their outcomes are only
    // printed.
    if (!runFiles.empty()) {
      for (const std::string& path : runFiles) {
        std::string bytes;
        if (!FuzzReadFile(path, bytes)) {
          fprintf(stderr, "fuzz %s: cannot read %s\n", target.name, path.c_str());
          status = 1;
          continue;
        }
        int outcome = RunOne(target, bytes);
        printf("fuzz %s: %s: outcome %d\n", target.name, path.c_str(), outcome);
      }
      if (current.failures) status = 1;
      continue;
    }

    const long long started = NowMs();
    std::vector<std::string> corpus = FuzzReadFolder(corpusRoot + kSeparator + target.name);
    if (corpus.empty()) {
      fprintf(stdout, "fuzz %s: no corpus in %s%c%s\n", target.name, corpusRoot.c_str(), kSeparator, target.name);
      // An empty corpus makes the whole run fail, so a mistyped folder does not pass as a good
      // result.
      status = 1;
      continue;
    }
    std::set<int> outcomes;
    size_t fresh = 0;
    auto note = [&](const std::string& input, int outcome, bool mutated) {
      // The insert stands first so that outcomes of fixed inputs are remembered as well. They are
      // not kept as new, and a mutation that only repeats one of them is not either.
      if (outcomes.insert(outcome).second && mutated) {
        ++fresh;
        FuzzWriteFile(current.folder + kSeparator + "new" + kSeparator + FuzzHash(input), input);
        // The next mutations can start from this input, so one new outcome may lead on to another.
        corpus.push_back(input);
      }
    };
    for (const std::string& input : FuzzFixedInputs(corpus)) note(input, RunOne(target, input), false);

    uint64_t targetSeed = seed;
    // Mixes the name into the seed, so each target has its own sequence and gives the same one
    // whether it runs alone or after others.
    for (const char* p = target.name; *p; ++p) targetSeed = (targetSeed ^ (unsigned char)*p) * 0x100000001B3ULL;
    TFuzzRandom random(targetSeed);
    TFuzzMutator mutator(random, corpus, target.dictionary, target.maxSize);
    // The mutations run up to the count, and at least half the count when
    // the fixed inputs already came near it.
    const unsigned long long fixed = current.inputs;
    // With a count of 100000, 2000 fixed inputs give an end of 100000, while 90000 give 140000, so
    // 50000 mutations still run.
    const unsigned long long end = std::max(inputs, fixed + inputs / 2);
    while (current.inputs < end) {
      std::string input = mutator.Mutate(corpus[random.Below(corpus.size())]);
      note(input, RunOne(target, input), true);
      if (current.inputs % 10000 == 0 && current.inputs < end)
        fprintf(stderr, "fuzz %s: %llu inputs, %d failed checks, %.0f s\n", target.name, current.inputs,
                current.failures, (NowMs() - started) / 1000.0);
    }
    // The zeros are fixed text: a crash or a hang ends the process in EndRun, so this line is
    // reached only without either.
    printf("fuzz %s: %llu inputs (seed %llu), 0 crashes, 0 hangs, %d failed checks, %lu new corpus entries, %.1f s\n",
           target.name, current.inputs, seed, current.failures, (unsigned long)fresh, (NowMs() - started) / 1000.0);
    fflush(stdout);
    if (current.failures) status = 1;
  }
  if (!any) {
    fprintf(stderr, "fuzz: no target named %s\n", only.c_str());
    return 64;
  }
  return status;
}

// Changes only lines that hold an "@" and replaces characters one for one, so the length and the
// line ends stay. For example "@L C:\x" becomes "@Q C__x".
void FuzzConfineCommandLines(std::string& text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // The search may run on into later lines, hence the comparison with end; a line without "@"
    // stays as it is.
    if (text.find('@', start) < end) {
      for (size_t i = start; i < end; ++i) {
        char& c = text[i];
        if (c == '@') {
          size_t k = i + 1;
          while (k < end && (text[k] == ' ' || text[k] == '\t')) ++k;
          // Blanks between "@" and the letter are skipped first, so "@  c" is changed just like
          // "@c".
          if (k < end && strchr("LlCc", text[k])) text[k] = 'Q';
          if (k < end && text[k] == '/') i = k;  // "@/" waits keep their slash
        } else if (c == ':' || c == '\\' || c == '/' || (c == '.' && i + 1 < end && text[i + 1] == '.')) {
          // Of two dots the first is replaced, so ".." becomes "_." and no pair is left, while a
          // single dot as in "a.txt" stays.
          c = '_';
        }
      }
    }
    start = end + 1;
  }
}

// Drops each carriage return, wherever it stands. Empty lines inside the text are kept, but a
// final newline adds none: "a\r\n\r\nb" gives "a", "" and "b", and "a\n" gives just "a".
std::vector<std::string> FuzzSplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  // Text after the last newline is still a line.
  if (!line.empty()) lines.push_back(line);
  return lines;
}
