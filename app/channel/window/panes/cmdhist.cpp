// The input pane's history filing, short commands and queue indicator.
#include "cmdhist.h"

#include <stdio.h>
#include <string.h>

#include "document.h"
#include "ownclass.h"
#include "pxutil.h"

namespace {

// A line the document has no text for reads as empty, so callers can compare and copy without a
// null test.
std::string LineText(TDocument* doc, int line) {
  const char* text = doc->GetLinePtr(line);
  return text ? text : "";
}

}  // namespace

// ------------------------------------------------------------ history

int TCmdHistory::EnterLine(TDocument* doc, int a, const char* savedText, const Options& options, int* moved) {
  TDocLock lock(doc);
  const std::string saved = savedText ? savedText : "";
  // Both texts are copied before the document changes, since the edits below replace and delete
  // lines.
  const std::string text = LineText(doc, a);
  if (moved) *moved = a;
  if (text.empty() || (options.isConfirmation && options.isConfirmation(text.c_str(), options.context))) {
    doc->SetLine(a, saved.c_str());
    doc->SetLineFlags(a, 0);
    return a;
  }
  int n = doc->GetLineCount();
  int restored = 0;
  // With lines "dir", "copy" and an empty input line, editing the first to "dir /w" and sending it
  // gives "dir", "copy", "dir /w" and a new empty line. The result is 3 and *moved is 0.
  if (a != n - 1) {
    // A sent history line stays as it was; the sent text goes to the end.
    doc->SetLine(n - 1, text.c_str());
    doc->SetLineFlags(n - 1, 0);
    if (text != saved) {
      doc->SetLine(a, saved.c_str());
      restored = 1;
    }
  }
  doc->InsertLine(n, "");
  const int filed = n - 1;
  if (!options.circular) {
    // Without the circular option the nearest older copy of the sent text is deleted and the
    // search stops. Line a is spared if it was just restored, though the search ends there too.
    // Deleting a line above a moves a up by one.
    for (int line = filed - 1; line >= 0; --line) {
      if (!StrEqual(LineText(doc, line).c_str(), text.c_str())) continue;
      if (!(line == a && restored)) {
        doc->DeleteLines(line, 1);
        if (a > line) --a;
      }
      break;
    }
  }
  // One line is dropped per call, which balances the one line added: at a limit of 100, the 101st
  // pushes out the oldest.
  if (doc->GetLineCount() > options.maxLines) {
    doc->DeleteLines(0, 1);
    if (a > 0) --a;
  }
  if (moved) *moved = a;
  return doc->GetLineCount() - 1;
}

// Typing " co" with "copy a" in the history gives "py a", since leading blanks are skipped on both
// sides. If the latest match is exactly the typed text, the result is empty and older lines are
// not tried.
std::string TCmdHistory::Completion(TDocument* doc, int editedLine, const char* typed, const Options& options) {
  if (!typed) return std::string();
  const char* start = typed + strspn(typed, " \t");
  const size_t n = strlen(start);
  if (!n || (options.isConfirmation && options.isConfirmation(typed, options.context))) return std::string();
  TDocLock lock(doc);
  for (int line = doc->GetLineCount() - 1; line >= 0; --line) {
    if (line == editedLine) continue;
    const char* text = doc->GetLinePtr(line);
    if (!text) continue;
    text += strspn(text, " \t");
    if (strlen(text) >= n && _strnicmp(text, start, n) == 0) return std::string(text + n);
  }
  return std::string();
}

// ------------------------------------------------------------ short commands

