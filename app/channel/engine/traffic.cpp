// The traffic setup: its records, template files, XML values and queries.
#include "traffic.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "pxfile.h"
#include "xml4.h"
#include "xmlwriter.h"

namespace {

// An option with its place in the header record (-1: not there), its
// template section and key, its XML name and its largest value.
struct TOption {
  // The member pointer lets one table drive the defaults, the header record, copying, templates
  // and XML, so an option added to the table is handled by all loops over it.
  int TTrafficSetup::*field;
  // Counts bytes from the start of TrafficHeader. An option with -1 is neither loaded nor saved
  // there, so after Load it stands at its fallback.
  int headerByte;
  const char* section;
  const char* key;
  const char* xmlName;
  // For the five options listed with 2, that value means "not decided yet"; ResolveDefaults turns
  // it into 0 or 1.
  int max;
  int fallback;
};

// In the template page's order; DisableAll last (the exceptions' switch sits
// before it in the page's list).
const TOption kOptions[] = {
    {&TTrafficSetup::PauseError, 0, "Pause", "PauseError", "PauseError", 1, 1},
    {&TTrafficSetup::PauseScript, 1, "Pause", "PauseScript", "PauseScript", 1, 1},
    {&TTrafficSetup::PauseSemiCol, 2, "Pause", "PauseSemiCol", "PauseSemicolon", 2, 2},
    {&TTrafficSetup::PauseStep, 7, "Pause", "PauseStep", "PauseStep", 1, 0},
    {&TTrafficSetup::AutoConfirm, 8, "Flow", "AutoConfirm", "AutoConfirm", 2, 2},
    {&TTrafficSetup::AutoRetry, 9, "Flow", "AutoRetry", "AutoRetry", 1, 1},
    {&TTrafficSetup::Comments, 10, "Flow", "Comments", "DoComments", 1, 1},
    {&TTrafficSetup::AutoRelease, 11, "Ordered", "AutoRelease", "AutoRelease", 2, 2},
    {&TTrafficSetup::AutoEndSubMode, 19, "Ordered", "AutoEndSubMode", "AutoEndSubMode", 1, 0},
    {&TTrafficSetup::AutoReconnect, 12, "Ordered", "AutoReconnect", "AutoConnect", 2, 2},
    {&TTrafficSetup::WaitReconnect, 13, "Ordered", "WaitReconnect", "WaitConnect", TTrafficSetup::MaxWaitReconnect, 0},
    {&TTrafficSetup::AutoEnterSubMode, 20, "Ordered", "AutoEnterSubMode", "AutoEnterSubMode", 1, 1},
    {&TTrafficSetup::BeepError, 14, "Beep", "BeepError", "BeepError", 1, 1},
    {&TTrafficSetup::BeepReady, 15, "Beep", "BeepReady", "BeepReady", 1, 1},
    {&TTrafficSetup::BeepBrkPt, 16, "Beep", "BeepBrkPt", "BeepBrkPt", 1, 1},
    {&TTrafficSetup::NoScript, 17, "Script", "NoScript", "NoScript", 1, 0},
    {&TTrafficSetup::NoScriptVars, 18, "Script", "NoScriptVars", "NoScriptVars", 2, 2},
    {&TTrafficSetup::DisableAll, -1, "BreakPoints", "DisableAll", nullptr, 1, 0},
};
const int kOptionCount = sizeof kOptions / sizeof kOptions[0];
// The selection's switch of option i (the exceptions' switch is 1).
int SelectionIndex(int option) { return option == 0 ? 0 : option + 1; }

// The XML's order differs from the template's.
const char* const kXmlOrder[] = {"PauseError",  "PauseScript", "PauseSemicolon", "PauseStep",  "AutoConfirm",
                                 "AutoRetry",   "DoComments",  "AutoRelease",    "AutoConnect", "WaitConnect",
                                 "BeepError",   "BeepReady",   "BeepBrkPt",      "NoScript",    "NoScriptVars",
                                 "AutoEndSubMode", "AutoEnterSubMode"};

// WriteXml and ReadXml use the result without a null check, so each name in kXmlOrder must be
// spelled exactly like an xmlName in kOptions.
const TOption* OptionByXml(const char* name) {
  for (const TOption& o : kOptions)
    if (o.xmlName && strcmp(o.xmlName, name) == 0) return &o;
  return nullptr;
}

// A decimal text within 0 and max; anything else is refused.
bool ParseValue(const std::string& text, int max, int* value) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  // An empty text and a minus sign both end here, and *value stays untouched on each refusal.
  if (!isdigit((unsigned char)*p)) return false;
  long v = 0;
  for (; isdigit((unsigned char)*p); ++p) {
    v = v * 10 + (*p - '0');
    // Checking after each digit keeps v from overflowing on long input: with max 2, "25" is
    // refused at its second digit.
    if (v > max) return false;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p) return false;
  *value = (int)v;
  return true;
}

