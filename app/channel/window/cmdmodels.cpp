// The command model catalogue and the per-line check.
#include "cmdmodels.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <new>

#include "cmb_builder.h"
#include "command_expression.h"
#include "doclink.h"
#include "grammardirs.h"
#include "msgdlg.h"
#include "senselist.h"
#include "pxtrace.h"

namespace {

const unsigned kTraceError = 0x8001;
const unsigned kTraceDetail = 0x8007;
// Catalogues alive, valid or not; the last one to go takes the shared builder with it.
int catalogues = 0;

// The builder's message for a broken grammar file goes to the trace: the
// standard error stream of a program with windows is lost.
struct TTraceSink : CMB_MessageSink {
  // Borrowed from LoadModel for the length of one load, only to name the file in the trace.
  const char* path = "";
  void builderMessage(const char* text) override {
    TPxTrace::instance().Log(kTraceError, "CM Builder: PCM file syntax error in %s: %s", path, text);
  }
} traceSink;

// Plain ASCII ranges keep the locale out of it, and a character above 127, negative where char is
// signed, simply does not match.
bool IsAlnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }
const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}
bool FileExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// ------------------------------------------------------------ the catalogue

TCmdModels::TCmdModels(const char* path) : references(1), valid(0) {
  // Counted before any return, since the destructor counts down for invalid catalogues too.
  ++catalogues;
  if (!path) return;
  // A readable list without a single usable command leaves the catalogue invalid.
  if (ParseFileList(path) > 0) valid = 1;
}

TCmdModels::~TCmdModels() {
  for (TModel& entry : models) delete entry.model;
  // The builder lives as long as some catalogue may load a model.
  if (--catalogues == 0) CMB_builder::destroyInstance();
}

void TCmdModels::Release() {
  if (--references == 0) delete this;
}

int TCmdModels::Count() { return catalogues; }

// Reads the list line by line with fixed patterns and not as general XML, so each entry has to
// stand on a line of its own. It returns 0 when the file does not open, the first line does not
// start with the XML declaration or the type tag is absent.
int TCmdModels::ParseFileList(const char* path) {
  names.clear();
  listed.clear();
  FILE* file = fopen(path, "r");
  if (!file) {
    TPxTrace::instance().Log(kTraceDetail, "TCmdModels::ParseFileList() Could not open %s", path);
    return 0;
  }
  char line[2048];
  int count = 0;
  bool first = true, tag = false;
  while (fgets(line, sizeof line, file)) {
    if (first && strncmp(line, "<?xml version=", 14) != 0) {
      line[strcspn(line, "\r\n")] = 0;
      TPxTrace::instance().Log(kTraceDetail, "TCmdModels::ParseFileList() Incorrect XML version tag: \"%s\"", line);
      fclose(file);
      return 0;
    }
    first = false;
    if (strncmp(SkipBlanks(line), "<filelist type=\"pcm\">", 21) == 0) {
      tag = true;
      break;
    }
  }
  if (!tag) {
    TPxTrace::instance().Log(kTraceDetail, "TCmdModels::ParseFileList() File does not contain type tag");
    fclose(file);
    return 0;
  }
  bool ended = false;
  while (fgets(line, sizeof line, file)) {
    for (char* p = line; *p; ++p) *p = Upper(*p);
    if (strncmp(line, "</FILELIST>", 11) == 0) {
      ended = true;
      break;
    }
    const char* text = SkipBlanks(line);
    if (strncmp(text, "<FILE>", 6) != 0) continue;
    text += 6;
    const char* end = strstr(text, ".PCM</FILE>");
    if (!end) continue;
    std::string name(text, end - text);
    // An empty name, or one with the list's separator, cannot be looked up.
    if (name.empty() || name.find('.') != std::string::npos) continue;
    names += "." + name;
    listed.insert(name);
    ++count;
  }
  fclose(file);
  // Without the end tag the names read so far still count.
  if (!ended) TPxTrace::instance().Log(kTraceDetail, "TCmdModels::ParseFileList() File does not contain end tag");
  TPxTrace::instance().Log(kTraceDetail, "TCmdModels::ParseFileList() %d commands added from XML file", count);
  models.reserve(count);
  return count;
}

