// List, loop, condition and file commands: lists rebuilt as wholes, lists
// read from and written to files, counted and conditional loops over the
// transmission's labels, IF, raw bytes and prompt sets.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "channel.h"
#include "cmdtext.h"
#include "keywords.h"
#include "patterns.h"
#include "utiltext.h"

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The distinct non-empty texts in order of first occurrence, optionally
// only those that other does not hold.
std::vector<std::string> Distinct(const std::vector<std::string>& list, const std::vector<std::string>* without) {
  // The membership test is exact and case matters. A null without switches the second filter off.
  std::vector<std::string> out;
  for (const std::string& t : list)
    if (!t.empty() && !Contains(out, t) && !(without && Contains(*without, t))) out.push_back(t);
  return out;
}

bool HasDirectory(const std::string& path) { return path.find_first_of("\\/:") != std::string::npos; }

bool FileExists(const std::string& path) {
  // A directory of that name does not count as a file, and neither does a path whose attributes
  // cannot be read.
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes the lines to a new file beside path and then puts it in path's
// place, so a failed write leaves the old file as it was.
bool ReplaceFile(const std::string& path, const std::vector<std::string>& lines, bool* opened) {
  std::string temporary = path + ".new";
  // Binary mode keeps the line ends as a single "\n" instead of turning them into "\r\n".
  FILE* file = fopen(temporary.c_str(), "wb");
  *opened = file != nullptr;
  if (!file) return false;
  bool ok = true;
  for (const std::string& line : lines)
    ok = ok && fwrite(line.data(), 1, line.size(), file) == line.size() && fputc('\n', file) != EOF;
  // The close comes first in the expression so that it happens after a failed write too. Its
  // result counts because buffered data may reach the disk only here. The file must be closed
  // before it is moved.
  ok = fclose(file) == 0 && ok;
  if (ok) ok = MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) DeleteFileA(temporary.c_str());
  return ok;
}

}  // namespace

// ------------------------------------------------------------------ lists

int TChannel::Merge(const char* args) {
  // Works strictly from left to right without precedence: d starts empty, and each source is
  // combined into it with the operator before it, the first with "+". So {R} = {A} - {B} * {C}
  // means (A - B) * C.
  const char* p = ParseRef(args);
  if (!p) return Error("Format error: "), 0;
  std::string name = refName;
  p = SkipBlanks(p);
  if (*p != '=') return Error("Missing equal sign"), 0;
  TVar* dest = Lookup(name.c_str(), searchParents != 0);
  if (!dest) {
    // A missing destination is created and then cleared, so it does not start with one empty item.
    dest = context->SetVariable(searchParents != 0, name.c_str(), "", 0, false, -1);
    dest->Clear();
  }
  // The destination may be named as a source too; it then gives these items. An error inside the
  // loop stores what d holds so far before it is reported, so the destination then has the partial
  // result, or nothing if the first source fails.
  std::vector<std::string> saved = ListItems(dest), d;
  char op = '+';
  p = SkipBlanks(p + 1);
  for (;;) {
    std::vector<std::string> v;
    int index = -1;
    if (*p == '"') {
      std::string text;
      p = ParseQuoted(p, text, false);
      if (text.empty()) return SetList(dest, d), Error("Invalid source string"), 0;
      v.push_back(text);
    } else if (*p == '{') {
      const char* after = ParseRef(p);
      if (!after) return SetList(dest, d), Error("Format error : Source variable missing"), 0;
      index = refIndex;
      if (refName == name) {
        v = saved;
      } else {
        TVar* source = FindPool(refName.c_str());
        if (!source) return SetList(dest, d), Error(Format("Unable to find variable '%s'", refName.c_str())), 0;
        v = ListItems(source);
      }
      p = after;
    } else {
      return SetList(dest, d), Error("Invalid source string"), 0;
    }
    // An index picks one item for "+" and "-" only; the other operators use the whole list even
    // when an index is given. An index past the end gives no items and is not an error.
    bool one = index >= 0 && (op == '+' || op == '-');
    if (one) v = index < (int)v.size() ? std::vector<std::string>{v[index]} : std::vector<std::string>();
    switch (op) {
      case '+': d.insert(d.end(), v.begin(), v.end()); break;
      case '-':
        // Removes every copy of each text, but leaves repeats among the texts that remain.
        for (const std::string& t : v) d.erase(std::remove(d.begin(), d.end(), t), d.end());
        break;
      // Union without repeats or empty texts: [a, b, a] * [b, c] keeps [a, b] and adds [c], giving
      // [a, b, c].
      case '*': {
        std::vector<std::string> both = Distinct(d, nullptr);
        std::vector<std::string> more = Distinct(v, &both);
        both.insert(both.end(), more.begin(), more.end());
        d = both;
        break;
      }
      // Intersection, with order and repeats taken from the right side: [a, b] / [b, b, a] gives
      // [b, b, a].
      case '/': {
        std::vector<std::string> common;
        for (const std::string& t : v)
          if (!t.empty() && Contains(d, t)) common.push_back(t);
        d = common;
        break;
      }
      // Difference like "-", but repeats and empty texts go too: [a, b, a, c] | [b] gives [a, c],
      // where "-" would give [a, a, c].
      case '|': d = Distinct(d, &v); break;
    }
    p = SkipBlanks(p);
    if (LineEnds(p)) break;
    if (!strchr("+-*/|", *p)) return SetList(dest, d), Error(Format("Unexpected operator '%c'", *p)), 0;
    op = *p;
    p = SkipBlanks(p + 1);
  }
  SetList(dest, d);
  Info(Format("Merged data into variable '%s'", name.c_str()));
  return 1;
}