// Case is ignored, as in Windows file names. A null b matches nothing, not even an empty name.
bool SameFile(const std::string& a, const char* b) { return b && lstrcmpiA(a.c_str(), b) == 0; }

std::string Upper(const std::string& s) {
  std::string out = s;
  // The cast matters because toupper is undefined for negative values, which characters above 127
  // have where char is signed.
  for (char& c : out) c = (char)toupper((unsigned char)c);
  return out;
}

std::string Cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// Comments out, everything after ';' dropped, blanks outside quotes removed.
std::string CleanParams(const std::string& in, int commentForm) {
  // The first pass drops comments and the tail, the second the blanks: A=1, !x! B="a b";C becomes
  // A=1,B="a b".
  std::string s;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == ';') break;
    if (in[i] == '!') {
      size_t end = in.find('!', i + 1);
      // An unclosed comment swallows the rest of the text.
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (commentForm && in.compare(i, 2, "/*") == 0) {
      size_t end = in.find("*/", i + 2);
      if (end == std::string::npos) break;
      // Here end is at the star of the closing mark; one more step plus the loop's own ++i lands
      // behind the slash.
      i = end + 1;
      continue;
    }
    s += in[i];
  }
  std::string out;
  bool quoted = false;
  for (char c : s) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ' ' || c == '\t')) continue;
    out += c;
  }
  return out;
}

// Gives at least one piece, an empty one for an empty text, and at most 32. The 32nd takes all
// that is left, its commas included.
std::vector<std::string> SplitPieces(const std::string& s) {
  std::vector<std::string> pieces;
  size_t start = 0;
  while (pieces.size() < 32) {
    size_t comma = s.find(',', start);
    if (comma == std::string::npos || pieces.size() == 31) {
      pieces.push_back(s.substr(start));
      break;
    }
    pieces.push_back(s.substr(start, comma - start));
    start = comma + 1;
  }
  return pieces;
}

// The comparison minds case, and FindException passes the name in capitals, so an exception's
// command must hold capitals to match. With a star at the end, AB* takes names that begin with AB
// and *AB* those that contain it; a lone * is compared literally.
bool NameMatches(const std::string& e, const std::string& name) {
  if (e.size() > 1 && e.back() == '*') {
    std::string head = e.substr(0, e.size() - 1);
    if (head[0] == '*') return name.find(head.substr(1)) != std::string::npos;
    return name.compare(0, head.size(), head) == 0;
  }
  if (e.size() > 1 && e[0] == '*') {
    size_t at = name.find(e.substr(1));
    return at != std::string::npos && at + e.size() - 1 == name.size();
  }
  return e == name;
}

// Owned here: created by the first CommonTrafficSetup call and deleted by FreeCommonTrafficSetup.
TTrafficSetup* Common = nullptr;

}  // namespace

// The empty entry at 0 lets the type number serve as index; numbers outside 1 to 5 give an empty
// text.
const char* TTrafficBreakpoint::TypeName(int type) {
  static const char* const names[] = {"", "Line", "Bookmark", "Text", "Command", "End of file"};
  return type >= 1 && type <= 5 ? names[type] : "";
}

// ------------------------------------------------------------ records

