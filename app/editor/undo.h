// Undo records of the edit views and the lists that hold them. A record
// keeps the caret and block before and after its change, so that undoing
// also brings back the selection.
#pragma once

#include <string>

class TViewWin;

// Caret and block of a view at one moment.
struct TUndoPlace {
  int caretColumn, caretLine;
  int anchorColumn, anchorLine;
  int endColumn, endLine;
};

class TUndo {
 public:
  enum { KindBase = 0, KindMove = 1, KindLine = 2 };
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

 protected:
  // The name and join of this record on its inverse.
  void CopyTo(TUndo* inverse) const;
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
  int Count() const { return count; }

 private:
  TUndo* oldest = nullptr;
  TUndo* newest = nullptr;
  int count = 0;
};
