// CFms: the table files' state (IOIFP), the print of a table on a file
// (DBTSP), its hex dump (IOFAT) and conversion, the removal of the printed
// subfile, and the adjunct processor's shell dialogue.
#include "ivfms.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ivinterp.h"
#include "ivops.h"
#include "ivvalues.h"

namespace {

// Fetches an exchange table's stored bytes over a terminal session. GetTableFile drives the work:
// UpdateFileInfo records the active subfiles, PrintTable has the exchange write the table and
// learns which file took it, ReadSubfile turns the hex dump into bytes, and RemoveSubfile deletes
// the printed subfile. The steps hand results on through m_entries, m_printedFile,
// m_printedSubfile and m_fileSystem, so their order matters. If the file printout cannot be
// parsed, InspectAdjunct may collect the subfile numbers from a shell instead and, on request,
// fill g_adjunct with position and boards.
const char kTableFilePrefix[] = "DBTABFILE";
// Each label stands at the index of its kBoard constant. FillBoardList uses that one index for
// both the label and the board's field, so moving a label alone would put values in the wrong
// field.
const char* const kBoardLabels[kBoardFields] = {"PRODNAME", "MADATE", "SERIALNO", "BOARDREV", "PCBREV",
                                               "POS-X",    "POS-Y",  "PCIBNR",   "PCIDNR",   "PCIFNR"};
// The order the labels are tested in: POS-X and POS-Y before the others.
const int kLabelOrder[kBoardFields] = {kBoardPosX,     kBoardPosY,   kBoardProdName, kBoardMaDate, kBoardSerialNo,
                                       kBoardBoardRev, kBoardPcbRev, kBoardPciBnr,   kBoardPciDnr, kBoardPciFnr};

// Shared by all CFms objects: InspectAdjunct fills it, and the free functions below read and reset
// it. A position not known is "?".
struct TAdjunct {
  KqString x = "?", y = "?";
  std::vector<TAdjunctBoard> boards;
} g_adjunct;

// Owns a text received from the terminal and gives it back through FreeCounted at the end of the
// scope, on early returns too. A null text reads as an empty string.
struct TCounted {
  char* text = nullptr;
  ~TCounted() { FreeCounted(text); }
  std::string str() const { return text ? text : ""; }
};

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// "NOT " with " EXECUTED" after it.
bool NotExecuted(const std::string& text) {
  // The search for " EXECUTED" starts at the first "NOT ", so an earlier " EXECUTED" does not
  // count.
  size_t at = text.find("NOT ");
  return at != std::string::npos && text.find(" EXECUTED", at) != std::string::npos;
}

// The text after the first line holds the part.
bool AfterFirstLine(const std::string& text, const std::string& part) {
  // A text without a line feed fails even if it holds the part, so a name that appears only in the
  // first line proves nothing.
  size_t feed = text.find('\n');
  return feed != std::string::npos && text.find(part, feed + 1) != std::string::npos;
}

// Takes the prefix of nine characters plus exactly one digit: "DBTABFILE3" gives 3, while
// "DBTABFILE12" and a null name give -1.
int TableFileDigit(const char* name) {
  if (!name || strncmp(name, kTableFilePrefix, 9) != 0) return -1;
  if (name[9] < '0' || name[9] > '9' || name[10]) return -1;
  return name[9] - '0';
}

bool IsHexWord(const std::string& word) {
  if (word.size() != 8) return false;
  for (char c : word)
    if (!isxdigit((unsigned char)c)) return false;
  return true;
}

std::string RestAfterBlanks(const std::string& text, size_t from) {
  while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
  size_t end = text.find('\n', from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

// ------------------------------------------------------------ the pieces

void ConvertDump(const char* dump, TByteBuffer* contents) {
  // Clearing first means that a dump without data lines leaves the buffer empty, not holding
  // earlier contents.
  SetBytes(contents, nullptr, 0);
  std::string text = dump ? dump : "";
  std::string bytes;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && isspace((unsigned char)line[at])) ++at;
      size_t from = at;
      while (at < line.size() && !isspace((unsigned char)line[at])) ++at;
      if (at > from) words.push_back(line.substr(from, at - from));
    }
    bool data = !words.empty();
    // A line counts as data only if all its words are eight hex digits; one other word drops the
    // whole line, which keeps headings out of the bytes. The word 0A1B2C3D adds the four bytes 0A,
    // 1B, 2C and 3D in that order.
    for (const std::string& word : words) data = data && IsHexWord(word);
    if (data)
      for (const std::string& word : words)
        for (int i = 0; i < 8; i += 2) bytes += (char)strtol(word.substr(i, 2).c_str(), nullptr, 16);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!bytes.empty()) SetBytes(contents, bytes.data(), (uint32_t)bytes.size());
}