std::string PackBreakpoint(const TTrafficBreakpoint& b) {
  // At 254 characters the length with its NUL is 255, the most that the record's single length
  // byte can hold.
  std::string file = Cut(b.file, 254), text = Cut(b.text, 254);
  // Eight fixed bytes come first: type, reset flag, the two lengths counting their NULs, and the
  // four-byte value. Then follow file, NUL, text, NUL and a closing NUL. The file "a.txt" with no
  // text gives lengths 6 and 1 and a record of 16 bytes.
  std::string r(8, '\0');
  r[0] = (char)b.type;
  r[1] = (char)(b.autoReset ? 1 : 0);
  r[2] = (char)(file.size() + 1);
  r[3] = (char)(text.size() + 1);
  LONG v = b.value;
  memcpy(&r[4], &v, 4);
  r += file;
  r += '\0';
  r += text;
  r += '\0';
  r += '\0';
  return r;
}

bool UnpackBreakpoint(const unsigned char* data, unsigned size, TTrafficBreakpoint& b) {
  // The smallest record is the eight fixed bytes plus three NULs. A length of 0 is impossible
  // because the lengths count the NUL, and it would make the subtractions below go wrong. On
  // refusal b is left unchanged.
  if (size < 11 || data[0] < 1 || data[0] > 5 || !data[2] || !data[3]) return false;
  // These are the offsets of the two NULs: lengths 6 and 1 give 13 and 14, and a valid record is
  // then exactly 16 bytes long.
  unsigned fileEnd = 8 + data[2] - 1, textEnd = fileEnd + data[3];
  // The lengths must name the record's own NULs, not run past it.
  if (textEnd + 1 >= size + 0u || textEnd + 2 != size) return false;
  // Both NULs must be where the lengths put them, with none earlier, so that neither text is cut
  // short when used as a C string.
  if (data[fileEnd] || data[textEnd] || memchr(data + 8, 0, data[2] - 1) || memchr(data + fileEnd + 1, 0, data[3] - 1))
    return false;
  b.type = data[0];
  b.autoReset = data[1] ? 1 : 0;
  LONG v;
  memcpy(&v, data + 4, 4);
  b.value = v;
  b.file.assign((const char*)data + 8, data[2] - 1);
  b.text.assign((const char*)data + fileEnd + 1, data[3] - 1);
  return true;
}

// Three NUL-ended texts and one more NUL. There are no length bytes, so UnpackException finds the
// parts by their NULs alone.
std::string PackException(const TTrafficException& e) {
  std::string r = Cut(e.command, TTrafficException::CommandSize);
  r += '\0';
  r += Cut(e.params, TTrafficException::ParamsSize);
  r += '\0';
  r += Cut(e.faults, TTrafficException::FaultsSize);
  r += '\0';
  r += '\0';
  return r;
}

bool UnpackException(const unsigned char* data, unsigned size, TTrafficException& e) {
  std::string parts[3];
  unsigned at = 0;
  for (std::string& part : parts) {
    // The search stays within the bytes left; the test on at covers a record that ends right after
    // an earlier part.
    const void* end = at < size ? memchr(data + at, 0, size - at) : nullptr;
    if (!end) return false;
    unsigned n = (unsigned)((const unsigned char*)end - (data + at));
    part.assign((const char*)data + at, n);
    at += n + 1;
  }
  // An exception without a command is refused before e is touched; empty parameters or fault codes
  // are fine, as they mean "any" when matching.
  if (parts[0].empty()) return false;
  e.command = Cut(parts[0], TTrafficException::CommandSize);
  e.params = Cut(parts[1], TTrafficException::ParamsSize);
  e.faults = Cut(parts[2], TTrafficException::FaultsSize);
  return true;
}

// ------------------------------------------------------------ the setup

void TTrafficSetup::SetDefaults() {
  for (const TOption& o : kOptions) this->*o.field = o.fallback;
}

