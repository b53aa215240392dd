// Sources of commands and the reading of commands from them: the base
// class, the command file source, the joining of continued lines and the
// line rules the transmission applies. Nothing here talks to the exchange;
// the client source and the transmission engine are in transmit.cpp.
#include "source.h"

#include <io.h>
#include <new>
#include <stdlib.h>
#include <string.h>

namespace {

const char* SkipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') text++;
  return text;
}

// The copy comes from `_strdup`, which is why `~TSource` uses `free`. Null means no text or no
// memory.
char* CopyText(const char* text) { return text ? _strdup(text) : 0; }

}  // namespace

// ---------------------------------------------------------------- rules

bool BlankLine(const char* line) { return *SkipBlanks(line) == 0; }

bool CommentLine(const char* line) { return *SkipBlanks(line) == '!'; }

// A ';' anywhere in the line counts, even inside a comment.
bool MissingSemicolon(const char* line) {
  return !strchr(line, ';') && strncmp(SkipBlanks(line), "!@", 2) != 0;
}

// With comments removed, the line continues if only blanks follow its last ',' or, when it has no
// comma, its last ')'. "A=1, !X!" becomes "A=1, " and continues; "(A,B)" does not, since "B)"
// follows the comma.
bool ContinuesOnNextLine(const char* line) {
  if (*SkipBlanks(line) == '@' || strchr(line, ';')) return false;
  // A comment runs from '!' to the next '!' (or ';', or the end).
  char text[MML_LINE_SIZE];
  int length = 0;
  bool comment = false;
  for (const char* p = line; *p && length < MML_LINE_SIZE - 1; p++) {
    if (comment) {
      if (*p == '!' || *p == ';') comment = false;
    } else if (*p == '!') {
      comment = true;
    } else {
      text[length++] = *p;
    }
  }
  text[length] = 0;
  char* mark = strrchr(text, ',');
  if (!mark) mark = strrchr(text, ')');
  return mark && *SkipBlanks(mark + 1) == 0;
}

// `size` includes the NUL and must be at least 1; what does not fit is cut off.
void ExpandTabs(const char* line, char* out, int size) {
  int column = 0;
  for (const char* p = line; *p && column < size - 1; p++) {
    if (*p != '\t') {
      out[column++] = *p;
      continue;
    }
    // Writes before it tests, so a tab gives at least one space: in "A<tab>B" it fills columns 1
    // to 3 and B lands on 4, while a tab at column 4 fills up to 8.
    do out[column++] = ' ';
    while (column % 4 != 0 && column < size - 1);
  }
  out[column] = 0;
}

// --------------------------------------------------------------- sources

TSource::TSource(TChannel* channel)
    : refs(1), channel(channel), lastError(0), name(0), userName(0), password(0) {}

TSource::~TSource() {
  // The sender must not keep a pointer to a source that is gone.
  if (channel) channel->sender.Forget(this);
  free(name);
  free(userName);
  free(password);
}

// A failure leaves `file` null with the reason in `lastError`; the other methods then behave as at
// the end of the file.
TSourceFile::TSourceFile(TChannel* channel, const char* fileName, int firstLine)
    : TSource(channel), file(0), start(0), size(0) {
  name = CopyText(fileName);
  if (!name) {
    lastError = MMLERR_FILE_READ;
    return;
  }
  if (firstLine < 1) {
    lastError = MMLERR_SOURCE_READ;
    return;
  }
  file = fopen(name, "r");
  if (!file) {
    lastError = MMLERR_SOURCE_READ;
    return;
  }
  // A `firstLine` of 3 skips two lines; 1 skips none.
  for (int skipped = 1; skipped < firstLine; skipped++) {
    int c;
    while ((c = getc(file)) != EOF && c != '\n') {
    }
    if (c == EOF) {
      // A first line beyond the end is no error: the transmission just ends.
      lastError = ferror(file) ? MMLERR_SOURCE_READ : 0;
      fclose(file);
      file = 0;
      return;
    }
  }
  start = ftell(file);
  long total = _filelength(_fileno(file));
  // Counted from the first line to be read, like `Current`. The test keeps a negative difference
  // from becoming a huge unsigned size.
  size = total > start && start >= 0 ? (DWORD)(total - start) : 0;
}