// Each name of the list as (start, length); the walk stops when f says so.
template <class F>
void TCmdModels::EachName(F f) const {
  // Each name runs from after its dot to the next dot or the end. In ".AB.C" the first round gives
  // start 1 and length 2, the second start 4 and length 1, and then at equals the size and the
  // loop ends.
  for (size_t at = 0; at < names.size();) {
    size_t start = at + 1, end = names.find('.', start);
    if (end == std::string::npos) end = names.size();
    // Leaving at once matters when f has erased from names, as the offsets held here no longer
    // fit.
    if (f(start, end - start)) return;
    at = end;
  }
}

int TCmdModels::IsListed(const char* code, int length) const {
  // The length is tested first, since a negative one would become a huge size in the cast.
  return length > 0 && listed.count(std::string(code, (size_t)length)) ? 1 : 0;
}

command_expression* TCmdModels::FindModel(const char* code) const {
  // The look-up is exact, so code must be upper case with underscores as in the list. The model
  // stays owned by the catalogue.
  auto found = byName.find(code);
  return found == byName.end() ? nullptr : found->second;
}

int TCmdModels::LoadModel(const char* path, const char* code) {
  if (!valid) return 0;
  command_expression* model = new (std::nothrow) command_expression();
  if (!model) {
    ShowMemoryFull();
    return 0;
  }
  CMB_builder* builder = CMB_builder::instance();
  traceSink.path = path;
  builder->setMessageSink(&traceSink);
  int status = model->load(path);
  // The sink is taken out again after success and failure alike, so the borrowed path is not used
  // beyond this load.
  builder->setMessageSink(nullptr);
  if (status == command_expression::success) {
    models.push_back(TModel{code, model});
    byName[code] = model;
    return 1;
  }
  delete model;
  // Forgetting the name keeps CheckLine from loading the same broken file again for every line
  // with this command.
  listed.erase(code);
  size_t length = strlen(code);
  EachName([&](size_t start, size_t n) {
    if (n != length || names.compare(start, n, code) != 0) return false;
    // The leading dot goes with the name: from ".A.B.C" the code B, at start 3, erases two
    // characters from 2 and leaves ".A.C". Returning true then stops the walk.
    names.erase(start - 1, n + 1);
    return true;
  });
  return 0;
}

int TCmdModels::FillListBox(HWND listBox) const {
  int added = 0;
  EachName([&](size_t start, size_t n) {
    // A list box answers a negative value on failure; one name added is enough for success, and
    // returning false goes on to the next.
    if (SendMessageA(listBox, LB_ADDSTRING, 0, (LPARAM)names.substr(start, n).c_str()) >= 0) added = 1;
    return false;
  });
  return added;
}

// ------------------------------------------------------------ files

void MakeTempPath(char* out, const char* name) {
  // out must hold MAX_PATH characters. The name follows the folder without a separator put in
  // between, and is cut when it does not fit.
  lstrcpynA(out, GetTempDir(), MAX_PATH);
  size_t length = strlen(out);
  lstrcpynA(out + length, name, (int)(MAX_PATH - length));
}

int FindGrammarFile(char* outPath, const char* name) {
  const char* dir = GetPcmDir();
  if (!dir) return 0;
  lstrcpynA(outPath, dir, MAX_PATH);
  size_t length = strlen(outPath), at = length;
  lstrcpynA(outPath + length, name, (int)(MAX_PATH - length));
  // Only the name part is upper-cased, the folder keeps its spelling. The name "add_user" is tried
  // as ADD_USER first and then as ADD_USER.pcm.
  for (char* p = outPath + at; *p; ++p) *p = Upper(*p);
  if (FileExists(outPath)) return 1;
  // A dot in a folder of the path is no extension of the name.
  if (strchr(outPath + at, '.') || strlen(outPath) + 4 >= MAX_PATH) return 0;
  // The length check above leaves room: at most 255 characters plus these four and the terminator
  // make 260, which is MAX_PATH.
  strcat(outPath, ".pcm");
  return FileExists(outPath);
}

