// The alarm printout parsers: the exchange's alarm list ("ALLIP;") and
// spontaneous alarm printouts cut into alarm blocks by one skeleton that
// differs only in how an alarm's header line reads; and the XML alarm
// element of the alarm channel.
#pragma once

#include "alarm.h"
#include "alarmtext.h"
#include "vclfw.h"

// The parts of an alarm header line.
struct TAlarmLineParts {
  unsigned char kind = 0;
  AnsiString slogan;
  int classIndex = -1;
  int categoryIndex = -1;
  int number = -1;
  unsigned char flag = 0;
  TDateTime time = 0;
};

class TAlarmPrintoutParser {
 public:
  // None may be missing (an internal error otherwise). The printout's
  // common indentation is removed in place.
  TAlarmPrintoutParser(TAlarmClasses* classes, TStrings* printout, TAlarmCategories* categories);
  virtual ~TAlarmPrintoutParser() {}
  virtual bool ParseAlarmLine(const AnsiString& line, TAlarmLineParts& parts) = 0;
  virtual bool IsAlarmHeader(const AnsiString& line);
  // The next alarm block as a new alarm (the caller owns it), or null.
  TAlarm* NextAlarm();
  // The line that ends the last block, or -1 for none.
  int FindEndLine() const;
  static bool IsPageHeader(const AnsiString& line);
  bool MatchClassCategory(const AnsiString& token, int& classIndex, int& categoryIndex) const;
  static TDateTime ParseAlarmDate(const AnsiString& text);
  static TDateTime ParseAlarmTime(const AnsiString& text);
  int Position() const { return position_; }

 protected:
  // The slogan in double quotes and the rest of the line after it.
  static bool SloganAndRest(const AnsiString& line, AnsiString& slogan, AnsiString& rest);

  TStrings* lines_;
  int position_ = 0;
  TAlarmClasses* classes_;
  TAlarmCategories* categories_;
};

// class/category "slogan" number yymmdd hhmm
class TAllipPrintoutParser : public TAlarmPrintoutParser {
 public:
  using TAlarmPrintoutParser::TAlarmPrintoutParser;
  bool ParseAlarmLine(const AnsiString& line, TAlarmLineParts& parts) override;
};

// *** ALARM [CEASING] number [INCREASED TO | DECREASED TO | REPEATED]
// class/category "slogan" code yymmdd hhmm
class TSpontaneousAlarmPrintoutParser : public TAlarmPrintoutParser {
 public:
  using TAlarmPrintoutParser::TAlarmPrintoutParser;
  bool ParseAlarmLine(const AnsiString& line, TAlarmLineParts& parts) override;
};

// Where the XML reader's console lines and debug messages go: the console
// and debug log views, built later. The program passes the null object.
class IAlarmMessages {
 public:
  virtual ~IAlarmMessages() {}
  virtual void ConsoleLine(const AnsiString& text) = 0;
  virtual void DebugMessage(const AnsiString& text) = 0;
};
class TNullAlarmMessages : public IAlarmMessages {
 public:
  void ConsoleLine(const AnsiString&) override {}
  void DebugMessage(const AnsiString&) override {}
};

// An XML alarm element of the alarm channel as a new alarm (the caller owns
// it), or null when it holds none.
TAlarm* ReadXmlAlarm(const AnsiString& element, IAlarmMessages& messages);
