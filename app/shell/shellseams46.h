// Calls of the shell's command-line, settings-file, session and window code
// into windows and dialogs that live elsewhere (command-file windows, the
// telnet address, the status bar, file dialogs). Each call is
// traced and recorded in order; until a call is bound to its window it does
// the least that keeps the shell going, and tests give the answers.
#pragma once

#include <windows.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

// A child window of the frame as these operations see it: a channel window
// (kind 1) under its number, or a command-file window (kind 2) bound to a
// channel number (0: none).
struct TShellChild {
  int id;
  int kind;
  unsigned channel;
  int targetType;
  int minimised;
  int dailyLog;
  int portState;
  std::string windowClass;
};

struct TShellSeams {
  std::vector<std::string> calls;
  // Answers: file dialogs in order (an empty text cancels; none left
  // cancels), the overwrite question.
  std::deque<std::string> fileAnswers;
  int overwriteAnswer = IDNO;
  std::vector<TShellChild> children;
  int frameVisible = -1;  // -1: ask the window
  // Set by tests: no dialog is shown, the answers above are used.
  bool scripted = false;
  void Reset() { *this = TShellSeams(); }
  bool Called(const std::string& text) const;
};
extern TShellSeams ShellSeams;

void ShellCall(const std::string& text);

// File dialogs: 1 and the chosen path, 0 when cancelled.
int ShellFileDialog(int save, const char* title, int type, const char* start, std::string& chosen);
// "File '%s' exists. Overwrite?": IDYES or another answer.
int ShellAskOverwrite(const char* name);
// The program's error box with a help context; its answer.
int ShellTellError(int helpContext, const char* text);
void ShellStatusPrompt(const char* text);
// A channel for a telnet address: 1 when a channel window took it.
int ShellOpenTelnetAddress(const char* address);
// Sends a message to a child window.
void ShellSendToChild(const TShellChild& child, UINT message, WPARAM wParam, LPARAM lParam);
