// CDbs: the exchange transactions of single rows, and CDbsStmt: a table
// printed on a file, fetched and decoded row by row.
#include "ivdbs.h"

#include <cctype>
#include <cstring>

#include "ivinterp.h"
#include "ivops.h"
#include "ivtypes.h"

namespace {

constexpr long kWaitMs = 100000;
// The structure and the rows of a table file each start on a multiple of this size.
constexpr size_t kBlock = 2048;
// Looked for only where a list entry, a row or a value's flag may begin, so the same byte inside a
// value does not end anything.
constexpr uint8_t kEndMarker = 0xFF;

// Owns one counted text and frees it on every way out of Transaction, early returns included. It
// must not be copied, or two owners would free the same block.
struct TCounted {
  char* text = nullptr;
  ~TCounted() { FreeCounted(text); }
  const char* str() const { return text ? text : ""; }
};

// Turns a null text into "" so that strcmp and string building can take it. The pointer lasts only
// as long as the result's value.
const char* Value(const InterpretationResult& result, int i) {
  return result.values[i].Text() ? result.values[i].Text() : "";
}

// Sets the error text and passes the code through, so that a failure fits in one return statement.
long Failed(long code, const char* format, const char* a = "") {
  SetErrorText(format, a);
  return code;
}

}  // namespace

// ------------------------------------------------------------------ CDbs

CDbs::CDbs(const char* modelDirectory, ITerminal* terminal) : m_terminal(terminal), m_modelDirectory(modelDirectory) {
  // Holds the terminal until the destructor runs; the terminal must not be null.
  m_terminal->AddRef();
}

CDbs::~CDbs() { m_terminal->Release(); }

long CreateDbs(const char* modelDirectory, ITerminal* terminal, IDbs** dbs) {
  *dbs = new CDbs(modelDirectory ? modelDirectory : "", terminal);
  return 0;
}

HRESULT STDMETHODCALLTYPE CDbs::QueryInterface(REFIID, void** object) {
  *object = this;
  return 0;
}
ULONG STDMETHODCALLTYPE CDbs::AddRef() { return (ULONG)++m_refs; }
ULONG STDMETHODCALLTYPE CDbs::Release() {
  long left = --m_refs;
  if (left == 0) delete this;
  return (ULONG)left;
}

// The three row operations differ only in command word, interpretation kind and first failure
// code. Transaction counts down from that code through six values, so the ranges of the three must
// lie at least six apart.
HRESULT STDMETHODCALLTYPE CDbs::InsertRow(const char* table, const char* row) {
  return Transaction("dbtsi", kCmdRowInsert, kDbsInsertFailed, table, row);
}
HRESULT STDMETHODCALLTYPE CDbs::ChangeRow(const char* table, const char* row) {
  return Transaction("dbtsc", kCmdRowChange, kDbsChangeFailed, table, row);
}
HRESULT STDMETHODCALLTYPE CDbs::DeleteRow(const char* table, const char* row) {
  return Transaction("dbtse", kCmdRowDelete, kDbsDeleteFailed, table, row);
}

// Nothing is sent or read until Execute. Flags other than 0 are refused and leave *statement
// untouched.
HRESULT STDMETHODCALLTYPE CDbs::OpenTable(const char* table, const char* projection, long flags, IStmt** statement) {
  if (flags != 0) return kDbsNotImplemented;
  *statement = new CDbsStmt(this, table ? table : "", projection ? projection : "");
  return 0;
}

