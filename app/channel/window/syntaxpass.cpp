// The worker's pass over the syntax-check queue.
#include "syntaxpass.h"

#include <vector>

#include "apprec.h"
#include "cmdmodels.h"
#include "dociter.h"
#include "edithooks.h"
#include "iowin.h"

namespace {

// The requests in the order the worker takes them.
std::vector<TSyntaxRequest*> InOrder(TSyntaxQueue& queue) {
  // Three sweeps over the queue give resets first, then ordinary requests, then those marked
  // PutBack, each group in queue order: a PutBack, an ordinary request and a Reset queued in that
  // order come out reversed. Resets lead because one run after a check of the same document would
  // wipe the flag words just stored.
  std::vector<TSyntaxRequest*> order;
  for (TSyntaxRequest* r = queue.Head(); r; r = r->next)
    if (r->kind == TSyntaxRequest::Reset) order.push_back(r);
  for (TSyntaxRequest* r = queue.Head(); r; r = r->next)
    if (r->kind != TSyntaxRequest::Reset && r->mark != TSyntaxRequest::PutBack) order.push_back(r);
  for (TSyntaxRequest* r = queue.Head(); r; r = r->next)
    if (r->kind != TSyntaxRequest::Reset && r->mark == TSyntaxRequest::PutBack) order.push_back(r);
  return order;
}

class TWindowViews : public TSyntaxViews {
 public:
  TChannelModels* Models(TViewWin* view) override {
    TIOWin* channel = Channel(view);
    return channel ? &channel->CommandModels() : nullptr;
  }
  TDocLink& Link(TViewWin* view) override {
    // Stands in when the view has no channel, since the function must return a reference. Pass and
    // Check ask for a link only after Models has returned a catalogue, which needs a channel too.
    static TDocLink none;
    TIOWin* channel = Channel(view);
    return channel ? channel->Host().DocLink() : none;
  }
  int BangComments(TViewWin* view) override { return view && (view->Flags() & TViewWin::VfBangComments) ? 1 : 0; }
  // Posted, never sent: the user-interface thread may be waiting for the
  // worker's lock.
  void PostResult(TViewWin* view, int line) override {
    if (view && view->Handle()) PostMessageA(view->Handle(), TSyntaxPass::ResultMessage, (WPARAM)line, 0);
  }

 private:
  static TIOWin* Channel(TViewWin* view) { return view && view->GetOwner() ? view->GetOwner()->GetChannel() : nullptr; }
};

}  // namespace

TSyntaxViews& ProgramSyntaxViews() {
  static TWindowViews views;
  return views;
}

// A request whose channel has no catalogue waits; the others go on, so one
// window without a catalogue does not hold up the rest.
void TSyntaxPass::Pass(TSyntaxChecker& checker) {
  // Lives for this pass only, so a request put here is tried again in the next one.
  std::vector<TSyntaxRequest*> waiting;
  for (;;) {
    TSyntaxRequest* request = nullptr;
    // The order is built afresh each round, because finished requests leave the queue and others
    // may come or go while it is released below.
    for (TSyntaxRequest* r : InOrder(queue)) {
      bool skipped = false;
      for (TSyntaxRequest* w : waiting) skipped = skipped || w == r;
      if (!skipped) {
        request = r;
        break;
      }
    }
    if (!request) return;
    TChannelModels* models = views.Models(request->view);
    if (models && models->State() == TChannelModels::ReloadRequested) {
      // The queue is released while the file list loads, so that threads reporting edits need not
      // wait for it.
      checker.ReleaseQueue();
      models->LoadFileList(views.Link(request->view));
      checker.RetakeQueue();
      if (checker.PauseWanted()) return;
    }
    // The request may have been removed during the load, so the pointer is looked up in the queue
    // before it is used again.
    if (!queue.Contains(request)) continue;
    bool finished;
    if (request->kind == TSyntaxRequest::Reset) {
      finished = Reset(checker, *request);
    } else if (models && models->State() == TChannelModels::Loaded) {
      finished = Check(checker, *request, *models);
    } else {
      waiting.push_back(request);
      continue;
    }
    // An unfinished request stays queued with its currentLine advanced, and a later round or pass
    // resumes there.
    if (finished) {
      if (request->mark == TSyntaxRequest::PostResult) views.PostResult(request->view, request->firstLine);
      queue.Remove(request);
    }
    if (checker.PauseWanted()) return;
  }
}

bool TSyntaxPass::Reset(TSyntaxChecker& checker, TSyntaxRequest& request) {
  TDocIterator lines(request.document);
  int count = request.document->GetLineCount();
  for (int line = request.currentLine; line < count;) {
    lines.Seek(line);
    for (int n = 0; n < ResetChunk && line < count; ++n, ++line) {
      lines.SetFlags(LineNotChecked);
      lines.Next();
    }
    request.currentLine = line;
    if (line < count && checker.PauseWanted()) return false;
  }
  return true;
}