// A null owner stands for the common setup. Options and lists are reset first, so whatever cannot
// be read ends up as default or empty and nothing of the former content survives.
int TTrafficSetup::Load(HCHANNEL owner) {
  SetDefaults();
  Clear();
  TrafficHeader header;
  if (LoadTrafficHeader(owner, &header)) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&header);
    // A byte out of its range is damage: that option keeps its default.
    for (const TOption& o : kOptions)
      if (o.headerByte >= 0 && bytes[o.headerByte] <= o.max) this->*o.field = bytes[o.headerByte];
  }
  unsigned char record[1024];
  for (unsigned i = 0; i < (unsigned)MaxBreakpoints; ++i) {
    // A size of 0 ends the list. A record that is damaged or reported larger than the buffer is
    // skipped, and reading goes on with the next.
    unsigned got = LoadBreakpointEntry(owner, i, record, sizeof record);
    if (!got) break;
    TTrafficBreakpoint b;
    if (got <= sizeof record && UnpackBreakpoint(record, got, b)) breakpoints.insert(breakpoints.begin(), b);
  }
  for (unsigned i = 0; i < (unsigned)MaxExceptions; ++i) {
    unsigned got = LoadExceptionEntry(owner, i, record, sizeof record);
    if (!got) break;
    TTrafficException e;
    if (got <= sizeof record && UnpackException(record, got, e)) exceptions.insert(exceptions.begin(), e);
  }
  // The list now equals what is stored, so Save need not write it until something changes it.
  breakpointsChanged = 0;
  return 1;
}

int TTrafficSetup::Save(HCHANNEL owner) {
  // Zeroed first, so header bytes that belong to no option are written as 0.
  TrafficHeader header = {};
  BYTE* bytes = reinterpret_cast<BYTE*>(&header);
  // A value above 255 is stored as 255 instead of losing its high bits: 300 would otherwise come
  // back as 44.
  for (const TOption& o : kOptions)
    if (o.headerByte >= 0) bytes[o.headerByte] = (BYTE)((this->*o.field) > 255 ? 255 : (this->*o.field));
  // When the header cannot be saved, neither list is written.
  if (!SaveTrafficHeader(&header, owner)) return 0;
  // Breakpoints are written after a change, exceptions every time, since no flag tracks them.
  if (breakpointsChanged) SaveBreakpoints(owner);
  SaveExceptions(owner);
  return 1;
}

namespace {

// The records in list order, then an empty one that ends the list.
template <class T>
int SaveRecords(HCHANNEL owner, const std::vector<T>& list, unsigned limit, std::string (*pack)(const T&),
                int (*save)(HCHANNEL, unsigned, const void*, unsigned)) {
  unsigned i = 0;
  int ok = 1;
  for (; i < list.size() && i < limit; ++i) {
    std::string r = pack(list[i]);
    // A failed record does not stop the rest; it just makes the result 0.
    ok &= save(owner, i, r.data(), (unsigned)r.size()) ? 1 : 0;
  }
  // Load stops at the empty record, so after a list shrinks from five to three, the old record 4
  // is never reached. A full list needs no end mark because Load stops at the same limit.
  if (i < limit) save(owner, i, "", 0);
  return ok;
}

}  // namespace

int TTrafficSetup::SaveBreakpoints(HCHANNEL owner) {
  return SaveRecords(owner, breakpoints, MaxBreakpoints, PackBreakpoint, SaveBreakpointEntry);
}

int TTrafficSetup::SaveExceptions(HCHANNEL owner) {
  return SaveRecords(owner, exceptions, MaxExceptions, PackException, SaveExceptionEntry);
}

void TTrafficSetup::CopyOptions(const TTrafficSetup& other) {
  for (const TOption& o : kOptions) this->*o.field = other.*o.field;
}

void TTrafficSetup::CopyFrom(const TTrafficSetup& other) {
  if (&other == this) return;
  CopyOptions(other);
  exceptions = other.exceptions;
  breakpoints = other.breakpoints;
  // The copy starts out as unchanged; later edits set the flag again.
  breakpointsChanged = 0;
}

void TTrafficSetup::MoveFrom(TTrafficSetup& other) {
  // Without this test, moving a setup onto itself would end in Clear and lose both lists.
  if (&other == this) return;
  CopyOptions(other);
  // After the swaps other holds this setup's old lists, and Clear drops them. The options of other
  // stay, and breakpointsChanged is left to the caller.
  exceptions.swap(other.exceptions);
  breakpoints.swap(other.breakpoints);
  other.Clear();
}

void TTrafficSetup::Clear() {
  exceptions.clear();
  breakpoints.clear();
}

