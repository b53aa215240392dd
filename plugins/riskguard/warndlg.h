// The warning shown before a dangerous command goes out: Transmit sends
// it, Reject, Escape and the close box keep it back.
#pragma once

#include "cmdcheck.h"
#include "pxdlg.h"

enum {
  IDC_WARN_COMMAND = 544,
  IDC_WARN_TEXT = 545,
  IDC_WARN_MORE = 546,
  IDC_WARN_DOCS = 547,
  IDC_WARN_HELP = 548,
  IDC_WARN_TRANSMIT = 549,
  IDC_WARN_REJECT = 550,
  WARN_HELP_CONTEXT = 577,
};

class TWarningDlg : public TModalDlg {
 public:
  // Either match may be null, not both; the system one is shown first.
  TWarningDlg(TWin* parent, const CheckChannel& record, const DangerousCommandEntry* publicMatch,
              const DangerousCommandEntry* systemMatch, const char* hostName);
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

  // The texts the dialog shows, made from the entries.
  static std::string TitleOf(const char* hostName, bool system);
  static std::string WarningOf(const DangerousCommandEntry* publicMatch, const DangerousCommandEntry* systemMatch);
  static std::string MoreInfoOf(const DangerousCommandEntry* publicMatch);

 private:
  const CheckChannel& record;
  const DangerousCommandEntry* publicMatch;
  const DangerousCommandEntry* systemMatch;
  std::string host;
  std::string title;
};
