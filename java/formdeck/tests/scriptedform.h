// The scripted form program of the tests (tests/javaw) as a test sees it:
// a folder of its own with the script, the program's logs and the
// temporary folder that gets the port file, named in the environment that
// the bridge and the form program inherit; the registered program is
// tellarc.exe beside the test.
#pragma once

#include <stdio.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "regutil.h"

class TScriptedForm {
 public:
  static constexpr const char* kAppPaths = "SOFTWARE\\Norvalis\\Tellarc\\CurrentVersion\\AppPaths";
  // The start of a script: the port written, the link accepted and Prepare
  // answered ready.
  static constexpr const char* kReady = "port\naccept\nexpect 2\nsend 1|i:1\n";

  // A start of the form program with its setup (after Begin) and script,
  // and whether the program is started at all.
  struct Start {
    const char* name;
    std::function<void()> setup;
    const char* script;
    bool started;
  };

  TScriptedForm() {
    for (int i = 0; i < 2; ++i) {
      char value[MAX_PATH] = "";
      GetEnvironmentVariableA(kTempNames[i], value, sizeof value);
      original[i] = value;
    }
  }
  ~TScriptedForm() { End(); }
  TScriptedForm(const TScriptedForm&) = delete;
  TScriptedForm& operator=(const TScriptedForm&) = delete;

  // A fresh start; false when its folders cannot be made.
  bool Begin(const char* stem) {
    End();
    folder = NewTestFolder(stem);
    temp = folder + "\\temp";
    script = folder + "\\script";
    if (folder.empty() || !CreateDirectoryA(temp.c_str(), nullptr)) return false;
    SetEnvironmentVariableA("FORMDECK_SCRIPT", script.c_str());
    SetEnvironmentVariableA("TEMP", temp.c_str());
    SetEnvironmentVariableA("TMP", temp.c_str());
    return RegWriteValue(HKEY_LOCAL_MACHINE, kAppPaths, nullptr, BesideTest("tellarc.exe").c_str(), REG_SZ) != 0;
  }
  // Puts the environment and the registered program back.
  void End() {
    for (int i = 0; i < 2; ++i)
      SetEnvironmentVariableA(kTempNames[i], original[i].empty() ? nullptr : original[i].c_str());
    SetEnvironmentVariableA("FORMDECK_SCRIPT", nullptr);
    RegDeleteValueAt(HKEY_LOCAL_MACHINE, kAppPaths, nullptr);
  }

  bool Script(const std::string& text) {
    FILE* file = fopen(script.c_str(), "w");
    if (!file) return false;
    fputs(text.c_str(), file);
    return fclose(file) == 0;
  }
  // What run n of the form program heard.
  std::string Log(int run) const { return ReadFileBytes(script + ".log" + std::to_string(run)); }
  bool Started(int run) const {
    return GetFileAttributesA((script + ".run" + std::to_string(run)).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // The starts whose environment or registered program leaves the bridge
  // without a form program to start. Makes the folder of a registered
  // program (named so) that has no form program beside it; none when that
  // cannot be made.
  std::vector<Start> StartsWithoutProgram(const char* programName) {
    const std::string elsewhere = folder + "\\elsewhere";
    const std::string program = elsewhere + "\\" + programName;
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    FILE* fake = fopen(program.c_str(), "w");
    if (!fake) return {};
    fclose(fake);
    return {
        {"no TEMP and no TMP",
         [] {
           SetEnvironmentVariableA("TEMP", nullptr);
           SetEnvironmentVariableA("TMP", nullptr);
         },
         kReady, false},
        {"another program registered",
         [] { RegWriteValue(HKEY_LOCAL_MACHINE, kAppPaths, nullptr, BesideTest("formdeck.dll").c_str(), REG_SZ); },
         kReady, false},
        {"no form program beside the registered one",
         [program] { RegWriteValue(HKEY_LOCAL_MACHINE, kAppPaths, nullptr, program.c_str(), REG_SZ); }, kReady,
         false},
    };
  }

  std::string folder, temp, script;

 private:
  static constexpr const char* kTempNames[2] = {"TEMP", "TMP"};
  std::string original[2];
};