// Fills records that the caller has already sized; blocks beyond that number are ignored. A block
// ends at an empty line.
void FillBoardList(const std::string& listing, std::vector<TAdjunctBoard>* boards) {
  size_t record = 0, start = 0;
  while (record < boards->size() && start < listing.size()) {
    size_t end = listing.find("\n\n", start);
    std::string block = listing.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? listing.size() : end + 2;
    // Blocks with the command's own name or an error use up no record, so the boards stay packed
    // from the front.
    if (block.empty() || Has(block, "fcc_getbib") || Has(block, "ERROR")) continue;
    TAdjunctBoard& board = (*boards)[record++];
    int labelled = 0;
    size_t at = 0;
    while (at <= block.size() && labelled < kBoardFields) {
      size_t feed = block.find('\n', at);
      std::string line = block.substr(at, feed == std::string::npos ? std::string::npos : feed - at);
      at = feed == std::string::npos ? block.size() + 1 : feed + 1;
      if (line.empty()) continue;
      // Labels are looked for in the first 12 characters only, so a value further right that
      // contains a label's text is not mistaken for one.
      std::string head = line.substr(0, 12);
      for (int field : kLabelOrder) {
        if (!Has(head, kBoardLabels[field])) continue;
        size_t equals = line.find('=');
        // Skips the equals sign and the one character after it: "SERIALNO = AB12" gives "AB12". A
        // line without an equals sign, or ending in it, gives an empty value.
        std::string rest = equals == std::string::npos || equals + 2 > line.size() ? "" : line.substr(equals + 2);
        if (rest.size() > 51) rest.resize(51);
        board.fields[field] = rest.c_str();
        ++labelled;
        break;
      }
    }
  }
}

// One label is enough for true; the coordinate without a label keeps the value the caller put in.
bool PositionFromLabels(const std::string& listing, KqString* x, KqString* y) {
  size_t xs = listing.find("X-position:"), ys = listing.find("Y-position:");
  if (xs != std::string::npos) *x = RestAfterBlanks(listing, xs + 11).c_str();
  if (ys != std::string::npos) *y = RestAfterBlanks(listing, ys + 11).c_str();
  return xs != std::string::npos || ys != std::string::npos;
}

// Takes the first two lines with a colon as x and y, from the second character after the colon, so
// "X: 12" gives "12". Fewer than two such lines, or a value longer than 6 characters, makes both
// "?", never just one.
void PositionFromLines(const std::string& listing, KqString* x, KqString* y) {
  std::string found[2];
  int n = 0;
  size_t at = 0;
  while (n < 2 && at < listing.size()) {
    size_t feed = listing.find('\n', at);
    std::string line = listing.substr(at, feed == std::string::npos ? std::string::npos : feed - at);
    at = feed == std::string::npos ? listing.size() : feed + 1;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    found[n++] = colon + 2 <= line.size() ? line.substr(colon + 2) : "";
  }
  if (n < 2 || found[0].size() > 6 || found[1].size() > 6) {
    *x = "?";
    *y = "?";
    return;
  }
  *x = found[0].c_str();
  *y = found[1].c_str();
}

