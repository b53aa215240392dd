// What the input pane does to its document and its short commands, apart
// from the editor that shows them: filing a sent line in the history, and
// the channel's short-command list.
#pragma once

#include <string>
#include <vector>

#include "pxwnd.h"

class TDocument;

// Files the sent caret line in the history and opens a new input line.
class TCmdHistory {
 public:
  struct Options {
    int circular = 0;  // keep older copies of a sent line
    int maxLines = 100;
    // True for a target's confirmation answer (filed like an empty line).
    int (*isConfirmation)(const char* text, void* context) = nullptr;
    void* context = nullptr;
  };
  // The caret line a and the text it had when the caret entered it. The
  // result is the caret line afterwards: the new input line, or line a
  // when nothing was filed. *caretLineMoved gets line a's new index.
  static int EnterLine(TDocument* doc, int caretLine, const char* savedText, const Options& options,
                       int* caretLineMoved = nullptr);
  // Auto-fill: the rest of the latest history line (searched upwards from
  // the last line, the edited one skipped) that starts with the typed text
  // without its leading blanks, case ignored; empty when none.
  static std::string Completion(TDocument* doc, int editedLine, const char* typed, const Options& options);
};

// "%NAME%expansion" lines of the channel's short command file.
class TShortCommands {
 public:
  // 0 when the file cannot be opened (the old list stays); else the old
  // list is replaced and the result is 1 when an entry was read.
  int Load(const char* path);
  // The expansion of a line that starts with '%' (upper-cased in place),
  // or null.
  const char* Expand(char* line) const;
  // Where the caret goes in an expansion: after the first '=' directly
  // followed by ',' or ';', else 0.
  static int CaretColumn(const char* expansion);
  int Count() const { return (int)entries.size(); }

 private:
  struct Entry {
    std::string name, expansion;
  };
  std::vector<Entry> entries;  // the latest line of a name first
};

// The small popup above the input pane that tells how many commands wait
// in the channel's queue.
class TQueuedWin : public TWin {
 public:
  explicit TQueuedWin(TWin* input);
  int Create() override;
  using TWin::Create;
  // Shows the count (hidden at 0) and moves the popup onto the input
  // pane's top edge.
  void SetCount(int count);
  void Follow();
  int Count() const { return count; }
  const char* Text() const { return text; }
  SIZE TextSize() const { return size; }
  static void FormatCount(int count, char* out, int size);

 protected:
  int Paint() override;

 private:
  TWin* input;
  int count;
  char text[64];
  SIZE size;
};
