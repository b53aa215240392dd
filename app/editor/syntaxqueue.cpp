// The syntax check's queue operations.
#include "syntaxqueue.h"

#include <new>

// Keeps a singly linked list of line ranges waiting for the syntax check, newest in front, and
// owns the requests in it. Edits reach it through Shift and Changed, which move or widen waiting
// ranges and fall back on a new request when none takes the edit in. Next leaves the request it
// returns in the list; Remove takes it out and frees it.
void TSyntaxQueue::Put(TDocument* document, TViewWin* view, int first, int last, int mark, int kind) {
  TSyntaxRequest* request = new (std::nothrow) TSyntaxRequest;
  if (!request) return;
  *request = TSyntaxRequest{head, document, view, first, first, last, mark, kind};
  head = request;
}

void TSyntaxQueue::Shift(TDocument* document, TViewWin* view, int first, int count) {
  if (count == 0) return;
  bool covered = false;
  // Walking by the address of the link lets a request be unlinked without knowing the one before
  // it.
  for (TSyntaxRequest** link = &head; *link;) {
    TSyntaxRequest* r = *link;
    if (r->document != document) {
      link = &r->next;
      continue;
    }
    if (count > 0) {
      // Tested before the lines move: an insertion inside a waiting range is checked along with
      // it, so no new request is needed.
      if (r->currentLine <= first && first <= r->lastLine) covered = true;
      if (first <= r->currentLine) r->currentLine += count;
      if (first <= r->lastLine) r->lastLine += count;
    } else {
      int d = -count;
      if (first <= r->currentLine) {
        if (first + d >= r->lastLine) {
          *link = r->next;
          delete r;
          continue;
        }
        // Deleting 3 lines at 5 turns the range 10 to 20 into 7 to 17; deleting 5 lines at 8
        // swallows its start and leaves 8 to 15.
        r->currentLine = first + d < r->currentLine ? r->currentLine - d : first;
        r->lastLine -= d;
      }
    }
    link = &r->next;
  }
  if (count > 0 && !covered) Put(document, view, first, first + count - 1, TSyntaxRequest::Normal, TSyntaxRequest::Check);
}

void TSyntaxQueue::Changed(TDocument* document, TViewWin* view, int first, int count) {
  int end = first + count - 1;
  for (TSyntaxRequest* r = head; r; r = r->next) {
    if (r->document != document || end < r->currentLine || first >= r->lastLine) continue;
    if (first < r->currentLine) r->currentLine = first;
    if (end > r->lastLine) r->lastLine = end;
    // The first request that takes the change in is enough; others it touches stay as they are.
    return;
  }
  Put(document, view, first, end, TSyntaxRequest::Normal, TSyntaxRequest::Check);
}

void TSyntaxQueue::Forget(TDocument* document) {
  for (TSyntaxRequest** link = &head; *link;) {
    TSyntaxRequest* r = *link;
    if (r->document == document) {
      *link = r->next;
      delete r;
    } else {
      link = &r->next;
    }
  }
}

void TSyntaxQueue::Requeue(TDocument* document, TViewWin* view) {
  Forget(document);
  Put(document, view, 0, 0, TSyntaxRequest::Normal, TSyntaxRequest::Reset);
}

void TSyntaxQueue::Prioritize(TDocument* document) {
  for (TSyntaxRequest* r = head; r; r = r->next)
    r->mark = r->document == document ? TSyntaxRequest::Normal : TSyntaxRequest::PutBack;
}

void TSyntaxQueue::Edited(TDocument* document, TViewWin* view, int line) {
  // Queued without merging, so the PostResult mark belongs to this one line.
  Put(document, view, line, line, TSyntaxRequest::PostResult, TSyntaxRequest::Check);
}

TSyntaxRequest* TSyntaxQueue::Next() const {
  for (TSyntaxRequest* r = head; r; r = r->next)
    if (r->kind == TSyntaxRequest::Reset) return r;
  for (TSyntaxRequest* r = head; r; r = r->next)
    if (r->mark != TSyntaxRequest::PutBack) return r;
  return head;
}

// Compares addresses and does not read through request, so it can be asked about one that has been
// freed meanwhile.
bool TSyntaxQueue::Contains(const TSyntaxRequest* request) const {
  for (TSyntaxRequest* r = head; r; r = r->next)
    if (r == request) return true;
  return false;
}

// A request that is not in the list is neither unlinked nor freed.
void TSyntaxQueue::Remove(TSyntaxRequest* request) {
  for (TSyntaxRequest** link = &head; *link; link = &(*link)->next)
    if (*link == request) {
      *link = request->next;
      delete request;
      return;
    }
}

void TSyntaxQueue::Clear() {
  while (head) {
    TSyntaxRequest* next = head->next;
    delete head;
    head = next;
  }
}