// UNIQUE, COMPACT and SORT rebuild a list from its own texts.
int TChannel::Rebuild(const char* args, int keyword) {
  if (!ParseRef(args)) return Error("Format error"), 0;
  std::string name = refName;
  TVar* v = Lookup(name.c_str(), searchParents != 0);
  if (!v) return Error(Format("Cannot find variable %s", name.c_str())), 0;
  // The items are copied out, and the variable is replaced only when the new list is complete.
  std::vector<std::string> items = ListItems(v), out;
  if (keyword == KW_UNIQUE) {
    // Unlike Distinct this keeps an empty text, at its first occurrence. The comparison is exact,
    // so "a" and "A" both stay.
    for (const std::string& t : items)
      if (!Contains(out, t)) out.push_back(t);
  } else if (keyword == KW_COMPACT) {
    for (const std::string& t : items)
      if (t.find_first_not_of(" \t\r\n") != std::string::npos) out.push_back(t);
  } else {
    out = items;
    // Case is ignored first, and strcmp decides between texts that differ only in case, which
    // gives a fixed order: b, a, A becomes A, a, b. Numbers compare as text, so "10" comes before
    // "9".
    std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
      int c = _stricmp(a.c_str(), b.c_str());
      return c ? c < 0 : strcmp(a.c_str(), b.c_str()) < 0;
    });
  }
  SetList(v, out);
  Info(Format(keyword == KW_UNIQUE    ? "Duplicated items in variable %s has been removed"
              : keyword == KW_COMPACT ? "Empty lines in variable %s have been removed"
                                      : "Variable %s has been sorted",
              name.c_str()));
  return 1;
}

int TChannel::Concat(const char* args) {
  const char* p = ParseRef(args);
  if (!p) return Error("Format error"), 0;
  std::string name = refName;
  // Kept in locals because parsing the sources can change refName and refIndex.
  int index = refIndex;
  std::string result;
  for (p = SkipBlanks(p); !LineEnds(p); p = SkipBlanks(p)) {
    std::string text;
    if (*p == '{') {
      if (!(p = RefText(p, text))) return Error(msgBuf), 0;
    } else if (*p == '"' && strchr(p + 1, '"')) {
      const char* close = strchr(p + 1, '"');
      text.assign(p + 1, close);
      p = close + 1;
    } else {
      return Error("Invalid string format"), 0;
    }
    result += text;
  }
  // Stored only after the last source was read, so an error leaves the destination unchanged and
  // the destination can be one of its own sources. With no source at all it gets an empty text.
  StoreText(name, index, result);
  Info(Format("Variable %s set to '%s'", Shown(name, index).c_str(), result.c_str()));
  return 1;
}