// dbtri; the row command; dbtre:com; whose outcome comes as the printout
// after the next empty command. The transaction is ended even when the row
// command was refused.
long CDbs::Transaction(const char* word, long commandKind, long firstFailure, const char* table, const char* row) {
  InterpretationResult result;
  result.modelDirectory = m_modelDirectory;
  // With first code N: N means no event came for dbtri, N-1 not STARTED, N-2 not COMMITTED, N-3 no
  // event for dbtre. After a refused row command it is N-4 with an event for dbtre and N-5
  // without. Negative terminal results are returned as they are.
  long code = firstFailure;
  long got = m_terminal->SendCommand("dbtri;");
  if (got < 0) return got;
  TCounted start;
  if ((got = m_terminal->ReceivePrintout(&start.text, kWaitMs)) < 0) return got;
  result.commandKind = kCmdTransactionStart;
  InterpretResult(start.str(), &result);
  if (result.kind != kResultEvent) {
    SetErrorText("\n%s%s%s\n\n%s", "The command ", "DBTRI", " failed", start.str());
    return code;
  }
  --code;
  if (strcmp(Value(result, 1), "STARTED") != 0) {
    SetErrorText("\n%s%s%s\n%s", "The command ", "DBTRI", " failed", "");
    return code;
  }
  --code;
  // Word "dbtsi", table "T" and row "A=1" give "dbtsi:tab=T,A=1;". The row text goes in unchanged.
  std::string command = std::string(word) + ":tab=" + (table ? table : "") + "," + (row ? row : "") + ";";
  if ((got = m_terminal->SendCommand(command.c_str())) < 0) return got;
  TCounted answer;
  if ((got = m_terminal->ReceivePrintout(&answer.text, kWaitMs)) < 0) return got;
  // A new result keeps values of the previous printout from being read as this one's. The
  // directory and command kind must therefore be set again before each InterpretResult.
  result = InterpretationResult();
  result.modelDirectory = m_modelDirectory;
  result.commandKind = commandKind;
  InterpretResult(answer.str(), &result);
  // Verdict and answer of the row command are kept here because the dbtre printout overwrites the
  // result, and both decide the final report.
  bool executed = result.kind == kResultExecuted;
  std::string report = answer.str();

  if ((got = m_terminal->SendCommand("dbtre:com;")) < 0) return got;
  TCounted prompt;
  if ((got = m_terminal->WaitForPrompt(&prompt.text, kWaitMs)) < 0) return got;
  if ((got = m_terminal->SendCommand(";")) < 0) return got;
  TCounted outcome;
  if ((got = m_terminal->ReceivePrintout(&outcome.text, kWaitMs)) < 0) return got;
  result = InterpretationResult();
  result.modelDirectory = m_modelDirectory;
  result.commandKind = kCmdTransactionEnd;
  InterpretResult(outcome.str(), &result);
  if (executed) {
    if (result.kind == kResultEvent && strcmp(Value(result, 1), "COMMITTED") == 0) {
      // The error text is set on success too, so its presence does not signal a failure.
      SetErrorText("\n%s%s%s\n%s", "The command ", "DBTRE", " succeeded", report.c_str());
      return 0;
    }
    if (result.kind == kResultEvent) {
      // Replaces the row command's answer with the event's values, joined by blanks.
      report = Value(result, 0);
      for (int i = 1; i < result.valueCount; ++i) report += std::string(" ") + Value(result, i);
    } else {
      --code;
      report = outcome.str();
    }
    SetErrorText("\n%s%s%s\n%s", "The command ", "DBTRE", " failed", report.c_str());
    return code;
  }
  // Steps past N-2 and N-3, which belong to an accepted row command.
  code -= 2;
  // When dbtre was answered by an event, the row command is what failed, so its own word and
  // answer are reported. Otherwise the dbtre printout is.
  if (result.kind == kResultEvent) {
    std::string upper = word;
    for (char& c : upper) c = (char)toupper((unsigned char)c);
    SetErrorText("\n%s%s%s\n\n%s", "The command ", upper.c_str(), " failed", report.c_str());
    return code;
  }
  SetErrorText("\n%s%s%s\n%s", "The command ", "DBTRE", " failed", outcome.str());
  return code - 1;
}

// -------------------------------------------------------------- CDbsStmt

