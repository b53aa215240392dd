// The test print queue: where its file lies as Wine sees it (empty without
// the queue), and a job read back once the queue wrote it whole.
#pragma once

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

inline std::string PrintoutCapturePath() {
  const char* unixPath = getenv("TELLARC_TEST_PRINTOUT");
  if (!unixPath || !*unixPath) return std::string();
  std::string path = std::string("Z:") + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The job of the title, or what the file held when a minute had passed.
inline std::string WaitForPrintJob(const std::string& path, const char* title) {
  std::string out, titleLine = std::string("%%Title: ") + title;
  for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    if (out.find(titleLine) != std::string::npos && out.find("%%EOF") != std::string::npos) break;
  }
  return out;
}
