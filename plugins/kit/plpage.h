// A plug-in's page of the host's channel property sheet: a modeless
// dialog of the class library made as a child of the window the host
// gives, added to the sheet with QvAddPropertyPage, and told of the sheet's
// apply, cancel, activation and help. While it is active the plug-in's
// help file is the application's.
#pragma once

#include "plslots.h"
#include "pxapp.h"
#include "pxdlg.h"

// The sheet's notifications to its pages (WM_NOTIFY codes).
enum {
  QVPN_SETACTIVE = -200,
  QVPN_KILLACTIVE = -201,
  QVPN_APPLY = -202,
  QVPN_RESET = -203,
  QVPN_HELP = -205,
};

class TQvPage : public TModelessDlg {
 public:
  // helpFile: kept, not copied.
  TQvPage(const char* templ, int helpContext, char* helpFile);
  ~TQvPage() override;

  // Makes the page under parent and adds it for the channel; the host's
  // answer. On failure the page is gone.
  static int AddToSheet(TQvPage* page, HWND parent, int channel, const char* title, const char* description);

  int Notify(int id, NMHDR* hdr, long* result) override;

 protected:
  virtual void ApplyPage() {}
  virtual void CancelPage() {}
  // A non-zero answer keeps the page current.
  virtual int LeavePage() { return 0; }

 private:
  int helpContext;
  char* helpFile;
  char* savedHelpFile;
};

// QvCanAddPropertyPage of a plug-in with a record per channel slot: the
// page made by make(record, owned) for the channel, added to the sheet
// under parent. A negative channel is a channel file the host has not
// opened: its record is made and opened for the page, which owns it. 0 and
// no page for channel 0, a slot without an open channel, or no class
// library to make pages with (a record made for it closed again).
template <class Record, int Own, class Open, class Close, class Make>
int AddChannelPage(TChannelSlots<Record, Own>& slots, HWND parent, int channel, Open open, Close close, Make make,
                   const char* title, const char* description) {
  if (!slots.Made() || channel == 0) return 0;
  Record* record = nullptr;
  bool owned = channel < 0;
  if (owned) {
    record = new Record();
    open(*record, channel);
  } else {
    record = slots.Of(channel);
    if (!record || !record->window) return 0;
  }
  if (!TApp::TheApp) {
    if (owned) {
      close(*record);
      delete record;
    }
    return 0;
  }
  return TQvPage::AddToSheet(make(record, owned), parent, channel, title, description);
}
