// The database set-up: reading the set-up files, the dictionaries of
// tables and attributes, and the create and insert statements.
#include "dbsetup.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "ivops.h"
#include "ivtypes.h"
#include "ivvalues.h"

namespace {

// Hands back the negated number, so callers can return the result directly and test it as rc < 0:
// InternalError(105) answers -105 and leaves "(105)" in the error text.
long InternalError(long number) {
  SetErrorText("[Database setup] Internal error (%ld)", number);
  return -number;
}

// One field as a zero-ended text.
std::string FieldText(const char* line, int index) {
  // A missing field (-1) and an empty one (0) both come back as an empty text; callers that need a
  // value must refuse the empty text themselves.
  const char* start = nullptr;
  int length = GetField(line, index, &start);
  return length > 0 ? std::string(start, (size_t)length) : std::string();
}

// The conversion must yield exactly the two bytes of one number, so an empty field or any other
// converted length is refused.
bool ReadNumber(const std::string& text, uint16_t* value) {
  if (text.empty()) return false;
  return ConvertText(text.c_str(), value, sizeof *value, kTypeUInt16) == (long)sizeof *value;
}

// A list of 16-bit numbers separated by ";"; an empty text is an empty list.
bool ReadNumberList(const std::string& text, std::vector<uint16_t>* list) {
  list->clear();
  if (text.empty()) return true;
  // n numbers take at least 2n - 1 characters, so half the length plus one is room enough: "3;7"
  // has 3 characters and gets 3 / 2 + 1 = 2 places.
  std::vector<uint16_t> values(text.size() / 2 + 1);
  long length = ConvertText(text.c_str(), values.data(), values.size() * 2, kTypeUInt16);
  // The length is in bytes; an odd one would cut a number in half. On failure the caller's list
  // stays empty, as it was cleared above.
  if (length < 0 || length % 2) return false;
  values.resize((size_t)length / 2);
  *list = values;
  return true;
}

// The header's columns by name, or the failure number of the first
// missing one.
long FindColumns(const char* text, const char* const* names, const long* failures, int count, int* columns) {
  // names, failures and columns run in parallel: columns[i] receives the place of names[i], so the
  // columns may stand in any order in the file.
  for (int i = 0; i < count; ++i) {
    columns[i] = FindHeaderColumn(text, names[i]);
    if (columns[i] < 0) return InternalError(failures[i]);
  }
  return 0;
}

// Every row of a meta file after its header; rows are lines that are not
// empty.
template <typename Row>
long ForEachRow(const char* text, long fieldFailure, Row row) {
  int header = CountHeaderColumns(text);
  for (const char* line = NextLine(text); line; line = NextLine(line)) {
    if (*line == '\n') continue;
    // A row must have exactly as many fields as the header. A trailing tab counts as one more,
    // empty field.
    if (CountHeaderColumns(line) != header) return InternalError(fieldFailure);
    long rc = row(line);
    // The first failing row ends the walk; what earlier rows stored in the set-up stays there.
    if (rc < 0) return rc;
  }
  return 0;
}

// A meta file must have a header and at least one line after it.
long CheckMetaText(const char* text) {
  // 105 means there is no usable header line, 110 below that nothing follows it. A lone empty line
  // after the header passes here and simply gives no rows.
  if (!text[0] || text[0] == '\n' || !strchr(text, '\n')) return InternalError(105);
  const char* next = NextLine(text);
  if (!next) return InternalError(110);
  return 0;
}

// Fills setup->tables, indexed by the table's own number and not by its row. The attribute numbers
// in the two lists are not looked up here; SetupCreateStatement does that, so the attributes may
// be read afterwards.
long ParseTables(DatabaseSetup* setup, const char* text) {
  long rc = CheckMetaText(text);
  if (rc < 0) return rc;
  static const char* const names[] = {"zTableNo", "zLabel", "zPrimAttr", "zSecAttr"};
  static const long failures[] = {115, 120, 121, 122};
  int col[4];
  rc = FindColumns(text, names, failures, 4, col);
  if (rc < 0) return rc;
  return ForEachRow(text, 130, [&](const char* line) -> long {
    uint16_t number;
    if (!ReadNumber(FieldText(line, col[0]), &number)) return InternalError(134);
    // This must come before the indexing below, as the number is taken straight from the file.
    if (number >= kSetupTableCount) return InternalError(135);
    TSetupTable& table = setup->tables[number];
    // A table number used twice is an error; the second row does not replace the first.
    if (table.defined) return InternalError(136);
    table.name = FieldText(line, col[1]);
    if (!ReadNumberList(FieldText(line, col[2]), &table.primary)) return InternalError(140);
    if (!ReadNumberList(FieldText(line, col[3]), &table.other)) return InternalError(141);
    // Set last, so a row that failed halfway never counts as a defined table.
    table.defined = true;
    return 0;
  });
}

// A type code as a decimal number or, from a letter on, one signature
// element.
bool ReadTypeCode(const std::string& text, uint8_t* type) {
  if (text.empty()) return false;
  // Characters above '9' in the character set, letters among them, go to the signature parser. The
  // size it reports is dropped, since the attribute's size comes from zMaxSize.
  if (text[0] > '9') {
    uint16_t size;
    ParseSignatureElement(text.c_str(), type, &size);
    return true;
  }
  uint16_t number;
  if (!ReadNumber(text, &number) || number > 255) return false;
  *type = (uint8_t)number;
  return true;
}

// Works as ParseTables does, with setup->attributes indexed by attribute number, duplicates
// refused and defined set last.
long ParseAttributes(DatabaseSetup* setup, const char* text) {
  long rc = CheckMetaText(text);
  if (rc < 0) return rc;
  static const char* const names[] = {"zAttribNo", "zLabel", "zDataType", "zMaxSize", "zDefault", "zExtra"};
  static const long failures[] = {205, 206, 207, 208, 209, 210};
  int col[6];
  rc = FindColumns(text, names, failures, 6, col);
  if (rc < 0) return rc;
  return ForEachRow(text, 215, [&](const char* line) -> long {
    uint16_t number;
    if (!ReadNumber(FieldText(line, col[0]), &number)) return InternalError(216);
    if (number >= kSetupAttributeCount) return InternalError(220);
    TSetupAttribute& attribute = setup->attributes[number];
    if (attribute.defined) return InternalError(226);
    uint8_t type;
    uint16_t size;
    // Both fields are read into locals first, so a bad type or size leaves the attribute
    // untouched.
    if (!ReadTypeCode(FieldText(line, col[2]), &type) || !ReadNumber(FieldText(line, col[3]), &size))
      return InternalError(230);
    attribute.label = FieldText(line, col[1]);
    attribute.type = type;
    attribute.size = size;
    attribute.defaultText = FieldText(line, col[4]);
    attribute.extra = FieldText(line, col[5]);
    attribute.defined = true;
    return 0;
  });
}

// The numbers in a table's lists can be any 16-bit value, so null covers both one out of range and
// one no row defined.
const TSetupAttribute* AttributeOf(const DatabaseSetup& setup, uint16_t number) {
  if (number >= kSetupAttributeCount || !setup.attributes[number].defined) return nullptr;
  return &setup.attributes[number];
}

// The attribute whose column name is exactly name, or -1.
int AttributeNamed(const DatabaseSetup& setup, const char* name, size_t length) {
  for (int i = 0; i < kSetupAttributeCount; ++i) {
    const TSetupAttribute& a = setup.attributes[i];
    // The name points into the file's text and is not zero-ended. Comparing lengths first makes
    // the match exact and keeps memcmp inside the label. If two attributes share a label, the
    // lower number wins.
    if (a.defined && a.label.size() == length && !memcmp(a.label.data(), name, length)) return i;
  }
  return -1;
}

// Sets one parameter from its text; an empty field is NULL.
long SetFieldParam(ISqlStmt* stmt, int index, int attribute, const TSetupAttribute& a, const char* text,
                   size_t length) {
  // The length is tested before anything else, so an empty text field is stored as NULL too, not
  // as an empty string.
  if (!length) return stmt->SetParam(index, nullptr, 0);
  std::string field(text, length);
  if (a.type == kTypeText) return stmt->SetParam(index, field.data(), (long)length);
  // This one attribute may be written in letters as well as digits, as ReadTypeCode accepts it;
  // the letter form is stored as its one-byte type code. Digits take the ordinary conversion
  // below.
  if (attribute == kTypeCodeAttribute && field[0] > '9') {
    uint8_t type;
    uint16_t size;
    ParseSignatureElement(field.c_str(), &type, &size);
    return stmt->SetParam(index, &type, 1);
  }
  // At least one byte, so that an attribute of size 0 still gives the conversion a real buffer.
  size_t capacity = a.size ? a.size : 1;
  std::vector<uint8_t> value(capacity);
  long converted = ConvertText(field.c_str(), value.data(), capacity, a.type);
  if (converted < 0) return InternalError(425);
  return stmt->SetParam(index, value.data(), converted);
}

// The data file's header decides which columns are filled, and in what order. For table T and
// header "A", tab, "B" the statement is "insert into T (A,B) values(?,?)"; columns left out of the
// header are not named in it.
long InsertRows(const DatabaseSetup& setup, int table, const char* text) {
  const std::string& name = setup.tables[table].name;
  int count = CountHeaderColumns(text);
  std::vector<int> attributes((size_t)count);
  std::string sql = "insert into " + name + " (";
  std::string marks;
  for (int i = 0; i < count; ++i) {
    const char* start = nullptr;
    int length = GetField(text, i, &start);
    int attribute = AttributeNamed(setup, start, length > 0 ? (size_t)length : 0);
    if (attribute < 0) {
      SetErrorText("Could not insert row in %s\nAttribute %s missing\nError id: 405", name.c_str(),
                   std::string(start, length > 0 ? (size_t)length : 0).c_str());
      return -405;
    }
    // Remembers which attribute stands at each file position; binding and setting parameters below
    // both go by this order.
    attributes[i] = attribute;
    sql += (i ? "," : "") + setup.attributes[attribute].label;
    marks += i ? ",?" : "?";
  }
  sql += ") values(" + marks + ")";
  const char* line = NextLine(text);
  // Tells a header that is not ended by a line feed from one that merely has no rows. The latter
  // goes on, executes nothing and succeeds.
  if (!line && !strchr(text, '\n')) return kSetupHeaderOpen;
  ISqlStmt* stmt = nullptr;
  long rc = setup.db->Prepare(sql.c_str(), &stmt);
  if (rc < 0) return rc;
  // From here on failures are carried in rc instead of returned, so that control reaches
  // stmt->Free() below on each path.
  for (int i = 0; i < count && rc >= 0; ++i) {
    const TSetupAttribute& a = setup.attributes[attributes[i]];
    rc = stmt->BindParam(i, kBindInput, a.type, a.size);
  }
  bool afterEmpty = false;
  for (; line && rc >= 0; line = NextLine(line)) {
    // An empty line directly after a row is skipped.
    if (*line == '\n' && !afterEmpty) {
      // Only one empty line is passed over at a time: a second in succession is taken as a row
      // with 0 fields. The line right after the header is treated like one after a row.
      afterEmpty = true;
      continue;
    }
    afterEmpty = false;
    // Checked before the fields are set, because GetField's -1 for a missing field would otherwise
    // be passed on as length 0 and stored as NULL.
    int fields = CountHeaderColumns(line);
    if (fields > count) rc = kSetupMoreFields;
    else if (fields < count) rc = kSetupFewerFields;
    for (int i = 0; i < count && rc >= 0; ++i) {
      const char* start = nullptr;
      int length = GetField(line, i, &start);
      rc = SetFieldParam(stmt, i, attributes[i], setup.attributes[attributes[i]], start,
                         length > 0 ? (size_t)length : 0);
    }
    if (rc >= 0) rc = stmt->Execute();
  }
  stmt->Free();
  return rc < 0 ? rc : 0;
}

// Drops, creates and fills one table; answers kIvCancelled when the
// operator ends the run.
long SetUpTable(const DatabaseSetup& setup, int table) {
  const std::string& name = setup.tables[table].name;
  // The result is ignored on purpose: on a first run there is nothing to drop.
  setup.db->ExecuteDirect(("drop table " + name).c_str());
  // A table that was not there is no failure.
  SetErrorText(nullptr);
  long rc = 0;
  // Two spellings of the column types are tried, since databases differ in the name of the 8-bit
  // type: form 0 says "tinyint", form 1 "byte".
  for (int form = 0; form < 2; ++form) {
    std::string sql;
    rc = SetupCreateStatement(setup, table, form, &sql);
    // A missing attribute fails the same way in either form, so the second is not tried and the
    // error text is kept for the question below.
    if (rc < 0) break;
    rc = setup.db->ExecuteDirect(sql.c_str());
    if (rc >= 0) break;
    // Only the first form's error is wiped; the second's must survive for AskContinue.
    if (form == 0) SetErrorText(nullptr);
  }
  if (rc < 0) return AskContinue(rc);
  std::unique_ptr<char[]> text;
  if (ReadSetupFile(setup.directory.c_str(), name.c_str(), &text) < 0) {
    // A table without a data file stays empty.
    SetErrorText(nullptr);
    return 0;
  }
  rc = InsertRows(setup, table, text.get());
  return rc < 0 ? AskContinue(rc) : 0;
}

// Closes a handle when it leaves scope.
struct TFileHandle {
  HANDLE h;
  ~TFileHandle() {
    // CreateFile reports failure with INVALID_HANDLE_VALUE and not with null, so that is the value
    // to test.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

// The order of the tests matters: long values first whatever their type, then sized text, then
// binary values wider than one element of their type, and only then the plain types.
std::string SetupColumnType(uint8_t type, int size, int form) {
  char text[32];
  if (IsLongValue(size)) return type == kTypeText ? "text" : "image";
  if (type == kTypeText && size > 1) {
    snprintf(text, sizeof text, "varchar(%d)", size);
    return text;
  }
  // A size above the type's natural one means several values in one column. With a natural size of
  // 2, a size of 8 gives "varbinary(9)", one byte more than the attribute's size.
  if (type != kTypeText && size > NaturalSize(type)) {
    snprintf(text, sizeof text, "varbinary(%d)", size + 1);
    return text;
  }
  switch (type) {
    case kTypeText: return "char(1)";
    case kTypeUInt8:
    case kTypeInt8: return form == 0 ? "tinyint" : "byte";
    case kTypeUInt16:
    case kTypeInt16: return "smallint";
    case kTypeUInt32:
    case kTypeInt32: return "integer";
    case kTypeDate: return "smalldatetime";
    case kTypeDateTime: return "datetime";
  }
  // Reached by types the switch does not list, stored as raw bytes of their size.
  snprintf(text, sizeof text, "binary(%d)", size);
  return text;
}

// With key A and other column B, both 32-bit, table T gives "create table T (A integer not null,B
// integer null,constraint T_ primary key (A))", with a line feed before each column and before the
// constraint. *sql is written on success only.
long SetupCreateStatement(const DatabaseSetup& setup, int table, int form, std::string* sql) {
  const TSetupTable& t = setup.tables[table];
  std::string s = "create table " + t.name + " (";
  const std::vector<uint16_t>* lists[2] = {&t.primary, &t.other};
  for (int which = 0; which < 2; ++which)
    for (uint16_t number : *lists[which]) {
      const TSetupAttribute* a = AttributeOf(setup, number);
      if (!a) {
        SetErrorText("Could not create table %s\nAttribute %ld missing\nError id: %d", t.name.c_str(),
                     (long)number, which == 0 ? 305 : 306);
        // The number tells which list named the missing attribute: 305 the key, 306 the other
        // columns.
        return which == 0 ? -305 : -306;
      }
      s += "\n" + a->label + " " + SetupColumnType(a->type, a->size, form) + (which == 0 ? " not null," : " null,");
    }
  if (!t.primary.empty()) {
    s += "\nconstraint " + t.name + "_ primary key (";
    for (uint16_t number : t.primary) {
      const TSetupAttribute* a = AttributeOf(setup, number);
      if (!a) return InternalError(342);
      s += a->label + ",";
    }
    // Turns the comma after the last key column into the bracket that closes the key; the next
    // line closes the column list.
    s.back() = ')';
    s += ")";
  } else if (s.back() == ',') {
    // Without a key, the comma after the last column becomes the closing bracket. The branch below
    // is for a table with no columns, where there is no comma to replace.
    s.back() = ')';
  } else {
    s += ")";
  }
  *sql = s;
  return 0;
}

long ReadSetupFile(const char* directory, const char* table, std::unique_ptr<char[]>* text) {
  text->reset();
  std::string path = std::string(directory) + "\\" + table + ".txt";
  // The whole path is lowered, directory included, so messages show it that way: "C:\Setup" and
  // "Tables" become "c:\setup\tables.txt".
  CharLowerBuffA(&path[0], (DWORD)path.size());
  TFileHandle file = {CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) {
    SetErrorText("Could not open '%s'", path.c_str());
    return kSetupOpenFailed;
  }
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.h, &size)) {
    SetErrorText("Read error\nFile: %s", path.c_str());
    return kSetupReadFailed;
  }
  // Room for an added line feed and the end zero; a file too large to
  // hold is a file error like one too large to take.
  char* buffer = nullptr;
  // The limits are checked on the 64-bit size, before it is narrowed for the allocation and for
  // ReadFile.
  if (size.QuadPart >= kSetupFileMinSize && size.QuadPart <= kSetupFileMaxSize)
    buffer = new (std::nothrow) char[(size_t)size.QuadPart + 2];
  if (!buffer) {
    SetErrorText("File error\nFile: %s", path.c_str());
    return kSetupSizeFailed;
  }
  text->reset(buffer);
  DWORD want = (DWORD)size.QuadPart, got = 0;
  // A short read counts as a failure, and the buffer is dropped so the caller never sees half a
  // file.
  if (!ReadFile(file.h, buffer, want, &got, nullptr) || got != want) {
    text->reset();
    SetErrorText("Read error\nFile: %s", path.c_str());
    return kSetupReadFailed;
  }
  // Text mode: a carriage return before a line feed goes.
  size_t kept = 0;
  // Packs the text in place; kept never passes i, so nothing unread is overwritten. A carriage
  // return without a line feed after it stays.
  for (size_t i = 0; i < got; ++i)
    if (!(buffer[i] == '\r' && i + 1 < got && buffer[i + 1] == '\n')) buffer[kept++] = buffer[i];
  // Guarantees that the last line is ended, which the line functions below rely on. Five bytes
  // without a final line feed become six plus the zero, just the size + 2 allocated.
  if (!kept || buffer[kept - 1] != '\n') buffer[kept++] = '\n';
  buffer[kept] = 0;
  return 0;
}

// Reads both meta files completely before touching the database, so an error in either leaves the
// existing tables as they were. Then the defined tables are rebuilt in ascending number.
long RunDatabaseSetup(const char* directory, const char* tablesFile, const char* attributesFile, ISqlDb* db,
                      int metaOnly) {
  PushStatus("Preparing database");
  PumpMessagesFor(200);
  std::unique_ptr<DatabaseSetup> setup(new (std::nothrow) DatabaseSetup);
  if (!setup) {
    PopStatus();
    return kIvFailed;
  }
  setup->directory = directory;
  setup->tablesFile = tablesFile;
  setup->attributesFile = attributesFile;
  setup->metaOnly = metaOnly != 0;
  setup->db = db;
  // Paired with the Release after the loop; the code between them carries failures in rc and does
  // not return early.
  db->AddRef();
  std::unique_ptr<char[]> text;
  long rc = ReadSetupFile(directory, tablesFile, &text);
  if (rc >= 0) rc = ParseTables(setup.get(), text.get());
  if (rc >= 0) rc = ReadSetupFile(directory, attributesFile, &text);
  if (rc >= 0) rc = ParseAttributes(setup.get(), text.get());
  // The parsed set-up holds its own copies of the strings, so the file text can go before the
  // tables are filled.
  text.reset();
  for (int table = 0; rc >= 0 && table < kSetupTableCount; ++table) {
    // Undefined numbers are gaps, not errors. With metaOnly set, tables numbered kMetaTableCount
    // and above are neither dropped nor created.
    if (!setup->tables[table].defined || (setup->metaOnly && table >= kMetaTableCount)) continue;
    // Handles waiting window messages between tables, as the run occupies this thread.
    PumpMessages();
    rc = SetUpTable(*setup, table);
  }
  db->Release();
  PopStatus();
  return rc < 0 ? rc : 0;
}

int FindHeaderColumn(const char* text, const char* name) {
  size_t length = strlen(name);
  int count = CountHeaderColumns(text);
  for (int i = 0; i < count; ++i) {
    const char* start = nullptr;
    int field = GetField(text, i, &start);
    // Length and bytes must both agree, case included: "zLabel" does not match "zLabelNo". The
    // first match wins.
    if (field >= 0 && (size_t)field == length && !memcmp(start, name, length)) return i;
  }
  return -1;
}

// Serves for rows as well as headers. The count is the tabs plus one, so two tabs in a row enclose
// an empty field; an empty line has 0 columns, not 1.
int CountHeaderColumns(const char* text) {
  if (!text || !*text || *text == '\n') return 0;
  int count = 1;
  for (; *text && *text != '\n'; ++text)
    if (*text == '\t') ++count;
  return count;
}

// Counts line feeds, so a last line without one is left out.
int CountLines(const char* text) {
  int count = 0;
  for (; text && *text; ++text)
    if (*text == '\n') ++count;
  return count;
}

// Answers the length, 0 for an empty field and -1 when the line has too few; on -1 *start is not
// set. For "a", two tabs, "b", index 1 gives 0, index 2 gives 1 and index 3 gives -1. *start
// points into the line and is not zero-ended.
int GetField(const char* line, int index, const char** start) {
  const char* at = line;
  for (int i = 0; i < index; ++i) {
    while (*at && *at != '\t' && *at != '\n') ++at;
    if (*at != '\t') return -1;
    ++at;
  }
  *start = at;
  const char* end = at;
  while (*end && *end != '\t' && *end != '\n') ++end;
  return (int)(end - at);
}

const char* NextLine(const char* text) {
  const char* end = text ? strchr(text, '\n') : nullptr;
  // A line feed at the very end of the text does not begin another line, so a properly ended file
  // yields no extra empty row.
  if (!end || !end[1]) return nullptr;
  return end + 1;
}
