// The VCL's date and time texts in the user's formats: DateToStr with the
// short date format, TimeToStr with the long time format.
#pragma once

#include "sysutils.h"

AnsiString DateToStr(TDateTime value);
AnsiString TimeToStr(TDateTime value);

// The short date form DateToStr uses: a picture such as "yyyy-MM-dd",
// whose "/" stands for DateSeparator; the user's locale when empty.
extern AnsiString ShortDateFormat;
extern char DateSeparator;

// Keeps the date form of its making and puts it back at its end, on every
// path out of a command that set its own.
class TDateFormKeeper {
 public:
  TDateFormKeeper() : format_(ShortDateFormat), separator_(DateSeparator) {}
  ~TDateFormKeeper() {
    ShortDateFormat = format_;
    DateSeparator = separator_;
  }

 private:
  AnsiString format_;
  char separator_;
};