// Subtracts one from a ten-digit number kept as two halves of five, since ten digits can exceed a
// 32-bit long. "0000100000" has a lower half of 0, so it becomes 99999 and the upper half drops
// from 1 to 0: "0000099999". All zeros wrap round to all nines.
std::string PreviousGeneration(const std::string& subfile) {
  std::string digits = subfile.size() >= 10 ? subfile.substr(subfile.size() - 10) : std::string(10 - subfile.size(), '0') + subfile;
  long upper = atol(digits.substr(0, 5).c_str()), lower = atol(digits.substr(5).c_str());
  if (lower == 0) {
    // Borrowed from the upper half.
    lower = 99999;
    upper = upper > 0 ? upper - 1 : 99999;
  } else {
    --lower;
  }
  char text[16];
  snprintf(text, sizeof text, "%05ld%05ld", upper, lower);
  return text;
}

// Counts on from the active subfile and wraps to 1 after the last: active "0002" of 5 gives
// "0003", active "0005" of 5 gives "0001". An empty or non-numeric active number gives an empty
// string, which the caller must treat as no subfile.
std::string NextSubfileNumber(const char* active, const char* count) {
  if (!active || !*active) return std::string();
  for (const char* c = active; *c; ++c)
    if (!isdigit((unsigned char)*c)) return std::string();
  long next = atol(active) + 1;
  if (next > atol(count ? count : "0")) next = 1;
  char text[16];
  snprintf(text, sizeof text, "%04ld", next);
  return text;
}

std::string PrintFaultText(long fcode, const char* table, const char* file) {
  char text[512];
  const char* reason = nullptr;
  switch (fcode) {
    case 260: reason = "Access temporarily restricted."; break;
    case 264: reason = "Congestion in table."; break;
    case 288: reason = "No table area defined."; break;
    case 290: reason = "Table work area locked."; break;
    case 302: reason = "File error. Database table file %s is not available."; break;
    case 303: reason = "Volume error."; break;
    case 304: reason = "File congestion."; break;
    case 305: reason = "Device fault."; break;
    case 306: reason = "Congestion in file system."; break;
    case 307: reason = "Buffer congestion."; break;
    case 308: reason = "End of media. Database table file %s has no available subfile."; break;
  }
  if (!reason) {
    snprintf(text, sizeof text, "Failed to print table %s on file.\n", table);
    return text;
  }
  char detail[256];
  // The reason serves as the format, and only the texts for 302 and 308 take the file name; the
  // others ignore the argument. A new reason may therefore hold one %s at most and no other
  // percent sign.
  snprintf(detail, sizeof detail, reason, file);
  snprintf(text, sizeof text, "Failed to print table %s on file:\n%s", table, detail);
  return text;
}

void GetAdjunctPosition(KqString* x, KqString* y) {
  *x = g_adjunct.x;
  *y = g_adjunct.y;
}
void FreeAdjunctPosition() {
  g_adjunct.x = "?";
  g_adjunct.y = "?";
}
long GetAdjunctBoardCount() { return (long)g_adjunct.boards.size(); }
// The pointer is into the shared vector and goes stale when the boards are freed or InspectAdjunct
// assigns a new list.
const TAdjunctBoard* GetAdjunctBoards() { return g_adjunct.boards.empty() ? nullptr : g_adjunct.boards.data(); }
void FreeAdjunctBoards() { g_adjunct.boards.clear(); }

// ------------------------------------------------------------ CFms

IFms* CreateFms(ITerminal* terminal) { return new (std::nothrow) CFms(terminal); }

CFms::CFms(ITerminal* terminal) : m_terminal(terminal) {
  for (int i = 0; i < kTableFiles; ++i) m_entries[i].name = (kTableFilePrefix + std::to_string(i)).c_str();
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  // Cutting after the last backslash keeps it in the path, so model file names can be appended
  // directly.
  if (char* slash = strrchr(path, '\\')) {
    slash[1] = 0;
    m_modelDirectory = path;
  }
}

