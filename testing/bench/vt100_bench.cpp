// bench_vt100: a full-screen stream through the VT100 screen against line
// assembly of the same bytes into the output document, as outside VT100
// mode: each line cut at its line end and appended, the oldest dropped at
// the output window's default limit of 5000 lines. Then lines into the
// output window at its limit against appending to a document alone.
//   bench_vt100 [--screens N]
// Run on demand from the build's bin folder; it is not a test.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "benchkit.h"
#include "document.h"
#include "showwin.h"
#include "vt100.h"

namespace {

// The output document behind the screen; nothing is painted.
class TDocChannel : public TVt100Channel {
 public:
  TDocChannel() { doc.InitEmpty(); }
  int Vt100LineCount() override { return doc.GetLineCount(); }
  void Vt100AppendLine(const char* text) override { doc.InsertLine(doc.GetLineCount(), text); }
  void Vt100SetLine(int line, const char* text) override { doc.SetLine(line, text); }
  void Vt100ScrollToBottom() override {}
  void Vt100SetCaret(int, int) override {}
  void Vt100Repaint() override {}
  void Vt100TypeChar(char) override {}
  void Vt100TargetWrite(const char*, int) override {}
  const char* Vt100Prompt() override { return "\x01never"; }
  void Vt100Leave() override {}
  void Vt100BlinkTimer(int) override {}
  void Vt100Beep() override {}
  void Vt100NumLock() override {}
  TDocument doc;
};

class TQuietPane : public TPaneChannel {
 public:
  void OutputLinesDropped(int) override {}
  int PrintoutKind(const char*) override { return 0; }
  const char* LastCommandName() override { return ""; }
  int DivertedFileName(const char*, const char*, char*, int) override { return 0; }
  int TargetType() override { return 0; }
  void TypeChar(char) override {}
  void FocusInput() override {}
};

// Screens as a menu-driven element draws them: clear, a title in bold,
// addressed rows of text with colour changes, a status line.
std::string Stream(int screens) {
  std::string out;
  char row[200];
  for (int s = 0; s < screens; ++s) {
    out += "\x1b[H\x1b[2J\x1b[1mSCREEN ";
    out += std::to_string(s);
    out += "\x1b[0m\r\n";
    for (int r = 2; r <= 22; ++r) {
      snprintf(row, sizeof row, "\x1b[%d;1H\x1b[3%dm%02d  CELL %05d  STATE WO  TRAFFIC %6d  ALARMS %3d\x1b[0m  BLOCKED NO\r\n",
               r, r % 8, r, s * 31 + r, (s * 7919 + r * 131) % 1000000, (s + r) % 1000);
      out += row;
    }
    out += "\x1b[24;1H\x1b[7m PF1 HELP  PF2 NEXT  PF3 BACK  PF4 EXIT \x1b[0m\x1b[K";
  }
  return out;
}

// Outside VT100 mode: lines cut at CR or LF, escape bytes and all, appended
// to the document with the oldest dropped at the limit.
void AssembleLines(TDocument& doc, const char* chunk, int size, std::string& line) {
  for (int i = 0; i < size; ++i) {
    char c = chunk[i];
    if (c == '\n') {
      doc.InsertLine(doc.GetLineCount(), line.c_str());
      if (doc.GetLineCount() > 5000) doc.DeleteLines(0, 1);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int screens = 2000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--screens")) screens = atoi(argv[++i]);
  const std::string stream = Stream(screens);
  // The receive engine reads at most 20 chunks of 79 bytes at a time.
  const int read = 20 * 79;

  TDocChannel channel;
  TVt100Screen screen(&channel);
  screen.Start();
  LARGE_INTEGER start = Now();
  std::string pending;
  for (size_t at = 0; at < stream.size(); at += read) {
    pending.append(stream, at, read);
    int used = screen.Feed(pending.data(), (int)pending.size());
    pending.erase(0, used);
  }
  double vt100 = Seconds(start, Now());

  TDocument doc;
  doc.InitEmpty();
  std::string line;
  start = Now();
  for (size_t at = 0; at < stream.size(); at += read) {
    int size = (int)(stream.size() - at < (size_t)read ? stream.size() - at : read);
    AssembleLines(doc, stream.data() + at, size, line);
  }
  double lines = Seconds(start, Now());

  double mb = stream.size() / 1e6;
  printf("stream: %.2f MB, %d screens\n", mb, screens);
  printf("TVt100Screen::Feed: %.2f MB/s\n", mb / vt100);
  printf("line assembly:      %.2f MB/s\n", mb / lines);
  printf("ratio (VT100 / line assembly): %.2f (goal 0.5)\n", lines / vt100);

  // Lines into the output window at its limit (no window: the document
  // side of PutLine), against appending to a document alone.
  const int count = 200000;
  TQuietPane pane;
  TShowWin show(nullptr, &pane, 1, 5000);
  char text[96];
  for (int i = 0; i < 5000; ++i) show.PutLine("filler", 0, 1, 0, 0);
  start = Now();
  for (int i = 0; i < count; ++i) {
    snprintf(text, sizeof text, "CELL %06d  STATE WO  TRAFFIC %6d", i, i * 7 % 1000000);
    show.PutLine(text, 0, 1, 0, 0);
    if (i % 1000 == 999) show.ClearReplyDocument();
  }
  double putLine = Seconds(start, Now());
  TDocument plain;
  plain.InitEmpty();
  start = Now();
  for (int i = 0; i < count; ++i) {
    snprintf(text, sizeof text, "CELL %06d  STATE WO  TRAFFIC %6d", i, i * 7 % 1000000);
    plain.InsertLine(plain.GetLineCount(), text);
  }
  double append = Seconds(start, Now());
  printf("TShowWin::PutLine at 5000 lines: %.0f lines/s\n", count / putLine);
  printf("document append:                 %.0f lines/s\n", count / append);
  printf("ratio (PutLine / append): %.2f (goal 0.5)\n", append / putLine);
  return 0;
}