int TShortCommands::Load(const char* path) {
  FILE* file = path ? fopen(path, "r") : nullptr;
  if (!file) return 0;
  std::vector<Entry> loaded;
  char line[2050];
  while (fgets(line, sizeof line, file)) {
    size_t length = strlen(line);
    // The rest of a line longer than the buffer is no line of its own.
    bool whole = length && line[length - 1] == '\n';
    while (length && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = 0;
    // Only a full buffer without a newline means a cut line; a short last line that merely lacks
    // its newline is kept.
    if (!whole && length == sizeof line - 1) {
      int c;
      while ((c = fgetc(file)) != EOF && c != '\n') {
      }
    }
    if (line[0] != '%') continue;
    char* second = strchr(line + 1, '%');
    if (!second) continue;
    Entry entry;
    // The name keeps its first '%' but not the second: "%ls%list files" is stored as "%LS" with
    // "list files", the form Expand compares with.
    entry.name.assign(line, second - line);
    CharUpperA(&entry.name[0]);
    entry.expansion = second + 1;
    // New entries go to the front, so when a name occurs twice, Expand meets the later line first.
    loaded.insert(loaded.begin(), entry);
  }
  fclose(file);
  entries.swap(loaded);
  return !entries.empty();
}

const char* TShortCommands::Expand(char* line) const {
  if (!line || line[0] != '%') return nullptr;
  // The caller's buffer is changed even when no entry fits. The whole line must equal a name, so
  // text after the name prevents a match. The returned pointer belongs to the list and ends with
  // the next Load.
  CharUpperA(line);
  for (const Entry& entry : entries)
    if (StrEqual(entry.name.c_str(), line)) return entry.expansion.c_str();
  return nullptr;
}

int TShortCommands::CaretColumn(const char* expansion) {
  // In "c=,d" the '=' is at index 1, so the caret goes to column 2, between '=' and ','.
  for (const char* p = expansion; p && *p; ++p)
    if (*p == '=' && (p[1] == ',' || p[1] == ';')) return (int)(p - expansion) + 1;
  return 0;
}

// ------------------------------------------------------------ queue indicator

TQueuedWin::TQueuedWin(TWin* owner) : TWin("QvQueuedWin", owner, 266), input(owner), count(0) {
  // The input pane deletes its indicator; the popup may go first, with
  // the pane it belongs to.
  autoDelete = 0;
  text[0] = 0;
  size.cx = size.cy = 0;
}

int TQueuedWin::Create() {
  SetOwnWindowClass("QvQueuedWin", 0, nullptr);
  // Being disabled, the popup takes no mouse or keyboard input from the pane. It starts with no
  // size; SetCount and Follow give it one.
  wca.style = WS_POPUP | WS_CLIPSIBLINGS | WS_DISABLED;
  wca.exStyle = 0;
  wca.parent = input ? input->Handle() : nullptr;
  wca.x = wca.y = wca.cx = wca.cy = 0;
  if (!TWin::Create()) return 0;
  // A count given before the popup was made shows now.
  if (count > 0) {
    Follow();
    ShowWindow(hWnd, SW_SHOWNOACTIVATE);
  }
  return 1;
}

void TQueuedWin::FormatCount(int n, char* out, int outSize) {
  if (n == 1) snprintf(out, outSize, "1 command queued");
  else snprintf(out, outSize, "%d commands queued", n);
}

void TQueuedWin::SetCount(int n) {
  if (n == count) return;
  count = n;
  FormatCount(n, text, sizeof text);
  // Before Create hWnd is null and GetDC gives the screen's DC, so the text can be measured early
  // and Create can show it at the right size.
  HDC dc = GetDC(hWnd);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE extent = {0, 0};
  GetTextExtentPoint32A(dc, text, (int)strlen(text), &extent);
  SelectObject(dc, old);
  ReleaseDC(hWnd, dc);
  // The extra room matches Paint, which draws the text at 3, 2: a text of 100 by 13 makes a popup
  // of 107 by 17.
  size.cx = extent.cx + 7;
  size.cy = extent.cy + 4;
  Follow();
  if (hWnd) {
    ShowWindow(hWnd, n > 0 ? SW_SHOWNOACTIVATE : SW_HIDE);
    InvalidateRect(hWnd, nullptr, TRUE);
  }
}

// The bottom edge lies on the input pane's top edge.
void TQueuedWin::Follow() {
  if (!hWnd || !input || !input->Handle()) return;
  // A popup's position is in screen coordinates and does not follow its owner, so Follow must be
  // called again when the pane moves. For a height of 17 the top is at -16, which makes the last
  // row cover the pane's row 0.
  POINT at = {-1, 1 - size.cy};
  ClientToScreen(input->Handle(), &at);
  SetWindowPos(hWnd, nullptr, at.x, at.y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

int TQueuedWin::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hWnd, &ps);
  RECT all;
  GetClientRect(hWnd, &all);
  HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_INFOBK));
  FillRect(dc, &all, back);
  DeleteObject(back);
  FrameRect(dc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  TextOutA(dc, 3, 2, text, (int)strlen(text));
  SelectObject(dc, old);
  EndPaint(hWnd, &ps);
  return 1;
}
