// Every bridge exports exactly the natives javac -h declares for its Java
// classes, each under the decorated name with the byte count of its
// arguments, as the Java runtime on 32-bit Windows looks them up.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

// The JNI names a loaded module exports.
std::set<std::string> JniExports(HMODULE module) {
  std::set<std::string> names;
  const BYTE* base = (const BYTE*)module;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + ((const IMAGE_DOS_HEADER*)base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!dir.Size) return names;
  const IMAGE_EXPORT_DIRECTORY* exports = (const IMAGE_EXPORT_DIRECTORY*)(base + dir.VirtualAddress);
  const DWORD* nameTable = (const DWORD*)(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    std::string name = (const char*)(base + nameTable[i]);
    if (name.find("Java_") != std::string::npos) names.insert(name);
  }
  return names;
}

}  // namespace

TEST(BridgeExports, MatchTheJavacHeaders) {
  std::ifstream list("jni-exports.txt");
  if (!list.is_open()) {
    const char* ci = getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "jni-exports.txt missing: javac was not found at build time";
    GTEST_SKIP() << "javac was not found at build time: no headers to check against";
  }
  std::map<std::string, std::set<std::string>> expected;
  std::string dll, name;
  while (list >> dll >> name) expected[dll].insert(name);
  ASSERT_FALSE(expected.empty());
  for (const auto& bridge : expected) {
    SCOPED_TRACE(bridge.first);
    HMODULE module = LoadLibraryA(bridge.first.c_str());
    ASSERT_TRUE(module != nullptr) << GetLastError();
    std::set<std::string> actual = JniExports(module);
    for (const std::string& n : bridge.second) {
      EXPECT_TRUE(actual.count(n)) << "missing " << n;
      EXPECT_TRUE(GetProcAddress(module, n.c_str()) != nullptr) << n;
    }
    for (const std::string& n : actual) EXPECT_TRUE(bridge.second.count(n)) << "not declared in Java: " << n;
    FreeLibrary(module);
  }
}
