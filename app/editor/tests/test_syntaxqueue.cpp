// The syntax check's queue: shifts that move, cover, cut and remove pending
// ranges, changes that widen one, forgetting, the reset request, the
// focused document first and the edited line's own request.
#include <gtest/gtest.h>

#include <string>

#include "syntaxqueue.h"

namespace {

TDocument* const A = reinterpret_cast<TDocument*>(0x1000);
TDocument* const B = reinterpret_cast<TDocument*>(0x2000);
TViewWin* const V = reinterpret_cast<TViewWin*>(0x3000);

// "doc:current-last/mark/kind" for each request, head first.
std::string Dump(const TSyntaxQueue& queue) {
  std::string out;
  for (TSyntaxRequest* r = queue.Head(); r; r = r->next) {
    if (!out.empty()) out += " ";
    out += (r->document == A ? "A:" : "B:") + std::to_string(r->currentLine) + "-" + std::to_string(r->lastLine) +
           "/" + std::to_string(r->mark) + "/" + std::to_string(r->kind);
  }
  return out;
}

TEST(SyntaxQueue, ShiftsAndChanges) {
  struct {
    const char* name;
    int pendingFirst, pendingLast;
    char op;  // i insert, d delete, c change
    int first, count;
    const char* after;
  } rows[] = {
      {"insert before moves and queues the new lines", 12, 20, 'i', 10, 3, "A:10-12/1/1 A:15-23/1/1 B:12-20/1/1"},
      {"insert inside is covered", 12, 20, 'i', 14, 3, "A:12-23/1/1 B:12-20/1/1"},
      {"insert at the current line is covered", 12, 20, 'i', 12, 2, "A:14-22/1/1 B:12-20/1/1"},
      {"insert after queues alone", 12, 20, 'i', 30, 2, "A:30-31/1/1 A:12-20/1/1 B:12-20/1/1"},
      {"delete around removes", 6, 8, 'd', 5, 5, "B:12-20/1/1"},
      {"delete before moves", 12, 20, 'd', 5, 5, "A:7-15/1/1 B:12-20/1/1"},
      {"delete into the range cuts it", 12, 20, 'd', 10, 5, "A:10-15/1/1 B:12-20/1/1"},
      {"delete after the current line leaves it", 12, 20, 'd', 14, 3, "A:12-20/1/1 B:12-20/1/1"},
      {"delete to the last line removes", 12, 20, 'd', 12, 8, "B:12-20/1/1"},
      {"change overlapping widens", 0, 5, 'c', 3, 10, "A:0-12/1/1 B:12-20/1/1"},
      {"change before widens down", 5, 9, 'c', 2, 4, "A:2-9/1/1 B:12-20/1/1"},
      {"change at the last line is new", 0, 5, 'c', 5, 2, "A:5-6/1/1 A:0-5/1/1 B:12-20/1/1"},
      {"change before the range is new", 12, 20, 'c', 2, 3, "A:2-4/1/1 A:12-20/1/1 B:12-20/1/1"},
  };
  for (auto& row : rows) {
    TSyntaxQueue queue;
    queue.Changed(B, V, 12, 9);
    queue.Changed(A, V, row.pendingFirst, row.pendingLast - row.pendingFirst + 1);
    if (row.op == 'i') queue.Shift(A, V, row.first, row.count);
    if (row.op == 'd') queue.Shift(A, V, row.first, -row.count);
    if (row.op == 'c') queue.Changed(A, V, row.first, row.count);
    EXPECT_EQ(Dump(queue), row.after) << row.name;
  }
}

TEST(SyntaxQueue, OrderOfWork) {
  TSyntaxQueue queue;
  EXPECT_EQ(queue.Next(), nullptr);
  queue.Changed(A, V, 0, 10);
  queue.Changed(B, V, 0, 10);
  queue.Edited(A, V, 4);
  EXPECT_EQ(Dump(queue), "A:4-4/2/1 B:0-9/1/1 A:0-9/1/1") << "an edited line is never merged";
  EXPECT_EQ(queue.Next(), queue.Head());
  // The focused document goes first, and loses the result message's mark.
  queue.Prioritize(B);
  EXPECT_EQ(Dump(queue), "A:4-4/0/1 B:0-9/1/1 A:0-9/0/1");
  EXPECT_EQ(queue.Next()->document, B);
  // A reset request goes before everything.
  queue.Requeue(A, V);
  EXPECT_EQ(Dump(queue), "A:0-0/1/0 B:0-9/1/1");
  queue.Prioritize(B);
  EXPECT_EQ(queue.Next()->document, A);
  EXPECT_EQ(queue.Next()->kind, TSyntaxRequest::Reset);
  TSyntaxRequest* reset = queue.Next();
  queue.Remove(reset);
  EXPECT_FALSE(queue.Contains(reset));
  EXPECT_EQ(Dump(queue), "B:0-9/1/1");
  // With every mark put back the head is next.
  queue.Changed(A, V, 20, 1);
  queue.Prioritize(nullptr);
  EXPECT_EQ(queue.Next(), queue.Head());
  queue.Forget(B);
  EXPECT_EQ(Dump(queue), "A:20-20/0/1");
  queue.Clear();
  EXPECT_TRUE(queue.Empty());
}

}  // namespace
