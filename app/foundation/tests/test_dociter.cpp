// Walking documents, the program document's lock against the program's
// syntax-check worker, and message items getting their line numbers during
// a load.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "dociter.h"
#include "docstandins.h"
#include "doctest.h"
#include "msgwin.h"
#include "syntaxchecker.h"

namespace {

// A document of numbered lines spread over several blocks.
void FillNumbered(TDocument& doc, int count) {
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.DeleteLines(0, 1));
  for (int i = 0; i < count; ++i)
    ASSERT_EQ(1, doc.InsertLine(-1, (std::to_string(i) + " " + std::string(200, 'i')).c_str(), nullptr, i));
}

TEST(DocIterator, WalksBothWaysAcrossBlocks) {
  TDocument doc;
  FillNumbered(doc, 1000);
  ASSERT_GT(doc.GetBlockCount(), 2);
  {
    TDocIterator it(&doc);
    EXPECT_EQ(1, doc.GetLockCount()) << "the iterator holds the document";
    int line = 0;
    for (char* text = it.Seek(0); text; text = it.Next(), ++line) {
      ASSERT_EQ(line, atoi(text)) << "forward";
      ASSERT_EQ((DWORD)line, it.GetFlags());
      ASSERT_EQ(line, it.GetLine());
    }
    EXPECT_EQ(1000, line);
    EXPECT_EQ(1000, it.GetLine()) << "moved on past the last line";
    line = 999;
    for (char* text = it.Seek(999); text; text = it.Prev(), --line) ASSERT_EQ(line, atoi(text)) << "backward";
    EXPECT_EQ(-1, line);
    EXPECT_EQ(nullptr, it.Seek(1000));
    EXPECT_EQ(nullptr, it.Seek(-1));

    ASSERT_NE(nullptr, it.Seek(500));
    EXPECT_EQ(1, it.SetText("changed"));
    EXPECT_STREQ("changed", it.GetText());
    EXPECT_EQ(1, it.SetFlags(0xF00));
    std::string huge(0xF000, 'h');
    EXPECT_EQ(0, it.SetText(huge.c_str())) << "no split from the iterator";
    EXPECT_STREQ("changed", it.GetText());
  }
  EXPECT_EQ(0, doc.GetLockCount());
  EXPECT_STREQ("changed", doc.GetLinePtr(500));
  EXPECT_EQ(0xF00u, doc.GetLineFlags(500));
}

TEST(DocIterator, MillionLinesLoadAndIterate) {
  const int count = 1000000;
  std::string text;
  text.reserve(count * 16);
  for (int i = 0; i < count; ++i) text += "line " + std::to_string(i) + "\r\n";
  // The program's document, as a view holds it.
  TQvDocument doc;
  int flags = -1;
  ASSERT_EQ(0, LoadBytes(doc, "doc_million", text, &flags));
  EXPECT_EQ(0, flags);
  ASSERT_EQ(count + 1, doc.GetLineCount());
  TDocIterator* it = new TDocIterator(&doc);
  int line = 0, bad = 0;
  for (char* t = it->Seek(0); t && line < count; t = it->Next(), ++line)
    if (strncmp(t, "line ", 5) || atoi(t + 5) != line) ++bad;
  EXPECT_EQ(0, bad);
  EXPECT_EQ(count, line);
  EXPECT_STREQ("", it->GetText()) << "the empty line after the final CR LF";
  EXPECT_EQ(nullptr, it->Next());
  delete it;
  EXPECT_EQ(0, doc.GetLockCount());
}

// ------------------------------------------------------------ the worker

// The program's syntax check with a pass that reads every line of the
// document and counts the passes that saw lines of two generations.
struct TReadingPass : TSyntaxWork {
  explicit TReadingPass(TQvDocument* doc) : doc(doc) {}
  void Pass(TSyntaxChecker&) override {
    TDocIterator it(doc);
    char first = 0;
    bool seenMixed = false;
    for (char* text = it.Seek(0); text; text = it.Next()) {
      if (!first) first = text[0];
      if (text[0] != first) seenMixed = true;
    }
    if (seenMixed) InterlockedIncrement(&mixed);
    InterlockedIncrement(&passes);
  }
  TQvDocument* doc;
  volatile LONG passes = 0;
  volatile LONG mixed = 0;  // passes that saw a document half changed
};

bool WaitFor(volatile LONG* value, LONG atLeast, DWORD ms) {
  DWORD start = GetTickCount();
  while (*value < atLeast) {
    if (GetTickCount() - start > ms) return false;
    Sleep(1);
  }
  return true;
}

// Whether a thread other than the caller finds the mutex taken.
bool HeldElsewhere(HANDLE mutex) {
  struct Probe {
    static DWORD WINAPI Main(void* arg) {
      HANDLE m = *(HANDLE*)arg;
      DWORD got = WaitForSingleObject(m, 0);
      if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) ReleaseMutex(m);
      return got == WAIT_TIMEOUT ? 1 : 0;
    }
  };
  HANDLE thread = CreateThread(nullptr, 0, Probe::Main, &mutex, 0, nullptr);
  WaitForSingleObject(thread, INFINITE);
  DWORD held = 0;
  GetExitCodeThread(thread, &held);
  CloseHandle(thread);
  return held == 1;
}

// Whether another thread takes the mutex within the time: a worker woken
// before may hold it for a pass first, and lets it go after.
bool FreedWithin(HANDLE mutex, DWORD ms) {
  for (DWORD start = GetTickCount(); HeldElsewhere(mutex);) {
    if (GetTickCount() - start > ms) return false;
    Sleep(1);
  }
  return true;
}