int TChannel::Cut(const char* args) {
  const char* p = ParseRef(args);
  if (!p) return Error("Format error"), 0;
  std::string name = refName;
  if (refIndex >= 0) return Error("Index not allowed for destination variable"), 0;
  p = SkipBlanks(p);
  if (*p != '{') return Error("Source must be a variable"), 0;
  if (!(p = ParseRef(p))) return Error("Invalid variable"), 0;
  std::string sourceName = refName;
  if (refIndex >= 0) return Error("Index not allowed for source variable"), 0;
  TVar* source = FindPool(sourceName.c_str());
  if (!source) return Error(Format("Cannot find variable %s", sourceName.c_str())), 0;
  p = SkipBlanks(p);
  bool columns = StartsWithKeyword(p, "COL");
  if (!columns && !StartsWithKeyword(p, "POS")) return Error("Invalid POS or COL syntax"), 0;
  // POS and COL both have three letters, so one offset serves for either.
  std::string rest = p + 3;
  std::string separator = " \t";
  size_t sep = FindLastWord(rest, "SEP");
  if (sep != std::string::npos) {
    if (!TextArg(rest.c_str() + sep + 5, separator, true, "Invalid separator string") || separator.empty())
      return Error(msgBuf.empty() || separator.empty() ? "Invalid separator string" : msgBuf), 0;
    // The separator option is cut off so that what remains holds just the ranges, given either in
    // a variable or as one word.
    rest.erase(sep);
  }
  std::string ranges;
  const char* r = SkipBlanks(rest.c_str());
  if (*r == '{') {
    if (!RefText(r, ranges)) return Error(msgBuf), 0;
  } else {
    ranges = WordAt(r, nullptr);
  }
  std::vector<std::pair<long, long>> list;
  // "2-4,7" gives the pairs (2, 4) and (7, 7). Whatever single character follows a number or range
  // is skipped as the divider.
  for (const char* q = ranges.c_str(); *q;) {
    const char* end;
    long from = ReadUnsigned(q, &end), to;
    if (from < 0) return Error("Invalid POS or COL range"), 0;
    // Positions count from 1, so 0 is refused; the code below subtracts 1 from them.
    if (from < 1) return Error(columns ? "Invalid column position" : "Invalid position"), 0;
    to = from;
    if (*end == '-') {
      to = ReadUnsigned(end + 1, &end);
      // Refuses a reversed range such as "4-2", and also a negative result from reading the second
      // number.
      if (to < from) return Error(columns ? "Invalid end column position" : "Invalid end position"), 0;
    }
    list.push_back(std::make_pair(from, to));
    q = *end ? end + 1 : end;
  }
  if (list.empty()) return Error("Invalid POS or COL range"), 0;
  // The items are copied before the destination is written, so source and destination may be the
  // same variable.
  std::vector<std::string> items = ListItems(source);
  for (size_t i = 0; i < items.size(); ++i) {
    std::vector<std::string> pieces;
    for (const auto& range : list) {
      if (columns) {
        // A text of n characters has at most n + 1 fields, so the second bound ends a range like
        // 1-999999 early. Empty fields are left out.
        for (long k = range.first; k <= range.second && k <= (long)items[i].size() + 1; ++k) {
          std::string field = UtilToken(items[i], separator, (int)k - 1, false);
          if (!field.empty()) pieces.push_back(field);
        }
      } else if ((size_t)range.first <= items[i].size()) {
        pieces.push_back(items[i].substr(range.first - 1, range.second - range.first + 1));
      }
    }
    std::string line;
    // The pieces are joined by one blank, whatever the separator was. An item without pieces still
    // stores an empty line, which keeps the indexes of source and destination in step.
    for (size_t k = 0; k < pieces.size(); ++k) line += (k ? " " : "") + pieces[k];
    StoreText(name, (int)i, line);
  }
  Info(Format("Variable %s updated", name.c_str()));
  return 1;
}

