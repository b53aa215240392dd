// The levels of a command-file transmission: reading and joining lines,
// breakpoints, includes and labels.
#include "transmit.h"

#include <ctype.h>
#include <fcntl.h>
#include <io.h>
#include <stdint.h>
#include <string.h>

#include "channelhost.h"
#include "channelview.h"
#include "cmdroad.h"
#include "pxfile.h"
#include "pxtrace.h"
#include "sounds.h"
#include "textutil.h"
#include "transmitdriver.h"

namespace {

// Opened as the program's readers open a file, so that a command-file
// window can save it while it is transmitted; null with the error kept.
FILE* OpenToTransmit(const char* path) {
  HANDLE handle = PxOpenForRead(path);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  // From here the descriptor owns the handle, and after _fdopen the stream owns both, so each
  // failure releases just the outermost layer and a later fclose frees everything. Binary mode
  // keeps ftell positions exact byte offsets, which the seeks back to currentPos rely on.
  int fd = _open_osfhandle((intptr_t)handle, _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  FILE* file = _fdopen(fd, "rb");
  if (!file) _close(fd);
  return file;
}

std::string Upper(const char* text) {
  // Null gives an empty string. The cast in the loop keeps characters above 127 from reaching
  // toupper as negative values.
  std::string out = text ? text : "";
  for (auto& c : out) c = (char)toupper((unsigned char)c);
  return out;
}

// Ignores case but compares the path texts as they are, so two different spellings of one file's
// path do not match.
bool SameFile(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// The command-file windows of a level's channel; none without a driver.
TCmdFileViews& ViewsOf(TTransmitDriver* driver) {
  static TCmdFileViews none;
  return driver ? HostOf(driver->Parts()).CmdFileViews() : none;
}

void OemToAnsi(std::string& text) {
  // Converts in place: the ANSI form of this call may write over its own source, and the length
  // stays the same.
  if (!text.empty()) OemToCharBuffA(text.c_str(), &text[0], (DWORD)text.size());
}

}  // namespace

// Returns 1 for a line, 0 at the end of the file and -1 on a read error or a null file. An empty
// line still gives 1, so callers must test the result and not the text. A last line without a line
// break is returned normally, and the next call gives 0.
int ReadTextLine(FILE* file, std::string& line, int size) {
  line.clear();
  if (!file) return -1;
  for (;;) {
    int c = fgetc(file);
    if (c == EOF) {
      if (ferror(file)) return -1;
      return line.empty() ? 0 : 1;
    }
    if (c == '\n') break;
    // Characters past size - 1 are read but dropped, so the next call starts at the next line.
    // With size 5, "abcdefg" gives "abcd".
    if ((int)line.size() < size - 1) line += (char)c;
  }
  if (!line.empty() && line[line.size() - 1] == '\r') line.resize(line.size() - 1);
  return 1;
}

// ----------------------------------------------------------------- clock

namespace {
void LocalClock(SYSTEMTIME* now) { GetLocalTime(now); }
// Counts the midnights noticed since the program started. All deadlines share it, so their day
// numbers can be compared.
int DayCounter = 0;
// Before the first reading this is -1, which keeps that reading from counting as a new day.
int LastHour = -1;
}  // namespace

void (*TDeadline::Clock)(SYSTEMTIME* now) = LocalClock;

void TDeadline::Now(int* day, SYSTEMTIME* now) {
  Clock(now);
  // A new day is recognised by the hour falling, as from 23 to 0, not by the date, so the counter
  // moves only when the clock is read.
  if (LastHour >= 0 && now->wHour < LastHour) ++DayCounter;
  LastHour = now->wHour;
  *day = DayCounter;
}

// The result is negative while the deadline lies ahead and zero or more once it is reached: 20
// seconds before it gives -20. The day difference keeps this right across midnight.
long TDeadline::Remaining() {
  SYSTEMTIME now;
  int today;
  Now(&today, &now);
  remaining = (((long)(today - day) * 24 + (now.wHour - hour)) * 60 + (now.wMinute - minute)) * 60 +
              (now.wSecond - second);
  return remaining;
}

// Adds the seconds with carries into minutes, hours and days. At 23:59:50 with 20 seconds, 70
// gives second 10 and carry 1, 60 gives minute 0 and carry 1, and 24 gives hour 0 on the next day;
// the result is -20.
long TDeadline::SetFromNow(long seconds) {
  SYSTEMTIME now;
  Now(&day, &now);
  long total = now.wSecond + seconds;
  second = (int)(total % 60);
  total = now.wMinute + total / 60;
  minute = (int)(total % 60);
  total = now.wHour + total / 60;
  hour = (int)(total % 24);
  day += (int)(total / 24);
  return Remaining();
}

long TDeadline::SetTimeOfDay(int h, int m, int s) {
  SYSTEMTIME now;
  Now(&day, &now);
  hour = h;
  minute = m;
  second = s;
  // A time already reached today means tomorrow's. Asked for 14:00:00 at exactly 14:00:00, the
  // first result is 0, so the day moves on and -86400 is returned.
  if (Remaining() >= 0) {
    ++day;
    Remaining();
  }
  return remaining;
}

// ---------------------------------------------------------------- levels

TTransmitState::TTransmitState(TTransmitDriver* driver, TTransmitState* outer)
    : outer(outer), driver(driver), channel(driver ? driver->Parts().number : 0), depth(outer ? outer->depth : 0) {}

// Neither reports a stop nor touches the outer level, so a started level needs Stop before it is
// deleted, as EndLevel does.
TTransmitState::~TTransmitState() {
  if (file) fclose(file);
}

TTransmitBreaks* TTransmitState::Breaks() const { return driver ? &driver->BreakWatch().Breakpoints() : nullptr; }

// Returns 0 once started, 49 when the lines before firstLine cannot be read, or the system's error
// code (2 if there is none) when the file does not open. firstLine counts from 1 and smaller
// values are raised to it; inside the class lines count from 0.
int TTransmitState::StartFile(const char* path, int firstLine, const char* display) {
  if (firstLine < 1) firstLine = 1;
  fileName.assign(path ? path : "", 0, 259);
  // A window that shows the file is read in its place, where it gives its
  // view.
  if (driver && driver->Parts().host && driver->Parts().host->HasCmdFileWindow(fileName.c_str())) {
    int lines = 0;
    if (TViewWin* shown =
            ViewsOf(driver).PrepareTransmitView(fileName.c_str(), channel, firstLine - 1, IsDialogPaused(), &lines))
      return StartView(shown, firstLine - 1, lines - 1);
  }
  file = OpenToTransmit(fileName.c_str());
  if (!file) {
    DWORD error = GetLastError();
    return error ? (int)error : 2;
  }
  std::string line;
  for (int i = 1; i < firstLine; ++i) {
    int got = ReadTextLine(file, line, BufferSize);
    if (got <= 0) {
      if (got == 0) {
        TPxTrace::instance().Log(QV_TRACE_INFO, "Cannot start at line %d, only %d lines in '%s'.", firstLine,
                                 i - 1, fileName.c_str());
        if (driver && driver->Parts().transmitDlg) {
          // The fixed text takes 41 characters and the two numbers at most 11 each, so 80 beyond
          // the file name is enough.
          std::string shown(fileName.size() + 80, 0);
          shown.resize(_snprintf(&shown[0], shown.size(), "Cannot start at line %d, only %d lines in '%s'.", firstLine,
                                 i - 1, fileName.c_str()));
          driver->Parts().transmitDlg->ShowError("Tellarc - Transmit", shown.c_str());
        }
        if (driver) {
          char text[600];
          wsprintfA(text, "Cannot start at line %d, only %d lines in '%.400s'.", firstLine, i - 1, fileName.c_str());
          driver->Dialog().NoteTransmitMessage(text);
        }
      } else if (driver && driver->Parts().host) {
        driver->Parts().host->ReportError(50, fileName.c_str());
      }
      fclose(file);
      file = nullptr;
      return 49;
    }
  }
  source = outer ? Include : File;
  // Position and length leave out the skipped lines. If they take 40 bytes of a 500-byte file,
  // startPos is 40 and length 460, and progress is shown against that part.
  startPos = currentPos = ftell(file);
  fseek(file, 0, SEEK_END);
  length = ftell(file) - startPos;
  fseek(file, currentPos, SEEK_SET);
  // currentLine is the number of lines consumed, which is also the 0-based index of the next line
  // to read.
  startLine = currentLine = firstLine - 1;
  if (display) displayName.assign(display, 0, 259);
  ReportStarted(1);
  if (driver) driver->Events().CallPluginScriptEvent(outer ? 5 : 1, this);
  if (TChannelView* view = driver ? driver->Parts().view : nullptr) {
    view->SetTransmissionStarted();
    if (!view->IsLocked()) view->LockByScheduler(1);
  }
  return 0;
}

int TTransmitState::StartView(TViewWin* v, int first, int last) {
  view = v;
  source = Window;
  length = last - first + 1;
  startPos = currentPos = startLine = currentLine = first;
  ViewsOf(driver).BeginTransmitRange(view, first, last);
  ReportStarted(1);
  if (driver) driver->Events().CallPluginScriptEvent(outer ? 5 : 1, this);
  return 0;
}

// Returns the level to go on with: the new one, or this one when the start failed, with the reason
// in result. A nesting already at MaxDepth gives -1 without opening anything.
TTransmitState* TTransmitState::StartInclude(const char* path, int firstLine, int* result, const char* display) {
  TTransmitState* level = new TTransmitState(driver, this);
  int error = depth >= MaxDepth ? -1 : level->StartFile(path, firstLine, display);
  if (result) *result = error;
  if (error) {
    level->Stop();
    delete level;
    return this;
  }
  // An including level keeps no file open while the inner one runs; ResumeAfterInclude opens it
  // again at currentPos.
  if (file) {
    fclose(file);
    file = nullptr;
  }
  return level;
}

void TTransmitState::ReportStarted(int counting) {
  if (driver) {
    char text[300];
    wsprintfA(text, "Started transmission from %s", fileName.c_str());
    driver->Events().DdeAdviseEvent(text);
    if (driver->Parts().host) driver->Parts().host->NotifyPlugins(20);
  }
  // Without counting, an already running level is announced again, as MoveTo does, and its depth
  // must not grow.
  if (counting) {
    // Raised for the report alone, so that the message item carries the 1-based number of the
    // first line.
    ++currentLine;
    ++depth;
    ReportToMessageWindow(1);
    --currentLine;
  }
  if (depth <= 1 && driver) {
    driver->NoteTopFile(fileName);
    TSchedulerLink& scheduler = HostOf(driver->Parts()).Scheduler();
    scheduler.JobRunsFile(fileName.c_str());
    scheduler.TransmissionReport(driver->Parts().number, fileName.c_str(), 3);
  }
  started = 1;
  if (!driver) return;
  if (TTransmitDlgView* dlg = driver->Parts().transmitDlg) {
    dlg->OpenTransmitDlg();
    dlg->SetTransmitDlgSource(source, fileName.c_str());
  }
  driver->Dialog().UpdateTransmitDlg(counting ? 1 : 23, outer ? 0 : 1, nullptr);
  driver->Dialog().UpdateTransmitDlg(15, currentLine, nullptr);
  driver->Dialog().UpdateTransmitDlg(12, (int)length, nullptr);
}

void TTransmitState::ReportToMessageWindow(int code) {
  if (driver) driver->Events().RecordMessageItem(code, depth, currentLine, fileName.c_str());
}

void TTransmitState::MarkErrorExcepted(int value) {
  if (driver) driver->Events().RecordMessageItem(value ? 16 : 32, depth, currentLine, fileName.c_str());
}

void TTransmitState::ReportError(const char* message) {
  if (driver) driver->Dialog().UpdateTransmitDlg(11, currentLine, message);
}

int TTransmitState::IsDialogPaused() const {
  return driver && TransmitDlgOf(driver->Parts()).TransmitDlgState() == 2;
}

int TTransmitState::ReadPhysical(std::string& out) {
  // Window lines are taken as they come, while file lines are converted from the OEM character
  // set. currentPos moves only after a successful read, so it marks the place after the last good
  // line in either case.
  if (source == Window) {
    if (!ViewsOf(driver).NextTransmitLine(view, out)) return 0;
    ++currentPos;
    return 1;
  }
  int got = ReadTextLine(file, out, BufferSize);
  if (got > 0) {
    OemToAnsi(out);
    currentPos = ftell(file);
  }
  return got;
}

int TTransmitState::GetNextLine(char* buffer) {
  // linesToAdvance steers the reading: 0 takes the next line, a positive value skips ahead, and
  // -1, set by StopReading, ends the level without reading. The -1 is reset to 0 below, so it
  // holds for one call.
  if (linesToAdvance != -1) {
    buffer[0] = 0;
    std::string joined;
    int base = currentLine;
    for (;;) {
      std::string line;
      int got = ReadPhysical(line);
      if (got == 0) break;
      if (got < 0) {
        linesToAdvance = linesAdvanced = 0;
        ReportError("Read error occurred");
        return 0;
      }
      // The joined command and its terminating zero must fit the caller's buffer of BufferSize
      // bytes, since strcpy below checks nothing.
      if (joined.size() + line.size() >= (size_t)BufferSize) {
        linesToAdvance = linesAdvanced = 0;
        ReportError("Concatenated line too long");
        return 0;
      }
      joined += line;
      bool continues = driver && driver->Parts().send && driver->Parts().send->IsCommandContinued(joined.c_str());
      ++currentLine;
      // While skipping, joined is emptied after each line, so a skipped line that asks for a
      // continuation cannot run into the wanted one.
      if (linesToAdvance) {
        if (--linesToAdvance == 0)
          base = currentLine;
        else
          joined.clear();
        if (linesToAdvance) continue;
        // The line reached by the skip is the one wanted.
        joined = line;
        continues = driver && driver->Parts().send && driver->Parts().send->IsCommandContinued(joined.c_str());
      }
      if (continues) continue;
      strcpy(buffer, joined.c_str());
      if (driver) {
        driver->Dialog().UpdateTransmitDlg(13, (int)(currentPos - startPos), nullptr);
        driver->Dialog().UpdateTransmitDlg(15, currentLine, nullptr);
      }
      CheckBreakpoints(buffer, currentLine - base);
      return 1;
    }
  }
  linesToAdvance = linesAdvanced = 0;
  // Only the outermost level tells the dialog that the lines have run out; an include's end goes
  // back to its outer level.
  if (!outer && driver) driver->Dialog().UpdateTransmitDlg(9, 0, nullptr);
  return 0;
}

// Does not pause by itself: it leaves a message in pendingPause for TakePendingPause. Single step
// goes first, then line, bookmark and command breakpoints, and the first hit ends the search. With
// no hit, a pause already pending stays.
int TTransmitState::CheckBreakpoints(const char* command, int count) {
  TTransmitBreaks* breaks = Breaks();
  if (!breaks) return 1;
  std::string message;
  // Single step works even when breakpoints are disabled, but not after the last line, where there
  // is nothing left to step to.
  if (breaks->singleStep && currentPos < startPos + length) {
    message = "Paused (single step)";
  } else if (!breaks->disabled) {
    // The range covers the physical lines joined into the command. With currentLine 8 and count 3
    // these are indexes 5 to 7; count 0 means just the last line read, index 7.
    int from = count > 0 ? currentLine - count : currentLine - 1;
    int to = count > 0 ? currentLine - 1 : currentLine - 1;
    for (size_t i = 0; i < breaks->list.size() && message.empty(); ++i) {
      const auto& b = breaks->list[i];
      if (b.kind != TTransmitBreaks::Line || !SameFile(b.file, fileName)) continue;
      if (b.line >= from && b.line <= to) {
        char text[80];
        wsprintfA(text, "Paused (breakpoint at line %d)", b.line + 1);
        message = text;
        if (b.autoReset) {
          // b refers into the list being erased from, so the setup must be told first. The message
          // now set ends the loop, so the shifted entries are not visited.
          driver->BreakWatch().BreakpointReset(b);
          breaks->list.erase(breaks->list.begin() + i);
        }
      }
    }
    if (message.empty() && source == Window) {
      // A breakpoint on a bookmark that one of the command's lines carries.
      unsigned marks = 0;
      // Bit n stands for bookmark n, collected over the command's lines so that a bookmark on a
      // continuation line counts too.
      for (int line = from; line <= to; ++line) marks |= (unsigned)ViewsOf(driver).BookmarksAtLine(view, line);
      for (size_t i = 0; marks && i < breaks->list.size() && message.empty(); ++i) {
        const auto& b = breaks->list[i];
        if (b.kind != TTransmitBreaks::Bookmark || b.line < 1 || b.line > 9 || !(marks & (1u << b.line))) continue;
        char text[80];
        wsprintfA(text, "Paused (breakp. at bookmark %d)", b.line);
        message = text;
        if (b.autoReset) {
          driver->BreakWatch().BreakpointReset(b);
          breaks->list.erase(breaks->list.begin() + i);
        }
      }
    }
    if (message.empty() && command && driver) {
      const char* p = command;
      while (*p == ' ' || *p == '\t') ++p;
      if (*p && !driver->IsCommentLine(p)) {
        // The command word ends at the first colon or semicolon and is compared whole: "ABC:1;"
        // matches a breakpoint on "abc", while "ABCD:1;" does not. Comment lines are never
        // matched.
        std::string word(p, strcspn(p, ":;"));
        for (const auto& b : breaks->list)
          if (b.kind == TTransmitBreaks::Command && (b.file.empty() || SameFile(b.file, fileName)) &&
              lstrcmpiA(b.command.c_str(), word.c_str()) == 0) {
            message = "Paused (breakpoint at command)";
            break;
          }
      }
    }
  }
  if (!message.empty()) pendingPause = message;
  return 1;
}

int TTransmitState::TakePendingPause() {
  if (pendingPause.empty()) return 0;
  TTransmitBreaks* breaks = Breaks();
  // A single step pauses silently, since it happens at each command.
  if (breaks && !breaks->singleStep && breaks->beepBreakpoint) PlayBreakpointSound();
  std::string message = pendingPause;
  // Emptied before the dialog is told, so that one hit causes one pause.
  pendingPause.clear();
  if (driver) {
    driver->Dialog().UpdateTransmitDlg(6, 0, message.c_str());
    driver->BreakWatch().SetBreakpointPause();
  }
  return 1;
}

void TTransmitState::ReportSkipped() {
  // A skip of one is simply the next line and is not reported. For longer ones currentLine is set
  // back for the report: after a skip of 3 that ended at 8, the item shows 5. The negative value
  // left by StopReading reports nothing here.
  if (linesAdvanced > 1) {
    currentLine -= linesAdvanced;
    ReportToMessageWindow(8);
    currentLine += linesAdvanced;
  }
  linesAdvanced = 0;
}

// Ends this level and deletes it, so the caller must go on with the returned outer level, null
// after the outermost. goOn gets 1 when there is no outer level, otherwise that level's answer on
// whether to continue.
TTransmitState* TTransmitState::EndLevel(int* goOn) {
  int endOfFile = 0;
  if (TTransmitBreaks* breaks = Breaks()) {
    if (!breaks->disabled)
      for (size_t i = 0; i < breaks->list.size(); ++i) {
        const auto& b = breaks->list[i];
        if (b.kind == TTransmitBreaks::EndOfFile && (b.file.empty() || SameFile(b.file, fileName))) {
          endOfFile = 1;
          if (b.autoReset) {
            driver->BreakWatch().BreakpointReset(b);
            breaks->list.erase(breaks->list.begin() + i);
          }
          break;
        }
      }
  }
  TTransmitState* up = outer;
  // Stop still needs outer to choose its script event, so the link is cut afterwards.
  Stop();
  outer = nullptr;
  delete this;
  // The end-of-file pause is taken by the outer level, because the level whose file ended no
  // longer exists.
  int result = up ? up->ResumeAfterInclude(endOfFile) : 1;
  if (goOn) *goOn = result;
  return up;
}

// Returns 1 to carry on, or 0 when a pause was taken or the file could not be opened and
// positioned again.
int TTransmitState::ResumeAfterInclude(int endOfFile) {
  if (driver) {
    TransmitDlgOf(driver->Parts()).SetTransmitDlgSource(source, fileName.c_str());
    driver->Dialog().UpdateTransmitDlg(12, (int)length, nullptr);
    driver->Dialog().UpdateTransmitDlg(13, (int)(currentPos - startPos), nullptr);
    driver->Dialog().UpdateTransmitDlg(15, currentLine, nullptr);
  }
  if (source == Window) {
    ViewsOf(driver).SetTransmitMark(view, TCmdFileViews::MarkRunning);
  } else if (!file) {
    file = OpenToTransmit(fileName.c_str());
    if (!file || fseek(file, currentPos, SEEK_SET)) return 0;
  }
  if (endOfFile)
    pendingPause = "Paused (breakpoint at end of file)";
  else
    CheckBreakpoints(nullptr, 0);
  return TakePendingPause() ? 0 : 1;
}

void TTransmitState::Stop() {
  // Makes a second call harmless, and lets StartInclude call this for a level whose start failed.
  if (!started) return;
  started = 0;
  if (driver) {
    char text[300];
    wsprintfA(text, "Stopped transmission from %s", fileName.c_str());
    driver->Events().DdeAdviseEvent(text);
  }
  // Reported before depth drops, so the item carries the same depth as the one for the start.
  ReportToMessageWindow(2);
  --depth;
  if (file) fclose(file);
  file = nullptr;
  if (view) ViewsOf(driver).SetTransmitMark(view, TCmdFileViews::MarkEnded);
  FreeLabels();
  if (driver) driver->Events().CallPluginScriptEvent(outer ? 6 : 2, this);
  // This view is the channel's and hides the member of the same name, which is the command-file
  // window's.
  if (TChannelView* view = driver ? driver->Parts().view : nullptr) {
    if (view->IsLocked()) view->SetLocked(0);
  }
}

void TTransmitState::StopReading(int report) {
  linesToAdvance = -1;
  // With currentLine 12 this gives -13: below zero at any line, so ReportSkipped stays quiet.
  linesAdvanced = -1 - currentLine;
  if (report) ReportToMessageWindow(8);
}

// line is the 1-based number of the line wanted next. With 5 lines read, SkipToLine(8) sets 3;
// GetNextLine then reads the sixth and seventh and returns the eighth. A line at or before the
// current one gives 0, so reading just goes on and never turns back.
void TTransmitState::SkipToLine(int line) {
  int n = line - currentLine;
  linesToAdvance = linesAdvanced = n < 0 ? 0 : n;
}

int TTransmitState::PeekNextLine(char* buffer) {
  buffer[0] = 0;
  if (source == Window) return ViewsOf(driver).PeekTransmitLine(view, buffer);
  if (!file) return 0;
  std::string line;
  int got = ReadTextLine(file, line, BufferSize);
  // Puts the file back, so that GetNextLine reads the same line again. What is returned is one
  // physical line, without its continuations.
  fseek(file, currentPos, SEEK_SET);
  if (got <= 0) return 0;
  OemToAnsi(line);
  strcpy(buffer, line.c_str());
  return 1;
}

int TTransmitState::GetLastLine(char* buffer) {
  buffer[0] = 0;
  if (source != Window) return 0;
  return ViewsOf(driver).LastTransmitLine(view, buffer);
}

void TTransmitState::SetViewMark(int kind) {
  // Kind 6 also drops a pause not yet taken, even for a level that reads from a file.
  if (kind == 6) pendingPause.clear();
  if (view) ViewsOf(driver).SetTransmitMark(view, kind);
}

void TTransmitState::MoveTo(TTransmitDriver* to) {
  // The former driver's dialog has to hear of the move before the loop replaces the driver.
  if (driver) driver->Dialog().UpdateTransmitDlg(22, to ? to->Parts().number : 0, nullptr);
  for (TTransmitState* level = this; level; level = level->outer) {
    level->driver = to;
    level->channel = to ? to->Parts().number : 0;
    // Labels are looked up by channel, so without this the ones already known would not be found
    // after the move.
    for (auto& label : level->labels) label.channel = level->channel;
  }
  ReportStarted(0);
  if (view) ViewsOf(driver).MoveViewToChannel(view, channel);
}

// Looks from the innermost level outwards and switches the first one that still reads this file
// from disk. Returns 0 when there is none.
int TTransmitState::OnFileOpenedInWindow(TCFWin* window, const char* path) {
  int innermost = 1;
  for (TTransmitState* level = this; level; level = level->outer, innermost = 0)
    if (level->source != Window && path && SameFile(level->fileName, path))
      return level->SwitchToWindow(window, innermost);
  return 0;
}

int TTransmitState::SwitchToWindow(TCFWin* window, int innermost) {
  long remembered = currentPos;
  // An outer level normally has no open file here, because StartInclude closed it. The innermost
  // one gives its file up before the view is asked for and opens it again at the remembered byte
  // if there is no view.
  if (innermost && file) {
    fclose(file);
    file = nullptr;
  }
  // Where the window gives no view the level goes on reading the file.
  int lines = 0;
  if (TViewWin* shown = ViewsOf(driver).PrepareTransmitView(window, channel, currentLine, IsDialogPaused(), &lines)) {
    if (file) fclose(file);
    file = nullptr;
    view = shown;
    source = Window;
    startPos = startLine;
    length = lines - startLine;
    if (innermost && driver) {
      TransmitDlgOf(driver->Parts()).SetTransmitDlgSource(source, fileName.c_str());
      driver->Dialog().UpdateTransmitDlg(12, (int)length, nullptr);
      driver->Dialog().UpdateTransmitDlg(13, (int)(currentPos - startPos), nullptr);
      driver->Dialog().UpdateTransmitDlg(15, currentLine, nullptr);
    }
    return ViewsOf(driver).ShowTransmitLine(view, currentLine);
  }
  // An outer level needs nothing here, as ResumeAfterInclude opens its file when its turn comes.
  if (innermost) {
    file = OpenToTransmit(fileName.c_str());
    if (!file) {
      DWORD error = GetLastError();
      return error ? (int)error : 2;
    }
    if (fseek(file, remembered, SEEK_SET)) ReportError("Read error occurred");
  }
  return 0;
}

// ---------------------------------------------------------------- labels

int TTransmitState::RegisterLabel(const char* name, int line, long position, int pending) {
  // A name has one entry per channel, kept in upper case and cut to 255 characters. The result is
  // 1 for a new label or one already known on this line; for a label known on another line it is
  // the pending value it had before.
  std::string upper = Upper(name).substr(0, 255);
  for (auto& label : labels) {
    if (label.channel != channel || label.name != upper) continue;
    int former = label.pending;
    label.pending = pending;
    if (label.line == line) return 1;
    if (pending) label.line = line;
    return former;
  }
  TScriptLabel label;
  label.channel = channel;
  label.name = upper;
  label.line = line;
  label.position = source == Window ? line : position;
  label.pending = pending;
  // Newest first, which RemoveLoopLabel relies on to take the innermost loop's label.
  labels.insert(labels.begin(), label);
  return 1;
}

// currentLine and currentPos already lie past the label's own line, so a jump goes on with the
// line after it: a label on the tenth line is stored as 10, the index of the eleventh.
int TTransmitState::DefineLabel(const char* name, int pending) {
  return RegisterLabel(name, currentLine, source == Window ? currentLine : currentPos, pending);
}

// Known labels are tried first; otherwise the search runs forward from the current place. A label
// further up is therefore found only if it has been registered before. Returns the new
// currentLine, or -1 with the reading place unchanged unless a read error closed the file.
int TTransmitState::JumpToLabel(const char* name) {
  std::string upper = Upper(name);
  int line = -1;
  long position = 0;
  for (const auto& label : labels)
    if (label.channel == channel && label.name == upper) {
      line = label.line;
      position = label.position;
      break;
    }
  if (line >= 0) {
    if (source == Window) {
      ViewsOf(driver).SetNextTransmitLine(view, line);
    } else if (file) {
      fseek(file, position, SEEK_SET);
    }
    currentPos = position;
  } else {
    if (source == Window) {
      line = SearchLabelInView(upper.c_str());
      if (line < 0) return -1;
      position = line;
      ViewsOf(driver).SetNextTransmitLine(view, line);
    } else {
      line = SearchLabelInFile(upper.c_str());
      if (line < 0) return -1;
      position = currentPos;
    }
  }
  currentLine = line;
  // A jump overrides a skip or a stop requested earlier.
  linesToAdvance = linesAdvanced = 0;
  if (driver) {
    driver->Dialog().UpdateTransmitDlg(16, (int)(position - startPos), nullptr);
    driver->Dialog().UpdateTransmitDlg(15, line, nullptr);
  }
  return line;
}

int TTransmitState::SearchLabelInFile(const char* name) {
  if (!file) return -1;
  long from = ftell(file);
  int line = SearchLabelIn(name, [&](std::string& text) { return ReadTextLine(file, text, BufferSize); },
                           [&] { return (long)ftell(file); });
  if (line == -2) {
    ReportError("Read error occurred");
    fclose(file);
    file = nullptr;
    return -1;
  }
  // A failed search puts the file back where it was; a successful one leaves it just after the
  // label's line.
  if (line < 0) fseek(file, from, SEEK_SET);
  return line;
}

int TTransmitState::SearchLabelInView(const char* name) {
  // Shared by both functions below: reading moves it on, so the position told is the index after
  // the line just read.
  int next = currentLine;
  return SearchLabelIn(name, [&](std::string& text) { return ViewsOf(driver).TransmitLineAt(view, next++, text); },
                       [&] { return (long)next; });
}

// Returns the number of lines up to and including the label's, -1 when it is not found and -2 on a
// read error.
int TTransmitState::SearchLabelIn(const char* name, const std::function<int(std::string&)>& read,
                                  const std::function<long()>& tell) {
  std::string wanted = Upper(name);
  const bool endLoop = wanted.compare(0, 9, "%ENDLOOP%") == 0;
  const bool endWhile = wanted.compare(0, 10, "%ENDWHILE%") == 0;
  int line = currentLine;
  int opens = 0, closes = 0;
  std::string text;
  for (;;) {
    int got = read(text);
    if (got == 0) break;
    if (got < 0) return -2;
    ++line;
    if (endLoop || endWhile) {
      const char* open = endLoop ? "@LOOP" : "@WHILE";
      const char* close = endLoop ? "@ENDLOOP" : "@ENDWHILE";
      if (FindTextNoCase(text.c_str(), close))
        ++closes;
      else if (FindTextNoCase(text.c_str(), open))
        ++opens;
      // Passes over nested loops. An inner @LOOP makes opens 1 and its @ENDLOOP closes 1, which is
      // not 2, so the search goes on; the next @ENDLOOP makes closes 2 and belongs to the loop
      // being left.
      if (closes != opens + 1) continue;
    }
    std::string found;
    if (driver && driver->CheckLabelLine(text.c_str(), wanted.c_str(), found)) {
      long position = tell();
      // Registered before the name is compared, so another label met on the way is known to later
      // jumps without a search.
      RegisterLabel(found.c_str(), line, position, 1);
      if (Upper(found.c_str()) == wanted) {
        currentPos = position;
        return line;
      }
    }
  }
  return -1;
}

void TTransmitState::RemoveLoopLabel(char kind) {
  const char* prefix = kind == 'W' ? "%WHILE%" : "%LOOP%";
  for (size_t i = 0; i < labels.size(); ++i)
    if (labels[i].channel == channel && labels[i].name.compare(0, strlen(prefix), prefix) == 0) {
      labels.erase(labels.begin() + i);
      // Stops after one entry, so the labels of enclosing loops stay.
      return;
    }
}

void TTransmitState::RemoveEndWhileLabels() {
  // Runs backwards, so that erasing an entry does not shift those still to be checked.
  for (size_t i = labels.size(); i > 0; --i)
    if (labels[i - 1].channel == channel && labels[i - 1].name.compare(0, 10, "%ENDWHILE%") == 0)
      labels.erase(labels.begin() + (i - 1));
}