// The program document's lock goes through the program's syntax check: the
// outermost lock takes the worker's mutex, a nested one takes nothing more,
// and the worker never reads a document while it changes.
TEST(ProgramDocument, LockKeepsTheProgramsWorkerOutWhileTheDocumentChanges) {
  TQvDocument doc;
  ASSERT_EQ(1, doc.InitEmpty());
  ASSERT_EQ(1, doc.SetLine(0, "a0"));
  for (int i = 1; i < 2000; ++i) ASSERT_EQ(1, doc.InsertLine(-1, ("a" + std::to_string(i)).c_str()));

  TReadingPass pass(&doc);
  // The checker stands for the documents until the test ends, however it
  // ends; its worker ends first.
  struct TRegistered {
    TSyntaxChecker check;
    TRegistered() { TQvDocument::SetSyntaxCheck(&check); }
    ~TRegistered() {
      check.Stop();
      TQvDocument::SetSyntaxCheck(nullptr);
    }
  } registered;
  TSyntaxChecker& checker = registered.check;
  ASSERT_EQ(1, checker.Start(&pass));

  for (int round = 0; round < 20; ++round) {
    // The worker reads the document again as the lines change.
    const LONG before = pass.passes;
    checker.Wake();
    ASSERT_TRUE(WaitFor(&pass.passes, before + 1, 30000)) << "round " << round;
    checker.Wake();
    char generation = (char)('b' + round % 20);
    int count = doc.GetLineCount();
    auto change = [&](int from, int to) {
      for (int i = from; i < to; ++i) {
        std::string text = generation + std::to_string(i) + (i % 7 ? "" : " grown a little longer");
        ASSERT_EQ(1, doc.SetLine(i, text.c_str()));
      }
    };
    {
      TDocLock outer(&doc);
      EXPECT_EQ(1, checker.LockDepth()) << "round " << round;
      EXPECT_TRUE(HeldElsewhere(checker.QueueMutex())) << "round " << round << ": the worker is not kept out";
      {
        TDocLock inner(&doc);  // nests: no second pause of the worker
        EXPECT_EQ(1, checker.LockDepth()) << "round " << round << ": a nested lock reached the check";
        change(0, count / 2);
      }
      EXPECT_EQ(1, checker.LockDepth()) << "round " << round;
      EXPECT_TRUE(HeldElsewhere(checker.QueueMutex())) << "round " << round << ": the inner unlock let the worker in";
      change(count / 2, count);
      ASSERT_EQ(1, doc.InsertLine(0, std::string(1, generation).c_str()));
      ASSERT_EQ(1, doc.DeleteLines(doc.GetLineCount() - 1, 1));
    }
    EXPECT_EQ(0, checker.LockDepth());
    EXPECT_TRUE(FreedWithin(checker.QueueMutex(), 30000)) << "round " << round << ": the last unlock lets the worker go";
  }
  const LONG before = pass.passes;
  checker.Wake();
  ASSERT_TRUE(WaitFor(&pass.passes, before + 1, 30000));
  checker.Stop();
  EXPECT_FALSE(checker.EndedByForce());
  EXPECT_EQ(0, pass.mixed) << "the worker saw a document half changed";
  EXPECT_EQ(0, doc.GetLockCount());
}

// ------------------------------------------------------------ message items

TEST(ProgramDocument, LoadGivesMessageItemsTheirLines) {
  std::string folder = NewTestFolder("doc_items");
  std::string path = folder + "\\commands.txt";
  // Lines start at 0, 8, 20 and 30.
  ASSERT_TRUE(WriteDocBytes(path, "line 0\r\nline one..\r\nline two\r\nlast"));
  std::string other = folder + "\\other.txt";
  struct Item {
    std::string file;
    long position;  // -1: none
  };
  struct {
    const char* name;
    std::vector<Item> items;
    bool withWindow;
    std::vector<int> lines;  // -1: none given
  } cases[] = {
      {"two items", {{path, 10}, {path, 25}}, true, {2, 3}},
      {"other file and no position", {{other, 5}, {path, -1}, {path, 0}}, true, {-1, -1, 0}},
      {"past the end", {{path, 25}, {path, 500}, {path, 900}}, true, {3, 3, 3}},
      {"no message window", {{path, 10}}, false, {-1}},
  };
  for (auto& c : cases) {
    // The message window's error items of a transmission, each pointing
    // into a log file.
    TMsgWin messages(nullptr);
    TMsgEvent start = {MsgStart, 1, 1, 0, "a.cmd", nullptr, nullptr, -1, -1, nullptr, MsgSkipToEnd};
    ASSERT_EQ(1, messages.AddTransmissionEvent(start)) << c.name;
    std::vector<TMsgItem*> items;
    int line = 1;
    for (const Item& item : c.items) {
      TMsgEvent error = {MsgError, 1, 1, line++, "a.cmd", "E", "", -1, item.position, item.file.c_str(), 0};
      ASSERT_EQ(1, messages.AddTransmissionEvent(error)) << c.name;
      items.push_back(messages.Tail());
      messages.Tail()->logLine = -1;
    }
    TQvDocument doc;
    int flags;
    ASSERT_EQ(0, doc.LoadWithMessages(path.c_str(), &flags, c.withWindow ? &messages : nullptr)) << c.name;
    ASSERT_EQ(4, doc.GetLineCount()) << c.name;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(c.lines[i], items[i]->logLine) << c.name << " item " << i;
  }
}

}  // namespace