// ------------------------------------------------------------------ files

int TChannel::Read(const char* args) {
  std::string line = std::string("@READ") + args;
  const char* p = SkipBlanks(args);
  if (!*p || *p == '!') return Error("Filename expected"), 0;
  std::string file;
  if (!(p = FileArg(p, file))) return Error(msgBuf), 0;
  if (LineEnds(p)) return Error("Format error, missing parameter"), 0;
  if (!ParseRef(p)) return Error(Format("Format error : %s", line.c_str())), 0;
  std::string name = refName;
  // A bare name is tried as given first, in the current directory, and then in the command
  // directory. If neither exists, the open below reports the name as it was written.
  if (!FileExists(file) && !HasDirectory(file)) {
    std::string beside = CommandDirectory() + "\\" + file;
    if (FileExists(beside)) file = beside;
  }
  FILE* in = fopen(file.c_str(), "r");
  if (!in) return Error(Format("Unable to open file '%s'", file.c_str())), 0;
  TVar* v = Lookup(name.c_str(), searchParents != 0);
  if (!v) v = context->SetVariable(searchParents != 0, name.c_str(), "", 0, false, -1);
  // The old content goes only after the file could be opened; from here on the variable is emptied
  // even if no line can be read.
  SetList(v, {});
  std::vector<std::string> lines;
  char buffer[2050];
  bool tooLong = false;
  while (fgets(buffer, sizeof buffer, in)) {
    size_t n = strlen(buffer);
    bool ended = n && buffer[n - 1] == '\n';
    if (ended) buffer[--n] = 0;
    // fgets takes at most 2049 characters, so a longer line comes back without its "\n". A missing
    // "\n" at the end of the file is no error: feof tells that last line from a cut one. A line of
    // 2046 characters passes and one of 2047 does not.
    if (n > 2046 || (!ended && !feof(in))) {
      tooLong = true;
      break;
    }
    lines.push_back(buffer);
  }
  fclose(in);
  // Each line is stored under its own index, counted from 0, after the file has been closed.
  for (size_t i = 0; i < lines.size(); ++i)
    context->SetVariableFromText(searchParents != 0, name.c_str(), lines[i].c_str(), true, (int)i);
  // Reading stops at an overlong line; the lines before it are kept, and
  // the script learns that the rest is missing.
  if (tooLong)
    return Error(Format("Line %d of file '%s' is longer than 2046 characters", (int)lines.size() + 1, file.c_str())),
           0;
  if (lines.empty()) return Error(Format("No data read from file '%s'", file.c_str())), 0;
  Info(Format("File '%s' has been read to variable '%s'", file.c_str(), name.c_str()));
  return 1;
}

int TChannel::Write(const char* args) {
  const char* p = ParseRef(args);
  if (!p) return Error("Format error"), 0;
  std::string name = refName;
  TVar* v = FindPool(name.c_str());
  if (!v) return Error(Format("Cannot find variable %s", name.c_str())), 0;
  std::vector<std::string> lines = ListItems(v);
  std::string file;
  if (LineEnds(p)) return Error("Filename expected"), 0;
  if (!FileArg(p, file)) return Error(msgBuf), 0;
  // A bare name is written to the command directory. READ looks in the current directory first, so
  // the same bare name can mean another file there.
  if (!HasDirectory(file)) file = CommandDirectory() + "\\" + file;
  bool opened;
  // The opened flag chooses between the two messages.
  if (!ReplaceFile(file, lines, &opened))
    return Error(Format(opened ? "Unable to write file '%s'" : "Unable to open file '%s'", file.c_str())), 0;
  Info(Format("Variable '%s' has been written to file '%s'", name.c_str(), file.c_str()));
  return 1;
}

