// The frame's side of the editor's find and replace dialogs, for the
// command-file views interface of the later parts.
#pragma once

#include "cmdfileviews.h"

class TEditorCmdFiles : public TCmdFileViews {
 public:
  // The find and replace dialogs for the frame's active document window.
  int Find() override;
  int Replace() override;
  // The Bookmarks dialog; setting only for a channel or command-file window.
  int Bookmark() override;
  // The print dialog for the active document window.
  int Print() override;
};
