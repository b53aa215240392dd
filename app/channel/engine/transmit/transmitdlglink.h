// The transmission's side of its control dialog: the events it tells the
// dialog (kept, so that what the dialog was told can be read back), the
// dialog's codes that must wait for the auto-transmit step to end, and the
// last start or @-command message.
#pragma once

#include <string>
#include <vector>

#include "channelstate.h"
#include "engineparts.h"
#include "partsaccess.h"

class TTransmitDriver;

class TTransmitDlgLink : private TPartsAccess {
 public:
  // The control dialog's events as the driver sent them.
  struct TransmitDlgEvent {
    int event;
    int value;
    std::string message;
  };

  TTransmitDlgLink(TEngineParts& given, TChannelState& state, TTransmitDriver& driver)
      : TPartsAccess(given), s(state), driver(driver) {}

  void UpdateTransmitDlg(int event, int value, const char* message);
  // Codes that end the transmission wait for the auto-transmit step.
  void ReportTransmitControl(int code);
  // The codes that waited, once the step has ended.
  void RunDeferredControls();

  const std::vector<TransmitDlgEvent>& TransmitDlgEvents() const { return dlgEvents; }
  void ClearTransmitDlgEvents() { dlgEvents.clear(); }
  void NoteTransmitMessage(const char* text) { transmitMessage = text ? text : ""; }
  const char* TransmitMessage() const { return transmitMessage.c_str(); }

 private:
  TChannelState& s;
  TTransmitDriver& driver;
  std::vector<TransmitDlgEvent> dlgEvents;
  std::vector<int> dlgDeferred;
  std::string transmitMessage;
};