// Settles the options still at 2 and returns 1 when a value changed, so the caller knows to save.
// Fresh defaults with a and f both 0 become 1 for PauseSemiCol, AutoConfirm, AutoRelease and
// AutoReconnect and 0 for NoScriptVars; a nonzero a gives the opposite values. A nonzero f sets
// PauseSemiCol to 0 even if it was already decided.
int TTrafficSetup::ResolveDefaults(int a, int f) {
  int changed = 0;
  auto set = [&](int& option, int value) {
    if (option != value) changed = 1;
    option = value;
  };
  if (f)
    set(PauseSemiCol, 0);
  else if (PauseSemiCol == 2)
    set(PauseSemiCol, a ? 0 : 1);
  for (int* option : {&AutoConfirm, &AutoRelease, &AutoReconnect})
    if (*option == 2) set(*option, a ? 0 : 1);
  if (NoScriptVars == 2) set(NoScriptVars, a ? 1 : 0);
  return changed;
}

// ------------------------------------------------------------ templates

int TTrafficSetup::SaveTemplate(const char* path, const int selection[TemplateOptions]) {
  std::string text = ";Template file generated by Tellarc 7.2.0\r\n";
  const char* section = nullptr;
  // A blank line goes before each heading but the first; section remembers the name for the
  // comparison in the loop.
  auto header = [&](const char* name) {
    if (section) text += "\r\n";
    section = name;
    text += "[" + std::string(name) + "]\r\n";
  };
  for (int i = 0; i < kOptionCount; ++i) {
    // A heading is written whenever the section name changes, so options of one section must stand
    // together in kOptions. It appears even if none of its options is selected.
    if (!section || strcmp(section, kOptions[i].section) != 0) {
      // This section is written after the loop because the switch for DisableAll is the last of
      // the selection.
      if (strcmp(kOptions[i].section, "BreakPoints") == 0) break;
      header(kOptions[i].section);
    }
    if (selection[SelectionIndex(i)])
      text += std::string(kOptions[i].key) + "=" + std::to_string(this->*kOptions[i].field) + "\r\n";
  }
  header("BreakPoints");
  if (selection[TemplateOptions - 1]) text += "DisableAll=" + std::to_string(DisableAll) + "\r\n";
  header("Exceptions");
  if (selection[TemplateExceptions]) {
    int n = 0;
    // Numbering runs from 1 without gaps, as LoadTemplate stops at the first missing number.
    for (const TTrafficException& e : exceptions)
      text += "Exception" + std::to_string(++n) + "=\"" + e.command + "\",\"" + e.params + "\",\"" + e.faults + "\"\r\n";
  }
  TSaveFile file;
  if (!file.Begin(path)) return 0;
  if (!file.Write(text.data(), (unsigned)text.size())) return 0;
  return file.Commit();
}

int TTrafficSetup::LoadTemplate(const char* path) {
  char full[MAX_PATH];
  // The profile call looks for a bare file name in the Windows directory, so the path is made full
  // first. The result is -1 for no usable file, otherwise the number of options and exceptions
  // taken.
  if (!path || !GetFullPathNameA(path, sizeof full, full, nullptr)) return -1;
  DWORD attributes = GetFileAttributesA(full);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  int count = 0;
  char value[2000];
  for (const TOption& o : kOptions) {
    // A missing or empty key leaves the option as it was.
    if (!GetPrivateProfileStringA(o.section, o.key, "", value, sizeof value, full)) continue;
    int v;
    // A template must carry a decision: for options that can be undecided 2 is refused, so
    // AutoConfirm=2 changes nothing.
    if (ParseValue(value, o.max == 2 ? 1 : o.max, &v)) {
      this->*o.field = v;
      ++count;
    }
  }
  for (int i = 1; i <= MaxExceptions; ++i) {
    std::string key = "Exception" + std::to_string(i);
    if (!GetPrivateProfileStringA("Exceptions", key.c_str(), "", value, sizeof value, full) || !value[0]) break;
    // The first exception found replaces the whole list; a template without exceptions leaves the
    // present ones in place.
    if (i == 1) exceptions.clear();
    // Command, parameters and fault codes between '","'; each quote is
    // skipped with the two characters after it, never past the end.
    std::string parts[3];
    int part = 0;
    // The profile call has already removed the outermost quotes, so the value reads CMD","P","1.
    // The quote at 3 starts part 1 and at moves to 5, then to 6 by the loop, which is the P; the
    // quote at 7 leads to the 1 at 10 in the same way.
    size_t n = strlen(value);
    for (size_t at = 0; at < n; ++at) {
      if (value[at] == '"') {
        ++part;
        at = at + 2 < n ? at + 2 : n;
        // A third separator would index past parts, so the rest is ignored.
        if (part > 2) break;
        continue;
      }
      parts[part] += value[at];
    }
    TTrafficException e;
    e.command = Cut(parts[0], TTrafficException::CommandSize);
    e.params = Cut(parts[1], TTrafficException::ParamsSize);
    e.faults = Cut(parts[2], TTrafficException::FaultsSize);
    exceptions.insert(exceptions.begin(), e);
    ++count;
  }
  return count;
}