CDbsStmt::CDbsStmt(CDbs* owner, const char* table, const char* projection)
    : m_owner(owner), m_fms(CreateFms(owner->Terminal())), m_table(table), m_projection(projection) {
  // Keeps the CDbs alive for as long as the statement exists, even after the caller has released
  // it.
  m_owner->AddRef();
}

CDbsStmt::~CDbsStmt() {
  // Released before the owner, whose last reference may go here and with it the owner's hold on
  // the terminal.
  m_fms->Release();
  m_owner->Release();
}

// The statement has no reference count. After this call neither it nor a pointer obtained from
// GetColumn may be used.
long __stdcall CDbsStmt::Free() {
  delete this;
  return 0;
}

// Nothing is held open, since the whole table sits in memory after decoding. Rows and position
// stay as they are.
long __stdcall CDbsStmt::Close() { return 0; }

// Blanks and punctuation separate names, and an underscore counts as punctuation: "Name, no_2"
// yields NAME and NO, then fails with -6888832 because "2" starts with a digit. Other characters,
// such as a tab, give -6888831. An empty projection asks for no columns.
long CDbsStmt::ParseProjection() {
  m_projected.clear();
  std::string text = m_projection.Text() ? m_projection.Text() : "";
  for (char& c : text) c = (char)toupper((unsigned char)c);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && !ispunct((unsigned char)text[end])) ++end;
    // A word of punctuation alone, or the blank between words.
    if (end == at) {
      ++at;
      continue;
    }
    std::string name = text.substr(at, end - at);
    at = end;
    for (char c : name)
      if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9'))
        return Failed(-6888831, "%s is not a valid attribute name", name.c_str());
    if (name[0] >= '0' && name[0] <= '9') return Failed(-6888832, "%s is not a valid attribute name", name.c_str());
    m_projected.push_back(name.c_str());
  }
  m_requestedCount = (long)m_projected.size();
  return 0;
}

// At the end of the contents the position stays where it is.
bool CDbsStmt::Byte(uint8_t* b) {
  if (m_position >= m_contents.size()) return false;
  *b = (uint8_t)m_contents[m_position++];
  return true;
}

// A length byte, then that many bytes: 03 41 42 43 reads as "ABC" and moves on by 4. Length 0
// gives an empty text; a text running past the end is refused and the output left unchanged.
bool CDbsStmt::Text(std::string* text) {
  uint8_t n;
  if (!Byte(&n) || m_position + n > m_contents.size()) return false;
  text->assign(m_contents, m_position, n);
  m_position += n;
  return true;
}

// To the next block; from a boundary a whole block on. False past the end.
bool CDbsStmt::Boundary() {
  // Position 100 goes to 2048, and 2048 goes to 4096. Landing exactly on the end is accepted, and
  // Fetch then answers kDbsPastEnd.
  m_position = (m_position / kBlock + 1) * kBlock;
  return m_position <= m_contents.size();
}

// Checks the projection first, so a bad name costs no table transfer. There is no early return,
// which keeps PushStatus and PopStatus paired.
long __stdcall CDbsStmt::Execute() {
  m_position = 0;
  PushStatus("Updating table %s", m_table.Text() ? m_table.Text() : "");
  long result = ParseProjection();
  if (result == 0) {
    TByteBuffer contents;
    result = m_fms->GetTableFile(m_table.Text() ? m_table.Text() : "", &contents, false);
    if (result >= 0) result = DecodeContents(contents);
    // The bytes can go now because DecodeContents made its own copy.
    FreeBytes(&contents);
  }
  PopStatus();
  return result;
}

// The same decoding for contents already at hand; the buffer stays the caller's.
long CDbsStmt::Decode(const TByteBuffer& contents) {
  long result = ParseProjection();
  return result ? result : DecodeContents(contents);
}

