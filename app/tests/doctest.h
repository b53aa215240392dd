// Helpers of the document tests: files written byte for byte, documents
// read back as plain lines, and a document that records its hooks.
#pragma once

#include <windows.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "document.h"
#include "pxtest_dir.h"

inline bool WriteDocBytes(const std::string& path, const std::string& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && ok;
}

// Writes the bytes to a file in a new folder and loads the document from it.
inline int LoadBytes(TDocument& doc, const char* stem, const std::string& bytes, int* flags,
                     std::string* path = nullptr) {
  std::string file = NewTestFolder(stem) + "\\doc.txt";
  if (path) *path = file;
  if (!WriteDocBytes(file, bytes)) return -1;
  return doc.LoadFromFile(file.c_str(), flags);
}

// Every line, read through the block table by number.
inline std::vector<std::string> DocLines(TDocument& doc) {
  std::vector<std::string> lines;
  TDocLock lock(&doc);
  for (int i = 0; i < doc.GetLineCount(); ++i) {
    const char* text = doc.GetLinePtr(i);
    lines.push_back(text ? text : "<none>");
  }
  return lines;
}

// Sum of the blocks' line counts: must always equal the line count.
inline int BlockLineSum(const TDocument& doc) {
  int sum = 0;
  for (int i = 0; i < doc.GetBlockCount(); ++i) sum += doc.GetBlock(i)->GetLineCount();
  return sum;
}

class TRecordingDoc : public TDocument {
 public:
  void OnLock() override { ++locks; }
  void OnUnlock() override { ++unlocks; }
  void SetProgressText(const char* text) override { texts.push_back(text ? text : "<none>"); }
  void OpenBar(long total) override { barTotal = total; }
  void CloseBar() override { ++barsClosed; }
  void DrawBar(long position) override { barPosition = position; }
  void OnBlockLoaded(TDocData* block, const char*, DWORD offset, int firstLine) override {
    blockOffsets.push_back(offset);
    blockFirstLines.push_back(firstLine);
    (void)block;
  }
  int locks = 0, unlocks = 0, barsClosed = 0;
  long barTotal = 0, barPosition = 0;
  std::vector<std::string> texts;
  std::vector<DWORD> blockOffsets;
  std::vector<int> blockFirstLines;
};