int TChannel::Append(const char* args) {
  const char* p = SkipBlanks(args);
  if (LineEnds(p)) return Error("Filename expected"), 0;
  std::string file;
  if (!(p = FileArg(p, file))) return Error(msgBuf), 0;
  if (!HasDirectory(file)) file = CommandDirectory() + "\\" + file;
  if (LineEnds(p)) return Error("Text expected"), 0;
  // Each source joined by "+" becomes a column, and line i of the output is made from item i of
  // each column, side by side. Nothing is opened until the whole command has been parsed, so a
  // format error leaves the file untouched.
  std::vector<std::vector<std::string>> columns;
  for (;;) {
    std::vector<std::string> column;
    if (*p == '{') {
      const char* after = ParseRef(p);
      if (!after) return Error("Invalid variable"), 0;
      std::string text;
      // A line variable gives its text as one line.
      if (LineVariable(refName, text)) {
        column.push_back(text);
      } else {
        TVar* v = FindPool(refName.c_str());
        if (!v) return Error(Format("Cannot find variable %s", refName.c_str())), 0;
        column = ListItems(v);
      }
      p = after;
    } else if (*p == '"' && strchr(p + 1, '"')) {
      const char* close = strchr(p + 1, '"');
      column.push_back(std::string(p + 1, close));
      p = close + 1;
    } else {
      return Error("Invalid string format"), 0;
    }
    columns.push_back(column);
    p = SkipBlanks(p);
    if (LineEnds(p)) break;
    if (*p != '+') return Error("Missing plus sign"), 0;
    p = SkipBlanks(p + 1);
    if (LineEnds(p)) return Error("Text expected"), 0;
  }
  size_t longest = 0;
  for (const auto& column : columns) longest = std::max(longest, column.size());
  // Shorter columns repeat their last text: [a, b, c] + "x" gives ax, bx, cx. An empty column
  // stays empty and adds nothing to the lines. If the longest column has one item there is nothing
  // to fill.
  if (longest >= 2)
    for (auto& column : columns)
      if (!column.empty()) column.resize(longest, column.back());
  // Adds at the end and creates the file if it is missing; binary mode keeps the "\n" as one byte.
  FILE* out = fopen(file.c_str(), "ab");
  if (!out) return Error(Format("Unable to open file '%s'", file.c_str())), 0;
  bool ok = true;
  for (size_t i = 0; i < longest; ++i) {
    std::string line;
    for (const auto& column : columns)
      if (i < column.size()) line += column[i];
    line += '\n';
    ok = ok && fwrite(line.data(), 1, line.size(), out) == line.size();
  }
  ok = fclose(out) == 0 && ok;
  if (!ok) return Error(Format("Unable to write file '%s'", file.c_str())), 0;
  Info(Format("Text has been appended to file '%s'", file.c_str()));
  return 1;
}

// ------------------------------------------------------------------ loops

int TChannel::Loop(const char* args) {
  const char* p = SkipBlanks(args);
  long count = 0;
  if (*p == '{') {
    if (!ReadNumericRef(p, &count, nullptr)) return Error(msgBuf), 0;
  } else {
    std::string word = WordAt(p, nullptr);
    if (sscanf(word.c_str(), "%ld", &count) != 1)
      return Error(Format("Variable must be numeric value  (%s)", word.c_str())), 0;
  }
  // A count of zero or less runs no pass: the script jumps forward to a numbered end label
  // instead. The number comes from a growing counter and is kept in skipLoopNo, so each skipped
  // loop has a label of its own. The result is 1 even if the label is not found.
  if (count <= 0) {
    skipLoopNo = ++context->skipCounter;
    if (Command(4, 0, Format("%%ENDLOOP%%%u", skipLoopNo).c_str()))
      Info("Skipped over loop");
    else
      Error("Cannot find start of loop");
    return 1;
  }
  int depth = context->PushLoopCounter(count);
  // In the format "%%" stands for one percent sign, so depth 2 gives "%LOOP%2". With depth 0 the
  // push was refused and the label serves only for the message.
  std::string label = Format("%%LOOP%%%d", depth ? depth : context->loopDepth + 1);
  if (!depth || !Command(3, 0, label.c_str())) {
    // Takes back the counter just pushed, so that the loop depth does not count a loop without a
    // label. After a refused push there is nothing to take back.
    if (depth) --context->loopDepth;
    return Error(Format("Failed to set loop label: %s", label.c_str())), 0;
  }
  Info(Format("Loop started (total = %ld)", count));
  return 1;
}

