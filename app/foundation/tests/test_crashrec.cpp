// The crash record: a program that crashes leaves its key and stack walk;
// a second crash replaces the first.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <regex>
#include <string>

#include "crashrec.h"
#include "pxtest_dir.h"

namespace {

// Handed to the child on its command line. The child writes its record to the Exception key below
// it, which is where Text and Number look.
const char kParent[] = "Software\\Norvalis\\TellarcTest\\Crash";
const std::string kKey = std::string(kParent) + "\\Exception";

std::string Text(const char* value) {
  char text[1024];
  DWORD size = sizeof text, type = 0;
  if (SHGetValueA(HKEY_CURRENT_USER, kKey.c_str(), value, &type, text, &size) != ERROR_SUCCESS || type != REG_SZ)
    return "<none>";
  return text;
}

// 0xFFFFFFFF stands for an absent value or one that is not a DWORD.
DWORD Number(const char* value) {
  DWORD data = 0, size = sizeof data, type = 0;
  if (SHGetValueA(HKEY_CURRENT_USER, kKey.c_str(), value, &type, &data, &size) != ERROR_SUCCESS || type != REG_DWORD)
    return 0xFFFFFFFF;
  return data;
}

// The crashing program must lie in the same directory as the test program.
std::string ChildPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  *strrchr(path, '\\') = 0;
  return std::string(path) + "\\app_crashchild.exe";
}

// Runs the crashing program; its exit code, or a note when it did not end.
DWORD RunChild(const char* mode) {
  // Both the path and the key are quoted, as either may contain blanks.
  std::string command = "\"" + ChildPath() + "\" \"" + kParent + "\" " + mode;
  STARTUPINFOA start = {sizeof start};
  PROCESS_INFORMATION process;
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    return 0xDEAD0001;
  // The two notes differ from an exception code: 0xDEAD0001 means the child did not start,
  // 0xDEAD0002 that it was still running after two minutes and was ended.
  DWORD code = 0xDEAD0002;
  if (WaitForSingleObject(process.hProcess, 120000) == WAIT_OBJECT_0) GetExitCodeProcess(process.hProcess, &code);
  else TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Counts from 0 and stops at the first gap, so a stray higher frame is not seen here and needs its
// own check.
int FrameCount() {
  int n = 0;
  while (Text(("Stack frame " + std::to_string(n)).c_str()) != "<none>") ++n;
  return n;
}

}  // namespace

TEST(CrashRecord, ACrashLeavesItsKeyAndStackAndTheNextReplacesIt) {
  // Removes what an earlier run may have left, which could otherwise pass for the new record.
  SHDeleteKeyA(HKEY_CURRENT_USER, kParent);
  ASSERT_EQ((DWORD)EXCEPTION_ACCESS_VIOLATION, RunChild("all"));
  EXPECT_EQ((DWORD)EXCEPTION_ACCESS_VIOLATION, Number("Code"));
  std::string child = ChildPath();
  std::string module = Text("Module");
  // 18 is the length of app_crashchild.exe. The size is asserted first because the next line steps
  // back that far from the end.
  ASSERT_GE(module.size(), 18u);
  EXPECT_EQ(0, lstrcmpiA("app_crashchild.exe", module.c_str() + module.size() - 18)) << module;
  DWORD instance = Number("Instance");
  DWORD address = Number("Address");
  EXPECT_NE(0u, instance);
  EXPECT_GT(address, instance) << "the address lies in the module";
  EXPECT_TRUE(std::regex_match(Text("TimeStamp"), std::regex("\\d{8}  \\d\\d:\\d\\d:\\d\\d"))) << Text("TimeStamp");
  int frames = FrameCount();
  ASSERT_GE(frames, 1) << "the walk reports the faulting frame";
  char first[64];
  // The first frame repeats the record: address and instance as eight hex digits each, then the
  // module. Address 0x401234 in a module at 0x400000 would begin "00401234 00400000 ".
  snprintf(first, sizeof first, "%08X %08X ", (unsigned)address, (unsigned)instance);
  EXPECT_EQ(first + module, Text("Stack frame 0"));

  // The second crash stops its walk after one frame: nothing of the first stays.
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  // Planted so that there is a high frame to clear even when the first walk was short. The 4
  // counts the NUL.
  RegSetValueExA(key, "Stack frame 7", 0, REG_SZ, (const BYTE*)"old", 4);
  RegCloseKey(key);
  ASSERT_EQ((DWORD)EXCEPTION_ACCESS_VIOLATION, RunChild("one"));
  EXPECT_EQ(1, FrameCount());
  EXPECT_EQ("<none>", Text("Stack frame 7"));
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Norvalis\\TellarcTest");
}

TEST(CrashRecord, ModuleOfAnAddress) {
  char path[MAX_PATH], own[MAX_PATH];
  GetModuleFileNameA(nullptr, own, sizeof own);
  EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleFromAddress((const void*)&ChildPath, path, sizeof path));
  EXPECT_STREQ(own, path);
  void* block = VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
  // Allocated memory belongs to no module, so the path is replaced by a fixed text.
  GetModuleFromAddress(block, path, sizeof path);
  EXPECT_STREQ("<unknown>", path) << "memory outside every module";
  VirtualFree(block, 0, MEM_RELEASE);
  // The path is optional: without a buffer the module handle still comes back.
  EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleFromAddress((const void*)&ChildPath, nullptr, 0));
}
