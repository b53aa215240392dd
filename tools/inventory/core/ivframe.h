// The inventory program's document, main frame and list view as the start
// makes them: the frame shows the splash as it is created. The database
// browsing (open, tree and list, document commands) fills these classes in
// later; until then the frame is the start's window and the view is empty.
#pragma once

#include "ivmodel.h"
#include "winfw.h"

// The document holds the record model of the open database.
class CInvtrakDoc : public CDocument {
 public:
  RecordModel m_model;
};

class CInvtrakList : public CView {};

class CMainFrame : public CFrameWnd {
 public:
  // How long the splash stays, in milliseconds.
  static const UINT kSplashMs = 2500;

 protected:
  DECLARE_MESSAGE_MAP()
  int OnCreate(LPCREATESTRUCT create);
};
