/*
 * Answers a refused line according to whether a transmission runs, holding TrmModalQuestion in the
 * shared channel state for just as long as the error report lasts.
 */
#include "echorefused.h"

#include "channelhost.h"
#include "channelstate.h"
#include "echoprinter.h"
#include "trmflags.h"

void EchoRefused(const TEngineParts& parts, const char* line) {
  TEchoPrinter& echo = HostOf(parts).EchoPrinter();
  TTransmitHooks& transmit = TransmitOf(parts);
  if (transmit.Transmission()) {
    if (line) echo.KeepLine(line);
    transmit.UpdateTransmitDlg(7, 0, nullptr);
  } else {
    echo.Set(0);
  }
  TChannelState& s = StateOf(parts);
  s.fTrm |= TrmModalQuestion;
  echo.ReportPrintError();
  s.fTrm &= ~TrmModalQuestion;
}
