// The shared text and path helpers of util, in std::string form: their
// header and the store's helpers cannot meet in one file.
#pragma once

#include <string>

// Token n (from 0) of text split at any delimiter character; from the end
// when asked. Empty when there is no such token.
std::string UtilToken(const std::string& text, const std::string& delimiters, int n, bool fromEnd);
std::string UtilTrimBoth(const std::string& text);
std::string UtilUpper(const std::string& text);
std::string UtilLower(const std::string& text);
// Environment variables of a file name expanded, as the suite expands them.
std::string UtilExpandEnv(const std::string& path);
// Number of tokens of text split at any delimiter character.
int UtilCountTokens(const std::string& text, const std::string& delimiters);