HRESULT STDMETHODCALLTYPE CFms::QueryInterface(REFIID, void** object) {
  *object = this;
  return 0;
}
ULONG STDMETHODCALLTYPE CFms::AddRef() { return (ULONG)++m_refs; }
// The last release ends in Free, which deletes the object; a direct call of Free deletes it
// whatever the count, so no member may be touched afterwards.
ULONG STDMETHODCALLTYPE CFms::Release() {
  long left = --m_refs;
  if (left == 0) Free();
  return (ULONG)left;
}
HRESULT STDMETHODCALLTYPE CFms::Free() {
  delete this;
  return 0;
}

// Sends the command and takes its answer printout.
long CFms::Command(const char* command, long timeoutMs, std::string* answer) {
  // A negative result is a failure and is passed on unchanged; other results become 0. The answer
  // is filled even when receiving failed, so callers must test the result before they read it.
  long result = m_terminal->SendCommand(command);
  if (result < 0) return result;
  TCounted text;
  result = m_terminal->ReceivePrintout(&text.text, timeoutMs);
  if (answer) *answer = text.str();
  return result < 0 ? result : 0;
}

HRESULT STDMETHODCALLTYPE CFms::GetTableFile(const char* table, TByteBuffer* contents, bool keep) {
  m_keep = keep;
  // The terminal stays locked through the whole sequence so that its commands and answers stay
  // together. Failures are carried in result and not returned early, which brings each path to the
  // Unlock at the end.
  m_terminal->Lock(10000);
  SetBytes(contents, nullptr, 0);
  long result = UpdateFileInfo();
  if (result >= 0) result = PrintTable(table ? table : "");
  if (result >= 0) {
    PushStatus("Locating database file");
    const TTableFileEntry* printed = nullptr;
    for (const TTableFileEntry& entry : m_entries)
      if (entry.name == m_printedFile) printed = &entry;
    if (!printed) {
      SetErrorText("Failed to locate database file.");
      result = -1;
    } else {
      // The subfile number is the one UpdateFileInfo read before the print started, which is why
      // that step has to come first.
      m_printedSubfile = printed->name + "-" + printed->activeSubfile;
    }
    PopStatus();
  }
  if (result >= 0) result = ReadSubfile(contents);
  // Runs after a failed read as well, so the printed subfile is not left behind for that reason.
  // The outcome of the removal does not change the result of the read; if it fails, m_printed
  // stays set.
  if (m_printed && RemoveSubfile(m_printedSubfile) >= 0) m_printed = false;
  m_terminal->Unlock();
  return result;
}

long CFms::UpdateFileInfo() {
  PushStatus("Updating database file info");
  std::string printout;
  long result = Command("IOIFP;", 100000, &printout);
  if (result >= 0) {
    static const char* const names[] = {"file", "activesub", "nextsub", "nsub"};
    int found = 0;
    KqString model = m_modelDirectory + "infinite_file_attribute.ppm";
    result = ReadParameterSets(printout.c_str(), model.Text(), names, 4, [&](const char* const* values) {
      int digit = TableFileDigit(values[0]);
      // Other files in the printout are passed over and not counted in found.
      if (digit < 0) return;
      m_entries[digit].activeSubfile = values[1];
      m_entries[digit].nextSubfile = values[2];
      m_entries[digit].subfileCount = values[3];
      ++found;
    });
    if (result == -1) {
      SetErrorText("Failed to create parser.");
    } else if (result == -2) {
      SetErrorText("Failed to parse printout.");
    } else if (found != kTableFiles) {
      SetErrorText(
          "Failed to locate DBTABFILE file.\nPlease check that the database table files \nDBTABFILE0-9 exist and are "
          "correctly defined");
      result = -1;
    }
    if (result == -1 || result == -2) {
      // On this kind the message replaces the earlier one and the shell is not tried. Elsewhere
      // only a failed parse (-2) leads to the shell; missing table files (-1) remain an error.
      if (GetRavixKind() == 2) {
        SetErrorText(
            "Hardware Retrieval is not supported by this Ravix11 \n This could be due to 2 reasons \n\n 1. The "
            "Database tables are not defined. \n\n 2. This Ravix11 does not have the Hardware Block.");
      } else if (result == -2) {
        // While the state is kFmsInspecting, both removal methods refuse at once; kFmsAdjunct is
        // set only after the inspection has succeeded and switches RemoveSubfile to shell
        // commands.
        m_fileSystem = kFmsInspecting;
        result = InspectAdjunct();
        if (result >= 0) m_fileSystem = kFmsAdjunct;
      }
    }
  }
  if (result >= 0)
    for (int i = 0; i < kTableFiles; ++i)
      if (m_entries[i].nextSubfile.Length() == 0) RemoveNextSubfile(i);
  if (result < 0) SetStatus("Failed to retrieve database file info.");
  PopStatus();
  return result;
}

