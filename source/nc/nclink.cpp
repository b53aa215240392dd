// The module's side of the link code: a scoped parent for its dialogs.
#include "nclink.h"

#include "ncint.h"

TNCParent::TNCParent(HWND parent, bool moduleHelp) : win(0), helpSet(false), oldHelpFile(0) {
  win = link.Link(g_ncModule, parent);
  TApp* app = TApp::GetApp();
  if (moduleHelp && app) {
    oldHelpFile = app->GetHelpFile();
    app->SetHelpFile(const_cast<char*>(NCHelpFilePath()));
    helpSet = true;
  }
}

TNCParent::~TNCParent() {
  TApp* app = TApp::GetApp();
  if (helpSet && app) app->SetHelpFile(oldHelpFile);
  link.Release();
}
