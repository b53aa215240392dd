// The find and replace dialogs run for the frame's active child.
#include "frametextops.h"

#include "find.h"
#include "quiskwin.h"

// Runs editor commands on the program's one frame, each answering 0 while there is none.
int TEditorCmdFiles::Find() { return QuiskFrame ? CmdFind(QuiskFrame, QuiskFrame->ActiveMdiChild()) : 0; }

int TEditorCmdFiles::Replace() { return QuiskFrame ? CmdReplace(QuiskFrame, QuiskFrame->ActiveMdiChild()) : 0; }

int TEditorCmdFiles::Print() { return QuiskFrame ? QuiskFrame->CmdPrint() : 0; }

int TEditorCmdFiles::Bookmark() {
  if (!QuiskFrame) return 0;
  const int type = QuiskFrame->ActiveWindowType();
  // The last argument is true for window types 1 to 4; type 0 or 5 gives false.
  RunBookmarkDialog(QuiskFrame, QuiskFrame->ActiveMdiChild(), type >= 1 && type <= 4);
  return 1;
}