long CFms::RemoveNextSubfile(int entry) {
  if (m_fileSystem == kFmsInspecting) return -1;
  // On the adjunct processor InspectAdjunct leaves each next subfile it records empty, so an empty
  // one says nothing there and nothing is removed.
  if (m_fileSystem == kFmsAdjunct) return 0;
  const TTableFileEntry& file = m_entries[entry];
  std::string next = NextSubfileNumber(file.activeSubfile.Text(), file.subfileCount.Text());
  if (next.empty()) return -1;
  return RemoveSubfile(file.name + "-" + next.c_str());
}

long CFms::PrintTable(const char* table) {
  PushStatus("Printing table %s on file", table);
  KqString upper = table;
  upper.ToUpper();
  std::string command = std::string("DBTSP:TAB=") + (upper.Text() ? upper.Text() : "") + ",FILE;";
  std::string answer;
  long result = Command(command.c_str(), 100000, &answer);
  InterpretationResult interpreted;
  interpreted.modelDirectory = m_modelDirectory;
  interpreted.commandKind = kCmdTablePrint;
  if (result >= 0) {
    InterpretResult(answer.c_str(), &interpreted);
    // The command must be both executed and answered with STARTED before values[2] is taken as the
    // file name; the two error codes tell these cases apart.
    if (interpreted.kind != kResultExecuted) result = kFmsNotStarted;
    else if (interpreted.values[1] != "STARTED") result = kFmsWrongEvent;
  }
  std::string completion;
  if (result >= 0) {
    m_printedFile = interpreted.values[2];
    // The completion arrives as a separate printout after the channel is released, hence the
    // second receive with its far longer time limit of 1000000.
    result = m_terminal->ReleaseChannel();
    TCounted text;
    if (result >= 0) result = m_terminal->ReceivePrintout(&text.text, 1000000);
    completion = text.str();
    // The printout must carry the expected heading, name our file below the first line and not
    // report a failed execution; otherwise it may belong to some other print.
    if (result >= 0 && (!Has(completion, "DATABASE TABLE FILE PRINTOUT STATUS") ||
                        !AfterFirstLine(completion, m_printedFile.Text() ? m_printedFile.Text() : "") ||
                        NotExecuted(completion)))
      result = -1;
  }
  if (result < 0) {
    SetErrorText("Failed to print table %s on file.", table);
    PopStatus();
    return result;
  }
  InterpretationResult done;
  done.modelDirectory = m_modelDirectory;
  done.commandKind = kCmdTablePrint;
  InterpretResult(completion.c_str(), &done);
  if (done.values[1] == "COMPLETED") {
    // Marks that there is a subfile to remove; GetTableFile deletes nothing without it.
    m_printed = true;
    result = 0;
  } else if (done.values[1] == "INTERRUPTED") {
    // values[3] holds the fault code; the finished text goes through "%s" so that its contents are
    // not read as a format.
    SetErrorText("%s", PrintFaultText(atol(done.values[3].Text() ? done.values[3].Text() : "0"), table,
                                      m_printedFile.Text() ? m_printedFile.Text() : "")
                           .c_str());
    result = kFmsInterrupted;
  }
  PopStatus();
  return result;
}

