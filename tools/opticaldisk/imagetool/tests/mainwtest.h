// The image tool's main window under test: a real window in this process
// on a test folder as the program's directory, its dialogs driven from a
// second thread by messages once they show, its boxes answered by a
// DialogAnswerer.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "imageops.h"
#include "ipclink.h"
#include "mainw.h"
#include "newimage.h"
#include "pxtest_answer.h"
#include "pxtest_dir.h"
#include "pxtest_program.h"
#include "pxtest_regtree.h"
#include "pxtest_wait.h"
#include "recview.h"

const DWORD kShowLimit = 60000;

// Runs the steps on another thread once the window shows; they drive it by
// sent and posted messages, as the operator's input reaches it.
class WhenShown {
 public:
  WhenShown(HWND window, std::function<void()> steps)
      : thread_([window, steps] {
          if (PollUntil([&] { return IsWindowVisible(window) != 0; }, kShowLimit)) steps();
        }) {}
  ~WhenShown() { thread_.join(); }

 private:
  std::thread thread_;
};

// Answers for the boxes, in order.
inline std::vector<DialogAnswerer::Answer> Answers(std::initializer_list<int> commands) {
  std::vector<DialogAnswerer::Answer> answers;
  for (int command : commands) answers.push_back({command, "", {}, {}});
  return answers;
}

inline void SetText(HWND control, const std::string& text) {
  SendMessageA(control, WM_SETTEXT, 0, (LPARAM)text.c_str());
}
inline void Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }
inline void Check(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }

class MainwTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteRegTree(kDiskmateKey);
    folder_ = NewTestFolder("mainw");
    ASSERT_FALSE(folder_.empty());
  }
  void TearDown() override {
    form_.reset();
    DeleteRegTree(kDiskmateKey);
  }
  // The window as the program makes it, on the recording link.
  void Open() {
    form_.reset(new Tmainw(folder_, &link_, 0));
    Application->MainForm = form_.get();
    ASSERT_TRUE(form_->FormCreate());
    form_->Show();
    PumpPending();
  }
  std::string ImageDir() const { return folder_ + "\\logicODs\\"; }
  // An image of the first preset in the image directory.
  void MakeImage(const std::string& name) {
    ASSERT_TRUE(CreateImageFile(ImageDir() + name, 2048, 163840)) << name;
  }
  void Select(const std::string& name) {
    form_->RefreshList();
    form_->FileList->SelectName(name);
    ASSERT_EQ(name, form_->FileList->SelectedName());
  }
  // Runs the menu's update as a menu opening does, and tells whether the
  // action is enabled.
  bool Enabled(TAction* action) {
    form_->UpdateActions();
    return action->Enabled;
  }

  std::string folder_;
  TRecordingLink link_;
  std::unique_ptr<Tmainw> form_;
};
