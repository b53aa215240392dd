// bench_document: loading a million-line file into a text document against
// reading the same file line by line with the C library, and walking the
// loaded lines with the document iterator.
//   bench_document [--lines N]
// Run on demand from the build's bin folder; it is not a test.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "benchkit.h"
#include "dociter.h"
#include "document.h"

namespace {

}  // namespace

int main(int argc, char** argv) {
  int lines = 1000000;
  for (int i = 1; i + 1 < argc; ++i)
    if (!strcmp(argv[i], "--lines")) lines = atoi(argv[++i]);

  char folder[MAX_PATH], path[MAX_PATH];
  GetTempPathA(sizeof folder, folder);
  snprintf(path, sizeof path, "%sbench_document_%lu.txt", folder, GetCurrentProcessId());
  {
    std::string text;
    text.reserve((size_t)lines * 40);
    char line[64];
    for (int i = 0; i < lines; ++i) {
      int n = snprintf(line, sizeof line, "LINE %07d SOME MML OUTPUT TEXT %d\r\n", i, i % 977);
      text.append(line, n);
    }
    FILE* file = fopen(path, "wb");
    if (!file || fwrite(text.data(), 1, text.size(), file) != text.size()) {
      fprintf(stderr, "cannot write %s\n", path);
      return 1;
    }
    fclose(file);
    printf("file: %d lines, %lu bytes\n", lines, (unsigned long)text.size());
  }

  const int rounds = 3;
  double bestLoad = 1e9, bestRead = 1e9, bestWalk = 1e9;
  long readLines = 0, walked = 0;
  for (int round = 0; round < rounds; ++round) {
    // Baseline: the same file, line by line.
    LARGE_INTEGER start = Now();
    FILE* file = fopen(path, "rb");
    char buffer[1024];
    long count = 0;
    while (fgets(buffer, sizeof buffer, file)) ++count;
    fclose(file);
    double read = Seconds(start, Now());
    readLines = count;

    TDocument doc;
    int flags = 0;
    start = Now();
    int code = doc.LoadFromFile(path, &flags);
    double load = Seconds(start, Now());
    if (code) {
      fprintf(stderr, "load failed: %d\n", code);
      return 1;
    }

    start = Now();
    long n = 0;
    {
      TDocIterator it(&doc);
      for (char* text = it.Seek(0); text; text = it.Next()) ++n;
    }
    double walk = Seconds(start, Now());
    walked = n;
    if (read < bestRead) bestRead = read;
    if (load < bestLoad) bestLoad = load;
    if (walk < bestWalk) bestWalk = walk;
  }
  DeleteFileA(path);
  printf("line-by-line read: %.3f s (%ld lines)\n", bestRead, readLines);
  printf("document load:     %.3f s\n", bestLoad);
  printf("iterator walk:     %.3f s (%ld lines)\n", bestWalk, walked);
  printf("ratio load/read:   %.2f\n", bestLoad / bestRead);
  return 0;
}