long CFms::ReadSubfile(TByteBuffer* contents) {
  PushStatus("Reading database file");
  const char* subfile = m_printedSubfile.Text() ? m_printedSubfile.Text() : "";
  std::string command = std::string("IOFAT:FILE=") + subfile + ",HEX;";
  std::string answer, dump;
  long result = Command(command.c_str(), 100000, &answer);
  if (result >= 0) {
    // The refusal is tested first; only an answer with ORDERED announces a dump, and any other
    // answer is a failure.
    if (Has(answer, "NOT ") && Has(answer, " ACCEPTED")) result = -1;
    else if (Has(answer, "ORDERED")) result = m_terminal->WaitForPrompt(nullptr, 10000);
    else result = -1;
  }
  if (result >= 0) result = m_terminal->ReleaseChannel();
  if (result >= 0) {
    TCounted text;
    result = m_terminal->ReceivePrintout(&text.text, 100000);
    std::string printout = text.str();
    // Each search starts where the last one ended, and a miss is passed along as npos. The dump
    // thus begins on the line after the one that names the subfile, behind the FILE DUMP heading.
    size_t at = printout.find("FILE DUMP");
    size_t name = at == std::string::npos ? at : printout.find(subfile, at);
    size_t line = name == std::string::npos ? name : printout.find('\n', name);
    // A printout that is no dump of the subfile hands nothing on.
    if (result >= 0 && line == std::string::npos) result = -1;
    if (result >= 0) dump = printout.substr(line + 1);
    // A fault reported within the dump rejects all of it, so a partly read file is not converted.
    if (result >= 0 && Has(dump, "FAULT CODE")) result = -1;
  }
  if (result < 0) {
    SetErrorText("Failed to read database file.");
    PopStatus();
    return result;
  }
  SetStatus("Converting database file");
  ConvertDump(dump.c_str(), contents);
  PopStatus();
  return 0;
}

long CFms::RemoveSubfile(const KqString& subfile) {
  if (m_fileSystem == kFmsInspecting) return -1;
  PushStatus("Removing database file");
  const char* name = subfile.Text() ? subfile.Text() : "";
  std::string answer;
  long result = 0;
  if (m_fileSystem == kFmsIoGroup) {
    // The removal runs inside a session that INMCT opens and END closes; its result printout comes
    // only after the channel is released, as with the table print.
    result = m_terminal->MakeReady();
    if (result >= 0) result = m_terminal->SendCommand("INMCT:SPG=0;");
    if (result >= 0) result = m_terminal->WaitForPrompt(nullptr, 10000);
    if (result >= 0) result = Command((std::string("INFIR:FILE=") + name + ";").c_str(), 10000, &answer);
    if (result >= 0) {
      if (Has(answer, "NOT ") && Has(answer, " ACCEPTED")) {
        result = -1;
      } else if (Has(answer, "ORDERED")) {
        result = m_terminal->SendCommand("END;");
        if (result >= 0) result = m_terminal->WaitForPrompt(nullptr, 10000);
      } else {
        result = -1;
      }
    }
    if (result >= 0) result = m_terminal->ReleaseChannel();
    if (result >= 0) {
      TCounted text;
      result = m_terminal->ReceivePrintout(&text.text, 100000);
      std::string removal = text.str();
      if (result >= 0 &&
          (!Has(removal, "FILE REMOVING RESULT") || !AfterFirstLine(removal, name) || NotExecuted(removal)))
        result = -1;
    }
  } else {
    bool sarnex40 = IsSarnex40Target();
    result = Command(sarnex40 ? "aploc;" : "exit;", 10000, nullptr);
    // The shell branch removes the generation before the one named: for DBTABFILE3-0000000124 it
    // sends cpfrm DBTABFILE3-0000000123. The part from the last dash on is cut off before the new
    // number is added.
    std::string file = name, generation = PreviousGeneration(name);
    size_t dash = file.rfind('-');
    if (dash != std::string::npos) file.resize(dash);
    if (result >= 0) result = Command(("cpfrm " + file + "-" + generation).c_str(), 10000, nullptr);
    if (result >= 0) result = Command(sarnex40 ? "exit" : "mml", 10000, nullptr);
  }
  PopStatus();
  return result < 0 ? result : 0;
}

