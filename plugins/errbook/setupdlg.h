// The "Error log" page of the channel property sheet.
#pragma once

#include "errlog.h"
#include "plpage.h"

enum {
  IDC_EB_OPTIONS = 256,
  IDC_EB_ENABLE = 257,
  IDC_EB_STATISTICS = 258,
  IDC_EB_METHODS = 259,
  IDC_EB_COMMANDS = 260,
  IDC_EB_PRINTOUTS = 261,
  IDC_EB_BOTH = 262,
  IDC_EB_COMMENTED = 263,
  IDC_EB_PATH = 264,
  IDC_EB_CHOOSE = 265,
  IDC_EB_FILENAME = 266,
  EB_PAGE_HELP = 512,
  EB_FILE_HELP = 513,
};

// Stores a channel's settings.
class TErrbookStore {
 public:
  virtual ~TErrbookStore() {}
  virtual void PutSettings(int channel, const ErrbookSettings& settings) = 0;
};

class TSetupDlg : public TQvPage {
 public:
  // owned: the record is the sheet's own and goes with the page.
  TSetupDlg(ErrbookChannel* record, bool owned, TErrbookStore& store, char* helpFile);
  ~TSetupDlg() override;
  int InitDlg(int focusId) override;
  int Command(int id, unsigned notifyCode) override;

 protected:
  void ApplyPage() override;

 private:
  void ChooseFile();

  ErrbookChannel* record;
  bool owned;
  TErrbookStore& store;
  int method;
};
