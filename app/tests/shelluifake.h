// The frame's shell windows and dialogs as a test gives them: children it
// makes up, answers it sets, and every call kept as a line of text.
#pragma once

#include <stdio.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "shellui.h"

// Takes the place of the frame's shell for code that works through TShellUi. The test fills in the
// children and answers beforehand and afterwards compares the lines in calls by their exact text.
// Actions and dialogs leave a line, while asking for the children or the frame's visibility does
// not. Two calls also change what later ones see: Rebind updates the stored children, and
// FileDialog uses up its answers.
class TRecordingShellUi : public TShellUi {
 public:
  std::vector<std::string> calls;
  // Answers: file dialogs in order (an empty text cancels; none left
  // cancels), the overwrite question, whether the frame is visible.
  std::deque<std::string> fileAnswers;
  // Unless a test sets IDYES, overwriting is declined.
  int overwriteAnswer = IDNO;
  int frameVisible = 1;
  std::vector<TShellChild> children;

  bool Called(const std::string& text) const { return std::find(calls.begin(), calls.end(), text) != calls.end(); }
  int Count(const std::string& text) const { return (int)std::count(calls.begin(), calls.end(), text); }

  std::vector<TShellChild> Children() override { return children; }
  void SendToChild(const TShellChild& child, UINT message, WPARAM wParam, LPARAM lParam) override {
    char line[120];
    // A WM_COMMAND with wParam 100 to channel child 2 reads "send 273 to channel 2 (100, 0)". Both
    // parameters are narrowed to 32 bits for the text.
    snprintf(line, sizeof line, "send %u to %s %d (%u, %ld)", message, child.kind == ChildChannel ? "channel" : "file",
             child.id, (unsigned)wParam, (long)lParam);
    calls.push_back(line);
  }
  void ClosePort(const TShellChild& child) override { calls.push_back("ClosePort " + std::to_string(child.channel)); }
  void LogOff(const TShellChild& child) override {
    calls.push_back("OnUserLoggedOff " + std::to_string(child.channel));
  }
  void Rebind(const TShellChild& child, unsigned channel) override {
    calls.push_back("rebind file " + std::to_string(child.id) + " to " + std::to_string(channel));
    // Children are matched by id alone, so ids must differ between channels and files. Children
    // returns a copy, so a list fetched earlier keeps the old channel.
    for (TShellChild& mine : children)
      if (mine.id == child.id) mine.channel = channel;
  }
  int FrameVisible() override { return frameVisible; }
  int FileDialog(int save, const char* title, int type, const char* start, int helpContext,
                 std::string& chosen) override {
    char line[600];
    snprintf(line, sizeof line, "%s dialog %d '%s' from '%s' help %d", save ? "save" : "open", type, title,
             start ? start : "", helpContext);
    calls.push_back(line);
    // With no answers left, chosen stays untouched. An empty answer is used up, clears chosen and
    // also returns 0.
    if (fileAnswers.empty()) return 0;
    chosen = fileAnswers.front();
    fileAnswers.pop_front();
    return !chosen.empty();
  }
  int AskOverwrite(const char* name) override {
    calls.push_back(std::string("ask overwrite ") + name);
    return overwriteAnswer;
  }
  int TellError(int helpContext, const char* text) override {
    calls.push_back("error " + std::to_string(helpContext) + " " + text);
    return IDOK;
  }
  void WarnLowDiskSpace() override { calls.push_back("low disk space warning"); }
  void RefuseDrop() override { calls.push_back("beep"); }
  void StatusPrompt(const char* text) override { calls.push_back(std::string("status ") + text); }
  int ReportError(int code, const char* argument) override {
    calls.push_back("report " + std::to_string(code) + " " + argument);
    // Only codes 45 and 47 are answered with 1.
    return code == 45 || code == 47;
  }
  int OpenTelnetAddress(const char* address) override {
    calls.push_back(std::string("telnet ") + address);
    return 0;
  }
  int OpenCmdFile(const char* path, const void* windowRecord) override {
    // The window record is not read; " placed" shows just that one was passed.
    calls.push_back(std::string("open command file ") + path + (windowRecord ? " placed" : ""));
    return 1;
  }
  int OpenMessageWindow(int maximised, const char* file) override {
    calls.push_back("message window " + std::to_string(maximised) + " " + (file ? file : ""));
    return 1;
  }
  void ActivateChannel(unsigned channel, int state) override {
    calls.push_back("activate channel " + std::to_string(channel) + " state " + std::to_string(state));
  }
  void MaximiseFirstChild() override { calls.push_back("maximise first child"); }
};
