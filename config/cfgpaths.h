// Paths as the pages take and show them: joined with one backslash,
// expanded from an edit, shown in their environment-variable form.
#pragma once

#include <windows.h>
#include <string.h>

#include <string>

#include "pathutil.h"
#include "pxutil.h"

inline std::string PathJoined(const std::string& directory, const std::string& name) {
  char path[MAX_PATH];
  if (DirPlusFile(path, sizeof path, directory.c_str(), name.c_str())) return path;
  return directory + "\\" + name;
}

// Unchanged when the expansion needs MAX_PATH characters or more.
inline std::string PathExpanded(const std::string& path) {
  char text[MAX_PATH];
  if (path.size() >= sizeof text) return path;
  strcpy(text, path.c_str());
  ExpandEnvInPlace(text);
  return text;
}

inline std::string PathUnexpanded(const std::string& path) {
  char text[MAX_PATH];
  if (path.size() >= sizeof text) return path;
  strcpy(text, path.c_str());
  UnexpandPathVariables(text);
  return text;
}
