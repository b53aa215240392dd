// The pages' shared parts: help, messages and the scope of their settings.
#include "cfgpage.h"

#include <stdarg.h>
#include <stdio.h>

#include "configdlg.h"
#include "pxapp.h"
#include "pxhelp.h"

// Gives the configuration pages their common behaviour. The sheet's help and reset notifications
// are answered here and everything else goes on to TPageDlg. Messages and the questions about
// scope and administrator rights are passed to the owning TConfigDlg; without an owner a report
// becomes a message box and both questions answer 0.
TCfgPage::TCfgPage(const char* templ, TConfigDlg* owner, int helpContext)
    : TPageDlg(templ, owner), owner(owner), helpContext(helpContext) {}

int TCfgPage::Notify(int id, NMHDR* hdr, long* result) {
  if (id == SheetPageAreaId && hdr) {
    switch ((int)hdr->code) {
      case PageHelp:
        PxHelp(hWnd, TApp::TheApp ? TApp::TheApp->GetHelpFile() : nullptr, HELP_CONTEXT, (ULONG_PTR)helpContext);
        return 1;
      case PageReset:
        Reset();
        return 1;
    }
  }
  return TPageDlg::Notify(id, hdr, result);
}

void TCfgPage::Report(int error, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // A message longer than 2047 characters is cut, not refused.
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (owner)
    owner->Report(treeTitle.c_str(), text, error);
  else
    MessageBoxA(hWnd, text, "ZT&C Error", MB_OK | MB_ICONSTOP);
}

int TCfgPage::AllUsers() const { return owner && owner->AllUsers(); }

int TCfgPage::IsAdministrator() const { return owner && owner->IsAdministrator(); }

int TCfgPage::Ask(const char* text, unsigned type) { return MessageBoxA(hWnd, text, CFG_TITLE, type); }
