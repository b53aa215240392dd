// Command sources of a channel and the transmission that takes commands from
// them: the client itself (TSourceExt, asked by notification) or a command
// file (TSourceFile). Sources are counted: the channel holds one reference
// for as long as the source is attached, a running transmission another.
#pragma once

#include <windows.h>
#include <stdio.h>

#include "mmlint.h"

enum { SOURCE_KIND_EXT = 0, SOURCE_KIND_FILE = 2 };

class TSource {
 public:
  explicit TSource(TChannel* channel);
  // Detaches the source from its channel when it is still the channel's.
  virtual ~TSource();

  // The virtual operations, in the order of their slots.
  virtual DWORD UserValue() = 0;
  virtual int Kind() = 0;
  virtual const char* Name() { return name; }
  virtual const char* UserName() { return userName; }
  virtual const char* Password() { return password; }
  virtual DWORD Total() = 0;
  virtual DWORD Current() = 0;
  // Fills the 256-byte buffer with the next line; 0 when there is none.
  virtual int NextLine(char* buffer) = 0;
  // Fills the 256-byte buffer with the line to send again.
  virtual int PrevLine(char* buffer) = 0;
  virtual bool EndReached() = 0;
  // A notification with a text; the client's answer.
  virtual DWORD Event(DWORD code, const char* text) = 0;
  virtual void Synchronise(bool soft) = 0;

  void AddRef() { InterlockedIncrement(&refs); }
  void Release() {
    if (InterlockedDecrement(&refs) == 0) delete this;
  }

  LONG refs;
  TChannel* channel;
  DWORD lastError;
  char* name;
  char* userName;
  char* password;

 private:
  TSource(const TSource&) = delete;
  TSource& operator=(const TSource&) = delete;
};

// The client as source: every operation is a notification to it.
class TSourceExt : public TSource {
 public:
  TSourceExt(TChannel* channel, const MMLSOURCE& record);

  DWORD UserValue() override { return userValue; }
  int Kind() override { return SOURCE_KIND_EXT; }
  DWORD Total() override { return Notify(SWP_TOTAL); }
  DWORD Current() override { return Notify(SWP_CURRENT); }
  int NextLine(char* buffer) override;
  int PrevLine(char* buffer) override;
  bool EndReached() override { return Notify(SWP_EOF) != 0; }
  DWORD Event(DWORD code, const char* text) override { return Notify(code, text); }
  void Synchronise(bool soft) override { Notify(soft ? SWP_SYNCSOFT : SWP_SYNCHARD); }

  // The callback's result, or the window's reply; 0 (error 32 when a send
  // failed) otherwise.
  DWORD Notify(DWORD code, const char* text = 0, char* buffer = 0, DWORD bufferSize = 0);

  HWND window;
  UINT message;
  MMLSOURCEPROC callback;
  DWORD userValue;
};

// A command file, read as text from a first line on.
class TSourceFile : public TSource {
 public:
  // Errors (in lastError, with no file open): 36 without a file name, 4 for
  // a first line below 1, a file that cannot be opened or read. A first line
  // beyond the end leaves no file open and error 0.
  TSourceFile(TChannel* channel, const char* file, int firstLine);
  ~TSourceFile() override;

  DWORD UserValue() override { return 0; }
  int Kind() override { return SOURCE_KIND_FILE; }
  const char* UserName() override { return 0; }
  const char* Password() override { return 0; }
  DWORD Total() override { return size; }
  DWORD Current() override;
  int NextLine(char* buffer) override;
  int PrevLine(char*) override { return 1; }
  bool EndReached() override;
  DWORD Event(DWORD, const char*) override { return 0; }
  void Synchronise(bool) override {}

  FILE* file;
  long start;  // the position of the first line
  DWORD size;  // bytes from the first line on
};

// What reading the next command of a transmission gave. READ_TOO_LONG: the
// joined command would pass 255 characters; the source ends there.
enum { READ_END = 0, READ_COMMAND = 1, READ_COMMAND_PAUSE = 2, READ_TOO_LONG = 3 };

// One running transmission.
struct TTransmission {
  TTransmission(TrafficSettings* settings, TSource* source);
  ~TTransmission();

  // Reads the next command from the source into the 256-byte buffer,
  // joining the lines it continues on. READ_COMMAND_PAUSE: single step is on
  // and the source has more, so the transmission pauses before sending it.
  int ReadCommand(char* command);

  TrafficSettings* settings;  // the block in force at the start
  TSource* source;            // a reference held
  int linesRead;
  int linesToSkip;  // -1: the next read ends the transmission
  int state;        // TS_NONE, TS_PAUSED or TS_RUNNING
  // A next-line step runs on the record: a transmission ended from inside
  // one of its notifications is deleted when the step is done with it.
  int busy;
  bool ended;
};

enum { TS_NONE = 0, TS_PAUSED = 1, TS_RUNNING = 2 };

// A joined command ends the source rather than pass this many characters.
enum { MML_COMMAND_MAX = MML_LINE_SIZE - 1 };

// Line rules of commands.
// The command continues on the next line.
bool ContinuesOnNextLine(const char* line);
// Nothing but spaces and tabs.
bool BlankLine(const char* line);
// The first character after leading spaces and tabs is '!'.
bool CommentLine(const char* line);
// A line the semicolon check pauses after: no ';' and, after leading spaces
// and tabs, not beginning "!@".
bool MissingSemicolon(const char* line);
// Expands tabs to spaces, a stop every 4 columns, into `out` of `size`
// bytes (cut at size - 1 characters).
void ExpandTabs(const char* line, char* out, int size);

// A command file source for the simple interface's file transmission,
// attached to the channel as its source (the channel holds its reference:
// the caller starts the transmission and must not release it; the end of
// the transmission detaches and deletes it). A file that cannot be opened
// still gives a source, whose transmission starts and ends at once. Null,
// with *error set, when the channel already has a source (9) or the source
// cannot be created (2); *error is 0 otherwise.
TSource* MmlNewFileSource(TChannel* channel, const char* file, int firstLine, DWORD* error);
