// The base of the configuration utility's pages: the main window that owns
// them, their help context and the way they report messages.
#pragma once

#include <windows.h>

#include <string>

#include "pxsheet.h"

class TConfigDlg;

class TCfgPage : public TPageDlg {
 public:
  TCfgPage(const char* templ, TConfigDlg* owner, int helpContext);

  int Notify(int id, NMHDR* hdr, long* result) override;
  int HelpContext() const { return helpContext; }
  // The page's title in the tree, known before its window is made.
  void SetTreeTitle(const char* text) { treeTitle = text ? text : ""; }
  const std::string& TreeTitle() const { return treeTitle; }
  // The sheet's reset: nothing is kept by a page until it applies.
  virtual void Reset() {}

 protected:
  // Into the message window of the main window, under the page's title.
  void Report(int error, const char* format, ...);
  int AllUsers() const;
  int IsAdministrator() const;
  // A question of the utility ("Tellarc & Tools Configuration"); the answer.
  int Ask(const char* text, unsigned type);

  TConfigDlg* owner;
  int helpContext;
  std::string treeTitle;
};