void ReplaceBlanksWithUnderscore(const char* in, char* out) {
  // out needs as much room as in, terminator included, since each blank becomes exactly one
  // underscore.
  for (; *in; ++in, ++out) *out = *in == ' ' ? '_' : *in;
  *out = 0;
}

void ReplaceBlanksWithUnderscore(char* text) {
  for (; *text; ++text)
    if (*text == ' ') *text = '_';
}

// ------------------------------------------------------------ lines

int CutMmlCommandText(const char* line, int bangComments, char* out, int size) {
  // Works in two passes: the code, whose characters are checked, then the parameters, copied
  // unchecked up to the semicolon. "  add user: name=bob; x" gives "ADD USER: NAME=BOB". The text
  // in out counts only when the result is 1.
  if (size <= 0) return 0;
  out[0] = 0;
  const char* p = SkipBlanks(line);
  if (!*p || *p == '@' || *p == '#' || *p == ':') return 0;
  if (bangComments ? *p == '!' : (p[0] == '/' && p[1] == '*')) return 0;
  int n = 0;
  for (; *p && *p != ';' && *p != ':' && *p != ','; ++p) {
    // A blank belongs to the code only when a letter or digit follows; otherwise the code ends
    // here and the rest is copied as parameters.
    if (*p == ' ' && !IsAlnum(p[1])) break;
    char c = Upper(*p);
    // Any other character within the code, a tab included, means that the line is no command, as
    // with "user@host".
    if (!IsAlnum(c) && c != '_' && c != ' ') return 0;
    // Text that is too long is cut and not refused, with the last place kept for the terminator.
    if (n < size - 1) out[n++] = c;
  }
  for (; *p && *p != ';'; ++p)
    if (n < size - 1) out[n++] = Upper(*p);
  out[n] = 0;
  return n > 0;
}

int GetMmlCommandCode(const char* text, char* out, int size) {
  if (size <= 0) return 0;
  std::string code = GetMmlCommandCode(text);
  // A longer code is cut to size - 1 characters, and the length returned is that of the cut code.
  int n = (int)code.size() < size - 1 ? (int)code.size() : size - 1;
  memcpy(out, code.data(), (size_t)n);
  out[n] = 0;
  return n;
}

// ------------------------------------------------------------ the channel's part

void TChannelModels::Set(TCmdModels* models, int fetchedFlag) {
  // The caller's reference passes to this object, so Set adds none. Setting the catalogue already
  // held must not release it.
  if (catalogue && catalogue != models) catalogue->Release();
  catalogue = models;
  state = NoCatalogue;
  fetched = 0;
  if (models && models->IsValid()) {
    state = Loaded;
    present = 1;
    fetched = fetchedFlag;
  }
}

void TChannelModels::Free() {
  // Leaving early without a catalogue also leaves state alone, so a reload already requested stays
  // requested.
  if (!catalogue) return;
  catalogue->Release();
  catalogue = nullptr;
  state = NoCatalogue;
  present = 0;
  fetched = 0;
}

void TChannelModels::RequestReload() {
  // Free comes first, because it sets the state to NoCatalogue and would wipe out the request.
  Free();
  state = ReloadRequested;
}

int TChannelModels::GetGrammarFile(TDocLink& link, const char* name, char* outPath, int* outFetched) {
  char file[MAX_PATH];
  lstrcpynA(file, name, sizeof file);
  ReplaceBlanksWithUnderscore(file);
  // The models come from where the list came from: after a fetched list there is no falling back
  // to the grammar folder. A fetched file is left in the temporary folder for the caller to
  // delete.
  if (fetched) {
    MakeTempPath(outPath, file);
    *outFetched = link.FetchFile(file, outPath) ? 1 : 0;
    return *outFetched;
  }
  *outFetched = 0;
  return FindGrammarFile(outPath, file);
}

