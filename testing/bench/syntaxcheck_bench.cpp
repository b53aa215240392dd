// bench_syntaxcheck: the background check of a 200,000-line file of MML
// commands over 50 grammar files, from the request until every line has
// its flag word, against loading the file into a document.
//   bench_syntaxcheck [--lines N]
// Run on demand from the build's bin folder; it is not a test. It points
// the grammar-folder setting at a folder of its own and clears it after.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "benchkit.h"
#include "cmdmodels.h"
#include "dociter.h"
#include "doclink.h"
#include "document.h"
#include "grammardirs.h"
#include "syntaxpass.h"

namespace {

const char kFormdeckKey[] = "SOFTWARE\\Norvalis\\formdeck";

void SetPcmPath(const char* dir) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kFormdeckKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)) return;
  if (dir) RegSetValueExA(key, "PcmPath", 0, REG_SZ, (const BYTE*)dir, (DWORD)strlen(dir) + 1);
  else RegDeleteValueA(key, "PcmPath");
  RegCloseKey(key);
  ReadGrammarDirectories();
}

bool Write(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  fwrite(text.data(), 1, text.size(), file);
  return fclose(file) == 0;
}

struct TBenchViews : TSyntaxViews {
  TChannelModels models;
  TDocLink link;
  TChannelModels* Models(TViewWin*) override { return &models; }
  TDocLink& Link(TViewWin*) override { return link; }
  int BangComments(TViewWin*) override { return 1; }
  void PostResult(TViewWin*, int) override {}
};

// Tells when a pass leaves the queue empty, so that the clock stops without
// the waiting thread taking the lock (which would make the worker yield).
struct TTimedPass : TSyntaxWork {
  TSyntaxPass& pass;
  TSyntaxQueue& queue;
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  TTimedPass(TSyntaxPass& pass, TSyntaxQueue& queue) : pass(pass), queue(queue) {}
  void Pass(TSyntaxChecker& checker) override {
    pass.Pass(checker);
    if (queue.Empty()) SetEvent(done);
  }
};

}  // namespace

int main(int argc, char** argv) {
  int lines = 200000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--lines")) lines = atoi(argv[++i]);

  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + "bench_grammars_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string list = "<?xml version=\"1.0\"?>\n<filelist type=\"pcm\">\n";
  for (int g = 0; g < 50; ++g) {
    char code[16];
    snprintf(code, sizeof code, "C%02dX", g);
    list += std::string("<file>") + code + ".pcm</file>\n";
    Write(dir + "\\" + code + ".pcm", std::string("#@PCM\n"
                                                   "literal ON\nliteral OFF\nalternative pop:2\n"
                                                   "parameter_exp MODE pop:1\nnumeral N 1 0 99 0\n"
                                                   "parameter_exp NUM pop:1 optional\nsequence_exp pop:2\n"
                                                   "command_expression ") + code + " 1\nCommand " + code + "\n");
  }
  Write(dir + "\\filelist.xml", list + "</filelist>\n");
  std::string path = std::string(temp) + "bench_commands_" + std::to_string(GetCurrentProcessId()) + ".txt";
  {
    std::string text;
    char line[96];
    for (int i = 0; i < lines; ++i) {
      int n = i % 10 == 9 ? snprintf(line, sizeof line, "! comment %d\r\n", i)
                          : snprintf(line, sizeof line, "C%02dX:MODE=ON,NUM=%d;\r\n", i % 60, i % 100);
      text.append(line, n);
    }
    Write(path, text);
  }
  SetPcmPath(dir.c_str());

  double bestLoad = 1e9, bestCheck = 1e9;
  int flagged = 0;
  for (int round = 0; round < 3; ++round) {
    TDocument document;
    int flags = 0;
    LARGE_INTEGER start = Now();
    if (document.LoadFromFile(path.c_str(), &flags)) {
      fprintf(stderr, "load failed\n");
      return 1;
    }
    double load = Seconds(start, Now());

    TBenchViews views;
    views.models.RequestReload();
    TSyntaxQueue queue;
    TSyntaxPass pass(queue, views);
    TTimedPass timed(pass, queue);
    TSyntaxChecker checker;
    checker.Start(&timed);
    start = Now();
    checker.Lock(1);
    queue.Changed(&document, nullptr, 0, document.GetLineCount());
    checker.Unlock(1);
    WaitForSingleObject(timed.done, INFINITE);
    double check = Seconds(start, Now());
    checker.Stop();
    flagged = 0;
    {
      TDocIterator it(&document);
      for (char* text = it.Seek(0); text; text = it.Next()) flagged += it.GetFlags() != 0;
    }
    if (load < bestLoad) bestLoad = load;
    if (check < bestCheck) bestCheck = check;
  }
  SetPcmPath(nullptr);
  DeleteFileA(path.c_str());
  printf("document load:     %.3f s (%d lines)\n", bestLoad, lines);
  printf("background check:  %.3f s (%d lines flagged, 50 grammars)\n", bestCheck, flagged);
  printf("ratio check/load:  %.2f (goal at most 5)\n", bestCheck / bestLoad);
  return 0;
}
