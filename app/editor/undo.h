// Undo records of the edit views and the lists that hold them. A record
// keeps the caret and block before and after its change, so that undoing
// also brings back the selection.
#pragma once

#include <string>
#include <vector>

class TViewWin;

// Caret and block of a view at one moment.
struct TUndoPlace {
  int caretColumn, caretLine;
  int anchorColumn, anchorLine;
  int endColumn, endLine;
};

class TUndo {
 public:
  enum { KindBase = 0, KindMove = 1, KindLine = 2, KindDelete = 4, KindInsert = 5, KindSquare = 6, KindShift = 12 };
  explicit TUndo(const char* name) : name(name ? name : "") {}
  virtual ~TUndo() = default;
  virtual int CanMerge(const TUndo* next) const { return 0; }
  virtual int Kind() const { return KindBase; }
  virtual int HadBlock() const { return 0; }
  // Whether the view still holds what the change left; a record that does
  // not match is refused rather than written over text it never saw.
  virtual int Matches(TViewWin* view) const { return 1; }
  // Reverts the change in the view.
  virtual void Apply(TViewWin* view) {}
  // A record that redoes what Apply undoes; null when none can be made.
  virtual TUndo* MakeInverse(TViewWin* view) const { return nullptr; }
  virtual int IsModifying() const { return 0; }
  virtual int IsMultiLine() const { return 0; }
  const char* GetName() const { return name.c_str(); }
  void SetName(const char* text) { name = text ? text : ""; }

  TUndo* older = nullptr;
  TUndo* newer = nullptr;
  // Undone together with the record before it.
  int joined = 0;
  // The window's modified state and the square-block mode when pushed.
  int modified = 0;
  int square = 0;

 protected:
  // The name, join, modified state and square mode of this record on its
  // inverse.
  void CopyTo(TUndo* inverse) const;
  // What every record does last: the modified state and square mode as
  // they were.
  void ApplyState(TViewWin* view) const;
  std::string name;
};

class TUndoMove : public TUndo {
 public:
  explicit TUndoMove(const char* name) : TUndo(name), before(), after() {}
  int CanMerge(const TUndo* next) const override { return next && next->Kind() == KindMove; }
  int Kind() const override { return KindMove; }
  int HadBlock() const override;
  void Apply(TViewWin* view) override;
  TUndo* MakeInverse(TViewWin* view) const override;
  void SetBefore(const TUndoPlace& place) { before = place; }
  // Before and after swapped, and the base state, on an inverse.
  void CopyMoveTo(TUndoMove* inverse) const;
  void SetAfter(const TUndoPlace& place) { after = place; }
  const TUndoPlace& Before() const { return before; }
  const TUndoPlace& After() const { return after; }

 protected:
  TUndoPlace before;
  TUndoPlace after;
};

// One line changed from oldText to newText.
class TUndoLine : public TUndoMove {
 public:
  TUndoLine(const char* name, int line, const char* oldText, const char* newText)
      : TUndoMove(name), line(line), oldText(oldText ? oldText : ""), newText(newText ? newText : "") {}
  int CanMerge(const TUndo*) const override { return 0; }
  int Kind() const override { return KindLine; }
  int Matches(TViewWin* view) const override;
  void Apply(TViewWin* view) override;
  TUndo* MakeInverse(TViewWin* view) const override;
  int IsModifying() const override { return 1; }
  int Line() const { return line; }
  const std::string& OldText() const { return oldText; }
  const std::string& NewText() const { return newText; }

 private:
  int line;
  std::string oldText;
  std::string newText;
};

// A range of the text, from (startColumn, startLine) to (endColumn,
// endLine), that a change removed (TUndoDelete) or put in (TUndoInsert).
// The range's text holds its lines joined by CR LF; the first and last
// lines' texts are kept whole so that undoing restores tabs that the
// change turned into blanks.
class TUndoRange : public TUndoMove {
 public:
  TUndoRange(const char* name, int startColumn, int startLine, int endColumn, int endLine)
      : TUndoMove(name), startColumn(startColumn), startLine(startLine), endColumn(endColumn), endLine(endLine) {}
  int IsModifying() const override { return 1; }
  int IsMultiLine() const override { return startLine != endLine; }
  int Matches(TViewWin* view) const override;
  int StartLine() const { return startLine; }
  int EndLine() const { return endLine; }
  const std::string& Text() const { return text; }

  int startColumn, startLine, endColumn, endLine;
  std::string text;
  // The start and end lines' texts that Apply gives them.
  std::string startText, endText;
  // The start line's text as the change left it (for Matches).
  std::string startNow;
};

// The range was deleted; undoing puts it back.
class TUndoDelete : public TUndoRange {
 public:
  using TUndoRange::TUndoRange;
  int Kind() const override { return KindDelete; }
  void Apply(TViewWin* view) override;
  TUndo* MakeInverse(TViewWin* view) const override;
};

// The range was inserted; undoing takes it out.
class TUndoInsert : public TUndoRange {
 public:
  using TUndoRange::TUndoRange;
  int Kind() const override { return KindInsert; }
  void Apply(TViewWin* view) override;
  TUndo* MakeInverse(TViewWin* view) const override;
};

// A run of lines as they were, and the document's line count then: lines
// added at the end since go again.
class TUndoSquare : public TUndoMove {
 public:
  TUndoSquare(const char* name, int left, int first, std::vector<std::string> lines, int lineCount)
      : TUndoMove(name), left(left), first(first), lines(std::move(lines)), lineCount(lineCount) {}
  int Kind() const override { return KindSquare; }
  int IsModifying() const override { return 1; }
  int IsMultiLine() const override { return lines.size() > 1 || lineCount < 0; }
  void Apply(TViewWin* view) override;
  TUndo* MakeInverse(TViewWin* view) const override;
  int First() const { return first; }
  int Count() const { return (int)lines.size(); }
  int LineCount() const { return lineCount; }

 private:
  int left, first;
  std::vector<std::string> lines;
  int lineCount;
};

// Per-line prefixes that a block shift added or removed; Apply adds them
// (add 1) or removes them (add 0).
class TUndoShift : public TUndoMove {
 public:
  TUndoShift(const char* name, int first, std::vector<std::string> prefixes, int add)
      : TUndoMove(name), first(first), prefixes(std::move(prefixes)), add(add) {}
  int Kind() const override { return KindShift; }
  int IsModifying() const override { return 1; }
  int IsMultiLine() const override { return prefixes.size() > 1; }
  void Apply(TViewWin* view) override;
  TUndo* MakeInverse(TViewWin* view) const override;

 private:
  int first;
  std::vector<std::string> prefixes;
  int add;
};

// Oldest to newest; owns its records.
class TUndoList {
 public:
  TUndoList() = default;
  TUndoList(const TUndoList&) = delete;
  TUndoList& operator=(const TUndoList&) = delete;
  ~TUndoList() { Clear(); }
  void Append(TUndo* record);
  // The newest record, unlinked; null when empty.
  TUndo* TakeNewest();
  // Drops the oldest records beyond count.
  void Trim(int count);
  void Clear() { Trim(0); }
  TUndo* Newest() const { return newest; }
  TUndo* Oldest() const { return oldest; }
  int Count() const { return count; }

 private:
  TUndo* oldest = nullptr;
  TUndo* newest = nullptr;
  int count = 0;
};
