/*
 * Puts a plug-in's dialog into the host's property sheet and turns the sheet's notifications into
 * virtual calls. The help file in force is saved at construction, replaced when the page becomes
 * active, and put back when it is left or destroyed. AddToSheet takes over the page it is given,
 * so callers must not use it after a 0 answer.
 */
#include "plpage.h"

#include "plkit.h"

TQvPage::TQvPage(const char* templ, int helpContext, char* helpFile)
    : TModelessDlg(QvModuleInstance(), templ, nullptr), helpContext(helpContext), helpFile(helpFile),
      savedHelpFile(TWin::HelpFile()) {}

TQvPage::~TQvPage() { TWin::HelpFile(savedHelpFile); }

int TQvPage::AddToSheet(TQvPage* page, HWND parent, int channel, const char* title, const char* description) {
  // The page is a child of the host's window, which is no object of ours.
  TWin::wca.parent = parent;
  page->Run();
  if (!page->Handle()) {
    delete page;
    return 0;
  }
  // Zeroing the record first leaves the words not set below at 0.
  QvPropertyPage record = {};
  record.size = sizeof record;
  record.instance = QvModuleInstance();
  record.page = page->Handle();
  record.title = title;
  record.description = description;
  int answer = QvAddPropertyPage(channel, &record);
  if (!answer) DestroyWindow(page->Handle());
  return answer;
}

int TQvPage::Notify(int id, NMHDR* hdr, long* result) {
  switch ((int)hdr->code) {
    case QVPN_SETACTIVE:
      TWin::HelpFile(helpFile);
      *result = 0;
      return 1;
    case QVPN_KILLACTIVE:
      *result = LeavePage();
      // A non-zero LeavePage answer keeps the page current, so its help file has to stay in force
      // too.
      if (!*result) TWin::HelpFile(savedHelpFile);
      return 1;
    case QVPN_APPLY:
      ApplyPage();
      *result = 0;
      return 1;
    case QVPN_RESET:
      CancelPage();
      *result = 0;
      return 1;
    case QVPN_HELP:
      Help(helpContext, HELP_CONTEXT);
      *result = 0;
      return 1;
  }
  return TModelessDlg::Notify(id, hdr, result);
}
