// The main window's tests: the program's own window over settings of its
// own, its message boxes answered, its messages run with a deadline.
#pragma once

#include <windows.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "mainform.h"
#include "prefs.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "settings.h"
#include "version.h"

// The whole file, empty when it cannot be read.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string MainTestFolder() {
  static std::string folder = NewTestFolder("alertdesk");
  return folder;
}

class MainFormTest : public ::testing::Test {
 protected:
  MainFormTest() {
    static int counter = 0;
    stem = MainTestFolder() + "\\m" + std::to_string(++counter);
    settings.reset(new TSettings(stem + ".opt"));
    settings->OnWriteFailed = [](const AnsiString&) {};
  }
  ~MainFormTest() override {
    form.reset();
    settings.reset();
  }
  // The window as the program makes it, shown (which reopens the list).
  void MakeForm() {
    form.reset(new TFormMain(settings.get()));
    form->Show();
  }
  // A new window over the option file as the last one left it.
  void Restart() {
    form.reset();
    // The old settings write the file before the new ones read it.
    settings.reset();
    settings.reset(new TSettings(stem + ".opt"));
    settings->OnWriteFailed = [](const AnsiString&) {};
    MakeForm();
  }
  template <class Condition>
  static bool Until(Condition condition, DWORD ms = 60000) {
    DWORD start = GetTickCount();
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
      if (condition()) return true;
      if (GetTickCount() - start > ms) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
  }
  std::string MissingChannel(int n) const { return stem + "_missing" + std::to_string(n) + ".chn"; }
  std::string stem;
  std::unique_ptr<TSettings> settings;
  std::unique_ptr<TFormMain> form;
};