long CDbsStmt::DecodeContents(const TByteBuffer& contents) {
  // Stays 0 until every step has succeeded, so after a failed decoding Fetch and the column
  // methods refuse to answer.
  m_read = 0;
  m_contents.assign((const char*)contents.data, contents.data ? contents.length : 0);
  m_position = 0;
  if (m_contents.empty()) return Failed(-1, "File is empty");
  long result = DecodeSteps();
  if (result == 0) m_read = 1;
  return result;
}

// Reads one byte, a 6-byte stamp and two texts, then entries of 0x00 and three texts up to the end
// marker. The next block holds a type byte and a name for each attribute up to a marker, and the
// rows start at the block after that.
long CDbsStmt::DecodeSteps() {
  SetStatus("Parsing table information");
  uint8_t b;
  std::string a, c, d;
  if (!Byte(&b) || m_position + 6 > m_contents.size()) return Failed(-6888833, "Failed to parse table information");
  memcpy(m_stamp, m_contents.data() + m_position, 6);
  m_position += 6;
  if (!Text(&a) || !Text(&c)) return Failed(-6888833, "Failed to parse table information");
  for (;;) {
    if (!Byte(&b)) return Failed(-6888833, "Failed to parse table information");
    if (b == kEndMarker) break;
    if (b != 0x00 || !Text(&a) || !Text(&c) || !Text(&d))
      return Failed(-6888833, "Failed to parse table information");
  }
  if (!Boundary()) return Failed(-6888834, "Failed to parse table structure");
  SetStatus("Parsing table structure");
  m_attributes.clear();
  for (;;) {
    if (!Byte(&b)) return Failed(-6888834, "Failed to parse table structure");
    if (b == kEndMarker) break;
    TDbsAttribute attribute;
    // Codes 0, 1 and 2 are numbers of 1, 2 and 4 bytes; any other code is read as text.
    attribute.type = b == 0 ? kTypeUInt8 : b == 1 ? kTypeUInt16 : b == 2 ? kTypeUInt32 : kTypeText;
    if (!Text(&a)) return Failed(-6888834, "Failed to parse table structure");
    attribute.name = a.c_str();
    m_attributes.push_back(attribute);
  }
  m_attributeCount = (long)m_attributes.size();
  // Repeated names count too: naming one attribute three times fails on a table of two.
  if (m_requestedCount > m_attributeCount) return Failed(-6888837, "Failed to parse table structure");
  m_selected.clear();
  // Translates names into indexes in projection order. On success m_selected has exactly
  // m_requestedCount entries, which the column methods rely on when they check an index.
  for (const KqString& name : m_projected) {
    size_t i = 0;
    while (i < m_attributes.size() && !(m_attributes[i].name == name)) ++i;
    if (i == m_attributes.size()) {
      SetErrorText("The attribute %s could not be found in the table %s.", name.Text(), m_table.Text());
      return -6888838;
    }
    m_selected.push_back(i);
  }
  // Leaves the position on the first row, where Fetch begins.
  if (!Boundary()) return Failed(-6888834, "Failed to parse table values");
  return 0;
}

long __stdcall CDbsStmt::Fetch() {
  if (!m_read) {
    SetErrorText("The database table %s could not be read", m_table.Text() ? m_table.Text() : "");
    return kDbsNotRead;
  }
  SetStatus("Parsing table row");
  // Every value is emptied first, so one flagged 0x01 answers length 0 rather than the previous
  // row's bytes.
  for (TDbsAttribute& attribute : m_attributes) attribute.value.clear();
  if (m_position >= m_contents.size()) return kDbsPastEnd;
  // The marker is not consumed, so further calls give the same answer.
  if ((uint8_t)m_contents[m_position] == kEndMarker) return kDbsNoMoreRows;
  // All attributes are read, projected or not, because a value's place is known only by walking
  // over those before it. For a 16-bit number and a text, 00 01 02 00 02 41 42 gives the bytes 01
  // 02 and "AB".
  for (TDbsAttribute& attribute : m_attributes) {
    uint8_t flag;
    if (!Byte(&flag) || flag == kEndMarker) return Failed(kDbsRowFlagEnd, "Failed to scan table row");
    if (flag == 0x01) continue;
    if (flag != 0x00) return Failed(kDbsRowFlagBad, "Failed to scan table row");
    // Size 0 means a text, which brings its own length byte.
    size_t size = attribute.type == kTypeUInt8 ? 1 : attribute.type == kTypeUInt16 ? 2 : attribute.type == kTypeUInt32 ? 4 : 0;
    bool ok = size ? m_position + size <= m_contents.size() : Text(&attribute.value);
    if (!ok) {
      attribute.value.clear();
      return Failed(kDbsRowFlagEnd, "Failed to scan table row");
    }
    if (size) {
      // Numbers are kept as raw bytes in file order; no conversion takes place.
      attribute.value.assign(m_contents, m_position, size);
      m_position += size;
    }
  }
  return 0;
}