int TChannel::While(const char* args) {
  std::string condition = args;
  // The answer has three cases: negative for a condition that cannot be evaluated, 0 for false and
  // positive for true.
  int holds = EvaluateCondition(condition.c_str());
  if (holds < 0) {
    // A condition that cannot be evaluated is reported, and the body is
    // skipped as for a false one.
    std::string failure = msgBuf;
    Error(failure);
    // Nothing was pushed in this case, so the number is worked out as one more than the loops now
    // active.
    skipWhileNo = (unsigned)context->whiles.size() + 1;
    if (!Command(4, 0, Format("%%ENDWHILE%%%u", skipWhileNo).c_str())) Error("Cannot find end of loop");
    return 0;
  }
  // Pushed before the result is looked at, because the depth numbers the labels. A false condition
  // and a failed label both pop it again, so just a running loop stays on the stack.
  int depth = context->PushWhile(condition.c_str());
  if (!depth) return Error(Format("Failed to set while label: %%WHILE%%%d", (int)context->whiles.size() + 1)), 0;
  if (holds) {
    std::string label = Format("%%WHILE%%%d", depth);
    if (Command(3, 0, label.c_str())) {
      Info(Format("While loop started: %s", label.c_str()));
    } else {
      context->PopWhile();
      Error(Format("Failed to set while label: %s", label.c_str()));
    }
    return 1;
  }
  // Keeps the number of the end label the script jumps to, after which the loop no longer counts
  // as active.
  skipWhileNo = depth;
  context->PopWhile();
  if (Command(4, 0, Format("%%ENDWHILE%%%d", depth).c_str()))
    Info("Skipped over loop");
  else
    Error("Cannot find end of loop");
  return 1;
}

int TChannel::EndWhile() {
  int depth = 0;
  const char* top = context->TopWhile(&depth);
  if (!top) return Error("Unexpected command, no while loop is active"), 0;
  // The condition is kept as text and evaluated anew on each pass, so it sees the variables as the
  // body left them.
  std::string condition = top;
  int holds = EvaluateCondition(condition.c_str());
  // A condition that can no longer be evaluated ends the loop, reported.
  if (holds < 0) Error(msgBuf);
  // While true, the script jumps back to the label that While set, and the loop stays on the stack
  // for the next pass.
  if (holds > 0) {
    if (Command(4, 0, Format("%%WHILE%%%d", depth).c_str()))
      Info("Next while iteration");
    else
      Error("Cannot find start of while loop");
    return 1;
  }
  // The label is deleted before the pop, so a failure here leaves the loop on the stack.
  if (!Command(18, 0, nullptr)) return Error("Failed to delete while label"), 0;
  context->PopWhile();
  // The end labels stay until the outermost loop has ended; leaving an inner loop deletes just its
  // own while label.
  if (context->whiles.empty() && !Command(19, 0, nullptr)) return Error("Failed to delete endwhile labels"), 0;
  Info("End of while loop");
  return 1;
}

// ------------------------------------------------------------------ IF