// ------------------------------------------------------------ settings XML

void TTrafficSetup::WriteXml(TXmlWriter* writer) {
  for (const char* name : kXmlOrder) writer->WriteInt(name, this->*OptionByXml(name)->field, "int");
}

int TTrafficSetup::ReadXml(XML4::Element* first) {
  // Without an element nothing is changed and nothing is saved.
  if (!first) return 0;
  int read = 0;
  for (const char* name : kXmlOrder) {
    const TOption* o = OptionByXml(name);
    // Unlike a template, the XML may bring back an undecided 2, since the option's own maximum
    // applies.
    std::string text = first->ReadSettingValue(name);
    int v;
    // A value that is not a number in its range keeps the option.
    if (!text.empty() && ParseValue(text, o->max, &v)) {
      this->*o->field = v;
      ++read;
    }
  }
  // Writes the setup to the common records, even when no value was taken.
  Save(nullptr);
  return read;
}

// ------------------------------------------------------------ breakpoints

int TTrafficSetup::RemoveIfReset(size_t index, int keep) {
  // Erasing moves the later breakpoints and makes references to them invalid, so the searches copy
  // what they need beforehand and return straight after. A nonzero keep turns a search into a mere
  // question.
  if (keep || !breakpoints[index].autoReset) return 0;
  breakpoints.erase(breakpoints.begin() + index);
  breakpointsChanged = 1;
  return 1;
}

// Returns the line of the first match in list order, which need not be the lowest line, or -1. The
// excluded breakpoint is recognised by its address in the list, not by its content.
int TTrafficSetup::FindLineBreakpoint(const TTrafficBreakpoint* excluded, const char* file, int last, int count,
                                      int keep, int* removed) {
  if (removed) *removed = 0;
  // A block of count lines ending at last: last 10 and count 3 cover 8 to 10. A count of 0 or less
  // looks at last alone.
  int from = count > 0 ? last - count + 1 : last;
  for (size_t i = 0; i < breakpoints.size(); ++i) {
    const TTrafficBreakpoint& b = breakpoints[i];
    if (&b == excluded || b.type != TTrafficBreakpoint::Line || !SameFile(b.file, file)) continue;
    if (b.value >= from && b.value <= last) {
      // Copied now because b may refer to an erased element after the next call.
      int line = b.value;
      int gone = RemoveIfReset(i, keep);
      if (removed) *removed = gone;
      return line;
    }
  }
  return -1;
}

int TTrafficSetup::FindBookmarkBreakpoint(const TTrafficBreakpoint* excluded, unsigned mask, int keep) {
  for (size_t i = 0; i < breakpoints.size(); ++i) {
    const TTrafficBreakpoint& b = breakpoints[i];
    // Only numbers 0 to 31 have a bit in mask, and a shift outside that range is undefined.
    if (&b == excluded || b.type != TTrafficBreakpoint::Bookmark || b.value < 0 || b.value > 31) continue;
    if (mask & (1u << b.value)) {
      int number = b.value;
      RemoveIfReset(i, keep);
      return number;
    }
  }
  return 0;
}

int TTrafficSetup::HasEndOfFileBreakpoint(const TTrafficBreakpoint* excluded, const char* file, int keep) {
  for (size_t i = 0; i < breakpoints.size(); ++i) {
    const TTrafficBreakpoint& b = breakpoints[i];
    if (&b == excluded || b.type != TTrafficBreakpoint::EndOfFile) continue;
    // A breakpoint without a file holds for any file, also when file is null.
    if (b.file.empty() || SameFile(b.file, file)) {
      RemoveIfReset(i, keep);
      return 1;
    }
  }
  return 0;
}