// Parameters and column writing are not supported. Each of these methods answers its own code,
// touches no argument and sets no error text.
long __stdcall CDbsStmt::SetParam(int, const void*, long) { return -6888811; }
long __stdcall CDbsStmt::GetParam(int, void**) { return -6888812; }
long __stdcall CDbsStmt::CopyParam(int, void*) { return -6888813; }
long __stdcall CDbsStmt::GetParamType(int) { return -6888814; }
long __stdcall CDbsStmt::GetParamMaxSize(int) { return -6888815; }
long __stdcall CDbsStmt::GetParamCount() { return -6888816; }
long __stdcall CDbsStmt::SetColumn(int, const void*, long) { return -6888817; }

// Length in bytes of the current row's value, or -1 before a successful decoding or for an index
// outside the projection.
long CDbsStmt::ColumnLength(int index) const {
  if (!m_read || index < 0 || index >= m_requestedCount) return -1;
  return (long)m_attributes[m_selected[(size_t)index]].value.size();
}

// The pointer leads into the statement's own value and holds only until the next Fetch, a new
// decoding or Free. An empty text and a value flagged 0x01 both answer 0.
long __stdcall CDbsStmt::GetColumn(int index, void** data) {
  if (!m_read) return -6888818;
  if (index < 0 || index >= m_requestedCount) return Failed(-6888819, "Failed to retrieve attribute");
  TDbsAttribute& attribute = m_attributes[m_selected[(size_t)index]];
  *data = (void*)attribute.value.data();
  return (long)attribute.value.size();
}

// The destination must have room for ColumnLength bytes; no ending zero is added.
long __stdcall CDbsStmt::CopyColumn(int index, void* destination) {
  if (!m_read) return -6888820;
  if (index < 0 || index >= m_requestedCount) return Failed(-6888821, "Failed to copy attribute");
  const std::string& value = m_attributes[m_selected[(size_t)index]].value;
  memcpy(destination, value.data(), value.size());
  return (long)value.size();
}

// Types come from the table structure, so they are known before the first Fetch.
long __stdcall CDbsStmt::GetColumnType(int index) {
  if (!m_read) return -6888822;
  if (index < 0 || index >= m_requestedCount) return Failed(-6888823, "Failed to retrieve attribute type");
  return m_attributes[m_selected[(size_t)index]].type;
}

// Depends on the column's type alone, not on the value in the current row.
long __stdcall CDbsStmt::GetColumnMaxSize(int index) {
  if (!m_read) return -6888824;
  if (index < 0 || index >= m_requestedCount) return Failed(-6888825, "Failed to retrieve attribute max size");
  switch (m_attributes[m_selected[(size_t)index]].type) {
    case kTypeText: return 31;
    case kTypeUInt8: return 1;
    case kTypeUInt16: return 2;
    case kTypeUInt32: return 4;
  }
  return Failed(-6888826, "Failed to retrieve attribute max size");
}

// Counts the projected columns, not the attributes of the table.
long __stdcall CDbsStmt::GetColumnCount() {
  if (!m_read) return -6888827;
  return m_requestedCount;
}