int TChannel::If(const char* args, unsigned line) {
  // Upper case is used just to find the form of the line. The texts that are compared later come
  // from args and keep their case.
  std::string upper = UpperCase(std::string("@IF") + args);
  int form = 0;  // comparison
  TPattern matchesForm, inForm;
  matchesForm.Compile("@IF .* MATCHES .* THEN .*");
  inForm.Compile("@IF .* IN .* THEN .*");
  // MATCHES is tried first, and a pattern that fails with a negative answer counts as not
  // matching. The result is provisional, because these words may also stand inside a quoted text.
  if (matchesForm.Matches(upper) == 1)
    form = 1;
  else if (inForm.Matches(upper) == 1)
    form = 2;
  const char* after = ParseRef(args);
  if (!after) return Error("Format error"), 0;
  std::string name = refName;
  int index = refIndex;
  std::string text;
  if (!LineVariable(name, text)) {
    TVar* v = Lookup(name.c_str(), searchParents != 0);
    if (!v) return Error(Format("Cannot find variable %s", name.c_str())), 0;
    const char* t = v->GetText(index);
    text = t ? t : "";
  }
  const char* op = SkipBlanks(after);
  // The words found anywhere in the line must follow the reference.
  if (form == 1 && StartsWithKeyword(op, "MATCHES"))
    op = SkipBlanks(op + 7);
  else if (form == 2 && StartsWithKeyword(op, "IN"))
    op = SkipBlanks(op + 2);
  else
    form = 0;
  if (form == 0 && !ReadComparison(op, nullptr)) {
    return Error("Incorrect operator"), 0;
  }
  std::string condition(args, op - args), operand = op;
  // SplitThen gets a writable copy. Reading the copy again afterwards yields the operand without
  // the THEN part, while then points to the command.
  std::vector<char> work(operand.begin(), operand.end());
  work.push_back(0);
  char* then = SplitThen(work.data());
  if (!then) return Error("'THEN' expected"), 0;
  operand = work.data();
  condition += operand;
  std::string command = then;
  // A comment or an empty rest after THEN is an error even if the condition would be false.
  if (command.empty() || command[0] == '!' || command[0] == '/') return Error("Expression expected after 'THEN'"), 0;
  std::string value;
  if (form == 1) {
    if (!EvaluateValue(operand.c_str())) return Error(msgBuf), 0;
    // Copied at once, since later evaluation can change valueBuf.
    value = valueBuf;
  }
  int holds = 0;
  if (form == 0) {
    holds = EvaluateCondition(condition.c_str());
    if (holds < 0) return Error(msgBuf), 0;
  }
  // The command is checked before holds is used, so a wrong command is reported also when the
  // condition is false.
  if (!CheckCommand(command, "'THEN'")) return 0;
  if (form == 1) {
    TPattern pattern;
    if (!pattern.Compile(value)) return Error(Format("Invalid regular expression: %s", value.c_str())), 0;
    // A negative answer means the matching was given up. It must not reach holds, where any value
    // but 0 counts as true.
    int match = pattern.Matches(text);
    if (match < 0) return Error(Format("Invalid regular expression: %s (too complex)", value.c_str())), 0;
    holds = match;
  } else if (form == 2) {
    const char* list = SkipBlanks(operand.c_str());
    if (*list == '{') {
      const char* rest = ParseRef(list);
      if (!rest) return Error("Matching target must be variable or listed strings"), 0;
      std::string listName = refName;
      int first = refIndex;
      if (first < 0) return Error(Format("Variable %s must be an indexed variable", listName.c_str())), 0;
      if (!LineEnds(rest)) return Error("Matching target must be variable or listed strings"), 0;
      TVar* v = FindPool(listName.c_str());
      // The search starts at the given index and ends at the first match or the first missing
      // item: {L[2]} compares items 2, 3 and so on. A missing variable holds nothing, so the
      // condition is false and not an error.
      for (int i = first; v && v->GetText(i) && !holds; ++i) holds = text == v->GetText(i);
    } else if (*list == '[') {
      // The text is put in quotes and compared with whole pieces between the commas, exactly and
      // with case: b becomes "b" and is found in ["a","b"]. A blank beside a comma belongs to the
      // piece and prevents a match.
      std::string quoted = "\"" + text + "\"";
      const char* close = strchr(list, ']');
      std::string inside(list + 1, close ? close : list + strlen(list));
      size_t start = 0;
      for (;;) {
        size_t comma = inside.find_first_of("[,", start);
        if (inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start) == quoted) holds = 1;
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else {
      return Error("Matching target must be variable or listed strings"), 0;
    }
  }
  // A false condition also returns 1, because the IF itself was carried out.
  if (holds) ExecuteLine(command.c_str(), line, lineNo, 0, 0);
  return 1;
}

// ------------------------------------------------------ bytes and prompts

int TChannel::SendHex(const char* args) {
  const char* p = SkipBlanks(args);
  // Each argument is sent before the next is parsed, so what precedes a faulty argument has
  // already gone out.
  while (!LineEnds(p)) {
    std::string bytes;
    bool variable = false;
    if (*p == '{') {
      const char* after = ParseRef(p);
      if (!after) return Error("Invalid variable"), 0;
      std::string text;
      if (LineVariable(refName, text)) {
        bytes = text;
      } else {
        TVar* v = FindPool(refName.c_str());
        if (!v) return Error(Format("Cannot find variable %s", refName.c_str())), 0;
        // A numeric item gives one byte, its low eight bits, so 300 is sent as 2C. A text item
        // gives its characters as they are.
        for (int i = 0; i < v->Count(); ++i)
          bytes += v->IsNumeric(i) ? std::string(1, (char)(v->GetInt(i) & 0xFF)) : std::string(v->GetText(i));
      }
      variable = true;
      p = after;
    } else if (*p == '"') {
      std::string raw;
      p = ParseQuoted(p, raw, true);
      bytes = Unescape(raw.c_str(), false);
    } else {
      const char* end;
      std::string word = WordAt(p, &end);
      long value;
      if (!ParseInteger(word.c_str(), &value)) return Error("Incorrect hex code"), 0;
      // A bare word is one number and gives one byte, the low eight bits of its value.
      bytes = std::string(1, (char)(value & 0xFF));
      p = end;
    }
    p = SkipBlanks(p);
    // p has already moved on, so an empty source is skipped without repeating it.
    if (bytes.empty()) continue;
    // The length goes along with the data, so a zero byte can be sent like others.
    Command(13, (int)bytes.size(), bytes.data());
    std::string shown = "SENT: ";
    // The unsigned type keeps a byte such as FF from being widened with its sign and printed as
    // FFFFFFFF.
    for (unsigned char c : bytes) shown += Format("%.2X ", c);
    // "SENT: " and three characters a byte reach 78 with 24 bytes. Longer data from a variable is
    // cut and its byte count added; literal data is shown in full.
    if (variable && shown.size() > 78) shown = shown.substr(0, 79) + Format("... [%d bytes]", (int)bytes.size());
    Info(shown);
  }
  return 1;
}

int TChannel::SetPrompt(const char* args) {
  // Gathers the texts first, so a faulty argument leaves the current prompts in use. A list
  // variable adds each of its items as a prompt.
  std::vector<std::string> texts;
  const char* p = SkipBlanks(args);
  if (LineEnds(p)) return Error("Format error"), 0;
  while (!LineEnds(p)) {
    if (*p == '{') {
      const char* after = ParseRef(p);
      if (!after) return Error("Invalid variable"), 0;
      std::string text;
      if (LineVariable(refName, text)) {
        texts.push_back(text);
      } else {
        TVar* v = FindPool(refName.c_str());
        if (!v) return Error(Format("Cannot find variable %s", refName.c_str())), 0;
        std::vector<std::string> items = ListItems(v);
        texts.insert(texts.end(), items.begin(), items.end());
      }
      p = after;
    } else if (*p == '"') {
      std::string raw;
      p = ParseQuoted(p, raw, true);
      texts.push_back(Unescape(raw.c_str(), false));
    } else {
      return Error("Invalid string format"), 0;
    }
    p = SkipBlanks(p);
  }
  // The prompts lie one after another, each ended by a zero, and one more zero ends the block:
  // "a>" and "b>" take 7 bytes.
  std::string block;
  for (const std::string& t : texts) {
    std::string expanded = Unescape(t.c_str(), false);
    if (expanded.empty()) continue;  // an empty text would end the block
    block += expanded;
    block += '\0';
  }
  block += '\0';
  // The address of the block goes in the number argument and the text argument stays null. The
  // block is a local, so the address is valid only until this method returns.
  if (!Command(55, (int)(INT_PTR)block.data(), nullptr)) return Error("Failed to set new prompts"), 0;
  Info("Using new set of prompts");
  return 1;
}
