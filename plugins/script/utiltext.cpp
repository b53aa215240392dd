/*
 * Lets std::string callers use char-array text routines by giving each call its own
 * zero-terminated working copy, or the plain c_str() where nothing is written.
 */
#include "utiltext.h"

#include <windows.h>

#include <string.h>

#include <vector>

#include "pathutil.h"
#include "textutil.h"

namespace {

std::vector<char> Buffer(const std::string& text, size_t extra = 0) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.resize(text.size() + 1 + extra, '\0');
  return buffer;
}

}  // namespace

std::string UtilToken(const std::string& text, const std::string& delimiters, int n, bool fromEnd) {
  // A token is never longer than the text it comes from, so the text's size plus a terminator is
  // enough room.
  std::vector<char> out(text.size() + 1, '\0');
  if (fromEnd)
    GetTokenFromEnd(out.data(), text.c_str(), delimiters.c_str(), n, 0);
  else
    GetToken(out.data(), text.c_str(), delimiters.c_str(), n, 0);
  return out.data();
}

std::string UtilTrimBoth(const std::string& text) {
  std::vector<char> buffer = Buffer(text);
  TrimBoth(buffer.data());
  return buffer.data();
}

std::string UtilUpper(const std::string& text) {
  std::vector<char> buffer = Buffer(text);
  StrToUpper(buffer.data());
  // Built from the original length, not up to the first zero byte, so the result has as many
  // characters as text.
  return std::string(buffer.data(), text.size());
}

std::string UtilLower(const std::string& text) {
  std::vector<char> buffer = Buffer(text);
  StrToLower(buffer.data());
  return std::string(buffer.data(), text.size());
}

std::string UtilExpandEnv(const std::string& path) {
  // 259 characters is the longest path that fits with its terminator; longer ones come back
  // unexpanded.
  if (path.size() >= MAX_PATH) return path;
  char buffer[MAX_PATH];
  strcpy(buffer, path.c_str());
  ExpandEnvInPlace(buffer);
  buffer[MAX_PATH - 1] = 0;
  return buffer;
}

int UtilCountTokens(const std::string& text, const std::string& delimiters) {
  return CountTokens(text.c_str(), delimiters.c_str());
}
