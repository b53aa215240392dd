// One pass of the background syntax check's worker over the queue: a
// channel's file list read when asked for, documents' flag words cleared,
// and lines checked against the channel's command models.
#pragma once

#include "syntaxchecker.h"
#include "syntaxqueue.h"

class TChannelModels;
class TDocLink;

// What the pass needs of a request's view.
class TSyntaxViews {
 public:
  // The catalogue of the view's channel; null: no channel.
  virtual TChannelModels* Models(TViewWin* view) = 0;
  virtual TDocLink& Link(TViewWin* view) = 0;
  // "!" starts a comment in the view (else "/*").
  virtual int BangComments(TViewWin* view) = 0;
  // The edited line's result is in its flag word (message 1543).
  virtual void PostResult(TViewWin* view, int line) = 0;

 protected:
  ~TSyntaxViews() {}
};

// The views of the program's windows.
TSyntaxViews& ProgramSyntaxViews();

class TSyntaxPass : public TSyntaxWork {
 public:
  enum { ResetChunk = 50, ResultMessage = 1543 };
  TSyntaxPass(TSyntaxQueue& queue, TSyntaxViews& views) : queue(queue), views(views) {}
  void Pass(TSyntaxChecker& checker) override;

 private:
  // Whether the request is done; false also when it waits for a catalogue.
  bool Reset(TSyntaxChecker& checker, TSyntaxRequest& request);
  bool Check(TSyntaxChecker& checker, TSyntaxRequest& request, TChannelModels& models);

  TSyntaxQueue& queue;
  TSyntaxViews& views;
};

// The program's background check: the worker over the program's queue, fed
// by the views' change notifications while it runs.
class TBackgroundSyntaxCheck : public TSyntaxChecker {
 public:
  TBackgroundSyntaxCheck() : pass(queue, ProgramSyntaxViews()) {}
  void StartWorker() override;
  void StopWorker() override;
  // The switches of the syntax assistance as stored in the desktop.
  void ReadOptions(int* flags, int count) override;
  TSyntaxQueue& Queue() { return queue; }

 private:
  template <class Op>
  int Change(Op op);
  TSyntaxQueue queue;
  TSyntaxPass pass;
};
