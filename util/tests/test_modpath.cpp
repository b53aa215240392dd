// The module's own file and folder, asked from the test program and from a
// DLL that lies beside it or in a folder of its own; and a loaded DLL's,
// asked from outside by its handle.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "modpath.h"
#include "pxtest_dir.h"

namespace {

std::string ProgramPath() {
  char path[MAX_PATH];
  DWORD length = GetModuleFileNameA(0, path, sizeof path);
  return std::string(path, length);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('\\') + 1); }

typedef int(WINAPI* TProbe)(int, char*, int);

// What the probe DLL at path answers for itself: the folder and the file;
// and what the program is told about it by its handle.
bool AskProbe(const std::string& path, std::string* folder, std::string* file, std::string* outsideFolder,
              std::string* outsideFile) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) return false;
  *outsideFolder = ModuleFolder(module);
  *outsideFile = ModulePath(module);
  TProbe probe = (TProbe)GetProcAddress(module, "ProbeThisModule");
  bool ok = false;
  if (probe) {
    char text[MAX_PATH];
    ok = probe(0, text, sizeof text) >= 0;
    *folder = text;
    ok = ok && probe(1, text, sizeof text) >= 0;
    *file = text;
  }
  FreeLibrary(module);
  return ok;
}

TEST(ModulePath, ProgramAnswersItsOwnFile) {
  std::string program = ProgramPath();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program, ThisModulePath());
  EXPECT_EQ(FolderOf(program), ThisModuleFolder());
  EXPECT_EQ('\\', ThisModuleFolder().back());
}

// The DLL must answer its own place, not the program's: a copy in another
// folder under another name shows the difference.
TEST(ModulePath, DllAnswersItsOwnFileWherever) {
  std::string bin = FolderOf(ProgramPath());
  std::string elsewhere = NewTestFolder("modpath");
  ASSERT_FALSE(elsewhere.empty());
  std::string copy = elsewhere + "\\probe copy.dll";
  ASSERT_TRUE(CopyFileA((bin + "utilmodprobe.dll").c_str(), copy.c_str(), FALSE)) << GetLastError();

  struct {
    std::string path;
    std::string folder;
  } cases[] = {
      {bin + "utilmodprobe.dll", bin},
      {copy, elsewhere + "\\"},
  };
  for (const auto& c : cases) {
    std::string folder, file, outsideFolder, outsideFile;
    ASSERT_TRUE(AskProbe(c.path, &folder, &file, &outsideFolder, &outsideFile)) << c.path;
    EXPECT_EQ(0, lstrcmpiA(c.folder.c_str(), outsideFolder.c_str())) << c.path << " told " << outsideFolder;
    EXPECT_EQ(0, lstrcmpiA(c.path.c_str(), outsideFile.c_str())) << c.path << " told " << outsideFile;
    EXPECT_EQ(0, lstrcmpiA(c.folder.c_str(), folder.c_str())) << c.path << " answered " << folder;
    EXPECT_EQ(0, lstrcmpiA(c.path.c_str(), file.c_str())) << c.path << " answered " << file;
  }
  DeleteFileA(copy.c_str());
  RemoveDirectoryA(elsewhere.c_str());
}

// No module yet is no folder, and never the program's.
TEST(ModulePath, NullHandleAnswersNothing) {
  EXPECT_EQ("", ModulePath(nullptr));
  EXPECT_EQ("", ModuleFolder(nullptr));
}

}  // namespace
