// The configuration utility's main window: the tree of pages, the scope of
// the settings (the user's or all users'), the messages the pages report and
// what OK does with them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "errorwin.h"
#include "treesheet.h"

class TCfgPage;
class TDirectoryBaseDlg;
class TChnlDirDlg;

extern const char CFG_TITLE[];  // "Tellarc & Tools Configuration"

// The windows the utility needs before its main window: the common
// controls and the class library's spin button.
void PrepareConfigWindows();

class TConfigDlg : public TSheet3Dlg, public TErrorWinOwner {
 public:
  // administrator: whether the user may apply settings for all users.
  explicit TConfigDlg(int administrator);
  ~TConfigDlg() override;

  int InitDlg(int focusId) override;
  void AddPages() override;
  int Command(int id, unsigned notifyCode) override;
  int Commit() override;
  void MessageWindowClosed() override;

  int IsAdministrator() const { return administrator; }
  // An administrator who checked "Apply to all users".
  int AllUsers() const;
  // A message of the page with that tree title; without the main window a
  // message box.
  void Report(const char* pageTitle, const char* text, int error);
  // A failed allocation inside a page ends the utility.
  void AllocationFailed();
  // The message window, once a message made it.
  TErrorWin* MessageWindow() const { return errorWin; }

  // The default directory D of the directory pages: empty until the
  // Directories page has a choice.
  const std::string& DefaultDirectory() const { return defaultDir; }
  // Refreshes the defaults of the other directory pages; a choice of the
  // user also fills the channel-file page's edit.
  void SetDefaultDirectory(const std::string& directory, TDirectoryBaseDlg* from, int userChoice);
  void AddDirectoryPage(TDirectoryBaseDlg* page) { dirPages.push_back(page); }
  void SetChannelPage(TChnlDirDlg* page) { channelPage = page; }

 private:
  // Made, then listed; a page that cannot be made is left out.
  HTREEITEM Add(TCfgPage* page, HTREEITEM parent, const char* title, const char* description);

  int administrator;
  TErrorWin* errorWin;
  // The message window was shown by an OK: the next OK starts afresh.
  int messagesShown;
  // Set when every page applied.
  int committed;
  // Only warnings after every page applied: closing the message window
  // ends the program.
  int endWithMessages;
  std::string defaultDir;
  std::vector<TDirectoryBaseDlg*> dirPages;
  TChnlDirDlg* channelPage;
  HICON largeIcon, smallIcon;
};