// The queue mutex stays held while a grammar file loads, so the document
// cannot change under the iterator.
bool TSyntaxPass::Check(TSyntaxChecker& checker, TSyntaxRequest& request, TChannelModels& models) {
  TDocLink& link = views.Link(request.view);
  int bang = views.BangComments(request.view);
  int count = request.document->GetLineCount();
  // Nothing is left to check when the range is used up or the document now ends before it;
  // lastLine itself belongs to the range.
  if (request.currentLine > request.lastLine || request.currentLine >= count) return true;
  TDocIterator lines(request.document);
  for (char* text = lines.Seek(request.currentLine); text; text = lines.Next()) {
    // Bit 0 marks the line as checked whatever the result: 6 is stored as 7, and 0 as 1.
    lines.SetFlags((DWORD)(models.CheckLine(link, text, bang) | 1));
    // Advanced before the pause test, so a resumed request does not check this line twice.
    ++request.currentLine;
    if (request.currentLine > request.lastLine || request.currentLine >= count) return true;
    if (checker.PauseWanted()) return false;
  }
  return true;
}

// ------------------------------------------------------------ the program's check

namespace {

// The hooks capture nothing and reach the check through this pointer, so it must be set whenever
// they are installed.
TBackgroundSyntaxCheck* running = nullptr;

// Must name each hook StartWorker installs: StopWorker clears by this list, and one left behind
// would call through a null running.
const TEditHooks::Kind kSyntaxHooks[] = {TEditHooks::SyntaxFront,   TEditHooks::SyntaxReset,
                                         TEditHooks::LinesInserted, TEditHooks::LinesDeleted,
                                         TEditHooks::LinesChanged,  TEditHooks::LineEdited,
                                         TEditHooks::SyntaxRecheck};

TDocument* DocumentOf(TViewWin* view) { return view ? view->GetDocument() : nullptr; }

}  // namespace

// Under the lock; the unlock wakes the worker.
template <class Op>
int TBackgroundSyntaxCheck::Change(Op op) {
  // Without a worker the change is dropped. The result is 0 either way, so a hook's caller cannot
  // tell.
  if (!Started()) return 0;
  Lock(0);
  op(queue);
  Unlock(0);
  return 0;
}

void TBackgroundSyntaxCheck::StartWorker() {
  // If the worker does not start, no hook is installed and running keeps its value.
  if (!Start(&pass)) return;
  running = this;
  TEditHooks::hooks[TEditHooks::SyntaxFront] = [](TViewWin* view, int, int) {
    TDocument* document = DocumentOf(view);
    return document ? running->Change([&](TSyntaxQueue& q) { q.Prioritize(document); }) : 0;
  };
  TEditHooks::hooks[TEditHooks::SyntaxReset] = [](TViewWin* view, int, int) {
    TDocument* document = DocumentOf(view);
    return document ? running->Change([&](TSyntaxQueue& q) { q.Forget(document); }) : 0;
  };
  TEditHooks::hooks[TEditHooks::LinesInserted] = [](TViewWin* view, int first, int count) {
    TDocument* document = DocumentOf(view);
    return document ? running->Change([&](TSyntaxQueue& q) { q.Shift(document, view, first, count); }) : 0;
  };
  TEditHooks::hooks[TEditHooks::LinesDeleted] = [](TViewWin* view, int first, int count) {
    TDocument* document = DocumentOf(view);
    // A deletion is a shift by a negative count: three lines deleted at 10 pass 10 and -3.
    return document ? running->Change([&](TSyntaxQueue& q) { q.Shift(document, view, first, -count); }) : 0;
  };
  TEditHooks::hooks[TEditHooks::LinesChanged] = [](TViewWin* view, int first, int count) {
    TDocument* document = DocumentOf(view);
    return document && count > 0 ? running->Change([&](TSyntaxQueue& q) { q.Changed(document, view, first, count); })
                                  : 0;
  };
  TEditHooks::hooks[TEditHooks::SyntaxRecheck] = [](TViewWin* view, int hasChannel, int count) {
    TDocument* document = DocumentOf(view);
    // Both steps run under one lock, so the worker cannot take a request between them. Only a view
    // with a channel gets its lines, from 0 on, queued for checking.
    return document ? running->Change([&](TSyntaxQueue& q) {
      q.Requeue(document, view);
      if (hasChannel && count > 0) q.Changed(document, view, 0, count);
    })
                    : 0;
  };
  TEditHooks::hooks[TEditHooks::LineEdited] = [](TViewWin* view, int line, int) {
    TDocument* document = DocumentOf(view);
    return document && line >= 0 ? running->Change([&](TSyntaxQueue& q) { q.Edited(document, view, line); }) : 0;
  };
}

void TBackgroundSyntaxCheck::StopWorker() {
  // Only the check that installed the hooks takes them out. They go before Stop, so no further
  // edits are queued, and the queue is cleared after it, when the worker no longer walks the
  // requests.
  if (running == this) {
    for (TEditHooks::Kind kind : kSyntaxHooks) TEditHooks::hooks[kind] = nullptr;
    running = nullptr;
  }
  Stop();
  queue.Clear();
}

void TBackgroundSyntaxCheck::ReadOptions(int* flags, int count) {
  FrameBarOptions stored;
  stored.Load();
  const int n = (int)(sizeof stored.options / sizeof *stored.options);
  // Copies as many switches as both arrays hold, each as 0 or 1; entries of flags beyond the
  // stored ones keep their values, and a null flags copies nothing.
  for (int i = 0; flags && i < count && i < n; ++i) flags[i] = stored.options[i] != 0;
}
