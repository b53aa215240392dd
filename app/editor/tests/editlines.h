// What the editor's tests share: a view's lines as strings and back, and a
// file's bytes.
#pragma once

#include <stdio.h>

#include <string>
#include <vector>

#include "dociter.h"
#include "tabline.h"
#include "viewwin.h"

// Moves whole texts between a view and a vector of strings, and reads a file into one string, so
// that tests can compare contents with a single expectation.
typedef std::vector<std::string> Lines;

inline Lines DocLines(TViewWin* view) {
  Lines lines;
  for (int i = 0; i < view->GetLineCount(); ++i) {
    TTabLine tab;
    tab.Load(view->GetDocument(), i);
    lines.push_back(tab.Text());
  }
  return lines;
}

inline void SetLines(TViewWin* view, const Lines& lines) {
  TQvDocument* doc = view->GetDocument();
  doc->InitEmpty();
  doc->SetLine(0, lines.empty() ? "" : lines[0].c_str());
  for (size_t i = 1; i < lines.size(); ++i) doc->InsertLine((int)i, lines[i].c_str());
  view->RelayoutWindow();
}

inline std::string ReadAll(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  // A file that cannot be opened gives a readable marker, which shows up in a failed comparison.
  if (!file) return "<missing>";
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  fclose(file);
  return text;
}
