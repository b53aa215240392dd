// Calls of the shell's command-line, settings-file, session and window code
// into windows and dialogs that live elsewhere (channel windows, channel
// opening, command-file windows, the status bar, file dialogs). Each call is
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
  // cancels), the names of channels that open, the overwrite question.
  std::deque<std::string> fileAnswers;
  std::set<std::string> openable;
  int overwriteAnswer = IDNO;
  // Desktop channels that reopen: identity text -> minimised flag; any
  // other fails with reopenError.
  std::vector<std::pair<std::string, int>> reopenable;
  DWORD reopenError = ERROR_FILE_NOT_FOUND;
  std::vector<TShellChild> children;
  // Open channels by number: their identity records.
  std::vector<std::pair<unsigned, std::string>> identities;
  int frameVisible = -1;  // -1: ask the window
  // Texts that count as channel references besides "Vorpa:" ones.
  std::set<std::string> references;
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
// A text that names a channel (the element-naming form or a known name).
int ShellIsChannelReference(const char* text);
// Channel opening: 1 when a channel window got it.
int ShellOpenChannelFile(const char* name, int isFile, unsigned flags);
int ShellOpenChannelFromParams(const char* templ, unsigned flags);
int ShellOpenTelnetAddress(const char* address);
// A desktop channel under its number: 1 when its window was made.
int ShellReopenDesktopChannel(unsigned number, const char* identity, int* minimised, DWORD* error);
// The identity record of the open channel under a number; empty when none.
std::string ShellOpenChannelIdentity(unsigned number);
// Sends a message to a child window.
void ShellSendToChild(const TShellChild& child, UINT message, WPARAM wParam, LPARAM lParam);