TSourceFile::~TSourceFile() {
  if (file) fclose(file);
}

DWORD TSourceFile::Current() {
  if (!file) return 0;
  long at = ftell(file);
  return at > start ? (DWORD)(at - start) : 0;
}

// `buffer` needs MML_LINE_SIZE bytes. A longer line arrives in pieces, each returned as a line of
// its own.
int TSourceFile::NextLine(char* buffer) {
  if (!file) return 0;
  char raw[MML_LINE_SIZE];
  if (!fgets(raw, sizeof raw, file)) {
    if (ferror(file)) lastError = MMLERR_SOURCE_READ;
    return 0;
  }
  size_t length = strlen(raw);
  if (length && raw[length - 1] == '\n') raw[--length] = 0;
  OemToCharBuffA(raw, buffer, (DWORD)length);
  // `OemToCharBuffA` converts exactly `length` characters and adds no NUL.
  buffer[length] = 0;
  return 1;
}

bool TSourceFile::EndReached() {
  if (!file) return true;
  int c = getc(file);
  if (c == EOF) return true;
  // The character is put back, so looking ahead costs the next line nothing.
  ungetc(c, file);
  return false;
}

TSource* MmlNewFileSource(TChannel* channel, const char* file, int firstLine, DWORD* error) {
  DWORD ignored;
  if (!error) error = &ignored;
  if (channel->sender.Source()) {
    *error = MMLERR_SOURCE_EXISTS;
    return 0;
  }
  TSourceFile* source = new (std::nothrow) TSourceFile(channel, file, firstLine);
  if (!source) {
    *error = MMLERR_NOMEMORY;
    return 0;
  }
  channel->sender.Attach(source);
  *error = 0;
  // A file that could not be opened still gives an attached source, with the reason in its
  // `lastError`.
  return source;
}

// ---------------------------------------------------------- transmission

TTransmission::TTransmission(TrafficSettings* settings, TSource* source)
    : settings(settings), source(source), linesRead(0), linesToSkip(0), state(TS_RUNNING), busy(0), ended(false) {
  // Keeps the source alive for as long as the transmission; the destructor gives the reference
  // back.
  source->AddRef();
}

TTransmission::~TTransmission() { source->Release(); }

// Joins continued lines into one command. `command` needs room for MML_COMMAND_MAX characters and
// a NUL.
int TTransmission::ReadCommand(char* command) {
  command[0] = 0;
  if (linesToSkip < 0) return READ_END;
  int length = 0;
  for (;;) {
    char line[MML_LINE_SIZE];
    memset(line, 0, sizeof line);
    if (!source->NextLine(line)) {
      source->EndReached();
      // If the source ends while a continuation is awaited, the part already joined is discarded,
      // not sent.
      command[0] = 0;
      return READ_END;
    }
    line[MML_LINE_SIZE - 1] = 0;
    linesRead++;
    if (linesToSkip > 0) {
      linesToSkip--;
      length = 0;
      command[0] = 0;
      continue;
    }
    int add = (int)strlen(line);
    if (length + add > MML_COMMAND_MAX) {
      // The command would not fit the line buffer: the source ends here
      // rather than send a command cut short.
      command[0] = 0;
      return READ_TOO_LONG;
    }
    memcpy(command + length, line, add + 1);
    length += add;
    if (!ContinuesOnNextLine(line)) break;
  }
  source->Current();
  // Single step pauses only between commands, so the last one returns as an ordinary command.
  if (settings && settings->singleStep && !source->EndReached()) return READ_COMMAND_PAUSE;
  return READ_COMMAND;
}
