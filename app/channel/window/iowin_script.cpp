// The input window's clock commands, which scripts and keys send.
#include <stdio.h>

#include <string>

#include "iowin.h"
#include "linekinds.h"
#include "transmit.h"
#include "viewwin.h"

// ------------------------------------------ clock commands of the input window

std::string TViewWin::ClockCommand(int catii, const SYSTEMTIME& now) {
  // Indexed by SYSTEMTIME's wDayOfWeek, in which Sunday is 0. Tuesday 5 March 2024 at 14:07 gives
  // "CACLS:DATE=240305,TIME=1407,DAY=TUE;", and with catii set
  // "CATII:DATE=2024-03-05,TIME=14-07;".
  static const char* const days[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  char text[80];
  if (catii)
    sprintf(text, "CATII:DATE=%04d-%02d-%02d,TIME=%02d-%02d;", now.wYear, now.wMonth, now.wDay, now.wHour,
            now.wMinute);
  else
    sprintf(text, "CACLS:DATE=%02d%02d%02d,TIME=%02d%02d,DAY=%s;", now.wYear % 100, now.wMonth, now.wDay, now.wHour,
            now.wMinute, days[now.wDayOfWeek % 7]);
  return text;
}

// The local time comes through the transmission's clock, which tests set.
void TViewWin::InsertCaclsCommand(int kind) {
  SYSTEMTIME now;
  TDeadline::Clock(&now);
  std::string text = ClockCommand(0, now);
  PutClockCommand(kind, text.c_str(), (int)text.size());
}

void TViewWin::InsertCatiiCommand(int kind) {
  SYSTEMTIME now;
  TDeadline::Clock(&now);
  std::string text = ClockCommand(1, now);
  PutClockCommand(kind, text.c_str(), (int)text.size());
}

// A macro's command goes straight to the channel's send engine with a line end. For any other kind
// the text is only inserted at the caret, and nothing is sent from here.
void TViewWin::PutClockCommand(int kind, const char* text, int length) {
  std::string command(text, length);
  if (kind == SendKindMacro) {
    // A view whose owner is not a channel window has no engine to send with, so the macro's
    // command is dropped, not inserted instead.
    if (TIOWin* win = dynamic_cast<TIOWin*>(owner)) win->Engine().send.SendCommand(command.c_str(), SendKindMacro, 1, 0);
    return;
  }
  InsertTextAtCaret(command.c_str());
  ScrollCaretIntoView();
}
