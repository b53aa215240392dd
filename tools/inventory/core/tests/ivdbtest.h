// Test helpers of the inventory database: a database file of the test's
// own behind the data source "Access HVX" that the test command prepares
// (scripts/run-tests.sh exports the folder of its files).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "ivops.h"
#include "odbcdb.h"
#include "pxtest_peer.h"

namespace ivdbtest {

// The Unix folder of the data source's files, or empty.
inline std::string OdbcDir() {
  const char* dir = getenv("IVK_TEST_ODBC_DIR");
  return dir ? dir : "";
}

// The same folder as Wine sees it.
inline std::string WinPath(const std::string& unixPath) {
  std::string path = "Z:" + unixPath;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// A connect string to a new, empty database file named after the test.
inline std::string FreshDatabase(const char* name) {
  std::string file = OdbcDir() + "/" + name + ".db";
  DeleteFileA(WinPath(file).c_str());
  return std::string("DSN=Access HVX;Database=") + file;
}

// The connect step's owner is the program's hidden window, as at start.
class AppContext : public ::testing::Environment {
 public:
  void SetUp() override { StartAppContext(GetModuleHandleA(nullptr)); }
  void TearDown() override { EndAppContext(); }
};

}  // namespace ivdbtest

// Skips (fails under CI=true) a case when the data source is not prepared.
#define IVK_NEED_DATA_SOURCE()                                                       \
  do {                                                                               \
    if (::ivdbtest::OdbcDir().empty())                                               \
      PX_SKIP_WITHOUT_PEER("no SQLite data source (IVK_TEST_ODBC_DIR is not set)");  \
  } while (0)
