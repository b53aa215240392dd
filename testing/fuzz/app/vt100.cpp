// The VT100 screen's stream: the received bytes cut into chunks at
// positions the input gives, each chunk fed after what the screen left of
// the one before (an unfinished escape sequence), as the channel window
// feeds its reads.
#include <string.h>

#include <string>

#include "apptargets.h"
#include "vt100.h"

namespace {

// The output window's lines, as many as the screen appends.
class TFuzzVt100Channel : public TVt100Channel {
 public:
  int Vt100LineCount() override { return lines; }
  void Vt100AppendLine(const char* text) override {
    Length(text);
    ++lines;
  }
  void Vt100SetLine(int line, const char* text) override {
    if (line < 0 || line >= lines) FuzzFail("line %d set of %d", line, lines);
    Length(text);
  }
  void Vt100ScrollToBottom() override {}
  void Vt100SetCaret(int column, int line) override {
    if (column < 0 || column > TVt100Screen::MaxColumns || line < 0 || line >= lines)
      FuzzFail("caret at %d,%d of %d lines", column, line, lines);
  }
  void Vt100Repaint() override {}
  void Vt100TypeChar(char) override {}
  void Vt100TargetWrite(const char*, int length) override {
    if (length < 0 || length > 64) FuzzFail("a reply of %d bytes", length);
  }
  const char* Vt100Prompt() override { return "<"; }
  void Vt100Leave() override { ++leaves; }
  void Vt100BlinkTimer(int) override {}
  void Vt100Beep() override {}
  void Vt100NumLock() override {}

  int lines = 1;
  int leaves = 0;

 private:
  static void Length(const char* text) {
    size_t n = strnlen(text, TVt100Screen::MaxColumns + 2);
    if (n > TVt100Screen::MaxColumns) FuzzFail("a screen line longer than %d", (int)TVt100Screen::MaxColumns);
  }
};

void CheckScreen(const TVt100Screen& screen) {
  if (screen.CursorRow() < 0 || screen.CursorRow() >= TVt100Screen::MaxRows || screen.CursorColumn() < 0 ||
      screen.CursorColumn() >= screen.Columns() || screen.Columns() > TVt100Screen::MaxColumns)
    FuzzFail("cursor at %d,%d of %d columns", screen.CursorRow(), screen.CursorColumn(), screen.Columns());
  if (screen.RegionTop() < 0 || screen.RegionTop() > screen.RegionBottom() ||
      screen.RegionBottom() >= TVt100Screen::MaxRows)
    FuzzFail("region %d to %d", screen.RegionTop(), screen.RegionBottom());
  if (screen.SavedCount() < 0 || screen.SavedCount() > TVt100Screen::MaxSaved)
    FuzzFail("%d saved states", screen.SavedCount());
}

// Byte 0 gives the cut (1 to 256 bytes a chunk), byte 1 the keypad mode;
// the rest is what the host sent. After the prompt ended VT100 mode, the
// screen starts again on what follows.
int RunVt100(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t cut = 1 + data[0];
  TFuzzVt100Channel channel;
  TVt100Screen screen(&channel);
  screen.SetKeypadAsPf(data[1] & 1);
  screen.Start();
  const char* stream = reinterpret_cast<const char*>(data + 2);
  size_t left = size - 2;
  std::string pending;
  int chunks = 0;
  while (left || !pending.empty()) {
    size_t n = left < cut ? left : cut;
    pending.append(stream, n);
    stream += n;
    left -= n;
    int before = channel.leaves;
    int used = screen.Feed(pending.data(), (int)pending.size());
    if (used < 0 || used > (int)pending.size()) {
      FuzzFail("fed %d bytes, %d consumed", (int)pending.size(), used);
      return -1;
    }
    pending.erase(0, used);
    CheckScreen(screen);
    if (channel.leaves != before) screen.Start();
    else if (pending.size() > TVt100Screen::MaxSequence) FuzzFail("%d bytes held back", (int)pending.size());
    // The stream has ended: what is held back is an unfinished sequence.
    if (!left && (used == 0 || channel.leaves == before)) break;
    ++chunks;
  }
  // A few keys on the screen as the host left it.
  screen.TranslateKey(WM_KEYDOWN, VK_UP, 0);
  screen.FunctionKey(VK_F1);
  screen.BlinkTick();
  DWORD words[TVt100Screen::MaxColumns + 1];
  for (int row = 0; row < TVt100Screen::Rows; ++row)
    screen.GetLineAttrs(screen.RowText(row), screen.BaseLine() + row, words, TVt100Screen::MaxColumns + 1);
  return (channel.leaves ? 1 : 0) + (screen.SavedCount() ? 2 : 0) + (pending.empty() ? 0 : 4) +
         8 * (screen.Columns() == 132);
}

const char* const kVt100Tokens[] = {"\x1b[", "\x1b", "\x1b[?", ";", "H", "J", "K", "m", "r", "h", "l", "\x1b" "7",
                                    "\x1b" "8", "\x1b(0", "\x1b)B", "\x1b#8", "\x1b[6n", "\x1b[c", "\r\n", "\t",
                                    "\x0e", "\x0f", "9999", "<", nullptr};

}  // namespace

const TFuzzTarget kFuzzVt100 = {"vt100", RunVt100, 8192, nullptr, kVt100Tokens};