int TChannelModels::LoadFileList(TDocLink& link) {
  char path[MAX_PATH];
  MakeTempPath(path, "filelist.xml");
  int fromLink = link.FetchFile("filelist.xml", path) ? 1 : 0;
  // The link is tried first, the grammar folder second; in that case path is overwritten with the
  // file found there.
  if (!fromLink && !FindGrammarFile(path, "filelist.xml")) {
    Set(nullptr, 0);
    return 0;
  }
  TCmdModels* models = new TCmdModels(path);
  if (!models->IsValid()) {
    // Dropping the only reference destroys the invalid catalogue, and Set then receives null.
    models->Release();
    models = nullptr;
  }
  // The constructor has finished reading, so the temporary copy can go. A file of the grammar
  // folder is the original and must stay.
  if (fromLink) DeleteFileA(path);
  Set(models, fromLink);
  return models != nullptr;
}

int TChannelModels::LoadCommandModel(TDocLink& link, const char* code) {
  if (!catalogue) return 0;
  if (catalogue->HasModel(code)) return 1;
  char name[MAX_PATH];
  snprintf(name, sizeof name, "%s.pcm", code);
  char path[MAX_PATH];
  MakeTempPath(path, name);
  int fromLink = 0, result = 0;
  // When the file cannot be had the name stays listed and a later line tries again; only a file
  // that fails to load takes its name off the list.
  if (GetGrammarFile(link, name, path, &fromLink)) {
    result = catalogue->LoadModel(path, code);
    if (fromLink) DeleteFileA(path);
  }
  return result;
}

// The results 0, 2 and 6 are the flag words LineNotCommand, LineUnknownCommand and
// LineKnownCommand without their lowest bit.
int TChannelModels::CheckLine(TDocLink& link, const char* line, int bangComments) {
  char text[2048];
  if (!CutMmlCommandText(line, bangComments, text, sizeof text)) return 0;
  if (!catalogue) return 2;
  char code[2048];
  int length = GetMmlCommandCode(text, code, sizeof code);
  ReplaceBlanksWithUnderscore(code);
  // The order spares work: the length and the set look-up come before a load that may fetch a
  // file. The length still fits after the blanks were replaced, as that keeps the number of
  // characters.
  if (length <= 2 || !catalogue->IsListed(code, length) || !LoadCommandModel(link, code)) return 2;
  return 6;
}

int TChannelModels::FindTitle(const char* line, char* out, int size, int* startColumn, int* endColumn) const {
  const char* p = SkipBlanks(line);
  // The code ends at the first blank, tab, colon or semicolon. "  ADD_USER:A=1;" gives ADD_USER
  // with columns 2 and 10, the end lying just past the code.
  int start = (int)(p - line), n = 0;
  char code[64];
  for (; *p && *p != ' ' && *p != '\t' && *p != ':' && *p != ';'; ++p, ++n)
    if (n < (int)sizeof code - 1) code[n] = Upper(*p);
  // The buffer keeps at most 63 characters while n counts them all, so the end column is right for
  // a longer code too.
  code[n < (int)sizeof code ? n : (int)sizeof code - 1] = 0;
  // The columns are set even when no title is found.
  if (startColumn) *startColumn = start;
  if (endColumn) *endColumn = start + n;
  if (!catalogue || !n || size <= 0) return 0;
  // Only models already loaded are searched; nothing is fetched or loaded from here.
  command_expression* model = catalogue->FindModel(code);
  if (!model || !model->getDescription()) return 0;
  lstrcpynA(out, model->getDescription(), size);
  return 1;
}

int TChannelModels::FillList(HWND listBox) const {
  return catalogue && catalogue->IsValid() ? catalogue->FillListBox(listBox) : 0;
}
