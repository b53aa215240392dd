// The background syntax check's queue of line ranges to check: the views'
// change notifications turn into requests, merged where they meet, and the
// worker takes the next one. Every operation runs under the checker's lock.
#pragma once

class TDocument;
class TViewWin;

struct TSyntaxRequest {
  enum { PutBack = 0, Normal = 1, PostResult = 2 };
  enum { Reset = 0, Check = 1 };
  TSyntaxRequest* next;
  TDocument* document;
  TViewWin* view;
  int firstLine;
  int currentLine;
  int lastLine;  // included
  int mark;
  int kind;
};

class TSyntaxQueue {
 public:
  TSyntaxQueue() : head(nullptr) {}
  ~TSyntaxQueue() { Clear(); }

  // count lines inserted at first (count > 0) or deleted from it (< 0).
  void Shift(TDocument* document, TViewWin* view, int first, int count);
  void Changed(TDocument* document, TViewWin* view, int first, int count);
  void Forget(TDocument* document);
  void Requeue(TDocument* document, TViewWin* view);
  void Prioritize(TDocument* document);
  void Edited(TDocument* document, TViewWin* view, int line);

  // The first reset request, else the first with a mark, else the head.
  TSyntaxRequest* Next() const;
  bool Contains(const TSyntaxRequest* request) const;
  // Takes a finished request out and frees it.
  void Remove(TSyntaxRequest* request);
  void Clear();
  TSyntaxRequest* Head() const { return head; }
  bool Empty() const { return head == nullptr; }

 private:
  // A new request in front; dropped when it cannot be allocated.
  void Put(TDocument* document, TViewWin* view, int first, int last, int mark, int kind);
  TSyntaxRequest* head;
};
