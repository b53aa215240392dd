// The VCL's system utilities as the tools use them: the base exception and
// its box, text helpers and TDateTime (days since 1899-12-30, as OLE's DATE).
#pragma once

#include <windows.h>

#include <exception>
#include <string>

typedef std::string AnsiString;
typedef double TDateTime;

// The base of every exception the tools raise; what the exception box shows.
class Exception : public std::exception {
 public:
  explicit Exception(const AnsiString& message) : Message(message) {}
  ~Exception() override {}
  const char* what() const noexcept override { return Message.c_str(); }
  AnsiString Message;
};

// A text that is not a number or a date.
class EConvertError : public Exception {
 public:
  explicit EConvertError(const AnsiString& message) : Exception(message) {}
};

// The exception box: the message with a stop icon and OK, owned by the
// window (the active one when null), titled with the caption (the program's
// file name when empty). Answers the box's result.
int ShowException(const Exception& error, HWND owner = nullptr, const AnsiString& caption = AnsiString());

// Texts.
AnsiString Trim(const AnsiString& text);  // control characters and blanks at both ends
AnsiString TrimLeft(const AnsiString& text);
AnsiString TrimRight(const AnsiString& text);
AnsiString UpperCase(const AnsiString& text);  // ASCII letters only
AnsiString IntToStr(int value);
// A decimal integer with an optional sign; EConvertError otherwise.
int StrToInt(const AnsiString& text);
bool TryStrToInt(const AnsiString& text, int& value);
// Compared in the user's locale: case-sensitive and without case.
int AnsiCompareStr(const AnsiString& a, const AnsiString& b);
int AnsiCompareText(const AnsiString& a, const AnsiString& b);
inline bool AnsiSameStr(const AnsiString& a, const AnsiString& b) { return AnsiCompareStr(a, b) == 0; }
inline bool AnsiSameText(const AnsiString& a, const AnsiString& b) { return AnsiCompareText(a, b) == 0; }
AnsiString AnsiUpperCase(const AnsiString& text);

// Dates and times.
TDateTime EncodeDate(int year, int month, int day);  // EConvertError for an invalid date
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);  // EConvertError when invalid
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
TDateTime Now();
// A date and time in the user's format; EConvertError when it is none.
TDateTime StrToDateTime(const AnsiString& text);
// "yyyy-mm-dd hh:nn:ss", for logs and tests.
AnsiString DateTimeToIsoText(TDateTime value);
// One second as a TDateTime.
const double kOneSecond = 1.0 / 86400.0;

// An integer calculation that does not fit its type.
class EIntOverflow : public Exception {
 public:
  explicit EIntOverflow(const AnsiString& message) : Exception(message) {}
};

// The application's terminate procedures: each is called as the
// application ends; one answering false would keep it running.
typedef bool (*TTerminateProc)();
void AddTerminateProc(TTerminateProc proc);
// Calls them in the order added; false when one refused (the rest are not
// called).
bool CallTerminateProcs();
