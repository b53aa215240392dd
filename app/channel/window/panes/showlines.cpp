// The output pane's lines: the line limit, partial lines, the reply
// document and the diverted-printout search.
#include "showlines.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>

// Keeps received text in a displayed document of limited length and copies complete lines, apart
// from headers and messages, to a second document for replies. PutLine and SetMaxLines drop the
// oldest lines at the limit, shift the reading line with them and tell the channel how many went.
// FindDivertedPrintoutFile reads the displayed lines and their flags back to work out a file name.
TShowLines::TShowLines(TDocument* shownDoc, TPaneChannel* owner, int limit)
    : shown(shownDoc), channel(owner), replyLines(0), maxLines(limit > 0 ? limit : DefaultMaxLines),
      lastLineComplete(1), caretColumn(0), caretLine(0), readingLine(0) {
  reply.InitEmpty();
}

TShowLines::~TShowLines() {}

void TShowLines::ClearReplyDocument() {
  reply.InitEmpty();
  replyLines = 0;
}

int TShowLines::PutLine(const char* text, int kind, int complete, int insertBeforeLast, DWORD flags) {
  if (!text) text = "";
  int dropped = 0;
  int n;
  {
    TDocLock lock(shown);
    n = shown->GetLineCount();
    const int endColumn = insertBeforeLast ? caretColumn : (int)strlen(text);
    // The text must be the whole line so far, not just the new piece. The line count stays the
    // same, so nothing is dropped.
    if (!lastLineComplete && !insertBeforeLast && n > 0) {
      // The rest of a partial line: it replaces what came of it so far.
      shown->SetLine(n - 1, text);
    } else {
      int at = n - (insertBeforeLast && n > 0 ? 1 : 0);
      shown->InsertLine(at, text, nullptr, flags);
      // n is the count before the insertion: at a limit of 5000, 4999 grows to 5000, while 5000
      // loses its top line and stays.
      if (n < maxLines) {
        ++n;
      } else {
        shown->DeleteLines(0, 1);
        dropped = 1;
        if (readingLine > 0) --readingLine;
        if (channel) channel->OutputLinesDropped(1);
      }
    }
    // A line put above the last one leaves a partial last line still open.
    if (!insertBeforeLast) lastLineComplete = complete ? 1 : 0;
    caretColumn = endColumn;
    caretLine = n - 1;
  }
  if (complete && kind != KindHeader && kind != KindMessage) {
    if (replyLines) reply.InsertLine(reply.GetLineCount(), text);
    else reply.SetLine(0, text);
    ++replyLines;
  }
  return dropped;
}

int TShowLines::SetMaxLines(int count) {
  if (count <= 0) return 0;
  maxLines = count;
  int dropped = 0;
  {
    TDocLock lock(shown);
    int d = shown->GetLineCount();
    if (d > count) {
      dropped = d - count;
      shown->DeleteLines(0, dropped);
    }
  }
  if (dropped) {
    // Dropping 1000 lines moves a reading line of 1500 to 500 and one of 700 to 0.
    readingLine = readingLine > dropped ? readingLine - dropped : 0;
    caretLine = caretLine > dropped ? caretLine - dropped : 0;
    if (channel) channel->OutputLinesDropped(dropped);
  }
  return dropped;
}

int TShowLines::FindDivertedPrintoutFile(int line, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  if (!channel) return 0;
  std::string command = channel->LastCommandName() ? channel->LastCommandName() : "";
  std::string header;
  {
    TDocLock lock(shown);
    for (int at = line; at >= 0 && at < shown->GetLineCount(); --at) {
      const char* text = shown->GetLinePtr(at);
      if (!text) break;
      const bool printout = (shown->GetLineFlags(at) & PrintoutFlags) != 0;
      if (printout && channel->PrintoutKind(text) == 1) {
        header = text;
      } else if (strchr(text, '<') && strchr(text, ';')) {
        // The command line, which the echo put above the printout: the
        // name directly after the first '<'.
        const char* p = strchr(text, '<') + 1;
        command.clear();
        // "<print:all;" gives "PRINT", which replaces the channel's last command name.
        for (; isalnum((unsigned char)*p); ++p) command += (char)toupper((unsigned char)*p);
        break;
      }
      if (!printout) break;
    }
  }
  if (header.empty()) return 0;
  char path[MAX_PATH] = "";
  if (!channel->DivertedFileName(header.c_str(), command.c_str(), path, sizeof path)) path[0] = 0;
  std::string name = path;
  if (!name.empty() && !command.empty()) {
    // The counter is the two characters before the blanks in front of the
    // command name; the first of "00" to "09" that exists is taken.
    size_t at = name.rfind(command);
    // The last occurrence counts, since a folder may contain the name too. In "AB00 PRINT" at is 5
    // and end is 4, so the digits at 2 and 3 are varied; if no candidate exists, the name stays as
    // it was.
    if (at != std::string::npos) {
      size_t end = at;
      while (end > 0 && name[end - 1] == ' ') --end;
      if (end >= 2 && end < at) {
        for (int counter = 0; counter <= 9; ++counter) {
          std::string candidate = name;
          candidate[end - 2] = '0';
          candidate[end - 1] = (char)('0' + counter);
          if (GetFileAttributesA(candidate.c_str()) != INVALID_FILE_ATTRIBUTES) {
            name = candidate;
            break;
          }
        }
      }
    }
  }
  snprintf(buffer, size, "%s", name.c_str());
  return buffer[0] != 0;
}
