// Runs a contract-violation case in a child process: the test program
// starts itself again with "--child <case>", the child runs the case (which
// must end the process), and the parent checks the child's standard error
// text and exit code.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct ChildCase {
  const char* name;
  void (*run)();
  const char* module;      // base name of the reporting source file
  const char* expression;  // the failed condition as reported
};

struct ChildResult {
  bool started = false;
  DWORD exitCode = 0;
  std::string errorText;
};

inline ChildResult RunChildCase(const char* caseName) {
  ChildResult result;
  SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return result;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string command = std::string("\"") + exe + "\" --child " + caseName;
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &info)) {
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return result;
  }
  result.started = true;
  CloseHandle(writeEnd);
  char buffer[512];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
    result.errorText.append(buffer, got);
  CloseHandle(readEnd);
  WaitForSingleObject(info.hProcess, 60000);
  GetExitCodeProcess(info.hProcess, &result.exitCode);
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);
  return result;
}

// True when text holds "<module> line <digits>: Failed precondition '<expression>'".
inline bool HasPreconditionReport(const std::string& text, const char* module,
                                  const char* expression) {
  std::string head = std::string(module) + " line ";
  std::string tail = std::string(": Failed precondition '") + expression + "'";
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    size_t p = at + head.size();
    size_t digits = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p;
    if (p > digits && text.compare(p, tail.size(), tail) == 0) return true;
  }
  return false;
}

// In main: when started as a child, runs the named case and returns its
// exit code through *code (0 when the case did not end the process, 99 for
// an unknown case).
inline bool RunAsChild(int argc, char** argv, const ChildCase* cases, size_t count, int* code) {
  if (argc < 3 || std::strcmp(argv[1], "--child") != 0) return false;
  for (size_t i = 0; i < count; ++i) {
    if (std::strcmp(cases[i].name, argv[2]) == 0) {
      cases[i].run();
      *code = 0;
      return true;
    }
  }
  *code = 99;
  return true;
}

inline void ExpectChildCases(const ChildCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ChildCase& c = cases[i];
    ChildResult r = RunChildCase(c.name);
    ASSERT_TRUE(r.started) << "case " << c.name << ": child not started";
    EXPECT_NE(0u, r.exitCode) << "case " << c.name << ": child ended normally\n" << r.errorText;
    EXPECT_TRUE(HasPreconditionReport(r.errorText, c.module, c.expression))
        << "case " << c.name << ": expected " << c.module << " line <n>: Failed precondition '"
        << c.expression << "'\ngot:\n"
        << r.errorText;
  }
}

// One parametrised test per contract case, named after the case.
class ContractCase : public ::testing::TestWithParam<ChildCase> {};

#define PX_CONTRACT_CASES(suite, cases)                                                  \
  TEST_P(ContractCase, ViolationIsReportedAndEndsTheProcess) {                           \
    ExpectChildCases(&GetParam(), 1);                                                    \
  }                                                                                      \
  INSTANTIATE_TEST_SUITE_P(suite, ContractCase, ::testing::ValuesIn(cases),              \
                           [](const ::testing::TestParamInfo<ChildCase>& info) {         \
                             return std::string(info.param.name);                        \
                           })

// The test program's main: runs a case when started as a child, else the tests.
template <size_t N>
int RunContractTestMain(int argc, char** argv, const ChildCase (&cases)[N]) {
  int code = 0;
  if (RunAsChild(argc, argv, cases, N, &code)) return code;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