int TTrafficSetup::HasCommandBreakpoint(const TTrafficBreakpoint* excluded, const char* file, const char* command,
                                        int keep) {
  for (size_t i = 0; i < breakpoints.size(); ++i) {
    const TTrafficBreakpoint& b = breakpoints[i];
    if (&b == excluded || b.type != TTrafficBreakpoint::Command) continue;
    // The whole command must agree, ignoring case; as above, an empty file name in the breakpoint
    // fits any file.
    if ((b.file.empty() || SameFile(b.file, file)) && command && lstrcmpiA(b.text.c_str(), command) == 0) {
      RemoveIfReset(i, keep);
      return 1;
    }
  }
  return 0;
}

int TTrafficSetup::HasTextBreakpoint(const TTrafficBreakpoint* excluded, const char* line, int keep) {
  for (size_t i = 0; i < breakpoints.size(); ++i) {
    const TTrafficBreakpoint& b = breakpoints[i];
    // An empty text is passed over because strstr would find it in every line.
    if (&b == excluded || b.type != TTrafficBreakpoint::Text || b.text.empty()) continue;
    if (line && strstr(line, b.text.c_str())) {
      RemoveIfReset(i, keep);
      return 1;
    }
  }
  return 0;
}

// Unlike the searches above, this one heeds DisableAll and never removes a breakpoint.
int TTrafficSetup::HasLineBreakpoint(const char* file, int line) const {
  if (DisableAll) return 0;
  for (const TTrafficBreakpoint& b : breakpoints)
    if (b.type == TTrafficBreakpoint::Line && b.value == line && SameFile(b.file, file)) return 1;
  return 0;
}

int TTrafficSetup::IsDuplicate(const TTrafficBreakpoint* edited, int type, const char* file, int line, int bookmark,
                               const char* command, const char* text) const {
  for (const TTrafficBreakpoint& b : breakpoints) {
    // The breakpoint being edited is skipped, or saving it unchanged would count as a duplicate of
    // itself.
    if (&b == edited || b.type != type) continue;
    switch (type) {
      case TTrafficBreakpoint::Line:
        // Here an empty file name equals only another empty one; it does not stand for all files
        // as it does in the searches. A null name counts as empty.
        if (SameFile(b.file, file ? file : "") && b.value == line) return 1;
        break;
      case TTrafficBreakpoint::Bookmark:
        if (b.value == bookmark) return 1;
        break;
      case TTrafficBreakpoint::Command:
        if (SameFile(b.file, file ? file : "") && lstrcmpiA(b.text.c_str(), command ? command : "") == 0) return 1;
        break;
      case TTrafficBreakpoint::EndOfFile:
        if (SameFile(b.file, file ? file : "")) return 1;
        break;
      case TTrafficBreakpoint::Text:
        if (b.text == (text ? text : "")) return 1;
        break;
    }
  }
  return 0;
}

int TTrafficSetup::ShiftLineBreakpoints(const char* file, int first, int count) {
  if (!count || first < 0) return 0;
  int changed = 0;
  for (size_t i = 0; i < breakpoints.size();) {
    TTrafficBreakpoint& b = breakpoints[i];
    if (b.type != TTrafficBreakpoint::Line || b.value < first || !SameFile(b.file, file)) {
      ++i;
      continue;
    }
    changed = 1;
    if (count < 0 && b.value < first - count) {
      breakpoints.erase(breakpoints.begin() + i);
      // The index stays put because the next breakpoint has moved into this place.
      continue;
    }
    b.value += count;
    ++i;
  }
  if (changed) breakpointsChanged = 1;
  return changed;
}