long CFms::InspectAdjunct() {
  bool sarnex40 = IsSarnex40Target();
  if (m_terminal->SendCommand(sarnex40 ? "aploc;" : "exit;") < 0) return -1;
  m_terminal->ReceivePrintout(nullptr, 10000);
  // A listing: lines until the first answer that is neither a line nor a
  // time-out.
  auto collect = [&](std::string* text) {
    // A time-out adds an empty line and reading goes on. After a received line that makes two line
    // feeds in a row, which FillBoardList takes as the end of a block.
    for (;;) {
      TCounted line;
      long got = m_terminal->ReceiveLine(&line.text, 3000);
      if (got >= 0) {
        *text += line.str() + "\n";
      } else if (got == kIvTimedOut) {
        *text += "\n";
      } else {
        *text += "\n";
        return;
      }
    }
  };
  if (sarnex40 && IsBoardInventoryRequested()) {
    std::string listing;
    KqString x = "?", y = "?";
    if (m_terminal->SendCommand("hwils") < 0) return -1;
    collect(&listing);
    // The labelled position is tried first; hwifetch is sent only if neither label was found.
    if (!PositionFromLabels(listing, &x, &y)) {
      if (m_terminal->SendCommand("hwifetch") < 0) return -1;
      collect(&listing);
      PositionFromLines(listing, &x, &y);
    }
    g_adjunct.x = x;
    g_adjunct.y = y;
    listing.clear();
    if (m_terminal->SendCommand("fcc_getbib") < 0) return -1;
    collect(&listing);
    size_t count = 0;
    // One record is made for each SERIALNO in the listing, because FillBoardList fills existing
    // records and adds none.
    for (size_t at = listing.find("SERIALNO"); at != std::string::npos; at = listing.find("SERIALNO", at + 1)) ++count;
    g_adjunct.boards.assign(count, TAdjunctBoard());
    FillBoardList(listing, &g_adjunct.boards);
    // Clears the request so that later inspections skip the board listing until it is asked for
    // again.
    ClearBoardInventoryRequest();
  }
  if (m_terminal->SendCommand("cpfls -ql") < 0) return -1;
  for (;;) {
    TCounted line;
    // Unlike in the listings above, a time-out also ends this loop.
    if (m_terminal->ReceiveLine(&line.text, 10000) < 0) break;
    std::string text = line.str();
    size_t at = text.find(kTableFilePrefix);
    // Only lines with "inf" and a table file name followed by a digit open an entry; that digit is
    // the index into m_entries.
    if (!Has(text, "inf") || at == std::string::npos || at + 9 >= text.size() || !isdigit((unsigned char)text[at + 9]))
      continue;
    int entry = text[at + 9] - '0';
    std::string next;
    bool read = false, ended = false;
    // The number stands on a later line, so up to six lines are tried for one of at least 42
    // characters. If none is long enough the entry keeps its old values; if the lines run out, the
    // whole listing ends.
    for (int i = 0; i < 6 && !read && !ended; ++i) {
      TCounted more;
      ended = m_terminal->ReceiveLine(&more.text, 10000) < 0;
      next = more.str();
      read = !ended && next.size() >= 42;
    }
    if (ended) break;
    if (!read) continue;
    next.resize(42);
    char number[16];
    // The number is in the ten characters from position 32 and is padded with zeros to ten digits,
    // so 12 becomes "0000000012". PreviousGeneration relies on this width, as it takes the last
    // ten characters of the subfile name.
    snprintf(number, sizeof number, "%010ld", atol(next.c_str() + 32));
    m_entries[entry].activeSubfile = number;
    m_entries[entry].nextSubfile = "";
    m_entries[entry].subfileCount = "";
  }
  PumpMessagesFor(200);
  if (m_terminal->SendCommand(sarnex40 ? "exit" : "mml") < 0) return -1;
  m_terminal->ReceivePrintout(nullptr, 10000);
  return 0;
}
