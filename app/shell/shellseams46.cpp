/*
 * Records the shell's outward requests as lines of text in the global ShellSeams and in the trace,
 * then answers them. With scripted off, the file, overwrite and error functions show real dialogs;
 * with it on, they use the prepared answers, which must be set before the call. The status, telnet
 * and child-message functions only record, in both modes.
 */
#include "shellseams46.h"

#include <stdio.h>

#include <string.h>

#include <algorithm>
#include <memory>

#include <commdlg.h>

#include "filetypes.h"
#include "msgdlg.h"
#include "propaccess.h"
#include "pxtrace.h"

TShellSeams ShellSeams;

// The whole line must match, so a caller has to spell it as recorded, such as "ask overwrite
// a.txt".
bool TShellSeams::Called(const std::string& text) const {
  return std::find(calls.begin(), calls.end(), text) != calls.end();
}

void ShellCall(const std::string& text) {
  ShellSeams.calls.push_back(text);
  // The text goes through "%s" because it may hold file names, whose percent signs would otherwise
  // be read as format codes.
  TPxTrace::instance().Log(QV_TRACE_INFO, "Shell: %s", text.c_str());
}

int ShellFileDialog(int save, const char* title, int type, const char* start, std::string& chosen) {
  char line[600];
  snprintf(line, sizeof line, "%s dialog %d '%s' from '%s'", save ? "save" : "open", type, title, start ? start : "");
  ShellCall(line);
  if (!ShellSeams.scripted) {
    char path[MAX_PATH];
    strncpy(path, start ? start : "", sizeof path - 1);
    // strncpy writes no terminator when the start name fills the space, so the last byte is set
    // here. The same buffer proposes the name and receives the chosen one.
    path[sizeof path - 1] = 0;
    std::unique_ptr<char[]> filter(GetFileDialogFilter(type));
    OPENFILENAMEA dialog;
    memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filter.get();
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrTitle = title;
    // Only opening demands an existing file. Saving sets no overwrite prompt here;
    // ShellAskOverwrite is a separate question.
    dialog.Flags = OFN_HIDEREADONLY | (save ? 0 : OFN_FILEMUSTEXIST);
    if (!(save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog))) return 0;
    chosen = path;
    return 1;
  }
  // Running out of answers cancels and leaves chosen untouched. An empty answer also cancels, but
  // it is used up and clears chosen.
  if (ShellSeams.fileAnswers.empty()) return 0;
  chosen = ShellSeams.fileAnswers.front();
  ShellSeams.fileAnswers.pop_front();
  return !chosen.empty();
}

int ShellAskOverwrite(const char* name) {
  ShellCall(std::string("ask overwrite ") + name);
  if (!ShellSeams.scripted)
    return ShowMsgDlg("EXISTSDLG", GetActiveWindow(), 3907, "Tellarc - Warning", 0, "File '%s' exists. Overwrite?",
                      name);
  return ShellSeams.overwriteAnswer;
}

int ShellTellError(int helpContext, const char* text) {
  ShellCall("error " + std::to_string(helpContext) + " " + text);
  if (!ShellSeams.scripted) return ShowMsgDlg("COMMERRDLG", GetActiveWindow(), helpContext, "Tellarc - Error", 0, "%s", text);
  return IDOK;
}

void ShellStatusPrompt(const char* text) { ShellCall(std::string("status ") + text); }

// The result is 0 for every address, which tells the caller that no channel window took it.
int ShellOpenTelnetAddress(const char* address) {
  ShellCall(std::string("telnet ") + address);
  return 0;
}

void ShellSendToChild(const TShellChild& child, UINT message, WPARAM wParam, LPARAM lParam) {
  char line[120];
  // Kind 1 is written as "channel" and any other kind as "file": message 273 to channel 2 with 5
  // and 0 gives "send 273 to channel 2 (5, 0)".
  snprintf(line, sizeof line, "send %u to %s %d (%u, %ld)", message, child.kind == 1 ? "channel" : "file", child.id,
           (unsigned)wParam, (long)lParam);
  ShellCall(line);
}