int TTrafficSetup::ToggleLineBreakpoint(const char* file, int line) {
  for (size_t i = 0; i < breakpoints.size(); ++i) {
    const TTrafficBreakpoint& b = breakpoints[i];
    if (b.type == TTrafficBreakpoint::Line && b.value == line && SameFile(b.file, file)) {
      breakpoints.erase(breakpoints.begin() + i);
      breakpointsChanged = 1;
      return 1;
    }
  }
  // A full list is the one case that returns 0; removing still works then, as it was tried above.
  if (breakpoints.size() >= (size_t)MaxBreakpoints) return 0;
  TTrafficBreakpoint b;
  b.type = TTrafficBreakpoint::Line;
  b.file = file ? file : "";
  b.value = line;
  breakpoints.insert(breakpoints.begin(), b);
  breakpointsChanged = 1;
  return 1;
}

// ------------------------------------------------------------ exceptions

const TTrafficException* TTrafficSetup::FindException(const char* command, int commentForm) const {
  // The result points into the exceptions list and is good only until that list changes. The first
  // match in list order wins.
  if (exceptions.empty() || !command) return nullptr;
  std::string c = command;
  size_t colon = c.find(':');
  // The name ends at the colon, or without one at the semicolon or the end of the text:
  // "abcd:x=1;" gives ABCD and the parameters X=1;.
  std::string name = Upper(c.substr(0, colon != std::string::npos ? colon : c.find(';')));
  std::string params = colon != std::string::npos ? Upper(c.substr(colon + 1)) : std::string();
  bool cleaned = false;
  std::vector<std::string> pieces;
  for (const TTrafficException& e : exceptions) {
    if (!NameMatches(e.command, name)) continue;
    // An exception without parameters covers the command whatever its parameters are.
    if (e.params.empty()) return &e;
    // The command's parameters are cleaned at most once, and not at all if no exception gets this
    // far.
    if (!cleaned) {
      std::string p = CleanParams(params, commentForm);
      // An empty text is not split, as SplitPieces would return one empty piece and the test below
      // would miss that there are no parameters.
      if (!p.empty()) pieces = SplitPieces(p);
      cleaned = true;
    }
    if (pieces.empty()) continue;
    bool all = true;
    // Every piece of the exception must occur inside some piece of the command, in any order: X=1
    // is found in X=1 and also in X=12.
    for (const std::string& want : SplitPieces(e.params)) {
      bool found = false;
      for (const std::string& have : pieces)
        if (have.find(want) != std::string::npos) found = true;
      if (!found) all = false;
    }
    if (all) return &e;
  }
  return nullptr;
}

int TTrafficSetup::MatchFaultCode(const TTrafficException* e, int code) {
  if (!e) return 0;
  // No listed codes means that any fault matches, code 0 included; with a list, code 0 matches
  // nothing.
  if (e->faults.empty()) return 1;
  if (code == 0) return 0;
  std::string want = std::to_string(code);
  const char* p = e->faults.c_str();
  while (*p) {
    if (isdigit((unsigned char)*p)) {
      const char* start = p;
      while (isdigit((unsigned char)*p)) ++p;
      // Whole runs of digits are compared as text, so with "12,34" the code 12 matches but 1 does
      // not. Whatever stands between the digits acts as a separator.
      if (want.compare(0, std::string::npos, start, p - start) == 0) return 1;
    } else {
      ++p;
    }
  }
  return 0;
}

// ------------------------------------------------------------ common setup

TTrafficSetup* CommonTrafficSetup() {
  if (!Common) {
    // Common must be set before the load, because LoadCommonTrafficSetup calls this function again
    // and would otherwise recurse without end.
    Common = new TTrafficSetup;
    LoadCommonTrafficSetup(0);
  }
  return Common;
}

void LoadCommonTrafficSetup(int type3) {
  TTrafficSetup fresh;
  fresh.Load(nullptr);
  // Settled options are stored at once. This also comes before CommonTrafficSetup below, whose
  // first call loads the records itself with type 0 and would otherwise settle the undecided ones
  // its own way.
  if (fresh.ResolveDefaults(type3, 0)) fresh.Save(nullptr);
  // The content moves into the existing object, so pointers handed out earlier stay valid across a
  // reload.
  CommonTrafficSetup()->MoveFrom(fresh);
  // MoveFrom does not touch the flag, and the list has just come from storage.
  Common->breakpointsChanged = 0;
}

void FreeCommonTrafficSetup() {
  // Pointers from CommonTrafficSetup are dead after this; its next call builds the setup anew from
  // the stored records.
  delete Common;
  Common = nullptr;
}
